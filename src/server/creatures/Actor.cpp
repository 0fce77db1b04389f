// The actor's construction, destruction and the answers it gives in place of
// the sentient's: its definition's flags, its damage and resistances, the
// extra players' share of a blow, its attack time, kill rewards and morale.
#include "server/Actor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/NameGenerator.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/PlayerRoster.h"
#include "server/creatures/Skill.h"
#include "server/objects/Item.h"
#include "shared/DamageRangeList.h"
#include "worldgen/World.h"

namespace {

bool isUniqueRarity(int32_t rarity) {
    return rarity == MonsterRarity::Unique || rarity == MonsterRarity::Legend || rarity == MonsterRarity::Boss;
}

// Keeps a lookup in the rarity tables within bounds: -1 reads the first entry, a value past the
// end the last.
int32_t rarityIndex(int32_t rarity) { return std::clamp(rarity, 0, int32_t(MonsterRarity::Count) - 1); }

}  // namespace

Actor::Actor() {
    // The generic class is set before recalculateStats() runs below, so the first stats are worked
    // out from it, if the game data has one.
    if (gGameData) {
        const int32_t generic = gGameData->getGenericMonsterClass();
        if (gGameData->getCharacterClass(generic)) setClass(generic, false);
    }
    for (CountdownTimer* timer :
         {&death_.deathTimer(), &activityCheckTimer_, &sensesTimer_, &hearingTimer_, &moraleTimer_})
        timers().push_back(timer);
    activityCheckTimer_.min = 0.5f;
    activityCheckTimer_.max = 0.6f;
    activityCheckTimer_.start();
    setOrigin(position());
    inventory()->setGroupSize(InventoryGroupIndex::Equipment, 18);
    inventory()->setGroupSize(InventoryGroupIndex::Loot, 8);
    recalculateStats(true);
    addStatusEffectByName("StatusEffectBasicRegen", this, 1.0f);
    // Drawn once and kept: onAddedToGame() seeds the attachment stream with it. It is 0 without a
    // random system.
    seed_ = gRandomSystem ? gRandomSystem->step(0) : 0u;
}

Actor::~Actor() {
    // Every enemy forgets this one before its pointers go.
    hate_.clearHateList();
}

// ---- Its own operations ----

void Actor::update(float seconds) {
    // The order matters: senses come before the choice of a target, the target before the skill
    // and the behaviors, and walking after the behaviors that may ask for it.
    Sentient::update(seconds);
    // An actor with no maximum health is not taken for dead. Once health is gone, only the death
    // states run here: no senses, no behaviors, no walking.
    if (maxHealth() > 0 && health() <= 0) {
        death_.updateDeath();
        return;
    }
    checkActivity();
    // An inactive actor stops here for this tick. onDamaged() sets the flag again, so a hit wakes
    // it.
    if (!aiActive_) return;
    const bool sensed = senses();
    hate_.chooseTarget(seconds);
    // A foe out of reach behind breakables: break the nearest in the way.
    if (!hate_.currentTarget() && sensed && !isPet() && archetype_ && archetype_->attackObjectsInWay &&
        hate_.hasUnreachableEnemy() && gGame)
        if (Entity* breakable = gGame->findNearestBreakable(position(), 400.0f);
            breakable && breakable->canBeAttacked())
            hate_.addToHateList(breakable);
    // The skill is picked before the behaviors run, because the skill behavior reads the pick when
    // it decides whether to start.
    if (skills()) skills()->chooseAISkill(this);
    runBehaviors(seconds);
    if (gWorld && gWorld->isLevelLoaded(position().level)) movement_.walk();
    updateFacing();
    chooseIdleAnimation(0);
    updateFading();
    updateMorale(seconds);
}

// The name is generated on first need and then cached, so later calls return the same one. If
// there is no name file, no generator or an empty result, the monster type's name serves, and
// without a type an empty string that lives as long as the program.
const std::string& Actor::getName() {
    if (!generatedName_.empty()) return generatedName_;
    if (archetype_ && !archetype_->randomNameFile.empty() && gNameGenerator) {
        generatedName_ = gNameGenerator->generateName(archetype_->randomNameFile, nameIndex_);
        if (!generatedName_.empty()) return generatedName_;
    }
    static const std::string kNone;
    return monsterType_ ? monsterType_->name : kNone;
}

void Actor::setNameIndex(uint32_t index) {
    // The cached name belongs to the old index. Dropping it makes the next getName() generate one
    // for the new index, while setting the same index again keeps it.
    if (index != nameIndex_) generatedName_.clear();
    nameIndex_ = index;
}

void Actor::setHomePosition(const WorldPosition& where) {
    homePosition_ = where;
    hasHomePosition_ = true;
}

bool Actor::addOwnStatusEffect(DatabaseEntry* entry) {
    if (!entry) return false;
    addStatusEffect(entry, this, float(stats().get(CharacterStat::Level)));
    return true;
}

void Actor::changeMorale(float amount) {
    morale_ += amount;
    if (!archetype_) return;
    // A limit works only when it is set on its own side of zero; a limit of 0 means none. With
    // moraleMin at -50, a morale of -45 that changes by -10 goes to -55 and is lifted back to -50.
    // Without an archetype morale has no bounds.
    if (archetype_->moraleMin < 0.0f && morale_ < archetype_->moraleMin) morale_ = archetype_->moraleMin;
    if (archetype_->moraleMax > 0.0f && morale_ > archetype_->moraleMax) morale_ = archetype_->moraleMax;
}

// ---- Entity and sentient answers ----

bool Actor::canUseSlotType(int32_t slotType) const {
    // Recruits and town persons may use every slot type. Other actors get the general slots and
    // the four named below.
    if (slotType == ItemSlotType::General || isRecruit_ || isNpc_) return true;
    return slotType == ItemSlotType::Chest || slotType == ItemSlotType::HandPrimary ||
           slotType == ItemSlotType::HandSecondary || slotType == ItemSlotType::Ranged;
}

// A Movement stat of 0 also takes away turning, so a rooted actor keeps its facing. canMove()
// looks at the archetype alone.
bool Actor::canTurn() const { return archetype_ && archetype_->canTurn && stats().get(CharacterStat::Movement) > 0; }
bool Actor::canMove() const { return archetype_ && archetype_->canMove; }
bool Actor::canFly() const { return archetype_ && archetype_->canFly; }

float Actor::getMovementSpeed() const {
    // The town's activities and the walk home go at a stroll.
    const float speed = float(stats().get(CharacterStat::Movement));
    // Both conditions are needed: a town person that runs any other behavior moves at full speed.
    // A stroll at Movement 100 gives 33.
    const int32_t current = currentBehaviorType();
    if (isNpc_ && (current == ActorBehavior::Activity || current == ActorBehavior::ReturnHome)) return 0.33f * speed;
    return speed;
}

void Actor::chooseIdleAnimation(int32_t reason) {
    // A higher priority number outranks a lower one. A nonzero reason asks at 1, below the usual 2
    // for idling and 3 for hiding, and update() passes 0.
    if (flags() & EntityFlag::Hidden)
        playAnimation("idleHiding", reason ? 1 : 3, AnimationLoopMode::Loop, false);
    else
        playAnimation("idle", reason ? 1 : 2, AnimationLoopMode::Loop, false);
}

bool Actor::isInanimate() const { return archetype_ && archetype_->inanimate; }
// A summoned actor is a pet whatever the base class answers.
bool Actor::isPet() const { return isSummoned_ || Sentient::isPet(); }
bool Actor::canBeStunned() const { return archetype_ && archetype_->canBeStunned; }

// The cast is there only because the query takes a non-const entity. Without a game no place
// counts as free.
bool Actor::canStandAt(const WorldPosition& where) const {
    return gGame && gGame->isSpotFree(where, const_cast<Actor*>(this), 0, false);
}

// Extra players make monsters tougher by shrinking each blow, not by raising health. With 3
// players and a growth of 0.5 the divisor is 2 * 0.5 + 1 = 2, so a blow of 15 becomes 7.5 and is
// rounded up to 8. Rounding up keeps a positive blow at 1 or more.
void Actor::takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                       bool stunning, bool deepWound) {
    const int32_t players = gGame ? gGame->roster().countPlayers() : 0;
    if (players > 1 && gGameData) {
        // A negative growth per player would turn blows into healing.
        const float divisor =
            std::max(1.0f, float(players - 1) * gGameData->monsterHealthIncreasePerExtraPlayer + 1.0f);
        amount = int32_t(std::ceil(double(amount) / double(divisor)));
    }
    Sentient::takeDamage(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
}

void Actor::onDamageTyped(Entity* attacker, int32_t amount, int32_t damageType) {
    Entity::onDamageTyped(attacker, amount, damageType);
    // The archetype weighs the blow by its damage type and against maximum health. This comes on
    // top of the flat changes that onDamaged() makes.
    if (archetype_) changeMorale(archetype_->getMoraleChangeWhenDamaged(damageType, amount, maxHealth()));
}

void Actor::getDebugInfo() const {
    Entity::getDebugInfo();
    printCurrentBehavior();
    printMessage("Fire resist: %d\n", stats().get(CharacterStat::ResistanceFire));
    printMessage("Cold resist: %d\n", stats().get(CharacterStat::ResistanceCold));
    printMessage("Poison resist: %d\n", stats().get(CharacterStat::ResistancePoison));
    printMessage("Lightning resist: %d\n", stats().get(CharacterStat::ResistanceLightning));
    printMessage("Magic resist: %d\n", stats().get(CharacterStat::ResistanceMagic));
}

void Actor::getCombatSoundName(int32_t kind, std::string& out) const {
    // The range test must come before the array is read. An empty name in the archetype falls
    // through to the base class's sound.
    if (archetype_ && kind >= 0 && kind < AttackSoundType::Count && !archetype_->attackSounds[kind].empty()) {
        out = archetype_->attackSounds[kind];
        return;
    }
    Sentient::getCombatSoundName(kind, out);
}

void Actor::getHitEffectName(int32_t kind, std::string& out) const {
    // Cleared first, so a caller never keeps an old name when there is no archetype or the kind is
    // out of range.
    out.clear();
    if (archetype_ && kind >= 0 && kind < AttackSoundType::Count) out = archetype_->combatEffects[kind];
}

// Without a target the actor's own position is returned, so that callers get a real place in
// either case.
WorldPosition Actor::getTargetPosition() const {
    if (const Entity* target = hate_.currentTarget()) return target->position();
    return position();
}

void Actor::warpTo(const WorldPosition& where) {
    Sentient::warpTo(where);
    // A walk begun at the old place has no meaning at the new one, so it is ended after the move.
    movement_.stopWalking(true);
}

// The monster type's music goes before the archetype's; null means neither has any.
DatabaseEntry* Actor::getCombatMusic() const {
    if (monsterType_ && monsterType_->music) return monsterType_->music;
    return archetype_ ? archetype_->music : nullptr;
}

// dropLoot() asks this of the credited killer and hands the result to the loot drop: 1 for an
// actor without a covenant, 0 for a covenant with no raid target, 0.5 for one that has a target.
float Actor::getRaidFactor() const {
    const Covenant* covenant = getCovenant();
    if (!covenant) return 1.0f;
    return covenant->raidTarget == -1 ? 0.0f : 0.5f;
}

bool Actor::isNonCombatant() const { return archetype_ && archetype_->trap; }

// Unique monsters, town persons and pets must survive a purge; the rest may go.
bool Actor::canBePurged() const { return !isUniqueMonster() && !isNpc_ && !isPet(); }

// An actor without an archetype still passes as a target here, while the answers below that need
// an archetype flag turn false without one.
bool Actor::isValidTarget() const { return !(archetype_ && archetype_->trap) && !isInanimate(); }
bool Actor::canSufferCriticals() const { return archetype_ && archetype_->canBeCriticallyHit; }
bool Actor::canSufferDeepWounds() const { return archetype_ && archetype_->canGetDeepWounds; }
bool Actor::isEdible() const { return archetype_ && archetype_->canBeEaten; }
bool Actor::canSleep() const { return canSleep_; }
float Actor::getHitDurabilityMult() const { return archetype_ ? archetype_->hitDurabilityMult : 1.0f; }

void Actor::onNearbyLightningStrike() {
    if (archetype_) changeMorale(archetype_->moraleChangeOnNearbyLightningStrike);
}

int32_t Actor::applyFormulaVariable(int32_t stat, int32_t value, int32_t pass) {
    // The actor's own values enter in pass 1 only. Adding them in other passes too would count
    // them more than once.
    if (pass != 1) return value;
    if (stat == CharacterStat::MinDamage) return value + getBaseMinDamage();
    if (stat == CharacterStat::MaxDamage) return value + getBaseMaxDamage();
    // Movement replaces the value that came in, while the damage and resistance cases add to it.
    if (stat == CharacterStat::Movement) return sprinting_ ? sprintSpeed_ : baseMovement();
    // The subtraction relies on the resistance stats being numbered without gaps and in the order
    // of baseResistance_. The stat two after ResistancePhysical reads entry 2.
    if (stat >= CharacterStat::ResistancePhysical && stat <= CharacterStat::ResistanceMagic)
        return value + baseResistance_[stat - CharacterStat::ResistancePhysical];
    return value;
}

void Actor::onDealtDamage(int32_t total, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                          bool overTime) {
    Sentient::onDealtDamage(total, target, melee, critical, crushing, deepWound, overTime);
    // Damage over time is left out, so one poisoning does not lift morale again with each tick.
    if (!overTime && archetype_) changeMorale(archetype_->moraleChangeOnHit);
}

bool Actor::levelUp() {
    // Skills are raised only after the level has really gone up.
    if (!Sentient::levelUp()) return false;
    autoRaiseSkills();
    return true;
}

bool Actor::isStealthed() const { return hate_.stealthed() || Sentient::isStealthed(); }

void Actor::addBaseDamage(DamageRangeList& list) {
    const int32_t maxDamage = getBaseMaxDamage();
    // A base maximum of 0 or less adds no physical range at all. The main hand's damage is added
    // after this, whatever the base is.
    if (maxDamage > 0) list.add(DamageType::Physical, getBaseMinDamage(), maxDamage);
    Item::addDamage(static_cast<const Item*>(getItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary)),
                    list, 1);
}

float Actor::getStrengthDamageFactor() const { return 0.0f; }

void Actor::scaleDamage(DamageRangeList& list) {
    // Taken before any scaling, because the other damage types are shares of the unscaled physical
    // blow. With 10 to 20 physical, an archetype factor of 1.5 gives 15 to 30, while a fire share
    // of 0.5 still adds 5 to 10.
    const RoundedDamage physical = list.getPhysical();
    // The ends are put in order, so a list whose minimum exceeds its maximum still yields a proper
    // range for the shares.
    const float physicalMin = float(std::min(physical.min, physical.max));
    const float physicalMax = float(std::max(physical.min, physical.max));
    if (archetype_ && archetype_->damagePercent[DamageType::Physical] != 1.0f)
        list.scaleType(archetype_->damagePercent[DamageType::Physical], DamageType::Physical);
    // A type without the key reads 0: only a value it gives scales the blow.
    const float typePercent = monsterType_ ? monsterType_->damagePercent[DamageType::Physical] : 1.0f;
    if (typePercent > 0.0f && typePercent != 1.0f) list.scaleType(typePercent, DamageType::Physical);
    for (int32_t type = 1; type < DamageType::Count; ++type) {
        const float percent = (archetype_ ? archetype_->damagePercent[type] : 0.0f) +
                              (monsterType_ ? monsterType_->damagePercent[type] : 0.0f);
        // For these types the archetype's and the monster type's shares are summed, where the
        // physical factors multiply one after the other. A sum of 0 or less adds nothing and
        // creates no range.
        if (percent <= 0.0f) continue;
        // The true asks for the range to be made if the list has none of this type yet; the result
        // is used without a null check.
        DamageRange& range = *list.find(type, true);
        range.min += percent * physicalMin;
        range.max += percent * physicalMax;
    }
}

float Actor::getExperienceShareFactor() const {
    // The bonus goes only to a covenant member that follows somebody else and is weaker than that
    // leader. Level decides first and experience breaks a tie: level 4 under a level 6 leader gets
    // it, while equals in both get the plain 1.
    const Covenant* covenant = getCovenant();
    const Sentient* head = leader();
    if (covenant && head && head != this && gGameData) {
        const int32_t mine = stats().get(CharacterStat::Level);
        const int32_t theirs = head->stats().get(CharacterStat::Level);
        if (theirs > mine || (theirs == mine && head->stats().get(CharacterStat::Xp) > stats().get(CharacterStat::Xp)))
            return gGameData->xpBonusWeakRecruits;
    }
    return 1.0f;
}

float Actor::getKillExperienceMultiplier() const {
    const float rarityMult = gGameData ? gGameData->xpMultMonster[rarityIndex(rarity_)] : 1.0f;
    return rarityMult * (archetype_ ? archetype_->xpMult : 1.0f);
}

int32_t Actor::getKillScore() const {
    // A monster scores on its first death only. The flag is set as the last step of onDeath(), so
    // the score can still be read while that death is being handled.
    if (death_.killedOnce()) return 0;
    const float rarityMult = gGameData ? gGameData->scoreMultMonster[rarityIndex(rarity_)] : 1.0f;
    // Adding 0.5 before the floor rounds to the nearest whole: 1.5 times 25 is 37.5 and scores 38.
    return int32_t(std::floor(rarityMult * float(archetype_ ? archetype_->scoreForKill : 0) + 0.5f));
}

void Actor::collectAllies(std::vector<Sentient*>& out, float radius) {
    Sentient::collectAllies(out, radius);
    // The search around the actor is only a fallback for when the base class found nobody.
    if (!out.empty() || !gGame) return;
    std::vector<Entity*> found;
    gGame->findEntitiesInRadius(this, radius, 24, position(), false, found);
    for (Entity* entity : found)
        if (auto* sentient = dynamic_cast<Sentient*>(entity)) out.push_back(sentient);
}

Sentient* Actor::findAlly(float radius, const std::function<bool(Sentient*)>& wanted) {
    bool listed = false;
    Sentient* found = findPartyAlly(radius, wanted, listed);
    // When the party search has set listed, its answer stands, even if it is null. Only an actor
    // without such a list looks through the neighborhood.
    if (listed || !gGame) return found;
    // collectAllies' query (not the asker, friendly), with the caller's test
    // before the faction's: the cheaper one rejects most of a crowd.
    std::vector<Entity*> near;
    gGame->queryEntitiesNear(position(), radius, false, near);
    for (Entity* entity : near) {
        if (entity == this) continue;
        auto* sentient = dynamic_cast<Sentient*>(entity);
        if (!sentient || !wanted(sentient)) continue;
        const int32_t relation =
            gFactionSystem ? gFactionSystem->getRelationLevel(this, entity) : FactionSystem::kNeutralRelation;
        // Level 3 and up counts as friendly. The first match in the query's order is returned,
        // which need not be the nearest.
        if (relation >= 3) return sentient;
    }
    return nullptr;
}

bool Actor::earnsExperience() const { return isNpc_; }

float Actor::getScale() const {
    // The type's scale goes before the archetype's. A value of 0 or less counts as not set, so the
    // result is always above zero.
    if (monsterType_ && monsterType_->scale > 0.0f) return monsterType_->scale;
    if (archetype_ && archetype_->scale > 0.0f) return archetype_->scale;
    return 1.0f;
}

bool Actor::cannotAvoidAttacks() const { return archetype_ && archetype_->simpleDefenseOnly; }
bool Actor::isMale() const { return archetype_ && archetype_->male; }
Entity* Actor::getKillCredit() const { return death_.killer(); }
// A gargoyle in statue form has no life to steal, whatever its archetype says.
bool Actor::canLifeBeStolen() const { return !isGargoyleStatue_ && archetype_ && archetype_->canLifeBeStolen; }
bool Actor::countsInStatistics() const { return monsterType_ && monsterType_->countAsKill; }
float Actor::getMorale() const { return morale_; }

bool Actor::stealGold(Sentient* victim, int32_t amount) {
    // Morale changes only when the theft succeeded.
    if (!Sentient::stealGold(victim, amount)) return false;
    if (archetype_) changeMorale(archetype_->moraleChangeOnSteal);
    return true;
}

void Actor::resetFactionIfMember(const std::string& factionName) {
    const int32_t named = gFactionSystem ? gFactionSystem->findFaction(factionName) : -1;
    // The test for a negative index comes first: an unknown name gives -1, which must not match an
    // actor that has no faction.
    if (named < 0 || factionIndex() != named) return;
    // The monster type's own faction is preferred, and the archetype's fills in when the type
    // names none.
    std::string own = monsterType_ ? monsterType_->factionName : std::string();
    if (own.empty() && archetype_) own = archetype_->factionName;
    setFactionIndex(gFactionSystem ? gFactionSystem->addFaction(own) : -1);
}

Entity* Actor::getFactionEntity() {
    // Followers of such archetypes are judged by their leader's faction. Without a leader the
    // actor stands for itself.
    if (archetype_ && archetype_->useLeaderFaction && leader()) return leader();
    return this;
}

float Actor::getKillerUpgradeChance() const {
    // A chance of 0 also means that announceMonsterUpgrade() draws no random number for this
    // victim.
    if (isInanimate() || !gGameData) return 0.0f;
    return isNpc_ ? gGameData->monsterKillNpcUpgradeChance : gGameData->monsterKillMonsterUpgradeChance;
}

bool Actor::isImmuneToStatusEffect(const DatabaseEntry* entry) const {
    // Entries are compared by address, so an immunity matches only the very same database entry,
    // not an equal copy.
    return entry && std::find(immunities_.begin(), immunities_.end(), entry) != immunities_.end();
}

float Actor::getBaseAttackTime() const { return archetype_ ? archetype_->rollAttackTime() : 1.5f; }

// A quest can mark an actor of any rarity as unique.
bool Actor::isUniqueMonster() const { return questUnique_ || isUniqueRarity(rarity_); }
