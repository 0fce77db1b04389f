#pragma once
// Every message of the program passes through DebugSystem::print: it is kept
// in the console's scroll-back and, while logging is on, appended to "log.txt"
// without colour codes. The DebugSystem is also the in-game console: an input
// line with history, line editing, Tab completion of command and variable
// names, and scrolling.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "engine/console/UserVarTable.h"

class CriticalSection;

// DirectInput key codes the console handles.
enum ConsoleKey : int32_t {
    KeyBackspace = 14,
    KeyTab = 15,
    KeyEnter = 28,
    KeyConsole = 41,  // the grave accent key: opens and closes the console
    KeyHome = 199,
    KeyUp = 200,
    KeyPageUp = 201,
    KeyEnd = 207,
    KeyDown = 208,
    KeyPageDown = 209
};

// One line of the console as drawn, in the 640 x 480 interface space.
struct ConsoleDrawLine {
    int32_t x;
    int32_t y;
    std::string text;
};

class DebugSystem {
public:
    static constexpr size_t kLineWidth = 80;
    static constexpr int32_t kLinesPerPage = 14;

    // What the console needs of other systems, installed by them as they come:
    // the input system's keys, the client host's key hook, and localisation.
    struct Hooks {
        // The key went down in this frame.
        bool (*keyWentDown)(int32_t keyCode) = nullptr;
        // The key's character (shifted while a shift key is down), 0 for none.
        char (*keyToChar)(int32_t keyCode) = nullptr;
        // Installs (true) or removes (false) the console's key handler as the
        // client host's key hook; removal only when the hook is still ours.
        void (*setKeyHook)(bool installed) = nullptr;
        // Resolves the localisation tokens of a message.
        std::string (*translate)(const std::string& text) = nullptr;
        // The sound system's: requests the beep "Sounds/debugBeep.ogg", and
        // plays it when sound is on and the file was found.
        void (*requestBeep)() = nullptr;
        void (*playBeep)() = nullptr;
        // The graphics' drawing in the 640 x 480 interface space: a standard
        // image over a rectangle, and a line of text in the 16-pixel font.
        void (*drawImage)(int32_t standardIndex, float x1, float y1, float x2, float y2, const float color[3],
                          float alpha) = nullptr;
        void (*drawText)(const std::string& text, float x, float y) = nullptr;
    };
    static Hooks hooks;

    DebugSystem();
    ~DebugSystem();

    // Opens "log.txt" in the writable user folder (replacing an earlier log),
    // creates the print lock, registers the console's variables and `help`.
    void registerCommands();
    // At start-up after input: requests the beep, prints "Debug system
    // started" and scrolls to the newest line.
    void start();
    // Prints `text` with its kind (MessageKind); safe from any thread, a no-op
    // before the debug system exists.
    static void print(int kind, const std::string& text);
    // Once per frame: the console key opens and closes the console.
    void update(float seconds);
    // A key while the console is open; releases are ignored. Always consumed.
    bool onKey(int32_t keyCode, bool pressed);
    // Draws the open console over the upper half of the interface space:
    // background, input line with the caret, the lines, the scroll position.
    void draw();
    // Runs a line as if typed and entered (the Enter key's road).
    void submitLine(const std::string& line);
    void printStats();
    void closeLog();
    // Pushes buffered log text to disk (before a fatal exit).
    static void flushLog();

    void setOpen(bool open);
    bool isOpen() const { return open_; }

    std::vector<std::string> linesNewestFirst() const;
    std::vector<std::string> historyNewestFirst() const;
    const std::string& input() const { return input_; }
    const std::string& completion() const { return completion_; }
    int32_t historyIndex() const { return historyIndex_; }
    int32_t scrollPosition() const { return scrollPosition_; }
    int32_t scrollRange() const { return scrollRange_; }
    // The scroll-back lines and the scroll position are shared with threads
    // that print and are read under the print lock; the input line, history
    // and completion belong to the main thread.
    // The input line: what was typed, then the rest of the offered completion
    // in red.
    std::string inputLineText() const;
    // The scroll-back lines to draw: newest at the bottom (y 202) going up 17
    // units a line, the newest ones skipped while scrolled back.
    void visibleLines(std::vector<ConsoleDrawLine>& out) const;

private:
    void printLocked(int kind, const std::string& text);
    void addLine(const std::string& text);
    void addOneLine(std::string text);
    void clampScroll();
    void scrollBy(int32_t lines);
    void recall(int32_t index);
    void enterLine();
    void completeTab();
    void addHistory(const std::string& line);
    int32_t maxFrom(const UserVarRef& ref) const;

    std::FILE* logFile_ = nullptr;
    CriticalSection* lock_ = nullptr;
    bool open_ = false;
    std::deque<std::string> lines_;  // newest first
    std::string input_;
    std::string completion_;
    bool completeCommands_ = true;
    std::deque<std::string> history_;  // newest first, each ending in "\n"
    int32_t historyIndex_ = -1;
    int32_t scrollPosition_ = 0;  // 0 = the oldest line
    int32_t scrollRange_ = 0;
    // The user variables, made in this order.
    static const UserVarRow<DebugSystem> kUserVars[];
    UserVarRef developer_;
    UserVarRef logfile_;
    UserVarRef maxConsoleLines_;
    UserVarRef maxConsoleHistory_;
    UserVarRef debugTest_;
};

extern DebugSystem* gDebugSystem;

// The debug beep, on a free sound channel at the local player; nothing while
// sound is off or the beep was not found.
void playDebugBeep();
