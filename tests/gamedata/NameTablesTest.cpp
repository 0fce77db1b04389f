#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/console/DebugSystem.h"
#include "engine/files/FileSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/NameTables.h"
#include "platform/linux/LinuxFileSystem.h"

namespace {
// Error messages go to the debug system's log.txt in a fresh user folder.
class NameTables : public ::testing::Test {
protected:
    NameTables() {
        char pattern[] = "/tmp/thornvale-names-XXXXXX";
        dataHome_ = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
        FileSystem::install(new LinuxFileSystem(), "Assets");
        gDebugSystem = new DebugSystem();
        gDebugSystem->registerCommands();
        initNameTables();
    }
    ~NameTables() override {
        delete gDebugSystem;
        gDebugSystem = nullptr;
        delete gFileSystem;
        gFileSystem = nullptr;
    }
    std::string log() const {
        DebugSystem::flushLog();
        std::ifstream in(dataHome_ + "/Thornvale/User/log.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    size_t occurrences(const std::string& text) const {
        std::string all = log();
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
        return count;
    }
    std::string dataHome_;
};
}  // namespace

TEST_F(NameTables, FixedTablesHaveTheirNamesCountsAndDefaults) {
    struct Table {
        const NameTable& table;
        const char* kind;
        int32_t count;
        int32_t defaultIndex;
        int32_t probe;
        const char* name;
    };
    const Table tables[] = {
        {gItemTimerTable, "ItemTimer", 5, 0, 4, "Drink"},
        {gQuestTypeTable, "QuestType", 59, 0, 58, "Infestation"},
        {gCovenantTreatyTable, "CovenantTreaty", 11, 0, 2, "War"},
        {gTradeRouteTable, "TradeRoute", 6, 0, 0, "None"},
        {gCovenantResponseTable, "CovenantResponse", 21, 0, 20, "GiftAccepted"},
        {gAttackSoundTypeTable, "AttackSoundType", 8, 0, 0, "DeadlyHit"},
        {gCovenantMultiplierTable, "CovenantMultiplier", 14, 0, 4, "LifeStone"},
        {gFontTypeTable, "FontType", 11, 0, 10, "VeryLargeDefault4"},
        {gInWayAlphaTypeTable, "InWayAlphaType", 5, 0, 4, "Below"},
        {gObjectTypeTable, "ObjectType", 11, 0, 9, "Trigger"},
        {gNpcTypeTable, "NpcType", 15, 0, 13, "Normal"},
        {gDirectionTable, "Direction", 8, 0, 7, "NorthWest"},
        {gSolidTypeTable, "SolidType", 6, 0, 5, "Pet"},
        {gCovenantPowerTable, "CovenantPower", 5, 0, 4, "Lifestone"},
        {gRumorPlanningTable, "RumorPlanning", 3, 0, 2, "WellCrafted"},
        {gCompareFunctionTable, "CompareFunction", 5, 5, 1, ">="},
        {gMoraleSourceTypeTable, "MoraleSourceType", 3, 0, 2, "Hazard"},
    };
    for (const Table& t : tables) {
        EXPECT_EQ(t.table.kind, t.kind);
        EXPECT_EQ(t.table.count(), t.count) << t.kind;
        EXPECT_EQ(t.table.defaultIndex, t.defaultIndex) << t.kind;
        EXPECT_EQ(t.table.nameAt(t.probe), t.name) << t.kind;
        EXPECT_EQ(t.table.indexOf(t.name), t.probe) << t.kind;
        for (const std::string& name : t.table.names) EXPECT_FALSE(name.empty()) << t.kind;
    }
    EXPECT_EQ(questTypeFromName("plague"), 31);
    EXPECT_EQ(questTypeFromName("NEWNPC"), 32);
    EXPECT_EQ(lookupNameIndex("southwest"), 5);
    EXPECT_EQ(npcTypeFromName("VendorWeapon"), 7);
    EXPECT_EQ(npcTypeName(4), "Recruit");
    EXPECT_EQ(npcTypeName(-1), "");
    EXPECT_EQ(npcTypeName(15), "");
    EXPECT_EQ(attackSoundTypeName(7), "NormalMiss");
    EXPECT_EQ(attackSoundTypeName(8), "");
    EXPECT_EQ(gTradeRouteTable.nameAt(6), "");
    EXPECT_EQ(gTradeRouteTable.nameAt(-1), "");
    EXPECT_EQ(QuestType::NewNpc, 32);
    EXPECT_EQ(CompareFunction::LessOrEqual, 4);
    EXPECT_EQ(log(), "");  // every name above was known
}

TEST_F(NameTables, UnknownNamesAreReportedOnceOrSilently) {
    EXPECT_EQ(gCompareFunctionTable.indexOf("!="), 5);
    EXPECT_EQ(occurrences("Unknown CompareFunction name !=\n"), 1u);
    EXPECT_EQ(gFontTypeTable.indexOfSilent("Gothic"), 0);
    EXPECT_EQ(gObjectTypeTable.indexOfSilent("Boulder"), 0);
    EXPECT_EQ(npcTypeFromName("Jester"), 0);
    EXPECT_EQ(npcTypeFromName("Jester"), 0);
    EXPECT_EQ(occurrences("Unknown NpcType name Jester\n"), 2u);  // once per lookup
    EXPECT_EQ(occurrences("Gothic"), 0u);
    EXPECT_EQ(occurrences("Boulder"), 0u);

    // A table that has not been filled knows no name.
    NameTable unfilled;
    EXPECT_EQ(unfilled.indexOf("War"), 0);
    EXPECT_EQ(unfilled.nameAt(0), "");
    EXPECT_EQ(occurrences("Unknown  name War\n"), 1u);
    unfilled.init("Small", 2);
    unfilled.setName(1, "One");
    unfilled.setName(2, "Ignored");
    unfilled.setName(-1, "Ignored");
    EXPECT_EQ(unfilled.names, (std::vector<std::string>{"", "One"}));
}

TEST_F(NameTables, EnumConvertersUseTheirDefaults) {
    EXPECT_EQ(damageTypeFromName("pHySiCaL"), DamageType::Physical);
    EXPECT_EQ(damageTypeFromName("Lightning"), 4);
    EXPECT_EQ(damageTypeFromName(" Physical"), 0);
    EXPECT_EQ(occurrences("Unknown DamageType name  Physical\n"), 1u);
    EXPECT_EQ(characterStatFromName("Luck"), 136);
    EXPECT_EQ(occurrences("Unknown CharacterStat name Luck\n"), 1u);
    EXPECT_EQ(characterStatFromName("resistancefire"), 98);
    EXPECT_EQ(entityStateFromName("Wobble"), 1);
    EXPECT_EQ(skillTypeFromName("Wobble"), 1);
    EXPECT_EQ(modelTypeFromName("4d"), 1);
    EXPECT_EQ(modelTypeFromName("2D"), ModelType::TwoD);
    EXPECT_EQ(inventoryGroupIndexFromName(""), 27);
    EXPECT_EQ(inventoryGroupIndexFromName("Attic"), 0);
    EXPECT_EQ(occurrences("Unknown InventoryGroupIndex name Attic\n"), 1u);
    EXPECT_EQ(equipedLocationFromName("Ring"), 17);
    EXPECT_EQ(equipedLocationFromName("Ring2"), 11);
    EXPECT_EQ(itemTypeFromName("Potion"), 24);
    EXPECT_EQ(itemTypeFromName("Spoon"), 25);
    EXPECT_EQ(itemSlotTypeFromName("Spoon"), 22);
    EXPECT_EQ(monsterRarityFromName("Boss"), 7);
    EXPECT_EQ(itemRarityFromName("legendary"), 8);
    EXPECT_EQ(actorBehaviorFromName("Activity"), 23);
    EXPECT_EQ(worldDifficultyLevelFromName("Elite"), 2);
    EXPECT_EQ(enumIndexFromNameArray(kStatConversionTypeNames, "Percent", StatConversionType::Count, 0,
                                     "StatConversionType", false),
              8);

    EXPECT_EQ(statToDamageType(101), DamageType::Lightning);
    EXPECT_EQ(statToDamageType(96), 0);
    EXPECT_EQ(occurrences("Can't convert Stat 96 to a DamageType"), 1u);
    EXPECT_EQ(damageTypeToStat(2), CharacterStat::ResistanceCold);
    EXPECT_EQ(damageTypeToStat(6), 97);
    EXPECT_EQ(occurrences("Can't convert DamageType 6 to a stat"), 1u);

    EXPECT_EQ(enumNameFromNameArray(kDamageTypeNames, 1, false), "Fire");
    EXPECT_EQ(enumNameFromNameArray(kDamageTypeNames, 1, true), "$$Fire$$");
}

TEST(EnumNames, ArraysHoldTheirNamesInOrder) {
    struct Probe {
        const char* const* names;
        int32_t count;
        int32_t expectedCount;
        int32_t index;
        const char* name;
    };
    const Probe probes[] = {
        {kCharacterStatNames, CharacterStat::Count, 137, 97, "ResistancePhysical"},
        {kCharacterStatNames, CharacterStat::Count, 137, 136, "None"},
        {kCharacterStatNames, CharacterStat::Count, 137, 69, "Skill60"},
        {kInventoryGroupIndexNames, InventoryGroupIndex::Count, 36, 26, "Backup"},
        {kInventoryGroupIndexNames, InventoryGroupIndex::Count, 36, 35, ""},
        {kEquipedLocationNames, EquipedLocation::Count, 18, 17, "None"},
        {kItemTypeNames, ItemType::Count, 26, 25, "Other"},
        {kItemSlotTypeNames, ItemSlotType::Count, 23, 22, "None"},
        {kStatusEffectTypeNames, StatusEffectType::Count, 9, 8, "MaxCount"},
        {kStatusTypeNames, StatusType::Count, 2, 1, "Distracted"},
        {kSimpleEventNames, SimpleEvent::Count, 10, 9, "Attacked"},
        {kItemRarityNames, ItemRarity::Count, 9, 8, "Legendary"},
        {kMonsterRarityNames, MonsterRarity::Count, 8, 7, "Boss"},
        {kTimedActionNames, TimedAction::Count, 9, 8, "Resurrecting"},
        {kItemRequirementNames, ItemRequirement::Count, 19, 18, "Cape"},
        {kMagicRequirementNames, MagicRequirement::Count, 8, 7, "SpellFocus"},
        {kDamageTypeNames, DamageType::Count, 6, 5, "Magic"},
        {kActorBehaviorNames, ActorBehavior::Count, 24, 23, "Activity"},
        {kSkillTypeNames, SkillType::Count, 9, 8, "Simple"},
        {kCharacterFunStatNames, CharacterFunStat::Count, 33, 32, "GamesPartiallyWon"},
        {kCovenantStatNames, CovenantStat::Count, 15, 14, "InfluenceTransferred"},
        {kCovenantFunStatNames, CovenantFunStat::Count, 4, 3, "WorldsAllyWin"},
        {kStatTypeNames, StatType::Count, 9, 8, "Other"},
        {kStatOtherIndexNames, StatOtherIndex::Count, 13, 12, "CovenantMaxPower"},
        {kModelTypeNames, ModelType::Count, 2, 1, "3d"},
        {kEntityStateNames, EntityState::Count, 27, 26, "HasEnemies"},
        {kCovenantDifficultyLevelNames, CovenantDifficultyLevel::Count, 4, 3, "VeryHard"},
        {kWorldDifficultyLevelNames, WorldDifficultyLevel::Count, 4, 3, "Legendary"},
        {kStatConversionTypeNames, StatConversionType::Count, 13, 12, "SimplePlusAndPercent"},
        {kDynamicStatNames, DynamicStat::Count, 28, 27, "AggressionMult"},
        {kHitResultNames, HitResult::Count, 5, 4, "Dodge"},
        {kSpeakerTypeNames, SpeakerType::Count, 9, 1, "HeadPhones"},
        {kAnimationPriorityNames, AnimationPriority::Count, 16, 9, "Attak"},
        {kHtmlTagNames, HtmlTag::Count, 8, 7, "center"},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(p.count, p.expectedCount) << p.name;
        EXPECT_STREQ(p.names[p.index], p.name);
    }
    EXPECT_EQ(CharacterStat::ResistancePhysical + int32_t(DamageType::Fire), CharacterStat::ResistanceFire);
}
