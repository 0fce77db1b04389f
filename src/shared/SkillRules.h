#pragma once
// The rules a skill definition answers for every user of skills: its level
// from the points put into its requirement stat, the points still missing,
// whether a use is allowed against a target (with the failure codes the
// server reports), range and line of sight, and the entity states it
// depends on. Pure functions of the definition and their arguments, except
// clearRequiredStates.
#include <cstdint>

#include "gamedata/SkillDefinition.h"

class DatabaseEntry;
class EntityBase;
class SkillBase;
class StatArray;

// Why a use of a skill was refused, 0 when it may go ahead: checkUseConditions
// gives the shared codes, the server's use checks all of them.
namespace SkillUseFailure {
enum Value : int32_t {
    None = 0,
    NotPossible = 1,
    Busy = 2,
    Dead = 3,
    NotLearned = 4,
    CoolingDown = 5,
    NotEnoughPower = 6,
    NotEnoughStamina = 7,
    NeedAnEnemy = 8,
    NeedsDeadBody = 9,
    NeedsLockableObject = 10,
    CanOnlyUseInCombat = 11,
    OutOfRange = 12,
    MissingRequirement = 13,
    Blocked = 14,
    BlockedSpells = 15,
    DontMeetRequirements = 16,
    CantSee = 17,
    InViewOfEnemies = 18,
    MustBeEdible = 19,
};
}  // namespace SkillUseFailure

// 1 for a basic skill, else "MaxSkillLevel".
int32_t getMaxSkillLevel(const SkillDefinition& skill);
// The level from points in the "StatReq" stat: 0 below "PointsReq", then one
// more level per step (the per-level source's "PointsReq", or "PointsReq"
// itself when that is below 1), capped at the maximum when there is one.
int32_t levelFromPoints(const SkillDefinition& skill, int32_t points);
// A basic skill is level 1; with "StatReq" None the level is the array's
// value at the skill's own skill stat (0 when that is no skill stat);
// otherwise levelFromPoints of the array's "StatReq" value.
int32_t levelFromStats(const SkillDefinition& skill, const StatArray& stats, int32_t skillStatIndex);
// Points of "StatReq" still missing for the level after `level`, at least 0.
int32_t getStatShortfall(const SkillDefinition& skill, int32_t level, const StatArray& stats);
// "DamageType" for a melee skill, "ProjDamageType" for a projectile one,
// else Physical.
int32_t getDamageType(const SkillDefinition& skill);
bool grantsItemRequirement(const SkillDefinition& skill, int32_t requirement);
// Whether the skill enhances another skill or a status effect entry. A skill
// that names neither enhances everything, unless ignoreEmpty is set.
bool canEnhance(const SkillDefinition& skill, const SkillBase* other, const DatabaseEntry* effect, bool ignoreEmpty);
// "RequiredEntityState-One" (any) and "RequiredEntityState-All" (every).
bool entityStateMatches(const SkillDefinition& skill, uint32_t states);
// Clears the required states from the entity, except Stealthed,
// EnemyStealthed and HasEnemies.
void clearRequiredStates(const SkillDefinition& skill, EntityBase* entity);
// 0, or the first failing SkillUseFailure in the order power, stamina,
// enemy, dead body, lockable object, combat, states (unless skipped), range.
int32_t checkUseConditions(const SkillDefinition& skill, int32_t level, const StatArray& stats, const EntityBase* user,
                           const EntityBase* target, uint32_t userStates, bool skipStateTest);
// Range (edge to edge) and the cone of "LineOfSightDegrees" in front of the
// user.
bool isTargetValid(const SkillDefinition& skill, const EntityBase* user, const EntityBase* target);
// A tighter range, for the client's player: 1.25 x "MinRange" to 0.75 x
// "MaxRange" (at least twice the grid size while that fits the range).
bool isInUseRange(const SkillDefinition& skill, const EntityBase* user, const EntityBase* target);
bool moraleInRange(const SkillDefinition& skill, float morale);
// Health as a fraction of the maximum against "MinHealthPercent" and
// "MaxHealthPercent"; false without a maximum.
bool healthInRange(const SkillDefinition& skill, int32_t health, int32_t maxHealth);
