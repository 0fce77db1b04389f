/*
 * Turns a modifier entry of the database into a ModifierTemplate and keeps the result for later
 * use. ModifierTemplate::of is the way in: it asks the kept set when there is one, and otherwise
 * reads into the caller's scratch object. Reading takes the plain keys first, because the level
 * among them scales the base and per-level pairs that follow. The key names for most pairs are
 * built once and shared by all reads, and the kept templates are dropped when the current database
 * changes.
 */
#include "shared/ModifierTemplate.h"

#include <memory>
#include <unordered_map>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "gamedata/KeyTable.h"
#include "gamedata/RuleFormulas.h"

// createModifierTemplates only returns the object; whoever calls it must store it here before of()
// will use it.
ModifierTemplates* gModifierTemplates = nullptr;

// Must stay in the order of the Bonus enum, since read() fills bonuses[b] from the stem at b.
const char* const ModifierTemplate::kBonusStems[BonusCount] = {
    "DamageMult",      "MinDamageMult",    "MaxDamageMult",   "ArmorMult",        "WeaponSpeed",       "DurabilityMult",
    "LifeStealPerHit", "LifeStealPerKill", "ManaStealPerHit", "ManaStealPerKill", "ManaStealPerBlock",
};

namespace {
// The two keys of a stem, made once.
struct StemKeys {
    std::string perLevel;
    std::string base;
};

// "ArmorMult" becomes "ArmorMultPerLevel" and "ArmorMultBase".
StemKeys stemKeys(const std::string& stem) { return StemKeys{stem + "PerLevel", stem + "Base"}; }

// perLevel x level + base, as readBasePerLevel computes it.
float pairAt(const DatabaseEntry* entry, const StemKeys& keys, float level, float defaultBase = 0.0f,
             float defaultPerLevel = 0.0f) {
    // With 0.5 per level and a base of 2, level 10 gives 7. An absent key takes its default, so a
    // missing pair normally comes to 0.
    return entry->getFloat(keys.perLevel, defaultPerLevel) * level + entry->getFloat(keys.base, defaultBase);
}

// The stems whose names come from constant tables.
struct Stems {
    // Each list is indexed by the enum value it was built from, so no entry may be skipped while
    // filling it.
    std::vector<StemKeys> stats;
    std::vector<StemKeys> dynamicChanges;
    std::vector<StemKeys> dynamicMults;
    std::vector<StemKeys> bonuses;
    std::vector<StemKeys> minDamage;
    std::vector<StemKeys> maxDamage;
    StemKeys skillLevel = stemKeys("SkillLevel");
    StemKeys value = stemKeys("Value");
};

const Stems& stems() {
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid.
    static const Stems made = [] {
        Stems s;
        for (int32_t c = 0; c < CharacterStat::Num; ++c)
            s.stats.push_back(stemKeys(std::string("StatChange") + kCharacterStatNames[c]));
        for (int32_t d = 0; d < DynamicStat::Count; ++d) {
            s.dynamicChanges.push_back(stemKeys(std::string("DynamicStatChange") + kDynamicStatNames[d]));
            s.dynamicMults.push_back(stemKeys(std::string("DynamicStatMult") + kDynamicStatNames[d]));
        }
        for (const char* stem : ModifierTemplate::kBonusStems) s.bonuses.push_back(stemKeys(stem));
        // Physical gets its keys too, although read() starts at Fire, so that the index equals the
        // damage type.
        for (int32_t t = 0; t < DamageType::Count; ++t) {
            s.minDamage.push_back(stemKeys(std::string("Min") + kDamageTypeNames[t] + "Damage"));
            s.maxDamage.push_back(stemKeys(std::string("Max") + kDamageTypeNames[t] + "Damage"));
        }
        return s;
    }();
    return made;
}

using T = ModifierTemplate;

// The modifier's plain keys; absent names of the two tables read their
// defaults silently.
constexpr KeyRow<T> kPlainKeys[] = {
    {"Prefix", &T::prefix},
    {"Name", &T::name},
    {"ItemLevel", &T::itemLevel},
    {"MinLevel", &T::minLevel},
    {"MagicRequirement", &T::magicRequirement, magicRequirementFromName, MagicRequirement::None, EmptyName::Fallback},
    {"ItemTypeRequirement", &T::itemTypeRequirement, itemTypeFromName, ItemType::Other, EmptyName::Fallback},
    {"EnemyType", &T::enemyTypeNames},
    {"FriendType", &T::friendTypeNames},
    {"OnHitSkill", &T::onHitSkill},
    {"WhenHitSkill", &T::whenHitSkill},
    {"EnemyDamageMult", &T::enemyDamageMult},
    {"FriendDamageMult", &T::friendDamageMult},
    {"Cursed", &T::cursed},
    {"Ego", &T::ego},
    {"Crystal", &T::crystal},
    {"Obsidian", &T::obsidian},
    {"SkillChance", &T::skillChance},
};
}  // namespace

void ModifierTemplate::read(const DatabaseEntry* entry) {
    *this = ModifierTemplate();
    // The reset comes before this test, so a null entry clears whatever the object held.
    if (!entry) return;
    readKeys(EntryReader(entry), *this, kPlainKeys);

    const Stems& s = stems();
    const float level = float(itemLevel);
    for (int32_t c = 0; c < CharacterStat::Num; ++c) {
        // Rounds down, not towards zero: 2.9 becomes 2 and is kept, 0.9 becomes 0 and is dropped,
        // while -0.5 becomes -1 and still counts as a change.
        const int32_t v = floorToInt32(pairAt(entry, s.stats[size_t(c)], level));
        if (v != 0) statChanges.push_back(IntValue{c, v});
    }
    for (int32_t d = 0; d < DynamicStat::Count; ++d) {
        const float change = pairAt(entry, s.dynamicChanges[size_t(d)], level);
        if (change != 0.0f) dynamicStatChanges.push_back(FloatValue{d, change});
        const float mult = pairAt(entry, s.dynamicMults[size_t(d)], level);
        if (mult != 0.0f) dynamicStatMults.push_back(FloatValue{d, mult});
    }
    // The kind names come from their table, filled with the game data.
    for (int32_t k = 0; k < CovenantMultiplier::Count; ++k) {
        // The base defaults to 1 so that a kind without keys comes out neutral and is left out. A
        // base of 1 with 0.25 per level gives 1.5 at level 2.
        const float m = pairAt(entry, stemKeys("CovMult" + gCovenantMultiplierTable.nameAt(k)), level, 1.0f, 0.0f);
        if (!(m == 1.0f)) covenantMults.push_back(FloatValue{k, m});
    }
    for (int32_t b = 0; b < BonusCount; ++b) bonuses[b] = pairAt(entry, s.bonuses[size_t(b)], level);
    for (int32_t t = DamageType::Fire; t < DamageType::Count; ++t) {
        minDamage[t] = pairAt(entry, s.minDamage[size_t(t)], level);
        maxDamage[t] = pairAt(entry, s.maxDamage[size_t(t)], level);
    }
    requirementsMult = entry->getFloat("RequirementsMult", 1.0f);
    skillLevel = floorToInt32(pairAt(entry, s.skillLevel, level));
    value = pairAt(entry, s.value, level);
}

class ModifierTemplates {
public:
    // Each template sits behind its own pointer, so references stay valid while the map grows. A
    // change of database destroys them all, so no reference may be held across it.
    const ModifierTemplate& get(const DatabaseEntry* entry) {
        // Templates belong to the database they were read from.
        if (database_ != gDatabase) {
            made_.clear();
            database_ = gDatabase;
        }
        // The lookup inserts an empty slot for a new entry, and the null pointer shows that it has
        // yet to be read.
        std::unique_ptr<ModifierTemplate>& slot = made_[entry];
        if (!slot) {
            slot = std::make_unique<ModifierTemplate>();
            slot->read(entry);
        }
        return *slot;
    }

private:
    const Database* database_ = nullptr;
    std::unordered_map<const DatabaseEntry*, std::unique_ptr<ModifierTemplate>> made_;
};

// The result may refer to scratch, which must then outlive it and not be reused meanwhile. When
// the kept set answers, scratch is left untouched. A null entry goes through scratch and yields an
// empty template.
const ModifierTemplate& ModifierTemplate::of(const DatabaseEntry* entry, ModifierTemplate& scratch) {
    if (gModifierTemplates && entry) return gModifierTemplates->get(entry);
    scratch.read(entry);
    return scratch;
}

// The caller owns the result and hands it back to deleteModifierTemplates.
ModifierTemplates* createModifierTemplates() { return new ModifierTemplates(); }

// Destroys every kept template with the set. It does not clear gModifierTemplates, so the caller
// must do that before of() is used again.
void deleteModifierTemplates(ModifierTemplates* templates) { delete templates; }
