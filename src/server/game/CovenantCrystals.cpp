// A covenant's crystals and influence: its income of taxes and trade routes
// less its guards' upkeep, paid once per tax period, with guards sold and
// routes given up when the crystals run out; and the four buckets of
// influence its members' deeds fill.
#include <algorithm>
#include <cmath>

#include "engine/data/LocalizationTokens.h"
#include "gamedata/CovenantDefinition.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/Announcer.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"

namespace {
// Experience kinds that earn influence: combat, secret, quest, discovery.
constexpr int32_t kInfluenceKinds = 4;

// Negative taxes count as zero, and without game data there are none.
int32_t taxesOf(int32_t influence) {
    const int32_t taxes = gGameData ? gGameData->taxesForXp(influence) : 0;
    return std::max(taxes, 0);
}

// Rounds down to whole crystals: an item worth 30 at a share of 0.25 sells for 7, not 7.5. A null
// item, or no game data, gives 0.
int32_t saleValue(const ItemBase* item) {
    const float percent = gGameData ? gGameData->maxSellPercent : 0.0f;
    return int32_t(std::floor(percent * float(Covenant::itemValue(item))));
}
}  // namespace

int32_t Covenant::getIncome() const {
    // The multiplier scales a loss as well as a gain, and floor rounds toward the lower number, so
    // -10 at 1.25 becomes -13. The result is clamped while still a double because casting an
    // out-of-range double to int32_t is undefined.
    const double income =
        std::floor(double(CovenantBase::getIncome()) * double(getStatMultiplier(CovenantMultiplier::Taxes)));
    return int32_t(std::clamp(income, double(INT32_MIN), double(INT32_MAX)));
}

int32_t Covenant::getTradeRouteIncome(int32_t taxes, int32_t other, int32_t routeSize,
                                      const GameClock& routeStart) const {
    // A route pays by its age, its size and the poorer side's taxes: with 40 here and 25 at the
    // partner, 25 counts. The caller passes its own taxes in, so a loop over many routes works
    // them out once. An unknown partner gives 0.
    const Covenant* partner = gGame ? gGame->diplomacy().getCovenant(other) : nullptr;
    if (!partner || !gGameData) return 0;
    GameClock age = routeStart.difference(gGame->clock());
    age.normalize();
    const int32_t smaller = std::min(taxes, taxesOf(partner->getInfluence()));
    return gGameData->tradeRouteValue(age.days, age.hours, age.minutes, age.seconds, routeSize, float(smaller));
}

int32_t Covenant::itemSaleValue(const ItemBase* item) { return saleValue(item); }

int32_t Covenant::mostProfitableTradeRoute() {
    const int32_t taxes = taxesOf(getInfluence());
    int32_t best = -1, bestIncome = 0;
    for (int32_t other = 0; other < int32_t(relations.size()) && other < kMaxRelations; ++other) {
        const CovenantRelation& route = *relations[size_t(other)];
        if (route.tradeRoute == TradeRoute::None) continue;
        const int32_t income = getTradeRouteIncome(taxes, other, route.tradeRoute, route.tradeRouteStart);
        // The best < 0 test takes the first open route even if it earns nothing, so -1 means that
        // no route is open. payUpkeep needs this to be able to give up worthless routes too. On a
        // tie the lower index stays.
        if (best < 0 || income > bestIncome) best = other, bestIncome = income;
    }
    return best;
}

void Covenant::tellLeader(const std::string& text) {
    // Nothing is sent for a covenant that no player belongs to, or whose leader is not a player.
    if (!gGame || !gGame->diplomacy().hasPlayerInCovenant(this)) return;
    if (auto* leader = dynamic_cast<Player*>(getLeader())) gGame->announcer().sendMessage(leader, 3, text, true);
}

// False means that no town slot holds a live guard item, and payUpkeep then turns to the leader's
// pack. The message and the price are taken from the item before its slot is cleared.
bool Covenant::sellCheapestGuard() {
    const int32_t slot = cheapestGuardSlot();
    if (slot < 0) return false;
    ItemBase* item = getItem(kTownItemGroup, slot);
    tellLeader(makeLocToken("RanOutOfCrystalsHadToSellXGuard", "%s", item->getDisplayName(true).c_str()));
    stats.addCapped(CovenantStat::Money, saleValue(item), gGameData ? gGameData->maxMoney : INT32_MAX);
    removeGuard(slot);
    // Sold once: a player's covenant keeps the item in the player's pack, so
    // it is marked at once or the next pass would sell it again.
    item->broken = true;
    clearItem(kTownItemGroup, slot);
    return true;
}

// Sells the first guard item found, going through groups 2 to 5 in order, without comparing
// prices. One item goes per call, so payUpkeep can work out the income again before it sells more.
bool Covenant::sellPackedGuard() {
    auto* leader = dynamic_cast<Sentient*>(getLeader());
    Inventory* pack = leader ? leader->inventory() : nullptr;
    if (!pack) return false;
    for (int32_t group = 2; group <= 5; ++group) {
        const InventorySlotGroup* slots = pack->getGroup(group);
        for (int32_t slot = 0; slots && slot < slots->slotCount; ++slot) {
            ItemBase* item = slots->itemAt(slot);
            if (!item || !item->linkedMonster) continue;
            tellLeader("$$RanOutOfCrystalsHadToSellGuardFromIinv$$");
            stats.addCapped(CovenantStat::Money, saleValue(item), gGameData ? gGameData->maxMoney : INT32_MAX);
            // The slot is emptied before the delete, so the pack holds no pointer to a destroyed
            // item. Unlike a guard sold from the town, this item ends here.
            pack->clearSlot(slot, group);
            delete item;
            return true;
        }
    }
    return false;
}

// Gives things up one at a time until the money covers the loss, then books the income. With 30
// crystals and an income of -50, a guard is sold for 15: the money is 45, and if the income is now
// -20 the loop stops with a warning, since 45 is not above 60. The covenant ends the period with
// 25.
void Covenant::payUpkeep() {
    int32_t income = getIncome();
    while (income < 0) {
        const int64_t money = stats.get(CovenantStat::Money);
        const int64_t deficit = -int64_t(income);
        if (money >= deficit) {
            // The warning comes when what is in hand covers the loss three times or less.
            if (money <= 3 * deficit) tellLeader("$$RunningLowOnCrystals$$");
            break;
        }
        if (sellCheapestGuard() || sellPackedGuard()) {
            // recalculateTownStats returns early for a covenant without a definition, before it
            // reaches the guard costs, so they are brought up to date by a call of their own.
            recalculateTownStats();
            updateGuardCosts();
        } else {
            const int32_t partner = mostProfitableTradeRoute();
            // Nothing is left to sell or cancel, so the loop must end although the income is still
            // negative.
            if (partner < 0 || !gGame) break;
            tellLeader(makeLocToken("RanOutOfCrystalsHadToCancelTradeRoute", "%s",
                                    gGame->diplomacy().getCovenantName(partner).c_str()));
            const int32_t before = getTradeRoute(partner);
            // Goes through Diplomacy and not straight to this covenant's table, so that the
            // partner's side changes too and the cancellation is announced.
            gGame->diplomacy().setTradeRoute(this, gGame->diplomacy().getCovenant(partner), TradeRoute::None, false);
            // A partner that refuses the change (gone, destroyed) ends the loop.
            if (getTradeRoute(partner) == before) break;
        }
        // Worked out anew after each sale or cancelled route, as this value is both the loop's
        // condition and the amount booked below.
        income = getIncome();
    }
    // Reached from all exits of the loop, so a loss is booked even when it could not be covered. A
    // positive income skips the loop and is just added, up to the money cap.
    stats.addCapped(CovenantStat::Money, income, gGameData ? gGameData->maxMoney : INT32_MAX);
}

void Covenant::gainInfluence(int32_t sourceLevel, int32_t kind, float amount) {
    if (!gGameData || kind < 0 || kind >= kInfluenceKinds) return;
    const float factors[kInfluenceKinds] = {gGameData->influenceMultCombatXp, gGameData->influenceMultSecretXp,
                                            gGameData->influenceMultQuestXp, gGameData->influenceMultExplorationXp};
    // The points are rounded down here and once more after the covenant's multiplier. A kind
    // factor of 0.5, a level factor of 1 and an amount of 0.25 give 12.5, so 12; a multiplier of
    // 1.5 then makes 18.
    const double points = std::floor(double(factors[kind]) *
                                     (double(gGameData->levelDifferenceMult(sourceLevel, 1, false)) * 100.0 * amount));
    const int32_t whole = int32_t(std::clamp(points, double(INT32_MIN), double(INT32_MAX)));
    const float factor = getStatMultiplier(CovenantMultiplier::Influence);
    // Combat goes to bucket 0, while secrets, quests and discoveries share bucket 2.
    if (kind == 0)
        addAdventureInfluence(influence, whole, factor);
    else
        addWorldInfluence(influence, whole, factor);
}

// The cap holds for the sum of the four buckets, not for one alone. With a cap of 100 and buckets
// {60, 20, 10, 0}, adding 25 adds just 10. If the sum is already over the cap, the step turns
// negative and trims the chosen bucket. The sums are 64-bit, since four large buckets would
// overflow 32 bits.
void Covenant::addInfluence(std::array<int32_t, 4>& buckets, int32_t bucket, int32_t amount) {
    if (bucket < 0 || bucket >= int32_t(buckets.size())) return;
    const int64_t cap = gGameData ? gGameData->maxInfluence : INT32_MAX;
    int64_t total = 0;
    for (int32_t value : buckets) total += value;
    int64_t add = amount;
    if (total + add > cap) add = cap - total;
    const int64_t sum = int64_t(buckets[size_t(bucket)]) + add;
    buckets[size_t(bucket)] = int32_t(std::clamp<int64_t>(sum, INT32_MIN, std::min<int64_t>(cap, INT32_MAX)));
}

void Covenant::addAdventureInfluence(std::array<int32_t, 4>& buckets, int32_t amount, float factor) {
    addInfluence(buckets, 0,
                 int32_t(std::clamp(std::floor(double(amount) * factor), double(INT32_MIN), double(INT32_MAX))));
}

void Covenant::addWorldInfluence(std::array<int32_t, 4>& buckets, int32_t amount, float factor) {
    addInfluence(buckets, 2,
                 int32_t(std::clamp(std::floor(double(amount) * factor), double(INT32_MIN), double(INT32_MAX))));
}

// The share comes from the fallen covenant's first three buckets and is rounded up: {100, 50, 30}
// with a share of 0.5 and a factor of 0.25 is 22.5, so 23. It goes to bucket 1.
int32_t Covenant::addCompetitionInfluence(const Covenant* destroyedCovenant, std::array<int32_t, 4>& buckets,
                                          float share) {
    if (!destroyedCovenant || !gGameData) return 0;
    const auto& from = destroyedCovenant->influence;
    const double shared = (double(from[0]) + double(from[1]) + double(from[2])) * double(share) *
                          double(gGameData->influenceMultDestroyedCovenant);
    const int32_t amount = int32_t(std::clamp(std::ceil(shared), double(INT32_MIN), double(INT32_MAX)));
    addInfluence(buckets, 1, amount);
    // This is the amount before addInfluence applies the cap, so it can be more than the bucket
    // gained.
    return amount;
}
