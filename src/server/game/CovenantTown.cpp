// A covenant's members, guards and relics, and the numbers they make: the
// relics' multipliers, the guards' costs, and the lifestone's defences,
// regeneration and maximum health from its members.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/EventSystem.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/Recruit.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/InventoryBase.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// Guards and relics share one item group, relics after guards. Taking this number from an item
// slot gives the index into pedestals and relics.
constexpr int32_t kFirstRelicSlot = Covenant::kGuardSlots;
constexpr float kGuardFadeSeconds = 5.0f;
// Guard slots' offsets from home in tiles.
constexpr float kGuardOffsets[Covenant::kGuardSlots][2] = {{-2.0f, 3.0f}, {3.0f, 3.0f}, {-2.0f, -3.0f}, {3.0f, -3.0f}};

// The entity is deleted by an event without delay and not on the spot, so code still using it in
// this call is not left with a dead pointer. Callers clear their own pointer at once. A null
// entity is ignored.
void scheduleDelete(Entity* entity) {
    if (entity && gGame && gEventSystem)
        gGame->events().scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), entity, 0.0f);
}

// An item without a maximum durability does not wear out and counts as usable; others need some
// durability left.
bool isUsable(const ItemBase* item) { return item->maxDurability <= 0 || item->durability > 0; }
}  // namespace

// ---- Members ----
int32_t Covenant::addMember(Actor* actor) {
    // Looks for an empty slot left by removeMember or not yet filled. The result is -1 if there is
    // none, if the actor is null or if it has already joined.
    auto free = std::find(members.begin(), members.end(), nullptr);
    // A member joins once: its bonuses would count twice.
    if (!actor || free == members.end() || findMember(actor)) return -1;
    auto* record = new Recruit();
    record->covenantIndex = index;
    record->bind(actor, false);
    *free = record;
    memberCount = countMembers();
    applyTraitEffects(actor);
    // Read before the recalculation overwrites it, so that the lifestone can gain the health the
    // newcomer adds. If the maximum goes from 200 to 260, a stone at 150 rises to 210 and a full
    // one stays full.
    const int32_t before = getLifestoneMaxHealth();
    const int32_t after = recalculateTownStats();
    const int32_t gain = after - before;
    if (gain > 0 && getLifestoneHealth() < after) setLifestoneHealth(std::min(getLifestoneHealth() + gain, after));
    return gain;
}

void Covenant::removeMember(int32_t slot) {
    if (slot < 0 || slot >= int32_t(members.size()) || !members[size_t(slot)]) return;
    // Deletes the record and not the actor. The slot is left empty instead of closing the gap,
    // because slot numbers identify the other members. The town's numbers are not worked out again
    // here.
    delete members[size_t(slot)];
    members[size_t(slot)] = nullptr;
    memberCount = countMembers();
}

Recruit* Covenant::findMember(const Entity* entity) const {
    // A record whose actor is gone holds null and would match a null entity, so that case is
    // turned away first.
    if (!entity) return nullptr;
    for (Recruit* member : members)
        if (member && member->actor.get() == entity) return member;
    return nullptr;
}

// Counts records, so a member whose actor is gone still takes up a place.
int32_t Covenant::countMembers() const {
    return int32_t(std::count_if(members.begin(), members.end(), [](const Recruit* r) { return r != nullptr; }));
}

// Null can mean a slot out of range, an empty slot or a member whose actor is gone.
Actor* Covenant::getMemberEntity(int32_t slot) const {
    if (slot < 0 || slot >= int32_t(members.size()) || !members[size_t(slot)]) return nullptr;
    return members[size_t(slot)]->actor.get();
}

bool Covenant::hasRoomForMember() const { return gGameData && countMembers() < gGameData->maxRecruits; }

// Covers the members' actors and the covenant's player, who is handled apart from the member list.
// The entity given as except is left alone in both places.
void Covenant::recalculateMemberStats(const Sentient* except) {
    for (Recruit* member : members) {
        Actor* actor = member ? member->actor.get() : nullptr;
        if (actor && actor != except) actor->recalculateStats(false);
    }
    if (Player* player = getPlayer(); player && player != except) player->recalculateStats(false);
}

namespace {
float scoreOf(int32_t level, int32_t xp, int32_t xpNeeded) {
    if (xpNeeded < 1) return float(level) * float(level);
    const float s = float(level) + float(xp) / float(xpNeeded);
    return s * s;
}
}  // namespace

float Covenant::memberScore(const Actor* actor) {
    if (!actor) return 0.0f;
    return scoreOf(actor->getStat(CharacterStat::Level), actor->getStat(CharacterStat::Xp),
                   actor->getStat(CharacterStat::XpNeeded));
}

// Uses the stats kept in the record, so it works for a recruit without a live actor; memberScore
// reads the actor itself.
float Covenant::recruitScore(const Recruit* recruit) {
    if (!recruit) return 0.0f;
    return scoreOf(recruit->stats.get(CharacterStat::Level), recruit->stats.get(CharacterStat::Xp),
                   recruit->stats.get(CharacterStat::XpNeeded));
}

// Adds up worn equipment, not what is carried in the pack. Empty slots add 0, and the 64-bit sum
// is cut to the int32_t range at the end.
int32_t Covenant::inventoryValue(const InventoryBase* inventory) {
    if (!inventory) return 0;
    int64_t sum = 0;
    for (int32_t slot = 0; slot < Inventory::kEquipmentSlots; ++slot)
        sum += itemValue(inventory->getItem(InventoryGroupIndex::Equipment, slot));
    return int32_t(std::min<int64_t>(sum, INT32_MAX));
}

int32_t Covenant::itemValue(const ItemBase* item) { return item ? item->getValue(true) : 0; }

// ---- Guards ----
bool Covenant::isLiveGuardItem(const ItemBase* item) {
    // A fallen or released guard's item is marked broken: it costs nothing.
    return item && item->linkedMonster && !item->broken && isUsable(item);
}

// Builds the creature an item stands for and puts it at its post. The item stays where it is; this
// function just reads it. All failures return without a word and leave the slot's guard pointer as
// it was.
void Covenant::spawnGuard(ItemBase* item, int32_t slot) {
    if (!item || !item->linkedMonster || destroyed || slot < 0 || slot >= kGuardSlots || !gGameData || !gSpawnSystem ||
        !gGame)
        return;
    MonsterTypeDefinition* type = gGameData->findMonsterTypeByBlock(item->linkedMonster->index);
    if (!type) return;
    int32_t level = type->getMinLevel(false);
    const int32_t difficulty = gWorld ? gWorld->getDifficulty() : 0;
    // Higher difficulties shift the level by their starting level less one: a minimum of 3 with a
    // start of 10 gives 12. Difficulty 0 leaves it unchanged.
    if (difficulty > 0 && difficulty < int32_t(WorldDifficultyLevel::Count))
        level += gGameData->difficultyMonsterLevelStart[size_t(difficulty)] - 1;
    auto* guard = dynamic_cast<Actor*>(gSpawnSystem->createMonster(type, 3, level, false, false, true));
    if (!guard) return;
    guard->setCovenantIndex(index);
    guard->setCovenantGuard(true);
    const WorldPosition at = guardPosition(slot);
    guard->storePosition(at);
    guard->storeOrigin(at);
    guard->setHomePosition(at);
    // A guard item's stackCount holds the guard's health, so a hurt guard comes back hurt. A count
    // at or above the maximum changes nothing.
    if (item->stackCount < guard->maxHealth()) guard->setHealth(item->stackCount);
    // Until the game accepts the guard it belongs to this function, which must delete it on
    // failure. The slot is set after that, so it does not point at a deleted guard.
    if (gGame->addEntity(guard, 0, false) < 0) {
        delete guard;
        return;
    }
    guards[size_t(slot)] = guard;
}

// Takes the creature away but leaves its item in the town group. Callers that want both gone clear
// the item themselves, as removeAllGuards and sellCheapestGuard do.
void Covenant::removeGuard(int32_t slot) {
    if (slot < 0 || slot >= kGuardSlots) return;
    scheduleDelete(guards[size_t(slot)].get());
    guards[size_t(slot)] = nullptr;
}

// Like removeGuard, but the body fades out over kGuardFadeSeconds instead of going at once.
void Covenant::killGuard(int32_t slot) {
    if (slot < 0 || slot >= kGuardSlots) return;
    if (Actor* guard = guards[size_t(slot)].get()) Entity::fadeOutAndRemove(guard, kGuardFadeSeconds);
    guards[size_t(slot)] = nullptr;
}

void Covenant::removeAllGuards() {
    for (int32_t slot = 0; slot < kGuardSlots; ++slot) {
        clearItem(kTownItemGroup, slot);
        removeGuard(slot);
    }
}

Actor* Covenant::getGuard(int32_t slot) const {
    return slot >= 0 && slot < kGuardSlots ? guards[size_t(slot)].get() : nullptr;
}

// The creature stays in the world but no longer belongs to the covenant. Marking the item broken
// ends its upkeep and makes chooseGuardSlot see the slot as free.
void Covenant::releaseGuard(int32_t slot) {
    Actor* guard = getGuard(slot);
    if (!guard) return;
    guard->setCovenantIndex(-1);
    guard->setCovenantGuard(false);
    if (ItemBase* item = getItem(kTownItemGroup, slot)) item->broken = true;
    guards[size_t(slot)] = nullptr;
}

// Gives the slot for a new guard: the first without a live guard item, or else the one with the
// cheapest guard, which the newcomer would replace. The result is a valid slot in either case.
int32_t Covenant::chooseGuardSlot() const {
    int32_t cheapest = 0, lowest = INT32_MAX;
    for (int32_t slot = 0; slot < kGuardSlots; ++slot) {
        const ItemBase* item = getItem(kTownItemGroup, slot);
        if (!isLiveGuardItem(item)) return slot;
        const int32_t value = itemValue(item);
        if (value < lowest) lowest = value, cheapest = slot;
    }
    return cheapest;
}

// Looks at live guard items alone and gives -1 if there are none, where chooseGuardSlot would give
// a free slot. Values of 50, 20 and 20 give slot 1, as a tie keeps the earlier one.
int32_t Covenant::cheapestGuardSlot() const {
    int32_t cheapest = -1, lowest = INT32_MAX;
    for (int32_t slot = 0; slot < kGuardSlots; ++slot) {
        const ItemBase* item = getItem(kTownItemGroup, slot);
        if (!isLiveGuardItem(item)) continue;
        const int32_t value = itemValue(item);
        if (value < lowest) lowest = value, cheapest = slot;
    }
    return cheapest;
}

WorldPosition Covenant::guardPosition(int32_t slot) const {
    WorldPosition at = townPosition;
    if (slot < 0 || slot >= kGuardSlots) return at;
    // The offsets are in tiles: with a tile size of 32, slot 0 stands 64 to the left of the town
    // on x and 96 up the y axis. A slot out of range gives the town's own position.
    const float tile = gGameData ? float(gGameData->tileSize) : 0.0f;
    at.x += kGuardOffsets[slot][0] * tile;
    at.y += kGuardOffsets[slot][1] * tile;
    at.valid = true;
    at.normalize();
    return at;
}

// ---- Relics ----
void Covenant::createPedestals() {
    if (!gGame) return;
    const auto& offsets = gGame->rules().pedestalOffsets;
    // Rules with fewer offsets than relic slots leave the remaining pedestals empty, and
    // placeRelic turns those slots down.
    for (int32_t i = 0; i < kRelicSlots && i < int32_t(offsets.size()); ++i) {
        WorldPosition at = townPosition;
        at.x += offsets[size_t(i)].first;
        at.y += offsets[size_t(i)].second;
        at.valid = true;
        at.normalize();
        auto* pedestal = new Entity();
        pedestal->setEntry(entryOrNull("ObjectPedestal"));
        pedestal->setPosition(at);
        pedestal->setOrigin(at);
        pedestal->setCovenantIndex(index);
        // A pedestal the game does not accept is still owned here and has to be deleted. The ones
        // placed before it stay.
        if (gGame->addEntity(pedestal, 0, false) < 0) {
            delete pedestal;
            return;
        }
        pedestals[size_t(i)] = pedestal;
    }
}

void Covenant::placeRelic(ItemBase* item, int32_t slot) {
    const int32_t r = slot - kFirstRelicSlot;
    auto* relic = dynamic_cast<Item*>(item);
    if (!relic || destroyed || r < 0 || r >= kRelicSlots || !pedestals[size_t(r)] || !gGame) return;
    // The list gets its full size with the first relic, which is why removeRelic checks the size
    // before it uses an index.
    if (relics.size() < size_t(kRelicSlots)) relics.resize(size_t(kRelicSlots));
    auto* display = new ItemGround();
    // The display shows the item; the inventory keeps it.
    display->setItem(relic);
    display->setItemNotOwned(true);
    display->setEntry(relic->getEntry());
    display->setPosition(pedestals[size_t(r)]->position());
    display->setOrigin(pedestals[size_t(r)]->position());
    if (gGame->addEntity(display, 0, false) < 0) {
        delete display;
        return;
    }
    Entity::linkToSource(display, pedestals[size_t(r)], "tag_relic");
    relics[size_t(r)] = display;
}

void Covenant::removeRelic(int32_t slot) {
    const int32_t r = slot - kFirstRelicSlot;
    if (r < 0 || r >= kRelicSlots || size_t(r) >= relics.size()) return;
    scheduleDelete(relics[size_t(r)].get());
    relics[size_t(r)] = nullptr;
}

// Any item fills a relic slot, with no test for a live one as there is for guards. When all are
// full, the cheapest relic's slot is offered for replacement.
int32_t Covenant::chooseRelicSlot() const {
    int32_t cheapest = kFirstRelicSlot, lowest = INT32_MAX;
    for (int32_t slot = kFirstRelicSlot; slot < kFirstRelicSlot + kRelicSlots; ++slot) {
        const ItemBase* item = getItem(kTownItemGroup, slot);
        if (!item) return slot;
        const int32_t value = itemValue(item);
        if (value < lowest) lowest = value, cheapest = slot;
    }
    return cheapest;
}

// All members get the same bonuses, so the member is not looked at. The value is changed in place,
// and each relic works on what the one before it left.
void Covenant::applyRelicBonuses(const Sentient* member, int32_t stat, int32_t& value, int32_t pass) const {
    (void)member;
    for (int32_t slot = kFirstRelicSlot; slot < kFirstRelicSlot + kRelicSlots; ++slot)
        if (const auto* relic = dynamic_cast<const Item*>(getItem(kTownItemGroup, slot)))
            Item::applyStat(pass, stat, relic, value);
}

// ---- Derived numbers ----
int32_t Covenant::recalculateTownStats() {
    // A covenant not yet given its definition has no town rules to follow.
    if (!definition) return getLifestoneMaxHealth();
    // These must start at zero because the members below can only raise them; otherwise the values
    // of someone who has left would stay.
    lifestoneRegen = lifestoneArmor = lifestoneDefense = 0;
    lifestoneResist.fill(0);
    // Relics multiply with each other: 1.5 and 2 give 3. A town without relics keeps 1, which
    // changes nothing.
    for (int32_t i = 0; i < CovenantMultiplier::Count; ++i) {
        float product = 1.0f;
        for (int32_t slot = kFirstRelicSlot; slot < kFirstRelicSlot + kRelicSlots; ++slot)
            if (const ItemBase* relic = getItem(kTownItemGroup, slot)) product *= relic->covenantMults[i];
        multipliers[size_t(i)] = product;
    }
    updateGuardCosts();

    int32_t largestHealth = 0;
    int64_t summedHealth = 0;
    // Armour, defence and resistances take the best single value among the members, so numbers do
    // not add up there. Health is kept twice: the largest for the regeneration and the sum for the
    // maximum.
    auto take = [&](const Entity* entity) {
        if (!entity) return;
        const int32_t health = entity->getStat(CharacterStat::MaxHealth);
        largestHealth = std::max(largestHealth, health);
        lifestoneArmor = std::max(lifestoneArmor, entity->getStat(CharacterStat::Armor));
        // Three quarters of the defence, with the fraction cut off: 50 gives 37.
        lifestoneDefense = std::max(lifestoneDefense, int32_t(0.75f * float(entity->getStat(CharacterStat::Defense))));
        // Relies on the resistance stats being numbered in a row from ResistancePhysical, in the
        // same order as lifestoneResist.
        for (int32_t k = 0; k < int32_t(lifestoneResist.size()); ++k)
            lifestoneResist[size_t(k)] =
                std::max(lifestoneResist[size_t(k)], entity->getStat(CharacterStat::ResistancePhysical + k));
        summedHealth += health;
    };
    for (const Recruit* member : members)
        if (member) take(member->actor.get());
    take(getPlayer());
    // Regeneration follows the strongest member and rounds up, while the maximum follows all of
    // them and rounds down. Members with 300 and 200 health, a regeneration factor of 0.125 and a
    // health factor of 2 with a relic multiplier of 1.5 give 38 and 1500.
    lifestoneRegen = int32_t(std::ceil(definition->LifestoneRegenMult * float(largestHealth)));
    const double maximum = std::floor(double(definition->LifestoneHealthMult) *
                                      double(multipliers[CovenantMultiplier::LifeStone]) * double(summedHealth));
    const int32_t newMax = int32_t(std::clamp(maximum, 0.0, double(INT32_MAX)));
    if (Entity* stone = getLifestone()) {
        // A negative maximum marks a stone that has not had one yet, and it starts full. The test
        // has to come before setMaxHealth, which removes the mark.
        if (stone->maxHealth() < 0) stone->setHealth(newMax);
        stone->setMaxHealth(newMax);
        // The maximum falls when members or relics go, and health must not stay above it.
        if (stone->health() > newMax) stone->setHealth(newMax);
    }
    return newMax;
}

// Guards waiting in the leader's pack cost upkeep just like posted ones. Broken or worn-out items
// are left out by isLiveGuardItem.
void Covenant::updateGuardCosts() {
    int64_t costs = 0;
    auto add = [&](const ItemBase* item) {
        if (isLiveGuardItem(item)) costs += item->getLinkedMonsterBonus();
    };
    if (const auto* leader = dynamic_cast<const Sentient*>(getLeader()); leader && leader->inventory())
        for (int32_t group = 2; group <= 5; ++group)
            if (const InventorySlotGroup* slots = leader->inventory()->getGroup(group))
                for (int32_t slot = 0; slot < slots->slotCount; ++slot) add(slots->itemAt(slot));
    for (int32_t slot = 0; slot < kGuardSlots; ++slot) add(getItem(kTownItemGroup, slot));
    stats.set(CovenantStat::GuardCosts, int32_t(std::min<int64_t>(costs, INT32_MAX)));
}

// -1 means no return at all, as the lifestone's covenant is destroyed, and 0 means no wait
// applies. The leader's time does not depend on the stone. For others it grows as the stone
// weakens: from 10 to 60 seconds, a stone at half health gives 35.
float Covenant::getResurrectTime(const Entity* member) const {
    if (destroyed) return -1.0f;
    const auto* actor = dynamic_cast<const Actor*>(member);
    if (!member || (actor && actor->isCovenantGuard()) || !definition) return 0.0f;
    if (member == getLeader()) return definition->MinRezTime * definition->HeroRezTimeMult;
    return definition->MinRezTime + (1.0f - getLifestoneFraction()) * (definition->MaxRezTime - definition->MinRezTime);
}

void Covenant::onMemberDied(Sentient* member) {
    const auto* actor = dynamic_cast<const Actor*>(member);
    if (!member || (actor && actor->isCovenantGuard())) return;
    Entity* stone = getLifestone();
    if (!stone) return;
    // A death costs the stone the member's maximum health, but not below a quarter of its own. At
    // 400 of 1000, a member with 300 would leave 100, so it stops at 250. A stone already at or
    // under the quarter loses nothing.
    const int32_t floorHealth = int32_t(std::floor(0.25 * double(stone->maxHealth())));
    if (stone->health() <= floorHealth) return;
    const int64_t lowered = int64_t(stone->health()) - int64_t(member->maxHealth());
    stone->setHealth(int32_t(std::max<int64_t>(lowered, floorHealth)));
}
