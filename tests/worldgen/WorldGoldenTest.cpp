/*
 * Builds worlds from a size and a seed and tests them three ways: their text dump against recorded
 * fixtures, the rules that tie neighbouring levels together, and the layouts their levels
 * generate. The first two tests share the rules in checkWorldShape, which runs after build and
 * applySecretSeed because it also looks at the secret levels. The tests work on the global gWorld,
 * so each sets up a WorldgenEnvironment first and searches its log for trouble at the end. Where
 * layouts are generated, each is released before the next level's turn.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"
#include "worldgen/WorldSection.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
constexpr int32_t kMapMask = 1;
constexpr int32_t kSecretSeed = 7;

// The size name and seed go into build; file is the fixture path that holds the expected dump.
struct GoldenCase {
    const char* size;
    int32_t seed;
    const char* file;
};
const GoldenCase kGoldenCases[] = {
    {"Standard", 1, "worldgen/world-standard-1.txt"},
    {"Standard", 2, "worldgen/world-standard-2.txt"},
    {"Small", 1, "worldgen/world-small-1.txt"},
    {"Large", 1, "worldgen/world-large-1.txt"},
};

// The direction of each side: top, left, right, bottom.
constexpr int32_t kSideDirection[4] = {1, 7, 3, 5};

// What holds for every world the sample adventure builds.
void checkWorldShape(World& world) {
    const int32_t secrets = world.firstSecretLevel;
    // These bounds split the level indices into ordinary levels, then secret ones, and the loops
    // below rely on them. A failed ASSERT leaves only this function, so the calling test carries
    // on.
    ASSERT_GT(secrets, 0);
    ASSERT_LE(secrets, world.specialSecretLevel);
    ASSERT_LE(world.specialSecretLevel, world.levelCount);
    const int32_t blocks = gGameData->blocksAcross;

    // Sides agree with the neighbour beyond them; adjacent areas meet through
    // exactly one passage and are closed elsewhere.
    std::map<std::pair<const AreaDefinition*, const AreaDefinition*>, int32_t> passages;
    for (int32_t i = 0; i < secrets; ++i) {
        const Level& level = *world.getLevel(i);
        SCOPED_TRACE(i);
        EXPECT_NE(level.section, nullptr);
        EXPECT_FALSE(level.area->secretLevel);
        for (int32_t side = 0; side < 4; ++side) {
            // Sides count 0 to 3 but neighbours has eight directions, hence the table: side 2,
            // right, reads neighbours[3]. A neighbour of -1 gives a null level, which marks the
            // border of the world.
            const Level* other = world.getLevel(level.neighbours[kSideDirection[side]]);
            const int32_t state = level.sideStates[side];
            if (!other) {
                EXPECT_EQ(state, EdgeClosed);
                continue;
            }
            const int32_t facing = World::oppositeSide(side);
            EXPECT_EQ(other->sideStates[facing], state);
            // Inside one area levels join along the whole side, so a passage can only occur where
            // two areas meet.
            if (other->area == level.area) {
                EXPECT_EQ(state, EdgeOpen);
                continue;
            }
            ASSERT_TRUE(state == EdgePassage || state == EdgeClosed) << "side " << side << " state " << state;
            if (state != EdgePassage) continue;
            // Both levels must name the same block along the shared side, or the opening would not
            // line up. The range keeps it off the corner blocks: with 6 blocks across, 1 to 4 are
            // allowed.
            EXPECT_EQ(level.bottleneckPositions[side], other->bottleneckPositions[facing]);
            EXPECT_GE(level.bottleneckPositions[side], 1);
            EXPECT_LE(level.bottleneckPositions[side], blocks - 2);
            // The loop meets a shared side from both its levels, so only the lower index counts
            // it. minmax orders the two area pointers, giving one key whichever area comes first.
            if (level.index < other->index) ++passages[std::minmax(level.area, other->area)];
        }
    }
    // Collected from neighbours alone, whatever the side's state, so two areas that touch but are
    // closed everywhere still get in.
    std::set<std::pair<const AreaDefinition*, const AreaDefinition*>> touching;
    for (int32_t i = 0; i < secrets; ++i) {
        const Level& level = *world.getLevel(i);
        for (int32_t direction : kSideDirection) {
            const Level* other = world.getLevel(level.neighbours[direction]);
            if (other && other->area != level.area) touching.insert(std::minmax(level.area, other->area));
        }
    }
    // A pair without a passage has no entry yet; operator[] then creates a 0, which fails the
    // comparison with 1.
    for (const auto& pair : touching) EXPECT_EQ(passages[pair], 1) << pair.first->name << " " << pair.second->name;

    // Everything but the secret levels is reachable from the town over open
    // sides, passages and stairs.
    std::vector<bool> seen(size_t(world.levelCount), false);
    // Breadth-first search from level 0, the town. A level is marked when it is queued, not when
    // it is taken out, so it enters the queue once at most.
    std::deque<int32_t> queue{0};
    seen[0] = true;
    while (!queue.empty()) {
        const Level& level = *world.getLevel(queue.front());
        queue.pop_front();
        std::vector<int32_t> next;
        for (int32_t side = 0; side < 4; ++side)
            if (level.sideStates[side] == EdgeOpen || level.sideStates[side] == EdgePassage)
                next.push_back(level.neighbours[kSideDirection[side]]);
        for (const LevelConnection& connection : level.connections) next.push_back(connection.targetLevel);
        for (int32_t target : next)
            if (target >= 0 && !seen[size_t(target)]) {
                seen[size_t(target)] = true;
                queue.push_back(target);
            }
    }
    // Tests both directions at once: an ordinary level that was not reached fails, and so does a
    // secret level that was.
    for (int32_t i = 0; i < world.levelCount; ++i) EXPECT_EQ(seen[size_t(i)], i < secrets) << "level " << i;

    // The secret levels follow the others.
    for (int32_t i = secrets; i < world.levelCount; ++i) {
        const Level& level = *world.getLevel(i);
        EXPECT_TRUE(level.area->secretLevel);
        // Secret levels lie outside the grid, so they have no section and no column.
        EXPECT_EQ(level.section, nullptr);
        EXPECT_EQ(level.gridColumn, -1);
        EXPECT_EQ(level.monsterLevel, 1);
    }

    // The town's positions are the town area's values.
    const DatabaseEntry* town = world.getLevel(0)->area->entry;
    // One vector serves the three lists in turn; the size comparisons count on getStringList
    // replacing what it held.
    std::vector<std::string> values;
    town->getStringList("TownGatePosition", values);
    ASSERT_EQ(world.townGatePositions.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const Vec2 at = parseVec2(values[i]);
        EXPECT_EQ(world.townGatePositions[i].level, 0);
        EXPECT_EQ(world.townGatePositions[i].x, at.x);
        EXPECT_EQ(world.townGatePositions[i].y, at.y);
    }
    const Vec2 centre = parseVec2(town->getString("TownCenterPosition"));
    EXPECT_EQ(world.townCenterPosition.x, centre.x);
    EXPECT_EQ(world.townCenterPosition.y, centre.y);
    town->getStringList("NpcPosition", values);
    ASSERT_EQ(world.npcPositions.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(world.npcPositions[i].x, parseVec2(values[i]).x);
    town->getStringList("NpcDirection", values);
    ASSERT_EQ(world.npcDirections.size(), values.size());
    // The entry stores direction names, the world their index in gDirectionTable.
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(world.npcDirections[i], gDirectionTable.indexOf(values[i]));
    EXPECT_TRUE(world.faceNpcsTowardsTownCenter);
}
}  // namespace

// The sample adventure at the recorded seeds and sizes. A client given what
// the server sends builds the same world, byte for byte of the dump.
TEST(WorldGolden, SampleWorldsAndTheClientRoad) {
    WorldgenEnvironment env(contentBase());
    for (const GoldenCase& golden : kGoldenCases) {
        SCOPED_TRACE(golden.file);
        World& server = *gWorld;
        // The same gWorld is rebuilt for each case, so the seed and size entry left by the case
        // before are overwritten first.
        server.seed = golden.seed;
        server.worldSizeEntry = kNoDatabaseIndex;
        ASSERT_TRUE(server.build("World", 0, 0, golden.size, kMapMask));
        EXPECT_TRUE(server.applySecretSeed(kSecretSeed));
        checkWorldShape(server);
        const std::string text = worldDump(server);
        // With the variable set, the fixture is rewritten before it is read back, so the
        // comparison below then tests the fresh dump against itself.
        if (std::getenv("THORNVALE_UPDATE_GOLDEN")) writeWholeFile(fixturePath(golden.file), text);
        EXPECT_EQ(text, readWholeFile(fixturePath(golden.file)));

        // A separate World that gets only the values passed here and the secret seed. Anything
        // else that shaped the server's world would show up as a difference between the dumps.
        World client;
        ASSERT_TRUE(client.buildIfChanged(server.name, server.getWorldSizeIndex(), server.seed, server.startLevelOffset,
                                          server.difficulty, server.mapMask));
        EXPECT_TRUE(client.applySecretSeed(server.secretSeed));
        EXPECT_EQ(worldDump(client), text);
    }
    // Leaving out the first letter matches both "Error" and "error".
    EXPECT_EQ(env.log().find("rror"), std::string::npos) << env.log();
}

// The shape holds at any seed, and every level of those worlds generates
// without a closed block or a layout given up. Once laid out, every stair
// and spawn gate of a level stands on its open ground: on the spot drawn for
// it when that is open, else on the nearest open cell.
TEST(WorldGolden, ShapeHoldsAcrossSeeds) {
    WorldgenEnvironment env(contentBase());
    // Counts the links whose drawn spot was blocked, over all the worlds below.
    int32_t linksMoved = 0;
    for (const char* size : {"Small", "Standard", "Large"}) {
        for (int32_t seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE(std::string(size) + " " + std::to_string(seed));
            gWorld->seed = seed;
            gWorld->worldSizeEntry = kNoDatabaseIndex;
            ASSERT_TRUE(gWorld->build("World", 0, 0, size, kMapMask));
            // Varies the secret seed along with the world seed, from 7 to 175.
            EXPECT_TRUE(gWorld->applySecretSeed(seed * 7));
            checkWorldShape(*gWorld);
            for (int32_t i = 0; i < gWorld->levelCount; ++i) {
                Level& level = *gWorld->getLevel(i);
                generateLevel(level);
                // Stairs and the spawn gate go into one list of drawn and placed positions, so
                // both pass through the same checks.
                std::vector<std::pair<WorldPosition, WorldPosition>> links;
                for (const LevelConnection& connection : level.connections)
                    links.emplace_back(connection.drawnPosition, connection.position);
                if (level.hasSpawnGate) links.emplace_back(level.spawnGateDrawnPosition, level.spawnGatePosition);
                for (const auto& [drawn, placed] : links) {
                    SCOPED_TRACE("level " + std::to_string(i));
                    EXPECT_EQ(placed.level, i);
                    EXPECT_FALSE(gWorld->isPositionBlocked(placed)) << placed.x << ", " << placed.y;
                    // An open drawn spot must be kept exactly; a blocked one is counted as moved.
                    if (!gWorld->isPositionBlocked(drawn)) {
                        EXPECT_EQ(placed.x, drawn.x);
                        EXPECT_EQ(placed.y, drawn.y);
                    } else {
                        ++linksMoved;
                    }
                }
                // Has to follow the position checks: a level that is not generated answers blocked
                // everywhere, which would fail them.
                level.releaseLayout(-1);
            }
        }
    }
    // Without at least one moved link, the loop above would have passed without meeting the
    // blocked case.
    EXPECT_GT(linksMoved, 0) << "some link of these worlds is drawn in rock";
    const std::string log = env.log();
    for (const char* trouble : {"rror", "Added closed block", "layouts", "no open ground"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

// Whatever the secret seed, the cellar grows from the room of the old
// lantern, which it holds once, on its bottom edge; the hoard it leads to is
// the world's special secret level, never handed out at random.
TEST(WorldGolden, EveryCellarGrowsFromTheLanternRoom) {
    WorldgenEnvironment env(contentBase());
    buildSampleWorld(*gWorld, "Small", 1);
    for (int32_t secretSeed = 1; secretSeed <= 40; ++secretSeed) {
        SCOPED_TRACE(secretSeed);
        // Reseeds the world already built. The count of one secret level must hold after each
        // round, so new secret levels have to replace the old ones, and the level pointers are
        // fetched afresh.
        gWorld->applySecretSeed(secretSeed);
        ASSERT_EQ(gWorld->numSecretLevels, 1);
        Level& cellar = *gWorld->getLevel(gWorld->firstSecretLevel);
        ASSERT_EQ(cellar.area->entry->name, "AreaLanternCellar");
        const Level* hoard = gWorld->getLevel(gWorld->specialSecretLevel);
        ASSERT_NE(hoard, nullptr);
        EXPECT_EQ(hoard->area->entry->name, "AreaLamplightersHoard");
        // The hoard comes right after the cellar and is not part of numSecretLevels, which stays
        // at 1.
        EXPECT_EQ(gWorld->specialSecretLevel, gWorld->firstSecretLevel + 1);
        generateLevel(cellar);
        // A reference into the layout, so it is good only until releaseLayout at the end of the
        // round.
        const std::vector<int32_t>& slots = cellar.layout->slotBlocks;
        std::vector<size_t> rooms;
        for (size_t slot = 0; slot < slots.size(); ++slot)
            if (const AreaBlock* block = cellar.areaFile()->getBlock(slots[slot]);
                block && block->name == "cellarLantern")
                rooms.push_back(slot);
        ASSERT_EQ(rooms.size(), 1u);
        EXPECT_EQ(int32_t(rooms[0]), cellar.layout->startSlot);
        // Slots are numbered row by row from the bottom: with 6 blocks to a row, slots 0 to 5 are
        // the bottom edge.
        EXPECT_LT(int32_t(rooms[0]), cellar.geometry().blocksPerRow) << "above the bottom row";
        // Each reached slot adds 1, so the sum is the number of blocks connected in the cellar,
        // held against the area's minimum.
        int32_t reached = 0;
        for (size_t slot = 0; slot < slots.size(); ++slot) reached += cellar.layout->slotReached.test(slot);
        EXPECT_GE(reached, cellar.area->minBlocks);
        cellar.releaseLayout(-1);
    }
    EXPECT_EQ(env.log().find("layouts"), std::string::npos) << env.log();
}
