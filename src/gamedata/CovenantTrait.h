#pragma once
// A named quality that a covenant can have, built from a "CovenantTrait"
// entry: display name and description, an icon, a status effect, one
// multiplier per CovenantMultiplier kind and at most one conflicting trait.
// Covenant definitions name the traits their covenants may take.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/SimpleData.h"

class DatabaseEntry;

class CovenantTrait : public SimpleData {
public:
    static constexpr int32_t kMultiplierCount = 14;  // one per CovenantMultiplier

    CovenantTrait();
    ~CovenantTrait() override;
    CovenantTrait(const CovenantTrait&) = delete;
    CovenantTrait& operator=(const CovenantTrait&) = delete;

    // Reads the entry; nothing is reported. A null entry empties the trait
    // (its index stays).
    void loadFromDatabase(DatabaseEntry* entry) override;

    // Position in the registry's trait list; -1 until the registry sets it.
    int32_t index = -1;
    // "Name", "Desc", "TextureName": "" when absent.
    std::string Name;
    std::string Desc;
    std::string TextureName;
    // The status effect entry named by "StatusEffect"; null when empty or unknown.
    DatabaseEntry* StatusEffect = nullptr;
    // "CovMult" + each CovenantMultiplier name; 1.0 for a key the entry (with
    // its overriding entries and Base chain) does not have.
    std::array<float, kMultiplierCount> CovMult;
    // The trait entry that this trait excludes; null when empty or unknown.
    DatabaseEntry* ConflictingTrait = nullptr;

private:
    void clear();
};

// True when the trait names a ConflictingTrait and some trait of the list was
// built from that entry.
bool covenantTraitConflicts(const std::vector<CovenantTrait*>& traits, const CovenantTrait* trait);

// The CovenantMultiplier name of a value ("" outside the table); with
// asToken set, as the localisation token "$$" + name + "$$".
std::string covenantMultiplierNameFromIndex(int32_t kind, bool asToken);
