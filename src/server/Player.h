#pragma once
// The hero of one connected client on the server: a sentient with the fun
// statistics, the current action its client asked for, the selected and the
// automatic target, its covenant and gates, quest slots, item timers, the
// flag set of challenge modes and quest bits and the combat-music intensity.
// Its trades with other heroes are the Game's (PlayerTrades).
//
// Construction, the update, moves and actions live in creatures/Player.cpp
// and PlayerActions.cpp; relations and small answers in PlayerRelations.cpp;
// intensity and the combat reactions in PlayerIntensity.cpp; the character
// records in PlayerRecords.cpp; lives in PlayerLives.cpp; score bonuses and
// the end of a world in PlayerScore.cpp.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameClock.h"
#include "engine/net/BitStream.h"
#include "gamedata/NameTables.h"
#include "server/Sentient.h"
#include "shared/DamageRangeList.h"
#include "shared/InventoryBase.h"
#include "shared/ItemBase.h"

class Actor;
class AreaFlagList;
class Covenant;
class Gate;
class ItemGround;
class Quest;
class Vendor;

// The intensity of one combat music for one hero.
struct IntensitySettings {
    float missed = 0.0f;
    float pain = 0.0f;
    float miss = 0.0f;
    float hit = 0.0f;
    float kill = 0.0f;
    float killed = 0.0f;
    float enemySkill = 0.0f;
    float mult = 0.0f;
    float decreasePerSecond = 0.0f;
    float diffToChange = 0.0f;
    float maxIntensity = 0.0f;
    float minVolume = 0.0f;
    float maxVolume = 0.0f;
    const DatabaseEntry* music = nullptr;
    float current = 0.0f;

    // Reads the entry's keys; every key defaults to 0.
    void load(const DatabaseEntry* entry);
    // Raises the intensity, never above the cap.
    void addIntensity(float amount);
};

// The intensities of every combat music a hero has met, in the order met.
class IntensityTracker {
public:
    IntensityTracker() = default;
    IntensityTracker(const IntensityTracker&) = delete;
    IntensityTracker& operator=(const IntensityTracker&) = delete;

    // The settings of the entity's combat music, made on first contact;
    // null without a music or for an entry that is not a music.
    static IntensitySettings* settingsFor(const Entity* entity, IntensityTracker* tracker);
    // The decay of one tick and the choice of the dominant music.
    void decay(float seconds);
    // The dominant music's volume factor, 0 to 1.
    float volume() const;
    // Frees every settings; no dominant music.
    void clear();

    const IntensitySettings* dominant() const {
        return dominantIndex >= 0 && size_t(dominantIndex) < settings.size() ? settings[size_t(dominantIndex)].get()
                                                                             : nullptr;
    }

    std::vector<std::unique_ptr<IntensitySettings>> settings;
    int32_t dominantIndex = -1;
};

// Bits of the hero's flag set that the server reads.
namespace PlayerFlag {
constexpr int32_t TutorialDone = 0;
constexpr int32_t Hardcore = 65;
constexpr int32_t Loner = 66;
constexpr int32_t Cursed = 67;
constexpr int32_t TownTeleportCharge = 68;
constexpr int32_t Ego = 69;
constexpr int32_t Unlucky = 70;
constexpr int32_t Poverty = 71;
constexpr int32_t HonorableDeath = 72;
constexpr int32_t Fragile = 73;
constexpr int32_t Clumsy = 74;
constexpr int32_t Lost = 75;
constexpr int32_t SemiHardcore = 76;
constexpr int32_t PrimaDonna = 77;
constexpr int32_t OnlyHope = 78;
constexpr int32_t Hunger = 79;
constexpr int32_t Count = 80;
}  // namespace PlayerFlag

// The current actions that the server tells apart; the client sends others
// too, which are only stored.
namespace PlayerActionCode {
constexpr int32_t None = 0;
constexpr int32_t WalkToTarget = 2;
constexpr int32_t Attack = 3;
constexpr int32_t Loot = 10;
constexpr int32_t PartyEquipment = 15;
constexpr int32_t CovenantHouse = 17;
constexpr int32_t StartUse = 18;
constexpr int32_t StartUseOther = 19;
constexpr int32_t UseAtOnce = 20;
constexpr int32_t UseAtOnceOther = 21;
constexpr int32_t Trade = 22;
constexpr int32_t CovenantRecord = 30;
}  // namespace PlayerActionCode

// The kills that count towards one kind of spree: what was killed and when.
struct KillHistory {
    std::vector<const DatabaseEntry*> keys;
    std::vector<GameClock> times;
    void clear() {
        keys.clear();
        times.clear();
    }
};

// A player is who sends the server the lines its client types.
class Player : public Sentient, public CommandSender {
public:
    static constexpr int32_t kFunStatCount = 33;
    static constexpr int32_t kQuestSlots = 6;
    static constexpr int32_t kSpreeKinds = 4;
    // The spree histories in their order.
    static constexpr int32_t kKillingSpree = 0;
    static constexpr int32_t kSpecificKillingSpree = 1;
    static constexpr int32_t kObjectKillingSpree = 2;
    static constexpr int32_t kMassacre = 3;

    static ListenerClass* listenerClass;
    static Event* throwItemEventType;
    static void registerEvents();
    static void registerHandlers();

    Player();
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    // Clears what a hero holds only within one world.
    void resetTransientState();

    // ---- EntityBase and Entity operations ----
    ListenerClass* getListenerClass() const override;
    void setPosition(const WorldPosition& where) override;
    void update(float seconds) override;
    void onItemAdded(int32_t group, int32_t slot, ItemBase* item) override;
    void onItemRemoved(int32_t group, int32_t slot, ItemBase* item) override;
    bool isEnemy(const EntityBase* other) const override;
    bool isWithOwnCovenantNpc() const override;
    bool canMove() const override { return true; }
    bool isInanimate() const override { return false; }
    bool hasCursedChallenge() const override { return isFlagSet(PlayerFlag::Cursed); }
    bool hasUnluckyChallenge() const override { return isFlagSet(PlayerFlag::Unlucky); }
    bool hasPovertyChallenge() const override { return isFlagSet(PlayerFlag::Poverty); }
    bool hasFragileChallenge() const override { return isFlagSet(PlayerFlag::Fragile); }
    bool hasClumsyChallenge() const override { return isFlagSet(PlayerFlag::Clumsy); }
    bool hasPrimaDonnaChallenge() const override { return isFlagSet(PlayerFlag::PrimaDonna); }
    float getScale() const override;
    void onAttackedBy(Entity* attacker) override;
    // The selected target while it lives; with the attack action the
    // automatic one.
    Entity* getCurrentTarget() const override;
    bool isAlly(const Entity* other) const override;
    void getHitEffectName(int32_t index, std::string& out) const override;
    WorldPosition getTargetPosition() const override;
    void onMissed(Entity* attacker, int32_t avoidKind) override;
    void onAttackMissed(Entity* target, int32_t avoidKind) override;
    void recordDamageDealt(int32_t amount) override;
    void onEnemySkillUsed(Entity* enemy, SkillBase* skill) override;
    float getRaidFactor() const override;
    void notifyCovenant(Entity* deadMonster) override;
    void onTrapDisarmed(Entity* trap) override;
    bool canBePurged() const override { return false; }
    bool isSavedWithWorld() const override { return false; }
    int32_t getEntityType() const override { return EntityTypeCode::Player; }
    int32_t awardExperience(int32_t sourceLevel, int32_t kind, float amount) override;
    bool usesObject(const Entity* object) const override;

    // ---- Sentient operations ----
    void onDamaged(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                   bool stunning, bool deepWound) override;
    void onDealtDamage(int32_t total, Entity* target, bool melee, bool critical, bool crushing, bool deepWound,
                       bool overTime) override;
    InventorySlotGroup* getInventoryGroup(int32_t group) override;
    bool refusesToFight(const Entity* other) const override;
    void die(Entity* killer) override;
    void broadcastEvent(Event* event, bool release) override;
    bool usesClassDefinition() const override { return true; }
    bool breaksFocus() const override;
    Entity* getActionTarget() const override;
    // A message line of the kind to the hero's own connection; kind 3 is
    // dropped while only chat is sent.
    void showMessage(const std::string& text, int32_t kind) override;
    void recordMaxHealthHealed(int32_t amount) override;
    void onFoundUniqueItem(ItemBase* item) override;
    // Queues the text command on the hero's connection (nothing without one).
    void sendTextToClient(const std::string& text) override;
    // ---- Warps (creatures/PlayerWarps.cpp) ----
    // The warp, told to the hero's client; its reported positions are
    // ignored until it confirms the new one.
    void warpTo(const WorldPosition& where) override;
    void sendWarpDirection() override;
    // The "warp" line of a position, written in the C locale.
    static std::string warpLine(const WorldPosition& where);

    // ---- Gates and travel (creatures/PlayerGates.cpp) ----
    // The level gate of the gate list's entry, else near the covenant's
    // home, else the town.
    WorldPosition getGateDestination(int32_t gateNum) const;
    void teleportToGate(int32_t gateNum);
    void teleportToCovenant(int32_t covenantNum);
    // A new pair from near the position to the covenant's home; the old pair
    // of that kind goes only once both new gates stand.
    void createGate(const WorldPosition& where, bool raid, bool fallbackToPoint);
    void removeGatePair(bool raid);
    void useTeleportStone();
    // Deletes every carried key.
    void clearKeys();
    // A position the hero's client reports; refused (false) while a warp
    // awaits its confirmation, since the client still tells of the old place.
    bool takeReportedPosition(const WorldPosition& where, const WorldPosition& origin);
    // The client is told where the server has its hero, as after a warp to
    // that very spot, and its reports wait for the confirmation.
    void resendPosition();
    void addUnlock(const std::string& unlockName) override;
    void useInventoryItem(int32_t group, int32_t slot) override;
    void resetModel() override;
    float getRewardShareFactor() const override;
    bool isPlayerControlled() const override { return true; }
    float getKillerUpgradeChance() const override;

    // ---- Moves and actions ----
    // The current action from the client's update; index is an entity number
    // or, for a covenant record, an index into the Game's covenants.
    void setAction(int32_t code, int32_t index);
    void setActionEntity(int32_t index);
    void autoAttackStep();
    // The server side of the "useSkill" command.
    void requestUseSkill(const WorldPosition& target, int32_t tree, int32_t skill, Entity* targetEntity);
    void setAutoTarget(Entity* attacker);
    Entity* findAutoTarget() const;
    void touchNearbyProjectiles();

    // ---- Relations ----
    // Whether the entity belongs to this hero's view wherever it stands.
    bool isInRangeOf(const Entity* entity);
    bool isFlagSet(int32_t bit) const { return bitSetGet(playerFlags_, bit); }
    void setFlag(int32_t bit, bool value) {
        if (bit >= 0 && size_t(bit) < playerFlags_.size()) playerFlags_[size_t(bit)] = value;
    }
    bool hasHardcoreChallenge() const { return isFlagSet(PlayerFlag::Hardcore); }
    bool hasLonerChallenge() const { return isFlagSet(PlayerFlag::Loner); }
    bool hasSemiHardcoreChallenge() const { return isFlagSet(PlayerFlag::SemiHardcore); }
    void setCovenant(Covenant* newCovenant);
    // Set by "confirmWin" while the world waits for its players to confirm.
    bool confirmedWin = false;
    // The covenant went (its player left or it was removed): no link.
    void leaveCovenant() {
        covenant_ = nullptr;
        setCovenantIndex(-1);
    }
    Vendor* getVendorTarget() const;
    bool isPreferredArmorClass(const ItemBase* item) const;
    void applyClassBaseAttributes();
    void setInventoryGroupSizes();

    // ---- Combat reactions and intensity ----
    void onSuccessfulKill(Event* event);
    void onCreateGateEvent(Event* event);
    void onThrowItemEvent(Event* event);

    // ---- Character records (creatures/PlayerRecords.cpp) ----
    // Reads a join record into a fresh hero and brings it into the world;
    // false, with nothing applied, for a record that runs short.
    bool readCharacter(BitStream& stream);
    // The player state record; an animation of priority 1 goes out once.
    void writeCharacter(BitStream& stream);

    // ---- Lives and resurrection (creatures/PlayerLives.cpp) ----
    void resurrect(bool moveToSafety);
    // The "resurrect" command: at once, or after the covenant's delay while
    // it raids or is attacked.
    void requestResurrect();
    void onResurrectEvent(Event* event);
    void startWorld();
    void resetForNewWorld();
    void applyWorldEffects();
    void removeMonsterItemsFromBags();

    // ---- Score and the end of a world (creatures/PlayerScore.cpp) ----
    void awardBonus(const std::string& subject, const std::string& bonusKey, int32_t score);
    void checkKillSprees(Entity* victim);
    void onWorldConquered(bool fullWin);
    void onGameLost();
    int32_t monsterRecordValue(const Entity* monster, bool usePlayerLevel) const;
    // The same value of the monster recorded at the fun statistic (and the
    // one after it); 0 without a record.
    int32_t recordedMonsterValue(int32_t funStatIndex, bool usePlayerLevel) const;
    void recordMonster(const Entity* monster, int32_t funStatIndex);
    void announceBonusSkill(int32_t stat);
    void refundOverlearnedSkills();

    // ---- Hooks that the hero's inventory, gates and warps fill ----
    void dropSoulStone(int32_t amount);
    void collectNearbyGold();
    void updateStamina(float seconds);
    void updateHunger(float seconds);
    void refreshModifierEffects();
    void compactPowerups();
    void giveStartingEquipment();
    void onEnterLevel(int32_t area);
    void activateGate(int32_t area);

    // ---- The market (creatures/PlayerMarket.cpp) ----
    void requestMoveItem(int32_t oldGroup, int32_t oldSlot, int32_t newGroup, int32_t newSlot);
    // What a client's command does with an inventory place it names.
    enum class ItemCommand { Move, Use, Drop, Sell, Buy, Repair, Split, Give, Throw, Fill };
    // The one check of every place a client names: null when the command
    // may touch it, else why not. The slot must exist; the groups that show
    // another's goods serve only moves, splits and purchases, and only while
    // their owner stands within reach.
    const char* checkItemPlace(ItemCommand command, int32_t group, int32_t slot) const;
    void splitItem(int32_t group, int32_t slot);
    void repairItem(int32_t group, int32_t slot);
    void sellItem(int32_t group, int32_t slot);
    void buyItem(int32_t group, int32_t slot, int32_t newGroup, int32_t newSlot);
    // Into Bag1, else the next bags: 2 merged (a merged new item is
    // deleted when asked), 0 placed, 1 no room.
    int32_t deliverIntoBags(ItemBase* item, bool deleteIfMerged);
    // The vendor it talks to, on its level and on screen; null otherwise.
    Vendor* getVendorInReach() const;

    // ---- Level-up and points (creatures/PlayerPoints.cpp) ----
    bool levelUp() override;
    void onReputationLevelUp() override;
    void increaseAttribute(const std::string& attributeName);
    void decreaseAttribute(const std::string& attributeName);
    void increaseSkill(int32_t tree, int32_t skill);
    void decreaseSkill(int32_t tree, int32_t skill, bool charge, bool selector);
    // Skill points a level-up to the level brings.
    static int32_t skillPointsForLevel(int32_t level);

    // ---- Items on the hero (creatures/PlayerItems.cpp) ----
    bool isItemTimerReady(ItemBase* item) const override;
    void startItemTimer(ItemBase* item, float seconds) override;
    bool isItemTimerIndexReady(int32_t timer) const;
    // Sends "itemTimer"; timer 0 is never started.
    void startItemTimerIndex(int32_t timer, float seconds);
    void changeStamina(float amount) override;
    void onEquipConflict(ItemBase* item, ItemBase* displaced) override;
    void refreshAfterEquipmentChange() override;
    // On the hero's level, its edge within two grid cells, shown to it.
    bool canReachGroundItem(const ItemGround* ground) const;
    void pickUpEntity(int32_t entityNumber);
    void shiftPowerupsDown();
    void shiftPowerupsUp();
    // Powerup slots a and b (not Main's slots) trade places.
    void swapPowerups(int32_t a, int32_t b);
    void forceUseItem(int32_t targetNumber, int32_t group, int32_t slot);
    void forceFood(int32_t targetNumber);
    void forcePotion(int32_t targetNumber);
    void switchItemSet();
    void throwItem(int32_t group, int32_t slot, const WorldPosition& target);
    // The area damage of a thrown item's entry against that monster level,
    // each end rounded to the nearest whole point.
    static DamageRange thrownDamage(const DatabaseEntry* entry, int32_t monsterLevel);
    void fillObject(int32_t group, int32_t slot, int32_t targetNumber);
    // A bag with items in it stays in its holder slot: true, with the
    // player told, when the slot holds one.
    bool refuseNonEmptyBagMove(int32_t group, int32_t slot);
    // Whether the hero may change a linked view (15-23): only a looted body
    // that is no hero; what others own is shown, not touched.
    bool mayChangeGroup(int32_t group) const;
    // ---- Starting equipment and the party (creatures/PlayerStart.cpp) ----
    void giveStartingWeapon();
    void giveStartingItem(DatabaseEntry* entry, int32_t group);
    void recruit(Entity* target, bool joinParty);
    void inviteRecruit(int32_t limit, int32_t recruitNumber);
    void checkPartyMembers();

    // ---- Trading between players and donations (creatures/PlayerDonation.cpp) ----
    // What a trade partner sees through its Loot group (15): this hero's
    // equipment, by the number a partner's group takes there (group + 14).
    // Built anew at each ask, so it never holds an item that has gone since.
    // The trade itself is the Game's (PlayerTrades).
    InventorySlotGroup* refreshTradeView();
    void donateToNpc(Entity* npc);

    // ---- Among the fallen (creatures/FallenHeroes.cpp) ----
    // A dying Hardcore hero joins the fallen heroes' list.
    static void recordFallenHero(Player* player, Entity* killer);

    // ---- Fields' accessors ----
    const StatArray& funStats() const { return funStats_; }
    StatArray& funStats() { return funStats_; }
    int32_t observerRegion() const { return observerRegion_; }
    int32_t actionCode() const { return actionCode_; }
    void setActionCode(int32_t code) { actionCode_ = code; }
    Entity* selectedTarget() const { return selectedTarget_.get(); }
    void setSelectedTarget(Entity* target) { selectedTarget_ = target; }
    Entity* actionEntity() const { return actionEntity_.get(); }
    Sentient* actionSentient() const { return actionSentient_.get(); }
    Actor* actionActor() const;
    // The stash the current action opens, if it is one.
    Entity* actionStash() const { return actionStash_.get(); }
    Covenant* actionRecord() const { return actionRecord_; }
    Entity* autoTarget() const { return autoTarget_.get(); }
    void setAutoTargetDirectly(Entity* target) { autoTarget_ = target; }
    Covenant* covenant() const { return covenant_; }
    std::array<Gate*, 2>& playerGates() { return playerGates_; }
    const std::array<Gate*, 2>& playerGates() const { return playerGates_; }
    WorldPosition& playerGatePosition() { return playerGatePosition_; }
    const WorldPosition& playerGatePosition() const { return playerGatePosition_; }
    std::array<Gate*, 2>& raidGates() { return raidGates_; }
    const std::array<Gate*, 2>& raidGates() const { return raidGates_; }
    WorldPosition& raidGatePosition() { return raidGatePosition_; }
    const WorldPosition& raidGatePosition() const { return raidGatePosition_; }
    Quest* quest(int32_t slot) const { return slot >= 0 && slot < kQuestSlots ? quests_[size_t(slot)].get() : nullptr; }
    std::array<CountdownTimer, ItemTimer::Count>& itemTimers() { return itemTimers_; }
    WorldPosition& skillTargetPosition() { return skillTargetPosition_; }
    const WorldPosition& skillTargetPosition() const { return skillTargetPosition_; }
    AreaFlagList& activatedGates() const { return *activatedGates_; }
    AreaFlagList& activatedGatesCarried() const { return *activatedGatesCarried_; }
    BitSet& visitedLevels() { return visitedLevels_; }
    const BitSet& visitedLevels() const { return visitedLevels_; }
    BitSet& playerFlags() { return playerFlags_; }
    const BitSet& playerFlags() const { return playerFlags_; }
    WorldPosition& warpPosition() { return warpPosition_; }
    bool awaitingWarpConfirm() const { return awaitingWarpConfirm_; }
    void setAwaitingWarpConfirm(bool value) { awaitingWarpConfirm_ = value; }
    KillHistory& spreeHistory(int32_t kind) { return spreeHistories_[size_t(kind)]; }
    int32_t lowestHealth() const { return lowestHealth_; }
    void setLowestHealth(int32_t value) { lowestHealth_ = value; }
    IntensityTracker& intensity() const { return *intensity_; }
    bool moving() const { return moving_; }
    void setMoving(bool value) { moving_ = value; }
    bool winConfirmed() const { return winConfirmed_; }
    void setWinConfirmed(bool value) { winConfirmed_ = value; }
    CountdownTimer& staminaPauseTimer() { return staminaPauseTimer_; }
    std::string& lastChatLine() { return lastChatLine_; }
    std::vector<SafePointer<Entity>>& heardIntroductions() { return heardIntroductions_; }
    uint32_t clientFlags() const { return clientFlags_; }
    void setClientFlags(uint32_t flags) { clientFlags_ = flags; }
    bool finalFlag() const { return finalFlag_; }
    // 0 alive, 1 the dying animation plays, 2 the dead one; a resurrection
    // sets it back to 0.
    int32_t dyingStage() const { return dyingStage_; }
    void setDyingStage(int32_t stage) { dyingStage_ = stage; }
    // Off: its followers fight only what its party already fights.
    bool followersAttackAll() const { return followersAttackAll_; }
    void setFollowersAttackAll(bool value) { followersAttackAll_ = value; }

private:
    // ---- Fields, in declaration order ----
    StatArray funStats_{kFunStatCount};
    int32_t observerRegion_ = -1;
    int32_t actionCode_ = PlayerActionCode::None;
    SafePointer<Entity> selectedTarget_;
    SafePointer<Entity> actionEntity_;
    SafePointer<Sentient> actionSentient_;
    SafePointer<Actor> actionActor_;
    SafePointer<Entity> actionStash_;
    Covenant* actionRecord_ = nullptr;  // not owned
    SafePointer<Entity> autoTarget_;
    Covenant* covenant_ = nullptr;        // not owned; points back at the hero
    std::array<Gate*, 2> playerGates_{};  // owned by the Game
    WorldPosition playerGatePosition_{-1, 0.0f, 0.0f, true};
    std::array<Gate*, 2> raidGates_{};
    WorldPosition raidGatePosition_{-1, 0.0f, 0.0f, true};
    std::array<std::unique_ptr<Quest>, kQuestSlots> quests_;
    std::array<CountdownTimer, ItemTimer::Count> itemTimers_;
    WorldPosition skillTargetPosition_{-1, 0.0f, 0.0f, true};
    std::unique_ptr<AreaFlagList> activatedGates_;
    std::unique_ptr<AreaFlagList> activatedGatesCarried_;
    BitSet visitedLevels_;
    BitSet playerFlags_ = BitSet(PlayerFlag::Count, false);
    WorldPosition warpPosition_{-1, 0.0f, 0.0f, true};
    bool awaitingWarpConfirm_ = false;
    std::array<KillHistory, kSpreeKinds> spreeHistories_;
    int32_t lowestHealth_ = 0;
    std::unique_ptr<IntensityTracker> intensity_;
    bool moving_ = false;
    bool winConfirmed_ = false;
    CountdownTimer staminaPauseTimer_;
    std::string lastChatLine_;
    std::vector<SafePointer<Entity>> heardIntroductions_;
    // The items are the equipment's own; the view owns none of them.
    InventorySlotGroup tradeView_;
    // Kept zero; the server has no use for them.
    int32_t unusedA_ = 0;
    bool unusedB_ = false;
    int32_t unusedC_ = 0;
    uint32_t clientFlags_ = 0;
    bool finalFlag_ = true;
    bool followersAttackAll_ = true;
    int32_t dyingStage_ = 0;

    void forceBestOf(int32_t targetNumber, const char* baseName);
};

// Lists of safe pointers to entities, each entity at most once when filled
// through addEntityHandle.
int32_t entityHandleIndexOf(const Entity* entity, const std::vector<SafePointer<Entity>>& list);
bool addEntityHandle(Entity* entity, std::vector<SafePointer<Entity>>& list);
void removeEntityHandle(const Entity* entity, std::vector<SafePointer<Entity>>& list);

// Whether a place is on a level of this world, inside it.
bool isOnLevel(const WorldPosition& p);
// Whether a hero may stand there: on a level, on no blocked cell.
bool isOpenPosition(const WorldPosition& p, float radius);
