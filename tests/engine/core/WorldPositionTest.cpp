/*
 * Checks positions made of a level index and coordinates local to that level, in two and three
 * dimensions. Normalising moves a point that has left its level into the neighbour it entered, and
 * offsets between levels are found by expressing both points in one level's coordinates. Both
 * depend on two globals, gWorldGrid and the level size, which the fixture sets before each test
 * and resets after it. The remaining tests cover the binary form of positions and names, and the
 * parsing of vectors from text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/TestWorldGrid.h"
#include "engine/core/TextParser.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/SimpleData.h"
#include "engine/net/BitStream.h"

namespace {
// The written bytes as a freshly received stream.
BitStream reopen(const BitStream& written) {
    BitStream r;
    r.setBitPacked(written.isBitPacked());
    if (!written.empty()) r.appendBytes(written.data(), size_t(written.size()));
    r.rewind();
    return r;
}

// A 3x3 block of levels (index = row x 3 + column) on depth 0, a level on
// depth 1 under the middle one, and a far level on depth 0 that borders
// nothing. Levels are 100 x 100 units.
class WorldPositions : public ::testing::Test {
protected:
    // Levels 0 to 8 form the block, below becomes 9 and far 10. link() has to follow the last
    // addLevel, since it builds the neighbour table from the levels present at that moment.
    void SetUp() override {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) grid.addLevel(column, row, 0);
        below = grid.addLevel(1, 1, 1);
        far = grid.addLevel(6, 2, 0);
        grid.link();
        gWorldGrid = &grid;
        setLevelSize(100, 100);
    }
    // The grid is a member and dies with the fixture, so the global pointer must be cleared first.
    // The size is reset so that later tests do not inherit it.
    void TearDown() override {
        gWorldGrid = nullptr;
        setLevelSize(0, 0);
    }

    // The valid flag is not compared here; tests that care about it check it themselves.
    static void expectAt(const WorldPosition& p, int32_t level, float x, float y) {
        EXPECT_EQ(p.level, level);
        EXPECT_FLOAT_EQ(p.x, x);
        EXPECT_FLOAT_EQ(p.y, y);
    }

    TestWorldGrid grid;
    int32_t below = -1;
    int32_t far = -1;
    // Index of column 1, row 1 (1 x 3 + 1), the one level with a neighbour in all eight
    // directions.
    static constexpr int32_t kMiddle = 4;
};
}  // namespace

// A coordinate is inside from 0 up to but not including 100. Leaving by the low side adds 100 and
// by the high side subtracts it: (-10, 150) becomes (90, 50) in level 6, one column left and one
// row up.
TEST_F(WorldPositions, NormalizeMovesIntoEachOfTheEightNeighbours) {
    struct Case {
        float x, y;
        int32_t level;
        float nx, ny;
    } cases[] = {
        {-10, 150, 6, 90, 50},      // direction 0: -x +y
        {50, 100, 7, 50, 0},        // 1: +y (the edge itself is outside)
        {120, 130, 8, 20, 30},      // 2
        {100, 50, 5, 0, 50},        // 3: +x
        {101, -1, 2, 1, 99},        // 4
        {50, -0.5f, 1, 50, 99.5f},  // 5
        {-1, -1, 0, 99, 99},        // 6
        {-10, 50, 3, 90, 50},       // 7: -x
    };
    for (const Case& c : cases) {
        WorldPosition p{kMiddle, c.x, c.y, true};
        p.normalize();
        expectAt(p, c.level, c.nx, c.ny);
        EXPECT_TRUE(p.valid);
    }
    WorldPosition inside{kMiddle, 0, 99.9f, true};
    inside.normalize();
    expectAt(inside, kMiddle, 0, 99.9f);
}

TEST_F(WorldPositions, ThreeDimensionalBoundsIncludeTheFarEdges) {
    // In three dimensions exactly 100 still belongs to the level, whereas the two-dimensional form
    // moves it on to the neighbour.
    WorldPosition3 edge{kMiddle, 100, 50, 0, true};
    edge.normalize();
    EXPECT_EQ(edge.level, kMiddle);
    EXPECT_EQ(edge.x, 100.0f);
    WorldPosition3 corner{kMiddle, 100, 100, 7, true};
    corner.normalize();
    EXPECT_EQ(corner.level, kMiddle);
    // Both axes are past the edge, so the point crosses the diagonal into level 8 in one step; z
    // plays no part in choosing the level.
    WorldPosition3 past{kMiddle, 100.5f, 100.5f, 7, true};
    past.normalize();
    EXPECT_EQ(past.level, 8);
    EXPECT_FLOAT_EQ(past.x, 0.5f);
    EXPECT_FLOAT_EQ(past.y, 0.5f);
    EXPECT_EQ(past.z, 7.0f);
    WorldPosition3 left{kMiddle, -0.5f, 50, 0, true};
    left.normalize();
    EXPECT_EQ(left.level, 3);
}

TEST_F(WorldPositions, NormalizeKeepsPositionsItCannotMove) {
    // The coordinates stay out of range when there is no level to receive them, so callers cannot
    // assume a normalised position lies inside its level.
    WorldPosition noNeighbour{0, -10, 50, true};  // level 0 has nothing towards -x
    noNeighbour.normalize();
    expectAt(noNeighbour, 0, -10, 50);
    WorldPosition notValid{kMiddle, -10, 50, false};
    notValid.normalize();
    expectAt(notValid, kMiddle, -10, 50);
    WorldPosition noLevel{-1, -10, 50, true};
    noLevel.normalize();
    expectAt(noLevel, -1, -10, 50);
    // At most one level per call.
    WorldPosition twoAway{5, -150, 50, true};
    twoAway.normalize();
    expectAt(twoAway, kMiddle, -50, 50);
    twoAway.normalize();
    expectAt(twoAway, 3, 50, 50);
    // Without a world nothing moves.
    gWorldGrid = nullptr;
    WorldPosition alone{kMiddle, -10, 50, true};
    alone.normalize();
    expectAt(alone, kMiddle, -10, 50);
}

TEST_F(WorldPositions, OffsetsAcrossLevelEdges) {
    WorldPosition a{kMiddle, 90, 10, true};
    WorldPosition b{5, 5, 10, true};  // the neighbour towards +x
    // The offset is target minus start in shared coordinates: b's x of 5 counts as 105 in the
    // middle level, and 105 - 90 = 15.
    Vec2 d = a.offsetTo(b);
    EXPECT_FLOAT_EQ(d.x, 15);
    EXPECT_FLOAT_EQ(d.y, 0);
    d = b.offsetTo(a);
    EXPECT_FLOAT_EQ(d.x, -15);
    // Diagonal: level 0 lies towards -x -y.
    WorldPosition c{0, 95, 97, true};
    // Level 0 is one column left and one row down, so c reads as (-5, -3) from the middle level,
    // giving -5 - 90 = -95 and -3 - 10 = -13.
    d = a.offsetTo(c);
    EXPECT_FLOAT_EQ(d.x, -95);
    EXPECT_FLOAT_EQ(d.y, -13);
    // Same level.
    d = a.offsetTo(WorldPosition{kMiddle, 0, 0, true});
    EXPECT_FLOAT_EQ(d.x, -90);
}

TEST_F(WorldPositions, OffsetsBetweenFarLevels) {
    // Same depth, not neighbours: the grid distance (far is 6 columns right
    // of level 0 and two rows up).
    WorldPosition a{0, 10, 20, true};
    // Six columns give 600 + 30 - 10 = 620, two rows give 200 + 40 - 20 = 220.
    Vec2 d = a.offsetTo(WorldPosition{far, 30, 40, true});
    EXPECT_FLOAT_EQ(d.x, 620);
    EXPECT_FLOAT_EQ(d.y, 220);
    // Another depth, level -1 or a level outside the world: 50 levels away.
    WorldPosition m{kMiddle, 50, 50, true};
    for (int32_t other : {below, int32_t(-1), int32_t(99)}) {
        WorldPosition o{other, 50, 50, true};
        // The stand-off is 50 x 100 units per axis in a fixed direction, even though below shares
        // the middle level's column and row.
        d = m.offsetTo(o);
        EXPECT_FLOAT_EQ(d.x, -5000) << other;
        EXPECT_FLOAT_EQ(d.y, 5000) << other;
        EXPECT_FALSE(m.withinDistance(o, 4000)) << other;
        // Swapping the two points does not flip the sign, so this offset says "far away" and is no
        // use as a direction.
        d = o.offsetTo(m);
        EXPECT_FLOAT_EQ(d.x, -5000) << other;
    }
    WorldPosition converted = m;
    // Converting shifts the point by (+5000, -5000). Subtracting the result from a point at (50,
    // 50) in below gives the same (-5000, 5000) as offsetTo.
    converted.convertToArea(below);
    expectAt(converted, below, 5050, -4950);
}

TEST_F(WorldPositions, DistanceTestsAreSquares) {
    WorldPosition a{kMiddle, 95, 5, true};
    WorldPosition onCorner{2, 5, 95, true};  // offset (10, -10) across a diagonal
    // The straight distance is about 14.1, yet the test passes because each axis is compared with
    // 10 on its own, the limit included.
    EXPECT_TRUE(a.withinDistance(onCorner, 10));
    EXPECT_TRUE(onCorner.withinDistance(a, 10));
    EXPECT_FALSE(a.withinDistance(WorldPosition{5, 5.5f, 5, true}, 10));  // (10.5, 0)
    EXPECT_TRUE(a.withinDistanceOf(Vec2{10, 0}, WorldPosition{5, 5, 5, true}));
    // The vector form has one limit per axis; a y limit of 0 rejects even half a unit.
    EXPECT_FALSE(a.withinDistanceOf(Vec2{10, 0}, WorldPosition{5, 5, 5.5f, true}));
    EXPECT_TRUE(a.withinDistanceOf(Vec2{10, 10}, onCorner));
}

// Clamping keeps the level and never moves to a neighbour. A value at or beyond the size becomes
// size - 1, but one already inside, such as 99.5, is left alone although it is above 99.
TEST_F(WorldPositions, ClampToArea) {
    WorldPosition p{kMiddle, 150, -3, true};
    p.clampToArea();
    expectAt(p, kMiddle, 99, 0);
    WorldPosition q{kMiddle, 100, 99.5f, true};
    q.clampToArea();
    expectAt(q, kMiddle, 99, 99.5f);
}

TEST_F(WorldPositions, MovingAndSegments) {
    // The sum (105, -10) is out of range on both axes and normalises diagonally into level 2.
    WorldPosition moved = offsetWorldPosition(WorldPosition{kMiddle, 95, 50, true}, Vec2{10, -60});
    expectAt(moved, 2, 5, 90);
    EXPECT_TRUE(moved.valid);
    // Without the valid flag the offset is still added, but the result stays in its level at x =
    // 105.
    WorldPosition kept = offsetWorldPosition(WorldPosition{kMiddle, 95, 50, false}, Vec2{10, 0});
    expectAt(kept, kMiddle, 105, 50);
    EXPECT_FALSE(kept.valid);

    // Segment from b (level 4) to a (level 5), point p on level 7 above.
    WorldPosition b{kMiddle, 80, 90, true};
    WorldPosition a{5, 20, 90, true};
    WorldPosition p{7, 100, 4, true};
    // In level 4 coordinates the segment runs from (80, 90) to (120, 90) and p is (100, 104), so
    // the nearest point is in the middle, 14 away.
    EXPECT_FLOAT_EQ(distancePointToSegment(a, p, b), 14);
    WorldPosition past{5, 30, 90, true};  // beyond the segment's end at a
    // Past the end the distance is taken to a itself: 130 - 120 = 10, not 0 as it would be to the
    // endless line.
    EXPECT_FLOAT_EQ(distancePointToSegment(a, past, b), 10);
}

TEST_F(WorldPositions, ThreeDimensionalForms) {
    WorldPosition3 p{kMiddle, 95, 50, 3, true};
    WorldPosition3 q = p.offsetBy(Vec3{10, 0, 2});
    EXPECT_EQ(q.level, 5);
    EXPECT_FLOAT_EQ(q.x, 5);
    EXPECT_FLOAT_EQ(q.z, 5);
    // Works in place: q's y goes from 50 to -10 and wraps to 90 one row down, while z is simply
    // added.
    addToWorldPosition(Vec3{0, -60, -1}, q);
    EXPECT_EQ(q.level, 2);
    EXPECT_FLOAT_EQ(q.y, 90);
    EXPECT_FLOAT_EQ(q.z, 4);

    Vec3 d = p.offsetTo(WorldPosition3{5, 5, 50, 10, true});
    EXPECT_FLOAT_EQ(d.x, 10);
    EXPECT_FLOAT_EQ(d.z, 7);
    // Not a neighbour: 5 levels away, grid not consulted.
    d = p.offsetTo(WorldPosition3{far, 95, 50, 3, true});
    // The two-dimensional form would count the grid columns here; this one answers with a fixed 5
    // x 100 per axis.
    EXPECT_FLOAT_EQ(d.x, -500);
    EXPECT_FLOAT_EQ(d.y, 500);
    // Level 0 has no neighbour towards -y; that missing neighbour is no
    // match for a target of -1.
    WorldPosition3 corner{0, 10, 10, 0, true};
    corner.convertToArea(-1);
    EXPECT_EQ(corner.level, -1);
    EXPECT_FLOAT_EQ(corner.x, 510);
    EXPECT_FLOAT_EQ(corner.y, -490);

    WorldPosition3 v = WorldPosition3::fromVector(Vec3{1, 2, 3});
    // A bare vector belongs to no level, but counts as valid all the same.
    EXPECT_EQ(v.level, -1);
    EXPECT_TRUE(v.valid);
    EXPECT_EQ(v.z, 3.0f);

    WorldPosition3 above = WorldPosition3::distantPointAbove(WorldPosition{kMiddle, 50, 60, true});
    EXPECT_EQ(above.level, kMiddle);
    // The point lies 10000 units back on both axes, far outside its level; being not valid keeps
    // it from being moved.
    EXPECT_EQ(above.x, -9950.0f);
    EXPECT_EQ(above.y, -9940.0f);
    EXPECT_EQ(above.z, 15000.0f);
    EXPECT_FALSE(above.valid);
    addToWorldPosition(Vec3{}, above);  // not valid: never normalised
    EXPECT_EQ(above.level, kMiddle);

    WorldPosition3 lifted = makeWorldPosition(WorldPosition{3, 1, 2, false});
    EXPECT_EQ(lifted.level, 3);
    EXPECT_EQ(lifted.z, 0.0f);
    // Conversion sets the flag whatever the source held, in both directions; going back to two
    // dimensions drops z.
    EXPECT_TRUE(lifted.valid);
    WorldPosition flat;
    flat.assignFrom3(WorldPosition3{6, 7, 8, 9, false});
    expectAt(flat, 6, 7, 8);
    EXPECT_TRUE(flat.valid);
}

TEST(WorldPositionStream, ByteModeLayoutAndRoundTrips) {
    BitStream s;
    WorldPosition{-1, 1.0f, -2.0f, false}.write(s);
    // The level as four bytes, then x and y as little-endian floats: 12 bytes in all. The valid
    // flag is not written.
    const std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0};
    EXPECT_EQ(s.bytes(), expected);

    for (bool bitPacked : {false, true}) {
        BitStream out;
        out.setBitPacked(bitPacked);
        const WorldPosition positions[] = {{7, 12.0f, 640.25f, true}, {-1, 0, 0, false}, {123456, -3.5f, 1e9f, true}};
        for (const WorldPosition& p : positions) p.write(out);
        std::string name = "Gate";
        writeOptionalString(&name, out);
        // A null string is written as an empty one, so the reader still finds one string for each
        // write.
        writeOptionalString(nullptr, out);

        BitStream in = reopen(out);
        for (const WorldPosition& p : positions) {
            WorldPosition r;
            r.read(in);
            EXPECT_EQ(r.level, p.level);
            EXPECT_EQ(r.x, p.x);
            EXPECT_EQ(r.y, p.y);
            EXPECT_TRUE(r.valid);  // reading always sets it
        }
        EXPECT_EQ(in.readString(), "Gate");
        EXPECT_EQ(in.readString(), "");
        // Reading in the same order as writing must end without the failure flag in both packing
        // modes.
        EXPECT_FALSE(in.hasFailed());
    }
}

TEST(WorldPositionStream, ShortAndDamagedInputFails) {
    BitStream s;
    s.writeInt(32, 4);
    s.writeFloat(10.0f);  // y is missing
    BitStream in = reopen(s);
    WorldPosition r;
    r.read(in);
    EXPECT_TRUE(in.hasFailed());

    // Level and x are sound here, but one coordinate that is not finite fails the stream and
    // leaves the position at its defaults, so no half-read position gets through.
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        BitStream d;
        d.setBitPacked(true);
        d.writeInt(32, 4);
        d.writeFloat(10.0f);
        d.writeFloat(bad);
        BitStream din = reopen(d);
        WorldPosition p;
        p.read(din);
        EXPECT_TRUE(din.hasFailed());
        EXPECT_EQ(p.level, -1);
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_FALSE(p.valid);
    }
}

TEST(WorldPositionStream, EntryNames) {
    DatabaseEntry entry("IronSword");
    SimpleData withEntry;
    withEntry.setEntry(&entry);
    SimpleData withoutEntry;
    BitStream out;
    writeEntryName(&withEntry, out);
    writeEntryName(&withoutEntry, out);
    // Null data and data without an entry both write an empty name, which keeps the following
    // reads in step.
    writeEntryName(nullptr, out);
    BitStream in = reopen(out);
    EXPECT_EQ(in.readString(), "IronSword");
    EXPECT_EQ(in.readString(), "");
    EXPECT_EQ(in.readString(), "");
    EXPECT_FALSE(in.hasFailed());
}

TEST(Vec2Text, ParsesTwoNumbersOfOneLine) {
    // A word that is no number counts as 0 but still uses up its place, so "abc 4" puts 4 in y. A
    // missing number is 0 too, and a third one is ignored.
    struct Case {
        const char* text;
        float x, y;
    } cases[] = {
        {"3.5", 3.5f, 0},  {"0.5 0.25", 0.5f, 0.25f}, {"  -12\t7e1 99", -12, 70},
        {"", 0, 0},        {"abc 4", 0, 4},           {"1\n2", 1, 0},  // the second number must be on the same line
        {"nan inf", 0, 0}, {"1e60 -1e60", 0, 0},                       // too large for a float
        {"\"2\" 3", 2, 3},
    };
    for (const Case& c : cases) {
        Vec2 v = parseVec2(c.text);
        EXPECT_EQ(v.x, c.x) << c.text;
        EXPECT_EQ(v.y, c.y) << c.text;
    }
    // On an existing parser: one pair per line, the cursor left after it.
    std::string text = "1 2\n3 4";
    TextParser parser(text.data(), text.size());
    Vec2 first = readVec2(parser);
    EXPECT_EQ(first.x, 1.0f);
    EXPECT_EQ(first.y, 2.0f);
    float next = 0;
    // The cursor stands at the line break, so this read must be allowed to cross lines. It takes
    // the 3, leaving just one number for the next pair.
    ASSERT_TRUE(parser.readFloat(true, next));
    EXPECT_EQ(next, 3.0f);
    Vec2 rest = readVec2(parser);
    EXPECT_EQ(rest.x, 4.0f);
    EXPECT_EQ(rest.y, 0.0f);
}
