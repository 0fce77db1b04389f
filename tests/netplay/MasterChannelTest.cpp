// The master-server channel: sealed payloads open only once, only at the
// other end of their own session, and only unaltered; the login's key block
// opens only with the private half of the key it was made for.
#include <gtest/gtest.h>

#include <string>

#include "netplay/MasterChannel.h"
#include "netplay/MasterProtocol.h"
#include "netplay/MasterServerKey.h"
#include "support/TestSupport.h"

namespace {
// Each turn of the loop moves `at` one past the next newline, so the leading '#' lines are skipped
// and the first line after them comes back without its newline. A last line with no newline is
// returned whole, since substr stops at the end of the text.
std::string keyLine(const std::string& file) {
    std::string text = readWholeFile(fixturePath("master/" + file));
    size_t at = 0;
    while (at < text.size() && text[at] == '#') at = text.find('\n', at) + 1;
    return text.substr(at, text.find('\n', at) - at);
}

// The integer goes in before the string, and the tests read the opened block back in that same
// order.
BitStream plaintext(int32_t value) {
    BitStream p;
    p.setBitPacked(true);
    p.writeInt(32, value);
    p.writeString("payload");
    return p;
}

// Returns the message with its cursor already past the 4 bits that come before the sealed block,
// because open() reads from where the cursor stands.
BitStream sealed(MasterChannel& from, int32_t value) {
    BitStream m = masterMessage(MasterMessage::ServerList);
    from.seal(plaintext(value), m);
    m.rewind();
    m.readUInt(4);
    return m;
}

// The two ends of one session. The flag tells which end a channel speaks for, and the master's
// keys are a copy of the client's, so generate() has to run before setKeys().
struct Session {
    MasterChannel client{false};
    MasterChannel master{true};
    Session() {
        client.generate();
        master.setKeys(client.key, client.nonce);
    }
};
}  // namespace

TEST(MasterChannel, OpensEachBlockOnceAndOnlyUnaltered) {
    Session s;
    // Two blocks in a row through the same pair: opening the first must leave the channel ready
    // for the second.
    for (int32_t value : {7, 8}) {
        BitStream m = sealed(s.master, value);
        BitStream plain;
        ASSERT_TRUE(s.client.open(m, plain));
        EXPECT_EQ(plain.readInt(32), value);
        EXPECT_EQ(plain.readString(), "payload");
    }
    // The same block again: a replay.
    BitStream first = sealed(s.master, 9);
    // Copied before the first open, while the cursor still stands at the block. The refusal below
    // therefore comes from the block having been opened already, not from a stream that was read
    // to its end.
    BitStream copy = first;
    BitStream plain;
    ASSERT_TRUE(s.client.open(first, plain));
    EXPECT_FALSE(s.client.open(copy, plain));

    // Every third bit of the counter, length, body and tag flipped.
    const BitStream good = sealed(s.master, 10);
    // A step of 3 shares no factor with 8, so within three bytes each of the eight bit positions
    // has been hit once. Bit 11, for example, is byte 1 with the mask 1 << 3. The last byte is
    // left out.
    for (int32_t bit = 8; bit < (good.size() - 1) * 8; bit += 3) {
        BitStream bad = good;
        bad.data()[bit / 8] ^= uint8_t(1u << (bit % 8));
        bad.rewind();
        bad.readUInt(4);
        EXPECT_FALSE(s.client.open(bad, plain)) << "bit " << bit;
    }
    // The unaltered block still has to open after all those refusals: a failed open must not use
    // up the counter it read, or one damaged copy would shut out the real block.
    BitStream intact = good;
    intact.rewind();
    intact.readUInt(4);
    EXPECT_TRUE(s.client.open(intact, plain));
}

TEST(MasterChannel, RefusesOwnDirectionOtherSessionsAndBadLengths) {
    Session s, other;
    // Sealed and opened by the same end with the same keys, so the direction is all that can tell
    // the block apart.
    BitStream own = sealed(s.client, 1);
    BitStream plain;
    EXPECT_FALSE(s.client.open(own, plain)) << "a block of our own, sent back";
    // `other` generated its own key and nonce, so the direction is right here and only the session
    // differs.
    BitStream previous = sealed(other.master, 2);
    EXPECT_FALSE(s.client.open(previous, plain)) << "a block of another session";

    // `length` is what the block claims and `bytes` is what follows it: nothing, 15 bytes, one
    // more than the largest block, and 40 claimed with 20 present.
    struct Case {
        uint32_t length;
        size_t bytes;
    } const cases[] = {{0, 0}, {15, 15}, {MasterChannel::kMaxBlockBytes + 1, 20}, {40, 20}};
    for (const Case& c : cases) {
        BitStream m;
        m.setBitPacked(true);
        // The counter word carries the master's direction bit, so the client does not take the
        // block for one of its own. There are no 4 leading bits here: the stream starts at the
        // block itself.
        m.writeUInt(32, MasterChannel::kFromMaster | 50u);
        m.writeUInt(32, c.length);
        for (size_t i = 0; i < c.bytes; ++i) m.writeUInt(8, uint8_t(i));
        m.rewind();
        EXPECT_FALSE(s.client.open(m, plain)) << c.length;
    }
    // This channel has had neither generate() nor setKeys(), so even a genuine block must be
    // refused.
    MasterChannel unkeyed;
    BitStream m = sealed(s.master, 3);
    EXPECT_FALSE(unkeyed.open(m, plain));
}

TEST(MasterChannel, LoginKeysOpenOnlyWithTheirPrivateKey) {
    const std::string privateKey = keyLine("master.key"), publicKey = keyLine("master.pub");
    ASSERT_TRUE(isMasterPublicKey(publicKey));
    MasterChannel client;
    client.generate();
    // wrapChannelKeys fills the block from the client's key and nonce, and unwrapChannelKeys puts
    // both into the master's channel. Both are compared, since the two ends need the same pair.
    std::vector<uint8_t> block;
    ASSERT_TRUE(wrapChannelKeys(publicKey, client, block));
    MasterChannel master(true);
    ASSERT_TRUE(unwrapChannelKeys(privateKey, block, master));
    EXPECT_EQ(master.key, client.key);
    EXPECT_EQ(master.nonce, client.nonce);

    const MasterKeyPair stranger = makeMasterKeyPair();
    MasterChannel other(true);
    EXPECT_FALSE(unwrapChannelKeys(stranger.privateText, block, other));
    // One bit in the middle of the block is flipped and the right private key is used, so the
    // alteration alone has to cause the refusal.
    block[block.size() / 2] ^= 1;
    EXPECT_FALSE(unwrapChannelKeys(privateKey, block, other));
    EXPECT_FALSE(wrapChannelKeys("not a key", client, block));
    EXPECT_FALSE(isMasterPublicKey(publicKey.substr(0, publicKey.size() / 2)));
}

TEST(MasterChannel, EachKeyTextWrapsForItsOwnPrivateHalf) {
    // Loaded keys are kept between logins: a new key text must replace them.
    const std::string privateKey = keyLine("master.key"), publicKey = keyLine("master.pub");
    const MasterKeyPair stranger = makeMasterKeyPair();
    MasterChannel client;
    client.generate();
    struct Case {
        const std::string* publicText;
        const std::string* opens;
        // The rows go from the first key to the stranger's and back again. A key kept from the row
        // before would wrap for the wrong private half in the second or the third row.
        const std::string* refuses;
    } const cases[] = {{&publicKey, &privateKey, &stranger.privateText},
                       {&stranger.publicText, &stranger.privateText, &privateKey},
                       {&publicKey, &privateKey, &stranger.privateText}};
    for (const Case& c : cases) {
        std::vector<uint8_t> block;
        ASSERT_TRUE(wrapChannelKeys(*c.publicText, client, block));
        MasterChannel master(true);
        // The wrong key is tried first on the same channel, so the next line also shows that a
        // refused unwrap does not spoil a later good one.
        EXPECT_FALSE(unwrapChannelKeys(*c.refuses, block, master));
        ASSERT_TRUE(unwrapChannelKeys(*c.opens, block, master));
        EXPECT_EQ(master.key, client.key);
    }
}

TEST(MasterProtocol, RawBytesReadBackAtEveryBitOffsetAndFailWhenCut) {
    for (int32_t offset = 0; offset < 8; ++offset) {
        for (size_t count : {size_t(1), size_t(9), size_t(1024)}) {
            SCOPED_TRACE(::testing::Message() << "offset " << offset << ", " << count << " bytes");
            std::vector<uint8_t> source(count);
            // The factor 53 is odd, so the values run through all 256 bytes before they repeat; i
            // = 5 gives 272, stored as 16. A byte lost or swapped within such a run shows in the
            // comparison.
            for (size_t i = 0; i < count; ++i) source[i] = uint8_t(i * 53 + 7);
            BitStream m;
            m.setBitPacked(true);
            // Puts the raw bytes `offset` bits into the stream: an offset of 3 writes the bits 111
            // first.
            if (offset > 0) m.writeUInt(offset, (1u << offset) - 1u);
            for (uint8_t b : source) m.writeUInt(8, b);
            // Three bits behind the bytes: reading 5 back shows that readRawBytes left the cursor
            // exactly after the last byte.
            m.writeUInt(3, 5);
            m.rewind();
            if (offset > 0) m.readUInt(offset);
            std::vector<uint8_t> read(count);
            ASSERT_TRUE(readRawBytes(m, read.data(), count));
            EXPECT_EQ(read, source);
            EXPECT_EQ(m.readUInt(3), 5u);
            EXPECT_FALSE(m.hasFailed());

            // One byte short of what is asked.
            BitStream cut;
            cut.setBitPacked(true);
            if (offset > 0) cut.writeUInt(offset, 0);
            // Starts at 1, so count - 1 bytes are written; for a count of 1 the stream holds
            // nothing but the offset bits.
            for (size_t i = 1; i < count; ++i) cut.writeUInt(8, source[i]);
            cut.rewind();
            if (offset > 0) cut.readUInt(offset);
            EXPECT_FALSE(readRawBytes(cut, read.data(), count));
            EXPECT_TRUE(cut.hasFailed());
        }
    }
}

TEST(MasterChannel, BuiltInKeyIsTheCommittedPublicHalf) {
    // The constant in the program and the fixture must change together, or this comparison fails.
    EXPECT_EQ(std::string(kMasterServerPublicKey), keyLine("master.pub"));
}

TEST(MasterProtocol, ZoneListsThatMayReachTheConfiguration) {
    auto list = [](std::vector<MasterZone> zones) { return MasterZoneList{3, std::move(zones)}; };
    EXPECT_TRUE(isSafeZoneList(list({{"Local", "127.0.0.1"}, {"Other_2", "master-b.example"}})));
    std::vector<MasterZone> many(33, MasterZone{"Z", "h"});
    // Each list has one thing wrong with it: no zones, 33 zones, a quote, a line break or a dollar
    // sign in a name, a name of 33 characters, a semicolon in a host, a host of 254 characters, an
    // empty name.
    const MasterZoneList bad[] = {
        list({}),
        list(many),
        list({{"Quote\"", "h"}}),
        list({{"Line\nbreak", "h"}}),
        list({{"$$x$$", "h"}}),
        list({{std::string(33, 'a'), "h"}}),
        list({{"Z", "a;b"}}),
        list({{"Z", std::string(254, 'h')}}),
        list({{"", "h"}}),
    };
    for (const MasterZoneList& l : bad) EXPECT_FALSE(isSafeZoneList(l)) << l.zones.size();
}

TEST(MasterProtocol, ServerRowsAreBoundedByCountAndBitsLeft) {
    std::vector<MasterServerRow> rows(3);
    rows[1].hasSecond = true;
    rows[1].name = "Two";
    BitStream m;
    m.setBitPacked(true);
    writeServerRows(m, rows);
    m.rewind();
    std::vector<MasterServerRow> read;
    ASSERT_TRUE(readServerRows(m, read));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[1].name, "Two");
    // Only 32 bits follow each count. Four rows is a modest number, but it cannot be read from
    // what is left.
    for (int32_t count : {257, 4, -1}) {
        BitStream lie;
        lie.setBitPacked(true);
        lie.writeInt(32, count);
        lie.writeInt(32, 0);
        lie.rewind();
        EXPECT_FALSE(readServerRows(lie, read)) << count;
    }
}
