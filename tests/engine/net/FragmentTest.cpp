/*
 * Tests how a large message is cut into numbered pieces for sending and put together again on
 * arrival. The fixture sends a message through a loop-back queue and collects the pieces, each
 * with its cursor just after the type byte, where the assembler expects it. Other tests build
 * pieces by hand to control the id, offset and length. The checks cover piece sizes, order, ids,
 * malformed pieces and the limits on waiting pieces and message size.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "engine/net/FragmentAssembler.h"

namespace {
struct Piece {
    int32_t id, offset, length;
    BitStream stream;  // as received: bit-packed, cursor after the type byte
};

// Pieces go to the loop-back queue: the network is not local-only, but the
// destination carries the loop-back marker, so nothing reaches the OS.
class FragmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        net_ = gNetworkSystem;
        net_->localOnly = false;
        NetworkSocket::setAddress(sender_.address, kPortServer, false, true);
        NetworkSocket::setAddress(receiver_.address, kPortClient, false, true);
        // Copied after receiver_ has its address. The family is changed in the copy only, so the
        // socket's own address stays as it was set.
        to_ = receiver_.address;
        to_.family = kAddressFamilyLoopback;
    }

    BitStream messageOfSize(int32_t bytes) {
        BitStream m;
        m.setBitPacked(true);
        // Since 31 is odd, the pattern repeats only after 256 bytes. 1300 is not a multiple of
        // 256, so the first piece starts with 7 and the second with 115, and swapped pieces would
        // be noticed.
        for (int32_t i = 0; i < bytes; ++i) m.writeByte(uint8_t(i * 31 + 7));
        return m;
    }

    // Sends the message and empties the receiver's queue at once, so the pieces of one call don't
    // mix with those of the next.
    std::vector<Piece> send(const BitStream& message) {
        EXPECT_TRUE(net_->sendFragmented(sender_, to_, message));
        std::vector<Piece> pieces;
        while (receiver_.hasData()) {
            Piece p;
            SocketAddress from;
            net_->receivePacket(from, p.stream, receiver_);
            p.stream.setBitPacked(true);
            p.stream.rewind();
            EXPECT_EQ(p.stream.readUInt(8), uint32_t(kMessageTypeFragment));
            // The header is read from a copy, which leaves the cursor of p.stream after the type
            // byte for receivePiece.
            BitStream header(p.stream);
            p.id = header.readInt(16);
            p.offset = header.readInt(24);
            p.length = header.readInt(16);
            pieces.push_back(std::move(p));
        }
        return pieces;
    }

    // Builds a piece by hand in the order type, id, offset, length, payload. `length` is only what
    // the header claims and may differ from `payloadBytes`, which is how a cut-off piece is made.
    static BitStream rawPiece(int32_t id, int32_t offset, int32_t length, int32_t payloadBytes) {
        BitStream s;
        s.setBitPacked(true);
        s.writeUInt(8, 16);
        s.writeInt(16, id);
        s.writeInt(24, offset);
        s.writeInt(16, length);
        for (int32_t i = 0; i < payloadBytes; ++i) s.writeByte(uint8_t(i));
        s.rewind();
        s.readUInt(8);
        return s;
    }

    // Declared before the sockets, so it is built before them and destroyed after them.
    NetSystems systems_;
    NetworkSystem* net_ = nullptr;
    NetworkSocket sender_, receiver_;
    SocketAddress to_;
};
}  // namespace

TEST_F(FragmentTest, PieceSizesAndThePaddingByte) {
    struct Case {
        int32_t size;
        std::vector<int32_t> lengths;
        int32_t assembled;
    };
    // The last piece has to be shorter than 1300 bytes, as that marks the end. A message of
    // exactly 2600 bytes therefore gets a third piece with one zero byte and arrives as 2601
    // bytes.
    for (const Case& c : {Case{2600, {1300, 1300, 1}, 2601}, Case{1301, {1300, 1}, 1301},
                          Case{2601, {1300, 1300, 1}, 2601}, Case{1300, {1300, 1}, 1301}, Case{50, {50}, 50}}) {
        BitStream message = messageOfSize(c.size);
        std::vector<Piece> pieces = send(message);
        ASSERT_EQ(pieces.size(), c.lengths.size()) << c.size;
        FragmentAssembler a;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].length, c.lengths[i]);
            EXPECT_EQ(pieces[i].offset, int32_t(i) * 1300);
            // An accepted piece returns its own offset, a refused one returns -1.
            EXPECT_EQ(a.receivePiece(pieces[i].stream), pieces[i].offset);
        }
        ASSERT_TRUE(a.isComplete()) << c.size;
        BitStream& got = a.stream();
        ASSERT_EQ(got.size(), c.assembled);
        // Compares over the length of the sent message only, since the assembled one may be a byte
        // longer.
        EXPECT_TRUE(std::equal(message.bytes().begin(), message.bytes().end(), got.bytes().begin()));
        if (c.assembled > c.size) {
            EXPECT_EQ(got.bytes().back(), 0);
        }
        EXPECT_EQ(got.cursorByte(), 0u) << "ready to read";
        EXPECT_EQ(message.size(), c.size) << "the caller's message is left as it was";
    }
}

TEST_F(FragmentTest, OutOfOrderPiecesOfTheCurrentMessageWait) {
    // 3000 bytes make pieces of 1300, 1300 and 400.
    std::vector<Piece> pieces = send(messageOfSize(3000));
    ASSERT_EQ(pieces.size(), 3u);
    FragmentAssembler a;
    a.receivePiece(pieces[0].stream);
    a.receivePiece(pieces[2].stream);
    EXPECT_FALSE(a.isComplete());
    EXPECT_EQ(a.pendingCount(), 1);
    // The middle piece closes the gap, and the waiting last piece is joined in the same call.
    a.receivePiece(pieces[1].stream);
    ASSERT_TRUE(a.isComplete());
    EXPECT_EQ(a.stream().size(), 3000);
    EXPECT_EQ(a.pendingCount(), 0);
}

TEST_F(FragmentTest, ANewMessageMustStartWithItsFirstPiece) {
    std::vector<Piece> first = send(messageOfSize(3000));
    std::vector<Piece> second = send(messageOfSize(3000));
    FragmentAssembler a;
    // Leaves the assembler in the middle of one message, so that the next piece arrives with
    // another id.
    a.receivePiece(first[0].stream);
    // 2, 1, 3 of the next message: 2 resets and is dropped, 1 starts, 3 waits
    // for the lost 2 forever.
    a.receivePiece(second[1].stream);
    EXPECT_FALSE(a.isAssembling());
    a.receivePiece(second[0].stream);
    a.receivePiece(second[2].stream);
    EXPECT_FALSE(a.isComplete());
    EXPECT_EQ(a.expectedOffset(), 1300);
}

TEST_F(FragmentTest, IdsCountUpAndAForcedIdIsUsedOnce) {
    EXPECT_EQ(send(messageOfSize(1400))[0].id, 0);
    EXPECT_EQ(send(messageOfSize(1400))[0].id, 1);
    // The forced id replaces the counter for one message and is then cleared to -1. The counter
    // doesn't advance meanwhile, so the message after it gets 2.
    net_->forcedFragmentId = 0;
    EXPECT_EQ(send(messageOfSize(1400))[0].id, 0);
    EXPECT_EQ(net_->forcedFragmentId, -1);
    EXPECT_EQ(net_->nextFragmentId, 2);
    EXPECT_EQ(send(messageOfSize(1400))[0].id, 2);

    // The id field has 16 bits: 65535 reads back as -1, and still completes.
    net_->nextFragmentId = 65535;
    std::vector<Piece> pieces = send(messageOfSize(1400));
    EXPECT_EQ(pieces[0].id, -1);
    FragmentAssembler a;
    for (Piece& p : pieces) a.receivePiece(p.stream);
    EXPECT_TRUE(a.isComplete());
    EXPECT_EQ(send(messageOfSize(1400))[0].id, 0) << "after 65536 messages the ids repeat";
}

TEST_F(FragmentTest, MalformedPiecesAreDropped) {
    FragmentAssembler a;
    // Ends after the id, so the offset and length can't be read.
    BitStream truncated;
    truncated.setBitPacked(true);
    truncated.writeUInt(8, 16);
    truncated.writeInt(16, 1);
    truncated.rewind();
    truncated.readUInt(8);
    EXPECT_EQ(a.receivePiece(truncated), -1);

    BitStream shortPayload = rawPiece(1, 0, 1300, 10);
    EXPECT_EQ(a.receivePiece(shortPayload), -1) << "length says 1300, 10 bytes came";
    // The payload matches the claimed 1400 bytes here, so the piece is refused for its size alone.
    BitStream tooLong = rawPiece(1, 0, 1400, 1400);
    EXPECT_EQ(a.receivePiece(tooLong), -1);
    BitStream negative = rawPiece(1, -1300, 10, 10);
    EXPECT_EQ(a.receivePiece(negative), -1);
    BitStream huge = rawPiece(1, kMaxFragmentedMessageBytes, 10, 10);
    EXPECT_EQ(a.receivePiece(huge), -1);
    EXPECT_FALSE(a.isAssembling());

    // The dropped pieces left nothing behind, so the same id can still start. At 10 bytes the
    // piece is shorter than 1300 and completes the message by itself.
    BitStream fine = rawPiece(1, 0, 10, 10);
    EXPECT_EQ(a.receivePiece(fine), 0);
    EXPECT_TRUE(a.isComplete());
}

TEST_F(FragmentTest, PendingPiecesAreBounded) {
    FragmentAssembler a;
    BitStream first = rawPiece(7, 0, 1300, 1300);
    a.receivePiece(first);
    // Offsets start at 2600 and leave 1300 open, so none of these can be joined yet. The last 50
    // go beyond the limit and are dropped.
    for (int32_t k = 0; k < kMaxPendingPieces + 50; ++k) {
        BitStream p = rawPiece(7, 2600 + 1300 * k, 1300, 1300);
        a.receivePiece(p);
    }
    EXPECT_EQ(a.pendingCount(), kMaxPendingPieces);
    // Duplicates and pieces behind the expected offset are not kept.
    BitStream again = rawPiece(7, 2600, 1300, 1300);
    a.receivePiece(again);
    BitStream dupFirst = rawPiece(7, 0, 1300, 1300);
    a.receivePiece(dupFirst);
    EXPECT_EQ(a.pendingCount(), kMaxPendingPieces);
    // The missing piece joins everything that waited.
    BitStream gap = rawPiece(7, 1300, 1300, 1300);
    a.receivePiece(gap);
    // The two pieces before the waiting ones cover 2600 bytes, and each waiting piece adds 1300.
    // All were full-sized, so the message isn't complete.
    EXPECT_EQ(a.expectedOffset(), 2600 + 1300 * kMaxPendingPieces);
    EXPECT_FALSE(a.isComplete());
    a.reset();
    EXPECT_EQ(a.pendingCount(), 0);
    EXPECT_TRUE(a.stream().empty());
}

TEST_F(FragmentTest, OversizedMessagesAreNotSent) {
    BitStream big;
    big.setBitPacked(true);
    // One byte over the limit, the smallest size that must be refused.
    std::vector<uint8_t> bytes(size_t(kMaxFragmentedMessageBytes) + 1, 1);
    big.appendBytes(bytes.data(), bytes.size());
    EXPECT_FALSE(net_->sendFragmented(sender_, to_, big));
    // The size is checked before sending starts, so not even a first piece is queued.
    EXPECT_FALSE(receiver_.hasData());
}
