// What a skill does beyond striking and helping: it raises a dead body,
// calls up monsters that join its user, and changes the world around the
// user (alerts, morale, objects, blasts, wind, doors, its user's own end,
// turning, powerups and hiding). Traps call the same operations.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/EventQueue.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/QuestBook.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Skill.h"
#include "server/objects/Door.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "shared/DamageRangeList.h"
#include "shared/InventoryBase.h"
#include "shared/InventoryLayout.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/WeatherSystem.h"

namespace {
// The doors within the distance of the position.
std::vector<Door*> doorsNear(const WorldPosition& position, float distance) {
    std::vector<Entity*> near;
    gGame->findEntitiesInRadius(nullptr, distance, 0x01, position, false, near);
    std::vector<Door*> doors;
    // The search returns entities of several kinds, so the cast drops whatever is not a door.
    for (Entity* entity : near)
        if (auto* door = dynamic_cast<Door*>(entity)) doors.push_back(door);
    return doors;
}

// Every entity but the asker.
constexpr uint32_t kAllMask = 0x11;
// The open spot a summon needs around its point.
constexpr int32_t kSummonSpotRings = 6;
constexpr int32_t kPowerupGroup = 0;
constexpr int32_t kPetSolidType = 5;
// Facings run from 0 to 7, and turning wraps around modulo this count.
constexpr int32_t kFacings = 8;

// A null entity gives null, as does one that is not a Sentient, so callers can pass an optional
// enemy or target and test only the result.
Sentient* sentientOf(Entity* entity) { return dynamic_cast<Sentient*>(entity); }
const Sentient* sentientOf(const Entity* entity) { return dynamic_cast<const Sentient*>(entity); }
int32_t levelOf(const Skill* skill) { return skill->getEffectiveLevel(false); }

// A value with the per-level rule for keys that have no getter of their own.
int32_t intAtLevel(const SkillDefinition& d, int32_t SkillDefinition::*key, int32_t level) {
    // Level 0 and skills without per-level data use the base value. Level 1 gives the base as
    // well, since the growth counts from level - 1: a base of 10 with 2 per level is 14 at level
    // 3. The sum is made in double so that large data values saturate instead of overflowing an
    // int.
    if (!d.perLevel || level == 0) return d.*key;
    return saturateToInt32(double(d.*key) + double(level - 1) * double(d.perLevel->*key));
}

// Deletion goes through the event queue instead of happening here, so pointers to the entity that
// the caller still holds stay usable for the rest of the call. A null entity is ignored, which
// lets callers pass the result of a search that found nothing.
void scheduleDelete(Entity* entity, float seconds) {
    if (!entity || !gGame || !gEventSystem || !Entity::deleteEventType) return;
    Event* event = gEventSystem->newEvent(Entity::deleteEventType);
    if (!event) return;
    event->name = Entity::deleteEventType->name;
    gGame->events().scheduleEvent(event, entity, seconds);
}

// Sent away with no delay: it leaves before the next tick.
bool isLeaving(const Entity* entity) {
    if (!gGame || !Entity::deleteEventType) return false;
    // A pending delete with a positive delay, such as a summon's time limit, does not count as
    // leaving. That follower is still present and still fills a place under the limits.
    for (const Event* event : gGame->events().timedEvents())
        if (event->target.get() == entity && !event->cancelled && event->type == Entity::deleteEventType->type &&
            event->delay <= 0.0f)
            return true;
    return false;
}

// The user's followers that are living actors; one already sent away no
// longer counts, so repeated removals pick different followers.
void collectLivingActorFollowers(const Entity* user, std::vector<Actor*>& out) {
    // A user that is not a Sentient has no followers. The output is appended to, not cleared, so
    // callers start with an empty list.
    const Sentient* leader = sentientOf(user);
    if (!leader) return;
    for (Sentient* follower : leader->followers()) {
        auto* actor = dynamic_cast<Actor*>(follower);
        if (actor && !actor->isDead() && !isLeaving(actor)) out.push_back(actor);
    }
}

// The one with the lowest health; the first found on ties.
template <class T>
T* weakestOf(const std::vector<T*>& list) {
    // An empty list gives null.
    T* weakest = nullptr;
    for (T* candidate : list)
        if (!weakest || candidate->health() < weakest->health()) weakest = candidate;
    return weakest;
}

// Kinds are compared by the address of their database entry, not by name. An actor without an
// archetype matches nothing.
bool isArchetypeEntry(const Actor* actor, const DatabaseEntry* archetype) {
    return actor->archetype() && actor->archetype()->entry == archetype;
}
bool isTypeEntry(const Actor* actor, const DatabaseEntry* type) {
    return actor->monsterType() && actor->monsterType()->entry == type;
}

// A summon count from data is cut to the per-use bound, with one warning
// per skill.
int32_t boundedSummonCount(const SkillDefinition& d, int32_t count) {
    // Zero and negative counts pass through unchanged; performSummon deals with them after
    // applying the follower limit.
    if (count <= Skill::kMaxSummonsPerUse) return count;
    if (gGame && gGame->firstWarningFor("summon count " + d.entryName()))
        printWarning("Skill %s summons %d monsters in one use; %d are made\n", d.entryName().c_str(), count,
                     Skill::kMaxSummonsPerUse);
    return Skill::kMaxSummonsPerUse;
}

// Creature-making stops at the purge threshold; the first refusal of each
// skill is reported.
bool mayMakeCreature(const SkillDefinition& d) {
    // Without a game there is no entity table to fill, so nothing is refused.
    if (!gGame || gGame->hasRoomForCreatures()) return true;
    if (gGame->firstWarningFor("summon room " + d.entryName()))
        printWarning("Skill %s summons no monster: the entity table is nearly full\n", d.entryName().c_str());
    return false;
}

// A random int in [a, b] on stream 0.
int32_t uniformPick(int32_t a, int32_t b) {
    // An empty or reversed range gives its lower end: 2 to 0 gives 2.
    if (b <= a) return a;
    // For 2 to 4 there are three values: a draw of 0.5 gives 2 + floor(1.5) = 3. A draw of exactly
    // 1.0 would give 5, which the min below brings back to 4.
    const int32_t pick = a + int32_t(std::floor(randomScaled(1.0f) * float(b - a + 1)));
    return std::min(pick, b);
}

// A random monster of the point's level: up to three tries, each kept only
// with room, a place and an archetype that may be spawned.
Actor* trySummonLevelMonster(const SkillDefinition& d, const WorldPosition& point) {
    if (!gSpawnSystem) return nullptr;
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
        auto* monster = dynamic_cast<Actor*>(
            gSpawnSystem->trySpawnLevelMonster(point.level, 1.0f, false, d.minMonsterRarity, d.maxMonsterRarity));
        if (!monster) continue;
        // Room is tested before placing. A monster that fails either check is simply deleted,
        // while one rejected after placement must leave the game first, or the game would keep a
        // pointer to freed memory.
        if (!gSpawnSystem->isRoomForMonster(monster, point) ||
            !gSpawnSystem->placeMonster(point, monster, nullptr, 0)) {
            delete monster;
            continue;
        }
        if (monster->archetype() && monster->archetype()->canBeSpawned) return monster;
        if (gGame) gGame->removeEntity(monster);
        delete monster;
    }
    return nullptr;
}

// The data is tried from most to least specific: the archetype list, then the monster type, then a
// random monster of the point's level. The last path ignores the level argument and takes
// point.level instead. Null means that nothing was made.
Actor* makeSummon(const SkillDefinition& d, const WorldPosition& point, int32_t level) {
    if (!gSpawnSystem) return nullptr;
    if (!d.monsterArchetype.empty()) {
        // The list is an order of preference, not a random choice: the first archetype that yields
        // a monster wins. If none does, the summon fails without falling back to the monster type.
        for (const DatabaseEntry* archetype : d.monsterArchetype) {
            if (!archetype) continue;
            EntityBase* made = gSpawnSystem->summonMonsterByArchetype(archetype->name, point, level, d.minMonsterRarity,
                                                                      d.maxMonsterRarity);
            if (made) return dynamic_cast<Actor*>(made);
        }
        return nullptr;
    }
    if (d.monsterType)
        return dynamic_cast<Actor*>(
            gSpawnSystem->summonMonsterOfType(d.monsterType, point, level, d.minMonsterRarity, d.maxMonsterRarity));
    return trySummonLevelMonster(d, point);
}

// The skill hate rule of a struck actor: plain hate for the entity.
void giveSkillHate(Actor* actor, Entity* entity, float amount) {
    actor->hate().addHate(amount, HateKind::Plain, entity);
}

}  // namespace

// ---- Raising the dead ----

bool Skill::performRaiseDead(Skill* skill, Entity* user, Entity* body) {
    // True means that the skill could affect the body, not that it rose: resurrectBody may still
    // refuse because of the body's state or the follower limit, and the base item is dropped
    // either way.
    if (!skill || !skill->definition || !user || !body) return false;
    if (!canAffect(skill, body, user)) return false;
    resurrectBody(skill, body, user);
    dropBaseItem(skill, body);
    return true;
}

// Raises the body itself instead of making a new monster, then gives it the same setup as a
// summon. The limit is checked before the body is touched, so a refusal leaves it dead.
void Skill::resurrectBody(Skill* skill, Entity* body, Entity* user) {
    if (!skill || !skill->definition || !skill->definition->monsterResurrect) return;
    auto* actor = dynamic_cast<Actor*>(body);
    if (!actor) return;
    const SkillDefinition& d = *skill->definition;
    if (!actor->death().canBeRaised()) {
        auto* player = dynamic_cast<Player*>(user);
        // Only a player with a live connection is told about the refusal; for monsters and traps
        // it passes silently.
        ServerConnection* connection = gServerSystem && player ? gServerSystem->findConnection(player) : nullptr;
        if (connection) connection->queueText(buildMessageLine(2, makeLocToken("CantBeRaised"), true));
        return;
    }
    // A limit below 1 means no limit, and a user that is not a Sentient cannot have followers to
    // count.
    const int32_t limit = d.getMonsterMaxCount(levelOf(skill));
    if (limit >= 1 && sentientOf(user)) {
        std::vector<Sentient*> raised;
        // Raised bodies can be of any kind, so they are recognised by the status effect that
        // setupSummoned puts on them, not by archetype or type.
        collectFollowersWithEffect(user, d.monsterStatusEffect, raised);
        int32_t count = int32_t(raised.size());
        if (count >= limit) {
            // One call makes room for one body. With a limit of 3 and three raised, the weakest
            // goes, the count falls to 2 and the body rises. With five raised, the count falls
            // only to 4, so this body stays dead.
            scheduleDelete(weakestOf(raised), 0.0f);
            --count;
        }
        if (count >= limit) return;
    }
    actor->death().resurrect();
    setupSummoned(skill, actor, user);
}

void Skill::dropBaseItem(const Skill* skill, Entity* body) {
    if (!skill || !skill->definition || !body || skill->definition->spawnFromBaseItemType.empty()) return;
    if (!gSpawnSystem || !gDatabase) return;
    DatabaseEntry* entry = gDatabase->findEntry(skill->definition->spawnFromBaseItemType);
    if (!entry) return;
    // The item takes its level from the body, not from the user or the skill.
    auto* item = dynamic_cast<Item*>(gSpawnSystem->createNamedItem(entry, body->getStat(CharacterStat::Level), 0));
    if (!item) return;
    // The item is still owned here if it could not be put on the ground, so it is deleted.
    if (!ItemGround::spawnDropped(body->position(), false, item, false, true, false)) delete item;
}

// ---- Summons ----

bool Skill::isSummon(const Skill* skill) {
    // Only the fixed count and the upper bound are looked at; a lower bound alone does not make a
    // skill a summon.
    return skill && skill->definition &&
           (skill->definition->monstersToSpawn > 0 || skill->definition->maxMonstersToSpawn > 0);
}

// Settles how many monsters to make, fits that number to the follower limit, then makes, places
// and sets up each one in turn. The body is optional and serves only as a place.
void Skill::performSummon(Skill* skill, Entity* user, Entity* enemy, Entity* body) {
    if (!skill || !skill->definition || !user) return;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    // 1.
    int32_t count = d.minMonstersToSpawn >= 1 || d.maxMonstersToSpawn >= 1
                        ? uniformPick(d.minMonstersToSpawn, d.maxMonstersToSpawn)
                        : d.monstersToSpawn;
    count = boundedSummonCount(d, count);
    // 2.
    const int32_t limit = d.getMonsterMaxCount(level);
    if (limit >= 1 && sentientOf(user)) {
        const DatabaseEntry* archetype = d.monsterArchetype.empty() ? nullptr : d.monsterArchetype.front();
        // The first archetype decides what is counted; the monster type is used only when there is
        // no archetype list. With neither, the count is 0.
        int32_t existing = countFollowersOfKind(user, archetype, archetype ? nullptr : d.monsterType);
        // Followers are sent away only while there are any to count: a
        // count above the limit is cut below, never made room for.
        if (d.monsterType)
            while (existing > 0 && limit < existing + count) {
                // With a limit of 5, four existing and three wanted, two are sent away: 4 + 3 and
                // 3 + 3 exceed 5, while 2 + 3 fits. Each call picks a different follower because
                // those already sent away are no longer collected.
                despawnWeakestFollower(user, d.monsterType);
                --existing;
            }
        // Without a monster type nobody was sent away, so the new count shrinks instead: a limit
        // of 5 with four existing leaves one. If eight are wanted and all followers have gone, 5 -
        // 0 leaves five.
        if (limit < existing + count) count = limit - existing;
    }
    // 3.
    int32_t monsterLevel = d.getMonsterLevel(level, user->getStat(CharacterStat::Level));
    // A monster level of 0 stands for the user's own level.
    if (monsterLevel == 0) monsterLevel = user->getStat(CharacterStat::Level);
    // 4.
    if (count < 1) {
        // The listed follower types are dismissed even when the limit leaves nothing to summon.
        despawnFollowerTypes(user, skill);
        return;
    }
    // 5.
    for (int32_t i = 0; i < count; ++i) {
        // Asked again for each monster, since every one made takes up room in the entity table.
        if (!mayMakeCreature(d)) break;
        // The mouse target comes first, then the body, then the user's own place. The body is null
        // unless the skill needs a dead one.
        const WorldPosition point = d.monsterSpawnAtMouse ? user->getTargetPosition()
                                    : body                ? body->position()
                                                          : user->position();
        Actor* monster = makeSummon(d, point, monsterLevel);
        if (!monster) continue;
        WorldPosition spot;
        // The search is made for this particular monster and its collision mask, so it has to
        // exist first. When no spot is found, the monster leaves the game before it is deleted and
        // the whole use ends here; those already set up stay.
        if (!gGame || !gGame->findOpenSpot(point, spot, kSummonSpotRings, monster, false, false, false,
                                           monster->collisionMask())) {
            if (gGame) gGame->removeEntity(monster);
            delete monster;
            return;
        }
        monster->setPosition(spot);
        // The origin moves along with the position, because the monster was made for the point and
        // not for this spot.
        monster->setOrigin(spot);
        monster->removeGargoyleEffects();
        setupSummoned(skill, monster, user);
        // This has to follow setupSummoned, which empties the hate list at its end.
        if (sentientOf(enemy)) giveSkillHate(monster, enemy, 1.0f);
    }
    // 6.
    despawnFollowerTypes(user, skill);
}

// Shared by new summons and raised bodies. The order matters: effects and enhancements come before
// the health is filled, and the old fights are cleared last.
void Skill::setupSummoned(const Skill* skill, Entity* monster, Entity* user) {
    auto* m = dynamic_cast<Actor*>(monster);
    if (!m || !skill || !skill->definition) return;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    Sentient* leader = sentientOf(user);
    // 1.
    m->setCountsForLevelClear(false);
    // A monster whose archetype hides less than always appears in plain view; with a chance of 1
    // or more it keeps its hidden flag.
    if (m->archetype() && m->archetype()->hideChance < 1.0f) m->setFlags(m->flags() & ~EntityFlag::Hidden);
    // 2.
    if (!d.monsterStatusEffect.empty()) m->addStatusEffectByName(d.monsterStatusEffect, user, float(level));
    // 3.
    if (!d.monsterSaved) m->setDontSave(true);
    // The limits count a leader's follower list, so a monster that is not attached takes up no
    // place under them.
    if (d.monsterAddAsFollower && leader) Sentient::attachFollower(-1, m, leader);
    // 4.
    const float timeLimit = d.getMonsterTimeLimit(level);
    // A time limit of 0 or less lets the monster stay.
    if (timeLimit > 0.0f) scheduleDelete(m, timeLimit);
    // 5.
    if (d.markAsPet) {
        m->setSummoned(true);
        m->removeGargoyleEffects();
        m->setSolidType(kPetSolidType);
    }
    // 6.
    if (leader) {
        if (const auto* list = dynamic_cast<const SkillList*>(leader->skills()))
            list->applyEnhancements(user, m, skill);
        if (gGame) gGame->quests().onActorSpawned(user, m);
    }
    // 7.
    if (gDatabase)
        if (const DatabaseEntry* undead = gDatabase->findEntry("EnhancementNewUndead"))
            m->removeStatusEffectsByDefinition(undead);
    // Filled after the status effects and enhancements, so that the maximum already includes what
    // they change.
    m->setHealth(m->maxHealth());
    // A copy: leaving a hate list shortens the monster's opponents.
    const std::vector<SafePointer<Entity>> opponents = m->combatOpponents();
    // A raised body may still be on the hate lists of those it fought. Both directions are
    // cleared: here the opponents forget the monster, and below the monster forgets them.
    for (const SafePointer<Entity>& opponent : opponents)
        if (auto* fighter = dynamic_cast<Actor*>(opponent.get())) fighter->hate().removeFromHateList(m);
    m->hate().clearHateList();
}

int32_t Skill::countFollowersOfKind(const Entity* user, const DatabaseEntry* archetype,
                                    const DatabaseEntry* monsterType) {
    // With no kind given there is nothing to match. If both are given, the archetype alone
    // decides.
    if (!archetype && !monsterType) return 0;
    std::vector<Actor*> followers;
    collectLivingActorFollowers(user, followers);
    int32_t count = 0;
    for (const Actor* follower : followers)
        if (archetype ? isArchetypeEntry(follower, archetype) : isTypeEntry(follower, monsterType)) ++count;
    return count;
}

void Skill::collectFollowersWithEffect(const Entity* user, const std::string& effectName, std::vector<Sentient*>& out) {
    std::vector<Actor*> followers;
    collectLivingActorFollowers(user, followers);
    for (Actor* follower : followers)
        if (follower->findStatusEffectByName(effectName)) out.push_back(follower);
}

bool Skill::despawnWeakestFollower(const Entity* user, const DatabaseEntry* monsterType) {
    std::vector<Actor*> followers;
    collectLivingActorFollowers(user, followers);
    std::erase_if(followers, [monsterType](const Actor* a) { return !isTypeEntry(a, monsterType); });
    Actor* weakest = weakestOf(followers);
    if (!weakest) return false;
    // The zero delay is what isLeaving looks for; with a longer one, the next call would pick the
    // same follower again.
    scheduleDelete(weakest, 0.0f);
    return true;
}

// performSummon runs this last, so a new monster that was attached as a follower is dismissed too
// if its type is listed.
void Skill::despawnFollowerTypes(const Entity* user, const Skill* skill) {
    if (!skill || !skill->definition || skill->definition->despawnMonsterType.empty()) return;
    const std::vector<DatabaseEntry*>& types = skill->definition->despawnMonsterType;
    std::vector<Actor*> followers;
    collectLivingActorFollowers(user, followers);
    for (Actor* follower : followers)
        for (const DatabaseEntry* type : types)
            if (type && isTypeEntry(follower, type)) {
                scheduleDelete(follower, 0.0f);
                // One match is enough; going on could schedule a second delete for a type listed
                // twice.
                break;
            }
}

// ---- The world around the user ----

void Skill::alertFaction(const Skill* skill, Entity* user) {
    if (!skill || !skill->definition || !user || !gGame) return;
    const SkillDefinition& d = *skill->definition;
    Entity* target = user->getCurrentTarget();
    if (!sentientOf(target)) return;
    const bool everyone = compareNoCase(d.alertFaction, "all") == 0;
    // For "all" the index stays -1 and is not compared. Any other name that finds no faction ends
    // the alert below.
    const int32_t faction = everyone || !gFactionSystem ? -1 : gFactionSystem->findFaction(d.alertFaction);
    if (!everyone && faction < 0) return;
    float amount = 1.0f;
    if (d.alertHateMult > 0.0f) {
        DamageRangeList damage;
        user->getAttackDamage(nullptr, nullptr, damage);
        // The user's attack damage is rolled once and the result is shared by all who are alerted:
        // a multiplier of 2 and a roll of 15 give each 30 hate. Without a multiplier the amount is
        // 1.
        amount = d.alertHateMult * float(damage.rollTotal());
    }
    std::vector<Entity*> near;
    gGame->findEntitiesInRadius(user, d.maxRange, kAllMask, user->position(), true, near);
    for (Entity* entity : near) {
        auto* actor = dynamic_cast<Actor*>(entity);
        if (actor && (everyone || actor->factionIndex() == faction)) giveSkillHate(actor, target, amount);
    }
}

void Skill::changeMorale(const Skill* skill, Entity* user) {
    if (!skill || !skill->definition || !user || !gGame) return;
    const SkillDefinition& d = *skill->definition;
    std::vector<Actor*> listed;
    std::vector<Entity*> near;
    gGame->findEntitiesInRadius(user, d.maxRange, kAllMask, user->position(), true, near);
    // The two conditions are independent, and the list may name an actor twice. One that belongs
    // to the morale faction gets the change twice when moraleEveryone is also set.
    if (d.moraleEveryone)
        for (Entity* entity : near)
            if (auto* actor = dynamic_cast<Actor*>(entity)) listed.push_back(actor);
    const int32_t faction =
        gFactionSystem && !d.moraleFaction.empty() ? gFactionSystem->findFaction(d.moraleFaction) : -1;
    if (faction >= 0)
        for (Entity* entity : near)
            if (auto* actor = dynamic_cast<Actor*>(entity); actor && actor->factionIndex() == faction)
                listed.push_back(actor);
    for (Actor* actor : listed) actor->changeMorale(d.moraleChange);
}

void Skill::spawnObject(const Skill* skill, Entity* user) {
    if (!skill || !skill->definition || !user || !gSpawnSystem) return;
    const SkillDefinition& d = *skill->definition;
    EntityBase* object = gSpawnSystem->spawnObject(d.spawnObject, user->position(), false);
    if (!object) return;
    gSpawnSystem->spawnAdditionalObjects(object);
    // Without a positive time the object stays.
    if (d.spawnObjectTime > 0.0f) scheduleDelete(dynamic_cast<Entity*>(object), d.spawnObjectTime);
}

void Skill::spawnAreaEffect(const Skill* skill, const WorldPosition& position) {
    if (!skill || !skill->definition || skill->definition->areaEffect.empty() || !gGame) return;
    gGame->spawnEffectEntity(skill->definition->areaEffect, position, skill->definition->effectTime);
}

bool Skill::hasWind(const Skill* skill) {
    return skill && skill->definition &&
           (skill->definition->windDistance > 0.0f || skill->definition->windPower > 0.0f);
}

void Skill::blowWind(const Skill* skill, const WorldPosition& position) {
    if (!hasWind(skill) || !gGame) return;
    gGame->spawner().weather().blowOutTorches(position, skill->definition->windDistance, skill->definition->windPower);
}

bool Skill::hasShutDoors(const Skill* skill) {
    return skill && skill->definition && skill->definition->shutDoorDistance > 0.0f;
}

void Skill::shutDoors(const Skill* skill, const WorldPosition& position) {
    if (!hasShutDoors(skill) || !gGame) return;
    // Open plain doors are used with no user, which shuts them; secret,
    // illusory and breakable ones stay as they are.
    for (Door* door : doorsNear(position, skill->definition->shutDoorDistance))
        if (door->state() == DoorState::Open && !door->secret() && !door->illusion() && !door->canAttack())
            door->use(nullptr);
}

void Skill::lockDoors(const Skill* skill, const WorldPosition& position) {
    if (!skill || !skill->definition || skill->definition->lockDoorDistance <= 0.0f || !gGame) return;
    // Unlike shutting, this does not look at whether a door is open; setBasicKeyIfPlain decides
    // which doors take the key.
    for (Door* door : doorsNear(position, skill->definition->lockDoorDistance)) door->setBasicKeyIfPlain();
}

// For each slot to refill, makes up to the given number of random items and keeps the one with the
// lowest spawn chance, which then replaces the slot's old item.
void Skill::changePowerups(const Skill* skill, Entity* user, int32_t tries) {
    auto* sentient = sentientOf(user);
    if (!skill || !skill->definition || !sentient || !sentient->inventory() || !gSpawnSystem || tries < 1) return;
    if (tries > kMaxPowerupTries) {
        if (gGame && gGame->firstWarningFor("powerup tries " + skill->definition->entryName()))
            printWarning("Skill %s rerolls a powerup %d times; %d are made\n", skill->definition->entryName().c_str(),
                         tries, kMaxPowerupTries);
        tries = kMaxPowerupTries;
    }
    const int32_t powerups = InventoryLayout::powerupCount();
    // Must come before the minimum of one slot below, which would otherwise address a slot that
    // does not exist.
    if (powerups == 0) return;
    InventoryBase& inventory = *sentient->inventory();
    int32_t slots = 0;
    for (int32_t j = 0; j < powerups; ++j)
        slots += inventory.getItem(kPowerupGroup, InventoryLayout::powerupSlot(j)) ? 1 : 0;
    // A user with no powerups still gets one, in the first slot.
    slots = std::max(slots, 1);
    const int32_t level = user->getStat(CharacterStat::Level);
    for (int32_t j = 0; j < slots; ++j) {
        ItemBase* kept = nullptr;
        for (int32_t t = 0; t < tries; ++t) {
            ItemBase* made = gSpawnSystem->createRandomItem(-1, level, false, 0.0f, 0.0f, -1, -1.0f, -1, nullptr, 0);
            if (!made) continue;
            // An item that is used on pickup, or that cannot be used at all, has no place in a
            // powerup slot and counts as a spent try.
            if (!made->canBeUsed() || made->useOnPickup) {
                delete made;
            } else if (!kept || made->spawnChance < kept->spawnChance) {
                // Only the best item so far stays alive. With chances of 0.5, 0.2 and 0.2, the
                // second replaces the first and the third is deleted, as a tie keeps the earlier
                // one.
                delete kept;
                kept = made;
            } else {
                delete made;
            }
        }
        // When no try gave a fitting item, the old powerup stays.
        if (!kept) continue;
        const int32_t slot = InventoryLayout::powerupSlot(j);
        if (ItemBase* old = inventory.getItem(kPowerupGroup, slot)) {
            // The slot is emptied before the item is deleted, so the inventory does not point to
            // freed memory.
            inventory.clearSlot(slot, kPowerupGroup);
            delete old;
        }
        inventory.putItem(kPowerupGroup, slot, kept);
    }
}

// ---- Step 13's groups ----

void Skill::performSummonEffects(Skill* skill, Entity* user, Entity* enemy, Entity* body) {
    // Alert and morale run before the summon, so the monsters made here are not among those they
    // reach.
    if (!skill || !skill->definition || !user) return;
    const SkillDefinition& d = *skill->definition;
    if (!d.alertFaction.empty()) alertFaction(skill, user);
    if (d.moraleChange != 0.0f) changeMorale(skill, user);
    if (isSummon(skill)) performSummon(skill, user, enemy, d.needsDeadBody ? body : nullptr);
    if (!d.spawnObject.empty()) spawnObject(skill, user);
}

void Skill::performWorldEffects(Skill* skill, Entity* user) {
    if (!skill || !skill->definition || !user) return;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    if (d.explosion && gCombatSystem)
        gCombatSystem->areaDamage(intAtLevel(d, &SkillDefinition::explosionDamage, level), user, user->position(),
                                  d.getExplosionRange(level), d.explosionDamageType, false);
    if (d.earthquake > 0.0f && gGame) gGame->announcer().shakeCamera(user->position(), d.earthquake);
    if (!d.areaEffect.empty()) spawnAreaEffect(skill, user->position());
    if (hasWind(skill)) blowWind(skill, user->position());
    if (hasShutDoors(skill)) shutDoors(skill, user->position());
    if (d.lockDoorDistance > 0.0f) lockDoors(skill, user->position());
    if (d.suicide) {
        // The death is reported while the user still exists. The delete is only queued, so the
        // steps below can go on using the user.
        if (Sentient* sentient = sentientOf(user)) sentient->reportOwnDeath();
        scheduleDelete(user, 0.0f);
    }
    if (d.turnLeft)
        user->setFacing((user->facing() + kFacings - 1) % kFacings);
    else if (d.turnRight)
        user->setFacing((user->facing() + 1) % kFacings);
    const int32_t tries = intAtLevel(d, &SkillDefinition::changePowerupTries, level);
    if (tries > 0) changePowerups(skill, user, tries);
    if (d.tryToDisappear) {
        Sentient* sentient = sentientOf(user);
        // A user still in combat nearby cannot slip away. Otherwise the opponents drop the user
        // from their hate lists, while the user's own list is not touched here.
        if (sentient && !sentient->inCombatNearby()) {
            // A copy: leaving a hate list shortens the user's opponents.
            const std::vector<SafePointer<Entity>> opponents = sentient->combatOpponents();
            for (const SafePointer<Entity>& opponent : opponents)
                if (auto* actor = dynamic_cast<Actor*>(opponent.get())) actor->hate().removeFromHateList(user);
        }
    }
    // If both flags are set, unhide wins.
    if (d.unhide)
        user->setFlags(user->flags() & ~EntityFlag::Hidden);
    else if (d.hide)
        user->setFlags(user->flags() | EntityFlag::Hidden);
}
