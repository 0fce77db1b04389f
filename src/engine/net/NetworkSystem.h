#pragma once
// The datagram layer under the game and master-server protocols: UDP sockets,
// whole messages as BitStreams, and an in-process loop-back queue through
// which the client and server halves of one program exchange the very same
// messages in single-player play. Also the scramble rule, simulated loss and
// duplication, traffic and loss reports, and the traffic meter.
//
// The platform part (starting and stopping the socket layer, closing a
// socket) is a subclass. Main thread only; nothing here takes a lock.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/net/BitStream.h"
#include "engine/net/SocketAddress.h"

// Well-known ports. The message-length lines and the traffic meter recognise
// these numbers only, whatever the port variables hold.
constexpr int32_t kPortServer = 26504;
constexpr int32_t kPortClient = 26503;
constexpr int32_t kPortMasterServerClient = 26505;
constexpr int32_t kPortMasterServer = 26507;

// Requested socket buffer sizes and the largest datagram received.
constexpr int32_t kSocketBufferBytes = 100000;
constexpr int32_t kMaxDatagramBytes = 65535;

// One UDP endpoint: the socket handle, the address to bind (after opening,
// the socket's own address) and whether an operating-system socket is open.
struct NetworkSocket {
    int32_t handle = -1;
    SocketAddress address;
    bool isOpen = false;

    // Opens and binds a UDP socket with 100000-byte buffers (broadcasting
    // allowed when asked). True at once while the network is local-only or
    // when already open. A socket that must hear LAN broadcasts is bound to
    // the any-address: on Linux a socket bound to a unicast address does not
    // receive them.
    bool open(bool broadcast);
    // A loop-back message waits for this socket's port, or the open socket is
    // readable now.
    bool hasData() const;
    // Family 2 and the port, with 127.0.0.1 while local-only, else
    // 255.255.255.255 for broadcast, else 0.0.0.0 for any, else this machine's
    // own address. False when that address cannot be found.
    static bool setAddress(SocketAddress& out, int32_t port, bool broadcast, bool any);
};

// The network system's user variables. Loss and reordering are chances
// (0 to 1) drawn from the system's own generator, seeded by n_simulateSeed,
// so that a bad network in a test never changes what the game draws.
enum NetworkVar : int32_t {
    NetVarSimulatePacketLoss = 0,
    NetVarSimulateDuplicateMessages,
    NetVarPrintMessageLengths,
    NetVarPrintMessageNames,
    NetVarPrintPacketLoss,
    NetVarPortServer,
    NetVarPortClient,
    NetVarPortMSClient,
    NetVarSimulatePacketReorder,
    NetVarSimulateSeed,
    NetVarCount
};

class NetworkSystem {
public:
    NetworkSystem();
    virtual ~NetworkSystem();
    NetworkSystem(const NetworkSystem&) = delete;
    NetworkSystem& operator=(const NetworkSystem&) = delete;

    // Platform part.
    virtual bool startup() = 0;
    virtual void cleanup() = 0;
    // Shuts the socket down for sending and closes it.
    virtual void closeSocket(NetworkSocket& socket) = 0;

    // Creates the eight user variables (names and defaults: varName/varDefault).
    void registerVars();
    // Starts the platform's network layer once, on the first call while not
    // local-only; local-only play needs no platform start.
    void init();
    // At shutdown, before deletion: started falls and a started platform
    // layer is cleaned up.
    void shutdown();

    // "a.b.c.d\n" of the host's first IPv4 address, or "" when it does not resolve.
    std::string localAddressText(const std::string& hostName);
    // This machine's address in the same form; a host name that resolves to a
    // loop-back address gives the first address of an interface that is up.
    std::string localAddress();

    // Sends one whole message (or queues it on the loop-back); see the .cpp.
    bool sendPacket(const BitStream& message, NetworkSocket& socket, const SocketAddress& address);
    // Cuts a message into pieces of at most 1300 bytes, each sent whole.
    bool sendFragmented(NetworkSocket& socket, const SocketAddress& address, const BitStream& message);
    // The next message for the socket (loop-back first), appended to `message`;
    // nothing when none waits. fromOut is the sender (family 1 for loop-back).
    void receivePacket(SocketAddress& fromOut, BitStream& message, NetworkSocket& socket);
    void flushSocket(NetworkSocket& socket);
    // Drops the packets held back for reordering from this socket; before
    // it closes, so that none goes out later through a reused handle.
    void forgetHeldPackets(const NetworkSocket& socket);

    int32_t queueLoopback(const BitStream& message, const NetworkSocket& socket, const SocketAddress& address);
    bool hasLoopback(const NetworkSocket& socket) const;
    void takeLoopback(const NetworkSocket& socket, BitStream& message, SocketAddress& fromOut);
    size_t loopbackCount() const { return loopbackQueue_.size(); }

    // Whether a message of this type to or from this address is scrambled.
    bool needsScramble(int32_t type, const SocketAddress& address) const;
    bool shouldDropPacket();
    // A draw of the simulation's own generator, uniform in [0, 1); the
    // generator starts again whenever n_simulateSeed changes.
    float simulationDraw();

    // With n_printPacketLoss: one line for an out-of-order number, one line
    // for each run of lost numbers.
    void reportSequenceGap(const SocketAddress& address, int32_t received, int32_t lastReceived);
    // A message-name line of the hosts, shown as n_printMessageNames asks.
    void logMessage(const std::string& text, const SocketAddress& address);
    // Meters bytes sent to the server and client ports; the rates are
    // refreshed at most once a second.
    void countTraffic(int32_t bytes, int32_t port);
    void countTraffic(int32_t bytes, int32_t port, double nowSeconds);

    // The variables' current values: their user variables once registered
    // (and while the user variables exist), else the values kept here.
    float varFloat(NetworkVar which) const;
    int32_t varInt(NetworkVar which) const;
    void setVar(NetworkVar which, const std::string& text);
    static const char* varName(NetworkVar which);
    static const char* varDefault(NetworkVar which);
    // The port of a port variable when it is a usable port (1000..65535),
    // else the default port.
    int32_t portOf(NetworkVar which) const;

    bool started = false;
    // The platform start-up was attempted; cleanup is owed at shutdown.
    bool platformStarted = false;
    // Only in-process traffic: no operating-system socket is opened or read.
    bool localOnly = true;
    // Highest socket handle opened so far plus one.
    int32_t socketLimit = 0;
    // Id of the next fragmented message, and an id a resend forces once.
    int32_t nextFragmentId = 0;
    int32_t forcedFragmentId = -1;
    // Bytes per second sent to the server and client ports over the last
    // sample period (shown by the statistics display).
    float serverRate = 0.0f;
    float clientRate = 0.0f;

private:
    struct LoopbackEntry {
        BitStream message;
        int32_t destinationPort = 0;
        SocketAddress sender;
    };

    // Seconds of the running clock for the traffic meter.
    double clockSeconds();
    int32_t sendDatagram(const BitStream& message, const NetworkSocket& socket, const SocketAddress& address);

    // A packet chosen for reordering waits here until the next packet to
    // the same address has gone.
    struct HeldPacket {
        BitStream message;
        NetworkSocket socket;
        SocketAddress address;
    };
    bool sendNow(const BitStream& message, NetworkSocket& socket, const SocketAddress& address);
    HeldPacket* findHeld(const SocketAddress& address);

    std::deque<LoopbackEntry*> loopbackQueue_;
    std::vector<HeldPacket*> held_;
    uint32_t simulationState_ = 0;
    int32_t simulationSeed_ = 0;
    bool simulationSeeded_ = false;
    UserVarRef vars_[NetVarCount];
    std::string varText_[NetVarCount];
    int32_t varInt_[NetVarCount] = {};
    float varFloat_[NetVarCount] = {};
    double lastSample_ = 0.0;
    int32_t serverBytes_ = 0;
    int32_t clientBytes_ = 0;
    bool clockStarted_ = false;
    uint32_t clockReading_ = 0;
    double clockTotal_ = 0.0;
    std::vector<uint8_t> receiveBuffer_;
};

extern NetworkSystem* gNetworkSystem;

// The system's fragmented send, for the hosts.
bool sendFragmented(NetworkSocket& socket, const SocketAddress& address, const BitStream& message);
