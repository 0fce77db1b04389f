// The inventory record, one writer and one reader for saves and messages:
//
//   group count      int 32, always 36
//   per group        slot count (int 32), then its entries: every slot in
//                    the save form, exactly 30 in the network form (slots
//                    past the group's size empty, slots past 30 not sent)
//   per entry        present: an int in byte mode, one raw bit in bit mode,
//                    an optional nested record against the game's baseline
//                    item when the stream codes fields; then the item record
//
// The network form updates items already in their slots; the save form
// replaces them.
#include "engine/core/Print.h"
#include "engine/core/SizeChecks.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "shared/EntityBase.h"
#include "shared/GameBase.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"

namespace {
FieldRecord* deltaRecord(const BitStream& stream) { return stream.isRecordingActive() ? stream.record() : nullptr; }

const FieldRecord* baselineItem(const InventoryBase& inventory) {
    const GameBase* game = inventory.getGame();
    return game ? game->getBaseline(GameBase::kBaselineItem) : nullptr;
}

// The fewest bits an entry takes outside delta mode.
int64_t minimumEntryBits(const BitStream& stream) { return stream.isBitPacked() ? 1 : 32; }

// Reads an item record into a new item; a record of no known entry is
// reported. Null when nothing usable came; false when the stream failed.
bool readNewItem(InventoryBase& inventory, BitStream& stream, bool saveFile, int32_t version, ItemBase*& out) {
    out = nullptr;
    ItemBase* item = inventory.createItem();
    const ItemReadResult result = item->read(stream, saveFile, version);
    if (result.status == ItemReadStatus::NoEntry) reportUnknownItemEntry(result.unknownEntry);
    if (result.status == ItemReadStatus::StreamFailed) stream.markFailed();
    if (result.status == ItemReadStatus::Read && item->getEntry())
        out = item;
    else
        delete item;
    return !stream.hasFailed();
}
}  // namespace

void InventoryBase::write(BitStream& stream, bool saveFile, int32_t saveVersion) const {
    stream.writeInt(32, kGroupCount);
    for (int32_t group = 0; group < kGroupCount; ++group) writeGroup(group, stream, saveFile, saveVersion);
}

void InventoryBase::writeGroup(int32_t group, BitStream& stream, bool saveFile, int32_t saveVersion) const {
    const InventorySlotGroup* g = getGroup(group);
    const int32_t slotCount = g ? g->slotCount : 0;
    stream.writeInt(32, slotCount);
    const int32_t entries = saveFile ? slotCount : kNetworkSlots;
    FieldRecord* record = deltaRecord(stream);
    if (record) {
        // Runs of empty slots are logged at once: most groups are empty.
        const FieldRecord* baseline = baselineItem(*this);
        int32_t empty = 0;
        for (int32_t slot = 0; slot < entries; ++slot) {
            const ItemBase* item = g && slot < slotCount ? g->itemAt(slot) : nullptr;
            if (!item) {
                ++empty;
                continue;
            }
            record->logAbsentRecords(empty);
            empty = 0;
            record->beginOptionalRecord(true, baseline);
            item->write(stream, saveFile, saveVersion);
            record->endNested();
        }
        record->logAbsentRecords(empty);
        return;
    }
    for (int32_t slot = 0; slot < entries; ++slot) {
        const ItemBase* item = g && slot < slotCount ? g->itemAt(slot) : nullptr;
        if (stream.isBitPacked())
            stream.writeBits(item ? 1u : 0u, 1);
        else
            stream.writeInt(32, item ? 1 : 0);
        if (item) item->write(stream, saveFile, saveVersion);
    }
}

bool InventoryBase::read(BitStream& stream, bool includeLinked, bool saveFile, int32_t version) {
    const int32_t count = stream.readInt(32);
    if (stream.hasFailed() || count < 0 || count > kMaxRecordGroups) {
        stream.markFailed();
        return false;
    }
    // Groups past the 36 are read to their end; their items are dropped.
    for (int32_t group = 0; group < count; ++group)
        if (!readGroup(stream, includeLinked, saveFile, version, group)) return false;
    return !stream.hasFailed();
}

bool InventoryBase::readGroup(BitStream& stream, bool includeLinked, bool saveFile, int32_t version, int32_t group) {
    const int32_t n = stream.readInt(32);
    if (stream.hasFailed() || n < 0 || n > kMaxRecordSlots) {
        stream.markFailed();
        return false;
    }
    const int32_t entries = saveFile ? n : kNetworkSlots;
    if (!deltaRecord(stream) && !countFits(entries, minimumEntryBits(stream), stream.remainingBits())) {
        stream.markFailed();
        return false;
    }
    // A linked group's slots belong to another store: the record does not
    // size them either.
    const InventorySlotGroup* g = getGroup(group);
    if (g && (!g->linked || includeLinked)) setGroupSize(group, n);
    for (int32_t slot = 0; slot < entries; ++slot)
        if (!readEntry(stream, includeLinked, saveFile, version, group, slot)) return false;
    return true;
}

bool InventoryBase::readEntry(BitStream& stream, bool includeLinked, bool saveFile, int32_t version, int32_t group,
                              int32_t slot) {
    FieldRecord* record = deltaRecord(stream);
    bool present;
    if (record)
        present = record->readOptionalRecord(baselineItem(*this));
    else if (stream.isBitPacked())
        present = stream.readBits(1) != 0;
    else
        present = stream.readInt(32) != 0;
    if (stream.hasFailed()) return false;

    InventorySlotGroup* g = getGroup(group);
    // A linked group's slots stay untouched, and so do entries past the
    // group's size (a bag smaller than the writer's, an extra group); their
    // item records are still read, so that the stream stays in step.
    const bool skip = !g || (g->linked && !includeLinked) || slot >= g->slotCount;
    bool ok = true;
    if (present && skip) {
        ItemBase* scratch = nullptr;
        ok = readNewItem(*this, stream, saveFile, version, scratch);
        delete scratch;
    } else if (present) {
        ItemBase* existing = g->itemAt(slot);
        if (existing && !saveFile) {
            const ItemReadResult result = existing->read(stream, saveFile, version);
            if (result.status == ItemReadStatus::StreamFailed) stream.markFailed();
            if (result.status == ItemReadStatus::NoEntry) {
                // Left without an entry: it leaves its slot, and the owner hears of it.
                reportUnknownItemEntry(result.unknownEntry);
                clearSlot(slot, group);
                delete existing;
            }
            ok = !stream.hasFailed();
        } else {
            if (existing) g->deleteItem(slot);
            ok = replaceItemFromStream(group, slot, stream, saveFile, version);
        }
    } else if (!skip) {
        g->deleteItem(slot);
    }
    if (record) record->endNested();
    return ok && !stream.hasFailed();
}

bool InventoryBase::replaceItemFromStream(int32_t group, int32_t slot, BitStream& stream, bool saveFile,
                                          int32_t version) {
    ItemBase* item = nullptr;
    if (!readNewItem(*this, stream, saveFile, version, item)) return false;
    if (!item) return true;
    InventorySlotGroup* g = getGroup(group);
    if (!g || slot < 0 || slot >= g->slotCount) {
        // No slot to take it: dropped rather than left without an owner.
        delete item;
        return true;
    }
    g->deleteItem(slot);
    putItem(group, slot, item);
    return true;
}
