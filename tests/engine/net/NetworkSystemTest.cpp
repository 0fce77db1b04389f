/*
 * Exercises the network system through its in-process loop-back and through real UDP sockets on
 * 127.0.0.1. Tests that need the running system build a NetSystems first, reach the system through
 * gNetworkSystem and compare console lines by way of newLog(). Local-only play is the starting
 * mode, and clearing localOnly opens the way to the platform and to scrambling. The later helpers
 * form a chain for one state message: build against a baseline, scramble, send whole or in pieces,
 * reassemble, unscramble and read back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "NetTestSupport.h"
#include "engine/core/RandomSystem.h"
#include "engine/net/FragmentAssembler.h"

namespace {
SocketAddress addressOf(int32_t port) {
    SocketAddress a;
    NetworkSocket::setAddress(a, port, false, false);
    return a;
}

// Opens a socket for local-only play, so open() succeeds while isOpen stays false. The check is an
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
NetworkSocket localSocket(int32_t port) {
    NetworkSocket s;
    NetworkSocket::setAddress(s.address, port, false, false);
    EXPECT_TRUE(s.open(true));
    return s;
}

// Replaces the platform start and cleanup with counters and does not call the base versions, so a
// test can see how often init() and shutdown() reach the platform. startupAnswer lets a test play
// a platform that refuses to start.
class CountingNetwork : public LinuxNetworkSystem {
public:
    bool startup() override {
        ++startups;
        return startupAnswer;
    }
    void cleanup() override { ++cleanups; }
    int startups = 0;
    int cleanups = 0;
    bool startupAnswer = true;
};
}  // namespace

TEST(NetworkSystem, LoopbackDeliversToThePortWithTheMarkerFamily) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    net.init();
    EXPECT_TRUE(net.started);
    EXPECT_FALSE(net.platformStarted) << "local-only play leaves the platform alone";

    NetworkSocket server = localSocket(kPortServer);
    NetworkSocket client = localSocket(kPortClient);
    EXPECT_FALSE(server.isOpen) << "no operating-system socket in local-only play";

    BitStream message = makeMessage(1, 10);
    ASSERT_TRUE(net.sendPacket(message, client, addressOf(kPortServer)));
    // The packet waits for the destination port only, so the sending socket must not see its own
    // message.
    EXPECT_FALSE(client.hasData());
    ASSERT_TRUE(server.hasData());

    SocketAddress from;
    BitStream got;
    net.receivePacket(from, got, server);
    EXPECT_EQ(from.family, kAddressFamilyLoopback);
    EXPECT_EQ(from.hostPort(), kPortClient);
    EXPECT_TRUE(got.isBitPacked());
    EXPECT_EQ(got.bytes(), message.bytes());
    EXPECT_EQ(got.bitCount(), message.bitCount());
    EXPECT_FALSE(net.needsScramble(1, from));
    EXPECT_FALSE(server.hasData());

    // A reply to a loop-back sender stays in the process even when the
    // network is no longer local-only.
    net.localOnly = false;
    // The sender address from the first receive still carries the loop-back family, and that alone
    // decides the route here, now that localOnly is off.
    ASSERT_TRUE(net.sendPacket(makeMessage(3, 2), server, from));
    EXPECT_FALSE(net.needsScramble(3, from));
    EXPECT_TRUE(client.hasData());
    SocketAddress back;
    BitStream reply;
    net.receivePacket(back, reply, client);
    EXPECT_EQ(reply.bytes(), makeMessage(3, 2).bytes());

    // Nothing waiting: an empty message and a zeroed sender.
    BitStream none;
    net.receivePacket(back, none, client);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(back.family, 0);

    EXPECT_FALSE(net.sendPacket(BitStream(), client, addressOf(kPortServer))) << "an empty message is not sent";
}

TEST(NetworkSystem, DuplicatesArriveTwiceInOrder) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    net.setVar(NetVarSimulateDuplicateMessages, "1");
    NetworkSocket server = localSocket(kPortServer);
    NetworkSocket client = localSocket(kPortClient);
    net.sendPacket(makeMessage(1, 1, 10), client, addressOf(kPortServer));
    net.sendPacket(makeMessage(1, 1, 20), client, addressOf(kPortServer));
    std::vector<std::vector<uint8_t>> seen;
    while (server.hasData()) {
        SocketAddress from;
        BitStream m;
        net.receivePacket(from, m, server);
        seen.push_back(m.bytes());
    }
    auto a = makeMessage(1, 1, 10).bytes(), b = makeMessage(1, 1, 20).bytes();
    // Each message is doubled at the moment it is sent, giving 10, 10, 20, 20 and not 10, 20, 10,
    // 20.
    EXPECT_EQ(seen, (std::vector<std::vector<uint8_t>>{a, a, b, b}));
}

TEST(NetworkSystem, SimulatedLoss) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    NetworkSocket server = localSocket(kPortServer);
    NetworkSocket client = localSocket(kPortClient);
    net.setVar(NetVarSimulatePacketLoss, "1.0");
    net.setVar(NetVarPrintPacketLoss, "1");
    // Discards what was printed during start-up, so that the search below sees only lines from the
    // sends.
    sys.newLog();
    // A simulated loss still returns true: to the caller a dropped packet looks like one that was
    // sent.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(net.sendPacket(makeMessage(1, 3), client, addressOf(kPortServer)));
    EXPECT_FALSE(server.hasData());
    EXPECT_NE(sys.newLog().find("Packet dropped (sending/testing)\n"), std::string::npos);

    net.setVar(NetVarSimulatePacketLoss, "0");
    for (int i = 0; i < 20; ++i) net.sendPacket(makeMessage(1, 3), client, addressOf(kPortServer));
    // The count covers packets still waiting in the loop-back. Exactly 20 shows that the second
    // batch got through whole and that nothing of the first batch was left behind.
    EXPECT_EQ(net.loopbackCount(), 20u);
}

TEST(NetworkSystem, ReorderedPacketGoesOutAfterTheNextToItsAddress) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    NetworkSocket server = localSocket(kPortServer);
    NetworkSocket client = localSocket(kPortClient);
    net.setVar(NetVarSimulatePacketReorder, "1.0");
    net.sendPacket(makeMessage(1, 1, 10), client, addressOf(kPortServer));
    EXPECT_FALSE(server.hasData()) << "held until the next packet";
    net.sendPacket(makeMessage(5, 1), server, addressOf(kPortClient));
    EXPECT_FALSE(server.hasData()) << "a packet to another address leaves the held one waiting";
    // With reordering off, the next packet is not held itself. It goes out at once and then
    // releases the one waiting for the same address, so 20 arrives before 10.
    net.setVar(NetVarSimulatePacketReorder, "0");
    net.sendPacket(makeMessage(1, 1, 20), client, addressOf(kPortServer));
    std::vector<std::vector<uint8_t>> seen;
    while (server.hasData()) {
        SocketAddress from;
        BitStream m;
        net.receivePacket(from, m, server);
        seen.push_back(m.bytes());
    }
    EXPECT_EQ(seen, (std::vector<std::vector<uint8_t>>{makeMessage(1, 1, 20).bytes(), makeMessage(1, 1, 10).bytes()}));
}

TEST(NetworkSystem, SimulationDrawsFromItsOwnSeededGenerator) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    NetworkSocket server = localSocket(kPortServer);
    NetworkSocket client = localSocket(kPortClient);
    // Sends 40 packets and records each one's fate as a character: '1' if the loop-back queue
    // grew, '0' if the packet was dropped. The flush at the end empties the server's queue, so no
    // run leaves packets behind for the next.
    auto pattern = [&] {
        std::string kept;
        for (int i = 0; i < 40; ++i) {
            size_t before = net.loopbackCount();
            net.sendPacket(makeMessage(1, 1, i), client, addressOf(kPortServer));
            kept += net.loopbackCount() > before ? '1' : '0';
        }
        net.flushSocket(server);
        return kept;
    };
    net.setVar(NetVarSimulatePacketLoss, "0.5");
    net.setVar(NetVarSimulateSeed, "7");
    // Snapshot of the general random stream. If the simulation drew from it, turning on packet
    // loss would change the course of the game.
    const uint32_t generalBefore = gRandomSystem->state(RandomGeneral);
    const std::string first = pattern();
    EXPECT_EQ(gRandomSystem->state(RandomGeneral), generalBefore) << "the game's streams are left alone";
    EXPECT_NE(first.find('0'), std::string::npos);
    EXPECT_NE(first.find('1'), std::string::npos);
    net.setVar(NetVarSimulateSeed, "8");
    const std::string other = pattern();
    // Going back to seed 7 restarts the sequence from its beginning, which is why the third run
    // can equal the first although 80 packets were sent in between.
    net.setVar(NetVarSimulateSeed, "7");
    EXPECT_EQ(pattern(), first) << "the same seed drops the same packets";
    EXPECT_NE(other, first);
}

TEST(NetworkSystem, ScrambleRule) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    SocketAddress remote;
    ASSERT_TRUE(makeSocketAddress("10.1.2.3", kPortServer, remote));
    net.localOnly = false;
    for (int32_t type = 0; type <= 20; ++type) {
        // Types 0, 2, 4, 5 and 16 to 19 travel in the clear; 1, 3, 6 to 15 and 20 are scrambled.
        // The loop runs to 20 to cover the first type above the upper clear range.
        bool plain = type == 0 || type == 2 || type == 4 || type == 5 || (type >= 16 && type <= 19);
        EXPECT_EQ(net.needsScramble(type, remote), !plain) << type;
    }
    // Local-only play overrides the type: type 3 was scrambled for this same address a moment ago.
    net.localOnly = true;
    EXPECT_FALSE(net.needsScramble(3, remote));
}

TEST(NetworkSystem, SequenceGapReports) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    SocketAddress peer;
    makeSocketAddress("10.0.0.9", 5000, peer);
    sys.newLog();
    net.reportSequenceGap(peer, 10, 7);
    EXPECT_EQ(sys.newLog(), "") << "silent while n_printPacketLoss is 0";

    net.setVar(NetVarPrintPacketLoss, "1");
    // `last` is the sequence number seen before `received`. The lost packets are those strictly
    // between them: 10 after 7 reports 8 to 9, 9 after 7 reports only 8, and 8 after 7 reports
    // nothing. A repeat of the same number is silent too, and a lower number counts as out of
    // order.
    struct Case {
        int32_t received, last;
        const char* expected;
    };
    // The two INT_MAX cases sit at the ends of the range, where received - last does not fit in 32
    // bits. The comparison must still come out right: INT_MIN after INT_MAX is an old packet, not
    // a wrapped-around new one.
    for (const Case& c : {Case{10, 7, "Lost packets - 8 to 9 (10.0.0.9)\n"}, Case{9, 7, "Lost packet - 8 (10.0.0.9)\n"},
                          Case{8, 7, ""}, Case{7, 7, ""}, Case{5, 7, "Out of order packet - 5 (10.0.0.9)\n"},
                          Case{INT_MAX, -1, "Lost packets - 0 to 2147483646 (10.0.0.9)\n"},
                          Case{INT_MIN, INT_MAX, "Out of order packet - -2147483648 (10.0.0.9)\n"}}) {
        net.reportSequenceGap(peer, c.received, c.last);
        EXPECT_EQ(sys.newLog(), c.expected) << c.received << " after " << c.last;
    }
}

TEST(NetworkSystem, MessageNameAndLengthLines) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    SocketAddress remote;
    makeSocketAddress("10.0.0.2", kPortServer, remote);
    // Same address and port as `remote`; only the family marks it as loop-back, so differences in
    // the output below come from the family alone.
    SocketAddress loop = remote;
    loop.family = kAddressFamilyLoopback;
    sys.newLog();
    net.logMessage("SS - ServerData\n", remote);
    EXPECT_EQ(sys.newLog(), "");
    net.setVar(NetVarPrintMessageNames, "1");
    net.logMessage("SS - ServerData\n", remote);
    EXPECT_EQ(sys.newLog(), "") << "1 prints nothing in single-player play";
    // Level 1 needs both conditions: play that is not local-only and a peer that is not loop-back.
    // Only the second call below meets them.
    net.localOnly = false;
    net.logMessage("SS - ServerData\n", loop);
    EXPECT_EQ(sys.newLog(), "");
    net.logMessage("SS - ServerData\n", remote);
    EXPECT_EQ(sys.newLog(), "SS - ServerData\n");
    net.localOnly = true;
    // Level 2 prints in the cases level 1 leaves out: this call is local-only and has a loop-back
    // peer.
    net.setVar(NetVarPrintMessageNames, "2");
    net.logMessage("CS - Join %s\n", loop);
    EXPECT_EQ(sys.newLog(), "CS - Join %s\n") << "outside text is never a format";

    net.setVar(NetVarPrintMessageLengths, "1");
    NetworkSocket client = localSocket(kPortClient);
    BitStream m = makeMessage(1, 4);
    // The prefix follows from the destination port, since the sending socket is the same in all
    // five cases. Port 4000 is none of the known ports and prints no line at all.
    for (auto [port, prefix] :
         {std::pair{kPortServer, "c2s "}, std::pair{kPortClient, "s2c "}, std::pair{kPortMasterServerClient, "2msc "},
          std::pair{kPortMasterServer, "2ms "}, std::pair{4000, ""}}) {
        net.sendPacket(m, client, addressOf(port));
        std::string expected = *prefix ? prefix + std::to_string(m.size()) + " to 127.0.0.1\n" : "";
        EXPECT_EQ(sys.newLog(), expected) << port;
    }
}

TEST(NetworkSystem, SocketAddressForms) {
    BitStream s;
    s.setBitPacked(true);
    SocketAddress a;
    // One trailing newline is accepted and does not become part of the address, while the trailing
    // letter in the list of bad texts below is refused.
    ASSERT_TRUE(makeSocketAddress("10.0.0.5\n", kPortServer, a));
    writeSocketAddress(s, a);
    // 32 bits of address and 16 bits of port; the family is not sent as extra bits, yet the
    // address read back compares equal.
    EXPECT_EQ(s.bitCount(), 48);
    s.rewind();
    SocketAddress b;
    readSocketAddress(s, b);
    EXPECT_EQ(b, a);
    EXPECT_EQ(socketAddressToText(b), "10.0.0.5");
    EXPECT_EQ(b.hostPort(), kPortServer);

    for (const char* bad : {"", "1.2.3", "256.1.1.1", "a.b.c.d", "1.2.3.4.5", "1..2.3", " 1.2.3.4", "1.2.3.4x"}) {
        SocketAddress out;
        EXPECT_FALSE(makeSocketAddress(bad, 80, out)) << bad;
        // The output must stay zero on failure, so that a caller who overlooks the result does not
        // send to 255.255.255.255.
        EXPECT_EQ(out.address, 0u) << "a bad text never becomes the broadcast address";
    }
    std::array<int32_t, 4> parts{};
    EXPECT_TRUE(splitDottedAddress("192.168.1.20", parts));
    EXPECT_EQ(parts, (std::array<int32_t, 4>{192, 168, 1, 20}));
}

TEST(NetworkSystem, SetAddressForms) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    SocketAddress a;
    // The first flag asks for the broadcast address and the second for the any-address, as the
    // calls below show one at a time. In local-only play both are overruled by 127.0.0.1.
    EXPECT_TRUE(NetworkSocket::setAddress(a, 26503, true, true));
    EXPECT_EQ(socketAddressToText(a), "127.0.0.1") << "local-only wins";
    net.localOnly = false;
    NetworkSocket::setAddress(a, 26503, true, false);
    EXPECT_EQ(socketAddressToText(a), "255.255.255.255");
    NetworkSocket::setAddress(a, 26503, false, true);
    EXPECT_EQ(socketAddressToText(a), "0.0.0.0");
    EXPECT_EQ(a.hostPort(), 26503);
    EXPECT_EQ(a.family, kAddressFamilyIPv4);
}

TEST(NetworkSystem, TrafficMeterSamplesOncePerSecond) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    // The arguments are bytes, port and time in seconds. Nothing is sampled yet, because less than
    // a second has passed. The 999 bytes to port 4000 belong to neither the server nor the client
    // and must not appear in either rate.
    net.countTraffic(100, kPortServer, 0.2);
    net.countTraffic(50, kPortClient, 0.5);
    net.countTraffic(999, 4000, 0.6);
    EXPECT_EQ(net.serverRate, 0.0f);
    // The sample is taken before the new bytes are added: 100 / 2.0 s gives 50 for the server and
    // 50 / 2.0 s gives 25 for the client. The 10 bytes of this call open the next period.
    net.countTraffic(10, kPortServer, 2.0);
    EXPECT_FLOAT_EQ(net.serverRate, 50.0f);
    EXPECT_FLOAT_EQ(net.clientRate, 25.0f);
    // Only half a second after the last sample, so the old rate stands. At 3.0 a full second is
    // over and the 10 bytes held back give 10 / 1.0 s.
    net.countTraffic(0, kPortServer, 2.5);
    EXPECT_FLOAT_EQ(net.serverRate, 50.0f);
    net.countTraffic(0, kPortServer, 3.0);
    EXPECT_FLOAT_EQ(net.serverRate, 10.0f);
    EXPECT_FLOAT_EQ(net.clientRate, 0.0f);
}

TEST(NetworkSystem, PortVariablesFallBackOutsideTheUsableRange) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    EXPECT_EQ(net.portOf(NetVarPortServer), 26504);
    EXPECT_EQ(net.portOf(NetVarPortClient), 26503);
    EXPECT_EQ(net.portOf(NetVarPortMSClient), 26505);
    net.setVar(NetVarPortServer, "27000");
    EXPECT_EQ(net.portOf(NetVarPortServer), 27000);
    // Too low, too high, not a number, negative: each yields the default port instead of an error
    // or a clamped value.
    for (const char* bad : {"999", "70000", "abc", "-5"}) {
        net.setVar(NetVarPortClient, bad);
        EXPECT_EQ(net.portOf(NetVarPortClient), 26503) << bad;
    }
    EXPECT_STREQ(NetworkSystem::varName(NetVarSimulatePacketLoss), "n_simulatePacketLoss");
    EXPECT_STREQ(NetworkSystem::varDefault(NetVarSimulatePacketLoss), "0.0");
}

TEST(NetworkSystem, PlatformStartsOnceAndCleansUpAtShutdown) {
    // NetSystems takes this object over, so the test keeps only a plain pointer and must not
    // delete it.
    CountingNetwork* net = new CountingNetwork();
    NetSystems sys(net);
    net->init();
    // In local-only play init() marks the system as started without touching the platform. The
    // later init() with localOnly off has to catch up on that step, and a further one must not
    // repeat it.
    EXPECT_EQ(net->startups, 0);
    EXPECT_TRUE(net->started);
    net->localOnly = false;
    net->init();
    EXPECT_EQ(net->startups, 1);
    EXPECT_TRUE(net->platformStarted);
    net->init();
    EXPECT_EQ(net->startups, 1);
    net->shutdown();
    EXPECT_FALSE(net->started);
    EXPECT_EQ(net->cleanups, 1);
    net->shutdown();
    EXPECT_EQ(net->cleanups, 1);

    // A separate object that is not installed as the global system. Its startup() answers false,
    // which must leave `started` off but still record that the platform was tried.
    CountingNetwork failing;
    failing.startupAnswer = false;
    failing.localOnly = false;
    failing.init();
    EXPECT_FALSE(failing.started);
    EXPECT_TRUE(failing.platformStarted) << "cleanup is still owed";
}

TEST(NetworkSystem, LinuxPlatformPart) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    EXPECT_TRUE(net.startup());
    net.localOnly = false;
    NetworkSocket s;
    // Port 0 lets the operating system pick a free port, so the test does not collide with other
    // programs. The real number is known only after open().
    ASSERT_TRUE(makeSocketAddress("127.0.0.1", 0, s.address));
    ASSERT_TRUE(s.open(false));
    EXPECT_TRUE(s.isOpen);
    EXPECT_GT(s.address.hostPort(), 0) << "the socket learns its own port";
    // The limit has to lie above every open descriptor, so at least one above this one.
    EXPECT_GE(net.socketLimit, s.handle + 1);
    EXPECT_TRUE(s.open(false)) << "already open";
    net.closeSocket(s);
    EXPECT_FALSE(s.isOpen);
    EXPECT_EQ(s.handle, -1);
    EXPECT_FALSE(s.hasData());
    // Sending from a closed socket fails with the message and false.
    sys.newLog();
    SocketAddress to;
    makeSocketAddress("127.0.0.1", 9, to);
    EXPECT_FALSE(net.sendPacket(makeMessage(1, 1), s, to));
    EXPECT_EQ(sys.newLog(), "Failed to send network message\n");
}

// The whole road of a game message between two processes' worth of state:
// records against a shared baseline, scrambled, fragmented, over real UDP on
// 127.0.0.1, reassembled, unscrambled and read back.
namespace {
constexpr int kFields = 40;
constexpr uint32_t kConnection = 0x5EED1234u;

// Non-zero and zero fields alternate, and the pattern shifts by one from object to object. Object
// 0 has 0 in field 0 and 0x10000 * 3 + 1 = 0x30001 in field 1; object 1 has 0x40000 in field 0 and
// 0 in field 1. A mix-up of fields or objects therefore shows in the values.
std::vector<int32_t> objectValues(int object) {
    std::vector<int32_t> v(kFields);
    for (int f = 0; f < kFields; ++f) v[size_t(f)] = (f + object) % 2 ? int32_t(0x10000 * (object + 3) + f) : 0;
    return v;
}

// The ints are first collected in a record; write() then puts the record into the stream, coded
// against the baseline. Only after that may the record be taken out and deleted. The baseline
// stays with the caller.
void writeObject(BitStream& s, const std::vector<int32_t>& v, const FieldRecord* baseline) {
    s.beginRecordWithStamps(baseline, true);
    for (int32_t x : v) s.writeInt(32, x);
    s.stopRecording();
    s.record()->write();
    deleteFieldRecord(s.takeRecord());
}

// Must mirror writeObject: the same number of fields, in the same order and width, against a
// baseline with the same content. The record built while reading is released here.
std::vector<int32_t> readObject(BitStream& s, const FieldRecord* baseline) {
    s.beginReadRecord(baseline, true);
    std::vector<int32_t> v;
    for (int f = 0; f < kFields; ++f) v.push_back(s.readInt(32));
    s.stopRecording();
    deleteFieldRecord(s.takeRecord());
    return v;
}

// Owns both records and deletes them at the end. Field f holds the value f, so nearly every field
// of the test objects differs from the baseline and has to be sent.
struct Baselines {
    FieldRecord* writer = nullptr;
    FieldRecord* reader = nullptr;
    Baselines() {
        // The prototype both ends share: the writer keeps its record, the
        // reader builds its own from the prototype's bytes.
        BitStream proto;
        proto.setBitPacked(true);
        proto.beginRecordWithStamps(nullptr, true);
        for (int f = 0; f < kFields; ++f) proto.writeInt(32, f);
        proto.stopRecording();
        proto.record()->write();
        writer = proto.takeRecord();
        BitStream copy(proto);
        copy.rewind();
        copy.beginReadRecord(nullptr);
        for (int f = 0; f < kFields; ++f) copy.readInt(32);
        copy.stopRecording();
        reader = copy.takeRecord();
    }
    ~Baselines() {
        deleteFieldRecord(writer);
        deleteFieldRecord(reader);
    }
};

BitStream buildStateMessage(const FieldRecord* baseline, int objects) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, 3);
    m.writeInt(32, objects);
    for (int o = 0; o < objects; ++o) writeObject(m, objectValues(o), baseline);
    return m;
}

// Takes the message by value because scrambling changes the bytes, while the caller goes on to
// compare and resend the plain form. Scrambling comes before fragmenting, so the receiver joins
// the pieces first and unscrambles the whole. Loop-back messages are sent whole whatever their
// size.
void sendMessage(NetworkSystem& net, BitStream message, NetworkSocket& from, const SocketAddress& to) {
    if (net.needsScramble(3, to)) message.scramble(kConnection);
    if (message.size() > kFragmentPayloadBytes && !net.localOnly && !to.isLoopbackMarker())
        EXPECT_TRUE(net.sendFragmented(from, to, message));
    else
        EXPECT_TRUE(net.sendPacket(message, from, to));
}

// Receives until a whole message is held or the wait runs out.
bool receiveMessage(NetworkSystem& net, NetworkSocket& socket, FragmentAssembler& assembler, BitStream& out,
                    SocketAddress& from, int waitMs = 2000) {
    // Polls in steps of 5 ms, matching the usleep below. The queue is checked before the wait is
    // counted, so waitMs = 0 still makes one pass.
    for (int waited = 0; waited <= waitMs; waited += 5) {
        while (socket.hasData()) {
            BitStream packet;
            net.receivePacket(from, packet, socket);
            if (packet.empty()) continue;
            packet.setBitPacked(true);
            packet.rewind();
            uint32_t type = packet.readUInt(8);
            if (type == uint32_t(kMessageTypeFragment)) {
                // The type byte has already been consumed, and the assembler expects the piece
                // from just behind it. While pieces are missing, the loop goes on with the next
                // packet.
                assembler.receivePiece(packet);
                if (!assembler.isComplete()) continue;
                // The message is copied out before reset() clears the assembler for the next one.
                out = assembler.stream();
                assembler.reset();
            } else {
                out = packet;
            }
            // Back to the start, so the reader finds the type byte again, for whole and
            // reassembled messages alike.
            out.rewind();
            return true;
        }
        usleep(5000);
    }
    return false;
}

std::vector<std::vector<int32_t>> readStateMessage(NetworkSystem& net, BitStream& m, const SocketAddress& from,
                                                   const FieldRecord* baseline) {
    EXPECT_EQ(m.readUInt(8), 3u);
    // The type byte is read first because it travels in the clear; scrambling covers what follows.
    // Calling scramble() again with the same key undoes it, and it has to happen before the count
    // is read.
    if (net.needsScramble(3, from)) m.scramble(kConnection);
    int32_t count = m.readInt(32);
    std::vector<std::vector<int32_t>> objects;
    // The bound of 1000 keeps a garbled count from turning a failed test into an endless one.
    for (int32_t o = 0; o < count && o < 1000; ++o) objects.push_back(readObject(m, baseline));
    EXPECT_FALSE(m.hasFailed());
    return objects;
}
}  // namespace

TEST(NetworkSystem, StateMessageOverUdpScrambledAndFragmented) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    net.localOnly = false;
    net.init();
    NetworkSocket server, client;
    ASSERT_TRUE(makeSocketAddress("127.0.0.1", 0, server.address));
    ASSERT_TRUE(makeSocketAddress("127.0.0.1", 0, client.address));
    ASSERT_TRUE(server.open(false));
    ASSERT_TRUE(client.open(false));
    net.flushSocket(client);

    // Declared after `sys`, so it is destroyed before it, while the record pool that its records
    // go back to still exists.
    Baselines base;
    // Objects are added until the message reaches 4000 bytes, so the test does not depend on how
    // tightly the records pack.
    int objects = 1;
    while (buildStateMessage(base.writer, objects).size() < 4000) ++objects;
    BitStream message = buildStateMessage(base.writer, objects);
    ASSERT_GE(message.size(), 4000);

    sendMessage(net, message, server, client.address);
    FragmentAssembler assembler;
    BitStream got;
    SocketAddress from;
    ASSERT_TRUE(receiveMessage(net, client, assembler, got, from));
    EXPECT_EQ(from, server.address);
    EXPECT_NE(got.bytes(), message.bytes()) << "the wire form is scrambled";
    std::vector<std::vector<int32_t>> objectsRead = readStateMessage(net, got, from, base.reader);
    ASSERT_EQ(int(objectsRead.size()), objects);
    for (int o = 0; o < objects; ++o) EXPECT_EQ(objectsRead[size_t(o)], objectValues(o)) << o;

    // With every message lost, nothing arrives.
    net.setVar(NetVarSimulatePacketLoss, "1");
    sendMessage(net, message, server, client.address);
    // The send above still reports success, so the loss shows only here. The wait is cut to 200 ms
    // because it is expected to run out in full.
    EXPECT_FALSE(receiveMessage(net, client, assembler, got, from, 200));
    net.setVar(NetVarSimulatePacketLoss, "0");

    net.closeSocket(server);
    net.closeSocket(client);

    // The same message through the loop-back arrives whole and unscrambled.
    net.localOnly = true;
    NetworkSocket loopServer = localSocket(kPortServer);
    NetworkSocket loopClient = localSocket(kPortClient);
    sendMessage(net, message, loopServer, loopClient.address);
    FragmentAssembler unused;
    // No waiting is needed: the loop-back has the message queued by the time the send returns.
    ASSERT_TRUE(receiveMessage(net, loopClient, unused, got, from, 0));
    EXPECT_EQ(from.family, kAddressFamilyLoopback);
    EXPECT_EQ(got.bytes(), message.bytes());
    objectsRead = readStateMessage(net, got, from, base.reader);
    ASSERT_EQ(int(objectsRead.size()), objects);
    EXPECT_EQ(objectsRead.back(), objectValues(objects - 1));
}

TEST(NetworkSystem, VariablesAreUserVariablesChangedFromTheConsole) {
    NetSystems sys;
    NetworkSystem& net = *gNetworkSystem;
    // Walks the whole enumeration, so a variable added without being registered, or with a
    // different default, fails here by name.
    for (int32_t i = 0; i < NetVarCount; ++i) {
        UserVar* var = gUserVarSystem->findVar(NetworkSystem::varName(NetworkVar(i)));
        ASSERT_NE(var, nullptr) << NetworkSystem::varName(NetworkVar(i));
        EXPECT_EQ(var->value, NetworkSystem::varDefault(NetworkVar(i)));
    }
    NetworkSocket server = localSocket(kPortServer);
    NetworkSocket client = localSocket(kPortClient);
    // The console command has to act on the very next packet, without restarting the network
    // system.
    gCommandSystem->executeLine("setUserVar n_simulatePacketLoss 1", false);
    net.sendPacket(makeMessage(1, 1), client, addressOf(kPortServer));
    EXPECT_FALSE(server.hasData());
    gCommandSystem->executeLine("setUserVar n_simulatePacketLoss 0", false);
    gCommandSystem->executeLine("setUserVar PortServer 27015", false);
    EXPECT_EQ(net.portOf(NetVarPortServer), 27015);
    net.setVar(NetVarPrintPacketLoss, "1");
    EXPECT_EQ(gUserVarSystem->textByName("n_printPacketLoss"), "1") << "code changes go through the variable";
}
