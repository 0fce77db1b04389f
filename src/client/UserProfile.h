#pragma once
// A user of the game and what the user achieved across every hero: unlocks,
// the official adventures won with their best and worst statistics and the
// winning classes, trophies, kill and death tallies by monster entry, a
// difficulty, and the stat bonuses new heroes of the user start with. Kept in
// the user's "chars/<user>.usr".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/StatArray.h"

class BitStream;
class DatabaseEntry;

class UserProfile {
public:
    static constexpr int32_t kStatCount = 135;
    static constexpr int32_t kFunStatCount = 33;

    struct AdventureRecord {
        const DatabaseEntry* adventure = nullptr;
        StatArray lowest{kStatCount}, highest{kStatCount};
        StatArray lowestFun{kFunStatCount}, highestFun{kFunStatCount};
        std::vector<std::string> winningClasses;
    };
    // A monster entry's database index and its count.
    struct Tally {
        int32_t entry = -1;
        int32_t count = 0;
    };
    // Indices of no entry are kept as they came, up to this many tallies.
    static constexpr size_t kMaxUnknownTallies = 256;

    UserProfile();

    // ---- The file ----
    // Reads "chars/<name>.usr" (name empty: the user variable UserName);
    // false when it is missing, unreadable or from a newer version (the
    // profile is then as before). Then the adventure unlocks are applied.
    bool load(const std::string& name = "");
    // Writes the file through the safe save; false when it cannot be written
    // or the file was refused in this run.
    bool save() const;
    // The byte form, and its reader (false, with nothing changed, for a
    // broken or newer record).
    void write(BitStream& stream) const;
    bool read(BitStream& stream);

    // ---- The current user ----
    // The profile the client plays under; none before a user is chosen.
    static UserProfile* current();
    // Saves the current profile and drops it (the program's end).
    static void saveAndDropCurrent();
    static void dropCurrent();
    // Loads the named user and makes it current, UserName following; false
    // (current unchanged) when the file cannot be read.
    static bool selectUser(const std::string& name);
    // A new profile of that name, saved and made current.
    static bool createUser(const std::string& name);
    // The validator of the new-user name (user variable NewUserName); sets
    // LastError when it refuses.
    static bool verifyUserName();
    // The game client's profile hooks (kills, deaths, wins, creation values).
    static void installHooks();
    static void removeHooks();
    // The user's name as a file takes it: without folders and extension.
    static std::string bareUserName(const std::string& typed);
    // "chars/<name>.usr".
    static std::string filePath(const std::string& name);

    // ---- Unlocks ----
    void addUnlock(const std::string& name);
    bool hasUnlock(const std::string& name) const;
    void removeUnlock(const std::string& name);
    std::string findLastUnlockWithPrefix(const std::string& prefix) const;
    void clearNewUnlocks() { newUnlocks.clear(); }
    std::string getNewUnlocksText() const;
    void applyUnlocksOnWin();

    // ---- Adventures and trophies ----
    // The game client's won game: the local hero's stats into the record.
    void recordWin();
    int32_t findAdventure(const std::string& name) const;
    int32_t getClassesWonCount(int32_t i) const;
    bool hasWonAdventureWithClass(int32_t i, const std::string& className) const;
    int32_t getAdventureStat(int32_t i, bool highest, int32_t statIndex, bool normal) const;
    int32_t sumAdventureStat(int32_t statIndex, bool highest, bool normal) const;
    int32_t bestAdventureStat(int32_t statIndex, bool highest, bool normal) const;
    bool hasTrophy(int32_t i, const std::string& grade, const std::string& nextGrade) const;
    int32_t getTrophyPoints(const std::string& adventureName) const;

    // ---- Tallies ----
    void addKill(int32_t databaseIndex);
    void addDeath(int32_t databaseIndex);
    // The count for a monster entry; -1 when the entry or its tally is missing.
    int32_t getKillTally(const std::string& name) const;
    int32_t getDeathTally(const std::string& name) const;

    // Buys one bonus level of a skill for the preview hero of the creation
    // screens.
    void updateFakePlayerSkill(int32_t tree, int32_t skill);

    std::string userName;
    int32_t difficulty = 0;
    std::vector<std::string> unlocks;
    std::vector<std::string> newUnlocks;
    StatArray bonusStats{kStatCount};
    std::vector<AdventureRecord> adventures;
    std::vector<Tally> killTallies;
    std::vector<Tally> deathTallies;
};
