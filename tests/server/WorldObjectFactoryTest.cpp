// The spawn system's chests and the game's object factory on the
// world-object fixture: each kind an entry names, the chest level's cap, an
// item laid beside a collecting chest (and one that lies there when a saved
// world is read back), and the loot of an opened chest with
// its break chance, trap and single kinds.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/net/BitStream.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "server/ObjectWorld.h"
#include "server/Player.h"
#include "server/objects/Chest.h"
#include "server/objects/Gate.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Torch.h"
#include "worldgen/SpawnHost.h"
#include "worldgen/SpawnSystem.h"

namespace {

std::vector<Entity*> madeSince(const std::set<Entity*>& before) {
    std::vector<Entity*> out;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity && !before.count(slot.entity)) out.push_back(slot.entity);
    return out;
}

std::set<Entity*> snapshot() {
    std::set<Entity*> out;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity) out.insert(slot.entity);
    return out;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class WorldObjectFactoryTest : public ::testing::Test {
protected:
    ObjectWorld world_{1};
    Player* hero_ = world_.addHero(KilnTiles::at(12, 4));
    // The open floor of the south cell, away from its tile objects.
    const WorldPosition floor_ = KilnTiles::at(12, 3);
};

TEST_F(WorldObjectFactoryTest, EachKindAnEntryNames) {
    struct Case {
        const char* entry;
        int32_t entityType;  // -1: none is made
    } cases[] = {
        {"ObjectWallTorch", EntityTypeCode::Torch},
        {"ObjectEmberBrazier", EntityTypeCode::Torch},
        {"ChestWicker", EntityTypeCode::Chest},
        {"ObjectFixtureTeleportGate", EntityTypeCode::Gate},
        {"ObjectBoneHeap", EntityTypeCode::Plain},
        // An ObjectType the factory does not know makes a plain object.
        {"ObjectFixtureCupboard", EntityTypeCode::Plain},
        // Doors are made with their own work: none yet, secret or not.
        {"ObjectFixtureSecretDoor", -1},
        {"ObjectFixtureNoSuchEntry", -1},
    };
    for (const Case& c : cases) {
        EntityBase* made = gSpawnSystem->spawnObject(c.entry, floor_, true);
        if (c.entityType < 0) {
            EXPECT_EQ(made, nullptr) << c.entry;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.entry;
        auto* object = dynamic_cast<Entity*>(made);
        ASSERT_NE(object, nullptr) << c.entry;
        EXPECT_EQ(object->getEntityType(), c.entityType) << c.entry;
        EXPECT_EQ(object->entryName(), c.entry);
        EXPECT_GE(object->entityNumber(), 0) << c.entry;
        EXPECT_EQ(object->position().level, KilnTiles::kLevel) << c.entry;
    }
    // Both teleport flags: the start's kind.
    auto* gate = dynamic_cast<Gate*>(gSpawnSystem->spawnObject("ObjectFixtureTeleportGate", floor_, true));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->gateKind(), 6);
    // One warning names the entry, however many are made.
    gSpawnSystem->spawnObject("ObjectFixtureCupboard", floor_, true);
    EXPECT_EQ(countOf(world_.log(), "ObjectFixtureCupboard: unknown ObjectType Cupboard"), 1u) << world_.log();
}

TEST_F(WorldObjectFactoryTest, ChestLevelsAreCutToTheMaximum) {
    DatabaseEntry* wicker = gDatabase->findEntry("ChestWicker");
    for (const auto& [asked, stored] : {std::pair{500, 30}, std::pair{31, 30}, std::pair{30, 30}, std::pair{7, 7}}) {
        std::unique_ptr<EntityBase> made(gSpawnSystem->createChest(KilnTiles::kLevel, wicker, asked));
        auto* chest = dynamic_cast<Chest*>(made.get());
        ASSERT_NE(chest, nullptr);
        EXPECT_EQ(chest->chestLevel(), stored) << asked;
    }
    // Rolled from the level, and of the level's list without an entry.
    for (int32_t i = 0; i < 20; ++i) {
        std::unique_ptr<EntityBase> made(gSpawnSystem->createChest(KilnTiles::kLevel, nullptr, 0));
        auto* chest = dynamic_cast<Chest*>(made.get());
        ASSERT_NE(chest, nullptr);
        EXPECT_GE(chest->chestLevel(), 1);
        EXPECT_LE(chest->chestLevel(), 30);
        const std::string name = chest->entryName();
        EXPECT_TRUE(name == "ChestWicker" || name == "ChestIronbound") << name;
    }
    // A level without chests makes none.
    EXPECT_EQ(gSpawnSystem->createChest(0, nullptr, 0), nullptr);
}

TEST_F(WorldObjectFactoryTest, AnItemLaidBesideACollectingChestGoesInside) {
    auto* coffer = dynamic_cast<Chest*>(gSpawnSystem->spawnObject("ChestStoneCoffer", floor_, false));
    ASSERT_NE(coffer, nullptr);
    ResourceHandle handle;
    gResourceSystem->request("Models/Props/relic.mdl", handle);
    auto* relic = dynamic_cast<ModelResource*>(gResourceSystem->getResource(handle));
    ASSERT_NE(relic, nullptr);
    struct Case {
        float dx;
        bool inside;
    } cases[] = {{64.0f, true}, {200.0f, false}};
    for (const Case& c : cases) {
        WorldPosition at = coffer->position();
        at.x += c.dx;
        const size_t before = coffer->contents().size();
        EntityBase* made = gSpawnHost->createObjectOfType(at, relic, 0, std::string(), false, false);
        if (c.inside) {
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(coffer->contents().size(), before + 1);
        } else {
            auto* ground = dynamic_cast<ItemGround*>(made);
            ASSERT_NE(ground, nullptr);
            EXPECT_EQ(ground->item()->entryName(), "ItemFixtureRelic");
            EXPECT_EQ(coffer->contents().size(), before);
        }
    }
    handle.release();
}

// Set up through the server: the coffer is placed by the spawn system and
// the idol dropped as a hero drops an item, then the world is
// written and read back as a continued game reads it.
TEST_F(WorldObjectFactoryTest, ASavedWorldBringsBackAnItemLyingBesideAClosedChest) {
    ResourceHandle handle;
    gResourceSystem->request("Models/Props/relic.mdl", handle);
    ASSERT_NE(dynamic_cast<ModelResource*>(gResourceSystem->getResource(handle)), nullptr);
    // Slot order is save order: each of the two is read first once, each
    // pair on its own floor so that the first pair, read back, stands apart.
    struct Case {
        bool chestFirst;
        WorldPosition floor;
    } cases[] = {{true, floor_}, {false, KilnTiles::at(12, 20)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chestFirst ? "chest saved first" : "item saved first");
        // The kiln's level is made again after a read, as a hero's coming
        // makes it.
        gWorld->addObserver(1, KilnTiles::kLevel);
        gWorld->generatePendingLevels();
        auto dropRelic = [&](const WorldPosition& at) {
            auto* relic = new Item();
            relic->setEntry(gDatabase->findEntry("ItemFixtureIdol"));
            relic->finishSetup();
            ItemGround* ground = ItemGround::spawnDropped(at, false, relic, true, false, false);
            if (!ground) delete relic;
            return ground;
        };
        WorldPosition open;
        ASSERT_TRUE(gGame->findOpenSpot(c.floor, open, 4, nullptr, true, false, false, 0));
        WorldPosition beside = open;
        beside.x += 32.0f;
        // The idol is dropped after the coffer is made (a coffer being made
        // takes in what lies beside it); a slot freed before it puts the
        // idol first in the table.
        Entity* keeper = nullptr;
        if (!c.chestFirst) {
            keeper = new Entity();
            keeper->setPosition(open);
            ASSERT_GE(gGame->addEntity(keeper, 0, false), 0);
        }
        auto* coffer = dynamic_cast<Chest*>(gSpawnSystem->spawnObject("ChestStoneCoffer", open, false));
        ASSERT_NE(coffer, nullptr);
        if (keeper) gGame->deleteEntity(keeper, true);
        ItemGround* ground = dropRelic(beside);
        ASSERT_NE(ground, nullptr);
        ASSERT_EQ(coffer->entityNumber() < ground->entityNumber(), c.chestFirst);
        ASSERT_TRUE(coffer->closed());
        ASSERT_LE(vec2Length(coffer->position().offsetTo(ground->position())), coffer->collectDist());
        const size_t held = coffer->contents().size();
        const WorldPosition lying = ground->position();
        const WorldPosition stands = coffer->position();

        BitStream stream;
        gGame->writeWorld(stream);
        gGame->clear();
        stream.rewind();
        std::string why;
        ASSERT_TRUE(gGame->readWorld(stream, "chars/test.wld", why)) << why << world_.log();
        auto near = [](const Entity* e, const WorldPosition& at) {
            return e->position().level == at.level && vec2Length(e->position().offsetTo(at)) < 1.0f;
        };
        std::vector<const Chest*> coffers;
        std::vector<const ItemGround*> relics;
        for (const EntitySlot& slot : gGame->entityTable()) {
            if (const auto* chest = dynamic_cast<const Chest*>(slot.entity); chest && near(chest, stands))
                coffers.push_back(chest);
            if (const auto* item = dynamic_cast<const ItemGround*>(slot.entity); item && near(item, lying))
                relics.push_back(item);
        }
        ASSERT_EQ(coffers.size(), 1u);
        EXPECT_EQ(coffers[0]->entryName(), "ChestStoneCoffer");
        EXPECT_TRUE(coffers[0]->closed());
        EXPECT_EQ(coffers[0]->contents().size(), held) << "the chest took nothing in while it was read";
        std::string grounds;
        for (const EntitySlot& slot : gGame->entityTable())
            if (const auto* item = dynamic_cast<const ItemGround*>(slot.entity))
                grounds += formatString("%s %d %.1f %.1f; ", item->entryName().c_str(), item->position().level,
                                        item->position().x, item->position().y);
        ASSERT_EQ(relics.size(), 1u) << grounds << formatString(" want %.1f %.1f", lying.x, lying.y);
        ASSERT_NE(relics[0]->item(), nullptr);
        EXPECT_EQ(relics[0]->item()->entryName(), "ItemFixtureIdol");
    }
    handle.release();
}

TEST_F(WorldObjectFactoryTest, ChestLoot) {
    ServerConnection* seen = world_.server().findConnection(hero_);
    ASSERT_NE(seen, nullptr);
    auto* chest = dynamic_cast<Chest*>(gSpawnSystem->spawnObject("ChestWicker", floor_, true));
    ASSERT_NE(chest, nullptr);
    // A seed whose first draw is below one half, for the break that strikes.
    uint32_t striking = 1;
    for (;; ++striking) {
        gRandomSystem->seed(0, striking);
        if (gRandomSystem->randomFloat(RandomGeneral) < 0.5f) break;
    }
    struct Case {
        const char* what;
        bool noLootIfTrap, hasTrap;
        float breakChance;
        size_t drops;
        const char* message;
    } cases[] = {
        {"plain", false, false, 0.0f, 2, nullptr},
        {"trapped, no loot if trapped", true, true, 0.0f, 0, nullptr},
        {"untrapped, no loot if trapped", true, false, 0.0f, 2, nullptr},
        {"every item broken", false, false, 1.0f, 0, "msg 3 \"$$AllItemsInChestBroken$$\" 0"},
        {"one item broken", false, false, 0.5f, 1, "msg 3 \"$$ItemInChestBroken$$\" 0"},
    };
    for (const Case& c : cases) {
        ChestLoot loot;
        loot.itemChance = 1.0f;
        loot.minItems = 2;
        loot.maxItems = 2;
        loot.noLootIfTrap = c.noLootIfTrap;
        loot.hasTrap = c.hasTrap;
        loot.level = 3;
        gRandomSystem->seed(0, striking);
        seen->texts().clear();
        const std::set<Entity*> before = snapshot();
        gSpawnSystem->dropChestItems(chest, loot, 0.0f, 0.0f, 0.0f, c.breakChance);
        const std::vector<Entity*> made = madeSince(before);
        EXPECT_EQ(made.size(), c.drops) << c.what;
        for (Entity* e : made) EXPECT_NE(dynamic_cast<ItemGround*>(e), nullptr) << c.what;
        if (c.message) {
            ASSERT_EQ(seen->texts().size(), 1u) << c.what;
            EXPECT_EQ(seen->texts()[0], c.message) << c.what;
        } else {
            EXPECT_TRUE(seen->texts().empty()) << c.what;
        }
    }
}

TEST_F(WorldObjectFactoryTest, SingleKindDrops) {
    struct Case {
        const char* kind;
        EntityBase* (*drop)(const WorldPosition&);
        bool (*fits)(const Item&);
    } cases[] = {
        {"weapon", [](const WorldPosition& p) { return gSpawnSystem->dropWeaponItem(3, 0.0f, p); },
         [](const Item& i) {
             return i.basicType >= ItemRequirement::WeaponDagger && i.basicType <= ItemRequirement::WeaponBow;
         }},
        {"armour", [](const WorldPosition& p) { return gSpawnSystem->dropArmorItem(3, 0.0f, p); },
         [](const Item& i) {
             return i.basicType >= ItemRequirement::ArmorCloth && i.basicType <= ItemRequirement::ArmorPlate;
         }},
        {"food", [](const WorldPosition& p) { return gSpawnSystem->dropFoodItem(3, p); },
         [](const Item& i) { return i.itemType == ItemType::Food; }},
    };
    for (const Case& c : cases) {
        for (int32_t i = 0; i < 10; ++i) {
            auto* ground = dynamic_cast<ItemGround*>(c.drop(floor_));
            ASSERT_NE(ground, nullptr) << c.kind;
            ASSERT_NE(ground->item(), nullptr) << c.kind;
            EXPECT_TRUE(c.fits(*ground->item())) << c.kind << " " << ground->item()->entryName();
        }
    }
    // Tables without a weapon: nothing after the attempts.
    LevelSpawnTable held = std::move(gSpawnSystem->normalItems);
    gSpawnSystem->normalItems = LevelSpawnTable();
    gSpawnSystem->normalItems.add(
        std::make_unique<SpawnEntry>(SpawnEntry{gDatabase->findEntry("LootBone"), 1.0f, 1, 105}));
    const std::set<Entity*> before = snapshot();
    EXPECT_EQ(gSpawnSystem->dropWeaponItem(3, 0.0f, floor_), nullptr);
    EXPECT_TRUE(madeSince(before).empty());
    gSpawnSystem->normalItems = std::move(held);
}

}  // namespace
