#pragma once
// The game protocol between the client host and the server host: message
// types, join results, baseline kinds and the field layouts of every message
// both hosts read. Every message is one BitStream whose first 8 bits (always
// bit-packed) give its type; the rest follows in the layouts below.
//
//   Join                    int32 protocol, string name, int32 data rate,
//                           bool low bandwidth, string password
//   JoinResponse            int32 result; Ok adds uint32 client identifier
//   short messages          uint32 client identifier (ReadyToConnect,
//                           Disconnect, Alive, LeaveGame, ReadyToPlay)
//   ReadyToConnectResponse  world description without the secret value
//   NewWorld                world description with it
//   ConnectResponse         int32 sequence, int32 hero's level, world
//                           description with the secret value, text commands
//   Connect                 string hero name, string class name
//   ClientData              int32 acknowledged, int32 sequence,
//                           record(ClientData): the hero's position and
//                           origin, uint3 facing, int32 cursor kind, int12
//                           target, bool moved; text commands
//   ServerData              int32 acknowledged, int32 sequence, text commands,
//                           record(PlayerList), record(GameState), removals
//                           (bool any; int12 count, int12 numbers), entity
//                           records (int12 number, uint4 type code,
//                           record(type)) up to int12 -1, record(PlayerState),
//                           sound events (bool any; int32 count; per event
//                           int32 handle, source, level, float x, y, minimum
//                           distance)
//   JoinResponse Ok         adds the 16 type baselines after the identifier
//   OutOfGame...Data        int32 acknowledged, int32 sequence, text commands
//                           (the server's adds the player list record)
//   FindServer              int32 request (1)
//   FindServerResponse      string name, int32 players, int32 maximum,
//                           bool password, int32 level value
//
// ServerData to a client in this process, or while the network is
// local-only, is byte form after the type: 4 bytes per integer and bool.
//
// Every reader fails closed: a string over kMaxNetString bytes, a count
// beyond the bits left, or a message cut short gives false.
#include <cstdint>
#include <string>
#include <vector>

class BitStream;

namespace NetMessage {
enum Type : int32_t {
    FindServer = 0,
    ClientData = 1,
    FindServerResponse = 2,
    ServerData = 3,
    Join = 4,
    JoinResponse = 5,
    ReadyToConnect = 6,
    ReadyToConnectResponse = 7,
    Connect = 8,
    ConnectResponse = 9,
    NewWorld = 10,
    Disconnect = 11,
    Alive = 12,
    LeaveGame = 13,
    OutOfGameClientData = 14,
    OutOfGameServerData = 15,
    Fragment = 16,
    AssistedJoin = 17,
    JoinInvite = 18,
    NotLoggedIntoMasterServer = 19,
    ReadyToPlay = 20,
    // One past the last: "no message" where a type is stored.
    None = 21,
};
// The log name of a type; "Unknown" outside the table.
const char* name(int32_t type);
}  // namespace NetMessage

namespace JoinResult {
enum Value : int32_t { Ok = 0, IncorrectProtocol = 1, IncorrectPassword = 2, ServerFull = 3 };
// The text the client shows for a refusal; "" for Ok and unknown values.
const char* text(int32_t result);
}  // namespace JoinResult

// Kinds of baseline record, the first key of the baseline stores.
namespace NetObjectType {
enum Value : int32_t {
    PlayerState = 0,
    Item = 1,
    Quest = 2,
    GameState = 3,
    // 4..13 are the entity type codes.
    ClientData = 14,
    PlayerList = 15,
    Count = 16,
};
}  // namespace NetObjectType

// 21, with bit 30 set when the expansion is present: hosts with and without
// it refuse each other.
int32_t protocolNumber(bool expansionPresent);

// The longest string any message may carry, and the most text commands,
// sound events, player slots and covenants one message may hold.
constexpr int32_t kMaxNetString = 256;
constexpr int32_t kMaxTextCommands = 1024;
constexpr int32_t kMaxSoundEvents = 1024;
constexpr int32_t kMaxPlayerSlots = 64;
constexpr int32_t kMaxCovenants = 32;
// Entity numbers are slots of the 1500-slot tables; the 12-bit -1 ends the
// entity records.
constexpr int32_t kEntityNumbers = 1500;
inline bool isEntityNumber(int32_t n) { return n >= 0 && n < kEntityNumbers; }
inline bool isEntityTypeCode(int32_t type) { return type >= 4 && type <= 13; }
// The hero's facing: one of eight directions.
constexpr int32_t kFacingCount = 8;

// A string of at most kMaxNetString bytes; false (stream failed) otherwise.
bool readNetString(BitStream& stream, std::string& out);
// A count written as int32 that must fit the bits left at minBits each.
bool readNetCount(BitStream& stream, int32_t minBitsEach, int32_t limit, int32_t& out);

struct JoinRequest {
    int32_t protocol = 0;
    std::string name;
    int32_t dataRate = 0;
    bool lowBandwidth = false;
    std::string password;
};
void writeJoin(BitStream& stream, const JoinRequest& join);
// After the type. With protocolOnly only the protocol number is read.
bool readJoin(BitStream& stream, JoinRequest& join, bool protocolOnly = false);

// Type, then the uint32 client identifier.
void writeShortMessage(BitStream& stream, int32_t type, uint32_t clientId);

// The arguments of the world's rebuild-if-changed build, and its secret value.
struct WorldDescription {
    int32_t adventureNumber = -1;  // the world size entry
    uint32_t seed = 0;
    std::string name;
    int32_t startingLevel = 0;
    uint32_t secretValue = 0;
    int32_t difficulty = 0;
    int32_t sixth = 0;  // the content mask
};
// ReadyToConnectResponse's layout has no secret value; NewWorld's and
// ConnectResponse's carry it after the starting level.
void writeWorldDescription(BitStream& stream, const WorldDescription& world, bool withSecret);
bool readWorldDescription(BitStream& stream, WorldDescription& world, bool withSecret);

// One text command in flight: its line and the sender's sequence number when
// it was queued.
struct TextCommand {
    int32_t tag = 0;
    std::string line;
};
// bool any; then int32 count and per command int32 tag, string line.
void writeTextCommandBlock(BitStream& stream, const std::vector<TextCommand>& commands);
bool readTextCommandBlock(BitStream& stream, std::vector<TextCommand>& commands);

// The multiplayer player list, inside a PlayerList record.
struct PlayerListEntry {
    int32_t entity = -1;
    std::string name;
    int32_t level = -1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t health = 0;
    int32_t maxHealth = 0;
    int32_t heroLevel = 0;
    int32_t skillTree1 = 0;
    int32_t skillTree2 = 0;
};
struct PlayerList {
    std::string worldName;
    std::vector<PlayerListEntry> slots;
};
void writePlayerList(BitStream& stream, const PlayerList& list);
bool readPlayerList(BitStream& stream, PlayerList& list);

// The head of ClientData, ServerData and the out-of-game pair.
struct SequenceHead {
    int32_t acknowledged = -1;
    int32_t sequence = 0;
};
void writeSequenceHead(BitStream& stream, const SequenceHead& head);
bool readSequenceHead(BitStream& stream, SequenceHead& head);

struct ConnectResponseHead {
    int32_t sequence = 0;
    int32_t level = 0;
    WorldDescription world;
};
// Without the text commands, which follow.
void writeConnectResponseHead(BitStream& stream, const ConnectResponseHead& head);
bool readConnectResponseHead(BitStream& stream, ConnectResponseHead& head);

struct ServerSummary {
    std::string name;
    int32_t players = 0;
    int32_t maxPlayers = 0;
    bool password = false;
    int32_t level = -1;
};
void writeServerSummary(BitStream& stream, const ServerSummary& summary);
bool readServerSummary(BitStream& stream, ServerSummary& summary);

// The removals of ServerData: bool any; int12 count; int12 entity numbers.
void writeRemovals(BitStream& stream, const std::vector<int32_t>& numbers);
// False on a count or number outside the entity table.
bool readRemovals(BitStream& stream, std::vector<int32_t>& numbers);

// One queued sound as it travels.
struct SoundEventRecord {
    int32_t handle = -1;
    int32_t source = -1;
    int32_t level = -1;
    float x = 0.0f;
    float y = 0.0f;
    float minDistance = 0.0f;
};
void writeSoundEvents(BitStream& stream, const std::vector<SoundEventRecord>& events);
bool readSoundEvents(BitStream& stream, std::vector<SoundEventRecord>& events);

// The client's hero as ClientData reports it.
struct ClientUpdate {
    int32_t level = -1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t originLevel = -1;
    float originX = 0.0f;
    float originY = 0.0f;
    int32_t facing = 0;
    int32_t cursor = 0;
    int32_t target = -1;
    bool moved = false;
};
// The fields of the ClientData record, recorded or plain as the stream is.
void writeClientUpdate(BitStream& stream, const ClientUpdate& update);
bool readClientUpdate(BitStream& stream, ClientUpdate& update);
