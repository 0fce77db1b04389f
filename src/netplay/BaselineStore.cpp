/*
 * Owns the field records that deltas are coded against, in one fixed array per object type and
 * another per entity number. A record passed to store is kept or deleted on the spot, and later
 * deleted when it is replaced, removed or cleared. The pointers that find and stored hand out last
 * only until then.
 */
#include "netplay/BaselineStore.h"

#include "engine/net/FieldRecord.h"
#include "shared/GameBase.h"

const FieldRecord* BaselineStore::stored(int32_t type, int32_t id) const {
    if (type < 0 || type >= NetObjectType::Count) return nullptr;
    if (id == -1) return objects_[size_t(type)];
    if (!isEntityNumber(id)) return nullptr;
    const EntityRecord& e = entities_[size_t(id)];
    // An entity number now held by another type counts as absent, so find moves on to the type
    // baseline.
    return e.type == type ? e.record : nullptr;
}

const FieldRecord* BaselineStore::find(int32_t type, int32_t id, const GameBase* game) const {
    if (const FieldRecord* own = stored(type, id)) return own;
    return game && type >= 0 && type < NetObjectType::Count ? game->getBaseline(type) : nullptr;
}

void BaselineStore::store(int32_t type, int32_t id, FieldRecord* record) {
    // A key out of range still uses up the record.
    if (type < 0 || type >= NetObjectType::Count || (id != -1 && !isEntityNumber(id))) {
        deleteFieldRecord(record);
        return;
    }
    if (id == -1) {
        deleteFieldRecord(objects_[size_t(type)]);
        objects_[size_t(type)] = record;
        return;
    }
    EntityRecord& e = entities_[size_t(id)];
    deleteFieldRecord(e.record);
    e.record = record;
    e.type = type;
}

bool BaselineStore::removeEntity(int32_t id) {
    if (!hasEntity(id)) return false;
    EntityRecord& e = entities_[size_t(id)];
    deleteFieldRecord(e.record);
    e = EntityRecord{};
    return true;
}

void BaselineStore::clear() {
    for (FieldRecord*& r : objects_) {
        deleteFieldRecord(r);
        r = nullptr;
    }
    for (EntityRecord& e : entities_) {
        if (e.record) deleteFieldRecord(e.record);
        e = EntityRecord{};
    }
}
