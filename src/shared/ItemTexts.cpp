// The texts players read of an item: its name, its basic type and the
// tooltip the inventory, vendor and comparison windows and the character
// exports show. Keys, colour and font codes, argument formats and their
// order are what the translation files are written against.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/core/StringUtils.h"
#include "engine/core/WorldGrid.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationTokens.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterAttributes.h"
#include "gamedata/RuleFormulas.h"
#include "shared/CovenantBase.h"
#include "shared/EntityBase.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"
#include "shared/MoneyTexts.h"
#include "shared/StatusEffectBase.h"

namespace {
using Group = InventoryGroupIndex::Value;

// A stretch opened with a ^c constant from this list is closed with kPop, and kFont1 is followed
// by kFont7, the font the tooltip starts in. Keep the pairs whole when editing, or the style runs
// on into later lines.
const char* const kFont1 = "^f001";
const char* const kFont7 = "^f007";
const char* const kPop = "^c145";
const char* const kRed = "^c001";
const char* const kWornRed = "^c005";
const char* const kHint = "^c008";
const char* const kNotWorn = "^c032";

// An empty result leaves the colour unchanged; callers still append kPop after it.
std::string rarityColor(int32_t rarity) {
    if (!gGameData || rarity < 0 || rarity >= ItemRarity::Count) return "";
    return gGameData->itemColorCode[rarity];
}

std::string rarityToken(int32_t rarity) {
    if (rarity < 0 || rarity >= ItemRarity::Count) return "";
    return "$$Rarity" + std::string(kItemRarityNames[rarity]) + "$$";
}

// Turns a signed bonus into a factor that stays positive: 0.25 gives 1.25, while -0.25 gives 1 /
// 1.25 = 0.8, which a tooltip line shows as -20. The divisor is above 1 for every negative input,
// so it cannot reach zero.
float bonusFactor(float m) { return m >= 0.0f ? 1.0f + m : 1.0f / (1.0f - m); }

// Rounds down, so -1.5 becomes -2. Converting a double outside the int32_t range is undefined,
// hence the clamps; the negated comparison also sends NaN to INT32_MIN.
int32_t floorToInt(double value) {
    const double f = std::floor(value);
    if (!(f >= double(INT32_MIN))) return INT32_MIN;
    if (f > double(INT32_MAX)) return INT32_MAX;
    return int32_t(f);
}

// The result indexes the per-difficulty arrays in GameData, so a missing grid or an unknown
// difficulty falls back to 0.
int32_t worldDifficulty() {
    const int32_t d = gWorldGrid ? gWorldGrid->getDifficulty() : 0;
    return d >= 0 && d < WorldDifficultyLevel::Count ? d : 0;
}

// This test and the next depend on ItemRequirement keeping armour and weapons in unbroken runs.
// Shields lie outside what they are used for and are tested by themselves.
bool isArmorType(int32_t basicType) {
    return basicType >= ItemRequirement::ArmorCloth && basicType <= ItemRequirement::ArmorPlate;
}
bool isWeaponType(int32_t basicType) {
    return basicType >= ItemRequirement::WeaponDagger && basicType <= ItemRequirement::WeaponBow;
}

// The newline is part of each string, so a type without a requirement adds no blank line. The line
// is shown whether or not the viewer meets it; buildTooltip decides the colour.
const char* requirementLine(int32_t basicType) {
    switch (basicType) {
        case ItemRequirement::Mana:
            return "\n$$RequiresClassMage$$";
        case ItemRequirement::Faith:
            return "\n$$RequiresClassPriest$$";
        case ItemRequirement::ArmorCloth:
            return "\n$$RequiresArmorSkillCloth$$";
        case ItemRequirement::ArmorLeather:
            return "\n$$RequiresArmorSkillLeather$$";
        case ItemRequirement::ArmorMail:
            return "\n$$RequiresArmorSkillMail$$";
        case ItemRequirement::ArmorPlate:
            return "\n$$RequiresArmorSkillPlate$$";
        case ItemRequirement::WeaponDagger:
            return "\n$$RequiresWeaponSkillDagger$$";
        case ItemRequirement::WeaponAxe:
            return "\n$$RequiresWeaponSkillAxe$$";
        case ItemRequirement::WeaponAxeTwoHanded:
            return "\n$$RequiresWeaponSkillTwoHandedAxe$$";
        case ItemRequirement::WeaponSword:
            return "\n$$RequiresWeaponSkillSword$$";
        case ItemRequirement::WeaponSwordTwoHanded:
            return "\n$$RequiresWeaponSkillTwoHandedSword$$";
        case ItemRequirement::WeaponMace:
            return "\n$$RequiresWeaponSkillMace$$";
        case ItemRequirement::WeaponMaceTwoHanded:
            return "\n$$RequiresWeaponSkillTwoHandedMace$$";
        case ItemRequirement::WeaponStaff:
            return "\n$$RequiresWeaponSkillStaff$$";
        case ItemRequirement::WeaponBow:
            return "\n$$RequiresWeaponSkillBow$$";
        case ItemRequirement::Shield:
            return "\n$$RequiresSkillShield$$";
        case ItemRequirement::Cape:
            return "\n$$RequiresSkillCape$$";
        default:
            return "";
    }
}

// The class that mana and faith items speak of, found by its shown name.
const CharacterClass* classOfBasicType(int32_t basicType) {
    // Null is an ordinary answer, for other basic types as well as for a name that is not found.
    // buildTooltip then uses a general power token instead of the class's own.
    if (!gGameData) return nullptr;
    if (basicType == ItemRequirement::Mana) return gGameData->findCharacterClassByDisplayName("Mage");
    if (basicType == ItemRequirement::Faith) return gGameData->findCharacterClassByDisplayName("Priest");
    return nullptr;
}

// Whether the Equipment group holds an item of exactly that entry.
bool wears(const InventoryBase* inventory, const DatabaseEntry* entry) {
    // The inventory must not be null; buildTooltip has returned by then if it is. Entries are
    // compared by address, and the first match ends the search, so a piece worn twice still counts
    // once.
    const InventorySlotGroup* equipment = inventory->getGroup(Group::Equipment);
    if (!equipment) return false;
    for (int32_t slot = 0; slot < equipment->slotCount; ++slot) {
        const ItemBase* item = equipment->itemAt(slot);
        if (item && item->getEntry() == entry) return true;
    }
    return false;
}
}  // namespace

// Undecorated, this is the bare name without codes. Decorated, a Common axe with both affixes
// reads prefix, name, suffix, while a Normal one has its quality in front; the rarity tests keep
// quality and affixes from appearing together.
std::string ItemBase::getDisplayName(bool decorated) const {
    if (!decorated) return name;
    std::string text;
    if (gGameData) text += gGameData->getItemNameColor(itemType, getEntry(), rarity);
    const bool magic = rarity == ItemRarity::Common || rarity == ItemRarity::Uncommon;
    if (magic && !prefixName.empty()) text += prefixName + " ";
    // The quality is a token to be translated, hence the $$ around it; the affixes are appended as
    // they are.
    if (rarity == ItemRarity::Normal && !qualityName.empty()) text += "$$" + qualityName + "$$ ";
    text += name;
    if (magic && !suffixName.empty()) text += " " + suffixName;
    // The colour ends before the curse and ego marks, so these do not take on the rarity's colour.
    text += kPop;
    if (cursed) text += " $$ItemCursed$$";
    if (ego) text += " $$ItemEgo$$";
    return text;
}

// Types without a name of their own, such as Mana and Faith, give an empty string, and
// buildTooltip then leaves out the type part.
std::string ItemBase::getBasicTypeName() const {
    switch (basicType) {
        case ItemRequirement::ArmorCloth:
            return "$$BasicTypeClothArmor$$";
        case ItemRequirement::ArmorLeather:
            return "$$BasicTypeLeatherArmor$$";
        case ItemRequirement::ArmorMail:
            return "$$BasicTypeMailArmor$$";
        case ItemRequirement::ArmorPlate:
            return "$$BasicTypePlateArmor$$";
        case ItemRequirement::WeaponDagger:
            return "$$BasicTypeDagger$$";
        case ItemRequirement::WeaponAxe:
            return "$$BasicTypeAxe$$";
        case ItemRequirement::WeaponAxeTwoHanded:
            return "$$BasicTypeAxeTwoHanded$$";
        case ItemRequirement::WeaponSword:
            return "$$BasicTypeSword$$";
        case ItemRequirement::WeaponSwordTwoHanded:
            return "$$BasicTypeSwordTwoHanded$$";
        case ItemRequirement::WeaponMace:
            return "$$BasicTypeMace$$";
        case ItemRequirement::WeaponMaceTwoHanded:
            return "$$BasicTypeMaceTwoHanded$$";
        case ItemRequirement::WeaponStaff:
            return "$$BasicTypeStaff$$";
        case ItemRequirement::WeaponBow:
            return "$$BasicTypeBow$$";
        case ItemRequirement::Shield:
            return "$$BasicTypeShield$$";
        case ItemRequirement::Cape:
            return "$$BasicTypeCape$$";
        default:
            return "";
    }
}

// Appends to text in one of three forms: a gamble offer, an unidentified item or a known one. The
// first two return early, so anything that must stay hidden has to be added after them.
void ItemBase::buildTooltip(const EntityBase* viewer, const CovenantBase* covenant, const ItemTooltipFlags& flags,
                            std::string& text) const {
    const StatArray* stats = viewer ? viewer->getStats() : nullptr;
    const InventoryBase* inventory = viewer ? viewer->getInventory() : nullptr;
    // Without stats or an inventory nothing is appended, not even a font code. Later steps use
    // viewer, stats and inventory without testing them again.
    if (!stats || !inventory) return;
    // Reads 0 for an index the viewer's array does not reach, so a short array counts as lacking
    // the stat.
    auto stat = [stats](int32_t i) { return i >= 0 && i < stats->count ? stats->get(i) : 0; };
    const int32_t money = stat(CharacterStat::Money);
    const int32_t viewerLevel = stat(CharacterStat::Level);
    const std::string colorOfRarity = rarityColor(rarity);
    const std::string typeName = getBasicTypeName();
    const bool guard = linkedMonster != nullptr;
    // Marks where this tooltip begins, so the guard branch can discard its own text without
    // touching what the caller had already written.
    const size_t start = text.size();

    text += kFont7;

    // A: a gamble shows only the kind of item and its price.
    if (flags.gamble && flags.atVendorBuy) {
        // The gamble names only baseName, since the item's name, rarity or stats would give away
        // the outcome. When money is short the label turns red while the amount keeps its colour.
        const int32_t price = getGamblePrice();
        text += baseName;
        text += kHint;
        text += "\n$$RightClickToGambleOn$$";
        text += kPop;
        if (money < price) text += kRed;
        text += "\n$$GamblePrice$$: ";
        if (money < price) text += kPop;
        text += formatMoney(price, true);
        return;
    }

    // B: an unidentified magic item keeps its magic to itself.
    if (needsIdentify()) {
        text += colorOfRarity;
        if (rarity == ItemRarity::Normal && !qualityName.empty()) text += "$$" + qualityName + "$$ ";
        // A special item's own name would reveal what it is, so its base name stands in. Other
        // items show their name without affixes.
        text += isSpecialRarity() ? baseName : name;
        text += kPop;
        text += "\n$$Rarity$$: " + colorOfRarity + rarityToken(rarity) + kPop;
        if (!typeName.empty()) text += "    $$Type$$: " + typeName;
        text += kHint;
        // Storage comes first because there a right click loots; identifying is offered only when
        // the tooltip is neither for a stored item nor a mere description. With noLootHint set, a
        // stored item moves on to the other two texts.
        if (isInStorage() && !flags.noLootHint)
            text += "\n$$RightClickToLoot$$";
        else if (flags.describeOnly)
            text += "\n$$Unidentified$$";
        else
            text += "\n$$RightClickToIdentify$$";
        text += kPop;
        return;
    }

    // C: a known item. 1 - 3: name, base name, description.
    text += getDisplayName(true);
    // A special item's name does not tell its kind, so the base name gets a line of its own.
    if (isSpecialRarity()) text += "\n" + colorOfRarity + baseName + kPop;
    if (!description.empty()) text += "\n" + description;

    // 4: a guard item speaks of its monster instead.
    if (guard) {
        // Removes the font code, name and description written since start; the monster's name
        // takes their place.
        text.erase(start);
        const int32_t difficulty = worldDifficulty();
        // One below the linked monster's level. A level of 1 gives 0 and shows only the name, a
        // level of 2 shows the first set of figures.
        const int32_t g = getLinkedMonsterLevel() - 1;
        text += std::string(linkedMonster->getString("Name")) + " $$Guard$$";
        if (g >= 1) {
            appendFormat(text, " ($$LevelAbrev$$ %d)", g);
            text += "\n$$GuardDesc$$";
            // The -1 is a filler only: both lookups below test linkedArchetype again before they
            // use the index.
            const int32_t classIndex = linkedArchetype ? linkedArchetype->classIndex : -1;
            const MonsterAttributes* attributes =
                gGameData && linkedArchetype ? gGameData->getMonsterAttributes(classIndex) : nullptr;
            const CharacterClass* characterClass =
                gGameData && linkedArchetype ? gGameData->getCharacterClass(classIndex) : nullptr;
            if (attributes && characterClass) {
                // The first level has base armour alone and each later one adds a step. With a
                // base of 10 and 2 per level, g = 4 gives 10 + 2 * 3 = 16.
                const float classArmor =
                    g <= 1 ? attributes->baseArmor : attributes->baseArmor + attributes->armorPerLevel * float(g - 1);
                const int32_t dexterity = attributes->getAttribute(1, g);
                const int32_t vitality = attributes->getAttribute(2, g);
                // The four figures are rounded down. Armour, defence and health are scaled by
                // archetype and difficulty; attack has neither factor.
                appendFormat(text, "\n\n$$Armor$$: %d",
                             floorToInt(double(classArmor * linkedArchetype->armorMult * 1.4f *
                                               gGameData->difficultyArmorMult[difficulty])));
                appendFormat(text, "\n$$Attack$$: %d",
                             floorToInt(double(float(characterClass->attackForDexterity(dexterity, 0.0f)) * 1.4f)));
                appendFormat(text, "\n$$Defense$$: %d",
                             floorToInt(double(float(characterClass->defenseForDexterity(dexterity, 0.0f)) *
                                               linkedArchetype->defenseMult * 1.4f *
                                               gGameData->difficultyDefenseMult[difficulty])));
                appendFormat(text, "\n$$MaxHealth$$: %d\n",
                             floorToInt(double(float(characterClass->healthForVitality(vitality, 0.0f)) *
                                               linkedArchetype->healthMult * 6.0f *
                                               gGameData->difficultyHealthMult[difficulty])));
            }
        }
    } else if (!useOnPickup) {
        if (gGameData && gGameData->showItemRarities)
            text += "\n$$Rarity$$: " + colorOfRarity + rarityToken(rarity) + kPop;
        if (!typeName.empty()) text += "    $$BasicType$$: " + typeName;
    }

    // 5 - 7: wear and hands.
    if (maxDurability >= 1) {
        // The maximum shown includes the durability bonus and loses its fraction: 50 with a bonus
        // of 0.25 is 62.5 and reads 62.
        const int32_t m = truncToInt32((1.0f + durabilityMult) * float(maxDurability));
        // Tested before isBadlyWorn, so an item at zero durability reads as broken and not just as
        // worn.
        if (durability < 1) {
            text += kRed;
            appendFormat(text, "\n$$Durability$$ %d / %d ($$ItemBroken$$)", durability, m);
            text += kPop;
        } else if (isBadlyWorn()) {
            text += kWornRed;
            appendFormat(text, "\n$$Durability$$ %d / %d ($$ItemWorn$$)", durability, m);
            text += kPop;
        } else {
            appendFormat(text, "\n$$Durability$$ %d / %d", durability, m);
        }
    }
    // Stands outside the durability block, so it is asked even of items with no maximum
    // durability.
    if (isBroken()) text += guard ? "\n$$ItemDead$$" : "\n$$ItemBroken$$";
    if (itemType == ItemType::HandBoth) text += "\n$$Twohanded$$";

    // 8, 9: damage, armour, defence.
    int32_t low = 0;
    int32_t high = 0;
    // Adds up every damage type, so elemental damage is already part of the total and of the
    // damage per second; its lines further down only break it out.
    for (int32_t t = 0; t < DamageType::Count; ++t) {
        low += getMinDamage(t);
        high += getMaxDamage(t);
    }
    // The two ends are summed separately, so they are put in order before they are shown as a
    // range.
    if (high < low) std::swap(low, high);
    // The bonus shortens the time between attacks: a speed of 2.0 with 0.25 gives 1.5. No speed,
    // or a bonus of 1 or more, leaves nothing above zero, and the test below then skips the block
    // and its division.
    const float attackTime = speed - speed * weaponSpeed;
    if (attackTime > 0.0f && (low >= 1 || high >= 1)) {
        text += "\n" + makeLocToken("XtoYDamage", "%d %d", low, high);
        appendFormat(text, "     $$Speed$$ %.2f", double(attackTime));
        // The average hit over the attack time: 10 to 20 damage at 1.5 gives 30 / 3.0 = 10.0.
        appendFormat(text, "^f001^c061\n%.1f $$DamagePerSecond$$^c145^f002",
                     double(float(low + high) / (2.0f * attackTime)));
    }
    if (getArmor() >= 1) appendFormat(text, "^f001^c061\n%d $$armor$$^c145^f002", getArmor());
    if (getDefense() >= 1) appendFormat(text, "^f001^c061\n%d $$defense$$^c145^f002", getDefense());

    // 10: the marks and what they give this kind of item.
    if (gGameData) {
        // Picks one line by the kind of item and shows a fraction as a signed percentage, so 0.25
        // reads +25. A null key means the mark gives that kind nothing to show.
        auto mark = [&](const char* armorKey, float armorMult, const char* weaponKey, float weaponMult,
                        const char* shieldKey, float shieldMult) {
            text += "\n";
            if (isArmorType(basicType) && armorKey)
                text += makeLocToken(armorKey, "%+.0f", double(armorMult * 100.0f));
            else if (isWeaponType(basicType) && weaponKey)
                text += makeLocToken(weaponKey, "%+.0f", double(weaponMult * 100.0f));
            else if (basicType == ItemRequirement::Shield && shieldKey)
                text += makeLocToken(shieldKey, "%+.0f", double(shieldMult * 100.0f));
        };
        const GameData& gd = *gGameData;
        // This setting is a whole factor, unlike the fractions given to mark, so 1 is taken off
        // first: 1.2 reads +20.
        if (cursed)
            text += "\n" +
                    makeLocToken("ItemCursedBonus", "%+.0f", double((gd.cursedItemRequirementsMult - 1.0f) * 100.0f));
        if (ego)
            mark("ItemEgoBonusArmor", gd.egoArmorMult, "ItemEgoBonusWeapon", gd.egoDamageMult, "ItemEgoBonusShield",
                 gd.egoDefenseMult);
        if (crystal)
            mark("ItemCrystalBonusArmor", gd.crystalArmorMult, "ItemCrystalBonusWeapon", gd.crystalDamageMult, nullptr,
                 0.0f);
        if (obsidian)
            mark("ItemObsidianBonusArmor", gd.obsidianArmorMult, "ItemObsidianBonusWeapon", gd.obsidianDamageMult,
                 nullptr, 0.0f);
    }

    // 11: archetypes hit harder, or spared.
    for (const MonsterArchetypeDefinition* type : enemyTypes)
        if (type)
            text += "\n" + makeLocToken("EgoEnemyFormat", "%+.0f %s",
                                        double((bonusFactor(enemyDamageMult) - 1.0f) * 100.0f),
                                        type->archetypeName.c_str());
    // Goes through bonusFactor like the enemy lines above, so a stored -0.5 reads -33 and not -50.
    // Null entries in the list are skipped.
    for (const MonsterArchetypeDefinition* type : friendTypes)
        if (type)
            text += "\n" + makeLocToken("EgoFriendFormat", "%+.0f %s",
                                        double((bonusFactor(friendDamageMult) - 1.0f) * 100.0f),
                                        type->archetypeName.c_str());

    // 12: what using it restores.
    if (minHealthGain >= 1) text += "\n" + makeLocToken("RegainXtoYHealth", "%d %d", minHealthGain, maxHealthGain);
    // Stored as a fraction: 0.15 reads 15.
    if (healthGainPercent > 0.0f)
        text += "\n" + makeLocToken("RegainXPercentHealth", "%.0f", double(healthGainPercent * 100.0f));
    if (powerGainPercent > 0.0f || minPowerGain >= 1) {
        // Both power lines share this name. The item's basic type decides it, not the viewer's
        // class.
        const CharacterClass* powerClass = classOfBasicType(basicType);
        const std::string power = powerClass ? powerClass->powerName : std::string("$$PowerName$$");
        if (minPowerGain >= 1)
            text += "\n" + makeLocToken("RegainXtoYPower", "%d %d %s", minPowerGain, maxPowerGain, power.c_str());
        if (powerGainPercent > 0.0f)
            text +=
                "\n" + makeLocToken("RegainXPercentPower", "%.0f %s", double(powerGainPercent * 100.0f), power.c_str());
    }

    // 13: steals.
    const struct {
        // The order of this table is the order of the lines. The values are printed as stored,
        // with no scaling to per cent.
        const char* key;
        float value;
    } steals[] = {{"LifeStealPerHitX", lifeStealPerHit},
                  {"LifeStealPerKillX", lifeStealPerKill},
                  {"ManaStealPerHitX", manaStealPerHit},
                  {"ManaStealPerKillX", manaStealPerKill},
                  {"ManaStealPerBlockX", manaStealPerBlock}};
    for (const auto& steal : steals)
        if (steal.value > 0.0f) text += "\n" + makeLocToken(steal.key, "%.1f", double(steal.value));

    // 14 - 16: stats, dynamic stats, covenant factors.
    for (int32_t c = 0; c < kStatCount; ++c) {
        // Losses are shown as well as gains, in their own colour; only zero is left out.
        const int32_t v = statChanges.get(c);
        if (v == 0) continue;
        const std::string n = "$$" + std::string(kCharacterStatNames[c]) + "$$";
        if (v < 0) text += kWornRed;
        // These three stats are whole percentages. HealthRegen below is kept in hundredths, so 150
        // reads +1.5, and the rest are plain numbers.
        if (c == CharacterStat::ExtraMoney || c == CharacterStat::ItemsChance || c == CharacterStat::MagicChance)
            appendFormat(text, "\n%+d%% %s", v, n.c_str());
        else if (c == CharacterStat::HealthRegen)
            appendFormat(text, "\n%+.1f %s", double(float(v) / 100.0f), n.c_str());
        else
            appendFormat(text, "\n%+d %s", v, n.c_str());
        if (v < 0) text += kPop;
    }
    for (int32_t j = 0; j < DynamicStat::Count; ++j) {
        // One stat can give two lines. The chance is already in per cent and printed as it is,
        // while the multiplier is a signed fraction that goes through bonusFactor: 0.5 reads +50,
        // -0.5 reads -33.
        const std::string n = "$$" + std::string(kDynamicStatNames[j]) + "$$";
        if (dynamicStatChanges[j] > 0.0f)
            text += "\n" + makeLocToken("XChanceOfDynamicStat", "%.1f%% %s", double(dynamicStatChanges[j]), n.c_str());
        if (dynamicStatMults[j] != 0.0f)
            appendFormat(text, "\n%+.0f%% %s", double((bonusFactor(dynamicStatMults[j]) - 1.0f) * 100.0f), n.c_str());
    }
    // Here 1.0 is neutral and hidden, so 1.1 reads +10.0% and 0.9 reads -10.0%.
    for (int32_t f = 0; f < CovenantMultiplier::Count; ++f)
        if (covenantMults[f] != 1.0f)
            appendFormat(text, "\n%+.1f%% $$%s$$", double((covenantMults[f] - 1.0f) * 100.0f),
                         gCovenantMultiplierTable.nameAt(f).c_str());

    // 17 - 19: bonuses in per cent, elemental damage.
    if (damageMult > 0.0f) appendFormat(text, "\n%+.0f%% $$damage$$", double(damageMult * 100.0f));
    // From the damage bonus above down to durability, only gains are shown; a negative value adds
    // no line.
    if (minDamageMult > 0.0f) appendFormat(text, "\n%+.0f%% $$MinimumDamage$$", double(minDamageMult * 100.0f));
    if (maxDamageMult > 0.0f) appendFormat(text, "\n%+.0f%% $$MaximumDamage$$", double(maxDamageMult * 100.0f));
    // Reads the item's stored arrays, not the getters that feed the total above. One end reaching
    // 1 is enough to show the range.
    for (int32_t t = DamageType::Fire; t <= DamageType::Magic; ++t)
        if (minDamage[t] >= 1 || maxDamage[t] >= 1)
            text +=
                "\n+" + makeLocToken("XtoYDamageType", "%d %d $$%s$$", minDamage[t], maxDamage[t], kDamageTypeNames[t]);
    if (armorMult > 0.0f) appendFormat(text, "\n%+.0f%% $$armor$$", double(armorMult * 100.0f));
    // Explains a figure already given rather than adding to it: weaponSpeed is part of the attack
    // time above, as durabilityMult is part of the maximum durability.
    if (weaponSpeed > 0.0f) appendFormat(text, "\n%+.0f%% $$WeaponSpeed$$", double(weaponSpeed * 100.0f));
    if (durabilityMult > 0.0f) appendFormat(text, "\n%+.0f%% $$durability$$", double(durabilityMult * 100.0f));

    // 20, 21: the use effect and the skills hits set off.
    if (useEffect) {
        text += "\n";
        // The effect is described either with the class behind the basic type or with its
        // per-level effect, never with both.
        if (statusEffectUseLevel)
            useEffect->buildDescription(text, nullptr, 1, viewerLevel, classOfBasicType(basicType));
        else
            useEffect->buildDescription(text, useEffectPerLevel.get(), 1, viewerLevel, nullptr);
    }
    // Both proc chances are fractions, so 0.05 reads 5.0; the skill name goes in as a token to be
    // translated.
    if (!onHitSkill.empty())
        text += "\n" + makeLocToken("OnHitProcText", "$$%s$$ %.1f %d", onHitSkill.c_str(),
                                    double(onHitSkillChance * 100.0f), onHitSkillLevel);
    if (!whenHitSkill.empty())
        text += "\n" + makeLocToken("WhenHitProcText", "$$%s$$ %.1f %d", whenHitSkill.c_str(),
                                    double(whenHitSkillChance * 100.0f), whenHitSkillLevel);

    // 22: the set, its pieces worn and its bonuses.
    if (itemSetEntry) {
        std::vector<std::string> pieces;
        itemSetEntry->getStringList("Item", pieces);
        // Counts every listed piece, including one whose entry cannot be found. Such a piece is
        // neither printed nor counted as worn.
        const int32_t n = int32_t(pieces.size());
        text += kHint;
        appendFormat(text, "\n\n%s $$Set$$", std::string(itemSetEntry->getString("SetName")).c_str());
        text += kPop;
        text += ": ";
        // Counts set pieces the viewer wears, whether or not this item is one of them. The bonuses
        // below are coloured by it, so this loop has to run first.
        int32_t worn = 0;
        for (int32_t i = 0; i < n; ++i) {
            const DatabaseEntry* piece = gDatabase ? gDatabase->findEntry(pieces[size_t(i)]) : nullptr;
            if (!piece) continue;
            const bool isWorn = wears(inventory, piece);
            if (isWorn) ++worn;
            text += isWorn ? kHint : kNotWorn;
            text += std::string(piece->getString("Name"));
            text += kPop;
            if (i != n - 1) text += ", ";
            // Breaks the line after every even index and after the last piece. Five pieces come
            // out as one, then two, then two.
            if (i % 2 == 0 || i == n - 1) text += "\n";
        }
        // The bonuses in the order shown. The full flag picks the wording for a whole set, which
        // names the number of listed pieces instead of the needed count.
        const struct {
            const StatusEffectBase* effect;
            int32_t needed;
            bool full;
        } bonuses[] = {{partialBonusEffect.get(), partialBonusCount, false},
                       {partialBonusEffect2.get(), partialBonusCount2, false},
                       {fullBonusEffect.get(), setItemCount, true}};
        for (const auto& bonus : bonuses) {
            if (!bonus.effect) continue;
            // The colour stays open through the description, so a whole bonus looks either reached
            // or out of reach.
            text += worn < bonus.needed ? kNotWorn : kHint;
            text += "\n" + (bonus.full ? makeLocToken("WithAllXItems", "%d", n)
                                       : makeLocToken("WithXItems", "%d", bonus.needed));
            text += ":\n";
            bonus.effect->buildDescription(text, nullptr, 1, viewerLevel, nullptr);
            text += kPop;
        }
    }

    // 23: stacks and reuse.
    if (maxStack >= 2) appendFormat(text, "\n$$MaxStack$$: %d", maxStack);
    if (itemTimerKind != ItemTimer::None)
        appendFormat(text, "\n$$ReuseTime$$: %s", formatSeconds(itemTimerTime, false, 0.05f).c_str());

    // 24: requirements, red where the viewer falls short.
    const int32_t levelNeeded = std::max(levelRequirement, egoLevelRequirement);
    // A required level of 0 or 1 is not worth a line. The higher of the two requirements counts,
    // which agrees with meetsRequirements asking for both.
    if (levelNeeded >= 2) {
        if (viewerLevel < levelNeeded) text += kRed;
        appendFormat(text, "\n$$RequiresLevel$$ %d", levelNeeded);
        if (viewerLevel < levelNeeded) text += kPop;
    }
    for (int32_t i = 0; i < kAttributeCount; ++i) {
        // Uses the same calculation as meetsRequirements, so an item that lowers an attribute
        // shows the raised need here too. A result below 1 is left out.
        const int32_t q = getAttributeRequirement(i);
        if (q < 1) continue;
        const bool below = stat(CharacterStat::Strength + i) < q;
        if (below) text += kRed;
        appendFormat(text, "\n$$Requires$$ %d $$%s$$", q, kCharacterStatNames[CharacterStat::Strength + i]);
        if (below) text += kPop;
    }
    // Shown as the reduction: 0.8 reads 20.0, and a factor above 1 comes out negative.
    if (requirementsMult != 1.0f)
        text += "\n" + makeLocToken("LowerRequirements", "%.1f", double((1.0f - requirementsMult) * 100.0f));
    // The same question meetsRequirements asks, so a red line here matches a refusal to equip.
    const bool lacking = !viewer->hasItemRequirement(basicType);
    if (lacking) text += kRed;
    text += requirementLine(basicType);
    if (lacking) text += kPop;
    // Challenge lines appear only when they block this viewer, so they are red without a further
    // test.
    if (blockedByCursedChallenge(viewer, this)) text += std::string(kRed) + "\n$$RequiresCurse$$" + kPop;
    if (blockedByPrimaDonnaChallenge(viewer, this)) text += std::string(kRed) + "\n$$CantUsePrimaDonna$$" + kPop;
    // A tome that already stands on the bookshelf needs no such line. Elsewhere the caller's flag
    // says whether the viewer's shelf has it.
    if (itemType == ItemType::Tome && group != Group::Bookshelf)
        text +=
            flags.tomeOnBookshelf ? "\n$$AlreadyHaveThisTomeOnOurBookshelf$$" : "\n$$DontHaveThisTomeOnOurBookshelf$$";

    // 25: what a click does.
    if (flags.showHints) {
        text += kHint;
        if (!flags.describeOnly) {
            if (flags.atVendorBuy) {
                text += "\n\n$$PressSpaceOrRightClickToBuy$$";
            } else {
                // The order of the branches is their precedence. A bag in a storage group passes
                // both of the first two tests, and opening it must win over looting it.
                bool hinted = true;
                if (isBagInHolder())
                    text += "\n\n$$RightClickToOpen$$";
                else if (isInStorage() && !flags.noLootHint)
                    text += "\n\n$$RightClickToLoot$$";
                else if (canBeUsedFlag)
                    text += gGameData && gGameData->eitherButtonToUseItem ? "\n\n$$LeftOrRightClickToUse$$"
                                                                          : "\n\n$$RightClickToUse$$";
                else if (isEquipmentInBag())
                    text += guard ? "\n\n$$PutHouseLayoutScreenSlot$$" : "\n\n$$RightClickToEquip$$";
                else
                    hinted = false;
                // If a click already does something, only the key is offered for reading;
                // otherwise the click is offered as well.
                if (!textFile.empty() && gGameData && gGameData->displayHistory)
                    text += hinted ? "\n\n$$PressKeyToReadHistory$$" : "\n\n$$ClickOrPressKeyToReadHistory$$";
            }
            // A vendor tooltip flagged for both buying and selling counts as buying, here and in
            // showSell below.
            if (flags.atVendorSell && !flags.atVendorBuy) text += "\n\n$$PressKeyOrDropOntoVendorToSell$$";
        }
        text += kPop;
    }

    // 26: prices.
    const bool crystals = guard && buyWithCrystals;
    // Sell, repurchase and retail amounts share this format, so one item never mixes crystals and
    // money among them.
    auto price = [crystals](int32_t amount) {
        return crystals ? formatString("%d $$Crystals$$", amount) : formatMoney(amount, true);
    };
    const bool showSell = flags.describeOnly || flags.comparison || (flags.atVendorSell && !flags.atVendorBuy);
    if (showSell) {
        text += "\n$$SellValue$$: " + price(getSellPrice());
        const int32_t repair = getRepairCost();
        // Repair is shown only when selling at a vendor, and in money even for a guard priced in
        // crystals.
        if (flags.atVendorSell && repair >= 1) text += "\n$$RepairCost$$: " + formatMoney(repair, true);
    }
    // Buying an item back costs what the vendor paid for it.
    if (flags.repurchase) text += "\n$$RepurchasePrice$$: " + price(getSellPrice());
    // The retail price is left out only for a repurchase on which the sell value is not shown
    // either.
    if (showSell || !flags.repurchase) {
        // Multiplied in 64 bits and then clamped: 50,000,000 per level at level 60 is
        // 3,000,000,000, which would overflow 32 bits and is shown as 2,147,483,647.
        const int64_t retail = int64_t(getValue(false)) * (perLevelCost ? int64_t(viewerLevel) : 1);
        const int32_t p = int32_t(std::clamp<int64_t>(retail, INT32_MIN, INT32_MAX));
        bool cannotPay = false;
        // Crystal prices are checked against the covenant's money and ordinary ones against the
        // viewer's. A guard sold for money, or a crystal price with no covenant, is never marked.
        if (flags.atVendorBuy) {
            if (crystals)
                cannotPay = covenant && covenant->stats.get(CovenantStat::Money) < p;
            else if (!guard)
                cannotPay = money < p;
        }
        if (cannotPay) text += kRed;
        text += "\n$$RetailValue$$: ";
        if (cannotPay) text += kPop;
        // The font marks an upgrade on the amount, while red marks the label, so a price can show
        // both at once.
        const bool upgrade = isUpgradeFor(viewer, this);
        if (upgrade) text += kFont1;
        text += price(p);
        if (upgrade) text += kFont7;
    }

    // 27: what a guard bought with crystals costs each tax period.
    if (crystals) {
        // Below 1 there is no upkeep line at all.
        const int32_t upkeep = getLinkedMonsterBonus();
        if (upkeep >= 1) {
            // Compares upkeep with the covenant's income, not with its savings. A missing covenant
            // counts as an income of 0 and so falls short; outside a purchase the line keeps its
            // normal colour.
            const bool short_ = flags.atVendorBuy && (covenant ? covenant->getIncome() : 0) < upkeep;
            if (short_) text += kWornRed;
            text += "\n" + makeLocToken("CrystalCostPerTaxPeriod", "%d", upkeep);
            if (short_) text += kPop;
        }
    }
}
