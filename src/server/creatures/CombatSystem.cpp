/*
 * Resolves attacks on the server, from the hit roll to the rewards for a kill. attack and
 * resolveAttack roll to hit, while applyDamage, with the fixed, area and unavoidable forms built
 * on it, skips that roll. Both paths send each damage entry through runPipeline, add up the
 * results and pass a positive total to dealDamage, which hurts the target and calls onKilled if it
 * dies. Tuning comes from gGameData and chance from gRandomSystem, with fallbacks for when either
 * is null.
 */
#include "server/creatures/CombatSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/EventSystem.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/Announcer.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "shared/DamageRangeList.h"

// Owned by create and destroy; null before the first and after the second, so callers must run
// between them.
CombatSystem* gCombatSystem = nullptr;

// The combat system's user variables: member, name, default, kept in the
// user's configuration.
const UserVarRow<CombatSystem> CombatSystem::kUserVars[] = {
    // Non-zero: hits show their effect models.
    {&CombatSystem::showCombatEffects_, "ShowCombatEffects", "1", true},
};

namespace {

// Masks of the area search: every living entity, or the living ones the
// source is hostile to and living torches.
constexpr uint32_t kAreaMaskEverything = 65;
constexpr uint32_t kAreaMaskHostile = 32836;

// Gives null both for no skill and for a SkillBase that is not a Skill.
Skill* serverSkill(SkillBase* skill) { return dynamic_cast<Skill*>(skill); }

// A percentage to compare with a chance by "draw < chance". With no random system it is 100, so a
// chance of 100 or less fails.
float percentDraw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) * 100.0f : 100.0f; }

float onScreenDistance() { return gGameData ? gGameData->onScreenDistance : 0.0f; }

// The sum is taken in 64 bits before it is clamped, so it cannot wrap: 2000000000 + 2000000000
// gives 2147483647, not a negative number.
int32_t saturatedAdd(int32_t a, int32_t b) { return saturateToInt32(double(int64_t(a) + int64_t(b))); }

// One damage entry's amount under a crushing blow (its maximum) and a
// critical hit (doubled); each marks both sides' states.
int32_t boostedAmount(DamageRangeList& list, int32_t i, int32_t amount, bool crushing, bool critical, Entity* attacker,
                      Entity* target) {
    // The crushing step must come first, because it replaces the roll while the critical step
    // doubles what it finds. For an entry of 4 to 10 that rolled 6, a critical gives 12, a
    // crushing blow 10, and both together 20.
    if (crushing) {
        amount = list.getEntry(i).max;
        target->setEntityState(EntityState::CrushingBlow, attacker);
        attacker->setEntityState(EntityState::EnemyCrushingBlow, target);
    }
    if (critical) {
        amount = saturatedAdd(amount, amount);
        target->setEntityState(EntityState::CriticalHit, attacker);
        attacker->setEntityState(EntityState::EnemyCriticalHit, target);
    }
    return amount;
}

// A hit's effect counts as shown before its model has loaded: clients see
// it while it matters.
void spawnMarkedEffect(const std::string& name, const WorldPosition& position) {
    if (name.empty()) return;
    if (Entity* effect = gGame->spawnEffectEntity(name, position, CombatSystem::kEffectSeconds))
        effect->setAlwaysRelevant(true);
}

}  // namespace

// A second call does nothing while an instance exists. Without the database entry combatEventTime_
// keeps its initial value, and the user variables are still read.
void CombatSystem::create() {
    if (gCombatSystem) return;
    gCombatSystem = new CombatSystem();
    DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("CombatSystem") : nullptr;
    if (entry)
        gCombatSystem->combatEventTime_ = entry->getFloat("CombatEventTime");
    else
        printError("CombatSystem database entry no found!\n");
    getVars(*gCombatSystem, kUserVars);
}

void CombatSystem::destroy() {
    delete gCombatSystem;
    gCombatSystem = nullptr;
}

const char* CombatSystem::avoidanceName(int32_t kind) {
    // The shared name table stops at Dodge; the evade prints its own name.
    if (kind >= 0 && kind < HitResult::Count) return kHitResultNames[kind];
    // An unknown kind gives an empty string rather than null, so the result can go straight to a
    // "%s" format.
    return kind == Evade ? "Evade" : "";
}

// ---- Attacks ----

int32_t CombatSystem::attack(Entity* target, Entity* attacker, SkillBase* skill, bool forced, float factor) {
    // The dead are turned away here as well as in resolveAttack, so no damage list is gathered for
    // them.
    if (!attacker || !target || target->isDead()) return 0;
    DamageRangeList list;
    attacker->getAttackDamage(skill, target, list);
    // Scaling happens before any entry is rolled, so the factor also changes the maximum that a
    // crushing blow uses.
    if (factor != 1.0f) list.scale(factor);
    return resolveAttack(attacker, target, skill, forced, list);
}

// Takes the attacker's base value and lets a Sentient target adjust it; other targets leave it as
// it is. A null attacker gives 0, which makes every percentage draw against it fail.
float CombatSystem::getDynamicStat(Sentient* attacker, SkillBase* skill, int32_t kind, Entity* target) const {
    if (!attacker) return 0.0f;
    float value = attacker->getBaseDynamicStat(kind, serverSkill(skill));
    if (const auto* defender = dynamic_cast<const Sentient*>(target))
        value = Sentient::adjustDefendingDynamicStat(defender, kind, value);
    return value;
}

// The skill adjusts the attack value only when the attacker is a Sentient; otherwise the plain
// stat is used. An attack value of 0 misses outright, and so does every attack when there is no
// random system.
bool CombatSystem::rollHit(Entity* attacker, SkillBase* skill, Entity* target) const {
    int32_t a = attacker->getStat(CharacterStat::Attack);
    auto* sentient = dynamic_cast<Sentient*>(attacker);
    if (skill && sentient) a = sentient->adjustIntStat(a, DynamicStat::Attack, serverSkill(skill));
    const int32_t d = target->getStat(CharacterStat::Defense);
    if (a == 0) return false;
    const float p = attackHitChance(a, d);
    return p > 0.0f && gRandomSystem && gRandomSystem->randomFloat(RandomGeneral) < p;
}

int32_t CombatSystem::chooseAvoidance(Entity* target) const {
    if (!target->canMove() || target->getMovementSpeed() <= 0.0f) return Miss;
    const int32_t defense = target->getStat(CharacterStat::Defense);
    const float f = gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f;
    int64_t r = truncToInt32(double(f) * double(defense));
    // A draw of exactly 1 would land on the defense value itself, one past the last band: with
    // defense 100 it becomes 99.
    if (r == defense) r = int64_t(defense) - 1;
    static constexpr int32_t kOrder[][2] = {{CharacterStat::Block, Block},
                                            {CharacterStat::Parry, Parry},
                                            {CharacterStat::Deflection, Deflection},
                                            {CharacterStat::Dodge, Dodge},
                                            {CharacterStat::Evade, Evade}};
    for (const auto& step : kOrder) {
        r -= target->getStat(step[0]);
        if (r < 0) return step[1];
    }
    return Miss;
}

// The target's own effect name wins, and the game data's effect for this kind fills in when it has
// none. A null source suppresses the effect, as does the user variable set to 0.
void CombatSystem::spawnHitEffect(Entity* target, int32_t kind, const CombatSystem* source) const {
    if (!source || !target || !gGame || !showCombatEffects_.isValid(false) || showCombatEffects_.intValue() == 0)
        return;
    std::string name;
    target->getHitEffectName(kind, name);
    if (name.empty() && gGameData && kind >= 0 && kind < AttackSoundType::Count) name = gGameData->combatEffect[kind];
    spawnMarkedEffect(name, target->position());
}

// Unlike spawnHitEffect this does not ask the target for a name; the damage type alone picks the
// effect, so it is range-checked before it indexes the table.
void CombatSystem::spawnElementalEffect(Entity* target, int32_t damageType) const {
    if (!target || !gGame || !showCombatEffects_.isValid(false) || showCombatEffects_.intValue() == 0) return;
    if (!gGameData || damageType < 0 || damageType >= DamageType::Count) return;
    spawnMarkedEffect(gGameData->combatElementalEffect[damageType], target->position());
}

// Runs one avoidable attack and returns its total, which is 0 for a miss and may be negative when
// the target was healed. The list is rolled entry by entry, after the hit has been decided.
int32_t CombatSystem::resolveAttack(Entity* attacker, Entity* target, SkillBase* skill, bool forced,
                                    DamageRangeList& list) {
    if (!attacker || !target || target->isDead()) return 0;
    // A forced attack skips the reach test but still has to pass the hit roll.
    if (!forced && !attacker->isWithinReach(skill, target)) return 0;
    auto* sentient = dynamic_cast<Sentient*>(attacker);
    bool critical = false, crushing = false, stunning = false, deepWound = false;
    // The special blows are drawn separately, so several can fall on one hit. They are drawn
    // before the hit roll and have no effect if it fails. Attackers that are not Sentients get
    // none.
    if (sentient && target->canSufferCriticals()) {
        critical = percentDraw() < getDynamicStat(sentient, skill, DynamicStat::CriticalHit, target);
        crushing = percentDraw() < getDynamicStat(sentient, skill, DynamicStat::CrushingBlow, target);
        stunning = percentDraw() < getDynamicStat(sentient, skill, DynamicStat::StunningBlow, target);
        if (target->canSufferDeepWounds())
            deepWound = percentDraw() < getDynamicStat(sentient, skill, DynamicStat::DeepWounds, target);
    }
    // Comes before the hit roll, so the target learns of the attacker even when the attack misses.
    target->onAttackedBy(attacker);
    std::string sound;
    if (!rollHit(attacker, skill, target)) {
        const int32_t k = chooseAvoidance(target);
        if (k >= Block && k <= Evade) {
            // The states are found by arithmetic on the avoidance kind, so the order of the kinds
            // and of both runs of entity states must stay in step. Adding or moving a kind means
            // checking both offsets.
            target->setEntityState(k - 1, attacker);
            attacker->setEntityState(k + 12, target);
            if (gGame) {
                char line[64];
                // Entity 12 evading sends "dmg 12 $$Evade$$".
                std::snprintf(line, sizeof line, "dmg %d $$%s$$", target->entityNumber(), avoidanceName(k));
                gGame->announcer().sendToPlayersNear(line, target->position(), onScreenDistance(), nullptr);
            }
        }
        // Deflection shares the parry sound; Dodge, Evade and a plain Miss share the miss sound.
        const int32_t soundKind = k == Block ? BlockSound : (k == Parry || k == Deflection) ? ParrySound : MissSound;
        attacker->getCombatSoundName(soundKind, sound);
        if (!sound.empty()) Entity::playSoundAt(target, sound, kSoundRange, 1.0f);
        spawnHitEffect(target, soundKind, this);
        target->onMissed(attacker, k);
        attacker->onAttackMissed(target, k);
        return 0;
    }
    // This picks the sound and effect only. A deep wound that comes with a critical hit is not
    // named here, yet its flag still applies below.
    const int32_t kind = critical && crushing ? DeadlyHit
                         : critical           ? CriticalHit
                         : crushing           ? CrushingBlow
                         : deepWound          ? DeepWounds
                                              : NormalHit;
    attacker->getCombatSoundName(kind, sound);
    if (!sound.empty()) Entity::playSoundAt(target, sound, kSoundRange, 1.0f);
    spawnHitEffect(target, kind, this);
    target->setEntityState(EntityState::Hit, attacker);
    attacker->setEntityState(EntityState::EnemyHit, target);

    int32_t total = 0;
    int32_t elemental = 0;
    int32_t elementalType = -1;
    for (int32_t i = 0; i < list.count(); ++i) {
        const DamageRoll roll = list.rollEntry(i);
        const int32_t amount = boostedAmount(list, i, roll.amount, crushing, critical, attacker, target);
        // Only physical entries are reduced by armor; the others meet resistance alone. Splitting
        // is on, so part of an entry may become a lingering effect and be missing from the result.
        const int32_t result =
            runPipeline(attacker, target, roll.damageType, amount, roll.damageType == DamageType::Physical, true);
        total = saturatedAdd(total, result);
        // Keeps the strongest non-physical entry, so one elemental effect is shown however many
        // types the hit carries. Fire-and-forget choice by size: results of 5 and then 9 leave the
        // 9, and on a tie the earlier entry stays.
        if (roll.damageType != DamageType::Physical && result > elemental) {
            elemental = result;
            elementalType = roll.damageType;
        }
        target->onDamageTyped(attacker, result, roll.damageType);
    }
    if (elemental > 0) spawnElementalEffect(target, elementalType);
    if (sentient) sentient->onDealtDamage(total, target, true, critical, crushing, deepWound, false);
    // Zero goes through dealDamage too, because it still shows its damage text there.
    if (total >= 0) {
        dealDamage(target, total, attacker, Entity::getAttackSector(target, attacker), critical, crushing, stunning,
                   deepWound, false, false, true, skill);
        if (total > 0) target->onHit(attacker, false);
    } else {
        // A negative total heals: -15 restores 15. INT32_MIN has no positive counterpart in 32
        // bits, so it is replaced by the largest value instead of being negated.
        target->heal(total == INT32_MIN ? INT32_MAX : -total, nullptr, false);
    }
    // These follow the damage itself and need a positive total. The deep wound's strength is the
    // whole hit, so a hit of 40 passes 40, while the stunning blow passes a fixed 1.
    if (total > 0 && sentient) {
        if (deepWound) {
            target->addStatusEffectByName("StatusEffectDeepWound", attacker, float(total));
            target->setEntityState(EntityState::DeepWounds, attacker);
            attacker->setEntityState(EntityState::EnemyDeepWounds, target);
        }
        if (stunning) target->addStatusEffectByName("StatusEffectStunningBlow", attacker, 1.0f);
    }
    return total;
}

// ---- Damage ----

int32_t CombatSystem::runPipeline(Entity* attacker, Entity* target, int32_t damageType, int32_t amount, bool armor,
                                  bool split) {
    if (amount >= 0) amount = target->adjustIncomingDamage(attacker, amount, damageType);
    if (amount >= 0) amount = applyResistance(target, attacker, damageType, amount);
    if (armor && amount >= 0) amount = applyArmor(target, attacker, amount);
    if (amount >= 0) amount = applyPvpFactor(attacker, target, amount);
    // Splitting comes last so that the lingering share is worked out from the reduced amount, not
    // from the raw roll.
    if (split) amount = splitDamageOverTime(damageType, target, attacker, amount);
    return amount;
}

// Deals damage without a hit roll, a reach test or armor. It draws the magic versions of the
// critical and crushing chances, and a total of zero or less changes no health: unlike
// resolveAttack, it does not turn a negative total into healing.
int32_t CombatSystem::applyDamage(Entity* attacker, Entity* target, DamageRangeList& list, bool overTime, bool silent,
                                  SkillBase* skill) {
    if (!attacker || !target || target->isDead()) return 0;
    target->onAttackedBy(attacker);
    auto* sentient = dynamic_cast<Sentient*>(attacker);
    bool critical = false, crushing = false;
    // Damage over time gets no critical or crushing blow.
    if (sentient && target->canSufferCriticals() && !overTime) {
        critical = percentDraw() < getDynamicStat(sentient, nullptr, DynamicStat::MagicCriticalHit, target);
        crushing = percentDraw() < getDynamicStat(sentient, nullptr, DynamicStat::MagicCrushingBlow, target);
    }
    int32_t total = 0;
    for (int32_t i = 0; i < list.count(); ++i) {
        const DamageRoll roll = list.rollEntry(i);
        const int32_t amount = boostedAmount(list, i, roll.amount, crushing, critical, attacker, target);
        // Damage that is already over time is not split again; otherwise it would start a further
        // lingering effect out of itself.
        const int32_t result = runPipeline(attacker, target, roll.damageType, amount, false, !overTime);
        total = saturatedAdd(total, result);
        target->onDamageTyped(attacker, result, roll.damageType);
    }
    if (sentient) sentient->onDealtDamage(total, target, false, critical, crushing, false, overTime);
    if (total > 0) {
        dealDamage(target, total, attacker, Entity::getAttackSector(target, attacker), critical, crushing, false, false,
                   overTime, silent, false, skill);
        if (!overTime) target->onHit(sentient, silent);
    }
    return total;
}

// Uses the attacker's normal damage list but sends it through applyDamage, so it cannot miss and
// armor does not reduce it.
int32_t CombatSystem::attackUnavoidable(Entity* attacker, Entity* target, SkillBase* skill, float factor) {
    if (!attacker) return 0;
    DamageRangeList list;
    attacker->getAttackDamage(skill, target, list);
    if (factor != 1.0f) list.scale(factor);
    return applyDamage(attacker, target, list, false, false, skill);
}

int32_t CombatSystem::applyFixedDamage(int32_t amount, Entity* attacker, Entity* target, int32_t damageType,
                                       bool overTime, bool silent) {
    DamageRangeList list;
    // Equal ends make the range a single value. A crushing blow therefore adds nothing, its
    // maximum being the same amount, while a critical hit still doubles it.
    list.append(DamageRange{float(amount), float(amount), damageType});
    return applyDamage(attacker, target, list, overTime, silent, nullptr);
}

int32_t CombatSystem::areaDamage(int32_t amount, Entity* source, const WorldPosition& position, float radius,
                                 int32_t damageType, bool hitsEverything) {
    DamageRangeList list;
    list.append(DamageRange{float(amount), float(amount), damageType});
    return applyAreaDamage(position, source, radius, list, hitsEverything);
}

// Each target goes through its own applyDamage with the shared list, so damage and critical hits
// are rolled separately for each. The source is left out even when it stands inside the radius.
// The return value adds up the damage to all targets.
int32_t CombatSystem::applyAreaDamage(const WorldPosition& position, Entity* source, float radius,
                                      DamageRangeList& list, bool hitsEverything) {
    if (!gGame || !source) return 0;
    std::vector<Entity*> found;
    gGame->findEntitiesInRadius(source, radius, hitsEverything ? kAreaMaskEverything : kAreaMaskHostile, position, true,
                                found);
    // Numbers, not pointers: a blast may remove what it kills.
    std::vector<int32_t> numbers;
    for (Entity* entity : found)
        if (entity != source) numbers.push_back(entity->entityNumber());
    int32_t total = 0;
    // Looking each number up again skips an entity that an earlier hit in this loop has removed.
    for (int32_t number : numbers)
        if (Entity* entity = gGame->getEntity(number))
            total = saturatedAdd(total, applyDamage(source, entity, list, false, false, nullptr));
    return total;
}

void CombatSystem::applyStatusEffect(Entity* target, int32_t stackCount, DatabaseEntry* entry, Entity* source) {
    if (target) target->addStatusEffect(entry, source, float(stackCount));
}

// Poison does nothing to inanimate targets, whatever their stats. For the rest, a reduction of
// 0.25 on 80 takes off 20 and leaves 60, and the result does not fall below 0.
int32_t CombatSystem::applyResistance(Entity* target, Entity* attacker, int32_t damageType, int32_t amount) const {
    if (damageType == DamageType::Poison && target->isInanimate()) return 0;
    if (damageType < 0 || damageType >= DamageType::Count || !gGameData) return amount;
    // The damage type is used as an offset from the first resistance stat, so both enumerations
    // must keep the same order.
    const int32_t r = target->getStat(CharacterStat::ResistancePhysical + damageType);
    if (r < 1) return amount;
    const int32_t level = attacker ? attacker->getStat(CharacterStat::Level) : 0;
    const float f = gGameData->resistanceReduction(r, level);
    return std::max(0, amount - randomRound(f * float(amount)));
}

int32_t CombatSystem::applyArmor(Entity* target, Entity* attacker, int32_t amount) const {
    // Piercing is taken off armor in 64 bits so that extreme stats cannot overflow. Armor 50
    // against piercing 80 gives -30, and the amount passes unreduced.
    const int64_t a = int64_t(target->getStat(CharacterStat::Armor)) -
                      (attacker ? attacker->getStat(CharacterStat::ArmorPiercing) : 0);
    if (a < 0 || !gGameData) return amount;
    const int32_t level = attacker ? attacker->getStat(CharacterStat::Level) : 0;
    const float f = gGameData->armorReduction(saturateToInt32(double(a)), level);
    return std::max(0, amount - randomRound(f * float(amount)));
}

// The factor applies when both sides have a covenant and the target is not its covenant's
// lifestone. The result is rounded to the nearest whole number, halves upward: 15 at a factor of
// 0.5 is 7.5 and becomes 8.
int32_t CombatSystem::applyPvpFactor(Entity* attacker, Entity* target, int32_t amount) const {
    double value = amount;
    Covenant* targetCovenant = target->getCovenant();
    if (attacker && attacker->getCovenant() && targetCovenant && !targetCovenant->isLifestone(target) && gGameData)
        value *= gGameData->pvpDamageMult;
    return floorToInt32(value + 0.5);
}

// Returns the part that hurts at once and starts a status effect for the rest. Both shares are
// taken from the full amount and need not add up to it: with 0.75 and 0.5, an amount of 80 returns
// 60 and starts an effect of 40.
int32_t CombatSystem::splitDamageOverTime(int32_t damageType, Entity* target, Entity* attacker, int32_t amount) const {
    if (!gGameData || damageType < 0 || damageType >= DamageType::Count) return amount;
    const int32_t direct = randomRound(float(amount) * gGameData->directDamagePercent[damageType]);
    const int32_t overTime = randomRound(float(amount) * gGameData->damageOverTimePercent[damageType]);
    if (overTime > 0)
        target->addStatusEffectByName(std::string("StatusEffectBasic") + kDamageTypeNames[damageType], attacker,
                                      float(overTime));
    return direct;
}

void CombatSystem::dealDamage(Entity* target, int32_t total, Entity* attacker, int32_t, bool critical, bool crushing,
                              bool stunning, bool deepWound, bool overTime, bool silent, bool melee, SkillBase* skill) {
    // Once the world is lost nothing takes damage, and no text is sent either.
    if ((gGame && gGame->diplomacy().isWorldLost()) || !target || target->isDead()) return;
    if (target->showsDamageText() && gGame) {
        std::string text;
        // One label is shown even when several flags are set, and the first match wins: a critical
        // crushing blow prints as a critical hit.
        const char* key = critical    ? "CritHitPrint"
                          : crushing  ? "CrushHitPrint"
                          : stunning  ? "StunHitPrint"
                          : deepWound ? "DeepHitPrint"
                                      : nullptr;
        if (key) {
            text = makeLocToken(key, "%d", total);
        } else {
            text = std::to_string(total);
        }
        const std::string line = "dmg " + std::to_string(target->entityNumber()) + " " + text;
        gGame->announcer().sendToPlayersNear(line, target->position(), onScreenDistance(),
                                             dynamic_cast<Player*>(attacker));
    }
    // Zero stops here, after its text has been sent, so it touches neither health nor the
    // covenant.
    if (total == 0) return;
    target->takeDamage(total, attacker, overTime, silent, critical, crushing, stunning, deepWound);
    target->onAttackedBy(attacker);
    // Death is tested after takeDamage has changed the target. The covenant call below still uses
    // the target, so it must outlive onKilled.
    if (target->isDead()) onKilled(target, attacker, melee, skill);
    // A hurt that lingers counts as far from home.
    if (Covenant* covenant = target->getCovenant()) covenant->onAttack(target, attacker, total, overTime);
}

// ---- Kills ----

void CombatSystem::onKilled(Entity* victim, Entity* killer, bool melee, SkillBase* skill) {
    if (!victim) return;
    auto* dead = dynamic_cast<Sentient*>(victim);
    Entity* credited = killer;
    // A Sentient can name someone other than the killer for the credit; rewards, notices and die
    // then go to that one.
    if (dead && dead->getKillCredit()) credited = dead->getKillCredit();
    if (auto* winner = dynamic_cast<Sentient*>(credited)) {
        awardKillRewards(winner, victim);
        winner->onKilledEnemy(victim, melee, skill);
    }
    if (gGameData && gGameData->playerGetsCreditForAllKills && gGame && gEventSystem) {
        if (Event* type = Sentient::successfulKillEventType) {
            const std::vector<Player*> players = gGame->roster().players();
            for (Player* player : players) {
                // A hero that left leaves a hole in the list.
                if (!player || player == credited) continue;
                Event* event = gEventSystem->newEvent(type);
                // The event carries the killer itself, not the credited one. Handlers read the
                // arguments in the order they are written: killer, victim, melee, skill index.
                event->writeEntity(killer);
                event->writeEntity(victim);
                event->arguments.writeBool(melee);
                event->arguments.writeInt(32, skillIndexOf(skill));
                player->broadcastEvent(event, true);
            }
        }
    }
    notifyGameSystems(credited, victim);
    if (gGame) gGame->diplomacy().notifyCovenantsOfKill(victim, credited);
    // Comes last, so the rewards, events and notices above run before the victim's own death
    // handling. A victim that is not a Sentient gets no die call here.
    if (dead) dead->die(credited);
}

// Pays the whole party of the credited one: the chain is climbed to its top leader, who is listed
// first, followed by that leader's direct followers.
void CombatSystem::awardKillRewards(Sentient* credited, Entity* victim) {
    // Experience and score come from creatures; a broken object pays nothing.
    auto* dead = dynamic_cast<Sentient*>(victim);
    if (!credited || !dead) return;
    Sentient* top = credited;
    // A leader chain never runs longer than the entity table.
    for (int32_t steps = 0; top->leader() && steps < Game::kEntitySlots; ++steps) top = top->leader();
    std::vector<Sentient*> party{top};
    for (Sentient* follower : top->followers()) party.push_back(follower);
    const float m = dead->getKillExperienceMultiplier();
    const int32_t level = dead->getStat(CharacterStat::Level);
    const int32_t score = dead->getKillScore();
    for (Sentient* member : party) {
        // A member that earns no experience is skipped entirely, so it gets no score either.
        if (!member->earnsExperience()) continue;
        // A share of 0.5, a multiplier of 2 and a factor of 1 pay an amount of 1.
        const float amount = member->partyShare() * m * member->getExperienceShareFactor();
        member->awardExperience(level, 0, amount);
        if (gGameData && gGameData->shouldShareXP && gGame) {
            // With sharing on, the other players receive the same amount. The one passed over is
            // the member's leader, or the member itself when it has none.
            const Entity* skip = member->leader() ? static_cast<Entity*>(member->leader()) : member;
            const std::vector<Player*> players = gGame->roster().players();
            for (Player* player : players)
                if (player && player != skip) player->awardExperience(level, 0, amount);
        }
        if (score <= 0) continue;
        // The multiplier comes from the credited one, not from the member being paid, so every
        // member gets the same points. A score of 10 at 1.25 is 12.5 and rounds to 13.
        const float k = credited->getBaseDynamicStat(DynamicStat::ScoreKillMult, nullptr);
        const int32_t points = floorToInt32(double(score) * double(k) + 0.5);
        member->stats().set(CharacterStat::Score, saturatedAdd(member->stats().get(CharacterStat::Score), points));
        if (gGame) gGame->roster().shareScoreWithPlayers(member, points);
        char line[96];
        // For entity 12 and 13 points the text is "dmg 12 ^f006+13$$ScorePrint$$"; the 6 is padded
        // to three digits.
        std::snprintf(line, sizeof line, "dmg %d %c%c%03d+%d$$ScorePrint$$", member->entityNumber(), '^', 'f', 6,
                      points);
        member->sendTextToClient(line);
    }
}
