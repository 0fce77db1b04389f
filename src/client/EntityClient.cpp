/*
 * Mirrors one server entity on the client. readRecord takes the state shared by all kinds, then
 * the part that belongs to the type; a changed definition index reloads the definition's keys
 * first, because later steps depend on them. A record sets targets, and update carries the shown
 * position, angle and fade toward them frame by frame. Scale, opacity, visibility and place are
 * worked out on request by walking the parents. Models load in the background, so their pointers
 * are looked up when asked for, cached, and cleared whenever the definition or item changes.
 */
#include "client/EntityClient.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "client/StatusEffectClient.h"
#include "client/WorldMap.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/net/FieldRecord.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "engine/resources/Skin.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/EntryReader.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/KeyTable.h"
#include "gamedata/MonsterArchetypeDefinition.h"

namespace {
// The most status effects one record may name; the bits left bound it
// first.
constexpr int32_t kMaxEffects = 1024;
// The most quest ids an NPC's record may offer.
constexpr int32_t kMaxOfferedQuests = 256;
// Animation priority of the server's animations, and of a gate's.
constexpr int32_t kServerAnimationPriority = 14;
constexpr int32_t kGateAnimationPriority = 2;

using K = EntityClientKeys;
// Ties each key of a definition entry to its field in EntityClientKeys for readKeys. ItemType is
// the one row that converts a name, with ItemType::Other to fall back on. SolidType is not listed,
// since loadFromDatabase reads it on its own.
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
    {"ModelName", &K::modelName},
    {"Name", &K::nameKey},
    {"Desc", &K::desc},
    {"UseTip", &K::useTip},
    {"Color", &K::colorName},
    {"SimpleName", &K::simpleName},
    {"SimpleNameWithLevel", &K::simpleNameWithLevel},
    {"QuestItemName", &K::questItemName},
    {"MonsterItemName", &K::monsterItemName},
    {"FakeUse", &K::fakeUse},
    {"CovenantGate", &K::covenantGate},
    {"TeleportLevelOffset", &K::teleportLevelOffset},
    {"ItemLevel", &K::itemLevel},
    {"BasicKeyChance", &K::basicKeyChance},
    {"TrapChance", &K::trapChance},
};

// The stream carries no flag, so the position is marked valid whatever was read; readFullState
// moves the entity to it only after its failure checks.
void readPosition(BitStream& s, WorldPosition& p) {
    p.level = s.readInt(32);
    p.x = s.readFloat();
    p.y = s.readFloat();
    p.valid = true;
}

DatabaseEntry* entryAt(int32_t index) { return gDatabase && index >= 0 ? gDatabase->getEntry(index) : nullptr; }

// A null entry has type EntryTypeNone, which lets the callers compare types without testing the
// pointer first.
int32_t typeOf(const DatabaseEntry* entry) { return entry ? entry->getType() : EntryTypeNone; }

bool isLootType(int32_t type) { return type == EntryTypeItem || type == EntryTypeMoney || type == EntryTypeQuestItem; }

// The rotation of an angle in degrees, 0 along +y and clockwise.
Matrix3 rotationOfAngle(float degrees) {
    // Sine goes to x and cosine to y, so 0 degrees faces (0, 1), 90 faces (1, 0) and 180 faces (0,
    // -1).
    const float radians = degrees * 3.14159265f / 180.0f;
    Vec3 angles;
    vec3ToAngles(Vec3{std::sin(radians), std::cos(radians), 0.0f}, angles);
    Matrix3 m;
    mat3FromAngles(m, angles.x, angles.y, 0.0f);
    return m;
}

// The loaded model behind a handle; never waits for the loader. Sets
// `failed` when the slot finished loading without a model.
const ModelResource* loadedModel(const ResourceHandle& handle, bool* failed) {
    // A handle that is unset or still loading gives null without touching `failed`, so the caller
    // may ask again later.
    if (!handle.isSet() || !gResourceSystem || !gResourceSystem->isSlotLoaded(handle.index)) return nullptr;
    // The cast also gives null for a loaded resource of another class, which then counts as a
    // failure like an absent one.
    const auto* model = dynamic_cast<const ModelResource*>(gResourceSystem->getResourceIfPresent(handle.index));
    if (!model && failed) *failed = true;
    return model;
}
}  // namespace

// Until a record sends another opacity, the fade in update rises toward this value.
EntityClient::EntityClient() { setOpacity(1.0f); }

EntityClient::~EntityClient() = default;

// ---- Virtual operations ----

void EntityClient::loadFromDatabase(DatabaseEntry* entry) {
    const EntryReader r(entry);
    // The keys are reset first, so nothing of the former definition survives where the new entry
    // has no such key. A null entry therefore leaves the defaults.
    keys = EntityClientKeys();
    readKeys(r, keys, kDefinitionKeys);
    if (entry) keys.solidType = findSolidType(r.getString("SolidType"));
    setSolidType(keys.solidType);
    setRadius(keys.pickRadius());
    setBlocksSight(keys.blocksSight);
    setDontAnimate(keys.dontAnimate);
    // The handle is replaced before the load, so a definition without a map shader ends with an
    // unset handle's index and not the previous shader's.
    mapShaderHandle = ResourceHandle();
    if (!keys.mapShader.empty()) loadShader(keys.mapShader, mapShaderHandle, ShaderLoadKind::Tile);
    mapShader = mapShaderHandle.index;
    const MonsterArchetypeDefinition* archetype =
        keys.archetype && gGameData ? gGameData->findMonsterArchetype(keys.archetype->name) : nullptr;
    archetypeDefinition = archetype;
    npcType = archetype ? archetype->npcType : 0;
    isNpc = archetype && archetype->npc;
    renegadeOrThief = archetype && (archetype->npcRenegade || archetype->npcThief);
    if ((npcType != 0 || isNpc) && gResourceSystem) {
        loadShader("Textures/Icons/questAvailable.tga", questAvailableIcon, ShaderLoadKind::AlphaBlended);
        loadShader("Textures/Icons/questCompleted.tga", questCompletedIcon, ShaderLoadKind::AlphaBlended);
    }
    // bodyModel caches both its result and its failure. Unless they are cleared here, the old body
    // would stay in use, or a model that failed once would block the new one.
    modelFailed_ = false;
    bodyResource_ = nullptr;
    skinChanged_ = true;
    // Without a model name the handle has to be released and the name emptied, or the previous
    // definition's body would remain.
    if (keys.modelName.empty()) {
        model().release();
        setModelName(std::string());
    } else {
        setModel(keys.modelName);
    }
}

ListenerClass* EntityClient::getListenerClass() const {
    ListenerClass* own = ListenerClass::find("EntityClient");
    // When no class is registered under this name, the general listener class stands in.
    return own ? own : Listener::getListenerClass();
}

EventHandler EntityClient::getEventHandler(const Event* event) const {
    const ListenerClass* own = getListenerClass();
    return own ? own->findHandler(event) : nullptr;
}

void EntityClient::loadModelResource(const std::string& path, ResourceHandle& handle) {
    if (gResourceSystem) gResourceSystem->request(path, handle);
}

int32_t EntityClient::getStat(int32_t stat) const { return stat == kAttackSpeedStat ? attackSpeed : 0; }

bool EntityClient::canAnimate() const {
    for (const auto& effect : statusEffects_)
        if (effect->freezeAnim) return false;
    // An entity holding the end of "dying" must stay in that pose; holding another animation does
    // not stop it from animating.
    return !animationHolding() || animationName() != "dying";
}

bool EntityClient::isChestOrDoor() const {
    const int32_t type = typeOf(definitionEntry);
    return type == EntryTypeChest || type == EntryTypeDoor;
}

bool EntityClient::isInanimate() const {
    // An entity without a definition entry has type EntryTypeNone and so counts as inanimate.
    const int32_t type = typeOf(definitionEntry);
    return type != EntryTypeMonsterType && type != EntryTypeClass && type != EntryTypeActor;
}

bool EntityClient::isPet() const {
    // Being a pet takes both a definition that can attack and a status effect marked as pet, so
    // the answer can change with each record's effect list.
    if (!keys.canAttack) return false;
    for (const auto& effect : statusEffects_)
        if (effect->pet) return true;
    return false;
}

void EntityClient::setDefinitionIndex(int32_t index) {
    if (index == characterClass) return;
    const CharacterClass* chosen = gGameData ? gGameData->characterClasses.at(index) : nullptr;
    // An index the class table does not hold is stored as -1, and the name is left as it was.
    characterClass = chosen ? index : -1;
    const DatabaseEntry* entry = chosen ? gGameData->characterClasses.entryAt(index) : nullptr;
    if (entry) setName(entry->name);
}

// ---- Records ----

bool EntityClient::readRecord(BitStream& stream, int32_t type) {
    typeCode = type;
    // The type's own part follows the shared part directly in the stream, so once the shared part
    // has failed there is no known place to go on from.
    if (!readFullState(stream)) return false;
    readUpdate(stream, type);
    return !stream.hasFailed();
}

void EntityClient::readDefinitionKeys() {
    // An index outside the database names no entry: every key keeps its
    // default.
    definitionEntry = entryAt(definition);
    loadFromDatabase(definitionEntry);
}

bool EntityClient::readFullState(BitStream& s) {
    const int32_t before = definition;
    definition = s.readInt(32);
    // This must come before the rest of the record: the animation priority below uses keys.gate,
    // and readUpdate picks its layout from definitionEntry. Doing it only on a change keeps an
    // ordinary record from resetting the model and its caches.
    if (definition != before) readDefinitionKeys();
    setFlags(s.readUInt(32));
    setSolid(s.readBool());
    covenant = s.readInt(32);
    setCovenantIndex(covenant);
    WorldPosition target;
    readPosition(s, target);
    WorldPosition origin;
    readPosition(s, origin);
    storeOrigin(origin);
    // A slot of -1 means no parent, which is where walkParents stops.
    setParentEntity(s.readInt(12));
    setParentPoint(s.readInt(32));
    Color light;
    light.red = s.readFloat();
    light.green = s.readFloat();
    light.blue = s.readFloat();
    setLightColor(light);
    setLightFalloff(s.readFloat());
    lightOffset.x = s.readFloat();
    lightOffset.y = s.readFloat();
    lightKind = s.readBool();
    nameHandle = s.readInt(32);
    const int32_t health = s.readInt(32);
    const int32_t maxHealth = s.readInt(32);
    setMaxHealth(maxHealth);
    // Health above the maximum sent with it is cut down: 120 against 100 is stored as 100.
    setHealth(health > maxHealth ? maxHealth : health);
    const int32_t index = s.readInt(32);
    const int32_t loopMode = int32_t(s.readUInt(2));
    const int32_t serial = s.readInt(32);
    // The same index with another serial plays it again; the same serial
    // leaves it running.
    const bool restart = index == sentAnimation && serial != sentAnimationSerial;
    // Kept for the next record's comparison. Index 5 with serial 8 after index 5 with serial 7
    // sets restart; a change to index 6 does not, as it is another animation anyway.
    sentAnimation = index;
    sentLoopMode = loopMode;
    // Never waits for the model: until it has loaded the idle animation
    // stands in.
    const bool loaded = model().isSet() && gResourceSystem && gResourceSystem->isSlotLoaded(model().index);
    if (!s.hasFailed() && index >= 0 && loaded)
        playAnimationIndex(index, keys.gate ? kGateAnimationPriority : kServerAnimationPriority, loopMode, restart,
                           false);
    sentAnimationSerial = serial;
    setFacing(int32_t(s.readUInt(3)));
    // Before the first orientation is known, turn takes the facing at once even with 0 seconds, so
    // a new entity does not swing round from a default angle.
    if (!hasOrientation) turn(0.0f);
    setScale(s.readFloat());
    const float opacity = s.readFloat();
    // The fade is put back to 0 while the opacity is 0, not when it returns. Once a later record
    // sends an opacity above 0, update raises the fade from there.
    setOpacity(opacity);
    // Shown again after being gone: it fades in anew.
    if (!(opacity > 0.0f)) fadeIn = 0.0f;
    s.readBitSet(flagList, true);
    extraFlag = s.readBool();
    // A recording stream gives the length through a nested record list; otherwise it is a plain
    // int. Each readRecordList needs its endNested, on the failing path below as well as on the
    // good one.
    FieldRecord* record = s.isRecordingActive() ? s.record() : nullptr;
    int32_t count = 0;
    if (record) {
        count = record->readRecordList();
    } else {
        count = s.readInt(32);
        // Three ints of at least 17 bits (4 bytes in byte form) each.
        const int64_t each = s.isBitPacked() ? 3 * 17 : 3 * 32;
        // The test comes before any memory is sized by the count. In packed form an effect takes
        // at least 51 bits, so with 100 bits left a count of 2, needing 102, already fails.
        if (count < 0 || count > kMaxEffects || int64_t(count) * each > s.remainingBits()) s.markFailed();
    }
    // A count from the record list has not passed the test above, so the range is checked here for
    // both ways of reading.
    if (s.hasFailed() || count < 0 || count > kMaxEffects) {
        if (record) record->endNested();
        s.markFailed();
        return false;
    }
    // The list is read in full before it is applied. A stream that fails halfway leaves the
    // current effects alone, instead of ending those whose entries were not reached.
    std::vector<int32_t> definitions, sources, seconds;
    definitions.resize(size_t(count));
    sources.resize(size_t(count));
    seconds.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        definitions[size_t(i)] = s.readInt(32);
        sources[size_t(i)] = s.readInt(32);
        seconds[size_t(i)] = s.readInt(32);
    }
    if (record) record->endNested();
    if (s.hasFailed()) return false;
    applyStatusEffects(definitions, sources, seconds);
    // This has to follow applyStatusEffects, because isPet looks through the effects just listed.
    if (isPet()) setEntityStates(kPetState);
    // The move comes last, so a record that failed on the way does not shift the entity.
    startNetworkMove(target);
    return true;
}

void EntityClient::readTrapView(BitStream& s) {
    // Chests and doors share this block, so a change to its fields or their order changes both
    // records.
    lockKnown = s.readBool();
    lockPickChance = s.readFloat();
    perceptionChance = s.readFloat();
    trapKind = s.readInt(32);
    disarmChance = s.readFloat();
}

void EntityClient::readCharacterBlock(BitStream& s) {
    movementSpeed = float(s.readInt(32));
    recruit = s.readBool();
    monsterRarity = s.readInt(32);
    int32_t count = 0;
    if (s.isRecordingActive()) {
        count = s.record()->readRecordList();
    } else {
        count = s.readInt(32);
        // An id takes at least 17 bits in packed form and more in byte form, so this is the lower
        // bound for either: 10 ids need at least 170 bits.
        if (count < 0 || count > kMaxOfferedQuests || int64_t(count) * 17 > s.remainingBits()) s.markFailed();
    }
    if (s.hasFailed() || count < 0 || count > kMaxOfferedQuests) {
        if (s.isRecordingActive()) s.record()->endNested();
        s.markFailed();
        // The old offers are dropped on failure, so the entity does not go on offering quests from
        // an earlier record. The rest of the block stays unread.
        offeredQuests.clear();
        return;
    }
    offeredQuests.resize(size_t(count));
    for (int32_t& id : offeredQuests) id = s.readInt(32);
    if (s.isRecordingActive()) s.record()->endNested();
    // The server sends its unsigned name index.
    const int32_t seed = int32_t(s.readUInt(32));
    // A seed from a failed stream would redraw the entity's looks from a meaningless value.
    if (!s.hasFailed()) setAppearanceSeed(seed);
    level = s.readInt(32);
    purse = s.readInt(32);
    happiness = s.readInt(32);
    attackSpeed = s.readInt(32);
    fighting = s.readBool();
}

void EntityClient::readUpdate(BitStream& s, int32_t type) {
    // The kinds' own records, as their server classes write them.
    switch (type) {
        case 4:   // an actor
        case 10:  // a hero
            // The record lists the shown slots in order, and kSentSlots turns the position in the
            // record into the equipment slot it dresses.
            for (int32_t i = 0; i < kShownSlots; ++i) {
                equipment[i] = s.readInt(32);
                if (!s.hasFailed()) setEquipmentVisual(kSentSlots[i], equipment[i]);
            }
            power = s.readInt(32);
            maxPower = s.readInt(32);
            // Monsters and townsfolk follow with their own block; heroes end here.
            if (type == 4) readCharacterBlock(s);
            break;
        case 8: {  // on the ground: by the entry's kind
            // readFullState has already resolved the entry, and its kind decides which ints
            // follow. For a kind other than these three, nothing more is read.
            const int32_t kind = typeOf(definitionEntry);
            if (kind == EntryTypeItem) {
                itemRarity = s.readInt(32);
                itemValue = s.readInt(32);
            } else if (kind == EntryTypeMoney) {
                money = s.readInt(32);
                // This value is not kept, but it has to be read to leave the stream at the right
                // place; the quest item's second int below is read for the same reason.
                s.readInt(32);
            } else if (kind == EntryTypeQuestItem) {
                questItemEntry = s.readInt(32);
                s.readInt(32);
            }
            // The ground model is the definition's own equipment model.
            if (isLootType(kind)) setEquipmentVisual(kHandPrimarySlot, definition);
            break;
        }
        case 5:  // a chest: whether it opens, its name, its lock and trap as this viewer sees them
            usable = s.readBool();
            displayName = s.readString();
            readTrapView(s);
            break;
        case 11:  // a door: its lock and trap as this viewer sees them
            readTrapView(s);
            break;
        case 7: {  // a gate: where its partner stands, level -1 without one
            const int32_t level = s.readInt(32);
            const float x = s.readFloat();
            const float y = s.readFloat();
            // On a failed stream the former destination stays. The flag comes from the level, so a
            // gate without a partner holds an invalid position.
            if (!s.hasFailed()) gateDestination = WorldPosition{level, x, y, level >= 0};
            if (!s.hasFailed() && keys.gate && gWorldMap) gWorldMap->addEntityLevel(*this, gateDestination);
            break;
        }
        case 9:  // a projectile
            beam = s.readBool();
            beamSource = s.readInt(12);
            beamSourceTag = s.readInt(32);
            beamTarget = s.readInt(12);
            beamTargetTag = s.readInt(32);
            setHeight(s.readFloat());
            break;
        default:
            // The others' records come with their kinds' own work.
            break;
    }
}

// ---- Movement and looks ----

void EntityClient::startNetworkMove(const WorldPosition& target) {
    // Level -1 together with an unset valid flag means that no record has placed the entity yet;
    // it then appears on the target instead of travelling there.
    const bool first = networkPosition.level == -1 && !networkPosition.valid;
    moveStart = first ? target : networkPosition;
    networkPosition = target;
    if (first || position().level == -1) return placeOnTarget();
    moving = true;
    // The speed starts at 0 so that the early return below does not leave the last move's speed in
    // force.
    moveSpeed = 0.0f;
    const float step = gGameClient ? gGameClient->gameTimeStep : 1.0f;
    if (!(step > 0.0f)) return;
    WorldPosition from = moveStart;
    // The distance only means something when both places are in the coordinates of one level. If
    // the level still differs after the conversion, the entity is placed directly.
    if (from.level != target.level) from.convertToArea(target.level);
    const float dx = target.x - from.x, dy = target.y - from.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Without game data the tile size is 0, so any real distance counts as a warp. The negated
    // comparison below also sends a NaN distance there.
    const float tile = gGameData ? gGameData->tileSize : 0.0f;
    // A warp or another level: there at once.
    if (!(distance <= tile) || from.level != target.level) return placeOnTarget();
    // The speed is chosen to cover the distance in one game step: 0.3 with a step of 0.1 gives 3
    // per second. It is measured between the last two network positions, not from where the entity
    // is shown.
    moveSpeed = distance / step;
}

void EntityClient::placeOnTarget() {
    storePosition(networkPosition);
    // The start is moved along with the shown position, so no remainder of the old path is left.
    moveStart = networkPosition;
    moving = false;
}

void EntityClient::setAppearanceSeed(int32_t seed) {
    // The same seed arrives with each record, and returning here keeps the looks from being drawn
    // again.
    if (seed == appearanceSeed) return;
    appearanceSeed = seed;
    const MonsterArchetypeDefinition* archetype =
        keys.archetype && gGameData ? gGameData->findMonsterArchetype(keys.archetype->name) : nullptr;
    if (!archetype) return;
    RandomSystem own;
    RandomSystem& random = gGameClient ? gGameClient->clientRandom() : own;
    // Seeding right before the draws gives the same looks for the same seed. The order matters
    // too: the texture is drawn first and the scale second, and without textures the scale takes
    // the first draw.
    random.seed(RandomSeeded, uint32_t(seed));
    const std::vector<std::string>& textures = archetype->randomHeadTextures;
    if (!textures.empty()) {
        // A draw of 0.6 with 4 textures gives 2.4 and so index 2. Should the product reach the
        // size itself, the next line takes the last texture.
        const size_t pick = size_t(random.randomFloat(RandomSeeded) * float(textures.size()));
        appearanceTexture = textures[pick < textures.size() ? pick : textures.size() - 1];
    }
    // The draw is spread between the two limits: with 0.9 and 1.1, a draw of 0.5 gives a scale of
    // 1.0.
    if (archetype->randomScale)
        appearanceScale = archetype->minRandomScale +
                          random.randomFloat(RandomSeeded) * (archetype->maxRandomScale - archetype->minRandomScale);
}

void EntityClient::turn(float seconds) {
    // Facings are eighths of a circle, so facing 3 is 135 degrees.
    const float target = float(facing()) * 45.0f;
    // The shorter way round, in (-180, 180].
    float left = std::fmod(target - orientation, 360.0f);
    // From 315 toward 0 the raw difference is -315; adding 360 makes it 45, so the entity turns 45
    // degrees onward instead of nearly a full circle back.
    if (left > 180.0f) left -= 360.0f;
    if (left <= -180.0f) left += 360.0f;
    // Without game data the rate stays 0, which makes the test below take the target angle at
    // once.
    float rate = 0.0f;
    if (gGameData)
        rate = std::fabs(left) >= gGameData->clientTurnSpeedThreshold ? gGameData->clientFastTurnSpeed
                                                                      : gGameData->clientTurnSpeed;
    const float step = rate * keys.turnSpeed * seconds;
    // A first orientation, a turn speed of 0 or a rest no larger than this step ends exactly on
    // the target, so the angle cannot overshoot and swing back and forth.
    if (!hasOrientation || !(keys.turnSpeed > 0.0f) || !(rate > 0.0f) || std::fabs(left) <= step) {
        orientation = target;
    } else {
        orientation += left > 0.0f ? step : -step;
        // Adding 360 first keeps the result from going negative: 10 degrees less a step of 20
        // becomes 350, not -10.
        orientation = std::fmod(orientation + 360.0f, 360.0f);
    }
    hasOrientation = true;
}

void EntityClient::addHitPrint(const std::string& text) {
    // New prints go to the back, so the front one is the oldest and makes room when the list is
    // full.
    if (hitPrints.size() >= kMaxHitPrints) hitPrints.erase(hitPrints.begin());
    hitPrints.push_back(HitPrint{0.0f, text});
}

void EntityClient::update(float seconds) {
    EntityBase::update(seconds);
    for (HitPrint& print : hitPrints) print.age += seconds;
    if (timerDuration > 0.0f) {
        timerElapsed += seconds;
        // An entity whose maximum health is below 1 has no health to lose and is not taken for
        // dead. A timer of kind 8 runs on after death; the others end with it.
        const bool died = maxHealth() >= 1 && health() < 1 && timerKind != 8;
        if (timerElapsed >= timerDuration || died) {
            timerElapsed = timerDuration = 0.0f;
            timerKind = 0;
        }
    }
    turn(seconds);
    if (moving) {
        WorldPosition at = position();
        // The remaining way is measured in the target's level, as in startNetworkMove; if the
        // conversion does not get there, the entity is placed on the target.
        if (at.level != networkPosition.level) at.convertToArea(networkPosition.level);
        const float dx = networkPosition.x - at.x, dy = networkPosition.y - at.y;
        const float left = std::sqrt(dx * dx + dy * dy);
        const float advance = moveSpeed * seconds;
        // When the step would reach or pass the target the entity is put on it exactly: with 0.2
        // left and an advance of 0.3 it does not run beyond. The negated form treats a NaN
        // distance as arrived.
        if (!(left > advance) || at.level != networkPosition.level) {
            placeOnTarget();
        } else {
            // Dividing by the distance left gives the direction, and the branch above has already
            // taken the case where that distance is 0.
            at.x += dx / left * advance;
            at.y += dy / left * advance;
            at.normalize();
            storePosition(at);
        }
    }
    const float target = opacity();
    // The fade rises gradually but falls at once: if the opacity drops from 1 to 0.4, the next
    // line brings the shown value to 0.4 in the same frame.
    if (fadeIn < target) fadeIn = std::fmin(fadeIn + kFadeRate * seconds, target);
    if (fadeIn > target) fadeIn = target;
    appearance = std::fmin(appearance + kFadeRate * seconds, 1.0f);
}

// ---- Parents and transforms ----

bool EntityClient::walkParents(const EntityClient** chain, int32_t& count) const {
    // Fills the chain from the nearest parent at index 0 to the outermost at count - 1. The
    // caller's array must have room for kMaxParentSteps entries. A loop or a chain that is too
    // long gives false and a count of 0.
    count = 0;
    const EntityClient* at = this;
    while (at->parentEntity() != -1) {
        const EntityClient* up = gGameClient ? gGameClient->getEntity(at->parentEntity()) : nullptr;
        if (!up) return true;  // an empty slot ends the chain
        // With 5 attached to 9 and 9 back to 5, the second step meets the starting entity. With 5
        // to 9, 9 to 7 and 7 to 9, it is the search through the chain that finds the repeat.
        bool loops = up == this;
        for (int32_t i = 0; i < count && !loops; ++i) loops = chain[i] == up;
        // The length is tested before the entry is written below, so the chain cannot run past the
        // caller's array.
        if (loops || count == kMaxParentSteps) {
            // The walk may run several times a frame, so the warning is printed once and armed
            // again only after a walk has reached an entity without a parent.
            if (!parentWarned_) {
                std::string slots = std::to_string(entityNumber());
                for (int32_t i = 0; i < count; ++i) slots += " " + std::to_string(chain[i]->entityNumber());
                printWarning("The parents of entity %d %s (slots %s); shown without a parent\n", entityNumber(),
                             loops ? "loop" : "run deeper than 8", slots.c_str());
                parentWarned_ = true;
            }
            // Several callers ignore the result and look only at the count, so 0 makes them treat
            // the entity as having no parent.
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

// The scale comes from the outermost ancestor, and those in between are skipped. The entity's own
// appearance scale still applies: 1.1 under an ancestor of scale 2 gives 2.2.
float EntityClient::getScale() const {
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    walkParents(chain, count);
    // Attached: the parent's scale stands in for its own.
    return appearanceScale * (count > 0 ? chain[count - 1]->scale() : scale());
}

float EntityClient::getOpacity() const {
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    walkParents(chain, count);
    // The current fades are multiplied, not the opacities from the records, so a child at 0.5 on a
    // parent at 0.5 shows at 0.25 and fades together with it.
    float value = fadeIn;
    for (int32_t i = 0; i < count; ++i) value *= chain[i]->fadeIn;
    return value;
}

bool EntityClient::isHiddenByOwner() const {
    if (flags() & kFlagHidden) return true;
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    walkParents(chain, count);
    // One hidden ancestor at any depth hides the entity too.
    for (int32_t i = 0; i < count; ++i)
        if (chain[i]->flags() & kFlagHidden) return true;
    return false;
}

WorldPosition EntityClient::getWorldPosition() const {
    const EntityClient* chain[kMaxParentSteps];
    int32_t count = 0;
    walkParents(chain, count);
    // An attached entity stands where the outermost ancestor stands; its own stored position is
    // not used.
    return count > 0 ? chain[count - 1]->position() : position();
}

void EntityClient::getWorldTransform(WorldPosition3& where, Matrix3& rotation) const {
    // The entity's own rotation is filled in first because the fallback at the end needs it when
    // there is no parent tag to follow.
    rotation = rotationOfAngle(orientation);
    const EntityClient* parent = keys.fakeAttach ? nullptr : getParent();
    // The parent's tag cannot be found while its model is still loading. The entity is then shown
    // at the parent's place until the tag is there.
    if (parent && parentPoint() != -1 && parent->getTagTransform(parentPoint(), where, rotation)) return;
    const WorldPosition at = parent ? parent->getWorldPosition() : position();
    where = WorldPosition3{at.level, at.x, at.y, parent ? parent->height() : height(), true};
}

bool EntityClient::getTagTransform(int32_t tag, WorldPosition3& where, Matrix3& rotation) const {
    // This is false until the body model has loaded, so callers need a place to fall back on.
    const ModelResource* model = bodyModel();
    if (!model || tag < 0) return false;
    WorldPosition3 base;
    Matrix3 own;
    // The entity's own place: a parent's tag is followed by the parent.
    const WorldPosition at = position();
    base = WorldPosition3{at.level, at.x, at.y, height(), true};
    own = rotationOfAngle(orientation);
    return model->pointWorldTransform(animation(), base, own, tag, animationTime(), getScale(), previousAnimation(),
                                      previousAnimationTime(), where, rotation);
}

bool EntityClient::getEquipmentTagTransform(int32_t slot, int32_t tag, WorldPosition3& where, Matrix3& rotation) const {
    if (slot < 0 || slot >= kEquipmentSlots || tag < 0) return false;
    const ModelResource* model = equipmentModel(*this, slot);
    if (!model) return false;
    WorldPosition3 base;
    Matrix3 own;
    // Unlike getTagTransform, this starts from the full world transform, so equipment follows its
    // wearer even when the wearer is attached to something. The point is posed with the wearer's
    // animation and time.
    getWorldTransform(base, own);
    return model->pointWorldTransform(animation(), base, own, tag, animationTime(), getScale(), previousAnimation(),
                                      previousAnimationTime(), where, rotation);
}

int32_t EntityClient::findEquipmentTag(int32_t slot, const std::string& tag) const {
    const ModelResource* model = equipmentModel(*this, slot);
    // While the model is not loaded the answer is -1, which getEquipmentTagTransform refuses, so
    // the result can be passed on unchecked.
    return model ? model->findPoint(tag) : -1;
}

// ---- Status effects ----

void EntityClient::applyStatusEffects(const std::vector<int32_t>& definitions, const std::vector<int32_t>& sources,
                                      const std::vector<int32_t>& seconds) {
    // All effects are unmarked, those named in the record are marked again, and what stays
    // unmarked has ended. An effect is known by definition and source together: the same
    // definition from two sources makes two mirrors, while a pair named twice refreshes one.
    for (auto& effect : statusEffects_) effect->listed = false;
    for (size_t i = 0; i < definitions.size(); ++i) {
        StatusEffectClient* found = nullptr;
        for (auto& effect : statusEffects_)
            if (effect->definitionIndex == definitions[i] && effect->source == sources[i]) found = effect.get();
        if (!found) {
            // Only entries of the two effect types become mirrors; any other
            // index is ignored.
            DatabaseEntry* entry = entryAt(definitions[i]);
            const int32_t type = typeOf(entry);
            if (type != EntryTypeStatusEffect && type != EntryTypeMonsterEnhancement) continue;
            auto made = std::make_unique<StatusEffectClient>();
            made->definitionIndex = definitions[i];
            made->source = sources[i];
            made->setEntry(entry, 1, nullptr);
            found = made.get();
            statusEffects_.push_back(std::move(made));
        }
        found->listed = true;
        found->timeLeft = float(seconds[i]);
        // The longest time seen is kept as the time left runs down: 30 followed by 25 stays 30,
        // and a renewal to 40 raises it to 40.
        found->longestSeconds = std::max(found->longestSeconds, found->timeLeft);
    }
    std::vector<const StatusEffectClient*> ended;
    for (const auto& effect : statusEffects_)
        if (!effect->listed) ended.push_back(effect.get());
    // The list holds plain pointers into statusEffects_, so the sounds must be played before the
    // erase below destroys those effects.
    if (!ended.empty()) playLostEffectSounds(ended);
    std::erase_if(statusEffects_, [](const std::unique_ptr<StatusEffectClient>& e) { return !e->listed; });
}

void EntityClient::collectStatusEffects(std::vector<const StatusEffectClient*>& list) const {
    // The pointers handed out still belong to this entity and end when a later record drops the
    // effect.
    for (const auto& effect : statusEffects_)
        if (!effect->hide) list.push_back(effect.get());
}

// ---- Equipment ----

void EntityClient::requestEquipmentModel(EquipmentVisual& visual, const std::string& path) {
    visual.failed = false;
    // The cached model and tag lookup belong to the old item; left in place they would be used
    // with the new one.
    visual.resource = visual.tagBody = nullptr;
    visual.tagPoint = -1;
    if (path.empty() || !gResourceSystem) {
        visual.model.release();
        return;
    }
    std::string full = path;
    // Only the start of the path is tested: "Swords/Long" becomes "Models/Swords/Long", while a
    // path already beginning with "Models" is left alone.
    if (full.rfind("Models", 0) != 0) full = "Models/" + full;
    gResourceSystem->request(full, visual.model);
}

void EntityClient::setEquipmentVisual(int32_t slot, int32_t item) {
    if (slot < 0 || slot >= kEquipmentSlots) return;
    EquipmentVisual& visual = visuals_[size_t(slot)];
    DatabaseEntry* entry = entryAt(item);
    // An index that names no item entry shows nothing there.
    if (typeOf(entry) != EntryTypeItem) {
        entry = nullptr;
        item = -1;
    }
    // Records repeat the same items, and stopping here keeps the model from being asked for again
    // and a failed one from being retried each time.
    if (item == visual.item) return;
    visual.item = item;
    const EntryReader r(entry);
    // The slot's skin texture by the wearer's gender; reset without one.
    const std::string skin = entry ? r.getString("SkinTextureName") : std::string();
    // A definition without a gender, or no definition at all, takes the male texture.
    const bool female = definitionEntry && EntryReader(definitionEntry).getString("Gender") == "Female";
    std::string& texture = skinTextures_[size_t(slot)];
    const std::string chosen = skin.empty() ? std::string() : skin + (female ? "Female" : "Male");
    // The skin is marked as changed only when the texture name differs, so swapping items that
    // share a texture or have none does not mark it.
    if (chosen != texture) skinChanged_ = true;
    texture = chosen;
    visual.special = r.getBool("Unique") || r.getBool("Artifact") || r.getBool("Legendary");
    // An item without the ShowOnBody key is shown; only a key that is present and false hides it.
    // The model name is then empty, which makes requestEquipmentModel release the slot.
    const bool onBody = !entry || entry->getString("ShowOnBody").empty() || r.getBool("ShowOnBody");
    const std::string modelName = entry && onBody ? r.getString("UseModelName") : std::string();
    // A scale that is absent, 0 or negative becomes 1, so the model cannot vanish or turn inside
    // out.
    visual.scale = entry && r.getFloat("Scale") > 0.0f ? r.getFloat("Scale") : 1.0f;
    visual.tag = entry ? r.getString("TagName") : std::string();
    requestEquipmentModel(visual, modelName);
}

bool EntityClient::isLootKind() const {
    return isLootType(typeOf(definitionEntry)) && visuals_[kHandPrimarySlot].model.isSet();
}

void EntityClient::copyGroundModelHandle(ResourceHandle& into) const { into = visuals_[kHandPrimarySlot].model; }

bool EntityClient::getNamedTagTransform(WorldPosition3& where, Matrix3& rotation) const {
    const EquipmentVisual& ground = visuals_[kHandPrimarySlot];
    // The ground model's own tag is tried first. Until that model has loaded, or if the tag gives
    // no transform, the entity's place is used, so the method always fills both results.
    if (ground.model.isSet() && !ground.tag.empty()) {
        const int32_t tag = findEquipmentTag(kHandPrimarySlot, ground.tag);
        if (getEquipmentTagTransform(kHandPrimarySlot, tag, where, rotation)) return true;
    }
    getWorldTransform(where, rotation);
    return true;
}

// ---- Questions ----

bool EntityClient::isSelected() const {
    // Selection reaches one link in either direction: if 12 is attached to 7, choosing either
    // marks both. Two entities attached to the same parent do not mark each other.
    const int32_t selected = gClientSystem ? gClientSystem->selectedEntity : -1;
    if (selected < 0) return false;
    if (selected == entityNumber()) return true;
    const EntityClient* parent = getParent();
    if (parent && parent->entityNumber() == selected) return true;
    const EntityClient* chosen = gGameClient ? gGameClient->getEntity(selected) : nullptr;
    const EntityClient* chosenParent = chosen ? chosen->getParent() : nullptr;
    return chosenParent == this;
}

bool EntityClient::isLocalPlayerMirror() const {
    // The hero object and its mirror in the entity table carry the same number, so the address is
    // compared as well to leave out the hero itself.
    return gClientSystem && gClientSystem->hero && gClientSystem->hero->entityNumber() == entityNumber() &&
           gClientSystem->hero.get() != static_cast<const void*>(this);
}

const ModelResource* EntityClient::bodyModel() const {
    // A null result while the model is loading is not kept as a failure, so the next call asks
    // again. loadFromDatabase clears both fields for a new definition.
    if (modelFailed_ || bodyResource_) return bodyResource_;
    bool failed = false;
    bodyResource_ = loadedModel(model(), &failed);
    // A failed load is told once and never asked again.
    if (failed) modelFailed_ = true;
    return bodyResource_;
}

const ModelResource* EntityClient::equipmentModel(const EntityClient& wearer, int32_t slot) const {
    if (slot < 0 || slot >= kEquipmentSlots) return nullptr;
    // The slot is taken from the wearer passed in, not from this entity, and the cache filled
    // below is the wearer's too.
    const EquipmentVisual& visual = wearer.visuals_[size_t(slot)];
    if (visual.failed || visual.resource) return visual.resource;
    bool failed = false;
    visual.resource = loadedModel(visual.model, &failed);
    // A model that failed stays failed until the item changes: no reload
    // every frame.
    if (failed) visual.failed = true;
    return visual.resource;
}
