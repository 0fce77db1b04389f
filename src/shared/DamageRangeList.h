#pragma once
// The damage of one attack or effect split by DamageType: one range from a
// minimum to a maximum per entry, held as floats so that scaling by
// multipliers accumulates without loss. Reads that give integers truncate
// toward zero; rolls round at random (random stream 0).
#include <cstdint>
#include <vector>

// Integer bounds of a range: the smaller first.
struct RoundedDamage {
    int32_t min = 0;
    int32_t max = 0;
    int32_t damageType = 0;
};

struct DamageRoll {
    int32_t amount = 0;
    int32_t damageType = 0;
};

struct DamageTotals {
    int32_t min = 0;  // sum of the smaller bounds
    int32_t max = 0;  // sum of the larger bounds
    int32_t count = 0;
};

struct DamageRange {
    float min = 0.0f;
    float max = 0.0f;
    int32_t damageType = 0;

    // min and max truncated, swapped when max < min, and the type.
    RoundedDamage getRounded() const;
};

class DamageRangeList {
public:
    // An entry-by-entry copy of the other list.
    void assign(const DamageRangeList& other);
    // The first entry of the type; when there is none and create is set, a
    // new {0, 0, type} at the end; else null.
    DamageRange* find(int32_t type, bool create);
    const DamageRange* find(int32_t type) const;
    // Nothing when both amounts are 0; else the type's entry (made when
    // missing) grows by them, and its max never ends below its min.
    void add(int32_t type, int32_t minAmount, int32_t maxAmount);
    // Multiplies the type's entry, when there is one; a factor of exactly 1
    // changes nothing.
    void scaleType(float factor, int32_t type);
    // Multiplies every entry; a factor of exactly 1 changes nothing.
    void scale(float factor);
    // getRounded of the entry; zeros for an index outside the list.
    RoundedDamage getEntry(int32_t index) const;
    // One range draw and one rounding draw of stream 0 for the entry; an
    // index outside the list draws nothing and gives 0.
    DamageRoll rollEntry(int32_t index) const;
    DamageTotals getTotals() const;
    // The Physical entry's bounds; zeros (and no new entry) without one.
    RoundedDamage getPhysical() const;
    // Some entry has max > 0.
    bool hasDamage() const;
    // The sum of rollEntry over the entries in list order, so that stream 0
    // moves exactly as those calls would move it.
    int32_t rollTotal() const;
    // Every Physical entry takes the type.
    void retypePhysical(int32_t type);
    // Adds the entry at the end without looking for its type.
    void append(const DamageRange& entry);
    // Keeps the first n entries, or adds {0, 0, Physical} entries up to n.
    void resize(int32_t n);

    int32_t count() const { return int32_t(entries.size()); }

    std::vector<DamageRange> entries;
};
