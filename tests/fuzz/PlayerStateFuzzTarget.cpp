// One fuzz input as the player state record a server sends for the local
// hero, read by a fresh client hero in the byte form or delta coded against
// no baseline, as the prototype's record is. A record that reads leaves the
// hero within the record's bounds; nothing here may crash, end the program,
// trip a sanitizer, leak or allocate beyond what the input holds.
//
// Input: a mode byte (bit 0 delta coded, bit-packed), then the record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "client/PlayerClient.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/GameData.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
void writeRecord(BitStream& s, int32_t entity, const std::string& model, const std::vector<int32_t>& party,
                 int32_t levels) {
    s.writeInt(32, entity);
    s.writeString(model);
    for (int32_t i = 0; i < 3; ++i) s.writeInt(32, i);
    for (int32_t i = 0; i < 68; ++i) s.writeInt(32, i == 26 ? 3 : i);
    for (int32_t i = 0; i < 2; ++i) {
        s.writeInt(32, 0);
        s.writeFloat(64.0f);
        s.writeFloat(96.0f);
    }
    for (int32_t i = 0; i < 60; ++i) s.writeInt(32, i % 3);
    s.writeUInt(32, 0x400);
    InventoryClient().write(s, false);
    s.writeString("Eve");
    s.writeIntList(party);
    for (int32_t i = 0; i < 33; ++i) s.writeInt(32, i);
    s.writeUInt(32, 1u << 12);
    for (int32_t i = 0; i < PlayerClient::kQuestSlots; ++i) QuestClient().write(s, false);
    for (int32_t v : {4, -1, -1, 2, -1}) s.writeInt(32, v);
    s.writeBitSet(std::vector<bool>(size_t(levels), true));
    s.writeBitSet(std::vector<bool>(80, false));
    s.writeInt(32, -1);
    s.writeFloat(1.5f);
    s.writeBool(true);
}

// Relative, no drive, no parent step.
bool safeModel(const std::string& name) {
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return false;
    if (name.find(':') != std::string::npos) return false;
    const std::string wrapped = "/" + name + "/";
    for (const char* step : {"/../", "\\../", "/..\\", "\\..\\"})
        if (wrapped.find(step) != std::string::npos) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzLoadFixtureDatabase("tests/fixtures/client", {"database.dbl", "system.gdb", "items.gdb", "effects.gdb",
                                                      "objects.gdb", "unlocks.gdb", "queries.gdb", "bestiary.gdb"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGameData) {
        std::fprintf(stderr, "The player state needs the client fixture's data: initialize first.\n");
        std::abort();
    }
    if (size < 1) return 0;
    const bool delta = (data[0] & 1) != 0;
    BitStream stream;
    stream.setBitPacked(delta);
    stream.appendBytes(data + 1, size - 1);
    stream.rewind();
    PlayerClient hero;
    hero.fake = true;
    if (delta) stream.beginReadRecord(nullptr, true);
    const bool read = hero.readPlayerState(stream);
    if (delta) {
        stream.stopRecording();
        deleteFieldRecord(stream.takeRecord());
    }
    if (!read) {
        if (!hero.stateFault) fuzzFail("a refused record names no field");
        return 0;
    }
    if (hero.party.size() > size_t(PlayerClient::kMaxPartyMembers)) fuzzFail("a party above its bound");
    if (hero.knownLevels.size() > size_t(PlayerClient::kMaxDiscoveredLevels)) fuzzFail("too many levels");
    if (hero.entityNumber() < -1 || hero.entityNumber() >= 1500) fuzzFail("an entity number outside the table");
    const int32_t classIndex = hero.stats.get(92);
    if (classIndex < 0 || (classIndex > 0 && classIndex >= gGameData->characterClasses.size()))
        fuzzFail("a class that names none");
    if (!safeModel(hero.modelFile)) fuzzFail("a model name above the assets");
    if (hero.playerFlags.size() != size_t(PlayerClient::kPlayerFlagCount)) fuzzFail("player flags resized");
    return 0;
}

// Seeds: a plain hero and one at each bound, in both forms.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    const std::vector<int32_t> party = {3, 9};
    const std::vector<int32_t> fullParty(64, 5);
    struct Shape {
        int32_t entity;
        const char* model;
        const std::vector<int32_t>* party;
        int32_t levels;
    };
    const Shape shapes[] = {{7, "Models/hero.mdl", &party, 12}, {1499, "", &fullParty, 4096}};
    for (const Shape& shape : shapes)
        for (uint8_t mode = 0; mode < 2; ++mode) {
            BitStream stream;
            stream.setBitPacked(mode != 0);
            if (mode) stream.beginRecordWithStamps(nullptr, true);
            writeRecord(stream, shape.entity, shape.model, *shape.party, shape.levels);
            if (mode) {
                stream.stopRecording();
                stream.record()->write(false);
                deleteFieldRecord(stream.takeRecord());
            }
            std::vector<uint8_t> seed{mode};
            seed.insert(seed.end(), stream.data(), stream.data() + stream.size());
            seeds.push_back(seed);
        }
    return seeds;
}
