// What the weather leaves in the sample content, on the real start-up: a
// hero who steps into a rain puddle is soaked and one who steps onto an ice
// sheet slips, each slower for it; and the town's covered market keeps the
// weather off while its open square does not.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/ServerSystem.h"
#include "server/creatures/StatusEffect.h"
#include "support/TestSupport.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Twenty of these make one second of game time.
void ticks(int32_t count) {
    for (int32_t i = 0; i < count; ++i) gGame->update(0.05f);
}

// Answers a pending warp as the hero's client would, with a command line that repeats the place,
// such as "WarpConfirm 1 768.0 700.5". Without a pending warp it does nothing.
void confirmWarp(Player* hero) {
    if (!hero->awaitingWarpConfirm()) return;
    const WorldPosition warp = hero->warpPosition();
    char line[96];
    std::snprintf(line, sizeof line, "WarpConfirm %d %.1f %.1f", warp.level, warp.x, warp.y);
    ServerConnection* connection = gServerSystem ? gServerSystem->findConnection(hero) : nullptr;
    // The budget is set to its maximum first, so that the line is not held back by what was spent
    // before.
    if (connection) connection->commandBudget().saved = Game::kMaxSavedCommandLines;
    EXPECT_TRUE(gGame->runClientCommand(line, connection, hero)) << line;
    ticks(1);
}

int32_t stat(const Player* hero, const char* name) { return hero->getStat(characterStatFromName(name)); }

// Each puddle the weather leaves, in turn under the hero's feet.
void stepIntoPuddles(Player* hero) {
    // The stats are given by name and looked up through stat(). The null in raised has to be
    // tested before each lookup.
    struct Case {
        const char* puddle;
        const char* effect;
        const char* raised;   // a stat the effect raises, or null
        const char* lowered;  // a second stat it lowers, besides movement
    };
    const Case cases[] = {
        {"TrapWater", "StatusEffectSoaked", "ResistanceFire", "ResistanceLightning"},
        {"TrapIce", "StatusEffectSlippery", nullptr, "Dodge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.puddle);
        // The cases share one hero, so each relies on the one before having let its effect wear
        // off. An effect left over would also spoil the readings taken next.
        ASSERT_EQ(hero->findStatusEffectByName(c.effect), nullptr);
        const int32_t movement = stat(hero, "Movement");
        const int32_t raised = c.raised ? stat(hero, c.raised) : 0;
        const int32_t lowered = stat(hero, c.lowered);

        // First 96 units off for a second, to show that being near is not enough.
        WorldPosition near = hero->position();
        near.x += 96.0f;
        EntityBase* puddle = gSpawnSystem->spawnObject(c.puddle, near, true);
        ASSERT_NE(puddle, nullptr);
        ticks(20);
        EXPECT_EQ(hero->findStatusEffectByName(c.effect), nullptr) << "caught from afar";

        // The puddle's own position is read back instead of reusing the spot asked for, so the
        // hero stands on it wherever the spawn put it. He is moved by a reported position, as a
        // client's hero would be.
        const WorldPosition onIt = puddle->position();
        ASSERT_TRUE(hero->takeReportedPosition(onIt, onIt));
        // Waits up to a second and stops at the first tick that shows the effect, so the stats are
        // compared while it is fresh.
        for (int32_t i = 0; i < 20 && !hero->findStatusEffectByName(c.effect); ++i) ticks(1);
        ASSERT_NE(hero->findStatusEffectByName(c.effect), nullptr);
        EXPECT_LT(stat(hero, "Movement"), movement);
        if (c.raised) {
            EXPECT_GT(stat(hero, c.raised), raised);
        }
        EXPECT_LT(stat(hero, c.lowered), lowered);
        // Standing in it keeps one copy on, however often it catches the hero.
        ticks(40);
        // Counts by entry name over all effects on the hero. An effect may have no entry, hence
        // the test before its name is read.
        int32_t copies = 0;
        for (const StatusEffect* effect : hero->statusEffects())
            copies += effect->getEntry() && effect->getEntry()->name == c.effect;
        EXPECT_EQ(copies, 1);

        // Out of it, the effect wears off.
        gGame->deleteEntity(static_cast<Entity*>(puddle), true);
        // At most 400 ticks, or twenty seconds. Movement must then be back at exactly its first
        // value, so nothing of the penalty stays behind.
        for (int32_t i = 0; i < 400 && hero->findStatusEffectByName(c.effect); ++i) ticks(1);
        EXPECT_EQ(hero->findStatusEffectByName(c.effect), nullptr);
        EXPECT_EQ(stat(hero, "Movement"), movement);
    }
}

// The middle of every town block of the given name.
std::vector<WorldPosition> blocksNamed(int32_t level, const std::string& name) {
    // Empty when the level or its area file is missing. Callers must check for that, since a loop
    // over no blocks would pass without testing anything.
    std::vector<WorldPosition> out;
    Level* town = gWorld->getLevel(level);
    const AreaResource* file = town ? town->areaFile() : nullptr;
    if (!file) return out;
    const int32_t across = gGameData->blocksAcross;
    // Slots run row by row. With 5 blocks across, slot 7 is column 2 of row 1, and its middle lies
    // at 2.5 block widths and 1.5 block heights.
    for (int32_t slot = 0; slot < across * gGameData->blocksDown; ++slot) {
        const AreaBlock* block = file->getBlock(town->getBlockAt(slot));
        if (!block || block->name != name) continue;
        out.push_back(WorldPosition{level, (float(slot % across) + 0.5f) * gGameData->blockWidth,
                                    (float(slot / across) + 0.5f) * gGameData->blockHeight, true});
    }
    return out;
}

}  // namespace

TEST(WeatherContentDriver, PuddlesSoakAndIceSlipsWhoeverStepsIn) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 3;
    bool ran = false;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        // The whole test happens in the first frame; the later ones just let the driver run on and
        // end normally.
        if (frame != 0) return;
        ASSERT_TRUE(startDriverWorld());
        Player* hero = joinDriverHero("WarriorMale", "Wren");
        ASSERT_NE(hero, nullptr);
        // The roster hears of the hero before the first tick, and a warp that is pending after
        // that tick is confirmed, so the puddles are laid around his settled place.
        gGame->roster().onPlayerJoined(hero);
        ticks(1);
        confirmWarp(hero);
        stepIntoPuddles(hero);
        // A failed ASSERT leaves only the function it stands in, so one inside stepIntoPuddles
        // would still come back here. The flag is set from the test's state, and an early return
        // from this callback leaves it false.
        ran = !::testing::Test::HasFatalFailure();
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(ran);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // The search minds upper and lower case, hence both spellings. On failure only the first 4000
    // characters of the log are printed.
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log.substr(0, 4000);
}

TEST(WeatherContentDriver, TheTownsCoveredMarketIsShelteredAndItsSquareIsNot) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 3;
    bool ran = false;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame != 0) return;
        ASSERT_TRUE(startDriverWorld());
        const int32_t town = 0;
        // No hero joins in this test. The observer is what makes the town wanted, and
        // generatePendingLevels then builds it at once instead of in a later frame.
        gWorld->addObserver(950, town);
        gWorld->generatePendingLevels();
        ASSERT_TRUE(gWorld->isLevelLoaded(town));
        const std::vector<WorldPosition> markets = blocksNamed(town, "townMarket");
        const std::vector<WorldPosition> squares = blocksNamed(town, "townSquare");
        // Both lists must hold something, or the loops below would pass with nothing checked.
        ASSERT_FALSE(markets.empty());
        ASSERT_FALSE(squares.empty());
        for (const WorldPosition& at : markets) EXPECT_TRUE(gWorld->isPositionSheltered(at)) << at.x << " " << at.y;
        for (const WorldPosition& at : squares) EXPECT_FALSE(gWorld->isPositionSheltered(at)) << at.x << " " << at.y;
        ran = !::testing::Test::HasFatalFailure();
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(ran);
}
