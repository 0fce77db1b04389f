// Sight, placement and warps on a generated level of the sample world (the
// heath of Standard seed 2): walls between two entities hide them from each
// other unless they nearly touch, sight-blocking entities hide what stands
// behind them, and placements find free spots on loaded levels only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/data/Database.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "support/TestSupport.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

constexpr int32_t kHeath = 1;

class EntitySightTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemsSetup setup;
        setup.base = std::string(THORNVALE_SOURCE_DIR) + "/content";
        setup.prefix = "thornvale-sight-";
        setup.console = true;
        setup.readConfigFiles = true;
        setup.colors = true;
        setup.random = true;
        setup.database = true;
        setup.loadDatabase = true;
        setup.rows = {"listeners", "events", "names",       "resources", "shaders",
                      "gameData",  "world",  "spawnSystem", "game"};
        setup.steps = {"resources", "shaders", "world", "listeners"};
        env_ = std::make_unique<SystemsEnvironment>(setup);
        gWorld->seed = 2;
        gWorld->worldSizeEntry = -1;
        gWorld->build("World", 0, 0, "Standard", 1);
        gWorld->applySecretSeed(7);
        gGame->levels().createLevelRecords();
        level_ = gWorld->getLevel(kHeath);
        ASSERT_NE(level_, nullptr);
        level_->acquireLayout(-1);
        level_->ensureGenerated();
        ASSERT_TRUE(gWorld->isLevelLoaded(kHeath));
    }
    void TearDown() override {
        if (gGame) gGame->clear();
        if (level_) level_->releaseLayout(-1);
        env_.reset();
    }
    static WorldPosition cell(int32_t cx, int32_t cy) {
        return WorldPosition{kHeath, float(cx) * gGameData->gridWidth + gGameData->gridOffsetX,
                             float(cy) * gGameData->gridHeight + gGameData->gridOffsetY, true};
    }
    static bool sightBlocked(int32_t cx, int32_t cy) { return gWorld->isPositionSightBlocked(cell(cx, cy)); }
    // A row where the cells cx .. cx + span are open (for sight and
    // movement), except, with wall, a sight-blocking middle one.
    bool findRun(int32_t span, bool wall, int32_t& outX, int32_t& outY) const {
        const LevelGeometry& g = level_->geometry();
        for (int32_t cy = 2; cy < g.levelCellHeight - 2; ++cy) {
            for (int32_t cx = 2; cx + span < g.levelCellWidth - 2; ++cx) {
                bool fits = true;
                for (int32_t k = 0; k <= span && fits; ++k) {
                    const bool open = !sightBlocked(cx + k, cy) && !gWorld->isPositionBlocked(cell(cx + k, cy));
                    if (k == span / 2 && wall)
                        fits = sightBlocked(cx + k, cy);
                    else if (k == 0 || k == span || !wall)
                        fits = open;
                }
                if (fits) {
                    outX = cx;
                    outY = cy;
                    return true;
                }
            }
        }
        return false;
    }
    Entity* place(const WorldPosition& where, float radius = 4.0f) {
        auto* entity = new Entity();
        entity->setRadius(radius);
        entity->setPosition(where);
        entity->setOrigin(where);
        EXPECT_GE(gGame->addEntity(entity, 0, false), 0);
        return entity;
    }

    std::unique_ptr<SystemsEnvironment> env_;
    Level* level_ = nullptr;
};

TEST_F(EntitySightTest, WallsHideUnlessTheEdgesNearlyTouch) {
    int32_t wx = 0, wy = 0;
    ASSERT_TRUE(findRun(8, true, wx, wy)) << "a wall with open ground on both sides";
    Entity* a = place(cell(wx, wy));
    Entity* b = place(cell(wx + 8, wy));
    Entity* blocker = nullptr;
    EXPECT_TRUE(gGame->isLineBlocked(a->position(), b->position(), 1, a, b, blocker));
    EXPECT_EQ(blocker, nullptr) << "the wall, not an entity";
    EXPECT_FALSE(Entity::hasLineOfSight(a, b));
    EXPECT_TRUE(Entity::hasLineOfSight(a, a));
    EXPECT_FALSE(Entity::hasLineOfSight(nullptr, b));
    // Inside two grid sizes edge to edge, through the wall all the same.
    Entity* c = place(cell(wx + 3, wy), 10.0f);
    Entity* d = place(cell(wx + 5, wy), 10.0f);
    EXPECT_TRUE(gGame->isLineBlocked(c->position(), d->position(), 1, c, d, blocker));
    EXPECT_TRUE(Entity::hasLineOfSight(c, d));
}

TEST_F(EntitySightTest, SightBlockingEntitiesHideWhatIsBehind) {
    int32_t ox = 0, oy = 0;
    ASSERT_TRUE(findRun(8, false, ox, oy)) << "open ground";
    Entity* a = place(cell(ox, oy));
    Entity* b = place(cell(ox + 8, oy));
    EXPECT_TRUE(Entity::hasLineOfSight(a, b));
    Entity* screen = place(cell(ox + 4, oy), 12.0f);
    screen->setSolid(true);
    EXPECT_TRUE(Entity::hasLineOfSight(a, b)) << "solid but not blocking sight";
    screen->setBlocksSight(true);
    EXPECT_FALSE(Entity::hasLineOfSight(a, b));
    Entity* blocker = nullptr;
    EXPECT_TRUE(gGame->isLineBlocked(a->position(), b->position(), 1, a, b, blocker));
    EXPECT_EQ(blocker, screen);
    // The movement mask asks the solid type's bit: type 0 is in mask 53.
    screen->setBlocksSight(false);
    EXPECT_TRUE(gGame->isLineBlocked(a->position(), b->position(), 53, a, b, blocker));
    EXPECT_FALSE(gGame->isLineBlocked(a->position(), b->position(), 2, a, b, blocker));
}

// The line test passes over entities by what their slot says they can
// block: every change after an entity joined the table counts at once, and
// an entity that left the table changes nothing.
TEST_F(EntitySightTest, LineTestsFollowEachChangeOfWhatCanBlock) {
    int32_t ox = 0, oy = 0;
    ASSERT_TRUE(findRun(8, false, ox, oy)) << "open ground";
    Entity* a = place(cell(ox, oy));
    Entity* b = place(cell(ox + 8, oy));
    Entity* screen = place(cell(ox + 4, oy), 12.0f);
    // Mask 1 is sight; 53 holds types 0, 2, 4 and 5; 2 holds type 1.
    struct Case {
        const char* change;
        void (*apply)(Entity&);
        bool sight, mask53, mask2;
    };
    const Case cases[] = {
        {"solid, type 0", [](Entity& e) { e.setSolid(true); }, false, true, false},
        {"blocks sight", [](Entity& e) { e.setBlocksSight(true); }, true, true, false},
        {"not solid", [](Entity& e) { e.setSolid(false); }, false, false, false},
        {"solid again", [](Entity& e) { e.setSolid(true); }, true, true, false},
        {"type 1", [](Entity& e) { e.setSolidType(1); }, false, false, true},
        {"type 40, in no mask", [](Entity& e) { e.setSolidType(40); }, false, false, false},
        {"type -1", [](Entity& e) { e.setSolidType(-1); }, false, false, false},
        {"type 0", [](Entity& e) { e.setSolidType(0); }, true, true, false},
        {"sight open", [](Entity& e) { e.setBlocksSight(false); }, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.apply(*screen);
        for (const auto& [mask, blocks] : {std::pair{1u, c.sight}, std::pair{53u, c.mask53}, std::pair{2u, c.mask2}}) {
            Entity* blocker = nullptr;
            EXPECT_EQ(gGame->isLineBlocked(a->position(), b->position(), mask, a, b, blocker), blocks) << mask;
            EXPECT_EQ(blocker, blocks ? screen : nullptr) << mask;
        }
    }
    // Out of the table, its changes reach no slot: an open entity that takes
    // the slot stays open.
    const int32_t slot = screen->entityNumber();
    gGame->removeEntity(screen);
    Entity* open = place(cell(ox + 4, oy), 12.0f);
    open->setSolid(false);
    EXPECT_EQ(open->entityNumber(), slot) << "the freed slot is taken again";
    screen->setBlocksSight(true);
    screen->setSolid(true);
    Entity* blocker = nullptr;
    EXPECT_FALSE(gGame->isLineBlocked(a->position(), b->position(), 1, a, b, blocker));
    EXPECT_FALSE(gGame->isLineBlocked(a->position(), b->position(), 53, a, b, blocker));
    delete screen;
    open->setBlocksSight(true);
    open->setSolid(true);
    EXPECT_TRUE(gGame->isLineBlocked(a->position(), b->position(), 1, a, b, blocker));
    EXPECT_EQ(blocker, open);
}

TEST_F(EntitySightTest, PlacementSearchesLoadedLevelsOnly) {
    // An unloaded level: the exact position, unsnapped.
    const WorldPosition away{5, 100.3f, 200.7f, true};
    ASSERT_FALSE(gWorld->isLevelLoaded(5));
    Entity* e = place(cell(3, 3));
    Entity::placeEntityNearPosition(away, e);
    EXPECT_EQ(e->position().level, 5);
    EXPECT_FLOAT_EQ(e->position().x, 100.3f);
    EXPECT_FLOAT_EQ(e->position().y, 200.7f);
    // A blocked cell of a loaded level: a free spot nearby.
    const LevelGeometry& g = level_->geometry();
    WorldPosition blocked;
    bool found = false;
    for (int32_t cy = 4; cy < g.levelCellHeight - 4 && !found; ++cy)
        for (int32_t cx = 4; cx < g.levelCellWidth - 4 && !found; ++cx)
            if (gWorld->isPositionBlocked(cell(cx, cy))) {
                blocked = cell(cx, cy);
                found = true;
            }
    ASSERT_TRUE(found);
    Entity::placeEntityNearPosition(blocked, e);
    EXPECT_EQ(e->position().level, kHeath);
    EXPECT_TRUE(gGame->isSpotFree(e->position(), e, 0, false));
    EXPECT_EQ(e->origin().x, e->position().x);
    // The spawn system's search lands objects on free ground too.
    auto* sign = dynamic_cast<Entity*>(gSpawnSystem->spawnObject("ObjectSignpost", blocked, true));
    ASSERT_NE(sign, nullptr);
    EXPECT_TRUE(gGame->isSpotFree(sign->position(), sign, 0, false));
    EXPECT_FALSE(sign->movable());
    // Its health follows the level's monster level.
    const int32_t monsterLevel = gWorld->getLevelMonsterLevel(kHeath);
    EXPECT_GE(sign->maxHealth(), 3 * monsterLevel);
    EXPECT_LE(sign->maxHealth(), 5 * monsterLevel);
}

// A creature's straight way counts only the tiles: a blocked cell between
// two open ones closes it, a row of open cells leaves it clear.
TEST_F(EntitySightTest, AStraightPathIsClearUnlessATileOnItBlocks) {
    const LevelGeometry& g = level_->geometry();
    constexpr int32_t kSpan = 6;
    bool sawOpen = false, sawBlocked = false;
    for (int32_t cy = 2; cy < g.levelCellHeight - 2 && !(sawOpen && sawBlocked); ++cy) {
        for (int32_t cx = 2; cx + kSpan < g.levelCellWidth - 2 && !(sawOpen && sawBlocked); ++cx) {
            if (gWorld->isPositionBlocked(cell(cx, cy)) || gWorld->isPositionBlocked(cell(cx + kSpan, cy))) continue;
            int32_t blocked = 0;
            for (int32_t k = 1; k < kSpan; ++k) blocked += gWorld->isPositionBlocked(cell(cx + k, cy)) ? 1 : 0;
            if ((blocked == 0 && sawOpen) || (blocked > 0 && sawBlocked)) continue;
            Player walker;
            walker.storeOrigin(cell(cx, cy));
            EXPECT_EQ(walker.isPathClear(cell(cx + kSpan, cy)), blocked == 0) << cx << "," << cy;
            // A step of less than two cells tests nothing.
            EXPECT_TRUE(walker.isPathClear(cell(cx + 1, cy)));
            (blocked == 0 ? sawOpen : sawBlocked) = true;
        }
    }
    EXPECT_TRUE(sawOpen);
    EXPECT_TRUE(sawBlocked);
}

}  // namespace
