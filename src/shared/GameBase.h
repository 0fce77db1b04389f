#pragma once
// What the server's game and the client's game have in common, as the shared
// objects see it: the delta-coding baselines by kind, the rule settings read
// from the "GameSystem" entry, the day of the year and the three price
// factors. Items reach it through ItemBase::getGame.
//
// Baseline kinds: 1 is the baseline item (an item of entry "BaseItem"
// written with ItemBase::write) against which inventory slots are coded.
#include <cstdint>

class FieldRecord;

class GameBase {
public:
    // Kinds of getBaseline that the shared objects use.
    static constexpr int32_t kBaselineItem = 1;

    GameBase() = default;
    GameBase(const GameBase&) = delete;
    GameBase& operator=(const GameBase&) = delete;

    // ---- Virtual operations ----
    // The baseline record of a message kind (0..15); null when there is none.
    virtual const FieldRecord* getBaseline(int32_t kind) const = 0;
    // Reads the "GameSystem" entry into the game's rule settings.
    virtual void initFromDatabase() = 0;

    int32_t dayOfYear = 0;  // 0..359; days 0..89 are winter
    // Value factors of Food items, of Drink items and of every other item.
    float foodPriceMultiplier = 1.0f;
    float drinkPriceMultiplier = 1.0f;
    float itemPriceMultiplier = 1.0f;
    int32_t covenantDifficulty = 1;

protected:
    // The two games are never deleted through this base.
    ~GameBase() = default;
};
