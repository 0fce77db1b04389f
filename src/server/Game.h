#pragma once
// The server half's single game object: every entity of the running world
// (through the 1500-slot entity table), the players, covenants, the clock and
// the queue of timed events. It is made once at start-up and emptied by clear
// between worlds.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/GameClock.h"
#include "engine/data/NameTable.h"
#include "engine/data/SafeClass.h"
#include "server/LevelRecord.h"
#include "shared/CountdownTimer.h"
#include "shared/GameBase.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/WeatherSystem.h"
#include "worldgen/WorldModifier.h"

class Actor;
class BehaviorStack;
class Gate;
class Item;
class ItemBase;
class MonsterArchetypeDefinition;
class Quest;
class Covenant;
class Entity;
class Event;
class Listener;
class Player;
class QuestBase;

struct EntitySlot {
    Entity* entity = nullptr;
    // GameClock of the moment the slot was last freed; zero when never used.
    int32_t freedDays = 0;
    int32_t freedHours = 0;
    int32_t freedMinutes = 0;
    float freedSeconds = 0.0f;

    GameClock freedAt() const { return GameClock{freedDays, freedHours, freedMinutes, freedSeconds}; }
};

class Game : public GameBase, public SpawnHost {
public:
    static constexpr int32_t kEntitySlots = 1500;

    // The server's listener classes (Listener, Entity, Sentient, Actor,
    // Player, Trap), registered once after the module's systems are made,
    // and let go with them. The system table's rows make the module.
    static void registerListenerClasses();
    static void releaseListenerClasses();

    Game();
    ~Game() override;
    void clear();

    // ---- GameBase ----
    const FieldRecord* getBaseline(int32_t kind) const override;
    void initFromDatabase() override;

    // ---- Entity table ----
    int32_t addEntity(Entity* entity, int32_t addArgument, bool allowPurge);
    int32_t removeEntity(Entity* entity);
    void deleteEntity(Entity* entity, bool immediately);
    Entity* getEntity(int32_t number) const {
        return number >= 0 && number < kEntitySlots ? entityTable[size_t(number)].entity : nullptr;
    }
    Entity* findEntityBySavedId(int32_t savedId) const;
    Entity* findEntityByEntry(const DatabaseEntry* entry) const;
    Entity* findMonsterOfType(const MonsterTypeDefinition* type) const;
    int32_t countLiveEntities() const;
    void purgeEntities(bool forced);

    // ---- Timed events ----
    void scheduleEvent(Event* event, Listener* target, float delay);
    bool cancelTimedEvent(const Event* type, const Listener* target);
    Event* findTimedEvent(const Event* type, const Listener* target) const;
    void cancelTimedEventsFor(const Listener* target);
    void processTimedEvents(float seconds);
    void clearTimedEvents();
    void sendEventToList(Event* event, const std::vector<Listener*>& list);
    void sendEventToEntitiesInRadius(Event* event, Entity* center, float radius, uint32_t flags);
    // Makes the living entities around the source hear the subject.
    void alertNearby(Entity* source, Entity* subject, float radius);

    // ---- Messages to players ----
    void sendToPlayer(Player* player, const std::string& line);
    void sendToAllPlayers(const std::string& line);
    void sendToPlayersNear(const std::string& line, const WorldPosition& center, float radius, Player* alsoTo);
    void playSoundForEachPlayer(const std::string& sound, float range, float value);
    void announce(int32_t kind, const std::string& text, bool log);
    void sendMessage(Player* player, int32_t kind, const std::string& text, bool log);
    void announceCovenantNews(int32_t kind, const std::string& text, Covenant* about);

    // ---- Level records and their spatial indexes ----
    void createLevelRecords();
    LevelRecord* getLevelRecord(int32_t level);
    void addToLevelIndex(Entity* entity);
    void removeFromLevelIndex(Entity* entity);
    // Called before the entity's position changes to to.
    void updateEntityLevelIndex(Entity* entity, const WorldPosition& to);
    void queryLevelEntities(const WorldPosition& center, float radius, bool widen, std::vector<int32_t>& out) const;
    void collectLevelEntities(int32_t level, std::vector<int32_t>& out) const;
    void onLevelActivated(int32_t level);
    void onLevelDeactivated(int32_t level);
    bool isLevelActive(int32_t level) const;
    bool populateCell(int32_t level, int32_t cell, int32_t mode);
    void populateAround(const WorldPosition& position);
    void checkAreas();
    void keepLevelCell(int32_t level, int32_t cell);
    // Places the level's reward chest once, unless it was opened already.
    void spawnBonusChest(int32_t level);
    // Later work's part of level activation.
    void announceSpecialLevel(int32_t level) { (void)level; }
    // Fills a cell of a level block; the spawn system's when not set (tests
    // put their own spawner here).
    std::function<bool(int32_t level, int32_t cell, int32_t mode, bool everPopulated)> cellPopulator;

    // ---- The tick ----
    void update(float seconds);
    void printActiveActors();
    // Later work's steps of the tick; nothing or the neutral answer until then.
    void spawnAmbientCreature() {}
    void updateQuests(float seconds) { (void)seconds; }
    void tickDynamicChats(float seconds) { (void)seconds; }
    void updateWeather(float seconds) { (void)seconds; }
    bool checkConquest(bool announce) const {
        (void)announce;
        return false;
    }
    bool checkAlliedVictory() const { return false; }
    Covenant* findStrongestCovenant() const { return nullptr; }
    void townSaved() {}
    void worldConquered(bool announce) { (void)announce; }
    bool isWinConfirmed() const { return false; }
    bool checkTownLost() const { return false; }
    void gameLost() {}
    void banishNpc(Actor* actor, bool announce) { (void)actor, (void)announce; }
    void updateNpcFights() {}

    // ---- Queries and free spots ----
    Player* findNearestPlayer(const WorldPosition& position) const;
    float distanceToNearestPlayer(const WorldPosition& position) const;
    void queryEntitiesNear(const WorldPosition& center, float radius, bool subtractRadius,
                           std::vector<Entity*>& out) const;
    void findEntitiesInRadius(Entity* asker, float radius, uint32_t flags, const WorldPosition& center, bool widen,
                              std::vector<Entity*>& out) const;
    void findEntitiesAroundEntity(Entity* entity, float radius, uint32_t flags, bool widen,
                                  std::vector<Entity*>& out) const;
    Entity* findNearestEntity(Entity* asker, float radius, uint32_t flags, const WorldPosition& center) const;
    bool isSpotFree(const WorldPosition& position, Entity* entity, int32_t collisionMask, bool skipTiles) const;
    bool isSpotFreeForItem(const WorldPosition& position) const;
    bool findOpenSpot(const WorldPosition& start, WorldPosition& out, int32_t rings, Entity* entity, bool itemMode,
                      bool anyLevel, bool fallBack, int32_t collisionMask) const;
    bool findOpenSpotInRing(const WorldPosition& center, int32_t ring, WorldPosition& out, Entity* entity,
                            bool itemMode, bool anyLevel, int32_t collisionMask) const;
    // The first open spot for the entity in rings 0..rings around center,
    // else center itself.
    WorldPosition nearestOpenSpot(const WorldPosition& center, int32_t rings, Entity* entity,
                                  int32_t collisionMask) const;

    // ---- Neutral answers until their issues ----
    bool hasQuestOnLevel(int32_t level) const;
    bool isPlayerSideEntity(const Entity* entity) const;
    // Copies of a key a player picked up go to every other player's key
    // range of Main (ShouldShareKeys is the caller's test); a joiner gets a
    // copy of every key the others hold, when ShouldShareKeys is set.
    void shareKeyWithPlayers(Player* finder, Item* key);
    void giveSharedKeysToJoiner(Player* joiner);
    // A quest item's quest starts with the quest work; nothing is used up.
    bool startQuestFromItem(Entity* user, ItemBase* item) { return (void)user, (void)item, false; }
    // A model shown at the position that removes itself after the delay.
    Entity* spawnEffectEntity(const std::string& modelFile, const WorldPosition& position, float delaySeconds);

    // ---- World objects and lines (GameWorldObjects.cpp) ----
    // Whether a wall (with mask 1 the sight-blocking cells, else the
    // movement-blocking ones) or an entity other than the two ignored ones
    // stands on the line; the entity is written to blocker.
    bool isLineBlocked(const WorldPosition& from, const WorldPosition& to, uint32_t mask, const Entity* ignore1,
                       const Entity* ignore2, Entity*& blocker) const;
    // Every entity on the object's level that uses it stops using it.
    void releaseUsersOf(Entity* object);
    // A shake of the players' views around the centre; it arrives with the
    // world effects, nothing until then.
    void shakeCamera(const WorldPosition& center, float strength) { (void)center, (void)strength; }
    // A plain entity of the entry with the model, placed at the position (or
    // on the first free spot of a level's width of rings around it with
    // search), facing that way, set up for its level and added to the game.
    EntityBase* createObject(const std::string& modelFile, const WorldPosition& position, int32_t facing,
                             const std::string& entryName, bool loading, bool search) override;

    // ---- SpawnHost ----
    ItemBase* createItem() override;
    EntityBase* spawnDropped(const WorldPosition& position, bool wideSearch, ItemBase* item, bool noTimer,
                             bool showFall, bool keepOnFailure) override;
    void playSoundAt(EntityBase* entity, const std::string& soundFile, float range) override;
    void spawnEffectEntityAt(EntityBase* entity, const std::string& effectName, const std::string& modelPoint) override;
    void removeEffectAt(EntityBase* entity, const std::string& effectName, const std::string& modelPoint) override;
    void addStatusEffect(EntityBase* entity, DatabaseEntry* effect, EntityBase* inflicter, float strength) override;
    EntityBase* createMonster(bool vendor) override;
    void setupFromMonsterEntry(MonsterTypeDefinition* type, EntityBase* monster, int32_t level, bool setUp) override;
    void setMonsterMark(EntityBase* monster) override;
    int32_t getMonsterRarity(const EntityBase* monster) const override;
    void setMonsterRarity(EntityBase* monster, int32_t rarity) override;
    MonsterTypeDefinition* getMonsterType(const EntityBase* entity) const override;
    bool isNpc(const EntityBase* monster) const override;
    bool isCreature(const EntityBase* entity) const override;
    bool isGargoyleStatue(const EntityBase* monster) const override;
    void recalculateStats(EntityBase* monster, int32_t pass) override;
    void addOwnStatusEffect(EntityBase* monster, DatabaseEntry* effect) override;
    void removeStatusEffectsByDefinition(EntityBase* monster, DatabaseEntry* effect) override;
    int32_t addEntity(EntityBase* entity, int32_t hint) override;
    bool findOpenSpotInRing(const WorldPosition& position, int32_t ring, WorldPosition& out,
                            EntityBase* entity) override;
    void findEntitiesInRadius(EntityBase* entity, float radius, uint32_t flagMask, const WorldPosition& position,
                              std::vector<EntityBase*>& out) override;
    int32_t countPlayers() const override;
    bool isNightTime() const override;
    bool isQuestTarget(const MonsterTypeDefinition* type) const override;
    float questRarityMultiplier(int32_t level, const MonsterTypeDefinition* type) const override;
    void onUniqueMonsterPlaced(EntityBase* monster, const MonsterTypeDefinition* requestedType) override;
    void generateQuest(DatabaseEntry* definition, int32_t level) override;
    bool playerCollectsFromMonster(const MonsterTypeDefinition* type) const override;

    // ==== A new world: rules, creation, modifiers, gates and the town's people ====
    // ---- Rule settings (GameRules.cpp) ----
    // Seconds to identify an item (open a chest) of level itemLevel for a
    // character of level ownLevel.
    float getIdentifyTime(int32_t itemLevel, int32_t ownLevel) const;
    float getChestOpenTime(int32_t chestLevel, int32_t ownLevel) const;
    // The chance of a new quest with that many active: the first threshold
    // above the count over the complete threshold-chance pairs; 0 past all.
    float getQuestChance(int32_t activeQuests) const;
    int32_t getItemEffectCount() const;
    void getItemEffect(int32_t row, int32_t& slot, DatabaseEntry*& modifier, DatabaseEntry*& statusEffect,
                       int32_t& batch) const;

    // ---- World creation and start (GameWorld.cpp) ----
    void startGame(bool continueWorld, int32_t covenantStartingLevel, int32_t covenantDifficultyLevel,
                   int32_t worldDifficulty, int32_t numCovenants, const std::string& adventure,
                   const std::string& worldFileName, int32_t monsterStartingLevel);
    void createWorld(int32_t covenantStartingLevel, int32_t covenantDifficultyLevel, int32_t worldDifficulty,
                     int32_t numCovenants, const std::string& adventure, int32_t monsterStartingLevel);
    // The world file arrives with its own work; nothing is loaded until then.
    void loadWorld(const std::string& worldFileName) { (void)worldFileName; }
    // Roommates' marriages arrive with town life.
    void marryRoommates() {}

    // ---- World modifiers (GameWorldModifiers.cpp) ----
    float applyWorldModifiers(float value, int32_t modifiedChanceType) override;
    float modifyActivityChance(const DatabaseEntry* activity, Actor* actor, float chance) const;
    void applyWorldModifierEffects();
    void addWorldModifier(const std::string& entryName);
    void removeWorldModifier(const std::string& entryName);
    bool canAddWorldModifier(const std::string& entryName) const;
    void addWorldModifiersFromUserVars();
    bool isNpcTypeDisallowedAtStart(int32_t npcType) const;
    bool allowsHighStressQuest() const;
    void addExtraQuest(const std::string& entryName, float weight) override;
    void removeExtraQuest(const std::string& entryName, float weight) override;
    void addExtraEvent(const std::string& entryName, float weight) override;
    void removeExtraEvent(const std::string& entryName, float weight) override;
    void scalePriceFactors(float food, float drink, float item, bool apply) override;
    void announceWorldStart();

    // ---- Town gates, stashes and the town's people (GameTown.cpp) ----
    void createGates();
    void createStashes();
    void spawnGate(const WorldPosition& a, const WorldPosition& b, int32_t kind);
    // A free covenant town site; area -1 with an error when none is left.
    WorldPosition takeCovenantPosition();
    void populateTown();
    Actor* spawnNpcInSlot(int32_t slot, MonsterTypeDefinition* definition = nullptr);
    Actor* placeTownNpc(int32_t npcType, int32_t slot, MonsterTypeDefinition* definition);
    Actor* getNpc(int32_t slot) const;
    int32_t findNpcSlotByType(int32_t npcType) const;
    int32_t findNpcSlot(const Actor* actor) const;
    bool isNpcSlotUsable(int32_t slot) const;
    bool hasUsableNpcSlotForType(int32_t npcType) const;
    int32_t findFreeNpcSlotForType(int32_t npcType) const;
    void clearNpcSlotOf(const Actor* actor);
    int32_t countLivingNpcs() const;
    Actor* pickRandomLivingNpc() const;
    Actor* pickRandomNpcForQuest(int32_t npcType) const;
    Actor* findNormalNpcLike(int32_t nameIndex, bool male) const;
    WorldPosition getPlayerHomePosition(const Player* player) const;

    // ---- Small services (GameServices.cpp) ----
    void buildBehaviorStackTemplates();
    void cloneBehaviorStack(const MonsterArchetypeDefinition* archetype, Actor* actor,
                            BehaviorStack& destination) const;
    Actor* spawnMonsterNearCell(MonsterTypeDefinition* type, int32_t level, int32_t& block, int32_t monsterLevel,
                                int32_t enhancementBound);
    void relocateBlockedEntities(int32_t level);
    bool isLostAndEnded() const;
    Covenant* pickRandomLiveCovenant() const;
    int32_t averageCovenantStat(int32_t stat) const;
    void raiseTownNpcsToPlayerLevel(const Player* player);

    // ---- Queries, quest hooks and win records (GameHooks.cpp) ----
    bool hasAnyPlayer() const;
    bool isAnyPlayerInTown() const;
    Player* pickRandomPlayer() const;
    void collectOtherPlayers(const Player* except, std::vector<Player*>& out) const;
    void getPlayerLevelStats(const Player* except, int32_t* lowest, int32_t* average, int32_t* highest) const;
    bool anyPlayerHasFlag(int32_t bit) const;
    bool isNearPlayer(const WorldPosition& position) const;
    bool isActionTargetOfAnyPlayer(const Entity* entity) const;
    bool isNpcAvailable(const Actor* npc) const;
    MonsterTypeDefinition* baseMonsterTypeOf(const Actor* actor) const;
    bool isLevelMonster(const Actor* actor) const;
    bool areAllMonstersDead() const;
    bool isCovenantAligned(const Entity* entity) const;
    Entity* findNearestBreakable(const WorldPosition& position, float radius) const;
    void placeNpcBeside(Entity* anchor, Entity* entity, int32_t tries);
    bool isGateNear(const WorldPosition& position, float radius) const;
    Gate* findFreeGateInLevel(int32_t level) const;
    WorldPosition getLevelEntryPosition(int32_t level) const;
    WorldPosition pickTownEdgePosition() const;
    bool isLevelCleared(int32_t level) const;
    bool isLevelClearedAnnounced(int32_t level) const;
    void markLevelClearedAnnounced(int32_t level);
    void fireTrigger(Entity* source, Entity* trigger, const std::string& triggerName);
    bool offerItemToQuests(Player* player, ItemBase* item);
    void countKillForQuests(Actor* actor);
    Quest* findQuestInvolving(const Actor* npc, const Player* player) const;
    // A quest (of the kinds that hold an NPC fast) concerning the NPC.
    Quest* findQuestForNpc(const Actor* npc) const;
    void onNpcFed(Entity* target, ItemBase* item, Entity* user);
    void onPestCrushed(Entity* projectile, Player* player);
    void onActorSpawned(Entity* spawner, Entity* spawned);
    bool isChestFreeOfQuests(const Entity* chest) const;
    void recordSolvedQuest(const Quest* quest);
    void recordKill(const Actor* victim);
    std::string getWorldString(int32_t index) const;
    std::string randomOutfitItemName() const;
    // The quests' progress reaches the players' copies with the quest work.
    void syncQuestProgressToPlayers(Quest* quest) { (void)quest; }
    void completeQuest(Quest* quest) { (void)quest; }

    // ---- Members of a new world ----
    float xpDebtPerDeath = 0.0f;
    float soulStoneXpReduction = 0.0f;
    int32_t minInitialQuests = 0;
    int32_t maxInitialQuests = 0;
    int32_t createQuestTries = 0;
    std::vector<std::string> beginningQuests;
    std::vector<int32_t> questThresholds;
    std::vector<float> questChances;
    int32_t initialQuestsMinLevelOffset = 0;
    int32_t initialQuestsMaxLevelOffset = 0;
    float eventChance = 0.0f;
    float minIdentifyTime = 0.0f;
    float baseIdentifyTime = 0.0f;
    float identifyTimeIncreasePerLevel = 0.0f;
    float identifyTimeDecreasePerLevel = 0.0f;
    float minChestOpenTime = 0.0f;
    float baseChestOpenTime = 0.0f;
    float chestOpenTimeIncreasePerLevel = 0.0f;
    float chestOpenTimeDecreasePerLevel = 0.0f;
    std::vector<int32_t> itemEffectSlots;
    std::vector<DatabaseEntry*> itemEffectModifiers;
    std::vector<DatabaseEntry*> itemEffectStatusEffects;
    std::vector<int32_t> itemEffectBatches;
    std::vector<std::unique_ptr<BehaviorStack>> behaviorStackTemplates;
    std::vector<std::unique_ptr<WorldModifier>> worldModifiers;
    std::vector<DatabaseEntry*> extraQuests;
    std::vector<float> extraQuestWeights;
    float extraQuestTotal = 0.0f;
    std::vector<DatabaseEntry*> extraEvents;
    std::vector<float> extraEventWeights;
    float extraEventTotal = 0.0f;
    // ---- Kills, score and experience debt (GameCombat.cpp) ----
    // The covenants hear of a kill; they react once covenants fight.
    void notifyCovenantsOfKill(Entity* victim, Entity* killer);
    // With "ShouldShareScore" every other player gains the points too.
    void shareScoreWithPlayers(Entity* member, int32_t amount);

    // ---- Members, in object order ----
    std::array<EntitySlot, kEntitySlots> entityTable{};
    std::vector<Player*> players;
    int32_t aiCovenantCount = 0;
    std::vector<Covenant*> covenants;  // owned
    int32_t startLevel = -1;
    float lastTickSeconds = 0.0f;
    GameClock clock;
    double timeOfDay = 0.0;
    UserVarRef numActiveVar;
    std::vector<int32_t> activeLevels;
    bool started = false;
    std::vector<Event*> timedEvents;  // owned while queued
    std::vector<std::unique_ptr<LevelRecord>> levelRecords;
    std::vector<bool> bonusChestOpened;
    std::vector<bool> bonusChestSpawned;
    std::vector<WorldPosition> covenantPositions;
    int32_t covenantPositionsFree = 0;
    std::vector<std::pair<float, float>> pedestalOffsets;
    bool playerLeftTown = false;
    bool worldEnded = false;
    bool townSavedDone = false;
    bool alliedVictoryOffered = false;
    bool worldWon = false;
    bool worldLost = false;
    bool awaitingWinConfirm = false;
    bool winConfirmed = false;
    CountdownTimer winConfirmTimer;
    int32_t maxRaidGroupSize = 0;
    int32_t maxAdventureGroupSize = 0;
    float potentialRecruitArriveTime = 0.0f;
    float potentialRecruitArriveChance = 0.0f;
    CountdownTimer upkeepTimer;
    bool initialQuestsPending = false;
    std::vector<QuestBase*> quests;  // owned
    CountdownTimer newQuestTimer;
    CountdownTimer newEventTimer;
    int32_t deleteOldQuestsThreshold = 0;
    float deleteOldQuestsTime = 0.0f;
    CountdownTimer deleteOldQuestsTimer;
    int32_t deleteOldQuestsLevelDiff = 0;
    int32_t easyQuestLevelDiff = 0;
    int32_t hardQuestLevelDiff = 0;
    int32_t minLevelForHardQuests = 0;
    std::vector<int32_t> npcSlotTypes;
    std::vector<float> npcSlotChances;
    std::vector<bool> npcSlotNeedsHouse;
    std::vector<SafePointer<Actor>> townNpcs;  // by NPC slot
    SafePointer<Actor> tutor;
    std::unique_ptr<WeatherSystem> weather;
    int32_t spawnSteps = 0;          // "SpawnSteps"
    float spawnStepDistance = 0.0f;  // "SpawnStepDistance"
    float dynamicChatChance = 0.0f;
    float relationshipChatChance = 0.0f;
    bool previousMonsterVariant = false;
    CountdownTimer purgeTimer;            // both ends "PurgeEntitiesTime"
    float purgeEntitiesThreshold = 0.0f;  // "PurgeEntitiesThreshold"
    std::vector<std::string> worldStrings;
    Entity* mainGate = nullptr;  // not owned
    // Read from the world file and written back; nothing else uses them.
    struct SavedFlag {
        uint32_t value = 0;
        bool flag = false;
    };
    std::vector<SavedFlag> savedFlags;
    struct WorldRecord {
        int32_t value = -1;
        std::string text;
    };
    WorldRecord worldRecordA;
    WorldRecord worldRecordB;
    std::array<int32_t, 4> worldValues{};
    std::vector<Actor*> banishQueue;

    // Names of the projectile kinds and of the numbers world modifiers change,
    // filled when the Game is made.
    NameTable projectileTypes;
    NameTable modifiedChanceTypes;
};

// The module's game; null outside the row's life.
extern Game* gGame;
