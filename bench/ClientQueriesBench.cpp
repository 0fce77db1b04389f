// What the pointer and the server ask of the client's mirrors: the cursor
// kind (detailed) and the relation colour of a full table of 1,500 mirrors,
// the hover text of an elite monster under three effects before it is
// translated, and the 100 text commands of one ServerData (hit prints,
// timers and messages) run through the command registry.
//   targets: cursor kinds and colours of 1,500 mirrors <= 0.3 ms together;
//            the elite monster's hover text <= 20 us;
//            the 100 server lines <= 0.3 ms
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "support/TestSupport.h"

namespace {
SystemsSetup queriesSetup() {
    SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "clientHost", "gameClient"});
    s.prefix = "thornvale-clientqueriesbench-";
    s.steps = {"resources"};
    return s;
}

EntityClient* placeMirror(int32_t slot, const char* entry, int32_t covenant) {
    EntityClient* e = gGameClient->makeEntity(slot);
    e->definition = int32_t(gDatabase->findEntry(entry)->index);
    e->definitionEntry = gDatabase->getEntry(e->definition);
    e->loadFromDatabase(e->definitionEntry);
    e->covenant = covenant;
    e->setMaxHealth(10);
    e->setHealth(10);
    e->fadeIn = 1.0f;
    e->setSolid(true);
    e->storePosition(WorldPosition{1, float(slot % 40) * 20.0f, float(slot / 40) * 20.0f, true});
    return e;
}

// A hero of covenant 0, at war with covenant 1, in a party of four.
void placeHero() {
    gClientSystem->hero = std::make_unique<PlayerClient>();
    gClientSystem->hero->setEntityNumber(GameClient::kEntitySlots - 1);
    gClientSystem->hero->covenant = 0;
    gClientSystem->hero->party = {3, 13, 23, 33};
    for (int32_t c = 0; c < 3; ++c) gGameClient->getCovenant(c, true)->index = c;
    gGameClient->getCovenant(0, false)->setTreaty(1, CovenantTreaty::War);
    gGameClient->getCovenant(1, false)->setTreaty(0, CovenantTreaty::War);
}

// getCursorType (detailed) and the relation colour of 1,500 mirrors of ten
// kinds, some hanging on a parent.
void BM_CursorKindAndRelationColour(benchmark::State& state) {
    SystemsEnvironment env(queriesSetup());
    placeHero();
    const char* kinds[] = {"TestBeast", "TestKnight", "TestVendor",         "TestQuestGiver", "TestBlade",
                           "TestStash", "TestPortal", "TestIronboundChest", "TestRareBeast",  "TestCaptive"};
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        EntityClient* e = placeMirror(n, kinds[n % 10], n % 7 == 0 ? n % 3 : -1);
        if (n % 9 == 8) e->setParentEntity(n - 1);
        if (n % 10 == 3) e->offeredQuests = {n};
    }
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
            const EntityClient* e = gGameClient->getEntity(n);
            sum += e->getCursorType(true, false) + e->getRelationColorIndex();
        }
    }
    benchmark::DoNotOptimize(sum);
    gClientSystem->hero.reset();
}
BENCHMARK(BM_CursorKindAndRelationColour)->Unit(benchmark::kMicrosecond);

// The hover text of an elite monster of level 12 under three effects,
// untranslated.
void BM_EliteMonsterTooltip(benchmark::State& state) {
    SystemsEnvironment env(queriesSetup());
    placeHero();
    EntityClient* e = placeMirror(4, "TestRareBeast", -1);
    e->monsterRarity = MonsterRarity::Rare;
    e->level = 12;
    const int32_t effects[3] = {int32_t(gDatabase->findEntry("TestDrowsy")->index),
                                int32_t(gDatabase->findEntry("TestPlain")->index),
                                int32_t(gDatabase->findEntry("TestProvoke")->index)};
    e->applyStatusEffects({effects[0], effects[1], effects[2]}, {1, 1, 1}, {5, 5, 5});
    size_t length = 0;
    for (auto _ : state) length += e->buildTooltip(false, false, false).size();
    benchmark::DoNotOptimize(length);
    gClientSystem->hero.reset();
}
BENCHMARK(BM_EliteMonsterTooltip)->Unit(benchmark::kMicrosecond);

SystemsSetup serverLinesSetup() {
    SystemsSetup s = databaseSetup(fixturePath("client"), {"resources", "gameData", "gameClient"});
    s.prefix = "thornvale-clientqueriesbench-";
    s.steps = {"resources"};
    return s;
}

// One ServerData's worth of lines, as the server writes them.
std::vector<std::string> serverLines() {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < 40; ++i)
        lines.push_back(i % 2 ? formatString("dmg %d %d", i * 37, 10 + i)
                              : formatString("dmg %d $$CritHitPrint~%%d~%d$$", i * 37, 20 + i));
    for (int32_t i = 0; i < 30; ++i) lines.push_back(formatString("timer %d %f %d", i * 41, 1.5 + i * 0.1, i % 9));
    for (int32_t i = 0; i < 30; ++i)
        lines.push_back(formatString("msg %d \"$$QuestProgress$$ %d\" 0", i % 2 ? 3 : 2, i));
    return lines;
}

void BM_ServerLinesOfOneServerData(benchmark::State& state) {
    SystemsEnvironment env(serverLinesSetup());
    GameClient& game = *gGameClient;
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) game.makeEntity(n);
    const std::vector<std::string> lines = serverLines();
    for (auto _ : state) {
        for (const std::string& line : lines) gCommandSystem->executeFromServer(line);
        // The message queue empties as the text events show it.
        game.messages.clear();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}
BENCHMARK(BM_ServerLinesOfOneServerData)->Unit(benchmark::kMicrosecond);
}  // namespace
