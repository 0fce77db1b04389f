// What a skill does once a use goes ahead: the enemies it strikes and the
// friends it helps, its damage lists, heals, status effects, cures, steals,
// teleports, projectiles and the turning back of projectiles.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "gamedata/SkillDefinition.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Projectile.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "shared/DamageRangeList.h"
#include "worldgen/World.h"

namespace {

// Masks of the game's radius queries (the flag values of its query rules).
constexpr uint32_t kEvery = 0x01, kAlly = 0x02, kNotAsker = 0x10, kLiving = 0x40, kProjectiles = 0x80, kNotAlly = 0x100,
                   kEnemy = 0x1000, kValidTarget = 0x2000, kNotValidTarget = 0x10000;
// The four combined masks all carry kNotAsker, so a radius search made with them leaves out the
// entity it is made for. The collectors below add the user themselves where it belongs in the
// list.
constexpr uint32_t kEnemyMask = kEvery | kLiving | kEnemy | kNotAsker;
constexpr uint32_t kObjectMask = kNotValidTarget | kNotAsker;
constexpr uint32_t kAllyMask = kAlly | kNotAsker;
constexpr uint32_t kVictimMask = kEvery | kValidTarget | kLiving | kNotAsker | kNotAlly;

Sentient* sentientOf(Entity* entity) { return dynamic_cast<Sentient*>(entity); }
const Sentient* sentientOf(const Entity* entity) { return dynamic_cast<const Sentient*>(entity); }
int32_t levelOf(const Skill* skill) { return skill->getEffectiveLevel(false); }
float draw() { return randomScaled(1.0f); }

// Uniform pick among n: floor(draw x n), n - 1 when that equals n.
size_t pick(size_t n) {
    // n must be above 0, since n - 1 would wrap round to a huge index; both callers test for an
    // empty list first. With n = 4 a draw of 0.6 gives 2, and a draw of 1 gives 4, which is
    // brought back to 3.
    size_t i = size_t(draw() * float(n));
    return i >= n ? n - 1 : i;
}

void addUnique(std::vector<Entity*>& list, Entity* entity) {
    // Drops null and repeated entities and keeps the order of arrival, so nobody is struck or
    // helped twice by one use and the chosen target stays first.
    if (entity && std::find(list.begin(), list.end(), entity) == list.end()) list.push_back(entity);
}

float scaledBySkillDamage(const Entity* user, const Skill* skill, float factor) {
    const Sentient* sentient = sentientOf(user);
    return sentient ? sentient->getDynamicStatValue(factor, DynamicStat::SkillDamage, const_cast<Skill*>(skill))
                    : factor;
}

void scaleList(const Entity* user, const Skill* skill, DamageRangeList& list) {
    // Sending 1 through the SkillDamage stat yields the bare multiplier, which then applies to all
    // entries of the list alike.
    const float factor = scaledBySkillDamage(user, skill, 1.0f);
    if (factor != 1.0f) list.scale(factor);
}

// The critical chance in percent of a heal or an area blast.
float criticalPercent(const Entity* user, const Skill* skill, int32_t dynamicStat) {
    const Sentient* sentient = sentientOf(user);
    if (!sentient) return 0.0f;
    const float perInt = sentient->characterClass() ? sentient->characterClass()->criticalPerInt : 0.0f;
    // A class value of 0.1 per point with 40 intelligence gives 4 + 5 = 9 percent before the
    // dynamic stat. Without a class the base is the 5 alone; a user that is no Sentient got 0
    // above and cannot score a critical.
    const float base = perInt * float(sentient->stats().get(CharacterStat::Intelligence)) + 5.0f;
    return sentient->getDynamicStatValue(base, dynamicStat, const_cast<Skill*>(skill));
}

// A struck actor's hate: plain hate for the entity, a share off every
// entry, or the whole list forgotten.
void giveSkillHate(Actor* actor, Entity* entity, float amount) {
    actor->hate().addHate(amount, HateKind::Plain, entity);
}
void reduceAllHate(Actor* actor, float amount) { actor->hate().decayHate(amount); }
void clearHate(Actor* actor) { actor->hate().clearHateList(); }

// "Steal" at the level (the per-level rule; the definition has no getter).
int32_t stealAtLevel(const SkillDefinition& d, int32_t level) {
    // Level 1 gives the base amount, as does level 0 or a definition without per-level values. A
    // base of 50 with 10 per level gives 50 + 2 x 10 = 70 at level 3. The sum is made in double so
    // that large values cannot overflow an int on the way.
    if (!d.perLevel || level == 0) return d.steal;
    return saturateToInt32(double(d.steal) + double(level - 1) * double(d.perLevel->steal));
}

void spawnTargetEffect(const SkillDefinition& d, const Entity* at) {
    if (!d.targetEffect.empty() && at && gGame) gGame->spawnEffectEntity(d.targetEffect, at->position(), d.effectTime);
}

// The attack damage of the user retyped to the projectile's damage type.
void attackDamageAs(Entity* user, Skill* skill, Entity* target, int32_t type, DamageRangeList& out) {
    user->getAttackDamage(skill, target, out);
    out.retypePhysical(type);
}

}  // namespace

// ---- Damage lists ----

void Skill::getDamage(const Skill* skill, const Entity* user, DamageRangeList& out) {
    // Adds to out instead of replacing it, and the scaling at the end covers the whole list,
    // including entries that were there before. Callers therefore hand in a fresh list. A range
    // with neither bound above 0 adds no entry.
    if (!skill || !skill->definition) return;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    const int32_t low = d.getMinDamage(level), high = d.getMaxDamage(level);
    if (low > 0 || high > 0) out.add(d.damageType, low, high);
    scaleList(user, skill, out);
}

void Skill::getProjectileDamage(const Skill* skill, const Entity* user, DamageRangeList& out) {
    if (!skill || !skill->definition) return;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    const int32_t low = d.getProjMinDamage(level), high = d.getProjMaxDamage(level);
    if (low > 0 || high > 0) out.add(d.projDamageType, low, high);
    scaleList(user, skill, out);
}

void Skill::getRadiusDamage(const Skill* skill, const Entity* user, DamageRangeList& out) {
    if (!skill || !skill->definition) return;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    const int32_t low = d.getProjRadiusMinDamage(level), high = d.getProjRadiusMaxDamage(level);
    if (low > 0 || high > 0) out.add(d.projDamageType, low, high);
    scaleList(user, skill, out);
    // One roll for the whole blast, made when the list is built: either all its entries are
    // doubled or none. The two lists above have no such roll.
    if (sentientOf(user) && 100.0f * draw() < criticalPercent(user, skill, DynamicStat::CriticalHit)) out.scale(2.0f);
}

int32_t Skill::getHealAmount(const Skill* skill, const Entity* user, const Entity* target) {
    if (!skill || !skill->definition) return 0;
    const SkillDefinition& d = *skill->definition;
    // The flat heal comes first, then a share of the target's maximum health rounded down: 0.25 of
    // 130 adds 32. A critical doubles the sum of both. The roll is made anew on each call, so two
    // calls for the same target can differ.
    int32_t heal = d.getHeal(levelOf(skill), nullptr);
    if (d.healPercent > 0.0f && target) heal += int32_t(std::floor(d.healPercent * float(target->maxHealth())));
    if (user && sentientOf(user) && 100.0f * draw() < criticalPercent(user, skill, DynamicStat::CriticalHeal))
        heal *= 2;
    return heal;
}

// ---- Enemies ----

bool Skill::canAffect(const Skill* skill, const Entity* entity, const Entity* user) {
    if (!entity || !skill || !skill->definition) return false;
    const SkillDefinition& d = *skill->definition;
    // Tested first, so it binds the user as well when the skill puts its effect on the user.
    if (d.requiredEnemyStatus != StatusType::Normal && !entity->hasStatusEffectWithId(d.requiredEnemyStatus))
        return false;
    // Accepted before the faction relation is looked at, so the user's standing towards itself
    // cannot block its own effect.
    if (d.statusEffectOnSelf && entity == user) return true;
    // A body is raised by a living user other than itself (never by its own
    // death skill).
    if (d.needsDeadBody) return entity->isCorpse() && user && user != entity && !user->isDead();
    const int32_t relation =
        gFactionSystem ? gFactionSystem->getRelationLevel(user, entity) : FactionSystem::kNeutralRelation;
    const bool friendly = d.self || d.needsFriend || d.allAllies || d.allPets;
    // Friendly wins when a skill has flags of both kinds: it is then refused at relation 0 but not
    // at relation 4. A skill with neither kind of flag is not filtered by relation at all.
    const bool hostile = !friendly && (d.needsEnemy || d.extraEnemies > 0 || d.allEnemies);
    if (friendly && relation == 0) return false;
    if (hostile && relation == 4) return false;
    if (d.victimMustMove && !entity->canMove()) return false;
    return true;
}

void Skill::collectEnemyTargets(Skill* skill, Entity* user, Entity* target, std::vector<Entity*>& out) {
    if (!skill || !skill->definition || !user) return;
    const SkillDefinition& d = *skill->definition;
    Entity* first = nullptr;
    if (d.needsEnemy) {
        // Kept after being added, so that it can be struck from the candidates below and the extra
        // enemies are picked from the others.
        first = target ? target : user->getCurrentTarget();
        addUnique(out, first);
    }
    if (!(d.extraEnemies > 0 || d.allEnemies) || !gGame) return;
    const WorldPosition aim = d.useMousePosition ? user->getTargetPosition() : user->position();
    std::vector<Entity*> candidates;
    gGame->findEntitiesInRadius(user, d.maxRange, kEnemyMask, aim, true, candidates);
    // Objects come from a search of their own and are merged in without repeats, after which they
    // count as candidates like the enemies.
    if (d.allObjects) {
        std::vector<Entity*> objects;
        gGame->findEntitiesInRadius(user, d.maxRange, kObjectMask, aim, true, objects);
        for (Entity* object : objects) addUnique(candidates, object);
    }
    candidates.erase(std::remove(candidates.begin(), candidates.end(), first), candidates.end());
    if (d.allEnemies) {
        for (Entity* candidate : candidates) addUnique(out, candidate);
        return;
    }
    // Draws without putting back: the one picked leaves the candidates, so no enemy is chosen
    // twice. With three extras wanted and two candidates, both are taken and the loop ends.
    for (int32_t i = 0; i < d.extraEnemies && !candidates.empty(); ++i) {
        const size_t at = pick(candidates.size());
        addUnique(out, candidates[at]);
        candidates.erase(candidates.begin() + std::ptrdiff_t(at));
    }
}

// Runs the whole chain of effects on one enemy after another. The result says whether there was
// anyone on the list, not whether anyone was hit: a missed or unsuitable enemy still gives true.
// stealSucceeded is set to true at most, so the caller has to start it at false.
bool Skill::performMelee(Skill* skill, Entity* user, Entity* target, bool& stealSucceeded) {
    if (!skill || !skill->definition) return false;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    std::vector<Entity*> list;
    collectEnemyTargets(skill, user, target, list);
    Sentient* userSentient = sentientOf(user);
    int32_t total = 0;
    for (Entity* e : list) {
        if (!canAffect(skill, e, user)) continue;
        Sentient* s = sentientOf(e);
        auto* a = dynamic_cast<Actor*>(e);
        if (userSentient) userSentient->warnFollowers(e);
        int32_t r = 0;
        // The two calls take their entities in opposite order: attack wants the struck one first,
        // attackUnavoidable the user first.
        if (d.attack && gCombatSystem)
            r = gCombatSystem->attack(e, user, skill, false, 1.0f);
        else if (d.magicAttack && gCombatSystem)
            r = gCombatSystem->attackUnavoidable(user, e, skill, 1.0f);
        // Placed before the miss tests, so a strike uses up the states it required even when it
        // misses.
        clearRequiredStates(skill, user, e);
        if (d.attack && r == 0 && !d.alwaysWorks) continue;
        // A magic attack with a result of 0 still goes on if the skill has a projectile, because
        // that projectile is launched further down in this same pass.
        if (d.magicAttack && r == 0 && !d.alwaysWorks && d.projectile.empty()) continue;

        DamageRangeList own;
        getDamage(skill, user, own);
        if (own.hasDamage() && gCombatSystem) r = gCombatSystem->applyDamage(user, e, own, false, false, nullptr);

        if (a) {
            const auto adjusted = [&](float value) {
                return userSentient ? userSentient->getDynamicStatValue(value, DynamicStat::HateChange, skill) : value;
            };
            // The hate and the reduction both pass through the user's HateChange stat; the silent
            // hate is added as it comes.
            const float h = adjusted(d.getHateChange(level));
            if (h != 0.0f) {
                // The search is centred on the struck actor and leaves the user out of the draw.
                // If nobody else is in range, the hate falls back on the user.
                Entity* hated = user;
                if (d.randomHateVictim && gGame) {
                    std::vector<Entity*> victims;
                    gGame->findEntitiesInRadius(a, d.maxRange, kVictimMask, a->position(), true, victims);
                    victims.erase(std::remove(victims.begin(), victims.end(), user), victims.end());
                    if (!victims.empty()) hated = victims[pick(victims.size())];
                }
                giveSkillHate(a, hated, h);
            }
            const float silent = getSilentHateChange(user, skill);
            if (silent != 0.0f) giveSkillHate(a, user, silent);
            // Reducing and clearing come after the hate has been added, so clearEnemies also wipes
            // what this very strike gave.
            const float reduce = adjusted(d.getReduceAllHate(level));
            if (reduce != 0.0f) reduceAllHate(a, reduce);
            if (d.clearEnemies) clearHate(a);
        }
        if (d.enemyEvent != SimpleEvent::None) e->raiseEvent(d.enemyEvent, nullptr);
        if (d.interrupt && s) s->stopAttack();
        // A chance of 0 means no roll, and the effect is applied; 0.3 applies it on draws below
        // 0.3. An effect carried by the projectile is left to performProjectile, and one meant for
        // the user to performArea.
        if (d.statusEffectEntry && !d.projStatusEffect && !d.statusEffectOnSelf &&
            !(d.statusEffectChance > 0.0f && draw() >= d.statusEffectChance)) {
            e->addStatusEffect(d.statusEffectEntry, user, float(level));
            if (e->getCovenant()) e->notifyCovenant(user);
            if (d.monsterAddAsFollower && s && userSentient) Sentient::attachFollower(-1, s, userSentient);
        }
        // Checked after all damage of this strike, so a projectile launched on a kill sees whether
        // the enemy has just died. AlwaysWorks skills are left out because perform launches theirs
        // through launchFreeProjectiles.
        if (!d.projectile.empty() && !d.alwaysWorks && (!d.projectileOnKill || (s && s->isDead()))) {
            performProjectile(skill, user, e, user->getTargetPosition(), false);
            const int32_t extras = d.getProjExtras(level);
            for (int32_t i = 0; i < extras; ++i) performProjectile(skill, user, e, user->getTargetPosition(), true);
            for (int32_t n : d.projAdditionalDir) {
                const int32_t saved = user->facing();
                const int32_t steps = n < 0 ? -n : n;
                // Turns by n of the eight directions and wraps into 0 to 7: facing 6 with n = 3
                // gives 1, and facing 1 with n = -2 gives 7. The second step of the modulo is
                // needed because the remainder of a negative number is negative in C++.
                user->setFacing(((saved + (n < 0 ? -steps : steps)) % 8 + 8) % 8);
                performProjectile(skill, user, e, user->getTargetPosition(), true);
                // Put back after each shot, so the next offset counts from the original facing and
                // the user does not end up turned.
                user->setFacing(saved);
            }
        }
        spawnTargetEffect(d, e);
        if (!d.dispelEffectName.empty() && s) s->weakenStatusEffectByName(d.dispelEffectName, d.dispelEffectStrength);
        const int32_t gain = d.getPowerAdded(level);
        // Sits inside the loop, so three enemies give the power three times. With powerAddedOnKill
        // only those dead by now count.
        if (userSentient && gain > 0 && (!d.powerAddedOnKill || (s && s->isDead()))) {
            userSentient->addPowerCapped(gain);
            userSentient->restartPowerTimer();
            userSentient->stats().set(CharacterStat::PowerRising, 1);
        }
        // Restarts the same timer and sets the same rising mark as a gain does, but without adding
        // power.
        if (userSentient && d.haltsPowerDrop) {
            userSentient->restartPowerTimer();
            userSentient->stats().set(CharacterStat::PowerRising, 1);
        }
        if (d.noiseRange > 0.0f && gGame) gGame->alertNearby(e, user, d.noiseRange);
        const int32_t steal = stealAtLevel(d, level);
        if (steal > 0 && s && userSentient && userSentient->stealGold(s, randomVaryInt(steal, 0.1f)))
            stealSucceeded = true;
        // Moves the struck creature, not the user. The target effect was already shown where it
        // stood and is shown again where it arrives.
        if (s && (d.teleport || d.teleportDown || d.teleportRandom || d.blink)) {
            teleport(skill, s);
            s->addStatusEffectByName("StatusEffectTeleportSurprise", user, 1.0f);
            spawnTargetEffect(d, s);
        }
        total += r;
    }
    // Recorded once as a sum over all enemies, and not at all if the sum is 0.
    if (user && total > 0) user->recordDamageDealt(total);
    return !list.empty();
}

// ---- Friends ----

void Skill::collectFriendTargets(Skill* skill, Entity* user, Entity* target, std::vector<Entity*>& out) {
    if (!skill || !skill->definition || !user) return;
    const SkillDefinition& d = *skill->definition;
    const Sentient* userSentient = sentientOf(user);
    // A suitable target takes the place of the user. If it is missing, inanimate or no friend, the
    // user is taken instead, provided the skill works on its user; if not, the list may stay
    // empty, which makes performArea and then the whole use fail.
    if (d.needsFriend && target && !target->isInanimate() &&
        (user->isAlly(target) ||
         (userSentient && (userSentient->likes(target) || userSentient->refusesToFight(target))))) {
        addUnique(out, target);
    } else if (d.self || d.statusEffectOnSelf) {
        addUnique(out, user);
    }
    if (d.allAllies && gGame) {
        std::vector<Entity*> allies;
        // The circle is drawn around the user even when a target was chosen. The search leaves the
        // user out, so a skill for all allies reaches its own user only through the branch above.
        gGame->findEntitiesInRadius(user, d.maxRange, kAllyMask, user->position(), true, allies);
        for (Entity* ally : allies) addUnique(out, ally);
    }
    // Followers have no range test here: a pet is reached however far away it is.
    if (d.allPets && userSentient)
        for (Sentient* follower : userSentient->followers())
            if (dynamic_cast<Actor*>(follower) && follower->isPet()) addUnique(out, follower);
}

// The friendly counterpart of performMelee, with the same meaning of the result: true if anyone
// was on the list, even if canAffect turned them all down.
bool Skill::performArea(Skill* skill, Entity* user, Entity* target) {
    if (!skill || !skill->definition) return false;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    std::vector<Entity*> list;
    collectFriendTargets(skill, user, target, list);
    Sentient* userSentient = sentientOf(user);
    for (Entity* e : list) {
        if (!canAffect(skill, e, user)) continue;
        Sentient* s = sentientOf(e);
        auto* a = dynamic_cast<Actor*>(e);
        if (!d.projectile.empty()) performProjectile(skill, user, e, user->getTargetPosition(), false);
        if (d.statusEffectEntry) {
            // The effect is looked up by name right after it was added. If it is not there,
            // effectCancelEffect is added to the friend in its place.
            e->addStatusEffect(d.statusEffectEntry, user, float(level));
            if (!d.effectCancelEffect.empty() && s && !s->findStatusEffectByName(d.statusEffect))
                s->addStatusEffectByName(d.effectCancelEffect, user, float(level));
            // Its fighters hear that the user buffed it (the skill by its
            // registry index).
            if (s) Sentient::notifyEnemyBuffed(s, user, uint32_t(skillIndexOf(skill)));
        }
        DamageRangeList own;
        getDamage(skill, user, own);
        // The skill's own damage strikes the user and not the friend, once for each friend
        // reached.
        if (own.hasDamage() && gCombatSystem) gCombatSystem->applyDamage(user, user, own, false, false, nullptr);
        const int32_t h = getHealAmount(skill, user, e);
        // A percentage heal goes through even when it rounds down to 0, as 0.01 of 50 does; a flat
        // heal of 0 is left out.
        if (h != 0 || d.healPercent > 0.0f) {
            e->heal(h, user, true);
            if (userSentient) userSentient->recordMaxHealthHealed(h);
        }
        if (d.refresh > 0 && s) {
            // Capped at the friend's maximum: 90 stamina with a refresh of 20 and a maximum of 100
            // ends at 100.
            const int32_t stamina = s->stats().get(CharacterStat::Stamina) + d.refresh;
            s->stats().set(CharacterStat::Stamina, std::min(stamina, s->stats().get(CharacterStat::MaxStamina)));
        }
        if (!d.dispelEffectName.empty() && s) s->weakenStatusEffectByName(d.dispelEffectName, d.dispelEffectStrength);
        const float cure = d.getCureEffectStrength(level);
        // A named effect takes precedence, and the damage types are then ignored. Without a name,
        // every listed type gets the full strength; it is not shared out among them.
        if (cure > 0.0f && s) {
            if (!d.cureEffectName.empty())
                s->absorbHealingByName(d.cureEffectName, cure);
            else
                for (int32_t type : d.cureEffectDamageType) s->absorbHealingOfType(type, cure);
        }
        const int32_t gain = d.getPowerAdded(level);
        // Goes to the user for each friend reached. Unlike in performMelee, the power timer is not
        // restarted.
        if (gain > 0 && userSentient) userSentient->addPowerCapped(gain);
        spawnTargetEffect(d, e);
        if (s) {
            // Unhiding comes before hiding, so a skill with both flags leaves the friend hidden.
            if (d.unhide) s->setFlags(s->flags() & (~EntityFlag::Hidden));
            if (d.hide) s->setFlags(s->flags() | EntityFlag::Hidden);
            if (d.identifyAll) s->identifyAll(true);
            if (d.repairAll) s->repairAll(true);
            if (d.teleport || d.teleportDown || d.teleportRandom || d.blink) {
                teleport(skill, s);
                spawnTargetEffect(d, s);
            }
        }
        // Here it is the helped friend that forgets its own hate list.
        if (d.clearEnemies && a) clearHate(a);
    }
    return !list.empty();
}

// ---- Teleports ----

void Skill::teleport(const Skill* skill, Entity* entity) {
    if (!skill || !skill->definition || !entity) return;
    const SkillDefinition& d = *skill->definition;
    WorldPosition destination = entity->position();
    // The first kind set wins in the order blink, teleport, down, random, even if the skill has
    // several. Any branch that finds no destination returns before the warp, and the creature
    // stays where it is.
    if (d.blink) {
        const float distance = randomFloatRange(d.blinkMinDist, d.blinkMaxDist);
        float dx = 0.0f, dy = 0.0f;
        randomDirection2(dx, dy);
        destination.x += dx * distance;
        destination.y += dy * distance;
        destination.normalize();
    } else if (d.teleport) {
        // Only a hero's owner points somewhere; the point must lie on the
        // teleported creature's own level and within the skill's reach (the
        // client's aim is not trusted further).
        const Entity* owner = skill->ownerEntity();
        if (!dynamic_cast<const Player*>(owner)) return;
        destination = owner->getTargetPosition();
        if (destination.level != entity->position().level) return;
        const float dx = destination.x - entity->position().x, dy = destination.y - entity->position().y;
        // Written as a negated "within range" so that a coordinate that is not a number is refused
        // too: every comparison with such a value is false, and a plain "greater than" test would
        // let it through.
        if (!(std::sqrt(dx * dx + dy * dy) <= d.maxRange)) return;
    } else if (d.teleportDown) {
        if (!gWorld) return;
        const int32_t n = randomIntRange(0, d.teleportDownMinLevels, d.teleportDownMaxLevels);
        int32_t level = entity->position().level;
        // Follows the level exits one at a time and stops at a level without one, so a fall of 3
        // with a single level below goes down 1. A creature that did not get any deeper is not
        // moved and nothing is announced. The x and y are kept.
        for (int32_t i = 0; i < n; ++i) {
            const int32_t next = gWorld->getLevelExitLevel(level);
            if (next < 0) break;
            level = next;
        }
        if (level < 0 || level == entity->position().level) return;
        destination.level = level;
        if (gGame && gGameData && !gGameData->sendOnlyChatMessages) {
            const std::string text =
                makeLocToken("XFellToLevelY", "%s %s", entity->name().c_str(), gWorld->getLevelName(level).c_str());
            for (Player* player : gGame->roster().players())
                if (player) gGame->announcer().sendMessage(player, 3, text, true);
        }
    } else if (d.teleportRandom) {
        if (!gWorld) return;
        destination = gWorld->getLevelStartPosition(entity->position().level);
    } else {
        return;
    }
    // Common end of all four kinds: the point is put on the grid before the creature is moved
    // there.
    snapToGrid(destination.x, destination.y);
    destination.normalize();
    entity->warpTo(destination);
}

// ---- Projectiles ----

Projectile* Skill::performProjectile(Skill* skill, Entity* user, Entity* target, const WorldPosition& aimPoint,
                                     bool isExtra) {
    if (!skill || !skill->definition || !user) return nullptr;
    const SkillDefinition& d = *skill->definition;
    const int32_t level = levelOf(skill);
    const bool sentientUser = sentientOf(user) != nullptr;
    DamageRangeList direct;
    // Damage given by the definition takes precedence; the user's attack damage is used only when
    // the projectile's own maximum is below 1. getProjectileDamage scales its list itself, so only
    // the other branch calls scaleList. The blast below chooses in the same way.
    if (d.getProjMaxDamage(level) >= 1) {
        getProjectileDamage(skill, user, direct);
    } else if (sentientUser && d.projectileDamage) {
        attackDamageAs(user, skill, target, d.projDamageType, direct);
        scaleList(user, skill, direct);
    }
    DamageRangeList radius;
    if (d.getProjRadiusMaxDamage(level) >= 1)
        getRadiusDamage(skill, user, radius);
    else if (sentientUser && d.radiusDamage)
        attackDamageAs(user, skill, target, d.projDamageType, radius);
    DatabaseEntry* effect = d.projStatusEffect ? d.statusEffectEntry : nullptr;
    // Rolled at launch and separately for each projectile, so among several shots from one use
    // some may carry the effect and others not. A chance of 0 means no roll, and the effect is
    // carried.
    if (effect && d.projStatusEffectChance > 0.0f && draw() >= d.projStatusEffectChance) effect = nullptr;
    // An extra shot falls back on the main projectile when the skill names none for extras.
    const std::string& name = isExtra && !d.projectileExtra.empty() ? d.projectileExtra : d.projectile;
    WorldPosition3 aim;
    aim.level = aimPoint.level;
    aim.x = aimPoint.x;
    aim.y = aimPoint.y;
    aim.valid = aimPoint.valid;
    return Projectile::spawn(name, &direct, d.projNormalAttack, d.projMagicAttack, user, target, aim, effect, level,
                             d.getProjRadius(level), &radius, skill, d.projEarthquake, d.projPhysicalAttack);
}

void Skill::launchFreeProjectiles(Skill* skill, Entity* user) {
    if (!skill || !skill->definition || !user) return;
    const SkillDefinition& d = *skill->definition;
    // Fired without a target entity, at the point the user aims at, so these shots need nobody on
    // the enemy list.
    performProjectile(skill, user, nullptr, user->getTargetPosition(), false);
    const int32_t extras = d.getProjExtras(levelOf(skill));
    for (int32_t i = 0; i < extras; ++i) performProjectile(skill, user, nullptr, user->getTargetPosition(), true);
    if (!d.dontLookAtTarget) {
        user->faceTowards(user->getTargetPosition(), false);
        if (Sentient* sentient = sentientOf(user)) sentient->sendWarpDirection();
    }
}

void Skill::reverseProjectiles(const Skill* skill, Entity* user) {
    if (!skill || !skill->definition || !user || !gGame) return;
    const SkillDefinition& d = *skill->definition;
    Entity* owner = skill->ownerEntity();
    std::vector<Entity*> found;
    gGame->findEntitiesInRadius(user, d.maxRange, kProjectiles, user->position(), true, found);
    const float growth = d.getDamageMultAll(levelOf(skill));
    for (Entity* entity : found) {
        auto* projectile = dynamic_cast<Projectile*>(entity);
        // Only projectiles aimed at the skill's owner are turned back; those merely passing
        // through the radius fly on.
        if (!projectile || !owner || projectile->getTarget() != owner) continue;
        if (Entity* source = projectile->getSource()) {
            // Source and target change places: the shot now flies at whoever fired it and counts
            // as the owner's. Without a source the target stays, and only the multiplier below
            // grows.
            projectile->setTarget(source);
            projectile->setSource(owner);
        }
        // The growth is added, not multiplied: with 0.5 a shot at 1 goes to 1.5, and a second
        // reversal brings it to 2.
        projectile->setDamageMultiplier(projectile->damageMultiplier() + growth);
    }
}

// ---- Required entity states ----

void Skill::clearRequiredStates(const Skill* skill, Entity* user, Entity* entity) {
    if (!skill || !skill->definition) return;
    // Both sets of required states are used up, though the first needs just one of its states to
    // be present.
    const uint32_t required = skill->definition->requiredEntityStateOne | skill->definition->requiredEntityStateAll;
    Sentient* userSentient = sentientOf(user);
    Sentient* other = sentientOf(entity);
    for (int32_t i = 0; i < 32 && required; ++i) {
        if (!(required & (1u << i))) continue;
        if (userSentient) {
            // With an entity given, only the marks about that one are freed by setting their
            // number to -1; with none, the user's marks of that state go for all entities.
            if (entity) {
                for (Sentient::EntityStateMark& mark : userSentient->entityStateMarks())
                    if (mark.state == i && mark.entityNumber == entity->entityNumber()) mark.entityNumber = -1;
            } else {
                userSentient->clearEntityStateMarks(i);
            }
        }
        // States 13 to 25 have a counterpart 13 lower on the other side. Clearing state 15 on the
        // user therefore also frees the other creature's marks of state 2 that name the user, so
        // that the pair does not stay half set.
        if (i >= 13 && i <= 25 && other && user)
            for (Sentient::EntityStateMark& mark : other->entityStateMarks())
                if (mark.state == i - 13 && mark.entityNumber == user->entityNumber()) mark.entityNumber = -1;
    }
}
