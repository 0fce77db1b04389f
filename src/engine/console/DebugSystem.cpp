/*
 * Takes messages from any thread through a static print sink, colours, translates and wraps them
 * into a bounded list, and copies them to the log file. The constructor installs the sink;
 * registerCommands later opens the log and fetches the variables, and until then built-in
 * fallbacks apply. Keys edit an input line, and Enter sets or shows a variable or hands the line
 * to the command system. The print path holds the lock while it touches the lines, the scroll
 * position and the log; input, history and completion are used without it.
 */
#include "engine/console/DebugSystem.h"

#include <algorithm>
#include <utility>

#include "engine/console/CommandSystem.h"
#include "engine/core/ColorSystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/TimerSystem.h"
#include "engine/files/FileSystem.h"

// The static print and flushLog reach the console through this pointer and do nothing while it is
// null.
DebugSystem* gDebugSystem = nullptr;
DebugSystem::Hooks DebugSystem::hooks;

// Each row ties a member to a variable's name and default text. For logfile, 0 stops the writing,
// 2 also flushes after each message, and other values only write.
const UserVarRow<DebugSystem> DebugSystem::kUserVars[] = {
    {&DebugSystem::developer_, "developer", "1"},
    {&DebugSystem::logfile_, "logfile", "1"},
    {&DebugSystem::maxConsoleLines_, "d_maxConsoleLines", "100"},
    {&DebugSystem::maxConsoleHistory_, "d_maxConsoleHistory", "100"},
    {&DebugSystem::debugTest_, "debugTest", "0"},
};

namespace {
// A scroll step past either end: the position is clamped to the first or last line.
constexpr int32_t kScrollAll = 1 << 30;
}  // namespace

// Every layer's prints reach the console while it lives.
// The lock is made as soon as locks can be: the resource loader's thread may
// print before (or without) the console's commands being registered.
DebugSystem::DebugSystem() {
    if (CriticalSection::factory()) lock_ = CriticalSection::create();
    setPrintSink(&DebugSystem::print);
}

DebugSystem::~DebugSystem() {
    // Another sink may have been installed since, and that one must stay.
    if (printSink() == &DebugSystem::print) setPrintSink(nullptr);
    closeLog();
    delete lock_;
}

void DebugSystem::registerCommands() {
    if (!lock_) lock_ = CriticalSection::create();
    {
        CriticalSectionGuard guard(lock_);
        // Closes the log of an earlier call before its handle is overwritten. The guard's scope
        // ends before variables and commands are registered, so that work runs without the print
        // lock.
        closeLog();
        // A log that cannot be created leaves logging silently off.
        if (gFileSystem) logFile_ = std::fopen(gFileSystem->getFullPath("log.txt", WritableUser).c_str(), "w");
    }
    getVars(*this, kUserVars);
    if (gCommandSystem) {
        gCommandSystem->registerCommand(
            [](const CommandArgs& args) {
                // The handler runs long after registration, so it tests the command system again.
                if (!args.empty() && gCommandSystem) {
                    gCommandSystem->printCommandHelp(args[0]);
                    return;
                }
                printDeveloper("Type printcommands for a list of valid commands\n");
                printDeveloper("Type printvars for a list of valid user vars\n");
                printDeveloper("Type help <VarName> for help on a specific command\n");
            },
            "S", "help", "commandName", "Gives general help or help on commands");
    }
}

void DebugSystem::start() {
    if (hooks.requestBeep) hooks.requestBeep();
    printMessage("Debug system started\n");
    scrollBy(kScrollAll);
}

void playDebugBeep() {
    if (DebugSystem::hooks.playBeep) DebugSystem::hooks.playBeep();
}

void DebugSystem::closeLog() {
    if (logFile_) std::fclose(logFile_);
    logFile_ = nullptr;
}

void DebugSystem::flushLog() {
    DebugSystem* self = gDebugSystem;
    if (!self) return;
    // Without the lock, registerCommands on another thread could close the file between the test
    // and the flush.
    CriticalSectionGuard guard(self->lock_);
    if (self->logFile_) std::fflush(self->logFile_);
}

void DebugSystem::print(int kind, const std::string& text) {
    DebugSystem* self = gDebugSystem;
    if (!self) return;
    CriticalSectionGuard guard(self->lock_);
    self->printLocked(kind, text);
}

// The caller must hold lock_. With developer set to 0, a developer message reaches neither the
// console nor the log.
void DebugSystem::printLocked(int kind, const std::string& text) {
    // Not reported when unusable: the report would print again. Until the
    // variables exist, messages behave as with their defaults.
    UserVar* developer = developer_.get();
    if (kind == MessageDeveloper && developer && developer->intValue == 0) return;
    std::string line;
    if (kind == MessageWarning)
        line = colorCode(ColorYellow) + text;
    else if (kind == MessageError)
        line = colorCode(ColorRed) + text;
    else
        line = text;
    // Translation comes before wrapping, so the line width is measured on the final text.
    if (hooks.translate) line = hooks.translate(line);
    addLine(line);
    UserVar* logfile = logfile_.get();
    const int32_t mode = logfile ? logfile->intValue : 1;
    if (mode != 0 && logFile_) {
        // Only this local string loses its colour codes; addLine has already stored the coloured
        // text.
        stripColorCodes(line);
        const size_t written = std::fwrite(line.data(), 1, line.size(), logFile_);
        if (gFileSystem) gFileSystem->addBytesWritten(int64_t(written));
        if (mode == 2) std::fflush(logFile_);
    }
}

int32_t DebugSystem::maxFrom(const UserVarRef& ref) const {
    UserVar* var = ref.get();
    return var ? var->intValue : 0;
}

void DebugSystem::addLine(const std::string& text) {
    if (text.size() <= kLineWidth) return addOneLine(text);
    // Long messages wrap onto continuation lines indented by two blanks.
    addOneLine(text.substr(0, kLineWidth));
    // The indent counts towards the width: 200 characters become lines holding 80, 78 and 42 of
    // them. The pieces go in from first to last, so the tail of a message is its newest line.
    constexpr size_t kPiece = kLineWidth - 2;
    for (size_t position = kLineWidth; position < text.size(); position += kPiece)
        addOneLine("  " + text.substr(position, kPiece));
}

void DebugSystem::addOneLine(std::string text) {
    const int32_t maxLines = maxFrom(maxConsoleLines_);
    // Until the variable exists, the other branch runs and the console holds a single line. At the
    // limit one line leaves for each that enters, so the count stays the same.
    if (maxConsoleLines_.get() && int64_t(lines_.size()) < int64_t(maxLines)) {
        lines_.push_front(std::move(text));
        // The position counts from the oldest line, so it must grow with the list to keep its
        // distance from the newest. Position 2 of 5 lines becomes 3 of 6, two lines back both
        // times.
        ++scrollPosition_;
    } else {
        // A limit of 0 or less keeps one line; never removes from nothing.
        if (!lines_.empty()) lines_.pop_back();
        lines_.push_front(std::move(text));
    }
    scrollRange_ = int32_t(lines_.size());
    clampScroll();
}

// The order matters for an empty list: the upper bound gives -1, which the second test raises to
// 0.
void DebugSystem::clampScroll() {
    if (scrollPosition_ > scrollRange_ - 1) scrollPosition_ = scrollRange_ - 1;
    if (scrollPosition_ < 0) scrollPosition_ = 0;
}

void DebugSystem::setOpen(bool open) {
    // The key hook is called only when the state changes, not for a repeated open or close.
    if (open == open_) return;
    open_ = open;
    if (hooks.setKeyHook) hooks.setKeyHook(open);
}

void DebugSystem::update(float seconds) {
    (void)seconds;
    if (hooks.keyWentDown && hooks.keyWentDown(KeyConsole)) setOpen(!open_);
}

// Input, history and completion belong to the main thread; only the lines and
// the scroll position are shared with threads that print, so only they take
// the lock. Commands run without it: one may wait for the loader thread, which
// prints.
bool DebugSystem::onKey(int32_t keyCode, bool pressed) {
    if (!pressed) return true;
    switch (keyCode) {
        case KeyBackspace:
            // The first Backspace rejects only the offered completion and leaves the typed text
            // alone; the next one deletes a character.
            if (!completion_.empty()) {
                completion_.clear();
                completeCommands_ = true;
            } else if (!input_.empty()) {
                input_.pop_back();
            }
            break;
        case KeyTab:
            completeTab();
            break;
        case KeyEnter:
            enterLine();
            break;
        // update does the toggling, so the key is swallowed here and its character never enters
        // the input line.
        case KeyConsole:
            break;
        case KeyHome:
            scrollBy(-kScrollAll);
            break;
        case KeyUp: {
            int32_t index = historyIndex_ + 1;
            // Stops at the oldest entry. With no history this gives -1, which recall treats as an
            // empty line.
            if (index > int32_t(history_.size()) - 1) index = int32_t(history_.size()) - 1;
            recall(index);
            break;
        }
        case KeyPageUp:
            scrollBy(-10);
            break;
        case KeyEnd:
            scrollBy(kScrollAll);
            break;
        case KeyDown:
            recall(historyIndex_ - 1 < -1 ? -1 : historyIndex_ - 1);
            break;
        case KeyPageDown:
            scrollBy(10);
            break;
        default: {
            // Any key without a case of its own accepts the offer first, even one that yields no
            // character.
            if (!completion_.empty()) {
                input_ = completion_;
                completion_.clear();
            }
            char c = hooks.keyToChar ? hooks.keyToChar(keyCode) : 0;
            if (c) input_ += c;
            break;
        }
    }
    return true;
}

// Index 0 is the newest entry, and -1 stands for the empty line below it.
void DebugSystem::recall(int32_t index) {
    historyIndex_ = index;
    if (index < 0 || size_t(index) >= history_.size()) {
        input_.clear();
    } else {
        input_ = history_[size_t(index)];
        // Stored entries end in a line break, and enterLine appends one again.
        if (!input_.empty()) input_.pop_back();
    }
    completion_.clear();
    completeCommands_ = true;
}

// Positive steps go towards newer lines. Clamping after each step keeps the position below the
// line count, so adding kScrollAll has room in 32 bits.
void DebugSystem::scrollBy(int32_t lines) {
    CriticalSectionGuard guard(lock_);
    scrollPosition_ += lines;
    clampScroll();
}

void DebugSystem::submitLine(const std::string& line) {
    input_ = line;
    // A pending offer would otherwise replace the given line in enterLine.
    completion_.clear();
    enterLine();
}

void DebugSystem::enterLine() {
    if (!completion_.empty()) {
        input_ = completion_;
        completion_.clear();
    }
    input_ += "\n";
    // The echo never shows a secret typed after a secret variable's name.
    printDeveloper("%s", maskSecretsInLine(input_).c_str());

    TextParser parser(input_.data(), input_.size());
    std::string first;
    UserVar* var = nullptr;
    // Variables are looked up before commands, so a variable hides a command of the same name.
    // Entering "developer 0" sets the variable, while "developer" alone shows its value.
    if (parser.nextTokenString(first, false) && gUserVarSystem) var = gUserVarSystem->findVar(first);
    if (var) {
        std::string value;
        if (parser.nextTokenString(value, false))
            var->setText(value);
        else
            printDeveloper("%s - %s\n", var->name.c_str(), var->shownValue().c_str());
    } else if (gCommandSystem) {
        gCommandSystem->execute(input_, 0, nullptr, false, false);
    }
    // Added with its line break, after the line has run. The resets that follow put browsing and
    // Tab completion back to their starting state.
    addHistory(input_);
    input_.clear();
    historyIndex_ = -1;
    completion_.clear();
    completeCommands_ = true;
}

void DebugSystem::addHistory(const std::string& line) {
    // Only the newest entry is compared, so an older duplicate is stored again.
    if (!history_.empty() && history_.front() == line) return;
    const int32_t maxHistory = maxFrom(maxConsoleHistory_);
    if (!maxConsoleHistory_.get() || int64_t(history_.size()) >= int64_t(maxHistory)) {
        // A limit of 0 or less keeps one entry; never removes from nothing.
        if (!history_.empty()) history_.pop_back();
    }
    history_.push_front(line);
    // The new entry pushes the others back by one, so a browsed index moves along to stay on its
    // entry.
    if (historyIndex_ != -1) ++historyIndex_;
}

void DebugSystem::completeTab() {
    // Tab offers command names until none is left, then moves on to variables within the same key
    // press. When those run out too, the offer is cleared and the next Tab starts with commands
    // again.
    if (completeCommands_) {
        std::string answer = gCommandSystem ? gCommandSystem->completeCommandName(input_, completion_) : "";
        if (!answer.empty()) {
            completion_ = answer;
            return;
        }
        completeCommands_ = false;
        // The variable search must not start from a command name as its previous offer.
        completion_.clear();
    }
    std::string answer = gUserVarSystem ? gUserVarSystem->completeVarName(input_, completion_) : "";
    if (!answer.empty()) {
        completion_ = answer;
    } else {
        completion_.clear();
        completeCommands_ = true;
    }
}

std::vector<std::string> DebugSystem::linesNewestFirst() const {
    // Returns a copy, so the caller can walk it while other threads print.
    CriticalSectionGuard guard(lock_);
    return std::vector<std::string>(lines_.begin(), lines_.end());
}

std::vector<std::string> DebugSystem::historyNewestFirst() const {
    return std::vector<std::string>(history_.begin(), history_.end());
}

void DebugSystem::draw() {
    if (!hooks.drawImage || !hooks.drawText) return;
    const float white[3] = {1.0f, 1.0f, 1.0f};
    hooks.drawImage(1, 0.0f, 0.0f, 639.0f, 239.0f, white, 1.0f);
    hooks.drawText(inputLineText() + (blinkPhase(0.5f) ? "_" : ""), 5.0f, 219.0f);
    std::vector<ConsoleDrawLine> lines;
    visibleLines(lines);
    for (const ConsoleDrawLine& line : lines) hooks.drawText(line.text, float(line.x), float(line.y));
    // The scroll position as a mark along the right edge, until the
    // interface's scroll bar stands there.
    int32_t position = 0, range = 0;
    {
        // Only the two numbers are read under the lock; the drawing hooks run outside it.
        CriticalSectionGuard guard(lock_);
        position = scrollPosition_;
        range = scrollRange_;
    }
    // Also keeps the division by range - 1 away from zero.
    if (range > 1) {
        const float grey[3] = {0.5f, 0.5f, 0.5f};
        hooks.drawImage(0, 632.0f, 0.0f, 639.0f, 239.0f, grey, 0.5f);
        // With 100 lines the mark would be 2.39 units high, so the minimum of 8 applies. Its top
        // then runs from 0 at position 0 to 231 at position 99, where the mark ends at 239.
        const float markHeight = std::max(8.0f, 239.0f / float(range));
        const float top = (239.0f - markHeight) * float(position) / float(range - 1);
        hooks.drawImage(0, 632.0f, top, 639.0f, top + markHeight, white, 1.0f);
    }
}

std::string DebugSystem::inputLineText() const {
    std::string text = input_;
    if (!completion_.empty()) {
        text += colorCode(ColorRed);
        // substr throws when its start lies past the end, so an offer shorter than the input adds
        // no text.
        if (completion_.size() > input_.size()) text += completion_.substr(input_.size());
    }
    return text;
}

void DebugSystem::visibleLines(std::vector<ConsoleDrawLine>& out) const {
    CriticalSectionGuard guard(lock_);
    out.clear();
    size_t skip = 0;
    // Counts the newer lines hidden below the view: with 100 lines, position 99 skips none and
    // position 89 skips 10. The clamp keeps the position under the range, so the result is not
    // negative.
    if (int32_t(lines_.size()) > kLinesPerPage) skip = size_t(scrollRange_ - scrollPosition_ - 1);
    int32_t y = 202;
    // Rows run from y 202 up to 15, so at most 12 lines are returned.
    for (size_t i = skip; i < lines_.size() && y >= 0; ++i, y -= 17) out.push_back(ConsoleDrawLine{5, y, lines_[i]});
}

void DebugSystem::printStats() {
    printDeveloper("\nDebug System Stats\n");
    printDeveloper("-----------------\n");
    printDeveloper("-----------------\n");
}
