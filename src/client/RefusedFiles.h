#pragma once
// User files that could not be read in this run (broken, or from a newer
// version): nothing writes over them until the program starts again, so a
// player can still take them to a newer build.
#include <string>

// Shows "Save game is either corrupt or from a newer version than the game:
// %s" as an error and remembers the path.
void refuseUserFile(const std::string& path);
bool isUserFileRefused(const std::string& path);
// Forgets every refused path (a new user folder; tests).
void forgetRefusedUserFiles();
