// One fuzz input as a world file, read into a cleared Game on the network
// fixture's world: a file either reads whole or is refused with its stream
// failed; a newer version ends the program (here the fatal error unwinds);
// one that reads is written again and reads back. Nothing may crash, hang,
// trip a sanitizer or allocate beyond what the input holds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/SystemTable.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "worldgen/World.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
std::vector<std::vector<uint8_t>> fuzzSeeds();

namespace {
bool readInto(const std::vector<uint8_t>& bytes, std::string& why) {
    gGame->clear();
    BitStream stream;
    stream.appendBytes(bytes.data(), bytes.size());
    stream.rewind();
    const bool read = gGame->readWorld(stream, "chars/fuzz.wld", why);
    if (read == stream.hasFailed()) fuzzFail("the reader's answer and its stream disagree");
    return read;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzCopyGameFixture();
    static SystemTable systems;
    systems.options.randomSeed = 1;
    systems.options.readConfigFiles = false;
    systems.createRows({"commands", "uservars", "colors", "random", "names", "fieldRecords", "resources", "database"});
    gDatabase->load();
    systems.createRows({"listeners", "events", "sharedModels", "gameData", "world", "spawnSystem", "game", "combat",
                        "factions", "stats", "serverListeners"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gGame || !gWorld) {
        std::fprintf(stderr, "The world file target needs its systems: initialize first.\n");
        std::abort();
    }
    std::string why;
    try {
        if (readInto(std::vector<uint8_t>(data, data + size), why)) {
            BitStream again;
            gGame->writeWorld(again);
            if (!readInto(again.bytes(), why)) fuzzFail("a world read from a file does not read back: " + why);
        }
    } catch (const FuzzFatalError&) {
        // A newer or negative version ends the program: the sound answer.
    }
    gGame->clear();
    return 0;
}

// Seeds: the fixture's new world, run a little with a hero in it, whole and
// cut in half; the same with a newer version.
std::vector<std::vector<uint8_t>> fuzzSeeds() {
    gGame->clear();
    gGame->startGame(false, 1, 1, 0, 0, "World", "fuzz", 1);
    auto* hero = new Player();
    if (gGameData) hero->storePosition(gGameData->getStartPosition());
    gGame->addEntity(hero, 0, false);
    for (int32_t tick = 0; tick < 40; ++tick) gGame->update(0.05f);
    BitStream stream;
    gGame->writeWorld(stream);
    gGame->clear();
    const std::vector<uint8_t>& whole = stream.bytes();
    std::vector<uint8_t> newer = whole;
    newer[0] = uint8_t(kSaveFileVersion + 1);
    return {whole, std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2)), newer};
}
