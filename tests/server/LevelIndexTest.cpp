// The Game's levels: the spatial index following entities, the answers for
// levels out of range, level activity, and relocation of what stands in walls.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/LevelIndex.h"
#include "server/WorldSetup.h"
#include "server/objects/Gate.h"
#include "support/TestSupport.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {

// Building the SystemsEnvironment as a member gives each test its own gGame before the body runs.
// The tests still call gGame->clear() themselves at the end.
class LevelIndexTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s =
            databaseSetup(fixturePath("worldgen/base"), {"listeners", "events", "gameData", "world", "game"});
        return s;
    }
    LevelIndexTest() : env_(setup()) {}
    SystemsEnvironment env_;
};

TEST_F(LevelIndexTest, IndexFollowsEntitiesAcrossLevels) {
    // Three blank records stand in for a built world: with them levels 0, 1 and 2 are valid, which
    // is what the moves below need.
    gGame->levels().levelRecords().clear();
    for (int32_t i = 0; i < 3; ++i) gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
    auto* entity = new Entity();
    // The position is stored while the entity has no number yet, so addEntity has to enter it
    // under level 1. The later setPosition must take that entry over to level 2.
    entity->storePosition(WorldPosition{1, 10.0f, 10.0f, true});
    const int32_t number = gGame->addEntity(entity, 0, false);
    std::vector<int32_t> ids;
    gGame->levels().collectLevelEntities(1, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{number}));
    entity->setPosition(WorldPosition{2, 30.0f, 30.0f, true});
    // The list is emptied by hand before it is reused, so that a number left from the last call
    // can't pass for an answer.
    ids.clear();
    gGame->levels().collectLevelEntities(1, ids);
    EXPECT_TRUE(ids.empty());
    gGame->levels().collectLevelEntities(2, ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{number}));
    // The pointer is not used after this; the index is asked by level alone, and the number must
    // be gone from level 2.
    gGame->deleteEntity(entity, true);
    ids.clear();
    gGame->levels().collectLevelEntities(2, ids);
    EXPECT_TRUE(ids.empty());
    gGame->clear();
}

TEST_F(LevelIndexTest, LevelsOutOfRangeAnswerNothing) {
    LevelIndex& levels = gGame->levels();
    levels.levelRecords().clear();
    // Two records make 0 and 1 the valid levels. Of the levels tried next, -1 lies below the
    // range, 2 is the first past its end and 100 is far beyond.
    for (int32_t i = 0; i < 2; ++i) levels.levelRecords().push_back(std::make_unique<LevelRecord>());
    for (int32_t level : {-1, 2, 100}) {
        EXPECT_EQ(levels.getLevelRecord(level), nullptr) << level;
        EXPECT_FALSE(levels.isLevelClearedAnnounced(level)) << level;
        // Marking a level that has no record must change nothing, so the same question is asked
        // again afterwards.
        levels.markLevelClearedAnnounced(level);
        EXPECT_FALSE(levels.isLevelClearedAnnounced(level)) << level;
        EXPECT_FALSE(levels.isLevelCleared(level)) << level;
        // The list starts with a stale 7. It must come back empty, so the query has to clear its
        // output even when it turns the level down; returning before the clear would leave the 7
        // behind.
        std::vector<int32_t> ids{7};
        levels.queryLevelEntities(WorldPosition{level, 10.0f, 10.0f, true}, 50.0f, true, ids);
        EXPECT_TRUE(ids.empty()) << level;
        // There is no result to compare here: the call merely has to return without reaching for a
        // record that doesn't exist.
        levels.keepLevelCell(level, 0);
    }
    // The last valid level shows that the refusals above come from the range and not from an index
    // that refuses everything. Marking level 1 must also leave level 0 unmarked.
    EXPECT_NE(levels.getLevelRecord(1), nullptr);
    EXPECT_FALSE(levels.isLevelClearedAnnounced(1));
    levels.markLevelClearedAnnounced(1);
    EXPECT_TRUE(levels.isLevelClearedAnnounced(1));
    EXPECT_FALSE(levels.isLevelClearedAnnounced(0));
    // Level 0, the town, is never cleared.
    EXPECT_FALSE(levels.isLevelCleared(0));
    // The reference taken at the top is still used after this, so clear() has to empty the index
    // in place and not replace it.
    gGame->clear();
    EXPECT_TRUE(levels.levelRecords().empty());
}

TEST_F(LevelIndexTest, ActivityNeedsAStartedWorldAndLeavesOnce) {
    LevelIndex& levels = gGame->levels();
    // Nothing has started the world in this test, so the activation must be ignored and level 2
    // stay inactive.
    levels.onLevelActivated(2);
    EXPECT_FALSE(levels.isLevelActive(2));
    // The list is filled directly, since activation has no effect here. Taking out 2 must leave 1
    // and 3 in their order.
    levels.activeLevels() = {1, 2, 3};
    levels.onLevelDeactivated(2);
    EXPECT_EQ(levels.activeLevels(), (std::vector<int32_t>{1, 3}));
    EXPECT_FALSE(levels.isLevelActive(2));
    EXPECT_TRUE(levels.isLevelActive(3));
    gGame->clear();
    EXPECT_TRUE(levels.activeLevels().empty());
}

SystemsSetup worldSetup() {
    SystemsSetup setup = smallWorldSetup();
    return setup;
}

TEST(LevelIndexWorldTest, RelocationMovesTheStuckButNotWhatHoldsItsPlace) {
    SystemsSetup setup = worldSetup();
    setup.rows = {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game"};
    setup.steps = {"resources", "world", "listeners"};
    SystemsEnvironment env(setup);
    // A fixed seed gives the same level on each run, so the search for rock below ends at the same
    // tile.
    gWorld->seed = 7;
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    ASSERT_TRUE(gWorld->build("World", 0, 0, "Standard", 1));
    // Blocked ground can be asked about once the layout is acquired and generated, in that order;
    // isLevelLoaded confirms it before the test goes on.
    gWorld->getLevel(1)->acquireLayout(-1);
    gWorld->getLevel(1)->ensureGenerated();
    ASSERT_TRUE(gWorld->isLevelLoaded(1));
    // The records are made from the built world and before the first entity is placed, so that
    // level 1 has a record to enter entities in.
    gGame->levels().createLevelRecords();
    const WorldPosition middle{1, gGameData->levelWidth / 2 + gGameData->gridOffsetX,
                               gGameData->levelHeight / 2 + gGameData->gridOffsetY, true};
    auto place = [&](const char* entry, float radius) {
        auto* entity = new Entity();
        // A null entry leaves the entity without a kind, and so with nothing that says it holds
        // its place.
        if (entry) entity->setEntry(gDatabase->findEntry(entry));
        entity->setRadius(radius);
        entity->setSolid(true);
        entity->setPosition(middle);
        gGame->addEntity(entity, 0, false);
        return entity;
    };
    // Three solid bodies share one point. The stash must stay there in spite of the overlap, and
    // the entity without an entry has to give way.
    place("ObjectGate", 40.0f);
    Entity* holder = place("ObjectPlayerStash", 16.0f);
    Entity* stuck = place(nullptr, 16.0f);
    // Gates laid out before the level was: one of a pair between levels and
    // the level's own, both in rock, move though their kind holds its place,
    // origin and all, so that a traveller arrives on open ground; a gate
    // merely crowded keeps its place.
    WorldPosition rock = middle, open = middle;
    bool foundRock = false;
    const float step = gGameData->gridWidth;
    // The search goes over tile centres row by row, at 0.5, 1.5, 2.5 steps and so on, for a
    // blocked tile with open ground four tiles away along one axis. The test on x + step leaves
    // out the last column: in a level ten steps wide the last x tried is 8.5 steps.
    for (float y = step * 0.5f; y < gGameData->levelHeight && !foundRock; y += step)
        for (float x = step * 0.5f; x + step < gGameData->levelWidth; x += step) {
            const WorldPosition here{1, x + gGameData->gridOffsetX, y + gGameData->gridOffsetY, true};
            if (!gWorld->isPositionBlocked(here)) continue;
            for (const Vec2 d : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}}) {
                WorldPosition beside = here;
                beside.x += 4.0f * step * d.x;
                beside.y += 4.0f * step * d.y;
                // The loop over the directions has no break, so foundRock is tested here to keep
                // the first open neighbour from being overwritten by a later one.
                if (!foundRock && !gWorld->isPositionBlocked(beside)) {
                    open = beside;
                    rock = here;
                    foundRock = true;
                }
            }
            // This leaves the row; the outer loop then stops through foundRock in its own
            // condition.
            if (foundRock) break;
        }
    ASSERT_TRUE(foundRock) << "level 1 has rock beside open ground";
    auto gateAt = [](const WorldPosition& at) {
        auto* gate = new Gate();
        gate->setEntry(gDatabase->findEntry("ObjectGate"));
        gate->setRadius(16.0f);
        gate->setSolid(true);
        gate->setPosition(at);
        // The origin is set along with the position, so that the checks can tell whether
        // relocation carries it along or leaves it in the rock.
        gate->setOrigin(at);
        gGame->addEntity(gate, 0, false);
        return gate;
    };
    Gate* paired = gateAt(rock);
    // The partner stands on level 0, and the two are linked both ways. Relocating level 1 must
    // move the gate in the rock and leave this one at 100, 100.
    Gate* other = gateAt(WorldPosition{0, 100.0f, 100.0f, true});
    paired->setPartner(other);
    other->setPartner(paired);
    WorldPosition nearRock = rock;
    // Half a unit keeps this gate from sharing one exact point with the paired gate. With the
    // stash half a unit to the other side, three bodies crowd the same rock.
    nearRock.y += 0.5f;
    Gate* own = gateAt(nearRock);
    // Any other object that holds its place moves out of rock as well.
    WorldPosition inRock = rock;
    inRock.y -= 0.5f;
    auto* heldInRock = new Entity();
    heldInRock->setEntry(gDatabase->findEntry("ObjectPlayerStash"));
    heldInRock->setRadius(16.0f);
    heldInRock->setSolid(true);
    heldInRock->setPosition(inRock);
    heldInRock->setOrigin(inRock);
    gGame->addEntity(heldInRock, 0, false);
    // A body in the way on open ground.
    auto* body = new Entity();
    // This body goes in before the gate that is put on the same spot. The ground there is open, so
    // crowding is the sole reason that gate could have to move.
    body->setRadius(16.0f);
    body->setSolid(true);
    body->setPosition(open);
    gGame->addEntity(body, 0, false);
    Gate* crowded = gateAt(open);
    // One pass handles everything placed above, so the whole scene has to stand before this call.
    gGame->levels().relocateBlockedEntities(1);
    EXPECT_EQ(holder->position().x, middle.x);
    EXPECT_EQ(holder->position().y, middle.y);
    EXPECT_EQ(crowded->position().x, open.x);
    EXPECT_EQ(crowded->position().y, open.y);
    // A move along one axis is enough, hence the "or".
    EXPECT_TRUE(stuck->position().x != middle.x || stuck->position().y != middle.y);
    for (Entity* moved : {stuck, static_cast<Entity*>(paired), static_cast<Entity*>(own), heldInRock}) {
        EXPECT_EQ(moved->position().level, 1);
        EXPECT_FALSE(gWorld->isPositionBlocked(moved->position()));
        // Open ground alone is not enough: the new spot must be free of other bodies too. That
        // matters here because three of the four started within one unit of each other and must
        // not end up on top of one another.
        EXPECT_TRUE(gGame->isSpotFree(moved->position(), moved, CollisionMask::Teleport, false));
        // The origin must match for the stuck entity as well, though this test never set its
        // origin.
        EXPECT_EQ(moved->origin().x, moved->position().x);
        EXPECT_EQ(moved->origin().y, moved->position().y);
    }
    EXPECT_EQ(other->position().x, 100.0f) << "the other level's gate is not this level's business";
    gGame->clear();
}

// A level's gate made while the level had no ground stands where its link
// was drawn; once the level is laid out the link stands on open ground and
// the gate goes with it, origin and all. A gate made elsewhere stays.
TEST(LevelIndexWorldTest, ALaidOutLevelsGatesFollowItsLinks) {
    SystemsSetup setup = worldSetup();
    setup.rows = {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game"};
    setup.steps = {"resources", "world", "listeners"};
    SystemsEnvironment env(setup);
    gWorld->seed = 7;
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    ASSERT_TRUE(gWorld->build("World", 0, 0, "Standard", 1));
    Level* level = gWorld->getLevel(1);
    ASSERT_NE(level, nullptr);
    // Where rock lies once the level has ground; then the ground goes again.
    level->acquireLayout(-1);
    level->ensureGenerated();
    ASSERT_TRUE(gWorld->isLevelLoaded(1));
    // Level -1 means "not found yet"; both loops run while it is negative, and the assertion after
    // them relies on it.
    WorldPosition rock{-1, 0.0f, 0.0f, true};
    const float step = gGameData->gridWidth;
    for (float y = step * 0.5f; y < gGameData->levelHeight && rock.level < 0; y += step)
        for (float x = step * 0.5f; x < gGameData->levelWidth && rock.level < 0; x += step) {
            const WorldPosition here{1, x + gGameData->gridOffsetX, y + gGameData->gridOffsetY, true};
            if (!gWorld->isPositionBlocked(here)) continue;
            for (const Vec2 d : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}}) {
                WorldPosition beside = here;
                beside.x += 2.0f * step * d.x;
                beside.y += 2.0f * step * d.y;
                // The tests against zero drop neighbours beyond the low edges. No break is needed:
                // a later direction that fits would store the same tile again, and the loop
                // conditions end the search.
                if (beside.x > 0.0f && beside.y > 0.0f && !gWorld->isPositionBlocked(beside)) rock = here;
            }
        }
    ASSERT_EQ(rock.level, 1) << "level 1 has rock beside open ground";
    WorldPosition open{-1, 0.0f, 0.0f, true};
    for (float y = step * 0.5f; y < gGameData->levelHeight && open.level < 0; y += step)
        for (float x = step * 0.5f; x < gGameData->levelWidth; x += step) {
            const WorldPosition here{1, x + gGameData->gridOffsetX, y + gGameData->gridOffsetY, true};
            // The second gate's spot lies more than ten tiles from the rock, so it can't be taken
            // for a gate standing on the link.
            if (!gWorld->isPositionBlocked(here) && !here.withinDistance(rock, 10.0f * step)) {
                open = here;
                break;
            }
        }
    ASSERT_EQ(open.level, 1);
    // This gives back the layout acquired above, so that the gates below are made while the level
    // has no ground. The test counts on the next generation putting rock in the same place.
    level->releaseLayout(-1);
    ASSERT_FALSE(gWorld->isLevelLoaded(1));
    // The level's spawn gate was drawn in that rock, and its gate made there.
    level->hasSpawnGate = true;
    level->spawnGatePosition = level->spawnGateDrawnPosition = rock;
    gGame->levels().createLevelRecords();
    gGame->setStarted(0);
    auto gateAt = [](const WorldPosition& at) {
        auto* gate = new Gate();
        gate->setEntry(gDatabase->findEntry("ObjectGate"));
        gate->setRadius(8.0f);
        gate->setSolid(true);
        gate->setPosition(at);
        gate->setOrigin(at);
        gGame->addEntity(gate, 0, false);
        return gate;
    };
    Gate* linked = gateAt(rock);
    Gate* other = gateAt(open);
    // No relocation is called for here: laying out the level must by itself move the link to open
    // ground and bring the gate along.
    level->acquireLayout(-1);
    level->ensureGenerated();
    // The position is read after generation, since that step changes it. The gate is then compared
    // for exact equality, because it has to take the link's own coordinates and not some free spot
    // nearby.
    const WorldPosition placed = level->spawnGatePosition;
    EXPECT_FALSE(gWorld->isPositionBlocked(placed));
    EXPECT_TRUE(placed.x != rock.x || placed.y != rock.y);
    EXPECT_EQ(linked->position().level, 1);
    EXPECT_EQ(linked->position().x, placed.x);
    EXPECT_EQ(linked->position().y, placed.y);
    EXPECT_EQ(linked->origin().x, placed.x);
    EXPECT_EQ(linked->origin().y, placed.y);
    EXPECT_EQ(other->position().x, open.x);
    EXPECT_EQ(other->position().y, open.y);
    // This matches the second acquireLayout, so the layout is given back before the game is
    // cleared.
    level->releaseLayout(-1);
    gGame->clear();
}

}  // namespace
