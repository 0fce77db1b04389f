/*
 * Reads a recruit from the covenant update and writes it back for the Connect message. Both
 * directions go field by field in a fixed order, so a change to one needs the same change in the
 * other, and in whatever stands at the far end of the stream. After a read the shown name is
 * refreshed from the recruit's entity, with a stamp telling whether the stored name is still
 * current.
 */
#include "client/RecruitClient.h"

#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/InventoryClient.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"

namespace {
// A count and that many integers; the count bounded by the list limit and
// the bits left.
bool readIndexList(BitStream& s, std::vector<DatabaseIndex>& out) {
    const int32_t count = s.readInt(32);
    // The fewest bits one integer can take: 2 when packed, 32 when not. With 10 packed bits left a
    // count of 6 needs 12 and is refused before any memory is set aside for it.
    const int64_t each = s.isBitPacked() ? 2 : 32;
    if (s.hasFailed() || count < 0 || count > RecruitBase::kMaxListCount || count * each > s.remainingBits()) {
        s.markFailed();
        return false;
    }
    // Filled apart from the caller's list, which keeps its old content when the stream breaks off.
    std::vector<DatabaseIndex> read(size_t(count), kNoDatabaseIndex);
    for (DatabaseIndex& i : read) i = DatabaseIndex(s.readInt(32));
    if (s.hasFailed()) return false;
    out = std::move(read);
    return true;
}
void writeIndexList(BitStream& s, const std::vector<DatabaseIndex>& list) {
    s.writeUInt(32, uint32_t(list.size()));
    for (DatabaseIndex i : list) s.writeInt(32, int32_t(i));
}
}  // namespace

// readUpdate and writeForConnect use the inventory without a null check, so it has to exist from
// the start.
RecruitClient::RecruitClient() { inventory = std::make_unique<InventoryClient>(); }

// Fields are stored as they arrive: after a false return the earlier ones are already new and the
// later ones still old.
bool RecruitClient::readUpdate(BitStream& s) {
    entry = DatabaseIndex(s.readInt(32));
    stats.readValues(s);
    if (s.hasFailed() || !inventory->read(s, false, false, kSaveFileVersion)) {
        s.markFailed();
        return false;
    }
    entityNumber = s.readInt(32);
    if (!readIndexList(s, statusEffects)) return false;
    nameIndex = s.readUInt(32);
    if (!readIndexList(s, skills)) return false;
    const EntityClient* mirror = gGameClient ? gGameClient->getEntity(entityNumber) : nullptr;
    // Out of the world the last name stays.
    if (mirror && (name.empty() || nameStampOf(*mirror) != nameStamp)) {
        name = nameOf(*mirror);
        nameStamp = nameStampOf(*mirror);
    }
    return !s.hasFailed();
}

// The same order as readUpdate, but without the entity number, which comes between the inventory
// and the status effects there.
void RecruitClient::writeForConnect(BitStream& s) const {
    s.writeInt(32, int32_t(entry));
    stats.writeValues(s);
    inventory->write(s, false);
    writeIndexList(s, statusEffects);
    s.writeUInt(32, nameIndex);
    writeIndexList(s, skills);
}

// A shared name wins over the definition's own one. With neither, the result is empty, and
// readUpdate then asks again at the next update.
std::string RecruitClient::nameOf(const EntityClient& entity) {
    if (entity.nameHandle >= 0 && gClientSystem) {
        std::string shared = gClientSystem->getSharedHandleName(entity.nameHandle);
        if (!shared.empty()) return shared;
    }
    const DatabaseEntry* definition =
        gDatabase && entity.definition >= 0 ? gDatabase->getEntry(entity.definition) : nullptr;
    return definition ? std::string(definition->getString("Name")) : std::string();
}

int32_t RecruitClient::nameStampOf(const EntityClient& entity) {
    // Mixed through one generator step, so that neither half hides the other.
    return int32_t(RandomSystem::stepValue(uint32_t(entity.appearanceSeed)) ^ uint32_t(entity.definition));
}
