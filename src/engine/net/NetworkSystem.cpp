/*
 * Carries the engine's messages over UDP or, in local-only mode and for loopback addresses,
 * through a queue in memory. sendPacket first applies the simulated loss and reordering, then
 * sendNow picks the queue or the socket, adds a simulated duplicate, logs and counts the bytes. On
 * the other side hasData and receivePacket both look at the queue before the socket, so callers
 * need not know which way a message came. NetworkSocket reaches the shared state through
 * gNetworkSystem. The simulation and print switches are variables held here and, once registered,
 * read from the user variable system.
 */
#include "engine/net/NetworkSystem.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/core/TimerSystem.h"

// May be null: NetworkSocket::open then succeeds without opening anything, and hasData reports
// nothing.
NetworkSystem* gNetworkSystem = nullptr;

namespace {
// Message types that are never scrambled: they travel before a connection
// identifier exists, or are pieces of an already scrambled message, or come
// from the master server.
constexpr int32_t kUnscrambledTypes[] = {
    0 /* FindServer */, 2 /* FindServerResponse */, 4 /* Join */,        5 /* JoinResponse */,
    16 /* Fragment */,  17 /* AssistedJoin */,      18 /* JoinInvite */, 19 /* NotLoggedIntoMasterServer */};

struct VarSpec {
    const char* name;
    const char* defaultText;
};
// Indexed by NetworkVar, so the order of the rows must follow that enum.
constexpr VarSpec kVars[NetVarCount] = {
    {"n_simulatePacketLoss", "0.0"},
    {"n_simulateDuplicateMessages", "0"},
    {"n_printMessageLengths", "0"},
    {"n_printMessageNames", "0"},
    {"n_printPacketLoss", "0"},
    {"PortServer", "26504"},
    {"PortClient", "26503"},
    {"PortMSClient", "26505"},
    {"n_simulatePacketReorder", "0.0"},
    {"n_simulateSeed", "0"},
};

// At most this many datagrams are drained by one flush, so that a flood
// cannot hold the frame.
constexpr int32_t kMaxFlushedPackets = 10000;

// Port and address are held in network byte order on both sides, so neither this function nor
// fromSockaddr swaps bytes.
sockaddr_in toSockaddr(const SocketAddress& address) {
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = AF_INET;
    sa.sin_port = address.port;
    sa.sin_addr.s_addr = address.address;
    return sa;
}

SocketAddress fromSockaddr(const sockaddr_in& sa) {
    SocketAddress a;
    a.family = kAddressFamilyIPv4;
    a.port = sa.sin_port;
    a.address = sa.sin_addr.s_addr;
    return a;
}

// The line break at the end is part of the text that localAddressText and localAddress return.
std::string dottedLine(uint32_t networkOrderAddress) {
    SocketAddress a;
    a.address = networkOrderAddress;
    return socketAddressToText(a) + "\n";
}

bool isLoopbackAddress(uint32_t networkOrderAddress) { return (ntohl(networkOrderAddress) >> 24) == 127; }
}  // namespace

// ---------------------------------------------------------------------------
// Sockets

bool NetworkSocket::open(bool broadcast) {
    NetworkSystem* net = gNetworkSystem;
    // Without a system, in local-only mode or when already open, this reports success and creates
    // no socket. In the first two cases isOpen can therefore still be false afterwards.
    if (!net || net->localOnly || isOpen) return true;
    if (address.family != kAddressFamilyIPv4) return false;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return false;
    // The handle and the flag are set before the first step that can fail, because fail() passes
    // this object to closeSocket.
    handle = fd;
    isOpen = true;
    auto fail = [this, net]() {
        net->closeSocket(*this);
        return false;
    };
    int on = 1;
    if (broadcast && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return fail();
    int size = kSocketBufferBytes;
    if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) return fail();
    if (setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) != 0) return fail();
    // Keeps one more than the highest descriptor opened so far; it only grows here.
    if (fd + 1 > net->socketLimit) net->socketLimit = fd + 1;

    SocketAddress bindAddress = address;
    if (broadcast && bindAddress.address != htonl(INADDR_ANY) && bindAddress.address != htonl(INADDR_BROADCAST) &&
        !isLoopbackAddress(bindAddress.address)) {
        // A socket bound to a unicast address hears no broadcasts here.
        bindAddress.address = htonl(INADDR_ANY);
    }
    // The broadcast address is a destination and not an address of this machine, so the socket is
    // bound to all interfaces instead.
    if (bindAddress.address == htonl(INADDR_BROADCAST)) bindAddress.address = htonl(INADDR_ANY);
    sockaddr_in sa = toSockaddr(bindAddress);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return fail();
    sockaddr_in own;
    socklen_t length = sizeof own;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) == 0) address = fromSockaddr(own);
    return true;
}

bool NetworkSocket::hasData() const {
    NetworkSystem* net = gNetworkSystem;
    if (!net) return false;
    if (net->hasLoopback(*this)) return true;
    if (!isOpen || net->localOnly || handle < 0) return false;
    // A timeout of zero makes poll return at once, so this can be asked every frame.
    pollfd p{handle, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Local-only mode wins over both flags, and broadcast wins over any. With neither flag the result
// depends on whether the machine's own address can be found and parsed.
bool NetworkSocket::setAddress(SocketAddress& out, int32_t port, bool broadcast, bool any) {
    out = SocketAddress();
    out.family = kAddressFamilyIPv4;
    out.setHostPort(port);
    if (gNetworkSystem && gNetworkSystem->localOnly) {
        out.setParts(127, 0, 0, 1);
        return true;
    }
    if (broadcast) {
        out.setParts(255, 255, 255, 255);
        return true;
    }
    if (any) return true;
    std::string own = gNetworkSystem ? gNetworkSystem->localAddress() : std::string();
    return makeSocketAddress(own, port, out);
}

// ---------------------------------------------------------------------------
// Life cycle

NetworkSystem::NetworkSystem() : receiveBuffer_(size_t(kMaxDatagramBytes)) {
    // Fills the local copies, so the variables have usable values before registerVars links them
    // to user variables.
    for (int32_t i = 0; i < NetVarCount; ++i) setVar(NetworkVar(i), kVars[i].defaultText);
}

NetworkSystem::~NetworkSystem() {
    // Both lists own their entries through raw pointers. Packets still held back are discarded
    // here, not sent.
    for (LoopbackEntry* e : loopbackQueue_) delete e;
    loopbackQueue_.clear();
    for (HeldPacket* h : held_) delete h;
    held_.clear();
}

void NetworkSystem::registerVars() {
    if (!gUserVarSystem) return;
    for (int32_t i = 0; i < NetVarCount; ++i)
        vars_[i] = gUserVarSystem->getVar(kVars[i].name, kVars[i].defaultText, true);
}

void NetworkSystem::init() {
    if (platformStarted) return;
    if (!localOnly) {
        printDeveloper("Initializing networking\n");
        // Set before startup() so that shutdown() runs cleanup() even after a failed start. Until
        // then a further init() returns at once and started is not set. Local-only mode sets
        // started alone, so shutdown() has nothing to clean up.
        platformStarted = true;
        if (!startup()) return;
    }
    started = true;
}

void NetworkSystem::shutdown() {
    started = false;
    if (platformStarted) {
        cleanup();
        platformStarted = false;
    }
}

// ---------------------------------------------------------------------------
// Variables

const char* NetworkSystem::varName(NetworkVar which) { return kVars[which].name; }
const char* NetworkSystem::varDefault(NetworkVar which) { return kVars[which].defaultText; }

void NetworkSystem::setVar(NetworkVar which, const std::string& text) {
    if (which < 0 || which >= NetVarCount) return;
    // The text goes to the user variable, if linked, and to the local copies; varFloat and varInt
    // read the copies only while no variable is linked.
    if (UserVar* var = vars_[which].get()) var->setText(text);
    varText_[which] = text;
    // The same conversions as a user variable's, free of the locale.
    varFloat_[which] = float(textToDouble(text));
    varInt_[which] = stringToInt(text);
}

float NetworkSystem::varFloat(NetworkVar which) const {
    if (which < 0 || which >= NetVarCount) return 0.0f;
    if (const UserVar* var = vars_[which].get()) return var->floatValue;
    return varFloat_[which];
}

int32_t NetworkSystem::varInt(NetworkVar which) const {
    if (which < 0 || which >= NetVarCount) return 0;
    if (const UserVar* var = vars_[which].get()) return var->intValue;
    return varInt_[which];
}

// A port below 1000 or above 65535 is replaced by the built-in one: a PortServer of 80 yields
// kPortServer. Any variable other than the server and client ports falls back to
// kPortMasterServerClient.
int32_t NetworkSystem::portOf(NetworkVar which) const {
    int32_t fallback = which == NetVarPortServer   ? kPortServer
                       : which == NetVarPortClient ? kPortClient
                                                   : kPortMasterServerClient;
    int32_t port = varInt(which);
    // Above 65535 a port would silently wrap into another one.
    return port >= 1000 && port <= 65535 ? port : fallback;
}

// ---------------------------------------------------------------------------
// Addresses

std::string NetworkSystem::localAddressText(const std::string& hostName) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // An empty text means that the name could not be resolved or has no IPv4 address.
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0 || !found) return std::string();
    std::string text;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            text = dottedLine(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
            break;
        }
    }
    freeaddrinfo(found);
    return text;
}

std::string NetworkSystem::localAddress() {
    char name[1024];
    // A name that is cut short may come back without its terminator, hence the spare byte and the
    // explicit zero.
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    name[sizeof name - 1] = 0;
    std::string text = localAddressText(name);
    std::array<int32_t, 4> parts{};
    if (!text.empty() && splitDottedAddress(text, parts) && parts[0] != 127) return text;
    // Hosts commonly map their own name to 127.0.1.1; the machine's address
    // for others is that of its first interface that is up.
    ifaddrs* list = nullptr;
    // From here on text may hold a 127 address or be empty; it is returned as it is when no better
    // interface turns up.
    if (getifaddrs(&list) != 0) return text;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface without an assigned address is listed with a null pointer, so that check
        // must come first.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        uint32_t a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        if (isLoopbackAddress(a)) continue;
        text = dottedLine(a);
        break;
    }
    freeifaddrs(list);
    return text;
}

// ---------------------------------------------------------------------------
// Messages

float NetworkSystem::simulationDraw() {
    const int32_t seed = varInt(NetVarSimulateSeed);
    // A new seed restarts the sequence, so the same seed and the same series of draws give the
    // same losses and swaps.
    if (!simulationSeeded_ || seed != simulationSeed_) {
        simulationSeeded_ = true;
        simulationSeed_ = seed;
        simulationState_ = uint32_t(seed);
    }
    simulationState_ = RandomSystem::stepValue(simulationState_);
    // Keeps 15 bits, which gives 0 up to 32767/32768 and never 1. A probability of 1.0 therefore
    // always hits, and 0.0 never does.
    return float((simulationState_ >> 16) & 0x7FFFu) / 32768.0f;
}

bool NetworkSystem::shouldDropPacket() {
    float loss = varFloat(NetVarSimulatePacketLoss);
    // Written as a negation so that a NaN also means no loss. No draw is used up while the loss is
    // off, which leaves the sequence to the reordering alone.
    if (!(loss > 0.0f)) return false;
    if (!(simulationDraw() < loss)) return false;
    if (varInt(NetVarPrintPacketLoss) != 0) printMessage("Packet dropped (sending/testing)\n");
    return true;
}

// Returns the number of bytes sent, or -1 for a closed socket, an address that is not IPv4 or a
// failed sendto.
int32_t NetworkSystem::sendDatagram(const BitStream& message, const NetworkSocket& socket,
                                    const SocketAddress& address) {
    if (!socket.isOpen || socket.handle < 0 || address.family != kAddressFamilyIPv4) return -1;
    sockaddr_in sa = toSockaddr(address);
    ssize_t sent = ::sendto(socket.handle, message.data(), size_t(message.size()), 0,
                            reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    return sent < 0 ? -1 : int32_t(sent);
}

NetworkSystem::HeldPacket* NetworkSystem::findHeld(const SocketAddress& address) {
    for (HeldPacket* h : held_)
        if (h->address == address) return h;
    return nullptr;
}

bool NetworkSystem::sendPacket(const BitStream& message, NetworkSocket& socket, const SocketAddress& address) {
    // A simulated loss reports success, since a sender over UDP would not learn of a real one
    // either.
    if (shouldDropPacket()) return true;
    if (message.empty()) return false;
    // At most one packet per destination is held back. The next packet to that address goes out
    // first and the held one right after it: A held, then B sent, arrives as B, A. Without a next
    // packet it stays held.
    HeldPacket* held = findHeld(address);
    float reorder = varFloat(NetVarSimulatePacketReorder);
    if (!held && reorder > 0.0f && simulationDraw() < reorder) {
        // The message, socket and address are stored in the entry, because the send happens in a
        // later call when the caller's objects may be gone.
        held_.push_back(new HeldPacket{message, socket, address});
        return true;
    }
    bool result = sendNow(message, socket, address);
    if (held) {
        // Taken off the list before it is sent and deleted, so the list never points to a freed
        // packet. Its own send result is ignored; the caller learns only about the message it
        // passed.
        held_.erase(std::find(held_.begin(), held_.end(), held));
        sendNow(held->message, held->socket, held->address);
        delete held;
    }
    return result;
}

// Sends at once, past the loss and reordering steps. The simulated duplicate is neither counted as
// traffic nor checked for failure.
bool NetworkSystem::sendNow(const BitStream& message, NetworkSocket& socket, const SocketAddress& address) {
    int32_t bytes;
    if (localOnly || address.isLoopbackMarker()) {
        bytes = queueLoopback(message, socket, address);
        if (varInt(NetVarSimulateDuplicateMessages) != 0) queueLoopback(message, socket, address);
    } else {
        bytes = sendDatagram(message, socket, address);
        if (bytes >= 0 && varInt(NetVarSimulateDuplicateMessages) != 0) sendDatagram(message, socket, address);
    }
    if (bytes < 0) {
        printMessage("Failed to send network message\n");
        return false;
    }
    int32_t port = address.hostPort();
    if (varInt(NetVarPrintMessageLengths) != 0) {
        std::string to = socketAddressToText(address);
        // The destination port decides the label; a message to any other port is sent without a
        // line in the log.
        switch (port) {
            case kPortServer:
                printMessage("c2s %d to %s\n", bytes, to.c_str());
                break;
            case kPortClient:
                printMessage("s2c %d to %s\n", bytes, to.c_str());
                break;
            case kPortMasterServerClient:
                printMessage("2msc %d to %s\n", bytes, to.c_str());
                break;
            case kPortMasterServer:
                printMessage("2ms %d to %s\n", bytes, to.c_str());
                break;
            default:
                break;
        }
    }
    countTraffic(bytes, port);
    return true;
}

// Bytes are appended to message, so the caller passes an empty one. When nothing was received it
// stays unchanged and fromOut is a default address.
void NetworkSystem::receivePacket(SocketAddress& fromOut, BitStream& message, NetworkSocket& socket) {
    fromOut = SocketAddress();
    // Same order as in hasData: a queued message is taken before the socket is read.
    if (hasLoopback(socket)) {
        takeLoopback(socket, message, fromOut);
        return;
    }
    if (localOnly || !socket.isOpen || socket.handle < 0) return;
    sockaddr_in sa;
    socklen_t length = sizeof sa;
    // Never waits: callers ask hasData first, and a frame must not block.
    ssize_t got = ::recvfrom(socket.handle, receiveBuffer_.data(), receiveBuffer_.size(), MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&sa), &length);
    if (got <= 0) return;
    message.appendBytes(receiveBuffer_.data(), size_t(got));
    if (length >= sizeof(sockaddr_in) && sa.sin_family == AF_INET) fromOut = fromSockaddr(sa);
}

// Throws away what is waiting, queued loopback messages for this port included. Each pass needs a
// fresh stream because receivePacket appends.
void NetworkSystem::flushSocket(NetworkSocket& socket) {
    for (int32_t i = 0; i < kMaxFlushedPackets && socket.hasData(); ++i) {
        SocketAddress from;
        BitStream dropped;
        receivePacket(from, dropped, socket);
    }
}

// Deletes, without sending, the held packets that carry this socket's handle and address. Their
// entries keep a socket of their own, so they would otherwise still be sent through its handle
// later.
void NetworkSystem::forgetHeldPackets(const NetworkSocket& socket) {
    for (auto it = held_.begin(); it != held_.end();) {
        if ((*it)->socket.handle == socket.handle && (*it)->socket.address == socket.address) {
            delete *it;
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
}

int32_t NetworkSystem::queueLoopback(const BitStream& message, const NetworkSocket& socket,
                                     const SocketAddress& address) {
    LoopbackEntry* e = new LoopbackEntry();
    e->message = message;
    // The reader must start at the first byte, wherever the sender's cursor stood.
    e->message.rewind();
    e->destinationPort = address.hostPort();
    e->sender = socket.address;
    loopbackQueue_.push_back(e);
    // A size is never negative, so sendNow does not see a loopback send as failed.
    return message.size();
}

// Only the port selects the receiver; the destination's IP address plays no part. Two sockets on
// the same port would share these messages.
bool NetworkSystem::hasLoopback(const NetworkSocket& socket) const {
    int32_t port = socket.address.hostPort();
    for (const LoopbackEntry* e : loopbackQueue_)
        if (e->destinationPort == port) return true;
    return false;
}

// Takes the oldest entry for this port and leaves those for other ports in place, so each port
// gets its messages in sending order.
void NetworkSystem::takeLoopback(const NetworkSocket& socket, BitStream& message, SocketAddress& fromOut) {
    int32_t port = socket.address.hostPort();
    for (auto it = loopbackQueue_.begin(); it != loopbackQueue_.end(); ++it) {
        LoopbackEntry* e = *it;
        if (e->destinationPort != port) continue;
        message.setBitPacked(e->message.isBitPacked());
        if (!e->message.empty()) e->message.copyBytes(message);
        fromOut = e->sender;
        // Overwrites the sender's family, so the receiver can tell this message from a datagram,
        // whose address fromSockaddr marks as IPv4.
        fromOut.family = kAddressFamilyLoopback;
        // Erasing ends the use of the iterator; e still holds the entry for the delete, and the
        // loop is left at once.
        loopbackQueue_.erase(it);
        delete e;
        return;
    }
}

// Messages that stay inside the process are not scrambled, whatever their type. Elsewhere every
// type does need it unless kUnscrambledTypes lists it.
bool NetworkSystem::needsScramble(int32_t type, const SocketAddress& address) const {
    if (localOnly || address.isLoopbackMarker()) return false;
    for (int32_t t : kUnscrambledTypes)
        if (type == t) return false;
    return true;
}

// ---------------------------------------------------------------------------
// Reports

void NetworkSystem::reportSequenceGap(const SocketAddress& address, int32_t received, int32_t lastReceived) {
    if (varInt(NetVarPrintPacketLoss) == 0) return;
    std::string from = socketAddressToText(address);
    // A lower number than the last one is a late packet and not a loss. With last 6 and received
    // 10 the lost ones are 7 to 9; with 7, or with 6 again, nothing is printed.
    if (received < lastReceived) {
        printMessage("Out of order packet - %d (%s)\n", received, from.c_str());
        return;
    }
    // The numbers come from the peer: a run of losses is one line, however long.
    int64_t first = int64_t(lastReceived) + 1;
    // 64 bits keep the plus and minus one from overflowing at the ends of the int32 range. Once
    // first is not above last, both lie between two int32 values, so the casts below lose nothing.
    int64_t last = int64_t(received) - 1;
    if (last < first) return;
    if (first == last)
        printMessage("Lost packet - %d (%s)\n", int32_t(first), from.c_str());
    else
        printMessage("Lost packets - %d to %d (%s)\n", int32_t(first), int32_t(last), from.c_str());
}

void NetworkSystem::logMessage(const std::string& text, const SocketAddress& address) {
    int32_t level = varInt(NetVarPrintMessageNames);
    if (level < 1) return;
    // Level 1 names only messages that cross the network; level 2 and above include loopback
    // traffic.
    if (level == 1 && (localOnly || address.isLoopbackMarker())) return;
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    printMessage("%s", text.c_str());
}

double NetworkSystem::clockSeconds() {
    // Without a timer the clock stands still at its last total.
    if (!gTimerSystem) return clockTotal_;
    uint32_t now = gTimerSystem->currentTimeMs();
    // Adds up the differences between readings, with the timer's wrap value given to elapsedMs.
    // The first reading only sets the starting point and adds nothing.
    if (clockStarted_) clockTotal_ += double(elapsedMs(clockReading_, now, gTimerSystem->wrapValue)) / 1000.0;
    clockStarted_ = true;
    clockReading_ = now;
    return clockTotal_;
}

void NetworkSystem::countTraffic(int32_t bytes, int32_t port) { countTraffic(bytes, port, clockSeconds()); }

void NetworkSystem::countTraffic(int32_t bytes, int32_t port, double nowSeconds) {
    double elapsed = nowSeconds - lastSample_;
    // Rates change only when a message is counted at least a second after the last sample. 3000
    // bytes gathered over 1.5 seconds give 2000 bytes per second.
    if (elapsed >= 1.0) {
        serverRate = float(double(serverBytes_) / elapsed);
        clientRate = float(double(clientBytes_) / elapsed);
        lastSample_ = nowSeconds;
        serverBytes_ = 0;
        clientBytes_ = 0;
    }
    // Added after the reset, so the message that closes one period counts towards the next.
    if (port == kPortServer) serverBytes_ += bytes;
    if (port == kPortClient) clientBytes_ += bytes;
}

// Free-function form for callers without a NetworkSystem at hand; false when none exists.
bool sendFragmented(NetworkSocket& socket, const SocketAddress& address, const BitStream& message) {
    return gNetworkSystem && gNetworkSystem->sendFragmented(socket, address, message);
}
