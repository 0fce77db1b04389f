#include "worldgen/WorldgenTestSupport.h"

#include "engine/data/Database.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"

std::string worldgenFixtureBase() { return fixturePath("worldgen/base"); }

std::string contentBase() { return std::string(THORNVALE_SOURCE_DIR) + "/content"; }

namespace {
SystemsSetup worldgenSetup(const std::string& base, uint32_t seed) {
    SystemsSetup setup;
    setup.base = base;
    setup.prefix = "thornvale-worldgen-";
    setup.console = true;
    setup.readConfigFiles = true;
    setup.registerCommands = true;
    setup.registerConsoleCommands = true;
    setup.colors = true;
    setup.random = true;
    setup.seed = seed;
    setup.database = true;
    setup.loadDatabase = true;
    setup.rows = {"names", "resources", "shaders", "gameData"};
    // What registerSystemCommands does for these systems.
    setup.startMore = [] {
        gResourceSystem->init();
        gShaderSystem->registerCommands();
        AreaResource::registerType();
        setupRandomGeneratorTable();
        ModelResource::registerTypes();
    };
    setup.stopMore = [] { clearRandomGeneratorTable(); };
    return setup;
}
}  // namespace

WorldgenEnvironment::WorldgenEnvironment(const std::string& base, uint32_t seed)
    : SystemsEnvironment(worldgenSetup(base, seed)) {}

std::unique_ptr<AreaDefinition> WorldgenEnvironment::area(const std::string& entryName) const {
    auto made = std::make_unique<AreaDefinition>();
    made->load(gDatabase ? gDatabase->findEntry(entryName) : nullptr);
    return made;
}

std::unique_ptr<Level> makeLevel(AreaDefinition* area, int32_t seed) {
    auto level = std::make_unique<Level>();
    level->area = area;
    level->seed = seed;
    level->index = 0;
    if (area) area->addLevel(level.get());
    return level;
}

void generateLevel(Level& level) {
    level.acquireLayout(-1);
    level.ensureGenerated();
}

std::string slotMap(Level& level) {
    const LevelGeometry& g = level.geometry();
    std::string out;
    for (int32_t row = g.blocksPerColumn - 1; row >= 0; --row) {
        for (int32_t column = 0; column < g.blocksPerRow; ++column) {
            const int32_t block = level.getBlockAt(column + row * g.blocksPerRow);
            std::string cell = block < 0 ? "." : std::to_string(block);
            if (level.isSlotReached(column, row)) cell += "*";
            cell.resize(4, ' ');
            out += cell;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
    }
    return out;
}

std::string cellMap(Level& level) {
    const LevelGeometry& g = level.geometry();
    std::string out;
    for (int32_t cy = g.levelCellHeight - 1; cy >= 0; --cy) {
        for (int32_t cx = 0; cx < g.levelCellWidth; ++cx) {
            const bool blocked = level.isCellBlocked(cx, cy);
            const bool sight = level.isCellSightBlocked(cx, cy);
            out += blocked && sight ? '#' : blocked ? 'x' : sight ? 's' : '.';
        }
        out += '\n';
    }
    return out;
}
