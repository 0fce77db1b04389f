#pragma once
// The client's copy of one server entity, as its records bring it: the
// common state every entity sends and the values its kind adds; it glides
// toward the server's position, fades in, and hangs on its parent.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WorldPosition.h"
#include "engine/net/BitStream.h"
#include "engine/resources/Resource.h"

struct EntityClientEffect {
    int32_t definition = -1;
    int32_t strength = 0;  // the float's bits, as sent
    int32_t secondsLeft = 0;
};

class DatabaseEntry;

// What the definition's entry says about showing, picking and using the
// entity; without an entry every value keeps its default.
struct EntityClientKeys {
    DatabaseEntry* archetype = nullptr;
    // Roles.
    bool vendor = false, guardVendor = false, gambler = false, talks = false;
    int32_t itemType = 0;
    bool stash = false, playerStash = false, sharedStash = false, bookshelf = false, pedestal = false, npcList = false;
    bool usableObject = false, toggleUsableObject = false, useOnlyWhenSolid = false, canAlwaysUseFromHelp = false;
    bool gate = false, townGate = false, lifeStone = false;
    bool hideFromMiniMap = false, hideFromWorldMap = false, showAltHelp = false;
    bool canAttack = false, noDirectAttack = false;
    // Looks and picking.
    std::string skinName;
    float iconHeight = 0.0f;
    float radius = 0.0f, selectRadius = 0.0f;
    float selectSize = 0.0f, selectSizeMult = 0.0f;
    bool noBlip = false, noShadow = false, dontDrawIcons = false;
    int32_t solidType = 0;
    bool fakeAttach = false, secret = false, dontHighlight = false;
    bool blocksSight = false, hideWhenOutOfSight = false;
    std::string mapShader;
    bool useMapShaderWhenSolid = false, alwaysUseMapShader = false, useDefaultMapShader = false;
    // 0 or less turns at once.
    float turnSpeed = 0.0f;
    bool dontAnimate = false;

    // The select radius where one is set, else the radius.
    float pickRadius() const { return selectRadius > 0.0f ? selectRadius : radius; }
};

class EntityClient {
public:
    // Equipment slots an actor or hero shows, in the order of its record.
    static constexpr int32_t kShownSlots = 10;
    // Flag bits of the server's word.
    static constexpr uint32_t kFlagNotDrawn = 0x1;
    static constexpr uint32_t kFlagHidden = 0x400;
    // The longest parent chain followed; longer ones and loops count as no
    // parent.
    static constexpr int32_t kMaxParentSteps = 8;
    // Fade-in and appearance per second.
    static constexpr float kFadeRate = 2.0f;

    // Reads the full state, then the kind's update record, in the order
    // the server writes them; false when the stream failed.
    bool readRecord(BitStream& stream, int32_t typeCode);
    bool readFullState(BitStream& stream);
    void readUpdate(BitStream& stream, int32_t typeCode);

    // Once a frame: the glide toward the server's position and the fade-in.
    void update(float seconds);
    // Puts the mirror on its network position at once.
    void placeOnTarget();
    // A new seed rolls the look again from the archetype's lists, through
    // the client's stream 3 seeded with it; the same seed changes nothing.
    void setAppearanceSeed(int32_t seed);
    // Turns the shown rotation toward the sent facing by at most the
    // step's share; the first turn, or one without a speed, is at once.
    void turn(float seconds);

    // The parent's mirror after a walk of at most kMaxParentSteps; none for
    // an empty slot, a longer chain or a loop (one warning each time the
    // chain breaks so).
    EntityClient* getParent() const;
    // The server's scale times the parent's when attached.
    float getScale() const;
    // The fade-in times the parent's opacity when attached.
    float getOpacity() const;
    // Hidden itself, or through one of its parents.
    bool isHiddenByOwner() const;
    // Its own place, or the parent's when attached.
    WorldPosition getWorldPosition() const;

    int32_t entityNumber = -1;
    int32_t typeCode = -1;
    // The full state.
    int32_t definition = -1;
    uint32_t flags = 0;
    bool solid = false;
    int32_t covenant = -1;
    // Where the mirror is shown, and where the server last had it.
    WorldPosition position{-1, 0.0f, 0.0f, false};
    WorldPosition networkPosition{-1, 0.0f, 0.0f, false};
    WorldPosition origin{-1, 0.0f, 0.0f, false};
    // Network movement: from start toward the network position at speed.
    WorldPosition moveStart{-1, 0.0f, 0.0f, false};
    bool moving = false;
    float moveSpeed = 0.0f;
    // Rises to the server's opacity after a record with opacity 0 or at
    // creation; the appearance to 1.
    float fadeIn = 0.0f;
    float appearance = 0.0f;
    int32_t parent = -1;
    int32_t parentTag = -1;
    float lightColor[3] = {0.0f, 0.0f, 0.0f};
    float lightFalloff = 0.0f;
    float lightOffset[2] = {0.0f, 0.0f};
    bool lightKind = false;
    int32_t nameHandle = -1;
    // Seeds the look of a monster or NPC (its update record's; 0 until read).
    int32_t appearanceSeed = 0;
    // What the seed picked: a texture of the archetype's random head list
    // ("" none) and a factor on the scale.
    std::string appearanceTexture;
    float appearanceScale = 1.0f;
    int32_t health = 0;
    int32_t maxHealth = 0;
    int32_t animation = 0;
    int32_t loopMode = 0;
    int32_t animationSerial = 0;
    int32_t facing = 0;
    // The shown rotation in degrees, 0 along +y and clockwise like the
    // facing's eight steps of 45; valid once the mirror has turned.
    float orientation = 0.0f;
    bool hasOrientation = false;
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
    // The definition's keys, read when the definition changes.
    EntityClientKeys keys;
    // The map-cell shader the entity gives the tile under it: the handle
    // of its entry's "MapShader" (-1 none; the mirror keeps a reference on
    // it).
    int32_t mapShader = -1;
    ResourceHandle mapShaderHandle;

private:
    void readDefinitionKeys();
    void startNetworkMove(const WorldPosition& target);
    // The chain above this mirror, nearest first; false when it is too long
    // or loops.
    bool walkParents(const EntityClient** chain, int32_t& count) const;

    mutable bool parentWarned_ = false;
};
