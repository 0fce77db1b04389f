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
#include "engine/data/LocalizationTokens.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/creatures/CombatSystem.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
// Seconds given to frameBothHosts per step, so frames(4) runs 0.2 s of game time and the join loop
// below gives up after 2000 steps, 100 s.
constexpr float kFrame = 0.05f;

// Record of hook and menu-command calls in the order they happen, shared by both fixtures. It is
// global so that lambdas without captures can write to it. Tests compare the whole vector, so they
// clear it before the step they want to judge.
std::vector<std::string> gCalls;

// The lines the client queued for the server, oldest first.
std::vector<std::string> queuedLines() {
    std::vector<std::string> lines;
    // Commands stay in outgoing() until the server acknowledges them, so the result can hold lines
    // from earlier steps. Callers either search it or clear the channel first.
    for (const auto& command : gClientSystem->channel.outgoing()) lines.push_back(command.line);
    return lines;
}

// Runs server and client in one process, so a test can act on the server's actor and read the
// result from its mirror on the client. connection_ and hero_ are null until join() has succeeded,
// which is why it comes first in each test.
class ClientEvents : public ::testing::Test {
protected:
    // Static because the constructor's initializer list calls it to build env_.
    static SystemsSetup setup() {
        return bothHostsSetup(fixturePath("client/world"),
                              {"names", "fieldRecords", "resources", "network", "clientHost", "serverHost",
                               "gameClient", "listeners", "events", "gameData", "world", "spawnSystem", "game"},
                              "thornvale-events-", 1);
    }
    // env_ is built first, since gCommandSystem must exist before the two menu commands can be
    // registered. The hooks are reset before three of them are set, so the others keep their
    // defaults whatever ran earlier.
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
        // The hooks are static and would outlive the fixture. This body runs before env_ is
        // destroyed, so the teardown of the systems no longer reaches the recording lambdas.
        GameClient::hooks = GameClient::Hooks{};
        gCalls.clear();
    }

    // Starts the server, then the client, and runs both until the client is in the game. A failed
    // ASSERT in here returns from this helper only, not from the test, so callers must follow it
    // with ASSERT_FALSE(HasFailure()).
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
        // The same place goes to the server's hero and to the client's position and origin, so the
        // two sides agree before the next frames run.
        const WorldPosition home{0, 512.0f, 512.0f, true};
        hero_->setPosition(home);
        client.hero->storePosition(home);
        client.hero->storeOrigin(home);
        // The mirror does not exist at once: the server's state has to cross the connection first,
        // so a few frames pass before it is looked up.
        frames(4);
        ASSERT_EQ(client.hero->entityNumber(), hero_->entityNumber());
        ASSERT_NE(client.getPlayerEntity(), nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frameBothHosts(kFrame);
    }
    // A line as the server sends it to this client.
    void fromServer(const std::string& line) {
        // The line takes the ordinary way through the connection's queue, so its effect shows only
        // after some frames. executeFromServer, used in a later test, runs a line immediately
        // instead.
        connection_->queueText(line);
        frames(3);
    }
    // Returns a walker 40 units from the hero along x, or null when the game refuses it. Marked
    // always relevant and given four frames, it has a mirror on the client by the time callers
    // look for one.
    Actor* walkerNearHero() {
        auto* actor = new Actor();
        actor->setupFromMonsterEntry(gGameData->findMonsterType("Walker"), 2, true);
        WorldPosition at = hero_->position();
        at.x += 40.0f;
        actor->setAlwaysRelevant(true);
        actor->setPosition(at);
        // A negative result means the game did not take the actor, so it is still ours to delete.
        // After success the game holds it and callers must not delete it.
        if (gGame->addEntity(actor, 0, false) < 0) {
            delete actor;
            return nullptr;
        }
        frames(4);
        return actor;
    }

    SystemsEnvironment env_;
    NetConnection* connection_ = nullptr;
    // Borrowed from the connection's smart pointer; valid only as long as the connection keeps its
    // hero.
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
    // Exactly one print is expected: a single hit must not be shown again in the later frames.
    ASSERT_EQ(mirror->hitPrints.size(), 1u) << env_.log();
    EXPECT_EQ(mirror->hitPrints[0].text, "3");

    // A kill and a death reach the profile and the hero's tallies.
    ASSERT_NE(walker->getEntry(), nullptr);
    const int32_t entry = int32_t(walker->getEntry()->index);
    // Both lines are sent as text with no real kill behind them, so the walker stays in the game
    // and its mirror can be used further down.
    fromServer("kill " + std::to_string(entry));
    fromServer("death " + std::to_string(entry));
    // gCalls has not been cleared since the constructor, so this also shows that joining and the
    // hit above caused no save, menu or profile call.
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
    // The same kind 8 for another entity sets that mirror's timer but leaves the menu alone:
    // hiding PlayerDead depends on the timer being the hero's own.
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
    // createSkill() only makes the skill; it has to be put in the list before the server's line
    // can find it. The line's leading 0 and 1 equal the treeIndex and skillIndex set above.
    hero.skills.skills.push_back(skill);
    fromServer("usedSkill 0 1 1");
    EXPECT_FALSE(skill->inUse);
    EXPECT_TRUE(skill->cooling);
    // Three frames are 0.15 s of the 4 s reuse time, so some of the cooldown must be left.
    EXPECT_GT(skill->getCooldownLeft(), 0.0f);

    // A warp places the hero at once and tells the server.
    ASSERT_GT(gWorld->getLevelCount(), 2);
    // Queued directly instead of through fromServer, because the frames have to be checked one at
    // a time: the confirmation leaves the outgoing queue once acknowledged and could be gone after
    // three.
    connection_->queueText("warp 2 100 200");
    bool confirmed = false;
    for (int i = 0; i < 3 && !confirmed; ++i) {
        frames(1);
        const std::vector<std::string> sent = queuedLines();
        confirmed = std::find(sent.begin(), sent.end(), "warpConfirm 2 100.0 200.0") != sent.end();
        // The position is read in the very frame the confirmation appears, which ties the two
        // together: the hero is already at the new place when the server is told.
        if (confirmed) {
            EXPECT_EQ(hero.position().level, 2);
            EXPECT_EQ(hero.position().x, 100.0f);
            EXPECT_EQ(hero.position().y, 200.0f);
        }
    }
    EXPECT_TRUE(confirmed);
    fromServer("warpDir 5");
    EXPECT_EQ(hero.facing(), 5);
    // Facings are steps of 45 degrees, so 5 gives 5 * 45 = 225.
    EXPECT_EQ(hero.orientation, 225.0f);
}

TEST_F(ClientEvents, TheQuestTableAnswersTheHeroAndTheInterface) {
    join();
    ASSERT_FALSE(HasFailure());
    PlayerClient& hero = *gClientSystem->hero;
    Actor* giver = walkerNearHero();
    ASSERT_NE(giver, nullptr);
    EntityClient* mirror = gGameClient->getEntity(giver->entityNumber());
    ASSERT_NE(mirror, nullptr);
    // The table is emptied first so that the indexes are known: 11, 12 and 13 land at 0, 1 and 2.
    gGameClient->quests.clear();
    for (int32_t id : {11, 12, 13}) {
        auto quest = std::make_unique<QuestClient>();
        quest->questId = id;
        quest->questType = QuestType::Recruit;
        quest->goal = id == 13 ? 0 : 1;
        gGameClient->quests.push_back(std::move(quest));
    }
    // The giver offers 12, 13 and one the table lacks; the hero holds 12.
    mirror->offeredQuests = {12, 13, 99};
    hero.questSlots[3] = 12;
    hero.target = giver->entityNumber();
    std::vector<GameClient::QuestRow> rows;
    // The target decides whose offers are read. Of 12, 13 and 99, the first is in a slot of the
    // hero and the last is not in the table, which leaves 13; quest 11 is in the table but not
    // offered.
    gGameClient->getAvailableQuests(rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value, "13");
    std::vector<ListEntry> list;
    // The interface asks by command name, and must get the same single row as the direct call.
    gCommandSystem->fillList(list, "getAvailableQuests");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].value, "13");
    // The answer is a place in the table, not a quest id: quest 13 is at index 2. A null giver
    // yields -1.
    EXPECT_EQ(gGameClient->findQuestIndex(mirror), 2);
    EXPECT_EQ(gGameClient->findQuestIndex(nullptr), -1);

    // The recruiting quest names the covenant with the most kills, the
    // earliest on ties, and nothing while no one has killed.
    const int32_t kills[] = {2, 5, 5};
    const char* names[] = {"Ash", "Birch", "Cedar"};
    for (int32_t i = 0; i < 3; ++i) {
        CovenantClient* c = gGameClient->getCovenant(i, true);
        ASSERT_NE(c, nullptr);
        c->name = names[i];
        c->killCount = 0;
    }
    // The argument is a table index, here that of quest 11. With every count still at 0 there is
    // no leader, so the text is empty rather than naming the first covenant.
    EXPECT_EQ(gGameClient->getQuestLeadingEnemyText(0), "");
    // Birch and Cedar tie at 5; Birch has the lower index and is named.
    for (int32_t i = 0; i < 3; ++i) gGameClient->getCovenant(i, false)->killCount = kills[i];
    EXPECT_EQ(gGameClient->getQuestLeadingEnemyText(0),
              "Leading enemy covenant: Birch with 5 kill" + pluralEnding(5) + "\n");
    // The kill counts stay as they are and only the quest's type changes, so the empty text comes
    // from the type alone.
    gGameClient->quests[0]->questType = QuestType::Assassin;
    EXPECT_EQ(gGameClient->getQuestLeadingEnemyText(0), "");
    gGameClient->quests.clear();
}

std::vector<std::string> gWarnings;
// Lets other kinds of message go by, so that the count per line below is of warnings only.
void captureWarnings(int kind, const std::string& text) {
    if (kind == MessageWarning) gWarnings.push_back(text);
}

TEST_F(ClientEvents, CommandsKeepToTheHerosListsAndTheTable) {
    join();
    ASSERT_FALSE(HasFailure());
    PlayerClient& hero = *gClientSystem->hero;
    Actor* walker = walkerNearHero();
    ASSERT_NE(walker, nullptr);
    const int32_t w = walker->entityNumber();
    EntityClient* mirror = gGameClient->getEntity(w);
    ASSERT_NE(mirror, nullptr);
    // Runs one console line and returns what it queued. The channel is cleared first and no frame
    // runs in between, so nothing older is mixed in and nothing has yet been acknowledged away.
    const auto sentBy = [](const std::string& line) {
        gClientSystem->channel.clear();
        gCommandSystem->executeLine(line, true);
        return queuedLines();
    };
    using Lines = std::vector<std::string>;

    // The quest slot to skip: one of six, else -1.
    hero.questSlots[0] = 42;
    // The cases sit at the edges: 0 holds 42, 5 is the last valid slot but has no quest, and 6 and
    // -1 lie outside the six.
    for (const auto& [slot, line] : std::vector<std::pair<const char*, const char*>>{
             {"0", "skipQuest 42"}, {"5", "skipQuest -1"}, {"6", "skipQuest -1"}, {"-1", "skipQuest -1"}}) {
        gUserVarSystem->setTextByName("QuestToSkip", slot);
        EXPECT_EQ(sentBy("ClientSkipPlayerQuest"), Lines{line}) << slot;
    }
    // A target that is no recruit of the player's covenant gets no invitation.
    hero.target = w;
    // At this point the player has no covenant; the next case has one with an empty list of
    // recruits. Both must send nothing.
    EXPECT_TRUE(sentBy("npcDirectInvite").empty());
    gGameClient->setPlayerCovenant(std::make_unique<CovenantClient>());
    EXPECT_TRUE(sentBy("npcDirectInvite").empty());
    CovenantClient& own = *gGameClient->getPlayerCovenant();
    // Places 0 and 1 stay null, so the search has to step over empty recruits. Invite and kick
    // send the place in this list, 2, while rescue and recruit send the entity number.
    own.recruits.resize(3);
    own.recruits[2] = std::make_unique<RecruitClient>();
    own.recruits[2]->entityNumber = w;
    EXPECT_EQ(sentBy("npcDirectInvite"), Lines{"invite 2"});
    EXPECT_EQ(sentBy("npcDirectKick"), Lines{"kickout 2"});
    EXPECT_EQ(sentBy("npcRescue"), Lines{"rescue " + std::to_string(w)});
    EXPECT_EQ(sentBy("npcRecruit 1"), Lines{"recruit " + std::to_string(w) + " 1"});
    // Party members by place; a place without one sends nothing.
    hero.party = {w};
    EXPECT_EQ(sentBy("clientForceFood 0"), Lines{"forceFood " + std::to_string(w)});
    EXPECT_TRUE(sentBy("clientForcePotion 1").empty());
    // The warp's place goes back with one decimal.
    EXPECT_EQ(sentBy("warp 0 12.34 56.78"), Lines{"warpConfirm 0 12.3 56.8"});

    // The sink is global and is put back after the loop. The checks until then are EXPECT, not
    // ASSERT, because an early return would leave the capturing sink in place.
    const PrintSink old = printSink();
    setPrintSink(&captureWarnings);
    gWarnings.clear();
    struct Case {
        std::string line;
        bool warns;
    };
    // Lines that must change nothing. Those for an entity that is not there and for item timer 0
    // are dropped silently; numbers out of range warn once. 1e39 parses as a number but is beyond
    // the largest float, about 3.4e38, so it falls in the second group.
    const std::vector<Case> ignored = {
        {"dmg 1500 7", false},
        {"dmg -1 7", false},
        {"dmg 1400 7", false},
        // Not a number at all: the registry refuses the line first.
        {"timer " + std::to_string(w) + " nan 3", false},
        {"timer " + std::to_string(w) + " -2 3", true},
        {"timer " + std::to_string(w) + " 1e39 3", true},
        {"itemTimer 0 5", false},
        {"itemTimer 5 5", true},
        {"itemTimer -3 5", true},
        {"itemTimer 2 inf", false},
        {"itemTimer 2 -1e300", true},
        {"warpDir 8", true},
        {"warpDir -1", true},
    };
    // Marker values that none of the lines below would set, so any line that got through would
    // show in the checks after the loop.
    mirror->timerDuration = 9.0f;
    hero.setFacing(2);
    for (const Case& c : ignored) {
        gWarnings.clear();
        gCommandSystem->executeFromServer(c.line);
        EXPECT_EQ(gWarnings.size(), c.warns ? 1u : 0u) << c.line;
    }
    setPrintSink(old);
    // A damage line for an unknown number must not create an entity for it.
    EXPECT_EQ(gGameClient->getEntity(1400), nullptr);
    EXPECT_EQ(mirror->timerDuration, 9.0f);
    for (const auto& timer : hero.itemTimers) EXPECT_FALSE(timer.active);
    EXPECT_EQ(hero.facing(), 2);

    gCommandSystem->executeFromServer("itemTimer 2 5.5");
    EXPECT_TRUE(hero.itemTimers[2].active);
    // Exact equality holds because no frame has run since the command, and 5.5 has an exact float
    // value.
    EXPECT_EQ(hero.itemTimers[2].remaining, 5.5f);
    EXPECT_EQ(hero.itemTimerTotals[2], 5.5f);
    // A long text is cut; a flood keeps the newest prints only.
    gCommandSystem->executeFromServer("dmg " + std::to_string(w) + " " + std::string(300, 'x'));
    // A size of 1 also shows that none of the ignored dmg lines reached this mirror. Of the 300
    // characters, 128 remain.
    ASSERT_EQ(mirror->hitPrints.size(), 1u);
    EXPECT_EQ(mirror->hitPrints[0].text, std::string(128, 'x'));
    // With the long text that makes 41 prints. The list must stop at its limit by dropping from
    // the old end, so the last one is still "39".
    for (int i = 0; i < 40; ++i)
        gCommandSystem->executeFromServer("dmg " + std::to_string(w) + " " + std::to_string(i));
    ASSERT_EQ(mirror->hitPrints.size(), EntityClient::kMaxHitPrints);
    EXPECT_EQ(mirror->hitPrints.back().text, "39");
}

}  // namespace

namespace {
std::vector<std::string> gPrinted;
// Keeps text of every kind, unlike captureWarnings, as the console's answer is not a warning.
void capture(int, const std::string& text) { gPrinted.push_back(text); }

// The game client alone, its pause the test's.
class GameClientRules : public ::testing::Test {
protected:
    // Only the game data is run by env_, with no server, network or game client system; the client
    // object comes from GameClient::setup(), which must run before gGameClient is used below.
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
        // Asked anew at each call, so a test pauses and resumes simply by changing paused_.
        client_.paused = [this] { return paused_; };
        gGameClient->inGame = true;
    }
    // The gameClient system is not among those env_ runs, so the fixture deletes the object itself
    // and clears the global, leaving no stale pointer for the next test.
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
    // The expected levels fit a price that starts at the base cost and rises by one per level:
    // with base 2 and 10 points, 2 + 3 + 4 = 9 buys three and the next 5 is too much. Base costs
    // below 1 count as 1, so 3 points buy 1 + 2, two levels. At 65535 levels the sum is
    // 2147450880, and one more would pass 2147483647.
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
    // The command's only result is what it prints, so the sink is swapped around it and restored
    // before the check.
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
    // The first call with a time set only loads the countdown and takes nothing off: a full 10
    // remains.
    gGameClient->updateTimers(1.0f);
    EXPECT_TRUE(gGameClient->autoSaveRunning);
    EXPECT_EQ(gGameClient->autoSaveLeft, 10.0f);
    // Nine calls bring 10 down to 1, still without a save; the tenth reaches 0 and saves.
    for (int i = 0; i < 9; ++i) gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 0);
    gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 1);
    // A long pause: one save when the countdown ends, none at its next ends.
    paused_ = true;
    // In 35 s the countdown ends three times, but only its first end adds a save, making 2 in all.
    for (int i = 0; i < 35; ++i) gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 2);
    paused_ = false;
    // The countdown went on through the pause, so its next end falls within these 10 s, and with
    // the pause over it saves again.
    for (int i = 0; i < 10; ++i) gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 3);
    // Out of a game, nothing counts.
    gGameClient->inGame = false;
    // Long enough for three more saves if the countdown were still running.
    for (int i = 0; i < 30; ++i) gGameClient->updateTimers(1.0f);
    EXPECT_EQ(saves(), 3);
}

TEST_F(GameClientRules, UnlocksAreCheckedSixAFrameInTurn) {
    ASSERT_EQ(gGameClient->unlocks.size(), 20u);
    // Both ends are included, so names(0, 5) gives six names, TestUnlock00 to TestUnlock05.
    const auto names = [](int from, int to) {
        std::vector<std::string> out;
        for (int i = from; i <= to; ++i) out.push_back(formatString("TestUnlock%02d", i));
        return out;
    };
    // Twenty entries in sixes leave a short fourth turn, 18 and 19. It does not wrap to fill up;
    // the fifth frame begins again at 0. The ranges depend on the fixture's count, which is why it
    // is asserted first.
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
    // The last frame of the loop tested 0 to 5, so the turn stands at 6. Had the full check moved
    // it, other names would come here.
    gGameClient->checkUnlocks(false);
    EXPECT_EQ(gCalls, names(6, 11));
}

TEST_F(GameClientRules, TheEndMenusFollowTheStateOnce) {
    gGameClient->setAlliedVictoryShown(true);
    gGameClient->setAlliedVictoryShown(true);
    // The save comes before the menu, and the second identical call adds nothing: the setter acts
    // on a change of state only.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"save", "showMenu AlliedVictory"}));
    gCalls.clear();
    gGameClient->setAlliedVictoryShown(false);
    gGameClient->setConfirmWinShown(true);
    gGameClient->setConfirmWinShown(true);
    gGameClient->setConfirmWinShown(false);
    // Hiding the victory menu does not save, and neither does showing or hiding ConfirmWin.
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"hideMenu AlliedVictory", "showMenu ConfirmWin", "hideMenu ConfirmWin"}));
}

TEST_F(GameClientRules, MatchingQuestsSkipWhatIsNotOpen) {
    // The quest refers to this local by plain pointer, so the table is emptied at the end of the
    // test while the definition still exists.
    QuestDefinition quiet;
    quiet.quiet = true;
    struct Made {
        int32_t id, type;
        bool open, failed, isQuiet;
    };
    const Made made[] = {
        {-1, QuestType::TownAttack, true, false, false},  // not a valid entry
        {2, QuestType::Siege, true, true, false},         // failed
        {3, QuestType::TownAttack, false, false, false},  // complete
        {4, QuestType::Assassin, true, false, true},      // quiet
        {5, QuestType::Recruit, true, false, false},      // of no asked kind
    };
    for (const Made& m : made) {
        auto quest = std::make_unique<QuestClient>();
        quest->questId = m.id;
        quest->questType = m.type;
        // A goal of 0 counts as complete with no progress made; a goal of 1 leaves the quest open.
        quest->goal = m.open ? 1 : 0;
        quest->failed = m.failed;
        if (m.isQuiet) quest->definition = &quiet;
        gGameClient->quests.push_back(std::move(quest));
    }
    // Town attack finds only the invalid and the complete quest, siege only the failed one.
    // "Others" matches through the quiet Assassin quest 4, and asking to skip quiet ones takes
    // that away; Recruit quest 5 does not count as one of the others, or the fourth case would
    // match.
    struct Case {
        bool townAttack, siege, others, skipQuiet, matches;
    } cases[] = {
        {true, false, false, false, false}, {false, true, false, false, false}, {false, false, true, false, true},
        {false, false, true, true, false},  {true, true, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gGameClient->hasMatchingQuest(c.townAttack, c.siege, c.others, c.skipQuiet), c.matches)
            << c.townAttack << c.siege << c.others << c.skipQuiet;
    // Complete quests answer the givers' lists; the table's edges are none.
    EXPECT_TRUE(gGameClient->hasCompletedQuestIn({9, 3}));
    // Quest 2 has failed, 4 and 5 are still open and -1 is no valid id, so none counts as
    // completed. In the line before, the unknown 9 is passed over and 3 is found.
    EXPECT_FALSE(gGameClient->hasCompletedQuestIn({2, 4, 5, -1}));
    EXPECT_EQ(gGameClient->getQuest(-1), nullptr);
    // Five quests take the indexes 0 to 4, so 5 is the first one past the end.
    EXPECT_EQ(gGameClient->getQuest(5), nullptr);
    // Index 0 exists but holds the quest with id -1, whose text is empty.
    EXPECT_EQ(gGameClient->getQuestText(0, false), "");
    gGameClient->quests.clear();
}

}  // namespace
