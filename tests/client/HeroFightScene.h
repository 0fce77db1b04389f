#pragma once
// The hero's first blow on the hero base, as a local game of both halves in
// one process: a rat a cell east of the hero. A left press at the rat's point
// of the screen goes through the real pick and queues the plain attack at it;
// held, the server uses the skill, its word starts the attack's cool-down on
// the client, and the blows come back as damage lines until the rat dies.
// A bow dropped beside the hero: a press on it picks it up into the bag.
// How the press reaches the client host is the caller's (routed by hand, or
// through a real window), as in the walk.
#include <cmath>
#include <string>
#include <vector>

#include "client/HeroWalkScene.h"
#include "client/SkillClient.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"

namespace herofight {

using herowalk::cellAt;
using herowalk::frame;
using herowalk::kFrame;
using herowalk::placed;
using herowalk::routedInput;
using herowalk::WalkInput;

constexpr int32_t kFightFrames = 10 * herowalk::kFramesPerSecond;

struct FightRun {
    std::string log;
    int32_t rat = -1;
    int32_t ratX = -1, ratY = -1;  // the rat's point of the interface space
    // The line the press on the rat queued, and what it should be.
    std::string pressLine, expectedLine;
    int32_t usedLines = 0;
    int32_t damageLines = 0;  // "dmg" lines the client heard
    bool cooldownStarted = false;
    bool ratDied = false;
    bool buttonHeld = false;
    bool heldAfterRelease = true;
};

// Counts the lines of a client command the server sends, the command still
// run as before.
inline void countServerLines(const char* name, int32_t& counter) {
    Command* command = gCommandSystem->findCommand(name);
    if (!command || !command->clientHandler) {
        ADD_FAILURE() << "no client command " << name;
        return;
    }
    command->clientHandler = [routed = command->clientHandler, &counter](const CommandArgs& args) {
        ++counter;
        routed(args);
    };
}

// The centre of an entity's pick rectangle, in whole interface points.
inline bool screenPointOf(int32_t number, int32_t& x, int32_t& y) {
    const EntityClient* mirror = gGameClient ? gGameClient->getEntity(number) : nullptr;
    if (!mirror) return false;
    const ScreenRect r = gClientSystem->getEntityScreenRect(*mirror);
    if (!(r.right > r.left) || !(r.bottom > r.top)) return false;
    x = int32_t(std::lround((r.left + r.right) / 2.0f));
    y = int32_t(std::lround((r.top + r.bottom) / 2.0f));
    return true;
}

inline void strikeRat(FightRun& run, const WalkInput& input) {
    SystemsSetup setup = localHeroSetup(fixturePath("client/hero"), "thornvale-herofight-");
    if (input.setup) input.setup(setup);
    SystemsEnvironment env(setup);
    Player* joined = nullptr;
    herowalk::joinHero(input, env, joined);
    if (!joined) return;
    Player& server = *joined;
    PlayerClient& hero = *gClientSystem->hero;
    // The base's class gives no health: a hero without any may use no skill.
    server.setMaxHealth(100);
    server.setHealth(100);
    countServerLines("usedSkill", run.usedLines);
    countServerLines("dmg", run.damageLines);

    const WorldPosition start = cellAt(3, 6);
    gCommandSystem->executeLine(formatString("warp 0 %.1f %.1f", double(start.x), double(start.y)), true);
    frame(input);
    const int32_t column = int32_t(start.x / gGameData->gridWidth), row = int32_t(start.y / gGameData->gridHeight);
    auto* rat = new Actor();
    rat->setupFromMonsterEntry(gGameData->findMonsterType("FixtureModelRat"), 1, true);
    rat->setAlwaysRelevant(true);
    ASSERT_NE(placed(rat, cellAt(column + 1, row)), nullptr);
    run.rat = rat->entityNumber();
    for (int i = 0; i < 100 && !gGameClient->getEntity(run.rat); ++i) frame(input);
    ASSERT_NE(gGameClient->getEntity(run.rat), nullptr);
    gResourceSystem->waitUntilLoaded();
    // The sample content's least pick size: the base's small things have
    // no bounds of their own.
    gGameData->minSelectionSize = 24.0f;
    for (int i = 0; i < 4; ++i) frame(input);
    ASSERT_TRUE(screenPointOf(run.rat, run.ratX, run.ratY)) << "the rat shows on the screen\n" << env.log();

    // The press: the plain attack at the rat, with the ground point under
    // the cursor.
    WorldPosition under;
    ASSERT_TRUE(PlayerClient::groundAtScreen(run.ratX, run.ratY, under));
    run.expectedLine =
        formatString("useSkill 0 0 %d %d %.6f %.6f", run.rat, under.level, double(under.x), double(under.y));
    if (input.aim) input.aim(run.ratX, run.ratY);
    const size_t before = gClientSystem->channel.outgoing().size();
    input.button(true, run.ratX, run.ratY);
    const auto& queued = gClientSystem->channel.outgoing();
    if (queued.size() > before) run.pressLine = queued[before].line;
    run.buttonHeld = hero.buttonHeld && bool(gClientSystem->heldButtonCallback);
    for (int32_t n = 0; n < kFightFrames && !(run.cooldownStarted && run.ratDied); ++n) {
        frame(input);
        if (const SkillClient* strike = hero.getSkill(0, 0); strike && strike->getCooldownLeft() > 0.0f)
            run.cooldownStarted = true;
        const Entity* body = gGame->getEntity(run.rat);
        run.ratDied = !body || body->isDead();
    }
    input.button(false, run.ratX, run.ratY);
    run.heldAfterRelease = hero.buttonHeld || bool(gClientSystem->heldButtonCallback);
    run.log = env.log();
}

struct PickupRun {
    std::string log;
    int32_t ground = -1;
    std::string expectedLine;
    bool lineSent = false;    // the click queued the pick-up line
    bool groundGone = false;  // the server took the item off the ground
    InventoryLocation held;   // where the hero's inventory holds the item
};

// A bow dropped a cell east of the hero; a left press at its point of the
// screen picks it up.
inline void pickUpBow(PickupRun& run, const WalkInput& input) {
    SystemsSetup setup = localHeroSetup(fixturePath("client/hero"), "thornvale-heropickup-");
    if (input.setup) input.setup(setup);
    SystemsEnvironment env(setup);
    Player* joined = nullptr;
    herowalk::joinHero(input, env, joined);
    if (!joined) return;
    Player& server = *joined;
    const WorldPosition start = cellAt(3, 6);
    gCommandSystem->executeLine(formatString("warp 0 %.1f %.1f", double(start.x), double(start.y)), true);
    frame(input);
    const int32_t column = int32_t(start.x / gGameData->gridWidth), row = int32_t(start.y / gGameData->gridHeight);
    DatabaseEntry* bow = gDatabase->findEntry("FixtureBow");
    auto* item = new Item();
    item->setEntry(bow);
    item->finishSetup();
    ItemGround* ground = ItemGround::spawnDropped(cellAt(column + 1, row), false, item, true, false, false);
    if (!ground) delete item;
    ASSERT_NE(ground, nullptr);
    ground->setAlwaysRelevant(true);
    run.ground = ground->entityNumber();
    run.expectedLine = formatString("pickupEntity %d", run.ground);
    for (int i = 0; i < 100 && !gGameClient->getEntity(run.ground); ++i) frame(input);
    ASSERT_NE(gGameClient->getEntity(run.ground), nullptr);
    gResourceSystem->waitUntilLoaded();
    gGameData->minSelectionSize = 24.0f;
    // A dropped thing fades in; only a fully shown one is picked up.
    const EntityClient* mirror = gGameClient->getEntity(run.ground);
    for (int i = 0; i < 40 && mirror->getCursorType(true, false) != 23; ++i) frame(input);
    ASSERT_EQ(mirror->getCursorType(true, false), 23) << "the bow may be picked up";
    int32_t x = -1, y = -1;
    ASSERT_TRUE(screenPointOf(run.ground, x, y)) << "the bow shows on the screen\n" << env.log();

    if (input.aim) input.aim(x, y);
    input.button(true, x, y);
    // Lines leave the queue once the server has them: look every frame.
    for (int32_t n = 0; n < kFightFrames && !run.groundGone; ++n) {
        if (n == 1) input.button(false, x, y);
        for (const auto& queued : gClientSystem->channel.outgoing())
            run.lineSent = run.lineSent || queued.line == run.expectedLine;
        frame(input);
        run.groundGone = !gGame->getEntity(run.ground);
    }
    run.held = server.inventory()->findItemByEntry(bow);
    run.log = env.log();
}

}  // namespace herofight
