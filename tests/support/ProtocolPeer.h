#pragma once
// A scripted peer of the game protocol for tests and benchmarks: it sends any
// message, well-formed or not, over UDP on 127.0.0.1 or through the loop-back
// queue, and records what comes back, unscrambled with the identifier it was
// given.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/BitStream.h"
#include "engine/net/FragmentAssembler.h"
#include "engine/net/NetworkSystem.h"
#include "netplay/NetProtocol.h"

// A UDP port that nothing uses at the moment of asking, outside the
// kernel's own range and never handed out twice by one process.
int32_t freeUdpPort();

class ProtocolPeer {
public:
    struct Reply {
        int32_t type = -1;
        BitStream message;  // whole, cursor after the type, unscrambled
        SocketAddress from;
        int32_t fragmentId = -1;  // for type 16: the piece's message id
        int32_t fragmentOffset = -1;
    };

    // port: this peer's own port (a free one when 0). The network system's
    // local-only flag decides between UDP and the loop-back queue.
    explicit ProtocolPeer(int32_t port = 0);
    ~ProtocolPeer();
    ProtocolPeer(const ProtocolPeer&) = delete;
    ProtocolPeer& operator=(const ProtocolPeer&) = delete;

    // Where messages go: 127.0.0.1 at the port.
    void aimAt(int32_t serverPort);
    // Sends as a client host would: scrambled by the rule with clientId,
    // fragmented when long and not local.
    void send(BitStream message);
    // Sends the bytes as they are, one packet.
    void sendRaw(const BitStream& message);

    void sendJoin(const std::string& name, const std::string& password = "", int32_t protocol = -1,
                  int32_t dataRate = 6000);
    void sendShort(int32_t type, uint32_t id);
    void sendShort(int32_t type) { sendShort(type, clientId); }
    void sendConnect(const std::string& name, const std::string& className);
    // The hero's record as given (by default one with no place yet), then
    // the text commands.
    void sendClientData(int32_t acknowledged, int32_t sequence, const std::vector<TextCommand>& commands,
                        const ClientUpdate& update = ClientUpdate{});

    // Everything waiting, appended to `replies`; returns how many came.
    // Fragments are recorded as pieces and also assembled: the whole
    // message follows its last piece.
    int32_t receive();
    // The replies of a type, in order of arrival.
    std::vector<const Reply*> repliesOf(int32_t type) const;
    // Reads a JoinResponse Ok's identifier into clientId; false when none.
    bool takeClientId();

    NetworkSocket socket;
    SocketAddress server;
    uint32_t clientId = 0;
    std::vector<Reply> replies;
    // Every packet taken from the socket: how many, and their bytes
    // without the UDP and IP headers.
    int64_t packetsReceived = 0;
    int64_t bytesReceived = 0;

private:
    FragmentAssembler assembler_;
};
