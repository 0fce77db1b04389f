#pragma once
// Path helpers. Data may write paths with backslashes; every helper that
// compares folders treats "\" as "/".
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A file's modification time as local time, tm-style: month 0-11, year - 1900.
struct FileTime {
    int32_t second = 0;
    int32_t minute = 0;
    int32_t hour = 0;
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
};

// The bare file name: everything after the last "/" or "\".
std::string stripDirectories(const std::string& path);
// path without a leading folder (compared case-insensitively; the folder gets
// a trailing "/" when it lacks one). Unchanged when it does not start with it.
std::string removePathPrefix(const std::string& path, const std::string& folder);
std::string ensureTrailingSlash(const std::string& text);
// The part before the last "/", "" when there is none.
std::string parentFolder(const std::string& path);
// Cuts the text at its last "/" in place; false when there is none.
bool stripLastPathPart(std::string& text);
// Position of the first "." after the last "/", plus offset; -1 when none.
int findExtensionDot(const std::string& path, int offset = 0);
// The extension without its dot; "" when none.
std::string getExtension(const std::string& path);
std::string removeExtension(const std::string& path);
std::string replaceExtension(const std::string& path, const std::string& extension);
// Adds "." + extension unless the path already has it (letter case ignored).
std::string ensureExtension(const std::string& path, const std::string& extension);
bool hasExtension(const std::string& path, const std::string& extension);
// Listing match, as "*." + extension: the name ends with "." + extension
// (letter case ignored); "" and "*" match every name.
bool matchesListExtension(const std::string& name, const std::string& extension);
// folder + "/" + name + "." + extension, with . \ / ? * < > : " | removed from name.
std::string makeSaveFileName(const std::string& folder, const std::string& name, const std::string& extension);

// Backslashes become "/", "." and empty parts go, ".." climbs one folder.
// False when the path is absolute, has a drive prefix ("C:"), holds a NUL or
// would climb out of the folder it is relative to. "" is a valid result.
bool normalizeRelativePath(const std::string& path, std::string& out);
// For names that come from outside (archive members, data, the network): not
// absolute, no drive prefix, no ".." part at all, no NUL.
bool isSafeRelativePath(const std::string& path);
// Lower-case ASCII, backslashes as "/", no trailing "/": the key under which
// case-insensitive path tables file a path.
std::string pathKey(const std::string& path);

std::string getCurrentDirectory();
// The path names a folder on disk (following links).
bool isDirectory(const std::string& path);
// Creates a folder and its missing parents; true when it exists afterwards.
bool createFolders(const std::string& path);
// Whole-file read and open straight through the C library, bypassing the
// file system (for paths outside its folders).
bool readFileBytes(const std::string& path, std::vector<char>& out);
std::FILE* openStdioFile(const std::string& path, const char* mode);
// All zero when the file does not exist.
FileTime getFileTime(const std::string& path);
// True when a is strictly later than b.
bool compareFileTimes(const FileTime& a, const FileTime& b);
