/*
 * Puts a server host through its protocol within the test's own process. Where messages matter, a
 * ProtocolPeer sends them, pump() lets the host read and answer them with no time passing, and the
 * test then reads the replies, the log or the host's state. Time moves only when a test calls
 * update() or runTicks(), so timeouts and tick counts do not depend on the machine. A player gets
 * in by Join, ReadyToConnect, Connect and ReadyToPlay, in that order, and must take its identifier
 * from the first answer before it goes on.
 */
#include <gtest/gtest.h>

#include <memory>

#include "NetHostTestSupport.h"
#include "engine/console/CommandSystem.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"

namespace {
// The result of the peer's JoinResponse (-1 when none came).
int32_t joinResult(const ProtocolPeer& peer) {
    auto replies = peer.repliesOf(NetMessage::JoinResponse);
    if (replies.empty()) return -1;
    // Works on a copy, since reading moves the cursor and the peer is const. When there are
    // several answers the latest one counts. The cursor skips the first byte, which holds the
    // message type.
    BitStream m = replies.back()->message;
    m.setCursor(1, 0);
    return m.readInt(32);
}

// A peer taken from Join to playing.
void joinAndPlay(NetHostSystems& sys, ProtocolPeer& peer, const std::string& name) {
    peer.sendJoin(name);
    sys.pump();
    peer.receive();
    // The messages that follow carry this identifier, so the reply has to be received first. On
    // failure the ASSERT leaves only this helper, and the calling test runs on with a peer that
    // has not joined.
    ASSERT_TRUE(peer.takeClientId());
    peer.sendShort(NetMessage::ReadyToConnect);
    sys.pump();
    peer.sendConnect(name, "");
    sys.pump();
    peer.sendShort(NetMessage::ReadyToPlay);
    sys.pump();
    peer.receive();
}
}  // namespace

TEST(ServerHost, AcceptanceTableByStateAndSender) {
    NetHostSystems sys;
    ServerHost& host = *gServerHost;
    // Must be off while the table is checked: with it on, every sender is accepted, as the last
    // check of this test shows.
    gNetworkSystem->localOnly = false;
    SocketAddress remote;
    makeSocketAddress("127.0.0.1", 40000, remote);
    // The same address and port, marked as loop-back: only the family sets it apart from the
    // remote sender.
    SocketAddress loop = remote;
    loop.family = kAddressFamilyLoopback;
    // One character per type 0..21: 1 accepted.
    struct Row {
        int state;  // 0: no connection
        bool running;
        // The position in the text is the message type. The first row, with no connection, accepts
        // types 0, 4, 16, 17 and 19. A stopped host takes less: state 4 accepts type 1 while the
        // host runs and refuses it when it does not.
        const char* accepted;
    } rows[] = {
        {0, true, "1000100000000000110100"},  {1, true, "1000101000011010110100"},
        {2, true, "1000001010011110110100"},  {3, true, "1000000010011110110110"},
        {4, true, "1100000000011110110100"},  {1, false, "1000100000011010110100"},
        {2, false, "1000000000011110110100"}, {3, false, "1000000000011110110100"},
        {4, false, "1000000000011110110100"},
    };
    for (const Row& row : rows) {
        host.running = row.running;
        NetConnection c;
        // State 0 stands for no connection at all, so the value 1 given here is never looked at: a
        // null pointer is passed instead.
        c.state = ServerConnectionState(row.state ? row.state : 1);
        const NetConnection* connection = row.state ? &c : nullptr;
        for (int32_t type = 0; type <= 21; ++type) {
            EXPECT_EQ(host.isMessageAcceptable(type, connection, remote), row.accepted[type] == '1')
                << "state " << row.state << " running " << row.running << " type " << type;
            EXPECT_TRUE(host.isMessageAcceptable(type, connection, loop)) << "the loop-back client is trusted";
        }
    }
    gNetworkSystem->localOnly = true;
    EXPECT_TRUE(host.isMessageAcceptable(NetMessage::ClientData, nullptr, remote)) << "local-only play accepts all";
}

TEST(ServerHost, JoinResultsAndNames) {
    NetHostSystems sys;
    sys.startServer(true);
    gUserVarSystem->setTextByName("ServerPassword", "secret");
    const bool expansion = false;

    ProtocolPeer wrongProtocol;
    // One bit of the right number is flipped and the password is correct, so the protocol alone
    // causes the refusal.
    wrongProtocol.sendJoin("Ann", "secret", protocolNumber(expansion) ^ (1 << 30));
    ProtocolPeer wrongPassword;
    // Wrong only in its capital letter, which shows that passwords are compared with case.
    wrongPassword.sendJoin("Ann", "Secret");
    sys.pump();
    wrongProtocol.receive();
    wrongPassword.receive();
    EXPECT_EQ(joinResult(wrongProtocol), JoinResult::IncorrectProtocol);
    EXPECT_EQ(joinResult(wrongPassword), JoinResult::IncorrectPassword);
    EXPECT_EQ(gServerHost->getConnectionCount(), 0);
    EXPECT_NE(sys.newLog().find("SS - JoinResponseError"), std::string::npos);

    // Each player goes on to ReadyToConnect, which gives it its slot.
    std::vector<std::unique_ptr<ProtocolPeer>> peers;
    // Three spellings of one name, a name with a quote and a line break, and a fifth player for
    // four slots. Names are compared without case but keep their own spelling, so the second
    // becomes "ann2" and the third "ANN3", and the fourth loses both characters and becomes "Bob".
    for (const char* name : {"Ann", "ann", "ANN", "Bo\"b\n", "Eve"}) {
        peers.push_back(std::make_unique<ProtocolPeer>());
        ProtocolPeer& peer = *peers.back();
        peer.sendJoin(name, "secret");
        sys.pump();
        peer.receive();
        // The refused player gets no identifier and so has nothing to go on with.
        if (!peer.takeClientId()) continue;
        if (peers.size() == 1) {
            // A repeated Join is answered again with the same identifier.
            const uint32_t id = peer.clientId;
            EXPECT_NE(id, 0u);
            peer.replies.clear();
            peer.sendJoin("Ann", "secret");
            sys.pump();
            peer.receive();
            // The old replies are cleared and the identifier is set to 0, so the equality below
            // can only come from the second answer.
            peer.clientId = 0;
            ASSERT_TRUE(peer.takeClientId());
            EXPECT_EQ(peer.clientId, id);
            EXPECT_EQ(gServerHost->getPendingJoinCount(), 1);
            EXPECT_EQ(gServerHost->getConnectionCount(), 0) << "a join holds no slot before ReadyToConnect";
        }
        peer.sendShort(NetMessage::ReadyToConnect);
        sys.pump();
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(joinResult(*peers[size_t(i)]), JoinResult::Ok) << i;
    EXPECT_EQ(joinResult(*peers[4]), JoinResult::ServerFull) << "a fifth player";
    std::vector<std::string> names;
    for (const auto& slot : gServerHost->slots) names.push_back(slot->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Ann", "ann2", "ANN3", "Bob"}));
    EXPECT_EQ(gServerHost->getConnectionCount(), 4);
    // Holds what was logged since the earlier newLog() call, which is the five joins that sent the
    // right password.
    const std::string log = sys.newLog();
    EXPECT_EQ(log.find("secret"), std::string::npos) << "a password never reaches the log";
}

TEST(ServerHost, MaxPlayersZeroAdmitsExactlyOne) {
    NetHostSystems sys;
    sys.startServer(true);
    // The host raises this to 1 and writes it back to the variable, as the last check of the test
    // shows.
    gUserVarSystem->setTextByName("ServerMaxPlayers", "0");
    ProtocolPeer a, b;
    a.sendJoin("A");
    sys.pump();
    a.receive();
    ASSERT_TRUE(a.takeClientId());
    // The first player has to get as far as this before the second joins, because a Join alone
    // takes no slot and the server would not yet be full.
    a.sendShort(NetMessage::ReadyToConnect);
    sys.pump();
    b.sendJoin("B");
    sys.pump();
    a.receive();
    b.receive();
    EXPECT_EQ(joinResult(a), JoinResult::Ok);
    EXPECT_EQ(joinResult(b), JoinResult::ServerFull);
    EXPECT_EQ(gUserVarSystem->textByName("ServerMaxPlayers"), "1");
}

// A player choosing a hero in the menus after a Join: the host keeps its
// join alive (an Alive every 10 s, as to a joined player), the client's own
// Alives keep it waiting past the pending-join time, and its ReadyToConnect
// then takes a slot; a join that falls silent goes within that time.
TEST(ServerHost, AJoinWaitingInTheMenusStaysWhileItsClientLives) {
    NetHostSystems sys;
    sys.startServer(true);
    ProtocolPeer chooser, silent;
    for (ProtocolPeer* peer : {&chooser, &silent}) {
        peer->sendJoin(peer == &chooser ? "Chooser" : "Silent");
        sys.pump();
        peer->receive();
        ASSERT_TRUE(peer->takeClientId());
    }
    EXPECT_EQ(gServerHost->getPendingJoinCount(), 2);
    // Twice the time a silent join is allowed, so the chooser would be gone as well if its Alives
    // did not count.
    const int32_t seconds = int32_t(ServerHost::kPendingJoinSeconds) * 2;
    for (int32_t s = 0; s < seconds; ++s) {
        gServerHost->runTicks(1.0f);
        // Sends at seconds 9, 19, 29 and so on, one in each span of ten seconds; the other peer
        // sends nothing after its Join.
        if (s % 10 == 9) chooser.sendShort(NetMessage::Alive);
        sys.pump();
    }
    chooser.receive();
    // Asks for one fewer than the number of whole ten-second spans: a run of 60 seconds would need
    // five, so the exact moment of the first or last Alive does not matter.
    EXPECT_GE(chooser.repliesOf(NetMessage::Alive).size(), size_t(seconds / 10 - 1)) << "the host's own Alives";
    EXPECT_EQ(gServerHost->getPendingJoinCount(), 1) << "the silent join is gone";
    EXPECT_EQ(gServerHost->getConnectionCount(), 0);
    chooser.sendShort(NetMessage::ReadyToConnect);
    sys.pump();
    chooser.receive();
    EXPECT_EQ(gServerHost->getConnectionCount(), 1);
    EXPECT_EQ(gServerHost->getPendingJoinCount(), 0);
    EXPECT_FALSE(chooser.repliesOf(NetMessage::ReadyToConnectResponse).empty());
}

TEST(ServerHost, PacingFollowsTheDataRate) {
    NetHostSystems sys;
    gNetworkSystem->localOnly = false;
    // Higher than the client's own 6000, so the client's rate is the one that decides below.
    gUserVarSystem->setTextByName("n_serverMaxDataRate", "10000");
    NetConnection c;
    makeSocketAddress("127.0.0.1", 40000, c.address);
    c.dataRate = 6000;
    c.clientAck = 5;
    c.setSendInterval(1472);
    // 0.25 s is 1500 / 6000, so 28 bytes are counted on top of the 1472, as much as the IPv4 and
    // UDP headers take. The next case is the same sum at the lower rate: 1500 / 5000 = 0.3 s.
    EXPECT_FLOAT_EQ(c.sendTimer, 0.25f);
    c.clientAck = 4;  // fewer than 5 acknowledged: at most 5000 a second
    c.setSendInterval(1472);
    EXPECT_FLOAT_EQ(c.sendTimer, 0.3f);
    c.clientAck = 5;
    // By rate alone this would be 38 / 6000, about 0.006 s, so the lower limit of 0.05 s applies.
    c.setSendInterval(10);
    EXPECT_FLOAT_EQ(c.sendTimer, 0.05f) << "never more often than 20 a second";
    c.address.family = kAddressFamilyLoopback;
    // At 6000 bytes a second this size would mean a wait of more than 16 s; for the loop-back
    // family neither size nor rate counts.
    c.setSendInterval(100000);
    EXPECT_FLOAT_EQ(c.sendTimer, 0.05f) << "the loop-back client every 50 ms";
}

TEST(ServerHost, StallRunsFiveTicksAndDropsTheRest) {
    NetHostSystems sys;
    sys.startServer(false);
    // update() takes the time in milliseconds and runTicks() is given the same span in seconds.
    // 1000 ms would be 20 ticks of 50 ms, but one call runs five at most, so the clock stands at 5
    // x 50 = 250.
    gServerHost->update(1000, false);
    gServerHost->runTicks(1.0f);
    EXPECT_EQ(gServerHost->tickCount, 5u);
    EXPECT_EQ(gServerHost->clockMs, 250u);
    // The 50 ms the accumulator kept and 40 more make one tick; the dropped
    // time does not come back.
    gServerHost->update(40, false);
    gServerHost->runTicks(0.04f);
    EXPECT_EQ(gServerHost->tickCount, 6u);
    EXPECT_EQ(gServerHost->clockMs, 300u);
    // The 90 ms before this gave one tick and left 40 ms. The held frame adds nothing to those,
    // and 40 ms is too little for a tick.
    gServerHost->update(1000, true);
    gServerHost->runTicks(1.0f);
    EXPECT_EQ(gServerHost->tickCount, 6u) << "a held frame adds nothing";
}

TEST(ServerHost, ConnectResponseFragmentedAndResentUnderItsFirstIdentifier) {
    NetHostSystems sys;
    sys.startServer(true);
    // 500 handles make the ConnectResponse larger than one fragment can carry, which the rest of
    // the test depends on.
    for (int i = 0; i < 500; ++i) gServerHost->getSharedHandle("Models/Things/thing" + std::to_string(i) + ".mdl");
    ProtocolPeer peer;
    peer.sendJoin("Ann");
    sys.pump();
    peer.receive();
    ASSERT_TRUE(peer.takeClientId());
    peer.sendShort(NetMessage::ReadyToConnect);
    sys.pump();
    peer.sendConnect("Ann", "");
    sys.pump();
    peer.receive();
    auto pieces = peer.repliesOf(NetMessage::Fragment);
    ASSERT_GT(pieces.size(), 1u);
    const int32_t id = pieces.front()->fragmentId;
    // The peer puts the pieces together again, so one whole ConnectResponse is there beside its
    // fragments.
    auto whole = peer.repliesOf(NetMessage::ConnectResponse);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_GT(whole[0]->message.size(), kFragmentPayloadBytes);

    // The hnd commands ride in it: every shared handle, in order.
    BitStream m = whole[0]->message;
    // Past the type byte; then the head has to be read before the commands, because the block
    // starts where the head ends.
    m.setCursor(1, 0);
    ConnectResponseHead head;
    ASSERT_TRUE(readConnectResponseHead(m, head));
    std::vector<TextCommand> commands;
    ASSERT_TRUE(readTextCommandBlock(m, commands));
    ASSERT_EQ(commands.size(), 500u);
    // Handles are numbered from 0 in the order they were asked for, so command 7 names the model
    // asked for eighth.
    EXPECT_EQ(commands[7].line, "hnd 7 Models/Things/thing7.mdl");

    sys.newLog();
    peer.replies.clear();
    // The same Connect again, as from a client that missed the answer. The pieces must carry the
    // first identifier, so that those of both sendings belong to one message.
    peer.sendConnect("Ann", "");
    sys.pump();
    peer.receive();
    auto again = peer.repliesOf(NetMessage::Fragment);
    ASSERT_EQ(again.size(), pieces.size());
    for (const auto* piece : again) EXPECT_EQ(piece->fragmentId, id);
    EXPECT_NE(sys.newLog().find("SS - ConnectResponse (" + std::to_string(whole[0]->message.size()) + " - " +
                                std::to_string(id) + ")"),
              std::string::npos);
    EXPECT_EQ(gGame->roster().countPlayers(), 1) << "the resend made no second hero";
}

TEST(ServerHost, HandshakeLinesInOrderAndTextCommandsRunOnce) {
    NetHostSystems sys;
    sys.startServer(true);
    sys.newLog();
    ProtocolPeer peer;
    joinAndPlay(sys, peer, "Ann");
    const std::string log = sys.newLog();
    size_t at = 0;
    for (const char* line : {"SR - Join", "SS - JoinResponse", "SR - ReadyToConnect", "SS - ReadyToConnectResponse",
                             "SR - Connect", "SS - ConnectResponse", "SR - ReadyToPlay"}) {
        // Each search begins where the last line was found, so a line that came too early is not
        // seen and the order is checked along with the presence.
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << log;
        at = found;
    }
    NetConnection* c = gServerHost->connectionAt(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->state, ServerConnectionState::Playing);

    int runs = 0;
    gCommandSystem->registerServerCommand([&](const CommandArgs&, int32_t, CommandSender*) { ++runs; }, "", "countMe",
                                          "", "", false, false);
    // Three messages with sequences 0, 1 and 2 carry the same command under number 0, as a client
    // does until it is acknowledged. The host must go by the command's number, not by the message.
    for (int32_t seq = 0; seq < 3; ++seq) peer.sendClientData(-1, seq, {TextCommand{0, "countMe"}});
    sys.pump();
    EXPECT_EQ(runs, 1) << "a command that rides in three messages runs once";
    // The command number 2 is new, but sequence 1 is older than the 2 already received, so the
    // whole message has to be ignored.
    peer.sendClientData(-1, 1, {TextCommand{2, "countMe"}});
    sys.pump();
    EXPECT_EQ(runs, 1) << "an old message runs nothing";

    // The server's commands ride in ServerData until acknowledged.
    c->queueText("msg hello");
    // Longer than the shortest send interval of 0.05 s, so a ServerData message is due.
    gServerHost->runTicks(0.1f);
    peer.receive();
    auto data = peer.repliesOf(NetMessage::ServerData);
    ASSERT_FALSE(data.empty());
    BitStream s = data.back()->message;
    s.setCursor(1, 0);
    SequenceHead head;
    std::vector<TextCommand> commands;
    ASSERT_TRUE(readSequenceHead(s, head));
    ASSERT_TRUE(readTextCommandBlock(s, commands));
    // The highest sequence received from the client: the late message with sequence 1 has not set
    // it back.
    EXPECT_EQ(head.acknowledged, 2);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().line, "msg hello");
    // Acknowledges the ServerData just read. Only then may the host let go of the queued commands,
    // which is why the queue is expected to be empty after the next pump.
    peer.sendClientData(head.sequence, 3, {});
    sys.pump();
    EXPECT_TRUE(c->channel.outgoing().empty());
}

TEST(ServerHost, HostOnlyCommandsAreRefusedToRemotePlayers) {
    NetHostSystems sys;
    sys.startServer(true);
    ProtocolPeer a, b;
    joinAndPlay(sys, a, "Ann");
    joinAndPlay(sys, b, "Bob");
    ASSERT_EQ(gServerHost->getConnectionCount(), 2);
    sys.newLog();
    // Ann holds the first slot but comes in over the network, and it is the remote sender that
    // counts, not the slot. Both commands would leave "SS - " lines in the log if they ran, a
    // NewWorld or a Disconnect.
    a.sendClientData(-1, 5, {TextCommand{0, "kick Bob"}, TextCommand{0, "newWorld 1 Average Normal 3 1"}});
    sys.pump();
    EXPECT_EQ(gServerHost->getConnectionCount(), 2);
    const std::string log = sys.newLog();
    EXPECT_EQ(log.find("SS - NewWorld"), std::string::npos);
    EXPECT_EQ(log.find("SS - Disconnect"), std::string::npos);
    EXPECT_TRUE(gServerHost->connectionAt(1)->hero.get() != nullptr);
}

TEST(ServerHost, DisconnectNeedsTheIdentifierAndBadMessagesDisconnect) {
    NetHostSystems sys;
    sys.startServer(true);
    ProtocolPeer peer;
    joinAndPlay(sys, peer, "Ann");
    // The right address with an identifier one too high: the address alone must not be enough to
    // end a player's connection.
    peer.sendShort(NetMessage::Disconnect, peer.clientId + 1);
    sys.pump();
    EXPECT_EQ(gServerHost->getConnectionCount(), 1) << "another identifier is ignored";
    // Leaving the game keeps the connection, which falls back to Joined. The hero is still
    // counted, because pump() lets no time pass and so runs no tick.
    peer.sendShort(NetMessage::LeaveGame);
    sys.pump();
    EXPECT_EQ(gServerHost->connectionAt(0)->state, ServerConnectionState::Joined);
    EXPECT_EQ(gGame->roster().countPlayers(), 1) << "the hero goes with the next tick's events";

    // A Join cut after its protocol number: dropped, nobody joins.
    ProtocolPeer cut;
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::Join);
    m.writeInt(32, protocolNumber(false));
    // The name and password that should follow are missing. The sender holds no connection, so the
    // host logs the message and sends nothing back.
    cut.send(m);
    sys.newLog();
    sys.pump();
    cut.receive();
    EXPECT_TRUE(cut.replies.empty());
    EXPECT_NE(sys.newLog().find("SR - Dropped Join from 127.0.0.1: bad fields"), std::string::npos);

    // A ClientData whose text block claims more than it holds: the sender
    // is told and disconnected.
    ProtocolPeer liar;
    joinAndPlay(sys, liar, "Bob");
    ASSERT_EQ(gServerHost->getConnectionCount(), 2);
    BitStream bad;
    bad.setBitPacked(true);
    bad.writeUInt(8, NetMessage::ClientData);
    // The head is well formed, so the reading gets as far as the text block, where a count of 1000
    // is followed by no commands.
    writeSequenceHead(bad, SequenceHead{-1, 0});
    bad.writeBool(true);
    bad.writeInt(32, 1000);
    liar.send(bad);
    sys.pump();
    liar.receive();
    EXPECT_EQ(gServerHost->getConnectionCount(), 1);
    EXPECT_FALSE(liar.repliesOf(NetMessage::Disconnect).empty());
    EXPECT_NE(sys.newLog().find("SR - Dropped ClientData from 127.0.0.1: cut short"), std::string::npos);
}

TEST(ServerHost, SilentRemoteClientIsDropped) {
    NetHostSystems sys;
    sys.startServer(true);
    ProtocolPeer peer;
    joinAndPlay(sys, peer, "Ann");
    // Nothing is sent or pumped, so the silence grows by a second each turn: 59 s must be allowed,
    // and with 1.5 s more, at 60.5 s, the connection must be gone.
    for (int i = 0; i < 59; ++i) gServerHost->runTicks(1.0f);
    EXPECT_EQ(gServerHost->getConnectionCount(), 1);
    gServerHost->runTicks(1.5f);
    EXPECT_EQ(gServerHost->getConnectionCount(), 0);
}

TEST(ServerHost, NewWorldKeepsEveryHeroPlayingWithItsConnection) {
    NetHostSystems sys;
    sys.startServer(true);
    ProtocolPeer a, b;
    joinAndPlay(sys, a, "Ann");
    joinAndPlay(sys, b, "Bob");
    ASSERT_EQ(gServerHost->getConnectionCount(), 2);
    // Kept to be compared after the change: the new world has to hold these same objects, not new
    // heroes with the same names.
    Player* heroes[] = {gServerHost->connectionAt(0)->hero.get(), gServerHost->connectionAt(1)->hero.get()};
    ASSERT_TRUE(heroes[0] && heroes[1]);
    sys.newLog();
    a.replies.clear();
    b.replies.clear();

    // Called on the host directly, since the command of this name is refused to remote players.
    gServerHost->newWorld(1, "Average", "Normal", 3, 1);
    const std::string log = sys.newLog();
    size_t sent = 0;
    // One line is logged for each message sent, so two connections give two lines.
    for (size_t at = log.find("SS - NewWorld"); at != std::string::npos; at = log.find("SS - NewWorld", at + 1)) ++sent;
    EXPECT_EQ(sent, 2u) << log;
    EXPECT_EQ(gGame->roster().countPlayers(), 2);
    for (int32_t slot = 0; slot < 2; ++slot) {
        NetConnection* c = gServerHost->connectionAt(slot);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->state, ServerConnectionState::Playing) << slot;
        EXPECT_EQ(c->hero.get(), heroes[slot]) << "no join again: the hero stays with its connection";
        EXPECT_EQ(gGame->getEntity(heroes[slot]->entityNumber()), heroes[slot]) << slot;
        // The queue holds what the clients have yet to acknowledge, so a notice that a player left
        // would still be found here.
        for (const TextCommand& command : c->channel.outgoing())
            EXPECT_EQ(command.line.find("PlayerLeftGame"), std::string::npos) << "nobody left: " << command.line;
    }

    // Both clients hear of the new world, then play on in it.
    gServerHost->runTicks(0.5f);
    for (ProtocolPeer* peer : {&a, &b}) {
        peer->receive();
        // Exactly one for each client, so half a second of ticks must not send it again; the
        // ServerData beside it shows that normal play has resumed.
        EXPECT_EQ(peer->repliesOf(NetMessage::NewWorld).size(), 1u);
        EXPECT_FALSE(peer->repliesOf(NetMessage::ServerData).empty());
    }
}
