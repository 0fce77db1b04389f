#pragma once
// The client's copy of one server entity, as its records bring it: the
// common state every entity sends and the values its kind adds. Plain values
// for now; the client's world mirror makes it a shared entity that moves,
// turns, animates, draws and answers the interface.
#include <cstdint>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "engine/net/BitStream.h"
#include "engine/resources/Resource.h"

struct EntityClientEffect {
    int32_t definition = -1;
    int32_t strength = 0;  // the float's bits, as sent
    int32_t secondsLeft = 0;
};

class EntityClient {
public:
    // Equipment slots an actor or hero shows, in the order of its record.
    static constexpr int32_t kShownSlots = 10;

    // Reads the full state, then the kind's update record, in the order
    // the server writes them; false when the stream failed.
    bool readRecord(BitStream& stream, int32_t typeCode);
    bool readFullState(BitStream& stream);
    void readUpdate(BitStream& stream, int32_t typeCode);

    int32_t entityNumber = -1;
    int32_t typeCode = -1;
    // The full state.
    int32_t definition = -1;
    uint32_t flags = 0;
    bool solid = false;
    int32_t covenant = -1;
    WorldPosition position{-1, 0.0f, 0.0f, false};
    WorldPosition origin{-1, 0.0f, 0.0f, false};
    int32_t parent = -1;
    int32_t parentTag = -1;
    float lightColor[3] = {0.0f, 0.0f, 0.0f};
    float lightFalloff = 0.0f;
    float lightOffset[2] = {0.0f, 0.0f};
    bool lightKind = false;
    int32_t nameHandle = -1;
    int32_t health = 0;
    int32_t maxHealth = 0;
    int32_t animation = 0;
    int32_t loopMode = 0;
    int32_t animationSerial = 0;
    int32_t facing = 0;
    float scale = 1.0f;
    float opacity = 1.0f;
    BitSet flagList;
    bool extraFlag = false;
    std::vector<EntityClientEffect> effects;
    // What the kind adds.
    int32_t equipment[kShownSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t power = 0;
    int32_t maxPower = 0;
    int32_t itemRarity = 0;
    int32_t itemValue = 0;
    int32_t money = 0;
    int32_t questItemEntry = -1;
    bool beam = false;
    int32_t beamSource = -1;
    int32_t beamSourceTag = -1;
    int32_t beamTarget = -1;
    int32_t beamTargetTag = -1;
    float height = 0.0f;
    // The map-cell shader the entity gives the tile under it: the handle
    // of its entry's "MapShader" (-1 none; the mirror keeps a reference on
    // it) and the entry's flags, read when the definition changes.
    int32_t mapShader = -1;
    ResourceHandle mapShaderHandle;
    bool useMapShaderWhenSolid = false;
    bool alwaysUseMapShader = false;
    bool useDefaultMapShader = false;

private:
    void readDefinitionKeys();
};
