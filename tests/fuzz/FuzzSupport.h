#pragma once
// What the fuzz targets share: a platform whose fatal errors unwind to the
// target instead of ending the process, a temporary base folder with a file
// system on it, and ways to cut one input into several files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Thrown by the fuzz platform's fatalError: a fatal error is the program's
// sound answer to some data, not a finding.
struct FuzzFatalError {
    std::string text;
};

// Once per process: the lock factory, the fuzz platform and a LinuxFileSystem
// on a new temporary base folder (made the working folder, removed at exit).
void fuzzSetUp();
// The base folder; its "Assets" folder is the file system's asset folder.
const std::string& fuzzBaseFolder();
// Writes bytes to a path under the base folder, making its folders.
void fuzzWriteFile(const std::string& relative, const void* data, size_t size);
// Removes a file or a whole folder under the base folder.
void fuzzRemove(const std::string& relative);

// The input cut at each occurrence of separator, into at most maxParts parts
// (the last takes the rest).
std::vector<std::string> fuzzSplit(const uint8_t* data, size_t size, const std::string& separator, size_t maxParts);

// A finding the sanitizers cannot see: prints what broke and aborts.
[[noreturn]] void fuzzFail(const std::string& what);

// Once per process, for the record readers: fuzzSetUp, the named files of a
// fixture's "Assets/Database" folder (folder is relative to the source tree)
// copied under the base folder, the database loaded through the program's
// rows with random seed 1, then the "sharedModels" and "gameData" rows.
// All of it lives as long as the process.
void fuzzLoadFixtureDatabase(const std::string& folder, const std::vector<std::string>& files);

// fuzzSetUp, then the small game of the network fixture copied under the
// base folder: its database files and its cave level, for the targets that
// start a world.
void fuzzCopyGameFixture();

// The bytes of a file of the source tree; empty when missing.
std::vector<uint8_t> sourceFile(const std::string& relative);
// Seeds: each part joined by separator.
std::vector<uint8_t> joinParts(const std::vector<std::string>& parts, const std::string& separator);
