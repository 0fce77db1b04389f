/*
 * Keeps one covenant running on the server: its lifestone, home position, derived stats, treaties
 * as seen from its side, and the anger of its fighters. The periodic update refreshes stats, heals
 * the lifestone, warns of danger and sets the glow, and it stops for good once the covenant is
 * destroyed. Attacks enter through onAttack, which may start a war, stir hate among members and
 * guards, delay the next decision, or end in onDestroyed. Treaties live in the Game's diplomacy
 * object, so the queries walk its covenants by index and fall back to neutral answers when no Game
 * exists.
 */
#include "server/Covenant.h"

#include <algorithm>

#include "engine/core/ColorSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "server/Actor.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/Recruit.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"

namespace {
using Treaty = CovenantTreaty::Value;

// Null is a normal result, so each loop over covenants tests the pointer before using it.
Covenant* covenantAt(int32_t index) { return gGame ? gGame->diplomacy().getCovenant(index) : nullptr; }

// With no Game the count is 0, so the counting loops below simply do not run.
int32_t covenantCount() { return gGame ? gGame->diplomacy().getCovenantCount() : 0; }

// Outside the relation table a treaty reads as Peace.
int32_t treatyOf(Covenant* from, int32_t to) {
    // A null covenant reads as Peace too, which lets the counting methods pass a failed lookup
    // straight in.
    return from && to >= 0 && to < CovenantBase::kMaxRelations ? from->getTreaty(to) : int32_t(Treaty::Peace);
}
}  // namespace

// The guard slots exist from the start and may be empty; the multipliers begin at 1.0, so they
// change nothing until set.
Covenant::Covenant() : guards(kGuardSlots), multipliers(CovenantMultiplier::Count, 1.0f) {
    inventory = std::make_unique<Inventory>(nullptr);
}

Covenant::~Covenant() = default;

// ---- Virtual operations ----
void Covenant::setDefinitionIndex(int32_t index) {
    // The base must take the new index first, because the definition pointer cached here is looked
    // up from it. Both setters refresh that cache; otherwise the treaty relation methods would go
    // on reading the old definition.
    CovenantBase::setDefinitionIndex(index);
    definition = getDefinition();
}

void Covenant::setDefinitionByName(const std::string& definitionName) {
    CovenantBase::setDefinitionByName(definitionName);
    definition = getDefinition();
}

void Covenant::setLifestoneHealth(int32_t value) {
    if (Entity* stone = lifestone.get()) stone->setHealth(value);
}

int32_t Covenant::getLifestoneHealth() const {
    const Entity* stone = lifestone.get();
    return stone ? stone->health() : 0;
}

// Lowering the maximum pulls current health down with it: 800 health under a new maximum of 500
// becomes 500. Raising it leaves health alone, and regeneration fills the gap.
void Covenant::setLifestoneMaxHealth(int32_t value) {
    Entity* stone = lifestone.get();
    if (!stone) return;
    stone->setMaxHealth(value);
    if (stone->health() > value) stone->setHealth(value);
}

int32_t Covenant::getLifestoneMaxHealth() const {
    const Entity* stone = lifestone.get();
    return stone ? stone->maxHealth() : 0;
}

int32_t Covenant::getInfluence() const {
    // The buckets are summed in 64 bits and clamped, so a large total stops at the int32 limit
    // instead of wrapping to the other sign.
    int64_t sum = 0;
    for (int32_t bucket : influence) sum += bucket;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void Covenant::update(float seconds) {
    if (destroyed) return;
    // Runs before regeneration, so the LifeStone stat holds the health from before this tick's
    // healing.
    updateDerivedStats();

    const int32_t maxHealth = getLifestoneMaxHealth();
    // lifestoneRegen is an amount per 60 seconds. A regen of 120 over half a second gives 120 *
    // 0.5 / 60 = 1.0, and half of that while the lifestone is below half health.
    float regen = float(lifestoneRegen) * seconds / 60.0f;
    if (maxHealth < 1 || getLifestoneFraction() < 0.5f) regen *= 0.5f;
    const int32_t amount = randomRound(regen);
    if (getLifestoneHealth() < maxHealth) setLifestoneHealth(std::min(getLifestoneHealth() + amount, maxHealth));

    // A falling lifestone warns once per mark; it must recover past 0.3
    // (0.55) before that mark warns again.
    const float f = getLifestoneFraction();
    // Both marks share one call, so a drop from 0.6 straight to 0.2 gives a single warning. With
    // announcedFraction at 0.52, a fall to 0.48 warns; a rise to 0.52 and a fall to 0.49 stay
    // silent, because the stored value is still 0.48.
    if (((maxHealth < 1 || f < 0.25f) && announcedFraction >= 0.25f) || (f < 0.5f && announcedFraction >= 0.5f)) {
        if (gGame) gGame->diplomacy().announceLifestoneDanger(index, f);
    }
    if (f <= announcedFraction || (announcedFraction < 0.25f && f > 0.3f) || (announcedFraction < 0.5f && f > 0.55f))
        announcedFraction = f;

    setLifestoneGlow(f);
    // Without a leader the last known level is kept.
    if (const Entity* leader = getLeader()) leaderLevel = leader->getStat(CharacterStat::Level);
    stats.set(CovenantStat::AbsoluteInfluence, getInfluence());
    updateGuards();
}

// The steps build on each other: a blow from another covenant first turns any treaty but War into
// War, then every fighter puts the attacker on its hate list, and only then is damage to the
// lifestone weighed. An attacker without a covenant skips the treaty step but is still hated.
void Covenant::onAttack(Entity* victim, Entity* attacker, int32_t damage, bool ignoreHome) {
    if (!victim || !attacker || victim == attacker) return;
    Covenant* theirs = attacker->getCovenant();
    // A fellow member's blow (an area blast) turns nobody against it.
    if (theirs == this) return;
    if (theirs && treatyOf(this, theirs->index) != Treaty::War && gGame)
        gGame->diplomacy().setTreaty(theirs->index, index, Treaty::War, false);
    stirHate(attacker, 0.0f, false);
    if (!ignoreHome) {
        const Vec2 offset = townPosition.offsetTo(victim->position());
        // Compares squared distances, so no root is needed. A victim exactly kHomeRadius away
        // counts as outside.
        if (offset.x * offset.x + offset.y * offset.y < kHomeRadius * kHomeRadius) resetDecisionTimer();
    }
    if (isLifestone(victim)) {
        // A lifestone with no maximum health counts as standing, so the blow adds hate equal to
        // its damage. Otherwise zero health means this blow finished it. Later blows may get here
        // again, but onDestroyed returns early once the covenant is destroyed.
        if (victim->maxHealth() < 1 || victim->health() > 0)
            stirHate(attacker, float(damage), true);
        else
            onDestroyed(attacker, true, true);
    }
}

void Covenant::updatePeopleStat() { stats.set(CovenantStat::People, 0); }

void Covenant::updateItemsStat() { stats.set(CovenantStat::Items, 0); }

// An index outside the table gives the neutral factor 1.0, so callers can multiply without
// checking.
float Covenant::getStatMultiplier(int32_t index) const {
    return index >= 0 && size_t(index) < multipliers.size() ? multipliers[size_t(index)] : 1.0f;
}

float Covenant::getPeaceTreatyRelation(int32_t covenant) const {
    (void)covenant;
    const int32_t level = getDifficultyLevel();
    // The threshold depends on the difficulty level, not on which covenant asks. A missing
    // definition or a level beyond the table gives 0.
    if (!definition || level < 0 || level >= int32_t(definition->RelationForPeaceTreaty.size())) return 0.0f;
    return definition->RelationForPeaceTreaty[size_t(level)];
}

float Covenant::getCancelledTreatyRelationChange(int32_t treaty) const {
    return definition ? definition->getCancelledTreatyChange(treaty) : 0.0f;
}

void Covenant::onPeaceMade(int32_t covenant) {
    Covenant* other = covenantAt(covenant);
    if (!other) return;
    // A member may have no actor at the moment; such members are skipped.
    for (Recruit* member : members)
        if (Actor* actor = member ? member->actor.get() : nullptr) actor->hate().removeCovenantFromHateList(other);
}

void Covenant::onEntityKilled(Entity* victim, Entity* killer) {
    (void)killer;
    if (!victim || victim->getCovenant() != this) return;
    const auto* actor = dynamic_cast<const Actor*>(victim);
    // Of the covenant's own dead, only guards trigger the recalculation here.
    if (actor && actor->isCovenantGuard()) recalculateStats(nullptr);
}

// Holds decisions back until ten seconds from now on the game clock. Normalizing carries the
// overflow, so 12 minutes 55 seconds becomes 13 minutes 5 seconds; isDecisionPending compares
// field by field and needs that form.
void Covenant::resetDecisionTimer() {
    if (!gGame) return;
    busyUntil = gGame->clock();
    busyUntil.seconds += 10.0f;
    busyUntil.normalize();
}

void Covenant::onDestroyed(Entity* killer, bool byAttack, bool announce) {
    if (destroyed) return;
    // The announcement goes out while treaties, influence and members are still in place, so
    // getMainEnemy works on the situation as it stood. Moving it below the clearing steps would
    // change what it sees.
    if (announce && gGame) gGame->diplomacy().onCovenantDestroyed(this, getMainEnemy(), killer);
    destroyed = true;
    clearDestroyedStats();
    influence.fill(0);
    if (gGame) {
        gGame->diplomacy().clearTreatiesOf(index);
        gGame->diplomacy().clearTradeRoutesOf(index);
    }
    // A covenant brought down by attack releases its members; any other end removes them.
    if (byAttack)
        releaseMembers();
    else
        removeMembers();
    // The offers work withdraws the pending offers here; every record is
    // still empty.
    setLifestoneGlow(0.0f);
    recalculateStats(nullptr);
}

int32_t Covenant::getMemberCount() const { return countMembers(); }

// ---- The lifestone and the home ----
void Covenant::setLifestone(Entity* entity) {
    // Passing null drops the link but keeps the old townPosition as home. The entity is stamped
    // with the current index, so the index must be set before this call.
    lifestone = entity;
    if (!entity) return;
    townPosition.level = entity->position().level;
    townPosition.x = entity->position().x;
    townPosition.y = entity->position().y;
    entity->setCovenantIndex(index);
}

bool Covenant::isDecisionPending() const {
    if (!gGame) return false;
    const GameClock& now = gGame->clock();
    // The largest differing unit decides, so smaller ones are read only when all larger ones
    // match. The exact end moment no longer counts as pending.
    if (busyUntil.days != now.days) return busyUntil.days > now.days;
    if (busyUntil.hours != now.hours) return busyUntil.hours > now.hours;
    if (busyUntil.minutes != now.minutes) return busyUntil.minutes > now.minutes;
    return busyUntil.seconds > now.seconds;
}

WorldPosition Covenant::getPositionNearLifestone() const {
    const Entity* stone = lifestone.get();
    WorldPosition p = stone ? stone->position() : townPosition;
    // Shifts one home radius along x so the result is not on the stone itself, then normalizes
    // before snapping to the grid. Without a lifestone the town position is the starting point.
    p.x += kHomeRadius;
    p.valid = true;
    p.normalize();
    snapToGrid(p.x, p.y);
    return p;
}

WorldPosition Covenant::getSpotNearHome(Entity* entity) const {
    WorldPosition spot;
    // If no open spot is found, the town position itself is returned, so callers get a place
    // either way.
    if (gGame && gGame->findOpenSpot(townPosition, spot, 4, entity, false, true, false, 0)) return spot;
    return townPosition;
}

WorldPosition Covenant::getRaidPosition(Entity* entity) const {
    WorldPosition wanted;
    auto* self = const_cast<Covenant*>(this);
    const Entity* leader = getLeader();
    const auto* player = dynamic_cast<const Player*>(leader);
    // Raiders gather by their own lifestone while the raid treaty holds. Failing that, party
    // members of a living player leader use their own origin, and everyone else goes home.
    // Whichever is chosen is then moved to an open spot if one can be found.
    if (raidTarget >= 0 && treatyOf(self, raidTarget) == Treaty::Raid && isRaider(entity)) {
        wanted = getPositionNearLifestone();
    } else if (player && entity && (player->maxHealth() < 1 || player->health() > 0) &&
               const_cast<Player*>(player)->isPartyMember(entity)) {
        wanted = entity->origin();
    } else {
        wanted = getSpotNearHome(entity);
    }
    WorldPosition spot;
    if (gGame && gGame->findOpenSpot(wanted, spot, 5, entity, false, true, false, 0)) return spot;
    return wanted;
}

float Covenant::getLifestoneFraction() const {
    const int32_t maxHealth = getLifestoneMaxHealth();
    // A missing lifestone or a zero maximum reads as 0, which also avoids dividing by zero.
    return maxHealth < 1 ? 0.0f : float(getLifestoneHealth()) / float(maxHealth);
}

int32_t Covenant::getLifestoneStat(int32_t stat, const Entity* entity) const {
    if (!entity || !isLifestone(entity)) return 0;
    if (stat == CharacterStat::Defense) return lifestoneDefense;
    if (stat == CharacterStat::Armor) return lifestoneArmor;
    // The resistances are indexed by distance from ResistancePhysical, so lifestoneResist must
    // follow the order of the stat values.
    if (stat >= CharacterStat::ResistancePhysical && stat <= CharacterStat::ResistanceMagic)
        return lifestoneResist[size_t(stat - CharacterStat::ResistancePhysical)];
    return 0;
}

// Gives 4 for the same covenant, 0 for one at War or Raid with it, and 2 for everything else,
// including a null entity or one without a covenant.
int32_t Covenant::entityRelationLevel(const Entity* entity, Covenant* covenant) {
    if (!entity) return 2;
    Covenant* theirs = entity->getCovenant();
    if (covenant && theirs == covenant) return 4;
    if (covenant && theirs) {
        const int32_t treaty = treatyOf(covenant, theirs->index);
        if (treaty == Treaty::War || treaty == Treaty::Raid) return 0;
    }
    return 2;
}

// ---- Counting over the Game's covenants ----
bool Covenant::isUnderAttack(int32_t except) const {
    auto* self = const_cast<Covenant*>(this);
    for (int32_t i = 0; i < covenantCount(); ++i) {
        const Covenant* other = covenantAt(i);
        if (!other || i == except || other == this) continue;
        // Being targeted is not enough here: our own treaty with the other side must also be Raid.
        // countAttackers counts by target alone. A negative except leaves nobody out.
        if (other->raidTarget == index && treatyOf(self, i) == Treaty::Raid) return true;
    }
    return false;
}

int32_t Covenant::countAttackers(int32_t except) const {
    int32_t count = 0;
    for (int32_t i = 0; i < covenantCount(); ++i) {
        const Covenant* other = covenantAt(i);
        if (other && i != except && other != this && other->raidTarget == index) ++count;
    }
    return count;
}

bool Covenant::isRaiding() const {
    return raidTarget >= 0 && treatyOf(const_cast<Covenant*>(this), raidTarget) == Treaty::Raid;
}

int32_t Covenant::countWars(int32_t except) {
    int32_t count = 0;
    for (int32_t i = 0; i < covenantCount(); ++i) {
        const Covenant* other = covenantAt(i);
        if (other && other != this && i != except && !other->destroyed && treatyOf(this, i) == Treaty::War) ++count;
    }
    return count;
}

int32_t Covenant::countMutualProtectionAgainst(int32_t other) {
    Covenant* against = covenantAt(other);
    int32_t count = 0;
    for (int32_t i = 0; i < covenantCount(); ++i) {
        const Covenant* c = covenantAt(i);
        if (!c || c == this || i == other || c->destroyed) continue;
        if (treatyOf(this, i) == Treaty::MutualProtectionPact && treatyOf(against, i) != Treaty::Alliance) ++count;
    }
    return count;
}

// Counts living allies of ours that are not also allied with the other covenant. With allies 3 and
// 5, and covenant 2 allied with 5, the answer against 2 is 1. If the other covenant is not found,
// no ally is filtered out.
int32_t Covenant::countAlliancesAgainst(int32_t other) {
    Covenant* against = covenantAt(other);
    int32_t count = 0;
    for (int32_t i = 0; i < covenantCount(); ++i) {
        const Covenant* c = covenantAt(i);
        if (!c || c == this || i == other || c->destroyed) continue;
        if (treatyOf(this, i) == Treaty::Alliance && treatyOf(against, i) != Treaty::Alliance) ++count;
    }
    return count;
}

// The arguments are not interchangeable: it looks for a third covenant tied to a that b is at War
// or Raid with.
bool Covenant::hasFriendAtWarWith(int32_t a, int32_t b) {
    Covenant* first = covenantAt(a);
    Covenant* second = covenantAt(b);
    if (!first || !second || first->destroyed || second->destroyed) return false;
    for (int32_t i = 0; i < covenantCount(); ++i) {
        if (i == a || i == b || !covenantAt(i)) continue;
        const int32_t tie = treatyOf(first, i);
        // The range test relies on the treaty values from NonAggressionPact to Alliance lying
        // together in the enum. A trade route counts as a tie whatever the treaty.
        const bool tied = (tie >= Treaty::NonAggressionPact && tie <= Treaty::Alliance) || first->getTradeRoute(i) != 0;
        const int32_t war = treatyOf(second, i);
        if (tied && (war == Treaty::War || war == Treaty::Raid)) return true;
    }
    return false;
}

void Covenant::setLifestoneGlow(float fraction) {
    Entity* stone = lifestone.get();
    if (!stone) return;
    // A fraction of 0.25 gives a grey of 0.25 and a falloff of 20, a full lifestone 1.0 and 50. At
    // zero or below both go to 0, which is how onDestroyed puts the light out.
    const float f = fraction > 0.0f ? fraction : 0.0f;
    stone->setLightColor(Color{f, f, f});
    stone->setLightFalloff(fraction > 0.0f ? 10.0f + 40.0f * fraction : 0.0f);
}

void Covenant::updateDerivedStats() {
    updatePeopleStat();
    updateItemsStat();
    // Maximum and current health are added, so a stone with 400 of 1000 scores 1400 and damage
    // lowers the stat.
    stats.set(CovenantStat::LifeStone, getLifestoneMaxHealth() + getLifestoneHealth());
    stats.set(CovenantStat::House, getTownItemsValue());
}

void Covenant::clearDestroyedStats() {
    for (int32_t stat : {CovenantStat::GuardCosts, CovenantStat::MaxNPCs, CovenantStat::MaxLifeStone,
                         CovenantStat::People, CovenantStat::Items})
        stats.set(stat, 0);
}

// ---- Helpers ----
void Covenant::collectFighters(std::vector<Actor*>& out) const {
    for (const Recruit* member : members)
        if (Actor* actor = member ? member->actor.get() : nullptr) out.push_back(actor);
    for (const SafePointer<Actor>& guard : guards)
        if (Actor* actor = guard.get()) out.push_back(actor);
}

void Covenant::stirHate(Entity* attacker, float amount, bool addAmount) {
    // Fighters are gathered into a local list first, so a change to members or guards during the
    // hate calls cannot upset the loop. When addAmount is false the amount is ignored and the
    // attacker is just listed.
    std::vector<Actor*> fighters;
    collectFighters(fighters);
    for (Actor* actor : fighters) {
        if (addAmount)
            actor->hate().addHate(amount, HateKind::Plain, attacker);
        else
            actor->hate().addToHateList(attacker);
    }
}
