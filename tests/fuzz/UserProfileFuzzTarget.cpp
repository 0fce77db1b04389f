// One fuzz input as a user's profile file, read into a fresh profile with the
// profile tests' fixture data. Nothing here may crash, end the program, trip
// a sanitizer or allocate beyond what the input can hold; a file that reads
// leaves a profile that writes, and what that writes reads back and writes
// the same bytes again. A file that does not read changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "client/UserProfile.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
std::vector<uint8_t> written(const UserProfile& profile) {
    BitStream stream;
    profile.write(stream);
    return stream.bytes();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/client/profile", {"database.dbl", "profile.gdb"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gDatabase || !gDatabase->findEntry("AdventureMain")) {
        std::fprintf(stderr, "The profile reader needs the profile fixture database: initialize first.\n");
        std::abort();
    }
    BitStream stream;
    stream.appendBytes(data, size);
    stream.rewind();
    UserProfile profile;
    profile.userName = "Untouched";
    if (!profile.read(stream)) {
        if (profile.userName != "Untouched" || !profile.adventures.empty())
            fuzzFail("a file that did not read changed the profile");
        return 0;
    }
    const std::vector<uint8_t> first = written(profile);
    BitStream again;
    again.appendBytes(first.data(), first.size());
    again.rewind();
    UserProfile reread;
    if (!reread.read(again)) fuzzFail("a written profile does not read back");
    if (written(reread) != first) fuzzFail("a profile read back writes other bytes");
    return 0;
}

// Seeds: an empty profile, and one with unlocks, a won adventure, a dropped
// one and tallies.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    UserProfile empty;
    empty.userName = "Ann";
    seeds.push_back(written(empty));
    UserProfile full;
    full.userName = "Tester";
    full.difficulty = 2;
    full.addUnlock("Pathfinder");
    full.bonusStats.set(CharacterStat::SkillPointsLeft, 4);
    UserProfile::AdventureRecord record;
    record.adventure = gDatabase->findEntry("AdventureMain");
    record.highest.set(CharacterStat::Score, 6000);
    record.winningClasses = {"ClassWarrior"};
    full.adventures.push_back(record);
    full.addKill(gDatabase->findEntry("MonsterRat")->index);
    full.addDeath(gDatabase->findEntry("MonsterWolf")->index);
    seeds.push_back(written(full));
    return seeds;
}
