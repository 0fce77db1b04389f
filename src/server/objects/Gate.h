#pragma once
// A gate that carries players about the world: a level's own gate, one end
// of a linked pair, a town gate. Travel arrives with the world objects'
// use; the Game places gates and pairs them already.
#include "server/Entity.h"

namespace GateKind {
constexpr int32_t Level = 0;
constexpr int32_t Raid = 1;
constexpr int32_t Pair = 2;
constexpr int32_t SecretPair = 3;
constexpr int32_t Town = 4;
}  // namespace GateKind

class Gate : public Entity {
public:
    int32_t getEntityType() const override { return EntityTypeCode::Gate; }
    // Gates stand for the whole world; a purge never takes them.
    bool canBePurged() const override { return false; }

    // ---- Fields' accessors ----
    int32_t gateKind() const { return gateKind_; }
    void setGateKind(int32_t kind) { gateKind_ = kind; }
    Gate* partner() const { return partner_.get(); }
    void setPartner(Gate* partner) { partner_ = partner; }

private:
    int32_t gateKind_ = GateKind::Level;
    // The other end of a pair.
    SafePointer<Gate> partner_;
};
