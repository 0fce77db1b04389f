// The hero's character file: a full hero (36 groups of 30 slots, every slot
// filled, six quests, a party and both tallies) built (target 1 ms) and read
// (2 ms); the list of 100 heroes, each file's header read (50 ms); the safe
// save of the full hero into the user folder (5 ms on tmpfs).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "client/CharacterFile.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "support/TestSupport.h"

namespace {
constexpr int32_t kSlots = 30;
constexpr int32_t kListed = 100;

struct HeroBase {
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client/hero"), {"resources", "gameData", "clientHost"});
        s.prefix = "thornvale-charbench-";
        return s;
    }
    HeroBase() : env(setup()) { GameClient::setup(); }
    ~HeroBase() {
        delete gGameClient;
        gGameClient = nullptr;
        clearRefusedUserFiles();
    }
    SystemsEnvironment env;
};

std::unique_ptr<PlayerClient> fullHero(const std::string& name) {
    auto hero = std::make_unique<PlayerClient>();
    hero->setName(name);
    gGameClient->makeEntity(5);
    hero->setTableEntity(5);
    hero->stats.set(92, gGameData->findCharacterClassIndex("FixtureWarrior"));
    for (int32_t group = 0; group < InventoryBase::kGroupCount; ++group) {
        hero->inventory->setGroupSize(group, kSlots);
        for (int32_t slot = 0; slot < kSlots; ++slot) {
            auto* item = new ItemClient();
            item->setEntry(gDatabase->findEntry("FixtureBow"));
            hero->inventory->getGroup(group)->setItem(slot, item);
        }
    }
    hero->useSlots.assign(12, PlayerClient::UseSlot{1, 0, 2, 3});
    hero->knownLevels.assign(64, true);
    hero->recruitSlots = {0, 1, 2, 3, 4, 5};
    for (const char* entry : {"FixtureRat", "FixtureVendor", "FixtureWarrior"}) {
        hero->killTally[gDatabase->findEntry(entry)->index] = 40;
        hero->deathTally[gDatabase->findEntry(entry)->index] = 2;
    }
    return hero;
}

void BM_CharacterFileBuild(benchmark::State& state) {
    HeroBase base;
    auto hero = fullHero("Bencher");
    for (auto _ : state) {
        BitStream out;
        writeCharacterFile(*hero, out, kCharacterFileVersion);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_CharacterFileBuild)->Unit(benchmark::kMicrosecond);

void BM_CharacterFileRead(benchmark::State& state) {
    HeroBase base;
    auto hero = fullHero("Bencher");
    BitStream bytes;
    writeCharacterFile(*hero, bytes, kCharacterFileVersion);
    state.counters["bytes"] = double(bytes.size());
    for (auto _ : state) {
        PlayerClient back;
        if (readCharacterFile(back, bytes, CharacterReadOptions{}) != CharacterFileStatus::Loaded)
            state.SkipWithError("the full hero did not read back");
    }
}
BENCHMARK(BM_CharacterFileRead)->Unit(benchmark::kMicrosecond);

// The character list: every file of chars/ listed and its header read.
void BM_CharacterList(benchmark::State& state) {
    HeroBase base;
    for (int32_t i = 0; i < kListed; ++i) saveCharacterFile(*fullHero("Hero" + std::to_string(i)));
    CharacterReadOptions header;
    header.full = false;
    for (auto _ : state) {
        int32_t read = 0;
        for (const std::string& name : listUserFiles("chr")) {
            PlayerClient listed;
            read += loadCharacterFile(listed, name, header) == CharacterFileStatus::Loaded ? 1 : 0;
        }
        if (read != kListed) state.SkipWithError("a listed hero did not read");
    }
}
BENCHMARK(BM_CharacterList)->Unit(benchmark::kMillisecond);

void BM_CharacterSafeSave(benchmark::State& state) {
    HeroBase base;
    auto hero = fullHero("Bencher");
    state.SetLabel(gFileSystem->getFolder(WritableUser));
    for (auto _ : state)
        if (!saveCharacterFile(*hero)) state.SkipWithError("the save failed");
}
BENCHMARK(BM_CharacterSafeSave)->Unit(benchmark::kMillisecond);
}  // namespace
