/*
 * Keeps one covenant's view of the others and derives its income and power. Lookups by covenant
 * number go through relationOf(), which grows the list on demand, so even a getter may add default
 * records, and a number out of range gets a fallback answer. The treaty and trade route setters
 * store a value with its start time and call a virtual hook only on a real change. Influence and
 * route income are virtual and 0 here, so a derived class has to supply the figures that
 * getTaxes() and getIncome() combine.
 */
#include "shared/CovenantBase.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "shared/InventoryBase.h"

namespace {
float clampRelation(float value) {
    // The negated comparison also catches NaN, which becomes 0.
    if (!(value >= 0.0f)) return 0.0f;
    return value > 100.0f ? 100.0f : value;
}

int32_t saturate(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}
}  // namespace

CovenantBase::CovenantBase() : stats(CovenantStat::Count) {
    stats.set(CovenantStat::MaxNPCs, 4);
    stats.set(CovenantStat::MaxLifeStone, 100);
}

CovenantBase::~CovenantBase() = default;

void CovenantBase::onTreatyChanged(int32_t) {}
void CovenantBase::onTradeRouteChanged(int32_t) {}
void CovenantBase::setLifestoneHealth(int32_t value) { lifestoneHealth = value; }
int32_t CovenantBase::getLifestoneHealth() const { return lifestoneHealth; }
void CovenantBase::setLifestoneMaxHealth(int32_t value) { lifestoneMaxHealth = value; }
int32_t CovenantBase::getLifestoneMaxHealth() const { return lifestoneMaxHealth; }
int32_t CovenantBase::getInfluence() const { return 0; }
int32_t CovenantBase::getTradeRouteIncome(int32_t, int32_t, int32_t, const GameClock&) const { return 0; }

// Fills the list without gaps, so a record's position is the covenant's number: asking for 5 on a
// list of 2 adds records 2 to 5. The records are held by pointer, so a CovenantRelation pointer
// taken earlier survives the growth.
bool CovenantBase::ensureRelation(int32_t other) {
    if (other < 0 || other >= kMaxRelations) return false;
    while (int32_t(relations.size()) <= other) relations.push_back(std::make_unique<CovenantRelation>());
    return true;
}

CovenantRelation* CovenantBase::relationOf(int32_t other) {
    return ensureRelation(other) ? relations[size_t(other)].get() : nullptr;
}

// Stores a default-constructed clock as the start; use setTreatyWithTime() where the start
// matters.
void CovenantBase::setTreaty(int32_t other, int32_t treaty) { setTreatyWithTime(other, treaty, GameClock()); }

void CovenantBase::setTreatyWithTime(int32_t other, int32_t treaty, const GameClock& clock) {
    CovenantRelation* r = relationOf(other);
    // Setting the same treaty again keeps the old start time and does not call the hook.
    if (!r || r->treaty == treaty) return;
    r->treaty = treaty;
    r->treatyStart = clock;
    // Called last, so an override already reads the new treaty and its start.
    onTreatyChanged(other);
}

int32_t CovenantBase::getTreaty(int32_t other) {
    const CovenantRelation* r = relationOf(other);
    return r ? r->treaty : int32_t(CovenantTreaty::Peace);
}

GameClock CovenantBase::getTreatyTime(int32_t other) {
    const CovenantRelation* r = relationOf(other);
    return r ? r->treatyStart : GameClock();
}

void CovenantBase::setTradeRoute(int32_t other, int32_t size) { setTradeRouteWithTime(other, size, GameClock()); }

void CovenantBase::setTradeRouteWithTime(int32_t other, int32_t size, const GameClock& clock) {
    CovenantRelation* r = relationOf(other);
    // Only the size is compared: the same size with a newer clock changes nothing.
    if (!r || r->tradeRoute == size) return;
    r->tradeRoute = size;
    r->tradeRouteStart = clock;
    onTradeRouteChanged(other);
}

int32_t CovenantBase::getTradeRoute(int32_t other) {
    const CovenantRelation* r = relationOf(other);
    return r ? r->tradeRoute : int32_t(TradeRoute::None);
}

GameClock CovenantBase::getTradeRouteTime(int32_t other) {
    const CovenantRelation* r = relationOf(other);
    return r ? r->tradeRouteStart : GameClock();
}

void CovenantBase::setRelation(int32_t other, float value) {
    if (CovenantRelation* r = relationOf(other)) r->relation = clampRelation(value);
}

// The sum is clamped at once, so 95 + 10 is stored as 100 and a later -10 gives 90.
void CovenantBase::addRelation(int32_t other, float amount) {
    if (CovenantRelation* r = relationOf(other)) r->relation = clampRelation(r->relation + amount);
}

float CovenantBase::getRelation(int32_t other) {
    const CovenantRelation* r = relationOf(other);
    return r ? r->relation : 0.0f;
}

bool CovenantBase::treatyIn(int32_t other, std::initializer_list<int32_t> treaties) {
    const CovenantRelation* r = relationOf(other);
    // destroyed is this covenant's own flag; the state of the other one is not looked at here.
    if (!r || destroyed) return false;
    for (int32_t treaty : treaties)
        if (r->treaty == treaty) return true;
    return false;
}

bool CovenantBase::isAtWarWith(int32_t other) {
    // A covenant is not at war with itself, whatever its own record says. The default index of -1
    // fails ensureRelation() and gets its false from treatyIn().
    if (other == index && ensureRelation(other)) return false;
    return treatyIn(other, {CovenantTreaty::War, CovenantTreaty::Raid});
}

bool CovenantBase::hasPactWith(int32_t other) {
    return treatyIn(
        other, {CovenantTreaty::NonAggressionPact, CovenantTreaty::MutualProtectionPact, CovenantTreaty::Alliance});
}

bool CovenantBase::hasTiesWith(int32_t other) {
    if (hasPactWith(other)) return true;
    const CovenantRelation* r = relationOf(other);
    // The destroyed test is repeated because hasPactWith() also returns false for a destroyed
    // covenant, whose trade route would otherwise still count as a tie.
    return r && !destroyed && r->tradeRoute != TradeRoute::None;
}

bool CovenantBase::isProtectedBy(int32_t other) {
    return treatyIn(other, {CovenantTreaty::MutualProtectionPact, CovenantTreaty::Alliance});
}

int32_t CovenantBase::getTaxes() const {
    const int32_t taxes = gGameData ? gGameData->taxesForXp(getInfluence()) : 0;
    return taxes > 0 ? taxes : 0;
}

int32_t CovenantBase::getIncome() const {
    const int32_t taxes = getTaxes();
    // Summed in 64 bits, since 32 routes could overflow 32. Taxes of 100, a route paying 20 and
    // guard costs of 150 give -30: income may be negative.
    int64_t total = taxes;
    // Walks only the records that exist, which lets the method stay const; a missing record means
    // no trade route.
    for (size_t i = 0; i < relations.size() && int32_t(i) < kMaxRelations; ++i) {
        const CovenantRelation& r = *relations[i];
        if (r.tradeRoute != TradeRoute::None)
            total += getTradeRouteIncome(taxes, int32_t(i), r.tradeRoute, r.tradeRouteStart);
    }
    total -= stats.get(CovenantStat::GuardCosts);
    return saturate(total);
}

int32_t CovenantBase::getTradeRouteIncomeWith(int32_t other) {
    const CovenantRelation* r = relationOf(other);
    if (!r || r->tradeRoute == TradeRoute::None) return 0;
    return getTradeRouteIncome(getTaxes(), other, r->tradeRoute, r->tradeRouteStart);
}

int32_t CovenantBase::getGuardCosts() const { return stats.get(CovenantStat::GuardCosts); }

void CovenantBase::addMoney(int32_t amount) { stats.addCapped(CovenantStat::Money, amount, 0); }

int32_t CovenantBase::getPower() const {
    if (!gGameData) return 0;
    // Entry k is weighted by covenantPowerMult[k], so both must keep the same order.
    static constexpr int32_t kPowerStats[CovenantPower::Count] = {CovenantStat::House, CovenantStat::AbsoluteInfluence,
                                                                  CovenantStat::People, CovenantStat::Items,
                                                                  CovenantStat::LifeStone};
    float sum = 0.0f;
    for (int32_t k = 0; k < CovenantPower::Count; ++k)
        sum += gGameData->covenantPowerMult[k] * float(stats.get(kPowerStats[k]));
    // Rounds to the nearest integer with halves going up: 12.5 gives 13 and -2.5 gives -2.
    const float power = std::floor(0.5f + sum);
    // The limits are tested before the cast, because converting an out-of-range float to an
    // integer is undefined. The negated test sends NaN to the minimum too.
    if (!(power > float(std::numeric_limits<int32_t>::min()))) return std::numeric_limits<int32_t>::min();
    // The limit is written as 2^31 because a float cannot hold 2147483647 exactly.
    if (power >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    return int32_t(power);
}
