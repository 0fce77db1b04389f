// The hero's items on the hero fixture: picking up (gold, soul stones,
// powerups, keys, picked-up gems), the reach of a pick-up, the powerup
// slots, item timers, hunger, stamina, the weapon sets, thrown damage,
// filling at a well, the soul stone a death leaves and a new hero's starting
// goods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EnumNames.h"
#include "server/HeroWorld.h"
#include "server/Player.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryLayout.h"
#include "worldgen/SpawnSystem.h"

namespace {
namespace Group = InventoryGroupIndex;

// Drives the item methods of a hero through small tables and checks the slots, stats, ground
// items, texts and sounds they leave behind. Items come from this helper, which gives null for an
// unknown entry name, and reach the hero through a slot or as a ground item named by its entity
// number. The fixture's world, hero and first bag are shared by the rows of a table, so rows reset
// the stats, slots or ground items they depend on. Texts and sounds pile up in the capturing
// server and are emptied before a step whose output is checked.
Item* makeItem(const std::string& entryName, int32_t stack = 1) {
    if (!gDatabase->findEntry(entryName)) return nullptr;
    Item* item = newFixtureItem(entryName.c_str());
    item->stackCount = stack;
    return item;
}

// googletest builds a new fixture object for each test, so the world, the hero and its bag start
// afresh there, but not between the rows of a table inside one test.
class HeroItemsTest : public ::testing::Test {
protected:
    HeroItemsTest() : hero_(world_.addHero(HeroTiles::at(4, 4))) {
        // The bag in Main 0 is what gives the hero the Bag1 slots that the tests fill and read.
        hero_->inventory()->addItem(makeItem("Bag1"), Group::Main, 0, 0);
    }

    // Swapping empties the connection's queue, so a call returns only what was sent since the call
    // before; calls that ignore the result just discard earlier texts.
    std::vector<std::string> takeTexts() {
        std::vector<std::string>& queued = world_.server().findConnection(hero_)->texts();
        std::vector<std::string> out;
        out.swap(queued);
        return out;
    }
    // Counts the texts that contain the part, not its occurrences: a text holding it twice adds 1.
    static int32_t countWith(const std::vector<std::string>& texts, const std::string& part) {
        int32_t n = 0;
        for (const std::string& text : texts) n += text.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // An item on the ground at the position; its entity number.
    static int32_t drop(const std::string& entryName, const WorldPosition& where, int32_t stack = 1) {
        Item* item = makeItem(entryName, stack);
        ItemGround* ground = ItemGround::spawnDropped(where, false, item, true, false, false);
        if (!ground) {
            // Without a ground item nothing has taken the item over, so it is freed here, and -1
            // tells the caller that the drop failed.
            delete item;
            return -1;
        }
        // Right where it was asked, so the reach is measured from there.
        ground->setPosition(where);
        return ground->entityNumber();
    }
    // Gives "-" for an empty slot, so that a whole row of slots can be compared as strings.
    std::string powerupName(int32_t i) const {
        const ItemBase* item = hero_->getItem(Group::Main, InventoryLayout::powerupSlot(i));
        return item && item->getEntry() ? item->getEntry()->name : "-";
    }

    // Must stay declared before hero_: members are initialised in the order of declaration, and
    // hero_ is made by calling world_.
    HeroWorld world_;
    Player* hero_;
};

TEST_F(HeroItemsTest, PickingUpGoldStonesAndGoods) {
    StatArray& s = hero_->stats();
    const WorldPosition near = HeroTiles::at(4, 4);
    struct Case {
        const char* name;
        const char* entry;
        int32_t stack;
        int32_t money, debt;
        int32_t wantMoney, wantDebt, wantGold, wantGems;
        int32_t group, slot;  // where the item lands; -1 when it leaves no item
    };
    // Starting at the maximum shows two separate rules: the 40 gold leave the money where it is,
    // yet GoldFound still rises by 40.
    const int32_t maxMoney = gGameData->maxMoney;
    for (const Case& c :
         {Case{"gold", "Money", 40, 10, 0, 50, 0, 40, 0, -1, -1},
          Case{"gold at MaxMoney", "Money", 40, maxMoney, 0, maxMoney, 0, 40, 0, -1, -1},
          Case{"a stone larger than the debt", "ObjectSoulStone", 25, 0, 10, 0, 0, 0, 0, -1, -1},
          Case{"a stone smaller than the debt", "ObjectSoulStone", 4, 0, 10, 0, 6, 0, 0, -1, -1},
          Case{"a potion goes to the first powerup slot", "MarketPotionHealth", 1, 0, 0, 0, 0, 0, 0, Group::Main, 4},
          Case{"a key goes to the key range", "KeyFixture", 1, 0, 0, 0, 0, 0, 0, Group::Main, 7},
          Case{"amber is used at once", "Gem", 1, 0, 0, 0, 0, 0, 1, -1, -1},
          Case{"a plain item goes into the bag", "ShieldFixture", 1, 0, 0, 0, 0, 0, 0, Group::Bag1, 0}}) {
        SCOPED_TRACE(c.name);
        s.set(CharacterStat::Money, c.money);
        s.set(CharacterStat::XpDebt, c.debt);
        // The counters go back to zero for each row, so the wanted numbers are those of a single
        // pick-up and not running totals.
        hero_->funStats().set(CharacterFunStat::GoldFound, 0);
        hero_->funStats().set(CharacterFunStat::GemsFound, 0);
        const int32_t number = drop(c.entry, near, c.stack);
        ASSERT_GE(number, 0);
        // The stone is linked to the class entry of this hero, the same link that dropSoulStone
        // makes in the death test below.
        if (std::string(c.entry) == "ObjectSoulStone")
            static_cast<ItemGround*>(gGame->getEntity(number))->item()->linkedMonster =
                hero_->characterClass()->getEntry();
        hero_->pickUpEntity(number);
        EXPECT_EQ(gGame->getEntity(number), nullptr);
        EXPECT_EQ(s.get(CharacterStat::Money), c.wantMoney);
        // A stone pays off its stack count and stops at zero: 10 - 25 gives 0, while 10 - 4 leaves
        // 6.
        EXPECT_EQ(s.get(CharacterStat::XpDebt), c.wantDebt);
        EXPECT_EQ(hero_->funStats().get(CharacterFunStat::GoldFound), c.wantGold);
        EXPECT_EQ(hero_->funStats().get(CharacterFunStat::GemsFound), c.wantGems);
        // Placed items stay for the later rows. The shield still finds Bag1 slot 0 free because
        // the potion and the key before it went to Main slots.
        if (c.group >= 0) {
            ItemBase* placed = hero_->getItem(c.group, c.slot);
            ASSERT_NE(placed, nullptr);
            EXPECT_EQ(placed->getEntry()->name, c.entry);
        }
        // The temporary slot must be empty again after every row, whether the goods were used up
        // or stored.
        EXPECT_EQ(hero_->getItem(Group::Main, gGameData->inventoryTempSlot), nullptr);
    }
}

// A ground item is taken only from the hero's level, within two grid cells
// edge to edge, and only when it is shown to nobody else.
TEST_F(HeroItemsTest, APickUpNeedsTheItemWithinReach) {
    Player* other = world_.addHero(HeroTiles::at(9, 9));
    struct Case {
        const char* name;
        WorldPosition where;
        Player* viewer;
        bool taken;
    };
    // Distances start from the hero's own position. The two rows about a viewer drop the gold
    // exactly there, so that only the viewer can decide them.
    const WorldPosition at = hero_->position();
    for (const Case& c :
         {Case{"beside", WorldPosition{at.level, at.x + 40.0f, at.y, true}, nullptr, true},
          Case{"three cells off", WorldPosition{at.level, at.x + 120.0f, at.y, true}, nullptr, false},
          Case{"on the town", WorldPosition{HeroTiles::kTown, at.x, at.y, true}, nullptr, false},
          Case{"shown to the hero", at, hero_, true}, Case{"shown to another hero", at, other, false}}) {
        SCOPED_TRACE(c.name);
        hero_->stats().set(CharacterStat::Money, 0);
        const int32_t number = drop("Money", c.where, 7);
        ASSERT_GE(number, 0);
        auto* ground = static_cast<ItemGround*>(gGame->getEntity(number));
        if (c.viewer) ground->setExclusiveViewer(c.viewer);
        hero_->pickUpEntity(number);
        EXPECT_EQ(hero_->stats().get(CharacterStat::Money), c.taken ? 7 : 0);
        EXPECT_EQ(gGame->getEntity(number) == nullptr, c.taken);
        // Gold that was refused is still in the world and is removed before the next row drops its
        // own.
        if (!c.taken) gGame->deleteEntity(ground, true);
    }
    // Out of the table and dead heroes take nothing.
    hero_->pickUpEntity(-1);
    // Entity numbers run from 0 to kEntitySlots - 1, so this call and the one before it try the
    // first number outside at either end.
    hero_->pickUpEntity(Game::kEntitySlots);
}

TEST_F(HeroItemsTest, NearbyGoldIsCollectedByALoneHero) {
    const WorldPosition at = hero_->position();
    // The piles lie 50 and 110 away and hold different amounts, so a sum of 5 tells which was
    // taken; both would give 14.
    const int32_t close = drop("Money", WorldPosition{at.level, at.x + 50.0f, at.y, true}, 5);
    const int32_t far = drop("Money", WorldPosition{at.level, at.x, at.y + 110.0f, true}, 9);
    hero_->stats().set(CharacterStat::Money, 0);
    world_.server().sounds.clear();
    hero_->collectNearbyGold();
    EXPECT_EQ(hero_->stats().get(CharacterStat::Money), 5);
    EXPECT_EQ(gGame->getEntity(close), nullptr);
    EXPECT_NE(gGame->getEntity(far), nullptr);
}

TEST_F(HeroItemsTest, PowerupSlotsCompactAndShift) {
    struct Case {
        const char* name;
        std::vector<const char*> start;  // per powerup slot; "" for empty
        int32_t op;                      // 0 compact, 1 down, 2 up
        std::vector<std::string> want;
    };
    const char* a = "MarketPotionHealth";
    const char* b = "MarketPotionMana";
    const char* c = "MarketBread";
    // Down moves each item one slot lower and the lowest to the end: a, b, c becomes b, c, a; up
    // is the reverse. A gap is closed as well: a, empty, c turned down is empty, c, a, and ends as
    // c, a, empty.
    for (const Case& k :
         {Case{"1, 2 -> 0, 1", {"", a, b}, 0, {a, b, "-"}}, Case{"0, 2 -> 0, 1", {a, "", b}, 0, {a, b, "-"}},
          Case{"2 -> 0", {"", "", b}, 0, {b, "-", "-"}}, Case{"down: 1 to 0, 2 to 1, 0 to 2", {a, b, c}, 1, {b, c, a}},
          Case{"up: 0 to 1, 1 to 2, 2 to 0", {a, b, c}, 2, {c, a, b}},
          Case{"down with a gap compacts", {a, "", c}, 1, {c, a, "-"}}}) {
        SCOPED_TRACE(k.name);
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t slot = InventoryLayout::powerupSlot(i);
            if (ItemBase* old = hero_->getItem(Group::Main, slot)) {
                // The slot is cleared before the item is deleted, so the inventory is not left
                // with a pointer to a freed item.
                hero_->inventory()->clearSlot(slot, Group::Main);
                delete old;
            }
            // Tests the first character of the name: an empty string leaves the slot empty and
            // makes no item.
            if (*k.start[size_t(i)]) hero_->inventory()->putItem(Group::Main, slot, makeItem(k.start[size_t(i)]));
        }
        if (k.op == 0) hero_->compactPowerups();
        if (k.op == 1) hero_->shiftPowerupsDown();
        if (k.op == 2) hero_->shiftPowerupsUp();
        EXPECT_EQ((std::vector<std::string>{powerupName(0), powerupName(1), powerupName(2)}), k.want);
    }
}

TEST_F(HeroItemsTest, ItemTimersSendTheirStartInTenths) {
    takeTexts();
    EXPECT_TRUE(hero_->isItemTimerIndexReady(ItemTimer::HealthPotion));
    hero_->startItemTimerIndex(ItemTimer::HealthPotion, 2.5f);
    // None and Count name no real timer: starting them must send no text, so the list below holds
    // the health potion's alone.
    hero_->startItemTimerIndex(ItemTimer::None, 3.0f);
    hero_->startItemTimerIndex(ItemTimer::Count, 3.0f);
    EXPECT_EQ(takeTexts(), (std::vector<std::string>{"itemTimer 1 2.5"}));
    EXPECT_FALSE(hero_->isItemTimerIndexReady(ItemTimer::HealthPotion));
    EXPECT_TRUE(hero_->isItemTimerIndexReady(ItemTimer::None));
    // Ticking by the full 2.5 s it was started with brings the timer to its end, and the potion is
    // ready again.
    hero_->itemTimers()[ItemTimer::HealthPotion].tick(2.5f);
    EXPECT_TRUE(hero_->isItemTimerIndexReady(ItemTimer::HealthPotion));
}

TEST_F(HeroItemsTest, HungerStartsStarvingOnceAndRenewsItQuietly) {
    StatArray& s = hero_->stats();
    // One below the maximum, so a single one-second update is enough to reach starvation once the
    // flag is set.
    s.set(CharacterStat::Hunger, gGameData->maxHunger - 1);
    hero_->updateHunger(1.0f);
    EXPECT_EQ(s.get(CharacterStat::Hunger), gGameData->maxHunger - 1) << "no Hunger challenge, no hunger";
    hero_->setFlag(PlayerFlag::Hunger, true);
    takeTexts();
    hero_->updateHunger(1.0f);
    EXPECT_EQ(s.get(CharacterStat::Hunger), gGameData->maxHunger);
    EXPECT_NE(hero_->findStatusEffectByName("StatusEffectStarving"), nullptr);
    EXPECT_EQ(countWith(takeTexts(), "$$PlayerStarving$$"), 1);
    // Hunger is already at its maximum here. The effect must still be present after this update,
    // but the message may not be sent a second time.
    hero_->updateHunger(1.0f);
    EXPECT_EQ(countWith(takeTexts(), "$$PlayerStarving$$"), 0);
    EXPECT_NE(hero_->findStatusEffectByName("StatusEffectStarving"), nullptr);
}

TEST_F(HeroItemsTest, StaminaRestsDuringThePauseAfterACost) {
    // The rule lives in the global game data, so its old value is put back at the end. The checks
    // in between are EXPECTs, which do not leave the test early and skip that.
    const bool saved = gGameData->useStamina;
    gGameData->useStamina = true;
    StatArray& s = hero_->stats();
    s.set(CharacterStat::MaxStamina, 100);
    s.set(CharacterStat::Stamina, 50);
    // Takes the stamina from 50 to 40 and also starts the pause that holds back the next update.
    hero_->changeStamina(-10.0f);
    EXPECT_EQ(s.get(CharacterStat::Stamina), 40);
    hero_->updateStamina(1.0f);
    EXPECT_EQ(s.get(CharacterStat::Stamina), 40) << "paused";
    // Runs the pause out by hand. The next second then restores 15, from 40 to 55.
    hero_->staminaPauseTimer().tick(1.5f);
    hero_->updateStamina(1.0f);
    EXPECT_EQ(s.get(CharacterStat::Stamina), 55);
    // Another 15 would make 110, so this second must stop at 100.
    s.set(CharacterStat::Stamina, 95);
    hero_->updateStamina(1.0f);
    EXPECT_EQ(s.get(CharacterStat::Stamina), 100) << "capped at the maximum";
    s.set(CharacterStat::Stamina, 0);
    hero_->changeStamina(0.0f);
    // An update of zero seconds restores nothing, so stamina is still 0 when the effect is looked
    // for.
    hero_->updateStamina(0.0f);
    EXPECT_NE(hero_->findStatusEffectByName("StatusEffectNoStamina"), nullptr);
    gGameData->useStamina = saved;
}

TEST_F(HeroItemsTest, ThrownDamageRoundsEachEndToTheNearest) {
    const DatabaseEntry* pot = gDatabase->findEntry("FirePot");
    ASSERT_NE(pot, nullptr);
    struct Case {
        int32_t level;
        float min, max;
    };
    for (const Case& c : {Case{1, 3.0f, 7.0f}, Case{4, 3.0f, 10.0f}}) {
        const DamageRange range = Player::thrownDamage(pot, c.level);
        // Exact comparison of floats holds here because both ends are rounded to whole numbers,
        // which a float of this size represents exactly.
        EXPECT_EQ(range.min, c.min) << c.level;
        EXPECT_EQ(range.max, c.max) << c.level;
        EXPECT_EQ(range.damageType, DamageType::Fire);
    }
}

TEST_F(HeroItemsTest, WeaponSetsSwapAndFilledBagsStay) {
    // The sword is in the primary hand and the shield in backup slot 1, the place of the secondary
    // hand. After the swap each must be in the matching slot of the other set: the sword in Backup
    // 0, the shield in the secondary hand.
    hero_->inventory()->putItem(Group::Equipment, EquipedLocation::HandPrimary, makeItem("SwordFixture"));
    hero_->inventory()->putItem(Group::Backup, 1, makeItem("ShieldFixture"));
    hero_->switchItemSet();
    EXPECT_EQ(hero_->getItem(Group::Equipment, EquipedLocation::HandPrimary), nullptr);
    ASSERT_NE(hero_->getItem(Group::Equipment, EquipedLocation::HandSecondary), nullptr);
    EXPECT_EQ(hero_->getItem(Group::Equipment, EquipedLocation::HandSecondary)->getEntry()->name, "ShieldFixture");
    ASSERT_NE(hero_->getItem(Group::Backup, 0), nullptr);
    EXPECT_EQ(hero_->getItem(Group::Backup, 0)->getEntry()->name, "SwordFixture");

    // The bag in Main 0 with a potion inside may not move.
    takeTexts();
    // The result is true when the move is refused, so an empty bag gives false.
    EXPECT_FALSE(hero_->refuseNonEmptyBagMove(Group::Main, 0));
    hero_->inventory()->addItem(makeItem("MarketPotionHealth"), Group::Bag1, 0, 0);
    EXPECT_TRUE(hero_->refuseNonEmptyBagMove(Group::Main, 0));
    EXPECT_EQ(countWith(takeTexts(), "$$BagNotEmpty$$"), 1);
}

TEST_F(HeroItemsTest, ADeathLeavesASoulStoneForThisHeroOnly) {
    hero_->setOrigin(hero_->position());
    // The stone gets half of the amount, rounded down: 31 / 2 = 15.
    hero_->dropSoulStone(31);
    ItemGround* stone = nullptr;
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* ground = dynamic_cast<ItemGround*>(slot.entity)) stone = ground;
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(stone->item(), nullptr);
    EXPECT_EQ(stone->item()->getEntry()->name, "ObjectSoulStone");
    EXPECT_EQ(stone->item()->stackCount, 15);
    EXPECT_EQ(stone->item()->linkedMonster, hero_->characterClass()->getEntry());
    EXPECT_EQ(stone->exclusiveViewer(), hero_);
    EXPECT_FALSE(stone->isSavedWithWorld());
    // Picked up, it lowers the debt by its count.
    hero_->stats().set(CharacterStat::XpDebt, 20);
    // Puts the stone at the hero's position, so that reach cannot decide the pick-up; the debt
    // then falls from 20 to 20 - 15 = 5.
    stone->storePosition(hero_->position());
    hero_->pickUpEntity(stone->entityNumber());
    EXPECT_EQ(hero_->stats().get(CharacterStat::XpDebt), 5);
}

// A flask held to a well comes back full: one flask of the stack is used up,
// the full one goes into the bags or, without room, to the hero's feet; the
// spring dries up. Nothing happens without a fill row, a fillable item or a
// standing target.
TEST_F(HeroItemsTest, FillingTurnsOneFlaskOfTheStackIntoTheRowsItem) {
    const WorldPosition at = hero_->position();
    // The target stands 64 away, near enough for the rows that expect a fill, so a refusal in the
    // other rows has its own cause.
    const WorldPosition beside{at.level, at.x + 64.0f, at.y, true};
    enum Target { Well, Spring, Rat, FadingWell, Nobody };
    // A row states what Bag1 slot 0 holds, what the flask is held to, and what must be left in the
    // bag, on the ground and of the target.
    struct Case {
        const char* name;
        const char* held;  // in Bag1 slot 0; "" for none
        int32_t stack;
        Target target;
        bool bagFull;  // Bag1's other slots hold shields
        std::vector<std::string> wantBag;
        int32_t wantOnGround;  // full flasks at the hero's feet
        bool wantGone;         // the target fades away
        bool wantFill;
    };
    const std::vector<std::string> untouched{"0:FlaskEmpty x2"};
    // clang-format off
    for (const Case& c : {
         // The used flask leaves the stack before the full one is placed. With two flasks, slot 0
         // keeps one and the full one takes slot 1; with a single flask, slot 0 is free again and
         // the full one lands there. With shields in the other slots and one flask left in slot 0,
         // the full one has to go to the ground.
         Case{"one of two flasks at the well", "FlaskEmpty", 2, Well, false,
              {"0:FlaskEmpty x1", "1:FlaskWater x1"}, 0, false, true},
         Case{"the last flask takes its own slot back", "FlaskEmpty", 1, Well, false,
              {"0:FlaskWater x1"}, 0, false, true},
         Case{"the spring dries up", "FlaskEmpty", 2, Spring, false,
              {"0:FlaskEmpty x1", "1:FlaskWater x1"}, 0, true, true},
         Case{"no room: the full flask waits at the feet", "FlaskEmpty", 2, Well, true,
              {"0:FlaskEmpty x1"}, 1, false, true},
         Case{"a rat has no fill row", "FlaskEmpty", 2, Rat, false, untouched, 0, false, false},
         Case{"a fading well is no target", "FlaskEmpty", 2, FadingWell, false, untouched, 0, true, false},
         Case{"no target", "FlaskEmpty", 2, Nobody, false, untouched, 0, false, false},
         Case{"bread cannot be filled", "MarketBread", 2, Well, false, {"0:MarketBread x2"}, 0, false, false},
         Case{"an empty slot", "", 0, Well, false, {}, 0, false, false}}) {
        // clang-format on
        SCOPED_TRACE(c.name);
        // The hero and its bag serve all rows, so every slot is emptied and its item deleted
        // before the row's own items go in.
        InventorySlotGroup* bag = hero_->inventory()->getGroup(Group::Bag1);
        ASSERT_NE(bag, nullptr);
        for (int32_t slot = 0; slot < bag->slotCount; ++slot)
            if (ItemBase* old = hero_->getItem(Group::Bag1, slot)) {
                hero_->inventory()->clearSlot(slot, Group::Bag1);
                delete old;
            }
        if (*c.held) hero_->inventory()->putItem(Group::Bag1, 0, makeItem(c.held, c.stack));
        if (c.bagFull)
            for (int32_t slot = 1; slot < bag->slotCount; ++slot)
                hero_->inventory()->putItem(Group::Bag1, slot, makeItem("ShieldFixture"));
        Entity* target = nullptr;
        if (c.target == Rat) target = HeroWorld::addMonster("FixtureRat", beside);
        if (c.target == Well || c.target == FadingWell)
            target = dynamic_cast<Entity*>(gSpawnSystem->spawnObject("ObjectFixtureWell", beside, false));
        if (c.target == Spring)
            target = dynamic_cast<Entity*>(gSpawnSystem->spawnObject("ObjectFixtureSpring", beside, false));
        if (c.target != Nobody) {
            ASSERT_NE(target, nullptr);
        }
        // A fade of one second leaves the target in the entity table but already being removed.
        // That is why this row wants both the target gone and no fill.
        if (c.target == FadingWell) Entity::fadeOutAndRemove(target, 1.0f);
        world_.server().sounds.clear();

        // Without a target the last number of the table is passed: it is within range, so the
        // refusal comes from there being no entity under it.
        hero_->fillObject(Group::Bag1, 0, target ? target->entityNumber() : Game::kEntitySlots - 1);

        // Shields are left out of the list, since they only take up room; the remaining items are
        // written as slot, name and count.
        std::vector<std::string> inBag;
        for (int32_t slot = 0; slot < bag->slotCount; ++slot)
            if (const ItemBase* item = hero_->getItem(Group::Bag1, slot);
                item && item->getEntry()->name != "ShieldFixture")
                inBag.push_back(std::to_string(slot) + ":" + item->getEntry()->name + " x" +
                                std::to_string(item->stackCount));
        EXPECT_EQ(inBag, c.wantBag);
        // Looks through the whole entity table for full flasks, so one placed on the ground as
        // well as in the bag would be noticed.
        std::vector<ItemGround*> onGround;
        for (const EntitySlot& slot : gGame->entityTable())
            if (auto* ground = dynamic_cast<ItemGround*>(slot.entity))
                if (ground->item() && ground->item()->getEntry()->name == "FlaskWater") onGround.push_back(ground);
        EXPECT_EQ(int32_t(onGround.size()), c.wantOnGround);
        // The drink sound tells a fill from a refusal.
        EXPECT_EQ(world_.server().sounds.size(), c.wantFill ? 1u : 0u);
        for (const CapturingServer::Sound& sound : world_.server().sounds) {
            EXPECT_EQ(sound.name, "Sounds/Items/drinkUse.wav");
            EXPECT_EQ(sound.source, hero_->entityNumber());
        }
        if (target) {
            EXPECT_EQ(target->isBeingRemoved(), c.wantGone);
        }
        // Full flasks and the target are removed at the end of the row; otherwise the next row
        // would count old flasks and have two targets in one place.
        for (ItemGround* ground : onGround) gGame->deleteEntity(ground, true);
        if (target) gGame->deleteEntity(target, true);
    }
}

// A new hero's goods: Bag1 in Main 0 first, then the rest inside it; the
// weapon by the first requirement the class has, unique with PrimaDonna;
// with Cursed every one of them, the bag and the weapon too, is marked.
TEST(HeroStartingGoods, TheClassListFillsTheFirstBag) {
    struct Case {
        const char* name;
        bool primaDonna;
        bool cursed;
        bool bowFirst;
        const char* weapon;
    };
    // An item's name and count, and whether the Cursed mark is on it.
    const auto describe = [](const ItemBase* item) {
        // The name, the count and the mark go into one string, so a single comparison of lists
        // covers the order, the amounts and the modifiers.
        std::string text = item->getEntry()->name + " x" + std::to_string(item->stackCount);
        for (const ItemModifier& modifier : item->modifiers)
            if (modifier.entry && modifier.entry->name == "ModifierIntelligenceCursed1") text += " cursed";
        return text;
    };
    for (const Case& c : {Case{"warrior", false, false, false, "Sword1-Crude"},
                          Case{"PrimaDonna warrior", true, false, false, "SwordUniqueStarter"},
                          Case{"Cursed warrior", false, true, false, "Sword1-Crude"},
                          Case{"a bow and a sword start with the bow", false, false, true, "Bow1-Crude"}}) {
        SCOPED_TRACE(c.name);
        // Each row builds a new world and hero, because the goods of the row before would still
        // fill the bag.
        HeroWorld world;
        Player* hero = world.addHero(HeroTiles::at(4, 4));
        hero->setFlag(PlayerFlag::PrimaDonna, c.primaDonna);
        hero->setFlag(PlayerFlag::Cursed, c.cursed);
        CharacterClass* own = hero->characterClass();
        // The class object belongs to the game data and not to this hero, so its requirements are
        // copied here and restored right after the call, ahead of any fatal assertion that could
        // leave the test.
        const std::vector<int32_t> saved = own->itemRequirements;
        // The bow is added behind the class's own requirements and still decides the weapon, so a
        // place in this list gives no priority.
        if (c.bowFirst) own->itemRequirements.push_back(ItemRequirement::WeaponBow);
        hero->stats().set(CharacterStat::Money, 0);
        hero->giveStartingEquipment();
        own->itemRequirements = saved;
        // Money was set to 0 just before the call, so the 50 is what the starting goods bring.
        EXPECT_EQ(hero->stats().get(CharacterStat::Money), 50);
        const std::string mark = c.cursed ? " cursed" : "";
        ASSERT_NE(hero->getItem(Group::Main, 0), nullptr);
        EXPECT_EQ(describe(hero->getItem(Group::Main, 0)), "Bag1 x1" + mark);
        std::vector<std::string> inBag;
        for (int32_t slot = 0; slot < hero->inventory()->getGroup(Group::Bag1)->slotCount; ++slot)
            if (const ItemBase* item = hero->getItem(Group::Bag1, slot)) inBag.push_back(describe(item));
        // The vectors are compared whole: potions, bread and weapon must come in this slot order,
        // with nothing else in the bag.
        EXPECT_EQ(inBag, (std::vector<std::string>{"MarketPotionHealth x2" + mark, "MarketBread x1" + mark,
                                                   std::string(c.weapon) + " x1" + mark}));
    }
}

// Without room a starting item waits at the hero's feet, shown only to it.
TEST_F(HeroItemsTest, AStartingItemWithoutRoomWaitsAtTheHerosFeet) {
    // Shields are added until no slot is free, whatever the size of the bag; the loop relies on
    // each shield taking a slot of its own.
    while (hero_->inventory()->getGroup(Group::Bag1)->hasFreeSlot())
        hero_->inventory()->addItem(makeItem("ShieldFixture"), Group::Bag1, 0, 0);
    // Bag1 is asked for but has no room left, so the sword must appear as a ground item, which the
    // scan below finds.
    hero_->giveStartingItem(gDatabase->findEntry("SwordFixture"), Group::Bag1);
    ItemGround* waiting = nullptr;
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* ground = dynamic_cast<ItemGround*>(slot.entity)) waiting = ground;
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->item()->getEntry()->name, "SwordFixture");
    // The hero must be the exclusive viewer, since an item shown to another hero cannot be picked
    // up, as the reach test above checks.
    EXPECT_EQ(waiting->exclusiveViewer(), hero_);
}

}  // namespace
