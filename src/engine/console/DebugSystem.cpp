#include "engine/console/DebugSystem.h"

#include "engine/console/LogSystem.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/StringUtils.h"
#include "engine/files/FileSystem.h"

DebugSystem* gDebugSystem = nullptr;

namespace {
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string stripColorCodes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 4 < text.size() && isAsciiLetter(text[i + 1]) && isDigitChar(text[i + 2]) &&
            isDigitChar(text[i + 3]) && isDigitChar(text[i + 4])) {
            i += 4;
            continue;
        }
        out += text[i];
    }
    return out;
}

DebugSystem::DebugSystem() = default;

DebugSystem::~DebugSystem() {
    closeLog();
    delete lock_;
}

void DebugSystem::registerCommands() {
    if (!lock_) lock_ = CriticalSection::create();
    closeLog();
    if (gFileSystem) {
        // A log that cannot be created leaves logging silently off.
        logFile_ = std::fopen(gFileSystem->getFullPath("log.txt", WritableUser).c_str(), "w");
    }
}

void DebugSystem::closeLog() {
    if (logFile_) std::fclose(logFile_);
    logFile_ = nullptr;
}

void DebugSystem::flushLog() {
    DebugSystem* self = gDebugSystem;
    if (self && self->logFile_) std::fflush(self->logFile_);
}

void DebugSystem::print(int kind, const std::string& text) {
    DebugSystem* self = gDebugSystem;
    if (!self) return;
    CriticalSectionGuard guard(self->lock_);
    self->printLocked(kind, text);
}

void DebugSystem::printLocked(int kind, const std::string& text) {
    std::string line;
    if (kind == MessageDeveloper && !developer) return;
    if (kind == MessageWarning)
        line = formatString("%c%c%03d", '^', 'c', 5) + text;
    else if (kind == MessageError)
        line = formatString("%c%c%03d", '^', 'c', 1) + text;
    else
        line = text;
    if (logfileMode != 0 && logFile_) {
        std::string plain = stripColorCodes(line);
        std::fwrite(plain.data(), 1, plain.size(), logFile_);
        if (logfileMode == 2) std::fflush(logFile_);
    }
}

void DebugSystem::printStats() {
    printDeveloper("\nDebug System Stats\n");
    printDeveloper("-----------------\n");
    printDeveloper("-----------------\n");
}
