// Chests on the world-object fixture: locks, keys and the time it takes to
// open, smashing, single-kind loot, collected items, the announcement of a
// destroyed named chest, reputation, the saved record, and the story's
// chests with a town person's body left where it fell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/SafeClass.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/GameRules.h"
#include "server/MonsterWorld.h"
#include "server/ObjectWorld.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/objects/Chest.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryBase.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {

// Drives Chest inside a live Game: the fixture builds the world, finds a free spot, puts a hero
// there and connects it to the capturing server, and each test then places chests beside that
// hero. Chests are worked through startUse, which may take time, through use, pickLock or damage,
// or through the static setup calls. Outcomes are read from the chest's getters, the game's entity
// table and the texts gathered on the hero's connection. Those texts pile up until a test clears
// them, so checks made in rounds clear them in between. Game time moves by explicit updates of
// kTick, 0.05 seconds each.
constexpr float kTick = 0.05f;

// A hero whose pending use goes to the object it chose.
class Opener : public Player {
public:
    // Answers with whatever a test stored in target, in place of the choice Player would make. The
    // test that lets a timed opening run sets it before startUse; tests that open through use()
    // leave it unset.
    Entity* getActionTarget() const override { return target.get(); }
    SafePointer<Entity> target;
};

// world_ is built in the initialiser list, so gGame, gDatabase and gRandomSystem exist by the time
// the constructor body uses them. The chests, heroes and keys made here are plain pointers handed
// to the game or an inventory.
class ChestTest : public ::testing::Test {
protected:
    // The order of the steps counts: findOpenSpot fills spot_, makeHero stores spot_ as the hero's
    // position, and connect needs the finished hero.
    ChestTest() : world_(1) {
        // An EXPECT, because gtest's ASSERT macros return from the function and cannot stand in a
        // constructor. A failure is recorded and the body still runs on.
        EXPECT_TRUE(world_.built());
        // gtest builds a new fixture for each test, so stream 0 restarts from the same seed and
        // its draws do not depend on which tests ran before.
        gRandomSystem->seed(0, 1u);
        // Nothing fills the kiln's cells around the hero: only what a test
        // makes stands there.
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        // The kiln's empty southern block.
        EXPECT_TRUE(gGame->findOpenSpot(KilnTiles::at(11, 3), spot_, 4, nullptr, true, false, false, 0));
        hero_ = makeHero(5);
        // connect returns a reference into the server's deque, which appending leaves valid, so
        // seen_ still holds after a test connects a second hero.
        seen_ = &world_.server().connect(hero_);
    }

    // The level is set before recalculateStats so that the derived stats follow from it, and the
    // hero joins the game last, complete. Each hero made here stands at spot_, so a test with
    // several has them in one place.
    Opener* makeHero(int32_t level) {
        auto* hero = new Opener();
        hero->stats().set(CharacterStat::Level, level);
        hero->storePosition(spot_);
        hero->setRadius(8.0f);
        // keys() walks the same 24 slots; a larger bag here would hide keys from its count.
        hero->inventory()->setGroupSize(InventoryGroupIndex::Main, 24);
        hero->recalculateStats(true);
        EXPECT_GE(gGame->addEntity(hero, 0, false), 0);
        return hero;
    }

    // A chest of the entry, of chest level 1, beside the hero, set up and in
    // the game.
    Chest* place(const char* entry, bool setUp = true) {
        // Each chest is put at the same point, 40 units along x from the hero, so chests placed
        // one after another share it.
        WorldPosition where = spot_;
        where.x += 40.0f;
        auto* chest = new Chest(gDatabase->findEntry(entry), where, 4, 1);
        // The tests that set a key on the chest pass false and leave this step out, so the key
        // they set is the one in force.
        if (setUp) chest->setupForLevel(where.level);
        EXPECT_GE(gGame->addEntity(chest, 0, true), 0) << entry;
        return chest;
    }

    // The caller owns the item until it hands it to an inventory, a chest or a ground item. The
    // test of bad records does none of these with the items it writes and deletes them itself.
    static Item* makeItem(const char* name) {
        auto* item = new Item();
        item->setEntry(gDatabase->findEntry(name));
        item->applyModifiers();
        item->finishSetup();
        item->identified = true;
        return item;
    }

    void giveKey(int32_t slot) {
        hero_->inventory()->putItem(InventoryGroupIndex::Main, slot, makeItem("ItemFixtureKey"));
    }
    // Counts slots and not stack sizes: an item with the tag adds one however many it stacks.
    int32_t keys() const {
        int32_t n = 0;
        for (int32_t slot = 0; slot < 24; ++slot)
            if (const ItemBase* item = hero_->getItem(InventoryGroupIndex::Main, slot)) n += item->hasTag("KeyBasic");
        return n;
    }

    // The count takes in what the world itself placed, such as the level's reward chest, so tests
    // of new chests compare it with a count taken before. Empty slots hold a null entity and are
    // tested first.
    static int32_t countType(int32_t type) {
        int32_t count = 0;
        for (const EntitySlot& slot : gGame->entityTable())
            count += slot.entity && slot.entity->getEntityType() == type;
        return count;
    }

    // Empty slots need no check of their own, as dynamic_cast of a null pointer gives null.
    static std::vector<ItemGround*> groundItems() {
        std::vector<ItemGround*> out;
        for (const EntitySlot& slot : gGame->entityTable())
            if (auto* ground = dynamic_cast<ItemGround*>(slot.entity)) out.push_back(ground);
        return out;
    }

    // Searches each text received since the last clear for a substring. A check that something was
    // not said is therefore worth only as much as the clear before it.
    static bool saw(const ServerConnection& connection, const std::string& part) {
        for (const std::string& text : connection.texts())
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    // The number of updates comes from summing kTick: about 10 for 0.5 seconds and about 200 for
    // 10.
    void run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kTick) gGame->update(kTick);
    }

    // What the host and the hero's connection received since the last call,
    // and the state of the chest.
    void note(std::ostringstream& log, const char* step, const Chest* chest) {
        log << "-- " << step << "\n";
        // The hero's number depends on what the world placed before it.
        const std::string number = " " + std::to_string(hero_->entityNumber()) + " ";
        // A copy, so the hero's number can be rewritten for the log without changing the captured
        // text.
        for (std::string text : seen_->texts()) {
            // "timer" has five letters, so the number with its spaces must start at index 5. For
            // hero 12, "timer 12 3" becomes "timer hero 3"; the same digits further along the line
            // are left alone.
            if (text.rfind("timer", 0) == 0 && text.find(number) == 5) text.replace(5, number.size(), " hero ");
            log << "text " << text << "\n";
        }
        // Clearing here and for the sounds below makes each step of the log show its own messages.
        // The key and ground counts are totals at that moment and not changes.
        seen_->texts().clear();
        for (const CapturingServer::Sound& sound : world_.server().sounds)
            log << "sound " << sound.name << " " << sound.range << "\n";
        world_.server().sounds.clear();
        log << "closed " << chest->closed() << " keys " << keys() << " ground " << countType(EntityTypeCode::ItemGround)
            << "\n";
    }

    // Declared first, so it is built before the other members and destroyed after them.
    ObjectWorld world_;
    WorldPosition spot_;
    Opener* hero_ = nullptr;
    ServerConnection* seen_ = nullptr;
};

// Walks one chest through refusal, an interrupted opening and a finished one. The key is spent at
// the opening and not at the start of the use, which is why walking away still leaves it in the
// bag.
TEST_F(ChestTest, KeyedChestOpensWithTheKeyAfterItsTimeAndWalkingAwayKeepsTheKey) {
    std::ostringstream log;
    Chest* chest = place("ChestIronbound", false);
    chest->setRequiresKey("KeyBasic");
    hero_->target = chest;
    note(log, "placed", chest);

    chest->startUse(hero_);
    note(log, "without a key", chest);
    // The same refusal, reached through the hero's own request, which names the chest by entity
    // number.
    hero_->requestUseEntity(chest->entityNumber());
    note(log, "used by number without a key", chest);

    giveKey(0);
    chest->startUse(hero_);
    note(log, "with a key", chest);
    run(0.5f);
    chest->stopUse(hero_);  // walked away
    // As long as the later wait that does open the chest, so a timer still running after stopUse
    // would show in the log as an open chest.
    run(10.0f);
    note(log, "walked away", chest);

    chest->startUse(hero_);
    run(10.0f);
    note(log, "waited", chest);
    EXPECT_FALSE(chest->closed());
    EXPECT_EQ(keys(), 0);
    EXPECT_GT(countType(EntityTypeCode::ItemGround), 0);

    const std::string golden = fixturePath("server/chest_sequence.log");
    // With the variable set, the log replaces the golden file and the comparison below reads back
    // what was just written, so the change in the file has to be looked over by hand. The
    // temporary stream closes at the end of this statement, before the file is read.
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << log.str();
    EXPECT_EQ(log.str(), readWholeFile(golden));
}

TEST_F(ChestTest, OpenTimeComesFromTheDataOrTheLevelsAndNeverDropsBelowTheLeast) {
    const GameRules& rules = gGame->rules();
    // The last case expects the least time, which would not differ from the 0 of an instant chest
    // if the rules set it to 0.
    ASSERT_GT(rules.minChestOpenTime, 0.0f);
    Chest* plain = place("ChestBase", false);
    Chest* ironbound = place("ChestIronbound", false);
    struct Case {
        int32_t chestLevel, heroLevel;
        float expected;
    };
    const float base = rules.baseChestOpenTime, up = rules.chestOpenTimeIncreasePerLevel;
    // Chest level minus hero level scales the increase: 5 against 5 gives the base, 8 against 5
    // adds three increases, and 1 against 100, 99 levels below, stops at the least time.
    const Case cases[] = {
        {5, 5, base},
        {8, 5, base + 3.0f * up},
        {1, 100, rules.minChestOpenTime},
    };
    for (const Case& c : cases) {
        Opener* hero = makeHero(c.heroLevel);
        ironbound->setLevelCapped(c.chestLevel);
        EXPECT_FLOAT_EQ(ironbound->getOpenTime(hero), c.expected) << c.chestLevel << " against " << c.heroLevel;
        // The plain chest stays at 0 for each pair of levels: neither the increase nor the least
        // time applies to it.
        EXPECT_EQ(plain->getOpenTime(hero), 0.0f);
    }
    // OpenTime 0 opens at the start of the use.
    hero_->target = plain;
    plain->startUse(hero_);
    EXPECT_FALSE(plain->closed());
}

// Thirty rounds each smash one wicker and open another, and count the rounds in which a text told
// of broken loot.
TEST_F(ChestTest, ASmashedWickerBreaksItsLootByChanceAndAnOpenedOneNever) {
    int32_t brokenSmashed = 0, brokenOpened = 0;
    for (int32_t round = 0; round < 30; ++round) {
        Chest* smashed = place("ChestWicker");
        ASSERT_GE(smashed->maxHealth(), 2);
        // Takes exactly the health that is left; onAttackedBy then tells the chest who struck it.
        // The chest is checked after both calls, which together make up one fatal blow.
        smashed->takeDamage(smashed->health(), hero_, false, false, false, false, false, false);
        smashed->onAttackedBy(hero_);
        EXPECT_TRUE(smashed->broken());
        EXPECT_FALSE(smashed->closed());
        EXPECT_FALSE(smashed->solid());
        brokenSmashed += saw(*seen_, "$$ItemInChestBroken$$");
        // Without this clear, the smashed chest's text would be counted against the opened one.
        seen_->texts().clear();
        Chest* opened = place("ChestWicker");
        opened->use(hero_);
        EXPECT_FALSE(opened->closed());
        // A shorter piece than the one above, so a differently worded message with the same ending
        // would count too.
        brokenOpened += saw(*seen_, "InChestBroken");
        seen_->texts().clear();
        // The chest leaves the entity table before it is deleted, so the table holds no pointer to
        // a freed entity, and the next round starts with the spot cleared of both.
        gGame->removeEntity(smashed);
        delete smashed;
        gGame->removeEntity(opened);
        delete opened;
    }
    // At least one round with broken loot and at least one without show a roll rather than a fixed
    // result. The fixed seed makes the count repeat from run to run.
    EXPECT_GT(brokenSmashed, 0);
    EXPECT_LT(brokenSmashed, 30);
    EXPECT_EQ(brokenOpened, 0);
}

TEST_F(ChestTest, ASingleKindChestWhoseRollFailsStaysClosedAndKeepsTheKey) {
    Chest* chest = place("ChestAlmsBoxEmpty", false);
    chest->setRequiresKey("KeyBasic");
    giveKey(0);
    // A failed roll must change nothing, so each attempt finds the same closed chest and the same
    // key as the one before it.
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
        chest->use(hero_);
        // Gives the game a step in which it could take the chest away, so that the getEntity check
        // below means something.
        gGame->update(kTick);
        EXPECT_TRUE(chest->closed());
        EXPECT_EQ(keys(), 1);
        EXPECT_EQ(gGame->getEntity(chest->entityNumber()), chest) << "a closed chest is not faded away";
    }
    EXPECT_EQ(countType(EntityTypeCode::ItemGround), 0);

    // The alms box of the data holds money and nothing else.
    Chest* alms = place("ChestAlmsBox", false);
    alms->use(hero_);
    EXPECT_FALSE(alms->closed());
    // Nothing lay on the ground before this chest was opened, so each item found here came out of
    // the alms box.
    const std::vector<ItemGround*> dropped = groundItems();
    ASSERT_FALSE(dropped.empty());
    for (ItemGround* ground : dropped) EXPECT_EQ(ground->item()->entryType(), EntryTypeMoney);
}

// The loot roll reads the chest as its entry and its level make it: the
// fixture's tables hold no magic, so the roll's own tests show the guarantee
// at work.
TEST_F(ChestTest, TheLootRollReadsTheChestsKeysAndLevel) {
    Chest* chest = place("ChestIronbound", false);
    // Differs from the level 1 that place() gives, so the 7 read back below must come from this
    // call.
    chest->setLevelCapped(7);
    const ChestLoot loot = chest->lootView();
    EXPECT_EQ(loot.atLeastOneOrAboveRarity, ItemRarity::Uncommon);
    EXPECT_EQ(loot.level, 7);
    EXPECT_EQ(loot.itemChance, 1.0f);
    EXPECT_EQ(loot.minItems, 1);
    EXPECT_EQ(loot.maxItems, 2);
    EXPECT_FALSE(loot.hasTrap);
    // Another entry reads 0 here, so the ironbound's value is its own and not one shared by all
    // chests.
    EXPECT_EQ(place("ChestWicker", false)->lootView().atLeastOneOrAboveRarity, 0);
}

TEST_F(ChestTest, TheCofferTakesTheItemBesideItAndDropsItWhenOpened) {
    Chest* coffer = place("ChestStoneCoffer", false);
    ASSERT_GT(coffer->collectDist(), 0.0f);
    WorldPosition near = coffer->position(), far = coffer->position();
    // One item lies 8 units inside the reach and the other 64 beyond it: with a reach of 100, at
    // 92 and 164.
    near.x += coffer->collectDist() - 8.0f;
    far.y += coffer->collectDist() + 64.0f;
    ItemGround* inside = ItemGround::spawnDropped(near, false, makeItem("ItemFixtureKey"), true, false, false);
    ItemGround* outside = ItemGround::spawnDropped(far, false, makeItem("ItemFixtureKey"), true, false, false);
    ASSERT_TRUE(inside && outside);
    // Measured again from where the items really ended up, since the rest of the test holds only
    // if one is within reach and the other is not.
    ASSERT_LE(vec2Length(coffer->position().offsetTo(inside->position())), coffer->collectDist());
    ASSERT_GT(vec2Length(coffer->position().offsetTo(outside->position())), coffer->collectDist());
    coffer->collectNearbyItems();
    ASSERT_EQ(coffer->contents().size(), 1u);
    // The collected item has left the ground and now belongs to the coffer; the one still counted
    // is the far one.
    EXPECT_EQ(countType(EntityTypeCode::ItemGround), 1);
    // Only items count; a null item or a far one is not taken.
    EXPECT_FALSE(coffer->collectItemInRange(nullptr, near));

    coffer->use(hero_);
    EXPECT_FALSE(coffer->closed());
    EXPECT_TRUE(coffer->contents().empty());
    int32_t keysOnGround = 0;
    // Counts keys by name, so other loot from the coffer does not disturb the total: one key given
    // back and one that stayed out of reach.
    for (ItemGround* ground : groundItems()) keysOnGround += ground->item()->entryName() == "ItemFixtureKey";
    EXPECT_EQ(keysOnGround, 2);
}

TEST_F(ChestTest, ADestroyedNamedChestIsAnnouncedUnlessOnlyChatIsSent) {
    // A second hero with its own connection shows that the announcement reaches more than the one
    // who struck.
    Opener* other = makeHero(3);
    ServerConnection& otherSeen = world_.server().connect(other);
    for (bool onlyChat : {false, true}) {
        gGameData->sendOnlyChatMessages = onlyChat;
        Chest* named = place("ChestWicker");
        named->setDisplayName("$$ChestIronbound$$");
        // Takes the same blow without a name of its own. An announcement for it would push the
        // count past 2.
        Chest* plain = place("ChestWicker");
        for (Chest* chest : {named, plain}) {
            chest->takeDamage(chest->health(), hero_, false, false, false, false, false, false);
            chest->onAttackedBy(hero_);
        }
        int32_t announced = 0;
        for (const ServerConnection* connection : {seen_, &otherSeen})
            for (const std::string& text : connection->texts())
                if (text.find("NamedChestDestroyed") != std::string::npos) {
                    ++announced;
                    // rfind from position 0 can match only at the start, so this tests how the
                    // text begins.
                    EXPECT_EQ(text.rfind("msg 3 ", 0), 0u) << text;
                    EXPECT_NE(text.find("$$ChestIronbound$$"), std::string::npos) << text;
                }
        // One named chest heard on two connections makes 2; with only chat sent, nobody hears of
        // it.
        EXPECT_EQ(announced, onlyChat ? 0 : 2);
        seen_->texts().clear();
        otherSeen.texts().clear();
    }
    // Put back by hand. The checks above are EXPECTs, which do not leave the test, so this line is
    // reached even when one fails.
    gGameData->sendOnlyChatMessages = false;
}

TEST_F(ChestTest, ANegativeReputationChangeShowsAsANegativeAmount) {
    // Starting at 100 leaves room for the loss to show as a smaller number.
    hero_->stats().set(CharacterStat::ReputationPoints, 100);
    Chest* shrine = place("ChestDefiledShrine", false);
    shrine->use(hero_);
    EXPECT_LT(hero_->stats().get(CharacterStat::ReputationPoints), 100);
    const std::string prefix = "dmg " + std::to_string(hero_->entityNumber()) + " -";
    EXPECT_TRUE(saw(*seen_, prefix)) << "no " << prefix;
    EXPECT_TRUE(saw(*seen_, "$$rp$$"));
    // Catches a plus sign printed in front of an amount that already has its minus, as in "+-5".
    EXPECT_FALSE(saw(*seen_, "+-"));
}

// The level's mark is set when a chest both reports to quests and marks its level. The second half
// leaves out the report and expects no mark.
TEST_F(ChestTest, QuestAndRewardChestsReportTheirOpening) {
    Chest* reward = place("ChestBonusNormal", false);
    reward->setNotifyQuests(true);
    reward->setMarksLevelChest(true);
    const int32_t level = reward->position().level;
    gGame->spawner().resetBonusChests(gWorld->getLevelCount());
    EXPECT_FALSE(gGame->spawner().isBonusChestOpened(level));
    reward->use(hero_);
    EXPECT_TRUE(gGame->spawner().isBonusChestOpened(level));

    // Without the report the level's mark stays.
    gGame->spawner().resetBonusChests(gWorld->getLevelCount());
    Chest* quiet = place("ChestBonusNormal", false);
    quiet->setMarksLevelChest(true);
    quiet->use(hero_);
    EXPECT_FALSE(gGame->spawner().isBonusChestOpened(level));
}

TEST_F(ChestTest, PickingALockEitherOpensTheChestOrLeavesItLocked) {
    Chest* stuck = place("ChestBase", false);
    stuck->setRequiresKey("KeyBasic");
    hero_->stats().set(CharacterStat::LockPicking, 0);  // no skill, no chance
    stuck->pickLock(hero_);
    EXPECT_TRUE(saw(*seen_, "msg 2 \"$$LockPickFailed$$\" 1"));
    EXPECT_TRUE(stuck->closed());
    EXPECT_EQ(stuck->requiresKey(), "KeyBasic");
    // The failure text just checked would otherwise be taken for one from the first attempt of the
    // loop below.
    seen_->texts().clear();

    Chest* chest = place("ChestBase", false);
    chest->setRequiresKey("KeyBasic");
    hero_->stats().set(CharacterStat::LockPicking, 30);
    // With no chance at all the loop would use up its sixty attempts and the last check would fail
    // for a reason that has nothing to do with the chest.
    ASSERT_GT(gGameData->lockPickChance(chest->position().level, 30), 0.0f);
    for (int32_t attempt = 0; attempt < 60 && chest->closed(); ++attempt) {
        chest->pickLock(hero_);
        const bool picked = saw(*seen_, "msg 2 \"$$LockPicked$$\" 1");
        // The success text, the missing failure text, the open lid and the emptied key must agree
        // after each attempt, so a half-finished pick shows at once.
        EXPECT_EQ(picked, !saw(*seen_, "LockPickFailed")) << attempt;
        EXPECT_EQ(picked, !chest->closed()) << attempt;
        EXPECT_EQ(picked, chest->requiresKey().empty()) << attempt;
        seen_->texts().clear();
    }
    EXPECT_FALSE(chest->closed());
}

TEST_F(ChestTest, AnotherKeyIsNamedInTheMessage) {
    Chest* chest = place("ChestBase", false);
    chest->setRequiresKey("CryptKey");
    // The refusal comes at the start of the use, so no update is needed before the message is
    // there.
    chest->startUse(hero_);
    EXPECT_TRUE(saw(*seen_, "msg 2 \"$$RequiresKeyXChest~<$$CryptKey$$@@>~$$\" 1"));
    EXPECT_TRUE(chest->closed());
}

// ---- The saved record ----

TEST_F(ChestTest, ASavedChestComesBackClosedWithItsItemsKeyAndName) {
    // Local chests that never join the game: saving and loading need only the chest and the
    // stream.
    Chest chest(gDatabase->findEntry("ChestWicker"), spot_, 0, 1);
    chest.addItem(makeItem("ItemFixtureKey"));
    chest.addItem(makeItem("ItemFixtureKey"));
    chest.setRequiresKey("KeyBasic");
    chest.setDisplayName("$$DeadBodyName~<Ada>~$$");
    ASSERT_TRUE(chest.isSavedWithWorld());
    BitStream stream;
    chest.save(stream);
    // Writing leaves the stream at its end; load has to read from the start.
    stream.rewind();
    Chest copy(gDatabase->findEntry("ChestWicker"), spot_, 0, 1);
    ASSERT_TRUE(copy.load(103, stream));
    ASSERT_EQ(copy.contents().size(), 2u);
    // Looks at the second item, so a list cut short or filled after the first would show.
    EXPECT_EQ(copy.contents()[1]->entryName(), "ItemFixtureKey");
    EXPECT_EQ(copy.requiresKey(), "KeyBasic");
    EXPECT_EQ(copy.displayName(), "$$DeadBodyName~<Ada>~$$");
    EXPECT_TRUE(copy.closed());
    EXPECT_EQ(copy.chanceToStartBroken(), 0.0f);
}

TEST_F(ChestTest, ABadSavedRecordFailsTheStreamAndLeavesTheChestAsItWas) {
    struct Case {
        const char* what;
        int32_t count;
        int32_t itemsWritten;
        bool strings;
    };
    // A count of -2 marks the case where nothing is written, while -1 really goes into the stream.
    // Three items counted with one written makes load fail partway through the list.
    const Case cases[] = {
        {"more items than a chest holds", Chest::kMaxStoredItems + 1, 0, true},
        {"a negative count", -1, 0, true},
        {"fewer items than counted", 3, 1, true},
        {"no key and no name", 1, 1, false},
        {"nothing at all", -2, 0, false},
    };
    for (const Case& c : cases) {
        BitStream stream;
        if (c.count != -2) stream.writeInt(32, c.count);
        for (int32_t i = 0; i < c.itemsWritten; ++i) {
            Item* item = makeItem("ItemFixtureKey");
            item->write(stream, true);
            delete item;
        }
        if (c.strings && c.itemsWritten == c.count) {
            stream.writeString("KeyBasic");
            stream.writeString("Name");
        }
        stream.rewind();
        // The chest starts with an item, a key and a name, and all three must outlast the failed
        // load. Whatever load has read before the failure may therefore not show in the chest.
        Chest chest(gDatabase->findEntry("ChestWicker"), spot_, 0, 1);
        chest.addItem(makeItem("ItemFixtureKey"));
        chest.setRequiresKey("Old");
        chest.setDisplayName("Kept");
        EXPECT_FALSE(chest.load(103, stream)) << c.what;
        EXPECT_TRUE(stream.hasFailed()) << c.what;
        EXPECT_EQ(chest.contents().size(), 1u) << c.what;
        EXPECT_EQ(chest.requiresKey(), "Old") << c.what;
        EXPECT_EQ(chest.displayName(), "Kept") << c.what;
    }
}

TEST_F(ChestTest, ANonFiniteOpenTimeReadsAsZero) {
    Chest* chest = place("ChestNanLock", false);
    // NaN compares false with any number, so a timer measured against it could not be relied on to
    // end. Read as 0, the time lets the chest open at the start of the use.
    EXPECT_EQ(chest->openTime(), 0.0f);
    chest->startUse(hero_);
    EXPECT_FALSE(chest->closed());
}

// ---- The story's chests ----

TEST_F(ChestTest, OnlyATownPersonLeavesABodyOrGivesAGift) {
    auto* monster = new Actor();
    monster->storePosition(spot_);
    monster->setupFromMonsterEntry(MonsterWorld::type("MonsterFixtureBrute"), 3, false);
    ASSERT_GE(gGame->addEntity(monster, 0, false), 0);
    // One actor serves both halves: refused while the flag is off, accepted once it is on, with
    // nothing else changed in between.
    monster->setNpc(false);
    const int32_t chestsBefore = countType(EntityTypeCode::Chest);  // the level's reward chest
    EXPECT_EQ(Chest::setupDeadBody(monster, spot_, true), nullptr);
    EXPECT_EQ(Chest::setupPersonalGift(monster, spot_), nullptr);
    EXPECT_EQ(Chest::setupDeadBody(nullptr, spot_, true), nullptr);
    // The refusals must also leave no chest behind in the game, beyond returning null.
    EXPECT_EQ(countType(EntityTypeCode::Chest), chestsBefore);

    monster->setNpc(true);
    Chest* body = Chest::setupDeadBody(monster, spot_, true);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->entryName(), monster->isMale() ? "ChestDeadBodyUniqueMale" : "ChestDeadBodyUniqueFemale");
    EXPECT_EQ(body->displayName().rfind("$$DeadBodyName", 0), 0u);
    EXPECT_EQ(body->facing(), monster->facing());
    Chest* gift = Chest::setupPersonalGift(monster, spot_);
    ASSERT_NE(gift, nullptr);
    // The gift takes its level from the giver and has a fixed facing, while the body above takes
    // over the facing of the person.
    EXPECT_EQ(gift->chestLevel(), monster->getStat(CharacterStat::Level));
    EXPECT_EQ(gift->facing(), 3);
    EXPECT_EQ(gift->displayName().rfind("$$PersonalGiftChestName", 0), 0u);
}

TEST_F(ChestTest, ABodyOnALevelNotLoadedLiesExactlyWhereAsked) {
    // A level the world does not hold is loaded nowhere.
    const int32_t unloaded = gWorld->getLevelCount();
    ASSERT_FALSE(gWorld->isLevelLoaded(unloaded));
    auto* person = new Actor();
    person->storePosition(spot_);
    person->setupFromMonsterEntry(MonsterWorld::type("MonsterFixtureVillager"), 3, false);
    ASSERT_GE(gGame->addEntity(person, 0, false), 0);
    person->setNpc(true);
    // Fractions of a quarter are exact in a float, so the equal checks below are fair and a
    // position moved to a whole number or a tile would show.
    const WorldPosition asked{unloaded, 123.25f, 321.75f, true};
    Chest* body = Chest::setupDeadBody(person, asked, true);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->position().level, unloaded);
    EXPECT_EQ(body->position().x, asked.x);
    EXPECT_EQ(body->position().y, asked.y);
}

TEST_F(ChestTest, AStatueIsAlwaysOfLevelOneAndANamedChestNeedsItsEntry) {
    Opener* veteran = makeHero(40);
    Chest* statue = Chest::setupPlayerStatue(veteran, spot_);
    ASSERT_NE(statue, nullptr);
    // The hero is level 40, so a level taken from it would show here.
    EXPECT_EQ(statue->chestLevel(), 1);
    EXPECT_EQ(statue->facing(), 3);
    EXPECT_EQ(Chest::setupPlayerStatue(nullptr, spot_), nullptr);

    EXPECT_EQ(Chest::setupNamedChest("ChestNoSuchEntry", "FallenHeroChestName", "Ada", 4, spot_), nullptr);
    // A level far above the limit must come out as the game's highest and not fail the call.
    Chest* named = Chest::setupNamedChest("ChestFallenHero", "FallenHeroChestName", "Ada", 100000, spot_);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->chestLevel(), gGameData->maxLevel);
    EXPECT_EQ(named->displayName(), "$$FallenHeroChestName~<Ada@@>~$$");
}

TEST_F(ChestTest, ADeadTownPersonIsReplacedByItsBody) {
    auto* person = new Actor();
    person->storePosition(spot_);
    person->setOrigin(spot_);
    person->setupFromMonsterEntry(MonsterWorld::type("MonsterFixtureVillager"), 3, false);
    ASSERT_GE(gGame->addEntity(person, 0, false), 0);
    // The two conditions this case rests on: a town person, and one without a covenant.
    ASSERT_TRUE(person->npc());
    ASSERT_EQ(person->getCovenant(), nullptr);
    const int32_t number = person->entityNumber();
    const int32_t chestsBefore = countType(EntityTypeCode::Chest);
    person->takeDamage(person->health() + 10, hero_, false, false, false, false, false, false);
    // Waits up to 400 ticks, 20 seconds, for the slot to stop holding this person. The pointer is
    // only compared and not followed, as the person may be deleted by then.
    for (int32_t tick = 0; tick < 400 && gGame->getEntity(number) == person; ++tick) gGame->update(kTick);
    EXPECT_NE(gGame->getEntity(number), person) << "the person stays";
    // Exactly one chest more than before: the body, made once.
    ASSERT_EQ(countType(EntityTypeCode::Chest), chestsBefore + 1);
}

}  // namespace
