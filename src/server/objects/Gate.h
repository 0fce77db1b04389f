#pragma once
// A gate that carries players about the world: a level's own gate, one end
// of a linked pair, a town gate, a way down the dungeon, a named gate and its
// targets. The Game places gates and pairs them; using one travels.
#include <cstdint>
#include <string>

#include "server/Entity.h"

class DatabaseEntry;
class Player;

namespace GateKind {
constexpr int32_t Level = 0;
constexpr int32_t Raid = 1;
constexpr int32_t Pair = 2;
constexpr int32_t SecretPair = 3;
constexpr int32_t Town = 4;
constexpr int32_t Down = 5;
constexpr int32_t Named = 6;
constexpr int32_t NamedTarget = 7;
constexpr int32_t LevelOffset = 8;
}  // namespace GateKind

class Gate : public Entity {
public:
    // The rings searched for a free spot beside a gate's destination.
    static constexpr int32_t kArrivalRings = 4;
    static constexpr int32_t kArrivalMask = 23;
    static constexpr float kSoundRange = 300.0f;
    static constexpr float kEffectSeconds = 2.0f;

    int32_t getEntityType() const override { return EntityTypeCode::Gate; }
    // Gates stand for the whole world; a purge never takes them.
    bool canBePurged() const override { return false; }
    void loadFromDatabase(DatabaseEntry* entry) override;
    void startUse(Entity* user) override;
    void writeNetworkState(BitStream& stream, Player* receivingPlayer) override;
    // Level gates, quest pairs and town gates are made again with each world.
    bool isSavedWithWorld() const override;
    void save(BitStream& stream) override;
    // False, the gate unchanged, when the stream does not hold the kind.
    bool load(int32_t version, BitStream& stream) override;

    // Carries the user to the destination through the gate, with the gate's
    // sound and effect at the traveller.
    static void teleportUser(const WorldPosition& destination, Gate* gate, Entity* user);
    // The kind-7 gate of that name (any case), one on the gate's own level
    // first, then the nearest; the first found on a tie. Null when none.
    static Gate* findNamedTarget(const Gate* gate, const std::string& name);
    // A free spot for the player within four rings of the position, else
    // the position on the placement grid.
    static WorldPosition spotBeside(const WorldPosition& where, Entity* traveller);
    // The covenant's home for a hero who leads one, else the town.
    static WorldPosition playerHome(Player* player);
    // The start of the town (level 0) as a position on area 0.
    static WorldPosition townStart();

    // ---- Fields' accessors ----
    int32_t gateKind() const { return gateKind_; }
    void setGateKind(int32_t kind) { gateKind_ = kind; }
    Gate* partner() const { return partner_.get(); }
    void setPartner(Gate* partner) { partner_ = partner; }
    const std::string& gateName() const { return gateName_; }
    void setGateName(const std::string& name) { gateName_ = name; }
    bool discovered() const { return discovered_; }
    const std::string& soundName() const { return soundName_; }
    const std::string& effectName() const { return effectName_; }
    int32_t levelOffset() const { return levelOffset_; }
    void setLevelOffset(int32_t offset) { levelOffset_ = offset; }
    DatabaseEntry* replacement() const { return replacement_; }

private:
    void travel(Player* player, const WorldPosition& destination);
    void replaceAfterUse();

    int32_t gateKind_ = GateKind::Level;
    std::string gateName_;  // "GateName"
    // The other end of a pair.
    SafePointer<Gate> partner_;
    bool discovered_ = false;
    std::string soundName_;                 // "SoundName"
    std::string effectName_;                // "EffectName"
    int32_t levelOffset_ = 0;               // "TeleportLevelOffset"
    DatabaseEntry* replacement_ = nullptr;  // "ReplaceWhenUsed"; not owned
};
