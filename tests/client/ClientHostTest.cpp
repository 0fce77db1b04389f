#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/BothHosts.h"
#include "client/CharacterFile.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "engine/data/Listener.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "netplay/ServerHost.h"
#include "server/Actor.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Town.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
// Both hosts on a small world; the tests drive the clock.
class ClientHost : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        return bothHostsSetup(fixturePath("server/world"),
                              {"names", "fieldRecords", "network", "clientHost", "serverHost", "gameClient",
                               "listeners", "events", "gameData", "world", "spawnSystem", "game"},
                              "thornvale-client-", 7);
    }
    ClientHost() : env_(setup()) {}

    void frame(float seconds) { frameBothHosts(seconds); }
    std::string log() { return env_.log(); }

    SystemsEnvironment env_;
};

// The help topics the client offered, through the game client's hook.
std::vector<std::string> gOfferedTopics;
void recordTopic(const std::string& topic) { gOfferedTopics.push_back(topic); }

size_t findInOrder(const std::string& log, std::initializer_list<const char*> lines) {
    size_t at = 0;
    for (const char* line : lines) {
        at = log.find(line, at);
        if (at == std::string::npos) return at;
    }
    return at;
}
}  // namespace

TEST_F(ClientHost, AcceptanceTableByStateAndSender) {
    ClientSystem& client = *gClientSystem;
    gNetworkSystem->localOnly = false;
    makeSocketAddress("127.0.0.1", 26504, client.serverAddress);
    SocketAddress otherPort, otherHost, loop;
    makeSocketAddress("127.0.0.1", 30000, otherPort);
    makeSocketAddress("127.0.0.2", 26504, otherHost);
    loop = otherHost;
    loop.family = kAddressFamilyLoopback;
    // One character per type 0..21 from the server's host (any port).
    const char* const fromServer[] = {
        "0010000000000000100100",  // Idle
        "0010010000000000101100",  // Joining
        "0010000000011001100100",  // Joined
        "0010000100011101100100",  // ReadyToConnectSent
        "0010000001111101100100",  // Connecting
        "0011000000111101100100",  // ReadyToPlaySent
        "0011000000111101100100",  // InGame
    };
    for (int32_t state = 0; state <= 6; ++state) {
        client.state = ClientState(state);
        for (int32_t type = 0; type <= 21; ++type) {
            const bool expected = fromServer[state][type] == '1';
            EXPECT_EQ(client.isMessageAcceptable(type, otherPort), expected) << "state " << state << " type " << type;
            // Pieces only from the server's host, whose message they join;
            // the browser's answers in every state.
            const bool fromAnyone =
                type == NetMessage::NotLoggedIntoMasterServer || type == NetMessage::FindServerResponse;
            EXPECT_EQ(client.isMessageAcceptable(type, otherHost), fromAnyone) << "state " << state << " type " << type;
            EXPECT_TRUE(client.isMessageAcceptable(type, loop));
        }
    }
}

TEST_F(ClientHost, LocalGameJoinsThroughTheLoopBackUnscrambled) {
    ClientSystem& client = *gClientSystem;
    gServerHost->start(false, false, 1, 1, 0, 3, "World", "Ann", 1);
    client.loadGame(false);
    client.startGame(false, false);
    EXPECT_FALSE(client.socket.isOpen) << "local-only play opens no socket";
    for (int i = 0; i < 6 && client.state != ClientState::InGame; ++i) frame(0.05f);
    EXPECT_EQ(client.state, ClientState::InGame);
    EXPECT_NE(findInOrder(log(), {"CS - Join", "SR - Join", "SS - JoinResponse", "CR - JoinResponse",
                                  "CS - ReadyToConnect", "SR - ReadyToConnect", "CS - Connect", "SR - Connect",
                                  "CR - ConnectResponse", "CS - ReadyToPlay", "SR - ReadyToPlay"}),
              std::string::npos)
        << log();
    ASSERT_EQ(gServerHost->getConnectionCount(), 1);
    EXPECT_TRUE(gServerHost->connectionAt(0)->address.isLoopbackMarker());
    EXPECT_EQ(gGame->roster().countPlayers(), 1);

    // A server command typed on the client reaches the server once.
    int runs = 0;
    gCommandSystem->registerServerCommand([&](const CommandArgs&, int32_t, CommandSender* p) { runs += p ? 1 : 100; },
                                          "", "countOnServer", "", "");
    gCommandSystem->executeLine("countOnServer", false);
    for (int i = 0; i < 4; ++i) frame(0.05f);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(client.channel.outgoing().empty()) << "acknowledged by the server's messages";
}

TEST_F(ClientHost, ServerCommandRepeatedInThreeMessagesRunsOnce) {
    ClientSystem& client = *gClientSystem;
    int runs = 0;
    gCommandSystem->registerCommand([&](const CommandArgs&) { ++runs; }, "", "countOnClient", "", "", true,
                                    CommandAllowedFromServer);
    gCommandSystem->registerCommand([&](const CommandArgs&) { runs += 100; }, "", "notFromServer", "", "", true);
    client.inGame = true;
    client.state = ClientState::ReadyToPlaySent;
    SocketAddress loop;
    loop.family = kAddressFamilyLoopback;
    for (int32_t seq = 1; seq <= 3; ++seq) {
        BitStream m;
        m.setBitPacked(true);
        m.writeUInt(8, NetMessage::ServerData);
        m.setBitPacked(false);
        writeSequenceHead(m, SequenceHead{-1, seq});
        writeTextCommandBlock(m, {TextCommand{1, "countOnClient"}, TextCommand{1, "notFromServer"}});
        // The rest of a whole ServerData: no players, the empty game, no
        // entities, no covenant of the hero's own, the hero's state and no
        // sound.
        writePlayerList(m, PlayerList{});
        gGame->netRecords().writeNetworkState(m, nullptr);
        writeRemovals(m, {});
        m.writeInt(12, -1);
        m.writeBool(false);
        Player stand;
        stand.writeCharacter(m);
        writeSoundEvents(m, {});
        client.handleServerMessage(loop, m);
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(client.state, ClientState::InGame);
    EXPECT_EQ(client.lastServerApplied, 3);
}

TEST_F(ClientHost, SilentServerEndsANetworkJoinAfterItsTime) {
    ClientSystem& client = *gClientSystem;
    client.loadGame(false);
    client.setupSocket(true);
    client.startGame(true, true);  // nobody listens at the server port
    ASSERT_EQ(client.state, ClientState::Joining);
    for (int i = 0; i < 89; ++i) frame(1.0f);
    EXPECT_EQ(client.state, ClientState::Joining) << "90 s right after a Join starts";
    EXPECT_NE(log().find("CS - Join"), std::string::npos);
    frame(1.5f);
    EXPECT_EQ(client.state, ClientState::Idle);
    EXPECT_EQ(gUserVarSystem->textByName("NetworkMessage"), "$$NetworkMessageServerDisconnect$$");
}

TEST_F(ClientHost, BadServerDataLeavesTheServer) {
    ClientSystem& client = *gClientSystem;
    client.setupSocket(true);
    client.inGame = true;
    client.state = ClientState::InGame;
    ProtocolPeer server;  // stands where the server's host is
    client.serverAddress = server.socket.address;
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::ServerData);
    writeSequenceHead(m, SequenceHead{-1, 0});
    m.writeBool(true);
    m.writeInt(32, 100000);
    m.scramble(client.clientId);  // as the server sends it
    client.handleServerMessage(server.socket.address, m);
    EXPECT_EQ(client.state, ClientState::Idle);
    EXPECT_NE(log().find("CR - Dropped ServerData: cut short"), std::string::npos);
    EXPECT_EQ(gUserVarSystem->textByName("NetworkMessage"), "$$NetworkMessageServerDisconnect$$");
}

TEST_F(ClientHost, NetworkJoinCompletesThroughLossDuplicationAndReordering) {
    gUserVarSystem->setTextByName("n_simulatePacketLoss", "0.2");
    gUserVarSystem->setTextByName("n_simulateDuplicateMessages", "1");
    gUserVarSystem->setTextByName("n_simulatePacketReorder", "0.2");
    gUserVarSystem->setTextByName("n_simulateSeed", "4242");
    ClientSystem& client = *gClientSystem;
    gServerHost->setupSocket(true);
    gServerHost->start(true, false, 1, 1, 0, 3, "World", "Ann", 1);
    client.loadGame(false);
    client.setupSocket(true);
    client.startGame(true, true);
    int frames = 0;
    for (; frames < 2000 && client.state != ClientState::InGame; ++frames) frame(0.1f);
    EXPECT_EQ(client.state, ClientState::InGame) << log();
    EXPECT_EQ(gServerHost->getConnectionCount(), 1);
    EXPECT_EQ(gGame->roster().countPlayers(), 1) << "resent Connects made one hero";
    EXPECT_FALSE(gServerHost->connectionAt(0)->address.isLoopbackMarker()) << "over UDP";
}

TEST_F(ClientHost, LeavingWaitsForTheLastCommandsAcknowledgementOnlyAsLongAsAllowed) {
    ClientSystem& client = *gClientSystem;
    client.setupSocket(true);
    client.inGame = true;
    client.multiplayer = true;
    client.state = ClientState::InGame;
    ProtocolPeer server;  // a server that never answers
    client.serverAddress = server.socket.address;
    ASSERT_FALSE(gServerHost && gServerHost->running);
    // Nothing waiting: no wait at all.
    EXPECT_TRUE(client.awaitCommandAcknowledgement(5.0f));
    client.sendCommand("trade 1");
    EXPECT_FALSE(client.awaitCommandAcknowledgement(0.2f));
    EXPECT_NE(log().find("CS - No answer to the last command before leaving"), std::string::npos);
    EXPECT_EQ(client.channel.outgoing().size(), 1u);
}

// Entering a game over the network offers the "Multiplayer" help topic once,
// with the game's first state; a game of this program alone does not.
TEST_F(ClientHost, TheMultiplayerTopicIsOfferedOnEnteringANetworkGame) {
    ClientSystem& client = *gClientSystem;
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "local");
        gOfferedTopics.clear();
        const auto kept = GameClient::hooks.showHelpTopic;
        GameClient::hooks.showHelpTopic = &recordTopic;
        gServerHost->setupSocket(network);
        gServerHost->start(network, false, 1, 1, 0, 3, "World", "Ann", 1);
        if (network) client.setupSocket(true);
        client.loadGame(false);
        client.startGame(network, network);
        for (int i = 0; i < 200 && client.state != ClientState::InGame; ++i) frame(0.1f);
        EXPECT_EQ(client.state, ClientState::InGame) << log();
        for (int i = 0; i < 5; ++i) frame(0.1f);
        GameClient::hooks.showHelpTopic = kept;
        EXPECT_EQ(std::count(gOfferedTopics.begin(), gOfferedTopics.end(), "Multiplayer"), network ? 1 : 0);
        client.clearGameState();
        gServerHost->stop();
    }
}

// The resource memory threshold follows m_maxThreshold, in MiB up to 2000,
// when it changes; a value of 0 sets none.
TEST_F(ClientHost, TheMemoryThresholdFollowsItsVariable) {
    ClientSystem& client = *gClientSystem;
    client.drawOverlay(0.0f);
    EXPECT_EQ(MemorySystem::budget(), int64_t(128) << 20) << "the default";
    const struct {
        const char* value;
        int64_t mib;
    } rows[] = {{"64", 64}, {"2000", 2000}, {"5000", 2000}, {"0", 0}, {"300", 300}};
    for (const auto& row : rows) {
        gUserVarSystem->setTextByName("m_maxThreshold", row.value);
        client.drawOverlay(0.0f);
        EXPECT_EQ(MemorySystem::budget(), row.mib << 20) << row.value;
    }
    // Only a change sets it again.
    MemorySystem::setBudget(12345);
    client.drawOverlay(0.0f);
    EXPECT_EQ(MemorySystem::budget(), 12345);
    MemorySystem::setBudget(0);
}

// A game of one player pauses on its pause variables and, once its world is
// lost and ended, waits at its end menu with its clock held. The loss is set
// up through the server (the town's rule for its loss, its main townsfolk
// fallen, the game lost).
TEST_F(ClientHost, TheServerPausesOnItsVariablesAndALostWorldsEnd) {
    ClientSystem& client = *gClientSystem;
    gServerHost->start(false, false, 1, 1, 0, 3, "World", "Ann", 1);
    client.loadGame(false);
    client.startGame(false, false);
    for (int i = 0; i < 20 && client.state != ClientState::InGame; ++i) frame(0.05f);
    ASSERT_EQ(client.state, ClientState::InGame);
    Player* hero = gServerHost->connectionAt(0)->hero.get();
    ASSERT_NE(hero, nullptr);
    EXPECT_FALSE(gServerHost->isPaused());
    for (const char* var : {"paused", "pausedAuto"}) {
        gUserVarSystem->setTextByName(var, "1");
        EXPECT_TRUE(gServerHost->isPaused()) << var;
        gUserVarSystem->setTextByName(var, "0");
    }
    // Under the rule that the main townsfolk's loss loses the world, they
    // fall.
    GameData& data = *gGameData;
    const bool keptRule = data.loseConditionMainNpcsDead;
    data.loseConditionMainNpcsDead = true;
    for (const int32_t type : {NpcType::Warmaster, NpcType::Apothecary, NpcType::Steward}) {
        const int32_t slot = gGame->town().findNpcSlotByType(type);
        if (slot >= 0 && size_t(slot) < gGame->town().townNpcs().size())
            if (Actor* npc = gGame->town().townNpcs()[size_t(slot)].get()) npc->setHealth(0);
    }
    ASSERT_TRUE(gGame->diplomacy().checkTownLost());
    gGame->diplomacy().restoreWorldEnd(false, false, false, false);
    EXPECT_FALSE(gServerHost->isPaused()) << "lost, but not yet ended";
    gGame->diplomacy().gameLost();
    EXPECT_TRUE(gServerHost->isPaused()) << "lost and ended";
    const uint64_t ticks = gServerHost->tickCount;
    for (int i = 0; i < 5; ++i) frame(0.1f);
    EXPECT_EQ(gServerHost->tickCount, ticks) << "the clock is held";
    data.loseConditionMainNpcsDead = keptRule;
}

// A hero taken from its file into a new world while its saved world could
// have been loaded (WorldAvailableToLoad) counts that world as abandoned;
// continuing the saved world, or a hero without a file, does not.
TEST_F(ClientHost, ANewWorldForAHeroWithASavedWorldCountsItAbandoned) {
    ClientSystem& client = *gClientSystem;
    GameData& data = *gGameData;
    const bool keptRule = data.persistentCharacters;
    data.persistentCharacters = true;
    // Ann's file, written while she plays, holds two worlds left before.
    gUserVarSystem->setTextByName("PlayerName", "Ann");
    gServerHost->start(false, false, 1, 1, 0, 3, "World", "Ann", 1);
    client.loadGame(false);
    client.startGame(false, false);
    for (int i = 0; i < 20 && client.state != ClientState::InGame; ++i) frame(0.05f);
    ASSERT_EQ(client.state, ClientState::InGame);
    for (int i = 0; i < 3; ++i) frame(0.05f);
    client.hero->funStats[CharacterFunStat::GamesAbandoned] = 2;
    ASSERT_TRUE(saveCharacterFile(*client.hero));
    client.clearGameState();
    gServerHost->stop();
    const struct {
        const char* name;
        const char* hero;
        bool existing;
        const char* worldAvailable;
        int32_t abandoned;
    } rows[] = {
        {"a new world, the saved one left", "Ann", false, "1", 3},
        {"a new world, none saved", "Ann", false, "0", 2},
        {"the saved world continued", "Ann", true, "1", 2},
        {"a hero without a file", "Nobody", false, "1", 0},
    };
    for (const auto& row : rows) {
        gUserVarSystem->setTextByName("PlayerName", row.hero);
        gUserVarSystem->setTextByName("WorldAvailableToLoad", row.worldAvailable);
        ASSERT_TRUE(client.loadGame(row.existing)) << row.name;
        EXPECT_EQ(client.hero->funStats[CharacterFunStat::GamesAbandoned], row.abandoned) << row.name;
        client.clearGameState();
    }
    data.persistentCharacters = keptRule;
}

// A hero saved in a world it joined comes back to that world as to its own:
// it holds the world's numbers, which its file keeps, and a later Connect
// compares with the world joined then.
TEST_F(ClientHost, AJoinedWorldIsTheOneTheHeroLastPlayed) {
    ClientSystem& client = *gClientSystem;
    gServerHost->start(false, false, 1, 1, 0, 3, "World", "Ann", 1);
    client.loadGame(false);
    client.startGame(false, false);
    for (int i = 0; i < 20 && client.state != ClientState::InGame; ++i) frame(0.05f);
    ASSERT_EQ(client.state, ClientState::InGame);
    EXPECT_EQ(client.hero->lastAdventureNumber, gWorld->worldSizeEntry);
    EXPECT_EQ(client.hero->lastWorldNumber, uint32_t(gWorld->seed));
    EXPECT_NE(gWorld->seed, 0);
}
