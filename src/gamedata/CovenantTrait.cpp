/*
 * Fills a trait from its database entry, building each multiplier's key from the name table, and
 * tests traits for conflicts by comparing entry pointers.
 */
#include "gamedata/CovenantTrait.h"

#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/EntryReader.h"
#include "gamedata/NameTables.h"

// The load loop runs to kMultiplierCount and takes its names by the same number, so a count that
// differs from CovenantMultiplier must stop the build.
static_assert(CovenantTrait::kMultiplierCount == CovenantMultiplier::Count);

std::string covenantMultiplierNameFromIndex(int32_t kind, bool asToken) {
    std::string name = gCovenantMultiplierTable.nameAt(kind);
    if (!asToken || name.empty()) return name;
    return makeLocToken(name);
}

CovenantTrait::CovenantTrait() { CovMult.fill(1.0f); }

CovenantTrait::~CovenantTrait() = default;

void CovenantTrait::clear() {
    Name.clear();
    Desc.clear();
    TextureName.clear();
    StatusEffect = nullptr;
    CovMult.fill(1.0f);
    ConflictingTrait = nullptr;
}

void CovenantTrait::loadFromDatabase(DatabaseEntry* entry) {
    // Clearing comes first so that a reload keeps nothing from the previous entry; a null entry
    // leaves the neutral defaults.
    clear();
    if (!entry) return;
    Name = entry->getString("Name");
    Desc = entry->getString("Desc");
    TextureName = entry->getString("TextureName");
    StatusEffect = findEntryOrNull(entry->getString("StatusEffect"));
    for (int32_t kind = 0; kind < kMultiplierCount; ++kind) {
        // An absent key keeps the 1.0 set by clear().
        const std::string key = "CovMult" + covenantMultiplierNameFromIndex(kind, false);
        // A key given with an empty value counts as given: it reads as 0.
        if (entry->findValue(key)) CovMult[size_t(kind)] = entry->getFloat(key, 0.0f);
    }
    ConflictingTrait = findEntryOrNull(entry->getString("ConflictingTrait"));
}

bool covenantTraitConflicts(const std::vector<CovenantTrait*>& traits, const CovenantTrait* trait) {
    // The test runs one way: it looks for the entry this trait names, not for traits in the list
    // that name this one.
    if (!trait || !trait->ConflictingTrait) return false;
    for (const CovenantTrait* other : traits)
        if (other && other->getEntry() == trait->ConflictingTrait) return true;
    return false;
}
