// What the hero does with items apart from trading: picking up, the powerup
// slots, giving, the weapon sets, throwing, filling, item timers, stamina,
// hunger and the effects its equipped modifiers grant.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/QuestBook.h"
#include "server/creatures/Projectile.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryLayout.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
namespace Group = InventoryGroupIndex;
constexpr int32_t kBackup = Group::Backup;
constexpr int32_t kHandPrimary = EquipedLocation::HandPrimary;
constexpr int32_t kHandSecondary = EquipedLocation::HandSecondary;
constexpr float kGoldRadius = 70.0f;
constexpr float kGoldSoundRange = 200.0f;
constexpr float kPickupFadeSeconds = 2.0f;

bool isTwoHanded(const ItemBase* item) { return item && item->itemType == ItemType::HandBoth; }

// The entity type is compared before the static cast, so any other entity, or null, gives null.
ItemGround* groundOf(Entity* entity) {
    return entity && entity->getEntityType() == EntityTypeCode::ItemGround ? static_cast<ItemGround*>(entity) : nullptr;
}

int32_t groundEntryType(const Entity* entity) {
    return entity && entity->getEntry() ? entity->getEntry()->getType() : 0;
}

// A tenth of a second without the process's number locale.
std::string tenths(float seconds) {
    // Works on whole tenths with the sign kept apart: -0.3 becomes -3, whose whole part is 0 and
    // would lose the minus. 1.25 gives 13 tenths and prints as 1.3.
    const long long t = std::llround(double(seconds) * 10.0);
    const long long whole = (t < 0 ? -t : t) / 10;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld.%lld", t < 0 ? "-" : "", whole, (t < 0 ? -t : t) % 10);
    return text;
}

// A timer of a set length, not the drawn one of CountdownTimer::start.
void runFor(CountdownTimer& timer, float seconds) {
    timer.length = seconds;
    timer.remaining = seconds;
    timer.running = true;
}

// Nothing of a ground item outlives its pick-up: removed at once, or faded.
void endPickup(ItemGround* ground, bool fade) {
    if (!ground || !gGame) return;
    if (fade) {
        // The entity remains in the world while it fades, so it is marked as picked up first.
        ground->setPickedUp(true);
        Entity::fadeOutAndRemove(ground, kPickupFadeSeconds);
        return;
    }
    gGame->deleteEntity(ground, true);
}
}  // namespace

// ---- Item timers ----

bool Player::isItemTimerReady(ItemBase* item) const { return isItemTimerIndexReady(item ? item->itemTimerKind : 0); }

void Player::startItemTimer(ItemBase* item, float seconds) {
    // A null item counts as timer kind 0.
    startItemTimerIndex(item ? item->itemTimerKind : 0, seconds);
}

// A kind outside the table has no timer and is ready at once. A timer that has run down to zero
// counts as ready even if its running flag is still set.
bool Player::isItemTimerIndexReady(int32_t timer) const {
    if (timer <= ItemTimer::None || timer >= ItemTimer::Count) return true;
    const CountdownTimer& t = itemTimers_[size_t(timer)];
    return !(t.running && t.remaining > 0.0f);
}

void Player::startItemTimerIndex(int32_t timer, float seconds) {
    if (timer <= ItemTimer::None || timer >= ItemTimer::Count) return;
    // Starting a running timer again replaces its remaining time instead of adding to it. The
    // client is told in the same step, for example "itemTimer 3 1.5".
    runFor(itemTimers_[size_t(timer)], seconds);
    sendTextToClient("itemTimer " + std::to_string(timer) + " " + tenths(seconds));
}

// ---- Picking up ----

bool Player::canReachGroundItem(const ItemGround* ground) const {
    // The item must lie on the hero's level, be open to this hero and be within two grid widths:
    // with a width of 16, a distance of 32 still reaches. Without game data the reach is zero.
    if (!ground || ground->position().level != position().level) return false;
    const Entity* viewer = ground->exclusiveViewer();
    if (viewer && viewer != this) return false;
    const float reach = gGameData ? 2.0f * gGameData->gridWidth : 0.0f;
    return distanceTo(ground, true) <= reach;
}

// Sorts the ground item into one of several cases: used on the spot, money, experience debt,
// ordinary goods or quest item. Whatever cannot be taken stays on the ground and the hero gets a
// message.
void Player::pickUpEntity(int32_t entityNumber) {
    if (isDead() || !gGame || entityNumber < 0 || entityNumber >= Game::kEntitySlots) return;
    ItemGround* ground = groundOf(gGame->getEntity(entityNumber));
    if (!ItemGround::canBePickedUp(ground) || !canReachGroundItem(ground)) return;
    Item* item = ground->item();
    if (!item) return;
    const int32_t type = groundEntryType(ground);

    if (item->useOnPickup) {
        const int32_t temp = gGameData ? gGameData->inventoryTempSlot : -1;
        InventorySlotGroup* main = inventory()->getGroup(Group::Main);
        // Using an item works by group and slot, so it is put into the temporary slot first, and
        // that slot must exist and be empty.
        if (main && temp >= 0 && temp < main->slotCount && !main->itemAt(temp)) {
            if (item->gem) funStats_.add(CharacterFunStat::GemsFound, 1);
            Item::announcePickup(item, this);
            // The ground entity lets go of the item before the inventory takes it, so that
            // deleting the entity later does not touch an item the hero holds.
            ground->detachItem();
            inventory()->putItem(Group::Main, temp, item);
            useInventoryItem(Group::Main, temp);
            // Not used up (a running timer): it joins the bags or goes back.
            if (main->itemAt(temp) == item) {
                // The temporary slot is freed first, or the next item of this kind would find it
                // occupied.
                inventory()->clearSlot(temp, Group::Main);
                // A result of 1 means the bags did not take it. The item is then dropped at the
                // hero's feet, and deleted if that fails as well, since nothing else holds it by
                // then.
                if (giveItem(item, Group::Bag1, true) == 1 &&
                    !ItemGround::spawnDropped(position(), false, item, false, true, false))
                    delete item;
            }
            gGame->deleteEntity(ground, true);
            refreshAfterEquipmentChange();
            return;
        }
        ItemGround::startFall(ground);
        showMessage("$$NoRoomInInventory$$", 4);
        return;
    }

    if (type == EntryTypeMoney) {
        // Only the amount goes to the hero; the item itself is not detached and stays with its
        // ground entity. The statistic counts the whole stack, whatever addMoneyCapped makes of
        // it.
        const int32_t count = item->stackCount;
        addMoneyCapped(count);
        funStats_.add(CharacterFunStat::GoldFound, count);
        endPickup(ground, item->fadeOnPickup);
        return;
    }

    if (item->linkedMonster && item->linkedMonster->getType() == EntryTypeClass) {
        // The stack count carries the amount of debt to take off, as dropSoulStone stores it, and
        // the debt stops at the floor.
        stats().subtractFloored(CharacterStat::XpDebt, item->stackCount);
        endPickup(ground, item->fadeOnPickup);
        return;
    }

    // The result codes are 0 when the inventory now holds this very item, 1 when it was not taken,
    // and 2 when it was taken without keeping the object, which must then be deleted.
    int32_t result = 1;
    if (type != EntryTypeQuestItem) {
        InventorySlotGroup* main = inventory()->getGroup(Group::Main);
        const GameData* data = gGameData;
        // The first matching place is the one that decides: a usable item goes to the powerup
        // slots, a tagged one to the key slots, and the rest to the bags. A full row is not
        // followed by a try elsewhere.
        if (item->canBeUsedNow() && data && data->inventoryNumPowerups > 0 && main) {
            result = main->placeItem(item, data->inventoryPowerupsStart, data->inventoryNumPowerups);
        } else if (item->hasTags() && data && data->inventoryNumKeys > 0 && main) {
            result = main->placeItem(item, data->inventoryKeysStart, data->inventoryNumKeys);
            // Keys are shared only once this hero's own copy has found its slot.
            if (result == 0 && data->shouldShareKeys) gGame->roster().shareKeyWithPlayers(this, item);
        } else {
            result = giveItem(item, Group::Bag1, false);
        }
        if (result == 0) Item::announcePickup(item, this);
        if (result != 1) {
            // Read before the item may be deleted two lines below.
            const bool fade = item->fadeOnPickup && result == 0;
            // Detached before the ground entity goes, because the item now belongs to the
            // inventory or is deleted here.
            ground->detachItem();
            if (result == 2) delete item;
            refreshAfterEquipmentChange();
            endPickup(ground, fade);
            return;
        }
    } else if (gGame->quests().offerItemToQuests(this, item)) {
        endPickup(ground, item->fadeOnPickup);
        return;
    }
    // Reached when the inventory returned 1 or no quest wanted the item, so it is still attached
    // to its ground entity.
    ItemGround::startFall(ground);
    showMessage(type == EntryTypeQuestItem ? "$$AlreadyHaveAllWeNeed$$" : "$$NoRoomInInventory$$", 4);
}

void Player::collectNearbyGold() {
    // Applies while there is at most one player; with more, gold has to be picked up by hand.
    if (!gGame || gGame->roster().countPlayers() > 1) return;
    std::vector<Entity*> near;
    gGame->findEntitiesInRadius(this, kGoldRadius, 1u, position(), false, near);
    for (Entity* entity : near) {
        ItemGround* ground = groundOf(entity);
        if (!ground || groundEntryType(ground) != EntryTypeMoney || !ItemGround::canBePickedUp(ground)) continue;
        // Played before the pick-up, which can delete the ground entity that the sound comes from.
        Entity::playSoundAt(ground, "Sounds/Items/money.snd", kGoldSoundRange, 1.0f);
        // The same tests apply as for a pick-up by hand, so gold inside the radius but out of
        // reach stays where it is.
        pickUpEntity(ground->entityNumber());
    }
}

void Player::dropSoulStone(int32_t amount) {
    if (!gSpawnSystem || !gDatabase || !gGame) return;
    DatabaseEntry* stone = gDatabase->findEntry("ObjectSoulStone");
    DatabaseEntry* own = characterClass() ? characterClass()->getEntry() : nullptr;
    if (!stone || !own) return;
    ItemGround* ground = groundOf(static_cast<Entity*>(gSpawnSystem->dropItemByBlock(stone, origin(), own, false)));
    if (!ground || !ground->item()) return;
    // The stack count holds the debt this stone will remove, rounded down: a factor of 0.75 and a
    // debt of 101 give 75.
    ground->item()->stackCount = int32_t(std::floor(gGame->rules().soulStoneXpReduction * float(amount)));
    ground->setDontSave(true);
    // Makes canReachGroundItem refuse the stone to other heroes.
    ground->setExclusiveViewer(this);
}

// ---- Powerup slots ----

void Player::swapPowerups(int32_t a, int32_t b) {
    // The two numbers are places in the powerup row, not inventory slots. One that has no slot
    // ends the call without a message.
    const int32_t slotA = InventoryLayout::powerupSlot(a);
    const int32_t slotB = InventoryLayout::powerupSlot(b);
    if (slotA < 0 || slotB < 0) return;
    if (!inventory()->swapItems(Group::Main, slotA, Group::Main, slotB)) {
        showMessage("$$CantMoveItemHere$$", 4);
        return;
    }
    // The check after item moves arrives with the donations; nothing here
    // relies on it.
    refreshAfterEquipmentChange();
}

// Moves the filled places of a row of three to the front by swapping neighbours, keeping their
// order.
void Player::compactPowerups() {
    if (InventoryLayout::powerupCount() == 0) return;
    auto empty = [this](int32_t i) {
        const int32_t slot = InventoryLayout::powerupSlot(i);
        // A place that does not exist is not reported as empty, so no swap is tried for it.
        return slot >= 0 && !getItem(Group::Main, slot);
    };
    if (empty(0)) swapPowerups(0, 1);
    if (empty(1)) swapPowerups(1, 2);
    // Needed when just the last place was filled: the second step brings that item to the middle
    // and this one takes it to the front.
    if (empty(0)) swapPowerups(0, 1);
}

// Turns the row by one place: A, B, C becomes C, B, A after the first swap and B, C, A after the
// second. The last call closes gaps left by empty places.
void Player::shiftPowerupsDown() {
    swapPowerups(0, 2);
    swapPowerups(0, 1);
    compactPowerups();
}

// The opposite turn: A, B, C becomes C, B, A and then C, A, B.
void Player::shiftPowerupsUp() {
    swapPowerups(0, 2);
    swapPowerups(1, 2);
    compactPowerups();
}

// ---- Giving ----

void Player::forceUseItem(int32_t targetNumber, int32_t group, int32_t slot) {
    if (isDead() || !gGame) return;
    auto* target = dynamic_cast<Sentient*>(gGame->getEntity(targetNumber));
    if (!target || !target->isAlive()) return;
    // Enemies are refused before the item is looked at. An actor that is not a townsperson gets
    // the wording for monsters, any other enemy the general one.
    if (isEnemy(target)) {
        const auto* actor = dynamic_cast<const Actor*>(target);
        showMessage(actor && !actor->npc() ? "$$InvalidCantGiveItemsMonsters$$" : "$$InvalidCantGiveItemsEnemies$$", 4);
        return;
    }
    ItemBase* item = getItem(group, slot);
    if (!item) return;
    if (!item->useSoundName.empty()) Entity::playSoundAt(this, item->useSoundName, 0.0f, 1.0f);
    Inventory::useItem(slot, inventory(), group, target, this);
}

// Searches the four bags for the item with the highest level whose entry is the named one or
// inherits from it, then hands its place to forceUseItem. Finding none does nothing.
void Player::forceBestOf(int32_t targetNumber, const char* baseName) {
    const DatabaseEntry* base = gDatabase ? gDatabase->findEntry(baseName) : nullptr;
    if (!base) return;
    int32_t bestGroup = -1, bestSlot = -1, bestLevel = 0;
    for (int32_t group = Group::Bag1; group <= Group::Bag4; ++group) {
        const InventorySlotGroup* g = inventory()->getGroup(group);
        for (int32_t slot = 0; g && slot < g->slotCount; ++slot) {
            const ItemBase* item = g->itemAt(slot);
            const DatabaseEntry* entry = item ? item->getEntry() : nullptr;
            if (!entry || (entry != base && !entry->inheritsFrom(base))) continue;
            // The group test accepts the first match whatever its level, even 0. After that a
            // level must be higher, so of equal items the first one found is used.
            if (bestGroup < 0 || item->itemLevel > bestLevel) {
                bestGroup = group;
                bestSlot = slot;
                bestLevel = item->itemLevel;
            }
        }
    }
    if (bestGroup >= 0) forceUseItem(targetNumber, bestGroup, bestSlot);
}

void Player::forceFood(int32_t targetNumber) { forceBestOf(targetNumber, "BaseFood"); }

void Player::forcePotion(int32_t targetNumber) { forceBestOf(targetNumber, "BasePotionHealth"); }

// ---- Weapon sets and equipment ----

bool Player::refuseNonEmptyBagMove(int32_t group, int32_t slot) {
    // Returns true when the move must not happen, and has then already told the player; the caller
    // just has to stop.
    if (!InventoryLayout::holdsFilledBag(*inventory(), group, slot)) return false;
    showMessage("$$BagNotEmpty$$", 4);
    return true;
}

bool Player::mayChangeGroup(int32_t group) const {
    // Groups outside the range from Loot to LootBag8 are not restricted here. The test relies on
    // the loot groups having consecutive indexes.
    if (group < Group::Loot || group > Group::LootBag8) return true;
    const Sentient* other = actionSentient_.get();
    // A looted body decides itself; a trade partner's goods are only shown;
    // a stash's window holds the hero's own store (or its covenant's).
    if (actionCode_ == PlayerActionCode::Loot)
        return actionStash_.get() || (other && !dynamic_cast<const Player*>(other));
    return false;
}

void Player::switchItemSet() {
    InventorySlotGroup* equipment = inventory()->getGroup(Group::Equipment);
    InventorySlotGroup* backup = inventory()->getGroup(kBackup);
    if (!equipment || !backup || backup->slotCount < 2) return;
    // All four places are checked before anything moves, so a refusal leaves both sets untouched.
    for (const auto& at : {std::pair<int32_t, int32_t>{Group::Equipment, kHandPrimary},
                           {Group::Equipment, kHandSecondary},
                           {kBackup, 0},
                           {kBackup, 1}})
        if (refuseNonEmptyBagMove(at.first, at.second)) return;
    ItemBase* primary = equipment->itemAt(kHandPrimary);
    ItemBase* secondary = equipment->itemAt(kHandSecondary);
    ItemBase* spare0 = backup->itemAt(0);
    ItemBase* spare1 = backup->itemAt(1);
    // Every place is emptied before any is filled, so no item sits in two places at once. An empty
    // place simply swaps as null: a sword and shield against a bow and nothing leaves the bow in
    // the primary hand and the secondary hand empty.
    equipment->setItem(kHandPrimary, nullptr);
    equipment->setItem(kHandSecondary, nullptr);
    backup->setItem(0, nullptr);
    backup->setItem(1, nullptr);
    equipment->setItem(kHandPrimary, spare0);
    equipment->setItem(kHandSecondary, spare1);
    backup->setItem(0, primary);
    backup->setItem(1, secondary);
    refreshAfterEquipmentChange();
}

void Player::onEquipConflict(ItemBase* item, ItemBase* displaced) {
    const bool twoHanded = isTwoHanded(item) || isTwoHanded(displaced);
    const bool shield = (item && item->itemType == ItemType::HandSecondary) ||
                        (displaced && displaced->itemType == ItemType::HandSecondary);
    // Explains one particular conflict, a two-handed item against one for the secondary hand; the
    // items themselves are not touched here.
    if (twoHanded && shield) showMessage("$$CantEquip2HandedWeaponAndShield$$", 4);
}

void Player::refreshAfterEquipmentChange() {
    Sentient::refreshAfterEquipmentChange();
    // The effects are brought up to date before the stats, so that the recalculation works with
    // what the equipment now grants.
    refreshModifierEffects();
    recalculateStats(false);
}

// Walks the rules' table of effects and grants or removes each according to the modifiers on the
// item in its slot. It recomputes from the current equipment, so it can be run after any change.
void Player::refreshModifierEffects() {
    if (!gGame) return;
    const GameRules& rules = gGame->rules();
    int32_t best = -1;
    int32_t previousBatch = 0;
    for (int32_t row = 0; row < rules.getItemEffectCount(); ++row) {
        int32_t slot = 0, batch = 0;
        DatabaseEntry* modifier = nullptr;
        DatabaseEntry* effect = nullptr;
        rules.getItemEffect(row, slot, modifier, effect, batch);
        // Rows of one batch compete with each other and must stand together in the table, because
        // a change of batch number forgets the best position so far.
        if (row == 0 || batch != previousBatch) best = -1;
        previousBatch = batch;
        const ItemBase* item = getItem(Group::Equipment, slot);
        int32_t index = -1;
        if (item && modifier)
            for (size_t i = 0; i < item->modifiers.size(); ++i)
                if (item->modifiers[i].entry == modifier) {
                    index = int32_t(i);
                    break;
                }
        // The modifier's position in the item's list is its rank. In a batch whose rows find
        // positions 2, 0 and 3, the first is granted, the second removed and the third granted;
        // the first is not withdrawn. A missing modifier has position -1 and loses its effect.
        if (index >= 0 && index >= best) {
            if (effect) addStatusEffect(effect, this, 1.0f);
            best = index;
        } else if (effect) {
            removeStatusEffectsByDefinition(effect);
        }
    }
}

// ---- Throwing and filling ----

void Player::throwItem(int32_t group, int32_t slot, const WorldPosition& target) {
    // Checks the throw and starts the animation; the item stays in its slot until onThrowItemEvent
    // runs.
    const ItemBase* item = getItem(group, slot);
    if (!item || !item->canBeThrown || !gGame || !gEventSystem || !throwItemEventType) return;
    // Only what the hero sees: its own level, on screen.
    if (target.level != position().level || !gGameData) return;
    const float dx = target.x - position().x, dy = target.y - position().y;
    if (std::sqrt(dx * dx + dy * dy) > gGameData->onScreenDistance) return;
    faceTowards(target, false);
    sendWarpDirection();
    playAnimation("throwItem", AnimationPriority::SpecialAttack, AnimationLoopMode::Once, true);
    // The event is timed to the animation's "skillMarker", so the projectile appears at that
    // moment of the movement.
    const float delay = Entity::getAnimationTime("throwItem", this, "skillMarker");
    Event* event = gEventSystem->newEvent(throwItemEventType);
    if (!event) return;
    // Group, slot and target have to be written in the order in which onThrowItemEvent reads them.
    event->arguments.writeInt(32, group);
    event->arguments.writeInt(32, slot);
    target.write(event->arguments);
    gGame->events().scheduleEvent(event, this, delay);
}

// Base plus growth per monster level, rounded to the nearest whole number: 10 plus 1.5 for each of
// 3 levels is 14.5 and becomes 15. A null entry returns a default range.
DamageRange Player::thrownDamage(const DatabaseEntry* entry, int32_t monsterLevel) {
    if (!entry) return {};
    auto rounded = [monsterLevel, entry](const char* base, const char* perLevel) {
        return std::floor(entry->getFloat(base) + entry->getFloat(perLevel) * float(monsterLevel) + 0.5f);
    };
    DamageRange range;
    range.min = rounded("ThrownMinDamage", "ThrownMinDamagePerMonsterLevel");
    range.max = rounded("ThrownMaxDamage", "ThrownMaxDamagePerMonsterLevel");
    range.damageType = damageTypeFromName(std::string(entry->getString("ThrownDamageType")));
    return range;
}

void Player::onThrowItemEvent(Event* event) {
    if (!event || !gGame) return;
    const int32_t group = event->arguments.readInt(32);
    const int32_t slot = event->arguments.readInt(32);
    WorldPosition target;
    target.read(event->arguments);
    // The slot is looked up again because the inventory may have changed during the delay. If it
    // is empty or holds something that cannot be thrown, the throw ends without a projectile.
    auto* item = static_cast<Item*>(getItem(group, slot));
    const DatabaseEntry* entry = item ? item->getEntry() : nullptr;
    if (!entry || !item->canBeThrown) return;
    // A target without a level, or a missing world, counts as monster level 1.
    const int32_t level = target.level < 0 || !gWorld ? 1 : gWorld->getLevelMonsterLevel(target.level);
    DamageRangeList radiusDamage;
    radiusDamage.append(thrownDamage(entry, level));
    DatabaseEntry* effect =
        gDatabase ? gDatabase->findEntry(std::string(entry->getString("ThrownStatusEffect"))) : nullptr;
    const WorldPosition3 aim{target.level, target.x, target.y, 0.0f, target.valid};
    Projectile::spawn(std::string(entry->getString("ThrownProj")), nullptr, false, true, this, nullptr, aim, effect, 1,
                      entry->getFloat("ThrownDamageRadius"), &radiusDamage, nullptr, 0.0f, false);
    // A true result means the item is used up, so its slot is cleared and the object deleted;
    // otherwise it stays where it is.
    if (Item::use(item, this, this)) {
        inventory()->clearSlot(slot, group);
        delete item;
    }
}

void Player::fillObject(int32_t group, int32_t slot, int32_t targetNumber) {
    Entity* target = gGame ? gGame->getEntity(targetNumber) : nullptr;
    if (!target || target->isBeingRemoved() || !gGameData) return;
    ItemBase* item = getItem(group, slot);
    if (!item || !item->canBeFilled) return;
    float removeChance = 0.0f;
    DatabaseEntry* made =
        gGameData->findFillTarget(target->getEntry(), stats().get(CharacterStat::Level), removeChance);
    // Nothing has been used up at this point, so an object that cannot fill the item costs the
    // hero nothing.
    if (!made) return;
    // The last one of a stack leaves its slot before the filled item is given, which can make the
    // room the new item needs.
    if (item->stackCount < 2) {
        inventory()->clearSlot(slot, group);
        delete item;
    } else {
        item->stackCount -= 1;
    }
    auto* filled = new Item();
    filled->setEntry(made);
    filled->applyModifiers();
    filled->finishSetup();
    // As with a used pick-up, a filled item that finds no room is dropped at the hero's feet, or
    // deleted if even that fails.
    if (giveItem(filled, Group::Bag1, true) == 1 &&
        !ItemGround::spawnDropped(position(), false, filled, false, true, false))
        delete filled;
    refreshAfterEquipmentChange();
    // The chance was set by findFillTarget, so it depends on the kind of object whether it
    // disappears after use.
    if (randomChance(removeChance)) Entity::fadeOutAndRemove(target, 1.0f);
    Entity::playSoundAt(this, "Sounds/Items/drinkUse.wav", 300.0f, 1.0f);
}

// ---- Stamina and hunger ----

void Player::changeStamina(float amount) {
    Sentient::changeStamina(amount);
    // Spending stamina starts the pause before recovery afresh; gaining it leaves the pause alone.
    if (amount < 0.0f && characterClass()) runFor(staminaPauseTimer_, characterClass()->staminaPauseTime);
}

void Player::updateStamina(float seconds) {
    const CharacterClass* own = characterClass();
    if (!gGameData || !gGameData->useStamina || !own) return;
    StatArray& s = stats();
    // Moving near combat drains stamina and restarts the pause on each update, so recovery waits
    // until that pause has run out after the hero stops or the fight ends.
    if (moving_ && inCombatNearby()) {
        s.subtractFloored(CharacterStat::Stamina, randomRound(own->staminaDrain * seconds));
        runFor(staminaPauseTimer_, own->staminaPauseTime);
    }
    // Tested before the recovery below, so a hero who has reached zero gets the effect even if
    // this same update raises stamina again.
    if (s.get(CharacterStat::Stamina) == 0) addStatusEffectByName("StatusEffectNoStamina", this, 1.0f);
    if (staminaPauseTimer_.running && staminaPauseTimer_.remaining > 0.0f) return;
    // A maximum of 0 is a cap too, not the stat array's "no cap".
    const int64_t raised = int64_t(s.get(CharacterStat::Stamina)) + randomRound(seconds * own->staminaRegen);
    s.set(CharacterStat::Stamina, int32_t(std::min<int64_t>(raised, s.get(CharacterStat::MaxStamina))));
}

void Player::updateHunger(float seconds) {
    if (!isFlagSet(PlayerFlag::Hunger) || !gGameData) return;
    StatArray& s = stats();
    // Kept to recognise the update that crosses the limit. With a limit of 100, going from 99 to
    // 101 shows the message, while 101 to 103 only applies the effect again.
    const int32_t old = s.get(CharacterStat::Hunger);
    s.add(CharacterStat::Hunger, randomRound(gGameData->hungerPerSecond * seconds));
    if (s.get(CharacterStat::Hunger) < gGameData->maxHunger) return;
    addStatusEffectByName("StatusEffectStarving", this, 1.0f);
    if (old < gGameData->maxHunger) showMessage("$$PlayerStarving$$", 2);
}
