#pragma once
// A fixed-length row of integer stats indexed by one enumeration
// (CharacterStat for creatures, items, status effects and skill definitions).
// The owner sizes it once; valid indices are 0 to count - 1.
#include <cstdint>
#include <vector>

class StatArray {
public:
    StatArray() = default;
    // count values, all 0.
    explicit StatArray(int32_t valueCount) { resize(valueCount); }

    void resize(int32_t valueCount) {
        count = valueCount > 0 ? valueCount : 0;
        values.assign(size_t(count), 0);
    }
    // Callers keep index below count; a stray index reads 0 rather than
    // touching memory the array does not own.
    int32_t get(int32_t index) const { return index >= 0 && index < count ? values[size_t(index)] : 0; }
    void set(int32_t index, int32_t value) {
        if (index >= 0 && index < count) values[size_t(index)] = value;
    }
    void clear() { values.assign(size_t(count), 0); }

    int32_t count = 0;
    std::vector<int32_t> values;
};
