#pragma once
// One yes/no flag per dungeon level with a spawn gate, kept for a player:
// whether the player has activated that level's gate, once per difficulty.
// Built from the current world (gWorld); server and client build the same
// list from the same world, so the network carries only the flags.
//
// Level mode: entries name levels of the current world by index, for its
// current difficulty. Sequence mode: entries follow the chain of gate levels
// of every world section, four per level (difficulties 0..3), numbered in
// order, so that the flags carry over to another world of the same sections.
//
// Full record (write/read): count as int 32, then per entry its level index
// (int 32), its difficulty (int 32; not in files before version 14) and its
// flag (bool). Flags only (writeFlags/readFlags): one bool per entry; while
// the stream records for delta coding, as a record list.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/files/SaveVersions.h"

class BitStream;

struct AreaFlagEntry {
    int32_t levelIndex = -1;  // -1 none
    int32_t sequence = -1;    // running number in sequence mode, -1 none
    bool flag = false;
    int32_t variant = 0;  // world difficulty 0..3
};

class AreaFlagList {
public:
    // More entries than any world has (four per level).
    static constexpr int32_t kMaxEntries = 40000;

    explicit AreaFlagList(bool sequenceMode = false) : sequenceMode(sequenceMode) {}
    AreaFlagList(const AreaFlagList&) = delete;
    AreaFlagList& operator=(const AreaFlagList&) = delete;

    // Deletes every entry; the list is not built any more.
    void clear();
    // The entries of the current world, all flags false. A world without
    // gate levels leaves the list unbuilt, so that it is built again later.
    void rebuild();
    AreaFlagEntry* findByLevel(int32_t levelIndex, int32_t variant) const;
    // Sets the entry's flag, appending an entry when there is none.
    void setByLevel(int32_t levelIndex, int32_t variant, bool flag);
    AreaFlagEntry* findBySequence(int32_t sequence, int32_t variant) const;
    void setBySequence(int32_t sequence, int32_t variant, bool flag);
    // Takes the flags of the other list's entries that match one of this
    // list (by sequence when both are in sequence mode, else by level).
    void copyFlagsFrom(const AreaFlagList& other);

    // Files before SaveVersion::kWithAreaFlagVariant hold no difficulty per entry.
    void write(BitStream& stream, int32_t version = SaveVersion::kWithAreaFlagVariant) const;
    // In sequence mode an entry's place in the record is its sequence. A
    // short or hostile record marks the stream failed and leaves the list
    // as it was built; false then.
    bool read(BitStream& stream, int32_t version);
    void writeFlags(BitStream& stream);
    // Flags beyond the list's entries are read and dropped. Fails closed as
    // read does.
    bool readFlags(BitStream& stream);
    void deleteEntries();

    int32_t count() const { return int32_t(entries.size()); }

    std::vector<std::unique_ptr<AreaFlagEntry>> entries;
    bool sequenceMode = false;
    bool built = false;

private:
    void append(int32_t levelIndex, int32_t sequence, bool flag, int32_t variant);
};
