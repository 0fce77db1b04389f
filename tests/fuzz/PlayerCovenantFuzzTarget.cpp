// One fuzz input as the player covenant's block: the first byte picks the
// server-data block in byte form (0), bit-packed (1), or the character
// file's block (2, 3), the rest is the block, read into a mirror with the
// players' fixture data. Nothing here may crash, end the program, trip a
// sanitizer or allocate beyond what the input can hold; the recruit slots
// keep their number; a character block that is refused changes nothing, and
// one that reads writes bytes that read back and write the same bytes again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "client/InventoryClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "gamedata/DataRefs.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
const char* const kFixtureFiles[] = {"database.dbl", "system.gdb",  "world.gdb",        "effects.gdb",
                                     "skills.gdb",   "classes.gdb", "items.gdb",        "monsters.gdb",
                                     "factions.gdb", "loot.gdb",    "worldobjects.gdb", "covenants.gdb"};
constexpr size_t kSlots = 6;

std::vector<uint8_t> characterBlock(const PlayerCovenantClient& mirror) {
    BitStream stream;
    stream.setBitPacked(false);
    mirror.writeToCharacter(stream, kNewestSaveRecordVersion);
    return stream.bytes();
}

// A recruit's record of the server's block.
void writeRecruitUpdate(BitStream& s, int32_t entityNumber) {
    RecruitClient recruit;
    recruit.entry = gGameData->findMonsterType("MonsterCovenantWarrior")->entry->index;
    recruit.stats.set(CharacterStat::Level, 3);
    s.writeInt(32, int32_t(recruit.entry));
    recruit.stats.writeValues(s);
    recruit.inventory->write(s, false);
    s.writeInt(32, entityNumber);
    s.writeInt(32, 0);
    s.writeUInt(32, 7);
    s.writeInt(32, 0);
}

void fillForCharacter(PlayerCovenantClient& mirror) {
    for (size_t slot : {size_t(1), size_t(4)}) {
        auto recruit = std::make_unique<RecruitClient>();
        recruit->entry = gGameData->findMonsterType("MonsterCovenantWarrior")->entry->index;
        recruit->stats.set(CharacterStat::Level, int32_t(slot) + 1);
        mirror.recruits[slot] = std::move(recruit);
    }
    mirror.name = "Stonehold";
    mirror.setLifestoneHealth(30);
    mirror.setLifestoneMaxHealth(60);
    mirror.totals.set(2, 4);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/server/players",
                            std::vector<std::string>(std::begin(kFixtureFiles), std::end(kFixtureFiles)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGameData || gGameData->maxRecruits != int32_t(kSlots)) {
        std::fprintf(stderr, "The covenant block needs the players' fixture: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    const uint8_t mode = data[0] & 3;
    BitStream stream;
    stream.setBitPacked(mode == 1);
    stream.appendBytes(data + 1, size - 1);
    stream.rewind();
    PlayerCovenantClient mirror;
    if (mode < 2) {
        const bool read = mirror.readUpdate(stream);
        if (!read && !stream.hasFailed()) fuzzFail("a refused block left the stream as good");
        if (mirror.recruits.size() != kSlots) fuzzFail("the recruit slots changed in number");
        return 0;
    }
    mirror.name = "untouched";
    if (!mirror.readFromCharacter(stream, kNewestSaveRecordVersion)) {
        if (!stream.hasFailed()) fuzzFail("a refused character block left the stream as good");
        if (mirror.name != "untouched" || mirror.stateLoaded) fuzzFail("a refused character block changed the mirror");
        return 0;
    }
    if (mirror.recruits.size() != kSlots || mirror.recruitCount > int32_t(kSlots))
        fuzzFail("the character block kept more recruits than slots");
    const std::vector<uint8_t> first = characterBlock(mirror);
    PlayerCovenantClient again;
    BitStream back;
    back.setBitPacked(false);
    back.appendBytes(first.data(), first.size());
    back.rewind();
    if (!again.readFromCharacter(back, kNewestSaveRecordVersion)) fuzzFail("a written block does not read back");
    if (characterBlock(again) != first) fuzzFail("a block read back writes other bytes");
    return 0;
}

// Seeds: the server's block with two recruits and a leader in both forms, and
// a character block with two recruits.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (uint8_t mode = 0; mode < 2; ++mode) {
        BitStream s;
        s.setBitPacked(mode == 1);
        s.writeString("Stonehold");
        s.writeInt(32, 0);
        s.writeFloat(320.0f);
        s.writeFloat(640.0f);
        s.writeInt(32, 2);
        InventoryClient().write(s, false);
        s.writeInt(32, 2);
        for (int32_t slot : {0, 3}) {
            s.writeInt(32, slot);
            writeRecruitUpdate(s, 40 + slot);
        }
        for (int32_t i = 0; i < 4; ++i) s.writeInt(32, i);
        for (int32_t v : {4, 100, 55}) s.writeInt(32, v);
        for (bool b : {false, true, false, true}) s.writeBool(b);
        s.writeInt(32, 1);
        s.writeInt(32, 20);
        s.writeInt(32, 80);
        s.writeBool(true);
        writeRecruitUpdate(s, 12);
        std::vector<uint8_t> seed = {mode};
        seed.insert(seed.end(), s.bytes().begin(), s.bytes().end());
        seeds.push_back(seed);
    }
    PlayerCovenantClient mirror;
    fillForCharacter(mirror);
    std::vector<uint8_t> seed = {2};
    const std::vector<uint8_t> block = characterBlock(mirror);
    seed.insert(seed.end(), block.begin(), block.end());
    seeds.push_back(seed);
    return seeds;
}
