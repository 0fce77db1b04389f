#pragma once
// The half of an item that the server's item and the client's mirror share:
// everything that follows from its database entry of type Item, from the
// magic modifiers applied to it and from the few values that vary per copy
// (durability, stack count, identification, the random spreads), with the
// rules that derive combat values and prices, and the stream record.
//
// Building an item, always in this order: construct, setEntry (which loads
// the entry and applies the entry's own modifiers), addMagicModifier for each
// random modifier, applyModifiers, finishSetup. The record reader rebuilds an
// item the same way.
//
// Magic modifiers are read through per-entry templates while the shared
// models run (ModifierTemplate.h), else key by key; the values are the same.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/SafeClass.h"
#include "engine/files/SaveVersions.h"
#include "gamedata/DataRefs.h"
#include "shared/ItemFields.h"

class BitStream;
class CovenantBase;
class EntityBase;
class GameBase;

// What the tooltip is for. atVendorBuy: the item is on a vendor's offer;
// gamble: the offer is a gamble; repurchase: a buy-back of something sold;
// atVendorSell: the viewer trades with a vendor and may sell or repair;
// describeOnly: a description without click hints (exports, comparisons);
// tomeOnBookshelf: the viewer owns this tome on the bookshelf already;
// noLootHint: stored items are not offered for looting; comparison: part of
// an item comparison; showHints: click hints are wanted.
struct ItemTooltipFlags {
    bool atVendorBuy = false;
    bool gamble = false;
    bool repurchase = false;
    bool atVendorSell = false;
    bool describeOnly = false;
    bool tomeOnBookshelf = false;
    bool noLootHint = false;
    bool comparison = false;
    bool showHints = false;
};

// The type values of an entry at an item's level.
struct ItemTypeValues {
    int32_t armor = 0;
    int32_t defense = 0;
    float speed = 0.0f;     // seconds per attack
    int32_t minDamage = 0;  // physical, per hit
    int32_t maxDamage = 0;
};

// What reading an item record did.
enum class ItemReadStatus : uint8_t {
    Read,          // the item holds the record
    NoEntry,       // the record names no entry this data holds: the item is left without one
    StreamFailed,  // a bad modifier count or a read past the end: the item is unchanged
};

struct ItemReadResult {
    ItemReadStatus status = ItemReadStatus::Read;
    // With NoEntry: the name (or "index N") the record gave; "" when it gave none.
    std::string unknownEntry;
};

class ItemBase : public SafeClass, public ItemFields {
public:
    // At most this many modifier pairs travel in one record.
    static constexpr int32_t kMaxRecordModifiers = 64;

    // No entry, no location, no status effects; then reset.
    ItemBase();
    ~ItemBase() override;
    // Items are copied through their record (copyTo).
    ItemBase(const ItemBase&) = delete;
    ItemBase& operator=(const ItemBase&) = delete;

    // ---- Virtual operations, in slot order after the destructor and the
    // three key readers of SimpleData ----
    // Reads the entry's keys (nothing with none).
    void loadFromDatabase(DatabaseEntry* entry) override;
    // Whether a use action applies to the item where it lies: stored items,
    // unidentified magic items and equipment in bags can be acted on, else
    // the entry's "CanBeUsed" decides.
    virtual bool canBeUsed() const;
    // The game's price factor of the item; 1 here.
    virtual float getValueMultiplier() const;
    // Spreads the base values, draws the durability and sets the ego level
    // requirement. Without an entry it ends the program: only a program
    // error gets there, as records without a known entry never do.
    virtual void finishSetup();
    // The side's game, whose baseline kind 1 is the baseline item.
    virtual GameBase* getGame() const = 0;
    virtual bool isServerSide() const;
    // Sets every computed value back; strings read from the entry, the magic
    // families, the key names and the location stay.
    virtual void reset();

    // ---- Loading (ItemBase.cpp) ----
    void deleteStatusEffects();
    // Armour, defence, speed and physical damage of an entry at the item's
    // level, for the item's types.
    static ItemTypeValues readItemTypeValues(const DatabaseEntry* entry, const ItemBase& item);
    // maxDurability and the four wear chances of an entry at the item's level.
    void computeDurability(const DatabaseEntry* entry);
    // The value spread by randomHalfSpread: at least 1 for a positive value,
    // 0 for the others; one draw of random stream 0 for a positive value.
    int32_t randomizeBySpread(int32_t value) const;
    // The entry, or for Set, Unique, Artifact and Legendary items the entry
    // it derives from.
    DatabaseEntry* getBaseEntry() const;
    // Set and Unique one "Base" step up, Artifact two, Legendary three.
    static DatabaseEntry* baseEntryOfRarity(DatabaseEntry* entry, int32_t rarity);
    static bool isSpecialRarity(int32_t rarity);
    bool isSpecialRarity() const { return isSpecialRarity(rarity); }
    // An ItemTimer of a name; an unknown name is reported and gives None.
    static int32_t itemTimerFromName(std::string_view name);

    // ---- Magic modifiers (ItemModifiers.cpp) ----
    // Whether the item may take the modifier; ignoreRequirements skips the
    // allowed flag, the family and the item type.
    bool canTakeModifier(DatabaseEntry* modifier, bool ignoreRequirements) const;
    // Records the modifier at a strength (negative: drawn); false, and
    // nothing changes, when the item cannot take it.
    bool addMagicModifier(bool ignoreRequirements, DatabaseEntry* modifier, float strength);
    // Adds the effects of every recorded modifier to the item's values; runs
    // once on a freshly loaded item after the modifiers are recorded.
    void applyModifiers();
    void updateRarityFromModifiers();
    bool hasMagicRequirement(int32_t requirement) const;
    // Whether the modifier carries a non-empty key that the item (its own
    // value, or one of its recorded modifiers) already carries.
    bool modifierKeyPresent(const std::string& own, const DatabaseEntry* modifier, std::string_view key) const;
    // "ItemLevel" of the first recorded modifier whose "Base" entry is the
    // family or derives from it; -1 when none.
    int32_t findModifierLevel(const DatabaseEntry* family) const;

    // ---- Values and prices (ItemValues.cpp) ----
    int32_t getArmor() const;
    int32_t getDefense() const;
    // Per DamageType; kAllDamageTypes gives the sum over the six.
    static constexpr int32_t kAllDamageTypes = 7;
    int32_t getMinDamage(int32_t type) const;
    int32_t getMaxDamage(int32_t type) const;
    float getDps() const;
    bool isWeapon() const;
    bool isArmor() const;
    bool isBroken() const;
    bool isBadlyWorn() const;
    // Recomputes worth.
    void computeValue() const;
    // The price of one copy, or of the whole stack.
    int32_t getValue(bool wholeStack) const;
    int32_t getSellPrice() const;
    int32_t getRepairCost() const;
    int32_t getGamblePrice() const;
    int32_t getLinkedMonsterLevel() const;
    void computeLinkedMonsterValue() const;
    void computeLinkedMonsterBonus() const;
    int32_t getLinkedMonsterBonus() const;
    // linkedArchetype from the linked monster's "Archetype".
    void linkMonsterArchetype();
    float getTimeOnGround() const;
    bool isIdentified() const { return identified || alwaysIdentified; }
    // Not identified, not always identified, and with a prefix or suffix.
    bool needsIdentify() const;
    // A new count also makes the price caches stale.
    void setStackCount(int32_t count);

    // ---- The record (ItemRecord.cpp) ----
    // The record in the stream's form: save form names entries, the network
    // form sends their indices; delta-coded when the stream records fields.
    // A save form of an older version leaves out what its reader skips.
    void write(BitStream& stream, bool saveFile, int32_t saveVersion = kNewestSaveRecordVersion) const;
    // Reads a record, keeping the item when it already equals it and
    // rebuilding it otherwise.
    ItemReadResult read(BitStream& stream, bool saveFile, int32_t saveVersion);
    // Whether a record's values differ from the item's.
    bool differsFrom(int32_t armor, int32_t defense, int32_t minPhysical, int32_t maxPhysical,
                     const std::vector<ItemModifier>& list) const;
    // Builds the item anew from a record's entry, modifiers and drawn values.
    void rebuild(DatabaseEntry* entry, const std::vector<ItemModifier>& list, int32_t armor, int32_t defense,
                 int32_t minPhysical, int32_t maxPhysical);
    // Makes target a copy of source through the network form.
    static void copyTo(const ItemBase& source, ItemBase& target);
    static int32_t modifierCount(const std::vector<ItemModifier>& list) { return int32_t(list.size()); }
    // ---- Placement and requirement rules (ItemRules.cpp) ----
    // Whether the item's type fits a slot type.
    bool fitsSlotType(int32_t slotType) const;
    // Whether the entity may put the item into a slot of that type at
    // (group, slot); a non-bag item offered to a bag slot goes into that bag
    // when it has room.
    static bool canEquipInSlot(const EntityBase* entity, int32_t slotType, const ItemBase* item, int32_t group,
                               int32_t slot);
    // Whether the entity can use the item; with allowUnidentified an
    // unidentified magic item counts as usable.
    static bool meetsRequirements(const EntityBase* entity, const ItemBase* item, bool allowUnidentified);
    static bool blockedByCursedChallenge(const EntityBase* entity, const ItemBase* item);
    static bool blockedByPrimaDonnaChallenge(const EntityBase* entity, const ItemBase* item);
    // The effective requirement of Strength .. Spirit (0..4): at least one
    // more than the item itself takes off the attribute.
    int32_t getAttributeRequirement(int32_t attribute) const;
    bool canBeUsedNow() const { return canBeUsedFlag && !useOnPickup; }
    // In Stash, Loot or the shared stash, and not used on pickup.
    bool isInStorage() const;
    // Equipment lying in a bag of the inventory, a stash or the shared stash.
    bool isEquipmentInBag() const;
    // A bag lying in Main, Stash, Loot or the shared stash.
    bool isBagInHolder() const;
    bool isInSharedStashBag() const;
    // Worth more than what the entity wears where the item would go.
    static bool isUpgradeFor(const EntityBase* entity, const ItemBase* item);
    // A key name, compared without regard to case.
    bool hasTag(std::string_view tagName) const;
    bool hasTags() const { return !keyNames.empty(); }
    bool isStackable() const { return maxStack > 1 && stackCount > 1; }
    // The pieces a set bonus effect needs; 0 for an effect of no bonus.
    int32_t getSetBonusCount(const StatusEffectBase* effect) const;

    // ---- Texts players read (ItemTexts.cpp) ----
    // name; decorated: in the colour of its type and rarity, with the prefix,
    // quality and suffix words and the cursed and ego marks.
    std::string getDisplayName(bool decorated) const;
    // The token of the basic type; "" for None, Health, Mana and Faith.
    std::string getBasicTypeName() const;
    // Appends the tooltip as the viewer sees it (its stats, inventory and
    // money; the covenant, which may be null, pays for guards). Nothing
    // without a viewer with stats and an inventory.
    void buildTooltip(const EntityBase* viewer, const CovenantBase* covenant, const ItemTooltipFlags& flags,
                      std::string& text) const;

    // How many modifiers the record carries: those the entry does not apply
    // itself, at most kMaxRecordModifiers.
    int32_t recordModifierCount() const;
};

// The ItemSlotType of a slot: Main slots hold bags, Equipment slots follow
// their EquipedLocation, every other slot is General.
int32_t slotTypeOfSlot(int32_t slot, int32_t group);
// Two 16-bit numbers in one word: high in the upper half.
inline uint32_t packPair16(uint32_t high, uint32_t low) { return ((high & 0xFFFFu) << 16) | (low & 0xFFFFu); }
struct Pair16 {
    uint32_t low = 0;
    uint32_t high = 0;
};
inline Pair16 unpackPair16(uint32_t word) { return {word & 0xFFFFu, word >> 16}; }

// Money to identify one item (the whole stack); 0 for none, or an item that
// needs no identification.
int32_t identifyCost(const ItemBase* item);

// The error of a caller that drops an item whose record named an entry this
// data does not hold.
void reportUnknownItemEntry(const std::string& name);

// Strength of a random modifier: two thirds of the draws lie in [0, 0.5).
float randomModifierStrength();
// An integer spread by 20 % at a strength in [0, 1); never 0 for a value
// that was not.
int32_t randomizeInt20Percent(int32_t value, float strength);
// A positive float spread by 20 % at a strength.
float randomizeFloat20Percent(float value, float strength);
// perLevel x level + base of a key stem: the floats of stem + "PerLevel" and
// stem + "Base", with their defaults when absent.
float readBasePerLevel(const DatabaseEntry* entry, std::string_view stem, int32_t level, float defaultBase = 0.0f,
                       float defaultPerLevel = 0.0f);
