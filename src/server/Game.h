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
#include "server/LevelRecord.h"
#include "shared/CountdownTimer.h"
#include "shared/GameBase.h"
#include "worldgen/SpawnHost.h"

class Actor;
class Covenant;
class Entity;
class Event;
class Listener;
class Player;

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

    // Module start-up and shutdown (the system table's row).
    static void initModule();
    static void shutdownModule();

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

    // ---- Neutral answers until their issues ----
    float applyWorldModifiers(float value, int32_t modifiedChanceType) override;
    int32_t findNpcSlotByType(int32_t type) const;
    bool hasQuestOnLevel(int32_t level) const;
    bool isPlayerSideEntity(const Entity* entity) const;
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

    // ---- Kills, score and experience debt (GameCombat.cpp) ----
    // The covenants hear of a kill; they react once covenants fight.
    void notifyCovenantsOfKill(Entity* victim, Entity* killer);
    // With "ShouldShareScore" every other player gains the points too.
    void shareScoreWithPlayers(Entity* member, int32_t amount);
    void readCombatRules(const DatabaseEntry* entry);
    float xpDebtPerDeath = 0.0f;  // "XpDebtPerDeath"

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
    bool playerLeftTown = false;
    bool worldEnded = false;
    bool townSavedDone = false;
    bool alliedVictoryOffered = false;
    bool worldWon = false;
    bool worldLost = false;
    bool awaitingWinConfirm = false;
    bool winConfirmed = false;
    CountdownTimer winConfirmTimer;
    CountdownTimer upkeepTimer;
    CountdownTimer newQuestTimer;
    CountdownTimer newEventTimer;
    CountdownTimer deleteOldQuestsTimer;
    int32_t spawnSteps = 0;          // "SpawnSteps"
    float spawnStepDistance = 0.0f;  // "SpawnStepDistance"
    bool previousMonsterVariant = false;
    CountdownTimer purgeTimer;            // both ends "PurgeEntitiesTime"
    float purgeEntitiesThreshold = 0.0f;  // "PurgeEntitiesThreshold"
    std::vector<std::string> worldStrings;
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
