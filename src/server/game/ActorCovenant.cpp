/*
 * Raises the town of a covenant and keeps its members, goods, relics and relations. setUpTown runs
 * the steps in a fixed order: traits before members, members before money and goods, and the
 * timers last. The records in members belong to the covenant, while the bodies they point to are
 * placed in the world and may be absent, so code here tests record and body separately. Goods go
 * through storeOrSell into one inventory that holds ordinary items in one group and relics in
 * another.
 */
#include "server/ActorCovenant.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/Quest.h"
#include "server/creatures/Recruit.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {
// Fade of members and guards taken out of the world with their covenant.
constexpr float kRemoveFadeSeconds = 5.0f;
// The relic entries of a town, by the draw below 0.33, below 0.67, else.
const char* const kRelicEntries[] = {"Relic1", "Relic2", "Relic3"};

// Without a random system the draw is 0, which puts each use at its low end: the lowest difficulty
// modifier, the first relic entry and no natural hate.
float drawUnit() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

// The spread is a share of the centre: a centre of 100 with a spread of 0.25 gives a range of 75
// to 125. Only the bounds change here.
void setRange(CountdownTimer& timer, float centre, float spread) {
    timer.min = centre - spread * centre;
    timer.max = centre + spread * centre;
}
}  // namespace

ActorCovenant::ActorCovenant()
    : decisionTimers{&adventureTimer, &adventureLengthTimer, &restTimer, &relationTimer,
                     &activityTimer,  &raidCheckTimer,       &guardTimer},
      mirroredQuest(std::make_unique<Quest>()) {
    inventory->setGroupSize(kStoreGroup, kStoreSlots);
    inventory->setGroupSize(kTownItemGroup, kTownItemSlots);
    const int32_t maxRecruits = gGameData ? gGameData->maxRecruits : 0;
    // One slot more than maxRecruits, and at least one even without game data. The list is not
    // grown by makeMember, which refuses a member once it is full.
    members.assign(size_t(std::max(maxRecruits, 0) + 1), nullptr);
}

ActorCovenant::~ActorCovenant() {
    // The covenant owns its records, so whoever takes one out of members must also take over
    // deleting it.
    for (Recruit*& member : members) {
        delete member;
        member = nullptr;
    }
}

// ---- Raising the town ----
void ActorCovenant::setUpTown(const WorldPosition& home, int32_t level, int32_t difficulty) {
    definition = getDefinition();
    townPosition = home;
    townPosition.normalize();
    difficultyLevel = difficulty;
    if (definition) {
        const float low = definition->MinDifficultyModifier, high = definition->MaxDifficultyModifier;
        // A straight draw between the two bounds: with 0.8 and 1.2, a draw of 0.25 gives 0.9.
        // initTimerRanges divides by the result, so it has to be set before that call.
        difficultyModifier = low + drawUnit() * (high - low);
    }
    createLifestone();
    createPedestals();
    // Traits come before the members, because makeMember applies their effects to each new actor.
    chooseTraits();
    createMembers(level);

    if (definition && gGameData) {
        const int32_t money = definition->getStartingMoney(level);
        // A leader whose body was refused a place comes back as null, and the cast passes that on,
        // so the money is then left out.
        if (auto* leader = dynamic_cast<Sentient*>(getLeader()))
            leader->stats().addCapped(CharacterStat::Money, money, gGameData->maxMoney);
    }
    if (level >= 1 && definition && gSpawnSystem) {
        // Each member with a body brings one of each base item, made at that member's own level: 5
        // bodies and 3 entries offer 15 items to the store. Members without a body bring nothing.
        for (Recruit* member : members) {
            Actor* actor = member ? member->actor.get() : nullptr;
            if (!actor) continue;
            for (DatabaseEntry* entry : definition->BaseStartItem)
                if (entry) storeOrSell(gSpawnSystem->createNamedItem(entry, actor->getStat(CharacterStat::Level), 0));
        }
    }
    if (level >= 6 && definition && gSpawnSystem) {
        for (int32_t i = 0; i < definition->StartNumRandomItems; ++i)
            storeOrSell(gSpawnSystem->createRandomItem(
                definition->StartRandomItemMinSpread, level, false, 0.0f, float(definition->StartRandomItemMagicChance),
                definition->StartRandomItemMaxSpread, -1.0f, -1, nullptr, ItemRarity::Normal));
    }
    if (definition) {
        // Fractions are dropped and the slots are the limit: 0.25 relics a level at level 10 is
        // 2.5, so 2 are made, provided kRelicSlots allows as many.
        const int32_t relics =
            std::min(int32_t(std::floor(definition->StartNumRelicsPerLevel * float(level))), kRelicSlots);
        for (int32_t i = 0; i < relics; ++i) {
            const float r = drawUnit();
            const char* name = r < 0.33f ? kRelicEntries[0] : r < 0.67f ? kRelicEntries[1] : kRelicEntries[2];
            DatabaseEntry* entry = entryOrNull(name);
            // A missing entry uses up its turn, so the town may start with fewer relics than
            // counted.
            if (!entry || !gSpawnSystem) continue;
            storeOrSell(
                gSpawnSystem->createRandomItem(-1, level, false, 0.0f, 0.0f, -1, -1.0f, -1, entry, ItemRarity::Normal));
        }
    }
    if (Entity* stone = getLifestone()) {
        // createLifestone left health and maximum at -1. The stats are worked out first, so that
        // the stone is filled from the maximum as it stands afterwards.
        recalculateStats(nullptr);
        stone->setHealth(stone->maxHealth());
    }
    levelsReached.assign(size_t(gWorld ? std::max(gWorld->getLevelCount(), 0) : 0), false);
    initTimerRanges();
}

void ActorCovenant::createLifestone() {
    auto* stone = new Entity();
    stone->setEntry(entryOrNull("ObjectLifestone"));
    stone->setPosition(townPosition);
    stone->setOrigin(townPosition);
    stone->setMaxHealth(-1);
    stone->setHealth(-1);
    stone->setCovenantIndex(index);
    // A negative result means the game did not take the stone. It is then still ours to delete,
    // and the covenant stays without a lifestone, which setUpTown allows for.
    if (!gGame || gGame->addEntity(stone, 0, false) < 0) {
        delete stone;
        return;
    }
    setLifestone(stone);
}

void ActorCovenant::createMembers(int32_t level) {
    if (destroyed || !definition || !gGameData) return;
    if (definition->MemberMonsterType.empty() || definition->LeaderMonsterType.empty()) return;
    // The leader is made after the others and needs a free slot too, so the starting count must
    // stay below the size of members. In an empty town with a count of 5, the members take slots 0
    // to 4 and the leader slot 5.
    const int32_t count = definition->getStartingRecruitCount(level);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t memberLevel = definition->rollStartingRecruitLevel(level);
        const int32_t pick = drawIndex(int32_t(definition->MemberMonsterType.size()));
        makeMember(definition->MemberMonsterType[size_t(pick)], memberLevel, false);
    }
    makeMember(definition->LeaderMonsterType, std::max(1, level), true);
}

Recruit* ActorCovenant::makeMember(const std::string& typeName, int32_t level, bool leader) {
    MonsterTypeDefinition* type = gGameData ? gGameData->findMonsterType(typeName) : nullptr;
    // The count of members serves as the next free slot, so the records must stay packed from slot
    // 0; a gap would make the count point at a slot in use. An unknown type or a full list ends
    // here, before anything is allocated.
    const int32_t slot = countMembers();
    if (!type || slot >= int32_t(members.size())) return nullptr;
    auto* record = new Recruit();
    record->covenantIndex = index;
    record->hero = leader;
    // A fresh record has no stats to make an actor from: the first actor is
    // made from the type and the record filled from it.
    auto* actor = new Actor();
    actor->setupFromMonsterEntry(type, level, false);
    actor->setRecruit(true);
    record->captureFrom(actor);
    record->bind(actor, false);
    // Trait effects go in before the recalculation so that it can take them into account, and
    // health is filled last from the resulting maximum.
    applyTraitEffects(actor);
    actor->recalculateStats(false);
    actor->setHealth(actor->maxHealth());
    const WorldPosition spot = getSpotNearHome(actor);
    if (!record->placeActor(spot)) {
        // Refused by the table: the record keeps the member without a body.
        record->actor = nullptr;
        delete actor;
    }
    members[size_t(slot)] = record;
    memberCount = countMembers();
    return record;
}

void ActorCovenant::initRelations() {
    if (!gGame || !gGameData) return;
    const int32_t count = gGame->diplomacy().getCovenantCount();
    // The loop includes count itself, the index that getStartingRelation treats as the human side.
    // With 4 covenants it runs from 0 to 4, and kMaxCovenants bounds it.
    for (int32_t i = 0; i <= count && i < kMaxCovenants; ++i) {
        setRelation(i, getStartingRelation(i));
        gGame->diplomacy().setTreaty(index, i, CovenantTreaty::Peace, false);
        // The relation set above picks the factor, so it must come first. With a multiplier of 0.5
        // and a maximum of 40 the base is 20; a relation of 30, or none on record, applies the
        // enemy factor, 80 the friend factor, and 49 to 51 leaves 20. The stored hate is then
        // drawn between 0 and that value.
        float hate = definition ? definition->NaturalHateMult * definition->MaxNaturalHate : 0.0f;
        const bool known = i < int32_t(relations.size()) && relations[size_t(i)];
        const float relation = known ? relations[size_t(i)]->relation : 0.0f;
        if (definition) {
            if (!known || relation < 49.0f)
                hate *= definition->EnemyNaturalHateMult;
            else if (relation > 51.0f)
                hate *= definition->FriendNaturalHateMult;
        }
        opinions[size_t(i)].naturalHate = drawUnit() * hate;
    }
}

float ActorCovenant::getStartingRelation(int32_t other) const {
    // A covenant stands at 100 with itself, and 50 is the middle value used when the data to look
    // further is lacking.
    if (other == index) return 100.0f;
    if (!definition || !gGame || !gGameData) return 50.0f;
    const int32_t count = gGame->diplomacy().getCovenantCount();
    int32_t otherDefinition = -1;
    if (other == count) {
        otherDefinition = gGameData->findCovenantDefinitionIndex("Human");
    } else {
        const Covenant* covenant = gGame->diplomacy().getCovenant(other);
        if (!covenant) return 50.0f;
        otherDefinition = covenant->definitionIndex;
    }
    return definition->getStartingRelation(otherDefinition);
}

void ActorCovenant::initTimerRanges() {
    if (!definition) return;
    const float m = getStatMultiplier(CovenantMultiplier::Adventure);
    const int32_t level = std::clamp(difficultyLevel, 0, int32_t(CovenantDifficultyLevel::Count) - 1);
    // A larger difficulty modifier shortens the wait: 600 with a multiplier of 1.5 and a modifier
    // of 1.2 gives 750, hence a range of 675 to 825. The level is clamped first because it indexes
    // the table of times.
    const float battles = definition->TimeBetweenSimilatedBattles[size_t(level)] * m / difficultyModifier;
    setRange(adventureTimer, battles, 0.10f);
    setRange(adventureLengthTimer, definition->TimePerAdventure, 0.25f);
    setRange(restTimer, definition->TimeBetweenAdventures, 0.25f);
    setRange(relationTimer, definition->TimeBetweenRandomRelationChanges, 0.10f);
    setRange(activityTimer, definition->AdventureTypeTime, 0.10f);
    setRange(raidCheckTimer, definition->StopRaidTime, 0.10f);
    setRange(guardTimer, definition->TimeBetweenGuardChanges, 0.10f);
}

// True means the covenant now owns the item; on false it still belongs to the caller, who has to
// store it elsewhere or delete it.
bool ActorCovenant::storeItem(ItemBase* item) {
    if (!item) return false;
    if (item->itemType == ItemType::Relic) {
        const int32_t slot = chooseRelicSlot();
        if (slot < 0) return false;
        if (ItemBase* old = inventory->getItem(kTownItemGroup, slot)) {
            // The old relic is taken out of the town while it is still in its slot, then the slot
            // is emptied, and only then is the item deleted, so that the slot never points at
            // freed memory.
            removeRelic(slot);
            inventory->clearSlot(slot, kTownItemGroup);
            delete old;
        }
        inventory->putItem(kTownItemGroup, slot, item);
        placeRelic(item, slot);
        return true;
    }
    return inventory->addItem(item, kStoreGroup, 0, kStoreSlots) == 0;
}

// Takes over the item in either case: it ends in the store or is deleted here. Callers must not
// touch it afterwards; null is accepted.
void ActorCovenant::storeOrSell(ItemBase* item) {
    if (!item || storeItem(item)) return;
    // Selling what finds no room comes with the covenant AI's trading.
    printDeveloper("Covenant %d has no room for %s\n", index, item->entryName().c_str());
    delete item;
}

// ---- Covenant operations ----
void ActorCovenant::update(float seconds) {
    // The covenant AI ticks the decision timers; the covenant's own upkeep
    // runs until then.
    Covenant::update(seconds);
}

void ActorCovenant::onTreatyChanged(int32_t other) {
    if (!definition || getTreaty(other) != CovenantTreaty::War) return;
    // The absolute value makes the change a loss whichever sign the roll has: 15 and -15 both take
    // 15 off.
    addRelation(other, -std::fabs(definition->rollWarStartChange()));
}

void ActorCovenant::updatePeopleStat() {
    int64_t sum = 0;
    for (const Recruit* member : members)
        if (member) sum += int64_t(recruitScore(member));
    // Summed in 64 bits and capped, so that a large total stays at the highest 32-bit value
    // instead of turning negative.
    stats.set(CovenantStat::People, int32_t(std::min<int64_t>(sum, INT32_MAX)));
}

void ActorCovenant::updateItemsStat() {
    int64_t sum = 0;
    for (const Recruit* member : members) {
        if (!member) continue;
        const Actor* actor = member->actor.get();
        // While a member has a body, the body's inventory counts, otherwise the record's own.
        // Taking just one of them keeps goods from being counted twice.
        const InventoryBase* from =
            actor ? static_cast<const InventoryBase*>(actor->inventory()) : member->inventory.get();
        sum += inventoryValue(from);
    }
    stats.set(CovenantStat::Items, int32_t(std::min<int64_t>(sum, INT32_MAX)));
}

bool ActorCovenant::isOnRaidDuty(const Entity* entity) const {
    // A raid or an attack puts everyone on duty, whatever entity is asked about. Otherwise only a
    // member who is in a party counts.
    if (raidTarget >= 0 || isUnderAttack()) return true;
    const Recruit* record = findMember(entity);
    return record && record->inParty != 0;
}

// Null can mean that there is no leader or that the leader has no body, so callers cannot tell the
// two apart.
Entity* ActorCovenant::getLeader() const {
    for (const Recruit* member : members)
        if (member && member->hero) return member->actor.get();
    return nullptr;
}

ItemBase* ActorCovenant::getItem(int32_t group, int32_t slot) const { return inventory->getItem(group, slot); }

void ActorCovenant::clearItem(int32_t group, int32_t slot) {
    ItemBase* item = inventory->getItem(group, slot);
    if (!item) return;
    inventory->clearSlot(slot, group);
    delete item;
}

InventorySlotGroup* ActorCovenant::getInventoryGroup(int32_t group) { return inventory->getGroup(group); }

void ActorCovenant::releaseMembers() {
    // Only the bodies are struck down; the records stay in members until the covenant itself goes.
    for (Recruit* member : members)
        if (Actor* actor = member ? member->actor.get() : nullptr) actor->setHealth(0);
    for (const SafePointer<Actor>& guard : guards)
        if (Actor* actor = guard.get()) actor->setHealth(0);
}

void ActorCovenant::removeMembers() {
    for (Recruit* member : members)
        if (Actor* actor = member ? member->actor.get() : nullptr) Entity::fadeOutAndRemove(actor, kRemoveFadeSeconds);
    // A guard and the town item of the same slot number go together: the item is deleted at once,
    // the guard fades out.
    for (int32_t slot = 0; slot < kGuardSlots; ++slot) {
        clearItem(kTownItemGroup, slot);
        if (Actor* guard = getGuard(slot)) Entity::fadeOutAndRemove(guard, kRemoveFadeSeconds);
    }
}

void ActorCovenant::onPeaceMade(int32_t covenant) {
    Covenant::onPeaceMade(covenant);
    // Stopping a raid on that covenant comes with the covenant AI's raids.
}

WorldPosition ActorCovenant::getRallyPosition() const {
    // The flag is set on a copy, so the stored position keeps its own.
    WorldPosition at = rallyPosition;
    at.valid = true;
    return at;
}
