#include "client/EntityClient.h"

#include <cmath>
#include <string>

#include "client/GameClient.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/FieldRecord.h"
#include "engine/resources/Shader.h"
#include "gamedata/EntryReader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "shared/EntityBase.h"

namespace {
// The most status effects one record may name; the bits left bound it
// first.
constexpr int32_t kMaxEffects = 1024;

using K = EntityClientKeys;
constexpr KeyRow<K> kDefinitionKeys[] = {
    {"Archetype", &K::archetype},
    {"Vendor", &K::vendor},
    {"GuardVendor", &K::guardVendor},
    {"Gambler", &K::gambler},
    {"Talks", &K::talks},
    {"ItemType", &K::itemType, itemTypeFromName, ItemType::Other, EmptyName::Fallback},
    {"Stash", &K::stash},
    {"PlayerStash", &K::playerStash},
    {"SharedStash", &K::sharedStash},
    {"Bookshelf", &K::bookshelf},
    {"Pedestal", &K::pedestal},
    {"NpcList", &K::npcList},
    {"UsableObject", &K::usableObject},
    {"ToggleUsableObject", &K::toggleUsableObject},
    {"UseOnlyWhenSolid", &K::useOnlyWhenSolid},
    {"CanAlwaysUseFromHelp", &K::canAlwaysUseFromHelp},
    {"Gate", &K::gate},
    {"TownGate", &K::townGate},
    {"LifeStone", &K::lifeStone},
    {"HideFromMiniMap", &K::hideFromMiniMap},
    {"HideFromWorldMap", &K::hideFromWorldMap},
    {"ShowAltHelp", &K::showAltHelp},
    {"CanAttack", &K::canAttack},
    {"NoDirectAttack", &K::noDirectAttack},
    {"SkinName", &K::skinName},
    {"IconHeight", &K::iconHeight},
    {"Radius", &K::radius},
    {"SelectRadius", &K::selectRadius},
    {"SelectSize", &K::selectSize},
    {"SelectSizeMult", &K::selectSizeMult},
    {"NoBlip", &K::noBlip},
    {"NoShadow", &K::noShadow},
    {"DontDrawIcons", &K::dontDrawIcons},
    {"FakeAttach", &K::fakeAttach},
    {"Secret", &K::secret},
    {"DontHighlight", &K::dontHighlight},
    {"BlocksSight", &K::blocksSight},
    {"HideWhenOutOfSight", &K::hideWhenOutOfSight},
    {"MapShader", &K::mapShader},
    {"UseMapShaderWhenSolid", &K::useMapShaderWhenSolid},
    {"AlwaysUseMapShader", &K::alwaysUseMapShader},
    {"UseDefaultMapShader", &K::useDefaultMapShader},
    {"TurnSpeed", &K::turnSpeed},
    {"DontAnimate", &K::dontAnimate},
};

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
    // An index outside the database names no entry: every key keeps its
    // default.
    const DatabaseEntry* entry = gDatabase && definition >= 0 ? gDatabase->getEntry(definition) : nullptr;
    const EntryReader r(entry);
    keys = EntityClientKeys();
    readKeys(r, keys, kDefinitionKeys);
    if (entry) keys.solidType = findSolidType(r.getString("SolidType"));
    mapShaderHandle = ResourceHandle();
    if (!keys.mapShader.empty()) loadShader(keys.mapShader, mapShaderHandle, ShaderLoadKind::Tile);
    mapShader = mapShaderHandle.index;
}

bool EntityClient::readFullState(BitStream& s) {
    const int32_t before = definition;
    definition = s.readInt(32);
    if (definition != before) readDefinitionKeys();
    flags = s.readUInt(32);
    solid = s.readBool();
    covenant = s.readInt(32);
    WorldPosition target;
    readPosition(s, target);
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
    if (!hasOrientation) turn(0.0f);
    scale = s.readFloat();
    opacity = s.readFloat();
    // Shown again after being gone: it fades in anew.
    if (!(opacity > 0.0f)) fadeIn = 0.0f;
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
    if (s.hasFailed()) {
        effects.clear();
        return false;
    }
    startNetworkMove(target);
    return true;
}

void EntityClient::startNetworkMove(const WorldPosition& target) {
    const bool first = networkPosition.level == -1 && !networkPosition.valid;
    moveStart = first ? target : networkPosition;
    networkPosition = target;
    if (first || position.level == -1) return placeOnTarget();
    moving = true;
    moveSpeed = 0.0f;
    const float step = gGameClient ? gGameClient->gameTimeStep : 1.0f;
    if (!(step > 0.0f)) return;
    WorldPosition from = moveStart;
    if (from.level != target.level) from.convertToArea(target.level);
    const float dx = target.x - from.x, dy = target.y - from.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    const float tile = gGameData ? gGameData->tileSize : 0.0f;
    // A warp or another level: there at once.
    if (!(distance <= tile) || from.level != target.level) return placeOnTarget();
    moveSpeed = distance / step;
}

void EntityClient::placeOnTarget() {
    position = networkPosition;
    moveStart = networkPosition;
    moving = false;
}

void EntityClient::setAppearanceSeed(int32_t seed) {
    if (seed == appearanceSeed) return;
    appearanceSeed = seed;
    const MonsterArchetypeDefinition* archetype =
        keys.archetype && gGameData ? gGameData->findMonsterArchetype(keys.archetype->name) : nullptr;
    if (!archetype) return;
    RandomSystem own;
    RandomSystem& random = gGameClient ? gGameClient->clientRandom() : own;
    random.seed(RandomSeeded, uint32_t(seed));
    const std::vector<std::string>& textures = archetype->randomHeadTextures;
    if (!textures.empty()) {
        const size_t pick = size_t(random.randomFloat(RandomSeeded) * float(textures.size()));
        appearanceTexture = textures[pick < textures.size() ? pick : textures.size() - 1];
    }
    if (archetype->randomScale)
        appearanceScale = archetype->minRandomScale +
                          random.randomFloat(RandomSeeded) * (archetype->maxRandomScale - archetype->minRandomScale);
}

void EntityClient::turn(float seconds) {
    const float target = float(facing) * 45.0f;
    // The shorter way round, in (-180, 180].
    float left = std::fmod(target - orientation, 360.0f);
    if (left > 180.0f) left -= 360.0f;
    if (left <= -180.0f) left += 360.0f;
    float rate = 0.0f;
    if (gGameData)
        rate = std::fabs(left) >= gGameData->clientTurnSpeedThreshold ? gGameData->clientFastTurnSpeed
                                                                      : gGameData->clientTurnSpeed;
    const float step = rate * keys.turnSpeed * seconds;
    if (!hasOrientation || !(keys.turnSpeed > 0.0f) || !(rate > 0.0f) || std::fabs(left) <= step) {
        orientation = target;
    } else {
        orientation += left > 0.0f ? step : -step;
        orientation = std::fmod(orientation + 360.0f, 360.0f);
    }
    hasOrientation = true;
}

void EntityClient::update(float seconds) {
    turn(seconds);
    if (moving) {
        WorldPosition at = position;
        if (at.level != networkPosition.level) at.convertToArea(networkPosition.level);
        const float dx = networkPosition.x - at.x, dy = networkPosition.y - at.y;
        const float left = std::sqrt(dx * dx + dy * dy);
        const float advance = moveSpeed * seconds;
        if (!(left > advance) || at.level != networkPosition.level) {
            placeOnTarget();
        } else {
            at.x += dx / left * advance;
            at.y += dy / left * advance;
            position = at;
            position.normalize();
        }
    }
    if (fadeIn < opacity) fadeIn = std::fmin(fadeIn + kFadeRate * seconds, opacity);
    if (fadeIn > opacity) fadeIn = opacity;
    appearance = std::fmin(appearance + kFadeRate * seconds, 1.0f);
}

bool EntityClient::walkParents(const EntityClient** chain, int32_t& count) const {
    count = 0;
    const EntityClient* at = this;
    while (at->parent != -1) {
        const EntityClient* up = gGameClient ? gGameClient->getEntity(at->parent) : nullptr;
        if (!up) return true;  // an empty slot ends the chain
        bool loops = up == this;
        for (int32_t i = 0; i < count && !loops; ++i) loops = chain[i] == up;
        if (loops || count == kMaxParentSteps) {
            if (!parentWarned_) {
                std::string slots = std::to_string(entityNumber);
                for (int32_t i = 0; i < count; ++i) slots += " " + std::to_string(chain[i]->entityNumber);
                printWarning("The parents of entity %d %s (slots %s); shown without a parent\n", entityNumber,
                             loops ? "loop" : "run deeper than 8", slots.c_str());
                parentWarned_ = true;
            }
            count = 0;
            return false;
        }
        chain[count++] = up;
        at = up;
    }
    parentWarned_ = false;
    return true;
}

EntityClient* EntityClient::getParent() const {
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    if (!walkParents(chain, count) || count == 0) return nullptr;
    return const_cast<EntityClient*>(chain[0]);
}

float EntityClient::getScale() const {
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    walkParents(chain, count);
    // Attached: the parent's scale stands in for its own.
    return appearanceScale * (count > 0 ? chain[count - 1]->scale : scale);
}

float EntityClient::getOpacity() const {
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    walkParents(chain, count);
    float value = fadeIn;
    for (int32_t i = 0; i < count; ++i) value *= chain[i]->fadeIn;
    return value;
}

bool EntityClient::isHiddenByOwner() const {
    if (flags & kFlagHidden) return true;
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    walkParents(chain, count);
    for (int32_t i = 0; i < count; ++i)
        if (chain[i]->flags & kFlagHidden) return true;
    return false;
}

WorldPosition EntityClient::getWorldPosition() const {
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    walkParents(chain, count);
    return count > 0 ? chain[count - 1]->position : position;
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
