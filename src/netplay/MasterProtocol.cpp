/*
 * Turns the master-server messages into bits and back, one write and read pair per message body. A
 * sender starts with masterMessage, which writes the type, and appends a body; a reader takes the
 * type off first and then calls the matching read function. Each pair must keep the same field
 * order and widths, because nothing in the stream marks the fields. After a false return the
 * output may be partly filled and is not to be used.
 */
#include "netplay/MasterProtocol.h"

#include <cstring>

#include "netplay/NetProtocol.h"

namespace MasterMessage {
const char* name(int32_t type) {
    // Indexed by the message type, so the order must follow the Type enum; 12 or a negative value
    // gives "Unknown".
    static const char* const kNames[] = {"Login",       "LoginReply",      "ServerStatus", "NotLoggedIn",
                                         "ListRequest", "ServerList",      "ServerDown",   "Logout",
                                         "ZoneSelect",  "ZoneSelectReply", "Search",       "AssistedJoinRequest"};
    return type >= 0 && type < int32_t(std::size(kNames)) ? kNames[type] : "Unknown";
}
}  // namespace MasterMessage

BitStream masterMessage(int32_t type) {
    BitStream m;
    // Set before the first write, so that the type takes 4 bits and the fields after it follow
    // directly.
    m.setBitPacked(true);
    m.writeUInt(4, uint32_t(type));
    return m;
}

void writeMasterLogin(BitStream& m, const MasterLogin& login) {
    m.writeUInt(32, login.token);
    m.writeInt(32, login.game);
    m.writeInt(32, 1);
    m.writeInt(32, login.protocol);
    m.writeInt(32, login.zoneVersion);
    m.writeInt(32, login.zone);
    m.writeInt(32, 0);
    m.writeInt(32, 1);
    m.writeInt(32, login.platform);
    m.writeUInt(32, uint32_t(login.keys.size()));
    m.appendBytes(login.keys.data(), login.keys.size());
}

bool readMasterLogin(BitStream& m, MasterLogin& login) {
    login.token = m.readUInt(32);
    login.game = m.readInt(32);
    // This and the two bare reads below step over the constants writeMasterLogin puts there; their
    // values are ignored, but skipping a read would shift the fields behind them.
    m.readInt(32);
    login.protocol = m.readInt(32);
    login.zoneVersion = m.readInt(32);
    login.zone = m.readInt(32);
    m.readInt(32);
    m.readInt(32);
    login.platform = m.readInt(32);
    const uint32_t n = m.readUInt(32);
    // Checked before the resize, so a false length cannot cause a large allocation.
    if (m.hasFailed() || n == 0 || n > kMaxLoginBlockBytes || int64_t(n) * 8 > m.remainingBits()) return false;
    login.keys.resize(n);
    return readRawBytes(m, login.keys.data(), n);
}

bool readRawBytes(BitStream& m, uint8_t* out, size_t n) {
    if (m.hasFailed() || int64_t(n) * 8 > m.remainingBits()) {
        m.markFailed();
        return false;
    }
    if (n == 0) return true;
    const uint8_t* p = m.data() + m.cursorByte();
    // How far into the current byte the cursor stands; in byte form it is taken as 0, which allows
    // the plain copy.
    const int32_t shift = m.isBitPacked() ? m.cursorBit() : 0;
    if (shift == 0) {
        std::memcpy(out, p, n);
    } else {
        // The bits left mean the byte after the last one read is the stream's.
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t((p[i] >> shift) | (p[i + 1] << (8 - shift)));
    }
    // Whole bytes were taken, so the bit position within the byte stays the same.
    m.setCursor(m.cursorByte() + uint32_t(n), shift);
    return true;
}

namespace {
bool allOf(const std::string& text, size_t most, bool host) {
    if (text.empty() || text.size() > most) return false;
    for (char c : text) {
        // Letters and digits pass in both cases; hosts may add dots and hyphens, names only the
        // underscore.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        (host ? c == '.' || c == '-' : c == '_');
        if (!ok) return false;
    }
    return true;
}
}  // namespace

bool isSafeZoneList(const MasterZoneList& list) {
    if (list.zones.empty() || list.zones.size() > size_t(kMaxZones)) return false;
    for (const MasterZone& z : list.zones)
        if (!allOf(z.name, 32, false) || !allOf(z.host, 253, true)) return false;
    return true;
}

void writeZoneList(BitStream& m, const MasterZoneList& list) {
    m.writeInt(32, list.version);
    m.writeInt(32, int32_t(list.zones.size()));
    for (const MasterZone& z : list.zones) {
        m.writeString(z.name);
        m.writeString(z.host);
    }
}

bool readZoneList(BitStream& m, MasterZoneList& list) {
    list = MasterZoneList();
    list.version = m.readInt(32);
    int32_t count = 0;
    // Room to read a longer list than we keep: the check after says no.
    if (!readNetCount(m, 16, 4096, count)) return false;
    list.zones.resize(size_t(count));
    for (MasterZone& z : list.zones)
        if (!readNetString(m, z.name) || !readNetString(m, z.host)) return false;
    return !m.hasFailed();
}

void writeServerRows(BitStream& m, const std::vector<MasterServerRow>& rows) {
    m.writeInt(32, int32_t(rows.size()));
    for (const MasterServerRow& r : rows) {
        writeSocketAddress(m, r.first);
        m.writeBool(r.hasSecond);
        if (r.hasSecond) writeSocketAddress(m, r.second);
        m.writeString(r.name);
        m.writeInt(32, r.players);
        m.writeInt(32, r.maxPlayers);
        m.writeBool(r.password);
        m.writeInt(32, r.serverId);
        m.writeInt(32, r.level);
    }
}

bool readServerRows(BitStream& m, std::vector<MasterServerRow>& rows) {
    rows.clear();
    int32_t count = 0;
    // Each row holds at least an address, two flags, a string and four
    // ints (17 bits each at the least, bit-packed).
    if (!readNetCount(m, 48 + 2 + 8 + 4 * 17, kMaxServerRows, count)) return false;
    rows.resize(size_t(count));
    for (MasterServerRow& r : rows) {
        readSocketAddress(m, r.first);
        r.hasSecond = m.readBool();
        // The second address is in the stream only when the flag says so; reading it regardless
        // would misplace the rest of the row.
        if (r.hasSecond) readSocketAddress(m, r.second);
        if (!readNetString(m, r.name)) return false;
        r.players = m.readInt(32);
        r.maxPlayers = m.readInt(32);
        r.password = m.readBool();
        r.serverId = m.readInt(32);
        r.level = m.readInt(32);
        // Stops at the first row that was cut short instead of running through the remaining
        // count.
        if (m.hasFailed()) return false;
    }
    return true;
}

void writeServerStatus(BitStream& m, const MasterServerStatus& s) {
    m.writeInt(32, s.level);
    m.writeString(s.name);
    m.writeInt(32, s.players);
    m.writeInt(32, s.maxPlayers);
    m.writeBool(s.password);
    writeSocketAddress(m, s.address);
}

bool readServerStatus(BitStream& m, MasterServerStatus& s) {
    s.level = m.readInt(32);
    // Returns early on a bad name; the fields after it keep their former values.
    if (!readNetString(m, s.name)) return false;
    s.players = m.readInt(32);
    s.maxPlayers = m.readInt(32);
    s.password = m.readBool();
    readSocketAddress(m, s.address);
    return !m.hasFailed();
}
