#pragma once
// The server half's single game object and the world's core: every entity of
// the running world (through the 1500-slot entity table), the levels and their
// spatial indexes, the clock, the queue of timed events, the tick that runs
// them all in order and the queries over them. Each other concern is an
// object of its own that the Game owns and the tick calls: the quests, the
// covenants and diplomacy, the town, spawning and world modifiers, messages
// to the players (the list of them, their joining and leaving), and the
// trades between them. Made once at start-up; clear empties it between
// worlds.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/UserVarTable.h"
#include "engine/core/GameClock.h"
#include "engine/data/NameTable.h"
#include "engine/data/SafeClass.h"
#include "engine/net/BitStream.h"
#include "server/EventQueue.h"
#include "server/GameRules.h"
#include "server/LevelIndex.h"
#include "server/NetRecords.h"
#include "shared/CountdownTimer.h"
#include "shared/EntityBase.h"
#include "shared/GameBase.h"

class Actor;
class Announcer;
class Diplomacy;
class Entity;
class Event;
class Listener;
class MonsterTypeDefinition;
class Player;
class PlayerCovenant;
class PlayerRoster;
class PlayerTrades;
class QuestBook;
class ServerConnection;
class Spawner;
class Town;

struct EntitySlot {
    Entity* entity = nullptr;
    // GameClock of the moment the slot was last freed; zero when never used.
    int32_t freedDays = 0;
    int32_t freedHours = 0;
    int32_t freedMinutes = 0;
    float freedSeconds = 0.0f;

    GameClock freedAt() const { return GameClock{freedDays, freedHours, freedMinutes, freedSeconds}; }
};

class Game final : public GameBase {
public:
    static constexpr int32_t kEntitySlots = 1500;

    // The server's listener classes (Listener, Entity, Sentient, Actor,
    // Player, Trap), registered once after the module's systems are made,
    // and let go with them. The system table's rows make the module.
    static void registerListenerClasses();
    static void releaseListenerClasses();

    Game();
    ~Game();
    void clear();

    // ---- GameBase ----
    const FieldRecord* getBaseline(int32_t kind) const override;
    // Reads the rules and hands each concern its part.
    void initFromDatabase() override;

    // ---- The concerns ----
    const GameRules& rules() const { return rules_; }
    QuestBook& quests() const { return *quests_; }
    Diplomacy& diplomacy() const { return *diplomacy_; }
    Town& town() const { return *town_; }
    Spawner& spawner() const { return *spawner_; }
    Announcer& announcer() const { return *announcer_; }
    PlayerRoster& roster() const { return *roster_; }
    PlayerTrades& trades() const { return *trades_; }
    LevelIndex& levels() const { return *levels_; }
    EventQueue& events() const { return *events_; }
    NetRecords& netRecords() const { return *netRecords_; }

    // ---- Entity table ----
    int32_t addEntity(Entity* entity, int32_t addArgument, bool allowPurge);
    int32_t removeEntity(Entity* entity);
    void deleteEntity(Entity* entity, bool immediately);
    Entity* getEntity(int32_t number) const {
        return number >= 0 && number < kEntitySlots ? entityTable_[size_t(number)].entity : nullptr;
    }
    const std::array<EntitySlot, kEntitySlots>& entityTable() const { return entityTable_; }
    Entity* findEntityBySavedId(int32_t savedId) const;
    Entity* findEntityByEntry(const DatabaseEntry* entry) const;
    Entity* findMonsterOfType(const MonsterTypeDefinition* type) const;
    int32_t countLiveEntities() const;
    // Summons and spawners make no creature once the live entities reach the
    // purge threshold, so projectiles, drops and gates keep their room.
    bool hasRoomForCreatures() const;
    // True the first time a key is asked since the game was cleared, so a
    // data entry's fault is reported once, not every tick.
    bool firstWarningFor(const std::string& key);
    void purgeEntities(bool forced);
    CountdownTimer& purgeTimer() { return purgeTimer_; }

    // ---- Client commands (game/ServerCommands.cpp) ----
    // Registers the server commands the clients send, once the Game is made.
    static void initModule();
    // A longer line is refused whole.
    static constexpr size_t kMaxCommandLineBytes = 1024;
    // Each connection may run this many lines a tick and save up to the
    // most; a line over its budget is dropped, and so many drops within the
    // seconds given end the connection.
    static constexpr int32_t kCommandLinesPerTick = 2;
    static constexpr int32_t kMaxSavedCommandLines = 200;
    static constexpr int32_t kFloodDrops = 1000;
    static constexpr int32_t kFloodSeconds = 10;
    // The one way a client's line reaches the command registry. True when
    // the line went to its command; false when it was refused here.
    bool runClientCommand(const std::string& line, ServerConnection* connection, Player* player);
    // Writes a refusal to the log, at most one line per connection and
    // second; the next line counts those held back meanwhile.
    void logCommandRefusal(ServerConnection* connection, const std::string& text);
    // An entity number as a client sends it: below the table's size the
    // entity in that slot (perhaps none), anything else none.
    Entity* entityFromArgument(const std::string& text) const;
    // Ticks and seconds the Game has run, for the budgets and the log.
    int64_t tickCount() const { return tickCount_; }
    double runSeconds() const { return runSeconds_; }

    // ---- Events ----
    void sendEventToList(Event* event, const std::vector<Listener*>& list);
    void sendEventToEntitiesInRadius(Event* event, Entity* center, float radius, uint32_t flags);
    // Makes the living entities around the source hear the subject.
    void alertNearby(Entity* source, Entity* subject, float radius);
    // The indexes of the quests that offer themselves to the player through
    // the actor; none until the quests give them.
    void collectOfferedQuests(const Entity* actor, const Player* player, std::vector<int32_t>& out) const {
        (void)actor, (void)player, (void)out;
    }

    // ---- A world's start and the tick ----
    void startGame(bool continueWorld, int32_t covenantStartingLevel, int32_t covenantDifficultyLevel,
                   int32_t worldDifficulty, int32_t numCovenants, const std::string& adventure,
                   const std::string& worldFileName, int32_t monsterStartingLevel);
    void createWorld(int32_t covenantStartingLevel, int32_t covenantDifficultyLevel, int32_t worldDifficulty,
                     int32_t numCovenants, const std::string& adventure, int32_t monsterStartingLevel);
    // ---- The world file "chars/<name>.wld" (game/WorldFile.cpp) ----
    // The running world, for the local player's name: nothing without a
    // started world, a local player in the table, or when this run met the
    // file damaged (it is kept as it was). False when nothing was written.
    bool saveWorld(const std::string& name);
    // The saved world of the name; nothing when there is no such file. A
    // newer or damaged version ends the program; a file that breaks off
    // keeps what was read and is not written over in this run.
    void loadWorld(const std::string& name);
    // The file's bytes and their reading, for the two above.
    void writeWorld(BitStream& stream) const;
    // False when the stream breaks off or holds what cannot be made; why
    // names it. A newer version ends the program, naming the file.
    bool readWorld(BitStream& stream, const std::string& fileName, std::string& why);
    // The world file read in this run was not whole: saving leaves it alone.
    bool keepsWorldFile() const { return keepWorldFile_; }
    bool isStarted() const { return started_; }
    // A world stands from here on (tests skip its making).
    void setStarted(int32_t level) {
        started_ = true;
        startLevel_ = level;
    }
    int32_t startLevel() const { return startLevel_; }
    void update(float seconds);
    GameClock& clock() { return clock_; }
    // Hours since midnight, 0..24.
    double& timeOfDay() { return timeOfDay_; }
    double timeOfDay() const { return timeOfDay_; }

    // ---- Queries and free spots ----
    // The actors' path searches are bounded per tick; those refused ask again
    // and are served first, in the order they were first refused.
    static constexpr int32_t kPathSearchesPerTick = 16;
    bool takePathSearch(const Entity* asker);
    int32_t pathSearchesThisTick() const { return pathSearchesThisTick_; }
    // The length of the tick under way.
    float lastTickSeconds() const { return lastTickSeconds_; }
    // Where idle townsfolk look; not valid until town life sets it.
    const WorldPosition& townFocusPosition() const { return townFocusPosition_; }
    void setTownFocusPosition(const WorldPosition& where) { townFocusPosition_ = where; }
    void queryEntitiesNear(const WorldPosition& center, float radius, bool subtractRadius,
                           std::vector<Entity*>& out) const;
    void findEntitiesInRadius(Entity* asker, float radius, uint32_t flags, const WorldPosition& center, bool widen,
                              std::vector<Entity*>& out) const;
    void findEntitiesAroundEntity(Entity* entity, float radius, uint32_t flags, bool widen,
                                  std::vector<Entity*>& out) const;
    Entity* findNearestEntity(Entity* asker, float radius, uint32_t flags, const WorldPosition& center) const;
    // The nearest solid entity within the radius that may be attacked and
    // broken (a door or chest in the way); null when there is none.
    Entity* findNearestBreakable(const WorldPosition& position, float radius) const;
    bool isSpotFree(const WorldPosition& position, Entity* entity, int32_t collisionMask, bool skipTiles) const;
    bool findOpenSpot(const WorldPosition& start, WorldPosition& out, int32_t rings, Entity* entity, bool itemMode,
                      bool anyLevel, bool fallBack, int32_t collisionMask) const;
    bool findOpenSpotInRing(const WorldPosition& center, int32_t ring, WorldPosition& out, Entity* entity,
                            bool itemMode, bool anyLevel, int32_t collisionMask) const;
    // The first open spot for the entity in rings 0..rings around center,
    // else center itself.
    WorldPosition nearestOpenSpot(const WorldPosition& center, int32_t rings, Entity* entity,
                                  int32_t collisionMask) const;
    // Whether a wall (with mask 1 the sight-blocking cells, else the
    // movement-blocking ones) or an entity other than the two ignored ones
    // stands on the line; the entity is written to blocker.
    bool isLineBlocked(const WorldPosition& from, const WorldPosition& to, uint32_t mask, const Entity* ignore1,
                       const Entity* ignore2, Entity*& blocker) const;
    // Every entity on the object's level that uses it stops using it.
    void releaseUsersOf(Entity* object);
    // A model shown at the position that removes itself after the delay.
    Entity* spawnEffectEntity(const std::string& modelFile, const WorldPosition& position, float delaySeconds);

    // ---- A monster's death; the level and quest work fills them ----
    // A watched monster (rescued, delivered to, escorted) or a unique one died.
    void onMonsterKilled(Actor* actor, Entity* killer) { (void)actor, (void)killer; }
    // A person without a covenant died.
    void announceDeath(Actor* actor, Entity* killer) { (void)actor, (void)killer; }
    // The level of the dead actor may now be clear.
    void checkLevelCleared(Actor* actor, Entity* killer) { (void)actor, (void)killer; }
    // A monster that killed may grow stronger by the victim's upgrade chance:
    // a monster of its type one step rarer takes its place, and everyone
    // hears of it (creatures/ActorDeath.cpp).
    void announceMonsterUpgrade(Entity* victim, Actor* killer);
    // A hero gained a level; the quests that wait for levels fill it.
    void onPlayerLevelUp(Player* player) { (void)player; }
    // After a hero's item moved; the town's donation work fills it.
    void checkAfterItemMove() {}
    // A hero died: the notices of its death to the players.
    void announcePlayerDeath(Player* player, Entity* killer);
    // What a won world unlocks, sent to the clients at its end.
    std::vector<std::string>& unlockNames() { return unlockNames_; }

    // ---- Chests (GameChests.cpp) ----
    // The attacker of a guarded chest or door is caught off guard, and the
    // living around the guard hear of it.
    void surpriseAttack(Entity* attacker, Entity* guard, float radius);
    // A chest that reports its opening was opened: a level's reward chest
    // marks its level; the others go to the quests.
    void onChestOpened(Entity* chest, Entity* opener);
    // A dead town person becomes its body, a chest where it fell.
    void replaceWithDeadBody(Actor* actor);
    // No unfinished quest has the chest as its target; the quests name
    // their chests with their own work, so every chest is free until then.
    bool isChestQuestFree(const Entity* chest) const {
        (void)chest;
        return true;
    }

    // ---- Secrets, gates, unlocks and trap quests found by world objects ----
    // Shared gate discoveries and trap quests are also kept as calls, so that
    // their effects can be seen until the quests take them over.
    struct ObjectHookCall {
        std::string hook;      // the hook's name
        int32_t entityNumber;  // the finder, the player or the trap; -1 for none
        int32_t levelIndex;    // -1 where the hook takes none
        bool secret, illusion, silent;
    };
    void onSecretFound(Entity* finder, int32_t levelIndex, bool secret, bool illusion, bool silent);
    void onSuperSecretFound(Entity* finder);
    // The world's secret levels one after another, each at most once between
    // two clearings; -1 when all have been handed out.
    int32_t nextSecretLevel();
    int32_t secretLevelCursor() const { return secretLevelCursor_; }
    void shareGateDiscovery(int32_t levelIndex, Player* player);
    void notifyQuestsOfTrap(Entity* groundTrap);
    const std::vector<ObjectHookCall>& objectHookCalls() const { return objectHookCalls_; }
    void clearObjectHookCalls() { objectHookCalls_.clear(); }

    // ---- Factions and the town ----
    // The factions of two monster types make peace when they are at war;
    // true when they did.
    bool endWarBetween(const MonsterTypeDefinition* a, const MonsterTypeDefinition* b);
    // A person liked too little is sent out of the town; the town-life work
    // banishes, until then nothing happens.
    void banishNpc(Entity* person, bool announce);

    // Set by a monster's set-up when it hid, read and cleared by the next:
    // hiders come in groups.
    bool previousSpawnHid() const { return previousSpawnHid_; }
    void setPreviousSpawnHid(bool hid) { previousSpawnHid_ = hid; }

    // ---- A new world for the present players (game/GameWin.cpp) ----
    // The host's "newWorld": the present players and their covenants are
    // kept across a cleared and newly made world. A player the entity
    // table refuses again ends the program.
    void restartWorld(int32_t startingLevel, int32_t difficultyLevel, int32_t worldDifficultyLevel,
                      int32_t numAiCovenants, int32_t monsterStartLevel);

    // Names of the projectile kinds and of the numbers world modifiers change,
    // filled when the Game is made.
    const NameTable& projectileTypes() const { return projectileTypes_; }
    const NameTable& modifiedChanceTypes() const { return modifiedChanceTypes_; }

private:
    // Bit n - 1: areas of content map n may be used; the expansion adds map 2.
    static int32_t contentMask(bool expansion) { return expansion ? 3 : 1; }
    std::array<EntitySlot, kEntitySlots> entityTable_{};
    // The table's free slots, so that adding an entity scans no occupied
    // slot: those rested a game second as bits by index, the others in the
    // order they were freed. Rebuilt from the table when the clock went back
    // or a slot was freed out of order.
    std::array<uint64_t, (kEntitySlots + 63) / 64> restedSlots_{};
    std::deque<int32_t> recentSlots_;
    GameClock freeSlotsClock_;
    bool freeSlotsValid_ = false;
    void rebuildFreeSlots(const GameClock& lastSecond);
    int32_t takeFreeSlot();
    void releaseSlot(int32_t number);
    int64_t tickCount_ = 0;
    double runSeconds_ = 0.0;
    // Each slot's LineTraits byte, kept by its entity: the line test reads
    // these in a row and loads only the entities that may block it.
    std::array<uint8_t, kEntitySlots> lineTraits_ = makeUnknownLineTraits();
    static std::array<uint8_t, kEntitySlots> makeUnknownLineTraits() {
        std::array<uint8_t, kEntitySlots> traits;
        traits.fill(LineTraits::kUnknown);
        return traits;
    }
    std::vector<std::string> warnedKeys_;
    std::vector<std::string> unlockNames_;
    std::vector<ObjectHookCall> objectHookCalls_;
    int32_t secretLevelCursor_ = -1;
    GameClock clock_;
    double timeOfDay_ = 0.0;
    float lastTickSeconds_ = 0.0f;
    // Opens the tick's budget; a waiter that did not ask last tick gives up
    // its place.
    void startPathSearchBudget();
    struct PathSearchWaiter {
        SafePointer<SafeClass> asker;
        bool askedThisTick = false;
    };
    int32_t pathSearchesThisTick_ = 0;
    std::vector<PathSearchWaiter> pathSearchWaiters_;
    WorldPosition townFocusPosition_;
    bool started_ = false;
    bool keepWorldFile_ = false;
    int32_t startLevel_ = -1;
    bool previousSpawnHid_ = false;
    CountdownTimer purgeTimer_;  // both ends "PurgeEntitiesTime"
    // The user variables, made in this order.
    static const UserVarRow<Game> kUserVars[];
    UserVarRef numActiveVar_;
    NameTable projectileTypes_;
    NameTable modifiedChanceTypes_;
    GameRules rules_;
    std::unique_ptr<QuestBook> quests_;
    std::unique_ptr<Diplomacy> diplomacy_;
    std::unique_ptr<Town> town_;
    std::unique_ptr<Spawner> spawner_;
    std::unique_ptr<Announcer> announcer_;
    std::unique_ptr<PlayerRoster> roster_;
    std::unique_ptr<PlayerTrades> trades_;
    std::unique_ptr<LevelIndex> levels_;
    std::unique_ptr<EventQueue> events_;
    std::unique_ptr<NetRecords> netRecords_;
};

// The module's game; null outside the row's life.
extern Game* gGame;
