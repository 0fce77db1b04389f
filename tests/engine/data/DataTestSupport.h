#pragma once
// A small real environment for database tests: the Linux platform and file
// system on a base folder (a fixture or a fresh temporary one), the debug
// system writing log.txt into a temporary user folder, and an empty Database.
#include <string>

#include "support/TestSupport.h"

class DataTestEnvironment : public SystemsEnvironment {
public:
    // An empty baseFolder makes a fresh temporary one.
    explicit DataTestEnvironment(const std::string& baseFolder = std::string())
        : SystemsEnvironment(setupOn(baseFolder)) {}

private:
    static SystemsSetup setupOn(const std::string& baseFolder) {
        return SystemsSetup{.base = baseFolder, .prefix = "thornvale-db-", .registerCommands = true, .database = true};
    }
};
