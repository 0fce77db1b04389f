// The command gate and the server commands' handlers on the hero fixture
// world, with two heroes connected to the capturing host as Ann (client 0)
// and Bob (client 1).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "server/HeroWorld.h"
#include "server/MessageLine.h"
#include "server/game/ServerCommandTable.h"
#include "support/PrintCapture.h"

namespace {

// Runs typed lines through gGame->runClientCommand() as one of two connected clients and checks
// what they leave behind: the return value, the captured log, the broadcasts, the disconnect list
// and the heroes' state. A line must pass the gate, with its limits on budget, length, name and
// argument form, before its handler acts. A true return therefore says that the line got through,
// not that the handler did as asked. send() fills the sender's budget first, while sendOnBudget()
// spends what is there, so the budget tests use the second and the others mostly the first.
class ServerCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.built());
        ann_ = world_.addHero(HeroTiles::at(3, 3));
        bob_ = world_.addHero(HeroTiles::at(6, 3));
        connection(0).setName("Ann");
        connection(1).setName("Bob");
    }
    ServerConnection& connection(int32_t client) { return world_.server().connections[size_t(client)]; }
    Player* hero(int32_t client) { return client == 0 ? ann_ : bob_; }
    // A line with budget to spare, as the client sends it.
    bool send(const std::string& line, int32_t client = 0) {
        connection(client).commandBudget().saved = Game::kMaxSavedCommandLines;
        // Each line of these tests may write its own log line.
        connection(client).commandBudget().nextLogSecond = 0;
        return gGame->runClientCommand(line, &connection(client), hero(client));
    }
    // A line on the budget the connection has.
    bool sendOnBudget(const std::string& line, int32_t client = 0) {
        return gGame->runClientCommand(line, &connection(client), hero(client));
    }
    void ticks(int32_t count) {
        // Steps of 0.05 seconds make twenty ticks a second, so 20 ticks are 1 second and 220 are
        // 11 seconds in the tests below.
        for (int32_t i = 0; i < count; ++i) gGame->update(0.05f);
    }

    HeroWorld world_;
    Player* ann_ = nullptr;
    Player* bob_ = nullptr;
};

TEST_F(ServerCommandTest, RegistersEveryRowInOrderWithItsFields) {
    // The position counts as well as the name: the checks in the loop pick out indexes 0 to 2, 51
    // (entityInfo) and 56 (stopSharedAdventure), so a row put in earlier moves those numbers too.
    const char* const kOrder[] = {"offer",
                                  "acceptOffer",
                                  "rejectOffer",
                                  "cancelTreaty",
                                  "cancelTradeRoute",
                                  "declareWar",
                                  "suggestTrade",
                                  "alliedVictoryAccept",
                                  "alliedVictoryReject",
                                  "confirmWin",
                                  "switchItemSet",
                                  "IdentifyAll",
                                  "RepairAll",
                                  "SkipTutorial",
                                  "RestartTutorial",
                                  "WarpConfirm",
                                  "useSkill",
                                  "IncAtrb",
                                  "DecAtrb",
                                  "increaseSkill",
                                  "decreaseSkill",
                                  "moveItem",
                                  "useItem",
                                  "dropItem",
                                  "sellItem",
                                  "buyItem",
                                  "repairItem",
                                  "splitItem",
                                  "forceUse",
                                  "forceFood",
                                  "forcePotion",
                                  "recruit",
                                  "rescue",
                                  "delivery",
                                  "escort",
                                  "invite",
                                  "removeNpc",
                                  "kickout",
                                  "switchPlaces",
                                  "resurrect",
                                  "useEntity",
                                  "pickupEntity",
                                  "acceptQuest",
                                  "declineQuest",
                                  "skipQuest",
                                  "solveQuest",
                                  "completeQuest",
                                  "questAnswer",
                                  "gate",
                                  "gateToCovenant",
                                  "gateTown",
                                  "entityInfo",
                                  "Raid",
                                  "stopRaid",
                                  "resetNpcIntro",
                                  "getNpcChat",
                                  "stopSharedAdventure",
                                  "startRumor",
                                  "shiftPowerupsDown",
                                  "shiftPowerupsUp",
                                  "chat",
                                  "ThrowObject",
                                  "FillObject",
                                  "requestTrade",
                                  "cancelTradeRequest",
                                  "startTrade",
                                  "rejectTrade",
                                  "cancelTrade",
                                  "finalizeTrade",
                                  "teleportStone",
                                  "petStance",
                                  "npcDonation",
                                  "npcFight"};
    const std::vector<ServerCommandRow>& rows = serverCommandRows();
    // A fatal check, because the loop reads kOrder with the row's index and would run past its end
    // if the table were longer.
    ASSERT_EQ(rows.size(), std::size(kOrder));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i].name, kOrder[i]);
        const Command* command = gCommandSystem->findCommand(rows[i].name);
        ASSERT_NE(command, nullptr) << rows[i].name;
        EXPECT_TRUE(command->serverHandler) << rows[i].name;
        EXPECT_FALSE(command->clientHandler) << rows[i].name;
        EXPECT_EQ(command->argTypes, rows[i].types);
        EXPECT_EQ(command->argNames, rows[i].argNames);
        EXPECT_EQ(command->help, rows[i].help);
        EXPECT_EQ(command->needsPlayer, rows[i].needsPlayer);
        EXPECT_EQ(command->internalOnly, rows[i].internalOnly);
        EXPECT_EQ(command->flags, rows[i].flags);
        // The offers alone take any number of arguments.
        EXPECT_EQ((command->flags & CommandNoArgumentCheck) != 0, i < 3) << rows[i].name;
        // From stopSharedAdventure on a typed line is sent to the server.
        EXPECT_EQ(command->internalOnly, i < 56 && i != 51) << rows[i].name;
    }
    EXPECT_EQ(gCommandSystem->findCommand("alliedVictoryReject")->help, "Rejects the allied victory");
    EXPECT_FALSE(gCommandSystem->findCommand("chat")->needsPlayer);
    EXPECT_FALSE(gCommandSystem->findCommand("entityInfo")->needsPlayer);
    EXPECT_TRUE(gCommandSystem->findCommand("entityInfo")->flags & CommandHostOnly);
    EXPECT_EQ(gCommandSystem->findCommand("Raid")->argTypes, "iIIIIIIIIII");
}

// petStance serves as the probe because its handler leaves a flag on the hero, so a refused line
// shows in the state and not only in the return value.
TEST_F(ServerCommandTest, BudgetRunsTwoLinesATickAndSavesAtMostTwoHundred) {
    PrintCapture log({MessageNormal});
    EXPECT_TRUE(sendOnBudget("petStance 0"));
    EXPECT_TRUE(sendOnBudget("petStance 0"));
    EXPECT_FALSE(ann_->followersAttackAll());
    EXPECT_FALSE(sendOnBudget("petStance 1")) << "the third line of a tick is over the budget";
    EXPECT_FALSE(ann_->followersAttackAll());
    EXPECT_TRUE(sendOnBudget("petStance 0", 1)) << "each connection has its own budget";

    ticks(1);
    EXPECT_TRUE(sendOnBudget("petStance 1"));
    EXPECT_TRUE(sendOnBudget("petStance 0"));
    EXPECT_FALSE(sendOnBudget("petStance 1"));

    // At two lines a tick this would earn 300, but saving stops at 200, so of the 250 lines that
    // follow 200 run and 50 are refused.
    ticks(150);
    int32_t ran = 0;
    for (int32_t i = 0; i < 250; ++i) ran += sendOnBudget("petStance 1") ? 1 : 0;
    EXPECT_EQ(ran, Game::kMaxSavedCommandLines);
    // The 52 refusals on Ann's connection are far below the thousand that end it.
    EXPECT_TRUE(world_.server().disconnected.empty());
}

TEST_F(ServerCommandTest, RefusalsAreLoggedOncePerSecondWithACount) {
    PrintCapture log({MessageNormal});
    // These two lines use up the budget, so all thirty of the next loop are refused: the first is
    // logged and the other 29 are only counted.
    for (int32_t i = 0; i < 2; ++i) sendOnBudget("petStance 0");
    for (int32_t i = 0; i < 30; ++i) sendOnBudget("petStance 0");
    EXPECT_EQ(log.countWith("Dropped a command line from Ann"), 1);
    // A second later: the budget refilled and drained, the next drop logs
    // the 29 held back.
    ticks(20);
    // Both fields have to be set. The budget grows with the ticks since lastTick, so with saved
    // alone at 0 the twenty ticks just run would still pay for the next line.
    connection(0).commandBudget().saved = 0;
    connection(0).commandBudget().lastTick = gGame->tickCount();
    sendOnBudget("petStance 0");
    EXPECT_EQ(log.countWith("Dropped a command line from Ann", "(29 more refused from Ann)"), 1);
    EXPECT_EQ(log.countWith("Dropped a command line"), 2);
}

TEST_F(ServerCommandTest, AThousandDropsWithinTenSecondsEndTheConnection) {
    PrintCapture log({MessageNormal});
    // An empty budget with no ticks owed makes each of the 600 lines a refusal.
    connection(0).commandBudget().saved = 0;
    connection(0).commandBudget().lastTick = gGame->tickCount();
    for (int32_t i = 0; i < 600; ++i) sendOnBudget("petStance 0");
    // Eleven seconds on: the early drops are past the window.
    ticks(220);
    connection(0).commandBudget().saved = 0;
    connection(0).commandBudget().lastTick = gGame->tickCount();
    // If the 600 early refusals still counted, 400 more would reach a thousand and the connection
    // would end inside this loop.
    for (int32_t i = 0; i < 999; ++i) sendOnBudget("petStance 0");
    EXPECT_TRUE(world_.server().disconnected.empty());
    EXPECT_EQ(log.countWith("command flood"), 0);
    // This is the thousandth refusal within the window, and the list compared next holds the
    // client just once.
    sendOnBudget("petStance 0");
    EXPECT_EQ(world_.server().disconnected, std::vector<int32_t>{0});
    EXPECT_EQ(log.countWith("Disconnected Ann: command flood"), 1);
}

TEST_F(ServerCommandTest, ArgumentsConvertWithoutTheLocale) {
    struct FloatCase {
        const char* text;
        bool accepted;
        float value;
    };
    // A number is read from the front and what follows is left alone, so "1.5xyz" gives 1.5, "3,5"
    // gives 3 and "abc" is accepted as 0. Refused are nan, inf and values too large for a float,
    // such as -1e39, as the largest float is about 3.4e38.
    const FloatCase kFloats[] = {{"2.5", true, 2.5f},  {" -7.25", true, -7.25f}, {"+3", true, 3.0f},
                                 {"abc", true, 0.0f},  {"1.5xyz", true, 1.5f},   {"nan", false, 0.0f},
                                 {"inf", false, 0.0f}, {"1e999", false, 0.0f},   {"-1e39", false, 0.0f},
                                 {"3,5", true, 3.0f}};
    for (const FloatCase& c : kFloats) {
        // No case expects -99, so an accepted text that left the value unwritten would fail.
        float value = -99.0f;
        EXPECT_EQ(readFloatArgument(c.text, value), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    const std::string own = std::to_string(ann_->entityNumber());
    struct EntityCase {
        std::string text;
        Entity* expected;
    };
    // Entity numbers are read from the front like the floats, and "abc" counts as 0, so it selects
    // whatever entry 0 holds. -4294967296 is minus 2 to the power 32, whose lower 32 bits are all
    // zero; cut to 32 bits it would turn into entry 0, but it has to select nothing.
    const EntityCase kEntities[] = {{own, ann_},
                                    {own + "junk", ann_},
                                    {"-1", nullptr},
                                    {"1500", nullptr},
                                    {"99999999999", nullptr},
                                    {"-4294967296", nullptr},
                                    {"abc", gGame->getEntity(0)}};
    for (const EntityCase& c : kEntities) EXPECT_EQ(gGame->entityFromArgument(c.text), c.expected) << c.text;
}

TEST_F(ServerCommandTest, HostileLinesAreRefusedOrDoNothing) {
    PrintCapture log({MessageNormal, MessageDeveloper});
    const size_t broadcasts = world_.server().broadcast.size();
    // A 4 KB line never reaches its command.
    EXPECT_FALSE(send("chat \"" + std::string(4096, 'x') + "\""));
    EXPECT_EQ(world_.server().broadcast.size(), broadcasts);
    // The length covers the whole line: six characters up to the opening quote, 4096 of x and the
    // closing quote make 4103.
    EXPECT_EQ(log.countWith("Refused a command line of 4103 bytes from Ann"), 1);
    // Twelve Raid arguments fail their form; none at all is dropped quietly.
    EXPECT_FALSE(send("Raid 1 2 3 4 5 6 7 8 9 10 11 12"));
    EXPECT_EQ(log.countWith("Incorrect format from Bob"), 0);
    EXPECT_EQ(log.countWith("Incorrect format from Ann", "Raid int covenantIndex"), 1);
    log.clear();
    EXPECT_FALSE(send("Raid"));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(send("Raid 3")) << "the NPC numbers are optional";
    // A name is cut to 64 printable characters in the log.
    EXPECT_FALSE(send(std::string(100, 'q') + "\x01"));
    EXPECT_EQ(log.countWith("Unknown server command - " + std::string(64, 'q')), 1);
    EXPECT_EQ(log.countWith(std::string(65, 'q')), 0);
    // "nan" is no number for a float argument; a huge one is no finite one.
    ann_->warpPosition() = WorldPosition{1, 100.0f, 100.0f, true};
    // A confirm must be pending, or the two lines below would have nothing to complete and prove
    // nothing.
    ann_->setAwaitingWarpConfirm(true);
    // The two lines end differently: nan makes the line fail, while 1e999 lets it through to a
    // true return, but in both cases the confirm stays pending.
    EXPECT_FALSE(send("WarpConfirm 1 nan 100"));
    EXPECT_TRUE(send("WarpConfirm 1 1e999 100"));
    EXPECT_TRUE(ann_->awaitingWarpConfirm());
    EXPECT_EQ(log.countWith("Refused WarpConfirm from Ann: no number"), 1);
    // Entity numbers outside the table select nothing.
    for (const char* line : {"recruit -1 1", "recruit 1500 1", "forceFood 4294967295", "pickupEntity -7"})
        EXPECT_TRUE(send(line)) << line;
    EXPECT_TRUE(ann_->isAlive());
    EXPECT_TRUE(world_.server().disconnected.empty());
}

TEST_F(ServerCommandTest, ChatReachesEveryoneCleaned) {
    const std::string message = std::string("say \"hi\"\x01\x1f\x7f $$Token$$ $$$$ ~ ") + std::string(300, 'z');
    ASSERT_TRUE(send(CommandSystem::buildLine("chat", {message}), 1));
    ASSERT_FALSE(world_.server().broadcast.empty());
    // The three control characters are gone, and a run of two or four $ shrinks to a single one.
    std::string cleaned = std::string("say \"hi\" $Token$ $ ~ ") + std::string(300, 'z');
    // The limit of 256 bytes applies to the cleaned text alone; the "Bob: " in front is not
    // counted.
    cleaned.resize(256);
    EXPECT_EQ(world_.server().broadcast.back(), buildMessageLine(7, "Bob: " + cleaned, true));

    // No player is needed; an empty message sends nothing; the name cut is
    // never half a character.
    world_.server().broadcast.clear();
    // The next lines bypass send() in order to pass a null player, so the budget is filled by
    // hand.
    connection(1).commandBudget().saved = 10;
    EXPECT_FALSE(gGame->runClientCommand("chat \"\"", &connection(1), nullptr)) << "an empty text is no text";
    EXPECT_TRUE(world_.server().broadcast.empty());
    EXPECT_TRUE(gGame->runClientCommand("chat \"hi\"", &connection(1), nullptr));
    ASSERT_EQ(world_.server().broadcast.size(), 1u);
    EXPECT_EQ(world_.server().broadcast[0], buildMessageLine(7, "Bob: hi", true));
    world_.server().broadcast.clear();
    // 255 letters and a two-byte character make 257 bytes. A cut at 256 would keep the first byte
    // of that character, so it is left out whole and 255 remain.
    EXPECT_EQ(cleanChatText(std::string(255, 'a') + "\xc3\xa9"), std::string(255, 'a'));
    // An unquoted message of several words fails its form.
    EXPECT_FALSE(send("chat hello there"));
    EXPECT_TRUE(world_.server().broadcast.empty());
}

TEST_F(ServerCommandTest, WarpConfirmMatchesWithinHalfAUnit) {
    ann_->warpPosition() = WorldPosition{1, 100.0f, 200.0f, true};
    ann_->setAwaitingWarpConfirm(true);
    // x is 1.0 away from the pending 100, more than the half unit allowed. The line still returns
    // true, so only the pending flag shows that nothing was confirmed.
    EXPECT_TRUE(send("WarpConfirm 1 101.0 200.0"));
    EXPECT_TRUE(ann_->awaitingWarpConfirm()) << "a whole unit away";
    EXPECT_TRUE(send("WarpConfirm 0 100.0 200.0"));
    EXPECT_TRUE(ann_->awaitingWarpConfirm()) << "another level";
    EXPECT_TRUE(send("warpConfirm 1 100.0 200.0")) << "names are found whatever their case";
    EXPECT_FALSE(ann_->awaitingWarpConfirm());
}

TEST_F(ServerCommandTest, SwitchPlacesOnlyWithANearFriendNeverAPlayerOrAFoe) {
    PrintCapture log({MessageNormal});
    const float tile = gGameData->tileSize;
    ASSERT_GT(tile, 0.0f);
    const WorldPosition annAt = ann_->position();
    Actor* friend_ = HeroWorld::addMonster("FixtureRat", HeroTiles::at(3, 5));
    friend_->setFriendly(true);
    // The greatest distance at which a swap is still allowed; the friend is put exactly on it
    // along x, so the limit itself counts as near.
    const float reach = ann_->radius() + friend_->radius() + tile;
    friend_->storePosition(WorldPosition{annAt.level, annAt.x + reach, annAt.y, true});
    const WorldPosition friendAt = friend_->position();

    // switchPlaces takes no argument and works on the hero's action entity, so the target has to
    // be set before the line is sent.
    ann_->setActionEntity(bob_->entityNumber());
    const WorldPosition bobAt = bob_->position();
    EXPECT_TRUE(send("switchPlaces"));
    EXPECT_EQ(bob_->position().x, bobAt.x);
    EXPECT_EQ(ann_->position().x, annAt.x);
    EXPECT_EQ(log.countWith("Refused switchPlaces from Ann: the target is a player"), 1);

    ann_->setActionEntity(friend_->entityNumber());
    ASSERT_FALSE(ann_->isEnemy(friend_));
    EXPECT_TRUE(send("switchPlaces"));
    // Each lands on its cell of the other's place.
    EXPECT_NEAR(ann_->position().x, friendAt.x, tile * 0.5f) << "exactly at the sum of both radii and a tile";
    EXPECT_NEAR(friend_->position().x, annAt.x, tile * 0.5f);

    // A hair further, and no swap.
    friend_->storePosition(WorldPosition{annAt.level, ann_->position().x - reach - 0.5f, annAt.y, true});
    // Ann stands elsewhere since the swap, so annAt no longer serves as the place she must keep.
    const WorldPosition annNow = ann_->position();
    EXPECT_TRUE(send("switchPlaces"));
    EXPECT_EQ(ann_->position().x, annNow.x);

    friend_->setFriendly(false);
    // Brought back to 10 units from Ann, so that hostility and not the distance is what stops the
    // swap.
    friend_->storePosition(WorldPosition{annAt.level, annNow.x - 10.0f, annAt.y, true});
    ASSERT_TRUE(ann_->isEnemy(friend_));
    EXPECT_TRUE(send("switchPlaces"));
    EXPECT_EQ(ann_->position().x, annNow.x) << "a hostile target never swaps";
}

TEST_F(ServerCommandTest, LifeDecidesResurrectAndGateTown) {
    PrintCapture log({MessageNormal});
    ASSERT_TRUE(ann_->isAlive());
    // Both commands in this test return true though they are refused, so the refusal has to be
    // read from the log.
    EXPECT_TRUE(send("resurrect"));
    EXPECT_EQ(log.countWith("Refused resurrect from Ann: the player lives"), 1);

    ann_->setHealth(0);
    ASSERT_TRUE(ann_->isDead());
    const WorldPosition deadAt = ann_->position();
    EXPECT_TRUE(send("gateTown 0"));
    EXPECT_EQ(ann_->position().x, deadAt.x);
    EXPECT_EQ(log.countWith("Refused gateTown from Ann: the player is dead"), 1);
}

TEST_F(ServerCommandTest, EntityInfoIsTheHostsAndPetStanceSetsTheFlag) {
    PrintCapture log({MessageNormal, MessageDeveloper});
    EXPECT_TRUE(send("entityInfo " + std::to_string(ann_->entityNumber())));
    EXPECT_EQ(log.countWith("Health"), 0) << "a client is not the host";
    EXPECT_EQ(log.countWith("Only the host may run entityInfo"), 1);
    EXPECT_TRUE(send("petStance 0"));
    EXPECT_FALSE(ann_->followersAttackAll());
    // The argument is read as a flag: 0 clears it and a value other than 0 sets it, here even a
    // negative one.
    EXPECT_TRUE(send("petStance -3"));
    EXPECT_TRUE(ann_->followersAttackAll());
}

}  // namespace
