// The item record: what a save or a message needs to rebuild an item, never
// its derived values. One writer and one reader serve both forms.
//
//   entry                entry reference (DataRefs.h)
//   identified           bool
//   modifier count N     int 32; the delta coder's list header when the stream records
//   N pairs              entry reference, strength float
//   armour, defence      int 32 each: the drawn base values
//   physical min, max    int 32 each
//   stack count          int 32
//   linked monster       entry reference
//   durability, maximum  int 32 each
//   broken               bool
//   ego level            int 32; in saves from version 93 on
//
// The pairs are the modifiers the entry does not apply itself: loading the
// entry brings those back.
#include <cmath>

#include "engine/core/SizeChecks.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/DataRefs.h"
#include "shared/ItemBase.h"

namespace {
DatabaseIndex indexOf(const DatabaseEntry* entry) { return entry ? entry->index : kNoDatabaseIndex; }

// The fewest bits one modifier pair takes: a 1-byte name or a packed int of
// 17 bits, and a packed float of 17 bits; in byte mode at least a 1-byte name
// and a 4-byte float.
int64_t minimumPairBits(const BitStream& stream) { return stream.isBitPacked() ? 25 : 40; }

// A strength outside [0, 1) comes from a damaged or hostile record.
float clampStrength(float strength) {
    if (!(strength >= 0.0f)) return 0.0f;
    if (strength >= 1.0f) return std::nextafter(1.0f, 0.0f);
    return strength;
}
}  // namespace

int32_t ItemBase::recordModifierCount() const {
    int32_t carried = int32_t(modifiers.size()) - entryModifierCount;
    if (carried < 0) carried = 0;
    return carried < kMaxRecordModifiers ? carried : kMaxRecordModifiers;
}

void ItemBase::write(BitStream& stream, bool saveFile, int32_t saveVersion) const {
    writeDataRef(stream, indexOf(entry_), saveFile, saveVersion);
    stream.writeBool(identified || alwaysIdentified);
    const int32_t count = recordModifierCount();
    FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr;
    if (record)
        record->beginRecordList(count);
    else
        stream.writeInt(32, count);
    for (size_t i = modifiers.size() - size_t(count); i < modifiers.size(); ++i) {
        writeDataRef(stream, indexOf(modifiers[i].entry), saveFile, saveVersion);
        stream.writeFloat(modifiers[i].strength);
    }
    // Closes the list: an item inside an inventory's list goes back to it.
    if (record) record->endNested();
    stream.writeInt(32, baseArmor);
    stream.writeInt(32, baseDefense);
    stream.writeInt(32, minDamage[DamageType::Physical]);
    stream.writeInt(32, maxDamage[DamageType::Physical]);
    stream.writeInt(32, stackCount);
    writeDataRef(stream, indexOf(linkedMonster), saveFile, saveVersion);
    stream.writeInt(32, durability);
    stream.writeInt(32, maxDurability);
    stream.writeBool(broken);
    if (!saveFile || saveVersion >= SaveVersion::kWithEgoLevel) stream.writeInt(32, egoLevelRequirement);
}

ItemReadResult ItemBase::read(BitStream& stream, bool saveFile, int32_t saveVersion) {
    ItemReadResult result;
    // Everything is read before the item changes, so that a bad record
    // leaves it as it was.
    DatabaseEntry* entry = readDataRef(stream, saveFile, saveVersion, result.unknownEntry);
    const bool readIdentified = stream.readBool();
    FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr;
    int32_t count = record ? record->readRecordList() : stream.readInt(32);
    bool badCount = count < 0 || count > kMaxRecordModifiers;
    if (!record && !badCount) badCount = !countFits(count, minimumPairBits(stream), stream.remainingBits());
    if (badCount) {
        stream.markFailed();
        count = 0;
    }
    std::vector<ItemModifier> list;
    list.reserve(size_t(count));
    for (int32_t i = 0; i < count && !stream.hasFailed(); ++i) {
        DatabaseEntry* modifier = readDataRef(stream, saveFile, saveVersion);
        list.push_back(ItemModifier{modifier, clampStrength(stream.readFloat())});
    }
    if (record) record->endNested();
    const int32_t armor = stream.readInt(32);
    const int32_t defense = stream.readInt(32);
    const int32_t minPhysical = stream.readInt(32);
    const int32_t maxPhysical = stream.readInt(32);
    const int32_t stack = stream.readInt(32);
    DatabaseEntry* monster = readDataRef(stream, saveFile, saveVersion);
    const int32_t readDurability = stream.readInt(32);
    const int32_t readMaxDurability = stream.readInt(32);
    const bool readBroken = stream.readBool();
    const bool hasEgoLevel = !saveFile || saveVersion >= SaveVersion::kWithEgoLevel;
    const int32_t egoLevel = hasEgoLevel ? stream.readInt(32) : 0;
    if (stream.hasFailed()) {
        result.status = ItemReadStatus::StreamFailed;
        result.unknownEntry.clear();
        return result;
    }

    // A record without a known entry cannot be rebuilt: the item is left
    // without one, for the caller to drop.
    if (!entry) {
        reset();
        setEntry(nullptr);
        result.status = ItemReadStatus::NoEntry;
        return result;
    }
    if (indexOf(entry) != indexOf(entry_) || differsFrom(armor, defense, minPhysical, maxPhysical, list))
        rebuild(entry, list, armor, defense, minPhysical, maxPhysical);
    identified = readIdentified;
    setStackCount(stack);
    // A guard's worth and upkeep follow its monster.
    if (monster != linkedMonster) worth = linkedMonsterBonus = -1;
    linkedArchetype = nullptr;
    linkedMonster = monster;
    if (linkedMonster) linkMonsterArchetype();
    durability = readDurability;
    maxDurability = readMaxDurability;
    // A broken item is worth nothing: its cached worth goes with the change.
    if (broken != readBroken) worth = linkedMonsterBonus = -1;
    broken = readBroken;
    if (egoLevel != 0) egoLevelRequirement = egoLevel;
    return result;
}

bool ItemBase::differsFrom(int32_t armor, int32_t defense, int32_t minPhysical, int32_t maxPhysical,
                           const std::vector<ItemModifier>& list) const {
    if (armor != baseArmor || defense != baseDefense || minPhysical != minDamage[DamageType::Physical] ||
        maxPhysical != maxDamage[DamageType::Physical])
        return true;
    if (list.size() > modifiers.size()) return true;
    // The record carries exactly the modifiers the entry does not apply, so
    // the counts agree for every item that equals it.
    if (int32_t(list.size()) != recordModifierCount()) return true;
    const size_t first = modifiers.size() - list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        const ItemModifier& held = modifiers[first + i];
        if (list[i].entry != held.entry || list[i].strength != held.strength) return true;
    }
    return false;
}

void ItemBase::rebuild(DatabaseEntry* entry, const std::vector<ItemModifier>& list, int32_t armor, int32_t defense,
                       int32_t minPhysical, int32_t maxPhysical) {
    reset();
    if (entry_) setEntry(nullptr);
    setEntry(entry);
    // A modifier the item cannot take (or whose entry is gone) is dropped.
    for (const ItemModifier& pair : list) addMagicModifier(false, pair.entry, pair.strength);
    applyModifiers();
    finishSetup();
    baseArmor = armor;
    baseDefense = defense;
    minDamage[DamageType::Physical] = minPhysical;
    maxDamage[DamageType::Physical] = maxPhysical;
}

void ItemBase::copyTo(const ItemBase& source, ItemBase& target) {
    BitStream scratch;
    source.write(scratch, false);
    scratch.rewind();
    target.read(scratch, false, 0);
}
