/*
 * Runs a master server on one socket: hosts and players log in, hosts report their status, and
 * players ask for the list or for help in joining a host. After open, the owner calls poll
 * regularly; it passes each packet to handle and then ages the listings. A login sets up a channel
 * from the keys it brings, and later messages carry the login's id in the clear with a body that
 * must open with that channel. The options can add fixed rows to the list or make the server
 * refuse, forget or ignore its callers.
 */
#include "MasterServer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "netplay/NetProtocol.h"

namespace {
// Compares byte by byte, and an empty part is found in any text.
bool containsNoCase(const std::string& text, const std::string& part) {
    auto lower = [](std::string s) {
        // The cast matters: tolower is undefined for negative values, which a plain char above 127
        // may be.
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

// Splits at the first colon. atoi gives 0 for text that is no number, so the range check refuses
// that as well as a missing port.
bool parseAddress(const std::string& text, SocketAddress& out) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const int32_t port = std::atoi(text.c_str() + colon + 1);
    return port > 0 && port < 65536 && makeSocketAddress(text.substr(0, colon), port, out);
}
}  // namespace

// Words are taken in pairs and line breaks count for nothing; a last name without a host is
// dropped. The list is filled in even when the result is false.
bool readMasterZones(const std::string& text, MasterZoneList& out) {
    out = MasterZoneList();
    std::istringstream in(text);
    std::string name, host;
    while (in >> name >> host) out.zones.push_back(MasterZone{name, host});
    return isSafeZoneList(out);
}

// Reads one row per line, with a name of a single word. After the first address, "- Home 2 8 1 30"
// means no second address, 2 of 8 players, a password and level 30. The first bad line ends the
// reading with false and leaves the earlier rows in out.
bool readMasterRows(const std::string& text, std::vector<MasterServerRow>& out) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string first, second;
        MasterServerRow row;
        int32_t password = 0;
        if (!(fields >> first >> second >> row.name >> row.players >> row.maxPlayers >> password >> row.level))
            return false;
        if (!parseAddress(first, row.first)) return false;
        row.hasSecond = second != "-";
        if (row.hasSecond && !parseAddress(second, row.second)) return false;
        row.password = password != 0;
        // Gives -1000, -1001 and so on, counting down while login ids count up.
        row.serverId = -1000 - int32_t(out.size());
        out.push_back(row);
    }
    return true;
}

MasterServer::MasterServer(MasterServerOptions o) : options(std::move(o)) {}

// Held packets are forgotten while the socket is still open. If the network system has already
// gone, neither call is made.
MasterServer::~MasterServer() {
    if (gNetworkSystem && socket.isOpen) {
        gNetworkSystem->forgetHeldPackets(socket);
        gNetworkSystem->closeSocket(socket);
    }
}

// localOnly belongs to the shared network system, so clearing it affects every other user of that
// system in the process.
bool MasterServer::open(int32_t port) {
    if (!gNetworkSystem) return false;
    // A master server is reached over the network, never the loop-back queue.
    gNetworkSystem->localOnly = false;
    gNetworkSystem->init();
    NetworkSocket::setAddress(socket.address, port, false, true);
    return socket.open(false);
}

void MasterServer::note(const std::string& line) {
    log.push_back(line);
    // One line is added per call, so removing one keeps the log at its newest 1000.
    if (log.size() > 1000) log.erase(log.begin());
}

void MasterServer::send(BitStream& message, const SocketAddress& to) {
    if (gNetworkSystem) gNetworkSystem->sendPacket(message, socket, to);
}

// The logins are held by pointer, so the result stays valid when the list grows, but not once that
// login is erased.
MasterServer::Login* MasterServer::findLogin(int32_t id) {
    for (const auto& l : logins)
        if (l->id == id) return l.get();
    return nullptr;
}

// Takes the seconds to add to each listing's silence. The limit of 10000 packets lets the call end
// even when packets arrive as fast as they are read.
void MasterServer::poll(float seconds) {
    for (int32_t i = 0; i < 10000 && gNetworkSystem && socket.hasData(); ++i) {
        SocketAddress sender;
        BitStream message;
        gNetworkSystem->receivePacket(sender, message, socket);
        if (!message.empty()) handle(sender, message);
    }
    // Runs after the packets, so a status that has just arrived has already reset its silence.
    // Only the listing ends here: the login and its channel stay, and the next status lists the
    // host again.
    for (const auto& l : logins) {
        if (!l->listed) continue;
        l->silentFor += seconds;
        if (l->silentFor > kListingSeconds) {
            l->listed = false;
            note("listing of " + std::to_string(l->id) + " timed out");
        }
    }
}

// The type takes 8 bits for a game socket and 4 for a master one, so the answer must suit the
// socket that asked. It goes out unsealed, since there is no login whose channel could seal it.
void MasterServer::notLoggedIn(const SocketAddress& to, int32_t id, bool gameSocket) {
    BitStream m;
    m.setBitPacked(true);
    if (gameSocket)
        m.writeUInt(8, NetMessage::NotLoggedIntoMasterServer);
    else
        m.writeUInt(4, MasterMessage::NotLoggedIn);
    m.writeInt(32, id);
    send(m, to);
    note("NotLoggedIn " + std::to_string(id));
}

// The first check that fails sets the result, and 0 means accepted. Refusals are answered, but a
// message that cannot be read, or keys that do not open, only add to the dropped count.
void MasterServer::handleLogin(const SocketAddress& sender, BitStream& message) {
    MasterLogin login;
    if (!readMasterLogin(message, login)) {
        ++dropped;
        return;
    }
    int32_t result = options.refuse;
    // Hosts with and without the expansion both list here; their joins
    // refuse each other.
    const int32_t expansion = protocolNumber(true) ^ protocolNumber(false);
    // The XOR keeps just the bits in which the two protocol numbers differ, and both sides are
    // compared without them. If the numbers were 5 and 7, the mask would be 2 and both would
    // compare as 5.
    if (result == 0 && (login.protocol & ~expansion) != (options.protocol & ~expansion))
        result = MasterLoginResult::UnsupportedProtocol;
    if (result == 0 && login.game != 1) result = MasterLoginResult::UnknownGame;
    if (result == 0)
        for (const auto& l : logins)
            if (l->address == sender) result = MasterLoginResult::AlreadyLoggedIn;
    // A full list is refused with the same code as an address that is already logged in.
    if (result == 0 && logins.size() >= kMaxLogins) result = MasterLoginResult::AlreadyLoggedIn;
    if (result != 0) {
        BitStream m = masterMessage(MasterMessage::LoginReply);
        m.writeInt(32, result);
        m.writeUInt(32, login.token);
        send(m, sender);
        note("Login refused " + std::to_string(result));
        return;
    }
    auto entry = std::make_unique<Login>();
    if (!unwrapChannelKeys(options.privateKey, login.keys, entry->channel)) {
        ++dropped;
        note("Login with keys that do not open");
        return;
    }
    // The id is taken only after the keys have opened, so a failed login uses none up.
    entry->id = nextId++;
    entry->address = sender;
    entry->zone = login.zone;
    BitStream plain;
    plain.setBitPacked(true);
    plain.writeInt(32, entry->id);
    // The zones are sent only to a caller whose version differs; the flag tells the reader whether
    // a list follows.
    const bool withZones = login.zoneVersion != options.zones.version && !options.zones.zones.empty();
    plain.writeBool(withZones);
    if (withZones) writeZoneList(plain, options.zones);
    BitStream m = masterMessage(MasterMessage::LoginReply);
    // The result stays in the clear, in the same place as in a refusal, and the sealed part
    // follows it.
    m.writeInt(32, 0);
    entry->channel.seal(plain, m);
    send(m, sender);
    note("Login " + std::to_string(entry->id));
    logins.push_back(std::move(entry));
}

std::vector<MasterServerRow> MasterServer::rows(const std::string& search) const {
    std::vector<MasterServerRow> out;
    for (const auto& l : logins) {
        if (!l->listed) continue;
        MasterServerRow row;
        // What we saw first; what the server says of itself second.
        row.first = l->statusFrom;
        // The two differ when, for example, the host sits behind address translation and reports
        // its local address.
        row.hasSecond = !(l->status.address == l->statusFrom);
        row.second = l->status.address;
        row.name = l->status.name;
        row.players = l->status.players;
        row.maxPlayers = l->status.maxPlayers;
        row.password = l->status.password;
        row.serverId = l->id;
        row.level = l->status.level;
        out.push_back(row);
    }
    out.insert(out.end(), options.fixtureRows.begin(), options.fixtureRows.end());
    if (!search.empty())
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const MasterServerRow& r) { return !containsNoCase(r.name, search); }),
                  out.end());
    // Cut after the search, so a match far down the list is not lost. The fixture rows were added
    // last and are the first to go.
    if (out.size() > size_t(kMaxServerRows)) out.resize(size_t(kMaxServerRows));
    return out;
}

void MasterServer::handle(const SocketAddress& sender, BitStream& message) {
    ++received;
    if (options.mute) return;
    message.rewind();
    message.setBitPacked(true);
    const int32_t type = int32_t(message.readUInt(4));
    if (message.hasFailed()) return;
    // Handled before the id is read, because a login message has none yet.
    if (type == MasterMessage::Login) return handleLogin(sender, message);
    const bool known = type == MasterMessage::ServerStatus || type == MasterMessage::ListRequest ||
                       type == MasterMessage::ServerDown || type == MasterMessage::Logout ||
                       type == MasterMessage::ZoneSelect || type == MasterMessage::Search ||
                       type == MasterMessage::AssistedJoinRequest;
    if (!known) {
        ++dropped;
        return;
    }
    const int32_t id = message.readInt(32);
    if (message.hasFailed()) {
        ++dropped;
        return;
    }
    const bool gameSocket = type == MasterMessage::ServerStatus || type == MasterMessage::ServerDown ||
                            type == MasterMessage::AssistedJoinRequest;
    Login* login = findLogin(id);
    // Works once: the flag clears itself, and the sender is told that it is not logged in. The
    // pointer is reset because erasing destroys the login.
    if (login && options.forget) {
        options.forget = false;
        logins.erase(std::find_if(logins.begin(), logins.end(), [&](const auto& l) { return l.get() == login; }));
        login = nullptr;
    }
    if (!login) return notLoggedIn(sender, id, gameSocket);
    BitStream plain;
    if (!login->channel.open(message, plain)) {
        ++dropped;
        note(std::string("dropped ") + MasterMessage::name(type));
        return;
    }
    note(std::string("MR - ") + MasterMessage::name(type));
    switch (type) {
        case MasterMessage::ServerStatus: {
            MasterServerStatus status;
            // An unreadable status changes nothing, so the old one stays listed and its silence
            // keeps growing.
            if (!readServerStatus(plain, status)) break;
            login->status = status;
            // The packet's source is kept apart from the login's address, because status comes
            // from the game socket. It becomes the row's first address and the target for join
            // invitations.
            login->statusFrom = sender;
            login->listed = true;
            login->silentFor = 0.0f;
            break;
        }
        case MasterMessage::ServerDown:
            login->listed = false;
            break;
        case MasterMessage::Logout:
            // This destroys the login, so it must not be touched after this point.
            logins.erase(std::find_if(logins.begin(), logins.end(), [&](const auto& l) { return l.get() == login; }));
            break;
        case MasterMessage::ListRequest:
        case MasterMessage::Search: {
            std::string search;
            // A plain list request leaves the search empty, which makes rows skip the filter.
            if (type == MasterMessage::Search && !readNetString(plain, search)) break;
            BitStream reply = masterMessage(MasterMessage::ServerList);
            BitStream rowsPlain;
            rowsPlain.setBitPacked(true);
            writeServerRows(rowsPlain, rows(search));
            login->channel.seal(rowsPlain, reply);
            send(reply, sender);
            break;
        }
        case MasterMessage::ZoneSelect: {
            const int32_t zone = plain.readInt(32);
            if (plain.hasFailed()) break;
            login->zone = zone;
            BitStream reply = masterMessage(MasterMessage::ZoneSelectReply);
            BitStream idPlain;
            idPlain.setBitPacked(true);
            idPlain.writeInt(32, login->id);
            login->channel.seal(idPlain, reply);
            send(reply, sender);
            break;
        }
        case MasterMessage::AssistedJoinRequest: {
            SocketAddress server;
            readSocketAddress(plain, server);
            const int32_t serverId = plain.readInt(32);
            Login* host = plain.hasFailed() ? nullptr : findLogin(serverId);
            // An unknown or unlisted host, such as a fixture row's id, ends the request without a
            // reply.
            if (!host || !host->listed) break;
            // To the host's game socket, in the host's own session: the
            // address of the client's game socket as we saw it.
            BitStream invite;
            invite.setBitPacked(true);
            invite.writeUInt(8, NetMessage::AssistedJoin);
            BitStream who;
            who.setBitPacked(true);
            writeSocketAddress(who, sender);
            // Sealed with the host's channel and not the requester's, since the host is the one
            // who must open it.
            host->channel.seal(who, invite);
            send(invite, host->statusFrom);
            note("AssistedJoin to " + std::to_string(host->id));
            break;
        }
        default:
            break;
    }
}
