#pragma once
// The log object; its prints end in DebugSystem::print.
#include <string>

#include "engine/core/Print.h"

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
