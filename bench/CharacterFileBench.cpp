// The hero's character file: a full hero (36 groups of 30 slots, every slot
// filled, the six quest slots, 100 lines of event history, a party of six
// recruits in its covenant's block and both tallies) built (target 1 ms) and
// read (2 ms); the list of 100 heroes, each file's header read (50 ms, at
// most 8 MB of heap above what was held before); the safe save of the full
// hero into the user folder (5 ms on tmpfs: /dev/shm where there is one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "WindowlessGraphics.h"
#include "client/CharacterFile.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "client/ItemClient.h"
#include "client/PlayerClient.h"
#include "client/PlayerCovenantClient.h"
#include "client/RecruitClient.h"
#include "engine/core/Memory.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "engine/files/UserFiles.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "support/TestSupport.h"

namespace {
constexpr int32_t kSlots = 30;
constexpr int32_t kListed = 100;

// The event history a file keeps: the interface's limit of saved lines.
constexpr int32_t kHistoryLines = 100;
constexpr int32_t kRecruits = 6;

// The user's folder on tmpfs where the machine has one: the save measures
// the program, not the disk.
struct TmpfsDataHome {
    TmpfsDataHome() {
        if (!std::filesystem::is_directory("/dev/shm")) return;
        if (const char* old = std::getenv("TMPDIR")) saved = old;
        had = std::getenv("TMPDIR") != nullptr;
        setenv("TMPDIR", "/dev/shm", 1);
    }
    ~TmpfsDataHome() {
        if (had)
            setenv("TMPDIR", saved.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    bool had = false;
    std::string saved;
};

struct HeroBase {
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("client/hero"), {"resources", "graphics", "gameData", "clientHost"});
        s.graphics = new WindowlessGraphics();
        s.prefix = "thornvale-charbench-";
        return s;
    }
    HeroBase() : env(setup()) {
        GameClient::setup();
        // The event history a long game leaves.
        for (int32_t line = 0; line < kHistoryLines; ++line)
            gGraphicsSystem->addTextEvent("A line of the game's history, number " + std::to_string(line), 0.0f, 0.0f,
                                          0.0f, 4, false, true);
        covenant.name = "Bench Covenant";
        covenant.recruits.resize(kRecruits);
        for (int32_t slot = 0; slot < kRecruits; ++slot) {
            auto recruit = std::make_unique<RecruitClient>();
            recruit->entry = gDatabase->findEntry("FixtureRat")->index;
            recruit->stats.set(CharacterStat::Level, slot + 3);
            covenant.recruits[size_t(slot)] = std::move(recruit);
        }
        covenant.recruitCount = kRecruits;
        block = PlayerCovenantClient::characterBlockOf(&covenant);
    }
    ~HeroBase() {
        delete gGameClient;
        gGameClient = nullptr;
        clearRefusedUserFiles();
    }
    TmpfsDataHome tmpfs;
    SystemsEnvironment env;
    PlayerCovenantClient covenant;
    CharacterCovenantBlock block;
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
    hero->helpTopicsSeen.assign(120, true);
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
        writeCharacterFile(*hero, out, kCharacterFileVersion, &base.block);
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_CharacterFileBuild)->Unit(benchmark::kMicrosecond);

void BM_CharacterFileRead(benchmark::State& state) {
    HeroBase base;
    auto hero = fullHero("Bencher");
    BitStream bytes;
    writeCharacterFile(*hero, bytes, kCharacterFileVersion, &base.block);
    state.counters["bytes"] = double(bytes.size());
    PlayerCovenantClient covenant;
    covenant.recruits.resize(kRecruits);
    CharacterReadOptions options;
    const CharacterCovenantBlock block = PlayerCovenantClient::characterBlockOf(&covenant);
    options.covenant = &block;
    for (auto _ : state) {
        PlayerClient back;
        std::string fault;
        if (readCharacterFile(back, bytes, options, &fault) != CharacterFileStatus::Loaded ||
            covenant.recruitCount != kRecruits) {
            state.SkipWithError(("the full hero did not read back: " + fault).c_str());
            break;
        }
    }
}
BENCHMARK(BM_CharacterFileRead)->Unit(benchmark::kMicrosecond);

// The character list: every file of chars/ listed and its header read.
void BM_CharacterList(benchmark::State& state) {
    HeroBase base;
    for (int32_t i = 0; i < kListed; ++i) saveCharacterFile(*fullHero("Hero" + std::to_string(i)), &base.block);
    CharacterReadOptions header;
    header.full = false;
    // The heap the listing holds above what was held before it, sampled
    // with each hero read (its file's bytes come and go inside the read).
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::totalBytes();
        int32_t read = 0;
        for (const std::string& name : listUserFiles("chr")) {
            PlayerClient listed;
            read += loadCharacterFile(listed, name, header) == CharacterFileStatus::Loaded ? 1 : 0;
            peak = std::max(peak, MemorySystem::totalBytes() - before);
        }
        if (read != kListed) state.SkipWithError("a listed hero did not read");
    }
    state.counters["heapHeldBytes"] = double(peak);
}
BENCHMARK(BM_CharacterList)->Unit(benchmark::kMillisecond);

void BM_CharacterSafeSave(benchmark::State& state) {
    HeroBase base;
    auto hero = fullHero("Bencher");
    state.SetLabel(gFileSystem->getFolder(WritableUser));
    for (auto _ : state)
        if (!saveCharacterFile(*hero, &base.block)) state.SkipWithError("the save failed");
}
BENCHMARK(BM_CharacterSafeSave)->Unit(benchmark::kMillisecond);
}  // namespace
