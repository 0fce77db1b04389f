#pragma once
// The hero's character file, chars/<hero>.chr: one byte-mode stream, rows in
// a fixed order, the nested records (inventory, quests, area lists, the
// covenant's block, the event history) each in its save form at the file's
// version. Versions 19 to 103 are read as they were written; 104 adds one
// bool before the covenant's block telling whether it follows.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/files/SaveVersions.h"

class BitStream;
class PlayerClient;

// Longest string a file row may hold, terminator included.
inline constexpr int32_t kMaxCharacterFileString = 256;

// The player covenant mirror's block in the file: written when the mirror
// exists, read when the file holds one (it is read and dropped when no
// mirror is given; version 103 and older files hold one only when the reader
// has a mirror).
struct CharacterCovenantBlock {
    std::function<void(BitStream&, int32_t version)> write;
    std::function<bool(BitStream&, int32_t version)> read;
    // Skips a stored block when there is no mirror to read it into.
    std::function<bool(BitStream&, int32_t version)> skip;
};

enum class CharacterFileStatus {
    Loaded,
    Missing,     // no such file: the hero is new
    Unreadable,  // cut, damaged or of a version not read; the hero is unchanged
    Newer,       // a version above kCharacterFileVersion; the hero is unchanged
};

struct CharacterReadOptions {
    // Apply the stored position and facing to the hero.
    bool placeHero = false;
    // False: stop after the player flags (files of version 75 on), for lists.
    bool full = true;
    const CharacterCovenantBlock* covenant = nullptr;
};

// The hero's bytes at a version from 19 to 104 (old versions for fixtures and
// tests; the game writes kCharacterFileVersion).
void writeCharacterFile(PlayerClient& hero, BitStream& out, int32_t version,
                        const CharacterCovenantBlock* covenant = nullptr);
// Reads a whole file image into the hero. Anything but Loaded leaves the
// hero as it was; fault, when given, tells why.
CharacterFileStatus readCharacterFile(PlayerClient& hero, BitStream& in, const CharacterReadOptions& options,
                                      std::string* fault = nullptr);
// The version a file image starts with; -1 when it holds none.
int32_t peekCharacterFileVersion(const BitStream& in);

// chars/<name>.chr through the user files' path rule; "" for a refused name.
std::string characterFilePathFor(const std::string& heroName);
// Saves through the safe save; false (with a log line) when the hero has no
// table entity, the name is refused, the file was refused in this run or
// the write failed.
bool saveCharacterFile(PlayerClient& hero, const CharacterCovenantBlock* covenant = nullptr);
// Loads the named hero's file. Newer and unreadable files show "Save game is
// either corrupt or from a newer version than the game: %s" (an error for a
// load, a warning for a list's header read), are refused for this run and
// leave the hero as it was.
CharacterFileStatus loadCharacterFile(PlayerClient& hero, const std::string& name, const CharacterReadOptions& options);
