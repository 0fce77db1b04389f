// The two records every entity travels in: the common state sent to clients
// and the header that opens its record in the world save; with the rule of
// which entities are saved and the level-dependent set-ups of the base.
#include <cmath>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "engine/net/FieldRecord.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "worldgen/World.h"

namespace {
// Names in a save header are file and entry names; anything longer is no
// header of ours.
constexpr size_t kMaxSavedNameLength = 1024;

// Whole seconds, rounded up, kept within what the field holds.
int32_t wholeSecondsUp(float seconds) {
    // The negated test also catches a time that is not a number, since that compares false with
    // everything, so it gives 0 and never reaches the cast.
    if (!(seconds > 0.0f)) return 0;
    const double up = std::ceil(double(seconds));
    // The limit is tested as a double because a cast from beyond the int32 range is undefined. A
    // time of 2.1 becomes 3, and a huge one stays at INT32_MAX.
    return up >= 2147483647.0 ? INT32_MAX : int32_t(up);
}
}  // namespace

// The order and widths of the writes are the format, so a change here needs the same change in
// whatever reads it. A null entity writes nothing at all, not even a placeholder.
void Entity::writeCommonNetworkState(BitStream& stream, Entity* entity, bool baselineMode, Player* receivingPlayer) {
    if (!entity) return;
    const DatabaseEntry* entry = entity->getEntry();
    // A player's own client places its hero itself.
    const bool own = receivingPlayer && static_cast<Entity*>(receivingPlayer) == entity;
    stream.writeInt(32, entry ? entry->index : -1, true);
    stream.writeUInt(32, entity->flags());
    stream.writeBool(entity->solid(), true);
    stream.writeInt(32, entity->covenantIndex(), true);
    // For the receiver's own entity the position, origin and facing go out as constants instead of
    // being left out, so the fields are the same for every receiver.
    stream.writeInt(32, own ? -1 : entity->position().level, true);
    stream.writeFloat(own ? 0.0f : entity->position().x, true);
    stream.writeFloat(own ? 0.0f : entity->position().y, true);
    stream.writeInt(32, own ? -1 : entity->origin().level, true);
    stream.writeFloat(own ? 0.0f : entity->origin().x, true);
    stream.writeFloat(own ? 0.0f : entity->origin().y, true);
    stream.writeInt(12, entity->parentEntity());
    stream.writeInt(32, entity->parentPoint());
    stream.writeFloat(entity->lightColor().red);
    stream.writeFloat(entity->lightColor().green);
    stream.writeFloat(entity->lightColor().blue);
    stream.writeFloat(entity->lightFalloff());
    stream.writeFloat(entity->lightOffset().x);
    stream.writeFloat(entity->lightOffset().y);
    stream.writeBool(entity->negativeLight());
    stream.writeInt(32, entity->sharedModelIndex_, true);
    stream.writeInt(32, entity->health(), true);
    stream.writeInt(32, entity->maxHealth(), true);
    // In a baseline, an entity with no animation (-1) is written as animation 0 with loop mode 1.
    // Outside a baseline the -1 itself is written.
    const bool noAnimation = baselineMode && entity->animation() == -1;
    stream.writeInt(32, noAnimation ? 0 : entity->animation());
    stream.writeUInt(2, noAnimation ? 1u : uint32_t(entity->animationLoopMode()) & 3u);
    stream.writeInt(32, entity->animationStartCount());
    stream.writeUInt(3, own ? 0u : uint32_t(entity->facing()) & 7u);
    stream.writeFloat(entity->getScale(), true);
    stream.writeFloat(entity->getOpacity());
    stream.writeBitSet(entity->surfaceMask());
    stream.writeBool(entity->questTarget(), true);
    std::vector<PublicStatusEffect> effects;
    entity->getPublicStatusEffects(effects);
    // While the stream records, the effect count opens a nested list in the record instead of
    // being written as a plain number. That list must be closed by endNested after the last
    // effect.
    FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr;
    if (record)
        record->beginRecordList(int32_t(effects.size()));
    else
        stream.writeInt(32, int32_t(effects.size()));
    for (const PublicStatusEffect& effect : effects) {
        stream.writeInt(32, effect.definition ? effect.definition->index : -1, true);
        stream.writeInt(32, effect.source, true);
        // Rounding up keeps an effect with 0.2 seconds left at 1, so 0 is written only once its
        // time has run out.
        stream.writeInt(32, wholeSecondsUp(effect.timeLeft), true);
    }
    if (record) record->endNested();
}

// readSaveHeader takes the same fields in the same order. The entity number stays last because
// saves before kWithEntityNumber end without it.
void Entity::writeSaveHeader(BitStream& stream, const Entity* entity) {
    if (!entity) return;
    stream.writeInt(32, entity->position().level);
    stream.writeFloat(entity->position().x);
    stream.writeFloat(entity->position().y);
    stream.writeInt(32, entity->facing());
    stream.writeString(entity->modelName());
    const DatabaseEntry* entry = entity->getEntry();
    stream.writeString(entry ? entry->name : std::string());
    stream.writeInt(32, entity->entityNumber());
}

// Everything is read into locals and handed out only after the checks pass, so on false the
// caller's values are untouched. For a save without the number, entityNumber keeps what the caller
// passed in.
bool Entity::readSaveHeader(BitStream& stream, int32_t version, WorldPosition& position, int32_t& facing,
                            std::string& modelFile, std::string& definitionName, int32_t& entityNumber) {
    WorldPosition where;
    where.read(stream);
    const int32_t direction = stream.readInt(32);
    std::string model = stream.readString();
    std::string definition = stream.readString();
    int32_t number = entityNumber;
    if (version >= SaveVersion::kWithEntityNumber) number = stream.readInt(32);
    if (stream.hasFailed()) return false;
    // Facing has eight directions, 0 to 7, and a number may be -1 or a valid slot. The number
    // check also covers the caller's own value when the save holds none.
    if (direction < 0 || direction > 7 || model.size() > kMaxSavedNameLength ||
        definition.size() > kMaxSavedNameLength || number < -1 || number >= Game::kEntitySlots) {
        // The bytes were read without error, so the stream is marked by hand to let later
        // hasFailed checks see the refusal.
        stream.markFailed();
        return false;
    }
    position = where;
    facing = direction;
    modelFile = std::move(model);
    definitionName = std::move(definition);
    entityNumber = number;
    return true;
}

// An entity attached to a parent is not saved by itself, and one without an entry has no
// definition name to put in its header.
bool Entity::isSavedWithWorld() const {
    return !dontSave_ && parentEntity() == -1 && hasModel() && getEntry() && !isBeingRemoved();
}

// Draws maximum health between the level times each bound and starts the entity at full health. At
// level 10 with bounds 2.5 and 4 the range is 25 to 40, and a draw of 31.2 gives 32.
void Entity::setupForLevel(int32_t levelIndex) {
    const DatabaseEntry* entry = getEntry();
    if (!entry) return;
    const float minPerLevel = entry->getFloat("MinHealthPerLevel");
    const float maxPerLevel = entry->getFloat("MaxHealthPerLevel");
    // Both bounds must be above zero; otherwise the health the entity already has is left alone.
    if (!(minPerLevel > 0.0f && maxPerLevel > 0.0f)) return;
    const int32_t level = levelIndex < 0 ? 1 : (gWorld ? gWorld->getLevelMonsterLevel(levelIndex) : 1);
    const float drawn = randomFloatRange(RandomGeneral, float(level) * minPerLevel, float(level) * maxPerLevel);
    const double up = std::ceil(double(drawn));
    setMaxHealth(up >= 2147483647.0 ? INT32_MAX : int32_t(up));
    setHealth(maxHealth());
}

// Only a nonzero DontRespawn refuses; a null entity or one without an entry may respawn.
bool Entity::canRespawn(const Entity* entity) {
    const DatabaseEntry* entry = entity ? entity->getEntry() : nullptr;
    return !entry || entry->getInt("DontRespawn") == 0;
}
