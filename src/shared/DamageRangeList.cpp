/*
 * Holds damage as a flat list of typed float ranges and turns it into integers only when it is
 * read or rolled. add() and scaleType() work on the first entry of a type, while append() and
 * retypePhysical() can leave several entries with the same type, which totals and rolls count one
 * by one. Those sums are built from getRounded() and rollEntry(), so they agree with reading or
 * rolling the entries singly.
 */
#include "shared/DamageRangeList.h"

#include <algorithm>
#include <limits>

#include "engine/core/RandomSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/RuleFormulas.h"

namespace {
int32_t saturate(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

RoundedDamage DamageRange::getRounded() const {
    RoundedDamage out{truncToInt32(min), truncToInt32(max), damageType};
    // Only the returned copy is put in order. A range of 2 to 5 scaled by -1 is stored as -2 to -5
    // and reads as -5 to -2.
    if (out.max < out.min) std::swap(out.min, out.max);
    return out;
}

void DamageRangeList::assign(const DamageRangeList& other) { entries = other.entries; }

DamageRange* DamageRangeList::find(int32_t type, bool create) {
    for (DamageRange& entry : entries)
        if (entry.damageType == type) return &entry;
    if (!create) return nullptr;
    // Growing the vector may move its entries, so a pointer from an earlier find() must not be
    // used after this.
    entries.push_back({0.0f, 0.0f, type});
    return &entries.back();
}

const DamageRange* DamageRangeList::find(int32_t type) const {
    for (const DamageRange& entry : entries)
        if (entry.damageType == type) return &entry;
    return nullptr;
}

void DamageRangeList::add(int32_t type, int32_t minAmount, int32_t maxAmount) {
    // Tested before find(), which would otherwise leave an empty entry in the list.
    if (minAmount == 0 && maxAmount == 0) return;
    DamageRange* entry = find(type, true);
    entry->min += float(minAmount);
    entry->max += float(maxAmount);
    // Adding 5 and 3 to a new entry gives 5 to 5.
    if (entry->max < entry->min) entry->max = entry->min;
}

void DamageRangeList::scaleType(float factor, int32_t type) {
    if (factor == 1.0f) return;
    if (DamageRange* entry = find(type, false)) {
        entry->min *= factor;
        entry->max *= factor;
    }
}

void DamageRangeList::scale(float factor) {
    if (factor == 1.0f) return;
    for (DamageRange& entry : entries) {
        entry.min *= factor;
        entry.max *= factor;
    }
}

RoundedDamage DamageRangeList::getEntry(int32_t index) const {
    if (index < 0 || index >= count()) return {};
    return entries[size_t(index)].getRounded();
}

DamageRoll DamageRangeList::rollEntry(int32_t index) const {
    if (index < 0 || index >= count()) return {};
    const DamageRange& entry = entries[size_t(index)];
    const float low = std::min(entry.min, entry.max);
    const float high = std::max(entry.min, entry.max);
    const float r = gRandomSystem->randomFloat(RandomGeneral);
    // For a range of 4 to 8 and r = 0.25 the value before rounding is 5.
    return {randomRound(low + r * (high - low)), entry.damageType};
}

DamageTotals DamageRangeList::getTotals() const {
    int64_t low = 0, high = 0;
    for (const DamageRange& entry : entries) {
        // Each entry is truncated before the sum: two entries with a max of 1.5 total 2, not 3.
        const RoundedDamage bounds = entry.getRounded();
        low += bounds.min;
        high += bounds.max;
    }
    return {saturate(low), saturate(high), count()};
}

RoundedDamage DamageRangeList::getPhysical() const {
    // Reads the first Physical entry alone, even when append() has added others.
    const DamageRange* entry = find(DamageType::Physical);
    return entry ? entry->getRounded() : RoundedDamage{};
}

bool DamageRangeList::hasDamage() const {
    return std::any_of(entries.begin(), entries.end(), [](const DamageRange& entry) { return entry.max > 0.0f; });
}

int32_t DamageRangeList::rollTotal() const {
    int64_t total = 0;
    for (int32_t i = 0; i < count(); ++i) total += rollEntry(i).amount;
    return saturate(total);
}

// The entries are not merged with one that already has the new type; find() then reaches only the
// first of them.
void DamageRangeList::retypePhysical(int32_t type) {
    for (DamageRange& entry : entries)
        if (entry.damageType == DamageType::Physical) entry.damageType = type;
}

void DamageRangeList::append(const DamageRange& entry) { entries.push_back(entry); }

void DamageRangeList::resize(int32_t n) { entries.resize(size_t(std::max(n, 0)), DamageRange{}); }
