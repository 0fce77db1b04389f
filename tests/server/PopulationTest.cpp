// Level population on the world-object fixture: the kiln's dungeon level
// filled around a hero, every object it holds, a purge and a second filling,
// the cells near gates and the special room over many seeds, and the edge
// cases of the population's parts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "server/Actor.h"
#include "server/LevelRecord.h"
#include "server/ObjectWorld.h"
#include "server/Player.h"
#include "server/objects/Chest.h"
#include "server/objects/Gate.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Torch.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"

namespace {

constexpr int32_t kCells = 9;

// The kiln's middle, from where the spawn steps reach every cell.
WorldPosition kilnMiddle() { return KilnTiles::at(12, 12); }

std::vector<Entity*> entitiesOnLevel(int32_t level) {
    std::vector<Entity*> out;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity && slot.entity->position().level == level) out.push_back(slot.entity);
    return out;
}

std::string entryOf(const Entity* entity) {
    const std::string name = entity->entryName();
    return name.empty() ? "-" : name;
}

// One line per entity of the level but the heroes: number, entity type,
// entry, tile, facing, level, the chest's key, the torch's light, health.
std::string dumpLevel(int32_t level) {
    std::ostringstream out;
    for (Entity* entity : entitiesOnLevel(level)) {
        if (dynamic_cast<Player*>(entity)) continue;
        int32_t column = 0, row = 0;
        gWorld->positionToTile(entity->position(), column, row);
        const auto* chest = dynamic_cast<Chest*>(entity);
        const auto* torch = dynamic_cast<Torch*>(entity);
        const std::string key = chest && !chest->requiresKey().empty() ? chest->requiresKey() : "-";
        const char* lit = torch ? (torch->on() ? "1" : "0") : "-";
        char line[256];
        std::snprintf(line, sizeof line, "%4d type %2d %-26s tile %2d,%2d facing %d level %d key %s lit %s health %d\n",
                      entity->entityNumber(), entity->getEntityType(), entryOf(entity).c_str(), column, row,
                      entity->facing(), entity->position().level, key.c_str(), lit, entity->health());
        out << line;
    }
    return out.str();
}

bool allCellsDone(int32_t level) {
    LevelRecord* record = gGame->levels().getLevelRecord(level);
    for (int32_t cell = 0; cell < kCells; ++cell)
        if (!record->isPopulated(cell)) return false;
    return true;
}

// populateAround from the kiln's middle until every cell is done.
void fillKiln() {
    for (int32_t pass = 0; pass < 4 && !allCellsDone(KilnTiles::kLevel); ++pass)
        gGame->spawner().populateAround(kilnMiddle());
}

std::string golden(const char* name) { return fixturePath(std::string("server/objects/") + name); }

void compareWithGolden(const std::string& text, const char* name) {
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden(name)) << text;
    EXPECT_EQ(text, readWholeFile(golden(name)));
}

// The entities a call makes: those of the table after it that were not
// there before.
struct Made {
    std::set<Entity*> before;
    Made() {
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity) before.insert(slot.entity);
    }
    std::vector<Entity*> now() const {
        std::vector<Entity*> out;
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity && !before.count(slot.entity)) out.push_back(slot.entity);
        return out;
    }
};

int32_t countEntry(const std::vector<Entity*>& entities, const std::string& name) {
    int32_t n = 0;
    for (const Entity* e : entities) n += e->entryName() == name ? 1 : 0;
    return n;
}

int32_t countActors(const std::vector<Entity*>& entities) {
    int32_t n = 0;
    for (Entity* e : entities) n += dynamic_cast<Actor*>(e) ? 1 : 0;
    return n;
}

// What only the random spawns of a cell make: monsters, the level's
// chests and its bone heaps.
bool isRandomSpawn(Entity* e) {
    const std::string name = e->entryName();
    return dynamic_cast<Actor*>(e) || name == "ChestWicker" || name == "ChestIronbound" || name == "ObjectBoneHeap";
}

WorldPosition cellCentre(int32_t cell) {
    WorldPosition centre = gSpawnSystem->cellCorner(KilnTiles::kLevel, cell);
    centre.x += 256.0f;
    centre.y += 256.0f;
    return centre;
}

TEST(PopulationTest, TheKilnFillsAroundAHeroAndRefillsWithoutWhatMayNotComeBack) {
    ObjectWorld world(1, 1, true);
    ASSERT_TRUE(world.built());
    ASSERT_TRUE(gWorld->isLevelLoaded(KilnTiles::kLevel));
    world.addHero(kilnMiddle());
    fillKiln();
    ASSERT_TRUE(allCellsDone(KilnTiles::kLevel));
    const std::string first = dumpLevel(KilnTiles::kLevel);
    compareWithGolden(first, "populate_level1.txt");
    EXPECT_TRUE(gGame->spawner().isSpecialRoomCell(KilnTiles::kLevel, KilnTiles::kVaultCell));

    // The level is purged and its cells filled again: nothing whose entry
    // sets DontRespawn stays.
    LevelRecord* record = gGame->levels().getLevelRecord(KilnTiles::kLevel);
    record->clearForPurge();
    gGame->update(0.0f);
    fillKiln();
    ASSERT_TRUE(allCellsDone(KilnTiles::kLevel));
    for (Entity* entity : entitiesOnLevel(KilnTiles::kLevel)) {
        const DatabaseEntry* entry = entity->getEntry();
        EXPECT_FALSE(entry && entry->getInt("DontRespawn") != 0) << entity->entryName();
    }
    const std::string second = dumpLevel(KilnTiles::kLevel);
    EXPECT_NE(second, first);
    compareWithGolden(second, "populate_level1_refilled.txt");
}

TEST(PopulationTest, CellsNearGatesAndTheSpecialRoomGetNoRandomSpawnsOverManySeeds) {
    int32_t gateCells = 0, openCells = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        ObjectWorld world(seed, int32_t(seed));
        ASSERT_TRUE(world.built()) << seed;
        world.addHero(kilnMiddle());
        std::vector<Gate*> gates;
        for (Entity* e : entitiesOnLevel(KilnTiles::kLevel))
            if (auto* gate = dynamic_cast<Gate*>(e)) gates.push_back(gate);
        for (int32_t cell = 0; cell < kCells; ++cell) {
            bool nearGate = false;
            for (const Gate* gate : gates)
                nearGate = nearGate || vec2Length(cellCentre(cell).offsetTo(gate->position())) <= 96.0f;
            const Made made;
            ASSERT_TRUE(gGame->spawner().populateCell(KilnTiles::kLevel, cell, 0)) << seed << " cell " << cell;
            const std::vector<Entity*> now = made.now();
            if (cell == KilnTiles::kVaultCell) {
                // Four torches and the ashes of its tiles; the room's two
                // urns, money and two monsters.
                EXPECT_EQ(countEntry(now, "ObjectWallTorch"), 4) << seed;
                EXPECT_EQ(countEntry(now, "ObjectAshPile"), 1) << seed;
                EXPECT_EQ(countEntry(now, "ObjectCinderUrn"), 2) << seed;
                EXPECT_EQ(countActors(now), 2) << seed;
                int32_t money = 0;
                for (Entity* e : now) {
                    EXPECT_FALSE(e->isExtraSpawn()) << seed;
                    EXPECT_NE(e->entryName(), "ChestWicker");
                    EXPECT_NE(e->entryName(), "ChestIronbound");
                    money += dynamic_cast<ItemGround*>(e) ? 1 : 0;
                }
                EXPECT_GE(money, 1) << seed;
                EXPECT_LE(money, 2) << seed;
            } else if (nearGate) {
                ++gateCells;
                for (Entity* e : now) EXPECT_FALSE(isRandomSpawn(e)) << seed << " cell " << cell << " " << entryOf(e);
            } else {
                for (Entity* e : now) openCells += isRandomSpawn(e) ? 1 : 0;
            }
        }
    }
    // The seeds put gates by some cells' middles, and the other cells fill.
    EXPECT_GT(gateCells, 5);
    EXPECT_GT(openCells, 200);
}

TEST(PopulationTest, CellAnswers) {
    ObjectWorld world(1);
    // No hero: try again later.
    EXPECT_FALSE(gSpawnSystem->populateLevelBlock(KilnTiles::kLevel, 0, 0, false));
    world.addHero(kilnMiddle());
    struct Case {
        int32_t level, cell;
        bool done;
        const char* why;
    } cases[] = {
        {KilnTiles::kLevel, 0, true, "a reached cell"},
        // Below the level's last row: outside the used area, and the
        // level is loaded, so it is done for good.
        {KilnTiles::kLevel, 9, true, "outside the used area of a loaded level"},
        {KilnTiles::kLevel, 40, true, "far outside the used area of a loaded level"},
        // A level that is not there is never loaded: later.
        {7, 0, false, "a level that does not exist"},
        {KilnTiles::kLevel, -1, false, "no cell"},
    };
    for (const Case& c : cases) {
        const Made made;
        EXPECT_EQ(gSpawnSystem->populateLevelBlock(c.level, c.cell, 0, false), c.done) << c.why;
        if (c.cell != 0) {
            EXPECT_TRUE(made.now().empty()) << c.why;
        }
    }
}

TEST(PopulationTest, GateDistanceAndCellPositions) {
    ObjectWorld world(1);
    for (Entity* e : entitiesOnLevel(KilnTiles::kLevel))
        if (dynamic_cast<Gate*>(e)) gGame->removeEntity(e), delete e;
    auto* gate = new Gate();
    const WorldPosition at = cellCentre(0);
    gate->setPosition(at);
    gate->setOrigin(at);
    ASSERT_GE(gGame->addEntity(gate, 0, true), 0);
    struct Case {
        float limit, dx;
        bool far;
    } cases[] = {
        {96.0f, 0.0f, false}, {96.0f, 90.0f, false}, {96.0f, 110.0f, true}, {0.0f, 0.0f, true}, {0.0f, 40.0f, true},
    };
    for (const Case& c : cases) {
        gSpawnSystem->minSpawnDistFromGates = c.limit;
        WorldPosition p = at;
        p.x += c.dx;
        EXPECT_EQ(gSpawnSystem->isFarFromGates(p), c.far) << c.limit << " " << c.dx;
    }
    gSpawnSystem->minSpawnDistFromGates = 96.0f;
    EXPECT_FALSE(gSpawnSystem->canSpawnInCell(0, KilnTiles::kLevel));
    EXPECT_TRUE(gSpawnSystem->canSpawnInCell(4, KilnTiles::kLevel));
    // A spawn position never lands by the gate while another try is left.
    for (int32_t i = 0; i < 50; ++i) {
        const WorldPosition p = gSpawnSystem->findSpawnPosition(KilnTiles::kLevel);
        EXPECT_EQ(p.level, KilnTiles::kLevel);
    }
    EXPECT_EQ(gSpawnSystem->findSpawnPosition(7).level, -1);

    // Inside the cell, a tile off its edges with the inset, on the grid.
    const WorldPosition corner = gSpawnSystem->cellCorner(KilnTiles::kLevel, 4);
    for (bool inset : {false, true}) {
        const float edge = inset ? 64.0f : 0.0f;
        for (int32_t i = 0; i < 200; ++i) {
            const WorldPosition p = gSpawnSystem->randomPositionInCell(corner, inset);
            EXPECT_EQ(p.level, KilnTiles::kLevel);
            EXPECT_GE(p.x, corner.x + edge - 16.0f);
            EXPECT_LE(p.x, corner.x + 512.0f - edge + 16.0f);
            EXPECT_GE(p.y, corner.y + edge - 16.0f);
            EXPECT_LE(p.y, corner.y + 512.0f - edge + 16.0f);
        }
    }
}

TEST(PopulationTest, SpecialRoomContents) {
    ObjectWorld world(1);
    world.addHero(kilnMiddle());
    const WorldPosition corner = gSpawnSystem->cellCorner(KilnTiles::kLevel, 0);
    struct Case {
        const char* room;
        int32_t objects, money, monsters;
    } cases[] = {
        // Lists of different lengths place no objects; money and monsters
        // come all the same.
        {"RoomFixtureUneven", 0, 1, 1},
        {"RoomFixtureTwo", 0, 0, 2},
        // A range given the wrong way round gives its minimum.
        {"RoomFixtureThreeToOne", 0, 0, 3},
    };
    for (const Case& c : cases) {
        const Made made;
        gSpawnSystem->spawnLevelContents(gDatabase->findEntry(c.room), corner, 1);
        const std::vector<Entity*> now = made.now();
        int32_t objects = 0, money = 0;
        for (Entity* e : now) {
            objects += e->entryName() == "ObjectAshPile" || e->entryName() == "ObjectBoneHeap" ? 1 : 0;
            money += dynamic_cast<ItemGround*>(e) ? 1 : 0;
        }
        EXPECT_EQ(objects, c.objects) << c.room;
        EXPECT_EQ(money, c.money) << c.room;
        EXPECT_EQ(countActors(now), c.monsters) << c.room;
    }
    const Made none;
    gSpawnSystem->spawnLevelContents(nullptr, corner, 1);
    EXPECT_TRUE(none.now().empty());
}

TEST(PopulationTest, CrowdedRoomIsCutToTheEntityTable) {
    ObjectWorld world(1);
    world.addHero(kilnMiddle());
    const Made made;
    gSpawnSystem->spawnLevelContents(gDatabase->findEntry("RoomFixtureCrowded"), cellCentre(0), 1);
    EXPECT_LE(int32_t(made.now().size()), SpawnSystem::kMaxRoomSpawns);
    EXPECT_NE(world.log().find("RoomFixtureCrowded: SpawnMaxCount above 1500 cut to 1500"), std::string::npos);
}

TEST(PopulationTest, AdditionalObjects) {
    ObjectWorld world(1);
    world.addHero(kilnMiddle());
    const WorldPosition at = cellCentre(4);
    // Chance 1 or more and 0 or less make no companion.
    for (const char* name : {"ObjectFixtureAlways", "ObjectFixtureNever"}) {
        EntityBase* object = gSpawnSystem->spawnObject(name, at, true);
        ASSERT_NE(object, nullptr) << name;
        const Made made;
        gSpawnSystem->spawnAdditionalObjects(object);
        EXPECT_TRUE(made.now().empty()) << name;
    }
    // A companion that cannot be made ends the chain at once: one distance,
    // one chance and one direction drawn, and nothing more.
    EntityBase* lost = gSpawnSystem->spawnObject("ObjectFixtureLostCompanion", at, true);
    ASSERT_NE(lost, nullptr);
    gRandomSystem->seed(0, 77u);
    const Made made;
    gSpawnSystem->spawnAdditionalObjects(lost);
    EXPECT_TRUE(made.now().empty());
    const float next = gRandomSystem->randomFloat(RandomGeneral);
    gRandomSystem->seed(0, 77u);
    for (int32_t i = 0; i < 4; ++i) gRandomSystem->randomFloat(RandomGeneral);
    EXPECT_EQ(next, gRandomSystem->randomFloat(RandomGeneral));

    // A bone heap's companions are bone heaps marked as such, in geometric
    // numbers: about 0.3 / 0.7 per heap.
    int32_t companions = 0;
    for (int32_t i = 0; i < 300; ++i) {
        EntityBase* heap = gSpawnSystem->spawnObject("ObjectBoneHeap", at, true);
        ASSERT_NE(heap, nullptr);
        const Made round;
        gSpawnSystem->spawnAdditionalObjects(heap);
        for (Entity* e : round.now()) {
            EXPECT_TRUE(e->isExtraSpawn());
            EXPECT_EQ(e->entryName(), "ObjectBoneHeap");
            ++companions;
        }
        for (Entity* e : round.now()) gGame->removeEntity(e), delete e;
        gGame->removeEntity(static_cast<Entity*>(heap));
        delete heap;
    }
    EXPECT_GT(companions, 80);
    EXPECT_LT(companions, 180);
}

}  // namespace
