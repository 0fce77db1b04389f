#pragma once
// Every message of the program passes through DebugSystem::print: it is kept in
// the console and, while logging is on, appended to "log.txt".
#include <cstdio>
#include <string>

class CriticalSection;

class DebugSystem {
public:
    DebugSystem();
    ~DebugSystem();

    // Opens "log.txt" in the writable user folder (replacing an earlier log)
    // and creates the print lock.
    void registerCommands();
    // Prints `text` with its kind; safe from any thread, a no-op before the
    // debug system exists.
    static void print(int kind, const std::string& text);
    void printStats();
    void closeLog();
    // Pushes buffered log text to disk (before a fatal exit).
    static void flushLog();

    // 0: no log; 1: messages are written; 2: and flushed after each one.
    int logfileMode = 1;
    // Developer messages are dropped while this is false.
    bool developer = true;

private:
    void printLocked(int kind, const std::string& text);

    std::FILE* logFile_ = nullptr;
    CriticalSection* lock_ = nullptr;
};

extern DebugSystem* gDebugSystem;

// Removes every "^" + letter + three digits colour code.
std::string stripColorCodes(const std::string& text);
