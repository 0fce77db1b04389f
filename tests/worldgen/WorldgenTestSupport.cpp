/*
 * Brings up the engine systems that a level needs, builds single levels or a whole sample world on
 * them, and renders the result as text. A level is made first, then laid out under a display hold
 * (the -1 given to acquireLayout), and its maps are read after that. Callers of generateLevel and
 * holdAllLevels give their holds back themselves, while worldDump takes and releases one for each
 * level it prints.
 */
#include "worldgen/WorldgenTestSupport.h"

#include <map>

#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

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
    // The rows and the steps below are separate lists: names and gameData have a row but no step.
    setup.rows = {"names", "resources", "shaders", "gameData", "world"};
    setup.steps = {"resources", "shaders", "world"};
    return setup;
}
}  // namespace

WorldgenEnvironment::WorldgenEnvironment(const std::string& base, uint32_t seed)
    : SystemsEnvironment(worldgenSetup(base, seed)) {}

// The caller owns the definition. Each call loads a new one, so levels added to one definition are
// not added to another of the same entry. Without a database, load is given null.
std::unique_ptr<AreaDefinition> WorldgenEnvironment::area(const std::string& entryName) const {
    auto made = std::make_unique<AreaDefinition>();
    made->load(gDatabase ? gDatabase->findEntry(entryName) : nullptr);
    return made;
}

// Links both ways with raw pointers, the level to its area and the area to its level, but hands
// over only the level. The area must therefore stay alive while the level is in use. A null area
// is accepted and gives a level that belongs to none.
std::unique_ptr<Level> makeLevel(AreaDefinition* area, int32_t seed) {
    auto level = std::make_unique<Level>();
    level->area = area;
    level->seed = seed;
    level->index = 0;
    if (area) area->addLevel(level.get());
    return level;
}

// The hold comes first and is still in place on return, so the caller owes one releaseLayout(-1),
// as worldDump does.
void generateLevel(Level& level) {
    level.acquireLayout(-1);
    level.ensureGenerated();
}

// Slots are numbered row by row from the bottom: with 3 blocks per row, column 1 of row 2 is slot
// 1 + 2 * 3 = 7. Rows are walked from the highest down so that the text has the top of the level
// first.
std::string slotMap(Level& level) {
    const LevelGeometry& g = level.geometry();
    std::string out;
    for (int32_t row = g.blocksPerColumn - 1; row >= 0; --row) {
        for (int32_t column = 0; column < g.blocksPerRow; ++column) {
            const int32_t block = level.getBlockAt(column + row * g.blocksPerRow);
            std::string cell = block < 0 ? "." : std::to_string(block);
            if (level.isSlotReached(column, row)) cell += "*";
            // Pads to four characters to keep the columns aligned: "12*" becomes "12* ". Three
            // digits and the mark just fit, and longer text would be cut.
            cell.resize(4, ' ');
            out += cell;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        // The newline goes on after the trimming, which thus stops at the previous row's newline
        // and cannot eat into that row.
        out += '\n';
    }
    return out;
}

// Rows are not trimmed here, so a cell can be found by index: (levelCellHeight - 1 - cy) *
// (levelCellWidth + 1) + cx. In a level 10 cells wide and 5 high, cell (3, 0) is at 4 * 11 + 3 =
// 47.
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

void buildSampleWorld(World& world, const char* size, int32_t seed) {
    world.seed = seed;
    world.worldSizeEntry = kNoDatabaseIndex;
    world.build("World", 0, 0, size, 1);
    // The secret seed is the same for every world seed.
    world.applySecretSeed(7);
}

// Keeps all the levels laid out at once, where worldDump holds one at a time. Each call needs its
// own releaseAllLevels.
void holdAllLevels(World& world) {
    for (int32_t i = 0; i < world.levelCount; ++i) {
        world.getLevel(i)->acquireLayout(-1);
        world.getLevel(i)->ensureGenerated();
    }
}

void releaseAllLevels(World& world) {
    for (int32_t i = 0; i < world.levelCount; ++i) world.getLevel(i)->releaseLayout(-1);
}

namespace {
// Indexed by a level's side state, so the order must follow the state numbers 0 to 3.
const char* const kSideStateNames[4] = {"passage", "closed", "open", "pending"};

// Two decimals hide small moves: 10.001 and 10.003 both read 10.00. The "laid out" lines in
// worldDump compare the exact values, so one can appear with the same text as the line before it.
std::string positionText(const WorldPosition& position) {
    return formatString("%d (%.2f, %.2f)", position.level, position.x, position.y);
}
}  // namespace

std::string worldDump(World& world) {
    std::string out;
    const char* sizeName = world.selectedSize >= 0 && size_t(world.selectedSize) < world.worldSizes.size()
                               ? world.worldSizes[size_t(world.selectedSize)].name.c_str()
                               : "(none)";
    appendFormat(out, "world %s, seed %d, size %s, difficulty %d, start offset %d, map mask %d\n", world.name.c_str(),
                 world.seed, sizeName, world.difficulty, world.startLevelOffset, world.mapMask);
    appendFormat(out, "levels %d, first secret %d, special %d, secret seed %d, monster levels %d..%d\n",
                 world.levelCount, world.firstSecretLevel, world.specialSecretLevel, world.secretSeed,
                 world.minMonsterLevel, world.maxMonsterLevel);
    std::map<const AreaDefinition*, int32_t> areaNumbers;
    for (int32_t i = 0; i < world.levelCount; ++i) {
        Level& level = *world.getLevel(i);
        const AreaDefinition* area = level.area;
        // emplace leaves an existing key alone and returns its entry, so areas A, B, A are
        // numbered 1, 2, 1. Numbers stand in for the pointers, which would change from run to run.
        const int32_t number = areaNumbers.emplace(area, int32_t(areaNumbers.size()) + 1).first->second;
        appendFormat(out, "\nlevel %d: %s #%d, column %d, row %d, depth %d%s\n", level.index,
                     area && area->entry ? area->entry->name.c_str() : "(no area)", number, level.gridColumn,
                     level.gridRow, level.depth, level.isSubLevel ? ", below another" : "");
        out += "  neighbours";
        for (int32_t neighbour : level.neighbours) appendFormat(out, " %d", neighbour);
        out += "\n  sides (top, left, right, bottom)";
        for (int32_t side = 0; side < 4; ++side) {
            const int32_t state = level.sideStates[side];
            appendFormat(out, " %s", state >= 0 && state < 4 ? kSideStateNames[state] : "?");
            // A position of -1 means none and is left out; otherwise it follows the state, as in
            // "open@12".
            if (level.bottleneckPositions[side] != -1) appendFormat(out, "@%d", level.bottleneckPositions[side]);
        }
        appendFormat(out, "\n  seed %d, monster level %d\n", level.seed, level.monsterLevel);
        for (const LevelConnection& connection : level.connections)
            appendFormat(out, "  stairs %s to level %d (its stairs %d) at %s\n", connection.leadsDown ? "down" : "up",
                         connection.targetLevel, connection.targetConnection,
                         positionText(connection.position).c_str());
        if (level.hasSpawnGate)
            appendFormat(out, "  spawn gate at %s\n", positionText(level.spawnGatePosition).c_str());
        // Generated only after the stairs and the gate have been printed, because laying out can
        // move them; the checks below report the ones that differ from where they were drawn.
        generateLevel(level);
        // Where the links stand once the level is laid out, when that is not
        // where they were drawn.
        for (const LevelConnection& connection : level.connections)
            if (connection.position.x != connection.drawnPosition.x ||
                connection.position.y != connection.drawnPosition.y)
                appendFormat(out, "  laid out: stairs to level %d at %s\n", connection.targetLevel,
                             positionText(connection.position).c_str());
        if (level.hasSpawnGate && (level.spawnGatePosition.x != level.spawnGateDrawnPosition.x ||
                                   level.spawnGatePosition.y != level.spawnGateDrawnPosition.y))
            appendFormat(out, "  laid out: spawn gate at %s\n", positionText(level.spawnGatePosition).c_str());
        out += "  slots:\n";
        std::string map = slotMap(level);
        // Indents the map line by line. For "1*\n.\n" the starts are 0 and 3, and the next, 5, is
        // the map's size and ends the loop.
        for (size_t start = 0; start < map.size();) {
            const size_t end = map.find('\n', start);
            out += "    " + map.substr(start, end - start) + "\n";
            start = end == std::string::npos ? map.size() : end + 1;
        }
        // Gives back the hold taken by generateLevel above, after the map has been read.
        level.releaseLayout(-1);
    }
    out += "\ntown:\n";
    for (const WorldPosition& gate : world.townGatePositions)
        appendFormat(out, "  gate %s\n", positionText(gate).c_str());
    appendFormat(out, "  player gate %s\n  player stash %s\n  shared stash %s\n  centre %s\n  front gate %s\n",
                 positionText(world.playerGatePosition).c_str(), positionText(world.playerStashPosition).c_str(),
                 positionText(world.sharedStashPosition).c_str(), positionText(world.townCenterPosition).c_str(),
                 positionText(world.townFrontGatePosition).c_str());
    appendFormat(out, "  npcs face the centre: %d\n", int(world.faceNpcsTowardsTownCenter));
    // The directions may be fewer than the positions; an NPC without one is shown facing -1.
    for (size_t i = 0; i < world.npcPositions.size(); ++i)
        appendFormat(out, "  npc %zu at %s facing %d\n", i, positionText(world.npcPositions[i]).c_str(),
                     i < world.npcDirections.size() ? world.npcDirections[i] : -1);
    return out;
}
