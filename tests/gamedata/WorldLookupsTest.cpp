#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GameDataTestSupport.h"
#include "engine/core/MathUtils.h"
#include "engine/core/TestWorldGrid.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/NameTable.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/WorldLookups.h"

namespace {
class WorldLookups : public ::testing::Test {
protected:
    WorldLookups() : env_(gameDataFixture("lookups.gdb")), g(*gGameData) {}
    void SetUp() override {
        // What the shell copies from the rules at start-up.
        setGridSettings(g.gridWidth, g.gridHeight, g.gridOffsetX);
        setLevelSize(g.levelWidth, g.levelHeight);
    }
    void TearDown() override {
        gWorldGrid = nullptr;
        setGridSettings(0, 0, 0);
        setLevelSize(0, 0);
    }

    static void expectAt(const WorldPosition& p, int32_t level, float x, float y) {
        EXPECT_EQ(p.level, level);
        EXPECT_EQ(p.x, x);
        EXPECT_EQ(p.y, y);
        EXPECT_TRUE(p.valid);
    }

    GameDataEnvironment env_;
    GameData& g;
};

Color rgb(float r, float gr, float b) { return {r, gr, b}; }
}  // namespace

TEST_F(WorldLookups, StartPositionFromTheStartTile) {
    ASSERT_EQ(g.startTileX, 50);
    ASSERT_EQ(g.startTileY, 30);
    // Without snapping: the tile's corner, one tile lower on y.
    setGridSettings(0, 0, 0);
    expectAt(g.getStartPosition(), 0, 500, 290);
    // Snapped to the 32-unit grid offset by 16.
    setGridSettings(g.gridWidth, g.gridHeight, g.gridOffsetX);
    expectAt(g.getStartPosition(), 0, 496, 304);
}

TEST_F(WorldLookups, StartPositionFromTheFirstLevel) {
    g.useLevelStartPosition = true;
    // No world, then a world without levels: the corner of level 0, snapped.
    expectAt(g.getStartPosition(), 0, 16, 16);
    TestWorldGrid world;
    gWorldGrid = &world;
    expectAt(g.getStartPosition(), 0, 16, 16);

    // The first level's area start lies past its -x edge once snapped, so
    // the position moves into the level there (1000 units wide).
    world.addLevel(1, 0, 0, Vec2{-20, 300});
    world.addLevel(0, 0, 0, Vec2{700, 700});
    world.link();
    expectAt(g.getStartPosition(), 1, 984, 304);
    world.startPositions[0] = Vec2{200, 100};
    expectAt(g.getStartPosition(), 0, 208, 112);
}

TEST(WorldLookupsOfContent, StartPositionOfTheSampleContent) {
    GameDataEnvironment sample(
        readWholeFile(std::string(THORNVALE_SOURCE_DIR) + "/content/Assets/Database/gamesystem.gdb"));
    const GameData& content = *gGameData;
    setLevelSize(content.levelWidth, content.levelHeight);
    setGridSettings(0, 0, 0);
    WorldPosition p = content.getStartPosition();
    EXPECT_EQ(p.level, 0);
    EXPECT_EQ(p.x, float(content.startTileX) * content.tileSize);
    EXPECT_EQ(p.y, float(content.startTileY - 1) * content.tileSize);
    // On the sample grid the position still lies inside level 0.
    setGridSettings(content.gridWidth, content.gridHeight, content.gridOffsetX);
    p = content.getStartPosition();
    EXPECT_GT(p.x, 0.0f);
    EXPECT_LT(p.x, content.levelWidth);
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(p.y, content.levelHeight);
    EXPECT_EQ(std::fmod(p.x - content.gridOffsetX, content.gridWidth), 0.0f);
    setGridSettings(0, 0, 0);
    setLevelSize(0, 0);
}

TEST_F(WorldLookups, DayNightBlend) {
    const Color day = rgb(1.0f, 0.75f, 0.9f);
    const Color night = rgb(0.0f, 0.25f, 0.1f);
    struct Case {
        float time;
        Color expected;
    } cases[] = {
        {0, night},
        {4.99f, night},
        {5, night},                  // dawn starts
        {6, rgb(0.5f, 0.5f, 0.5f)},  // halfway: the mean
        {6.5f, rgb(0.75f, 0.625f, 0.7f)},
        {7, day},  // dawn ends
        {12, day},
        {19, day},  // dusk starts
        {20, rgb(0.5f, 0.5f, 0.5f)},
        {21, night},  // dusk ends
        {21.01f, night},
        {24, night},
    };
    for (const Case& c : cases) {
        Color blended = g.blendDayNightColor(day, night, c.time);
        EXPECT_FLOAT_EQ(blended.red, c.expected.red) << c.time;
        EXPECT_FLOAT_EQ(blended.green, c.expected.green) << c.time;
        EXPECT_FLOAT_EQ(blended.blue, c.expected.blue) << c.time;
    }
    // Dawn starts exactly at the night colour and ends, like dusk starts,
    // exactly at the day colour.
    for (float time : {5.0f, 3.0f}) EXPECT_TRUE(g.blendDayNightColor(day, night, time).equals(night));
    for (float time : {7.0f, 19.0f}) EXPECT_TRUE(g.blendDayNightColor(day, night, time).equals(day));
}

TEST_F(WorldLookups, DayNightBlendWithFadesOfNoLength) {
    // Data may give dawn and dusk no length; the blend must not divide by it.
    g.sunriseStart = g.sunriseEnd = 6;
    g.sunsetStart = g.sunsetEnd = 20;
    const Color day = rgb(1, 1, 1);
    const Color night = rgb(0, 0, 0.2f);
    EXPECT_TRUE(g.blendDayNightColor(day, night, 5.99f).equals(night));
    EXPECT_TRUE(g.blendDayNightColor(day, night, 6).equals(day));
    EXPECT_TRUE(g.blendDayNightColor(day, night, 20).equals(day));
    EXPECT_TRUE(g.blendDayNightColor(day, night, 20.01f).equals(night));
    // Dawn ending before it starts: never a fade, never a division.
    g.sunriseStart = 7;
    g.sunriseEnd = 5;
    for (float time : {4.0f, 5.0f, 6.0f}) EXPECT_TRUE(g.blendDayNightColor(day, night, time).equals(night)) << time;
    EXPECT_TRUE(g.blendDayNightColor(day, night, 7).equals(day));
}

// A wearable item type goes to the equipment location of its own name, a
// paired one (rings, jewelry) to the first of its pair; a two-handed item
// takes the primary hand, an item for either hand no location yet.
TEST(ItemLookups, EquipedLocationOfEachItemType) {
    auto locationNamed = [](const std::string& name) {
        return enumIndexFromNameArray(kEquipedLocationNames, name, EquipedLocation::Count, -1, "EquipedLocation", true);
    };
    for (int32_t type = ItemType::Head; type <= ItemType::Ranged; ++type) {
        const std::string name = kItemTypeNames[type];
        const int32_t location = itemTypeToEquipedLocation(type);
        if (type == ItemType::HandBoth) {
            EXPECT_EQ(location, EquipedLocation::HandPrimary);
        } else if (type == ItemType::HandEither) {
            EXPECT_EQ(location, EquipedLocation::None);
        } else {
            const int32_t own = locationNamed(name);
            EXPECT_EQ(location, own >= 0 ? own : locationNamed(name + "1")) << name;
            EXPECT_NE(location, EquipedLocation::None) << name;
        }
    }
    for (int32_t type : {int32_t(ItemType::Bag), int32_t(ItemType::Other), int32_t(-1), int32_t(1000)})
        EXPECT_EQ(itemTypeToEquipedLocation(type), EquipedLocation::None) << type;
}

TEST_F(WorldLookups, ItemNameColors) {
    ASSERT_EQ(g.itemColorCode[ItemRarity::Rare], "^c001");
    for (int32_t type :
         {ItemType::Tome, ItemType::QuestStart, ItemType::Bag, ItemType::Food, ItemType::Drink, ItemType::Potion})
        EXPECT_EQ(g.getItemNameColor(type, nullptr, ItemRarity::Rare), "^c000") << kItemTypeNames[type];
    for (const char* tool : {"CryptKey", "ThrowingStone", "EmptyFlask"})
        EXPECT_EQ(g.getItemNameColor(ItemType::Other, env_.entry(tool), ItemRarity::Rare), "^c000") << tool;
    EXPECT_EQ(g.getItemNameColor(ItemType::Other, env_.entry("Trinket"), ItemRarity::Rare), "^c001");
    EXPECT_EQ(g.getItemNameColor(ItemType::Other, nullptr, ItemRarity::Rare), "^c001");
    // A key's colour goes by its type: a helmet of that entry is coloured.
    EXPECT_EQ(g.getItemNameColor(ItemType::Head, env_.entry("CryptKey"), ItemRarity::Rare), "^c001");
    EXPECT_EQ(g.getItemNameColor(ItemType::Head, nullptr, ItemRarity::Normal), "^c000");  // White
    EXPECT_EQ(g.getItemNameColor(ItemType::Head, nullptr, ItemRarity::Unique), "^c146");  // unknown colour name
    EXPECT_EQ(g.getItemNameColor(ItemType::Head, nullptr, ItemRarity::Count), "");
    EXPECT_EQ(g.getItemNameColor(ItemType::Head, nullptr, -1), "");
}
