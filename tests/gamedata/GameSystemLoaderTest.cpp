/*
 * Checks how the GameSystem entry of a database becomes the fields of GameData: key families,
 * conversions, derived values, defaults for absent keys, and the messages logged for values that
 * don't fit. Each test loads a database text through GameDataEnvironment, then reads gGameData
 * and, where messages matter, env.log(). Array fields are indexed by enum constants while their
 * keys are put together from name tables, so these tests also catch a table and its enum drifting
 * apart. The environment must stay alive while the registry is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameDataTestSupport.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"

// One fixture feeds every section of this test, so a key changed in loader.gdb can move
// expectations in more than one of them.
TEST(GameSystemLoader, FamiliesNumberedKeysAndConversions) {
    GameDataEnvironment env(gameDataFixture("loader.gdb"));
    // Fatal on purpose: the next line dereferences the pointer.
    ASSERT_NE(gGameData, nullptr);
    const GameData& g = *gGameData;
    EXPECT_EQ(g.gameSystemEntry, env.entry("GameSystem"));

    // MaxLevel 3 with only level 2 given: 1, 1, 1.5, 1.5; level 4 is not read.
    EXPECT_EQ(g.xpMultEachLevel, (std::vector<float>{1.0f, 1.0f, 1.5f, 1.5f}));
    // A zero factor repeats the one before.
    EXPECT_EQ(g.reputationMultEachLevel, (std::vector<float>{1.0f, 1.0f, 1.0f}));

    EXPECT_EQ(g.getMaxBaseAttribute(CharacterStat::BaseVitality), 120);
    // Stat number 5 answers 0, which a caller can't tell from a maximum given as 0.
    EXPECT_EQ(g.getMaxBaseAttribute(5), 0);
    EXPECT_EQ(g.valueEachPoint[ItemValueStat::MaxStamina], 7.0f);
    // The index is the enum value whose name stands inside the key, here Item, the rarity's name,
    // then RandomMagicModifiers. A slot from the middle of a family shows that name and index
    // meet.
    EXPECT_EQ(g.itemRandomMagicModifiers[ItemRarity::VeryRare], 4);
    EXPECT_EQ(g.itemTimeOnGroundMult[ItemRarity::Set], 3.5f);
    EXPECT_EQ(g.balancePerLevel[ItemRequirement::WeaponBow], 2.5f);
    // Allows a rounding difference of a few units in the last place, since 0.3 has no exact float.
    EXPECT_FLOAT_EQ(g.balanceArmorPiecePercent[ItemType::Chest], 0.3f);

    // Colours: a name gives its index and code; a misspelt or missing one 146.
    EXPECT_EQ(g.itemColorIndex[ItemRarity::Rare], 1);
    // The code is "^c" and the index filled up to three digits: 1 becomes "^c001", 146 becomes
    // "^c146".
    EXPECT_EQ(g.itemColorCode[ItemRarity::Rare], "^c001");
    EXPECT_EQ(g.itemColorIndex[ItemRarity::Uncommon], 146);
    EXPECT_EQ(g.itemColorCode[ItemRarity::Uncommon], "^c146");
    EXPECT_EQ(g.monsterColorCode[MonsterRarity::Boss], "^c001");
    EXPECT_EQ(g.treatyColor[CovenantTreaty::War], 1);
    EXPECT_EQ(g.treatyColor[CovenantTreaty::Peace], 146);
    EXPECT_EQ(g.tradeRouteColor[TradeRoute::Huge], 3);

    // Fonts gain their folder and extension once; unset slots stay empty and
    // an index past the last slot gives the first.
    ASSERT_EQ(g.fontNames.size(), size_t(FontType::Count));
    EXPECT_EQ(g.getFontName(FontType::Default), "Fonts/arial.fnt");
    EXPECT_EQ(g.getFontName(FontType::Item), "Fonts/arial.fnt");
    EXPECT_EQ(g.getFontName(FontType::None), "");
    EXPECT_EQ(g.getFontName(FontType::Count), g.getFontName(0));

    // World difficulty families by level; the elite health factor is the third.
    EXPECT_EQ(g.difficultyHealthMult[WorldDifficultyLevel::Elite], 3.0f);
    EXPECT_EQ(g.difficultyMonsterLevelStart[WorldDifficultyLevel::Elite], 15);
    // Unlike the other difficulty arrays checked here, this one is indexed by
    // CovenantDifficultyLevel, not by WorldDifficultyLevel.
    EXPECT_EQ(g.difficultyTimeMult[CovenantDifficultyLevel::VeryHard], 0.5f);
    EXPECT_EQ(g.attackSound[AttackSoundType::Parry], "Combat/parry.wav");
    EXPECT_EQ(g.combatElementalEffect[DamageType::Cold], "Models/Effects/iceExplosion.mdl");
    // The two poison shares come from separate key families, and nothing here requires that they
    // add up to 1.
    EXPECT_EQ(g.directDamagePercent[DamageType::Poison], 0.2f);
    EXPECT_EQ(g.damageOverTimePercent[DamageType::Poison], 0.8f);
    EXPECT_EQ(g.tradeRouteIncreasePerHour[TradeRoute::Medium], 8.0f);
    EXPECT_EQ(g.covenantPowerMult[CovenantPower::Lifestone], 1.5f);
    EXPECT_EQ(g.rumorChance[RumorPlanning::Planned], 0.6f);

    // Derived values: grid, start tile, pairs, colour.
    EXPECT_EQ(g.gridWidth, 32.0f);
    // 32 is a power of two, so its inverse and its half are exact floats and can be compared with
    // EXPECT_EQ.
    EXPECT_EQ(g.inverseGridSize, 1.0f / 32.0f);
    EXPECT_EQ(g.halfGridHeight, 16.0f);
    EXPECT_EQ(g.gridOffsetY, 16.0f);
    // StartPosition is kept as the text "0.5 0.5", as read back further down, while these fields
    // hold whole tile numbers.
    EXPECT_EQ(g.startTileX, 50);
    EXPECT_EQ(g.startTileY, 30);
    EXPECT_EQ(g.drawDistanceX, 1400.0f);
    EXPECT_EQ(g.drawDistanceY, 1000.0f);
    // The count is asserted first because the second pair is read by index.
    ASSERT_EQ(g.useHintOffsets.size(), 2u);
    EXPECT_EQ(g.useHintOffsets[1].x, 5.0f);
    EXPECT_EQ(g.useHintOffsets[1].y, -60.0f);
    EXPECT_EQ(g.playerLightColor.red, 1.0f);
    EXPECT_EQ(g.playerLightColor.green, 0.0f);

    // Absent keys: 0, false, empty; "SkipAbandonXpPenalty" absent turns the
    // penalty on; "ConfirmWin" without "WinConfirmTime" confirms in 0 s.
    EXPECT_TRUE(g.abandonXpPenalty);
    EXPECT_TRUE(g.confirmWin);
    EXPECT_EQ(g.winConfirmTime, 0.0f);
    EXPECT_EQ(g.maxMoney, 0);
    EXPECT_FALSE(g.usesSaveGames);
    EXPECT_TRUE(g.deathScoreMult.empty());
    // With an empty list the getter still answers the neutral factor 1, so a score multiplied by
    // it stays as it is.
    EXPECT_EQ(g.getDeathScoreMult(0), 1.0f);
    EXPECT_EQ(g.wonGameText, (std::vector<std::string>{"$$Won$$"}));
    // Reads the entry's own text for a key, without conversion; an absent key reads as empty.
    EXPECT_EQ(g.getGameSystemString("StartPosition"), "0.5 0.5");
    EXPECT_EQ(g.getGameSystemString("NoSuchKey"), "");

    // The earthquake lists are kept as given, lengths unchecked.
    EXPECT_EQ(g.earthquakeWeaknessHazardName.size(), 3u);
    // The lengths are 3, 2 and 0, so an index valid in one of these lists need not be valid in the
    // next.
    EXPECT_EQ(g.earthquakeWeaknessHazardChance.size(), 2u);
    EXPECT_TRUE(g.earthquakeWeaknessHazardLevel.empty());

    // Two sources for three targets: one message, every fill list empty.
    EXPECT_TRUE(g.fillSources.empty());
    // All four lists are emptied together, so they keep equal lengths and one index serves them
    // all.
    EXPECT_TRUE(g.fillTargets.empty());
    EXPECT_TRUE(g.fillRemoveChances.empty());
    EXPECT_TRUE(g.fillItemLevels.empty());
    const std::string log = env.log();
    const std::string message = "FillSource/FillTarget/FillRemoveChance don't match";
    // Has to be fatal: without a first match, npos + 1 wraps to 0 and the search below would pass
    // for a message that never came.
    ASSERT_NE(log.find(message), std::string::npos);
    // Searching from one character past the first match and finding nothing proves that the
    // message was logged just once.
    EXPECT_EQ(log.find(message, log.find(message) + 1), std::string::npos);
}

TEST(GameSystemLoader, FillTargetWithoutEntryKeepsItsPosition) {
    GameDataEnvironment env(gameDataFixture("formulas.gdb"));
    const GameData& g = *gGameData;
    // Guards the reads at positions 0 and 2 below.
    ASSERT_EQ(g.fillTargets.size(), 3u);
    EXPECT_EQ(g.fillTargets[0], env.entry("FlaskLow"));
    EXPECT_EQ(g.fillTargets[2], nullptr);
    // The third target has no entry, so it keeps a null pointer and level 0 in its place. Dropping
    // it would shift later rules away from their sources, as the lists are matched by position.
    EXPECT_EQ(g.fillItemLevels, (std::vector<int32_t>{4, 8, 0}));
    EXPECT_EQ(g.fillSources[2], env.entry("Spring"));
}

TEST(GameSystemLoader, CreatingTwiceKeepsTheFirstRegistry) {
    GameDataEnvironment env(gameDataFixture("formulas.gdb"));
    GameData* first = gGameData;
    env.createRows({"gameData"});  // the row again, as a second start-up would
    // Code may hold pointers into the registry, so a repeated start must leave the same object in
    // place, not an equal new one.
    EXPECT_EQ(gGameData, first);
    // No definition kinds in this data: every list is empty and the generic
    // monster class falls back to 0.
    EXPECT_TRUE(gGameData->characterClasses.empty());
    EXPECT_TRUE(gGameData->monsterAttributes.empty());
    EXPECT_EQ(gGameData->getGenericMonsterClass(), 0);
    // Lookups that can't succeed answer with an empty string or null, so callers need to test the
    // result before using it.
    EXPECT_EQ(gGameData->getClassShortName(-1), "");
    EXPECT_EQ(gGameData->findQuestDefinition(1), nullptr);
    EXPECT_EQ(gGameData->findPersonality(""), nullptr);
    EXPECT_EQ(gGameData->totalRandomQuestChance, 0.0f);
}

// Every key the sample content's rules are read from is stated there, so
// none silently reads 0. Lists that join with later kinds (fill rules,
// earthquake hazards) and the optional effects are the only gaps.
TEST(GameSystemLoader, SampleContentStatesEveryRule) {
    // Loads the real content file from the source tree instead of a fixture, so that an edit to
    // the shipped rules is checked too. It is the only file in this database, so entries defined
    // in other files can't be found here.
    GameDataEnvironment env(
        readWholeFile(std::string(THORNVALE_SOURCE_DIR) + "/content/Assets/Database/gamesystem.gdb"));
    const DatabaseEntry* rules = env.entry("GameSystem");
    ASSERT_NE(rules, nullptr);
    std::vector<std::string> keys;
// The GAMESYSTEM lists call the macro they are given with a member and its key. This one drops the
// member and collects the key, so a key added to those lists is checked here without further work.
// Keys read outside the lists have to be named by hand in the loop that follows.
#define ADD_KEY(member, key) keys.push_back(key);
    GAMESYSTEM_INT_KEYS(ADD_KEY)
    GAMESYSTEM_FLOAT_KEYS(ADD_KEY)
    GAMESYSTEM_BOOL_KEYS(ADD_KEY)
    GAMESYSTEM_TEXT_KEYS(ADD_KEY)
#undef ADD_KEY
    for (const char* key : {"Version", "SkipAbandonXpPenalty", "TileSize", "GridSize", "GridOffset", "LevelTileWidth",
                            "LevelTileHeight", "BlockTileWidth", "BlockTileHeight", "StartPosition", "DrawDistance",
                            "PlayerLightColor", "UseHintOffset", "StartGameText", "WonGameText", "LostGameText",
                            "DeathScoreMult", "XpMultEachLevel2", "ReputationMultEachLevel1"})
        keys.push_back(key);
    // A family has one key for each name, made of prefix, name and suffix: "DifficultyHealthMult"
    // with the world difficulty names yields "DifficultyHealthMultElite" among others.
    auto addFamily = [&](const std::string& prefix, const std::vector<std::string>& names, const std::string& suffix) {
        for (const std::string& name : names) keys.push_back(prefix + name + suffix);
    };
    // These name tables are plain arrays without a length, so count must not exceed the number of
    // names. The tables with a names member are passed to addFamily directly.
    auto namesOf = [](const char* const* names, int32_t count) {
        return std::vector<std::string>(names, names + count);
    };
    // Takes only the first kMaxBaseAttributeCount stat names, so the stats with a maximum have to
    // stand first in the table.
    addFamily("Max", namesOf(kCharacterStatNames, kMaxBaseAttributeCount), "");
    addFamily("ValueEachPoint", namesOf(kItemValueStatNames, ItemValueStat::Count), "");
    for (const char* suffix : {"Color", "TimeOnGroundMult", "RandomMagicModifiers", "DamageMult", "ArmorMult"})
        addFamily("Item", namesOf(kItemRarityNames, ItemRarity::Count), suffix);
    addFamily("Monster", namesOf(kMonsterRarityNames, MonsterRarity::Count), "Color");
    addFamily("XpMultMonster", namesOf(kMonsterRarityNames, MonsterRarity::Count), "");
    addFamily("ScoreMultMonster", namesOf(kMonsterRarityNames, MonsterRarity::Count), "");
    addFamily("Balance", namesOf(kItemRequirementNames, ItemRequirement::Count), "Base");
    addFamily("Balance", namesOf(kItemRequirementNames, ItemRequirement::Count), "PerLevel");
    // The same holds for armour: the pieces must be the first kArmorPieceCount item types.
    addFamily("BalanceArmorPiecePercent", namesOf(kItemTypeNames, kArmorPieceCount), "");
    addFamily("Font", gFontTypeTable.names, "");
    addFamily("AttackSound", gAttackSoundTypeTable.names, "");
    addFamily("DirectDamagePercent", namesOf(kDamageTypeNames, DamageType::Count), "");
    addFamily("DamageOverTimePercent", namesOf(kDamageTypeNames, DamageType::Count), "");
    addFamily("DifficultyTimeMult", namesOf(kCovenantDifficultyLevelNames, CovenantDifficultyLevel::Count), "");
    for (const char* kind : {"MonsterLevelStart", "MonsterLevelEnd", "LivesChange", "ArmorMult", "DefenseMult",
                             "AttackMult", "HealthMult", "DamageMult", "ResistanceMult", "MoveSpeedMult"})
        addFamily(std::string("Difficulty") + kind, namesOf(kWorldDifficultyLevelNames, WorldDifficultyLevel::Count),
                  "");
    addFamily("CovenantPowerMult", gCovenantPowerTable.names, "");
    for (const char* suffix : {"Start", "MaxPercent", "IncreasePerHour"})
        addFamily("TradeRoute", gTradeRouteTable.names, suffix);
    addFamily("TreatyColor", gCovenantTreatyTable.names, "");
    addFamily("TradeRouteColor", gTradeRouteTable.names, "");
    addFamily("RumorCostPerLevel", gRumorPlanningTable.names, "");
    addFamily("RumorChance", gRumorPlanningTable.names, "");

    // Gathers the gaps before judging, so one failure stands for all of them. The message names
    // only the first, and more may follow once that one is stated.
    std::vector<std::string> missing;
    for (const std::string& key : keys)
        if (!rules->findValue(key)) missing.push_back(key);
    EXPECT_TRUE(missing.empty()) << "first missing: " << (missing.empty() ? "" : missing.front());

    // Every colour name is one the colour table knows.
    const GameData& g = *gGameData;
    // 146 is the index given to a misspelt or missing colour name, so it marks both mistakes. A
    // colour that really has this index would fail here as well.
    for (int32_t i = 0; i < ItemRarity::Count; ++i) EXPECT_NE(g.itemColorIndex[i], 146) << i;
    for (int32_t i = 0; i < CovenantTreaty::Count; ++i) EXPECT_NE(g.treatyColor[i], 146) << i;
    for (int32_t i = 0; i < TradeRoute::Count; ++i) EXPECT_NE(g.tradeRouteColor[i], 146) << i;
    // The divisors of the formulas are positive.
    EXPECT_GT(g.blocksAcross, 4);
    EXPECT_GT(g.gridCellsPerTile, 0);
    EXPECT_GT(g.minSellPercentPrice, 0);
    EXPECT_GT(g.taxPeriod, 0.0f);
    for (int32_t i = 0; i < TradeRoute::Count; ++i) EXPECT_NE(g.tradeRouteIncreasePerHour[i], 0.0f) << i;
    // Strictly less, so that neither span is empty or runs backwards.
    EXPECT_LT(g.sunriseStart, g.sunriseEnd);
    EXPECT_LT(g.sunsetStart, g.sunsetEnd);
}

// Main's layout is read as given; each break of the bag-holder, range and
// size rules is reported at load.
TEST(GameSystemLoader, InventoryLayoutWarnings) {
    GameDataEnvironment env(gameDataFixture("layout.gdb"));
    ASSERT_NE(gGameData, nullptr);
    // The warning about slots past 30 doesn't change the value: 48 lies within the permitted 0 to
    // 1024 and is kept.
    EXPECT_EQ(gGameData->inventorySize, 48);
    const std::string log = env.log();
    // Counts every place where the text starts, moving on one character at a time. It refers to
    // log, which must outlive it.
    auto count = [&log](const std::string& text) {
        int32_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("InventorySize 48: slots past 30 are never sent"), 1);
    EXPECT_EQ(count("InventoryNumPowerups 5"), 1);
    EXPECT_EQ(count("InventoryKeysStart 2: the range leaves"), 1);
    // Five power-ups from slot 42 fill 42 to 46, which fits into 48 slots, so no range message is
    // due.
    EXPECT_EQ(count("InventoryPowerupsStart 42: the range leaves"), 0);
    // The temporary slot 44 lies within 42 to 46, hence the overlap.
    EXPECT_EQ(count("InventoryPowerupsStart 42 overlaps InventoryTempSlot 44"), 1);
    // Counts the bare word to show that the message above is the only overlap reported, even
    // though the key range is at fault in another way.
    EXPECT_EQ(count("overlaps"), 1);
}

// The sample layout passes quietly.
TEST(GameSystemLoader, SampleInventoryLayoutIsQuiet) {
    // The ranges adjoin without touching: power-ups fill 4 to 6, keys 7 to 12, and the temporary
    // slot 13 is the last of 14. Raising a count or moving a start by one would make two of them
    // collide or leave the inventory.
    GameDataEnvironment sample(
        "GameSystem {\n Version \"1.029\"\n InventorySize 14\n InventoryPowerupsStart 4\n InventoryNumPowerups 3\n"
        " InventoryKeysStart 7\n InventoryNumKeys 6\n InventoryTempSlot 13\n}\n");
    ASSERT_NE(gGameData, nullptr);
    EXPECT_EQ(gGameData->inventoryTempSlot, 13);
    // Looks for the bare word, so that a message about any of the inventory keys fails the test.
    EXPECT_EQ(sample.log().find("Inventory"), std::string::npos) << sample.log();
}

// Each size, hour and number of the data outside what its use can mean is
// brought into range, and the log says what is used.
TEST(GameSystemLoader, ValuesOutsideTheirUseAreBoundedAndSaid) {
    // One row: the keys to load, the field to look at, the value expected there and a piece of the
    // message. At most one of the two member pointers is set. With both null the row is about the
    // Elite health factor, because a pointer to member can't name a single element of an array.
    struct Case {
        const char* keys;
        float GameData::*asFloat;
        int32_t GameData::*asInt;
        double expected;
        const char* said;  // empty: nothing is said
    };
    // Values past a limit take the nearest bound, and some bounds come from other keys: with
    // LevelTileHeight 48, a BlockTileHeight of 49 becomes 48. A NaN where a range applies takes
    // the lower bound, as TileSize does, while numbers checked only for being finite become 0.
    // Messages show the number as printed after parsing, so 1e-7 is expected as 1e-07.
    const std::vector<Case> cases = {
        {"InventorySize 2147483647", nullptr, &GameData::inventorySize, 1024,
         "GameSystem InventorySize 2147483647 is outside 0 to 1024"},
        {"BookshelfSize 1000000000", nullptr, &GameData::bookshelfSize, 1024,
         "GameSystem BookshelfSize 1000000000 is outside 0 to 1024"},
        {"BookshelfSize -4", nullptr, &GameData::bookshelfSize, 0, "BookshelfSize -4 is outside 0 to 1024"},
        {"MaxLevel 0", nullptr, &GameData::maxLevel, 1, "GameSystem MaxLevel 0 is outside 1 to 10000"},
        {"MaxLevel 30", nullptr, &GameData::maxLevel, 30, ""},
        {"TileSize 64\nLevelTileWidth 100000", nullptr, &GameData::levelTileWidth, 1024,
         "LevelTileWidth 100000 is outside 1 to 1024"},
        {"TileSize 64\nLevelTileWidth 48\nBlockTileWidth 0", nullptr, &GameData::blockTileWidth, 1,
         "BlockTileWidth 0 is outside 1 to 48"},
        {"TileSize 64\nLevelTileHeight 48\nBlockTileHeight 49", nullptr, &GameData::blockTileHeight, 48,
         "BlockTileHeight 49 is outside 1 to 48"},
        {"TileSize 64\nGridSize 1e-7", &GameData::gridWidth, nullptr, 4, "GridSize 1e-07 is outside 4 to 1024"},
        {"TileSize 64\nGridSize 32", &GameData::gridWidth, nullptr, 32, ""},
        {"TileSize nan", &GameData::tileSize, nullptr, 1, "TileSize nan is outside 1 to 4096"},
        {"SunsetEnd 25", &GameData::sunsetEnd, nullptr, 24, "SunsetEnd 25 is outside 0 to 24"},
        {"SunriseStart -1", &GameData::sunriseStart, nullptr, 0, "SunriseStart -1 is outside 0 to 24"},
        {"PvpDamageMult inf", &GameData::pvpDamageMult, nullptr, 0, "PvpDamageMult inf is not a finite number"},
        {"DifficultyHealthMultElite nan", nullptr, nullptr, 0, "DifficultyHealthMultElite nan is not a finite"},
    };
    for (const Case& c : cases) {
        // Adds the row's keys to each failure below, which would otherwise not tell which row it
        // came from.
        SCOPED_TRACE(c.keys);
        // A new environment for each row, gone before the next one starts, so neither values nor
        // log lines carry over.
        GameDataEnvironment env(std::string("GameSystem {\n Version \"1.029\"\n") + c.keys + "\n}\n");
        ASSERT_NE(gGameData, nullptr);
        const GameData& g = *gGameData;
        // The conversion to float loses nothing, as the whole numbers expected here go no higher
        // than 1024.
        const float value = c.asFloat ? g.*(c.asFloat)
                            : c.asInt ? float(g.*(c.asInt))
                                      : g.difficultyHealthMult[WorldDifficultyLevel::Elite];
        EXPECT_FLOAT_EQ(value, float(c.expected));
        const std::string log = env.log();
        // One comparison serves both kinds of row. With a message given, its text must be found.
        // With an empty one, the search is for "GameSystem " and must fail, so a row such as
        // MaxLevel 30 also rejects messages about other keys.
        EXPECT_EQ(log.find(*c.said ? c.said : "GameSystem ") != std::string::npos, *c.said != 0) << log;
    }
}
