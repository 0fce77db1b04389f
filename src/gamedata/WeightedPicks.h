#pragma once
// Weighted random picks. The common rule: walk the candidates in order
// keeping a running sum of their weights (a float after each addition); the
// pick is the first candidate whose running sum is strictly greater than the
// target. Weight 0 is never picked; negative weights lower the sum.
//
// The picks among definitions work on the definitions' database entries,
// whose keys ("RandomQuestChance", "VariantChance", "SpawnChance",
// "IncompatiblePersonality") are what the definitions load. The draw d (in
// [0, 1)) is passed in; the registry draws it from random stream 0.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DatabaseEntry;

// weightAt(i) gives candidate i's weight; -1 when the walk ends without a pick.
template <typename WeightAt>
int32_t pickWeighted(int32_t count, float target, WeightAt weightAt) {
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        sum = sum + float(weightAt(i));
        if (sum > target) return i;
    }
    return -1;
}

// Sum of a float key over entries, in order (null entries add nothing).
float sumEntryFloats(const std::vector<DatabaseEntry*>& entries, const char* key);

// r = d x (entriesTotal + extraTotal). The extra candidates occupy the bottom
// of the range (r below extraTotal), the entries weighted by key the rest.
DatabaseEntry* pickEntryOrExtra(const std::vector<DatabaseEntry*>& entries, const char* key, float entriesTotal,
                                const std::vector<DatabaseEntry*>& extraEntries, const std::vector<float>& extraWeights,
                                float extraTotal, float d);

// Among the entries whose Base is questEntry itself (direct children only,
// questEntry excluded) with a "VariantChance" above 0; -1 when none is picked
// or questEntry is not among the entries.
int32_t pickVariantIndex(const std::vector<DatabaseEntry*>& entries, const DatabaseEntry* questEntry, float d);

// True when entry's "IncompatiblePersonality" names hold other's entry name
// (case ignored; "" for no entry). False for a null entry.
bool personalityExcludes(const DatabaseEntry* entry, const DatabaseEntry* other);

// Up to 10 draws by "SpawnChance" (total: their sum); a try without a pick
// keeps the previous candidate; a candidate that excludes, or is excluded by,
// one of existing fails the try. The index of the first compatible
// candidate, -1 after 10 failed tries or without entries.
int32_t pickCompatibleIndex(const std::vector<DatabaseEntry*>& entries, float total,
                            const std::vector<const DatabaseEntry*>& existing, const std::function<float()>& draw);

// One line of a list: trunc(d x n) (n - 1 should it reach n); "" for none.
std::string pickLine(const std::vector<std::string>& lines, float d);
