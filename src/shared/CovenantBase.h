#pragma once
// The state a covenant has on both sides: the server's covenants and the
// client's mirrors derive from it. Beside what the game data's texts read
// (CovenantIdentity) it holds the covenant's stats, town and lifestone, its
// inventory, and one relation record per other covenant with the relation
// value, the treaty and the trade route between them, and it computes the
// covenant's income and power. It has no record of its own: the server's
// covenant writes these fields into its state message.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/WorldPosition.h"
#include "gamedata/CovenantIdentity.h"
#include "gamedata/StatArray.h"

class InventoryBase;

// What one covenant holds about another.
struct CovenantRelation {
    float relation = 50.0f;  // 0 to 100
    int32_t treaty = 1;      // CovenantTreaty; Peace
    GameClock treatyStart;
    int32_t tradeRoute = 0;  // TradeRoute size; None
    GameClock tradeRouteStart;
};

class CovenantBase : public CovenantIdentity {
public:
    static constexpr int32_t kMaxRelations = 32;

    CovenantBase();
    ~CovenantBase() override;

    // ---- Virtual operations, in slot order (the definition setters and
    // isPlayerCovenant are CovenantIdentity's) ----
    virtual void onTreatyChanged(int32_t other);
    virtual void onTradeRouteChanged(int32_t other);
    virtual void setLifestoneHealth(int32_t value);
    virtual int32_t getLifestoneHealth() const;
    virtual void setLifestoneMaxHealth(int32_t value);
    virtual int32_t getLifestoneMaxHealth() const;
    virtual int32_t getInfluence() const;
    // Taxes plus the trade routes minus the guard costs, saturating.
    virtual int32_t getIncome() const;
    virtual int32_t getTradeRouteIncome(int32_t taxes, int32_t other, int32_t routeSize,
                                        const GameClock& routeStart) const;

    // ---- Relations, by the other covenant's number ----
    // Creates the missing records up to that number; false outside 0..31.
    bool ensureRelation(int32_t other);
    void setTreaty(int32_t other, int32_t treaty);
    void setTreatyWithTime(int32_t other, int32_t treaty, const GameClock& clock);
    int32_t getTreaty(int32_t other);
    GameClock getTreatyTime(int32_t other);
    void setTradeRoute(int32_t other, int32_t size);
    void setTradeRouteWithTime(int32_t other, int32_t size, const GameClock& clock);
    int32_t getTradeRoute(int32_t other);
    GameClock getTradeRouteTime(int32_t other);
    void setRelation(int32_t other, float value);
    void addRelation(int32_t other, float amount);
    float getRelation(int32_t other);
    bool isAtWarWith(int32_t other);
    bool hasPactWith(int32_t other);
    bool hasTiesWith(int32_t other);
    bool isProtectedBy(int32_t other);

    // ---- Economy ----
    int32_t getTaxes() const;
    int32_t getTradeRouteIncomeWith(int32_t other);
    int32_t getGuardCosts() const;
    // Money without a cap; it saturates instead of wrapping.
    void addMoney(int32_t amount);
    int32_t getPower() const;

    StatArray stats;
    std::unique_ptr<InventoryBase> inventory;
    WorldPosition townPosition{-1, 0.0f, 0.0f, true};
    int32_t index = -1;
    bool destroyed = false;
    int32_t memberCount = 0;
    std::vector<std::unique_ptr<CovenantRelation>> relations;
    int32_t lifestoneHealth = 0;
    int32_t lifestoneMaxHealth = 0;
    int32_t raidTarget = -1;
    int32_t leaderLevel = 1;

private:
    // The record of a number, created on demand; null outside 0..31.
    CovenantRelation* relationOf(int32_t other);
    // A pact among the given treaties; false for a destroyed covenant.
    bool treatyIn(int32_t other, std::initializer_list<int32_t> treaties);
};
