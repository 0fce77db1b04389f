// The server's events on the client, end to end in a local game: combat's
// hit prints on the struck mirror, kills and deaths in the tallies, timers,
// a skill's cooldown, warps and facings; and the client-side rules of the
// quest, party and NPC commands, the autosave and the unlock checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "client/BothHosts.h"
#include "client/ClientCommands.h"
#include "client/ClientSystem.h"
#include "client/CovenantClient.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "client/QuestClient.h"
#include "client/RecruitClient.h"
#include "client/SkillClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/creatures/CombatSystem.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
constexpr float kFrame = 0.05f;

std::vector<std::string> gCalls;

// The lines the client queued for the server, oldest first.
std::vector<std::string> queuedLines() {
    std::vector<std::string> lines;
    for (const auto& command : gClientSystem->channel.outgoing()) lines.push_back(command.line);
    return lines;
}

class ClientEvents : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        return bothHostsSetup(fixturePath("client/world"),
                              {"names", "fieldRecords", "resources", "network", "clientHost", "serverHost",
                               "gameClient", "listeners", "events", "gameData", "world", "spawnSystem", "game"},
                              "thornvale-events-", 1);
    }
    ClientEvents() : env_(setup()) {
        gCalls.clear();
        GameClient::hooks = GameClient::Hooks{};
        GameClient::hooks.profileKill = [](int32_t e) { gCalls.push_back("profile kill " + std::to_string(e)); };
        GameClient::hooks.profileDeath = [](int32_t e) { gCalls.push_back("profile death " + std::to_string(e)); };
        GameClient::hooks.saveGame = [] { gCalls.push_back("save"); };
        for (const char* name : {"showMenu", "hideMenu"})
            gCommandSystem->registerCommand(
                [name](const CommandArgs& a) { gCalls.push_back(std::string(name) + " " + a[0]); }, "s", name,
                "menuName", "");
    }
    ~ClientEvents() override {
        GameClient::hooks = GameClient::Hooks{};
        gCalls.clear();
    }

    void join() {
        ClientSystem& client = *gClientSystem;
        gServerHost->start(false, false, 1, 1, 0, 0, "World", "", 1);
        client.loadGame(false);
        client.startGame(false, false);
        for (int i = 0; i < 2000 && client.state != ClientState::InGame; ++i) frameBothHosts(kFrame);
        ASSERT_EQ(client.state, ClientState::InGame) << env_.log();
        connection_ = gServerHost->connectionAt(0);
        ASSERT_NE(connection_, nullptr);
        hero_ = connection_->hero.get();
        ASSERT_NE(hero_, nullptr);
        // Its own mirror too, as a hero with a model has.
        hero_->setAlwaysRelevant(true);
        const WorldPosition home{0, 512.0f, 512.0f, true};
        hero_->setPosition(home);
        client.hero->storePosition(home);
        client.hero->storeOrigin(home);
        frames(4);
        ASSERT_EQ(client.hero->entityNumber(), hero_->entityNumber());
        ASSERT_NE(client.getPlayerEntity(), nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frameBothHosts(kFrame);
    }
    // A line as the server sends it to this client.
    void fromServer(const std::string& line) {
        connection_->queueText(line);
        frames(3);
    }
    Actor* walkerNearHero() {
        auto* actor = new Actor();
        actor->setupFromMonsterEntry(gGameData->findMonsterType("Walker"), 2, true);
        WorldPosition at = hero_->position();
        at.x += 40.0f;
        actor->setAlwaysRelevant(true);
        actor->setPosition(at);
        if (gGame->addEntity(actor, 0, false) < 0) {
            delete actor;
            return nullptr;
        }
        frames(4);
        return actor;
    }

    SystemsEnvironment env_;
    NetConnection* connection_ = nullptr;
    Player* hero_ = nullptr;
};

TEST_F(ClientEvents, TheServersEventsLandOnTheClient) {
    join();
    ASSERT_FALSE(HasFailure());
    PlayerClient& hero = *gClientSystem->hero;
    Actor* walker = walkerNearHero();
    ASSERT_NE(walker, nullptr);
    EntityClient* mirror = gGameClient->getEntity(walker->entityNumber());
    ASSERT_NE(mirror, nullptr);

    // Combat's damage floats over the struck mirror (the fixture's walkers
    // have one point of health: give this one more, so it shows damage).
    walker->setMaxHealth(100);
    walker->setHealth(100);
    gCombatSystem->dealDamage(walker, 3, hero_, 0, false, false, false, false, false, false, true, nullptr);
    frames(3);
    ASSERT_EQ(mirror->hitPrints.size(), 1u) << env_.log();
    EXPECT_EQ(mirror->hitPrints[0].text, "3");

    // A kill and a death reach the profile and the hero's tallies.
    ASSERT_NE(walker->getEntry(), nullptr);
    const int32_t entry = int32_t(walker->getEntry()->index);
    fromServer("kill " + std::to_string(entry));
    fromServer("death " + std::to_string(entry));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"profile kill " + std::to_string(entry),
                                                "profile death " + std::to_string(entry)}));
    EXPECT_EQ(hero.killTally[entry], 1);
    EXPECT_EQ(hero.deathTally[entry], 1);

    // The server's own timer for the hero: the death menu goes with type 8.
    gCalls.clear();
    hero_->sendTimer(2.5f, 8);
    frames(3);
    EXPECT_EQ(gCalls, std::vector<std::string>{"hideMenu PlayerDead"});
    const EntityClient* heroMirror = gGameClient->getEntity(hero_->entityNumber());
    ASSERT_NE(heroMirror, nullptr);
    EXPECT_EQ(heroMirror->timerKind, 8);
    EXPECT_NEAR(heroMirror->timerDuration, 2.5f, 1e-4f);
    gCalls.clear();
    fromServer("timer " + std::to_string(walker->entityNumber()) + " 2.0 8");
    EXPECT_TRUE(gCalls.empty());
    EXPECT_EQ(mirror->timerKind, 8);

    // A used skill starts its cooldown.
    SkillDefinition definition;
    definition.reuseTime = 4.0f;
    auto* skill = dynamic_cast<SkillClient*>(hero.skills.createSkill());
    ASSERT_NE(skill, nullptr);
    skill->definition = &definition;
    skill->treeIndex = 0;
    skill->skillIndex = 1;
    skill->fixedLevel = 1;
    skill->inUse = true;
    hero.skills.skills.push_back(skill);
    fromServer("usedSkill 0 1 1");
    EXPECT_FALSE(skill->inUse);
    EXPECT_TRUE(skill->cooling);
    EXPECT_GT(skill->getCooldownLeft(), 0.0f);

    // A warp places the hero at once and tells the server.
    ASSERT_GT(gWorld->getLevelCount(), 2);
    connection_->queueText("warp 2 100 200");
    bool confirmed = false;
    for (int i = 0; i < 3 && !confirmed; ++i) {
        frames(1);
        const std::vector<std::string> sent = queuedLines();
        confirmed = std::find(sent.begin(), sent.end(), "warpConfirm 2 100.0 200.0") != sent.end();
        if (confirmed) {
            EXPECT_EQ(hero.position().level, 2);
            EXPECT_EQ(hero.position().x, 100.0f);
            EXPECT_EQ(hero.position().y, 200.0f);
        }
    }
    EXPECT_TRUE(confirmed);
    fromServer("warpDir 5");
    EXPECT_EQ(hero.facing(), 5);
    EXPECT_EQ(hero.orientation, 225.0f);
}

}  // namespace

namespace {
std::vector<std::string> gPrinted;
void capture(int, const std::string& text) { gPrinted.push_back(text); }

// The game client alone, its pause the test's.
class GameClientRules : public ::testing::Test {
protected:
    GameClientRules() : env_(databaseSetup(fixturePath("client"), {"gameData"})) {
        GameClient::setup();
        gCalls.clear();
        GameClient::hooks = GameClient::Hooks{};
        GameClient::hooks.saveGame = [] { gCalls.push_back("save"); };
        GameClient::hooks.testUnlock = [](const DatabaseEntry* e) { gCalls.push_back(e->name); };
        for (const char* name : {"showMenu", "hideMenu"})
            gCommandSystem->registerCommand(
                [name](const CommandArgs& a) { gCalls.push_back(std::string(name) + " " + a[0]); }, "s", name,
                "menuName", "");
        client_.paused = [this] { return paused_; };
        gGameClient->inGame = true;
    }
    ~GameClientRules() override {
        delete gGameClient;
        gGameClient = nullptr;
        GameClient::hooks = GameClient::Hooks{};
        gCalls.clear();
    }
    int saves() const { return int(std::count(gCalls.begin(), gCalls.end(), "save")); }

    SystemsEnvironment env_;
    TestClient client_;
    bool paused_ = false;
};

TEST_F(GameClientRules, SkillLevelsCountInSixtyFourBits) {
    struct Case {
        int64_t baseCost, points;
        int32_t level;
    } cases[] = {
        {2, 10, 3},
        {5, 4, 0},
        {1, 1, 1},
        {3, 3, 1},
        {0, 3, 2},
        {-7, 3, 2},
        // The largest points buy 65535 levels from a cost of 1, never overflowing.
        {-2147483647 - 1, 2147483647, 65535},
        {2147483647, 2147483647, 1},
        {2, -5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clientcmd::skillLevelFor(c.baseCost, c.points), c.level) << c.baseCost << " " << c.points;
    // Typed at the console, the level is printed.
    const PrintSink old = printSink();
    setPrintSink(&capture);
    gPrinted.clear();
    gCommandSystem->executeLine("calculateSkillLevel 2 10", false);
    setPrintSink(old);
    EXPECT_EQ(gPrinted, std::vector<std::string>{"Skill level = 3\n"});
}

TEST_F(GameClientRules, AutosaveCountsDownAndSavesOncePerPause) {
    UserVar* every = gUserVarSystem->getVar("autoSaveTime");
    every->setText("0");
    for (int i = 0; i < 200; ++i) gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 0);
    EXPECT_FALSE(gGameClient->autoSaveRunning);
    // Set above 0, the countdown starts in the next frame.
    every->setText("10");
    gGameClient->updateTimers(1.0f);
    EXPECT_TRUE(gGameClient->autoSaveRunning);
    EXPECT_EQ(gGameClient->autoSaveLeft, 10.0f);
    for (int i = 0; i < 9; ++i) gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 0);
    gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 1);
    // A long pause: one save when the countdown ends, none at its next ends.
    paused_ = true;
    for (int i = 0; i < 35; ++i) gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 2);
    paused_ = false;
    for (int i = 0; i < 10; ++i) gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 3);
    // Out of a game, nothing counts.
    gGameClient->inGame = false;
    for (int i = 0; i < 30; ++i) gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 3);
}

TEST_F(GameClientRules, UnlocksAreCheckedSixAFrameInTurn) {
    ASSERT_EQ(gGameClient->unlocks.size(), 20u);
    const auto names = [](int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back(formatString("TestUnlock%02d", i));
        return out;
    };
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{0, 5}, {6, 11}, {12, 17}, {18, 19}, {0, 5}}) {
        gCalls.clear();
        gGameClient->update(0.05f);
        EXPECT_EQ(gCalls, names(from, to)) << from;
    }
    // The full check tests every one and leaves the turn where it was.
    gCalls.clear();
    gGameClient->checkUnlocks(true);
    EXPECT_EQ(gCalls, names(0, 19));
    gCalls.clear();
    gGameClient->checkUnlocks(false);
    EXPECT_EQ(gCalls, names(6, 11));
}

TEST_F(GameClientRules, TheEndMenusFollowTheStateOnce) {
    gGameClient->setAlliedVictoryShown(true);
    gGameClient->setAlliedVictoryShown(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"save", "showMenu AlliedVictory"}));
    gCalls.clear();
    gGameClient->setAlliedVictoryShown(false);
    gGameClient->setConfirmWinShown(true);
    gGameClient->setConfirmWinShown(true);
    gGameClient->setConfirmWinShown(false);
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"hideMenu AlliedVictory", "showMenu ConfirmWin", "hideMenu ConfirmWin"}));
}

}  // namespace
