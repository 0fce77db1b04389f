/*
 * Writes a recruit as one record and reads it back in the same order: entry, stats, inventory,
 * status effects, name index, skills. The fields follow one another directly, so the writing and
 * the reading side must change together. Status effects and skills are turned into names on the
 * way out and looked up again on the way in, so those lists do not depend on how the database is
 * numbered.
 */
#include "shared/RecruitBase.h"

#include <string>

#include "engine/core/SizeChecks.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "gamedata/DataRefs.h"
#include "shared/EntityBase.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"

namespace {
// What a record's inventory is read into when the recruit has none: it keeps
// the stream in step and drops the items.
class ScratchItem : public ItemBase {
public:
    GameBase* getGame() const override { return nullptr; }
};

class ScratchInventory : public InventoryBase {
public:
    void setOwner(EntityBase*) override {}
    EntityBase* getOwner() const override { return nullptr; }
    ItemBase* createItem() override { return new ScratchItem(); }
    GameBase* getGame() const override { return nullptr; }
};

std::string entryName(DatabaseIndex index) {
    const DatabaseEntry* entry = gDatabase && index != kNoDatabaseIndex ? gDatabase->getEntry(index) : nullptr;
    return entry ? entry->name : std::string();
}

// An empty name, or one the database does not find, becomes kNoDatabaseIndex.
DatabaseIndex indexOfName(const std::string& name) {
    const DatabaseEntry* entry = gDatabase && !name.empty() ? gDatabase->findEntry(name) : nullptr;
    return entry ? entry->index : kNoDatabaseIndex;
}

void writeList(BitStream& stream, const std::vector<DatabaseIndex>& list) {
    stream.writeInt(32, int32_t(list.size()));
    // An index without an entry goes out as an empty name, so the count written before it still
    // holds.
    for (DatabaseIndex index : list) stream.writeString(entryName(index));
}

// A count, then that many names; every name takes at least its closing byte.
bool readList(BitStream& stream, std::vector<DatabaseIndex>& list) {
    const int32_t count = stream.readInt(32);
    // The count is tested before any memory is reserved for it: 100 names need at least 800 bits
    // still in the stream.
    if (stream.hasFailed() || count < 0 || count > RecruitBase::kMaxListCount ||
        !countFits(count, 8, stream.remainingBits())) {
        stream.markFailed();
        return false;
    }
    // Filled apart, so list keeps its old content if the stream breaks off. Names not found stay
    // in as kNoDatabaseIndex, which keeps the other positions unchanged.
    std::vector<DatabaseIndex> read;
    read.reserve(size_t(count));
    for (int32_t i = 0; i < count && !stream.hasFailed(); ++i) read.push_back(indexOfName(stream.readString()));
    if (stream.hasFailed()) return false;
    list = std::move(read);
    return true;
}
}  // namespace

RecruitBase::RecruitBase() : stats(kStatCount) {}

RecruitBase::~RecruitBase() = default;

DatabaseIndex RecruitBase::getSkillEntry(int32_t position) const {
    return position >= 0 && position < int32_t(skills.size()) ? skills[size_t(position)] : kNoDatabaseIndex;
}

void RecruitBase::write(BitStream& stream) const { writeAtVersion(stream, kNewestSaveRecordVersion); }

void RecruitBase::writeAtVersion(BitStream& stream, int32_t version) const {
    writeDataRef(stream, entry, true, version);
    stats.write(stream);
    if (inventory) {
        inventory->write(stream, true, version);
    } else {
        // read() expects an inventory in the record in either case, so a recruit without one
        // writes an empty one.
        const ScratchInventory empty;
        empty.write(stream, true, version);
    }
    writeList(stream, statusEffects);
    stream.writeUInt(32, nameIndex);
    writeList(stream, skills);
}

// A false return can leave the recruit partly changed, as fields read before the break are already
// replaced.
bool RecruitBase::read(int32_t version, BitStream& stream) {
    const DatabaseEntry* readEntry = readDataRef(stream, true, version);
    entry = readEntry ? readEntry->index : kNoDatabaseIndex;
    stats.read(stream);
    if (stream.hasFailed()) return false;
    if (inventory) {
        if (!inventory->read(stream, true, true, version)) return false;
    } else {
        ScratchInventory scratch;
        if (!scratch.read(stream, true, true, version)) return false;
    }
    if (!readList(stream, statusEffects)) return false;
    nameIndex = stream.readUInt(32);
    if (!readList(stream, skills)) return false;
    return !stream.hasFailed();
}
