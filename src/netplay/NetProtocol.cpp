/*
 * Writes and reads the bodies of the game's network messages, each write function mirrored by a
 * read function with the same fields in the same order. Strings go through readNetString, and most
 * list counts through readNetCount, which bound them before memory is set aside; a breach marks
 * the stream as failed, so one hasFailed check at the end covers a whole run of reads. Optional
 * lists begin with a flag that stands alone when the list is empty. The player list can also be
 * coded against a field record attached to the stream.
 */
#include "netplay/NetProtocol.h"

#include "engine/core/SizeChecks.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"

namespace {
// Indexed by the message type, so the order is part of the protocol: AssistedJoin is 17 and
// NotLoggedIntoMasterServer 19. A new type needs its name at the same position.
const char* const kTypeNames[NetMessage::None] = {
    "FindServer",
    "ClientData",
    "FindServerResponse",
    "ServerData",
    "Join",
    "JoinResponse",
    "ReadyToConnect",
    "ReadyToConnectResponse",
    "Connect",
    "ConnectResponse",
    "NewWorld",
    "Disconnect",
    "Alive",
    "LeaveGame",
    "OutOfGameClientData",
    "OutOfGameServerData",
    "Fragment",
    "AssistedJoin",
    "JoinInvite",
    "NotLoggedIntoMasterServer",
    "ReadyToPlay",
};

// The fewest bits an int32 takes in the stream's mode: the short form's
// flag and 16 bits, or 4 bytes.
int32_t minIntBits(const BitStream& stream) { return stream.isBitPacked() ? 17 : 32; }
// This and minIntBits must stay at or below the real cost of a value; a higher figure would make
// readNetCount refuse genuine lists.
int32_t minStringBits() { return 8; }
}  // namespace

const char* NetMessage::name(int32_t type) {
    // None is the number of names, so it is itself out of range and gives "Unknown".
    return type >= 0 && type < NetMessage::None ? kTypeNames[type] : "Unknown";
}

const char* JoinResult::text(int32_t result) {
    switch (result) {
        case IncorrectProtocol:
            return "$$NetworkMessageIncorrectProtocol$$";
        case IncorrectPassword:
            return "$$NetworkMessageIncorrectPassword$$";
        case ServerFull:
            return "$$NetworkMessageServerFull$$";
        default:
            // Results without a text of their own give an empty string, not null.
            return "";
    }
}

// 0x15 is 21, so the two numbers differ only in bit 30, and a game with the expansion and one
// without never show the same protocol.
int32_t protocolNumber(bool expansionPresent) { return expansionPresent ? 0x40000015 : 21; }

bool readNetString(BitStream& stream, std::string& out) {
    stream.readString(out);
    if (stream.hasFailed()) return false;
    // The length is checked after the read. Marking the stream makes later hasFailed checks see
    // the refusal even when a caller ignores the result.
    if (out.size() > size_t(kMaxNetString)) {
        out.clear();
        stream.markFailed();
        return false;
    }
    return true;
}

bool readNetCount(BitStream& stream, int32_t minBitsEach, int32_t limit, int32_t& out) {
    out = stream.readInt(32);
    if (stream.hasFailed() || out < 0 || out > limit || !countFits(out, minBitsEach, stream.remainingBits())) {
        // A refused count becomes 0, so a caller that goes on regardless loops over nothing.
        out = 0;
        stream.markFailed();
        return false;
    }
    return true;
}

void writeJoin(BitStream& stream, const JoinRequest& join) {
    stream.writeInt(32, join.protocol);
    stream.writeString(join.name);
    stream.writeInt(32, join.dataRate);
    stream.writeBool(join.lowBandwidth);
    stream.writeString(join.password);
}

bool readJoin(BitStream& stream, JoinRequest& join, bool protocolOnly) {
    join.protocol = stream.readInt(32);
    // Stops after the number when only that is wanted, which lets a caller look at the protocol
    // without relying on the layout of the rest; the other fields stay untouched.
    if (protocolOnly || stream.hasFailed()) return !stream.hasFailed();
    if (!readNetString(stream, join.name)) return false;
    join.dataRate = stream.readInt(32);
    join.lowBandwidth = stream.readBool();
    return readNetString(stream, join.password);
}

void writeShortMessage(BitStream& stream, int32_t type, uint32_t clientId) {
    // The mode comes first, since it decides how the type and the identifier are laid out.
    stream.setBitPacked(true);
    stream.writeUInt(8, uint32_t(type));
    stream.writeUInt(32, clientId);
}

void writeWorldDescription(BitStream& stream, const WorldDescription& world, bool withSecret) {
    stream.writeInt(32, world.adventureNumber);
    stream.writeUInt(32, world.seed);
    stream.writeString(world.name);
    stream.writeInt(32, world.startingLevel);
    // Nothing in the stream tells whether the secret is there, so writer and reader must be given
    // the same withSecret; a mismatch would shift difficulty and what follows.
    if (withSecret) stream.writeUInt(32, world.secretValue);
    stream.writeInt(32, world.difficulty);
    stream.writeInt(32, world.sixth);
}

bool readWorldDescription(BitStream& stream, WorldDescription& world, bool withSecret) {
    world.adventureNumber = stream.readInt(32);
    world.seed = stream.readUInt(32);
    if (!readNetString(stream, world.name)) return false;
    world.startingLevel = stream.readInt(32);
    // Without the secret the field is zeroed, so no value from an earlier read survives.
    world.secretValue = withSecret ? stream.readUInt(32) : 0u;
    world.difficulty = stream.readInt(32);
    world.sixth = stream.readInt(32);
    return !stream.hasFailed();
}

void writeTextCommandBlock(BitStream& stream, const std::vector<TextCommand>& commands) {
    stream.writeBool(!commands.empty());
    if (commands.empty()) return;
    stream.writeInt(32, int32_t(commands.size()));
    for (const TextCommand& c : commands) {
        stream.writeInt(32, c.tag);
        stream.writeString(c.line);
    }
}

bool readTextCommandBlock(BitStream& stream, std::vector<TextCommand>& commands) {
    commands.clear();
    const bool any = stream.readBool();
    if (stream.hasFailed()) return false;
    if (!any) return true;
    int32_t count = 0;
    // In bit-packed mode a command takes at least 17 + 8 = 25 bits, so a count of 40 needs 1000
    // bits left.
    if (!readNetCount(stream, minIntBits(stream) + minStringBits(), kMaxTextCommands, count)) return false;
    commands.resize(size_t(count));
    for (TextCommand& c : commands) {
        c.tag = stream.readInt(32);
        // Also catches a failed read of the tag, because readNetString tests the stream. The list
        // is emptied, so that no half-read commands remain.
        if (!readNetString(stream, c.line)) {
            commands.clear();
            return false;
        }
    }
    return true;
}

void writePlayerList(BitStream& stream, const PlayerList& list) {
    stream.writeString(list.worldName);
    const int32_t count = int32_t(list.slots.size());
    // While a record is active the slot count goes through the record instead of the stream, and
    // the slots are nested in it until endNested. The reader must be in the same state to find the
    // count.
    FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr;
    if (record)
        record->beginRecordList(count);
    else
        stream.writeInt(32, count);
    for (const PlayerListEntry& e : list.slots) {
        stream.writeInt(32, e.entity);
        stream.writeString(e.name);
        stream.writeInt(32, e.level);
        stream.writeFloat(e.x);
        stream.writeFloat(e.y);
        stream.writeInt(32, e.health);
        stream.writeInt(32, e.maxHealth);
        stream.writeInt(32, e.heroLevel);
        stream.writeInt(32, e.skillTree1);
        stream.writeInt(32, e.skillTree2);
    }
    if (record) record->endNested();
}

bool readPlayerList(BitStream& stream, PlayerList& list) {
    list.slots.clear();
    if (!readNetString(stream, list.worldName)) return false;
    FieldRecord* record = stream.isRecordingActive() ? stream.record() : nullptr;
    int32_t count = 0;
    if (record) {
        count = record->readRecordList();
        // This count does not pass through readNetCount, so its range is checked here before the
        // resize.
        if (count < 0 || count > kMaxPlayerSlots) {
            stream.markFailed();
            count = 0;
        }
    } else {
        // Eight ints, two floats and a string per slot.
        readNetCount(stream, 10 * minIntBits(stream) + minStringBits(), kMaxPlayerSlots, count);
    }
    list.slots.resize(size_t(count));
    for (PlayerListEntry& e : list.slots) {
        // Breaks rather than returns, so that the nested list is still closed below.
        if (stream.hasFailed()) break;
        e.entity = stream.readInt(32);
        readNetString(stream, e.name);
        e.level = stream.readInt(32);
        e.x = stream.readFloat();
        e.y = stream.readFloat();
        e.health = stream.readInt(32);
        e.maxHealth = stream.readInt(32);
        e.heroLevel = stream.readInt(32);
        e.skillTree1 = stream.readInt(32);
        e.skillTree2 = stream.readInt(32);
    }
    // Closes what readRecordList opened, after a failure too, so the record's nesting stays
    // balanced.
    if (record) record->endNested();
    if (stream.hasFailed()) list.slots.clear();
    return !stream.hasFailed();
}

void writeSequenceHead(BitStream& stream, const SequenceHead& head) {
    stream.writeInt(32, head.acknowledged);
    stream.writeInt(32, head.sequence);
}

bool readSequenceHead(BitStream& stream, SequenceHead& head) {
    head.acknowledged = stream.readInt(32);
    head.sequence = stream.readInt(32);
    return !stream.hasFailed();
}

void writeConnectResponseHead(BitStream& stream, const ConnectResponseHead& head) {
    stream.writeInt(32, head.sequence);
    stream.writeInt(32, head.level);
    // This head includes the secret; readConnectResponseHead passes true as well.
    writeWorldDescription(stream, head.world, true);
}

bool readConnectResponseHead(BitStream& stream, ConnectResponseHead& head) {
    head.sequence = stream.readInt(32);
    head.level = stream.readInt(32);
    return readWorldDescription(stream, head.world, true);
}

void writeServerSummary(BitStream& stream, const ServerSummary& summary) {
    stream.writeString(summary.name);
    stream.writeInt(32, summary.players);
    stream.writeInt(32, summary.maxPlayers);
    stream.writeBool(summary.password);
    stream.writeInt(32, summary.level);
}

bool readServerSummary(BitStream& stream, ServerSummary& summary) {
    if (!readNetString(stream, summary.name)) return false;
    summary.players = stream.readInt(32);
    summary.maxPlayers = stream.readInt(32);
    summary.password = stream.readBool();
    summary.level = stream.readInt(32);
    return !stream.hasFailed();
}

void writeRemovals(BitStream& stream, const std::vector<int32_t>& numbers) {
    stream.writeBool(!numbers.empty());
    if (numbers.empty()) return;
    // The count and the numbers share the 12-bit form, unlike the other lists here, whose counts
    // are 32-bit values.
    stream.writeInt(12, int32_t(numbers.size()));
    for (int32_t n : numbers) stream.writeInt(12, n);
}

bool readRemovals(BitStream& stream, std::vector<int32_t>& numbers) {
    numbers.clear();
    const bool any = stream.readBool();
    if (stream.hasFailed()) return false;
    if (!any) return true;
    // 12 bits each in bit-packed mode, 4 bytes in byte form.
    const int32_t bitsEach = stream.isBitPacked() ? 12 : 32;
    const int32_t count = stream.readInt(12);
    // The same tests as in readNetCount, repeated because that function reads a 32-bit count. In
    // bit-packed mode 100 numbers need 1200 bits.
    if (stream.hasFailed() || count < 0 || count > kEntityNumbers ||
        !countFits(count, bitsEach, stream.remainingBits())) {
        stream.markFailed();
        return false;
    }
    numbers.resize(size_t(count));
    for (int32_t& n : numbers) {
        n = stream.readInt(12);
        // Each number must be a valid entity number, so the caller can use it as an index. One bad
        // number drops the whole list, and no removal is carried out from a damaged message.
        if (stream.hasFailed() || !isEntityNumber(n)) {
            numbers.clear();
            stream.markFailed();
            return false;
        }
    }
    return true;
}

void writeSoundEvents(BitStream& stream, const std::vector<SoundEventRecord>& events) {
    stream.writeBool(!events.empty());
    if (events.empty()) return;
    stream.writeInt(32, int32_t(events.size()));
    for (const SoundEventRecord& e : events) {
        stream.writeInt(32, e.handle);
        stream.writeInt(32, e.source);
        stream.writeInt(32, e.level);
        stream.writeFloat(e.x);
        stream.writeFloat(e.y);
        stream.writeFloat(e.minDistance);
    }
}

bool readSoundEvents(BitStream& stream, std::vector<SoundEventRecord>& events) {
    events.clear();
    const bool any = stream.readBool();
    if (stream.hasFailed()) return false;
    if (!any) return true;
    int32_t count = 0;
    // Three ints and three floats; a float takes at least 17 bits packed.
    if (!readNetCount(stream, 3 * minIntBits(stream) + 3 * (stream.isBitPacked() ? 17 : 32), kMaxSoundEvents, count))
        return false;
    events.resize(size_t(count));
    for (SoundEventRecord& e : events) {
        e.handle = stream.readInt(32);
        e.source = stream.readInt(32);
        e.level = stream.readInt(32);
        e.x = stream.readFloat();
        e.y = stream.readFloat();
        e.minDistance = stream.readFloat();
    }
    // The loop does not test each event; a stream that ran out anywhere in it empties the list
    // here, so no partly read event gets out.
    if (stream.hasFailed()) events.clear();
    return !stream.hasFailed();
}

void writeClientUpdate(BitStream& stream, const ClientUpdate& u) {
    stream.writeInt(32, u.level);
    stream.writeFloat(u.x);
    stream.writeFloat(u.y);
    stream.writeInt(32, u.originLevel);
    stream.writeFloat(u.originX);
    stream.writeFloat(u.originY);
    // The mask keeps the value within its 3 bits: 9 is sent as 1, and -1 as 7. The reader
    // therefore gets 0 to 7.
    stream.writeUInt(3, uint32_t(u.facing) & 7u);
    stream.writeInt(32, u.cursor);
    stream.writeInt(12, u.target);
    stream.writeBool(u.moved);
}

bool readClientUpdate(BitStream& stream, ClientUpdate& u) {
    u.level = stream.readInt(32);
    u.x = stream.readFloat();
    u.y = stream.readFloat();
    u.originLevel = stream.readInt(32);
    u.originX = stream.readFloat();
    u.originY = stream.readFloat();
    u.facing = int32_t(stream.readUInt(3));
    u.cursor = stream.readInt(32);
    u.target = stream.readInt(12);
    u.moved = stream.readBool();
    // Tells only that the message was long enough. Levels, positions, cursor and target are
    // returned as sent, so range checks are up to the caller.
    return !stream.hasFailed();
}
