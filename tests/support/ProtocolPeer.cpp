#include "support/ProtocolPeer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "engine/core/PlatformSystem.h"
#include "engine/net/FieldRecord.h"
#include "gamedata/GameData.h"
#include "netplay/PlayerCovenantRecord.h"
#include "support/HeroRecords.h"

int32_t freeUdpPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return 0;
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof sa;
    int32_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) == 0)
        port = ntohs(sa.sin_port);
    ::close(fd);
    return port;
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
    gNetworkSystem->forgetHeldPackets(socket);
    if (socket.isOpen) gNetworkSystem->closeSocket(socket);
}

void ProtocolPeer::aimAt(int32_t serverPort) { makeSocketAddress("127.0.0.1", serverPort, server); }

void ProtocolPeer::send(BitStream message) {
    if (!gNetworkSystem || message.empty()) return;
    message.rewind();
    message.setBitPacked(true);
    const int32_t type = int32_t(message.readUInt(8));
    if (gNetworkSystem->needsScramble(type, server)) message.scramble(clientId);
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
    hero.classIndex = gGameData ? std::max(0, gGameData->findCharacterClassIndex(className)) : 0;
    writeJoinRecord(m, hero);
    send(m);
}

void ProtocolPeer::sendClientData(int32_t acknowledged, int32_t sequence, const std::vector<TextCommand>& commands) {
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::ClientData);
    writeSequenceHead(m, SequenceHead{acknowledged, sequence});
    // A hero with no place yet: every field sent, so that whatever the
    // server holds as its baseline the record reads the same.
    m.beginRecordWithStamps(nullptr, false);
    writeClientUpdate(m, ClientUpdate{});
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
        ++packetsReceived;
        bytesReceived += r.message.size();
        r.message.rewind();
        r.message.setBitPacked(true);
        r.type = int32_t(r.message.readUInt(8));
        if (gNetworkSystem->needsScramble(r.type, r.from)) r.message.scramble(clientId);
        if (r.type == NetMessage::Fragment) {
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
                whole.message = assembler_.stream();
                whole.from = replies.back().from;
                assembler_.reset();
                whole.message.rewind();
                whole.message.setBitPacked(true);
                whole.type = int32_t(whole.message.readUInt(8));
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

std::vector<const ProtocolPeer::Reply*> ProtocolPeer::repliesOf(int32_t type) const {
    std::vector<const Reply*> out;
    for (const Reply& r : replies)
        if (r.type == type) out.push_back(&r);
    return out;
}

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
