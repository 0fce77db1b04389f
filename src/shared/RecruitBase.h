#pragma once
// The stored form of one covenant member: a character that joined a
// covenant, kept as a record so that it can be saved and restored apart from
// the live character. The server's recruit fills it from the character and
// adds its own fields after the base record; the client's mirror uses it
// unchanged.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/data/DatabaseIndex.h"
#include "gamedata/StatArray.h"

class BitStream;
class InventoryBase;

class RecruitBase {
public:
    static constexpr int32_t kStatCount = 135;  // CharacterStat
    // Longest status effect or skill list a record may carry.
    static constexpr int32_t kMaxListCount = 4096;

    RecruitBase();
    virtual ~RecruitBase();
    RecruitBase(const RecruitBase&) = delete;
    RecruitBase& operator=(const RecruitBase&) = delete;

    // ---- Virtual operations, in slot order ----
    // The recruit record, always in the save form; entries travel by name.
    virtual void write(BitStream& stream) const;
    // The base record as a save of that version wrote it.
    void writeAtVersion(BitStream& stream, int32_t version) const;
    // False, with the stream failed, for a record that breaks off or carries
    // a count out of bounds: the caller refuses the save or message.
    virtual bool read(int32_t version, BitStream& stream);

    int32_t getSkillCount() const { return int32_t(skills.size()); }
    // The skill entry at a position; -1 outside the list.
    DatabaseIndex getSkillEntry(int32_t position) const;

    StatArray stats;
    std::unique_ptr<InventoryBase> inventory;
    std::vector<DatabaseIndex> statusEffects;
    std::vector<DatabaseIndex> skills;
    DatabaseIndex entry = kNoDatabaseIndex;
    uint32_t nameIndex = 0;
};
