/*
 * Keeps the gate flags as a list whose entries come from the current world and whose flags come
 * from setters, another list or a stream. Copying, reading and the flag-only calls build the list
 * first if it isn't built, so the world should exist before them. The order of the entries
 * matters: the flag-only format matches flags to entries by place alone, and the full record uses
 * the place as the sequence number. Both readers decode everything before they change a flag.
 */
#include "worldgen/AreaFlagList.h"

#include <algorithm>

#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldSection.h"

namespace {
// The fewest bits an entry of the full record takes.
int64_t entryBits(const BitStream& stream, bool withVariant) {
    // Has to stay a lower bound, since read turns away a count that doesn't fit the remaining
    // bits. Packed with a difficulty it is 35, so 350 bits left admit at most 10 entries.
    if (stream.isBitPacked()) return withVariant ? 17 + 17 + 1 : 17 + 1;
    return withVariant ? 96 : 64;
}
}  // namespace

void AreaFlagList::append(int32_t levelIndex, int32_t sequence, bool flag, int32_t variant) {
    // Each entry is its own allocation, so pointers handed out by the find methods survive growth
    // of the vector. They end with clear, rebuild or deleteEntries.
    auto entry = std::make_unique<AreaFlagEntry>();
    entry->levelIndex = levelIndex;
    entry->sequence = sequence;
    entry->flag = flag;
    entry->variant = variant;
    entries.push_back(std::move(entry));
}

void AreaFlagList::clear() {
    deleteEntries();
    built = false;
}

// Unlike clear, this leaves built as it is, so a built list emptied this way isn't filled again by
// the next read.
void AreaFlagList::deleteEntries() { entries.clear(); }

void AreaFlagList::rebuild() {
    clear();
    const World* world = gWorld;
    if (!world) return;
    if (!sequenceMode) {
        // Level mode makes entries for the current difficulty only.
        const int32_t variant = world->difficulty;
        for (int32_t i = 0; i < world->levelCount; ++i) {
            const Level* level = world->getLevel(i);
            if (level && level->hasSpawnGate) append(i, -1, false, variant);
        }
    } else {
        // Runs on across sections: if the first has two gate levels they take 0 to 7, and the next
        // section starts at 8.
        int32_t sequence = 0;
        for (const std::unique_ptr<WorldSection>& section : world->sections) {
            AreaDefinition* area = section->startArea       ? section->startArea.get()
                                   : section->areas.empty() ? nullptr
                                                            : section->areas.front().get();
            // Each step climbs at least one row, so the walk ends; the bound
            // keeps a broken grid from looping.
            for (int32_t steps = 0; area && area->section == section.get() && steps <= world->levelCount; ++steps) {
                const Level* gate = area->findSpawnGateLevel();
                // An area without a gate level ends its section's chain, even if areas further up
                // have one.
                if (!gate) break;
                // Sequence and variant stay in step, as sequence 5 is the second gate level at
                // variant 1. A search for a built entry must give the matching pair.
                for (int32_t variant = 0; variant < 4; ++variant) append(gate->index, sequence++, false, variant);
                // The area above the gate level's; an area two rows high
                // would otherwise lead back to itself for ever.
                const Level* next = gate;
                do {
                    next = world->getLevel(next->neighbours[1]);
                } while (next && next->area == area);
                area = next ? next->area : nullptr;
            }
        }
    }
    if (!entries.empty()) built = true;
}

AreaFlagEntry* AreaFlagList::findByLevel(int32_t levelIndex, int32_t variant) const {
    for (const std::unique_ptr<AreaFlagEntry>& entry : entries)
        if (entry->levelIndex == levelIndex && entry->variant == variant) return entry.get();
    return nullptr;
}

void AreaFlagList::setByLevel(int32_t levelIndex, int32_t variant, bool flag) {
    if (AreaFlagEntry* entry = findByLevel(levelIndex, variant))
        entry->flag = flag;
    else
        append(levelIndex, -1, flag, variant);
}

AreaFlagEntry* AreaFlagList::findBySequence(int32_t sequence, int32_t variant) const {
    for (const std::unique_ptr<AreaFlagEntry>& entry : entries)
        if (entry->sequence == sequence && entry->variant == variant) return entry.get();
    return nullptr;
}

void AreaFlagList::setBySequence(int32_t sequence, int32_t variant, bool flag) {
    if (AreaFlagEntry* entry = findBySequence(sequence, variant))
        entry->flag = flag;
    else
        append(-1, sequence, flag, variant);
}

void AreaFlagList::copyFlagsFrom(const AreaFlagList& other) {
    if (!built) rebuild();
    const bool bySequence = sequenceMode && other.sequenceMode;
    for (const std::unique_ptr<AreaFlagEntry>& entry : other.entries) {
        AreaFlagEntry* mine = bySequence ? findBySequence(entry->sequence, entry->variant)
                                         : findByLevel(entry->levelIndex, entry->variant);
        // Entries without a partner are skipped, not appended, and flags of this list that nothing
        // matches keep their value.
        if (mine) mine->flag = entry->flag;
    }
}

void AreaFlagList::write(BitStream& stream, int32_t version) const {
    stream.writeInt(32, count());
    for (const std::unique_ptr<AreaFlagEntry>& entry : entries) {
        // The sequence number is not written; the order of the entries stands for it.
        stream.writeInt(32, entry->levelIndex);
        if (version >= SaveVersion::kWithAreaFlagVariant) stream.writeInt(32, entry->variant);
        stream.writeBool(entry->flag);
    }
}

bool AreaFlagList::read(BitStream& stream, int32_t version) {
    if (!built) rebuild();
    const bool withVariant = version >= SaveVersion::kWithAreaFlagVariant;
    const int32_t total = stream.readInt(32);
    // A record being replayed from a baseline bounds itself; a plain stream
    // must hold every entry it announces.
    const bool fits = total >= 0 && total <= kMaxEntries &&
                      (stream.isRecordingActive() || total <= stream.remainingBits() / entryBits(stream, withVariant));
    // Checked before the records are allocated, so a bad count can't ask for a huge block.
    if (stream.hasFailed() || !fits) {
        stream.markFailed();
        return false;
    }
    // The entries are decoded aside because the stream can still fail halfway, when the list must
    // not be half updated.
    std::vector<AreaFlagEntry> records(static_cast<size_t>(total));
    for (AreaFlagEntry& entry : records) {
        entry.levelIndex = stream.readInt(32);
        // Records without a difficulty count as difficulty 0.
        entry.variant = withVariant ? stream.readInt(32) : 0;
        entry.flag = stream.readBool();
    }
    if (stream.hasFailed()) return false;
    for (int32_t i = 0; i < total; ++i) {
        const AreaFlagEntry& entry = records[size_t(i)];
        // Sequence mode ignores the stored level index, which belongs to the world the record was
        // written in.
        if (sequenceMode)
            setBySequence(i, entry.variant, entry.flag);
        else
            setByLevel(entry.levelIndex, entry.variant, entry.flag);
    }
    return true;
}

void AreaFlagList::writeFlags(BitStream& stream) {
    if (!built) rebuild();
    const bool delta = stream.isRecordingActive();
    if (delta) stream.record()->beginRecordList(count());
    for (const std::unique_ptr<AreaFlagEntry>& entry : entries) stream.writeBool(entry->flag);
    if (delta) stream.record()->endNested();
}

bool AreaFlagList::readFlags(BitStream& stream) {
    if (!built) rebuild();
    const bool delta = stream.isRecordingActive();
    // The record list's count is bounded by what the stream can hold.
    const int32_t total = delta ? stream.record()->readRecordList() : count();
    std::vector<bool> flags;
    flags.reserve(size_t(std::min(total, count())));
    // Surplus flags are still read so that the stream stands at the right place for what follows.
    // With 6 sent and 4 entries, 6 are read and 4 kept.
    for (int32_t i = 0; i < total && !stream.hasFailed(); ++i) {
        const bool flag = stream.readBool();
        if (i < count()) flags.push_back(flag);
    }
    // Closes the record list before the failure check, so the nesting is ended on a failed read
    // too.
    if (delta) stream.record()->endNested();
    if (stream.hasFailed()) return false;
    // With fewer flags than entries, the remaining entries keep theirs.
    for (size_t i = 0; i < flags.size(); ++i) entries[i]->flag = flags[i];
    return true;
}
