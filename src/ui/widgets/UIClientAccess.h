#pragma once
// What the interface reads of the running game. The client's mirror sits
// above the interface, so it answers through this class: the client
// installs its own answers, and until then (or for a question whose object
// is not built yet) every query gives the missing-object answer: false, 0,
// -1 or the empty text.
#include <cstdint>
#include <string>

class DatabaseEntry;

// An entity as a widget sees it.
struct UIEntityInfo {
    int32_t number = -1;
    bool isHero = false;  // the local hero itself, not its mirror
    int32_t level = 0;
    int32_t health = 0, maxHealth = 0;
    int32_t power = 0, maxPower = 0;
    bool dead = false;
    int32_t covenant = -1;
    int32_t rarity = 0;
    int32_t npcType = 0;
    bool isNpc = false;
    bool vendor = false, repairs = false, guardVendor = false, gambler = false;
    bool hasQuestToOffer = false;
    bool timedEvent = false;
    int32_t timedEventType = 0;
    int32_t classIndex = -1;
    int32_t happiness = 0, money = 0;
    const DatabaseEntry* archetype = nullptr;
    const DatabaseEntry* definition = nullptr;
};

// A covenant as a widget sees it.
struct UICovenantInfo {
    int32_t index = -1;
    int32_t color = 0;  // an index of the colour table
    std::string name, displayName, colouredName;
    bool eliminated = false;
    bool beingRaided = false, beingAttacked = false, raiding = false, allyBeingRaided = false;
    int32_t income = 0, influenceLevel = 0, guardCosts = 0;
    int32_t raidTarget = -1;
    int32_t level = 0, money = 0;
    int32_t lifestoneHealth = 0, lifestoneMaxHealth = 0;
    int32_t covenantWithOffers = -1;
    int32_t recruitCandidate = -1;  // an entity number
};

// Yes-or-no questions about the hero and the game.
enum class UIFlag : int32_t {
    GameRunning,
    NetworkGame,
    Hosting,     // this program hosts a multiplayer game
    ServerRuns,  // a server runs in this program
    GameLost,
    GameWon,
    ConfirmWin,
    Hardcore,
    SemiHardcore,
    CursedChallenge,
    LonerChallenge,
    TownTeleportPending,
    StayStillHeld,
    HasFinishedQuest,
    HasUrgentQuest,
    TradeFinalized,
    TradeFinalizedOtherSide,
    RequestingTrade,
    AggressivePets,
    AnyPetInParty,
    CanRequestServerList,
    CanSearchServers,
    NoServersFound,
    HasProfile,
    AnyTownAttackQuest,
    AnySiegeQuest,
    LowManaSkill,
    AreaHasQuest,
    CovenantBeingRaided,  // the player's covenant, as the server last said
    CovenantRaiding,
    Count
};

// Numbers of the hero and the game.
enum class UINumber : int32_t {
    HeroClass,  // the class index, -1 without a hero
    QuestCount,
    ActiveItemSet,
    CursorType,
    TradeRequester,
    TradeWaitTenths,
    PlayerCovenantIndex,
    CovenantCount,
    DiplomacyPartner,
    PlayerEntityOfSlot,  // a: multiplayer slot
    PlayerLevelOfSlot,   // a: multiplayer slot
    QuestSlotId,         // a: slot
    QuestSlotOccupied,   // a: slot
    QuestAvailable,      // a: quest id
    EquipmentState,      // a: slot; 0 empty, 1 sound, 2 badly worn, 3 broken
    BagSlotsUsed,
    BagSlotsTotal,
    BookshelfOccupied,    // a: the first a slots
    Treaty,               // a, b: covenant indices
    TradeRoute,           // a, b
    TradeRouteIncome,     // a, b
    InfluenceRank,        // a: covenant index
    PowerRank,            // a: covenant index
    PowerRankCovenant,    // a: rank
    EliminatedCovenants,  // a: the player's covenant index
    ActiveCovenants,
    AlliedCovenants,
    ExtraTextEvents,
    SupplyFactorPercent,  // a: 0 food, 1 drink, 2 items; the factor times 100
    SupplyPricePercent,   // a: as above, the price multiplier times 100
    HeroFunStat,          // a: a CharacterFunStat
    ProfileListValue,     // a: the list index
    GlobalBestLevel,
    ProfileDifficulty,
    AdventureStat,     // s: adventure; a: 0 highest stat, 1 lowest, 2 highest fun, 3 lowest fun; b: stat
    ProfileKillTally,  // s: monster entry name
    ProfileDeathTally,
    BestiaryKills,
    BestiaryDeaths,
    TimeScorePercent,  // the world's time score multiplier times 100
    WorldSecrets,
    GameTimeColour,
    RelationTenths,  // a, b: covenant indices; the relation times 10      // 2 within the great time, 5 within the good
                     // time, else 6
    Count
};

// Texts built by the client.
enum class UIText : int32_t {
    HeroName,
    HeroTitle,
    HeroNameWithTitle,
    ChallengeText,  // a: 1 for the full form
    HeroClassName,
    AreaName,  // the hero's level
    WorldMapAreaName,
    AdventureName,  // the world's adventure entry name
    AdventureEpilog,
    WorldTimes,
    GameTime,
    PlayerListName,      // a: multiplayer slot
    PlayerLocationName,  // a: multiplayer slot
    PlayerNameByEntity,  // a: entity number
    TradePartnerName,
    TradeRequesterName,
    EntityDescription,   // a: entity kind, b: index, s: three option digits "111"
    EntityQuestTitle,    // the selected entity's offered quest
    EntityQuestText,     // a: answer number
    QuestSlotTitle,      // a: slot
    QuestSlotText,       // a: slot
    PotentialQuestText,  // a: quest table index
    SolvedQuestText,
    SolvedQuestTitle,
    UrgentQuestTitle,
    UrgentQuestTime,
    SkillTreeName,  // a: slot
    SkillName,      // a: skill index in tree 0
    ChosenTreeDescription,
    RecruitSkills,
    Money,  // a: amount
    IdentifyAllCost,
    RepairAllCost,
    EquipmentName,  // a: slot
    DiplomacyResponse,
    NpcChatText,
    WonGameText,
    LostGameText,
    UserName,
    NewUnlocks,
    UnlockText,  // s: unlock name, a: 1 for the simple form
    HardcoreTop10,
    ServerPlayers,
    PlayerNamesAndLocations,
    LocalAddress,
    MasterServerZone,
    KnownWorldModifiers,  // entry names, one a line
    Count
};

class UIClientAccess {
public:
    virtual ~UIClientAccess() = default;
    // kind: a UIEntity value 0..4, or one of the two below.
    static constexpr int32_t kCurrentTarget = 100;     // the target, none remembered
    static constexpr int32_t kRememberedTarget = 101;  // the target or the one selected last
    virtual bool entity(int32_t kind, int32_t index, UIEntityInfo& out) {
        return (void)kind, (void)index, (void)out, false;
    }
    // index: an entry of the client's covenant list; -2 the player covenant.
    static constexpr int32_t kPlayerCovenant = -2;
    virtual bool covenant(int32_t index, UICovenantInfo& out) { return (void)index, (void)out, false; }
    virtual bool hasHero() { return false; }
    virtual int32_t heroStat(int32_t stat) { return (void)stat, 0; }
    virtual bool flag(UIFlag which) { return (void)which, false; }
    virtual int32_t number(UINumber which, int32_t a, int32_t b, const std::string& s);
    virtual std::string text(UIText which, int32_t a, int32_t b, const std::string& s) {
        return (void)which, (void)a, (void)b, (void)s, std::string();
    }
    // Profile queries.
    virtual bool hasUnlock(const std::string& name) { return (void)name, false; }
    virtual bool unlockListHas(const std::string& part, bool whole) { return (void)part, (void)whole, false; }
    virtual bool wonAdventureWithClass(const std::string& adventure, const std::string& className) {
        return (void)adventure, (void)className, false;
    }
    // The best score of the adventure's record; false without one.
    virtual bool bestScore(const std::string& adventure, int32_t& out) { return (void)adventure, (void)out, false; }
    // Each adventure record: its name and best score; false past the last.
    virtual bool adventureRecord(int32_t i, std::string& name, int32_t& best) {
        return (void)i, (void)name, (void)best, false;
    }
    virtual int64_t sumAdventureStat(int32_t stat, bool fun) { return (void)stat, (void)fun, 0; }
    virtual int32_t bestAdventureStat(int32_t stat, bool fun) { return (void)stat, (void)fun, -1; }
    virtual bool globalStatsHaveName(const std::string& name) { return (void)name, false; }
    virtual bool bestiaryHas(const std::string& name) { return (void)name, false; }
    // The file exists under the user folder.
    virtual bool userFileExists(const std::string& path) { return (void)path, false; }
    // "chars/" + the cleaned name + the extension: the one folder of a
    // user's character, covenant and world files. Empty without a client.
    virtual std::string characterPath(const std::string& name, const std::string& extension) {
        return (void)name, (void)extension, std::string();
    }
    // The widget under the mouse as an item or quick-use slot: sell-and-buy
    // and clear. False when it is no such slot.
    virtual bool sellSlot(void* widget) { return (void)widget, false; }
    virtual bool clearSlot(void* widget) { return (void)widget, false; }
    // A refused action's text on screen with its sound; without a client a
    // developer line.
    virtual void showInvalidAction(const std::string& text);
};

// The installed answers; never null (the missing-object answers by default).
UIClientAccess& uiClient();
void setUIClientAccess(UIClientAccess* access);
bool uiClientInstalled();
