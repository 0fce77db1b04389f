// Gates on the hero fixture world: travel by kind, named targets, level gates
// activated then used, the gate list's own command, the stash groups, and the
// hero's first visits; gate pairs to home on the players' fixture world.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gamedata/EnumNames.h"
#include "server/HeroWorld.h"
#include "server/MessageLine.h"
#include "server/PlayerRoster.h"
#include "server/PlayersWorld.h"
#include "server/Town.h"
#include "server/objects/Gate.h"
#include "server/objects/Stash.h"
#include "worldgen/SpawnSystem.h"

namespace {

// Uses gates, the gate command, the teleport stone and stashes, then reads the outcome from the
// hero's position, its gate lists and the texts and sounds kept by the test server. GateTravelTest
// stands one hero on the field and adds gates and stashes around it by hand or through the object
// factory. GatePairTest joins a covenant member instead, since its pairs run to the covenant's
// home gate. Places are compared with near, which wants the same level and a bounded distance on
// each axis. A warp leaves a confirmation pending, so tests that check that state after an earlier
// warp clear it first.
bool near(const WorldPosition& a, const WorldPosition& b, float within = 1.0f) {
    return a.level == b.level && std::fabs(a.x - b.x) <= within && std::fabs(a.y - b.y) <= within;
}

class GateTravelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.built());
        hero_ = world_.addHero(HeroTiles::at(3, 3));
        // Whatever adding the hero sent is dropped here, so countTexts sees just the lines a test
        // causes itself.
        texts().clear();
    }
    // Returned by reference so that tests can clear it between steps; the hero is taken to be the
    // one on connection 0.
    std::vector<std::string>& texts() { return world_.server().connections[0].texts(); }
    int32_t countTexts(const std::string& line) {
        int32_t n = 0;
        for (const std::string& text : texts()) n += text == line;
        return n;
    }
    // The gate gets no database entry, so its kind and name are exactly what the caller passes.
    // Once added it belongs to the game's entity table and is taken out with deleteEntity. A
    // failed add is reported but does not stop the test, because a fatal assertion cannot be used
    // in a function that returns a value.
    static Gate* addGate(int32_t kind, const WorldPosition& at, const std::string& name = "") {
        auto* gate = new Gate();
        gate->setGateKind(kind);
        gate->setGateName(name);
        gate->setPosition(at);
        gate->setOrigin(at);
        EXPECT_GE(gGame->addEntity(gate, 0, true), 0);
        return gate;
    }
    static WorldPosition townStart() {
        const Vec2 start = gWorld->getAreaStartPosition(0, "");
        return WorldPosition{0, start.x, start.y, true};
    }
    int32_t difficulty() const { return gWorld->getDifficulty(); }

    HeroWorld world_;
    Player* hero_ = nullptr;
};

// Each row sets up one gate, uses it once and sorts the landing place into one of five outcomes.
// Rows share the world, so each has to undo what it did before the next begins.
TEST_F(GateTravelTest, EachKindTravelsWhereItLeads) {
    struct Case {
        const char* name;
        int32_t kind;
        bool partnered;
        int32_t offset;
        // Where the hero ends: 0 stays, 1 beside the partner, 2 on the
        // partner, 3 home, 4 on the field's level gate.
        int32_t ends;
    };
    // The offset row starts on level 1, and 1 - 5 = -4 lies below the first field. The hero must
    // then land at the first field's level gate and not in the town at level 0. Kind 9 has a
    // partner on purpose, to show that a partner alone does not make a gate travel.
    const Case kCases[] = {
        {"partner gate: beside its partner", GateKind::Raid, true, 0, 1},
        {"partner gate without a partner", GateKind::Raid, false, 0, 0},
        {"quest pair: on its partner", GateKind::Pair, true, 0, 2},
        {"quest pair without a partner", GateKind::Pair, false, 0, 0},
        {"secret pair without a partner", GateKind::SecretPair, false, 0, 0},
        {"town gate: home", GateKind::Town, false, 0, 3},
        {"named target: nothing", GateKind::NamedTarget, false, 0, 0},
        {"offset -5 from the field: never the town", GateKind::LevelOffset, false, -5, 4},
        {"a kind beyond the list", 9, true, 0, 0},
    };
    // Added before the loop and kept through it, because the offset row needs a level gate on the
    // field to land on.
    Gate* fieldGate = addGate(GateKind::Level, HeroTiles::at(9, 4));
    for (const Case& c : kCases) {
        hero_->warpTo(HeroTiles::at(3, 3));
        // warpTo leaves a confirmation pending. Without this reset the check at the end of the row
        // would see that warp and not the gate's own.
        hero_->setAwaitingWarpConfirm(false);
        const WorldPosition before = hero_->position();
        Gate* gate = addGate(c.kind, HeroTiles::at(5, 5));
        gate->setLevelOffset(c.offset);
        // The partner stands in the town, so arriving there shows up as a change of level as well
        // as of place.
        Gate* partner = c.partnered ? addGate(c.kind, HeroTiles::at(10, 2, HeroTiles::kTown)) : nullptr;
        gate->setPartner(partner);
        gate->startUse(hero_);
        const WorldPosition after = hero_->position();
        switch (c.ends) {
            case 0:
                EXPECT_TRUE(near(after, before)) << c.name;
                break;
            case 1:
                EXPECT_EQ(after.level, HeroTiles::kTown) << c.name;
                // Arriving beside the partner allows 4 * 64 + 1 = 257 units along x, while a quest
                // pair has to land within 64.
                EXPECT_LE(std::fabs(after.x - partner->position().x), 4 * 64.0f + 1.0f) << c.name;
                break;
            case 2:
                EXPECT_EQ(after.level, HeroTiles::kTown) << c.name;
                EXPECT_LE(std::fabs(after.x - partner->position().x), 64.0f) << c.name;
                break;
            case 3:
                EXPECT_TRUE(near(after, townStart(), 64.0f)) << c.name;
                break;
            case 4:
                EXPECT_TRUE(near(after, fieldGate->position(), 64.0f)) << c.name;
                break;
        }
        // Every outcome but staying put is a warp and must wait for the client's confirmation; a
        // refused use must leave none pending.
        EXPECT_EQ(hero_->awaitingWarpConfirm(), c.ends != 0) << c.name;
        // The next row puts its own gates on the same tiles, so this row's pair has to be gone by
        // then.
        gGame->deleteEntity(gate, true);
        if (partner) gGame->deleteEntity(partner, true);
    }
}

// The search ranks level before distance: a match on the gate's own level wins over a closer one
// elsewhere, and distance decides only among matches on the same level.
TEST_F(GateTravelTest, ANamedGateFindsItsTargetOnItsOwnLevelFirst) {
    Gate* from = addGate(GateKind::Named, HeroTiles::at(2, 2), "well");
    // The different case is deliberate, as names must match without regard to it. This target is
    // ten tiles across and three down, while the next one has the same tile numbers as the gate
    // but lies on another level.
    Gate* sameFar = addGate(GateKind::NamedTarget, HeroTiles::at(12, 5), "WELL");
    Gate* otherNear = addGate(GateKind::NamedTarget, HeroTiles::at(2, 2, HeroTiles::kTown), "well");
    addGate(GateKind::NamedTarget, HeroTiles::at(3, 2), "spring");
    // It has the right name and stands close by, yet must be passed over because its kind is not
    // NamedTarget.
    addGate(GateKind::Level, HeroTiles::at(4, 2), "well");
    EXPECT_EQ(Gate::findNamedTarget(from, "well"), sameFar);
    // With the last match on the gate's own level gone, the search has to fall back to the one in
    // the town.
    gGame->deleteEntity(sameFar, true);
    EXPECT_EQ(Gate::findNamedTarget(from, "well"), otherNear);
    EXPECT_EQ(Gate::findNamedTarget(from, "cellar"), nullptr);
    // Of two on the level the nearer wins, and the first found on a tie.
    Gate* nearer = addGate(GateKind::NamedTarget, HeroTiles::at(2, 4), "well");
    // Four tiles from the gate against two for the target above, so the result must not change.
    addGate(GateKind::NamedTarget, HeroTiles::at(2, 6), "well");
    EXPECT_EQ(Gate::findNamedTarget(from, "well"), nearer);
    // Two tiles away along the other axis, which ties with the target at 2,4. The one added
    // earlier has to stay the answer.
    addGate(GateKind::NamedTarget, HeroTiles::at(4, 2), "well");
    EXPECT_EQ(Gate::findNamedTarget(from, "well"), nearer);

    // The calls above passed the name in; this use shows that the gate looks up its own name and
    // reaches the same target.
    from->startUse(hero_);
    EXPECT_TRUE(near(hero_->position(), nearer->position(), 64.0f));
}

TEST_F(GateTravelTest, ALevelGateIsActivatedFirstAndThenLeadsHome) {
    // Writes an unset entry for the level, so that the first use has something to activate and the
    // lookup below finds an entry to read.
    hero_->activatedGates().setByLevel(HeroTiles::kField, difficulty(), false);
    Gate* gate = addGate(GateKind::Level, HeroTiles::at(5, 5));
    const WorldPosition before = hero_->position();
    // Built by the same function the server's texts are compared against, because countTexts
    // matches whole lines exactly.
    const std::string notice = buildMessageLine(2, gWorld->getLevelName(1) + " $$GateActivated$$", true);

    gate->startUse(hero_);
    EXPECT_TRUE(near(hero_->position(), before)) << "the first use only activates";
    EXPECT_TRUE(hero_->activatedGates().findByLevel(HeroTiles::kField, difficulty())->flag);
    EXPECT_EQ(countTexts(notice), 1);
    // Has to be fatal, since back() on an empty list is undefined.
    ASSERT_FALSE(world_.server().sounds.empty());
    EXPECT_EQ(world_.server().sounds.back().name, "Sounds/Player/discoveredGate.snd");
    EXPECT_EQ(world_.server().sounds.back().range, 100.0f);

    gate->startUse(hero_);
    EXPECT_TRUE(near(hero_->position(), townStart(), 64.0f)) << "the second use leads home";
    EXPECT_EQ(countTexts(notice), 1) << "activated once";
}

// The level list and the carried list can disagree. The notice is sent when at least one of them
// lacked the flag, once even if both did, and afterwards both must hold it.
TEST_F(GateTravelTest, ActivationTellsOnceWhicheverListLackedTheFlag) {
    struct Case {
        const char* name;
        bool levelList, carried;
        int32_t notices;
    };
    const Case kCases[] = {
        {"both unset", false, false, 1},
        {"set in the carried list only", false, true, 1},
        {"set in the level list only", true, false, 1},
        {"set in both", true, true, 0},
    };
    for (const Case& c : kCases) {
        // Texts pile up over the rows, so without this a later row would count the notices of
        // earlier ones.
        texts().clear();
        hero_->activatedGates().setByLevel(HeroTiles::kField, difficulty(), c.levelList);
        hero_->activatedGatesCarried().setByLevel(HeroTiles::kField, difficulty(), c.carried);
        hero_->activateGate(HeroTiles::kField);
        EXPECT_EQ(countTexts(buildMessageLine(2, gWorld->getLevelName(1) + " $$GateActivated$$", true)), c.notices)
            << c.name;
        EXPECT_TRUE(hero_->activatedGates().findByLevel(HeroTiles::kField, difficulty())->flag) << c.name;
        EXPECT_TRUE(hero_->activatedGatesCarried().findByLevel(HeroTiles::kField, difficulty())->flag) << c.name;
    }
}

// The command's number is an index into the hero's activated list, so the order in which the
// entries are written below decides what each line means.
TEST_F(GateTravelTest, TheGateCommandTakesOnlyAnActivatedEntryOfThisDifficulty) {
    Gate* fieldGate = addGate(GateKind::Level, HeroTiles::at(9, 4));
    hero_->activatedGates().clear();
    // Entry 0 is activated but for another difficulty, and entry 1 is for this difficulty but not
    // activated. So "gate 0" and "gate 1" are refused for different reasons, while -1 and 2 fall
    // just outside the two entries.
    hero_->activatedGates().setByLevel(HeroTiles::kField, difficulty() + 1, true);
    hero_->activatedGates().setByLevel(HeroTiles::kField, difficulty(), false);
    ServerConnection& connection = world_.server().connections[0];
    auto send = [&](const std::string& line) {
        // Refilled before each line, so that the limit on client commands cannot be the reason a
        // line has no effect.
        connection.commandBudget().saved = Game::kMaxSavedCommandLines;
        return gGame->runClientCommand(line, &connection, hero_);
    };
    const WorldPosition before = hero_->position();
    for (const char* line : {"gate -1", "gate 2", "gate 0", "gate 1", "gateToCovenant 0", "gateToCovenant 99"}) {
        // True means that the line was taken as a command, not that the hero travelled; the
        // position check tells that.
        EXPECT_TRUE(send(line)) << line;
        EXPECT_TRUE(near(hero_->position(), before)) << line;
    }
    // Changes entry 1 in place and adds no third one, which is why the same "gate 1" now works.
    hero_->activatedGates().setByLevel(HeroTiles::kField, difficulty(), true);
    EXPECT_TRUE(send("gate 1"));
    EXPECT_TRUE(near(hero_->position(), fieldGate->position(), 64.0f));
}

// The factor is (level - 1) / 5: level 1 gives 0, and level 6 gives 5 / 5 = 1.0. A visit pays
// once, and the visited list remembers it.
TEST_F(GateTravelTest, FirstVisitsPayAFifthPerLevelBeyondTheFirst) {
    const float mult = gGameData->levelDiscoveryXpMult;
    // The game data is shared by the whole process, so the old value is kept and put back at the
    // end.
    gGameData->levelDiscoveryXpMult = 0.03f;
    // Level 1 pays nothing but is marked; the town is never paid.
    hero_->visitedLevels().assign(8, false);
    const int32_t before = hero_->stats().get(CharacterStat::Xp);
    hero_->onEnterLevel(1);
    hero_->onEnterLevel(0);
    EXPECT_TRUE(hero_->visitedLevels()[1]);
    EXPECT_TRUE(hero_->visitedLevels()[0]);
    EXPECT_EQ(hero_->stats().get(CharacterStat::Xp), before);
    hero_->onEnterLevel(6);
    const int32_t paid = hero_->stats().get(CharacterStat::Xp);
    EXPECT_GT(paid, before) << "factor 1.0 at level 6";
    // Level 6 is already marked, so this second visit must add nothing.
    hero_->onEnterLevel(6);
    hero_->onEnterLevel(8);
    hero_->onEnterLevel(-1);
    EXPECT_EQ(hero_->stats().get(CharacterStat::Xp), paid);
    gGameData->levelDiscoveryXpMult = mult;
}

// Three tries: without the charge, with it but dead, and with it alive. The charge is set just
// once, so the last try also shows that the refused one did not spend it.
TEST_F(GateTravelTest, TheTeleportStoneNeedsItsChargeAndALivingHero) {
    hero_->setFlag(PlayerFlag::TownTeleportCharge, false);
    hero_->useTeleportStone();
    EXPECT_EQ(hero_->position().level, HeroTiles::kField);
    hero_->setFlag(PlayerFlag::TownTeleportCharge, true);
    hero_->setHealth(0);
    hero_->useTeleportStone();
    EXPECT_EQ(hero_->position().level, HeroTiles::kField) << "dead";
    hero_->setHealth(hero_->maxHealth());
    hero_->useTeleportStone();
    EXPECT_TRUE(near(hero_->position(), townStart(), 64.0f));
    EXPECT_FALSE(hero_->isFlagSet(PlayerFlag::TownTeleportCharge));
    ASSERT_FALSE(world_.server().sounds.empty());
    EXPECT_EQ(world_.server().sounds.back().name, "Sounds/Objects/teleport.wav");
    EXPECT_EQ(world_.server().sounds.back().range, 300.0f);
}

TEST_F(GateTravelTest, AGateIsNotBuiltWhereTheLevelForbidsIt) {
    // With false as second argument this asks for the player pair; the tests below pass true for
    // the raid pair. The refusal must send its message and leave the hero's slot empty.
    hero_->createGate(hero_->position(), false, false);
    EXPECT_EQ(countTexts(buildMessageLine(4, "$$CantCreateGateHere$$", true)), 1);
    EXPECT_EQ(hero_->playerGates()[0], nullptr);
}

// The fixture's own gates, made by the object factory from their entries.
Gate* spawnFixtureGate(const char* entry, const WorldPosition& at) {
    // The cast gives null both when nothing was spawned and when the entry made some other kind of
    // object, so callers check for null.
    return dynamic_cast<Gate*>(gSpawnSystem->spawnObject(entry, at, false));
}

// Here the kind is not set by hand but worked out from the entry, which the tests built on addGate
// do not cover.
TEST_F(GateTravelTest, TheFactoryGivesEachFixtureGateItsKindFromItsEntry) {
    struct Case {
        const char* entry;
        int32_t kind;
        const char* name;
    };
    const Case kCases[] = {
        {"ObjectFixtureWellGate", GateKind::Named, "well"},
        {"ObjectFixtureWellTarget", GateKind::NamedTarget, "well"},
        // An offset below 1 is no level-offset gate when the factory makes it.
        {"ObjectFixtureGateUpFive", GateKind::Down, ""},
        {"ObjectGate", GateKind::Down, ""},
    };
    for (const Case& c : kCases) {
        Gate* gate = spawnFixtureGate(c.entry, HeroTiles::at(5, 5));
        ASSERT_NE(gate, nullptr) << c.entry;
        EXPECT_EQ(gate->gateKind(), c.kind) << c.entry;
        EXPECT_EQ(gate->gateName(), c.name) << c.entry;
        gGame->deleteEntity(gate, true);
    }
}

// The same rule as for gates made by hand, now with kind and name coming from the entries: the
// target ten tiles away on this level beats the one at the same tile numbers in the town.
TEST_F(GateTravelTest, TheWellGateTakesTheTargetOnItsOwnLevelOverANearerOneElsewhere) {
    Gate* well = spawnFixtureGate("ObjectFixtureWellGate", HeroTiles::at(2, 2));
    Gate* sameFar = spawnFixtureGate("ObjectFixtureWellTarget", HeroTiles::at(12, 5));
    Gate* otherNear = spawnFixtureGate("ObjectFixtureWellTarget", HeroTiles::at(2, 2, HeroTiles::kTown));
    ASSERT_TRUE(well && sameFar && otherNear);
    well->startUse(hero_);
    EXPECT_TRUE(near(hero_->position(), sameFar->position(), 64.0f));
    // A target itself leads nowhere.
    hero_->setAwaitingWarpConfirm(false);
    const WorldPosition there = hero_->position();
    sameFar->startUse(hero_);
    EXPECT_TRUE(near(hero_->position(), there));
    EXPECT_FALSE(hero_->awaitingWarpConfirm());
}

TEST_F(GateTravelTest, FiveLevelsUpFromTheSecondFieldIsTheFirstFieldsLevelGateNeverTheTown) {
    constexpr int32_t kFieldTwo = 2;
    // The order matters: the observer makes the second field pending, generating lays it out, and
    // only then can createGates place gates on the levels that exist.
    gWorld->addObserver(kFieldTwo, kFieldTwo);
    gWorld->generatePendingLevels();
    gGame->town().createGates();
    Gate* fieldGate = gGame->town().findFreeGateInLevel(HeroTiles::kField);
    ASSERT_NE(fieldGate, nullptr) << "the fixture's first field has its level gate";
    // A gate of the level-offset kind, as a saved world restores it.
    auto* gate = new Gate();
    gate->setEntry(gDatabase->findEntry("ObjectFixtureGateUpFive"));
    // Set by hand because the factory turns this very entry into GateKind::Down, as the factory
    // test shows.
    gate->setGateKind(GateKind::LevelOffset);
    gate->setPosition(HeroTiles::at(5, 5, kFieldTwo));
    ASSERT_GE(gGame->addEntity(gate, 0, true), 0);
    // The offset was not set here; it comes from the entry. From level 2 it leads to 2 - 5 = -3,
    // which is held at the first field.
    EXPECT_EQ(gate->levelOffset(), -5);
    hero_->warpTo(HeroTiles::at(4, 5, kFieldTwo));
    hero_->setAwaitingWarpConfirm(false);
    gate->startUse(hero_);
    EXPECT_TRUE(near(hero_->position(), fieldGate->position(), 64.0f));
}

// The loot window's groups run in step with the stash groups: the shared stash starts at 27 and
// the hero's own at 6, so LootBag4 gives 27 + 4 = 31 or 6 + 4 = 10. Groups outside the loot window
// give -1.
TEST(StashGroups, TheWindowsGroupsMapToTheStashes) {
    struct Case {
        int32_t group;
        bool shared;
        int32_t mapped;
    };
    const Case kCases[] = {
        {InventoryGroupIndex::Loot, true, 27},      {InventoryGroupIndex::Loot, false, 6},
        {InventoryGroupIndex::LootBag4, true, 31},  {InventoryGroupIndex::LootBag4, false, 10},
        {InventoryGroupIndex::LootBag1, true, 28},  {InventoryGroupIndex::LootBag8, false, 14},
        {InventoryGroupIndex::Equipment, true, -1}, {InventoryGroupIndex::Stash, false, -1},
        {InventoryGroupIndex::House, true, -1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Stash::mappedGroupIndex(c.group, c.shared), c.mapped) << c.group << (c.shared ? " shared" : "");
}

TEST_F(GateTravelTest, ThePlayerStashOpensTheHerosOwnStashGroups) {
    auto* stash = new Stash();
    stash->setKinds(true, false);
    stash->setPosition(HeroTiles::at(4, 3));
    ASSERT_GE(gGame->addEntity(stash, 0, true), 0);
    // Checked first because the comparison further down would also pass if both sides were null.
    ASSERT_NE(hero_->Sentient::getInventoryGroup(InventoryGroupIndex::StashBag4), nullptr);
    EXPECT_EQ(Stash::mapGroup(nullptr, InventoryGroupIndex::Loot, stash), nullptr);
    EXPECT_EQ(Stash::mapGroup(hero_, InventoryGroupIndex::Loot, stash),
              hero_->Sentient::getInventoryGroup(InventoryGroupIndex::Stash));
    // The hero's getInventoryGroup looks at the current action to decide whose loot groups to
    // show. The calls qualified with Sentient skip that step and give the hero's own groups.
    hero_->setActionEntity(stash->entityNumber());
    hero_->setActionCode(PlayerActionCode::Loot);
    EXPECT_EQ(hero_->getInventoryGroup(InventoryGroupIndex::LootBag4),
              hero_->Sentient::getInventoryGroup(InventoryGroupIndex::StashBag4));
    // A covenant's store without a covenant is no group.
    stash->setKinds(false, false);
    EXPECT_EQ(hero_->getInventoryGroup(InventoryGroupIndex::Loot), nullptr);
    EXPECT_FALSE(stash->canBePurged());
    EXPECT_FALSE(stash->isSavedWithWorld());
}

TEST_F(GateTravelTest, AnItemMovedThroughThePlayerStashsWindowIsStoredAndTakenBack) {
    auto* stash = new Stash();
    stash->setKinds(true, false);
    stash->setPosition(HeroTiles::at(4, 3));
    ASSERT_GE(gGame->addEntity(stash, 0, true), 0);
    Item* gem = newFixtureItem("Gem");
    ASSERT_EQ(hero_->inventory()->addItem(gem, InventoryGroupIndex::Main, 0, 0), 0);
    // The place is looked up rather than assumed, and the same group and slot serve as the way
    // back.
    const InventoryLocation at = hero_->inventory()->findItemByEntry(gem->getEntry());
    const InventorySlotGroup* own = hero_->Sentient::getInventoryGroup(InventoryGroupIndex::Stash);
    ASSERT_NE(own, nullptr);
    hero_->setAction(PlayerActionCode::Loot, stash->entityNumber());
    hero_->requestMoveItem(at.group, at.slot, InventoryGroupIndex::Loot, 2);
    // Compares pointers: the very same item has to arrive, not a copy, and its old slot must be
    // empty.
    EXPECT_EQ(own->itemAt(2), gem);
    EXPECT_EQ(hero_->getItem(at.group, at.slot), nullptr);
    hero_->requestMoveItem(InventoryGroupIndex::Loot, 2, at.group, at.slot);
    EXPECT_EQ(hero_->getItem(at.group, at.slot), gem);
    EXPECT_EQ(own->itemAt(2), nullptr);
    // Without the stash's window the store cannot be reached.
    hero_->setAction(PlayerActionCode::None, -1);
    hero_->requestMoveItem(at.group, at.slot, InventoryGroupIndex::Loot, 2);
    EXPECT_EQ(hero_->getItem(at.group, at.slot), gem);
}

// ---- Pairs to home ----

class GatePairTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hall is laid out, as a hero standing in it would have it.
        gWorld->addObserver(kObserver, 0);
        gWorld->generatePendingLevels();
        BitStream record;
        PlayersWorld::writeCovenantWithMembers(record, "Stonehold", {}, 0, 50, 80);
        hero_ = world_.join(record, 8, 3);
        // Pairs lead to the covenant's home gate, so without either of these the tests below would
        // have no far end to use.
        ASSERT_NE(PlayersWorld::covenantOf(hero_), nullptr);
        ASSERT_NE(PlayersWorld::covenantOf(hero_)->getHomeGate(), nullptr);
    }
    // Compares addresses against the entity table and reads through the pointer only after a
    // match, so it can be asked about a gate that has already been deleted. A gate marked for
    // removal counts as gone.
    static bool alive(const Gate* gate) {
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity == gate) return !gate->isBeingRemoved();
        return false;
    }
    // Removal is finished by the game's updates, so tests let a few pass before they ask alive.
    static void ticks(int32_t count) {
        for (int32_t i = 0; i < count; ++i) gGame->update(0.05f);
    }
    static constexpr int32_t kObserver = 900000;
    PlayersWorld world_;
    Player* hero_ = nullptr;
};

TEST_F(GatePairTest, ASecondPairReplacesTheFirstOnlyOnceBothSpotsAreFound) {
    const WorldPosition field = HallTiles::at(4, 4);
    hero_->createGate(field, true, false);
    // Copied out because a later createGate replaces the hero's own pointers. Slot 0 is the end at
    // the given place and slot 1 the one at home.
    Gate* first[2] = {hero_->raidGates()[0], hero_->raidGates()[1]};
    ASSERT_NE(first[0], nullptr);
    ASSERT_NE(first[1], nullptr);
    EXPECT_EQ(first[0]->partner(), first[1]);
    EXPECT_EQ(first[1]->partner(), first[0]);
    EXPECT_EQ(first[0]->gateKind(), GateKind::Raid);
    EXPECT_EQ(hero_->raidGatePosition().level, field.level);

    // No spot at the far end (a level that does not exist): the old pair stays.
    hero_->createGate(WorldPosition{99, 10.0f, 10.0f, true}, true, false);
    // Gives a wrongly requested removal time to take effect, so that the checks below would notice
    // it.
    ticks(2);
    EXPECT_EQ(hero_->raidGates()[0], first[0]);
    EXPECT_TRUE(alive(first[0]));
    EXPECT_TRUE(alive(first[1]));

    hero_->createGate(HallTiles::at(6, 4), true, false);
    Gate* second = hero_->raidGates()[0];
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first[0]);
    ticks(2);
    EXPECT_FALSE(alive(first[0]));
    EXPECT_FALSE(alive(first[1]));
    EXPECT_TRUE(alive(second));
    EXPECT_EQ(hero_->playerGates()[0], nullptr) << "the other kind's pair is untouched";
}

// onPlayerLeft takes the gates away and clears the hero's pointers but keeps the remembered place.
// Both gates are copied out first, since the hero no longer names them afterwards.
TEST_F(GatePairTest, ALeavingHerosPairsGoWithIt) {
    hero_->createGate(HallTiles::at(4, 4), true, false);
    Gate* field = hero_->raidGates()[0];
    Gate* home = hero_->raidGates()[1];
    ASSERT_NE(field, nullptr);
    gGame->roster().onPlayerLeft(hero_);
    ticks(2);
    EXPECT_FALSE(alive(field));
    EXPECT_FALSE(alive(home));
    EXPECT_EQ(hero_->raidGates()[0], nullptr);
    EXPECT_EQ(hero_->raidGatePosition().level, HallTiles::at(4, 4).level) << "the place stays for a rejoin";
}

}  // namespace
