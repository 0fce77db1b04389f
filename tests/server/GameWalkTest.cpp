// A hero walks the fixture world from the town over two levels and back for
// 12,000 ticks while a spawner fills every cell the Game populates with six
// plain entities. Every 1,000 ticks the live count, the populated cells of
// each level and the purges so far are compared with the stored record; the
// table never holds more than its slots, the town and the hero's level are
// never cleared, and a second run gives the same state hashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "engine/data/SafeClass.h"
#include "engine/resources/ModelResource.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/ShaderSystem.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/creatures/StatusEffect.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {

constexpr int32_t kTicks = 12000;
constexpr int32_t kReportEvery = 1000;
constexpr int32_t kPerCell = 6;
// A plain entity gets a "delete" event of this delay at this tick.
constexpr int32_t kDeleteAtTick = 100;
constexpr float kDeleteDelay = 2.01f;

SystemsSetup walkSetup() {
    SystemsSetup setup;
    setup.base = fixturePath("server/base");
    setup.prefix = "thornvale-walk-";
    setup.console = true;
    setup.readConfigFiles = true;
    setup.registerCommands = true;
    setup.registerConsoleCommands = true;
    setup.colors = true;
    setup.random = true;
    setup.seed = 1;
    setup.database = true;
    setup.loadDatabase = true;
    setup.rows = {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game"};
    setup.steps = {"resources", "shaders", "world", "listeners"};
    return setup;
}

// Six entities in two rows of three inside the cell.
bool fillCell(int32_t level, int32_t cell) {
    const int32_t across = gGameData->blocksAcross;
    const float width = gGameData->blockWidth, height = gGameData->blockHeight;
    const float left = float(cell % across) * width, bottom = float(cell / across) * height;
    for (int32_t i = 0; i < kPerCell; ++i) {
        auto* entity = new Entity();
        entity->storePosition(WorldPosition{level, left + width * float(1 + i % 3) / 4.0f,
                                            bottom + height * float(1 + i / 3) / 3.0f, true});
        if (gGame->addEntity(entity, 0, true) < 0) delete entity;
    }
    return true;
}

uint64_t mix(uint64_t hash, uint64_t value) {
    hash ^= value;
    return hash * 1099511628211ull;
}

uint64_t floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The table, the level records and the clock in one number.
uint64_t stateHash() {
    uint64_t hash = 14695981039346656037ull;
    for (int32_t i = 0; i < Game::kEntitySlots; ++i) {
        const Entity* entity = gGame->getEntity(i);
        if (!entity) continue;
        hash = mix(hash, uint64_t(i));
        hash = mix(hash, uint64_t(uint32_t(entity->position().level)));
        hash = mix(hash, floatBits(entity->position().x));
        hash = mix(hash, floatBits(entity->position().y));
    }
    for (const auto& record : gGame->levels().levelRecords()) {
        hash = mix(hash, uint64_t(uint32_t(record->populatedCount())));
        for (bool bit : record->populated()) hash = mix(hash, bit ? 1u : 0u);
    }
    for (int32_t level : gGame->levels().activeLevels()) hash = mix(hash, uint64_t(uint32_t(level)));
    hash = mix(hash, uint64_t(uint32_t(gGame->clock().minutes)));
    hash = mix(hash, floatBits(gGame->clock().seconds));
    return hash;
}

struct WalkResult {
    std::string record;
    std::vector<uint64_t> hashes;
};

WalkResult walk() {
    WalkResult result;
    SystemsEnvironment env(walkSetup());
    gWorld->seed = 1;
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    EXPECT_TRUE(gWorld->build("World", 0, 0, "Standard", 1));
    const int32_t levels = gWorld->getLevelCount();
    EXPECT_GE(levels, 3);
    if (levels < 3) return result;
    gGame->levels().createLevelRecords();
    gGame->setStarted(0);
    gGame->spawner().setCellPopulator([](int32_t level, int32_t cell, int32_t, bool) { return fillCell(level, cell); });

    // The legs: the town's middle, past the middles of level 1 and level 2
    // (the World moves a player's block of active levels once the player is
    // a whole level from its centre's middle), and back past the town's.
    const float midX = gGameData->levelWidth * 0.5f, midY = gGameData->levelHeight * 0.5f;
    const WorldPosition stops[] = {{0, midX, midY, true},
                                   {1, midX, midY + 160.0f, true},
                                   {2, midX, midY + 160.0f, true},
                                   {0, midX, midY - 160.0f, true}};
    constexpr int32_t kLegTicks = kTicks / 3;

    auto* hero = new Player();
    hero->storePosition(stops[0]);
    const int32_t number = gGame->addEntity(hero, 0, false);
    EXPECT_EQ(number, 0);
    gWorld->addObserver(number, 0);
    gWorld->generatePendingLevels();

    std::vector<int32_t> lastCounts(size_t(levels), 0);
    int32_t purges = 0;
    SafePointer<Entity> doomed;
    WorldPosition next = stops[0];
    for (int32_t tick = 1; tick <= kTicks; ++tick) {
        // Equal steps along each leg, carried across level borders one at
        // a time.
        const int32_t leg = (tick - 1) / kLegTicks;
        const Vec2 offset = stops[leg].offsetTo(stops[leg + 1]);
        next.x += offset.x / float(kLegTicks);
        next.y += offset.y / float(kLegTicks);
        next.normalize();
        hero->setPosition(next);
        gWorld->updateObserver(number, next);
        gWorld->generatePendingLevels();

        if (tick == kDeleteAtTick) {
            for (int32_t i = 1; i < Game::kEntitySlots && !doomed.get(); ++i) doomed = gGame->getEntity(i);
            EXPECT_NE(doomed.get(), nullptr);
            if (doomed.get())
                gGame->events().scheduleEvent(gEventSystem->newEvent(Entity::deleteEventType), doomed.get(),
                                              kDeleteDelay);
        }
        gGame->update(0.05f);
        // Scheduled before its 1st tick, 2.01 s run out within the 41st.
        if (tick == kDeleteAtTick + 39) {
            EXPECT_NE(doomed.get(), nullptr);
        }
        if (tick == kDeleteAtTick + 40) {
            EXPECT_EQ(doomed.get(), nullptr);
        }

        const int32_t live = gGame->countLiveEntities();
        EXPECT_LE(live, Game::kEntitySlots);
        for (int32_t level = 0; level < levels; ++level) {
            const int32_t count = gGame->levels().levelRecords()[size_t(level)]->populatedCount();
            if (count < lastCounts[size_t(level)]) {
                ++purges;
                result.record +=
                    formatString("tick %d purged level %d (%d cells)\n", tick, level, lastCounts[size_t(level)]);
                EXPECT_NE(level, 0) << tick;
                EXPECT_NE(level, hero->position().level) << tick;
            }
            lastCounts[size_t(level)] = count;
        }
        result.hashes.push_back(stateHash());
        if (tick % kReportEvery) continue;
        // The World keeps the hero's level active.
        EXPECT_TRUE(gGame->levels().isLevelActive(hero->position().level)) << tick;
        result.record +=
            formatString("tick %d level %d live %d purges %d cells", tick, hero->position().level, live, purges);
        for (int32_t count : lastCounts) result.record += formatString(" %d", count);
        result.record += "\n";
    }
    gGame->spawner().setCellPopulator(nullptr);
    return result;
}

TEST(GameWalk, HeroWalksThroughThreeLevelsAndBack) {
    const WalkResult first = walk();
    const std::string golden = fixturePath("server/walk.txt");
    if (std::getenv("THORNVALE_UPDATE_GOLDEN")) writeWholeFile(golden, first.record);
    EXPECT_EQ(first.record, readWholeFile(golden));

    const WalkResult second = walk();
    ASSERT_EQ(second.hashes.size(), first.hashes.size());
    for (size_t i = 0; i < first.hashes.size(); ++i) ASSERT_EQ(second.hashes[i], first.hashes[i]) << "tick " << i + 1;
}

}  // namespace

namespace {

// The purge's choice among levels: the town, a level with a player on it
// (visited this very moment) and an active level are passed over; of the
// rest the one visited longest ago is cleared, except for its kept cells.
TEST(GamePurge, ClearsTheLevelVisitedLongestAgo) {
    SystemsEnvironment env(walkSetup());
    gWorld->seed = 1;
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    ASSERT_TRUE(gWorld->build("World", 0, 0, "Standard", 1));
    ASSERT_GE(gWorld->getLevelCount(), 5);
    gGame->levels().createLevelRecords();
    gGame->setStarted(gGame->startLevel());
    gGame->clock() = GameClock{0, 0, 5, 0.0f};

    // Level n was last visited n seconds into the world; each has an entity
    // in cell 0 and one in cell 1, and cell 1 of level 4 is kept.
    std::vector<SafePointer<Entity>> inCell0, inCell1;
    for (int32_t level = 0; level < 5; ++level) {
        LevelRecord& record = *gGame->levels().levelRecords()[size_t(level)];
        record.markPopulated(0);
        record.markPopulated(1);
        record.lastVisit() = GameClock{0, 0, 0, float(level)};
        for (int32_t cell = 0; cell < 2; ++cell) {
            auto* entity = new Entity();
            entity->storePosition(WorldPosition{level, gGameData->blockWidth * (float(cell) + 0.5f), 10.0f, true});
            ASSERT_GE(gGame->addEntity(entity, 0, false), 0);
            (cell ? inCell1 : inCell0).emplace_back(entity);
        }
    }
    gGame->levels().keepLevelCell(4, 1);

    // Below the threshold nothing happens, but the timer starts.
    gGame->purgeEntities(false);
    EXPECT_TRUE(gGame->purgeTimer().running);
    EXPECT_TRUE(gGame->events().timedEvents().empty());

    // Level 0 is the oldest but the town; level 1 is active and level 2 has
    // a player on it now, so level 3 goes.
    gGame->levels().activeLevels().push_back(1);
    gGame->levels().levelRecords()[2]->lastVisit() = gGame->clock();
    gGame->purgeEntities(true);
    EXPECT_EQ(gGame->levels().levelRecords()[3]->populatedCount(), 0);
    EXPECT_EQ(gGame->levels().levelRecords()[4]->populatedCount(), 2);
    gGame->events().processTimedEvents(0.05f);
    for (int32_t level = 0; level < 5; ++level) {
        EXPECT_EQ(inCell0[size_t(level)].get() == nullptr, level == 3) << level;
        EXPECT_EQ(inCell1[size_t(level)].get() == nullptr, level == 3) << level;
    }

    // Level 3 has no populated cell left, so level 4 is next: its kept cell
    // and the entity in it stay.
    gGame->purgeEntities(true);
    EXPECT_EQ(gGame->levels().levelRecords()[4]->populatedCount(), 1);
    gGame->events().processTimedEvents(0.05f);
    EXPECT_EQ(inCell0[4].get(), nullptr);
    EXPECT_NE(inCell1[4].get(), nullptr);

    // With nothing left to choose, the timer is not restarted.
    gGame->purgeTimer().remaining = 0.0f;
    gGame->purgeEntities(true);
    EXPECT_EQ(gGame->purgeTimer().remaining, 0.0f);
    EXPECT_NE(inCell0[0].get(), nullptr);
}

// A forced purge of a level deletes its common creatures and objects but
// never a player, a pet, a stash or a unique, legendary or boss monster.
TEST(GamePurge, KeepsPlayersPetsStashesAndRareMonsters) {
    SystemsEnvironment env(walkSetup());
    gWorld->seed = 1;
    gWorld->worldSizeEntry = kNoDatabaseIndex;
    ASSERT_TRUE(gWorld->build("World", 0, 0, "Standard", 1));
    ASSERT_GE(gWorld->getLevelCount(), 4);
    gGame->levels().createLevelRecords();
    gGame->setStarted(gGame->startLevel());
    gGame->clock() = GameClock{0, 0, 5, 0.0f};
    for (int32_t level = 0; level < gWorld->getLevelCount(); ++level)
        gGame->levels().levelRecords()[size_t(level)]->lastVisit() = gGame->clock();
    gGame->levels().levelRecords()[3]->markPopulated(0);
    gGame->levels().levelRecords()[3]->lastVisit() = GameClock{};

    struct Case {
        const char* name;
        Entity* entity;
        bool stays;
    };
    const auto actor = [](int32_t rarity, bool pet) {
        auto* monster = new Actor();
        monster->setMonsterRarity(rarity);
        if (pet) {
            auto* effect = new StatusEffect();
            effect->pet = true;
            monster->statusEffects().push_back(effect);
        }
        return monster;
    };
    const auto object = [](const char* entryName) {
        auto* entity = new Entity();
        if (entryName) entity->setEntry(gDatabase->findEntry(entryName));
        return entity;
    };
    const Case cases[] = {
        {"plain entity", object(nullptr), false},
        {"common monster", actor(MonsterRarity::Normal, false), false},
        {"very rare monster", actor(MonsterRarity::VeryRare, false), false},
        {"unique monster", actor(MonsterRarity::Unique, false), true},
        {"legend", actor(MonsterRarity::Legend, false), true},
        {"boss", actor(MonsterRarity::Boss, false), true},
        {"pet", actor(MonsterRarity::Normal, true), true},
        {"player", new Player(), true},
        {"stash", object("PurgeStashMine"), true},
        {"shared stash", object("PurgeStashShared"), true},
    };
    std::vector<SafePointer<Entity>> placed;
    for (const Case& c : cases) {
        c.entity->storePosition(WorldPosition{3, gGameData->blockWidth * 0.5f, 10.0f + float(placed.size()), true});
        ASSERT_GE(gGame->addEntity(c.entity, 0, false), 0) << c.name;
        placed.emplace_back(c.entity);
    }
    // Level 3 was visited longest ago: the forced purge clears it.
    gGame->purgeEntities(true);
    EXPECT_EQ(gGame->levels().levelRecords()[3]->populatedCount(), 0);
    gGame->events().processTimedEvents(0.05f);
    for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(placed[i].get() != nullptr, cases[i].stays) << cases[i].name;
}

}  // namespace
