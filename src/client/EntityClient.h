#pragma once
// The client's copy of one server entity, as its records bring it: the
// common state every entity sends and the values its kind adds; it glides
// toward the server's position, fades in, hangs on its parent, shows its
// status effects and equipment, and queues its surfaces for drawing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Matrix.h"
#include "engine/core/WorldPosition.h"
#include "engine/net/BitStream.h"
#include "engine/resources/Resource.h"
#include "graphics/ModelOwner.h"
#include "shared/EntityBase.h"

class DatabaseEntry;
class Event;
class ModelResource;
class MonsterArchetypeDefinition;
class QuestClient;
class Skin;
class StatusEffectClient;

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
    // The model the entity shows ("" none).
    std::string modelName;
    // Descriptions and the lock and trap rules of the hover text.
    std::string nameKey, desc, useTip, colorName, simpleName, simpleNameWithLevel;
    std::string questItemName, monsterItemName;
    bool fakeUse = false, covenantGate = false;
    int32_t teleportLevelOffset = 0, itemLevel = 0;
    float basicKeyChance = 0.0f, trapChance = 0.0f;

    // The select radius where one is set, else the radius.
    float pickRadius() const { return selectRadius > 0.0f ? selectRadius : radius; }
};

// One of the 18 equipment slots as the mirror shows it: the item's entry,
// its model, its scale and the body tag it hangs on.
struct EquipmentVisual {
    int32_t item = -1;
    ResourceHandle model;
    float scale = 1.0f;
    std::string tag;
    bool special = false;
    // The model's load was asked for and failed: asked no more until the
    // item changes.
    mutable bool failed = false;
    // The loaded model, once known (held by `model`), and the tag's point on
    // the body it was looked up on.
    mutable const ModelResource* resource = nullptr;
    mutable const ModelResource* tagBody = nullptr;
    mutable int32_t tagPoint = -1;
};

class EntityClient : public EntityBase {
public:
    // Equipment slots an actor or hero sends, in the order of its record.
    static constexpr int32_t kShownSlots = 10;
    static constexpr int32_t kSentSlots[kShownSlots] = {0, 2, 4, 5, 6, 7, 8, 9, 14, 15};
    static constexpr int32_t kEquipmentSlots = 18;
    static constexpr int32_t kHeroTypeCode = 10;
    // The ColorType indices of the relation colours.
    static constexpr int32_t kColorRed = 1, kColorGreen = 2, kColorBlue = 3, kColorOrange = 6, kColorCyan = 8,
                             kColorLightGreen = 78, kColorMediumPurple = 95, kColorNone = 146;
    static constexpr int32_t kHeadSlot = 0;
    static constexpr int32_t kHandPrimarySlot = 14;
    // Flag bits of the server's word.
    static constexpr uint32_t kFlagNotDrawn = 0x1;
    static constexpr uint32_t kFlagNoHealthBar = 0x2;
    static constexpr uint32_t kFlagNoEscortIcon = 0x100;
    static constexpr uint32_t kFlagPlayerSide = 0x200;
    static constexpr uint32_t kFlagHidden = 0x400;
    // The longest parent chain followed; longer ones and loops count as no
    // parent.
    static constexpr int32_t kMaxParentSteps = 8;
    // Fade-in and appearance per second.
    static constexpr float kFadeRate = 2.0f;
    // The attack-speed stat the update record answers.
    static constexpr int32_t kAttackSpeedStat = 77;
    // The state value a pet mirror takes after its record.
    static constexpr uint32_t kPetState = 5;

    EntityClient();
    ~EntityClient() override;

    // ---- Virtual operations, in slot order ----
    // The definition's keys (the table of EntityClientKeys) and its model.
    void loadFromDatabase(DatabaseEntry* entry) override;
    ListenerClass* getListenerClass() const override;
    EventHandler getEventHandler(const Event* event) const override;
    // The appearance factor times the server's scale, or the parent's when
    // attached.
    float getScale() const override;
    // Requests the model through the resource manager.
    void loadModelResource(const std::string& path, ResourceHandle& handle) override;
    // The base update, then the glide toward the server's position, the
    // turn, the floating texts, the timer bar and the fade-in.
    void update(float seconds) override;
    // Stat 77 (attack speed) from the update record, else 0.
    int32_t getStat(int32_t stat) const override;
    // False while an effect that freezes the animation is shown.
    bool canAnimate() const override;
    // The model's client events of that animation matching the kind and
    // frame, in order, each dispatched as an event of its name with its
    // texts as arguments.
    void onAnimationEvent(int32_t animationIndex, int32_t kind, int32_t frame) override;
    // The fade-in times the parent's opacity when attached.
    float getOpacity() const override;
    int32_t getNpcType() const override { return npcType; }
    float getMovementSpeed() const override { return movementSpeed; }
    bool isChestOrDoor() const override;
    bool isInanimate() const override;
    // CanAttack, and an effect shown with the pet mark.
    bool isPet() const override;
    bool hasCursedChallenge() const override { return false; }
    bool hasUnluckyChallenge() const override { return false; }
    bool hasPovertyChallenge() const override { return false; }
    bool hasFragileChallenge() const override { return false; }
    bool hasClumsyChallenge() const override { return false; }
    bool hasPrimaDonnaChallenge() const override { return false; }
    bool isWithOwnCovenantNpc() const override { return false; }
    bool canMove() const override { return false; }
    bool canFly() const override { return false; }
    // The sprite frame of an entity without a model; drawn by the sprite
    // road of the graphics system, nothing to queue here.
    virtual void drawSprite(const WorldPosition3& where);
    // Queues the model and what goes with it (see EntityClient.cpp).
    virtual void drawAt(const WorldPosition3& where, const Matrix3& rotation);
    // Unless not drawn: drawAt at the world transform.
    virtual void render();
    // Ages out the floating texts, then draws them, the bars and the name
    // plate in the interface space.
    virtual void updateVisuals();
    virtual void readUpdate(BitStream& stream, int32_t typeCode);
    // A hero's class by its index; none outside the classes.
    virtual void setDefinitionIndex(int32_t index);
    virtual const std::string& getNameField() const { return name(); }

    // Reads the full state, then the kind's update record, in the order
    // the server writes them; false when the stream failed.
    bool readRecord(BitStream& stream, int32_t typeCode);
    bool readFullState(BitStream& stream);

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
    // Hidden itself, or through one of its parents.
    bool isHiddenByOwner() const;
    // Its own place, or the parent's when attached.
    WorldPosition getWorldPosition() const;
    // Its place with its height and its rotation; attached without
    // FakeAttach: the parent's tag when one is named, else the parent's
    // place with its own rotation.
    void getWorldTransform(WorldPosition3& where, Matrix3& rotation) const;
    // A tag of the model at the current frame; false without the model or
    // the tag.
    bool getTagTransform(int32_t tag, WorldPosition3& where, Matrix3& rotation) const;
    // The same on the model shown in an equipment slot.
    bool getEquipmentTagTransform(int32_t slot, int32_t tag, WorldPosition3& where, Matrix3& rotation) const;
    // A tag of the model shown in a slot; -1 without one.
    int32_t findEquipmentTag(int32_t slot, const std::string& tag) const;

    // ---- Status effects ----
    // Applies a record's list: an effect of the same definition and source
    // takes the new time, a new pair of a status-effect entry is added, the
    // ones not named go.
    void applyStatusEffects(const std::vector<int32_t>& definitions, const std::vector<int32_t>& sources,
                            const std::vector<int32_t>& seconds);
    // Every mirrored effect that is not hidden.
    void collectStatusEffects(std::vector<const StatusEffectClient*>& list) const;
    const std::vector<std::unique_ptr<StatusEffectClient>>& statusEffects() const { return statusEffects_; }

    // ---- Equipment ----
    // Shows an item entry in a slot; an index that names no item entry
    // empties it.
    void setEquipmentVisual(int32_t slot, int32_t item);
    const EquipmentVisual& equipmentVisual(int32_t slot) const { return visuals_[size_t(slot)]; }
    // The skin texture of a slot on this entity ("" the model's own).
    const std::string& skinTexture(int32_t slot) const { return skinTextures_[size_t(slot)]; }
    // Lootables on the ground show the model of their primary-hand slot.
    bool isLootKind() const;
    void copyGroundModelHandle(ResourceHandle& into) const;
    bool getNamedTagTransform(WorldPosition3& where, Matrix3& rotation) const;

    // ---- Questions ----
    bool isSelected() const;
    // This is the table mirror of the local player.
    bool isLocalPlayerMirror() const;
    // Another player's hero.
    bool isNetworkPlayer() const { return typeCode == kHeroTypeCode && !isLocalPlayerMirror(); }
    // It offers a quest that the player does not hold.
    bool offersQuestPlayerLacks() const;

    // ---- Descriptions and queries (EntityClientQueries.cpp) ----
    // The hover text: tokens and colour codes the text drawing resolves.
    // Without showAll only monsters and the local player get one; hints
    // only in the long form with simple tips on.
    std::string buildTooltip(bool shortForm, bool showAll, bool markOwn) const;
    // What the mouse may do with it (an InteractionKind, 0 none); without
    // detailed most kinds answer 4 (walk there first).
    int32_t getCursorType(bool detailed, bool alternate) const;
    // A provoking or calming effect decides (the first one); then, asked so,
    // an attack cursor; else CanAttack.
    bool isAttackable(bool askCursor = false) const;
    // The ColorType of its relation to the hero, decided on its top parent;
    // kColorNone when it has none.
    int32_t getRelationColorIndex() const;
    // The relation colour, or kColorNone with NoBlip.
    int32_t getOutlineColor() const;
    bool isMonster() const;
    bool isLootable() const;
    // Lootable, fully there and not falling.
    bool canBePickedUp() const;
    // Visible to the hero when it hides out of sight, and so its parent.
    bool isVisibleToPlayer() const;
    // Whether a pointer or the help overlay may deal with it.
    bool isInteractive(bool asked) const;
    bool isPartyMemberEntity() const;
    bool isAllyOfPlayer() const;
    bool isOnPlayerSide() const;
    bool isQuestRelevant() const;
    bool hasQuestToOffer() const;
    // The first quest of the game's table that it offers and that is aimed
    // at it; none when there is none.
    const QuestClient* findOfferedQuest() const;
    std::string getQuestTitle() const;
    std::string getQuestText() const;
    bool isShownOnMiniMap(bool worldMap) const;
    // The pick weight: 0 when gone, 0.75 for lootables, else 1.
    float getHealthAlpha() const;
    // A ground item the interface's junk filter hides.
    bool isJunkItem() const;
    // The archetype's marks of the quest roles (none without an archetype).
    bool canBeRescued() const;
    bool canReceiveDelivery() const;
    bool canGiveDelivery() const;
    bool canBeEscorted() const;
    bool givesQuests() const;

    // A model that failed to load counts as none and is asked for no more.
    bool hasDrawableModel() const { return bodyModel() != nullptr; }
    // The loaded model; none while it loads or when it failed. Never waits.
    const ModelResource* bodyModel() const;
    // The loaded model of an equipment slot, the same way.
    const ModelResource* equipmentModel(const EntityClient& wearer, int32_t slot) const;

    int32_t typeCode = -1;
    // The definition's index (-1 none) and its entry.
    int32_t definition = -1;
    DatabaseEntry* definitionEntry = nullptr;
    int32_t covenant = -1;
    // Where the server last had it.
    WorldPosition networkPosition{-1, 0.0f, 0.0f, false};
    // Network movement: from start toward the network position at speed.
    WorldPosition moveStart{-1, 0.0f, 0.0f, false};
    bool moving = false;
    float moveSpeed = 0.0f;
    // Rises to the server's opacity after a record with opacity 0 or at
    // creation; the appearance to 1.
    float fadeIn = 0.0f;
    float appearance = 0.0f;
    // Added to the position for the light; type 3 when lightKind is set,
    // else 0.
    Vec2 lightOffset{0.0f, 0.0f};
    bool lightKind = false;
    int32_t nameHandle = -1;
    // Seeds the look of a monster or NPC (its update record's; 0 until read).
    int32_t appearanceSeed = 0;
    // What the seed picked: a texture of the archetype's random head list
    // ("" none) and a factor on the scale.
    std::string appearanceTexture;
    float appearanceScale = 1.0f;
    // The animation as last sent: index, loop mode and play serial.
    int32_t sentAnimation = 0;
    int32_t sentLoopMode = 0;
    int32_t sentAnimationSerial = 0;
    // The shown rotation in degrees, 0 along +y and clockwise like the
    // facing's eight steps of 45; valid once the mirror has turned.
    float orientation = 0.0f;
    bool hasOrientation = false;
    // The server's opacity (the base's opacity is the same value).
    BitSet flagList;
    bool extraFlag = false;
    // What the kind adds.
    int32_t equipment[kShownSlots] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t power = 0;
    int32_t maxPower = 0;
    float movementSpeed = 0.0f;
    bool recruit = false;
    int32_t monsterRarity = 0;
    std::vector<int32_t> offeredQuests;
    int32_t level = 0;
    // Money and happiness: 0 unless the hero is talking to it.
    int32_t purse = 0;
    int32_t happiness = 0;
    int32_t attackSpeed = 0;
    bool fighting = false;
    int32_t npcType = 0;
    // From the archetype: a town person, and one gone renegade or thieving.
    bool isNpc = false;
    bool renegadeOrThief = false;
    int32_t itemRarity = 0;
    int32_t itemValue = 0;
    int32_t money = 0;
    int32_t questItemEntry = -1;
    bool beam = false;
    int32_t beamSource = -1;
    int32_t beamSourceTag = -1;
    int32_t beamTarget = -1;
    int32_t beamTargetTag = -1;
    bool usable = false;
    std::string displayName;
    bool lockKnown = false;
    float lockPickChance = 0.0f;
    float perceptionChance = 0.0f;
    int32_t trapKind = 0;
    float disarmChance = 0.0f;
    WorldPosition gateDestination{-1, 0.0f, 0.0f, false};
    // A hero mirror's class (-1 none).
    int32_t characterClass = -1;
    // The definition's keys, read when the definition changes.
    EntityClientKeys keys;
    // Effects held loaded for this mirror.
    std::vector<ResourceHandle> preloadedEffects;
    // The archetype's definition (none without one).
    const MonsterArchetypeDefinition* archetypeDefinition = nullptr;
    // The map-cell shader the entity gives the tile under it: the handle
    // of its entry's "MapShader" (-1 none; the mirror keeps a reference on
    // it).
    int32_t mapShader = -1;
    ResourceHandle mapShaderHandle;
    // The two quest icons of an NPC.
    ResourceHandle questAvailableIcon;
    ResourceHandle questCompletedIcon;
    // What the drawing keeps with the body model: the blend's previous
    // animation, place and facing, the light sphere and the culled mark.
    ModelOwner modelOwner;
    // Set on the local player's table mirror while the hero object stands
    // in for it.
    bool takenOver = false;
    // The timer bar.
    float timerElapsed = 0.0f;
    float timerDuration = 0.0f;
    int32_t timerKind = 0;
    // The floating combat texts over it, oldest first; the newest few are
    // kept, so a flood of them cannot grow the list.
    struct HitPrint {
        float age = 0.0f;
        std::string text;
    };
    static constexpr size_t kMaxHitPrints = 32;
    std::vector<HitPrint> hitPrints;
    void addHitPrint(const std::string& text);

    // ---- Visuals (EntityClientVisuals.cpp) ----
    // The listener class's two registration steps: the model events' types,
    // then one handler each.
    static void registerEvents();
    static void registerHandlers();
    // Floating-text kinds: combat, gain, experience, renown gained and lost,
    // other.
    enum HitPrintKind : int32_t { PrintCombat = 0, PrintGain, PrintXp, PrintRenownGained, PrintRenownLost, PrintOther };
    static int32_t hitPrintKind(const std::string& text);
    // The ColorType a text of that kind shows in over this entity.
    int32_t hitPrintColor(int32_t kind) const;
    // The ColorType of the health bar's fill.
    int32_t healthBarColor() const;
    // Where the texts start on the screen, in the 640 x 480 space.
    Vec2 screenAnchor() const;
    // The shown floating texts over an anchor, newest first: left edge, top,
    // alpha and ColorType each.
    struct HitPrintPlace {
        const HitPrint* print = nullptr;
        float x = 0.0f, y = 0.0f, alpha = 0.0f;
        int32_t color = 0;
    };
    void placeHitPrints(const Vec2& anchor, std::vector<HitPrintPlace>& placed) const;
    // The entity's light for this frame, coloured by the appearance.
    void addEntityLight() const;
    // The status effects that ended on the local player's mirror play the
    // lost-effect sound (see applyStatusEffects).
    void playLostEffectSounds(const std::vector<const StatusEffectClient*>& ended) const;

private:
    // The model events' handlers, in the order they are bound.
    void onSoundEvent(Event* event);
    void onLoopSoundEvent(Event* event);
    void onStopLoopSoundEvent(Event* event);
    void onStartEffectEvent(Event* event);
    void onStopEffectEvent(Event* event);
    void onSpawnEffectEvent(Event* event);
    void onStartBeamEvent(Event* event);
    void onStopBeamEvent(Event* event);
    void onStartSwipeEvent(Event* event);
    void onStopSwipeEvent(Event* event);
    void onStartClientModelSwipeEvent(Event* event);
    void onStopClientModelSwipeEvent(Event* event);
    void onStartAttachedSwipeEvent(Event* event);
    void onStopAttachedSwipeEvent(Event* event);
    void onPlayDatabaseSoundEvent(Event* event);
    // A sound file started at the entity under a key (-1 the looping one).
    void playModelSound(const std::string& path, int32_t key, bool loop) const;
    // The first count texts of an effect event.
    static std::vector<std::string> effectArguments(Event* event, int32_t count);
    void drawHitPrints(const Vec2& anchor);
    void drawBars() const;
    void drawNamePlate() const;

    void readDefinitionKeys();
    void startNetworkMove(const WorldPosition& target);
    void readCharacterBlock(BitStream& stream);
    // The lock and the trap as the server sees them for this viewer, in the
    // records of chests and doors.
    void readTrapView(BitStream& stream);
    // The chain above this mirror, nearest first; false when it is too long
    // or loops.
    bool walkParents(const EntityClient** chain, int32_t& count) const;
    // Asks for a slot's model once per item.
    void requestEquipmentModel(EquipmentVisual& visual, const std::string& path);
    // The entity's own skin: a copy of the model's with the equipment's
    // textures in their slots; none until the model has loaded.
    const Skin* entitySkin(const ModelResource& model);
    // The slots' models at the body's tags (attached to its instance).
    void queueEquipment(const EntityClient& wearer, const WorldPosition3& where, const Matrix3& rotation, float opacity,
                        bool localPlayer, int32_t bodyInstance);
    void queueIcons(const WorldPosition3& where, float opacity);

    std::vector<std::unique_ptr<StatusEffectClient>> statusEffects_;
    EquipmentVisual visuals_[kEquipmentSlots];
    std::string skinTextures_[kEquipmentSlots];
    std::unique_ptr<Skin> skin_;
    bool skinChanged_ = true;
    // The model's own load failed: drawn as none, never asked again.
    mutable bool modelFailed_ = false;
    // The loaded model once known; reset whenever the model changes.
    mutable const ModelResource* bodyResource_ = nullptr;
    mutable bool parentWarned_ = false;
};
