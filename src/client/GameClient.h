#pragma once
// The client's picture of the running game, as the server's messages bring
// it: the type baselines of the join, the 1500-slot table of entity mirrors
// indexed by the server's entity numbers, the covenant mirrors and the game
// state's values; and what the client makes of them each frame (rankings,
// messages, the world's end, ambient light, the levels' sounds).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/ItemClient.h"
#include "client/QuestClient.h"
#include "engine/core/GameClock.h"
#include "engine/core/RandomSystem.h"
#include "engine/resources/Resource.h"
#include "shared/GameBase.h"
#include "shared/ItemBase.h"

class BaselineStore;
class DatabaseEntry;
class BitStream;
class FieldRecord;
class RecruitClient;
class StatArray;
class UserProfile;

struct TownNpcClient {
    int32_t npcType = 0;
    std::string name;
};

// The sixteen sounds of the "GameSystem" entry, in the order of their keys.
namespace GameSound {
enum Value : int32_t {
    ItemPickup,
    ItemRepair,
    QuestComplete,
    QuestFailed,
    MessageAlert,
    ChatAlert,
    InvalidAction,
    LostEffect,
    BuyItem,
    SellItem,
    UseSlot,
    SkillIncrease,
    AttributeIncrease,
    WonGame,
    LostGame,
    TownAttackWarning,
    Count
};
}

// Where a message shows: the message list, the first and second message
// lines, the centre of the screen, or the quests' announcement place.
enum class MessagePlace : int32_t { List, First, Second, Centre, Announcement };

// One queued message, for the text events to draw: ids 7 and 8 replace
// their earlier one, id 4 adds.
struct ClientMessage {
    int32_t id = 4;
    std::string text;
    MessagePlace place = MessagePlace::List;
    float seconds = 0.0f;
    bool flagged = false;
};

// A term of an offer between covenants: the side that gives (0 the
// player's, 1 the other, 2 both), the kind and the amount or index.
struct ClientTradeTerm {
    int32_t side = 0;
    int32_t kind = 0;
    int32_t value = 0;
};

// An offer: its kind (the first number of the offer's command) and its
// terms in order.
struct ClientTradeOffer {
    int32_t kind = 0;
    std::vector<ClientTradeTerm> terms;
};

// A countdown that may not run.
struct ClientCooldown {
    bool running = false;
    float left = 0.0f;
    void start(float seconds) {
        running = true;
        left = seconds;
    }
    void tick(float seconds) {
        if (running) left = left - seconds > 0.0f ? left - seconds : 0.0f;
    }
    bool ready() const { return !running || left <= 0.0f; }
};

class GameClient final : public GameBase {
public:
    static constexpr int32_t kEntitySlots = 1500;
    static constexpr int32_t kBaselineKinds = 16;
    // Cells whose centre lies closer than this to a candidate take its shader.
    static constexpr float kMapShaderReach = 4.0f;

    static constexpr float kLeaderCooldownSeconds = 30.0f;
    static constexpr float kTownAttackCooldownSeconds = 5.0f;
    static constexpr int32_t kUnlocksPerFrame = 6;
    static const char* const kSoundKeys[GameSound::Count];

    // What later parts of the client answer; each may be unset.
    struct Hooks {
        // Shows a help topic to the local player.
        void (*showHelpTopic)(const std::string& topic) = nullptr;
        // Plays the dialog voice of a text without its "$$" markers.
        void (*playVoiceLine)(const std::string& key) = nullptr;
        // The user profile's bookkeeping: an adventure starts, is won.
        void (*profileAdventureStarted)() = nullptr;
        void (*profileAdventureWon)() = nullptr;
        // The user profile's tallies: a kill or a death by a database entry.
        void (*profileKill)(int32_t entry) = nullptr;
        void (*profileDeath)(int32_t entry) = nullptr;
        // Tests one unlock entry and grants it when its condition holds.
        void (*testUnlock)(const DatabaseEntry* unlock) = nullptr;
        // Saves the game (the application's save).
        void (*saveGame)() = nullptr;
        // An open quest of the town-attack kinds exists.
        bool (*townUnderAttack)() = nullptr;
        // The area editor is active.
        bool (*areaEditorActive)() = nullptr;
        // The entity at a screen point, leaving one out (-1 none); the
        // client host's pick answers it.
        int32_t (*pickEntity)(int32_t x, int32_t y, int32_t excluded) = nullptr;
        // The current user's creation values (the stats a new hero starts
        // with); none without a user.
        const StatArray* (*creationValues)() = nullptr;
    };
    static Hooks hooks;

    GameClient();
    ~GameClient();

    // Once from start-up: the "EntityClient" listener class and the
    // client's commands.
    static void setup();

    // ---- GameBase ----
    // The type baseline of a kind; none before a join and for kind 14.
    const FieldRecord* getBaseline(int32_t kind) const override;
    // The sixteen sounds, the theme music, its fade time and the precache
    // list of the "GameSystem" entry.
    void initFromDatabase() override;

    // Reads the 16 prototypes of a join's answer into the type baselines:
    // kinds 3 and 15 into the live game state and player list (`playerList`
    // is the reader of the latter). False when the stream failed; the
    // baselines are then none.
    using PlayerListReader = bool (*)(BitStream& stream);
    bool buildBaselines(BitStream& stream, PlayerListReader readPlayerList);
    // The game state, removals and entity records of a ServerData; records
    // are coded against `store` (with this game's type baselines behind it)
    // when the stream is bit-packed, and stored back into it. False when the
    // message must be dropped.
    bool readServerState(BitStream& stream, BaselineStore& store, int32_t sequence);
    bool readGameState(BitStream& stream);
    // Empties the table and the game state.
    void reset();
    // Before a new world: a reset, the messages dropped, the town's map
    // drawn when the world asks for it and the default menus shown.
    void clearForNewWorld();
    // The world map starts with the town when level 0's area asks for it.
    void onWorldMapLevel();

    // The per-frame update.
    void update(float seconds);
    // The game seconds from `earlier` to `later`, normalised.
    static GameClock clockDifference(const GameClock& later, const GameClock& earlier);

    // ---- Messages ----
    void addMessage(const std::string& text, int32_t type, bool silent, bool log);
    void showInvalidAction(const std::string& text, bool silent);
    // A quest's news: five seconds at (320, 200).
    void showAnnouncement(const std::string& text);
    bool isGameWon() const { return inGame && won && !endPending; }
    bool isGameLost() const { return inGame && lost && !endPending; }

    // ---- Covenants ----
    // The trade screen starts over: no terms composed, none received, no
    // covenant dealt with.
    void resetTradeView();
    std::vector<ClientTradeTerm> tradeOffer;
    ClientTradeOffer lastOfferReceived;
    int32_t tradeCovenant = -1;

    CovenantClient* getCovenant(int32_t n, bool create);
    CovenantClient* getLastCovenant() const;
    int32_t covenantCount() const { return int32_t(covenants_.size()); }
    // The player's own covenant mirror; none until the player has one.
    CovenantClient* getPlayerCovenant() const { return playerCovenant_.get(); }
    void setPlayerCovenant(std::unique_ptr<CovenantClient> covenant);
    float getCovenantRelation(int32_t i, int32_t j);
    int32_t getCovenantTreaty(int32_t i, int32_t j);
    const CovenantRelation* getCovenantTradeRoute(int32_t i, int32_t j);
    int32_t getLeadingCovenant() const;
    int32_t getInfluenceRank(int32_t covenant) const;
    int32_t getPowerRank(int32_t covenant) const;
    int32_t getPowerRankCovenant(int32_t k) const;
    void setDiplomacyResponse(int32_t covenant, int32_t kind);
    int32_t findNearestCovenant(const WorldPosition& position) const;

    // ---- Sounds ----
    const ResourceHandle& sound(int32_t which) const { return sounds_[size_t(which)]; }
    // Plays one of the sixteen sounds for the local player.
    void playSound(int32_t which) const;
    // Plays a sound at the local player on a free channel; nothing when
    // sound is off or the handle unset.
    static void playLocalSound(const ResourceHandle& sound);
    static void showHelpTopic(const std::string& topic);
    const ResourceHandle& levelSoundBank(int32_t level) const;
    void onLevelShown(int32_t level);
    void onLevelHidden(int32_t level);

    // ---- Quests, the game's end menus, autosave and unlocks ----
    // Quest i of the table; none outside it.
    QuestClient* getQuest(int32_t i) const;
    // The first valid, complete quest that the entity offers; -1 none.
    int32_t findQuestIndex(const EntityClient* entity) const;
    bool hasCompletedQuestIn(const std::vector<int32_t>& questIds) const;
    // The quest's title at the hero's level; "" for no valid quest.
    std::string getQuestText(int32_t i, bool simple) const;
    // The description at the hero's level and, for a recruiting quest, the
    // covenant with the most kills; "" without a hero or a valid quest.
    std::string getQuestLeadingEnemyText(int32_t i) const;
    // An open quest of the asked kinds stands in the table.
    bool hasMatchingQuest(bool townAttack, bool siege, bool others, bool skipQuiet) const;
    // The quests the target offers and the hero lacks: title and id.
    struct QuestRow {
        std::string text;
        std::string value;
    };
    void getAvailableQuests(std::vector<QuestRow>& rows) const;
    void setAlliedVictoryShown(bool shown);
    void setConfirmWinShown(bool shown);
    // The autosave's countdown, every frame of a game (paused ones too).
    void updateTimers(float seconds);
    // One entry per unlock of the database, in load order.
    void buildUnlockList();
    // Every unlock, or the next kUnlocksPerFrame from the cursor.
    void checkUnlocks(bool all);

    EntityClient* getEntity(int32_t n) const {
        return n >= 0 && n < kEntitySlots ? entities_[size_t(n)].get() : nullptr;
    }
    // The mirror of slot n, made when the slot is empty; none outside the
    // table.
    EntityClient* makeEntity(int32_t n);
    // The mirror attached to the parent at the tag; none for tag -1.
    EntityClient* findAttachedEntity(const EntityClient* parent, int32_t tag) const;
    // The shader of one map cell (a reference taken), or -1.
    int32_t getMapShaderAt(int32_t column, int32_t row, int32_t area);
    // How often the map-shader candidates were gathered anew.
    int32_t mapShaderRebuilds() const { return mapShaderRebuilds_; }
    int32_t countEntities() const;
    // The client half's generators (never the server's, which must not move
    // with the client's frames in single player).
    RandomSystem& clientRandom() { return random_; }

    // ---- Names, and the remaining commands' services ----
    // A creature's name with its rarity: the rarity's colour code, then the
    // name (with the rarity words and level when withDetails), or only the
    // level and rarity word without withName.
    static void composeRarityName(std::string& out, int32_t rarity, const std::string& name, bool isNpc, bool withName,
                                  bool withDetails, int32_t level);
    // A town person's name and, with withTitle, its title.
    void composeNpcName(const EntityClient& entity, std::string& out, bool withName, bool withTitle) const;
    // The held object thrown at a place, or filled at the entity at a
    // screen point; each ends its mode.
    void throwObject(const WorldPosition& position);
    void fillObject(int32_t x, int32_t y);
    bool shouldDrawHelmet(const EntityClient& entity) const;
    bool colorCodeEquipment() const;
    // Covenants of the list other than c (c may be -1).
    int32_t countEliminatedCovenants(int32_t c) const;
    int32_t countActiveCovenants(int32_t c) const;
    int32_t countAlliedCovenants(int32_t c);
    // The player covenant's record of an entity (or of the hero's target).
    RecruitClient* getRecruitOfEntity(const EntityClient* entity) const;
    RecruitClient* getTargetRecruit() const;
    // The next tip of the interface, queued as a message of type 3.
    void nextQuickTip();
    // Loads every effect file of "Effects" into the spare mirror's list.
    void testCheckFiles();

    // The adventure's end as the server's commands tell it, and its text.
    bool adventureEnded = false;
    std::string wonGameText;
    bool repairItemMode = false;
    // Throwing and filling: the held object's inventory group and slot.
    bool throwMode = false;
    bool fillMode = false;
    int32_t heldGroup = -1;
    int32_t heldSlot = -1;
    // The constructor's own mirror: it holds the effects test_checkFiles
    // preloads.
    std::unique_ptr<EntityClient> spareEntity = std::make_unique<EntityClient>();

    // The game state, as last received.
    GameClock clock;
    float gameTimeStep = 1.0f;
    bool inGame = false;
    bool won = false;
    bool lost = false;
    bool endPending = false;
    float timeOfDay = 12.0f;
    std::vector<TownNpcClient> townNpcs;
    std::vector<std::unique_ptr<QuestClient>> quests;
    float weather[3] = {0.0f, 0.0f, 0.0f};
    std::vector<int32_t> worldModifiers;
    bool alliedVictoryOffered = false;
    bool confirmWinOffered = false;
    float ambientMultiplier = 1.0f;
    float lightingValue = 1.0f;
    int32_t lastTypeCode = 16;
    // The sequence of the last applied state message.
    int32_t appliedSequence = -1;

    // ---- Line of sight: shadow grids round the local hero ----
    static constexpr int32_t kSightSide = 49;
    static constexpr int32_t kSightCentre = 24;
    static constexpr int32_t kSightCells = kSightSide * kSightSide;
    // One grid of 49 x 49 bits, cell (column, row) at row x 49 + column; a
    // set bit lies in shadow. A grid never computed holds no bits.
    struct SightGrid {
        bool sized = false;
        uint64_t words[(kSightCells + 63) / 64] = {};
        void clear() {
            sized = true;
            for (uint64_t& w : words) w = 0;
        }
        void drop() {
            sized = false;
            for (uint64_t& w : words) w = 0;
        }
        bool test(int32_t column, int32_t row) const {
            const int32_t bit = row * kSightSide + column;
            return (words[bit >> 6] >> (bit & 63)) & 1u;
        }
        void set(int32_t column, int32_t row) {
            const int32_t bit = row * kSightSide + column;
            words[bit >> 6] |= uint64_t(1) << (bit & 63);
        }
        bool operator==(const SightGrid& o) const;
    };
    // What a sight blocker stands for in a computation: its offset from the
    // viewpoint and its radius.
    struct SightBlocker {
        Vec2 offset;
        float radius = 0.0f;
    };
    struct SightState {
        WorldPosition current{-1, 0.0f, 0.0f, false};
        WorldPosition previous{-1, 0.0f, 0.0f, false};
        SightGrid currentStrict, currentLenient, previousStrict, previousLenient;
        bool blockersChanged = false;
    };
    SightState sight;
    // The entity the interface's special state points at (-1 none).
    int32_t specialTarget = -1;
    // Once a frame from the hero's update.
    void updateSight();
    // A mirror's solid flag changed: the grids are cast again when it blocks
    // sight.
    void onEntitySolidChanged(const EntityClient* mirror);
    static bool blocksSight(const EntityClient& mirror);
    void computeSightGrids(const WorldPosition& viewpoint, SightGrid& strict, SightGrid& lenient) const;
    // The rays towards one side of the border, from its first to its last
    // cell (both included).
    void castSightRays(int32_t firstColumn, int32_t firstRow, int32_t lastColumn, int32_t lastRow,
                       const WorldPosition& viewpoint, const std::vector<SightBlocker>& blockers, SightGrid& strict,
                       SightGrid& lenient) const;
    bool isPositionVisibleFrom(const WorldPosition& position, const SightGrid& grid,
                               const WorldPosition& viewpoint) const;
    bool isPositionVisible(const WorldPosition& position) const;
    // 0..1; lenient chooses the grids that keep a wall's face in sight.
    float getVisibilityFactor(const WorldPosition& position, bool lenient) const;

    // Set by the game's end and by the commands that end it.
    bool winMenuShown = false;
    bool lossMenuShown = false;
    bool alliedVictoryMenuShown = false;
    bool confirmWinMenuShown = false;
    std::string themeMusic;
    float musicFadeTime = 0.0f;
    std::string diplomacyResponse;
    ClientCooldown leaderCooldown;
    ClientCooldown townAttackCooldown;
    // (covenant, value), highest first; among equals the higher index first.
    std::vector<std::pair<int32_t, int32_t>> influenceRanking;
    std::vector<std::pair<int32_t, int32_t>> powerRanking;
    // The leaders last announced, remembered for the player's covenant.
    int32_t influenceLeader = -1;
    int32_t powerLeader = -1;
    std::string playingSoundBank;
    float ambientColor[3] = {1.0f, 1.0f, 1.0f};
    float ambientFadeTime = 0.0f;
    float shakeStrength = 0.0f;
    float shakeDecay = 0.0f;
    // The latest messages given to the text events, oldest first.
    static constexpr size_t kMessagesKept = 64;
    std::vector<ClientMessage> messages;
    // The covenant chosen in the diplomacy screen (-1 none).
    int32_t currentCovenant = -1;
    bool autoSaveRunning = false;
    float autoSaveLeft = 0.0f;
    float autoSaveTotal = 0.0f;
    bool savedWhilePaused = false;
    std::vector<const DatabaseEntry*> unlocks;
    int32_t nextUnlock = 0;
    std::vector<ResourceHandle> precached;
    // The rules' fonts, held from construction on.
    std::vector<ResourceHandle> precachedFonts;

    // ---- The user, the heroes' classes and the adventures ----
    // The current user's profile; none until a user is made or loaded.
    // Shared only so that this header needs no profile type.
    std::shared_ptr<UserProfile> userProfile;
    // The current profile's name, or "".
    std::string getUserName() const;
    // UserName := getUserName().
    void syncUserNameVar() const;
    // The name the client joins with: the profile's name; without a profile
    // the hero's name when it has one; else PlayerName.
    std::string getUserPlayerName() const;
    // An entry without Unlocks (or 0), or one the current profile holds.
    bool isUnlocked(const DatabaseEntry* entry) const;
    // The adventures the current user may start: the unlocked adventure
    // entries, in load order.
    std::vector<const DatabaseEntry*> getAvailableAdventures() const;
    // A random unlocked class entry with PlayerClass for a new character,
    // drawn from the client's stream 0; none without a candidate.
    const DatabaseEntry* pickRandomClass();
    // A saved killer's or best kill's text: entry is a database index (-1
    // none), packed holds the level (bits 0-7), the rank (8-15) and the
    // level at which it was met (16-23).
    static std::string getSavedMonsterText(int32_t entry, int32_t packed, bool withAtLevel);

private:
    bool readEntities(BitStream& stream, BaselineStore& store);
    void rebuildMapShaderCandidates();
    void enterGame();
    void runEndOfGame();
    void updateAmbientLight(float seconds);
    void rebuildRankings();
    void announceLeaders();
    void updateLevelSoundBank(float seconds);
    void updateShake(float seconds);
    void putMessage(const ClientMessage& message, bool replace);
    // The message as a timed text event of the graphics system, at its place.
    static void postTextEvent(const ClientMessage& message);
    static constexpr float kAnnouncementX = 320.0f;
    static constexpr float kAnnouncementY = 200.0f;
    static constexpr float kMessageLineHeight = 16.0f;

    std::vector<FieldRecord*> baselines_;
    std::array<std::unique_ptr<EntityClient>, kEntitySlots> entities_;
    std::vector<int32_t> mapShaderCandidates_;
    // The candidates stand until a mirror comes, goes or changes its
    // solidity, or a new state is applied.
    bool mapShaderCandidatesValid_ = false;
    int32_t mapShaderSequence_ = -1;
    int32_t mapShaderRebuilds_ = 0;
    std::array<ResourceHandle, GameSound::Count> sounds_;
    std::vector<std::unique_ptr<CovenantClient>> covenants_;
    std::unique_ptr<CovenantClient> playerCovenant_;
    std::vector<ResourceHandle> levelSoundBanks_;
    // The client half's own streams, apart from the server's: the shake
    // draws from the general one, the mirrors' appearances from stream 3.
    RandomSystem random_;
};

extern GameClient* gGameClient;
