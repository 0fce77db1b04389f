/*
 * Checks the spawn system from its tables up to whole drops: which database entries enter which
 * table, how levels, tiers and counts are rolled, and what items come out. Tests on SpawnTables
 * use the gSpawnSystem that env_ brings up, while the SpawnSystemInit tests start the environment
 * themselves and build a second SpawnSystem with changed settings. Items are made through
 * gSpawnHost, so a RecordingSpawnHost has to be alive first. Rolls draw from the seeded
 * gRandomSystem, which some tests reseed to force a known draw.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "shared/ItemBase.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/SpawnTestSupport.h"
#include "worldgen/World.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
DatabaseEntry* entry(const char* name) {
    DatabaseEntry* e = gDatabase->findEntry(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
}

// Takes the first entry with that name, skipping entries without a database record. The table
// keeps ownership, and null means the name isn't in this table.
const SpawnEntry* find(const LevelSpawnTable& table, const char* name) {
    for (const auto& e : table.entries())
        if (e->entry && e->entry->name == name) return e.get();
    return nullptr;
}

class SpawnTables : public ::testing::Test {
protected:
    SystemsEnvironment env_{spawnFixtureSetup()};
};
}  // namespace

// The passes over the fixture: spreads, flags, NoDrop and chance 0, the
// enhancement types compared without case, traps and rooms clamped.
TEST_F(SpawnTables, BuildFromTheDatabase) {
    ASSERT_NE(gSpawnSystem, nullptr);
    const SpawnSystem& s = *gSpawnSystem;
    const SpawnEntry* blade = find(s.normalItems, "Blade");
    ASSERT_NE(blade, nullptr);
    EXPECT_EQ(blade->minLevel, 20);
    EXPECT_EQ(blade->maxLevel, 26);
    const SpawnEntry* ranged = find(s.prefixModifiers, "ModRanged");
    ASSERT_NE(ranged, nullptr);
    EXPECT_EQ(ranged->minLevel, 20);
    EXPECT_EQ(ranged->maxLevel, 26);
    const SpawnEntry* all = find(s.prefixModifiers, "ModStrong");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->minLevel, 1);
    EXPECT_EQ(all->maxLevel, 105);
    EXPECT_NE(find(s.suffixModifiers, "ModNever"), nullptr);  // chance 0 still enters
    EXPECT_EQ(find(s.normalItems, "Dropless"), nullptr);
    EXPECT_EQ(find(s.normalItems, "Unwanted"), nullptr);
    EXPECT_NE(find(s.setItems, "SetPieceA"), nullptr);
    EXPECT_NE(find(s.uniqueItems, "UniqueThing"), nullptr);
    EXPECT_NE(find(s.artifactItems, "ArtifactThing"), nullptr);
    EXPECT_NE(find(s.legendaryItems, "LegendaryThing"), nullptr);
    EXPECT_NE(find(s.minorEnhancements, "EnhMinor"), nullptr);
    EXPECT_NE(find(s.normalEnhancements, "EnhNormal"), nullptr);
    EXPECT_NE(find(s.majorEnhancements, "EnhMajor"), nullptr);
    EXPECT_NE(find(s.npcEnhancements, "EnhNpc"), nullptr);
    EXPECT_EQ(find(s.majorEnhancements, "EnhNpc"), nullptr);
    const SpawnEntry* trap = find(s.traps, "TrapFixture");
    ASSERT_NE(trap, nullptr);
    EXPECT_EQ(trap->maxLevel, 105);
    const SpawnEntry* room = find(s.specialRooms, "RoomFixture");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->minLevel, 1);
    EXPECT_EQ(room->maxLevel, 1);
    EXPECT_NE(s.moneyEntry, nullptr);
}

// The clamps of add, the picks at the ends, chance-0 entries and variants.
TEST_F(SpawnTables, AddPickAndVariants) {
    DatabaseEntry* a = entry("Blade");
    DatabaseEntry* b = entry("BladeKeen");
    struct Case {
        int32_t min, max, wantMin, wantMax;
    };
    // The maximum ends up in 1 to 105 and the minimum between 1 and that maximum: 5 to 0 becomes 1
    // to 1, 1 to 300 becomes 1 to 105, and 50 to 40 becomes 40 to 40.
    for (const Case& c : {Case{5, 0, 1, 1}, Case{5, -3, 1, 1}, Case{1, 104, 1, 104}, Case{1, 105, 1, 105},
                          Case{1, 300, 1, 105}, Case{50, 40, 40, 40}, Case{-4, 10, 1, 10}}) {
        LevelSpawnTable table;
        table.add(std::make_unique<SpawnEntry>(SpawnEntry{a, 1.0f, c.min, c.max}));
        EXPECT_EQ(table.entries()[0]->minLevel, c.wantMin);
        EXPECT_EQ(table.entries()[0]->maxLevel, c.wantMax);
    }

    LevelSpawnTable table;
    // The chance-0 entry has to be added first: behind the other one it couldn't win even on a
    // draw of 0.
    table.add(std::make_unique<SpawnEntry>(SpawnEntry{a, 0.0f, 1, 105}));
    table.add(std::make_unique<SpawnEntry>(SpawnEntry{b, 3.0f, 1, 105}));
    // Levels 0 and 200 lie outside both entries' ranges, yet the totals are 3: a level past either
    // end is read as the nearest end.
    EXPECT_FLOAT_EQ(table.totalAt(0), 3.0f);
    EXPECT_FLOAT_EQ(table.totalAt(200), 3.0f);
    int32_t firstPicks = 0;
    for (int i = 0; i < 500; ++i) firstPicks += table.pickForLevel(i % 2 ? 0 : 200)->entry == a;
    EXPECT_EQ(firstPicks, 0);  // only a draw of exactly 0 reaches it
    // A state whose next draw is 0: the chance-0 entry ahead wins.
    for (uint32_t state = 0;; ++state) {
        // The shift binds before the mask, so this tests bits 16 to 30 of the stepped state, a
        // 15-bit draw. The state goes to seed unstepped, and the pick must follow directly, since
        // another draw in between would use up the 0.
        if ((RandomSystem::stepValue(state) >> 16 & 0x7FFFu) == 0) {
            gRandomSystem->seed(0, state);
            break;
        }
    }
    EXPECT_EQ(table.pickForLevel(50)->entry, a);

    LevelSpawnTable zero;
    zero.add(std::make_unique<SpawnEntry>(SpawnEntry{a, 0.0f, 10, 20}));
    zero.add(std::make_unique<SpawnEntry>(SpawnEntry{b, 0.0f, 1, 105}));
    EXPECT_EQ(zero.pickForLevel(5)->entry, b);  // out of range skipped, first in range wins
    EXPECT_EQ(zero.pickForLevel(15)->entry, a);
    EXPECT_EQ(LevelSpawnTable().pickForLevel(10), nullptr);

    const LevelSpawnTable& items = gSpawnSystem->normalItems;
    EXPECT_EQ(items.findVariant(30, a), entry("BladeFine"));
    EXPECT_EQ(items.findVariant(20, a), b);
    EXPECT_EQ(items.findVariant(10, a), nullptr);
    EXPECT_EQ(items.findVariant(30, nullptr), nullptr);

    LevelSpawnTable empty;
    int32_t second = 0;
    // choosePair returns a reference to one of its arguments, so comparing addresses shows which
    // one won. The empty table has no weight and must lose each of the 100 draws.
    for (int i = 0; i < 100; ++i) second += &LevelSpawnTable::choosePair(10, empty, table) == &table;
    EXPECT_EQ(second, 100);
}

// Worked examples: climb chances under a boost, the level roll, money
// with a bonus, drop counts and a QuestStart item's stack.
TEST_F(SpawnTables, ItemRulesExamples) {
    RecordingSpawnHost host;
    SpawnSystem& s = *gSpawnSystem;
    const auto saved = s.itemRarityChance;
    // Element t is the chance in percent to climb from tier t - 1 to tier t, so element 0 isn't
    // compared and the loops below start at 1.
    s.itemRarityChance = {0, 30, 20, 10, 5, 2, 1, 0, 0};
    const auto boosted = s.buildRarityChances(200.0f);
    const std::array<float, 9> want{0, 75, 24, 10, 5, 2, 1, 0, 0};
    for (size_t i = 1; i < 9; ++i) EXPECT_NEAR(boosted[i], want[i], 1e-4f) << i;
    const auto plain = s.buildRarityChances(0.0f);
    for (size_t i = 1; i < 9; ++i) EXPECT_FLOAT_EQ(plain[i], float(s.itemRarityChance[i]));
    s.itemRarityChance = saved;

    const int32_t savedSpread = s.minLevelSpread;
    s.minLevelSpread = 1;
    for (int i = 0; i < 200; ++i) {
        // The spread of 1 and the fifth argument of -1000 leave only the given level or the one
        // below it. Level 0 still gives 1, the lowest level, and 99 with +1000 stops at 100.
        const int32_t level = s.rollItemLevel(20, 2, 6, ItemRarity::Rare, -1000.0f, 0, false);
        EXPECT_TRUE(level == 19 || level == 20) << level;
        const int32_t zero = s.rollItemLevel(0, 2, 6, ItemRarity::Rare, -1000.0f, 0, false);
        EXPECT_EQ(zero, 1);
        EXPECT_LE(s.rollItemLevel(99, 2, 6, ItemRarity::Normal, 1000.0f, 50, false), 100);
    }
    s.minLevelSpread = savedSpread;

    for (int i = 0; i < 100; ++i) {
        const int32_t n = s.rollDropCount(2, 5, 0.0f);
        EXPECT_GE(n, 2);
        EXPECT_LE(n, 5);
        // A third argument of 100 gives the maximum each time, and a minimum above the maximum
        // wins, so 3 and 1 give 3.
        EXPECT_EQ(s.rollDropCount(2, 5, 100.0f), 5);
        EXPECT_EQ(s.rollDropCount(3, 1, 50.0f), 3);
    }

    // Money: find a level and seed whose roll is 11, then add 50 %.
    bool found = false;
    for (uint32_t seed = 1; seed < 40000 && !found; ++seed) {
        const int32_t level = 1 + int32_t(seed % 10);
        gRandomSystem->seed(0, seed);
        if (gGameData->rollMoney(level) != 11) continue;
        // rollMoney has advanced the generator, so the same seed goes in again and createMoneyItem
        // rolls the same 11. Half of 11 on top makes 16.5, and the stack keeps the whole 16.
        gRandomSystem->seed(0, seed);
        std::unique_ptr<ItemBase> money(s.createMoneyItem(level, 50.0f));
        ASSERT_NE(money, nullptr);
        EXPECT_EQ(money->stackCount, 16);
        EXPECT_EQ(money->getEntry(), s.moneyEntry);
        found = true;
    }
    // Without this check the test would pass with nothing tested if no seed gave 11.
    EXPECT_TRUE(found);

    // The letter's stack carries a level: the 300 asked for is cut to the world's maxMonsterLevel,
    // hence the 40 below.
    gWorld->minMonsterLevel = 2;
    gWorld->maxMonsterLevel = 40;
    gWorld->levelCount = 1;
    std::unique_ptr<ItemBase> letter(
        s.createRandomItem(-1, 300, false, 0.0f, 0.0f, -1, -1.0f, -1, entry("QuestLetter"), ItemRarity::Normal));
    // Set back before the ASSERT, which leaves the test at once when it fails.
    gWorld->levelCount = 0;
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->stackCount, 40);
    EXPECT_EQ(letter->rarity, ItemRarity::Normal);
}

// Without a host nothing is made; with one, special tiers without an entry
// at the level give nothing, and a full set drops its other pieces.
TEST_F(SpawnTables, DropsAndSets) {
    SpawnSystem& s = *gSpawnSystem;
    // Must run before host is declared, because its constructor sets gSpawnHost.
    EXPECT_EQ(s.createRandomItem(-1, 20, false, 0, 0, -1, -1, -1, nullptr, 0), nullptr);
    RecordingSpawnHost host;
    // 0 counts as an override and replaces the money chance, so the drop can't turn into money and
    // the item count below holds.
    host.moneyChanceOverride = 0.0f;
    const WorldPosition here{0, 100.0f, 100.0f, true};
    s.itemRarityChance = {0, 100, 100, 100, 100, 100, 0, 0, 0};  // always Set
    EntityBase* ground = s.createDropItem(ItemRarity::Normal, 10, here, nullptr, 0, 0, nullptr);
    ASSERT_NE(ground, nullptr);
    // SetPieceA or B dropped, with the other two pieces (C has no spawn chance
    // but belongs to the set), each within the set's level limit.
    EXPECT_EQ(host.groundItems.size(), 3u);
    EXPECT_EQ(host.sounds.size(), 1u);

    s.itemRarityChance = {0, 100, 100, 100, 100, 100, 100, 100, 100};
    // Each climb now succeeds up to the last tier. With legendaryItems empty the result is null;
    // no lower tier steps in.
    s.legendaryItems.clear();
    EXPECT_EQ(s.createRandomItem(-1, 20, false, 0, 0, -1, -1, -1, nullptr, 0), nullptr);
}

// 10,000 random items at level 20: the tiers follow the climb chances within
// two points, and each magic item has its rarity's number of modifiers.
TEST_F(SpawnTables, RarityHistogramFollowsTheClimbChances) {
    RecordingSpawnHost host;
    const SpawnSystem& s = *gSpawnSystem;
    std::array<int32_t, ItemRarity::Count> counts{};
    const int32_t total = 10000;
    for (int32_t i = 0; i < total; ++i) {
        std::unique_ptr<ItemBase> item(
            s.createRandomItem(-1, 20, false, 0.0f, 0.0f, -1, -1.0f, -1, nullptr, ItemRarity::Normal));
        ASSERT_NE(item, nullptr);
        ++counts[size_t(item->rarity)];
        if (item->rarity <= ItemRarity::VeryRare) {
            EXPECT_EQ(int32_t(item->modifiers.size()), gGameData->itemRandomMagicModifiers[item->rarity]);
        }
    }
    float reach = 1.0f;
    for (int32_t t = 0; t < ItemRarity::Count; ++t) {
        // reach is the chance of getting at least to tier t, and share the part that stops there.
        // With climbs of 30, 20 and 10 percent, tier 0 gets 70 percent, tier 1 gets 0.3 x 0.8 = 24
        // and tier 2 gets 0.3 x 0.2 x 0.9 = 5.4.
        if (t > 0) reach *= float(s.itemRarityChance[size_t(t)]) * 0.01f;
        const float next = t + 1 < ItemRarity::Count ? float(s.itemRarityChance[size_t(t + 1)]) * 0.01f : 0.0f;
        const float share = reach * (1.0f - next) * 100.0f;
        EXPECT_NEAR(float(counts[size_t(t)]) * 100.0f / float(total), share, 2.0f) << kItemRarityNames[t];
    }
}

// A zero divisor: the spread terms that divide by it count 0.
TEST(SpawnSystemInit, ZeroMaxNormalItemLevel) {
    SystemsEnvironment env(spawnFixtureSetup());
    SpawnSystem fresh;
    fresh.minLevelSpread = 2;
    fresh.maxLevelSpread = 10;
    fresh.buildSpawnTables();
    EXPECT_EQ(fresh.spreadTerm(20, 2, 10), 0);
    // 22 is level 20 plus the minimum spread of 2, with a spread term of 0 on top.
    EXPECT_EQ(find(fresh.normalItems, "Blade")->maxLevel, 22);
}

// Drop counts from the data are bounded when the system starts: one warning
// for each count cut.
TEST(SpawnSystemInit, MonsterItemCountsAreCutTo64) {
    SystemsEnvironment env(spawnFixtureSetup());
    DatabaseEntry* settings = gDatabase->findEntry("SpawnSystem");
    ASSERT_NE(settings, nullptr);
    // Changed before fresh.init() reads them. 64 is the bound itself and passes without a warning,
    // so three values give two warnings.
    settings->setValue("MonsterRareMaxItems", "2000000000");
    settings->setValue("MonsterBossMinItems", "100");
    settings->setValue("MonsterBossMaxItems", "64");
    // static lets the lambda use the list without a capture; the list then outlives the test, so
    // it is emptied first.
    static std::vector<std::string> warnings;
    warnings.clear();
    setPrintSink([](int kind, const std::string& text) {
        if (kind == MessageWarning) warnings.push_back(text);
    });
    SpawnSystem fresh;
    fresh.init();
    // The sink comes off before the checks, so an ASSERT that returns early can't leave it
    // installed.
    setPrintSink(nullptr);
    EXPECT_EQ(fresh.monsterDrops[MonsterRarity::Rare].maxItems, 64);
    EXPECT_EQ(fresh.monsterDrops[MonsterRarity::Boss].minItems, 64);
    EXPECT_EQ(fresh.monsterDrops[MonsterRarity::Boss].maxItems, 64);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "MonsterRareMaxItems 2000000000 cut to 64\n");
    EXPECT_EQ(warnings[1], "MonsterBossMinItems 100 cut to 64\n");
    // The roll never goes past the bound.
    EXPECT_LE(fresh.rollDropCount(fresh.monsterDrops[MonsterRarity::Rare].minItems,
                                  fresh.monsterDrops[MonsterRarity::Rare].maxItems, 100.0f),
              64);
}
