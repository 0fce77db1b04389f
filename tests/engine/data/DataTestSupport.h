#pragma once
// A small real environment for database tests: the Linux platform and file
// system on a base folder (a fixture or a fresh temporary one), the debug
// system writing log.txt into a temporary user folder, and an empty Database.
#include <string>
#include <vector>

#include "support/TestSupport.h"

class DataTestEnvironment : public SystemsEnvironment {
public:
    // An empty baseFolder makes a fresh temporary one; rows are more rows of
    // the system table.
    explicit DataTestEnvironment(const std::string& baseFolder = std::string(), std::vector<std::string> rows = {})
        : SystemsEnvironment(setupOn(baseFolder, std::move(rows))) {}

private:
    static SystemsSetup setupOn(const std::string& baseFolder, std::vector<std::string> rows) {
        return SystemsSetup{.base = baseFolder,
                            .prefix = "thornvale-db-",
                            .registerCommands = true,
                            .database = true,
                            .rows = std::move(rows)};
    }
};
