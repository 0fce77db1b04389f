// Parties, friend and foe, combat opponents and the marks of combat
// exchanges from which a creature's state bits are built each tick.
#include <algorithm>
#include <cmath>

#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "gamedata/GameData.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/GameSystems.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/StatusEffect.h"
#include "worldgen/World.h"

namespace {
// How near the target covenant's home a raider counts as at the raid.
constexpr float kRaidTargetRange = 750.0f;
}  // namespace

// A party link has two ends, leader_ here and an entry in the leader's followers_, and both are
// undone together. The old leader is kept in a local because its shares are updated after leader_
// is cleared.
void Sentient::detachFromLeader() {
    Sentient* head = leader_.get();
    if (!head) return;
    leader_ = nullptr;
    auto& list = head->followers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    updatePartyShares(head);
}

// Sets only this creature's end of the link. The caller must add it to the new leader's
// followers_, as attachFollower does; null simply leaves the creature without a leader.
void Sentient::setLeader(Sentient* newLeader) {
    if (leader_.get()) detachFromLeader();
    leader_ = newLeader;
}

// A candidate must be free on both sides, with no leader and no followers of its own, and may not
// be the leader of the head it would join. A negative limit means no limit; with limit 3 and three
// followers, 3 < 3 fails and the fourth is refused.
bool Sentient::canAttachFollower(const Sentient* candidate, int32_t limit, const Sentient* head) {
    if (!candidate || !head || candidate == head || candidate == head->leader_.get()) return false;
    if (candidate->leader_.get() || !candidate->followers_.empty()) return false;
    return limit < 0 || int32_t(head->followers_.size()) < limit;
}

// A refused candidate leaves both creatures unchanged, and the caller gets no sign of it.
void Sentient::attachFollower(int32_t limit, Sentient* candidate, Sentient* head) {
    if (!canAttachFollower(candidate, limit, head)) return;
    candidate->setLeader(head);
    head->followers_.push_back(candidate);
    updatePartyShares(head);
}

void Sentient::releaseAllFollowers() {
    // leader_ is cleared directly, because detachFromLeader would erase from followers_ while this
    // loop walks it. The shares are then updated once, after the list is empty.
    for (Sentient* follower : followers_)
        if (follower) follower->leader_ = nullptr;
    followers_.clear();
    updatePartyShares(this);
}

// Climbs to the top of the chain and appends the top first, then its direct followers; followers
// of followers are left out. The vector is added to, not cleared.
void Sentient::collectParty(std::vector<Sentient*>& out) {
    Sentient* top = this;
    // A chain longer than the creatures alive would be a loop.
    for (int32_t guard = 0; top->leader_.get() && guard < 1024; ++guard) top = top->leader_.get();
    out.push_back(top);
    for (Sentient* follower : top->followers_) out.push_back(follower);
}

// A creature with neither leader nor followers is a party of one, so it is a member of its own
// party.
bool Sentient::isPartyMember(const Entity* entity) {
    if (!entity) return false;
    std::vector<Sentient*> party;
    collectParty(party);
    return std::find(party.begin(), party.end(), entity) != party.end();
}

Sentient* Sentient::firstFollower() const {
    for (Sentient* follower : followers_)
        if (follower) return follower;
    return nullptr;
}

void Sentient::collectFollowers(std::vector<Sentient*>& out) const {
    for (Sentient* follower : followers_)
        if (follower) out.push_back(follower);
}

void Sentient::collectFollowerNumbers(std::vector<int32_t>& out) const {
    for (Sentient* follower : followers_)
        if (follower) out.push_back(follower->entityNumber());
}

// The event goes to those fighting the target, not to the target itself. A creature that buffs
// itself raises none. The reader must take the fields in the order written: target, source, value.
void Sentient::notifyEnemyBuffed(Sentient* target, Entity* source, uint32_t value) {
    if (!target || target == source || !gGame || !gEventSystem || !enemyBuffedEventType) return;
    Event* event = gEventSystem->newEvent(enemyBuffedEventType);
    if (!event) return;
    event->writeEntity(target);
    event->writeEntity(source);
    event->arguments.writeUInt(32, value);
    gGame->sendEventToList(event, target->combatOpponentListeners());
}

// Three things must hold: the covenant's raid target exists, this creature is one of its raiders,
// and it stands within kRaidTargetRange of that town, the limit included.
bool Sentient::isNearRaidTarget() const {
    const Covenant* own = getCovenant();
    if (!own || !gGame) return false;
    const Covenant* target = gGame->diplomacy().getCovenant(own->raidTarget);
    if (!target || !own->isRaider(this)) return false;
    return vec2Length(position().offsetTo(target->townPosition)) <= kRaidTargetRange;
}

bool Sentient::isPathClear(const WorldPosition& destination) const {
    const float grid = gGameData ? gGameData->gridWidth : 0.0f;
    // Without a world or a usable grid width there is nothing to test against, and the way counts
    // as clear. The comparison is written so that a width that is no number fails it too, before
    // the division below.
    if (!gWorld || !(grid > 0.0f)) return true;
    const Vec2 d = origin().offsetTo(destination);
    // The longer axis sets the number of steps, so neighbouring points lie about one grid width
    // apart on it and no farther on the other. With grid 0.5 and an offset of (3, 1), g is 6, and
    // each step moves 0.5 in x and about 0.17 in y.
    const float g = (std::fabs(d.y) <= std::fabs(d.x) ? std::fabs(d.x) : std::fabs(d.y)) / grid;
    // A way that is no number has no points to test.
    if (!std::isfinite(g)) return true;
    const int32_t n = int32_t(std::floor(g + 0.5f));
    // Neither the start nor the destination is tested. A way shorter than one and a half grid
    // widths rounds to n of 1 or 0 and is clear without a test, which also keeps a g of 0 out of
    // the divisions.
    for (int32_t k = 1; k < n; ++k) {
        WorldPosition p = origin();
        p.x += float(k) * d.x / g;
        p.y += float(k) * d.y / g;
        p.valid = true;
        p.normalize();
        snapToGrid(p.x, p.y);
        if (gWorld->isPositionBlocked(p)) return false;
    }
    return true;
}

void Sentient::noticeEnemyWithFollowers(Entity* enemy) {
    if (!enemy) return;
    noticeEnemy(enemy);
    // Index and size are read afresh on each turn, so no iterator is left dangling if noticing an
    // enemy changes followers_.
    for (size_t i = 0; i < followers_.size(); ++i) followers_[i]->noticeEnemy(enemy);
}

void Sentient::warnFollowers(Entity* entity) {
    if (!entity) return;
    for (size_t i = 0; i < followers_.size(); ++i) followers_[i]->noticeThreat(entity);
}

// Only a creature with a leader gets a list; the party's head gets none. The radius is measured
// from this creature, which stands among the leader's followers and so lists itself as well.
void Sentient::collectAllies(std::vector<Sentient*>& out, float radius) {
    Sentient* head = leader_.get();
    if (!head) return;
    const auto near = [this, radius](const Entity* e) {
        const float dx = e->position().x - position().x, dy = e->position().y - position().y;
        // Squares are compared to spare the root: an offset of (6, 8) gives 100, which a radius of
        // 10 just includes.
        return dx * dx + dy * dy <= radius * radius;
    };
    for (Sentient* follower : head->followers_)
        if (follower && near(follower)) out.push_back(follower);
    if (near(head)) out.push_back(head);
}

// Visits the same creatures in the same order as collectAllies, the leader last, but stops at the
// first one wanted. With a null result, listed tells a refusal of those in range from having
// nobody in range.
Sentient* Sentient::findPartyAlly(float radius, const std::function<bool(Sentient*)>& wanted, bool& listed) {
    listed = false;
    Sentient* head = leader_.get();
    if (!head) return nullptr;
    const auto near = [this, radius](const Entity* e) {
        const float dx = e->position().x - position().x, dy = e->position().y - position().y;
        return dx * dx + dy * dy <= radius * radius;
    };
    for (Sentient* follower : head->followers_) {
        if (!follower || !near(follower)) continue;
        listed = true;
        if (wanted(follower)) return follower;
    }
    if (!near(head)) return nullptr;
    listed = true;
    return wanted(head) ? head : nullptr;
}

Sentient* Sentient::findAlly(float radius, const std::function<bool(Sentient*)>& wanted) {
    bool listed = false;
    return findPartyAlly(radius, wanted, listed);
}

bool Sentient::isAlly(const Entity* other) const {
    if (!other) return false;
    const Covenant* mine = getCovenant();
    // The null test keeps two creatures without a covenant from counting as allies because both
    // pointers are null.
    if (mine && mine == other->getCovenant()) return true;
    // Only direct links count: two followers of one leader are not allies by this test unless they
    // share a covenant.
    if (other == leader_.get()) return true;
    return std::find(followers_.begin(), followers_.end(), other) != followers_.end();
}

// The cheap refusals come first and overrule isEnemy, so an ally or a thing without health is not
// hostile whatever isEnemy would say.
bool Sentient::isHostileTo(const Entity* other) const {
    if (!other || other == this || refusesToFight(other) || isAlly(other) || other->maxHealth() == 0) return false;
    return isEnemy(other);
}

bool Sentient::likes(const Entity* entity) const {
    return entity && gFactionSystem && gFactionSystem->getRelationLevel(this, entity) > 2;
}

void Sentient::onAttackedBy(Entity* attacker) {
    if (attacker == this) return;
    // The alarm starts at the leader so that the leader and all its followers, this creature among
    // them, notice the attacker. Without a leader it starts here and reaches this creature's own
    // followers.
    Sentient* head = leader_.get();
    (head ? head : this)->noticeEnemyWithFollowers(attacker);
    raiseEvent(9, attacker);
}

void Sentient::addCombatOpponent(Entity* entity) {
    // The entries of opponents that are gone leave here, so the list stays
    // as long as the fights that are still on.
    std::erase_if(combatOpponents_, [](const SafePointer<Entity>& e) { return !e.get(); });
    // An entity added twice has two entries, and removeCombatOpponent takes out one, so each
    // addition needs its own removal.
    combatOpponents_.emplace_back(entity);
}

void Sentient::removeCombatOpponent(Entity* entity) {
    auto it = std::find_if(combatOpponents_.begin(), combatOpponents_.end(),
                           [entity](const SafePointer<Entity>& e) { return e.get() == entity; });
    if (it != combatOpponents_.end()) combatOpponents_.erase(it);
}

std::vector<Listener*> Sentient::combatOpponentListeners() const {
    std::vector<Listener*> out;
    out.reserve(combatOpponents_.size());
    for (const SafePointer<Entity>& e : combatOpponents_)
        if (e.get()) out.push_back(e.get());
    return out;
}

// Looks for one opponent that passes all the tests switched on. A range of 0 or less means any
// distance, and mine overrules party when both are set.
bool Sentient::isInCombat(bool mine, bool party, bool needSight, float range, bool needMobile) const {
    for (const SafePointer<Entity>& pointer : combatOpponents_) {
        const Entity* e = pointer.get();
        if (!e || e->isDead() || e->isNonCombatant() || e->isInanimate()) continue;
        if (range > 0.0f && distanceTo(e, false) > range) continue;
        if (needSight) {
            const auto* other = dynamic_cast<const Sentient*>(e);
            // An opponent in stealth counts as unseen even with a clear line of sight, except a
            // unique monster. Opponents that are no Sentient skip the sight test.
            if (other && (!hasLineOfSight(e) || (other->isStealthed() && !other->isUniqueMonster()))) continue;
        }
        if (needMobile && !e->canMove()) continue;
        if (mine) {
            if (e->getCurrentTarget() != this) continue;
        } else if (party) {
            // The cast is needed because isPartyMember is not const, though it changes nothing. An
            // opponent without a target fails here, since null is no party member.
            if (!const_cast<Sentient*>(this)->isPartyMember(e->getCurrentTarget())) continue;
        }
        return true;
    }
    return false;
}

Entity* Sentient::nearestOpponent() const {
    Entity* nearest = nullptr;
    float best = 0.0f;
    for (const SafePointer<Entity>& pointer : combatOpponents_) {
        Entity* e = pointer.get();
        if (!e || e->isDead() || e->isInanimate() || (e->flags() & EntityFlag::Hidden)) continue;
        if (e->entityStates() & (1u << EntityState::Stealthed)) continue;
        const auto* other = dynamic_cast<const Sentient*>(e);
        // Opponents under an effect with damageBreaks are passed over, even if they are the
        // closest.
        if (other && other->hasBreakOnDamageEffect()) continue;
        const float d = distanceTo(e, false);
        // The first candidate is taken whatever its distance, so the starting 0 in best is never
        // compared. At equal distance the earlier entry stays.
        if (!nearest || d < best) nearest = e, best = d;
    }
    return nearest;
}

void Sentient::setEntityState(int32_t state, Entity* other) {
    setEntityStateMark(state, other ? other->entityNumber() : -1);
}

// A mark with the same state and entity is renewed, otherwise a free slot, one with entity number
// -1, is reused, and only then does the vector grow. Repeated events therefore lengthen a mark
// instead of piling up. Without a combat system the life is 0 and the mark ends in the next
// update.
void Sentient::setEntityStateMark(int32_t state, int32_t entityNumber) {
    const float life = gCombatSystem ? gCombatSystem->combatEventTime() : 0.0f;
    EntityStateMark* slot = nullptr;
    for (EntityStateMark& mark : entityStateMarks_)
        if (mark.entityNumber != -1 && mark.state == state && mark.entityNumber == entityNumber) slot = &mark;
    if (!slot)
        for (EntityStateMark& mark : entityStateMarks_)
            if (mark.entityNumber == -1) {
                slot = &mark;
                break;
            }
    if (!slot) slot = &entityStateMarks_.emplace_back();
    *slot = EntityStateMark{entityNumber, life, state};
}

void Sentient::clearEntityStateMarks(int32_t state) {
    for (EntityStateMark& mark : entityStateMarks_)
        if (mark.state == state) mark = EntityStateMark{};
}

void Sentient::updateEntityStates(float seconds) {
    // Marks age before the bits are built, so one with 0.5 seconds left in a tick of 0.5 seconds
    // reaches 0 and sets no bit in that tick.
    for (EntityStateMark& mark : entityStateMarks_) {
        if (mark.entityNumber == -1) continue;
        mark.secondsLeft -= seconds;
        if (mark.secondsLeft <= 0.0f) mark.entityNumber = -1;
    }
    for (const StatusEffect* effect : statusEffects_)
        if (effect->isValid() && effect->isActive()) setEntityStates(entityStates() | effect->entityStates);
    if (inCombatNearby())
        setEntityStates(entityStates() | (1u << EntityState::HasEnemies));
    else
        setEntityStates(entityStates() & (~(1u << EntityState::HasEnemies)));
    const Entity* target = getCurrentTarget();
    const bool specific = gGameData && gGameData->enemySpecificCombatEvents;
    for (const EntityStateMark& mark : entityStateMarks_) {
        // Only 0 to 31 can be shifted into a 32-bit word; a larger or negative shift is undefined.
        if (mark.entityNumber == -1 || mark.state == kNoEntityState || mark.state < 0 || mark.state > 31) continue;
        // With enemySpecificCombatEvents a mark counts only while its entity is the current
        // target, so without a target none of them count.
        if (specific && !(target && target->entityNumber() == mark.entityNumber)) continue;
        setEntityStates(entityStates() | (1u << mark.state));
    }
    // The cast gives null for no target as well as for one that is no Sentient. The bits read are
    // those the target holds at this moment, so a target updated later in the same tick still
    // shows its earlier states.
    if (const auto* other = dynamic_cast<const Sentient*>(target))
        for (int32_t bit = EntityState::Block; bit <= EntityState::Stealthed; ++bit)
            if (other->entityStates() & (1u << bit))
                setEntityStates(entityStates() | (1u << (bit + EntityState::EnemyBlock)));
}
