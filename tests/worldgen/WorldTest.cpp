/*
 * Checks how a world is built from an adventure entry: the size choice, sections and areas laid
 * out on a grid, links between levels, stairs to deeper levels, monster levels, secret levels and
 * spawn lists. Many tests build a whole adventure through the fixture and then read the resulting
 * levels; the linking and hole tests instead set up a small grid by hand and call the single
 * steps. The fixture works on the global world, whose seed and size entry outlive a reset, so its
 * build helper sets both before each build. Random results are checked over a range of seeds, or
 * by frequency with a tolerance. The last two tests write a small database of their own, for cases
 * the shared one does not cover.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "engine/console/UserVarSystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/WorldGrid.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "gamedata/NameTables.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldSection.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// Worlds of the fixture base (worlds.gdb): levels of 4 x 4 blocks.
class WorldTest : public ::testing::Test {
protected:
    // Declared before the reference below because members initialise in declaration order: the
    // environment must exist by the time gWorld is dereferenced.
    WorldgenEnvironment env{worldgenFixtureBase()};
    World& world = *gWorld;

    // Takes the size right after the adventure, so that tests can leave out the rest; World::build
    // wants difficulty and offset before the size. A seed of 0 is not kept: the world then draws
    // one of its own.
    bool build(const char* adventure, const char* size = "One", int32_t seed = 1, int32_t difficulty = 0,
               int32_t offset = 0, int32_t mask = 0) {
        world.seed = seed;
        // A size entry left in the world would win over the size name, and it survives a reset.
        // Clearing it lets the name passed here decide.
        world.worldSizeEntry = kNoDatabaseIndex;
        return world.build(adventure, difficulty, offset, size, mask);
    }
    // The levels whose area was read from the entry, in index order.
    std::vector<Level*> levelsOf(const char* entryName) const {
        // The pointers belong to the world and go with its next reset or build, so a test must ask
        // again after building. Index order matters to callers: for a wide area the first element
        // is its leftmost column, for a stack of levels the one nearest the surface.
        std::vector<Level*> found;
        for (int32_t i = 0; i < world.levelCount; ++i) {
            Level* level = world.getLevel(i);
            if (level->area && level->area->entry && level->area->entry->name == entryName) found.push_back(level);
        }
        return found;
    }
    // Dereferences the result at once, so the name must be an entry of the loaded base. Names that
    // are meant to be unknown are passed to the world directly instead.
    static DatabaseIndex entryIndex(const char* name) { return gDatabase->findEntry(name)->index; }
    static MonsterTypeDefinition* type(const char* name) { return gGameData->findMonsterType(name); }
    // No two grid levels share a cell, and every one lies inside the grid.
    void expectCellsSound(int32_t width, int32_t height) const {
        // The set holds the cells taken so far; insert reports false for a cell already in it,
        // which is how two levels on one cell show up.
        std::set<std::pair<int32_t, int32_t>> cells;
        for (int32_t i = 0; i < world.levelCount; ++i) {
            const Level& level = *world.getLevel(i);
            // Levels off the grid have column -1. Levels below ground can carry the cell of the
            // level above them, as the stairs under a start area do, and would count as duplicates
            // here, so depth decides as well.
            if (level.gridColumn < 0 || level.depth > 0) continue;
            EXPECT_LT(level.gridColumn, width);
            EXPECT_GE(level.gridRow, 0);
            EXPECT_LT(level.gridRow, height);
            EXPECT_TRUE(cells.insert({level.gridColumn, level.gridRow}).second) << "level " << i;
        }
    }
};

WorldPosition at(int32_t level, float x, float y) { return WorldPosition{level, x, y, true}; }

// Compares level and coordinates, and asks for valid on the checked position itself; the flag in
// the expected value is not read.
void expectPosition(const WorldPosition& position, const WorldPosition& expected) {
    EXPECT_EQ(position.level, expected.level);
    EXPECT_EQ(position.x, expected.x);
    EXPECT_EQ(position.y, expected.y);
    EXPECT_TRUE(position.valid);
}
}  // namespace

// ---------------------------------------------------------------------------
// The world object

TEST_F(WorldTest, BuildReadsTheAdventureAndAnswersForTheGrid) {
    ASSERT_TRUE(build("AdvPlain", "One", 1, WorldDifficultyLevel::Elite));
    EXPECT_EQ(gWorldGrid, &world);
    EXPECT_EQ(world.name, "AdvPlain");
    EXPECT_EQ(gUserVarSystem->textByName("WorldName"), "AdvPlain");
    // NoSuchSize names no entry and adds nothing; DepthMult 0 reads as 1.
    ASSERT_EQ(world.worldSizes.size(), 6u);
    EXPECT_EQ(world.worldSizes[5].name, "Deep");
    EXPECT_EQ(world.worldSizes[5].depthMult, 1.0f);
    EXPECT_EQ(world.getWorldSizeIndex(), entryIndex("SizeOne"));
    EXPECT_EQ(world.sectionGrid, nullptr);
    EXPECT_EQ(world.textFile, "Text/plain.txt");
    EXPECT_EQ(world.beginningQuests, (std::vector<std::string>{"QuestOne", "QuestTwo"}));
    EXPECT_EQ(world.playerLives, 3);
    EXPECT_EQ(world.greatTimeInSeconds, 100);
    EXPECT_EQ(world.goodTimeScoreMult, 1.5f);
    EXPECT_EQ(world.musicName, "Music/plain.ogg");
    EXPECT_EQ(world.numSecrets, 0);

    // Town up to the end in the middle column; the pool area stays unused.
    ASSERT_EQ(world.levelCount, 2);
    // Starting at 7, a value none of the answers has, makes it visible which of the three outputs
    // a call really writes.
    int32_t column = 7, row = 7, depth = 7;
    EXPECT_TRUE(gWorldGrid->getLevelLocation(1, column, row, depth));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(depth, 0);
    // Back to 7 for the failing calls: for a level index outside the world the column and row are
    // set to 0, while the depth keeps what the caller had in it.
    depth = 7;
    for (int32_t outside : {-1, 2, 99}) {
        EXPECT_FALSE(gWorldGrid->getLevelLocation(outside, column, row, depth));
        EXPECT_EQ(column, 0);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(depth, 7);
    }
    // Directions run from 0 to 7, with 1 towards the next row and 5 back. Level 1 lies one row
    // after level 0, so each finds the other; direction 3 has no level, 8 is no direction and
    // level 2 does not exist, and these three give -1.
    EXPECT_EQ(gWorldGrid->getNeighbourLevel(0, 1), 1);
    EXPECT_EQ(gWorldGrid->getNeighbourLevel(1, 5), 0);
    EXPECT_EQ(gWorldGrid->getNeighbourLevel(0, 3), -1);
    EXPECT_EQ(gWorldGrid->getNeighbourLevel(0, 8), -1);
    EXPECT_EQ(gWorldGrid->getNeighbourLevel(2, 1), -1);
    EXPECT_EQ(gWorldGrid->getLevelCount(), 2);
    EXPECT_EQ(gWorldGrid->getDifficulty(), WorldDifficultyLevel::Elite);
    // Without a name the area's own start is returned, with a name the start of that name. An
    // unknown name or a level outside the world gives a zero x instead of an error.
    const Vec2 start = gWorldGrid->getAreaStartPosition(0, "");
    EXPECT_EQ(start.x, 100.0f);
    EXPECT_EQ(start.y, 200.0f);
    EXPECT_EQ(gWorldGrid->getAreaStartPosition(0, "Gate").x, 300.0f);
    EXPECT_EQ(gWorldGrid->getAreaStartPosition(0, "Nowhere").x, 0.0f);
    EXPECT_EQ(gWorldGrid->getAreaStartPosition(5, "").x, 0.0f);
    EXPECT_FALSE(world.sections[0]->areas[0]->used);

    // The town's layout; a missing key gives (0, 0), an unknown direction the
    // table's default.
    ASSERT_EQ(world.townGatePositions.size(), 2u);
    expectPosition(world.townGatePositions[1], at(0, 30.0f, 40.0f));
    expectPosition(world.playerGatePosition, at(0, 50.0f, 60.0f));
    expectPosition(world.playerStashPosition, at(0, 0.0f, 0.0f));
    expectPosition(world.townCenterPosition, at(0, 512.0f, 512.0f));
    ASSERT_EQ(world.npcPositions.size(), 2u);
    expectPosition(world.npcPositions[1], at(0, 3.0f, 4.0f));
    EXPECT_EQ(world.npcDirections, (std::vector<int32_t>{Direction::West, gDirectionTable.defaultIndex}));
    EXPECT_FALSE(world.faceNpcsTowardsTownCenter);
}

TEST_F(WorldTest, ResetKeepsTheSeedsTheAdventureAndTheTown) {
    ASSERT_TRUE(build("AdvPlain", "One", 42));
    world.applySecretSeed(9);
    const DatabaseIndex size = world.worldSizeEntry;
    // Renames a generator so that the reset has something to undo: the table must come back as
    // Normal, Cave, Dungeon, with the first as default.
    gRandomGeneratorTable.setName(1, "Tunnel");
    world.reset();
    EXPECT_FALSE(world.built);
    EXPECT_EQ(world.levelCount, 0);
    EXPECT_TRUE(world.levels.empty());
    EXPECT_TRUE(world.sections.empty());
    EXPECT_TRUE(world.secretAreas.empty());
    EXPECT_TRUE(world.worldSizes.empty());
    EXPECT_EQ(world.selectedSize, -1);
    EXPECT_EQ(world.numSecretLevels, 0);
    EXPECT_EQ(gRandomGeneratorTable.names, (std::vector<std::string>{"Normal", "Cave", "Dungeon"}));
    EXPECT_EQ(gRandomGeneratorTable.defaultIndex, 0);
    // From here on come the values that survive. A rebuild resets the world first, so what it
    // needs as input, such as seed and size entry, must not be cleared.
    EXPECT_EQ(world.seed, 42);
    EXPECT_EQ(world.secretSeed, 9);
    EXPECT_EQ(world.worldSizeEntry, size);
    EXPECT_EQ(world.name, "AdvPlain");
    EXPECT_EQ(world.textFile, "Text/plain.txt");
    EXPECT_EQ(world.beginningQuests.size(), 2u);
    EXPECT_EQ(world.townGatePositions.size(), 2u);
    expectPosition(world.townCenterPosition, at(0, 512.0f, 512.0f));
    EXPECT_EQ(world.getLevel(0), nullptr);
}

TEST_F(WorldTest, CallbacksRunInOrderAndNeverWhileTheWorldGoes) {
    // A second world besides the global one, so that the test can destroy it while its callbacks
    // are still registered.
    auto other = std::make_unique<World>();
    for (const WorldPosition* position : {&other->townCenterPosition, &other->playerGatePosition})
        EXPECT_EQ(position->level, -1);
    other->seed = 3;
    ASSERT_TRUE(other->build("AdvPlain", 0, 0, "One", 0));
    std::vector<std::string> heard;
    other->callbacks.levelReadyCallbacks.push_back([&](int32_t l) { heard.push_back("ready " + std::to_string(l)); });
    other->callbacks.levelReadyCallbacks.push_back([&](int32_t l) { heard.push_back("ready2 " + std::to_string(l)); });
    other->callbacks.levelShownCallbacks.push_back([&](int32_t l) { heard.push_back("shown " + std::to_string(l)); });
    other->callbacks.levelHiddenCallbacks.push_back([&](int32_t l) { heard.push_back("hidden " + std::to_string(l)); });
    other->callbacks.levelUnloadedCallbacks.push_back(
        [&](int32_t l) { heard.push_back("unloaded " + std::to_string(l)); });
    Level& level = *other->getLevel(1);
    EXPECT_EQ(level.world, other.get());
    // Generating runs both ready callbacks in the order they were added, then the shown one.
    // Releasing the layout reports in the reverse sense: hidden first, then unloaded.
    generateLevel(level);
    level.releaseLayout(-1);
    EXPECT_EQ(heard, (std::vector<std::string>{"ready 1", "ready2 1", "shown 1", "hidden 1", "unloaded 1"}));
    // The flags choose which lists run. Together the two calls add three entries to the five
    // already heard, not the five that a full ready and unload would add, and the last one is
    // "hidden 0".
    other->runLevelReadyCallbacks(0, false);
    other->runLevelUnloadedCallbacks(0, true);
    EXPECT_EQ(heard.size(), 8u);
    EXPECT_EQ(heard[7], "hidden 0");

    // A held level that goes with a rebuild tells of it; one that goes with
    // the world does not.
    heard.clear();
    generateLevel(*other->getLevel(0));
    // Drops what the generation itself reported, so that the list below holds nothing but the
    // rebuild's messages. Level 1 was released earlier and therefore stays silent; level 0 still
    // holds its layout.
    heard.clear();
    other->seed = 3;
    ASSERT_TRUE(other->build("AdvPlain", 0, 0, "One", 0));
    EXPECT_EQ(heard, (std::vector<std::string>{"hidden 0", "unloaded 0"}));
    generateLevel(*other->getLevel(1));
    heard.clear();
    // This is the reset of the unique_ptr, which destroys the world, not World::reset. Level 1 is
    // held at this point, and even so nothing may be called: listeners could otherwise reach into
    // a world that is half gone.
    other.reset();
    EXPECT_TRUE(heard.empty());
}

// ---------------------------------------------------------------------------
// Links

TEST(WorldLinks, DirectionsAndTheirComposition) {
    // A step from one cell to another and the direction expected for it. Numbers go round the
    // eight neighbours from (-1, +1) as 0, over (0, +1) as 1 and (+1, 0) as 3, to (-1, 0) as 7.
    // The same cell and cells two steps away give 9.
    struct Step {
        int32_t column, row, direction;
    };
    const Step steps[] = {{-1, 1, 0},  {0, 1, 1},  {1, 1, 2}, {1, 0, 3}, {1, -1, 4}, {0, -1, 5},
                          {-1, -1, 6}, {-1, 0, 7}, {0, 0, 9}, {2, 0, 9}, {0, -2, 9}};
    Level from, to;
    // Cell (4, 4) leaves room around it: the widest step, -2, still ends at 2, so no target gets a
    // negative coordinate, which would mean a level off the grid.
    from.gridColumn = 4;
    from.gridRow = 4;
    for (const Step& step : steps) {
        to.gridColumn = 4 + step.column;
        to.gridRow = 4 + step.row;
        EXPECT_EQ(World::directionBetween(&from, &to), step.direction) << step.column << " " << step.row;
    }
    EXPECT_EQ(World::directionBetween(&from, nullptr), World::kNotAdjacent);
    // "i then j": composeDirections(j, i).
    struct Composed {
        int32_t first, then, direction;
    };
    // Composing adds the two steps. 1 then 3 is (0, 1) plus (1, 0), so (1, 1), direction 2; 2 then
    // 5 is (1, 1) plus (0, -1), so (1, 0), direction 3. Opposites cancel to the same cell and 1
    // then 1 ends two rows away, so both give 9, as do 8 and -1, which are no directions.
    const Composed composed[] = {{1, 3, 2}, {1, 7, 0}, {3, 5, 4}, {3, 7, 9}, {1, 5, 9}, {0, 4, 9},
                                 {5, 7, 6}, {7, 5, 6}, {1, 1, 9}, {2, 5, 3}, {8, 1, 9}, {1, -1, 9}};
    for (const Composed& c : composed)
        EXPECT_EQ(World::composeDirections(c.then, c.first), c.direction) << c.first << " then " << c.then;
    // Only straight directions have a side: 1 has side 0, 3 has side 2, 5 has side 3 and 7 has
    // side 1. Diagonals give 5, the value for no side. Opposite sides add up to 3, and the
    // opposite of no side is again no side.
    const int32_t sides[8] = {5, 0, 5, 2, 5, 3, 5, 1};
    for (int32_t d = 0; d < 8; ++d) {
        EXPECT_EQ(World::oppositeDirection(d), (d + 4) % 8);
        EXPECT_EQ(World::sideOfDirection(d), sides[d]);
    }
    EXPECT_EQ(World::oppositeSide(0), 3);
    EXPECT_EQ(World::oppositeSide(1), 2);
    EXPECT_EQ(World::oppositeSide(5), World::kNoSide);
}

TEST_F(WorldTest, LinkingCases) {
    // A grid of our own: sections one and two, each with an end area and a
    // plain one.
    world.worldSizes.push_back(WorldSize{"Test", 2, 1.0f, 5, 3, 1.0f, kNoDatabaseIndex});
    world.selectedSize = 0;
    // The grid takes its size from the selected world size, so the size must be pushed and
    // selected first. Here it has 5 columns and 3 rows, which makes (4, 2) its last cell.
    world.createSectionGrid();
    WorldSection one(&world), two(&world);
    std::unique_ptr<AreaDefinition> plainOne = env.area("TestField"), endOne = env.area("TestEnd");
    std::unique_ptr<AreaDefinition> plainTwo = env.area("TestMeadow"), endTwo = env.area("TestTown");
    plainOne->section = endOne->section = &one;
    plainTwo->section = endTwo->section = &two;
    endOne->sectionEnd = endTwo->sectionEnd = true;
    // Levels get their index in the order of these calls, so the first one placed is level 0. The
    // passage case at the end of this test depends on that.
    auto place = [&](AreaDefinition* area, int32_t column, int32_t row) {
        return world.placeInGrid(column, row, world.createLevel(area, area->section, column, row, 0), false);
    };
    // Row 0 holds town, next and plain in columns 0 to 2, row 1 holds farEnd and meadow in columns
    // 1 and 2, and away stands alone at (4, 2). Town and next share one area, so their common side
    // is inside it.
    Level* town = place(endOne.get(), 0, 0);
    Level* next = place(endOne.get(), 1, 0);
    Level* plain = place(plainOne.get(), 2, 0);
    Level* meadow = place(plainTwo.get(), 2, 1);
    Level* farEnd = place(endTwo.get(), 1, 1);
    Level* away = place(plainTwo.get(), 4, 2);

    // Same area: open, whatever was asked, and no pair.
    world.linkLevels(town, next, EdgePassage);
    EXPECT_EQ(town->neighbours[3], next->index);
    EXPECT_EQ(next->neighbours[7], town->index);
    EXPECT_EQ(town->sideStates[2], EdgeOpen);
    EXPECT_EQ(next->sideStates[1], EdgeOpen);
    EXPECT_TRUE(world.linkPairs.empty());
    // Pending both ways, one pair however often and in either order.
    world.linkLevels(next, plain, EdgePending);
    world.linkLevels(plain, next, EdgePending);
    world.linkLevels(next, plain, EdgePending);
    EXPECT_EQ(next->sideStates[2], EdgePending);
    EXPECT_EQ(plain->sideStates[1], EdgePending);
    ASSERT_EQ(world.linkPairs.size(), 1u);
    EXPECT_EQ(world.linkPairs[0].first, next);
    // Closed; open when asked.
    world.linkLevels(plain, meadow, EdgeClosed);
    EXPECT_EQ(plain->sideStates[0], EdgeClosed);
    EXPECT_EQ(meadow->sideStates[3], EdgeClosed);
    world.linkLevels(plain, meadow, EdgeOpen);
    EXPECT_EQ(meadow->sideStates[3], EdgeOpen);
    // A diagonal: neighbours, no side.
    world.linkLevels(next, meadow, EdgePassage);
    EXPECT_EQ(next->neighbours[2], meadow->index);
    EXPECT_EQ(meadow->neighbours[6], next->index);
    // Still the state the side started with: the cell it faces, (1, 1), has not been linked to
    // next, and the diagonal link must not touch it.
    EXPECT_EQ(next->sideStates[0], EdgeClosed);
    // Not adjacent, or missing: nothing.
    const uint32_t state = gRandomSystem->state(RandomWorld);
    world.linkLevels(town, away, EdgePassage);
    world.linkLevels(town, nullptr, EdgePassage);
    for (int32_t neighbour : away->neighbours) EXPECT_EQ(neighbour, -1);
    EXPECT_EQ(gRandomSystem->state(RandomWorld), state);
    // A passage from the town (level 0) sits at 3; any other within the
    // level's inner block rows, on both levels.
    Level* above = place(endTwo.get(), 0, 1);
    world.linkLevels(town, above, EdgePassage);
    EXPECT_EQ(town->sideStates[0], EdgePassage);
    EXPECT_EQ(above->sideStates[3], EdgePassage);
    EXPECT_EQ(town->bottleneckPositions[0], 3);
    EXPECT_EQ(above->bottleneckPositions[3], 3);
    // A passage also connects the two areas, and in both directions, whichever level was passed
    // first.
    EXPECT_TRUE(endOne->isConnectedTo(endTwo.get()));
    EXPECT_TRUE(endTwo->isConnectedTo(endOne.get()));
    // Meadow and farEnd lie side by side in row 1, so the passage uses side 1 of the one and side
    // 2 of the other. Levels are 4 blocks high, which leaves 1 and 2 as inner positions. Both
    // levels must hold the same number, or the openings would not meet.
    for (uint32_t seed = 1; seed < 30; ++seed) {
        gRandomSystem->seed(RandomWorld, seed);
        world.linkLevels(meadow, farEnd, EdgePassage);
        EXPECT_EQ(meadow->bottleneckPositions[1], farEnd->bottleneckPositions[2]);
        EXPECT_GE(meadow->bottleneckPositions[1], 1);
        EXPECT_LE(meadow->bottleneckPositions[1], 2);
    }
}

TEST_F(WorldTest, AreasJoinOnceAndSectionsOnlyAtTheirEnds) {
    world.worldSizes.push_back(WorldSize{"Test", 2, 1.0f, 5, 3, 1.0f, kNoDatabaseIndex});
    world.selectedSize = 0;
    world.createSectionGrid();
    WorldSection one(&world), two(&world);
    std::unique_ptr<AreaDefinition> a = env.area("TestField"), b = env.area("TestMeadow");
    std::unique_ptr<AreaDefinition> c = env.area("TestEnd"), d = env.area("TestTown");
    a->section = c->section = &one;
    b->section = d->section = &two;
    c->sectionEnd = d->sectionEnd = true;
    auto place = [&](AreaDefinition* area, int32_t column, int32_t row) {
        return world.placeInGrid(column, row, world.createLevel(area, area->section, column, row, 0), false);
    };
    // Row 0: A A C; row 1: B B D. A meets B twice, C meets D once, A meets D
    // at a corner only.
    Level* a0 = place(a.get(), 0, 0);
    Level* a1 = place(a.get(), 1, 0);
    Level* c0 = place(c.get(), 2, 0);
    Level* b0 = place(b.get(), 0, 1);
    Level* b1 = place(b.get(), 1, 1);
    Level* d0 = place(d.get(), 2, 1);
    // Linking comes first and records the undecided pairs; only then can the next step turn them
    // into passages or closed sides. Inside an area, as between a0 and a1, the side is open right
    // away.
    world.linkGridLevels();
    EXPECT_EQ(a1->sideStates[1], EdgeOpen);
    // The corner contact between a1 and d0 makes them neighbours in direction 2 but gives them no
    // common side, so it cannot become a passage.
    EXPECT_EQ(a1->neighbours[2], d0->index);
    world.resolveAreaConnections();
    // Different sections, neither an end: still pending.
    EXPECT_EQ(a0->sideStates[0], EdgePending);
    EXPECT_EQ(b1->sideStates[3], EdgePending);
    // One section: joined.
    EXPECT_EQ(a1->sideStates[2], EdgePassage);
    // Both ends: their one shared side is the passage.
    EXPECT_EQ(c0->sideStates[0], EdgePassage);
    EXPECT_EQ(d0->sideStates[3], EdgePassage);
    EXPECT_EQ(b0->sideStates[3], EdgePending);

    // Within one section, two shared sides give one passage and one closed.
    world.reset();
    world.worldSizes.push_back(WorldSize{"Test", 2, 1.0f, 5, 3, 1.0f, kNoDatabaseIndex});
    world.selectedSize = 0;
    world.createSectionGrid();
    std::unique_ptr<AreaDefinition> e = env.area("TestField"), f = env.area("TestMeadow");
    e->section = f->section = &one;
    Level* e0 = place(e.get(), 0, 0);
    Level* e1 = place(e.get(), 1, 0);
    Level* f0 = place(f.get(), 0, 1);
    Level* f1 = place(f.get(), 1, 1);
    world.linkGridLevels();
    world.resolveAreaConnections();
    // Which of the two shared sides becomes the passage is left open, so the test counts: exactly
    // one of e0 and e1 has it, each partner below shows the same state, and the remaining side is
    // closed.
    const int32_t passages = (e0->sideStates[0] == EdgePassage) + (e1->sideStates[0] == EdgePassage);
    EXPECT_EQ(passages, 1);
    EXPECT_EQ(f0->sideStates[3], e0->sideStates[0]);
    EXPECT_EQ(f1->sideStates[3], e1->sideStates[0]);
    EXPECT_TRUE(e0->sideStates[0] == EdgeClosed || e1->sideStates[0] == EdgeClosed);
}

// ---------------------------------------------------------------------------
// Sections

TEST_F(WorldTest, SectionPoolsAndMapRequirements) {
    // Only the lowest bit of the mask matters to this pool: 1 and 3 load a third area, while 0 and
    // 2 load two.
    for (int32_t mask : {0, 1, 2, 3}) {
        WorldSection section(&world);
        section.load(mask, gDatabase->findEntry("SectionPool"));
        const bool expansion = (mask & 1) != 0;
        ASSERT_EQ(section.areas.size(), expansion ? 3u : 2u);
        EXPECT_EQ(section.areasLeft, int32_t(section.areas.size()));
        for (const auto& area : section.areas) EXPECT_EQ(area->section, &section);
        // Weight 0 is never picked; a pool of weight 0 gives none.
        for (int32_t pick = 0; pick < int32_t(section.areas.size()) - 1; ++pick) {
            AreaDefinition* picked = section.pickArea(false);
            ASSERT_NE(picked, nullptr);
            EXPECT_NE(picked->entry->name, "TestNever");
            EXPECT_TRUE(picked->used);
        }
        EXPECT_EQ(section.pickArea(false), nullptr);
        EXPECT_EQ(section.pickArea(true), nullptr);
        // The area without weight still counts as left, so this number does not say that another
        // pick will succeed. Callers must check for null.
        EXPECT_EQ(section.areasLeft, 1);
    }
    WorldSection plain(&world);
    plain.load(0, gDatabase->findEntry("SectionPlain"));
    // Loading marks both the start and the end area as ends of the section. Only there may a
    // passage lead into another section, so without the marks neighbouring sections would stay
    // apart.
    EXPECT_TRUE(plain.startArea->sectionEnd);
    EXPECT_TRUE(plain.endArea->sectionEnd);
    EXPECT_EQ(plain.createArea(""), nullptr);
    EXPECT_EQ(plain.createArea("NoSuchArea"), nullptr);
}

TEST_F(WorldTest, MainPathCases) {
    // Start and end fill the section's depth: the pool stays out.
    ASSERT_TRUE(build("AdvPlain"));
    EXPECT_FALSE(world.sections[0]->areas[0]->used);
    EXPECT_EQ(world.sections[0]->levelCount, 2);
    EXPECT_EQ(world.sections[0]->lastRow, 1);

    // A pool area taller than the rows left is cut to them.
    ASSERT_TRUE(build("AdvTall", "Three"));
    const std::vector<Level*> tall = levelsOf("TestTall");
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_EQ(tall[0]->gridRow, 1);
    EXPECT_TRUE(tall[0]->area->onMainPath);
    EXPECT_EQ(levelsOf("TestEnd")[0]->gridRow, 2);

    // The first start block always covers the middle column.
    std::set<int32_t> firstColumns;
    for (int32_t seed = 1; seed <= 30; ++seed) {
        ASSERT_TRUE(build("AdvWideStart", "Wide", seed));
        const std::vector<Level*> start = levelsOf("TestWide");
        ASSERT_EQ(start.size(), 3u);
        EXPECT_LE(start[0]->gridColumn, 2);
        EXPECT_GE(start[2]->gridColumn, 2);
        firstColumns.insert(start[0]->gridColumn);
        expectCellsSound(5, 3);
    }
    EXPECT_EQ(firstColumns.size(), 3u);

    // Two sections stack their rows, joined at their ends; what the grid has
    // no rows for is cut.
    ASSERT_TRUE(build("AdvTwoSections", "Three"));
    ASSERT_EQ(world.sections.size(), 2u);
    // The first section takes rows 0 to 2, so the second begins at 3, the last row of a grid four
    // rows high. It gets its start level and nothing more, which makes 3 + 1 = 4 levels.
    EXPECT_EQ(world.sections[1]->firstRow, 3);
    EXPECT_EQ(world.sections[1]->lastRow, 3);
    EXPECT_EQ(world.sections[1]->levelCount, 1);
    EXPECT_EQ(world.levelCount, 4);
    expectCellsSound(3, 4);
    const std::vector<Level*> towns = levelsOf("TestTown");
    ASSERT_EQ(towns.size(), 2u);
    EXPECT_EQ(towns[1]->gridRow, 3);
    // The join between the sections: side 3 of the second town faces row 2 and side 0 of the first
    // section's end faces row 3, so both sides of the one passage are checked.
    EXPECT_EQ(towns[1]->sideStates[3], EdgePassage);
    EXPECT_EQ(levelsOf("TestEnd")[0]->sideStates[0], EdgePassage);
}

TEST_F(WorldTest, HolesLieBetweenTheBoundsAndThePath) {
    world.worldSizes.push_back(WorldSize{"Test", 3, 1.0f, 7, 3, 1.0f, kNoDatabaseIndex});
    world.selectedSize = 0;
    world.createSectionGrid();
    WorldSection section(&world);
    std::unique_ptr<AreaDefinition> area = env.area("TestField");
    auto place = [&](int32_t column, int32_t row, bool mainPath) {
        world.placeInGrid(column, row, world.createLevel(area.get(), &section, column, row, 0), mainPath);
    };
    // The section was not loaded and has no path of its own, so the rows to search are set by
    // hand.
    section.firstRow = 0;
    section.lastRow = 2;
    // Row 0: level, gap, path, gaps, level at the last column: no holes.
    place(0, 0, false);
    place(2, 0, true);
    place(6, 0, false);
    // Row 1: level, gap, gap, path, gap, level.
    place(0, 1, false);
    place(3, 1, true);
    place(5, 1, false);
    // Row 2: no path: every free cell between the bounds.
    place(1, 2, false);
    place(4, 2, false);
    struct Case {
        int32_t column, row;
        bool hole;
    };
    // The third value says whether the cell is a hole. In row 1 these are columns 1, 2 and 4, in
    // row 2 columns 2 and 3, which gives the count of 5 below. Occupied cells, such as the path at
    // (3, 1), and cells outside the outermost levels of a row are none.
    const Case cases[] = {{1, 0, false}, {3, 0, false}, {1, 1, true},  {2, 1, true},  {4, 1, true},
                          {2, 2, true},  {3, 2, true},  {0, 2, false}, {5, 2, false}, {3, 1, false}};
    for (const Case& c : cases) EXPECT_EQ(section.isHole(c.column, c.row), c.hole) << c.column << " " << c.row;
    EXPECT_EQ(section.countHoles(), 5);
    WorldSection::Spot hole;
    // Starting at (1, 1) the hole reaches over (2, 1) and stops at the path in column 3, so it is
    // 2 wide. It cannot grow into row 2, because (1, 2) holds a level.
    ASSERT_TRUE(section.findHole(hole));
    EXPECT_EQ(hole.column, 1);
    EXPECT_EQ(hole.row, 1);
    EXPECT_EQ(hole.width, 2);
    EXPECT_EQ(hole.height, 1);
}

TEST_F(WorldTest, StairsBranchesAndTheirMonsterLevels) {
    // A branch below the pool level (DungeonChance 1), two deep; the town
    // and the end (DungeonChance 0) get none. Offset 9: the grid starts at 10.
    for (const char* size : {"Three", "Deep", "Deeper"}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(build("AdvBranching", size, 1, 0, 9));
        const std::vector<Level*> field = levelsOf("TestBranching");
        const std::vector<Level*> below = levelsOf("TestDungeon");
        ASSERT_EQ(field.size(), 1u);
        ASSERT_EQ(below.size(), std::string(size) == "Deeper" ? 3u : 2u);
        EXPECT_EQ(field[0]->monsterLevel, 10);
        // Walks down the stack, with the level before it as the upper one; for the first level
        // that is the field on the surface. Monster levels start at the field's 10 and rise by 2
        // with each further step: 10, 12 and, for the deepest size, 14.
        for (size_t i = 0; i < below.size(); ++i) {
            const Level& level = *below[i];
            const Level& upper = i == 0 ? *field[0] : *below[i - 1];
            EXPECT_EQ(level.depth, int32_t(i) + 1);
            EXPECT_EQ(level.gridColumn, -1);
            EXPECT_TRUE(level.isSubLevel);
            EXPECT_EQ(level.parent, &upper);
            EXPECT_EQ(level.monsterLevel, 10 + 2 * int32_t(i));
            // Each stair names the other's record.
            const LevelConnection& up = level.connections[0];
            EXPECT_FALSE(up.leadsDown);
            EXPECT_EQ(up.targetLevel, upper.index);
            const LevelConnection& down = upper.connections[size_t(up.targetConnection)];
            EXPECT_TRUE(down.leadsDown);
            EXPECT_EQ(down.targetLevel, level.index);
            EXPECT_EQ(down.targetConnection, 0);
            EXPECT_EQ(down.position.level, upper.index);
        }
        EXPECT_TRUE(levelsOf("TestTown")[0]->connections.empty());
        EXPECT_TRUE(levelsOf("TestEnd")[0]->connections.empty());
    }

    // Stairs down from the start area: below its own cell.
    ASSERT_TRUE(build("AdvStairs"));
    const std::vector<Level*> stack = levelsOf("TestDungeon");
    ASSERT_EQ(stack.size(), 2u);
    // Unlike the branch above, whose levels have column -1, these keep the cell of the start area,
    // so only their depth tells them from the level on the surface.
    EXPECT_EQ(stack[1]->gridColumn, 1);
    EXPECT_EQ(stack[1]->gridRow, 0);
    EXPECT_EQ(stack[1]->depth, 2);
    EXPECT_EQ(stack[0]->monsterLevel, 1);
    EXPECT_EQ(stack[1]->monsterLevel, 3);
}

// Two areas that each lead down to the other would add levels without end. The build still
// succeeds: it stops at World::kMaxLevels at the latest and logs the matter once, not for each
// level.
TEST_F(WorldTest, AreasThatNameEachOtherBelowStop) {
    ASSERT_TRUE(build("AdvLoop"));
    EXPECT_GT(world.levelCount, 50);
    EXPECT_LE(world.levelCount, World::kMaxLevels);
    EXPECT_EQ(countOccurrences(env.log(), "never end"), 1);
}

// ---------------------------------------------------------------------------
// Monster levels

TEST_F(WorldTest, MonsterLevelsFollowTheDifficultyAndTheRows) {
    struct Case {
        const char* size;
        int32_t difficulty, offset;
        int32_t town, end, startOffset;
    };
    // The level is the difficulty's start, plus the offset, plus 3 for the second row. Difficulty
    // 0 begins at 1: offset 50 is cut to 9, so the town gets 10 and the end 13. Difficulty 1
    // begins at 9; with offset 5 the town would reach 14 and the end 17, and both are held at 12.
    // Difficulty 3 begins at 20 and takes the whole offset: 20 + 50 = 70.
    const Case cases[] = {
        {"One", 0, 0, 1, 4, 0},      // the rows add 6 / 2 each
        {"One", 0, 50, 10, 13, 9},   // the offset stops at Champion's start
        {"One", 2, 50, 24, 27, 9},   //
        {"One", 3, 50, 70, 73, 50},  // Legendary takes all of it
        {"One", 1, 0, 9, 12, 0},     // Champion ends at 12
        {"One", 1, 5, 12, 12, 5},    //
        {"Flat", 0, 0, 1, 1, 0},     // no rows to climb: nothing added
        {"One", 3, 150, 170, 173, 150}, {"One", 0, -50, -49, -46, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + std::to_string(c.difficulty) + " " + std::to_string(c.offset));
        ASSERT_TRUE(build("AdvClimb", c.size, 1, c.difficulty, c.offset));
        EXPECT_EQ(world.startLevelOffset, c.startOffset);
        EXPECT_EQ(levelsOf("TestTown")[0]->monsterLevel, c.town);
        EXPECT_EQ(levelsOf("TestEnd")[0]->monsterLevel, c.end);
        // The bounds start at 0 and 100.
        EXPECT_EQ(world.maxMonsterLevel, std::max(c.end, 0));
        EXPECT_EQ(world.minMonsterLevel, std::min(c.town, 100));
    }
    // Reported each time the adventure's sizes are read.
    EXPECT_EQ(countOccurrences(env.log(), "World size SizeFlat has SectionLevelDepth 0"), int(std::size(cases)));
}

TEST_F(WorldTest, SideLevelsTakeTheLevelTheyHangBeside) {
    ASSERT_TRUE(build("AdvSided", "Three"));
    const std::vector<Level*> host = levelsOf("TestSided");
    const std::vector<Level*> side = levelsOf("TestStairs");
    const std::vector<Level*> below = levelsOf("TestDungeon");
    ASSERT_EQ(host.size(), 1u);
    ASSERT_EQ(side.size(), 1u);
    ASSERT_EQ(below.size(), 2u);
    EXPECT_EQ(side[0]->gridColumn, host[0]->gridColumn + 1);
    EXPECT_EQ(side[0]->gridRow, 1);
    EXPECT_EQ(host[0]->sideStates[2], EdgeOpen);
    EXPECT_EQ(side[0]->sideStates[1], EdgeOpen);
    EXPECT_EQ(world.sections[0]->levelCount, 4);
    // 1 + 4 / 3 for the second row; the side level's own column would give
    // it one more, and without the host none.
    EXPECT_EQ(host[0]->monsterLevel, 2);
    EXPECT_EQ(side[0]->monsterLevel, 2);
    // The side level must have its monster types chosen as well, not just copy the number from its
    // host.
    EXPECT_TRUE(side[0]->monsterTypesChosen);
    EXPECT_FALSE(side[0]->monsterTypes.empty());
    EXPECT_EQ(below[0]->monsterLevel, 2);
    EXPECT_EQ(below[1]->monsterLevel, 4);
}

TEST_F(WorldTest, ExtraStartAreaStaysInTheGrid) {
    // Both sides free: the drawn one.
    std::set<int32_t> columns;
    for (int32_t seed = 1; seed <= 20; ++seed) {
        ASSERT_TRUE(build("AdvExtraStart", "One", seed));
        const std::vector<Level*> extra = levelsOf("TestField");
        ASSERT_EQ(extra.size(), 1u);
        EXPECT_EQ(extra[0]->gridRow, 0);
        columns.insert(extra[0]->gridColumn);
        EXPECT_FALSE(extra[0]->area->onMainPath);
    }
    // The town stands in column 1 of three, which leaves columns 0 and 2 beside it; over twenty
    // seeds both must turn up.
    EXPECT_EQ(columns, (std::set<int32_t>{0, 2}));
    // The town's row reaches the grid's right edge: the left side, always.
    for (int32_t seed = 1; seed <= 20; ++seed) {
        // With two columns the middle one is 1, already the last. The right side would be column
        // 2, outside the grid, so the draw must give way to column 0.
        ASSERT_TRUE(build("AdvExtraStart", "Narrow", seed));
        const std::vector<Level*> extra = levelsOf("TestField");
        ASSERT_EQ(extra.size(), 1u);
        EXPECT_EQ(extra[0]->gridColumn, 0);
        EXPECT_EQ(extra[0]->gridRow, 0);
        expectCellsSound(2, 2);
    }
    // Two wide fits on neither side nor anywhere else: the area is used up
    // and nothing is placed.
    for (int32_t seed = 1; seed <= 10; ++seed) {
        // Beside the town in column 1 there is a single free cell on each side, too little for an
        // area two wide. The build succeeds with the town and the end alone.
        ASSERT_TRUE(build("AdvExtraStartPair", "One", seed));
        EXPECT_TRUE(levelsOf("TestPair").empty());
        EXPECT_TRUE(world.sections[0]->areas[0]->used);
        EXPECT_EQ(world.levelCount, 2);
    }
}

// ---------------------------------------------------------------------------
// Builds, the client's road, secret levels

TEST_F(WorldTest, BuildIfChangedAndSeeds) {
    ASSERT_TRUE(build("AdvPlain", "One", 5));
    const Level* first = world.getLevel(0);
    // Copied now because a rebuild replaces the level; the pointer above serves to show that an
    // unchanged call keeps the very same object.
    const int32_t firstSeed = first->seed;
    // Same adventure, size and seed, so nothing is rebuilt. The calls that follow change one value
    // each compared with the first build, the seed and then the size, and each must lead to new
    // levels.
    ASSERT_TRUE(world.buildIfChanged("AdvPlain", world.getWorldSizeIndex(), 5, 0, 0, 0));
    EXPECT_EQ(world.getLevel(0), first);
    ASSERT_TRUE(world.buildIfChanged("AdvPlain", world.getWorldSizeIndex(), 6, 0, 0, 0));
    EXPECT_EQ(world.seed, 6);
    EXPECT_NE(world.getLevel(0)->seed, firstSeed);
    ASSERT_TRUE(world.buildIfChanged("AdvPlain", entryIndex("SizeThree"), 5, 0, 0, 0));
    EXPECT_EQ(world.worldSizes[size_t(world.selectedSize)].name, "Three");
    // The same values build the same levels.
    ASSERT_TRUE(build("AdvPlain", "One", 5));
    EXPECT_EQ(world.getLevel(0)->seed, firstSeed);

    // Seed 0 draws a new one from stream 0 and keeps it.
    const uint32_t next = RandomSystem::stepValue(gRandomSystem->state(RandomGeneral));
    ASSERT_TRUE(build("AdvPlain", "One", 0));
    EXPECT_EQ(world.seed, int32_t(next));
    EXPECT_NE(world.seed, 0);
}

TEST_F(WorldTest, ClientRoadFailsClosed) {
    const DatabaseIndex one = entryIndex("SizeOne");
    struct Case {
        const char* adventure;
        DatabaseIndex size;
        int32_t difficulty;
        const char* message;
    };
    const Case cases[] = {
        {"NoSuchAdventure", one, 0, "Adventure NoSuchAdventure not found"},
        {"AdvPlain", entryIndex("SizeNotOffered"), 0, "World size entry"},
        {"AdvPlain", kNoDatabaseIndex, 0, "World size entry -1 not found in adventure AdvPlain"},
        {"AdvPlain", makeDatabaseIndex(77, 3), 0, "World size entry"},
        {"AdvPlain", one, 4, "World difficulty 4 is not a difficulty level"},
        {"AdvPlain", one, -1, "World difficulty -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Each case starts from a complete world with a secret seed applied, so that a refused
        // request has something to clear. What remains must be an empty, unbuilt world, not the
        // old one under a new request.
        ASSERT_TRUE(build("AdvPlain"));
        world.applySecretSeed(3);
        EXPECT_FALSE(world.buildIfChanged(c.adventure, c.size, 77, 0, c.difficulty, 0));
        EXPECT_FALSE(world.built);
        EXPECT_EQ(world.levelCount, 0);
        EXPECT_TRUE(world.worldSizes.empty());
        EXPECT_EQ(world.getLevel(0), nullptr);
        EXPECT_NE(env.log().find(c.message), std::string::npos) << env.log();
    }
    // Difficulty 3 is the highest one accepted, and a refusal does not block later requests: the
    // next valid one builds as usual.
    EXPECT_TRUE(world.buildIfChanged("AdvPlain", one, 77, 0, 3, 0));
    EXPECT_EQ(world.levelCount, 2);

    // The server's own build falls back to "World"; a size no record names
    // fails and leaves the world reset.
    ASSERT_TRUE(build("NoSuchAdventure"));
    EXPECT_EQ(world.name, "World");
    EXPECT_EQ(gUserVarSystem->textByName("WorldName"), "World");
    EXPECT_FALSE(build("AdvPlain", "Huge"));
    EXPECT_FALSE(world.built);
    EXPECT_EQ(world.levelCount, 0);
    EXPECT_TRUE(world.worldSizes.empty());
    EXPECT_NE(env.log().find("World size Huge not found in adventure AdvPlain"), std::string::npos);
    // A size entry given by the caller selects by the entry's Name.
    world.seed = 1;
    world.worldSizeEntry = entryIndex("SizeNotOffered");
    ASSERT_TRUE(world.build("AdvPlain", 0, 0, "", 0));
    // The entry given is not one of the adventure's sizes, yet its Name matches the one SizeOne
    // has, so that record is chosen. The buildIfChanged case above refuses the very same entry.
    EXPECT_EQ(world.getWorldSizeIndex(), one);
}

TEST_F(WorldTest, SecretLevels) {
    ASSERT_TRUE(build("AdvPlain"));
    ASSERT_EQ(world.secretAreas.size(), 1u);
    EXPECT_EQ(world.secretWeightSum, 2.0f);
    EXPECT_TRUE(world.applySecretSeed(11));
    ASSERT_EQ(world.levelCount, 4);
    // Secret levels are appended after the two built ones, so they take indexes 2 and 3. A special
    // level would follow at 4; with four levels in the world, that index means there is none, and
    // getLevel must not be expected to find it.
    EXPECT_EQ(world.firstSecretLevel, 2);
    EXPECT_EQ(world.specialSecretLevel, 4);  // no treasure area
    std::vector<int32_t> seeds;
    for (int32_t i = 2; i < 4; ++i) {
        const Level& level = *world.getLevel(i);
        EXPECT_EQ(level.area, world.secretAreas[0].get());
        EXPECT_EQ(level.gridColumn, -1);
        // Secret levels belong to no section and have no cell, so code that walks the grid or
        // reads a level's section has to allow for both.
        EXPECT_EQ(level.section, nullptr);
        EXPECT_EQ(level.monsterLevel, 1);
        EXPECT_EQ(level.index, i);
        seeds.push_back(level.seed);
    }
    EXPECT_NE(seeds[0], seeds[1]);
    // The same seed adds nothing more.
    EXPECT_FALSE(world.applySecretSeed(11));
    EXPECT_EQ(world.levelCount, 4);
    // A rebuild always gets them again, even with an unchanged seed.
    ASSERT_TRUE(build("AdvPlain"));
    EXPECT_EQ(world.levelCount, 2);
    EXPECT_TRUE(world.applySecretSeed(11));
    ASSERT_EQ(world.levelCount, 4);
    EXPECT_EQ(world.getLevel(2)->seed, seeds[0]);
    // Another seed replaces them.
    EXPECT_TRUE(world.applySecretSeed(12));
    ASSERT_EQ(world.levelCount, 4);
    EXPECT_NE(world.getLevel(2)->seed, seeds[0]);

    // No secret areas: none, and the special level is the first.
    ASSERT_TRUE(build("AdvClimb"));
    EXPECT_TRUE(world.applySecretSeed(11));
    EXPECT_EQ(world.levelCount, 2);
    EXPECT_EQ(world.firstSecretLevel, 2);
    // With nothing added, both indexes equal the level count of 2 and so point past the last
    // level.
    EXPECT_EQ(world.specialSecretLevel, 2);
}

// ---------------------------------------------------------------------------
// Monster types and spawn lists of a level

TEST_F(WorldTest, MonsterTypesOfALevel) {
    // Two candidates of weight, three wanted: both, then nothing.
    std::unique_ptr<AreaDefinition> pack = env.area("TestPack");
    std::unique_ptr<Level> level = makeLevel(pack.get(), 1);
    // The fraction is cut off, not rounded: 8.9 becomes 8. The first call also chooses the monster
    // types, and later calls change the number alone.
    level->setMonsterLevel(8.9f);
    EXPECT_EQ(level->monsterLevel, 8);
    EXPECT_TRUE(level->monsterTypesChosen);
    EXPECT_EQ(std::set<MonsterTypeDefinition*>(level->monsterTypes.begin(), level->monsterTypes.end()),
              (std::set<MonsterTypeDefinition*>{type("Prowler7"), type("Prowler8")}));
    // A chosen candidate is replaced by null in its place and the list keeps its length, so code
    // that reads the list must skip nulls.
    for (MonsterTypeDefinition* candidate : level->monsterTypeCandidates) EXPECT_EQ(candidate, nullptr);
    EXPECT_EQ(level->monsterTypeWeight, 2.0f);
    // A later level keeps the types.
    level->setMonsterLevel(20.0f);
    EXPECT_EQ(level->monsterLevel, 20);
    EXPECT_EQ(level->monsterTypes.size(), 2u);

    // The family: the child of Normal rarity joins, the rare one does not.
    std::unique_ptr<AreaDefinition> drifters = env.area("TestDrifters");
    level = makeLevel(drifters.get(), 1);
    level->setMonsterLevel(3.0f);
    EXPECT_EQ(level->monsterTypes, (std::vector<MonsterTypeDefinition*>{type("DrifterWisp"), type("DrifterShade")}));
    EXPECT_EQ(level->monsterTypeWeight, 7.0f);  // the archetype's 2, the shade's own 5
    EXPECT_TRUE(level->hasMonsterType(type("DrifterShade")));
    EXPECT_FALSE(level->hasMonsterType(type("DrifterWraith")));
    EXPECT_FALSE(level->hasMonsterType(nullptr));
    int32_t shades = 0;
    // The shade holds 5 of the total weight 7, about 0.714. Over 700 draws the standard deviation
    // is about 0.017, so the tolerance of 0.06 is some three and a half times that.
    for (int32_t i = 0; i < 700; ++i) shades += level->pickMonsterType() == type("DrifterShade");
    EXPECT_NEAR(shades / 700.0, 5.0 / 7.0, 0.06);

    // Desired archetypes weigh DesiredChanceMult times their InitChance.
    std::unique_ptr<AreaDefinition> desired = env.area("TestDesired");
    level = makeLevel(desired.get(), 1);
    level->setMonsterLevel(7.0f);
    // A copy, because each draw nulls its pick in the level's own list. The loop puts the full
    // list back before every draw; otherwise the second draw could give only the other type.
    const std::vector<MonsterTypeDefinition*> candidates = level->monsterTypeCandidates;
    ASSERT_EQ(std::set<MonsterTypeDefinition*>(candidates.begin(), candidates.end()),
              (std::set<MonsterTypeDefinition*>{type("Prowler7"), type("HunterLeader")}));
    EXPECT_TRUE(level->hasMonsterType(type("HunterYoung")));  // through its parent
    EXPECT_FALSE(level->hasMonsterType(type("Prowler1")));
    int32_t hunters = 0;
    for (int32_t i = 0; i < 1000; ++i) {
        level->monsterTypeCandidates = candidates;
        hunters += level->pickMonsterTypeCandidate() == type("HunterLeader");
    }
    // The hunter is drawn three times as often as the prowler, so 3 of 4.
    EXPECT_NEAR(hunters / 1000.0, 0.75, 0.05);
    // With nothing but nulls left, both ways of picking give null instead of an entry.
    level->monsterTypeCandidates.assign(2, nullptr);
    EXPECT_EQ(level->pickMonsterTypeCandidate(), nullptr);
    EXPECT_EQ(level->pickMonsterType(), nullptr);
}

TEST_F(WorldTest, ExtraMonsterTypesUnderKeys) {
    std::unique_ptr<AreaDefinition> drifters = env.area("TestDrifters");
    std::unique_ptr<Level> level = makeLevel(drifters.get(), 1);
    level->setMonsterLevel(3.0f);
    MonsterTypeDefinition* wisp = type("DrifterWisp");
    // The wisp (2 x 2), its shade (5 x 2) and the shade's rare child (2 x 2):
    // extra records follow the family whatever the rarity.
    level->addWeightedMonsterType(wisp, 2.0f, 7);
    ASSERT_EQ(level->extraMonsterTypes.size(), 3u);
    EXPECT_EQ(level->extraMonsterWeight, 18.0f);
    level->addWeightedMonsterType(wisp, 2.0f, 7);
    EXPECT_EQ(level->extraMonsterTypes.size(), 3u);
    level->addWeightedMonsterType(wisp, 2.0f, 8);
    EXPECT_EQ(level->extraMonsterTypes.size(), 6u);
    EXPECT_EQ(level->extraMonsterWeight, 36.0f);
    // Removing frees the records but leaves them in the list, so its size stays 6 and only the
    // weight falls.
    level->removeExtraMonsterTypes(7);
    EXPECT_EQ(level->extraMonsterWeight, 18.0f);
    // Freed records give their weight back once, whatever key is removed.
    level->removeExtraMonsterTypes(7);
    level->removeExtraMonsterTypes(0);
    EXPECT_EQ(level->extraMonsterWeight, 18.0f);
    // The three freed records are used again, which is why the size does not grow. With factor 1
    // the family weighs 2 + 5 + 2 = 9, and 18 + 9 = 27.
    level->addWeightedMonsterType(wisp, 1.0f, 9);
    EXPECT_EQ(level->extraMonsterTypes.size(), 6u);
    EXPECT_EQ(level->extraMonsterWeight, 27.0f);
    level->removeExtraMonsterTypes(9);
    level->removeExtraMonsterTypes(8);
    EXPECT_EQ(level->extraMonsterWeight, 0.0f);

    // Only types whose family lives here.
    level->addExtraMonsterType(type("Prowler7"), 1.0f, 3);
    EXPECT_EQ(level->extraMonsterWeight, 0.0f);
    // The shade brings its rare child along but not its parent: 5 + 2 = 7. The list below adds the
    // whole family of the wisp, 9 more, while the prowler and the null in it are passed over, so
    // the total is 16.
    level->addExtraMonsterType(type("DrifterShade"), 1.0f, 3);
    EXPECT_EQ(level->extraMonsterWeight, 7.0f);
    level->addExtraMonsterTypes({type("Prowler7"), nullptr, wisp}, 1.0f, 4);
    EXPECT_EQ(level->extraMonsterWeight, 16.0f);

    // Extra types alone are picked by their weights.
    std::unique_ptr<Level> bare = makeLevel(nullptr, 1);
    EXPECT_EQ(bare->pickMonsterType(), nullptr);
    bare->addWeightedMonsterType(type("DrifterWraith"), 1.0f, 1);
    EXPECT_EQ(bare->pickMonsterType(), type("DrifterWraith"));
}

TEST_F(WorldTest, DifficultyCapsMonsterLevels) {
    std::unique_ptr<Level> level = makeLevel(nullptr, 1);
    // The cap is looked up through the level's world, so the level must be tied to one before the
    // difficulty can have an effect.
    level->world = &world;
    world.difficulty = WorldDifficultyLevel::Champion;
    level->setMonsterLevelOnly(20);
    EXPECT_EQ(level->monsterLevel, 12);
    level->setMonsterLevelOnly(11);
    EXPECT_EQ(level->monsterLevel, 11);
    world.difficulty = WorldDifficultyLevel::Normal;  // its end is 0: no cap
    level->setMonsterLevelOnly(20);
    EXPECT_EQ(level->monsterLevel, 20);
    world.difficulty = 0;
    // Far outside 32 bits, or no number: the nearest limit, or 0.
    level->setMonsterLevel(3.0e9f);
    EXPECT_EQ(level->monsterLevel, std::numeric_limits<int32_t>::max());
    level->setMonsterLevel(-3.0e9f);
    EXPECT_EQ(level->monsterLevel, std::numeric_limits<int32_t>::min());
    level->setMonsterLevel(std::nanf(""));
    EXPECT_EQ(level->monsterLevel, 0);
}

TEST_F(WorldTest, SpawnListsOfALevel) {
    auto names = [](const std::vector<LevelSpawnChoice>& list) {
        std::vector<std::string> out;
        for (const LevelSpawnChoice& choice : list) out.push_back(choice.entry->name);
        return out;
    };
    std::unique_ptr<AreaDefinition> spawner = env.area("TestSpawner");
    std::unique_ptr<Level> level = makeLevel(spawner.get(), 1);
    // Set directly, which builds nothing, so buildSpawnLists has to be called after each change.
    // It replaces the old lists: after the second call ChestRich is still there just once.
    level->monsterLevel = 9;
    level->buildSpawnLists();
    EXPECT_EQ(names(level->chestSpawns), (std::vector<std::string>{"ChestRich"}));
    EXPECT_EQ(level->chestSpawnTotal, 3.0f);
    EXPECT_EQ(names(level->trapSpawns), (std::vector<std::string>{"TrapOwn", "TrapPlain"}));
    EXPECT_EQ(names(level->objectSpawns), (std::vector<std::string>{"ObjectOwn", "ObjectPlain"}));
    EXPECT_EQ(level->objectSpawnTotal, 3.0f);
    level->monsterLevel = 10;
    level->buildSpawnLists();
    EXPECT_EQ(names(level->chestSpawns), (std::vector<std::string>{"ChestRich", "ChestDeep"}));
    int32_t rich = 0;
    for (int32_t i = 0; i < 800; ++i) rich += level->pickChestSpawn()->name == "ChestRich";
    // At monster level 10 the chances are 3 for ChestRich and 1 for ChestDeep, so 3 of 4 draws
    // give the first.
    EXPECT_NEAR(rich / 800.0, 0.75, 0.06);
    EXPECT_NE(level->pickTrapSpawn(), nullptr);
    // Scaling must adjust the total along with the entry, since picks are drawn against the total:
    // 3 becomes 6 and 4 becomes 7.
    Level::scaleSpawnChance(level->chestSpawns, level->chestSpawnTotal, gDatabase->findEntry("ChestRich"), 2.0f);
    EXPECT_EQ(level->chestSpawns[0].chance, 6.0f);
    EXPECT_EQ(level->chestSpawnTotal, 7.0f);

    std::unique_ptr<AreaDefinition> plain = env.area("TestSpawnerPlain");
    level = makeLevel(plain.get(), 1);
    level->buildSpawnLists();
    EXPECT_EQ(names(level->chestSpawns), (std::vector<std::string>{"ChestPlain"}));

    std::unique_ptr<AreaDefinition> empty = env.area("TestSpawnerEmpty");
    level = makeLevel(empty.get(), 1);
    level->buildSpawnLists();
    EXPECT_EQ(names(level->chestSpawns), (std::vector<std::string>{"ChestNothing"}));
    // A list that is not empty does not promise a result. ChestNothing is listed and the pick
    // still gives null, so callers must check for it.
    EXPECT_EQ(level->pickChestSpawn(), nullptr);
    EXPECT_EQ(level->pickTrapSpawn(), nullptr);
    EXPECT_EQ(level->pickObjectSpawn(), nullptr);
}

// ---------------------------------------------------------------------------
// A base of its own: levels that are not square, and no "World" entry

namespace {
// Blocks are 4 x 4 tiles and levels 16 x 24 tiles, so a level is 16 / 4 = 4 blocks wide and 24 / 4
// = 6 high. The one adventure is Odd; since no entry is called World, the fallback for an unknown
// adventure finds nothing either.
const char* const kOddBase = R"(
GameSystem {
    Version "1.029"
    TileSize 64
    GridSize 32
    GridOffset 16
    BlockTileWidth 4
    BlockTileHeight 4
    LevelTileWidth 16
    LevelTileHeight 24
}
OddArea {
    Type Area
    RandomLevelGenerator Cave
    MinWidth 1
    MaxWidth 1
    MinHeight 1
    MaxHeight 1
}
OddSize {
    Name One
    Width 3
    Height 3
    SectionLevelDepth 2
}
OddSection {
    StartArea OddArea
    Area OddArea
    EndArea OddArea
}
Odd {
    Type Adventure
    WorldSize OddSize
    Section OddSection
}
)";

// Writes the list of database files and the one file it names, under the folder layout the
// environment expects below its root.
void writeOddBase(const std::string& root) {
    writeFileTree(root, {{"Assets/Database/database.dbl", "w.gdb 0\n"}, {"Assets/Database/w.gdb", kOddBase}});
}
}  // namespace

TEST(WorldOddBase, LevelsThatAreNotSquareAreReportedOncePerBuild) {
    // Declared before the environment so that it is destroyed after it: the folder must stay as
    // long as the database read from it is in use.
    TempFolder base("thornvale-oddworld-");
    writeOddBase(base.path);
    WorldgenEnvironment env(base.path);
    gWorld->seed = 1;
    ASSERT_TRUE(gWorld->build("Odd", 0, 0, "One", 0));
    EXPECT_EQ(countOccurrences(env.log(), "Levels are 4 blocks wide and 6 high"), 1);
    gWorld->seed = 2;
    ASSERT_TRUE(gWorld->build("Odd", 0, 0, "One", 0));
    // The log still holds the first message, so 2 means one more for the second build, although
    // each build makes several levels of that shape.
    EXPECT_EQ(countOccurrences(env.log(), "Levels are 4 blocks wide and 6 high"), 2);
}

// An unknown adventure falls back to World, and this base has neither, so the build ends the
// process with code 1 instead of returning false. That can be checked only in a child process.
TEST(WorldOddBaseDeathTest, NoAdventureAndNoWorldEndsTheServersBuild) {
    // In this style the child runs the test again from its start instead of continuing from a
    // fork, so it writes a base of its own before it reaches the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder base("thornvale-oddworld-");
    writeOddBase(base.path);
    // The environment is created inside the statement and therefore lives in the child alone. The
    // text is matched against what the child writes to its error output.
    EXPECT_EXIT(
        {
            WorldgenEnvironment env(base.path);
            gWorld->build("Missing", 0, 0, "One", 0);
        },
        ::testing::ExitedWithCode(1), "Invalid Adventure!");
}
