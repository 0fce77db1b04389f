#include "engine/console/LogSystem.h"

#include <cstdarg>

#include "engine/console/DebugSystem.h"
#include "engine/core/StringUtils.h"

LogSystem* gLogSystem = nullptr;

void LogSystemBase::print(const std::string& text) { DebugSystem::print(MessageNormal, text); }
void LogSystemBase::printDeveloper(const std::string& text) { DebugSystem::print(MessageDeveloper, text); }

#define THORNVALE_PRINT_KIND(function, kind)            \
    void function(const char* format, ...) {            \
        va_list args;                                   \
        va_start(args, format);                         \
        std::string text = formatStringV(format, args); \
        va_end(args);                                   \
        DebugSystem::print(kind, text);                 \
    }

THORNVALE_PRINT_KIND(printMessage, MessageNormal)
THORNVALE_PRINT_KIND(printDeveloper, MessageDeveloper)
THORNVALE_PRINT_KIND(printWarning, MessageWarning)
THORNVALE_PRINT_KIND(printError, MessageError)
