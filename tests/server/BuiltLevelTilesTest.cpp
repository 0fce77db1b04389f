// The kiln's tile objects once its level is built: each stands once before
// any hero comes near, the cells a hero fills add none again, a world saved
// before the hero came gives them and its drawn room back, and a world file
// of the version before keeps its filled cells' objects and gets the rest.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/SaveVersions.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "server/Actor.h"
#include "server/LevelRecord.h"
#include "server/ObjectWorld.h"
#include "worldgen/Level.h"

namespace {

constexpr int32_t kCells = 9;

// The entry each tile of the kiln names through its object model.
std::map<std::pair<int32_t, int32_t>, std::string> tileObjectEntries() {
    std::map<std::pair<int32_t, int32_t>, std::string> out;
    for (int32_t x = 0; x < gGameData->levelTileWidth; ++x) {
        for (int32_t y = 0; y < gGameData->levelTileHeight; ++y) {
            ResourceHandle model;
            TileObjectInstance* instance = nullptr;
            gWorld->getTileObjectInstance(KilnTiles::kLevel, x, y, model, instance);
            auto* resource =
                model.index >= 0 ? dynamic_cast<ModelResource*>(gResourceSystem->getResource(model)) : nullptr;
            const DatabaseEntry* entry =
                resource && !resource->objectType.empty() ? gDatabase->findEntry(resource->objectType) : nullptr;
            if (entry) out[{x, y}] = entry->name;
            model.release();
        }
    }
    return out;
}

// One line per tile that names an object: how many entities of that object
// have their origin there.
std::string tileCounts() {
    const auto tiles = tileObjectEntries();
    std::map<std::pair<int32_t, int32_t>, int32_t> counts;
    for (const auto& tile : tiles) counts[tile.first] = 0;
    for (const EntitySlot& slot : gGame->entityTable()) {
        const Entity* entity = slot.entity;
        if (!entity || entity->origin().level != KilnTiles::kLevel) continue;
        int32_t column = 0, row = 0;
        gWorld->positionToTile(entity->origin(), column, row);
        const auto tile = tiles.find({column, row});
        if (tile != tiles.end() && tile->second == entity->entryName()) ++counts[tile->first];
    }
    std::string text;
    for (const auto& [tile, count] : counts)
        text += formatString("%d,%d %s %d\n", tile.first, tile.second, tiles.at(tile).c_str(), count);
    return text;
}

int32_t countOnKiln(const char* entryName) {
    int32_t n = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity && slot.entity->position().level == KilnTiles::kLevel && slot.entity->entryName() == entryName)
            ++n;
    return n;
}

int32_t actorsOnKiln() {
    int32_t n = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity && slot.entity->position().level == KilnTiles::kLevel && dynamic_cast<Actor*>(slot.entity)) ++n;
    return n;
}

LevelRecord& kilnRecord() { return *gGame->levels().getLevelRecord(KilnTiles::kLevel); }

bool allCellsDone() {
    for (int32_t cell = 0; cell < kCells; ++cell)
        if (!kilnRecord().isPopulated(cell)) return false;
    return true;
}

void fillKiln() {
    for (int32_t pass = 0; pass < 4 && !allCellsDone(); ++pass) gGame->spawner().populateAround(KilnTiles::at(12, 12));
}

// The tile objects as the cells filled near a hero place them, with no
// level build before: what every other way must give.
std::string filledOnlyNearAHero() {
    ObjectWorld world(1, 1);
    world.addHero(KilnTiles::at(12, 12));
    fillKiln();
    return tileCounts();
}

// The bytes into a cleared game, which goes on where the file left it: its
// levels up again and the reward chests kept out of the counts.
bool continueFrom(const std::vector<uint8_t>& bytes, std::string& why) {
    gGame->clear();
    BitStream stream;
    stream.appendBytes(bytes.data(), bytes.size());
    stream.rewind();
    if (!gGame->readWorld(stream, "chars/kiln.wld", why)) return false;
    for (int32_t level = 0; level < gWorld->getLevelCount(); ++level) gGame->spawner().markBonusChestOpened(level);
    gGame->setStarted(0);
    gWorld->addObserver(1, KilnTiles::kLevel);
    gWorld->generatePendingLevels();
    return true;
}

std::vector<uint8_t> worldBytes() {
    BitStream stream;
    gGame->writeWorld(stream);
    return stream.bytes();
}

TEST(BuiltLevelTiles, EachTileObjectStandsOnceWhetherTheLevelOrAHeroCameFirst) {
    const std::string expected = filledOnlyNearAHero();
    ASSERT_NE(expected.find(" 1\n"), std::string::npos) << expected;
    ASSERT_EQ(expected.find(" 2\n"), std::string::npos) << expected;

    struct Case {
        const char* name;
        bool heroBeforeBuild;  // the hero stands there at the first tick
        bool savedBeforeHero;  // the world is saved and continued first
    };
    const Case cases[] = {
        {"the level first, then the hero", false, false},
        {"the hero there from the start", true, false},
        {"saved and continued before the hero", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectWorld world(1, 1);
        if (c.heroBeforeBuild) world.addHero(KilnTiles::at(12, 12));
        gGame->update(0.05f);
        if (!c.heroBeforeBuild) {
            // Only the tiles' objects: no cell filled, no monster, and the
            // vault's room drawn for when a hero comes.
            EXPECT_EQ(tileCounts(), expected);
            EXPECT_EQ(kilnRecord().populatedCount(), 0);
            EXPECT_EQ(actorsOnKiln(), 0);
            EXPECT_EQ(kilnRecord().drawnRooms(),
                      (std::map<int32_t, std::string>{{KilnTiles::kVaultCell, "RoomFixtureVault"}}));
        }
        if (c.savedBeforeHero) {
            const std::vector<uint8_t> saved = worldBytes();
            std::string why;
            ASSERT_TRUE(continueFrom(saved, why)) << why;
            EXPECT_EQ(tileCounts(), expected) << "the objects come back from the file";
            EXPECT_EQ(kilnRecord().drawnRooms(),
                      (std::map<int32_t, std::string>{{KilnTiles::kVaultCell, "RoomFixtureVault"}}));
            // Once made again, the world's bytes hold still from load to load.
            const std::vector<uint8_t> again = worldBytes();
            ASSERT_TRUE(continueFrom(again, why)) << why;
            EXPECT_EQ(worldBytes(), again);
            EXPECT_EQ(tileCounts(), expected);
            gGame->update(0.05f);
            EXPECT_EQ(tileCounts(), expected) << "the level built again places none of them again";
        }
        if (!c.heroBeforeBuild) world.addHero(KilnTiles::at(12, 12));
        fillKiln();
        for (int32_t tick = 0; tick < 3; ++tick) gGame->update(0.05f);
        ASSERT_TRUE(allCellsDone());
        EXPECT_EQ(tileCounts(), expected);
        // The vault fills with the room drawn for it, which is then spent.
        EXPECT_TRUE(gGame->spawner().isSpecialRoomCell(KilnTiles::kLevel, KilnTiles::kVaultCell));
        EXPECT_EQ(countOnKiln("ObjectCinderUrn"), 2);
        EXPECT_GT(actorsOnKiln(), 0);
        EXPECT_TRUE(kilnRecord().drawnRooms().empty());
    }
}

TEST(BuiltLevelTiles, AWorldFileOfTheVersionBeforeKeepsItsFilledCellsAndGetsTheRestOnce) {
    const std::string expected = filledOnlyNearAHero();
    // Written before tile objects stood on built levels: the cells 0, 1 and
    // the vault filled near a hero, the others untouched.
    const std::string file = readWholeFile(fixturePath("server/objects/kiln-103.wld"));
    ASSERT_FALSE(file.empty());
    std::vector<uint8_t> bytes(file.begin(), file.end());
    BitStream header;
    header.appendBytes(bytes.data(), bytes.size());
    header.rewind();
    ASSERT_EQ(header.readInt(32), SaveVersion::kWithRarity);

    ObjectWorld world(1, 1);
    std::string why;
    ASSERT_TRUE(continueFrom(bytes, why)) << why;
    for (int32_t cell = 0; cell < kCells; ++cell) {
        const bool filled = cell == 0 || cell == 1 || cell == KilnTiles::kVaultCell;
        EXPECT_EQ(kilnRecord().isPopulated(cell), filled) << cell;
        EXPECT_EQ(kilnRecord().tilesPlaced(cell), filled) << cell;
    }
    const int32_t urns = countOnKiln("ObjectCinderUrn");
    EXPECT_EQ(urns, 2) << "the vault was filled in the file";
    gGame->update(0.05f);
    EXPECT_EQ(tileCounts(), expected);
    for (int32_t cell = 0; cell < kCells; ++cell) EXPECT_TRUE(kilnRecord().tilesPlaced(cell)) << cell;
    EXPECT_TRUE(kilnRecord().drawnRooms().empty()) << "the vault drew its room when it filled";

    // The version it is saved at now carries the placed cells: saved and
    // continued, nothing is placed twice.
    const std::vector<uint8_t> saved = worldBytes();
    ASSERT_TRUE(continueFrom(saved, why)) << why;
    gGame->update(0.05f);
    EXPECT_EQ(tileCounts(), expected);
    EXPECT_EQ(countOnKiln("ObjectCinderUrn"), urns);
}

}  // namespace
