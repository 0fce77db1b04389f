#pragma once
// The master-server protocol: a 4-bit type, then the fields below (int32 and
// uint32 in the stream's 32-bit forms); "payload" is a block of the secure
// channel (MasterChannel.h) holding a bit-packed plaintext.
//
//   Login (0)            uint32 token, int32 1, int32 1, int32 protocol,
//                        int32 zone list version, int32 zone, int32 0,
//                        int32 1, int32 platform, uint32 n, n bytes of the
//                        wrapped channel keys
//   LoginReply (1)       int32 result; not 0: uint32 token; 0: payload
//                        (int32 login, bool zones [int32 version, int32
//                        count, per zone string name, string host])
//   ServerStatus (2)     int32 login; payload (int32 level, string name,
//                        int32 players, int32 maximum, bool password,
//                        address)
//   NotLoggedIn (3)      int32 login (also game type 19 after its 8 bits)
//   ListRequest (4)      int32 login; payload (int32 the hero's level)
//   ServerList (5)       payload (int32 rows; per row address, bool second
//                        [address], string name, int32 players, int32
//                        maximum, bool password, int32 server, int32 level)
//   ServerDown (6), Logout (7)  int32 login; payload (int32 login)
//   ZoneSelect (8)       int32 login; payload (int32 zone)
//   ZoneSelectReply (9)  payload (int32 login)
//   Search (10)          int32 login; payload (string name)
//   AssistedJoinRequest (11)  int32 login; payload (address, int32 server)
//   AssistedJoin         game type 17 (8 bits); payload (address)
//
// Readers fail closed: a count beyond its bound or the bits left, a string
// over kMaxNetString bytes, or a message cut short gives false.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/BitStream.h"
#include "engine/net/SocketAddress.h"

namespace MasterMessage {
enum Type : int32_t {
    Login = 0,
    LoginReply = 1,
    ServerStatus = 2,
    NotLoggedIn = 3,
    ListRequest = 4,
    ServerList = 5,
    ServerDown = 6,
    Logout = 7,
    ZoneSelect = 8,
    ZoneSelectReply = 9,
    Search = 10,
    AssistedJoinRequest = 11,
};
const char* name(int32_t type);
}  // namespace MasterMessage

// Login refusals; 4 is the client's own give-up, never sent.
namespace MasterLoginResult {
enum Value : int32_t { Ok = 0, UnsupportedProtocol = 1, UnknownGame = 2, AlreadyLoggedIn = 3, TimeOut = 4 };
}

// Linux reports itself as neither of the two named platforms.
constexpr int32_t kMasterPlatformCode = 2;
// The bounds of what the master server may send.
constexpr int32_t kMaxServerRows = 256;
constexpr int32_t kMaxZones = 32;
constexpr uint32_t kMaxLoginBlockBytes = 1024;

struct MasterLogin {
    uint32_t token = 0;
    // The first int32: 1 names this game.
    int32_t game = 1;
    int32_t protocol = 0;
    int32_t zoneVersion = 0;
    int32_t zone = 0;
    int32_t platform = kMasterPlatformCode;
    std::vector<uint8_t> keys;
};
void writeMasterLogin(BitStream& m, const MasterLogin& login);
// After the type; false when cut short or the key block is out of bounds.
bool readMasterLogin(BitStream& m, MasterLogin& login);

struct MasterZone {
    std::string name;
    std::string host;
};
struct MasterZoneList {
    int32_t version = 0;
    std::vector<MasterZone> zones;
};
// 1 to kMaxZones zones, names [A-Za-z0-9_]{1,32}, hosts [A-Za-z0-9.-]{1,253}:
// only such a list may reach the configuration.
bool isSafeZoneList(const MasterZoneList& list);
void writeZoneList(BitStream& m, const MasterZoneList& list);
bool readZoneList(BitStream& m, MasterZoneList& list);

// One listed server: a second address when it has one.
struct MasterServerRow {
    SocketAddress first;
    bool hasSecond = false;
    SocketAddress second;
    std::string name;
    int32_t players = 0;
    int32_t maxPlayers = 0;
    bool password = false;
    int32_t serverId = -1;
    int32_t level = -1;
};
void writeServerRows(BitStream& m, const std::vector<MasterServerRow>& rows);
bool readServerRows(BitStream& m, std::vector<MasterServerRow>& rows);

struct MasterServerStatus {
    int32_t level = -1;
    std::string name;
    int32_t players = 0;
    int32_t maxPlayers = 0;
    bool password = false;
    SocketAddress address;
};
void writeServerStatus(BitStream& m, const MasterServerStatus& status);
bool readServerStatus(BitStream& m, MasterServerStatus& status);

// n raw bytes at the cursor, 8 bits each as appendBytes writes them, taken
// a word at a time; false (the stream failed) when fewer remain.
bool readRawBytes(BitStream& m, uint8_t* out, size_t n);

// A bit-packed stream that starts with the 4-bit type.
BitStream masterMessage(int32_t type);
