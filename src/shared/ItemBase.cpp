// Construction, reset, the loading of an item entry and the final set-up.
#include "shared/ItemBase.h"

#include <cmath>

#include "engine/core/PlatformSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EntryReader.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/RuleFormulas.h"
#include "shared/StatusEffectBase.h"

namespace {
using Fields = ItemFields;

// The loading steps' plain keys, one table per run of rows between the
// steps that compute.
constexpr KeyRow<Fields> kLooks[] = {
    {"TextureName", &Fields::textureName},
};
constexpr KeyRow<Fields> kNames[] = {
    {"DropSoundName", &Fields::dropSoundName},
    {"Name", &Fields::name},
    {"Desc", &Fields::description},
    {"QualityName", &Fields::qualityName},
    {"ItemLevel", &Fields::itemLevel},
    {"ItemType", &Fields::itemType, itemTypeFromName, ItemType::Other, EmptyName::Fallback},
    {"CanBeUsed", &Fields::canBeUsedFlag},
    {"UsedAutomatically", &Fields::usedAutomatically},
    {"StatusEffect", &Fields::statusEffectName},
    {"StatusEffectUseLevel", &Fields::statusEffectUseLevel},
};
constexpr KeyRow<Fields> kGainFractions[] = {
    {"HealthGainPercent", &Fields::healthGainPercent},
    {"PowerGainPercent", &Fields::powerGainPercent},
    {"ItemRequirement", &Fields::basicType, itemRequirementFromName, ItemRequirement::None, EmptyName::Fallback},
};
constexpr KeyRow<Fields> kAllowances[] = {
    {"ModifierLevelRequirement", &Fields::modifierLevelRequirement},
    {"ModifiersAllowed", &Fields::modifiersAllowed},
    {"Size", &Fields::size},
    {"TeleportHome", &Fields::teleportHome},
};
constexpr KeyRow<Fields> kStackAndTimer[] = {
    {"MaxStack", &Fields::maxStack},
    {"ItemTimer", &Fields::itemTimerKind, &ItemBase::itemTimerFromName, ItemTimer::None, EmptyName::Fallback},
    {"ItemTimerTime", &Fields::itemTimerTime},
};
constexpr KeyRow<Fields> kFlags[] = {
    {"TextFile", &Fields::textFile},       {"NoDrop", &Fields::noDrop},       {"NoStash", &Fields::noStash},
    {"CanForceUse", &Fields::canForceUse}, {"ValueMult", &Fields::valueMult},
};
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
int32_t levelPair(const EntryReader& r, int32_t level, const char* perLevelKey, const char* baseKey) {
    return floorToInt32(float(level) * r.getFloat(perLevelKey) + r.getFloat(baseKey));
}

// A new owned effect of an entry at a stack count; none without the entry.
std::unique_ptr<StatusEffectBase> makeEffect(DatabaseEntry* entry, int32_t count) {
    if (!entry) return nullptr;
    auto effect = std::make_unique<StatusEffectBase>();
    effect->setEntry(entry, count, nullptr);
    return effect;
}

float drawGeneral() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }
}  // namespace

ItemBase::ItemBase() { ItemBase::reset(); }

ItemBase::~ItemBase() = default;

float ItemBase::getValueMultiplier() const { return 1.0f; }

bool ItemBase::isServerSide() const { return true; }

void ItemBase::reset() {
    baseArmor = 0;
    baseDefense = 0;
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

void ItemBase::deleteStatusEffects() {
    useEffect.reset();
    useEffectPerLevel.reset();
    partialBonusEffect.reset();
    partialBonusEffect2.reset();
    fullBonusEffect.reset();
}

void ItemBase::loadFromDatabase(DatabaseEntry* entry) {
    if (!entry) return;
    Fields& f = *this;
    const EntryReader r(entry);
    // The skills that block a modifier's skills are the entry's and those of
    // modifiers recorded from here on, never a former entry's.
    onHitSkill.clear();
    whenHitSkill.clear();

    // 1-2: looks, names, level and type.
    readKeys(r, f, kLooks);
    color = parseColor(r.getString("Color"));
    readKeys(r, f, kNames);

    // 3: the use effect, at the item's level when asked to.
    deleteStatusEffects();
    if (!statusEffectName.empty()) {
        useEffect = makeEffect(findEntryOrNull(statusEffectName), statusEffectUseLevel ? itemLevel : 1);
        if (useEffect) useEffectPerLevel = makeEffect(useEffect->perLevel, 1);
    }

    // 4-5: what using the item restores; the basic type.
    minHealthGain = levelPair(r, itemLevel, "MinHealthGainPerLevel", "MinHealthGainBase");
    maxHealthGain = levelPair(r, itemLevel, "MaxHealthGainPerLevel", "MaxHealthGainBase");
    minPowerGain = levelPair(r, itemLevel, "MinPowerGainPerLevel", "MinPowerGainBase");
    maxPowerGain = levelPair(r, itemLevel, "MaxPowerGainPerLevel", "MaxPowerGainBase");
    readKeys(r, f, kGainFractions);

    // 6-7: requirements.
    const AttributeKeys& keys = attributeKeys();
    for (int32_t a = 0; a < kAttributeCount; ++a)
        attributeRequirements[a] =
            floorToInt32(float(itemLevel) * r.getFloat(keys.perLevel[a]) + r.getFloat(keys.base[a]));
    if (r.getBool("LevelRequirement"))
        levelRequirement = saturateToInt32(double(r.getInt("LevelRequirementDiff")) + double(itemLevel));
    else
        levelRequirement = r.getInt("MinLevel");
    if (levelRequirement < 0) levelRequirement = 0;

    // 8.
    readKeys(r, f, kAllowances);

    // 9: rarity marks, each over the one before; a set wins over all.
    if (r.getBool("Unique")) rarity = ItemRarity::Unique;
    if (r.getBool("Artifact")) rarity = ItemRarity::Artifact;
    if (r.getBool("Legendary")) rarity = ItemRarity::Legendary;
    itemSetEntry = r.getEntry("Set");
    if (itemSetEntry) {
        const EntryReader set(itemSetEntry);
        partialBonusCount = set.getInt("PartialBonusCount");
        partialBonusEffect = makeEffect(set.getEntry("PartialBonusStatusEffect"), 1);
        partialBonusCount2 = set.getInt("PartialBonusCount2");
        partialBonusEffect2 = makeEffect(set.getEntry("PartialBonusStatusEffect2"), 1);
        std::vector<std::string> pieces;
        set.getStringList("Item", pieces);
        setItemCount = int32_t(pieces.size());
        fullBonusEffect = makeEffect(set.getEntry("FullBonusStatusEffect"), 1);
        rarity = ItemRarity::Set;
    }

    // 10: the modifier families that fit; a new entry brings its own.
    alwaysMagic = r.getBool("AlwaysMagic");
    r.getEnumList("MagicRequirement", magicRequirementFromName, magicRequirements);

    // 11: the entry's own modifiers, at half strength whatever they ask.
    std::vector<DatabaseEntry*> own;
    r.getEntryList("MagicModifier", true, own);
    for (DatabaseEntry* modifier : own) addMagicModifier(true, modifier, 0.5f);
    entryModifierCount = int32_t(modifiers.size());

    // 12-14.
    readKeys(r, f, kStackAndTimer);
    for (int32_t kind = 0; kind < AttackSoundType::Count; ++kind)
        attackSounds[kind] = r.getString("AttackSound" + attackSoundTypeName(kind));
    readKeys(r, f, kFlags);

    // 15.
    const DatabaseEntry* base = isSpecialRarity() ? getBaseEntry() : nullptr;
    baseName = base ? base->getString("Name") : name;

    // 16: the type's values at the item's level.
    const ItemTypeValues values = readItemTypeValues(entry, *this);
    baseArmor = values.armor;
    baseDefense = values.defense;
    speed = values.speed;
    minDamage[DamageType::Physical] = values.minDamage;
    maxDamage[DamageType::Physical] = values.maxDamage;
    computeDurability(entry);

    // 17-18.
    readKeys(r, f, kUse);
}

ItemTypeValues ItemBase::readItemTypeValues(const DatabaseEntry* entry, const ItemBase& item) {
    ItemTypeValues values;
    if (!entry) return values;
    const EntryReader r(entry);
    const float level = float(item.itemLevel);
    if (r.getBool("AutoCalculateArmor")) {
        // Only the armour pieces (Head .. Tome) have a share of a full suit;
        // the other types get none.
        const int32_t type = item.itemType;
        const int32_t basic = item.basicType;
        if (gGameData && type >= 0 && type < kArmorPieceCount && basic >= 0 && basic < ItemRequirement::Count) {
            const float perLevel = gGameData->balancePerLevel[basic];
            const float base = gGameData->balanceBase[basic];
            values.armor = ceilToInt32((perLevel * level + base) * gGameData->balanceArmorPiecePercent[type]);
        }
    } else {
        values.armor = floorToInt32(level * r.getFloat("ArmorPerLevel") + r.getFloat("ArmorBase"));
    }
    values.defense = floorToInt32(level * r.getFloat("DefensePerLevel") + r.getFloat("DefenseBase"));
    values.speed = r.getFloat("Speed");
    values.minDamage =
        floorToInt32((level * r.getFloat("MinDamagePerLevel") + r.getFloat("MinDamageBase")) * values.speed);
    values.maxDamage =
        floorToInt32((level * r.getFloat("MaxDamagePerLevel") + r.getFloat("MaxDamageBase")) * values.speed);
    return values;
}

void ItemBase::computeDurability(const DatabaseEntry* entry) {
    const EntryReader r(entry);
    maxDurability =
        floorToInt32(float(r.getInt("DurabilityBase")) + r.getFloat("DurabilityPerLevel") * float(itemLevel));
    damageChanceOnHit = r.getFloat("DamageChanceOnHit") / 100.0f;
    damageChanceOnHardMiss = r.getFloat("DamageChanceOnHardMiss") / 100.0f;
    damageChanceWhenHit = r.getFloat("DamageChanceWhenHit") / 100.0f;
    damageChanceWhenSpecialHit = r.getFloat("DamageChanceWhenSpecialHit") / 100.0f;
}

int32_t ItemBase::randomizeBySpread(int32_t value) const {
    if (value <= 0) return 0;
    const float v = float(value);
    const float spread = v * randomHalfSpread;
    int64_t low = floorToInt32(v - spread);
    if (low < 1) low = 1;
    const int64_t high = ceilToInt32(v + spread);
    const int64_t n = high - low + 1;
    int64_t r = truncToInt32(double(drawGeneral()) * double(n));
    if (r == n) r = n - 1;
    return saturateToInt32(double(low + r));
}

void ItemBase::finishSetup() {
    if (!entry_) gPlatformSystem->fatalError("Bad item, erroring out now to prevent character corruption later!");
    baseArmor = randomizeBySpread(baseArmor);
    baseDefense = randomizeBySpread(baseDefense);
    minDamage[DamageType::Physical] = randomizeBySpread(minDamage[DamageType::Physical]);
    maxDamage[DamageType::Physical] = randomizeBySpread(maxDamage[DamageType::Physical]);
    maxDurability = randomizeBySpread(maxDurability);
    const int32_t most = truncToInt32((1.0f + durabilityMult) * float(maxDurability));
    durability = gGameData ? gGameData->rollInitialDurability(most) : most;
    if (ego) egoLevelRequirement = itemLevel;
}

DatabaseEntry* ItemBase::getBaseEntry() const { return baseEntryOfRarity(entry_, rarity); }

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

bool ItemBase::isSpecialRarity(int32_t rarity) {
    return rarity == ItemRarity::Set || rarity == ItemRarity::Unique || rarity == ItemRarity::Artifact ||
           rarity == ItemRarity::Legendary;
}

int32_t ItemBase::itemTimerFromName(std::string_view name) { return gItemTimerTable.indexOf(name); }
