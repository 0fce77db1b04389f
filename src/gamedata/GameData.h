#pragma once
// The game data registry: everything the game reads once from the text
// database and then treats as fixed. One owned list per definition kind (the
// list index is the definition's number), the rule constants of the
// "GameSystem" entry (GameSystemConstants), and the formulas, picks and
// lookups built on them. Built once by GameData::create right after the
// database has loaded; read-only afterwards and used on the main thread only.
//
// Loading order (GameData::create), fixed because later steps look up what
// earlier ones made:
//   data version check (fatal on a mismatch, before anything is loaded)
//   item quality variants
//   skills, then the skill link pass; skill trees; character classes
//   covenant definitions; covenant traits; attachments; NPC chats
//   the GameSystem constants, with quests, personalities, activities, crimes
//   monster attributes (one per class), archetypes, types, the type link pass
// Each definition kind joins at its place with its loader (GameDataLoading.h).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/SaveVersions.h"
#include "gamedata/DefinitionList.h"
#include "gamedata/GameSystemConstants.h"

class DatabaseEntry;
struct WorldPosition;
class SkillDefinition;
class SkillTree;
class CharacterClass;
class CovenantDefinition;
class CovenantTrait;
class Attachment;
class NpcChat;
class QuestDefinition;
class Personality;
class Activity;
class Crime;
class MonsterAttributes;
class MonsterTypeDefinition;
class MonsterArchetypeDefinition;

// The data version this program was made for; the "Version" of the
// "GameSystem" entry must equal it.
extern const char* const VersionString;

// Ends the program: "Save game is either corrupt or from a newer version than
// the game: <fileName>" in the "Critical Error" box, exit code 1.
[[noreturn]] void reportBadSaveVersion(const std::string& fileName);
// For readers that go through many files (a menu listing worlds or heroes):
// true when the version can be read; otherwise the same text as an error and
// false, so that one damaged file is skipped and the program keeps running.
// Negative versions are refused too: no file was ever written with one.
bool acceptSaveVersion(int32_t version, const std::string& fileName);
// The check of a single save being loaded: reportBadSaveVersion when the
// version cannot be read.
void requireSaveVersion(int32_t version, const std::string& fileName);

class GameData : public GameSystemConstants {
public:
    // Builds the registry once and runs the loading sequence; a second call
    // does nothing. A data version mismatch ends the program.
    static void create();
    ~GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // True when the "GameSystem" entry's "Version" is VersionString (ASCII
    // case ignored) and no "ExpansionMinVersion1", "...2", ... (consecutive)
    // asks for a newer program. Sets dataVersion.
    bool checkDataVersion();
    // Reads every constant and builds quests, personalities, activities and
    // crimes. Without a "GameSystem" entry nothing is read.
    void loadGameSystem();

    // ---- Definition loaders (DefinitionLoaders.cpp), in loading order ----
    // Skills, then the link pass over all of them.
    void loadSkills();
    void loadSkillTrees();
    void loadCharacterClasses();
    void loadAttachments();
    void loadNpcChats();
    // Called by loadGameSystem.
    void loadQuestDefinitions();
    void loadPersonalities();
    void loadActivities();
    void loadCrimes();

    // ---- Item quality variants (ItemQualityVariants.cpp) ----
    // Generates the legendary and quality variants of the items once; later
    // calls do nothing.
    void addItemQualityVariants();
    void addLegendaryVariant(DatabaseEntry* entry);
    void addQualityVariant(const std::string& qualityKey, DatabaseEntry* entry, int32_t levelDelta);

    // Level, block and grid sizes from the four size keys of entry.
    void computeLevelGeometry(const DatabaseEntry* entry);

    // ---- Finders (never fail loudly) ----
    // Skills: name hash, then ASCII case ignored; -1 / null.
    int32_t findSkillIndex(const std::string& name) const;
    SkillDefinition* findSkill(const std::string& name) const;
    // Skill trees: exact names.
    SkillTree* findSkillTree(const std::string& name) const;
    int32_t findSkillTreeIndex(const std::string& name) const;
    SkillTree* getSkillTree(int32_t index) const;
    CharacterClass* getCharacterClass(int32_t index) const;
    // Case ignored.
    CharacterClass* findCharacterClass(const std::string& name) const;
    int32_t findCharacterClassIndex(const std::string& name) const;
    // Index of "ClassMonsterGeneric"; 0 when there is none.
    int32_t getGenericMonsterClass() const;
    // Case ignored, against each class's display name without chosen trees;
    // the first match, null (index 0) when none.
    CharacterClass* findCharacterClassByDisplayName(const std::string& name) const;
    int32_t getClassIndexByDisplayName(const std::string& name) const;
    // The class's display name without chosen trees, with every "$$" removed
    // when stripMarkers is set; "" for a bad index.
    std::string getClassName(int32_t index, bool stripMarkers) const;
    // The class's entry name with every "Class" removed; "" for a bad index.
    std::string getClassShortName(int32_t index) const;
    // Exact names.
    int32_t findCovenantDefinitionIndex(const std::string& name) const;
    CovenantTrait* findCovenantTrait(const std::string& name) const;
    Attachment* findAttachment(const std::string& name) const;
    NpcChat* findNpcChat(const std::string& name) const;
    // The first quest definition of a QuestType value.
    QuestDefinition* findQuestDefinition(int32_t questType) const;
    QuestDefinition* findQuestDefinitionByEntry(const DatabaseEntry* entry) const;
    // Case ignored; an empty name matches nothing.
    Personality* findPersonality(const std::string& name) const;
    Crime* findCrimeByEntry(const DatabaseEntry* entry) const;
    // Monster types by entry name: hash, then case ignored.
    MonsterTypeDefinition* findMonsterType(const std::string& name) const;

    // ---- Monster data (MonsterQueries.cpp) ----
    // Attributes per class, then archetypes, then types, then the type links.
    void loadMonsterData();
    // Null for an index outside the class list.
    MonsterAttributes* getMonsterAttributes(int32_t classIndex) const;
    // The type made from the entry of a DatabaseIndex; null for -1 or none.
    MonsterTypeDefinition* findMonsterTypeByBlock(int32_t index) const;
    // Archetypes by entry name, exactly; null for "" or none.
    MonsterArchetypeDefinition* findMonsterArchetype(const std::string& name) const;
    // Archetypes by their "ArchetypeName", ASCII case ignored.
    MonsterArchetypeDefinition* findMonsterArchetypeNoCase(const std::string& name) const;
    // A random type of the named archetype fitting the level; null when none.
    MonsterTypeDefinition* randomMonsterTypeOfArchetype(const std::string& name, int32_t level) const;
    // Types spawned at random at a level: neither Unique nor Legend, archetype
    // not an NPC with InitChance and SpawnChance above 0, level in the window.
    int32_t countEligibleMonsterTypes(int32_t level) const;
    // The n-th of those, from 0, in list order; null past the last.
    MonsterTypeDefinition* getEligibleMonsterType(int32_t level, int32_t n) const;
    // Types whose shifted level window meets minLevel..maxLevel and that pass
    // every MonsterTypeFilter bit of flags (MonsterQueries.h).
    void collectMonsterTypesForLevel(int32_t flags, std::vector<MonsterTypeDefinition*>& out, int32_t minLevel,
                                     int32_t maxLevel) const;
    // floor(levelDifferenceMult(monsterLevel + levelBonus, referenceLevel,
    // capGap) x 100 x the archetype's XpMult); 0 without a type.
    int32_t monsterXpValue(bool capGap, int32_t monsterLevel, int32_t referenceLevel, int32_t levelBonus,
                           const MonsterTypeDefinition* monsterType) const;
    // The value of a packed monster record (packMonsterRecord); 0 when its
    // type is gone or the record is too short.
    int32_t monsterXpValueFromRecord(const std::vector<int32_t>& record, int32_t index, bool capGap) const;
    // The archetype entry of the monster entry of a DatabaseIndex, through its
    // "BaseMonsterType" when it names one; null when a step finds nothing.
    DatabaseEntry* findArchetypeEntryOfMonster(int32_t index) const;
    // Any key of the "GameSystem" entry as text; "" when missing.
    std::string getGameSystemString(const std::string& key) const;
    // The font of a FontType; the first font for an index outside the list.
    std::string getFontName(int32_t index) const;
    // "Max" + BaseStrength .. BaseSpirit; 0 for other stats.
    int32_t getMaxBaseAttribute(int32_t stat) const;
    // "DeathScoreMult" at index; 1.0 outside the list.
    float getDeathScoreMult(int32_t index) const;

    // ---- Rule formulas (RuleFormulas.cpp) ----
    float levelDifferenceMult(int32_t levelA, int32_t levelB, bool capGap) const;
    int32_t xpSpanOfLevel(int32_t level) const;
    int32_t levelForXp(int32_t xp) const;
    int32_t reputationSpanOfLevel(int32_t level) const;
    int32_t skillPointsForLevel(int32_t level) const;
    float armorReduction(int32_t armor, int32_t level) const;
    float resistanceReduction(int32_t resistance, int32_t level) const;
    float perceptionChance(int32_t level, int32_t perception) const;
    float lockPickChance(int32_t lockLevel, int32_t lockPicking) const;
    int32_t randomLevelAround(int32_t level) const;
    float priceIncreaseMult(float value) const;
    float sellPercentForPrice(int32_t price) const;
    float repairCostPercentForPrice(int32_t price) const;
    float identifyCostPercentForPrice(int32_t price) const;
    float averageMoneyForLevel(int32_t level) const;
    int32_t rollMoney(int32_t level) const;
    int32_t moneyCostForLevel(int32_t level) const;
    float rollNpcStartingMoney(int32_t level) const;
    int32_t rollInitialDurability(int32_t maxDurability) const;
    int32_t randomStartingHappiness() const;
    float rollSpouseReputation() const;
    // elapsed: a span of game time.
    int32_t tradeRouteValue(int32_t days, int32_t hours, int32_t minutes, float seconds, int32_t kind,
                            float baseTaxes) const;
    int32_t tradeRouteStartLoss(int32_t kind) const;
    int32_t taxesForXp(int32_t points) const;
    int32_t rumorCost(int32_t planning, int32_t level) const;
    int32_t rollRumorFailure() const;
    // The fill rule of source closest to level: its target, and its remove
    // chance in chance; null (chance untouched) when source has no rule.
    DatabaseEntry* findFillTarget(const DatabaseEntry* source, int32_t level, float& chance) const;

    // ---- Treaty and trade-route texts (TreatyTexts.cpp) ----
    // Colour code, the kind's localisation token, the closing code.
    std::string formatTreatyName(int32_t kind) const;
    // The name, two line breaks, then the description token of Peace and the pacts.
    std::string formatTreatyDescription(int32_t kind) const;
    std::string formatTradeRouteName(int32_t kind) const;
    // The name, " Trade Route", and the route's start value, cap and growth.
    std::string formatTradeRouteDescription(int32_t kind) const;

    // ---- Start position, light colour, item name colour (WorldLookups.h) ----
    WorldPosition getStartPosition() const;
    Color blendDayNightColor(const Color& dayColor, const Color& nightColor, float timeOfDay) const;
    std::string getItemNameColor(int32_t itemType, const DatabaseEntry* entry, int32_t rarity) const;

    // ---- Weighted random picks (WeightedPicks.cpp; random stream 0) ----
    DatabaseEntry* pickRandomQuest(const std::vector<DatabaseEntry*>& extraEntries,
                                   const std::vector<float>& extraWeights, float extraTotal) const;
    DatabaseEntry* pickRandomEvent(const std::vector<DatabaseEntry*>& extraEntries,
                                   const std::vector<float>& extraWeights, float extraTotal) const;
    DatabaseEntry* pickQuestVariant(const DatabaseEntry* questEntry) const;
    Personality* pickRandomPersonality(const std::vector<Personality*>& existing) const;
    std::string pickEarthquakeHazardName(int32_t level) const;
    std::string randomStartGameText() const;
    std::string randomWonGameText() const;
    std::string randomLostGameText() const;

    // ---- The registry's lists, in declaration order ----
    DatabaseEntry* gameSystemEntry = nullptr;
    DefinitionList<SkillDefinition> skills;
    DefinitionList<SkillTree> skillTrees;
    DefinitionList<CharacterClass> characterClasses;
    DefinitionList<CovenantDefinition> covenantDefinitions;
    DefinitionList<CovenantTrait> covenantTraits;
    DefinitionList<Attachment> attachments;
    DefinitionList<NpcChat> npcChats;
    // Exactly one per character class, same index.
    DefinitionList<MonsterAttributes> monsterAttributes;
    DefinitionList<MonsterTypeDefinition> monsterTypes;
    DefinitionList<MonsterArchetypeDefinition> monsterArchetypes;
    bool qualityVariantsAdded = false;
    // Sums of "RandomQuestChance" and "RandomEventChance" over the quests.
    float totalRandomQuestChance = 0.0f;
    float totalRandomEventChance = 0.0f;
    DefinitionList<QuestDefinition> questDefinitions;
    DefinitionList<Personality> personalities;
    // Sum of "SpawnChance" over the personalities.
    float totalPersonalitySpawnChance = 0.0f;
    DefinitionList<Activity> activities;
    DefinitionList<Crime> crimes;

private:
    // Empty lists, zero constants; fills the program's name tables.
    GameData();
    // The loading sequence after the version check.
    void loadAll();
    // One definition per Covenant entry; one trait per CovenantTrait entry,
    // which learns its list position (CovenantLoading.cpp).
    void loadCovenantDefinitions();
    void loadCovenantTraits();
    void sumQuestChances();
    void readFillLists(const DatabaseEntry* entry);
};

extern GameData* gGameData;
