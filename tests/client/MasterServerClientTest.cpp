// The master-server client against our own master server in this process,
// both hosts and the master on 127.0.0.1 at free ports; the tests drive the
// clock and poll the master between frames.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "MasterServer.h"
#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/MasterServerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "support/ProtocolPeer.h"
#include "support/TestSupport.h"

namespace {
// Drives logins, zone changes, server listings, searches and assisted joins over real sockets and
// checks them from both ends: the client's state and server list, and the lines the master logs.
// The fixture picks the ports, starts both hosts and then opens the master on the port set in the
// variables. A test usually runs a console command, steps frames() so that messages can travel,
// and then checks. Timers advance only by the seconds given to frames(), so long waits cost one
// frame. Where the master would not send what a test needs, the test builds the message itself and
// sends it from the master's socket or a stranger's.
std::string fixtureText(const std::string& name) { return readWholeFile(fixturePath("master/" + name)); }

// Skips the leading lines that begin with '#' and returns the first other line without its line
// end. For "# note\nabc\n" the start moves from 0 to 7 and the three characters up to the line end
// at 10 are taken: "abc". If the line is the last and has no line end, substr stops at the end of
// the text.
std::string keyLine(const std::string& file) {
    const std::string text = fixtureText(file);
    size_t at = 0;
    while (at < text.size() && text[at] == '#') at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

MasterServerOptions masterOptions() {
    MasterServerOptions o;
    o.privateKey = keyLine("master.key");
    readMasterZones(fixtureText("zones.txt"), o.zones);
    // Set after the zones are read; it is the zoneListVersion 1 the login test finds in the
    // written file.
    o.zones.version = 1;
    readMasterRows(fixtureText("rows.txt"), o.fixtureRows);
    // Must be the number the client sends, or the master would have reason to refuse the login as
    // an unsupported protocol.
    o.protocol = protocolNumber(false);
    return o;
}

// Holds both hosts and the master for one test. Nothing moves between them except in frames(), and
// the master's log grows through the whole test, so counts are totals since its start.
class MasterClient : public ::testing::Test {
protected:
    // Static because it runs in the constructor's initializer list, before any member exists.
    static SystemsSetup setup() {
        SystemsSetup s = bothHostsSetup(fixturePath("server/world"),
                                        {"names", "fieldRecords", "network", "clientHost", "serverHost", "gameClient",
                                         "listeners", "events", "gameData", "world", "spawnSystem", "game"},
                                        "thornvale-master-", 7);
        // The existing start step is copied and called first by the new one, so the setup's own
        // work is kept and the variables set here come after it.
        const auto more = s.startMore;
        s.startMore = [more] {
            more();
            gUserVarSystem->setTextByName("n_lanBroadcast", "0");
            // Free ports instead of fixed ones, so another process on the machine does not get in
            // the way.
            gUserVarSystem->setTextByName("PortMSClient", std::to_string(freeUdpPort()));
            gUserVarSystem->setTextByName("PortMasterServer", std::to_string(freeUdpPort()));
        };
        return s;
    }
    // The order matters: the systems must be up before gClientSystem->master can be bound, and the
    // port variable must be set before the master opens on it.
    MasterClient() : env_(setup()), master_(masterOptions()), client_(*gClientSystem->master) {
        EXPECT_TRUE(master_.open(gUserVarSystem->intByName("PortMasterServer")));
    }

    // The master polls after the hosts, so what they send in a frame can be read in that same
    // frame, while its answer waits for the hosts' next one. Each frame advances by the full
    // number of seconds: frames(4, 5.01f) passes about 20 seconds.
    void frames(int n, float seconds) {
        for (int i = 0; i < n; ++i) {
            frameBothHosts(seconds);
            master_.poll(seconds);
        }
    }
    // A failed ASSERT leaves only this helper, not the test that called it.
    void login() {
        gCommandSystem->executeLine("MasterServerLogin", false);
        frames(3, 0.05f);
        ASSERT_TRUE(client_.isLoggedIn()) << env_.log();
    }
    std::string zonesPath() const { return env_.logPath.substr(0, env_.logPath.rfind('/')) + "/zones.cfg"; }
    // Compares whole lines, so a line with anything added does not count.
    int count(const std::string& line) const {
        int n = 0;
        for (const std::string& l : master_.log) n += l == line ? 1 : 0;
        return n;
    }
    // The master server's LoginReply refusal, as it would send one.
    void refuse(int32_t result, uint32_t token) {
        BitStream m = masterMessage(MasterMessage::LoginReply);
        m.writeInt(32, result);
        m.writeUInt(32, token);
        SocketAddress to;
        // Aims at the port the client's master socket is really bound to and sends from the
        // master's own socket, so the address gives the client no reason to drop it.
        makeSocketAddress("127.0.0.1", client_.socket.address.hostPort(), to);
        gNetworkSystem->sendPacket(m, master_.socket, to);
    }

    // The variable table a restart reads from the configuration files.
    static std::map<std::string, std::string> restartedVariables() {
        // Loads into a table of its own, so the values come from the files and not from the
        // running variables. They are copied out because fresh ends with the function.
        UserVarSystem fresh;
        fresh.loadConfigFiles();
        std::map<std::string, std::string> table;
        for (const auto& [name, var] : fresh.variables()) table[name] = var->value;
        return table;
    }
    // A ServerList of one row, sealed as the master server seals it.
    static BitStream serverList(MasterChannel& sealer, const std::string& name) {
        // The address is only a filler to make the row complete; the tests recognise a row by its
        // name. The sealing channel is the caller's choice, which is how a list from the wrong
        // session is made.
        MasterServerRow row;
        makeSocketAddress("127.0.0.9", 26504, row.first);
        row.name = name;
        row.maxPlayers = 4;
        BitStream rows;
        rows.setBitPacked(true);
        writeServerRows(rows, {row});
        BitStream m = masterMessage(MasterMessage::ServerList);
        sealer.seal(rows, m);
        return m;
    }
    // The rows the client takes from one message to its master socket.
    size_t deliver(const BitStream& m, NetworkSocket& from) {
        // Clears the list first, so the size returned counts only rows brought by this message: 0
        // means it was dropped.
        gClientSystem->clearServerList();
        SocketAddress to;
        makeSocketAddress("127.0.0.1", client_.socket.address.hostPort(), to);
        // Sends a copy, leaving the caller's message unchanged to be delivered again as a replay.
        BitStream copy = m;
        gNetworkSystem->sendPacket(copy, from, to);
        frames(2, 0.05f);
        return gClientSystem->serverList.size();
    }

    // The order of these three is the order of construction: client_ refers to an object inside
    // the systems and must not outlive env_.
    SystemsEnvironment env_;
    MasterServer master_;
    MasterServerClient& client_;
};
}  // namespace

TEST_F(MasterClient, LoginTakesTheZoneListAndWritesItSafely) {
    login();
    EXPECT_EQ(client_.loginId, 1);
    EXPECT_EQ(client_.pending, MasterRequest::None);
    ASSERT_EQ(client_.zones.zones.size(), 2u);
    EXPECT_EQ(client_.getZoneName(), "Local");
    // Pins the whole file, since a restart reads it back as variables: a version, a count, and a
    // name and host for each zone, numbered from 0.
    EXPECT_EQ(readWholeFile(zonesPath()),
              "zoneListVersion 1\nzonesNum 2\nzone0Name \"Local\"\nzone0ServerName \"127.0.0.1\"\n"
              "zone1Name \"Other\"\nzone1ServerName \"127.0.0.2\"\n");
    std::vector<ListEntry> zones;
    gCommandSystem->fillList(zones, "getAvailableZones");
    ASSERT_EQ(zones.size(), 2u);
    // The list shows the name as a localization token, while the value is the zone's index as
    // text.
    EXPECT_EQ(zones[1].text, "$$Other$$");
    EXPECT_EQ(zones[1].value, "1");
    // Shutdown says goodbye.
    client_.shutdown();
    // The goodbye is only a packet until the master polls, so one frame is needed before its log
    // is checked.
    frames(1, 0.05f);
    EXPECT_EQ(count("MR - Logout"), 1);
    EXPECT_TRUE(master_.logins.empty());
}

// Covers the refusals with a text of their own and one unknown number. Result 3 leaves the client
// logged out instead of failed, and result 9 is carried inside the text.
TEST_F(MasterClient, RefusalsSetTheirTextAndState) {
    struct Case {
        int32_t result;
        MasterState state;
        const char* text;
    } const cases[] = {
        {1, MasterState::Failed, "$$NetworkMessageUnsupportedProtocol$$"},
        {2, MasterState::Failed, "$$NetworkMessageUnknownGame$$"},
        {3, MasterState::LoggedOut, "$$NetworkMessageAlreadyLoggedIn$$"},
        {9, MasterState::Failed, "$$NetworkMessageUnknownError~<9@@>~$$"},
    };
    for (const Case& c : cases) {
        // Puts the client back to the start, so the refusal before does not affect this login.
        client_.state = MasterState::LoggedOut;
        master_.options.refuse = c.result;
        gCommandSystem->executeLine("MasterServerLogin", false);
        // The state changes with the command itself, before any frame has run.
        ASSERT_EQ(client_.state, MasterState::LoggingIn);
        frames(3, 0.05f);
        EXPECT_EQ(client_.state, c.state) << c.result;
        EXPECT_EQ(client_.lastError, c.text);
        EXPECT_EQ(gUserVarSystem->textByName("NetworkMessage"), c.text);
        // Nothing may stay pending, or the refused login would be sent again.
        EXPECT_EQ(client_.pending, MasterRequest::None);
    }
}

TEST_F(MasterClient, RefusalOfAnOlderLoginIsIgnored) {
    // A mute master still reads but does not answer, so the login stays open and the only replies
    // are the ones made by hand.
    master_.options.mute = true;
    gCommandSystem->executeLine("MasterServerLogin", false);
    frames(1, 0.05f);
    // Differs from the awaited reply only in its token; the same refusal with the right token then
    // ends the login.
    refuse(1, client_.loginToken + 1);
    frames(2, 0.05f);
    EXPECT_EQ(client_.state, MasterState::LoggingIn);
    refuse(1, client_.loginToken);
    frames(2, 0.05f);
    EXPECT_EQ(client_.state, MasterState::Failed);
}

TEST_F(MasterClient, HostedServerIsListedWithTheFixtureRows) {
    login();
    gUserVarSystem->setTextByName("ServerName", "Alpha");
    // The host needs a bound socket before it is listed, because its port is what the list must
    // show.
    gServerHost->setupSocket(true);
    client_.startServerListing();
    frames(2, 0.05f);
    EXPECT_EQ(count("MR - ServerStatus"), 1);
    gCommandSystem->executeLine("getInternetServers", false);
    frames(2, 0.05f);
    const std::vector<ServerListEntry>& list = gClientSystem->serverList;
    ASSERT_EQ(list.size(), 3u) << env_.log();
    // Only the start of the text is compared; what follows the player count is left open.
    EXPECT_EQ(list[0].text.rfind("Alpha - 0 / 4 (?)", 0), 0u) << list[0].text;
    EXPECT_EQ(list[0].serverId, 1);
    EXPECT_EQ(list[0].primary.hostPort(), gServerHost->socket.address.hostPort());
    EXPECT_EQ(socketAddressToText(list[1].primary), "127.0.0.5");
    EXPECT_EQ(socketAddressToText(list[1].alternate), "127.0.0.6");
    EXPECT_EQ(list[1].alternate.hostPort(), 26510);
    EXPECT_EQ(list[2].alternate, list[2].primary) << "no second address: the first for both";
    // Shows two more parts of a row's text: the name keeps its underscore, and a server with a
    // password gets a token at the end.
    EXPECT_EQ(list[2].text, "Fixed_Two - 0 / 8 (?) $$PasswordRequiredShort$$");
    EXPECT_FALSE(client_.emptyAnswer);

    // ServerDown as the host lets everyone go.
    gServerHost->disconnectAll();
    frames(1, 0.05f);
    EXPECT_EQ(count("MR - ServerDown"), 1);
    // Once the server is taken down, the client must no longer count it as listed.
    EXPECT_FALSE(client_.listed);
}

TEST_F(MasterClient, ListAndSearchCooldowns) {
    login();
    gCommandSystem->executeLine("getInternetServers", false);
    // The wait begins with the request, not with its answer.
    EXPECT_FALSE(client_.canRequestList());
    frames(2, 0.05f);
    // Only about 0.1 seconds have passed, so this command must send nothing.
    gCommandSystem->executeLine("getInternetServers", false);
    frames(2, 0.05f);
    EXPECT_EQ(count("MR - ListRequest"), 1) << "within 5 s of the last";
    // One long frame carries the clock past the 5 seconds.
    frames(1, 5.0f);
    EXPECT_TRUE(client_.canRequestList());
    gCommandSystem->executeLine("getInternetServers", false);
    frames(1, 0.05f);
    EXPECT_EQ(count("MR - ListRequest"), 2);

    // An empty name sends nothing; a name searches, then waits 10 s.
    gUserVarSystem->setTextByName("SearchServerName", "");
    gCommandSystem->executeLine("searchForServer", false);
    frames(1, 0.05f);
    EXPECT_EQ(count("MR - Search"), 0);
    gUserVarSystem->setTextByName("SearchServerName", "two");
    gCommandSystem->executeLine("searchForServer", false);
    frames(2, 0.05f);
    EXPECT_EQ(count("MR - Search"), 1);
    // The single row shows that a search result replaces the list fetched before it instead of
    // adding to it.
    ASSERT_EQ(gClientSystem->serverList.size(), 1u);
    EXPECT_EQ(gClientSystem->serverList[0].text.rfind("Fixed_Two", 0), 0u);
    // With the two short frames this makes about 6.1 seconds since the search, still under 10; the
    // next 4.5 bring it to about 10.6.
    frames(1, 6.0f);
    EXPECT_FALSE(client_.canSearch());
    frames(1, 4.5f);
    EXPECT_TRUE(client_.canSearch());
}

TEST_F(MasterClient, ZoneChangesSelectOrLogInAgain) {
    login();
    // "Zone 1" of the first list: the same host, another index.
    client_.zones.zones.push_back(MasterZone{"Twin", "127.0.0.1"});
    // Index 2 is the zone just added. Its host is the one already logged in to, so a ZoneSelect is
    // enough and the login is kept.
    gUserVarSystem->setTextByName("zone", "2");
    gCommandSystem->executeLine("MasterServerLogin", false);
    frames(2, 0.05f);
    EXPECT_EQ(count("MR - ZoneSelect"), 1);
    EXPECT_EQ(count("MR - Logout"), 0);
    EXPECT_EQ(client_.pending, MasterRequest::None) << "the reply ends it";
    EXPECT_EQ(master_.logins.at(0)->zone, 2);

    // Another host: Logout here, Login there.
    gUserVarSystem->setTextByName("zone", "1");
    gCommandSystem->executeLine("MasterServerLogin", false);
    frames(1, 0.05f);
    EXPECT_EQ(count("MR - Logout"), 1);
    EXPECT_EQ(client_.state, MasterState::LoggingIn);
    EXPECT_EQ(socketAddressToText(client_.masterAddress), "127.0.0.2");
}

// Follows a request the master refuses because it has lost the login: the client must log in again
// by itself and then send the request once more.
TEST_F(MasterClient, NotLoggedInLogsInSilentlyAndRepeatsTheRequest) {
    login();
    master_.options.forget = true;
    gCommandSystem->executeLine("getInternetServers", false);
    // Four frames cover the exchange: the request and its refusal, the new login, the login's
    // answer with the repeated request, and the rows.
    frames(4, 0.05f);
    EXPECT_EQ(count("NotLoggedIn 1"), 1);
    EXPECT_EQ(count("Login 2"), 1);
    EXPECT_EQ(count("MR - ListRequest"), 1) << "repeated after the silent login";
    EXPECT_TRUE(client_.isLoggedIn());
    // Only the two fixture rows, as no server is hosted in this test.
    EXPECT_EQ(gClientSystem->serverList.size(), 2u);

    // A stranger's NotLoggedIn changes nothing.
    gClientSystem->setupSocket(true);
    ProtocolPeer stranger;
    stranger.aimAt(gClientSystem->socket.address.hostPort());
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::NotLoggedIntoMasterServer);
    // Carries the right login id, so the sender's address is all that is wrong with the message.
    m.writeInt(32, client_.loginId);
    stranger.sendRaw(m);
    frames(2, 0.05f);
    EXPECT_EQ(count("Login 3"), 0);
    EXPECT_TRUE(client_.isLoggedIn());
}

// Counts the packets a silent master receives, to fix both the resend interval and the number of
// tries.
TEST_F(MasterClient, MutedMasterGetsResendsThenTheTimeOutText) {
    master_.options.mute = true;
    gCommandSystem->executeLine("MasterServerLogin", false);
    frames(1, 0.05f);
    EXPECT_EQ(master_.received, 1);
    // Just over 5 seconds, so each such frame brings one resend.
    frames(1, 5.01f);
    EXPECT_EQ(master_.received, 2);
    // One login and five resends make 6. The next interval sends no more and ends the attempt,
    // about 30 seconds after it began.
    frames(4, 5.01f);
    EXPECT_EQ(master_.received, 6);
    EXPECT_EQ(client_.state, MasterState::LoggingIn);
    frames(1, 5.01f);
    EXPECT_EQ(client_.state, MasterState::LoggedOut);
    EXPECT_EQ(client_.lastError, "$$NetworkMessageMasterServerTimeOut$$");
    EXPECT_EQ(client_.pending, MasterRequest::None);
}

TEST_F(MasterClient, ServerFullResendsTheStatusAtMostTwice) {
    login();
    gServerHost->setupSocket(true);
    // A running game, which a joined player's ReadyToConnect enters.
    gServerHost->start(true, false, 1, 1, 0, 0, "World", "", 1);
    // With room for one player, the first peer fills the server and each later join is refused.
    gUserVarSystem->setTextByName("ServerMaxPlayers", "1");
    client_.startServerListing();
    ProtocolPeer first, second;
    first.sendJoin("One");
    frames(2, 0.05f);
    // As a client does once its player has chosen a hero: the slot is taken.
    first.receive();
    // The join must have been answered with an id before the peer can go on to ReadyToConnect.
    ASSERT_TRUE(first.takeClientId());
    first.sendShort(NetMessage::ReadyToConnect);
    frames(2, 0.05f);
    // Four refusals while only two may cause a status, so the limit is really reached: 1 + 2 = 3
    // statuses against 4 counted refusals.
    for (int i = 0; i < 4; ++i) {
        second.sendJoin("Two");
        frames(1, 0.05f);
    }
    EXPECT_EQ(count("MR - ServerStatus"), 3) << "the first and two for refusals";
    EXPECT_EQ(client_.refusals, 4);
}

TEST_F(MasterClient, AssistedJoinBringsTheInviteAndTheJoin) {
    login();
    gServerHost->setupSocket(true);
    client_.startServerListing();
    frames(1, 0.05f);
    gCommandSystem->executeLine("getInternetServers", false);
    frames(2, 0.05f);
    ASSERT_GE(gClientSystem->serverList.size(), 1u);
    ClientSystem& c = *gClientSystem;
    c.setupSocket(true);
    // The hosted server comes first in the list, before the fixture rows.
    c.serverAddress = c.serverList[0].primary;
    c.state = ClientState::Joining;
    // Starts directly at a resend, the step at which a logged-in client also asks the master for
    // help.
    c.retryJoin(1);
    // The request has to pass from client to master, on to the host, and back to the client as an
    // invite, with the join itself after that.
    frames(4, 0.05f);
    EXPECT_EQ(count("MR - AssistedJoinRequest"), 1);
    EXPECT_NE(env_.log().find("SS - JoinInvite"), std::string::npos) << env_.log();
    EXPECT_NE(env_.log().find("CR - JoinInvite"), std::string::npos);
    EXPECT_EQ(c.state, ClientState::Joined);

    // A stranger's AssistedJoin invites no one.
    ProtocolPeer stranger;
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::AssistedJoin);
    m.writeUInt(32, 0x80000050u);
    // The length matches the 20 bytes that follow, so the message is not dropped merely for being
    // cut short.
    m.writeUInt(32, 20);
    for (int i = 0; i < 20; ++i) m.writeUInt(8, 0);
    stranger.sendRaw(m);
    frames(2, 0.05f);
    const std::string log = env_.log();
    // The first and the last find meet at the same place only if the line occurs once, so the
    // stranger's message added no second invite.
    EXPECT_EQ(log.find("SS - JoinInvite"), log.rfind("SS - JoinInvite"));
}

TEST_F(MasterClient, HostileZoneListsLeaveTheFileAsItWas) {
    login();
    const std::string path = zonesPath();
    const std::string before = readWholeFile(path);
    ASSERT_FALSE(before.empty());
    std::vector<MasterZone> thousand(1000, MasterZone{"Z", "h"});
    // Each list tries one way to spoil the written file: a quote and line end that would begin a
    // setting of its own, a localization token as a name, a name of 10240 characters, a thousand
    // zones, and a host with a semicolon.
    const std::vector<std::vector<MasterZone>> lists = {{{"Quote\"\nzone0Name evil", "127.0.0.1"}},
                                                        {{"$$x$$", "127.0.0.1"}},
                                                        {{std::string(10240, 'a'), "127.0.0.1"}},
                                                        thousand,
                                                        {{"Z", "a;b"}}};
    const std::map<std::string, std::string> table = restartedVariables();
    // Makes sure the table really includes the zone file, or the comparison after the loop would
    // prove nothing.
    ASSERT_EQ(table.at("zone1Name"), "Other");
    for (const std::vector<MasterZone>& zones : lists) {
        // Without a logout the command would find the client logged in and would not go through a
        // full login.
        client_.sendLogout();
        frames(1, 0.05f);
        // The version depends on the number of zones, 8 for one and 1007 for a thousand, and
        // differs from the client's 0 at each login.
        master_.options.zones = MasterZoneList{int32_t(7 + zones.size()), zones};
        client_.zones.version = 0;
        gCommandSystem->executeLine("MasterServerLogin", false);
        frames(3, 0.05f);
        // A bad list does not cost the login: the client stays logged in with its two old zones.
        EXPECT_TRUE(client_.isLoggedIn());
        EXPECT_EQ(client_.zones.zones.size(), 2u);
        EXPECT_EQ(readWholeFile(path), before);
    }
    // After a restart: the same variables and the zones of the good list.
    EXPECT_EQ(restartedVariables(), table);
    // Acts out the restart on the live objects. The files must be loaded into the variables before
    // loadZones() builds the list from them.
    client_.shutdown();
    gUserVarSystem->loadConfigFiles();
    client_.loadZones();
    ASSERT_EQ(client_.zones.zones.size(), 2u);
    EXPECT_EQ(client_.zones.zones[1].host, "127.0.0.2");
}

TEST_F(MasterClient, AlteredReplayedStaleAndStrangersListsAreDropped) {
    login();
    // The master's end of this first session, its counter well ahead.
    MasterChannel previous(true);
    // Taken before the logout, while the channel still holds the first session's keys.
    previous.setKeys(client_.channel.key, client_.channel.nonce);
    // With the counter far ahead, a stale block cannot be dropped just for an old number; it has
    // to fail on its keys.
    previous.sent = 1000;
    client_.sendLogout();
    frames(1, 0.05f);
    login();
    // The newest login is the second session, and its channel is used by reference so that its
    // blocks follow on from the master's own.
    MasterChannel& session = master_.logins.back()->channel;

    BitStream flipped = serverList(session, "Flipped");
    // Changes one bit near the end of the sealed message and leaves its length as it was.
    flipped.data()[flipped.size() - 2] ^= 0x10;
    EXPECT_EQ(deliver(flipped, master_.socket), 0u) << "a flipped bit";
    const BitStream good = serverList(session, "Good");
    // Accepted right after the altered block, which shows that a dropped message does not upset
    // the session.
    EXPECT_EQ(deliver(good, master_.socket), 1u);
    EXPECT_EQ(deliver(good, master_.socket), 0u) << "the same block again";
    EXPECT_EQ(deliver(serverList(previous, "Stale"), master_.socket), 0u) << "the previous session";
    ProtocolPeer stranger;
    // Sealed with the current keys, so only the source address can be the reason for dropping it.
    EXPECT_EQ(deliver(serverList(session, "Stranger"), stranger.socket), 0u) << "not from the master's address";
    EXPECT_EQ(deliver(serverList(session, "Fresh"), master_.socket), 1u) << "the session goes on";
    EXPECT_EQ(gClientSystem->serverList[0].text.rfind("Fresh - ", 0), 0u);
}

// Calls retryJoin() with chosen retry numbers and checks which address the join uses next and
// whether the master is asked.
TEST_F(MasterClient, JoinResendsWalkTheFourAddressVariants) {
    ClientSystem& c = *gClientSystem;
    c.setupSocket(true);
    login();
    gCommandSystem->executeLine("getInternetServers", false);
    frames(2, 0.05f);
    ASSERT_EQ(c.serverList.size(), 2u);
    // A copy, so the row stays the same whatever later happens to the list.
    const ServerListEntry row = c.serverList[0];  // Fixed_One: two addresses
    // The cases can tell the two addresses apart only if they differ.
    ASSERT_FALSE(row.primary == row.alternate);
    c.serverAddress = row.primary;
    c.showMessages = true;  // as a join from the list leaves it
    struct Case {
        int32_t retry;
        SocketAddress after;
        int assisted;
    } const cases[] = {
        {4, row.primary, 0},  // the fifth attempt: a plain Join again
        {5, row.primary, 1},  // the sixth: through the master server
        {6, row.primary, 1},  // the port range ends at the base port
        {7, row.alternate, 1}, {-5, row.alternate, 2},
    };
    // The assisted numbers are running totals: 0, 1, 1, 1, 2 means that only retries 5 and -5 ask
    // the master. Retry 7 moves on to the alternate address, and -5 stays there.
    for (const Case& k : cases) {
        c.retryJoin(k.retry);
        frames(1, 0.01f);
        EXPECT_EQ(c.serverAddress, k.after) << k.retry;
        EXPECT_EQ(count("MR - AssistedJoinRequest"), k.assisted) << k.retry;
    }
    // Without a login every resend is a plain Join to the server address.
    client_.sendLogout();
    const SocketAddress at = c.serverAddress;
    // The same retry number asked the master above; without a login it must leave the address
    // alone.
    c.retryJoin(5);
    EXPECT_EQ(c.serverAddress, at);
    EXPECT_TRUE(c.showMessages);
}
