// The actor's senses and what its tick does around the behaviours: the
// sleep/wake check, sight and hearing, facing, fading and morale.
#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/data/Event.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/GameHelpers.h"
#include "server/GameSystems.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Spawner.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Hazard.h"
#include "worldgen/World.h"

namespace {

// Entities the senses and the morale scan look at.
constexpr uint32_t kCreatureQuery = 17;
// The world modifiers' number for aggression ranges.
constexpr int32_t kAggressionRangeModifier = 25;

bool isHidden(const Entity* entity) { return entity->flags() & EntityFlag::Hidden; }

bool inState(const Entity* entity, int32_t state) { return entity->entityStates() & (1u << state); }

// An effect has to be both valid and active to count, so one that has run out or is dormant does
// not stop the actor from sensing.
bool holdsCantAttack(const Sentient* sentient) {
    for (const StatusEffect* effect : sentient->statusEffects())
        if (effect->isValid() && effect->isActive() && effect->cantAttack) return true;
    return false;
}

float aggressionRange(float base) {
    return gGame ? gGame->spawner().applyWorldModifiers(base, kAggressionRangeModifier) : base;
}

// Setting min and max to one freshly varied value fixes the next length exactly, while the
// variation keeps actors made together from scanning in the same tick.
void restartSensesTimer(CountdownTimer& timer, float sensesTime) {
    timer.min = timer.max = randomVary(sensesTime, 0.25f);
    timer.start();
}

bool timerHolds(const CountdownTimer& timer) { return timer.running && timer.remaining > 0.0f; }

// The sight scan asks this of every candidate: actors and players answer
// by their type code, which only sentients give, and spare the cast.
Sentient* asSentient(Entity* entity) {
    const int32_t type = entity->getEntityType();
    if (type == EntityTypeCode::Actor || type == EntityTypeCode::Player) return static_cast<Sentient*>(entity);
    return dynamic_cast<Sentient*>(entity);
}

}  // namespace

// ---- Sleep and wake ----

void Actor::checkActivity() {
    // The check runs at the pace of its own timer; between two runs aiActive_ keeps its last
    // value.
    if (!activityCheckTimer_.isExpired()) return;
    activityCheckTimer_.start();
    const bool wasActive = aiActive_;
    const Entity* target = hate_.currentTarget();
    const Sentient* head = leader();
    // The reasons to stay awake are tried in turn and the first one found settles it. They come
    // before the test for a loaded level, so an actor with such a reason is active even where the
    // level is not loaded.
    bool stayAwake = !canSleep_;
    if (!stayAwake && target && !target->canSleep()) stayAwake = true;
    // A raid goes on far from every hero, and so does its defence.
    if (!stayAwake) {
        const Covenant* covenant = getCovenant();
        if (covenant && covenant->isOnRaidDuty(this)) stayAwake = true;
    }
    if (!stayAwake && head && head->getEntityType() == EntityTypeCode::Player) stayAwake = true;
    if (!stayAwake && gGameData && gGameData->townAlwaysActive && position().level == 0) stayAwake = true;
    if (stayAwake) {
        aiActive_ = true;
    } else if (!gWorld || !gWorld->isLevelLoaded(position().level)) {
        // Sight lines, walks and paths on an unloaded level read blocked
        // cells: nothing there may think.
        aiActive_ = false;
    } else {
        // An awake actor falls asleep when the nearest player is beyond idleDistance_ and it has
        // no behaviour or is sleeping; a sleeper wakes once a player is nearer. With an idle
        // distance of 40, a player at 41 lets it sleep, one at 39 wakes it, and at exactly 40
        // nothing changes.
        const float d = gGame ? gGame->roster().distanceToNearestPlayer(position()) : EntityBase::kNoDistance;
        const int32_t current = currentBehaviorType();
        if (aiActive_ && (current == -1 || current == ActorBehavior::Sleep) && idleDistance_ < d)
            aiActive_ = false;
        else if (!aiActive_ && d < idleDistance_)
            aiActive_ = true;
    }
    if (wasActive && !aiActive_) {
        // The hate list is cleared before the fading is updated, because updateFading looks for
        // the nearest hated entity. In the other order an actor going to sleep could stay visible
        // for an enemy it has just forgotten.
        hate_.clearHateList();
        updateFading();
    }
}

// ---- Sight ----

bool Actor::senses() {
    // An actor that already has a target stops looking, except when it cannot move or is hidden:
    // those two go on scanning for someone else.
    if (hate_.currentTarget() && canMove() && !isHidden(this)) return false;
    if (isStealthed()) return false;
    if (!isGargoyle_ && holdsCantAttack(this)) return false;
    if (timerHolds(sensesTimer_)) return false;
    if (!archetype_ || !gGame) return false;
    restartSensesTimer(sensesTimer_, archetype_->sensesTime);

    std::vector<Entity*> found;
    gGame->findEntitiesInRadius(this, 1.5f * aggressionRange(archetype_->baseAggressionRange), kCreatureQuery,
                                position(), false, found);
    Entity* faction = getFactionEntity();
    const bool hidden = isHidden(this);
    // Its own multiplier is the same for every candidate.
    const float aggression = getDynamicStatValue(1.0f, DynamicStat::AggressionMult, nullptr);
    for (Entity* candidate : found) {
        if (candidate == this || !::isAlive(candidate) || isHidden(candidate)) continue;
        const int32_t relation =
            gFactionSystem ? gFactionSystem->getRelationLevel(faction, candidate) : FactionSystem::kNeutralRelation;
        // Just the relation levels 0 and 1 are taken as enemies here, as in onHeardSoundEvent;
        // sightRange stretches the range further for level 0.
        if (relation != 0 && relation != 1) continue;
        const float range = sightRange(candidate, relation, aggression);
        const float distance = distanceTo(candidate, false);
        if (distance > range) continue;
        if ((inState(candidate, EntityState::Stealthed) || isGargoyle_) && !hidden) {
            // The chance is flat up to half the range and then falls to 0 at its edge. With a
            // range of 20 and a configured chance of 0.8, a distance of 5 counts as 10 and gives
            // 0.4, while 15 gives 0.2.
            const float m = std::max(distance, range / 2.0f);
            const float chance = (1.0f - m / range) * archetype_->enemyStealthedAggressionChance;
            // The negated comparison also drops a candidate when range and distance are both 0:
            // the division then yields a NaN, which compares false.
            if (!(randomFloatRange(0.0f, 1.0f) < chance)) continue;
        }
        // The line of sight is tested last, after the relation, distance and stealth tests have
        // thinned out the candidates.
        if (!hasLineOfSight(candidate)) continue;
        hate_.addToHateList(candidate);
    }

    // Followers join a leader that has room.
    const int32_t limit = archetype_->maxFollowers;
    // A negative limit means no limit. The count is checked again inside the loop, since each
    // attached follower uses up room.
    if (limit < 0 || int32_t(followers().size()) < limit) {
        std::vector<Entity*> near;
        gGame->findEntitiesInRadius(this, archetype_->followerRange, kCreatureQuery, position(), false, near);
        for (Entity* entity : near) {
            if (limit >= 0 && int32_t(followers().size()) >= limit) break;
            auto* other = dynamic_cast<Actor*>(entity);
            if (!other || other == this || other->leader() || !other->archetype_ || !other->archetype_->entry) continue;
            const auto& kinds = archetype_->followers;
            if (std::find(kinds.begin(), kinds.end(), other->archetype_->entry) == kinds.end()) continue;
            if (!canAttachFollower(other, limit, this)) continue;
            attachFollower(limit, other, this);
            // Whether the attachment took hold is read back from the other's leader; without this
            // its hate list could be cleared and the effect given while it follows nobody.
            if (other->leader() != this) continue;
            if (archetype_->clearFollowerEnemies) other->hate().clearHateList();
            if (!archetype_->followerStatusEffect.empty())
                other->addStatusEffectByName(archetype_->followerStatusEffect, this, 1.0f);
        }
    }
    return true;
}

float Actor::getSightRange(Entity* candidate) {
    if (!candidate) return 0.0f;
    const int32_t relation = gFactionSystem ? gFactionSystem->getRelationLevel(getFactionEntity(), candidate)
                                            : FactionSystem::kNeutralRelation;
    return sightRange(candidate, relation, getDynamicStatValue(1.0f, DynamicStat::AggressionMult, nullptr));
}

// senses passes in the relation and the aggression it has already worked out, so they are not
// fetched twice for each candidate; getSightRange works them out for a single question.
float Actor::sightRange(Entity* candidate, int32_t relation, float aggression) const {
    if (!archetype_ || !candidate) return 0.0f;
    const bool hidden = isHidden(this);
    float base = aggressionRange(archetype_->baseAggressionRange);
    if (hidden) {
        const bool aligned = candidate->getEntityType() == EntityTypeCode::Player || candidate->getCovenant() ||
                             (gGame && gGame->diplomacy().isCovenantAligned(candidate));
        // While hidden, the actor notices just players and those tied to a covenant; for anybody
        // else the base of 0 makes the whole product 0.
        base = aligned ? archetype_->baseHidingAggressionRange : 0.0f;
    }
    float factor = 1.0f;
    const bool mineCovenant = getCovenant() != nullptr;
    const bool theirCovenant = candidate->getCovenant() != nullptr;
    Sentient* sentient = asSentient(candidate);
    if (mineCovenant && theirCovenant) {
        factor = 1.25f;
    } else if (mineCovenant) {
        factor = 1.0f;
    } else if (!hidden && !isPet() && !isUniqueMonster() && sentient) {
        const int32_t d = stats().get(CharacterStat::Level) - sentient->stats().get(CharacterStat::Level);
        // Each level the actor is above the candidate adds a tenth. Five levels above gives 1.5,
        // ten or more gives 2.0, and five below gives 0.5; from eight below onwards the 0.25 floor
        // holds.
        if (d != 0) factor = std::clamp(1.0f + float(d) / 10.0f, 0.25f, 2.0f);
    }
    float range = base * factor * aggression;
    if (!hidden) {
        if (inState(candidate, EntityState::Stealthed)) range *= archetype_->enemyStealthedAggressionMultiplier;
        if (sentient) range *= sentient->getDynamicStatValue(1.0f, DynamicStat::EscapeNotice, nullptr);
    }
    if (gGame && Sentient::useEntityEventType &&
        gGame->events().findTimedEvent(Sentient::useEntityEventType, candidate))
        range *= 1.5f;
    // The factors multiply: a base of 20 between two covenant members (1.25) at relation 0 (1.25)
    // gives 31.25 when the other factors are 1.
    if (relation == 0) range *= 1.25f;
    return range;
}

// ---- Hearing ----

void Actor::onHeardSoundEvent(Event* event) {
    if (!event) return;
    auto* source = dynamic_cast<Sentient*>(static_cast<Entity*>(event->readEntity()));
    if (!source || source == this || hate_.ignoresEnemiesWhileStealthed() || holdsCantAttack(this)) return;
    const int32_t relation =
        gFactionSystem ? gFactionSystem->getRelationLevel(getFactionEntity(), source) : FactionSystem::kNeutralRelation;
    if (relation != 0 && relation != 1) return;
    // Hearing has a timer of its own, so a recent sight scan does not make the actor deaf. It is
    // restarted just for sounds that passed the relation test; friendly noise does not use it up.
    if (timerHolds(hearingTimer_)) return;
    restartSensesTimer(hearingTimer_, archetype_ ? archetype_->sensesTime : 0.0f);
    if (!isHostileTo(source)) hate_.addToHateList(source);
}

// ---- Players around ----

bool Actor::isPlayerWithin(float distance) const {
    const Player* player = gGame ? gGame->roster().findNearestPlayer(position()) : nullptr;
    return player && distanceTo(player, false) <= distance;
}

// Looks at the nearest player alone: if that one is busy with something else, a player further
// away who is talking to the actor is not found.
Player* Actor::findPlayerLookingAtMe() const {
    Player* player = gGame ? gGame->roster().findNearestPlayer(position()) : nullptr;
    if (!player || player->getActionTarget() != this || !canTurn() || !archetype_) return nullptr;
    return distanceTo(player, false) < archetype_->maxLookAtDistance ? player : nullptr;
}

bool Actor::standsAtPost() const {
    if (isCovenantGuard_) return true;
    return isNpc_ && getCovenant() && !leader() && followers().empty();
}

// ---- Facing ----

void Actor::updateFacing() {
    const int32_t current = currentBehaviorType();
    const bool resting = current == ActorBehavior::Sleep || current == ActorBehavior::Idle;
    if (current != -1 && resting && isNpc_ && archetype_ && archetype_->givesQuests)
        if (Player* player = findPlayerLookingAtMe()) {
            faceEntity(player, false);
            return;
        }
    if (current != -1 && resting && standsAtPost())
        if (const Covenant* covenant = getCovenant()) {
            if (const Entity* lifestone = covenant->getLifestone()) {
                faceEntity(lifestone, !isCovenantGuard_);
                return;
            }
        }
    if (isNpc_ && position().level == 0 && current == ActorBehavior::Idle && gGame) {
        const WorldPosition& focus = gGame->townFocusPosition();
        if (focus.valid && focus.level == 0)
            faceTowards(focus, false);
        else if (gWorld)
            faceTowards(gWorld->townCenterPosition, false);
    }
}

// ---- Fading ----

void Actor::updateFading() {
    // Just archetypes with an invisible distance fade. setupFromMonsterEntry starts these at
    // opacity 0, and they show up when a hated entity comes within that distance.
    if (!archetype_ || archetype_->invisibleDistance <= 0.0f) return;
    float target = 0.0f;
    if (isGargoyle_) {
        target = archetype_->alpha;
    } else if (const Entity* nearest = hate_.nearestHated()) {
        if (distanceTo(nearest, false) <= archetype_->invisibleDistance) target = archetype_->alpha;
    }
    Entity::fadeTo(this, target, 1.0f);
}

// ---- Morale ----

void Actor::updateMorale(float seconds) {
    if (!archetype_) return;
    // Morale moves towards its target by a fixed rate and stops there: at 48 with a target of 50
    // and a step of 3, the min gives 50 and not 51.
    const float step = archetype_->moraleChangePerSec * seconds;
    if (morale_ < moraleTarget_)
        morale_ = std::min(moraleTarget_, morale_ + step);
    else if (morale_ > moraleTarget_)
        morale_ = std::max(moraleTarget_, morale_ - step);
    if (timerHolds(moraleTimer_)) return;
    moraleTimer_.min = moraleTimer_.max = randomVary(1.0f, 0.05f);
    moraleTimer_.start();
    // The target is built anew from the base at each run of the timer, so the effect of sources
    // that have left the range drops out by itself.
    moraleTarget_ = monsterType_ && monsterType_->moraleBase > 0.0f ? monsterType_->moraleBase : archetype_->moraleBase;
    const size_t sources = archetype_->moraleSourceTypes.size();
    if (sources > 0 && gGame) {
        std::vector<Entity*> near;
        gGame->findEntitiesInRadius(this, archetype_->moraleSourceRange, kCreatureQuery, position(), false, near);
        for (size_t i = 0; i < sources; ++i) {
            const int32_t kind = archetype_->moraleSourceTypes[i];
            // The three source lists run in parallel. Where the changes are shorter a source
            // counts for 0, and where the hazard types are shorter it looks for type -1.
            const float change = i < archetype_->moraleSourceChanges.size() ? archetype_->moraleSourceChanges[i] : 0.0f;
            const int32_t hazardType =
                i < archetype_->moraleSourceHazardTypes.size() ? archetype_->moraleSourceHazardTypes[i] : -1;
            int32_t count = 0;
            for (Entity* entity : near) {
                if (!::isAlive(entity)) continue;
                if (kind == 1) {
                    const auto* other = dynamic_cast<const Actor*>(entity);
                    if (other && other->factionIndex() == factionIndex()) ++count;
                } else if (kind == 2) {
                    for (const Hazard* hazard : entity->hazards())
                        if (hazard && hazard->sourceType() == hazardType) {
                            ++count;
                            // An entity counts once however many matching hazards it carries.
                            break;
                        }
                }
            }
            // For example, three living actors of the same faction with a change of 2 raise the
            // target by 6; a negative change lowers it.
            moraleTarget_ += float(count) * change;
        }
    }
    if (!canMove()) return;
    // Both levels are compared with the present morale, not the target, and just when the timer
    // has run out, so the effects are given at the timer's pace and not in each tick.
    if (morale_ > archetype_->moraleBonusLevel && !archetype_->moraleBonusName.empty())
        addStatusEffectByName(archetype_->moraleBonusName, this, 1.0f);
    if (morale_ < archetype_->moralePenaltyLevel && !archetype_->moralePenaltyName.empty())
        addStatusEffectByName(archetype_->moralePenaltyName, this, 1.0f);
}
