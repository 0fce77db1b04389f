#pragma once
// The thin printing interface most code uses; everything ends in
// DebugSystem::print.
#include <string>

enum MessageKind : int { MessageNormal = 0, MessageDeveloper = 1, MessageWarning = 2, MessageError = 3 };

class LogSystemBase {
public:
    virtual ~LogSystemBase() = default;
    virtual void init() {}
    virtual void print(const std::string& text);
    virtual void printDeveloper(const std::string& text);
    virtual void unused(const std::string&) {}
};

class LogSystem : public LogSystemBase {};

extern LogSystem* gLogSystem;

// printf-style helpers. Outside text must go through "%s", never as format.
void printMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printDeveloper(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void printError(const char* format, ...) __attribute__((format(printf, 1, 2)));
