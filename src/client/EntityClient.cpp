#include "client/EntityClient.h"

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/FieldRecord.h"
#include "engine/resources/Shader.h"

namespace {
// The most status effects one record may name; the bits left bound it
// first.
constexpr int32_t kMaxEffects = 1024;

void readPosition(BitStream& s, WorldPosition& p) {
    p.level = s.readInt(32);
    p.x = s.readFloat();
    p.y = s.readFloat();
    p.valid = true;
}
}  // namespace

bool EntityClient::readRecord(BitStream& stream, int32_t type) {
    typeCode = type;
    if (!readFullState(stream)) return false;
    readUpdate(stream, type);
    return !stream.hasFailed();
}

void EntityClient::readDefinitionKeys() {
    const DatabaseEntry* entry = gDatabase && definition >= 0 ? gDatabase->getEntry(definition) : nullptr;
    useMapShaderWhenSolid = entry && entry->getInt("UseMapShaderWhenSolid") != 0;
    alwaysUseMapShader = entry && entry->getInt("AlwaysUseMapShader") != 0;
    useDefaultMapShader = entry && entry->getInt("UseDefaultMapShader") != 0;
    mapShaderHandle = ResourceHandle();
    if (entry) loadShader(std::string(entry->getString("MapShader")), mapShaderHandle, ShaderLoadKind::Tile);
    mapShader = mapShaderHandle.index;
}

bool EntityClient::readFullState(BitStream& s) {
    const int32_t before = definition;
    definition = s.readInt(32);
    if (definition != before) readDefinitionKeys();
    flags = s.readUInt(32);
    solid = s.readBool();
    covenant = s.readInt(32);
    readPosition(s, position);
    readPosition(s, origin);
    parent = s.readInt(12);
    parentTag = s.readInt(32);
    for (float& c : lightColor) c = s.readFloat();
    lightFalloff = s.readFloat();
    lightOffset[0] = s.readFloat();
    lightOffset[1] = s.readFloat();
    lightKind = s.readBool();
    nameHandle = s.readInt(32);
    health = s.readInt(32);
    maxHealth = s.readInt(32);
    if (health > maxHealth) health = maxHealth;
    animation = s.readInt(32);
    loopMode = int32_t(s.readUInt(2));
    animationSerial = s.readInt(32);
    facing = int32_t(s.readUInt(3));
    scale = s.readFloat();
    opacity = s.readFloat();
    s.readBitSet(flagList, true);
    extraFlag = s.readBool();
    FieldRecord* record = s.isRecordingActive() ? s.record() : nullptr;
    int32_t count = 0;
    if (record) {
        count = record->readRecordList();
    } else {
        count = s.readInt(32);
        // Three ints of at least 17 bits (4 bytes in byte form) each.
        const int64_t each = s.isBitPacked() ? 3 * 17 : 3 * 32;
        if (count < 0 || count > kMaxEffects || int64_t(count) * each > s.remainingBits()) s.markFailed();
    }
    if (s.hasFailed() || count < 0 || count > kMaxEffects) {
        if (record) record->endNested();
        s.markFailed();
        effects.clear();
        return false;
    }
    effects.resize(size_t(count));
    for (EntityClientEffect& e : effects) {
        e.definition = s.readInt(32);
        e.strength = s.readInt(32);
        e.secondsLeft = s.readInt(32);
    }
    if (record) record->endNested();
    if (s.hasFailed()) effects.clear();
    return !s.hasFailed();
}

void EntityClient::readUpdate(BitStream& s, int32_t type) {
    // The kinds' own records, as their server classes write them.
    switch (type) {
        case 4:   // an actor
        case 10:  // a hero
            for (int32_t& item : equipment) item = s.readInt(32);
            power = s.readInt(32);
            maxPower = s.readInt(32);
            break;
        case 8: {  // on the ground: by the entry's kind
            const DatabaseEntry* entry = gDatabase && definition >= 0 ? gDatabase->getEntry(definition) : nullptr;
            const int32_t kind = entry ? entry->getType() : EntryTypeNone;
            if (kind == EntryTypeItem) {
                itemRarity = s.readInt(32);
                itemValue = s.readInt(32);
            } else if (kind == EntryTypeMoney) {
                money = s.readInt(32);
                s.readInt(32);
            } else if (kind == EntryTypeQuestItem) {
                questItemEntry = s.readInt(32);
                s.readInt(32);
            }
            break;
        }
        case 9:  // a projectile
            beam = s.readBool();
            beamSource = s.readInt(12);
            beamSourceTag = s.readInt(32);
            beamTarget = s.readInt(12);
            beamTargetTag = s.readInt(32);
            height = s.readFloat();
            break;
        default:
            // The others' records come with their kinds' own work.
            break;
    }
}
