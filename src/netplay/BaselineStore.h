#pragma once
// The delta-coding baselines one host keeps for its peer: the last record
// of each object the two have exchanged, keyed by (NetObjectType, object).
// Objects of one per game (the hero's state, the game state, the player list,
// ClientData) use identifier -1; entities their entity number. A lookup of an
// absent key falls back to the type baseline both sides received at join.
#include <array>
#include <cstdint>

#include "netplay/NetProtocol.h"

class FieldRecord;
class GameBase;

class BaselineStore {
public:
    BaselineStore() = default;
    ~BaselineStore() { clear(); }
    BaselineStore(const BaselineStore&) = delete;
    BaselineStore& operator=(const BaselineStore&) = delete;

    // The record under the key, else the game's type baseline, else none.
    const FieldRecord* find(int32_t type, int32_t id, const GameBase* game) const;
    // The record under the key itself; none when absent.
    const FieldRecord* stored(int32_t type, int32_t id) const;
    // Takes the record over; one under the same key goes first. An entity
    // number holds one record whatever its type.
    void store(int32_t type, int32_t id, FieldRecord* record);
    // The record of an entity number, whatever its type; never one of -1.
    // True when there was one.
    bool removeEntity(int32_t id);
    bool hasEntity(int32_t id) const { return isEntityNumber(id) && entities_[size_t(id)].record != nullptr; }
    int32_t entityType(int32_t id) const { return hasEntity(id) ? entities_[size_t(id)].type : -1; }
    void clear();

private:
    struct EntityRecord {
        FieldRecord* record = nullptr;
        int32_t type = -1;
    };
    std::array<FieldRecord*, NetObjectType::Count> objects_{};
    std::array<EntityRecord, kEntityNumbers> entities_{};
};
