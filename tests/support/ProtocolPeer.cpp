/*
 * Lets a test act as a hand-driven client of the game server, and finds it a UDP port to do so.
 * The typed send methods build a bit-packed message that starts with an 8-bit type and pass it to
 * send, which scrambles and splits it where needed; sendRaw goes around both steps. receive drains
 * the socket into replies, which repliesOf and takeClientId then search. Both directions share
 * clientId: it stays 0 until takeClientId or the test sets it, and scrambling uses the value held
 * at that moment. Without gNetworkSystem nothing is sent or received.
 */
#include "support/ProtocolPeer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include "engine/core/PlatformSystem.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/GameData.h"
#include "netplay/PlayerCovenantRecord.h"
#include "support/HeroRecords.h"

namespace {
// True when a UDP socket can take `port` on every address (which also covers
// 127.0.0.1); port 0 asks the kernel for one, written back.
bool bindsUdp(int32_t& port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    sa.sin_port = htons(uint16_t(port));
    socklen_t length = sizeof sa;
    // The bind is the test itself; the address read back then holds the port the kernel chose when
    // 0 was asked for. On failure the caller's port stays as it was.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) == 0;
    if (bound) port = ntohs(sa.sin_port);
    ::close(fd);
    return bound;
}

// The low end of the ports the kernel hands out by itself (to every socket
// bound to port 0 or sending unbound, in any process).
int32_t kernelPortsFrom() {
    // This value stands when the file cannot be opened or does not start with a number.
    int32_t low = 32768;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d", &low) != 1) low = 32768;
        std::fclose(f);
    }
    return low;
}
}  // namespace

// A port is free only when asked; the program given it binds it later, up
// to seconds on a loaded machine. Ports from the kernel's own range could be
// handed by then to any socket of the tests running beside this one, so the
// ports come from below that range, at random, never twice in one process,
// and away from the game's default ports, which tests may bind as they are.
int32_t freeUdpPort() {
    static std::mutex lock;
    static std::set<int32_t> given;
    // Process id and clock both go into the seed, so that test programs started side by side do
    // not walk through the same ports.
    static std::mt19937 random(uint32_t(getpid()) * 2654435761u ^
                               uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::lock_guard<std::mutex> hold(lock);
    static const int32_t high = std::min(kernelPortsFrom(), 65536);
    constexpr int32_t low = 20000;
    // With a kernel range starting at 32768 there are 12768 candidates, 20000 to 32767. When it
    // starts at 21000 or lower the loop is skipped and the fallback below serves.
    for (int attempt = 0; high - low > 1000 && attempt < 200; ++attempt) {
        int32_t port = low + int32_t(random() % uint32_t(high - low));
        if (port >= kPortClient - 10 && port <= kPortMasterServer + 10) continue;
        // A port given before is refused even if it can be bound, since its user may not have
        // bound it yet.
        if (given.count(port) || !bindsUdp(port)) continue;
        given.insert(port);
        return port;
    }
    // The fallback takes the kernel's own choice and asks again when that repeats a port already
    // given. A result of 0 means no port was found.
    for (int attempt = 0; attempt < 20; ++attempt) {
        int32_t port = 0;
        if (bindsUdp(port) && given.insert(port).second) return port;
    }
    return 0;
}

ProtocolPeer::ProtocolPeer(int32_t port) {
    if (port == 0) port = freeUdpPort();
    socket.address = SocketAddress();
    socket.address.family = kAddressFamilyIPv4;
    socket.address.setParts(127, 0, 0, 1);
    socket.address.setHostPort(port);
    socket.open(false);
    aimAt(gNetworkSystem ? gNetworkSystem->portOf(NetVarPortServer) : kPortServer);
}

ProtocolPeer::~ProtocolPeer() {
    if (!gNetworkSystem) return;
    // Packets held for this socket are dropped even when it is not open, because the socket object
    // goes away with the peer.
    gNetworkSystem->forgetHeldPackets(socket);
    if (socket.isOpen) gNetworkSystem->closeSocket(socket);
}

void ProtocolPeer::aimAt(int32_t serverPort) { makeSocketAddress("127.0.0.1", serverPort, server); }

// Works on its own copy, since rewinding and scrambling change the stream.
void ProtocolPeer::send(BitStream message) {
    if (!gNetworkSystem || message.empty()) return;
    message.rewind();
    message.setBitPacked(true);
    // Reading the type leaves the cursor just after it, the same place receive has it when it
    // calls scramble.
    const int32_t type = int32_t(message.readUInt(8));
    if (gNetworkSystem->needsScramble(type, server)) message.scramble(clientId);
    // A message of exactly kFragmentPayloadBytes still goes as one packet. Scrambling has been
    // done by now, so it covers the message as a whole and not each piece.
    if (!gNetworkSystem->localOnly && message.size() > kFragmentPayloadBytes)
        gNetworkSystem->sendFragmented(socket, server, message);
    else
        gNetworkSystem->sendPacket(message, socket, server);
}

void ProtocolPeer::sendRaw(const BitStream& message) {
    if (gNetworkSystem) gNetworkSystem->sendPacket(message, socket, server);
}

void ProtocolPeer::sendJoin(const std::string& name, const std::string& password, int32_t protocol, int32_t dataRate) {
    const bool expansion = gPlatformSystem && gPlatformSystem->expansionPresent;
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::Join);
    // A protocol of -1 picks the number by whether the expansion is present; any other value goes
    // out unchanged, so a test can claim whatever protocol it likes.
    writeJoin(m, JoinRequest{protocol == -1 ? protocolNumber(expansion) : protocol, name, dataRate, false, password});
    send(m);
}

void ProtocolPeer::sendShort(int32_t type, uint32_t id) {
    BitStream m;
    writeShortMessage(m, type, id);
    send(m);
}

void ProtocolPeer::sendConnect(const std::string& name, const std::string& className) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::Connect);
    writeNewCovenantJoin(m, std::string());
    JoinRecord hero;
    hero.name = name;
    // A negative lookup result becomes class 0, as does a missing gGameData.
    hero.classIndex = gGameData ? std::max(0, gGameData->findCharacterClassIndex(className)) : 0;
    writeJoinRecord(m, hero);
    send(m);
}

void ProtocolPeer::sendClientData(int32_t acknowledged, int32_t sequence, const std::vector<TextCommand>& commands,
                                  const ClientUpdate& update) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::ClientData);
    writeSequenceHead(m, SequenceHead{acknowledged, sequence});
    // Every field sent, so that whatever the server holds as its baseline
    // the record reads the same.
    m.beginRecordWithStamps(nullptr, false);
    writeClientUpdate(m, update);
    // The record ends here; the text commands are written after it, outside the recording.
    m.stopRecording();
    m.record()->write(true);
    writeTextCommandBlock(m, commands);
    send(m);
}

int32_t ProtocolPeer::receive() {
    int32_t count = 0;
    while (gNetworkSystem && socket.hasData()) {
        Reply r;
        gNetworkSystem->receivePacket(r.from, r.message, socket);
        if (r.message.empty()) continue;
        // Packets and replies differ in number: a message that comes in three pieces adds 3 here
        // but 4 to the returned count, as the joined message is a reply too.
        ++packetsReceived;
        bytesReceived += r.message.size();
        r.message.rewind();
        r.message.setBitPacked(true);
        r.type = int32_t(r.message.readUInt(8));
        if (gNetworkSystem->needsScramble(r.type, r.from)) r.message.scramble(clientId);
        if (r.type == NetMessage::Fragment) {
            // A copy is parsed so that the recorded piece keeps its cursor after the type. The id
            // takes bytes 1 and 2 and the offset bytes 3 to 5; the cursor then goes back to byte
            // 1, so the assembler gets the piece with that header unread.
            BitStream piece = r.message;
            piece.setCursor(1, 0);
            r.fragmentId = piece.readInt(16);
            r.fragmentOffset = piece.readInt(24);
            piece.setCursor(1, 0);
            assembler_.receivePiece(piece);
            replies.push_back(std::move(r));
            ++count;
            if (assembler_.isComplete()) {
                Reply whole;
                // The stream must be taken before the reset below, which readies the assembler for
                // the next message.
                whole.message = assembler_.stream();
                // The piece was moved into replies above, so its sender is read from there.
                whole.from = replies.back().from;
                assembler_.reset();
                whole.message.rewind();
                whole.message.setBitPacked(true);
                whole.type = int32_t(whole.message.readUInt(8));
                // The joined message has a type of its own, so the scramble rule is asked again
                // for it.
                if (gNetworkSystem->needsScramble(whole.type, whole.from)) whole.message.scramble(clientId);
                replies.push_back(std::move(whole));
                ++count;
            }
            continue;
        }
        replies.push_back(std::move(r));
        ++count;
    }
    return count;
}

// The pointers lead into replies: a later receive may move its elements, so ask again after each
// one.
std::vector<const ProtocolPeer::Reply*> ProtocolPeer::repliesOf(int32_t type) const {
    std::vector<const Reply*> out;
    for (const Reply& r : replies)
        if (r.type == type) out.push_back(&r);
    return out;
}

// The first Ok response in order of arrival wins. Call this before receiving scrambled messages
// meant for the new identifier, because receive unscrambles on arrival and does not go back over
// older replies.
bool ProtocolPeer::takeClientId() {
    for (const Reply& r : replies) {
        if (r.type != NetMessage::JoinResponse) continue;
        BitStream m = r.message;
        m.setCursor(1, 0);
        if (m.readInt(32) != JoinResult::Ok) continue;
        clientId = m.readUInt(32);
        return !m.hasFailed();
    }
    return false;
}
