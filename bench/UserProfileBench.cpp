// The user's files: a profile of 50 won adventures (each with its four stat
// rows and two winning classes), 40 unlocks and 200 tallies saved through the
// safe save and loaded (targets: 2 ms each, with the user folder on tmpfs:
// TMPDIR=/dev/shm; on a disk the save waits for its flush), and the shared
// stash's nine groups of 40 slots, every slot filled, saved and loaded (no
// target; shown beside the profile's).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "client/SharedStashFiles.h"
#include "client/UserProfile.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "shared/ItemBase.h"
#include "support/TestSupport.h"

namespace {
// Times saving and loading a large profile and a full shared stash, with the database in a
// temporary base folder. Each benchmark makes a ProfileBase first, because the profile and the
// items look up their entries in the database it brings up. The data is then built outside the
// timed loop, and the load cases save it once beforehand so that there is a file to read. A save
// or load that fails inside a loop marks the run as an error.
constexpr int32_t kAdventures = 50;
constexpr int32_t kStashSlots = 40;

// The profile fixture with 50 more official adventures, in a base of its own.
struct ProfileBase {
    ProfileBase() : env(setup(folder.path)) {}
    static SystemsSetup setup(const std::string& base) {
        std::string text = readWholeFile(fixturePath("client/profile/Assets/Database/profile.gdb"));
        // The added names run from BenchAdventure0 to BenchAdventure49 and must match those
        // bigProfile() looks up.
        for (int32_t i = 0; i < kAdventures; ++i)
            text += "BenchAdventure" + std::to_string(i) +
                    " {\n    Type Adventure\n    OfficialAdventure 1\n    GoldTrophyMinScore 15000\n}\n";
        writeFileTree(base,
                      {{"Assets/Database/database.dbl", "profile.gdb 0\n"}, {"Assets/Database/profile.gdb", text}});
        SystemsSetup s = databaseSetup(base, {"gameData", "clientHost", "gameClient"});
        s.prefix = "thornvale-profilebench-";
        return s;
    }
    // Declared before env because members are built in order: env's setup writes into this folder,
    // and env is destroyed first, while the folder still exists.
    TempFolder folder{"thornvale-profilebase-"};
    SystemsEnvironment env;
};

UserProfile bigProfile() {
    UserProfile p;
    p.userName = "Bencher";
    for (int32_t i = 0; i < 40; ++i) p.addUnlock("BenchUnlock" + std::to_string(i));
    for (int32_t i = 0; i < kAdventures; ++i) {
        UserProfile::AdventureRecord record;
        record.adventure = gDatabase->findEntry("BenchAdventure" + std::to_string(i));
        // Each value differs by stat and adventure: stat 3 of adventure 7 gets 3007.
        for (int32_t s = 0; s < UserProfile::kStatCount; ++s) record.highest.set(s, s * 1000 + i);
        record.winningClasses = {"ClassWarrior", "ClassOdd"};
        p.adventures.push_back(record);
    }
    // Each pass adds one tally to both lists, so 100 passes make the 200; the entry repeats and
    // only the count differs.
    for (int32_t i = 0; i < 100; ++i) {
        p.killTallies.push_back({gDatabase->findEntry("MonsterRat")->index, i});
        p.deathTallies.push_back({gDatabase->findEntry("MonsterWolf")->index, i});
    }
    return p;
}

void BM_SaveProfileOf50Adventures(benchmark::State& state) {
    ProfileBase base;
    const UserProfile profile = bigProfile();
    for (auto _ : state)
        if (!profile.save()) state.SkipWithError("the profile was not written");
}
BENCHMARK(BM_SaveProfileOf50Adventures)->Unit(benchmark::kMillisecond);

void BM_LoadProfileOf50Adventures(benchmark::State& state) {
    ProfileBase base;
    bigProfile().save();
    UserProfile loaded;
    for (auto _ : state)
        if (!loaded.load("Bencher")) state.SkipWithError("the profile did not load");
    // The same object is loaded in every iteration, so the count stays at 50 only if a load
    // replaces the earlier records instead of adding to them.
    if (loaded.adventures.size() != size_t(kAdventures)) state.SkipWithError("the profile lost adventures");
}
BENCHMARK(BM_LoadProfileOf50Adventures)->Unit(benchmark::kMillisecond);

void fillStash(InventoryBase& inventory) {
    const char* entries[] = {"TestPotion", "TestBlade"};
    // The last bag is included, which gives nine groups of 40 slots, 360 items in all.
    for (int32_t group = InventoryGroupIndex::SharedStash; group <= InventoryGroupIndex::SharedStashBag8; ++group) {
        inventory.setGroupSize(group, kStashSlots);
        for (int32_t slot = 0; slot < kStashSlots; ++slot) {
            ItemBase* item = inventory.createItem();
            // Even slots hold TestPotion and odd ones TestBlade, 20 of each per group.
            item->setEntry(gDatabase->findEntry(entries[slot % 2]));
            item->applyModifiers();
            item->finishSetup();
            inventory.getGroup(group)->setItem(slot, item);
        }
    }
}

void BM_SaveFullSharedStash(benchmark::State& state) {
    ProfileBase base;
    InventoryClient stash;
    fillStash(stash);
    for (auto _ : state)
        if (!sharedstash::saveHeroStash(stash)) state.SkipWithError("the stash was not written");
}
BENCHMARK(BM_SaveFullSharedStash)->Unit(benchmark::kMillisecond);

void BM_LoadFullSharedStash(benchmark::State& state) {
    ProfileBase base;
    InventoryClient stash;
    fillStash(stash);
    sharedstash::saveHeroStash(stash);
    for (auto _ : state) {
        // A fresh inventory each time keeps loads from meeting earlier items; making and
        // destroying it counts in the measured time.
        InventoryClient loaded;
        if (sharedstash::loadHeroStash(loaded) != sharedstash::LoadResult::Loaded)
            state.SkipWithError("the stash did not load");
    }
}
BENCHMARK(BM_LoadFullSharedStash)->Unit(benchmark::kMillisecond);
}  // namespace
