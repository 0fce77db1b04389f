/*
 * Checks monster spawning on a generated sample level: placement, rarity rolls, enhancement
 * counts, the area's spawn chance and a full entity table. A fixture builds the systems and the
 * world anew for each of its tests, and a recording host collects what gets spawned so that the
 * tests can inspect it. Some tests go through the whole spawn, others call the create, roll or try
 * step directly and own the monster they get back. The last test uses no fixture: it runs the
 * driver with scripted commands and reads the log it wrote.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/Driver.h"
#include "engine/core/WorldPosition.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/SpawnTestSupport.h"
#include "worldgen/World.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// The sample world (Standard, seed 2) with the barrows level 3 generated.
class SpawnMonsters : public ::testing::Test {
protected:
    // The order matters: the world can only be built once the environment exists, and the layout
    // is acquired before generation. The fatal assertions keep a test body from running on a
    // missing or unloaded level.
    void SetUp() override {
        env_ = std::make_unique<SystemsEnvironment>(spawnContentSetup());
        buildSampleWorld(*gWorld);
        level_ = gWorld->getLevel(kLevel);
        ASSERT_NE(level_, nullptr);
        level_->acquireLayout(-1);
        level_->ensureGenerated();
        ASSERT_TRUE(gWorld->isLevelLoaded(kLevel));
    }
    void TearDown() override {
        host_.reset();
        // Must use the same id, -1, as the acquire in SetUp, and must come before the environment
        // goes. The null check is needed because gtest runs TearDown even when SetUp failed before
        // finding the level.
        if (level_) level_->releaseLayout(-1);
        env_.reset();
    }
    // An unknown name is reported as a non-fatal failure, so the caller still receives the null
    // pointer and carries on.
    static MonsterTypeDefinition* type(const char* name) {
        MonsterTypeDefinition* t = gGameData->findMonsterType(name);
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    // For monsters the count does not grow steadily with rarity: 1, 2, 1, 2 from Common to
    // VeryRare, against 1, 2, 3, 4 for NPCs. Normal and the tiers above VeryRare fall to the
    // default and expect none from the tables.
    static int32_t expectedCount(int32_t rarity, bool npc) {
        switch (rarity) {
            case MonsterRarity::Common:
                return 1;
            case MonsterRarity::Uncommon:
                return 2;
            case MonsterRarity::Rare:
                return npc ? 3 : 1;
            case MonsterRarity::VeryRare:
                return npc ? 4 : 2;
            default:
                return 0;
        }
    }

    static constexpr int32_t kLevel = 3;
    std::unique_ptr<SystemsEnvironment> env_;
    // Created with the fixture object, so it already exists when SetUp starts building the
    // environment.
    std::unique_ptr<RecordingSpawnHost> host_ = std::make_unique<RecordingSpawnHost>();
    Level* level_ = nullptr;
};

// The array's length is also the entity count the first test expects, so a name added here is
// covered without further changes.
const char* const kSampleTypes[] = {
    "MonsterOrc1",         "MonsterMireling2",  "MonsterHusk1",           "MonsterHusk2",
    "MonsterCinderHound1", "MonsterTownsfolk1", "MonsterTownsfolkTrader", "MonsterMirelingMatriarch",
    "MonsterHuskOldMarrow"};
}  // namespace

// Every sample type lands on a free cell of the level with its rarity's
// effect (none for NPCs and Normal monsters) and at most its enhancements.
TEST_F(SpawnMonsters, EverySampleTypeLandsOnAFreeCell) {
    // All the types ask for this same spot, so the spawner has to move later ones aside; the
    // pairwise check at the end depends on that.
    const WorldPosition middle{kLevel, gLevelWidthUnits * 0.5f, gLevelHeightUnits * 0.5f, true};
    for (const char* name : kSampleTypes) {
        SCOPED_TRACE(name);
        EntityBase* placed =
            gSpawnSystem->spawnMonster(-1, type(name), middle, MonsterRarity::Normal, MonsterRarity::Boss);
        ASSERT_NE(placed, nullptr);
        auto* m = static_cast<SpawnTestMonster*>(placed);
        EXPECT_EQ(m->position().level, kLevel);
        EXPECT_FALSE(gWorld->isPositionBlocked(m->position()));
        // The rarity is read back from the monster because the call only gives a range, Normal to
        // Boss.
        const bool effect = m->rarity != MonsterRarity::Normal && !m->npc;
        EXPECT_EQ(m->ownEffects.size(), effect ? 1u : 0u);
        if (effect) {
            EXPECT_EQ(m->ownEffects[0], std::string("EnhancementRarity") + kMonsterRarityNames[m->rarity]);
        }
        // Only an upper bound here, unlike the exact count tested at level 10, where the tables
        // are known to have entries.
        EXPECT_LE(int32_t(m->enhancements.size()), expectedCount(m->rarity, m->npc));
        EXPECT_EQ(m->vendor, type(name)->vendor);
        // Exactly two recalculations, with 0 first and then 1; an extra, missing or swapped one
        // fails.
        EXPECT_EQ(m->recalculations, (std::vector<int32_t>{0, 1}));
    }
    EXPECT_EQ(host_->entities.size(), std::size(kSampleTypes));
    // No two on one cell.
    for (size_t i = 0; i < host_->entities.size(); ++i)
        for (size_t j = i + 1; j < host_->entities.size(); ++j)
            EXPECT_FALSE(host_->entities[i]->position().x == host_->entities[j]->position().x &&
                         host_->entities[i]->position().y == host_->entities[j]->position().y);
}

// At level 10 every enhancement table has entries: each rarity gets exactly
// its count, NPCs from the NPC table.
TEST_F(SpawnMonsters, EnhancementCountsByRarity) {
    for (const char* name : {"MonsterHusk1", "MonsterTownsfolk1"}) {
        for (int32_t rarity = MonsterRarity::Normal; rarity <= MonsterRarity::VeryRare; ++rarity) {
            SCOPED_TRACE(std::string(name) + " " + kMonsterRarityNames[rarity]);
            // The monster is created without being placed, so the test owns it and frees it at the
            // end of each pass.
            std::unique_ptr<EntityBase> made(gSpawnSystem->createMonster(type(name), rarity, 10, true, false, false));
            ASSERT_NE(made, nullptr);
            auto* m = static_cast<SpawnTestMonster*>(made.get());
            EXPECT_TRUE(m->marked);
            EXPECT_EQ(int32_t(m->enhancements.size()), expectedCount(rarity, m->npc));
            for (const std::string& e : m->enhancements) {
                const SpawnEntry* found = nullptr;
                for (const auto& s : gSpawnSystem->npcEnhancements.entries())
                    if (s->entry->name == e) found = s.get();
                // Checks both directions: an NPC's enhancement must be in the NPC table, and a
                // monster's must not be.
                EXPECT_EQ(found != nullptr, m->npc) << e;
            }
            EXPECT_EQ(m->ownEffects.empty(), rarity == MonsterRarity::Normal || m->npc);
        }
    }
    // Same type and level as in the loop but with the fourth and fifth arguments swapped: VeryRare
    // then brings no enhancements at all.
    std::unique_ptr<EntityBase> bare(
        gSpawnSystem->createMonster(type("MonsterHusk1"), MonsterRarity::VeryRare, 10, false, true, false));
    EXPECT_TRUE(static_cast<SpawnTestMonster*>(bare.get())->enhancements.empty());
}

// The climb: AlwaysNormalRarity stays Normal; it stops at the first tier
// whose min level is not met, even when a higher one's is.
TEST_F(SpawnMonsters, RarityClimb) {
    // The area and the level are changed in place, so the old values are saved first and put back
    // at the end. The checks in between are non-fatal, which lets the restoring code run even
    // after a failure.
    AreaDefinition* area = level_->area;
    float savedDay[AreaDefinition::kRarityCount], savedNight[AreaDefinition::kRarityCount];
    for (int32_t r = 0; r < AreaDefinition::kRarityCount; ++r) {
        savedDay[r] = area->monsterChance[r];
        savedNight[r] = area->monsterNightChance[r];
    }
    // Day and night chances are both set to 100, so the result depends on neither luck nor the
    // time of day, only on the level limits.
    for (int32_t r = 0; r < AreaDefinition::kRarityCount; ++r)
        area->monsterChance[r] = area->monsterNightChance[r] = 100;
    const int32_t savedLevel = level_->monsterLevel;
    level_->monsterLevel = 4;  // VeryRare needs 5, Unique only 3
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(gSpawnSystem->rollMonsterRarity(type("MonsterHusk1"), kLevel, 0, MonsterRarity::Boss),
                  MonsterRarity::Rare);
        // Passing Rare as the lower bound does not lift this type above Normal.
        EXPECT_EQ(gSpawnSystem->rollMonsterRarity(type("MonsterTownsfolk1"), kLevel, MonsterRarity::Rare,
                                                  MonsterRarity::Boss),
                  MonsterRarity::Normal);
    }
    // Level 10 meets every tier's minimum, so the same call now climbs all the way to Boss.
    level_->monsterLevel = 10;
    EXPECT_EQ(gSpawnSystem->rollMonsterRarity(type("MonsterHusk1"), kLevel, 0, MonsterRarity::Boss),
              MonsterRarity::Boss);
    level_->monsterLevel = savedLevel;
    for (int32_t r = 0; r < AreaDefinition::kRarityCount; ++r) {
        area->monsterChance[r] = savedDay[r];
        area->monsterNightChance[r] = savedNight[r];
    }
}

// NpcSpawnChance 0.3: no monster in 30 +- 3 % of 2,000 tries; a multiplier
// of 0 turns the test off.
TEST_F(SpawnMonsters, NpcSpawnChanceLeavesSomeOut) {
    AreaDefinition* area = level_->area;
    const float saved = area->npcSpawnChance;
    area->npcSpawnChance = 0.3f;
    int32_t none = 0;
    for (int i = 0; i < 2000; ++i) {
        std::unique_ptr<EntityBase> m(gSpawnSystem->trySpawnLevelMonster(kLevel, 1.0f, false, 0, MonsterRarity::Boss));
        none += m == nullptr;
    }
    // Dividing by 20 turns a count out of 2,000 into a percentage: 600 empty tries give 30.0, and
    // 540 to 660 pass. The standard deviation is about 1 point, so the margin is roughly three of
    // them.
    EXPECT_NEAR(none / 20.0, 30.0, 3.0);
    // The area's chance is still 0.3 here. If the multiplier were ignored, 200 successes in a row
    // would have a probability of 0.7 to the power 200, practically zero.
    for (int i = 0; i < 200; ++i) {
        std::unique_ptr<EntityBase> m(gSpawnSystem->trySpawnLevelMonster(kLevel, 0.0f, false, 0, MonsterRarity::Boss));
        EXPECT_NE(m, nullptr);
    }
    area->npcSpawnChance = saved;
}

// On a level that is not loaded the monster stands exactly where asked; a
// full entity table makes the spawn fail and nothing is left behind.
TEST_F(SpawnMonsters, PlacementOutsideLoadedLevelsAndFullTable) {
    const WorldPosition far{0, 123.0f, 456.0f, true};
    ASSERT_FALSE(gWorld->isLevelLoaded(0));
    EntityBase* m = gSpawnSystem->spawnMonster(5, type("MonsterHusk1"), far, 0, 0);
    ASSERT_NE(m, nullptr);
    // Exact float comparison works because both coordinates are whole numbers a float holds
    // exactly, and they must come back unaltered.
    EXPECT_EQ(m->position().x, 123.0f);
    EXPECT_EQ(m->position().y, 456.0f);
    // Setting the capacity to the current number of entities makes the table full, so the very
    // next spawn has to return null.
    host_->tableSize = host_->entities.size();
    EXPECT_EQ(gSpawnSystem->spawnMonster(5, type("MonsterHusk1"), far, 0, 0), nullptr);
    EXPECT_NE(gSpawnSystem->pickMonsterTypeInRange(1, 10), nullptr);
}

// The real start-up on the sample content: the two commands print their
// lines into log.txt, a count of 0 prints nothing, and nothing goes wrong.
TEST(SpawnDriver, CommandsPrintTheirLines) {
    DriverOptions options;
    options.baseFolder = contentBase();
    options.frames = 4;
    // The third command repeats the first with a count of 0, so any line it printed would push the
    // MagicModifier total above 5.
    options.script = {"randomModifier 10 5", "randomEnchantment 10 5", "randomModifier 10 0"};
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    auto count = [&](const std::string& text) {
        int32_t n = 0;
        // Resuming one character after each hit, not after the whole match, also counts neighbours
        // that share a tab.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\tMagicModifier\t"), 5) << log;
    EXPECT_EQ(count("\tEnhancement\t"), 5) << log;
    // "rror" matches both "Error" and "error" without a case-insensitive search.
    for (const char* trouble : {"Couldn't", "not found", "rror"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << log;
}
