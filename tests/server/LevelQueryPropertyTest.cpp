// The level index's area query against brute force on the sample world:
// always a superset of the entities within the radius, across level borders,
// and equal to them once the exact distance is applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {

SystemsSetup contentWorld() {
    SystemsSetup setup;
    // The environment runs on the sample content and not on a test fixture, so the number of
    // levels and their size are those of a full world.
    setup.base = std::string(THORNVALE_SOURCE_DIR) + "/content";
    setup.prefix = "thornvale-server-";
    setup.console = true;
    setup.readConfigFiles = true;
    setup.registerCommands = true;
    setup.registerConsoleCommands = true;
    setup.colors = true;
    setup.random = true;
    setup.database = true;
    setup.loadDatabase = true;
    setup.rows = {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game"};
    setup.steps = {"resources", "shaders", "world"};
    return setup;
}

TEST(LevelQueryProperty, IndexQueriesCoverBruteForceNearEdges) {
    SystemsEnvironment env(contentWorld());
    gWorld->seed = 2;
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    ASSERT_TRUE(gWorld->build("World", 0, 0, "Standard", 1));
    gGame->levels().createLevelRecords();
    const int32_t levels = gWorld->getLevelCount();
    ASSERT_GT(levels, 3);
    const float width = gLevelWidthUnits, height = gLevelHeightUnits;

    // Fixed seeds for the world and for this generator let a failing query be repeated from its
    // number.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int32_t> level(0, levels - 1);
    // Half of the entities lie within 100 units of an edge of their level.
    auto nearEdge = [&](int32_t i, float size) {
        // An odd i gives any place along the axis. Of the even ones, 2, 6 and 10 fall within 100
        // units of the low edge, and 0, 4 and 8 within 100 of the high edge.
        if (i % 2) return unit(random) * size;
        return i % 4 ? unit(random) * 100.0f : size - unit(random) * 100.0f;
    };
    std::vector<Entity*> entities;
    for (int32_t i = 0; i < 800; ++i) {
        auto* entity = new Entity();
        // Passing i and i + 1 makes one of the two axes even, and so near an edge. Braces evaluate
        // from left to right, which fixes the order of the random draws.
        entity->storePosition(WorldPosition{level(random), nearEdge(i, width), nearEdge(i + 1, height), true});
        ASSERT_GE(gGame->addEntity(entity, 0, false), 0);
        entities.push_back(entity);
    }
    std::vector<int32_t> ids;
    for (int32_t q = 0; q < 50000; ++q) {
        // Halving q for y mixes the cases, corners included: q = 4 gives a high x and a low y, q =
        // 3 leaves both free.
        const WorldPosition center{level(random), nearEdge(q, width), nearEdge(q / 2, height), true};
        const float radius = 1.0f + unit(random) * 400.0f;
        gGame->levels().queryLevelEntities(center, radius, false, ids);
        std::vector<int32_t> brute, exact;
        // This list is not sorted before the comparison, so it relies on addEntity having handed
        // out rising numbers.
        for (const Entity* e : entities)
            if (vec2Length(center.offsetTo(e->position())) <= radius) brute.push_back(e->entityNumber());
        for (int32_t id : ids) {
            const Entity* e = gGame->getEntity(id);
            ASSERT_NE(e, nullptr);
            // The query may return entities outside the circle; they are dropped here. One it
            // missed can't be made up for and fails the comparison.
            if (vec2Length(center.offsetTo(e->position())) <= radius) exact.push_back(id);
        }
        std::sort(exact.begin(), exact.end());
        // A number that comes back twice is accepted, so repeats go before comparing.
        exact.erase(std::unique(exact.begin(), exact.end()), exact.end());
        ASSERT_EQ(exact, brute) << "query " << q << " level " << center.level << " at " << center.x << "," << center.y
                                << " r " << radius;
    }
    gGame->clear();
}

}  // namespace
