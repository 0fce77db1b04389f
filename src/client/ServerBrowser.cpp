// The server browser: FindServer to the servers of this network, their
// answers as list entries, the list the menus show, and joining a server
// chosen from the list or by its address.
#include <cstdio>

#include "client/ClientSystem.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/StringUtils.h"
#include "gamedata/EnumNames.h"
#include "shared/PlayerNames.h"

namespace {
struct VarSpec {
    const char* name;
    const char* defaultText;
};
// The browser's settings. Servers on this machine answer at the ports of
// n_lanServerPorts; the broadcast reaches the rest of the network.
constexpr VarSpec kVars[] = {
    {"n_lanServerPorts", "26504"},    {"n_lanBroadcast", "1"}, {"ServerSelectedIndex", "-1"},
    {"ServerIPAddress", "127.0.0.1"}, {"LastError", ""},
};

// Without a variable system the text is empty, which the port list and the address parser both
// treat as nothing entered.
std::string varText(const char* name) { return gUserVarSystem ? gUserVarSystem->textByName(name) : std::string(); }

// A dotted address that names a host: not 0.0.0.0, and not 255.255.255.255,
// the value a failed parse of the socket layer gives.
bool parseHostAddress(const std::string& text, int32_t port, SocketAddress& out) {
    std::array<int32_t, 4> parts{};
    // The output may already be written when the answer is false, so callers parse into a local
    // address and use it only on success.
    if (!splitDottedAddress(text, parts) || !makeSocketAddress(text, port, out)) return false;
    const bool zero = parts[0] == 0 && parts[1] == 0 && parts[2] == 0 && parts[3] == 0;
    const bool all = parts[0] == 255 && parts[1] == 255 && parts[2] == 255 && parts[3] == 255;
    return !zero && !all;
}
}  // namespace

// Creates the browser's variables, then binds the menu commands, the list and the validator to the
// client. The callbacks look up gClientSystem when they run instead of capturing it, so they do
// nothing while no client exists and follow a client that is replaced later.
void ClientSystem::registerBrowserCommands() {
    if (gUserVarSystem)
        for (const VarSpec& v : kVars) gUserVarSystem->getVar(v.name, v.defaultText, true);
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (!gClientSystem) return;
            // The search needs a socket opened for multiplayer; one set up for single player is
            // set up anew. Both join functions make the same test.
            if (!gClientSystem->socketSetUp || !gClientSystem->multiplayer) gClientSystem->setupSocket(true);
            gClientSystem->sendFindServer();
        },
        "", "findLocalServers", "", "Finds local servers");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->setServerAddressFromList();
        },
        "", "setServerAddressFromList", "", "Sets the server address");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->setServerAddressFromIPAddress();
        },
        "", "setServerAddressFromIPAddress", "", "Sets the server address");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->joinServer();
        },
        "", "joinServer", "", "Joins the selected server");
    gCommandSystem->registerCommand(
        [](const CommandArgs&) {
            if (gClientSystem) gClientSystem->joinServerByIP();
        },
        "", "joinServerByIP", "", "Joins the specified server");
    gCommandSystem->registerListProvider("getAvailableServers", [](std::vector<ListEntry>& list) {
        if (gClientSystem) gClientSystem->getAvailableServers(list);
    });
    gCommandSystem->registerValidator("verifyIpAddress",
                                      [] { return gClientSystem && gClientSystem->verifyIpAddress(); });
}

// Splits the text at blanks, tabs, commas and semicolons and keeps the usable ports in their
// order, up to kMaxLanPorts. "26504, 80;26504" gives 26504 alone: the blank after the comma makes
// an empty word, 80 lies below 1000, and the last word is a duplicate.
std::vector<int32_t> ClientSystem::parseLanPorts(const std::string& text) {
    std::vector<int32_t> ports;
    size_t at = 0;
    while (at < text.size() && int32_t(ports.size()) < kMaxLanPorts) {
        const size_t end = text.find_first_of(" ,;\t", at);
        const std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Steps past one separator. At the end of the text it stops exactly at the size, which
        // ends the loop.
        at = end == std::string::npos ? text.size() : end + 1;
        // Five digits at most keep the number at 99999 or below, so the conversion cannot overflow
        // before the range test. Signs and letters drop the word, not the whole list.
        if (word.empty() || word.size() > 5 || word.find_first_not_of("0123456789") != std::string::npos) continue;
        const int32_t port = stringToInt(word);
        if (port < 1000 || port > 65535) continue;
        bool seen = false;
        for (int32_t p : ports) seen = seen || p == port;
        if (!seen) ports.push_back(port);
    }
    return ports;
}

// Starts a new search. The old list is emptied and the age set to zero even when there is no
// network, so rows of an earlier search do not linger and the time window for answers opens before
// the first packet leaves.
void ClientSystem::sendFindServer() {
    clearServerList();
    findServerAge = 0.0f;
    if (!gNetworkSystem) return;
    BitStream m;
    m.setBitPacked(true);
    m.writeUInt(8, NetMessage::FindServer);
    m.writeInt(32, 1);
    std::vector<int32_t> ports = parseLanPorts(varText("n_lanServerPorts"));
    // A setting without one usable port falls back to the standard server port, so the search
    // still asks somewhere.
    if (ports.empty()) ports.push_back(kPortServer);
    // A network restricted to this machine rules the broadcast out, whatever the variable says.
    const bool broadcast =
        !gNetworkSystem->localOnly && gUserVarSystem && gUserVarSystem->intByName("n_lanBroadcast") != 0;
    // A failed send says so in one line of its own; the other addresses
    // still go.
    for (int32_t port : ports) {
        SocketAddress to;
        // This machine is asked directly on each port, also when the broadcast is off.
        makeSocketAddress("127.0.0.1", port, to);
        gNetworkSystem->sendPacket(m, socket, to);
        logSent("CS - FindServer", to);
        if (!broadcast) continue;
        makeSocketAddress("255.255.255.255", port, to);
        gNetworkSystem->sendPacket(m, socket, to);
        logSent("CS - FindServer", to);
    }
}

void ClientSystem::handleFindServerResponse(const SocketAddress& sender, BitStream& message) {
    // Only answers to our own recent request fill the list.
    if (findServerAge > kFindAnswerSeconds) return;
    ServerSummary summary;
    if (!readServerSummary(message, summary)) return;
    // The sender stands for both addresses, since an answer to the search carries no second one
    // here. The identifier -1 marks an entry without a server number.
    formatServerEntry(sender, sender, summary.name, summary.players, summary.maxPlayers, summary.password, -1,
                      summary.level);
}

// Builds the row the menu shows. Players 2 of 8 and level 12 against a local 10 give "Name - 2 / 8
// (+2)" and then the password token; equal levels show as (+0), and a level of -1 as (?).
std::string ClientSystem::serverEntryText(const std::string& name, int32_t players, int32_t maxPlayers,
                                          bool passwordRequired, int32_t level, int32_t localLevel) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, " - %d / %d", players, maxPlayers);
    std::string text = name + buffer;
    if (level == -1) {
        text += " (?)";
    } else {
        // The level comes from the network and may be extreme: subtracting in 64 bits avoids
        // signed overflow.
        std::snprintf(buffer, sizeof buffer, " (%+d)", int32_t(int64_t(level) - localLevel));
        text += buffer;
    }
    text += passwordRequired ? " $$PasswordRequiredShort$$" : " $$NoPasswordRequiredShort$$";
    return text;
}

// Adds one row unless the list is full or already holds the same text from the same primary
// address. New rows go to the end, so the indices of existing rows stay valid while answers
// arrive.
void ClientSystem::formatServerEntry(const SocketAddress& alternate, const SocketAddress& primary,
                                     const std::string& name, int32_t players, int32_t maxPlayers,
                                     bool passwordRequired, int32_t serverIdentifier, int32_t level) {
    // A full list takes nothing more: no text to build, no scan.
    if (int32_t(serverList.size()) >= kMaxServerEntries) return;
    // The name is a stranger's text on our screen and in our menus' tokens.
    const std::string text = serverEntryText(cleanPlayerName(name, NameCleaning::Hero), players, maxPlayers,
                                             passwordRequired, level, localCharacterLevel());
    // Both parts must match: two servers with equal name, counts and level remain separate rows,
    // while a repeated answer adds nothing.
    for (const ServerListEntry& e : serverList)
        if (e.text == text && e.primary == primary) return;
    serverList.push_back(ServerListEntry{alternate, primary, text, serverIdentifier});
}

// The hero's own level counts once there is one. Before that the level comes from a variable, and
// is 0 without a variable system.
int32_t ClientSystem::localCharacterLevel() const {
    if (hero) return hero->stats.get(CharacterStat::Level);
    return gUserVarSystem ? gUserVarSystem->intByName("ParsedCharacterLevel") : 0;
}

void ClientSystem::getAvailableServers(std::vector<ListEntry>& list) const {
    for (size_t i = 0; i < serverList.size(); ++i) {
        ListEntry row;
        row.text = serverList[i].text;
        // The value is the position in serverList, the same numbering that ServerSelectedIndex is
        // checked against. A new search empties the list, so a value from before it no longer
        // names the same server.
        row.value = std::to_string(i);
        row.toolTip = "$$ServerInfoHelp$$";
        list.push_back(std::move(row));
    }
}

void ClientSystem::setServerAddressFromList() {
    const int32_t index = gUserVarSystem ? gUserVarSystem->intByName("ServerSelectedIndex") : -1;
    // Covers the default of -1 and an index left over from a longer list; the address set earlier
    // then stays.
    if (index < 0 || size_t(index) >= serverList.size()) return;
    serverAddress = serverList[size_t(index)].alternate;
}

// Sets serverAddress from the typed text and the configured server port. On false the earlier
// address is untouched, which joinServerByIP relies on to stop before sending.
bool ClientSystem::serverAddressFromText() {
    SocketAddress address;
    const int32_t port = gNetworkSystem ? gNetworkSystem->portOf(NetVarPortServer) : kPortServer;
    if (!parseHostAddress(varText("ServerIPAddress"), port, address)) return false;
    serverAddress = address;
    return true;
}

void ClientSystem::setServerAddressFromIPAddress() { serverAddressFromText(); }

// Joins the selected row directly, without needing setServerAddressFromList first. An index
// outside the list does nothing, not even a socket setup.
void ClientSystem::joinServer() {
    const int32_t index = gUserVarSystem ? gUserVarSystem->intByName("ServerSelectedIndex") : -1;
    if (index < 0 || size_t(index) >= serverList.size()) return;
    // Copied out of the list, so the socket setup and the Join do not depend on the row staying
    // there.
    const SocketAddress to = serverList[size_t(index)].alternate;
    if (!socketSetUp || !multiplayer) setupSocket(true);
    sendJoin(to, true);
    silenceTimer = kSilenceAfterJoinSeconds;
}

void ClientSystem::joinServerByIP() {
    if (!socketSetUp || !multiplayer) setupSocket(true);
    // No address, no Join: a bad text must not send to 0.0.0.0.
    if (!serverAddressFromText()) return;
    sendJoin(serverAddress, true);
    silenceTimer = kSilenceAfterJoinSeconds;
}

bool ClientSystem::verifyIpAddress() const {
    SocketAddress address;
    // Only the text is judged here: the parsed address is dropped, and the standard port serves
    // merely to complete the call. On failure the menu's message goes to LastError, which a later
    // success does not clear.
    if (parseHostAddress(varText("ServerIPAddress"), kPortServer, address)) return true;
    if (gUserVarSystem) gUserVarSystem->setTextByName("LastError", "$$ErrorBadIpAddress$$");
    return false;
}

// Finds the first row that has the address on either side. The pointer goes into serverList, so it
// must not be kept across a new answer or a new search.
const ServerListEntry* ClientSystem::findServerEntry(const SocketAddress& address) const {
    for (const ServerListEntry& e : serverList)
        if (e.alternate == address || e.primary == address) return &e;
    return nullptr;
}

int32_t ClientSystem::findServerIdentifier(const SocketAddress& address) const {
    const ServerListEntry* e = findServerEntry(address);
    // The result -1 has two meanings: no such row, or a row from the local search, which is stored
    // with -1.
    return e ? e->serverId : -1;
}

SocketAddress ClientSystem::findAlternateAddress(const SocketAddress& address) const {
    const ServerListEntry* e = findServerEntry(address);
    // An address not in the list comes back unchanged, so callers can pass any address through.
    // The same holds for findPrimaryAddress.
    return e ? e->alternate : address;
}

SocketAddress ClientSystem::findPrimaryAddress(const SocketAddress& address) const {
    const ServerListEntry* e = findServerEntry(address);
    return e ? e->primary : address;
}
