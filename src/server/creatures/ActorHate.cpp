// An actor's hate list: who it means to fight, how much, and which of them
// it goes after now. Reachability is planned at most once a second per
// entry, the timers staggered so that many actors do not plan in one tick.
#include <algorithm>
#include <cmath>

#include "engine/core/StringUtils.h"
#include "engine/data/Event.h"
#include "engine/data/Listener.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Game.h"
#include "server/ServerSystem.h"
#include "server/Town.h"
#include "server/creatures/Player.h"
#include "server/creatures/Skill.h"
#include "worldgen/PathFinder.h"

namespace {

constexpr float kHateSoundRange = 500.0f;
constexpr float kReachMin = 0.9f;
constexpr float kReachMax = 1.1f;

bool livesAndActs(const Entity* entity) {
    return entity && entity->maxHealth() > 0 && entity->health() > 0 && entity->isFreeToAct() &&
           !(entity->flags() & EntityFlag::Hidden);
}

bool isPlayer(const EntityBase* entity) { return entity && dynamic_cast<const Player*>(entity); }

void startReachTimer(CountdownTimer& timer) {
    timer.min = kReachMin;
    timer.max = kReachMax;
    timer.start();
}

// The amount an entity's hate becomes through its own stats: a sentient's
// dynamic stat of the kind, a covenant guard's fixed share.
float adjustedBySource(Entity* entity, float amount, int32_t dynamicStat) {
    const auto* sentient = dynamic_cast<const Sentient*>(entity);
    if (!sentient) return amount;
    if (dynamicStat >= 0) amount = sentient->getDynamicStatValue(amount, dynamicStat, nullptr);
    if (sentient->isCovenantGuard()) amount = gGameData ? gGameData->guardHateMult : 0.0f;
    return amount;
}

}  // namespace

HateEntry* Actor::findHateEntry(const Entity* entity) {
    if (!entity) return nullptr;
    for (HateEntry& entry : hateList_)
        if (entry.entity.get() == entity) return &entry;
    return nullptr;
}

void Actor::addToHateList(Entity* entity) {
    if (!entity || !isEnemy(entity) || findHateEntry(entity)) return;
    HateEntry& entry = hateList_.emplace_back();
    entry.entity = entity;
    startReachTimer(entry.reachTimer);
    entity->addCombatOpponent(this);
    // Two persons of one faction that were at peace start a fight.
    auto* other = dynamic_cast<Actor*>(entity);
    if (isNpc_ && other && other->isNpc_ && archetype_ && other->archetype_ &&
        archetype_->factionName == other->archetype_->factionName && !other->isHostileTo(this) && gGame)
        gGame->town().startNpcFight(this, other);
}

bool Actor::ignoresNoticing() const { return ignoresEnemiesWhileStealthed_ && (stealthed_ || isStealthed()); }

void Actor::playHateSound() {
    if (archetype_ && !archetype_->onHateSound.empty())
        Entity::playSoundAt(this, archetype_->onHateSound, kHateSoundRange, 1.0f);
}

void Actor::addHate(float amount, int32_t kind, Entity* entity) {
    if (!entity || !isEnemy(entity)) return;
    if (kind != HateKind::Damage && ignoresNoticing()) return;
    addToHateList(entity);
    HateEntry* entry = findHateEntry(entity);
    if (!entry) return;
    const int32_t stat = kind == HateKind::Damage    ? DynamicStat::HateChange
                         : kind == HateKind::Healing ? DynamicStat::HealingHate
                                                     : -1;
    amount = adjustedBySource(entity, amount, stat);
    if (entry->hate == 0.0f && amount > 0.0f) playHateSound();
    if (kind == HateKind::Healing) amount *= archetype_ ? archetype_->healingHateMult : 0.0f;
    entry->hate += amount;
}

void Actor::onAttackedBy(Entity* attacker) {
    if (attacker == this) return;
    if (isGargoyle_ && stats().get(CharacterStat::Movement) == 0) return;
    Sentient::onAttackedBy(attacker);
    addToHateList(attacker);
    if (gGame && archetype_ && archetype_->painNoiseRange > 0.0f)
        gGame->alertNearby(this, attacker, archetype_->painNoiseRange);
}

void Actor::onSignal(Entity* source, const std::string& signalName) {
    if (!monsterType_ || monsterType_->triggerName.empty() || compareNoCase(monsterType_->triggerName, signalName) != 0)
        return;
    if (!source || !isEnemy(source) || ignoresNoticing()) return;
    // Plain hate: one, or a guard's fixed share.
    addHate(1.0f, HateKind::Plain, source);
}

void Actor::removeFromHateList(Entity* entity) {
    if (!entity) return;
    auto it = std::find_if(hateList_.begin(), hateList_.end(),
                           [entity](const HateEntry& entry) { return entry.entity.get() == entity; });
    if (it == hateList_.end()) return;
    hateList_.erase(it);
    if (currentTarget_.get() == entity) currentTarget_ = nullptr;
    entity->removeCombatOpponent(this);
}

void Actor::removeCovenantFromHateList(const Covenant* covenant) {
    if (!covenant) return;
    std::vector<Entity*> leaving;
    for (const HateEntry& entry : hateList_)
        if (Entity* e = entry.entity.get(); e && e->getCovenant() == covenant) leaving.push_back(e);
    for (Entity* e : leaving) removeFromHateList(e);
}

void Actor::clearHateList() {
    for (HateEntry& entry : hateList_)
        if (Entity* e = entry.entity.get()) e->removeCombatOpponent(this);
    hateList_.clear();
    currentTarget_ = nullptr;
}

void Actor::decayHate(float fraction) {
    for (HateEntry& entry : hateList_)
        if (entry.entity.get()) entry.hate -= entry.hate * fraction;
}

bool Actor::isReachable(HateEntry& entry) {
    if (entry.reachTimer.running && entry.reachTimer.remaining > 0.0f) return entry.reachable;
    Entity* e = entry.entity.get();
    const float grid = gGameData ? gGameData->gridWidth : 0.0f;
    if (!e) {
        entry.reachable = false;
    } else if (distanceTo(e, false) < radius() + e->radius() + 2.0f * grid) {
        entry.reachable = true;
    } else {
        const PathResult result = planPath(position(), e->position(), e, nullptr, nullptr);
        // Refused by the tick's budget: the stored answer, asked again next tick.
        if (result == PathResult::Refused) return entry.reachable;
        entry.reachable = result == PathResult::Found;
    }
    startReachTimer(entry.reachTimer);
    return entry.reachable;
}

Entity* Actor::chooseTarget(float seconds) {
    Entity* previous = currentTarget_.get();
    if (auto* person = dynamic_cast<Actor*>(previous);
        person && isNpc_ && person->isNpc_ && gGame && gGame->town().shouldNpcFightStop(this, person)) {
        if (!person->isHostileTo(this)) gGame->town().stopNpcFight(this, person);
        removeFromHateList(person);
        previous = nullptr;
    }

    HateEntry* best = nullptr;
    float bestHate = -1.0f;
    if (HateEntry* current = findHateEntry(previous); current && livesAndActs(previous) && isReachable(*current)) {
        best = current;
        bestHate = current->hate;
    }
    for (HateEntry& entry : hateList_) {
        if (entry.reachTimer.running) entry.reachTimer.remaining = std::max(0.0f, entry.reachTimer.remaining - seconds);
        if (&entry == best) continue;
        Entity* e = entry.entity.get();
        if (!livesAndActs(e)) {
            entry.hate = -1.0f;
            continue;
        }
        if (entry.hate < 0.0f) entry.hate = 0.0f;
        const bool better = entry.hate > bestHate && isReachable(entry);
        const bool asGoodAndNearer = !better && entry.hate == bestHate && isReachable(entry) &&
                                     (!best || distanceTo(e, false) < distanceTo(best->entity.get(), false));
        if (better || asGoodAndNearer) {
            best = &entry;
            bestHate = entry.hate;
        }
    }

    Entity* chosen = best ? best->entity.get() : nullptr;
    if (chosen && chosen != previous && archetype_ && !archetype_->onSightSound.empty() && gServerSystem)
        gServerSystem->broadcastSound(archetype_->onSightSound, entityNumber(), position(), kHateSoundRange, 1.0f,
                                      false);
    currentTarget_ = chosen;
    return chosen;
}

bool Actor::hasUnreachableEnemy() const {
    return std::any_of(hateList_.begin(), hateList_.end(),
                       [](const HateEntry& entry) { return entry.entity.get() && !entry.reachable; });
}

Entity* Actor::nearestHated() const {
    // An entry whose entity is gone counts as infinitely far: never nearest.
    Entity* nearest = nullptr;
    float best = EntityBase::kNoDistance;
    for (const HateEntry& entry : hateList_) {
        Entity* e = entry.entity.get();
        if (!e) continue;
        const float d = distanceTo(e, false);
        if (!nearest || d < best) {
            nearest = e;
            best = d;
        }
    }
    return nearest;
}

bool Actor::hatesAPlayer() const {
    return std::any_of(hateList_.begin(), hateList_.end(),
                       [](const HateEntry& entry) { return isPlayer(entry.entity.get()); });
}

bool Actor::isEnemy(const EntityBase* other) const {
    const auto* entity = dynamic_cast<const Entity*>(other);
    if (!entity || entity == this) return false;
    const auto* actor = dynamic_cast<const Actor*>(entity);
    if (isNpc_ && !entity->isBreakable()) return false;
    if (isFriendly_ && (isPlayer(entity) || (actor && (actor->isNpc_ || actor->isPet())))) return false;
    if (isNpc_ && actor && actor->isFriendly_) return false;
    const Covenant* own = getCovenant();
    if (own && own == entity->getCovenant()) return false;
    Player* leaderPlayer = dynamic_cast<Player*>(leader());
    if (leaderPlayer && isPlayer(entity)) return false;
    if (entity->getEntityType() == EntityTypeCode::TrapGround) return false;
    if (!actor) return true;
    if (actor->archetype_ && !actor->archetype_->canBeAttacked) return false;
    if (!leaderPlayer) return true;
    if (!leaderPlayer->isEnemy(actor)) return false;
    if (leaderPlayer->followersAttackAll()) return true;
    // Without the setting a follower fights only what its party fights.
    Sentient* head = leaderPlayer;
    while (head->leader()) head = head->leader();
    std::vector<Sentient*> party{head};
    head->collectFollowers(party);
    for (const Sentient* member : party) {
        if (actor->isHostileTo(member)) return true;
        if (member != this && member->getCurrentTarget() == entity) return true;
    }
    return false;
}

bool Actor::isHostileTo(const Entity* other) const {
    if (!other) return false;
    if (maxHealth() > 0 && health() < 1) return isEnemy(other);
    return std::any_of(hateList_.begin(), hateList_.end(),
                       [other](const HateEntry& entry) { return entry.entity.get() == other; });
}

bool Actor::isEngaged(bool mine, bool party, bool needSight, float range, bool needMobile) const {
    if (isInCombat(mine, party, needSight, range, needMobile)) return true;
    return std::any_of(hateList_.begin(), hateList_.end(), [this](const HateEntry& entry) {
        const Entity* e = entry.entity.get();
        return e && e->getCurrentTarget() == this;
    });
}

void Actor::noticeEnemy(Entity* entity) {
    if (ignoresNoticing()) return;
    addToHateList(entity);
}

void Actor::noticeThreat(Entity* entity) {
    if (!entity || ignoresNoticing()) return;
    if (dynamic_cast<Sentient*>(entity)) {
        addToHateList(entity);
        return;
    }
    const Sentient* head = leader();
    const int32_t type = entity->getEntityType();
    if (head && head->getCurrentTarget() == entity && (type == EntityTypeCode::Door || type == EntityTypeCode::Chest))
        addToHateList(entity);
}

// ---- Events ----

void Actor::registerHandlers() {
    if (!listenerClass) return;
    listenerClass->addHandler(static_cast<EventHandler>(&Actor::onEnemyHealedEvent), enemyHealedEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Actor::onEnemyBuffedEvent), enemyBuffedEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Actor::onEnemyKilledEvent), enemyKilledEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Actor::onHeardSoundEvent), heardSoundEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Actor::onPassToBehaviorEvent), passToBehaviorEventType);
    listenerClass->addHandler(static_cast<EventHandler>(&Actor::onSuccessfulKillEvent), successfulKillEventType);
}

void Actor::onEnemyHealedEvent(Event* event) {
    auto* healed = static_cast<Entity*>(event->readEntity());
    auto* healer = static_cast<Entity*>(event->readEntity());
    const int32_t amount = event->arguments.readInt(32);
    if (!healed || !isHostileTo(healed) || healer == healed) return;
    float value = (gGameData ? gGameData->healHateMult : 0.0f) * float(amount);
    if (!healer || !isEnemy(healer) || ignoresNoticing()) return;
    addToHateList(healer);
    HateEntry* entry = findHateEntry(healer);
    if (!entry) return;
    value = adjustedBySource(healer, value, DynamicStat::HealingHate);
    if (entry->hate == 0.0f && value > 0.0f) playHateSound();
    entry->hate += (archetype_ ? archetype_->healingHateMult : 0.0f) * value;
}

void Actor::onEnemyBuffedEvent(Event* event) {
    auto* buffed = dynamic_cast<Sentient*>(static_cast<Entity*>(event->readEntity()));
    auto* caster = dynamic_cast<Sentient*>(static_cast<Entity*>(event->readEntity()));
    const int32_t skillIndex = int32_t(event->arguments.readUInt(32));
    if (!buffed || !caster || !isHostileTo(buffed)) return;
    Skill* skill = nullptr;
    for (int32_t i = 0; Skill* s = caster->getSkillAt(i); ++i)
        if (skillIndexOf(s) == skillIndex) {
            skill = s;
            break;
        }
    if (!skill) return;
    const float x = Skill::getSilentHateChange(caster, skill);
    if (x > 0.0f) addHate(x, HateKind::Strengthening, caster);
}

void Actor::onEnemyKilledEvent(Event* event) { removeFromHateList(static_cast<Entity*>(event->readEntity())); }

void Actor::onSuccessfulKillEvent(Event* event) {
    if (!event || !gGame) return;
    event->arguments.rewind();
    auto* killer = dynamic_cast<Entity*>(event->readEntity());
    auto* victim = dynamic_cast<Entity*>(event->readEntity());
    // The whole party hears of a kill; only the one that made it may grow.
    if (killer != this || !victim) return;
    gGame->announceMonsterUpgrade(victim, this);
}
