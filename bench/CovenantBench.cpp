// Covenant towns on the covenant fixture (Release): raising three rival
// towns at level 10 with their relations (the target: at most 20 ms, what
// a new world spends beyond one without covenants); one upkeep period of
// eight covenants (at most 10 us); a covenant's derived numbers with seven
// members and four relics (at most 5 us); and a war declared on a covenant
// with two allies and a protector among eight covenants, announced to four
// players through the capturing host (at most 50 us).
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/ActorCovenant.h"
#include "server/ClassedHero.h"
#include "server/CovenantWorld.h"
#include "server/Diplomacy.h"
#include "server/NetRecords.h"
#include "server/Player.h"
#include "server/PlayersWorld.h"
#include "server/creatures/Recruit.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"

namespace {
using Treaty = CovenantTreaty::Value;

// The covenant joins the diplomacy before its town is set up, and its derived numbers are worked
// out last, once the level and the town are in place. The row is fixed at 12, so callers keep
// towns apart by column alone. The pointer returned is for use only: nothing here deletes it.
ActorCovenant* raise(int32_t column, int32_t level) {
    auto* covenant = new ActorCovenant();
    covenant->setDefinitionByName("CovenantIronVow");
    gGame->diplomacy().addCovenant(covenant);
    covenant->setUpTown(HallTiles::at(column, 12), level, 1);
    covenant->recalculateTownStats();
    return covenant;
}

// The worth is written after finishSetup, so the value passed in is the one that stays whatever
// the setup does. A guard also needs MonsterCovenantWarrior in the loaded game data, since the
// type found is dereferenced at once.
Item* townItem(const char* entry, int32_t worth, bool guard) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(entry));
    item->finishSetup();
    item->worth = worth;
    if (guard) {
        item->linkedMonster = gGameData->findMonsterType("MonsterCovenantWarrior")->entry;
        item->linkedMonsterBonus = 3;
    }
    return item;
}

void BM_RaiseThreeTowns(benchmark::State& state) {
    CovenantWorld world;
    for (auto _ : state) {
        // The towns stand at columns 3, 7 and 11.
        for (int32_t i = 0; i < 3; ++i) raise(3 + 4 * i, 10);
        // Relations take a second pass, so that all three rivals are registered before the first
        // initRelations runs.
        for (Covenant* covenant : gGame->diplomacy().covenants())
            static_cast<ActorCovenant*>(covenant)->initRelations();
        // Tearing down is kept off the clock, which leaves only the raising and the relations in
        // the measured time.
        state.PauseTiming();
        // The pedestals, lifestones and member actors are reached through their covenants, so they
        // have to go before the diplomacy is cleared.
        for (Covenant* covenant : gGame->diplomacy().covenants()) {
            auto* rival = static_cast<ActorCovenant*>(covenant);
            for (Entity* pedestal : rival->getPedestals()) gGame->deleteEntity(pedestal, true);
            if (Entity* stone = rival->getLifestone()) gGame->deleteEntity(stone, true);
            // A member slot may be empty and a member may have no actor; both cases are skipped.
            for (Recruit* member : rival->getMemberSlots())
                if (Actor* actor = member ? member->actor.get() : nullptr) gGame->deleteEntity(actor, true);
        }
        // Without this the covenants would pile up, and the next iteration would set up relations
        // for the old ones as well.
        gGame->diplomacy().clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RaiseThreeTowns)->Unit(benchmark::kMillisecond);

void BM_PayUpkeepOfEight(benchmark::State& state) {
    CovenantWorld world;
    std::vector<ActorCovenant*> covenants;
    for (int32_t i = 0; i < 8; ++i) {
        auto* covenant = new ActorCovenant();
        covenant->setDefinitionByName("CovenantIronVow");
        gGame->diplomacy().addCovenant(covenant);
        covenant->setInfluenceBuckets({600, 0, 0, 0});
        // Two guards each, so sixteen guard items are in place before the costs are updated.
        for (int32_t slot = 0; slot < 2; ++slot)
            covenant->inventory->putItem(Covenant::kTownItemGroup, slot, townItem("GuardFixture", 40, true));
        covenant->updateGuardCosts();
        covenants.push_back(covenant);
    }
    // The routes form a ring, 0 to 1, 1 to 2 and so on until 7 goes back to 0. They wait for a
    // loop of their own because each names a partner by index, and that partner must already
    // exist.
    for (int32_t i = 0; i < 8; ++i)
        covenants[size_t(i)]->setTradeRouteWithTime((i + 1) % 8, TradeRoute::Small, gGame->clock());
    for (auto _ : state)
        for (ActorCovenant* covenant : covenants) {
            // The balance is put back before each payment, so every period starts from the same
            // money however many iterations run. One iteration is eight payments, and the reported
            // time covers them all.
            covenant->stats.set(CovenantStat::Money, 1000);
            covenant->payUpkeep();
        }
}
BENCHMARK(BM_PayUpkeepOfEight)->Unit(benchmark::kMicrosecond);

void BM_RecalculateSevenMembersFourRelics(benchmark::State& state) {
    CovenantWorld world;
    ActorCovenant* covenant = raise(4, 20);
    // The relic slots follow directly after the guard slots in the same item group. Only empty
    // ones are filled, so an item the town setup has already placed there is kept.
    for (int32_t slot = Covenant::kGuardSlots; slot < Covenant::kGuardSlots + Covenant::kRelicSlots; ++slot)
        if (!covenant->getItem(Covenant::kTownItemGroup, slot))
            covenant->inventory->putItem(Covenant::kTownItemGroup, slot, townItem("Relic1", 100, false));
    for (auto _ : state) benchmark::DoNotOptimize(covenant->recalculateTownStats());
    // Reports the member count really reached, so a change in the fixture that breaks the seven in
    // the name shows in the output.
    state.counters["members"] = double(covenant->countMembers());
}
BENCHMARK(BM_RecalculateSevenMembersFourRelics)->Unit(benchmark::kMicrosecond);

void BM_WarDraggingInAllies(benchmark::State& state) {
    CovenantWorld world;
    std::array<Player*, 4> heroes{};
    for (int32_t i = 0; i < 4; ++i) {
        // The heroes stand side by side at columns 3 to 6, and each gets its own connection, so an
        // announcement has four receivers.
        heroes[size_t(i)] = addClassedHero("WarriorMale", HallTiles::at(3 + i, 3));
        world.server().connect(heroes[size_t(i)]);
    }
    for (int32_t i = 0; i < 8; ++i) {
        auto* covenant = new ActorCovenant();
        covenant->setDefinitionByName(i % 2 ? "CovenantAshenHand" : "CovenantIronVow");
        gGame->diplomacy().addCovenant(covenant);
    }
    heroes[0]->setCovenantIndex(0);
    Diplomacy& d = gGame->diplomacy();
    for (auto _ : state) {
        state.PauseTiming();
        // The last iteration's war and whatever it dragged in are still set, so all 56 ordered
        // pairs (8 times 7) go back to peace. Each direction is written separately, and a covenant
        // has no treaty with itself.
        for (int32_t a = 0; a < 8; ++a)
            for (int32_t b = 0; b < 8; ++b)
                if (a != b) d.getCovenant(a)->setTreaty(b, Treaty::Peace);
        // V = 1: allied with 2 and 3, protected by 4; the attacker is 5.
        d.setTreaty(1, 2, Treaty::Alliance, true);
        d.setTreaty(1, 3, Treaty::Alliance, true);
        d.setTreaty(1, 4, Treaty::MutualProtectionPact, true);
        // The captured texts and sounds are emptied too; otherwise they would grow with every
        // iteration.
        for (ServerConnection& connection : world.server().connections) connection.texts().clear();
        world.server().sounds.clear();
        state.ResumeTiming();
        // The only call on the clock: covenant 5 declares war on covenant 1.
        d.setTreaty(5, 1, Treaty::War, false);
    }
}
BENCHMARK(BM_WarDraggingInAllies)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- The player's covenant on the players' fixture ----
// Its server-data block with six members (at most 100 us), and the game
// state with eight covenants once the client has acknowledged the last one
// (at most 1,300 bytes).
namespace {
void BM_WritePlayerStateSixMembers(benchmark::State& state) {
    PlayersWorld world;
    BitStream join;
    PlayersWorld::writeCovenantWithMembers(join, "Stonehold", {0, 1, 2, 3, 4, 5}, 100, 40, 60);
    PlayerCovenant* own = PlayersWorld::covenantOf(world.join(join, 8, 3));
    BitStream stream;
    stream.setBitPacked(true);
    for (auto _ : state) {
        // Clearing first keeps one block in the stream, so the size read after the loop is that of
        // the last block and not a running total.
        stream.clear();
        stream.setBitPacked(true);
        own->writePlayerState(stream);
        benchmark::DoNotOptimize(stream.data());
    }
    state.counters["bytes"] = double(stream.size());
    state.counters["members"] = double(own->countMembers());
}
BENCHMARK(BM_WritePlayerStateSixMembers)->Unit(benchmark::kMicrosecond);

void BM_GameStateEightCovenantsAcknowledged(benchmark::State& state) {
    PlayersWorld world;
    for (int32_t i = 0; i < 6; ++i) {
        BitStream join;
        PlayersWorld::writeNewCovenant(join, "Player" + std::to_string(i));
        world.join(join, 3 + i, 3);
    }
    // Empty for the first iteration, which therefore has no earlier record to write against. Each
    // later state is written against the one before it, as if the client had acknowledged that at
    // once.
    std::unique_ptr<FieldRecord> acknowledged;
    BitStream stream;
    int32_t bytes = 0;
    for (auto _ : state) {
        gGame->clock().seconds += 0.05f;
        gGame->clock().normalize();
        stream.clear();
        stream.setBitPacked(true);
        // The state is first gathered into a record and only put into the stream by the record's
        // write, after recording has stopped. The size is therefore taken after that write.
        stream.beginRecordWithStamps(acknowledged.get(), true);
        gGame->netRecords().writeNetworkState(stream, nullptr);
        stream.stopRecording();
        stream.record()->write(false);
        bytes = stream.size();
        // The record just written becomes the next base. The old base is freed here and no sooner,
        // because the write above may still compare with it.
        acknowledged.reset(stream.takeRecord());
    }
    state.counters["bytes"] = double(bytes);
    state.counters["covenants"] = double(gGame->diplomacy().getCovenantCount());
}
BENCHMARK(BM_GameStateEightCovenantsAcknowledged)->Unit(benchmark::kMicrosecond);
}  // namespace
