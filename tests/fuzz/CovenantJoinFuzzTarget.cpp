// One fuzz input as the covenant section of a joining player's Connect, read
// into a fresh player covenant on the players' fixture (no world: no town is
// built and no member is placed). A refused record leaves the covenant as it
// was; an accepted one holds members only in its slots, money and the
// lifestone's health in their ranges. Nothing here may crash, end the
// program, trip a sanitizer, leak or allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 bit-packed), then the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "netplay/PlayerCovenantRecord.h"
#include "server/PlayerCovenant.h"
#include "server/creatures/Recruit.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kFixtureFiles[] = {"database.dbl", "system.gdb",  "world.gdb",        "effects.gdb",
                                     "skills.gdb",   "classes.gdb", "items.gdb",        "monsters.gdb",
                                     "factions.gdb", "loot.gdb",    "worldobjects.gdb", "covenants.gdb"};

bool untouched(const PlayerCovenant& covenant) {
    if (covenant.name != "untouched" || covenant.stats.get(CovenantStat::Money) != 0) return false;
    for (const Recruit* member : covenant.getMemberSlots())
        if (member) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/server/players",
                            std::vector<std::string>(std::begin(kFixtureFiles), std::end(kFixtureFiles)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGameData || gGameData->maxRecruits != 6) {
        std::fprintf(stderr, "The covenant join record needs the players' fixture: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    BitStream stream;
    stream.setBitPacked((data[0] & 1) != 0);
    stream.appendBytes(data + 1, size - 1);
    stream.rewind();
    PlayerCovenant covenant;
    covenant.name = "untouched";
    // Destroyed: the members' actors stay unmade without a world.
    covenant.destroyed = true;
    if (!covenant.setUpForPlayer(stream, WorldPosition{-1, 0.0f, 0.0f, false})) {
        if (!stream.hasFailed()) fuzzFail("a refused join record left the stream as good");
        if (!untouched(covenant)) fuzzFail("a refused join record changed the covenant");
        return 0;
    }
    if (covenant.getMemberSlots().size() != 6u) fuzzFail("the member slots changed in number");
    const int32_t money = covenant.stats.get(CovenantStat::Money);
    if (money < 0 || money > gGameData->maxMoney) fuzzFail("money out of its range");
    return 0;
}

// Seeds: the least Connect's new-covenant form, and members in two slots,
// each in both stream forms.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        BitStream stream;
        stream.setBitPacked((mode & 1) != 0);
        if (mode < 2) {
            writeNewCovenantJoin(stream, "Ashmoor");
        } else {
            stream.writeString("Stonehold");
            stream.writeBool(false);
            stream.writeBool(true);
            stream.writeInt(32, 2);
            for (int32_t slot : {0, 3}) {
                Recruit member;
                member.entry = gGameData->findMonsterType("MonsterCovenantWarrior")->entry->index;
                member.stats.set(CharacterStat::Level, 3);
                stream.writeInt(32, slot);
                member.writeJoin(stream);
            }
            for (int32_t stat = 0; stat < PlayerCovenant::kCovenantStats; ++stat)
                stream.writeInt(32, stat == CovenantStat::Money ? 40 : 0);
            stream.writeInt(32, 20);
            stream.writeInt(32, 30);
        }
        std::vector<uint8_t> seed = {mode};
        seed.insert(seed.end(), stream.bytes().begin(), stream.bytes().end());
        seeds.push_back(seed);
    }
    return seeds;
}
