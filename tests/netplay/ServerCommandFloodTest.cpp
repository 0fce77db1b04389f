// A client floods the server host with chat over 127.0.0.1: the command
// gate runs its budget, logs a line a second and drops the connection.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "NetHostTestSupport.h"
#include "server/Game.h"

namespace {

// The host reads its mail only inside pump(), so each step needs one before the next is sent. The
// identifier comes with the reply to Join and has to be taken before ReadyToConnect. A failed
// ASSERT here leaves this helper but not the test that called it.
void joinAndPlay(NetHostSystems& sys, ProtocolPeer& peer, const std::string& name) {
    peer.sendJoin(name);
    sys.pump();
    peer.receive();
    ASSERT_TRUE(peer.takeClientId());
    peer.sendShort(NetMessage::ReadyToConnect);
    sys.pump();
    peer.sendConnect(name, "");
    sys.pump();
    peer.sendShort(NetMessage::ReadyToPlay);
    sys.pump();
    peer.receive();
}

// Counts each place where the text occurs, so two on one line count twice.
int32_t countLines(const std::string& log, const std::string& text) {
    int32_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}

// Adds one for each queued line that holds the text. The listener sends no acknowledgement during
// the test, so no line leaves the queue that way before it is counted.
int32_t chatsQueued(const NetConnection* c) {
    int32_t n = 0;
    for (const TextCommand& command : c->channel.outgoing()) n += command.line.find("Ann: flood") != std::string::npos;
    return n;
}

TEST(ServerCommandFlood, TenThousandChatLinesRunTheBudgetAndDropTheConnection) {
    NetHostSystems sys;
    sys.startServer(true);
    ProtocolPeer flooder, listener;
    joinAndPlay(sys, flooder, "Ann");
    joinAndPlay(sys, listener, "Bob");
    ASSERT_EQ(gServerHost->getConnectionCount(), 2);
    NetConnection* bob = gServerHost->connectionAt(1);
    ASSERT_NE(bob, nullptr);
    sys.newLog();

    bob->channel.clear();

    // 10,000 lines at once, a hundred to a message.
    for (int32_t message = 0; message < 100; ++message) {
        std::vector<TextCommand> lines;
        // Each line carries the number of its message, so a hundred lines share one number.
        for (int32_t i = 0; i < 100; ++i) lines.push_back({message, "chat \"flood " + std::to_string(i) + "\""});
        flooder.sendClientData(-1, message, lines);
    }
    const auto start = std::chrono::steady_clock::now();
    sys.pump();
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("The flood's frame took %.2f ms\n", std::chrono::duration<double, std::milli>(took).count());

    EXPECT_EQ(chatsQueued(bob), Game::kCommandLinesPerTick) << "no tick ran: one tick's lines";
    const std::string log = sys.newLog();
    // Thousands of lines are over the budget, yet no time passes within the frame, so one log line
    // has to stand for them all.
    EXPECT_EQ(countLines(log, "Dropped a command line from Ann"), 1) << log;
    EXPECT_EQ(countLines(log, "Disconnected Ann: command flood"), 1);
    EXPECT_EQ(gServerHost->getConnectionCount(), 1);
    EXPECT_EQ(gServerHost->connectionAt(1), bob) << "the listener stays";
    flooder.receive();
    EXPECT_FALSE(flooder.repliesOf(NetMessage::Disconnect).empty());

    // The rest of the flood finds no connection; the listener plays on.
    const auto tickStart = std::chrono::steady_clock::now();
    // 50 ms is exactly one tick, enough to show that the host goes on after the drop with its one
    // player.
    gServerHost->ticks.add(50, false);
    gServerHost->runTicks(0.05f);
    std::printf("The next tick took %.2f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tickStart).count());
    EXPECT_EQ(gServerHost->getConnectionCount(), 1);
}

}  // namespace
