#pragma once
// The local hero on the client: an entity mirror with the player's name,
// class and the state its server sends.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/EntityClient.h"
#include "client/InventoryClient.h"
#include "client/QuestClient.h"
#include "client/SkillClient.h"
#include "gamedata/StatArray.h"
#include "worldgen/AreaFlagList.h"
#include "worldgen/PathFinder.h"

class BitStream;
class CovenantClient;
class QuestBase;
class SkillDefinition;

class PlayerClient : public EntityClient {
public:
    // ---- What the game client's commands ask of the hero. Least forms:
    // each sets the field it names; the local-hero work gives them their
    // whole bodies (interaction kinds, movement, the party's records). ----
    static constexpr int32_t kQuestSlots = 6;
    static constexpr int32_t kItemTimers = 5;
    // The current target's entity number (-1 none), the interaction kind
    // and the remembered target number.
    int32_t target = -1;
    int32_t interactionKind = 0;
    // A press on the object already in use starts its use again: the server
    // acts only when the reported action changes, so one update reports none.
    bool restartUse = false;
    int32_t rememberedTarget = -1;
    // The skill waiting for range (-1 none).
    int32_t pendingSkillTree = -1;
    int32_t pendingSkillIndex = -1;
    // The target, or with `remembered` the remembered one when none is selected.
    int32_t getTargetNumber(bool remembered) const { return target >= 0 || !remembered ? target : rememberedTarget; }
    // Targets an entity by number: a new target lets the pending skill go.
    void targetNumber(int32_t entity);
    void closeInteraction() { interactionKind = 0; }
    void openInteraction(int32_t kind) { interactionKind = kind; }
    // ---- Item comparison (PlayerClientComparison.cpp) ----
    // The ItemType last compared (Guard and Relic pick those comparisons),
    // the compared recruit slot (-1 the hero) and the compared guard and
    // relic places 0..3.
    int32_t comparisonMode = -1;
    int32_t comparedPlayer = -1;
    int32_t comparedGuard = 0;
    int32_t comparedRelic = 0;
    // Appends to out what is equipped where the item would go: the hero's
    // or the compared recruit's items, or for a guard or relic the house
    // place it would take. The two flags go to the compared tooltips.
    void getItemComparisonText(const ItemBase* item, bool repurchase, bool targetIsVendor, std::string& out);
    void getGuardRelicComparisonText(const ItemBase* item, bool relic, bool repurchase, bool targetIsVendor,
                                     std::string& out);
    // Steps the guard or relic place (in those modes) or the compared
    // recruit, wrapping and passing empty recruit slots; needs the player
    // covenant's mirror.
    void cycleComparison(int32_t step);
    // The second item set is the active one.
    bool itemSetSwitched = false;
    void switchItemSet() { itemSetSwitched = !itemSetSwitched; }
    // The party's entity numbers, first four slots the party slots; member
    // n, or -1.
    std::vector<int32_t> party;
    int32_t getPartyMember(int32_t n) const;
    // The quests held, by slot (-1 an empty slot).
    int32_t questSlots[kQuestSlots] = {-1, -1, -1, -1, -1, -1};
    bool holdsQuest(int32_t questId) const;
    // The bestiary's tallies by database entry.
    std::map<int32_t, int32_t> killTally;
    std::map<int32_t, int32_t> deathTally;
    // A kill of (a death to) a creature entry; an Npc entry counts as
    // "ArchetypeHuman". The first sight of an AddToBestiary entry is told.
    void recordKill(int32_t entry);
    void recordDeath(int32_t entry);
    // The hero's skills; `usedSkill` answers a use with its cooldown.
    SkillListClient skills;
    void cancelSkillUse(int32_t tree, int32_t index, bool used);
    // The full length each item timer was started with.
    float itemTimerTotals[kItemTimers] = {};
    void startItemTimer(int32_t index, float seconds);
    // Puts the hero at a place at once: no movement, no pending walk.
    void teleportTo(const WorldPosition& place);
    // Faces a direction (0..7) at once.
    void faceAt(int32_t direction);

    PlayerClient();
    // ---- Hero state from the server and the new-character record
    // (PlayerClientState.cpp) ----
    static constexpr int32_t kPlayerFlagCount = 80;
    static constexpr int32_t kFunStatCount = 33;
    static constexpr int32_t kMaxPartyMembers = 64;
    static constexpr int32_t kMaxDiscoveredLevels = 4096;
    // Player flag bits.
    static constexpr int32_t kFlagTutorialFinished = 0;
    static constexpr int32_t kFlagTownTeleportPending = 68;
    // Applies one player state record. A broken one (a value out of its
    // bounds, or a cut stream) is refused before anything is applied: false,
    // and `stateFault` names the field.
    bool readPlayerState(BitStream& stream);
    const char* stateFault = nullptr;
    // The new-character record of Connect: the hero loaded from its file, or
    // the creation screen's choices; the numbers name the world joined.
    void writeNewCharacter(BitStream& stream, int32_t adventureNumber, uint32_t worldNumber);

    BitSet playerFlags = BitSet(kPlayerFlagCount, false);
    int32_t funStats[kFunStatCount] = {};
    bool hasPlayerFlag(int32_t bit) const;
    bool hasHardcoreChallenge() const { return hasPlayerFlag(65); }
    bool hasLonerChallenge() const { return hasPlayerFlag(66); }
    bool hasCursedChallenge() const override { return hasPlayerFlag(67); }
    bool isTownTeleportPending() const { return hasPlayerFlag(kFlagTownTeleportPending); }
    bool hasEgoChallenge() const { return hasPlayerFlag(69); }
    bool hasUnluckyChallenge() const override { return hasPlayerFlag(70); }
    bool hasPovertyChallenge() const override { return hasPlayerFlag(71); }
    bool hasHonorableDeathChallenge() const { return hasPlayerFlag(72); }
    bool hasFragileChallenge() const override { return hasPlayerFlag(73); }
    bool hasClumsyChallenge() const override { return hasPlayerFlag(74); }
    bool hasLostChallenge() const { return hasPlayerFlag(75); }
    bool hasSemiHardcoreChallenge() const { return hasPlayerFlag(76); }
    bool hasPrimaDonnaChallenge() const override { return hasPlayerFlag(77); }
    bool hasOnlyHopeChallenge() const { return hasPlayerFlag(78); }
    bool hasHungerChallenge() const { return hasPlayerFlag(79); }
    // The hero's challenge modes as the lists and sheets show them: the long
    // form one per line, the short one abbreviated on one line; nothing when
    // no mode is set.
    void getChallengeModesText(std::string& out, bool longForm) const;
    std::string getChallengeModesString(bool longForm) const;

    // The record's other state: the model file, the animation step 26
    // plays, the two gates, the entity state mask, the theme music and the
    // final bool.
    std::string modelFile;
    int32_t stateAnimation = 0;
    int32_t stateAnimationPriority = 0;
    int32_t stateAnimationLoop = 0;
    WorldPosition townGate{-1, 0.0f, 0.0f, false};
    WorldPosition covenantGate{-1, 0.0f, 0.0f, false};
    uint32_t entityStateMask = 0;
    int32_t themeMusicIndex = -1;
    float themeMusicFade = 0.0f;
    bool stateFlag = false;
    // The quests of the six slots (questSlots keeps their numbers); none
    // before the first record.
    std::unique_ptr<QuestClient> questRecords[kQuestSlots];
    // The creation screens' preview hero.
    bool previewHero = false;
    // Area lists: 0 and 1 the hero's, 2 and 3 as read from its file.
    std::unique_ptr<AreaFlagList> areaLists[4];
    // The hero came from its character file, and the world it last played.
    bool loadedFromFile = false;
    int32_t lastAdventureNumber = -1;
    uint32_t lastWorldNumber = 0;
    // The party's recruit slots, as the file keeps them.
    std::vector<int32_t> recruitSlots;
    // Makes `recruitSlots` the covenant slots of the party's members, in
    // party order, members without a slot left out. Before the server has
    // told who is in the party the file's own list stands.
    void rebuildRecruitSlots(const CovenantClient* covenant);
    // Cleared by a character file until its shared stash is read; a new hero
    // has none to lose.
    bool sharedStashLoaded = true;
    // From the hero's own random stream, sent with the new-character record.
    uint32_t randomValue = 0;
    // Trade: the sender of a request to the hero (-1 none), the other side's
    // finalized offer, and the seconds the interface shows an offer change.
    int32_t tradeRequestSender = -1;
    int32_t otherFinalizedOffer = -1;
    float offerChangeTimer = 0.0f;
    bool isTradeFinalized() const { return finalizedOffer != -1 && finalizedOffer == currentOffer; }

    // Party.
    int32_t getPartyMemberIndex(int32_t n) const { return getPartyMember(n); }
    bool isPartyMember(int32_t entity) const;
    bool anyPartyMemberIsPet() const;

    // Bestiary, by creature name; none (-1) when the name or its record is
    // missing.
    int32_t getBestiaryKillRecord(const std::string& creature) const;
    int32_t getBestiaryDeathRecord(const std::string& creature) const;
    bool isInBestiary(const std::string& creature) const;

    // Quest slots: -1 or empty strings for an empty slot or one above 5.
    bool hasQuestInSlot(int32_t slot) const;
    int32_t getQuestIdOfSlot(int32_t slot) const;
    // The slot holding that quest; -1 none.
    int32_t findQuest(int32_t questId) const;
    int32_t getQuestCount() const;
    bool hasFinishedQuest() const;
    bool anyQuestMatches(int32_t questId) const;
    std::string getQuestSlotTitle(int32_t slot) const;
    std::string getQuestSlotText(int32_t slot) const;
    bool isQuestSolved(int32_t questId) const;
    // The wheel's backward target cycling: selectNextTarget's filters, the
    // previous enemy in slot order.
    void selectPreviousTarget(bool nearOnly, float maxDistance, bool inSightOnly);

private:
    // Step 26's animation: the hero's own idle and walk animations give way
    // by the usual rule, others at once.
    void playStateAnimation();
    bool stateRead_ = false;
    // Each record is read into these, then swapped in: a refused record
    // leaves the hero as it was, and the items of the record before last
    // are read over in place.
    std::unique_ptr<InventoryClient> stagedInventory_;
    std::unique_ptr<QuestClient> stagedQuests_[kQuestSlots];

public:
    std::string className;
    // The item timers by ItemTimer kind (the hero's state record fills
    // them): a running one with time left keeps items of its kind unused.
    struct ItemTimerState {
        bool active = false;
        float remaining = 0.0f;
    };
    ItemTimerState itemTimers[5];
    // The use slots: kind 0 an item, 1 a skill of a tree, 2 empty.
    struct UseSlot {
        int32_t kind = 2;
        int32_t tree = -1;
        int32_t skill = -1;
        int32_t extra = -1;
    };
    // The list stops here: reading past it gives the empty record, writing
    // past it is refused.
    static constexpr int32_t kMaxUseSlots = 64;
    // Slot n, the list grown to hold it.
    UseSlot getUseSlot(int32_t n);
    bool setUseSlot(int32_t n, int32_t kind, int32_t tree, int32_t index, int32_t extra);
    std::vector<UseSlot> useSlots;
    // A stand-in read for a baseline: no play-log lines, no files.
    bool fake = false;

    // ---- Hero state the descriptions and the remaining commands read ----
    // Least forms: the local-hero work gives each its whole body (the
    // state record fills them, the input and interaction change them).
    // The 135 character stats (96 money, 84 level).
    StatArray stats{135};
    const StatArray* getStats() const override { return &stats; }
    int32_t getStat(int32_t stat) const override { return stats.get(stat); }
    // The inventory mirror the hero's record fills.
    std::unique_ptr<InventoryClient> inventory = std::make_unique<InventoryClient>();
    InventoryBase* getInventory() const override { return inventory.get(); }
    ItemBase* getItem(int32_t group, int32_t slot) const override;
    // The entity under the mouse (-1 none).
    int32_t hovered = -1;
    // Level flags of the first area list (one per level).
    std::vector<bool> knownLevels;
    bool isLevelKnown(int32_t level) const;
    // Trade state: the open trade and its offer, the hero's finalized offer
    // and a request waiting for an answer.
    int32_t openTrade = -1;
    int32_t currentOffer = -1;
    int32_t finalizedOffer = -1;
    bool tradeRequestPending = false;

    EntityClient* getTarget() const;
    // The current target unless dead, else the hovered entity, else with
    // useRemembered the remembered one.
    EntityClient* getTarget(bool useRemembered) const;
    int32_t getTargetIndex() const;
    bool isTargetHostile() const;

    // ---- Skills: what a click with a skill means, sent to the server ----
    static constexpr int32_t kSkillTrees = 3, kSkillsPerTree = 20;
    // None outside trees 0..2 and indices 0..19.
    SkillClient* getSkill(int32_t tree, int32_t index) const;
    // The skill list's passive bonus of a stat kind per attribute point.
    float getSkillBonus(int32_t kind, int32_t argument) const override;
    bool hasPowerForSkill(int32_t tree, int32_t index) const;
    // The plain attack, or with a bow the first tree's basic bow attack.
    void findWeaponAttackSkill(int32_t& tree, int32_t& index) const;
    void sendUseSkill(int32_t tree, int32_t index, EntityClient* entity);
    // True when a use went out and a held button may repeat it.
    bool useSkillOnTarget(int32_t tree, int32_t index, EntityClient* entity, bool force, bool cursorFlag);
    // A skill marked in use whose definition has the flag.
    bool hasActiveFlaggedSkill(bool SkillDefinition::*flag) const;
    // The pending skill goes out once the target is in its range.
    void sendPendingSkill();

    // ---- Interaction ----
    using EntityClient::getCursorType;
    int32_t getCursorType() const;
    // The action the next update reports: the cursor kind, or once none
    // when a use starts again.
    int32_t takeReportedAction();
    bool isStayStillHeld() const;
    EntityClient* findNearestHostileMonster() const;
    void interactWithEntity(EntityClient* entity, bool flag);
    // The interface's side of the interaction kinds: a watcher of the menu
    // calls, and the entity its party frame under the mouse shows.
    struct MenuCalls {
        void (*watch)(const char* call, const std::string& name) = nullptr;
        int32_t (*partyFrameEntity)() = nullptr;
    };
    static MenuCalls menuCalls;
    bool attackLock = false;

    // ---- Help topics and hints ----
    void showHelpTopic(const std::string& name, bool open);
    void markHelpTopicSeen(int32_t topic);
    void markAllHelpTopicsSeen();
    void resetHelpTopics();
    bool isHelpTopicSeen(int32_t topic) const;
    void showEntityHelpTopics(const EntityClient* entity);
    // An item of the 18 equipment slots below a quarter of its durability.
    bool hasBadlyWornEquipment() const;
    // A change of class shows the topic of the class's title.
    void setDefinitionIndex(int32_t index) override;
    struct HelpHint {
        const ResourceHandle* hint = nullptr;
        float alpha = 0.0f;
        bool fadingIn = false;
        float x = 0.0f, y = 0.0f;
    };
    std::vector<HelpHint> helpHints;
    std::vector<bool> helpTopicsSeen;
    void queueHelpHint(const ResourceHandle* hint);
    void removeHelpHint(const ResourceHandle* hint);
    void clearHelpHints();
    void updateHelpHints(float seconds);
    // One hint's quad in the interface space: from the hero's point plus
    // its offset, UseHintSize wide and high, at its alpha.
    struct HintQuad {
        const ResourceHandle* hint = nullptr;
        float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
        float alpha = 0.0f;
    };
    // The quads of the hints shown now, for the drawing of the hero.
    void collectHelpHintQuads(std::vector<HintQuad>& out) const;
    // The hints' images over the world; the table mirror of the hero draws
    // its own texts and bars in the table's visual step, before this.
    void updateVisuals() override;
    // Makes the entity the target, letting the pending skill go; with
    // cancel the interaction ends. Nothing when it already is the target.
    void setTarget(const EntityClient* entity, bool cancel);
    // Target cycling over the table: enemies with the near filter (within
    // twice GridSize), a largest distance (0 none) and the sight test.
    void selectNextTarget(bool nearOnly, float maxDistance, bool inSightOnly);
    void selectNextAlly();
    void selectNextRecruit();
    void selectPreviousRecruit();
    // The first recruit slot with an entity (with partyOnly, in the party);
    // false and no target when there is none.
    bool selectFirstRecruit(bool partyOnly);
    void requestTrade();
    void cancelTradeRequest();
    void finalizeTrade();
    void cancelFinalizeTrade();
    // Moves the use slots one place from start toward end, end's contents
    // to start; false, and nothing moved, when either is not a slot.
    bool rotateUseSlots(int32_t start, int32_t end);
    // ---- The local hero's frame: walking, sounds and area names ----
    // SolidType Normal, Transparent and Web stop the walk.
    static constexpr uint32_t kMoveMask = 21;
    // The hero keeps its levels alive under this World observer key: never
    // an entity number, and the town's keys are negative.
    static constexpr int32_t kObserverKey = 1000000;
    // The sound id of the looping activity sound.
    static constexpr int32_t kActivitySoundId = 23;
    // Mouse hold kinds: repeated left or right presses, or walking (idle).
    static constexpr int32_t kHoldLeft = 0, kHoldRight = 1, kHoldWalk = 6;
    // The ten feedback sounds, in the order of their GameSystem keys.
    enum FeedbackSound : int32_t {
        Identifying,
        DoneIdentifying,
        OpeningChest,
        SearchingSecretStash,
        SearchingDeadBody,
        SearchingObject,
        CreatingGate,
        TimeTick,
        LowHealth,
        TradeRequest,
        FeedbackSoundCount
    };
    static const char* const kFeedbackSoundKeys[FeedbackSoundCount];

    // A text the text events show for a while at a place of the 640 x 480
    // interface space; the hero queues them, the drawing takes them.
    static constexpr size_t kMaxTextEvents = 8;
    struct TextEvent {
        std::string text;
        float seconds = 0.0f;
        float x = 0.0f, y = 0.0f;
    };

    ~PlayerClient() override;
    // Ignored within 0.01 of the current place; else stored, and the hero's
    // observer follows.
    void setPosition(const WorldPosition& where) override;
    void update(float seconds) override;
    // Solid table entities of the mask within the box of half-size offset.
    void findEntitiesNear(ObstacleList& list, const Vec2& offset, uint32_t solidTypeMask) override;
    // Stat 95.
    float getMovementSpeed() const override { return float(stats.get(kMovementStat)); }
    bool canAnimate() const override;
    void chooseIdleAnimation(int32_t reason) override;
    // True when the hero, of its radius, may stand there.
    virtual bool testPosition(const WorldPosition& where, uint32_t solidTypeMask);

    // Back to a new hero's state (no table entity, no walk, no target).
    void reset();
    // The hero's own mirror in the entity table, by index (none outside it).
    void setTableEntity(int32_t index);
    EntityClient* tableEntity() const;
    // From the drawing step: the table entity shows the hero's place and
    // lends it its looks.
    void copyFromTableEntity();
    void moveTo(const WorldPosition& where);
    void moveToEntity(EntityClient* entity);
    void stopMoving();
    bool findFreeSpotNear(WorldPosition& out, int32_t& outFacing);
    bool isTargetInReach() const;
    void setAction(int32_t kind, bool force);
    // Button 0 left, 1 right; whether the click was used.
    bool handleMouseButton(int32_t button, bool pressed, int32_t x, int32_t y);
    // A click on an item label picked the entity up: the button counts as
    // held on it, so its release and repeats reach the hero's mouse handling.
    void holdAfterLabelPick();
    // The unfinished, not failed timed quest with the least time left, of
    // the hero's slots and the game's important quests; none when none.
    const QuestBase* getMostUrgentQuest() const;
    float getRadius() const;

    // The ground under a point of the interface space; false for no place.
    // Where the view's own cut finds no level, the flat projection is used.
    static bool groundAtScreen(int32_t x, int32_t y, WorldPosition& out);

    static constexpr int32_t kMovementStat = 95;
    static constexpr int32_t kClassStat = 92;

    // Movement state.
    WorldPosition destination{-1, 0.0f, 0.0f, false};
    WorldPosition waypoint{-1, 0.0f, 0.0f, false};
    int32_t waypointFacing = 0;
    int32_t followed = -1;
    PathRecord path;
    bool moveRequested = false;
    bool pathValid = false;
    // The plan filled the whole record: the road goes on past its last step.
    bool pathCut = false;
    bool atWaypoint = true;
    bool waypointActive = false;
    bool movedThisFrame = false;
    // Mouse and stay-still.
    bool buttonHeld = false;
    int32_t holdKind = kHoldWalk;
    int32_t cursorX = 0, cursorY = 0;
    // The input system's pointer when last looked at.
    int32_t pointerSeenX = 0, pointerSeenY = 0;
    bool stayStill = false;
    bool specialState = false;
    // Sounds.
    ResourceHandle feedbackSounds[FeedbackSoundCount];
    int32_t activitySound = 0;
    int32_t lastTickSecond = -1;
    bool lowHealthPlaying = false;
    std::string areaName;
    std::vector<TextEvent> textEvents;
    // This hero holds the World observer.
    bool observing = false;
    // GameSystem values read once.
    float maxSelectedDistance = 0.0f;
    float lowHealthLevel = 0.0f;

    // ---- The shared stash and the play log (PlayerClientStash.cpp) ----
    // With UseSharedStash: groups 27 to 35 to and from "chars/global.sav".
    // The load marks the stash loaded, with the flag off too.
    bool saveSharedStash();
    void loadSharedStash();
    // A shown message for the play log: translated, without colour codes,
    // after the game time; the next flush writes it.
    void appendLogLine(const std::string& text);
    // Appends the pending lines to "chars/Logs/<player>-<town>-<n>.txt";
    // they stay pending when the file cannot be written.
    void flushMessageLog();
    std::string playLogPath() const;
    std::vector<std::string> pendingLogLines;
    static constexpr size_t kMaxPendingLogLines = 4096;

private:
    // Returns whether the hero moved.
    bool stepMovement(float seconds);
    // The bow's walk and idle go with a bow in the primary hand.
    bool holdsBow() const;
    void planPath(const WorldPosition& from);
    void updateInteraction();
    void updateAreaName();
    void updateActivitySound();
    void updateTimeTick();
    void updateLowHealth();
    void checkTargetDistance();
    void closeKindMenus(int32_t kind);
    void openKindMenus(int32_t kind);
    void updateHelpTopics();
    void playFeedback(int32_t which) const;
    void stopActivitySound();
    // The pointer as the input system last moved it.
    void followPointer();
    // The held state of the mouse; a left or right repeat sets the client
    // host's held-button callback, anything else takes it away.
    void holdButton(bool held, int32_t kind);
};
