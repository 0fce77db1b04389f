#pragma once
// The player's own files: heroes, profiles, the shared stashes, histories,
// maps and play logs. They all live under "chars/" of the writable user
// folder, and every path to one is made here from a name, so that whatever a
// name holds (typed, from a file or from a server) it cannot leave that folder
// and a reader, writer, deleter and listing all find the same file.
#include <cstddef>
#include <string>
#include <vector>

// The one folder, spelt so for every file.
inline constexpr const char* kUserFilesFolder = "chars";
// Longest cleaned name, in bytes; a longer one is cut.
inline constexpr size_t kMaxUserFileNameBytes = 64;

// The name as a file name: . \ / ? * < > : " | and control characters
// removed, cut at kMaxUserFileNameBytes (never inside a UTF-8 sequence).
// "" when nothing is left (a name of only dots, say).
std::string cleanUserFileName(const std::string& name);
// "chars/" + [subfolder + "/"] + cleaned name + "." + extension (no dot for
// an empty extension), or "" when the name is refused. The extension and
// subfolder are the program's own.
std::string userFilePath(const std::string& name, const std::string& extension,
                         const std::string& subfolder = std::string());
// The names (without folder and extension) of chars/*.extension in the
// writable user folder, sorted without regard to letter case.
std::vector<std::string> listUserFiles(const std::string& extension);
// Deletes a user file; false with a warning when it exists but cannot be
// deleted, true when it is gone or never was.
bool deleteUserFile(const std::string& path);

// A file found newer than this program or unreadable is never written over in
// this run: its reader refuses it, every writer of it asks first.
void refuseUserFile(const std::string& path);
bool isUserFileRefused(const std::string& path);
// Forgets every refusal (a new run of the systems, and tests' teardown).
void clearRefusedUserFiles();
