// Construction, reset, the loading of an item entry and the final set-up.
#include "shared/ItemBase.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/DatabaseHash.h"
#include "engine/data/DatabaseStamp.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/RuleFormulas.h"
#include "shared/ItemEntryValues.h"
#include "shared/StatusEffectBase.h"

namespace {
using Fields = ItemFields;

// The loading steps' plain keys, one table per run of rows between the
// steps that compute.
constexpr KeyRow<Fields> kLooks[] = {
    {"TextureName", &Fields::textureName},
};
// ItemLevel and StatusEffectUseLevel sit in this early table because the steps right after it
// compute with them: the use effect, the gains, the requirements and later the type values all
// take itemLevel from the item. Moved to a later table, they would be computed with the level the
// item had before the load.
constexpr KeyRow<Fields> kNames[] = {
    {"DropSoundName", &Fields::dropSoundName},
    {"Name", &Fields::name},
    {"Desc", &Fields::description},
    {"QualityName", &Fields::qualityName},
    {"ItemLevel", &Fields::itemLevel},
    {"CanBeUsed", &Fields::canBeUsedFlag},
    {"UsedAutomatically", &Fields::usedAutomatically},
    {"StatusEffect", &Fields::statusEffectName},
    {"StatusEffectUseLevel", &Fields::statusEffectUseLevel},
};
constexpr KeyRow<Fields> kGainFractions[] = {
    {"HealthGainPercent", &Fields::healthGainPercent},
    {"PowerGainPercent", &Fields::powerGainPercent},
};
constexpr KeyRow<Fields> kAllowances[] = {
    {"ModifierLevelRequirement", &Fields::modifierLevelRequirement},
    {"ModifiersAllowed", &Fields::modifiersAllowed},
    {"Size", &Fields::size},
    {"TeleportHome", &Fields::teleportHome},
};
// By the time a load copies this table, ItemEntryValues::read has already turned a negative
// MaxStack into 1 in the kept values, so the item never receives the raw negative number.
constexpr KeyRow<Fields> kStackAndTimer[] = {
    {"MaxStack", &Fields::maxStack},
    {"ItemTimerTime", &Fields::itemTimerTime},
};
constexpr KeyRow<Fields> kFlags[] = {
    {"TextFile", &Fields::textFile},       {"NoDrop", &Fields::noDrop},       {"NoStash", &Fields::noStash},
    {"CanForceUse", &Fields::canForceUse}, {"ValueMult", &Fields::valueMult},
};
// Copied last in a load. OnHitSkill and WhenHitSkill therefore reach the item after the entry's
// own modifiers were added, and RandomHalfSpread is in place for finishSetup, whose spreads depend
// on it.
constexpr KeyRow<Fields> kUse[] = {
    {"ForcedItemSlot", &Fields::forcedItemSlot},
    {"AlwaysIdentified", &Fields::alwaysIdentified},
    {"CanSpawnOnVendor", &Fields::canSpawnOnVendor},
    {"UseEffectName", &Fields::useEffectName},
    {"UseEffectTime", &Fields::useEffectTime},
    {"UseSoundName", &Fields::useSoundName},
    {"DisappearSoundName", &Fields::disappearSoundName},
    {"UseOnPickup", &Fields::useOnPickup},
    {"UseStatChanges", &Fields::useStatChanges},
    {"OnUseSkill", &Fields::onUseSkill},
    {"OnHitSkill", &Fields::onHitSkill},
    {"WhenHitSkill", &Fields::whenHitSkill},
    {"NextItemInCycle", &Fields::nextItemInCycle},
    {"KeyName", &Fields::keyNames},
    {"Gem", &Fields::gem},
    {"SpawnChance", &Fields::spawnChance},
    {"RandomDirection", &Fields::randomDirection},
    {"Disappear", &Fields::disappear},
    {"FadeOnPickup", &Fields::fadeOnPickup},
    {"TimeOnGround", &Fields::timeOnGround},
    {"PickupText", &Fields::pickupText},
    {"OnlySpawnFromKills", &Fields::onlySpawnFromKills},
    {"BaseValue", &Fields::baseValue},
    {"PerLevelCost", &Fields::perLevelCost},
    {"RandomHalfSpread", &Fields::randomHalfSpread},
    {"QuestName", &Fields::questName},
    {"StartQuestOnDrop", &Fields::startQuestOnDrop},
    {"CanBeThrown", &Fields::canBeThrown},
    {"CanBeFilled", &Fields::canBeFilled},
    {"BuyWithCrystals", &Fields::buyWithCrystals},
};

// The keys of the five attribute requirements, base and per level.
struct AttributeKeys {
    std::string base[ItemFields::kAttributeCount];
    std::string perLevel[ItemFields::kAttributeCount];
};
// Built at the first call and kept for the rest of the run, so loads don't join strings again. The
// loop counts on the five attributes being consecutive in CharacterStat from Strength on; index 0
// is Strength in both arrays.
const AttributeKeys& attributeKeys() {
    static const AttributeKeys keys = [] {
        AttributeKeys made;
        for (int32_t a = 0; a < ItemFields::kAttributeCount; ++a) {
            const std::string name = kCharacterStatNames[CharacterStat::Strength + a];
            made.base[a] = name + "ReqBase";
            made.perLevel[a] = name + "ReqPerLevel";
        }
        return made;
    }();
    return keys;
}

// floor(level x perLevel + base) of a gain or requirement pair.
int32_t levelPair(int32_t level, const ItemEntryValues::Pair& pair) {
    // The sum is rounded once, at the end: level 3 at 1.5 per level with base 2 gives 6.5, so 6.
    // Rounding is towards minus infinity, so a sum of -0.5 gives -1, not 0.
    return floorToInt32(float(level) * pair.perLevel + pair.base);
}

// The per-level key goes first and the base key second. Both are plain text, so a swapped call
// still compiles and silently exchanges the growth and the base value.
ItemEntryValues::Pair readPair(const EntryReader& r, std::string_view perLevelKey, std::string_view baseKey) {
    return ItemEntryValues::Pair{r.getFloat(perLevelKey), r.getFloat(baseKey)};
}

// The first of the names equal to `name` as the converters match them; -1
// for none.
int32_t indexAmong(const char* const* names, int32_t count, std::string_view name) {
    for (int32_t i = 0; i < count; ++i)
        if (equalsNoCase(names[i], name)) return i;
    return -1;
}

// For names held in tables that can change at run time, such as the item timers. The index found
// is valid only for the table as it is now, which is why ItemEntryStore drops its values when such
// a table differs.
int32_t indexAmong(const std::vector<std::string>& names, std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
        if (equalsNoCase(names[i], name)) return int32_t(i);
    return -1;
}

// A name of an enumeration at its index among the converter's names (-1:
// unknown, reported at each load). For an enumeration key an absent or
// empty name reads the fallback, silently.
ItemEnumName enumName(std::string name, int32_t index, bool emptyIsFallback, int32_t fallback) {
    ItemEnumName made;
    made.name = std::move(name);
    // This test comes before the unknown mark, so an absent key isn't taken for a misspelt one.
    // The magic families pass false for emptyIsFallback, so an empty family name there does count
    // as unknown.
    if (emptyIsFallback && made.name.empty()) {
        made.value = fallback;
        return made;
    }
    made.unknown = index < 0;
    made.value = made.unknown ? fallback : index;
    return made;
}

// A new owned effect of an entry at a stack count; none without the entry.
std::unique_ptr<StatusEffectBase> makeEffect(DatabaseEntry* entry, int32_t count) {
    // Returning null here lets the load pass on whatever the look-up gave, without a test at each
    // of its calls.
    if (!entry) return nullptr;
    auto effect = std::make_unique<StatusEffectBase>();
    effect->setEntry(entry, count, nullptr);
    return effect;
}

// A kept look-up leaves the database's search hint where looking the name up
// would: at the entry found.
void noteFound(const DatabaseEntry* found) {
    // With nothing found the hint stays at the entry of the previous search. Relaxed order is
    // enough because the index stands alone: no other data is published through this store.
    if (found && gDatabase) gDatabase->lastFound.store(found->index, std::memory_order_relaxed);
}

// The type values of read keys at the item's level, for its types.
ItemTypeValues typeValuesAt(const ItemTypeKeys& keys, const ItemFields& item) {
    // Starts with all values at zero, so automatic armour stays 0 when there is no game data or a
    // type is out of range.
    ItemTypeValues values;
    const float level = float(item.itemLevel);
    if (keys.autoCalculateArmor) {
        // Only the armour pieces (Head .. Tome) have a share of a full suit;
        // the other types get none.
        const int32_t type = item.itemType;
        const int32_t basic = item.basicType;
        // Both types index arrays of the game data, so both are checked against their bounds
        // first. The item must already carry its item type and basic type, which is why a load
        // computes these values after setting the two.
        if (gGameData && type >= 0 && type < kArmorPieceCount && basic >= 0 && basic < ItemRequirement::Count) {
            const float perLevel = gGameData->balancePerLevel[basic];
            const float base = gGameData->balanceBase[basic];
            // The share is multiplied as it stands, not divided by 100. With 2 per level, base 10,
            // level 5 and a share of 0.16 the full suit has 20 and the piece 3.2, which rounds up
            // to 4.
            values.armor = ceilToInt32((perLevel * level + base) * gGameData->balanceArmorPiecePercent[type]);
        }
    } else {
        // Armour from explicit keys rounds down, unlike the automatic share above.
        values.armor = floorToInt32(level * keys.armorPerLevel + keys.armorBase);
    }
    values.defense = floorToInt32(level * keys.defensePerLevel + keys.defenseBase);
    values.speed = keys.speed;
    // The damage keys are per second and speed is seconds per attack, so the product is damage per
    // hit. Rounding comes after the product: level 10 at 1.5 with base 2 gives 17, times a speed
    // of 0.5 is 8.5, so 8. A speed of 0 leaves no damage. values.speed must be set before these
    // two lines.
    values.minDamage = floorToInt32((level * keys.minDamagePerLevel + keys.minDamageBase) * values.speed);
    values.maxDamage = floorToInt32((level * keys.maxDamagePerLevel + keys.maxDamageBase) * values.speed);
    return values;
}

// maxDurability and the four wear chances of read keys at the item's level.
void applyDurability(const ItemDurabilityKeys& keys, ItemFields& item) {
    const int32_t itemLevel = item.itemLevel;
    // Level 7 at 1.5 per level on a base of 20 gives 30.5, so 30. This is the value before the
    // random spread, which finishSetup applies.
    item.maxDurability = floorToInt32(float(keys.base) + keys.perLevel * float(itemLevel));
    // The keys hold percentages and the item holds fractions: 5 becomes 0.05.
    item.damageChanceOnHit = keys.chanceOnHit / 100.0f;
    item.damageChanceOnHardMiss = keys.chanceOnHardMiss / 100.0f;
    item.damageChanceWhenHit = keys.chanceWhenHit / 100.0f;
    item.damageChanceWhenSpecialHit = keys.chanceWhenSpecialHit / 100.0f;
}

// Without a random system the draw is 0, which makes randomizeBySpread return the low end of its
// range.
float drawGeneral() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }
}  // namespace

// While this constructor runs the object is still an ItemBase, so a derived class's own reset
// isn't reached from here; such a class has to reset its additions itself.
ItemBase::ItemBase() { ItemBase::reset(); }

ItemBase::~ItemBase() = default;

float ItemBase::getValueMultiplier() const { return 1.0f; }

bool ItemBase::isServerSide() const { return true; }

// loadFromDatabase relies on these defaults: it sets rarity only for a marked entry, the bonus
// counts only for an entry with a set, and it adds to modifiers without clearing them. Loading
// over a used item without a reset would keep those former values.
void ItemBase::reset() {
    baseArmor = 0;
    baseDefense = 0;
    // A load fills in the Physical pair alone, so the other damage types depend on being zeroed
    // here.
    for (int32_t t = 0; t < DamageType::Count; ++t) minDamage[t] = maxDamage[t] = 0;
    itemType = ItemType::Other;
    canBeUsedFlag = false;
    suffixCount = 0;
    prefixCount = 0;
    modifiers.clear();
    entryModifierCount = 0;
    rarity = ItemRarity::Normal;
    identified = false;
    alwaysIdentified = false;
    levelRequirement = 1;
    egoLevelRequirement = 0;
    prefixName.clear();
    suffixName.clear();
    basicType = ItemRequirement::None;
    healthGainPercent = 0.0f;
    powerGainPercent = 0.0f;
    size = 0;
    minHealthGain = maxHealthGain = minPowerGain = maxPowerGain = 0;
    statChanges.clear();
    for (int32_t d = 0; d < DynamicStat::Count; ++d) dynamicStatChanges[d] = dynamicStatMults[d] = 0.0f;
    for (float& mult : covenantMults) mult = 1.0f;
    // durabilityMult is a surplus, added to 1 where finishSetup uses it, so 0 means no change. The
    // covenant factors above start at 1 instead.
    damageMult = minDamageMult = maxDamageMult = armorMult = defenseMult = durabilityMult = 0.0f;
    modifiersAllowed = true;
    teleportHome = false;
    stackCount = 1;
    statusEffectUseLevel = false;
    deleteStatusEffects();
    maxStack = 1;
    speed = 5.0f;
    itemSetEntry = nullptr;
    partialBonusCount = 0;
    partialBonusCount2 = 0;
    weaponSpeed = 0.0f;
    alwaysMagic = false;
    noDrop = false;
    linkedMonster = nullptr;
    linkedArchetype = nullptr;
    durability = 0;
    maxDurability = 0;
    broken = cursed = ego = crystal = obsidian = false;
    canForceUse = false;
    canSpawnOnVendor = true;
    timeOnGround = 0.0f;
    enemyDamageMult = 0.0f;
    friendDamageMult = 0.0f;
    enemyTypes.clear();
    friendTypes.clear();
    requirementsMult = 1.0f;
    worth = -1;
    linkedMonsterBonus = -1;
    lifeStealPerHit = lifeStealPerKill = manaStealPerHit = manaStealPerKill = manaStealPerBlock = 0.0f;
}

// Called by reset and also by each load, so an entry without a use effect or a set can't leave the
// item with effects of the entry before it.
void ItemBase::deleteStatusEffects() {
    useEffect.reset();
    useEffectPerLevel.reset();
    partialBonusEffect.reset();
    partialBonusEffect2.reset();
    fullBonusEffect.reset();
}

// Takes the keys as they are, without the level or the item, so one set of keys serves items of
// different levels; typeValuesAt does the arithmetic.
void ItemTypeKeys::read(const DatabaseEntry* entry) {
    const EntryReader r(entry);
    autoCalculateArmor = r.getBool("AutoCalculateArmor");
    armorPerLevel = r.getFloat("ArmorPerLevel");
    armorBase = r.getFloat("ArmorBase");
    defensePerLevel = r.getFloat("DefensePerLevel");
    defenseBase = r.getFloat("DefenseBase");
    speed = r.getFloat("Speed");
    minDamagePerLevel = r.getFloat("MinDamagePerLevel");
    minDamageBase = r.getFloat("MinDamageBase");
    maxDamagePerLevel = r.getFloat("MaxDamagePerLevel");
    maxDamageBase = r.getFloat("MaxDamageBase");
}

void ItemDurabilityKeys::read(const DatabaseEntry* entry) {
    const EntryReader r(entry);
    base = r.getInt("DurabilityBase");
    perLevel = r.getFloat("DurabilityPerLevel");
    chanceOnHit = r.getFloat("DamageChanceOnHit");
    chanceOnHardMiss = r.getFloat("DamageChanceOnHardMiss");
    chanceWhenHit = r.getFloat("DamageChanceWhenHit");
    chanceWhenSpecialHit = r.getFloat("DamageChanceWhenSpecialHit");
}

// Runs once on a newly made object: magicRequirements is appended to, so a second run would double
// the families. Nothing here may depend on an item, since the result is shared by all items of the
// entry; whatever needs the level is left to loadFromDatabase.
void ItemEntryValues::read(const DatabaseEntry* entry) {
    const EntryReader r(entry);
    readKeys(r, keys, kLooks);
    colorText = r.getString("Color");
    readKeys(r, keys, kNames);
    const std::string typeName = r.getString("ItemType");
    itemType = enumName(typeName, indexAmong(kItemTypeNames, ItemType::Count, typeName), true, ItemType::Other);
    // An empty name is looked up as well, but the load tests the name before it uses this result.
    useEffect = findEntryOrNull(keys.statusEffectName);
    gains[MinHealth] = readPair(r, "MinHealthGainPerLevel", "MinHealthGainBase");
    gains[MaxHealth] = readPair(r, "MaxHealthGainPerLevel", "MaxHealthGainBase");
    gains[MinPower] = readPair(r, "MinPowerGainPerLevel", "MinPowerGainBase");
    gains[MaxPower] = readPair(r, "MaxPowerGainPerLevel", "MaxPowerGainBase");
    readKeys(r, keys, kGainFractions);
    const std::string requirementName = r.getString("ItemRequirement");
    basicType = enumName(requirementName, indexAmong(kItemRequirementNames, ItemRequirement::Count, requirementName),
                         true, ItemRequirement::None);
    const AttributeKeys& attributeKey = attributeKeys();
    for (int32_t a = 0; a < ItemFields::kAttributeCount; ++a)
        attributes[a] = readPair(r, attributeKey.perLevel[a], attributeKey.base[a]);
    // A flag here, unlike the item's number of the same name: it chooses between the item level
    // plus LevelRequirementDiff and the fixed MinLevel.
    levelRequirement = r.getBool("LevelRequirement");
    levelRequirementDiff = r.getInt("LevelRequirementDiff");
    minLevel = r.getInt("MinLevel");
    readKeys(r, keys, kAllowances);
    unique = r.getBool("Unique");
    artifact = r.getBool("Artifact");
    legendary = r.getBool("Legendary");
    set = r.getEntry("Set");
    // Without a set these members keep their initial values, and the load doesn't read them.
    if (set) {
        const EntryReader s(set);
        partialBonusCount = s.getInt("PartialBonusCount");
        partialBonusEffect = s.getEntry("PartialBonusStatusEffect");
        partialBonusCount2 = s.getInt("PartialBonusCount2");
        partialBonusEffect2 = s.getEntry("PartialBonusStatusEffect2");
        std::vector<std::string> pieces;
        s.getStringList("Item", pieces);
        setItemCount = int32_t(pieces.size());
        fullBonusEffect = s.getEntry("FullBonusStatusEffect");
    }
    alwaysMagic = r.getBool("AlwaysMagic");
    std::vector<std::string> families;
    r.getStringList("MagicRequirement", families);
    for (const std::string& family : families)
        magicRequirements.push_back(
            enumName(family, indexAmong(kMagicRequirementNames, MagicRequirement::Count, family), false, 0));
    r.getEntryList("MagicModifier", true, ownModifiers);
    readKeys(r, keys, kStackAndTimer);
    // Only negative counts are changed: -3 becomes 1, while 0 stays 0. The corrected number is
    // what is kept, so the warning comes once per reading of the entry, not once per item.
    if (keys.maxStack < 0) {
        printWarning("%s: MaxStack %d holds no item; the item does not stack\n", entry->name.c_str(), keys.maxStack);
        keys.maxStack = 1;
    }
    const std::string timerName = r.getString("ItemTimer");
    itemTimer = enumName(timerName, indexAmong(gItemTimerTable.names, timerName), true, ItemTimer::None);
    // The key is built from the sound type's name, so these strings too go out of date when the
    // attack sound table changes; the store compares that table for this reason.
    for (int32_t kind = 0; kind < AttackSoundType::Count; ++kind)
        keys.attackSounds[kind] = r.getString("AttackSound" + attackSoundTypeName(kind));
    readKeys(r, keys, kFlags);
    type.read(entry);
    durability.read(entry);
    readKeys(r, keys, kUse);
}

namespace {
// The kept values, one per entry, and what they were read under.
class ItemEntryStore {
public:
    // The reference survives growth of the map, because each value has its own allocation, but not
    // the clear() below. Use it within one load and don't store it.
    const ItemEntryValues& get(const DatabaseEntry* entry) {
        if (!current()) {
            // All four marks have to be renewed along with the clearing. If one were left out,
            // current() would keep failing after a change and each call would discard and reread
            // everything.
            made_.clear();
            database_ = gDatabase;
            stamp_ = databaseChangeStamp();
            attackSoundNames_ = gAttackSoundTypeTable.names;
            itemTimerNames_ = gItemTimerTable.names;
        }
        // A new entry gets an empty slot here, filled just below; a known one returns its values
        // without touching the database.
        std::unique_ptr<ItemEntryValues>& slot = made_[entry];
        if (!slot) {
            slot = std::make_unique<ItemEntryValues>();
            slot->read(entry);
        }
        return *slot;
    }

private:
    // The cheap comparisons come first, so the name lists are compared string by string only while
    // the database and its stamp still match.
    bool current() const {
        return database_ == gDatabase && stamp_ == databaseChangeStamp() &&
               attackSoundNames_ == gAttackSoundTypeTable.names && itemTimerNames_ == gItemTimerTable.names;
    }
    const Database* database_ = nullptr;
    uint64_t stamp_ = 0;
    std::vector<std::string> attackSoundNames_;
    std::vector<std::string> itemTimerNames_;
    std::unordered_map<const DatabaseEntry*, std::unique_ptr<ItemEntryValues>> made_;
};
}  // namespace

// The store is made at the first call and lives until the program ends. The entry must not be
// null; loadFromDatabase returns before it gets here with one.
const ItemEntryValues& ItemEntryValues::of(const DatabaseEntry* entry) {
    static ItemEntryStore store;
    return store.get(entry);
}

// Applies the kept values of the entry to this item. The order of steps matters: level and types
// come before what is computed from them, rarity before the base name, and the entry's own
// modifiers before they are counted. A null entry leaves the item as it was.
void ItemBase::loadFromDatabase(DatabaseEntry* entry) {
    if (!entry) return;
    Fields& f = *this;
    const ItemEntryValues& v = ItemEntryValues::of(entry);
    // The skills that block a modifier's skills are the entry's and those of
    // modifiers recorded from here on, never a former entry's.
    onHitSkill.clear();
    whenHitSkill.clear();

    // 1-2: looks, names, level and type.
    copyKeys(v.keys, f, kLooks);
    color = parseColor(v.colorText);
    copyKeys(v.keys, f, kNames);
    itemType = v.itemType.apply(itemTypeFromName);

    // 3: the use effect, at the item's level when asked to.
    deleteStatusEffects();
    if (!statusEffectName.empty()) {
        noteFound(v.useEffect);
        // The effect's stack count serves as its level: an item of level 12 gets 12 with
        // StatusEffectUseLevel and 1 without it.
        useEffect = makeEffect(v.useEffect, statusEffectUseLevel ? itemLevel : 1);
        if (useEffect) useEffectPerLevel = makeEffect(useEffect->perLevel, 1);
    }

    // 4-5: what using the item restores; the basic type.
    minHealthGain = levelPair(itemLevel, v.gains[ItemEntryValues::MinHealth]);
    maxHealthGain = levelPair(itemLevel, v.gains[ItemEntryValues::MaxHealth]);
    minPowerGain = levelPair(itemLevel, v.gains[ItemEntryValues::MinPower]);
    maxPowerGain = levelPair(itemLevel, v.gains[ItemEntryValues::MaxPower]);
    copyKeys(v.keys, f, kGainFractions);
    basicType = v.basicType.apply(itemRequirementFromName);

    // 6-7: requirements.
    for (int32_t a = 0; a < kAttributeCount; ++a) attributeRequirements[a] = levelPair(itemLevel, v.attributes[a]);
    // A difference of -3 at item level 10 gives 7. The sum is taken in double so that an extreme
    // pair is clamped to the integer range instead of overflowing.
    if (v.levelRequirement)
        levelRequirement = saturateToInt32(double(v.levelRequirementDiff) + double(itemLevel));
    else
        levelRequirement = v.minLevel;
    // A difference of -5 at item level 3 gives -2, which becomes 0 here; a negative MinLevel is
    // caught as well.
    if (levelRequirement < 0) levelRequirement = 0;

    // 8.
    copyKeys(v.keys, f, kAllowances);

    // 9: rarity marks, each over the one before; a set wins over all.
    if (v.unique) rarity = ItemRarity::Unique;
    if (v.artifact) rarity = ItemRarity::Artifact;
    if (v.legendary) rarity = ItemRarity::Legendary;
    itemSetEntry = v.set;
    noteFound(v.set);
    // The look-ups are noted in the order in which read() makes them, so the search hint ends
    // where a direct reading would have left it.
    if (itemSetEntry) {
        partialBonusCount = v.partialBonusCount;
        noteFound(v.partialBonusEffect);
        partialBonusEffect = makeEffect(v.partialBonusEffect, 1);
        partialBonusCount2 = v.partialBonusCount2;
        noteFound(v.partialBonusEffect2);
        partialBonusEffect2 = makeEffect(v.partialBonusEffect2, 1);
        setItemCount = v.setItemCount;
        noteFound(v.fullBonusEffect);
        fullBonusEffect = makeEffect(v.fullBonusEffect, 1);
        rarity = ItemRarity::Set;
    }

    // 10: the modifier families that fit; a new entry brings its own.
    alwaysMagic = v.alwaysMagic;
    // reset leaves the families alone, so without this a second load would add to those of the
    // former entry.
    magicRequirements.clear();
    for (const ItemEnumName& family : v.magicRequirements)
        magicRequirements.push_back(family.apply(magicRequirementFromName));

    // 11: the entry's own modifiers, at half strength whatever they ask.
    if (!v.ownModifiers.empty()) noteFound(v.ownModifiers.back());
    // The fixed strength means none is drawn, as a negative one would be. Passing true skips the
    // allowed flag, the family and the item type, so these modifiers apply even where
    // ModifiersAllowed is off.
    for (DatabaseEntry* modifier : v.ownModifiers) addMagicModifier(true, modifier, 0.5f);
    // Counts what was recorded, not what the entry lists, because addMagicModifier can refuse one:
    // three listed and one refused gives 2. It must be taken before random modifiers are added, as
    // it marks where the entry's own end in the list.
    entryModifierCount = int32_t(modifiers.size());

    // 12-14.
    copyKeys(v.keys, f, kStackAndTimer);
    itemTimerKind = v.itemTimer.apply(&ItemBase::itemTimerFromName);
    for (int32_t kind = 0; kind < AttackSoundType::Count; ++kind) attackSounds[kind] = v.keys.attackSounds[kind];
    copyKeys(v.keys, f, kFlags);

    // 15.
    const DatabaseEntry* base = isSpecialRarity() ? getBaseEntry() : nullptr;
    // Needs the final rarity from step 9. When the chain of base entries is too short, the item's
    // own name serves.
    baseName = base ? base->getString("Name") : name;

    // 16: the type's values at the item's level.
    const ItemTypeValues values = typeValuesAt(v.type, *this);
    baseArmor = values.armor;
    baseDefense = values.defense;
    speed = values.speed;
    minDamage[DamageType::Physical] = values.minDamage;
    maxDamage[DamageType::Physical] = values.maxDamage;
    applyDurability(v.durability, *this);

    // 17-18.
    copyKeys(v.keys, f, kUse);
    noteFound(nextItemInCycle);
}

// Reads the keys straight from the given entry, which may differ from the item's own; of the item
// only the level and the two types are used. Without an entry all values are 0, speed included,
// whereas reset gives a speed of 5.
ItemTypeValues ItemBase::readItemTypeValues(const DatabaseEntry* entry, const ItemBase& item) {
    if (!entry) return ItemTypeValues();
    ItemTypeKeys keys;
    keys.read(entry);
    return typeValuesAt(keys, item);
}

// Writes the plain value for the level, so a call after finishSetup replaces the spread maximum;
// durability itself isn't touched.
void ItemBase::computeDurability(const DatabaseEntry* entry) {
    ItemDurabilityKeys keys;
    keys.read(entry);
    applyDurability(keys, *this);
}

int32_t ItemBase::randomizeBySpread(int32_t value) const {
    // Returns before the draw, so a zero value doesn't advance the random stream. A positive value
    // takes a draw even when randomHalfSpread is 0.
    if (value <= 0) return 0;
    const float v = float(value);
    const float spread = v * randomHalfSpread;
    // Value 10 with a half spread of 0.25 spans 7.5 to 12.5, widened to the whole numbers 7 to 13.
    // That is 7 choices, and a draw of 0.5 gives 7 + 3 = 10.
    int64_t low = floorToInt32(v - spread);
    // Value 1 with a half spread of 0.5 would reach down to 0; the range becomes 1 to 2.
    if (low < 1) low = 1;
    const int64_t high = ceilToInt32(v + spread);
    // Computed in 64 bits, since adding 1 at the top of the 32-bit range would overflow.
    const int64_t n = high - low + 1;
    int64_t r = truncToInt32(double(drawGeneral()) * double(n));
    // A draw of exactly 1 would land one past the high end; in the example above r would be 7 and
    // the result 14 instead of 13.
    if (r == n) r = n - 1;
    return saturateToInt32(double(low + r));
}

// Call it once, after applyModifiers: a second call would spread values that are already spread,
// and durabilityMult has to be known. The order of the draws is part of the result, so reordering
// these lines gives other items from the same random sequence.
void ItemBase::finishSetup() {
    if (!entry_) gPlatformSystem->fatalError("Bad item, erroring out now to prevent character corruption later!");
    baseArmor = randomizeBySpread(baseArmor);
    baseDefense = randomizeBySpread(baseDefense);
    minDamage[DamageType::Physical] = randomizeBySpread(minDamage[DamageType::Physical]);
    maxDamage[DamageType::Physical] = randomizeBySpread(maxDamage[DamageType::Physical]);
    maxDurability = randomizeBySpread(maxDurability);
    // maxDurability stays without the bonus, which goes only into the limit for the first
    // durability: 50 with a durabilityMult of 0.25 gives 62.5, cut to 62. Without game data the
    // item starts at that limit.
    const int32_t most = truncToInt32((1.0f + durabilityMult) * float(maxDurability));
    durability = gGameData ? gGameData->rollInitialDurability(most) : most;
    // For other items the requirement stays at the 0 set by reset.
    if (ego) egoLevelRequirement = itemLevel;
}

DatabaseEntry* ItemBase::getBaseEntry() const { return baseEntryOfRarity(entry_, rarity); }

// A rarity without a case takes no step and gives the entry itself. If the chain ends early the
// result is null, which callers must handle as the load does for baseName.
DatabaseEntry* ItemBase::baseEntryOfRarity(DatabaseEntry* entry, int32_t rarity) {
    int32_t steps = 0;
    switch (rarity) {
        case ItemRarity::Set:
        case ItemRarity::Unique:
            steps = 1;
            break;
        case ItemRarity::Artifact:
            steps = 2;
            break;
        case ItemRarity::Legendary:
            steps = 3;
            break;
        default:
            break;
    }
    for (int32_t i = 0; i < steps && entry; ++i) entry = entry->base;
    return entry;
}

// These are the four rarities that take steps in baseEntryOfRarity. A rarity added to one must be
// added to the other, or baseName would keep the item's own name.
bool ItemBase::isSpecialRarity(int32_t rarity) {
    return rarity == ItemRarity::Set || rarity == ItemRarity::Unique || rarity == ItemRarity::Artifact ||
           rarity == ItemRarity::Legendary;
}

// A load passes this function to apply() as the converter for the timer name, while
// ItemEntryValues::read searches the same table silently.
int32_t ItemBase::itemTimerFromName(std::string_view name) { return gItemTimerTable.indexOf(name); }
