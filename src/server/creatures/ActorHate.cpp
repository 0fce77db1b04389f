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
#include "server/Player.h"
#include "server/ServerSystem.h"
#include "server/Town.h"
#include "server/creatures/Skill.h"
#include "worldgen/PathFinder.h"

namespace {

// Keeps a list of enemies with an amount of hate for each, and picks from it whom the actor
// fights. Attacks, signals, noticed enemies, heals and buffs feed the list through addToHateList,
// which admits only what Actor::isEnemy accepts. chooseTarget then ages the reach timers, weighs
// hate against reachability and stores the winner in currentTarget_, so it needs the elapsed
// seconds for old reach answers to expire. Adding or removing an entry also updates the other
// entity's combat opponents, so the list has to change through these methods. The Actor methods
// further down pass events in and read answers back out.
constexpr float kHateSoundRange = 500.0f;
constexpr float kReachMin = 0.9f;
constexpr float kReachMax = 1.1f;

// Decides whether an entity can be a target right now. Something with a maxHealth of zero fails
// here even if isEnemy let it onto the list, and so does null.
bool livesAndActs(const Entity* entity) {
    return entity && entity->maxHealth() > 0 && entity->health() > 0 && entity->isFreeToAct() &&
           !(entity->flags() & EntityFlag::Hidden);
}

bool isPlayer(const Entity* entity) { return entity && entity->getEntityType() == EntityTypeCode::Player; }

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
    // A negative dynamicStat means that no stat applies; plain and strengthening hate come through
    // here that way.
    if (dynamicStat >= 0) amount = sentient->getDynamicStatValue(amount, dynamicStat, nullptr);
    // A guard's share replaces the amount, including what the stat made of it: blows worth 80 and
    // 5 both count as guardHateMult. Without game data a guard adds zero.
    if (sentient->isCovenantGuard()) amount = gGameData ? gGameData->guardHateMult : 0.0f;
    return amount;
}

}  // namespace

// The result points into list_, so it must not be kept across a call that adds or removes entries.
// At most one entry can match, because addToHateList refuses duplicates.
HateEntry* ActorHate::findHateEntry(const Entity* entity) {
    if (!entity) return nullptr;
    for (HateEntry& entry : list_)
        if (entry.entity.get() == entity) return &entry;
    return nullptr;
}

bool ActorHate::contains(const Entity* entity) const {
    return std::any_of(list_.begin(), list_.end(),
                       [entity](const HateEntry& entry) { return entry.entity.get() == entity; });
}

// Null, non-enemies and entities already listed are left alone, so callers may repeat the call and
// the hate gathered so far survives.
void ActorHate::addToHateList(Entity* entity) {
    if (!entity || !owner_.isEnemy(entity) || findHateEntry(entity)) return;
    HateEntry& entry = list_.emplace_back();
    entry.entity = entity;
    // With the timer started at once, isReachable answers from the entry's initial flag until it
    // runs out, so a fresh entry costs no path search yet.
    startReachTimer(entry.reachTimer);
    entity->addCombatOpponent(&owner_);
    // Two persons of one faction that were at peace start a fight.
    auto* other = entity->getEntityType() == EntityTypeCode::Actor ? static_cast<Actor*>(entity) : nullptr;
    const MonsterArchetypeDefinition* archetype = owner_.archetype();
    // The other side is asked whether it already hates the owner, so the one that comes second
    // does not start the same fight again.
    if (owner_.npc() && other && other->npc() && archetype && other->archetype() &&
        archetype->factionName == other->archetype()->factionName && !other->isHostileTo(&owner_) && gGame)
        gGame->town().startNpcFight(&owner_, other);
}

// True only for actors set to ignore enemies while stealthed. Damage gets past it: addHate does
// not ask for that kind, and Actor::onAttackedBy adds the attacker directly.
bool ActorHate::ignoresNoticing() const {
    return ignoresEnemiesWhileStealthed_ && (stealthed_ || owner_.isStealthed());
}

void ActorHate::playHateSound() {
    const MonsterArchetypeDefinition* archetype = owner_.archetype();
    if (archetype && !archetype->onHateSound.empty())
        Entity::playSoundAt(&owner_, archetype->onHateSound, kHateSoundRange, 1.0f);
}

// The order matters: the entry is made, the amount is adjusted by its source, the sound is
// decided, and the healing multiplier comes last. Healing hate of 10 with a multiplier of 0.5 and
// no stat change adds 5.
void ActorHate::addHate(float amount, int32_t kind, Entity* entity) {
    if (!entity || !owner_.isEnemy(entity)) return;
    if (kind != HateKind::Damage && ignoresNoticing()) return;
    addToHateList(entity);
    HateEntry* entry = findHateEntry(entity);
    if (!entry) return;
    const int32_t stat = kind == HateKind::Damage    ? DynamicStat::HateChange
                         : kind == HateKind::Healing ? DynamicStat::HealingHate
                                                     : -1;
    amount = adjustedBySource(entity, amount, stat);
    // Only an entry standing at exactly zero sets off the sound, so further hate on top of it
    // stays silent.
    if (entry->hate == 0.0f && amount > 0.0f) playHateSound();
    // An owner without an archetype gains no hate from healing.
    if (kind == HateKind::Healing) amount *= owner_.archetype() ? owner_.archetype()->healingHateMult : 0.0f;
    entry->hate += amount;
}

// Erasing ends the life of the entry, so callers must not hold a pointer to it. currentTarget_ is
// dropped along with it, otherwise the actor would still be aiming at an entity it no longer
// hates.
void ActorHate::removeFromHateList(Entity* entity) {
    if (!entity) return;
    auto it = std::find_if(list_.begin(), list_.end(),
                           [entity](const HateEntry& entry) { return entry.entity.get() == entity; });
    if (it == list_.end()) return;
    list_.erase(it);
    if (currentTarget_.get() == entity) currentTarget_ = nullptr;
    entity->removeCombatOpponent(&owner_);
}

void ActorHate::removeCovenantFromHateList(const Covenant* covenant) {
    if (!covenant) return;
    std::vector<Entity*> leaving;
    for (const HateEntry& entry : list_)
        if (Entity* e = entry.entity.get(); e && e->getCovenant() == covenant) leaving.push_back(e);
    // Removal waits until the loop over list_ is done, because removeFromHateList erases from that
    // same list.
    for (Entity* e : leaving) removeFromHateList(e);
}

void ActorHate::clearHateList() {
    // The opponents are told before the entries go, since afterwards there is no record of whom to
    // tell.
    for (HateEntry& entry : list_)
        if (Entity* e = entry.entity.get()) e->removeCombatOpponent(&owner_);
    list_.clear();
    currentTarget_ = nullptr;
}

// Takes the given share off the hate: with a fraction of 0.25, hate of 8 becomes 6. Everyone
// shrinks in proportion, so for fractions below one the ranking stays as it was.
void ActorHate::decayHate(float fraction) {
    for (HateEntry& entry : list_)
        if (entry.entity.get()) entry.hate -= entry.hate * fraction;
}

bool ActorHate::isReachable(HateEntry& entry) {
    // While the timer runs the stored flag is the answer, so it can be out of date by up to the
    // timer's length.
    if (entry.reachTimer.running && entry.reachTimer.remaining > 0.0f) return entry.reachable;
    Entity* e = entry.entity.get();
    const float grid = gGameData ? gGameData->gridWidth : 0.0f;
    if (!e) {
        entry.reachable = false;
    } else if (owner_.distanceTo(e, false) < owner_.radius() + e->radius() + 2.0f * grid) {
        // Near enough to need no planning: with radii of 1 each and a grid width of 0.5, anything
        // closer than 3 counts as reachable.
        entry.reachable = true;
    } else {
        // Both output pointers are null because only the yes or no matters here; the walk plans
        // its own path.
        const ActorMovement::PathResult result =
            owner_.movement().planPath(owner_.position(), e->position(), e, nullptr, nullptr);
        // Refused by the tick's budget: the stored answer, asked again next tick.
        if (result == ActorMovement::PathResult::Refused) return entry.reachable;
        entry.reachable = result == ActorMovement::PathResult::Found;
    }
    startReachTimer(entry.reachTimer);
    return entry.reachable;
}

// The current target, while it can act and be reached, sets the mark the others must beat. At a
// current hate of 5, a reachable enemy with 6 takes over, one with 5 only if it is nearer, and one
// with 4 not at all.
Entity* ActorHate::chooseTarget(float seconds) {
    Entity* previous = currentTarget_.get();
    if (auto* person =
            previous && previous->getEntityType() == EntityTypeCode::Actor ? static_cast<Actor*>(previous) : nullptr;
        person && owner_.npc() && person->npc() && gGame && gGame->town().shouldNpcFightStop(&owner_, person)) {
        // Left to whichever of the two lets go last: while the other person is still hostile to
        // the owner, the town is not told to stop the fight.
        if (!person->isHostileTo(&owner_)) gGame->town().stopNpcFight(&owner_, person);
        // This has to come before an entry is looked up, because erasing could leave such a
        // pointer dangling. Clearing previous then keeps the person from being the starting
        // choice.
        removeFromHateList(person);
        previous = nullptr;
    }

    HateEntry* best = nullptr;
    // Lies below the zero to which other eligible entries are raised, so the first reachable one
    // wins even with no hate at all.
    float bestHate = -1.0f;
    if (HateEntry* current = findHateEntry(previous); current && livesAndActs(previous) && isReachable(*current)) {
        best = current;
        bestHate = current->hate;
    }
    for (HateEntry& entry : list_) {
        // Run down before the skip below, so that the current target's reach answer expires like
        // the others.
        if (entry.reachTimer.running) entry.reachTimer.remaining = std::max(0.0f, entry.reachTimer.remaining - seconds);
        if (&entry == best) continue;
        Entity* e = entry.entity.get();
        if (!livesAndActs(e)) {
            // Forgets the hate of someone who cannot be fought now; once able to act again, that
            // entity starts over from zero.
            entry.hate = -1.0f;
            continue;
        }
        if (entry.hate < 0.0f) entry.hate = 0.0f;
        // Reachability is asked only after the hate comparison, so no path search is spent on an
        // entry with too little hate to win.
        const bool better = entry.hate > bestHate && isReachable(entry);
        const bool asGoodAndNearer =
            !better && entry.hate == bestHate && isReachable(entry) &&
            (!best || owner_.distanceTo(e, false) < owner_.distanceTo(best->entity.get(), false));
        if (better || asGoodAndNearer) {
            best = &entry;
            bestHate = entry.hate;
        }
    }

    Entity* chosen = best ? best->entity.get() : nullptr;
    const MonsterArchetypeDefinition* archetype = owner_.archetype();
    // The sound goes with a change of target; keeping the same one or ending up with none is
    // silent.
    if (chosen && chosen != previous && archetype && !archetype->onSightSound.empty() && gServerSystem)
        gServerSystem->broadcastSound(archetype->onSightSound, owner_.entityNumber(), owner_.position(),
                                      kHateSoundRange, 1.0f, false);
    currentTarget_ = chosen;
    return chosen;
}

// Reads the stored flags without planning, so the answer is as old as each entry's last reach
// check.
bool ActorHate::hasUnreachableEnemy() const {
    return std::any_of(list_.begin(), list_.end(),
                       [](const HateEntry& entry) { return entry.entity.get() && !entry.reachable; });
}

Entity* ActorHate::nearestHated() const {
    // An entry whose entity is gone counts as infinitely far: never nearest.
    Entity* nearest = nullptr;
    float best = EntityBase::kNoDistance;
    for (const HateEntry& entry : list_) {
        Entity* e = entry.entity.get();
        if (!e) continue;
        const float d = owner_.distanceTo(e, false);
        // The comparison is strict, so at equal distance the earlier entry stays. Health and
        // hiding are not looked at, so this may name an entity that chooseTarget passes over.
        if (!nearest || d < best) {
            nearest = e;
            best = d;
        }
    }
    return nearest;
}

bool ActorHate::hatesAPlayer() const {
    return std::any_of(list_.begin(), list_.end(), [](const HateEntry& entry) { return isPlayer(entry.entity.get()); });
}

bool ActorHate::isEngaged(bool mine, bool party, bool needSight, float range, bool needMobile) const {
    if (owner_.isInCombat(mine, party, needSight, range, needMobile)) return true;
    // Being the current target of someone on the list counts as engaged, whatever range, sight or
    // party options were given.
    return std::any_of(list_.begin(), list_.end(), [this](const HateEntry& entry) {
        const Entity* e = entry.entity.get();
        return e && e->getCurrentTarget() == &owner_;
    });
}

void ActorHate::onEnemyHealed(Event* event) {
    // The reads must keep this order: the one healed, the healer, then the amount.
    auto* healed = static_cast<Entity*>(event->readEntity());
    auto* healer = static_cast<Entity*>(event->readEntity());
    const int32_t amount = event->arguments.readInt(32);
    // Only healing an entity the owner is hostile to matters, and healing oneself raises no hate.
    if (!healed || !owner_.isHostileTo(healed) || healer == healed) return;
    float value = (gGameData ? gGameData->healHateMult : 0.0f) * float(amount);
    if (!healer || !owner_.isEnemy(healer) || ignoresNoticing()) return;
    addToHateList(healer);
    HateEntry* entry = findHateEntry(healer);
    if (!entry) return;
    value = adjustedBySource(healer, value, DynamicStat::HealingHate);
    if (entry->hate == 0.0f && value > 0.0f) playHateSound();
    // With a healHateMult of 0.5 a heal of 40 gives a value of 20, and a healingHateMult of 2 then
    // adds 40. For a covenant guard the 20 was already replaced by its fixed share.
    entry->hate += (owner_.archetype() ? owner_.archetype()->healingHateMult : 0.0f) * value;
}

void ActorHate::onEnemyBuffed(Event* event) {
    auto* buffed = dynamic_cast<Sentient*>(static_cast<Entity*>(event->readEntity()));
    auto* caster = dynamic_cast<Sentient*>(static_cast<Entity*>(event->readEntity()));
    const int32_t skillIndex = int32_t(event->arguments.readUInt(32));
    if (!buffed || !caster || !owner_.isHostileTo(buffed)) return;
    Skill* skill = nullptr;
    // The event names the skill by index, so it is looked up among the caster's own. The loop ends
    // where getSkillAt returns null, and a skill not found raises no hate.
    for (int32_t i = 0; Skill* s = caster->getSkillAt(i); ++i)
        if (skillIndexOf(s) == skillIndex) {
            skill = s;
            break;
        }
    if (!skill) return;
    const float x = Skill::getSilentHateChange(caster, skill);
    // addHate applies the enemy and stealth checks to the caster. Unlike with healing, a caster
    // who buffs itself counts too.
    if (x > 0.0f) addHate(x, HateKind::Strengthening, caster);
}

// ---- The actor's answers that read the list ----

void Actor::onAttackedBy(Entity* attacker) {
    if (attacker == this) return;
    // A gargoyle whose Movement is zero neither hates its attacker nor alerts others.
    if (isGargoyle_ && stats().get(CharacterStat::Movement) == 0) return;
    Sentient::onAttackedBy(attacker);
    hate_.addToHateList(attacker);
    if (gGame && archetype_ && archetype_->painNoiseRange > 0.0f)
        gGame->alertNearby(this, attacker, archetype_->painNoiseRange);
}

void Actor::onSignal(Entity* source, const std::string& signalName) {
    // An actor without a trigger name answers no signal, not even an empty one. Upper and lower
    // case are treated alike.
    if (!monsterType_ || monsterType_->triggerName.empty() || compareNoCase(monsterType_->triggerName, signalName) != 0)
        return;
    if (!source || !isEnemy(source) || hate_.ignoresNoticing()) return;
    // Plain hate: one, or a guard's fixed share.
    hate_.addHate(1.0f, HateKind::Plain, source);
}

// Tells whether this actor may fight the other at all, hated yet or not. Whoever passes the
// refusals is an enemy, except that a player's follower faces further tests at the end.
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
    // Whatever is not an actor is settled here, so the follower tests below deal with actors only.
    if (!actor) return true;
    if (actor->archetype_ && !actor->archetype_->canBeAttacked) return false;
    if (!leaderPlayer) return true;
    if (!leaderPlayer->isEnemy(actor)) return false;
    if (leaderPlayer->followersAttackAll()) return true;
    // Without the setting a follower fights only what its party fights.
    Sentient* head = leaderPlayer;
    while (head->leader()) head = head->leader();
    std::vector<Sentient*> party{head};
    // Gathered from the topmost leader, so the whole party is covered and not just this follower's
    // branch.
    head->collectFollowers(party);
    for (const Sentient* member : party) {
        if (actor->isHostileTo(member)) return true;
        // The follower's own target does not count, or having once picked it would be reason
        // enough to go on.
        if (member != this && member->getCurrentTarget() == entity) return true;
    }
    return false;
}

// The hate list decides, except for an actor with a maxHealth whose health is below 1, which
// answers by isEnemy.
bool Actor::isHostileTo(const Entity* other) const {
    if (!other) return false;
    if (maxHealth() > 0 && health() < 1) return isEnemy(other);
    return hate_.contains(other);
}

void Actor::noticeEnemy(Entity* entity) {
    if (hate_.ignoresNoticing()) return;
    hate_.addToHateList(entity);
}

// Sentients are noticed like any enemy. A door or chest is listed only if the leader is targeting
// it, and other things are ignored.
void Actor::noticeThreat(Entity* entity) {
    if (!entity || hate_.ignoresNoticing()) return;
    if (dynamic_cast<Sentient*>(entity)) {
        hate_.addToHateList(entity);
        return;
    }
    const Sentient* head = leader();
    const int32_t type = entity->getEntityType();
    if (head && head->getCurrentTarget() == entity && (type == EntityTypeCode::Door || type == EntityTypeCode::Chest))
        hate_.addToHateList(entity);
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

void Actor::onEnemyHealedEvent(Event* event) { hate_.onEnemyHealed(event); }

void Actor::onEnemyBuffedEvent(Event* event) { hate_.onEnemyBuffed(event); }

void Actor::onEnemyKilledEvent(Event* event) { hate_.removeFromHateList(static_cast<Entity*>(event->readEntity())); }

void Actor::onSuccessfulKillEvent(Event* event) {
    if (!event || !gGame) return;
    // Reading starts over at the first argument, wherever an earlier reader of the event left off.
    event->arguments.rewind();
    auto* killer = dynamic_cast<Entity*>(event->readEntity());
    auto* victim = dynamic_cast<Entity*>(event->readEntity());
    // The whole party hears of a kill; only the one that made it may grow.
    if (killer != this || !victim) return;
    gGame->announceMonsterUpgrade(victim, this);
}
