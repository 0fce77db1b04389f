// The server browser against a real server host and scripted servers, all on
// 127.0.0.1 at free ports; the tests drive the clock.
#include <gtest/gtest.h>

#include <string>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"

namespace {
// Runs a client and a server host in one process and checks how the client's server list is
// filled, bounded, read and used for joining. Entries arrive either by a direct call to
// formatServerEntry or as network answers, from the real host or from scripted ProtocolPeer
// sockets. The network tests depend on an order: findLocalServers first, because answers count
// only for a limited time after it, then the answers, then frames() so that both hosts handle what
// has arrived. Settings pass through user vars, which the commands read when they run, so a test
// sets them before the command.
class ServerBrowser : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        return bothHostsSetup(fixturePath("server/world"),
                              {"names", "fieldRecords", "network", "clientHost", "serverHost", "gameClient",
                               "listeners", "events", "gameData", "world", "spawnSystem", "game"},
                              "thornvale-browser-", 7);
    }
    // env_ is initialised before the body runs, so the global systems used here already exist. The
    // server port is asked from the network system because it is a free port and differs from run
    // to run.
    ServerBrowser() : env_(setup()) {
        // Never a packet beyond the loop-back range.
        set("n_lanBroadcast", "0");
        set("n_lanServerPorts", std::to_string(gNetworkSystem->portOf(NetVarPortServer)));
    }

    static void set(const char* name, const std::string& value) { gUserVarSystem->setTextByName(name, value); }
    static int32_t clientPort() { return gClientSystem->socket.address.hostPort(); }
    static SocketAddress at(const char* host, int32_t port) {
        SocketAddress a;
        makeSocketAddress(host, port, a);
        return a;
    }
    // A FindServerResponse as a server would send it.
    static BitStream answer(const std::string& name, int32_t players, int32_t level) {
        // Bit packing is switched on before the first write, and the 8-bit message type leads,
        // followed by the summary. The summary has 4 places and no password, so with level -1
        // every such row ends in "/ 4 (?) $$NoPasswordRequiredShort$$".
        BitStream m;
        m.setBitPacked(true);
        m.writeUInt(8, NetMessage::FindServerResponse);
        writeServerSummary(m, ServerSummary{name, players, 4, false, level});
        return m;
    }
    // Reads the list through getAvailableServers and not from serverList, so the tests compare the
    // texts in the order that call returns them.
    std::vector<std::string> rows() const {
        std::vector<ListEntry> list;
        gClientSystem->getAvailableServers(list);
        std::vector<std::string> out;
        for (const ListEntry& e : list) out.push_back(e.text);
        return out;
    }
    // The seconds are the length of one frame, not of the whole run: frames(4, 0.05f) moves the
    // clock by 0.2 s, while frames(1, 9.0f) jumps 9 s in a single step.
    void frames(int n, float seconds) {
        for (int i = 0; i < n; ++i) frameBothHosts(seconds);
    }
    std::string log() { return env_.log(); }

    SystemsEnvironment env_;
};
}  // namespace

// The bracket holds the server's level minus the hero's, with its sign: 12 against 10 gives +2, 12
// against 15 gives -3, and equal levels give +0. Level -1 stands for unknown and shows "?"
// whatever the hero's level is.
TEST_F(ServerBrowser, EntryTextComparesTheServersLevelWithTheHeros) {
    struct Case {
        int32_t level, local;
        bool password;
        const char* text;
    } const cases[] = {
        {-1, 10, false, "S - 1 / 4 (?) $$NoPasswordRequiredShort$$"},
        {12, 10, false, "S - 1 / 4 (+2) $$NoPasswordRequiredShort$$"},
        {12, 15, false, "S - 1 / 4 (-3) $$NoPasswordRequiredShort$$"},
        {12, 12, true, "S - 1 / 4 (+0) $$PasswordRequiredShort$$"},
    };
    for (const Case& c : cases) {
        // Without this the rows of earlier cases would stay, and the size check below would fail
        // from the second case on.
        gClientSystem->clearServerList();
        set("ParsedCharacterLevel", std::to_string(c.local));
        gClientSystem->formatServerEntry(at("127.0.0.1", 4000), at("127.0.0.1", 4000), "S", 1, 4, c.password, -1,
                                         c.level);
        ASSERT_EQ(gClientSystem->serverList.size(), 1u);
        EXPECT_EQ(gClientSystem->serverList[0].text, c.text);
    }
    const std::vector<ListEntry> list = [] {
        std::vector<ListEntry> l;
        gClientSystem->getAvailableServers(l);
        return l;
    }();
    // The entry left by the last case is enough here. Its value is the index in the list written
    // as text, the same form that ServerSelectedIndex takes.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].value, "0");
    EXPECT_EQ(list[0].toolTip, "$$ServerInfoHelp$$");
}

// The first address is the alternate one and the second the primary. Only the primary takes part
// in the comparison, so one server that answers from two addresses gets one row.
TEST_F(ServerBrowser, SameTextAndPrimaryAddressMakeOneEntry) {
    ClientSystem& c = *gClientSystem;
    const SocketAddress a = at("127.0.0.1", 4000), b = at("127.0.0.1", 4001);
    c.formatServerEntry(a, a, "S", 1, 4, false, -1, -1);
    c.formatServerEntry(b, a, "S", 1, 4, false, -1, -1);  // same primary: a double answer
    EXPECT_EQ(c.serverList.size(), 1u);
    c.formatServerEntry(a, a, "S", 2, 4, false, -1, -1);  // a player joined meanwhile
    c.formatServerEntry(b, b, "S", 1, 4, false, -1, -1);  // another server of the same name
    // The three rows are a with 1 player, a with 2 players and b with 1 player. A changed player
    // count changes the text, so the older row of the same server stays until the list is cleared.
    EXPECT_EQ(c.serverList.size(), 3u);
    c.clearServerList();
    EXPECT_TRUE(c.serverList.empty());
}

TEST_F(ServerBrowser, VerifyIpAddressRefusesWhatNamesNoHost) {
    struct Case {
        const char* text;
        bool ok;
    } const cases[] = {{"127.0.0.1", true}, {"192.168.1.20", true}, {"0.0.0.0", false}, {"255.255.255.255", false},
                       {"1.2.3", false},    {"abc", false},         {"", false},        {"1.2.3.256", false}};
    // LastError is emptied before each case. Otherwise the error of a refused address could remain
    // and make a later good address look refused.
    for (const Case& c : cases) {
        set("LastError", "");
        set("ServerIPAddress", c.text);
        EXPECT_EQ(gClientSystem->verifyIpAddress(), c.ok) << c.text;
        EXPECT_EQ(gUserVarSystem->textByName("LastError"), c.ok ? "" : "$$ErrorBadIpAddress$$") << c.text;
    }
}

TEST_F(ServerBrowser, AddressCommandsAndLookups) {
    ClientSystem& c = *gClientSystem;
    const SocketAddress first = at("127.0.0.2", 5000), second = at("127.0.0.3", 5001);
    // The alternate and the primary address differ on purpose, and 77 is a recognisable
    // identifier, so each lookup below shows which of the stored values it returned.
    c.formatServerEntry(second, first, "Far", 0, 4, false, 77, 3);
    c.serverAddress = at("127.0.0.9", 9);
    for (const char* index : {"-1", "1", "64"}) {
        set("ServerSelectedIndex", index);
        gCommandSystem->executeLine("setServerAddressFromList", false);
        EXPECT_EQ(c.serverAddress, at("127.0.0.9", 9)) << index;
    }
    set("ServerSelectedIndex", "0");
    gCommandSystem->executeLine("setServerAddressFromList", false);
    EXPECT_EQ(c.serverAddress, second) << "the alternate address";

    set("ServerIPAddress", "127.0.0.4");
    // The typed address carries no port, so the command adds the network system's server port.
    gCommandSystem->executeLine("setServerAddressFromIPAddress", false);
    EXPECT_EQ(c.serverAddress, at("127.0.0.4", gNetworkSystem->portOf(NetVarPortServer)));

    // An entry is found by either of its two addresses, and both lead to the same identifier,
    // alternate and primary address.
    for (const SocketAddress& known : {first, second}) {
        EXPECT_EQ(c.findServerIdentifier(known), 77);
        EXPECT_EQ(c.findAlternateAddress(known), second);
        EXPECT_EQ(c.findPrimaryAddress(known), first);
    }
    const SocketAddress stranger = at("127.0.0.2", 5002);  // another port of a known host
    // An address that is not in the list has identifier -1 and is its own alternate and primary
    // address, so a caller gets a usable address back in both cases. Host and port must both
    // match.
    EXPECT_EQ(c.findServerIdentifier(stranger), -1);
    EXPECT_EQ(c.findAlternateAddress(stranger), stranger);
    EXPECT_EQ(c.findPrimaryAddress(stranger), stranger);
}

TEST_F(ServerBrowser, FindsTheServerHostAndJoinsItFromTheList) {
    set("ServerName", "Alpha");
    set("ParsedCharacterLevel", "5");
    // The socket is opened without a world, so the server can answer before a game runs. It then
    // reports no level, which is why the first row shows "?" although the hero's level is set.
    gServerHost->setupSocket(true);
    gCommandSystem->executeLine("findLocalServers", false);
    // Several short frames give the request time to reach the server and the answer time to come
    // back, since both hosts advance in the same loop.
    frames(4, 0.05f);
    ASSERT_EQ(rows(), std::vector<std::string>{"Alpha - 0 / 4 (?) $$NoPasswordRequiredShort$$"}) << log();
    EXPECT_EQ(gClientSystem->serverList[0].primary, at("127.0.0.1", gNetworkSystem->portOf(NetVarPortServer)));
    EXPECT_EQ(gClientSystem->serverList[0].serverId, -1);
    EXPECT_NE(log().find("SS - FindServerResponse"), std::string::npos);

    // A running world: its first level's monster level against the hero's.
    gServerHost->start(true, false, 1, 1, 0, 0, "World", "", 1);
    set("ServerPassword", "x");
    gCommandSystem->executeLine("findLocalServers", false);
    frames(4, 0.05f);
    // The 5 is the ParsedCharacterLevel set above. A level value of 8, for example, would give a
    // difference of 3 and the text "(+3)".
    const int32_t diff = gServerHost->levelValue() - 5;
    char expected[96];
    std::snprintf(expected, sizeof expected, "Alpha - 0 / 4 (%+d) $$PasswordRequiredShort$$", diff);
    // Exactly one row also shows that a new search empties the list first. The old row has another
    // text, so it would not have been merged with the new one.
    ASSERT_EQ(rows(), std::vector<std::string>{expected});

    set("ServerSelectedIndex", "0");
    set("ClientPassword", "x");
    gCommandSystem->executeLine("joinServer", false);
    // The state and the silence timer are checked before the next frame, so the command itself
    // must set them and not a reply from the server.
    EXPECT_EQ(gClientSystem->state, ClientState::Joining);
    EXPECT_FLOAT_EQ(gClientSystem->silenceTimer, ClientSystem::kSilenceAfterJoinSeconds);
    frames(4, 0.05f);
    EXPECT_EQ(gClientSystem->state, ClientState::Joined) << log();
    // The player chooses a hero while the join waits without a slot; the
    // chosen hero's start sends ReadyToConnect, which takes one.
    EXPECT_EQ(gServerHost->getPendingJoinCount(), 1);
    EXPECT_EQ(gServerHost->getConnectionCount(), 0);
    // Called directly in place of a hero's start. Until then the join is only pending and takes no
    // connection, as the two counts above show.
    gClientSystem->sendReadyToConnect();
    frames(4, 0.05f);
    EXPECT_EQ(gServerHost->getConnectionCount(), 1) << log();
}

TEST_F(ServerBrowser, ServerAnswersOnlyARequestOfOne) {
    gServerHost->setupSocket(true);
    ProtocolPeer asker;
    // Only the request number 1 is answered. It goes last, so the test also shows that the refused
    // requests before it do not stop the server from answering the same sender.
    for (int32_t request : {0, 2, -1, 1}) {
        BitStream m;
        m.setBitPacked(true);
        m.writeUInt(8, NetMessage::FindServer);
        m.writeInt(32, request);
        asker.sendRaw(m);
    }
    // A request that ends after its type byte has no number to read and must get no answer either.
    BitStream cut;
    cut.setBitPacked(true);
    cut.writeUInt(8, NetMessage::FindServer);
    asker.sendRaw(cut);
    frames(3, 0.05f);
    asker.receive();
    // Five packets were sent, four with a number and one cut short, and one answer may come back.
    EXPECT_EQ(asker.repliesOf(NetMessage::FindServerResponse).size(), 1u);
}

TEST_F(ServerBrowser, HostileAnswersAreBoundedCleanedAndTimed) {
    gCommandSystem->executeLine("findLocalServers", false);
    std::vector<std::unique_ptr<ProtocolPeer>> servers;
    for (int i = 0; i < 100; ++i) {
        servers.push_back(std::make_unique<ProtocolPeer>());
        // These peers play servers, so they must send to the port on which the client listens.
        servers.back()->aimAt(clientPort());
        servers.back()->sendRaw(answer("Server" + std::to_string(i), 0, -1));
        // A frame after each 20 answers (i = 19, 39, 59, 79, 99) lets the client read them, so the
        // packets do not pile up in its socket.
        if (i % 20 == 19) frames(1, 0.01f);
    }
    frames(2, 0.01f);
    // All 100 names differ, so no two answers are merged and only the limit can hold the list at
    // this size.
    EXPECT_EQ(int32_t(gClientSystem->serverList.size()), ClientSystem::kMaxServerEntries);

    // Cleaned as a hero's name and cut to 32 bytes.
    gCommandSystem->executeLine("findLocalServers", false);
    // The $$ marks and the colour code ^c001 must go, leaving "Quit". The rows use $$...$$ for
    // their own text keys, so a name that kept its marks could pass for one.
    servers[0]->sendRaw(answer("$$Quit$$^c001", 0, -1));
    servers[1]->sendRaw(answer(std::string(40, 'n') + "\n", 0, -1));
    frames(2, 0.01f);
    ASSERT_EQ(gClientSystem->serverList.size(), 2u);
    EXPECT_EQ(gClientSystem->serverList[0].text, "Quit - 0 / 4 (?) $$NoPasswordRequiredShort$$");
    EXPECT_EQ(gClientSystem->serverList[1].text, std::string(32, 'n') + " - 0 / 4 (?) $$NoPasswordRequiredShort$$");

    // Only within 10 s of our own FindServer.
    gCommandSystem->executeLine("findLocalServers", false);
    // The clock stands at 9.0 s here, "InTime" is handled by 9.5 s at the latest, and the next
    // frame brings it to 11.0 s before "Late" is sent. Both answers are thus well clear of the 10
    // s limit.
    frames(1, 9.0f);
    servers[2]->sendRaw(answer("InTime", 0, -1));
    frames(1, 0.5f);
    frames(1, 1.5f);
    servers[3]->sendRaw(answer("Late", 0, -1));
    frames(1, 0.01f);
    EXPECT_EQ(rows(), std::vector<std::string>{"InTime - 0 / 4 (?) $$NoPasswordRequiredShort$$"});

    // Also while a join waits or a game runs: the list is the browser's own.
    for (ClientState busy : {ClientState::Joining, ClientState::InGame}) {
        // The new search clears the row of the pass before, so the second state cannot succeed on
        // a leftover "Busy" row.
        gCommandSystem->executeLine("findLocalServers", false);
        gClientSystem->state = busy;
        servers[4]->sendRaw(answer("Busy", 0, -1));
        frames(1, 0.01f);
        EXPECT_EQ(rows(), std::vector<std::string>{"Busy - 0 / 4 (?) $$NoPasswordRequiredShort$$"}) << int(busy);
    }
}

TEST_F(ServerBrowser, ATakenClientPortGivesTheNextFreeOneAndSaysSo) {
    // A socket of another program holds the port the client asks for.
    gNetworkSystem->localOnly = false;
    ProtocolPeer holder;
    // Reading the port from a socket that is already open makes sure that it is really taken when
    // the client asks for it.
    const int32_t taken = holder.socket.address.hostPort();
    set("PortClient", std::to_string(taken));
    // The flag is cleared so that the check after setupSocket proves this call opened a socket,
    // and not the one made earlier.
    gClientSystem->socketSetUp = false;
    gClientSystem->setupSocket(true);
    ASSERT_TRUE(gClientSystem->socketSetUp);
    const int32_t got = clientPort();
    EXPECT_GT(got, taken);
    // The bound is exclusive: the port found lies between taken + 1 and taken + kClientPortTries +
    // 1. The server's own port may fall into that range and must not be chosen.
    EXPECT_LT(got, taken + ClientSystem::kClientPortTries + 2);
    EXPECT_NE(got, gNetworkSystem->portOf(NetVarPortServer));
    EXPECT_NE(
        log().find("Client port " + std::to_string(taken) + " is taken: the client uses port " + std::to_string(got)),
        std::string::npos)
        << log();
    // The port it took is the one it hears on.
    holder.aimAt(got);
    // The search comes before the answer, because the client takes answers only after a request of
    // its own.
    gCommandSystem->executeLine("findLocalServers", false);
    holder.sendRaw(answer("Holder", 0, -1));
    frames(1, 0.01f);
    EXPECT_EQ(rows(), std::vector<std::string>{"Holder - 0 / 4 (?) $$NoPasswordRequiredShort$$"}) << log();
}

TEST_F(ServerBrowser, FindServerGoesToEveryLanPortOfThisMachine) {
    gClientSystem->setupSocket(true);
    ProtocolPeer a, b;
    set("n_lanServerPorts",
        std::to_string(a.socket.address.hostPort()) + " 99 70000 x " + std::to_string(b.socket.address.hostPort()));
    // The three unusable entries 99, 70000 and x stand between the two good ports. They must be
    // skipped without ending the list, or b would get no request.
    gCommandSystem->executeLine("findLocalServers", false);
    a.receive();
    b.receive();
    // This one must stop the test on failure, because element 0 is read below.
    ASSERT_EQ(a.repliesOf(NetMessage::FindServer).size(), 1u);
    EXPECT_EQ(b.repliesOf(NetMessage::FindServer).size(), 1u);
    // Works on a copy, since reading moves the stream's position. The type byte has already been
    // read, so the next 32 bits are the request number, the 1 that a server answers.
    BitStream request = a.repliesOf(NetMessage::FindServer)[0]->message;
    EXPECT_EQ(request.readInt(32), 1);
    // 999 and 65536 fall outside 1000 to 65535, and the second 1000 is a duplicate. The list is
    // full at eight ports, so 2006 and 2007 are dropped.
    EXPECT_EQ(ClientSystem::parseLanPorts("1000 65535 999 65536 1000 2000 2001 2002 2003 2004 2005 2006 2007"),
              (std::vector<int32_t>{1000, 65535, 2000, 2001, 2002, 2003, 2004, 2005}));
}
