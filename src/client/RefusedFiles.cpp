/*
 * Keeps a set of unreadable user files for the length of the run, which loading and saving code
 * asks before it touches a path.
 */
#include "client/RefusedFiles.h"

#include <set>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"

namespace {
// Paths in lower case: the user folder's lookup ignores letter case.
std::set<std::string>& refused() {
    static std::set<std::string> paths;
    return paths;
}

// "Chars/A.sav" and "chars/a.sav" give the same key, so either spelling finds the entry.
std::string key(const std::string& path) {
    std::string lower = path;
    toLowerInPlace(lower);
    return lower;
}
}  // namespace

void refuseUserFile(const std::string& path) {
    printError("Save game is either corrupt or from a newer version than the game: %s\n", path.c_str());
    refused().insert(key(path));
}

bool isUserFileRefused(const std::string& path) { return refused().count(key(path)) != 0; }

void forgetRefusedUserFiles() { refused().clear(); }
