// Server items on the item fixture: using and stacking, wear and repair, the
// owner's combat events, set bonuses, shared keys, and items on the ground
// with their time out, viewer, record and saved form.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/PlatformSystem.h"
#include "engine/data/Database.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/DamageRangeList.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {

// Six hundred updates of this length make the 30 seconds that the time-out test waits.
constexpr float kTick = 0.05f;

// A hero with health to spare.
class Sturdy : public Player {
public:
    // A base this large keeps the health values the tests set, 100 or 500, well under the maximum,
    // so a heal or a life steal shows in full instead of being capped.
    int32_t getBaseMaxHealth() const override { return 1000; }
};

// A target whose hits never wear weapons.
class Soft : public Entity {
public:
    float getHitDurabilityMult() const override { return 0.0f; }
};

// Each test gets a newly built fixture: the systems, a generated level 0 and one hero standing on
// an open spot. Items reach the hero through give(), and whatever the server would send or play is
// read back from server_.
class ItemTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("server/items"), {"names", "resources", "shaders", "listeners",
                                                                     "events", "gameData", "world", "game"});
        s.colors = true;
        s.seed = 7;
        s.steps = {"resources", "shaders", "world", "listeners"};
        return s;
    }
    // The env_ member brings up the systems first, because the body already uses gWorld, gGame and
    // gGameData. googletest's fatal assertions can't be used in a constructor, so a failed step
    // here is only recorded and the setup goes on.
    ItemTest() : env_(setup()) {
        gServerSystem = &server_;
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        EXPECT_TRUE(gWorld->build("World", 0, 0, "Standard", 1));
        gGame->levels().createLevelRecords();
        gGame->setStarted(0);
        const WorldPosition middle{0, gGameData->levelWidth * 0.5f, gGameData->levelHeight * 0.5f, true};
        // The hero is added at the middle of the level before any ground is generated, because the
        // observer is registered under its entity number. Only after generatePendingLevels is
        // there a level to search, so the open spot is found last and the hero moved onto it.
        hero_ = makeHero(middle);
        gWorld->addObserver(hero_->entityNumber(), 0);
        gWorld->generatePendingLevels();
        EXPECT_TRUE(gGame->findOpenSpot(middle, spot_, gGameData->levelTileWidth, nullptr, true, false, false, 0));
        hero_->setPosition(spot_);
    }
    ~ItemTest() override {
        // The entities go while the systems and server_ are still alive, since members are
        // destroyed only after this body. The global pointer is reset before the server it points
        // to is gone.
        gGame->clear();
        gServerSystem = nullptr;
    }

    // Adds a level 5 hero with 48 slots each in Main and Stash. The ego weapon test counts on that
    // level, and the key test on slots 36 and 37 being there. The hero is set up completely before
    // addEntity. The check is non-fatal because googletest's fatal assertions need a function that
    // returns void.
    Player* makeHero(const WorldPosition& where) {
        auto* hero = new Sturdy();
        hero->stats().set(CharacterStat::Level, 5);
        hero->storePosition(where);
        hero->setRadius(16.0f);
        for (int32_t group : {InventoryGroupIndex::Main, InventoryGroupIndex::Stash})
            hero->inventory()->setGroupSize(group, 48);
        hero->recalculateStats(true);
        EXPECT_GE(gGame->addEntity(hero, 0, false), 0);
        return hero;
    }

    // Builds an item from its database entry without placing it, so it belongs to the caller until
    // it is put in an inventory or dropped. It is marked identified because using an unidentified
    // magic item starts its identification instead of its effect.
    static Item* makeItem(const char* name, int32_t stack = 1) {
        auto* item = new Item();
        item->setEntry(gDatabase->findEntry(name));
        item->applyModifiers();
        item->finishSetup();
        item->identified = true;
        item->setStackCount(stack);
        return item;
    }

    // The item placed at the slot of the hero's group.
    Item* give(const char* name, int32_t group, int32_t slot, int32_t stack = 1) {
        // The check compares pointers, not names, so that a test may go on changing and reading
        // the returned item as the very one the hero holds.
        Item* item = makeItem(name, stack);
        hero_->inventory()->putItem(group, slot, item);
        EXPECT_EQ(hero_->getItem(group, slot), item) << name;
        return item;
    }

    static int32_t countType(int32_t type) {
        int32_t count = 0;
        // Slots in the entity table can be empty, hence the null test. The comparison adds 0 or 1.
        for (const EntitySlot& slot : gGame->entityTable())
            count += slot.entity && slot.entity->getEntityType() == type;
        return count;
    }

    // Matches any part of a message, so a test can look for "Requirements" alone and cover both
    // wordings of the refusal.
    static bool hasText(const ServerConnection& connection, const std::string& part) {
        for (const std::string& text : connection.texts())
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    // Declared before env_ on purpose: members are built in this order and destroyed in reverse,
    // so the capturing server outlives the systems that may still refer to it.
    CapturingServer server_;
    SystemsEnvironment env_;
    Player* hero_ = nullptr;
    WorldPosition spot_;
};

TEST_F(ItemTest, StackedPotionsHealThreeTimesAndTheThirdUseRemovesIt) {
    // A stack of three in slot 3. Each use heals 10, so health goes 510, 520, 530 while the stack
    // goes 2, 1 and then leaves the slot.
    Item* potion = give("PotionSip", InventoryGroupIndex::Main, 3, 3);
    hero_->setHealth(500);
    for (int32_t use = 1; use <= 3; ++use) {
        Inventory::useItem(3, hero_->inventory(), InventoryGroupIndex::Main, hero_, hero_);
        EXPECT_EQ(hero_->health(), 500 + 10 * use);
        // After the third use the item has left the inventory, so its pointer is no longer read.
        if (use < 3) {
            EXPECT_EQ(potion->stackCount, 3 - use);
        }
    }
    EXPECT_EQ(hero_->getItem(InventoryGroupIndex::Main, 3), nullptr);

    // At full health and full power nothing is spent.
    Item* sip = give("PotionSip", InventoryGroupIndex::Main, 4, 2);
    hero_->setHealth(hero_->maxHealth());
    EXPECT_FALSE(Item::use(sip, hero_, hero_));
    EXPECT_EQ(sip->stackCount, 2);
    Item* power = give("PotionPower", InventoryGroupIndex::Main, 5, 2);
    hero_->stats().set(CharacterStat::MaxPower, 20);
    hero_->stats().set(CharacterStat::Power, 20);
    EXPECT_FALSE(Item::use(power, hero_, hero_));
    EXPECT_EQ(power->stackCount, 2);
    hero_->stats().set(CharacterStat::Power, 17);
    // The return value is false although the potion works: power rises from 17 to 20 and the stack
    // drops from 2 to 1. Whether something was spent must be read from the stack, not from the
    // result.
    EXPECT_FALSE(Item::use(power, hero_, hero_));
    EXPECT_EQ(hero_->stats().get(CharacterStat::Power), 20);  // capped at the maximum
    EXPECT_EQ(power->stackCount, 1);
}

TEST_F(ItemTest, RequirementsAndStorageAnswerWithMessages) {
    ServerConnection& heroSeen = server_.connect(hero_);
    Player* other = makeHero(spot_);
    ServerConnection& otherSeen = server_.connect(other);

    // A stored item goes to the bags; without bags there is no room.
    Item* stored = give("PotionSip", InventoryGroupIndex::Stash, 0);
    EXPECT_FALSE(Item::use(stored, hero_, hero_));
    EXPECT_EQ(hero_->getItem(InventoryGroupIndex::Stash, 0), stored);
    EXPECT_TRUE(hasText(heroSeen, "msg 4 \"$$NoRoomInInventory$$\" 1"));

    Item* potion = give("PotionSip", InventoryGroupIndex::Main, 0);
    // The hero is level 5, so a requirement of 50 refuses the potion. Health is set low first, so
    // that a heal slipping through would show.
    potion->levelRequirement = 50;
    hero_->setHealth(100);
    EXPECT_FALSE(Item::use(potion, hero_, hero_));
    EXPECT_TRUE(hasText(heroSeen, "$$DontMeetRequirements$$"));
    EXPECT_EQ(hero_->health(), 100);
    // Someone else using the hero's item: the owner hears of it.
    heroSeen.texts().clear();
    // The second argument is the one using the item and the third its owner. The message goes to
    // the owner's connection with a different text, and the user's connection gets none.
    EXPECT_FALSE(Item::use(potion, other, hero_));
    EXPECT_TRUE(hasText(heroSeen, "$$DoesntMeetRequirements$$"));
    EXPECT_FALSE(hasText(otherSeen, "Requirements"));

    // An unidentified magic item is identified instead, in the level's time.
    potion->levelRequirement = 1;
    // The requirement was lowered first so that it can't be the reason for the refusal. One prefix
    // makes the potion count as magic, and the use then only queues a timed event on the hero:
    // health stays at 100.
    potion->identified = false;
    potion->prefixCount = 1;
    EXPECT_FALSE(Item::use(potion, hero_, hero_));
    EXPECT_EQ(hero_->health(), 100);
    EXPECT_NE(gGame->events().findTimedEvent(Sentient::identifyItemEventType, hero_), nullptr);
}

TEST_F(ItemTest, BrokenSwordAddsNoDamageUntilRepaired) {
    // Damage without a weapon is the baseline: a broken sword must bring the hero back to exactly
    // this value, and a repaired one to the armed value.
    const int32_t bare = hero_->stats().get(CharacterStat::MaxDamage);
    Item* sword = give("SwordWorn", InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    hero_->recalculateStats(false);
    const int32_t armed = hero_->stats().get(CharacterStat::MaxDamage);
    ASSERT_GT(armed, bare);
    // The hit counts below rest on ten points of durability, so any other value ends the test
    // here.
    ASSERT_EQ(sword->maxDurability, 10);

    // A target that spares weapons never wears it.
    Soft soft;
    // Twenty hits would be twice what the sword can take if this target wore it at all.
    for (int32_t i = 0; i < 20; ++i) Item::wearOnHit(&soft, hero_, sword);
    EXPECT_EQ(sword->durability, 10);

    auto* target = new Entity();
    target->storePosition(spot_);
    ASSERT_GE(gGame->addEntity(target, 0, false), 0);
    // An ordinary entity costs one point a hit, so nine hits take the sword from 10 to 1. With its
    // last point it still gives its full damage.
    for (int32_t i = 0; i < 9; ++i) Item::wearOnHit(target, hero_, sword);
    EXPECT_EQ(sword->durability, 1);
    EXPECT_EQ(hero_->stats().get(CharacterStat::MaxDamage), armed);
    // This takes the last point. The hero's damage falls back to the bare value without the test
    // calling recalculateStats, so breaking must refresh the owner's stats itself.
    Item::maybeBreak(1, hero_, sword);  // a blocked swing wears it too
    EXPECT_TRUE(sword->isDestroyedOrBroken());
    EXPECT_EQ(hero_->stats().get(CharacterStat::MaxDamage), bare);
    EXPECT_FALSE(Item::wearOnBlock(sword, 1));
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(server_.sounds.empty());
    EXPECT_EQ(server_.sounds.back().name, "Sounds/Items/itemBroke.wav");
    // Checks the damage list directly as well as the hero's stats: a broken weapon adds no range,
    // so the total stays 0.
    DamageRangeList list;
    Item::addDamage(sword, list, 1);
    EXPECT_EQ(list.getTotals().max, 0);

    // A crystal item is refused by repair and stays broken. With the flag cleared, the same call
    // restores all ten points and the hero's damage.
    sword->crystal = true;
    Item::repair(sword, hero_);
    EXPECT_TRUE(sword->isDestroyedOrBroken());
    sword->crystal = false;
    Item::repair(sword, hero_);
    EXPECT_EQ(sword->durability, 10);
    EXPECT_EQ(hero_->stats().get(CharacterStat::MaxDamage), armed);
    // This only answers whether the item can take the block and spends nothing: the durability is
    // still 10 in the last check.
    EXPECT_TRUE(Item::wearOnBlock(sword, 2));

    // Without the rule nothing wears.
    gGameData->useDurability = 0;
    for (int32_t i = 0; i < 20; ++i) Item::wearOnHit(target, hero_, sword);
    EXPECT_EQ(sword->durability, 10);
}

// The owner's combat events as the fight sends them.
void broadcastHit(Sentient* owner, Entity* target, int32_t damage, bool melee) {
    // The arguments form a stream, so their order and widths must fit what the listeners of this
    // event type read: the target, a 32-bit damage, the melee flag, and one more flag that is left
    // false here.
    Event* event = gEventSystem->newEvent(Sentient::successfulHitEventType);
    event->writeEntity(target);
    event->arguments.writeInt(32, damage);
    event->arguments.writeBool(melee);
    event->arguments.writeBool(false);
    owner->broadcastEvent(event, true);
}

// Only the kind of avoidance tells the listeners what happened: in the test below kind 1 pays out
// manaStealPerBlock, while kind 2, a parry, does not.
void broadcastMissed(Sentient* owner, Entity* attacker, int32_t avoidKind) {
    Event* event = gEventSystem->newEvent(Sentient::whenMissedEventType);
    event->writeEntity(attacker);
    event->arguments.writeInt(32, avoidKind);
    owner->broadcastEvent(event, true);
}

TEST_F(ItemTest, EquippedItemsHearTheOwnersCombatEvents) {
    Item* sword = give("SwordWorn", InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    sword->lifeStealPerHit = 3.0f;
    sword->manaStealPerBlock = 4.0f;
    hero_->recalculateStats(false);
    Player* victim = makeHero(spot_);
    hero_->setHealth(100);
    // Power starts at 0 with room up to 50, so the 4 points gained by a block show uncapped.
    hero_->stats().set(CharacterStat::MaxPower, 50);
    hero_->stats().set(CharacterStat::Power, 0);
    broadcastHit(hero_, victim, 10, true);
    EXPECT_EQ(hero_->health(), 103);
    broadcastHit(hero_, victim, 10, false);  // not melee
    EXPECT_EQ(hero_->health(), 103);
    broadcastMissed(hero_, victim, 1);
    EXPECT_EQ(hero_->stats().get(CharacterStat::Power), 4);
    broadcastMissed(hero_, victim, 2);  // a parry
    EXPECT_EQ(hero_->stats().get(CharacterStat::Power), 4);

    // The same through an event, as the owner broadcasts kills.
    sword->lifeStealPerKill = 5.0f;
    // A kill names the killer first and then the victim, unlike the hit event, which carries just
    // the target. Health goes from 103 to 108: the 5 per kill are added, and the 3 per hit are not
    // paid again.
    Event* kill = gEventSystem->newEvent(Sentient::successfulKillEventType);
    kill->writeEntity(hero_);
    kill->writeEntity(victim);
    kill->arguments.writeBool(true);
    kill->arguments.writeInt(32, -1);
    hero_->broadcastEvent(kill, true);
    EXPECT_EQ(hero_->health(), 108);

    // A broken item hears nothing.
    sword->durability = 0;
    broadcastHit(hero_, victim, 10, true);
    EXPECT_EQ(hero_->health(), 108);
}

TEST_F(ItemTest, EgoWeaponGrowsWithKillsBelowItsOwnersLevel) {
    ASSERT_NE(gPlatformSystem, nullptr);
    // The flag belongs to the global platform object, so its value is remembered here and put back
    // at the end of the test.
    const bool expansion = gPlatformSystem->expansionPresent;
    gPlatformSystem->expansionPresent = true;
    ServerConnection& seen = server_.connect(hero_);
    Item* sword = give("SwordWorn", InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    sword->ego = true;
    sword->egoLevelRequirement = 5;             // the hero's level
    gGameData->minEgoWeaponLevelChance = 2.0f;  // every chance succeeds
    auto* victim = new Actor();
    victim->storePosition(spot_);
    ASSERT_GE(gGame->addEntity(victim, 0, false), 0);
    const int32_t before = sword->maxDamage[DamageType::Physical];
    const auto kill = [&](bool melee) {
        // Calls the item's handler directly with the event's name instead of broadcasting, so that
        // just the melee flag changes between kills.
        Item::onOwnerGameEvent("SuccessfulKill", hero_, victim, -1, melee, false, sword, hero_);
    };
    // The owner's level must be above the ego level, not equal to it: at 5 against 5 the sword
    // doesn't grow.
    kill(true);
    EXPECT_EQ(sword->maxDamage[DamageType::Physical], before);
    hero_->stats().set(CharacterStat::Level, 6);
    kill(false);  // no skill of the owner's made the kill
    EXPECT_EQ(sword->maxDamage[DamageType::Physical], before);
    const int32_t minBefore = sword->minDamage[DamageType::Physical];
    // Level 6 against ego level 5 with a melee kill meets every condition. The whole gain of 3
    // goes to the maximum damage, the minimum stays, and the ego level rises to 6, which stops the
    // next kill from counting.
    kill(true);
    EXPECT_EQ(sword->maxDamage[DamageType::Physical], before + 3);  // MinDamagePerLevel + MaxDamagePerLevel
    EXPECT_EQ(sword->minDamage[DamageType::Physical], minBefore);
    EXPECT_EQ(sword->egoLevelRequirement, 6);
    EXPECT_TRUE(hasText(seen, "msg 3 \"$$EgoWeaponLevelUp~<3@@>~$$\" 1"));
    kill(true);  // the ego level caught up with the owner
    EXPECT_EQ(sword->egoLevelRequirement, 6);
    gPlatformSystem->expansionPresent = expansion;
}

TEST_F(ItemTest, SetBonusComesWithTheSecondPiece) {
    give("RingLeft", InventoryGroupIndex::Equipment, EquipedLocation::Ring1);
    // Read with the first ring already worn, so the gain of 10 measured later comes with the
    // second piece.
    const int32_t armor = hero_->stats().get(CharacterStat::Armor);
    // The update is what looks for complete sets; putting a ring on does not add the effect by
    // itself.
    hero_->update(kTick);
    EXPECT_EQ(hero_->findStatusEffectByName("EffectTwins"), nullptr);
    give("RingRight", InventoryGroupIndex::Equipment, EquipedLocation::Ring2);
    hero_->update(kTick);
    ASSERT_NE(hero_->findStatusEffectByName("EffectTwins"), nullptr);
    EXPECT_EQ(hero_->stats().get(CharacterStat::Armor), armor + 10);
    hero_->update(kTick);  // an only-one effect is not added twice
    int32_t count = 0;
    // Effects flagged for removal may still be in the list and are left out. Every other effect
    // counts, so the hero must carry the set bonus and nothing else.
    for (const StatusEffect* effect : hero_->statusEffects()) count += !effect->removeFlag();
    EXPECT_EQ(count, 1);
}

TEST_F(ItemTest, KeysAreSharedWithTheOtherPlayersAndJoiners) {
    Player* second = makeHero(spot_);
    Player* third = makeHero(spot_);
    ServerConnection& secondSeen = server_.connect(second);
    // The third's key range (two slots) is full.
    give("PotionSip", InventoryGroupIndex::Main, 1);
    // Slots 36 and 37 are where shared keys go. With both taken, the third player gets no copy and
    // the gems must stay where they are.
    for (int32_t slot : {36, 37}) third->inventory()->putItem(InventoryGroupIndex::Main, slot, makeItem("GemLasting"));
    Item* key = give("CryptKey", InventoryGroupIndex::Main, 0);
    // The original stays in the finder's slot 0. The copy goes to the first key slot of a player
    // who has room, here slot 36 of the second.
    gGame->roster().shareKeyWithPlayers(hero_, key);
    const ItemBase* copy = second->getItem(InventoryGroupIndex::Main, 36);
    ASSERT_NE(copy, nullptr);
    // The tag is asked for in lower case here and as "CryptKey" further down: matching ignores
    // case.
    EXPECT_TRUE(copy->hasTag("cryptkey"));
    EXPECT_TRUE(hasText(secondSeen, "msg 2 \"$$KeyFound"));
    EXPECT_EQ(hero_->getItem(InventoryGroupIndex::Main, 36), nullptr);  // the finder gets none
    EXPECT_EQ(third->getItem(InventoryGroupIndex::Main, 36)->getEntry()->name, "GemLasting");

    // A joiner gets a copy per key slot of every other player.
    Player* joiner = makeHero(spot_);
    // Two keys are around by now, the finder's own in slot 0 and the second player's copy in slot
    // 36, so the joiner's two key slots are both filled. The finder's potion and the third
    // player's gems are not handed on.
    gGame->roster().giveSharedKeysToJoiner(joiner);
    ASSERT_NE(joiner->getItem(InventoryGroupIndex::Main, 36), nullptr);
    ASSERT_NE(joiner->getItem(InventoryGroupIndex::Main, 37), nullptr);
    EXPECT_TRUE(joiner->getItem(InventoryGroupIndex::Main, 37)->hasTag("CryptKey"));
}

TEST_F(ItemTest, DroppedItemTimesOutWithItsSound) {
    Item* gem = makeItem("GemFleeting");
    // The safe pointer turns null when the entity is deleted, which lets the test see the removal
    // without touching freed memory.
    SafePointer<Entity> ground =
        dynamic_cast<Entity*>(gGame->spawner().spawnDropped(spot_, false, gem, false, true, false));
    ASSERT_NE(ground.get(), nullptr);
    EXPECT_EQ(ground->getEntityType(), EntityTypeCode::ItemGround);
    EXPECT_EQ(gem->groundEntity(), ground.get());
    EXPECT_EQ(ground->getEntry(), gem->getEntry());
    // Kept now because the entity is gone by the time its sound is looked up by source.
    const int32_t number = ground->entityNumber();
    // After 600 updates of 0.05, or 30 seconds, the gem still lies there. The one update after
    // them removes it.
    for (int32_t tick = 1; tick <= 600; ++tick) gGame->update(kTick);
    EXPECT_NE(ground.get(), nullptr);
    gGame->update(kTick);
    EXPECT_EQ(ground.get(), nullptr);
    bool heard = false;
    for (const CapturingServer::Sound& sound : server_.sounds)
        heard = heard || (sound.name == "Sounds/Items/vanish.wav" && sound.source == number && sound.range <= 300.0f);
    EXPECT_TRUE(heard);

    // Without a timeout, or of a rarity that lasts, it stays.
    auto* kept = dynamic_cast<ItemGround*>(
        gGame->spawner().spawnDropped(spot_, false, makeItem("GemFleeting"), true, false, false));
    Item* lasting = makeItem("GemLasting");
    lasting->rarity = ItemRarity::Common;
    auto* stays = dynamic_cast<ItemGround*>(gGame->spawner().spawnDropped(spot_, true, lasting, false, false, false));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(stays, nullptr);
    // Zero means no time out, and then no delete event may be queued for the entity either. The
    // first item gets this from the fourth argument of spawnDropped, the second from its rarity.
    EXPECT_EQ(kept->timeOnGround(), 0.0f);
    EXPECT_EQ(stays->timeOnGround(), 0.0f);
    EXPECT_EQ(gGame->events().findTimedEvent(Entity::deleteEventType, kept), nullptr);
    EXPECT_EQ(gGame->events().findTimedEvent(Entity::deleteEventType, stays), nullptr);
    // Each lies on a cell of its own.
    EXPECT_FALSE(kept->position().x == stays->position().x && kept->position().y == stays->position().y);

    // No area: nothing is dropped and the item stays the caller's.
    std::unique_ptr<Item> held(makeItem("GemLasting"));
    EXPECT_EQ(
        gGame->spawner().spawnDropped(WorldPosition{-1, 0.0f, 0.0f, true}, false, held.get(), false, false, false),
        nullptr);
    EXPECT_EQ(held->groundEntity(), nullptr);
}

TEST_F(ItemTest, GroundItemForOnePlayerNamesOnlyThatViewer) {
    Player* other = makeHero(spot_);
    auto* ground = dynamic_cast<ItemGround*>(
        gGame->spawner().spawnDropped(spot_, false, makeItem("GemLasting"), true, false, false));
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->getExclusiveViewer(), nullptr);
    ground->setExclusiveViewer(hero_);
    EXPECT_EQ(ground->getExclusiveViewer(), hero_);
    EXPECT_NE(ground->getExclusiveViewer(), other);
    EXPECT_FALSE(ground->solid());
    EXPECT_FALSE(ground->canBePurged());
    EXPECT_TRUE(ItemGround::canBePickedUp(ground));
    // Marking the item as picked up closes it to further attempts while the entity still exists.
    ground->setPickedUp(true);
    EXPECT_FALSE(ItemGround::canBePickedUp(ground));

    // A relic on its pedestal belongs elsewhere and outlives the entity.
    std::unique_ptr<Item> relic(makeItem("GemFleeting"));
    // This one is never added to the game, so the test deletes it itself.
    auto* pedestal = new ItemGround();
    pedestal->setItem(relic.get());
    // Without this the entity would delete the item along with itself, and the unique_ptr would
    // then free it a second time.
    pedestal->setItemNotOwned(true);
    // Even with a time out set, plain deletion must not play the vanish sound: that belongs to an
    // item whose time ran out.
    pedestal->setTimeOnGround(30.0f);
    delete pedestal;
    EXPECT_EQ(relic->getEntry()->name, "GemFleeting");
    for (const CapturingServer::Sound& sound : server_.sounds) EXPECT_NE(sound.name, "Sounds/Items/vanish.wav");
}

TEST_F(ItemTest, GroundRecordTellsWhatLiesThereByEntryType) {
    struct Case {
        const char* name;
        int32_t stack;
        int32_t first;
        int32_t second;
    };
    // Made only to read the rarity and value that another gem of the same entry must report, then
    // deleted.
    Item* gem = makeItem("GemLasting");
    // The two fields depend on the entry's type: the gem gives rarity and value, 40 coins give
    // their count and 0, and the locket gives -1 and 0.
    const Case cases[] = {
        {"GemLasting", 1, gem->rarity, gem->getValue(true)}, {"GoldCoins", 40, 40, 0}, {"LostLocket", 1, -1, 0}};
    delete gem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ground = dynamic_cast<ItemGround*>(
            gGame->spawner().spawnDropped(spot_, true, makeItem(c.name, c.stack), true, false, false));
        ASSERT_NE(ground, nullptr);
        BitStream common, full;
        // Written alone to learn its length, which marks where the item's own fields begin in the
        // full record.
        Entity::writeCommonNetworkState(common, ground, false, nullptr);
        // The host writes the common state, then the kind's own.
        Entity::writeCommonNetworkState(full, ground, false, nullptr);
        ground->writeNetworkState(full, nullptr);
        // Sizes are in bytes, so 8 means two 32-bit fields. For the same reason the length is
        // multiplied by 8 before skipping bits.
        ASSERT_EQ(full.size() - common.size(), 8);  // two more fields
        full.rewind();
        full.skipBits(common.size() * 8);
        EXPECT_EQ(full.readInt(32), c.first);
        EXPECT_EQ(full.readInt(32), c.second);
    }
}

// Items that must not expire in a player's view ask this.
TEST_F(ItemTest, NearPlayerMeansWithinTheOnScreenDistance) {
    gGameData->onScreenDistance = 200.0f;
    // Values just inside and just outside on both sides: -199 is near and 201 is not. Exactly 200
    // is left untested.
    for (const float dx : {150.0f, -199.0f, 201.0f, 250.0f}) {
        WorldPosition at = spot_;
        at.x += dx;
        EXPECT_EQ(gGame->roster().isNearPlayer(at), dx > -200.0f && dx < 200.0f) << dx;
    }
    // With the only player gone, even the spot where the hero stood is near nobody.
    gGame->deleteEntity(hero_, true);
    EXPECT_FALSE(gGame->roster().isNearPlayer(spot_));
}

TEST_F(ItemTest, DropFromTheInventoryLeavesTheItemOnTheGround) {
    Item* sword = give("SwordWorn", InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary);
    hero_->dropItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, nullptr);
    EXPECT_EQ(hero_->getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary), nullptr);
    ASSERT_NE(sword->groundEntity(), nullptr);
    auto* ground = dynamic_cast<ItemGround*>(sword->groundEntity());
    ASSERT_NE(ground, nullptr);
    // The very same object moves from the slot to the ground; it is not copied.
    EXPECT_EQ(ground->item(), sword);
    EXPECT_EQ(countType(EntityTypeCode::ItemGround), 1);
}

TEST_F(ItemTest, SavedGroundItemCarriesItsItemFromVersion56) {
    Item* sword = makeItem("SwordWorn");
    // A worn value, not the full 10, proves that the item's state is restored and not just its
    // entry.
    sword->durability = 4;
    auto* ground = dynamic_cast<ItemGround*>(gGame->spawner().spawnDropped(spot_, false, sword, true, false, false));
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->isSavedWithWorld());
    BitStream stream;
    ground->save(stream);

    ItemGround restored;
    stream.rewind();
    EXPECT_TRUE(restored.load(SaveVersion::kWithGroundItem, stream));
    ASSERT_NE(restored.item(), nullptr);
    EXPECT_EQ(restored.item()->getEntry(), sword->getEntry());
    EXPECT_EQ(restored.item()->durability, 4);

    // An older file keeps the item the loader made.
    ItemGround older;
    // Given an item beforehand, as a loader would do. One version below the limit, load must not
    // read the item from the stream, so the gem stays although the sword's data is there.
    older.setItem(makeItem("GemLasting"));
    stream.rewind();
    EXPECT_TRUE(older.load(SaveVersion::kWithGroundItem - 1, stream));
    EXPECT_EQ(older.item()->getEntry()->name, "GemLasting");

    // A record that breaks off fails the load.
    BitStream cut;
    // A single byte is too short for any ground item, so reading runs out and load must return
    // false instead of keeping half a record.
    cut.writeInt(8, 3);
    cut.rewind();
    ItemGround broken;
    EXPECT_FALSE(broken.load(60, cut));
    ground->setDontSave(true);
    EXPECT_FALSE(ground->isSavedWithWorld());
}

TEST_F(ItemTest, FallbackEquipmentWalksItsCycleOnce) {
    struct Case {
        const char* occupant;  // worn on the head first, or nothing
        const char* entry;
        const char* head;  // the head and feet afterwards
        const char* feet;
    };
    // In the last case the head is taken, so HelmToBoots gives way to its fallback, BootsToHelm,
    // which finds the feet free.
    const Case cases[] = {
        {nullptr, "HelmCycleA", "HelmCycleA", nullptr},
        // Every helmet of the cycle finds the head taken: nothing is added.
        {"HelmCycleC", "HelmCycleB", "HelmCycleC", nullptr},
        {"HelmCycleA", "HelmToBoots", "HelmCycleA", "BootsToHelm"},
    };
    for (const Case& c : cases) {
        // A new hero for each case, deleted at the end of the loop, so no equipment carries over.
        Player* hero = makeHero(spot_);
        if (c.occupant)
            hero->inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::Head, makeItem(c.occupant));
        hero->equipWithFallback(gDatabase->findEntry(c.entry));
        for (auto [slot, want] : {std::pair{EquipedLocation::Head, c.head}, std::pair{EquipedLocation::Feet, c.feet}}) {
            ItemBase* item = hero->getItem(InventoryGroupIndex::Equipment, slot);
            // A null name stands for an empty slot. Both sides turn it into "none", since a string
            // can't be compared with a null pointer.
            EXPECT_EQ(item ? item->getEntry()->name : std::string("none"), want ? want : "none")
                << c.entry << " slot " << slot;
        }
        // Feet taken too: the walk ends where it began.
        if (c.feet) {
            // Now head and feet are both taken, so the fallbacks lead back to the first entry. The
            // walk has to notice this and stop, or it would go round forever.
            hero->equipWithFallback(gDatabase->findEntry(c.entry));
            EXPECT_EQ(hero->getItem(InventoryGroupIndex::Equipment, EquipedLocation::Feet)->getEntry()->name, c.feet);
        }
        gGame->deleteEntity(hero, true);
    }
}

}  // namespace
