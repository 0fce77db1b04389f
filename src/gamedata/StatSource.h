#pragma once
// What the game data asks of a creature: its stats and its health. The shared
// entity implements it, so that definitions can read a character without
// knowing the models above them.
#include <cstdint>

class StatSource {
public:
    virtual ~StatSource() = default;
    // The value of a CharacterStat; 0 for a stat the source does not hold.
    virtual int32_t getStat(int32_t stat) const = 0;
    // Below 1 the source has no health at all.
    virtual int32_t getMaxHealth() const = 0;
    virtual int32_t getHealth() const = 0;
};
