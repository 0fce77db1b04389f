/*
 * Keeps the client's session with a master server: it logs in, asks for server lists, selects a
 * zone and lists a locally hosted server. A sender seals its body with the channel keys made at
 * login; the requests that wait for an answer set pending, and update repeats them until an answer
 * clears it or the wait runs out. Answers arrive in update's receive loop and go through
 * handleMessage to a handler for their type. When the master server no longer knows the login, the
 * last request is kept in deferred and sent again after a silent login.
 */
#include "client/MasterServerClient.h"

#include <cstdio>

#include "client/ClientSystem.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationTokens.h"
#include "engine/files/FileSystem.h"
#include "netplay/MasterServerKey.h"
#include "netplay/NetProtocol.h"
#include "netplay/ServerHost.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"

MasterServerClient* gMasterServerClient = nullptr;

namespace {
struct VarSpec {
    const char* name;
    const char* defaultText;
};
// The master server of the default zone, and whether a server started now
// is listed with it.
constexpr VarSpec kVars[] = {
    {"zone", "0"},           {"MasterServerHost", "127.0.0.1"}, {"PortMasterServer", "26507"},
    {"ServerInternet", "0"}, {"SearchServerName", ""},
};

// Without a variable system numbers read as 0 and texts as empty, so callers must cope with both.
int32_t varInt(const char* name) { return gUserVarSystem ? gUserVarSystem->intByName(name) : 0; }
std::string varText(const std::string& name) {
    return gUserVarSystem ? gUserVarSystem->textByName(name) : std::string();
}

void toggleMenu(const char* name) {
    if (gUISystem) gUISystem->pushPopMenu(name);
}
// The menu the internet list was asked from: a toggle would hide it when it
// is still shown under the waiting menu, leaving the player without either.
void returnToMenu(const char* name) {
    if (gUISystem && !gUISystem->isMenuShown(name)) gUISystem->pushMenuByName(name);
}
// A pushed menu leaves through the stack: hiding it alone would leave it
// pushed and shown.
void closeMenu(const char* name) {
    // Does nothing unless the menu exists and is shown, so handlers may call it without knowing
    // whether the player still waits.
    UIMenu* menu = gUISystem ? gUISystem->findMenu(name) : nullptr;
    if (menu && menu->isShown()) menu->close();
}

// The local character level of the browser's comparison.
int32_t heroLevel() { return gClientSystem ? gClientSystem->localCharacterLevel() : varInt("ParsedCharacterLevel"); }
}  // namespace

MasterServerClient::MasterServerClient() : publicKey(kMasterServerPublicKey) {
    gMasterServerClient = this;
    gMasterListing = this;
}

// The globals are cleared only while they still point here, so destroying an older instance does
// not unhook a newer one.
MasterServerClient::~MasterServerClient() {
    if (gMasterListing == this) gMasterListing = nullptr;
    if (gMasterServerClient == this) gMasterServerClient = nullptr;
    if (gNetworkSystem && socket.isOpen) {
        gNetworkSystem->forgetHeldPackets(socket);
        gNetworkSystem->closeSocket(socket);
    }
}

void MasterServerClient::registerCommands() {
    if (gUserVarSystem)
        for (const VarSpec& v : kVars) gUserVarSystem->getVar(v.name, v.defaultText, true);
    // Comes after the variables are registered, because the fallback zone takes its host from
    // MasterServerHost.
    loadZones();
    if (!gCommandSystem) return;
    gCommandSystem->registerCommand([this](const CommandArgs&) { cmdLogin(); }, "", "MasterServerLogin", "",
                                    "Logins into the master server");
    gCommandSystem->registerCommand([this](const CommandArgs&) { cmdCancelWaiting(); }, "",
                                    "cancelWaitingForMasterServer", "",
                                    "Cancels waiting for the master server to respond");
    gCommandSystem->registerCommand([this](const CommandArgs&) { sendListRequest(false); }, "", "getInternetServers",
                                    "", "Gets some internet servers from master server");
    gCommandSystem->registerCommand([this](const CommandArgs&) { sendSearch(false); }, "", "searchForServer", "",
                                    "Searches for a named server from master server");
    // The value of a row is the index that the "zone" variable holds: a first zone named
    // Zone_Default gives the text "$$Zone_Default$$" and the value "0".
    gCommandSystem->registerListProvider("getAvailableZones", [this](std::vector<ListEntry>& list) {
        for (size_t i = 0; i < zones.zones.size(); ++i) {
            ListEntry row;
            row.text = "$$" + zones.zones[i].name + "$$";
            row.value = std::to_string(i);
            list.push_back(std::move(row));
        }
    });
}

// Rebuilds the list from the variables that writeZonesFile writes: zonesNum 2 reads zone0Name,
// zone0ServerName, zone1Name and zone1ServerName. The count is capped at kMaxZones, and a zero or
// negative one reads no zone and leads to the fallback.
void MasterServerClient::loadZones() {
    zones = MasterZoneList();
    const int32_t count = std::min(varInt("zonesNum"), kMaxZones);
    zones.version = varInt("zoneListVersion");
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = varText("zone" + std::to_string(i) + "Name");
        const std::string host = varText("zone" + std::to_string(i) + "ServerName");
        zones.zones.push_back(MasterZone{name, host});
    }
    if (!zones.zones.empty() && isSafeZoneList(zones)) return;
    // Starting over also drops the version read above, so the login does not report the version of
    // a list that was discarded.
    zones = MasterZoneList();
    zones.zones.push_back(MasterZone{"Zone_Default", varText("MasterServerHost")});
}

std::string MasterServerClient::getZoneName() const {
    return zoneUsed >= 0 && size_t(zoneUsed) < zones.zones.size() ? zones.zones[size_t(zoneUsed)].name
                                                                  : std::string("Zone_None");
}

bool MasterServerClient::canRequestList() const {
    // A list request and a search block each other, since both wait in the one pending field and
    // are answered by the same message; their cooldowns run separately.
    return pending != MasterRequest::List && pending != MasterRequest::Search && listCooldown <= 0.0f;
}

bool MasterServerClient::canSearch() const {
    return pending != MasterRequest::List && pending != MasterRequest::Search && searchCooldown <= 0.0f;
}

void MasterServerClient::logMessage(const std::string& text, const SocketAddress& address) {
    if (gNetworkSystem) gNetworkSystem->logMessage(text + "\n", address);
}

// ---------------------------------------------------------------------------
// Sending

void MasterServerClient::setUpSocket() {
    if (socketSetUp || !gNetworkSystem) return;
    gNetworkSystem->localOnly = false;
    gNetworkSystem->init();
    NetworkSocket::setAddress(socket.address, gNetworkSystem->portOf(NetVarPortMSClient), false, true);
    if (!socket.open(false)) {
        if (gPlatformSystem) gPlatformSystem->fatalError("Failed to setup networking socket!");
        return;
    }
    socketSetUp = true;
}

// Needs zoneUsed to be a valid index into zones. The address it sets is both where messages go and
// what fromMaster compares senders with.
void MasterServerClient::resolveMaster() {
    const std::string& host = zones.zones[size_t(zoneUsed)].host;
    std::string text = gNetworkSystem ? gNetworkSystem->localAddressText(host) : std::string();
    // When the lookup gives no text, the host is passed on as it was written.
    if (text.empty()) text = host;
    int32_t port = varInt("PortMasterServer");
    // A port outside 1000 to 65535 is replaced: 999 and 70000 both become kPortMasterServer.
    if (port < 1000 || port > 65535) port = kPortMasterServer;
    makeSocketAddress(text, port, masterAddress);
}

void MasterServerClient::send(BitStream& message) {
    if (gNetworkSystem && socket.isOpen) gNetworkSystem->sendPacket(message, socket, masterAddress);
}

// Starts a login, or repeats one with isResend. With silentLogin the outcome opens no menu and
// shows no message. While logged in to the same host it only switches the zone; for another host
// it logs out first and goes on to a full login.
void MasterServerClient::sendLogin(bool isResend, bool silentLogin) {
    // The list is empty before registerCommands and after shutdown, and the indexing below needs
    // at least one zone.
    if (zones.zones.empty()) loadZones();
    int32_t zone = varInt("zone");
    // An invalid choice is also corrected in the variable, so later comparisons with zoneUsed see
    // the zone really used.
    if (zone < 0 || zone >= int32_t(zones.zones.size())) {
        zone = 0;
        if (gUserVarSystem) gUserVarSystem->setTextByName("zone", "0");
    }
    if (state == MasterState::LoggedIn) {
        const bool otherHost = compareNoCase(zones.zones[size_t(zone)].host, zones.zones[size_t(zoneUsed)].host) != 0;
        if (otherHost) {
            sendLogout();
        } else {
            if (zone != zoneUsed) sendZoneSelect(false);
            return;
        }
    }
    // A new login starts only from LoggedOut: one already under way is left to its resends, and a
    // Failed state holds until something resets it.
    if (state != MasterState::LoggedOut && !isResend) return;
    setUpSocket();
    if (!socketSetUp) return;
    // Each attempt, resends included, gets new channel keys and a new token, so a refusal that
    // carries an earlier attempt's token is ignored in handleLoginReply.
    channel.generate();
    MasterLogin login;
    cryptoRandom(reinterpret_cast<uint8_t*>(&loginToken), sizeof loginToken);
    login.token = loginToken;
    login.protocol = protocolNumber(gPlatformSystem && gPlatformSystem->expansionPresent);
    login.zoneVersion = zones.version;
    login.zone = zone;
    zoneUsed = zone;
    if (!wrapChannelKeys(publicKey, channel, login.keys)) {
        printMessage("Master server key is not usable\n");
        return;
    }
    // Must follow the assignment of zoneUsed, from which it takes the host.
    resolveMaster();
    BitStream m = masterMessage(MasterMessage::Login);
    writeMasterLogin(m, login);
    send(m);
    logMessage("MS - Login", masterAddress);
    resendTimer = kResendSeconds;
    pending = MasterRequest::Login;
    // Resends leave this timer running, so they cannot stretch the total wait beyond
    // kGiveUpSeconds.
    if (!isResend) giveUpTimer = kGiveUpSeconds;
    state = MasterState::LoggingIn;
    silent = silentLogin;
}

void MasterServerClient::sendLogout() {
    if (state != MasterState::LoggedIn || loginId == -1) return;
    BitStream m = masterMessage(MasterMessage::Logout);
    // The id stands in front unsealed and again inside the sealed part. Both are written before
    // loginId is reset below.
    m.writeInt(32, loginId);
    BitStream plain;
    plain.setBitPacked(true);
    plain.writeInt(32, loginId);
    channel.seal(plain, m);
    send(m);
    logMessage("MS - Logout", masterAddress);
    state = MasterState::LoggedOut;
    pending = MasterRequest::None;
    loginId = -1;
}

// Repeats a request by its kind, for a resend or after a new login. None does nothing, and Login
// is not handled here because update must pass on its silent flag.
void MasterServerClient::sendRequest(int32_t request) {
    switch (request) {
        case MasterRequest::Status:
            sendServerStatus();
            break;
        case MasterRequest::List:
            sendListRequest(true);
            break;
        case MasterRequest::Zone:
            sendZoneSelect(true);
            break;
        case MasterRequest::Search:
            sendSearch(true);
            break;
        default:
            break;
    }
}

// Asks for servers, sending the hero's level along. A resend skips the cooldown check, since the
// first send started that cooldown and the request is itself still pending.
void MasterServerClient::sendListRequest(bool isResend) {
    if (!isResend && !canRequestList()) return;
    if (!isLoggedIn()) return;
    BitStream m = masterMessage(MasterMessage::ListRequest);
    m.writeInt(32, loginId);
    BitStream plain;
    plain.setBitPacked(true);
    plain.writeInt(32, heroLevel());
    channel.seal(plain, m);
    send(m);
    logMessage("MS - ListRequest", masterAddress);
    // Emptied at every send, so the rows of the coming answer do not join those of an earlier one.
    if (gClientSystem) gClientSystem->clearServerList();
    listCooldown = kListCooldownSeconds;
    resendTimer = kResendSeconds;
    emptyAnswer = false;
    pending = MasterRequest::List;
    if (!isResend) giveUpTimer = kGiveUpSeconds;
    // Remembered after pending is cleared, so that handleNotLoggedIn knows what to repeat.
    lastRequest = MasterRequest::List;
}

void MasterServerClient::sendSearch(bool isResend) {
    if (!isResend && !canSearch()) return;
    const std::string name = varText("SearchServerName");
    // Leaving here, before anything is set, means an empty name neither starts the cooldown nor
    // waits for an answer.
    if (!isLoggedIn() || name.empty()) return;
    BitStream m = masterMessage(MasterMessage::Search);
    m.writeInt(32, loginId);
    BitStream plain;
    plain.setBitPacked(true);
    // Cut to kMaxNetString bytes before it is written.
    plain.writeString(name.substr(0, size_t(kMaxNetString)));
    channel.seal(plain, m);
    send(m);
    logMessage("MS - Search", masterAddress);
    if (gClientSystem) gClientSystem->clearServerList();
    searchCooldown = kSearchCooldownSeconds;
    emptyAnswer = false;
    resendTimer = kResendSeconds;
    pending = MasterRequest::Search;
    if (!isResend) giveUpTimer = kGiveUpSeconds;
    lastRequest = MasterRequest::Search;
}

void MasterServerClient::sendZoneSelect(bool isResend) {
    if (!isLoggedIn()) return;
    int32_t zone = varInt("zone");
    if (zone < 0 || zone >= int32_t(zones.zones.size())) zone = 0;
    // Taken over at once, without waiting for the reply; cmdLogin then regards this zone as the
    // current one.
    zoneUsed = zone;
    BitStream m = masterMessage(MasterMessage::ZoneSelect);
    m.writeInt(32, loginId);
    BitStream plain;
    plain.setBitPacked(true);
    plain.writeInt(32, zone);
    channel.seal(plain, m);
    send(m);
    logMessage("MS - ZoneSelect", masterAddress);
    resendTimer = kResendSeconds;
    pending = MasterRequest::Zone;
    if (!isResend) giveUpTimer = kGiveUpSeconds;
    lastRequest = MasterRequest::Zone;
}

// Reports the hosted server's current state. It does not set pending, so no answer is awaited;
// update repeats it every kStatusSeconds instead.
void MasterServerClient::sendServerStatus() {
    if (!listed || !gServerHost || !isLoggedIn()) return;
    MasterServerStatus status;
    status.level = gServerHost->levelValue();
    status.name = varText("ServerName").substr(0, size_t(kMaxNetString));
    status.players = gServerHost->getConnectionCount();
    status.maxPlayers = gServerHost->getMaxPlayers();
    status.password = gServerHost->hasPassword();
    // This machine by its host name, at the game socket's port.
    char name[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when it
    // fills the rest.
    std::string own = gethostname(name, sizeof name - 1) == 0 && gNetworkSystem ? gNetworkSystem->localAddressText(name)
                                                                                : std::string();
    if (own.empty()) own = "127.0.0.1";
    makeSocketAddress(own, gServerHost->socket.address.hostPort(), status.address);
    // refreshServerListing compares with this value and sends again once the level differs.
    lastLevelSent = status.level;
    BitStream m = masterMessage(MasterMessage::ServerStatus);
    m.writeInt(32, loginId);
    BitStream plain;
    plain.setBitPacked(true);
    writeServerStatus(plain, status);
    channel.seal(plain, m);
    // Goes out through the game server's own socket, not this class's, so its source port is the
    // one players connect to.
    if (gNetworkSystem) gNetworkSystem->sendPacket(m, gServerHost->socket, masterAddress);
    logMessage("MS - ServerStatus", masterAddress);
    statusTimer = kStatusSeconds;
    lastRequest = MasterRequest::Status;
}

// Needs listed still set, which is why endServerListing clears the flag only after this call.
void MasterServerClient::sendServerDown() {
    if (!listed || !gServerHost || !isLoggedIn()) return;
    BitStream m = masterMessage(MasterMessage::ServerDown);
    m.writeInt(32, loginId);
    BitStream plain;
    plain.setBitPacked(true);
    plain.writeInt(32, loginId);
    channel.seal(plain, m);
    if (gNetworkSystem) gNetworkSystem->sendPacket(m, gServerHost->socket, masterAddress);
    logMessage("MS - ServerDown", masterAddress);
}

void MasterServerClient::sendAssistedJoin(const SocketAddress& address, int32_t serverIdentifier) {
    if (loginId == -1 || !gClientSystem || !gNetworkSystem) return;
    BitStream m = masterMessage(MasterMessage::AssistedJoinRequest);
    m.writeInt(32, loginId);
    BitStream plain;
    plain.setBitPacked(true);
    // The server's address and identifier travel in the sealed part; only the login id is readable
    // in front.
    writeSocketAddress(plain, address);
    plain.writeInt(32, serverIdentifier);
    channel.seal(plain, m);
    // From the game socket: the master server sees the client's game port.
    gNetworkSystem->sendPacket(m, gClientSystem->socket, masterAddress);
    logMessage("MS - AssistedJoinRequest", masterAddress);
}

void MasterServerClient::startServerListing() {
    listed = true;
    // A new listing starts with no refusals, so its first two full reports are sent again.
    refusals = 0;
    if (isLoggedIn()) {
        sendServerStatus();
    } else {
        // Listed once the login is through.
        deferred = MasterRequest::Status;
        sendLogin(false, true);
    }
}

void MasterServerClient::refreshServerListing() {
    if (listed && gServerHost && gServerHost->levelValue() != lastLevelSent) sendServerStatus();
}

void MasterServerClient::endServerListing() {
    if (!listed) return;
    sendServerDown();
    listed = false;
}

void MasterServerClient::noteServerFull() {
    // Only the first two refusals send a status at once, so a stream of players turned away does
    // not cause a stream of messages. update resets the count when a place is free.
    if (!listed) return;
    ++refusals;
    if (refusals <= 2) sendServerStatus();
}

// ---------------------------------------------------------------------------
// Receiving

bool MasterServerClient::fromMaster(const SocketAddress& sender) const {
    // Family, address and port must all match, so a packet from the same machine but another port
    // is not accepted.
    return sender.family == masterAddress.family && sender.address == masterAddress.address &&
           sender.port == masterAddress.port;
}

bool MasterServerClient::openPayload(const SocketAddress& sender, BitStream& message, BitStream& plain) {
    return fromMaster(sender) && channel.open(message, plain);
}

// Reads the 4-bit type and passes the message on, positioned just behind it. Packets from other
// senders are dropped before they are logged.
void MasterServerClient::handleMessage(const SocketAddress& sender, BitStream& message) {
    message.rewind();
    message.setBitPacked(true);
    const int32_t type = int32_t(message.readUInt(4));
    if (message.hasFailed() || !fromMaster(sender)) return;
    logMessage(std::string("MR - ") + MasterMessage::name(type), sender);
    switch (type) {
        case MasterMessage::LoginReply:
            handleLoginReply(sender, message);
            break;
        case MasterMessage::NotLoggedIn:
            handleNotLoggedIn(sender, message);
            break;
        case MasterMessage::ServerList:
            handleServerList(message);
            break;
        case MasterMessage::ZoneSelectReply:
            handleZoneSelectReply(message);
            break;
        default:
            break;
    }
}

// A refusal comes unsealed and carries the login's token; a success must open with the channel
// keys of the latest attempt. Success stores the id, perhaps a new zone list, and then sends what
// was deferred.
void MasterServerClient::handleLoginReply(const SocketAddress& sender, BitStream& message) {
    const int32_t result = message.readInt(32);
    if (message.hasFailed()) return;
    if (result != MasterLoginResult::Ok) {
        const uint32_t token = message.readUInt(32);
        // Counts only while a login is under way and only for its own token, so a late refusal
        // cannot end a session that has since begun.
        if (!message.hasFailed() && state == MasterState::LoggingIn && token == loginToken) loginFailed(result);
        return;
    }
    BitStream plain;
    if (!openPayload(sender, message, plain)) return;
    const int32_t id = plain.readInt(32);
    const bool withZones = plain.readBool();
    if (plain.hasFailed()) return;
    loginId = id;
    if (withZones) {
        MasterZoneList list;
        // A list that cannot be read or does not pass the check leaves the old one in place, and
        // the login still succeeds.
        if (readZoneList(plain, list) && isSafeZoneList(list)) {
            zones = list;
            // The new list may be shorter: with zoneUsed 3 and three zones, valid indexes end at 2
            // and it falls back to 0.
            if (zoneUsed >= int32_t(zones.zones.size())) zoneUsed = 0;
            writeZonesFile();
        } else {
            printMessage("Master server's zone list refused: the old list stays\n");
        }
    }
    // After cancelWaitingForMasterServer pending is None, so a late reply opens no menu on the
    // player.
    if (pending == MasterRequest::Login && !silent) {
        closeMenu("WaitingForMasterServer");
        toggleMenu("MultInternet");
    }
    if (pending == MasterRequest::Login) pending = MasterRequest::None;
    state = MasterState::LoggedIn;
    // Copied and cleared before sending, so the request is repeated once. The state is set before
    // this because the senders leave early when not logged in.
    const int32_t next = deferred;
    deferred = MasterRequest::None;
    sendRequest(next);
}

// Ends a login attempt. AlreadyLoggedIn and TimeOut go back to LoggedOut and may be tried again;
// the other results stay Failed, and cmdLogin then shows lastError instead of sending.
void MasterServerClient::loginFailed(int32_t result) {
    state = MasterState::Failed;
    switch (result) {
        case MasterLoginResult::UnsupportedProtocol:
            lastError = "$$NetworkMessageUnsupportedProtocol$$";
            break;
        case MasterLoginResult::UnknownGame:
            lastError = "$$NetworkMessageUnknownGame$$";
            break;
        case MasterLoginResult::AlreadyLoggedIn:
            lastError = "$$NetworkMessageAlreadyLoggedIn$$";
            state = MasterState::LoggedOut;
            break;
        case MasterLoginResult::TimeOut:
            lastError = "$$NetworkMessageMasterServerTimeOut$$";
            state = MasterState::LoggedOut;
            break;
        default:
            lastError = makeLocToken("NetworkMessageUnknownError", "%d", result);
            break;
    }
    // The state and the error text are kept even when nobody waits; the menus are touched only for
    // a pending login that is not silent.
    if (pending != MasterRequest::Login) return;
    if (!silent) {
        closeMenu("WaitingForMasterServer");
        returnToMenu("Multiplayer");
        if (gClientSystem) gClientSystem->showNetworkMessage(lastError);
    }
    pending = MasterRequest::None;
}

// Renews a session the master server has dropped. An id other than the current one is ignored, and
// so is the message during a login, which would otherwise be started over.
void MasterServerClient::handleNotLoggedIn(const SocketAddress& sender, BitStream& message) {
    const int32_t id = message.readInt(32);
    if (message.hasFailed() || !fromMaster(sender)) return;
    if (id != loginId || state == MasterState::LoggingIn) return;
    // Without this sendLogin would take the session as alive and return.
    state = MasterState::LoggedOut;
    loginId = -1;
    deferred = lastRequest;
    sendLogin(false, true);
}

// Expects the message positioned behind its type, as handleMessage leaves it, since the id is read
// next.
void MasterServerClient::takeNotLoggedIn(const SocketAddress& sender, BitStream& message) {
    handleNotLoggedIn(sender, message);
}

void MasterServerClient::handleServerList(BitStream& message) {
    BitStream plain;
    if (!channel.open(message, plain)) return;
    std::vector<MasterServerRow> rows;
    // Returning on unreadable rows leaves the request pending, so update asks again until the wait
    // runs out.
    if (!readServerRows(plain, rows)) return;
    if (pending == MasterRequest::List || pending == MasterRequest::Search) pending = MasterRequest::None;
    // Tells an answer without servers from no answer yet; the senders reset it to false.
    emptyAnswer = rows.empty();
    if (!gClientSystem) return;
    // A row with a second address is passed with that one first and its first address behind it;
    // otherwise the first address fills both places.
    for (const MasterServerRow& r : rows)
        gClientSystem->formatServerEntry(r.hasSecond ? r.second : r.first, r.first, r.name, r.players, r.maxPlayers,
                                         r.password, r.serverId, r.level);
}

void MasterServerClient::handleZoneSelectReply(BitStream& message) {
    BitStream plain;
    if (!channel.open(message, plain)) return;
    const int32_t id = plain.readInt(32);
    // A reply for an earlier login id is ignored and the request stays pending.
    if (plain.hasFailed() || id != loginId) return;
    if (pending == MasterRequest::Zone) pending = MasterRequest::None;
    // The waiting menu is shown when cmdLogin led to a mere zone change; a zone change without it
    // opens nothing.
    if (gUISystem && gUISystem->isMenuShown("WaitingForMasterServer")) {
        closeMenu("WaitingForMasterServer");
        toggleMenu("MultInternet");
    }
}

bool MasterServerClient::takeAssistedJoin(const SocketAddress& sender, BitStream& message, SocketAddress& invite) {
    // Only the master server's, sealed in our session.
    BitStream plain;
    if (!openPayload(sender, message, plain)) return false;
    readSocketAddress(plain, invite);
    return !plain.hasFailed();
}

// Writes the list as variable lines under the names loadZones reads. One zone A with host h gives
// zonesNum 1, zone0Name "A" and zone0ServerName "h" after the version.
void MasterServerClient::writeZonesFile() {
    std::string text;
    char line[600];
    std::snprintf(line, sizeof line, "zoneListVersion %d\nzonesNum %d\n", zones.version, int32_t(zones.zones.size()));
    text += line;
    for (size_t i = 0; i < zones.zones.size(); ++i) {
        std::snprintf(line, sizeof line, "zone%dName \"%s\"\nzone%dServerName \"%s\"\n", int32_t(i),
                      zones.zones[i].name.c_str(), int32_t(i), zones.zones[i].host.c_str());
        text += line;
    }
    if (gFileSystem) gFileSystem->saveFileSafely("zones.cfg", text.data(), text.size());
}

// ---------------------------------------------------------------------------
// The console commands and the frame

void MasterServerClient::cmdLogin() {
    // Logged in with another zone chosen, the command goes on to the waiting menu and sendLogin;
    // the reply to the zone change or to the new login then opens the list menu.
    const bool sameZone = varInt("zone") == zoneUsed;
    if (isLoggedIn() && sameZone) {
        toggleMenu("MultInternet");
        return;
    }
    if (state == MasterState::Failed) {
        returnToMenu("Multiplayer");
        if (gClientSystem) gClientSystem->showNetworkMessage(lastError);
        return;
    }
    toggleMenu("WaitingForMasterServer");
    sendLogin(false, false);
}

void MasterServerClient::cmdCancelWaiting() {
    // Clearing pending stops the resends and keeps a late login reply from opening menus.
    if (pending == MasterRequest::Login) pending = MasterRequest::None;
    closeMenu("WaitingForMasterServer");
    returnToMenu("Multiplayer");
    state = MasterState::LoggedOut;
}

// Runs once a frame with the seconds passed: first the resends, then the listing and cooldowns,
// last the received packets, so an answer read now takes effect on the timers in the next call.
void MasterServerClient::update(float seconds) {
    if (pending != MasterRequest::None) {
        resendTimer -= seconds;
        if (resendTimer < 0.0f) {
            if (pending == MasterRequest::Login)
                sendLogin(true, silent);
            else
                sendRequest(pending);
            // Set here as well because a sender that returns early does not restart it, and the
            // resend would then be tried in every frame.
            resendTimer = kResendSeconds;
        }
        giveUpTimer -= seconds;
        if (giveUpTimer < 0.0f) {
            // An expired login is handled like a refusal, so the player gets the time-out message;
            // the other requests are dropped without one.
            if (pending == MasterRequest::Login) loginFailed(MasterLoginResult::TimeOut);
            pending = MasterRequest::None;
        }
    }
    if (listed) {
        // A level change is reported at once, without waiting for statusTimer.
        refreshServerListing();
        statusTimer -= seconds;
        if (statusTimer < 0.0f) sendServerStatus();
        if (refusals > 0 && gServerHost && gServerHost->getConnectionCount() < gServerHost->getMaxPlayers())
            refusals = 0;
    }
    if (listCooldown > 0.0f) listCooldown -= seconds;
    if (searchCooldown > 0.0f) searchCooldown -= seconds;
    if (!socketSetUp || !gNetworkSystem) return;
    // The bound keeps a flood of packets from holding up the frame; what is left waits for the
    // next call.
    for (int32_t i = 0; i < 1000 && socket.hasData(); ++i) {
        SocketAddress sender;
        BitStream message;
        gNetworkSystem->receivePacket(sender, message, socket);
        if (!message.empty()) handleMessage(sender, message);
    }
}

void MasterServerClient::shutdown() {
    // Read before sendLogout, which sets the state to LoggedOut.
    const bool wasLoggedIn = isLoggedIn();
    sendLogout();
    // The pause lies between the logout and the closing of its socket, and is skipped when there
    // was no login to end.
    if (wasLoggedIn && gPlatformSystem) gPlatformSystem->sleep(100);
    if (gNetworkSystem && socket.isOpen) {
        gNetworkSystem->forgetHeldPackets(socket);
        gNetworkSystem->closeSocket(socket);
    }
    socketSetUp = false;
    // An empty list makes a later sendLogin load the zones again.
    zones.zones.clear();
}
