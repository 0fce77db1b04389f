#pragma once
// What the interface reads of the running game. The client's mirror sits
// above the interface, so it answers through this class: the client
// installs its own answers, and until then (or for a question whose object
// is not built yet) every query gives the missing-object answer: false, 0,
// -1 or the empty text.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/resources/Resource.h"

class CovenantTrait;
class DatabaseEntry;
class SkillDefinition;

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
    bool ownStash = false;  // the hero's own stash or the one its user's heroes share
    bool hasQuestToOffer = false;
    bool timedEvent = false;
    int32_t timedEventType = 0;
    int32_t classIndex = -1;
    int32_t happiness = 0, money = 0;
    float dps = 0.0f;                                 // damage per second of its stats
    float timerElapsed = 0.0f, timerDuration = 0.0f;  // its timed event, seconds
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
    int32_t power = 0;
    int32_t covenantWithOffers = -1;
    int32_t recruitCandidate = -1;  // an entity number
    // The covenant's traits in their order.
    std::vector<const CovenantTrait*> traits;
};

// A status effect shown on an entity, as the effect icons see it.
struct UIStatusEffectView {
    const void* object = nullptr;  // the client's effect
    DatabaseEntry* entry = nullptr;
    bool forever = false;
    float totalTime = 0.0f;  // the effect's length, seconds
    float timeLeft = 0.0f;
    bool showHunger = false;
};

// A skill of the local hero's list as a skill slot sees it.
struct UISkillView {
    const void* object = nullptr;  // the skill itself, as the slots' forgetObject names it
    const SkillDefinition* definition = nullptr;
    int32_t effectiveLevel = 0;
    int32_t maxLevel = 0;   // 1 for a basic skill, else the definition's maximum
    int32_t powerCost = 0;  // at the effective level
    int32_t statIndex = 0;  // the skill stat of the skill (or of the end of its links)
    float cooldownLeft = 0.0f;
    float cooldownFraction = 0.0f;
    float layoutX = 0.0f, layoutY = 0.0f;       // the place in its tree's display, 0..1
    int32_t linkedTree = -1, linkedIndex = -1;  // the skill its "Linked" key names
    // The usability test against the hero's target: 0 when it can be used.
    int32_t usable = 0;
    // The hero's entity states meet the skill's required ones.
    bool statesMatch = false;
    bool affectsCombatPercents = false;  // criticals, crushing blows or deep wounds
    bool givesDistraction = false;       // its effect distracts, or it needs a distracted enemy
};

// What a skill's tool-tip says about the hero's target.
struct UISkillTargetView {
    bool hasTarget = false;
    bool enemyUnderCursor = false;  // the hovered or remembered target shows the attack cursor
    bool corpse = false;
    bool lockable = false;  // a living chest or door
    bool valid = false;     // in range and in sight of the skill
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

// An item as the slots see it.
struct UIItemInfo {
    const DatabaseEntry* entry = nullptr;  // the item kind's entry
    std::string texture;                   // its own picture
    std::string baseTexture;               // the picture of the entry it derives from
    std::string textFile;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    int32_t count = 1, maxStack = 1;
    int32_t rarity = 0;  // an ItemRarity value
    int32_t itemType = 0;
    int32_t forcedSlot = -1;
    int32_t bagSize = 0;  // the slots of a bag
    int32_t value = 0, gamblePrice = 0;
    float timerLength = 0.0f, timerLeft = 0.0f;  // the item's timer kind, seconds
    int32_t itemsChance = 0, magicChance = 0;
    bool noDrop = false, canForceUse = false, showSkillHint = false, buyWithCrystals = false;
    bool canBeThrown = false, canBeFilled = false, hasGuard = false, questStart = false;
    bool requirementsMet = true, identified = true, unidentified = false, broken = false, badlyWorn = false;
    bool canBeUsed = false, equipmentInBag = false, ego = false, fragile = false;
};

// What an item's tool-tip is for.
struct UIItemTipFlags {
    bool atVendorBuy = false, gamble = false, repurchase = false, atVendorSell = false;
    bool tomeOnBookshelf = false, noLootHint = false, showHints = false;
};

// An object of the world that gets a name label while item labels show.
struct UIWorldLabel {
    int32_t entity = -1;  // its entity number
    std::string text;     // its short description
    Vec2 point;           // its foot on the interface screen
};

// The game's own sounds the slots play, as the client numbers them.
namespace UIGameSound {
constexpr int32_t ItemPickup = 0, BuyItem = 8, SellItem = 9, UseSlot = 10;
}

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
    // The entity's shown status effects in their order; false without the
    // entity (the list is then empty).
    virtual bool statusEffects(int32_t kind, int32_t index, std::vector<UIStatusEffectView>& out) {
        return (void)kind, (void)index, out.clear(), false;
    }
    // The effect's name, a line break and its description as the entity's
    // class would read it; empty when the effect is no longer on the entity.
    virtual std::string statusEffectText(int32_t kind, int32_t index, const void* effect) {
        return (void)kind, (void)index, (void)effect, std::string();
    }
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
    // ---- Skills of the local hero and of the targeted recruit ----
    virtual bool heroSkill(int32_t tree, int32_t index, UISkillView& out) {
        return (void)tree, (void)index, (void)out, false;
    }
    // The attack skill of the equipped weapon.
    virtual void weaponAttackSkill(int32_t& tree, int32_t& index) { tree = -1, index = -1; }
    // Uses the skill on the entity under the mouse, the hovered one or the
    // locked target, else on none; false (with the power message) when the
    // hero lacks the power.
    virtual bool useHeroSkill(int32_t tree, int32_t index) { return (void)tree, (void)index, false; }
    virtual bool skillTarget(int32_t tree, int32_t index, UISkillTargetView& out) {
        return (void)tree, (void)index, (void)out, false;
    }
    // The skill's description for the hero; with cost the next point's cost
    // text, with refund the text of taking one back.
    enum class SkillText { Description, Cost, Refund };
    virtual std::string heroSkillText(int32_t tree, int32_t index, SkillText which) {
        return (void)tree, (void)index, (void)which, std::string();
    }
    // The hero class's power name.
    virtual std::string heroPowerName() { return std::string(); }
    virtual void addClientMessage(const std::string& text, int32_t type) { (void)text, (void)type; }
    // The character set-up's template hero takes the point locally; false
    // for a real hero (the server decides).
    virtual bool raiseTemplateHeroSkill(int32_t tree, int32_t index) { return (void)tree, (void)index, false; }
    // Skill `index` of the recruit the hero targets: its definition, its
    // level and its description; false without one.
    virtual bool recruitSkill(int32_t index, const SkillDefinition*& definition, int32_t& level) {
        return (void)index, (void)definition, (void)level, false;
    }
    virtual bool recruitSkillText(int32_t index, std::string& text) { return (void)index, (void)text, false; }

    // The widget under the mouse as an item or quick-use slot: sell-and-buy
    // and clear. False when it is no such slot.
    virtual bool sellSlot(void* widget) { return (void)widget, false; }
    virtual bool clearSlot(void* widget) { return (void)widget, false; }
    // A refused action's text on screen with its sound; without a client a
    // developer line.
    virtual void showInvalidAction(const std::string& text);

    // ---- Items, their places and the quick-use records, for the slots ----
    // The item at a place of the hero's inventory; the loot bags (16-23)
    // are those of the container the hero uses. False for none.
    virtual bool item(int32_t group, int32_t index, UIItemInfo& out) {
        return (void)group, (void)index, (void)out, false;
    }
    // The slots of a group and how many hold an item.
    virtual int32_t groupSlots(int32_t group) { return (void)group, 0; }
    virtual int32_t groupItems(int32_t group) { return (void)group, 0; }
    // The item at the place fits a place of the slot type.
    virtual bool itemFits(int32_t group, int32_t index, int32_t slotType) {
        return (void)group, (void)index, (void)slotType, false;
    }
    // The place's owner (a targeted NPC for the loot group, else the hero)
    // may hold the item of (itemGroup, itemIndex) at (group, index).
    virtual bool canEquipAt(int32_t itemGroup, int32_t itemIndex, int32_t slotType, int32_t group, int32_t index) {
        return (void)itemGroup, (void)itemIndex, (void)slotType, (void)group, (void)index, false;
    }
    // One text command to the server.
    virtual void sendCommand(const std::string& line) { (void)line; }
    // The client item's own use and repair (each sends its command).
    virtual void useItem(int32_t group, int32_t index) { (void)group, (void)index; }
    virtual void repairItem(int32_t group, int32_t index) { (void)group, (void)index; }
    virtual void playItemDropSound(int32_t group, int32_t index) { (void)group, (void)index; }
    virtual void playGameSound(int32_t which) { (void)which; }
    virtual bool repairModeArmed() { return false; }
    virtual void disarmRepairMode() {}
    virtual void armThrowMode(int32_t group, int32_t index) { (void)group, (void)index; }
    virtual void armFillMode(int32_t group, int32_t index) { (void)group, (void)index; }
    virtual bool entityOnPlayerSide(int32_t number) { return (void)number, false; }
    // The hero's quick-use record n: {kind, container, index, object id};
    // false without a hero.
    virtual bool useSlotRecord(int32_t n, int32_t out[4]) { return (void)n, (void)out, false; }
    virtual void setUseSlotRecord(int32_t n, const int32_t record[4]) { (void)n, (void)record; }
    virtual void queueHelpHint(const ResourceHandle* hint) { (void)hint; }
    virtual void removeHelpHint(const ResourceHandle* hint) { (void)hint; }
    virtual void showHelpTopic(const std::string& topic) { (void)topic; }
    // The hero's set of read help topics (-1 names no topic).
    virtual void markHelpTopicSeen(int32_t topic) { (void)topic; }
    virtual void markAllHelpTopicsSeen() {}
    virtual void resetHelpTopics() {}
    virtual std::string itemToolTip(int32_t group, int32_t index, const UIItemTipFlags& flags) {
        return (void)group, (void)index, (void)flags, std::string();
    }
    // What is equipped where the item at (group, index) would go; the
    // repurchase and vendor flags price the compared items.
    virtual std::string itemComparisonText(int32_t group, int32_t index, const UIItemTipFlags& flags) {
        return (void)group, (void)index, (void)flags, std::string();
    }
    // The entity is another player of the game's player list (never the hero).
    virtual bool isOtherPlayer(int32_t number) { return (void)number, false; }
    // ---- Item labels and the cursor ----
    // Every interactive entity of the table that stands in the world, in
    // table order; `out` is emptied first.
    virtual void worldLabels(std::vector<UIWorldLabel>& out) { out.clear(); }
    // The cursor type of an entity (-1: the hovered one); 0 for none, a
    // hidden one or one outside the level shown.
    virtual int32_t entityCursorType(int32_t entity) { return (void)entity, 0; }
    // The hero picks the entity up through its label: its first skill on
    // it; true when that started (the hero then holds the button).
    virtual bool pickUpByLabel(int32_t entity) { return (void)entity, false; }

    // ---- Numbers of the stat widgets ----
    // A CovenantStat (or with fun a CovenantFunStat) of a covenant of the
    // client's list, or of the player covenant (kPlayerCovenant); 0 for none.
    virtual int32_t covenantStat(int32_t index, int32_t stat, bool fun) {
        return (void)index, (void)stat, (void)fun, 0;
    }
    // The worth of the hero's items of one group; group -1 sums bags 0..14.
    virtual int32_t heroWorth(int32_t group) { return (void)group, 0; }
    // The hero's passive skill bonus of a stat kind per attribute point.
    virtual float heroSkillBonus(int32_t kind, int32_t attribute) { return (void)kind, (void)attribute, 0.0f; }
    // What the hero's passive skills that ask for levels add to a stat:
    // each one's stat change times its effective level.
    virtual int32_t heroAttributeSkillShare(int32_t stat) { return (void)stat, 0; }
    // The first skill of the hero's list that asks for the base attribute and
    // still misses points for its next level: its base name, that level and
    // the missing points.
    virtual bool heroNextBonusSkill(int32_t baseAttribute, std::string& baseName, int32_t& nextLevel,
                                    int32_t& shortfall) {
        return (void)baseAttribute, (void)baseName, (void)nextLevel, (void)shortfall, false;
    }
    // A CharacterStat of the recruit the hero targets and its damage per
    // second; 0 without one.
    virtual int32_t recruitStat(int32_t stat) { return (void)stat, 0; }
    virtual float recruitDps() { return 0.0f; }
    // The health bar of the multiplayer player in a slot: value, or with max
    // its maximum; 0 for an empty slot.
    virtual int32_t playerSlotBar(int32_t slot, bool max) { return (void)slot, (void)max, 0; }
    // Money as the player reads it: spaced coins, the short form, one line
    // per coin kind, or (amount unused) what the coins make of each other.
    enum class MoneyForm { Spaced, Short, Long, Conversion };
    virtual std::string moneyText(int32_t amount, MoneyForm form) { return (void)amount, (void)form, std::string(); }
    // The text of a monster kind the hero saved among its fun stats.
    virtual std::string savedMonsterText(int32_t entry, int32_t packed, bool atLevel) {
        return (void)entry, (void)packed, (void)atLevel, std::string();
    }
};

// The installed answers; never null (the missing-object answers by default).
UIClientAccess& uiClient();
void setUIClientAccess(UIClientAccess* access);
bool uiClientInstalled();
