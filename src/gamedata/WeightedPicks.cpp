// Weighted random picks among the registry's definitions and lists. Every
// draw is a float in [0, 1) from random stream 0.
#include "gamedata/WeightedPicks.h"

#include <algorithm>

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseHash.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"

namespace {
// Without a random system each draw is 0, which makes a weighted pick take the first candidate
// that lifts the running sum above 0.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

float entryFloat(const DatabaseEntry* entry, const char* key) { return entry ? entry->getFloat(key) : 0.0f; }
}  // namespace

float sumEntryFloats(const std::vector<DatabaseEntry*>& entries, const char* key) {
    float total = 0.0f;
    // Added in list order as floats, just as pickWeighted adds them; another order could round
    // differently and put the total out of step with the last running sum.
    for (const DatabaseEntry* entry : entries) total = total + entryFloat(entry, key);
    return total;
}

// Both totals are taken as given and must match the weights walked here. With extraTotal 2 and
// entriesTotal 6, d = 0.125 gives r = 1 and walks the extras; d = 0.5 gives r = 4 and walks the
// entries with target 2.
DatabaseEntry* pickEntryOrExtra(const std::vector<DatabaseEntry*>& entries, const char* key, float entriesTotal,
                                const std::vector<DatabaseEntry*>& extraEntries, const std::vector<float>& extraWeights,
                                float extraTotal, float d) {
    const float r = d * (entriesTotal + extraTotal);
    if (extraTotal > r) {
        // The caller's two lists go together; the shorter one bounds both.
        const int32_t count = int32_t(std::min(extraEntries.size(), extraWeights.size()));
        const int32_t pick = pickWeighted(count, r, [&](int32_t i) { return extraWeights[size_t(i)]; });
        // Null when the extras' weights add up to no more than r, say 3 against an extraTotal of 5
        // and r = 4; the entries are not tried instead.
        return pick < 0 ? nullptr : extraEntries[size_t(pick)];
    }
    const int32_t pick = pickWeighted(int32_t(entries.size()), r - extraTotal,
                                      [&](int32_t i) { return entryFloat(entries[size_t(i)], key); });
    return pick < 0 ? nullptr : entries[size_t(pick)];
}

int32_t pickVariantIndex(const std::vector<DatabaseEntry*>& entries, const DatabaseEntry* questEntry, float d) {
    if (!questEntry || std::find(entries.begin(), entries.end(), questEntry) == entries.end()) return -1;
    std::vector<int32_t> candidates;
    float total = 0.0f;
    for (size_t i = 0; i < entries.size(); ++i) {
        const DatabaseEntry* entry = entries[i];
        if (!entry || entry == questEntry || entry->base != questEntry) continue;
        const float chance = entry->getFloat("VariantChance");
        // The negated test also drops a NaN chance, which would spoil the total.
        if (!(chance > 0.0f)) continue;
        candidates.push_back(int32_t(i));
        total = total + chance;
    }
    // Chances 1 and 3 with d = 0.5 give target 2; the sums run 1, 4, so the second candidate wins.
    // No candidates means a count of 0 and so -1.
    const int32_t pick = pickWeighted(int32_t(candidates.size()), d * total, [&](int32_t i) {
        return entries[size_t(candidates[size_t(i)])]->getFloat("VariantChance");
    });
    return pick < 0 ? -1 : candidates[size_t(pick)];
}

bool personalityExcludes(const DatabaseEntry* entry, const DatabaseEntry* other) {
    if (!entry) return false;
    std::vector<std::string> names;
    entry->getStringList("IncompatiblePersonality", names);
    const std::string otherName = other ? other->name : std::string();
    for (const std::string& name : names)
        if (equalsNoCase(name, otherName)) return true;
    return false;
}

int32_t pickCompatibleIndex(const std::vector<DatabaseEntry*>& entries, float total,
                            const std::vector<const DatabaseEntry*>& existing, const std::function<float()>& draw) {
    if (entries.empty()) return -1;
    // A candidate kept from an earlier try has already failed against the same existing list, so a
    // later try without a pick just uses up one of the ten.
    int32_t candidate = -1;
    for (int32_t attempt = 0; attempt < 10; ++attempt) {
        const float r = draw() * total;
        const int32_t pick = pickWeighted(int32_t(entries.size()), r,
                                          [&](int32_t i) { return entryFloat(entries[size_t(i)], "SpawnChance"); });
        if (pick >= 0) candidate = pick;
        if (candidate < 0) continue;
        const DatabaseEntry* mine = entries[size_t(candidate)];
        bool conflict = false;
        for (const DatabaseEntry* other : existing)
            if (personalityExcludes(mine, other) || personalityExcludes(other, mine)) {
                conflict = true;
                break;
            }
        if (!conflict) return candidate;
    }
    return -1;
}

std::string pickLine(const std::vector<std::string>& lines, float d) {
    const int32_t n = int32_t(lines.size());
    if (n == 0) return std::string();
    int32_t i = truncToInt32(double(d) * n);
    if (i >= n) i = n - 1;
    if (i < 0) i = 0;
    return lines[size_t(i)];
}

// ---- The registry's picks ----

DatabaseEntry* GameData::pickRandomQuest(const std::vector<DatabaseEntry*>& extraEntries,
                                         const std::vector<float>& extraWeights, float extraTotal) const {
    // The total has to be the sum of the same key the walk reads. A number is drawn even when both
    // lists are empty.
    return pickEntryOrExtra(questDefinitions.entries(), "RandomQuestChance", totalRandomQuestChance, extraEntries,
                            extraWeights, extraTotal, draw());
}

DatabaseEntry* GameData::pickRandomEvent(const std::vector<DatabaseEntry*>& extraEntries,
                                         const std::vector<float>& extraWeights, float extraTotal) const {
    return pickEntryOrExtra(questDefinitions.entries(), "RandomEventChance", totalRandomEventChance, extraEntries,
                            extraWeights, extraTotal, draw());
}

DatabaseEntry* GameData::pickQuestVariant(const DatabaseEntry* questEntry) const {
    // No draw for a quest the registry does not know.
    if (questDefinitions.indexOfEntry(questEntry) < 0) return nullptr;
    return questDefinitions.entryAt(pickVariantIndex(questDefinitions.entries(), questEntry, draw()));
}

Personality* GameData::pickRandomPersonality(const std::vector<Personality*>& existing) const {
    std::vector<const DatabaseEntry*> existingEntries;
    for (const Personality* other : existing)
        if (other) existingEntries.push_back(personalities.entryAt(personalities.indexOf(other)));
    // Passes draw itself, not a drawn number, since each try needs a fresh one; between one and
    // ten are used when there are entries.
    return personalities.at(
        pickCompatibleIndex(personalities.entries(), totalPersonalitySpawnChance, existingEntries, draw));
}

// Levels 1, 2, 1 with chances 2, 5, 3 leave positions 0 and 2 for level 1, with a total of 5. A
// draw of 0.5 gives target 2.5; the sums run 2, 5, so position 2 names the hazard.
std::string GameData::pickEarthquakeHazardName(int32_t level) const {
    // Positions without a level or a chance (shorter lists) never match.
    const size_t count = std::min({earthquakeWeaknessHazardName.size(), earthquakeWeaknessHazardLevel.size(),
                                   earthquakeWeaknessHazardChance.size()});
    std::vector<size_t> candidates;
    float total = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (earthquakeWeaknessHazardLevel[i] != level) continue;
        candidates.push_back(i);
        total = total + earthquakeWeaknessHazardChance[i];
    }
    // Drawn even when no position has the level; the walk then has nothing to visit and the name
    // is empty.
    const float r = draw() * total;
    const int32_t pick = pickWeighted(int32_t(candidates.size()), r,
                                      [&](int32_t i) { return earthquakeWeaknessHazardChance[candidates[size_t(i)]]; });
    return pick < 0 ? std::string() : earthquakeWeaknessHazardName[candidates[size_t(pick)]];
}

namespace {
// No draw for an empty list.
std::string randomLineOf(const std::vector<std::string>& lines) {
    // The draw chooses a place in the list, so a text listed twice has two places to come up from.
    return lines.empty() ? std::string() : pickLine(lines, draw());
}
}  // namespace

std::string GameData::randomStartGameText() const { return randomLineOf(startGameText); }

std::string GameData::randomWonGameText() const { return randomLineOf(wonGameText); }

std::string GameData::randomLostGameText() const { return randomLineOf(lostGameText); }
