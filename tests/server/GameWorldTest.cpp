// A new world made from the fixture's data: its gates, pairs, town gates,
// stashes and town's people match the stored record and come out the same
// again from the same seed; the pace options and user variables add their
// modifiers once; and the small rules the quests and creatures ask of the
// Game give the answers their edge cases call for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Quest.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/TestCovenant.h"
#include "server/Town.h"
#include "server/WorldSetup.h"
#include "server/objects/Gate.h"
#include "support/TestSupport.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldModifier.h"

namespace {

// Variables are set before a world is made, because the pace and named modifiers are taken from
// them while the world is being created.
void setVar(const std::string& name, int32_t value) { gUserVarSystem->setIntByName(name, value); }

// The arguments are fixed so that two calls ask for the same world; the repeat check depends on
// that.
void startNewWorld() { gGame->startGame(false, 1, 1, 0, 0, "World", "hero", 1); }

// Coordinates are rounded to whole units, so the stored record doesn't change with differences too
// small to alter the rounded number.
std::string positionText(const WorldPosition& p) { return formatString("%d %.0f %.0f", p.level, p.x, p.y); }

// Every placed gate, stash and town person, in entity-slot order.
std::string dumpWorld() {
    std::string text;
    // Walking the slots by index gives a fixed order. The dump is compared as one string, so the
    // same objects in a different order would count as a mismatch.
    for (int32_t i = 0; i < Game::kEntitySlots; ++i) {
        const Entity* entity = gGame->getEntity(i);
        if (!entity) continue;
        const std::string entry = entity->entryName();
        // Gates are tested first, as the branch below takes whatever is not an Actor and would
        // otherwise print them as plain objects. Actors get no line from this loop; the town's
        // people are printed from the town's own list further down.
        if (const auto* gate = dynamic_cast<const Gate*>(entity)) {
            text += formatString("gate %s kind %d at %s", entry.c_str(), gate->gateKind(),
                                 positionText(gate->position()).c_str());
            // A gate without a partner simply lacks the "to" part, so a lost pairing shows up as a
            // changed line.
            if (const Gate* partner = gate->partner()) text += " to " + positionText(partner->position());
            // This has to stay the last part of the line: the record test looks for " main"
            // directly followed by the line break.
            if (entity == gGame->town().getMainGate()) text += " main";
            text += "\n";
        } else if (!dynamic_cast<const Actor*>(entity)) {
            text += formatString("object %s at %s\n", entry.c_str(), positionText(entity->position()).c_str());
        }
    }
    // The index is also the house number, so empty slots are skipped but still counted, and the
    // printed numbers stay true to the town's list.
    for (size_t slot = 0; slot < gGame->town().townNpcs().size(); ++slot) {
        const Actor* npc = gGame->town().townNpcs()[slot].get();
        if (!npc) continue;
        // Both the slot's house position and the person's actual position are printed, so a change
        // in either one can be told apart.
        text += formatString("slot %d %s type %d house %s at %s facing %d\n", int32_t(slot), npc->name().c_str(),
                             npc->getNpcType(), positionText(gWorld->getNpcPosition(int32_t(slot))).c_str(),
                             positionText(npc->position()).c_str(), npc->facing());
    }
    // The closing line sums up the state that has no position: the number of active modifiers, the
    // two price factors and the day.
    text += formatString("modifiers %d food %.3f item %.3f day %d\n", int32_t(gGame->spawner().worldModifiers().size()),
                         gGame->foodPriceMultiplier, gGame->itemPriceMultiplier, gGame->dayOfYear);
    return text;
}

// Holds copies of the results, since the systems and the server that produced them are gone once
// makeWorld returns.
struct NewWorld {
    std::string dump;
    std::vector<std::string> broadcast;
};

// Builds a world in an environment of its own, runs it for a while and returns what can be
// compared. The order matters: server installed, pace set, world started, ticks run, dump taken,
// and only then the world cleared.
NewWorld makeWorld() {
    NewWorld result;
    SystemsEnvironment env(smallGameSetup());
    CapturingServer server;
    gServerSystem = &server;
    // Pace 2 is the normal pace. It is set outright so that the record doesn't rest on the
    // fixture's default.
    setVar("WorldPace", 2);
    startNewWorld();
    // 600 ticks of 0.05 make 30 seconds of game time, so the dump shows the world after it has
    // run, not just as it was created.
    for (int32_t tick = 0; tick < 600; ++tick) gGame->update(0.05f);
    result.dump = dumpWorld();
    result.broadcast = server.broadcast;
    // Clearing comes while the environment and the server still exist. The global pointer is then
    // reset because the server is a local that ends with this function.
    gGame->clear();
    gServerSystem = nullptr;
    return result;
}

TEST(GameWorld, NewWorldMatchesItsRecordAndRepeats) {
    const NewWorld first = makeWorld();
    const std::string golden = fixturePath("server/world/world.golden");
    // With the variable set to anything, even an empty value, the record is rewritten first and
    // the comparison below then holds by construction. The searches after it still check something
    // in such a run.
    if (std::getenv("THORNVALE_UPDATE_GOLDEN")) writeWholeFile(golden, first.dump);
    EXPECT_EQ(first.dump, readWholeFile(golden));
    // These searches hold regardless of the record: a new record written from a world without a
    // main gate, either gate kind or the shared stash would still fail here.
    EXPECT_NE(first.dump.find(" main\n"), std::string::npos) << first.dump;
    EXPECT_NE(first.dump.find("kind 2 "), std::string::npos) << first.dump;
    EXPECT_NE(first.dump.find("kind 4 "), std::string::npos) << first.dump;
    EXPECT_NE(first.dump.find("ObjectSharedStash"), std::string::npos) << first.dump;
    // The whole message has to match, including its channel number and the trailing 1, not just
    // the text key.
    EXPECT_NE(std::find(first.broadcast.begin(), first.broadcast.end(),
                        "msg 7 \"$$AdventureStarted~<The Fallow Vale@@>~$$\" 1"),
              first.broadcast.end());
    // The second world is made in the same process after the first environment has been torn down,
    // so state left behind by the first would show as a difference.
    const NewWorld second = makeWorld();
    EXPECT_EQ(first.dump, second.dump);
}

class GameWorldRules : public ::testing::Test {
protected:
    GameWorldRules() : env_(smallGameSetup()) {}
    // The body runs before env_ is destroyed, so gGame can still be used here.
    ~GameWorldRules() override {
        gGame->clear();
        gServerSystem = nullptr;
    }
    // A world made again from the start, with the current user variables.
    static void remake() {
        // The old world is cleared first so that its modifiers and price factors don't carry over
        // into the counts the tests make afterwards.
        gGame->clear();
        gGame->createWorld(1, 1, 0, 0, "World", 1);
    }
    // Counts the active modifiers whose entry name ends in suffix and doesn't contain without.
    // Callers with nothing to exclude pass "#", which the names they look for don't contain; an
    // empty string would not do, as it is found in every name and the count would always be 0.
    static int32_t countNamed(const std::string& suffix, const std::string& without) {
        int32_t count = 0;
        for (const auto& modifier : gGame->spawner().worldModifiers()) {
            const std::string name = modifier->entryName();
            if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                name.find(without) == std::string::npos)
                ++count;
        }
        return count;
    }
    // The level is set before the player enters the game. The tests keep only the raw pointer and
    // never delete it themselves.
    static Player* addPlayer(int32_t level) {
        auto* player = new Player();
        player->stats().set(CharacterStat::Level, level);
        gGame->addEntity(player, 0, false);
        return player;
    }

    SystemsEnvironment env_;
};

TEST_F(GameWorldRules, EachPaceAddsExactlyOnePaceModifier) {
    const char* const expected[] = {"WorldModifierVerySlowPace", "WorldModifierSlowPace", "WorldModifierNormalPace",
                                    "WorldModifierFastPace", "WorldModifierVeryFastPace"};
    // Runs one step past the five known paces to cover a value out of range.
    for (int32_t pace = 0; pace <= 5; ++pace) {
        SCOPED_TRACE(pace);
        setVar("WorldPace", pace);
        remake();
        // Names ending in "NpcPace" also end in "Pace", so they are left out here and counted
        // separately on the next line.
        EXPECT_EQ(countNamed("Pace", "Npc"), 1);
        EXPECT_EQ(countNamed("NpcPace", "#"), 1);
        // Pace 5 has no entry in the table and must fall back to the normal pace; the test on pace
        // also keeps the index inside the array.
        const std::string want = pace <= 4 ? expected[pace] : "WorldModifierNormalPace";
        EXPECT_TRUE(std::any_of(gGame->spawner().worldModifiers().begin(), gGame->spawner().worldModifiers().end(),
                                [&](const auto& m) { return m->entryName() == want; }));
    }
}

TEST_F(GameWorldRules, ModifiersNamedByUserVariablesActOnce) {
    // The variable's name is "WorldModifier_" followed by the modifier's full entry name, which is
    // why the word appears twice.
    setVar("WorldModifier_WorldModifierLeanHarvest", 1);
    remake();
    // One application gives 1.5; a modifier applied twice would give 1.5 * 1.5 = 2.25.
    EXPECT_EQ(gGame->foodPriceMultiplier, 1.5f);
    // Every price factor is the product of the active modifiers' factors.
    float item = 1.0f;
    // A factor of 0 means the modifier leaves item prices alone. Multiplying it in would turn the
    // whole product into 0.
    for (const auto& modifier : gGame->spawner().worldModifiers())
        if (modifier->itemPriceMultiplier != 0.0f) item *= modifier->itemPriceMultiplier;
    EXPECT_EQ(gGame->itemPriceMultiplier, item);
    // User variables outlive a remake, so the modifier has to be switched off by hand. The factor
    // returning to 1 shows that a new world doesn't inherit the old one's prices.
    setVar("WorldModifier_WorldModifierLeanHarvest", 0);
    remake();
    EXPECT_EQ(gGame->foodPriceMultiplier, 1.0f);
    EXPECT_EQ(countNamed("LeanHarvest", "#"), 0);
}

TEST_F(GameWorldRules, ModifierArithmeticAndAnnouncements) {
    remake();
    CapturingServer server;
    gServerSystem = &server;
    auto* player = addPlayer(1);
    // The world brought its own modifiers along. The list is emptied and both factors are put back
    // to 1 so that the exact numbers below come only from what the test adds.
    gGame->spawner().clear();
    gGame->itemPriceMultiplier = gGame->foodPriceMultiplier = 1.0f;
    EXPECT_EQ(gGame->spawner().applyWorldModifiers(10.0f, ModifiedChanceType::Quests), 10.0f);
    gGame->spawner().addWorldModifier("WorldModifierVerySlowPace");  // Quests -1
    // A value of -1 halves the amount, 10 to 5, and +1 further down doubles it, 10 to 20. The slow
    // pace is removed before the fast one is added so that the two don't mix.
    EXPECT_EQ(gGame->spawner().applyWorldModifiers(10.0f, ModifiedChanceType::Quests), 5.0f);
    gGame->spawner().removeWorldModifier("WorldModifierVerySlowPace");
    gGame->spawner().addWorldModifier("WorldModifierVeryFastPace");  // Quests +1
    EXPECT_EQ(gGame->spawner().applyWorldModifiers(10.0f, ModifiedChanceType::Quests), 20.0f);
    // Removing one of two copies leaves the other.
    gGame->spawner().addWorldModifier("WorldModifierRichTown");
    gGame->spawner().addWorldModifier("WorldModifierRichTown");
    // Each copy doubles the price, 2 * 2 = 4, and taking one away must bring it back to 2. The
    // fast pace is still active here and leaves the item price untouched.
    EXPECT_EQ(gGame->itemPriceMultiplier, 4.0f);
    gGame->spawner().removeWorldModifier("WorldModifierRichTown");
    EXPECT_EQ(gGame->itemPriceMultiplier, 2.0f);
    EXPECT_EQ(countNamed("RichTown", "#"), 1);

    // Only secret modifiers: nothing is listed.
    ServerConnection& connection = server.connect(player);
    gGame->spawner().clear();
    gGame->spawner().addWorldModifier("WorldModifierHiddenHoard");
    gGame->spawner().announceWorldStart();
    // Exactly two messages: the start text and the list. The secret modifier is active, yet the
    // list has to say that none is known.
    ASSERT_EQ(connection.texts().size(), 2u);
    EXPECT_EQ(connection.texts()[0], "msg 3 \"$$StartGameText1~<" + gWorld->getLevelName(0) + "@@>~$$\" 1");
    EXPECT_EQ(connection.texts()[1], "msg 3 \"$$KnownWorldModifiers$$: $$NoKnownWorldModifiers$$\" 1");
    gGame->spawner().addWorldModifier("WorldModifierRichTown");
    gGame->spawner().announceWorldStart();
    // The texts pile up over both announcements, so the last one is read. The secret modifier is
    // still active but stays unnamed beside the open one.
    EXPECT_EQ(connection.texts().back(), "msg 3 \"$$KnownWorldModifiers$$: $$WorldModifierRichTown$$\" 1");
    // A user variable set to 0 adds nothing; an unknown name adds nothing.
    const size_t before = gGame->spawner().worldModifiers().size();
    setVar("WorldModifier_WorldModifierLeanHarvest", 0);
    setVar("WorldModifier_NoSuchModifier", 1);
    // Called directly instead of through a remake, which would replace the list whose size is
    // being compared.
    gGame->spawner().addWorldModifiersFromUserVars();
    EXPECT_EQ(gGame->spawner().worldModifiers().size(), before);
    // The local server ends with the test body, before the fixture's destructor clears the game,
    // so the world is emptied and the pointer dropped while the server still exists.
    gGame->clear();
    gServerSystem = nullptr;
}

TEST_F(GameWorldRules, RuleSettingsReadOnceAndTakeCompletePairs) {
    // A second reading starts every list anew.
    gGame->initFromDatabase();
    // The lists must be replaced by the second reading; appending to them would give 4 positions
    // and 8 offsets.
    EXPECT_EQ(gGame->diplomacy().covenantPositions().size(), 2u);
    EXPECT_EQ(gGame->rules().pedestalOffsets.size(), 4u);
    // The position comes out scaled by the level's width, here three quarters of the way across.
    EXPECT_EQ(gGame->diplomacy().covenantPositions()[1].x, 0.75f * gGameData->levelWidth);
    // The order is the slot order: the warmaster belongs to slot 0 and the tutor to slot 1, and
    // the town tests rely on this.
    EXPECT_EQ(gGame->rules().npcSlotTypes, (std::vector<int32_t>{NpcType::Warmaster, NpcType::Tutor, NpcType::Normal,
                                                                 NpcType::Normal, NpcType::VendorBasic}));
    EXPECT_EQ(gGame->quests().newQuestTimer().min, 60.0f);
    EXPECT_EQ(gGame->quests().deleteOldQuestsTimer().max, 300.0f);
    // The equipment-effect table is as long as its shortest list.
    ASSERT_EQ(gGame->rules().getItemEffectCount(), 1);
    // The outputs start with values that differ from the expected ones. The effect in particular
    // starts non-null, so the null result proves it was written.
    int32_t slot = -1, batch = -1;
    DatabaseEntry* modifier = nullptr;
    DatabaseEntry* effect = gDatabase->findEntry("World");
    gGame->rules().getItemEffect(0, slot, modifier, effect, batch);
    EXPECT_EQ(slot, EquipedLocation::HandPrimary);
    EXPECT_EQ(modifier, gDatabase->findEntry("World"));
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(batch, 1);

    struct Case {
        int32_t active;
        float chance;
    };
    // The chance drops in steps as more quests are active: 0.8 with none, 0.5 with two or three,
    // and nothing from four on.
    for (const Case& c : {Case{0, 0.8f}, Case{2, 0.5f}, Case{3, 0.5f}, Case{4, 0.0f}}) {
        EXPECT_EQ(gGame->rules().getQuestChance(c.active), c.chance) << c.active;
    }
    // A threshold without a chance is never used.
    GameRules rules = gGame->rules();
    // The rules are a copy, so the game's own table keeps its last chance. With that chance gone,
    // two active quests give 0 where they gave 0.5 above.
    rules.questChances.pop_back();
    EXPECT_EQ(rules.getQuestChance(2), 0.0f);
}

TEST_F(GameWorldRules, TimesNightAndLevelStats) {
    struct Time {
        int32_t item, own;
        float seconds;
    };
    // Equal levels take 10 seconds. An item two levels higher adds 4, one four levels lower takes
    // off 4, and with 19 levels between them 3 seconds still remain.
    for (const Time& t : {Time{7, 5, 14.0f}, Time{5, 5, 10.0f}, Time{1, 5, 6.0f}, Time{1, 20, 3.0f}})
        EXPECT_EQ(gGame->rules().getIdentifyTime(t.item, t.own), t.seconds) << t.item << " " << t.own;
    EXPECT_EQ(gGame->rules().getChestOpenTime(3, 1), 6.0f);
    EXPECT_EQ(gGame->rules().getChestOpenTime(1, 9), 1.0f);

    struct Hour {
        double time;
        bool night;
    };
    // Both borders belong to the day: 6.0 and 20.0 are not night, while a tenth outside either of
    // them is.
    for (const Hour& h : {Hour{5.9, true}, Hour{6.0, false}, Hour{20.0, false}, Hour{20.1, true}}) {
        gGame->timeOfDay() = h.time;
        EXPECT_EQ(gGame->spawner().isNightTime(), h.night) << h.time;
    }

    int32_t low = -1, average = -1, high = -1;
    Player* only = addPlayer(9);
    // The player passed in is left out of the figures. Alone in the game, this one leaves nobody
    // to count, and the outputs must still be overwritten with zeros.
    gGame->roster().getPlayerLevelStats(only, &low, &average, &high);
    EXPECT_EQ(low + average + high, 0);
    addPlayer(3);
    addPlayer(4);
    gGame->roster().getPlayerLevelStats(only, &low, &average, &high);
    EXPECT_EQ(low, 3);
    // Levels 3 and 4 average 3.5, which is rounded up to 4. The level 9 player would have shown in
    // the highest value if counted.
    EXPECT_EQ(average, 4);
    EXPECT_EQ(high, 4);
    EXPECT_TRUE(gGame->roster().hasAnyPlayer());
    EXPECT_FALSE(gGame->levels().isLevelCleared(0));
}

// A level made ready reaches the Game once however many Games were made in
// the World's life, and resolves only the quest levels still unset.
TEST_F(GameWorldRules, LevelActivationRunsOnceAndKeepsResolvedQuestLevels) {
    remake();
    const size_t ready = gWorld->callbacks.levelReadyCallbacks.size();
    const size_t unloaded = gWorld->callbacks.levelUnloadedCallbacks.size();
    // Making and destroying a second Game must not add callbacks to the World, or one level event
    // would be handled more than once.
    delete new Game();
    EXPECT_EQ(gWorld->callbacks.levelReadyCallbacks.size(), ready);
    EXPECT_EQ(gWorld->callbacks.levelUnloadedCallbacks.size(), unloaded);

    QuestDefinition inTown;
    inTown.hasWorldLevel = true;
    inTown.inTown = true;
    auto* resolved = new Quest();
    auto* unset = new Quest();
    for (Quest* quest : {resolved, unset}) {
        quest->definition = &inTown;
        gGame->quests().addQuest(quest);
    }
    // Levels 2 and 4 differ from both the town's level 0 and the level 3 made ready below, so any
    // overwriting would be seen.
    resolved->worldLevel = 2;
    resolved->secondaryLevel = 4;
    // The list is emptied first so that it can be compared whole: exactly one entry 3 means the
    // callback ran once.
    gGame->levels().activeLevels().clear();
    gWorld->callbacks.runLevelReadyCallbacks(3, false);
    EXPECT_EQ(gGame->levels().activeLevels(), std::vector<int32_t>{3});
    EXPECT_EQ(resolved->worldLevel, 2);
    EXPECT_EQ(resolved->secondaryLevel, 4);
    // The unset quest gets the town's level 0 from its definition, not the number of the level
    // that was just made ready.
    EXPECT_EQ(unset->worldLevel, 0);
    gWorld->callbacks.runLevelUnloadedCallbacks(3, false);
    EXPECT_TRUE(gGame->levels().activeLevels().empty());
    // The quests point at a definition that is local to this test, so the game is cleared before
    // it goes out of scope.
    gGame->clear();
}

TEST_F(GameWorldRules, RecordsKeepTheLaterOfEqualScores) {
    QuestDefinition definition;
    Quest first, second;
    for (Quest* quest : {&first, &second}) {
        quest->definition = &definition;
        quest->level = 5;
    }
    second.questType = QuestType::KillMonsterGroup;
    // Replaces the 5 from the loop so that the first quest reaches by level alone the 7 that the
    // second reaches with its type's bonus.
    first.level = 7;
    gGame->diplomacy().recordSolvedQuest(&first);
    EXPECT_EQ(gGame->diplomacy().records().worldRecordA.value, 7);
    // Both quests score 7, so the value can't tell which one holds the record. The marker text
    // can: it must be gone after the second quest.
    gGame->diplomacy().records().worldRecordA.text = "earlier";
    gGame->diplomacy().recordSolvedQuest(&second);  // 5 + 2: equal, the later one stays
    EXPECT_EQ(gGame->diplomacy().records().worldRecordA.value, 7);
    EXPECT_NE(gGame->diplomacy().records().worldRecordA.text, "earlier");
    // This value counts the solved quests, whichever of them holds the record.
    EXPECT_EQ(gGame->diplomacy().records().worldValues[0], 2);

    MonsterArchetypeDefinition archetype;
    archetype.xpMult = 1.0f;
    MonsterTypeDefinition legend;
    legend.archetype = &archetype;
    legend.name = "Ashen Matriarch";
    legend.rarity = MonsterRarity::Legend;
    MonsterTypeDefinition boss;
    boss.archetype = &archetype;
    boss.name = "Hollow King";
    boss.rarity = MonsterRarity::Boss;
    gGameData->monsterColorCode[MonsterRarity::Legend] = "^c201";
    Actor victim;
    victim.setMonsterType(&legend);
    victim.setMonsterRarity(MonsterRarity::Legend);
    gGame->diplomacy().recordKill(&victim);
    // The name is put between the colour code for its rarity and the closing code ^c145.
    EXPECT_EQ(gGame->diplomacy().records().worldRecordB.text, "^c201Ashen Matriarch^c145");
    victim.setMonsterType(&boss);
    // The actor's rarity is Legend in both kills, so the plain name below must follow from the
    // monster type, whose own rarity is Boss.
    victim.setMonsterRarity(MonsterRarity::Legend);
    gGame->diplomacy().recordKill(&victim);
    EXPECT_EQ(gGame->diplomacy().records().worldRecordB.text, "Hollow King");
    // A townsperson whose killing costs reputation counts as murdered.
    MonsterArchetypeDefinition folk;
    folk.npc = true;
    Actor townsperson;
    townsperson.setNpc(true);
    townsperson.setArchetype(&folk);
    gGame->diplomacy().recordKill(&townsperson);
    EXPECT_EQ(gGame->diplomacy().records().worldValues[3], 0);
    // The actor refers to the archetype by pointer, so changing it here affects the same
    // townsperson. Only the second kill counts, and neither takes the record from the boss.
    folk.reputationChangeForKill = -50;
    gGame->diplomacy().recordKill(&townsperson);
    EXPECT_EQ(gGame->diplomacy().records().worldValues[3], 1);
    EXPECT_EQ(gGame->diplomacy().records().worldRecordB.text, "Hollow King");
}

TEST_F(GameWorldRules, AreaCheckKeepsTheTownsTutorOrSpawnsOne) {
    remake();
    gGame->town().populateTown();
    const int32_t slot = gGame->town().findNpcSlotByType(NpcType::Tutor);
    Actor* placed = gGame->town().getNpc(slot);
    ASSERT_NE(placed, nullptr);
    Player* hero = addPlayer(1);
    // The hero stands in the town's centre so that the area check in update has a player there to
    // act for.
    hero->setPosition(gWorld->townCenterPosition);
    gGame->update(0.05f);
    gGame->update(0.05f);
    // Comparing pointers shows that the same person stayed; an equal type alone would also fit a
    // replacement.
    EXPECT_EQ(gGame->town().getNpc(slot), placed);
    EXPECT_EQ(gGame->town().getTutor(), placed);
    // Gone: the next area check brings a tutor back into the slot.
    gGame->deleteEntity(placed, true);
    gGame->update(0.05f);
    ASSERT_NE(gGame->town().getNpc(slot), nullptr);
    // The old pointer is no longer valid after the deletion, so the new tutor is compared with the
    // slot's content instead.
    EXPECT_EQ(gGame->town().getTutor(), gGame->town().getNpc(slot));
    EXPECT_EQ(gGame->town().getNpc(slot)->getNpcType(), NpcType::Tutor);
}

TEST_F(GameWorldRules, CovenantPicksAndAverages) {
    // Without any covenants there is nothing to pick or to divide by: the answers are null and 0.
    EXPECT_EQ(gGame->diplomacy().pickRandomLiveCovenant(), nullptr);
    EXPECT_EQ(gGame->diplomacy().averageCovenantStat(CovenantStat::Money), 0);
    for (int32_t money : {10, 10, 11, 500}) {
        auto* covenant = new TestCovenant();
        covenant->stats.set(CovenantStat::Money, money);
        covenant->destroyed = money == 500;
        gGame->diplomacy().addCovenant(covenant);
    }
    // The destroyed covenant is left out: 10 + 10 + 11 = 31 over 3 gives 10 in whole numbers. With
    // its 500 the average would be 132.
    EXPECT_EQ(gGame->diplomacy().averageCovenantStat(CovenantStat::Money), 10);
    // The pick is random, so it is repeated. If the destroyed one were drawn as readily as the
    // others, 20 draws would miss it only about 3 times in 1000.
    for (int i = 0; i < 20; ++i) {
        const Covenant* picked = gGame->diplomacy().pickRandomLiveCovenant();
        ASSERT_NE(picked, nullptr);
        EXPECT_FALSE(picked->destroyed);
    }
    for (Covenant* covenant : gGame->diplomacy().covenants()) covenant->destroyed = true;
    EXPECT_EQ(gGame->diplomacy().pickRandomLiveCovenant(), nullptr);
}

TEST_F(GameWorldRules, MonstersNearACellAndTheTownsEdge) {
    remake();
    MonsterTypeDefinition* type = gGameData->findMonsterType("FolkMiller");
    ASSERT_NE(type, nullptr);
    int32_t block = 7;
    // The block is passed by reference. A block that was given must stay as it is, while -1 asks
    // for one to be chosen and written back.
    Actor* given = gGame->spawner().spawnMonsterNearCell(type, 2, block, 3, 0);
    EXPECT_EQ(block, 7);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->monsterType(), type);
    EXPECT_EQ(given->getStat(CharacterStat::Level), 3);
    // Every block populated: a random block all the same.
    LevelRecord* record = gGame->levels().getLevelRecord(2);
    ASSERT_NE(record, nullptr);
    for (int32_t b = 0; b < gGameData->blocksAcross * gGameData->blocksDown; ++b) record->markPopulated(b);
    block = -1;
    gGame->spawner().spawnMonsterNearCell(type, 2, block, 3, 0);
    EXPECT_GE(block, 0);
    EXPECT_LT(block, gGameData->blocksAcross * gGameData->blocksDown);
    block = -1;
    // A level of -1 gives no monster, just a null result.
    EXPECT_EQ(gGame->spawner().spawnMonsterNearCell(type, -1, block, 3, 0), nullptr);

    // The town's middle lies at the level's middle: the far edges are taken.
    for (int i = 0; i < 10; ++i) {
        const WorldPosition edge = gGame->town().pickTownEdgePosition();
        const float t = gGameData->tileSize;
        EXPECT_EQ(edge.level, 0);
        // One coordinate must be exactly one tile from the border. The position is random, hence
        // the ten rounds.
        EXPECT_TRUE(edge.x == t || edge.y == t) << edge.x << " " << edge.y;
        EXPECT_GE(edge.x, t);
        EXPECT_LE(edge.x, gGameData->levelWidth - t);
    }
    const std::vector<std::string> outfit = {"ChestCloth1",  "ChestLeather1",  "GreavesCloth1", "GreavesLeather1",
                                             "GlovesCloth1", "GlovesLeather1", "BootsCloth1",   "BootsLeather1"};
    const std::string piece = gGame->town().randomOutfitItemName();
    EXPECT_NE(std::find(outfit.begin(), outfit.end(), piece), outfit.end()) << piece;
}

TEST_F(GameWorldRules, TownSlotsAndSites) {
    remake();
    gGame->town().populateTown();
    // Both sites are taken once each; then none is left.
    const WorldPosition a = gGame->diplomacy().takeCovenantPosition();
    // The rule settings hold two covenant sites, so the third request below gets a position with
    // level -1, the mark for none.
    const WorldPosition b = gGame->diplomacy().takeCovenantPosition();
    EXPECT_EQ(a.level, 0);
    EXPECT_NE(a.x, b.x);
    EXPECT_EQ(gGame->diplomacy().takeCovenantPosition().level, -1);

    const int32_t warmaster = gGame->town().findNpcSlotByType(NpcType::Warmaster);
    ASSERT_EQ(warmaster, 0);
    Actor* npc = gGame->town().getNpc(warmaster);
    ASSERT_NE(npc, nullptr);
    EXPECT_EQ(gGame->town().findNpcSlot(npc), warmaster);
    EXPECT_TRUE(gGame->town().isNpcAvailable(npc));
    // A living NPC holds its slot; a dead one frees it.
    EXPECT_EQ(gGame->town().findFreeNpcSlotForType(NpcType::Warmaster), -1);
    npc->setHealth(0);
    // The dead warmaster is still in the list, but the slot already counts as free for its type.
    EXPECT_EQ(gGame->town().findFreeNpcSlotForType(NpcType::Warmaster), warmaster);
    EXPECT_FALSE(gGame->town().isNpcAvailable(npc));
    // A named kind is there once: no second warmaster can be placed.
    EXPECT_EQ(gGame->town().placeTownNpc(NpcType::Warmaster, warmaster, nullptr), nullptr);
    gGame->town().clearNpcSlotOf(npc);
    EXPECT_EQ(gGame->town().getNpc(warmaster), nullptr);
    // A slot with no house position, or beyond the list, is never usable.
    EXPECT_FALSE(gGame->town().isNpcSlotUsable(5));
    EXPECT_FALSE(gGame->town().isNpcSlotUsable(-1));
    // Index 9 lies well beyond the five slots and must lead to null, both here and in the lookup
    // that follows.
    EXPECT_EQ(gGame->town().spawnNpcInSlot(9, nullptr), nullptr);
    EXPECT_EQ(gGame->town().getNpc(9), nullptr);
    // More covenants asked for than definitions may appear: none is drawn.
    gGame->clear();
    // The fourth argument is now 2 instead of 0, the number of covenants asked for. The result is
    // all or nothing: a request that can't be met in full gives 0, not a smaller number.
    gGame->createWorld(1, 1, 0, 2, "World", 1);
    EXPECT_EQ(gGame->diplomacy().aiCovenantCount(), 0);
}

}  // namespace
