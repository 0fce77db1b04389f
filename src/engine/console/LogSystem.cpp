/*
 * Forwards log text to the console under a message kind, by which developer text can be filtered
 * out.
 */
#include "engine/console/LogSystem.h"

#include "engine/console/DebugSystem.h"

LogSystem* gLogSystem = nullptr;

void LogSystemBase::print(const std::string& text) { DebugSystem::print(MessageNormal, text); }
void LogSystemBase::printDeveloper(const std::string& text) { DebugSystem::print(MessageDeveloper, text); }
