/*
 * Splits long messages into fragment pieces for sending and joins received pieces back into one
 * stream. The sender cuts the message in offset order under one id and hands each piece to
 * sendPacket, so simulated loss and reordering act on single pieces. The receiver appends the
 * piece it expects next, parks later ones, and after each full-sized append pulls parked pieces
 * that now fit. A piece shorter than kFragmentPayloadBytes ends the message. After completion the
 * assembler ignores further pieces of that id until reset(), while a piece with another id
 * discards whatever is held.
 */
#include "engine/net/FragmentAssembler.h"

#include "engine/core/SizeChecks.h"
#include "engine/net/NetworkSystem.h"

// ---------------------------------------------------------------------------
// Sending

bool NetworkSystem::sendFragmented(NetworkSocket& socket, const SocketAddress& address, const BitStream& message) {
    int32_t total = message.size();
    if (total > kMaxFragmentedMessageBytes) return false;
    // A forced id serves one message and is then set back to -1; nextFragmentId does not advance
    // for it. Refusing an oversized message leaves both untouched.
    bool forced = forcedFragmentId != -1;
    int32_t id = forced ? forcedFragmentId : nextFragmentId;
    int32_t remaining = total;
    int32_t offset = 0;
    bool result = true;
    const uint8_t* bytes = message.data();
    uint8_t padded[kFragmentPayloadBytes];
    while (remaining > 0) {
        BitStream piece;
        piece.setBitPacked(true);
        // The header fills 1 + 2 + 3 + 2 = 8 whole bytes, so the payload starts on a byte
        // boundary, as receivePiece demands.
        piece.reserve(size_t(kFragmentHeaderBytes + kFragmentPayloadBytes));
        piece.writeUInt(8, uint32_t(kMessageTypeFragment));
        piece.writeInt(16, id);
        piece.writeInt(24, offset);
        int32_t length;
        if (remaining > kFragmentPayloadBytes) {
            length = kFragmentPayloadBytes;
        } else if (remaining == kFragmentPayloadBytes) {
            // One zero byte more, so that the last piece is short and ends
            // the message; the caller's message itself is left as it is.
            remaining = kFragmentPayloadBytes + 1;
            length = kFragmentPayloadBytes;
        } else {
            length = remaining;
        }
        piece.writeInt(16, length);
        // Counts how many bytes of this piece exist in the message. With total 2600 the pieces are
        // 1300 at offset 0, 1300 at 1300, then 1 at 2600; for the last one real is 0, and the
        // piece is built from padded instead of reading past the end of bytes.
        int32_t real = offset + length <= total ? length : (offset < total ? total - offset : 0);
        if (real == length) {
            piece.appendBytes(bytes + offset, size_t(length));
        } else {
            for (int32_t i = 0; i < length; ++i) padded[i] = i < real ? bytes[offset + i] : 0;
            piece.appendBytes(padded, size_t(length));
        }
        // A failed piece does not stop the rest from being sent; it only makes the final result
        // false.
        if (!sendPacket(piece, socket, address)) result = false;
        remaining -= length;
        offset += length;
    }
    if (forced)
        forcedFragmentId = -1;
    else
        ++nextFragmentId;
    return result;
}

// ---------------------------------------------------------------------------
// Receiving

FragmentAssembler::~FragmentAssembler() { clearPending(); }

void FragmentAssembler::reset() {
    stream_.clear();
    messageId_ = -1;
    assembling_ = false;
    expectedOffset_ = 0;
    complete_ = false;
    clearPending();
}

// Slots emptied by consumePending stay in the vector as null, so its size is not the count.
int32_t FragmentAssembler::pendingCount() const {
    int32_t n = 0;
    for (const PendingPiece* p : pending_) n += p ? 1 : 0;
    return n;
}

// The returned offset only says that the piece was well formed. It is also returned for pieces
// that were ignored, so isComplete() is what tells that a message is ready.
int32_t FragmentAssembler::receivePiece(BitStream& piece) {
    int32_t id = piece.readInt(16);
    int32_t offset = piece.readInt(24);
    int32_t length = piece.readInt(16);
    // The header must be whole and the length must match the payload that
    // came with it; anything else would place wrong bytes.
    if (piece.hasFailed() || !piece.isBitPacked() || piece.cursorByte() != uint32_t(kFragmentHeaderBytes) ||
        piece.cursorBit() != 0)
        return -1;
    if (length > kFragmentPayloadBytes || piece.size() - kFragmentHeaderBytes != length ||
        !tableFits(offset, length, 1, kMaxFragmentedMessageBytes))
        return -1;
    const uint8_t* payload = piece.data() + kFragmentHeaderBytes;

    // Assembly begins only with the piece at offset 0. A piece of another id throws away the
    // current message even when its own offset is not 0, and is then not kept itself.
    if (!assembling_ || id != messageId_) {
        reset();
        if (offset == 0) appendPiece(payload, offset, length, id);
        return offset;
    }
    if (complete_) return offset;  // a late duplicate; the host resets after handling
    // A repeated first piece falls through to storePending, which drops it because 0 lies before
    // the expected offset.
    if (offset != 0 && offset == expectedOffset_)
        appendPiece(payload, offset, length, id);
    else
        storePending(payload, offset, length);
    return offset;
}

void FragmentAssembler::appendPiece(const uint8_t* payload, int32_t offset, int32_t length, int32_t id) {
    stream_.setBitPacked(true);
    stream_.appendBytes(payload, size_t(length));
    messageId_ = id;
    assembling_ = true;
    // Must be set before consumePending, which searches for exactly this offset.
    expectedOffset_ = offset + length;
    if (length >= kFragmentPayloadBytes) {
        consumePending();
        return;
    }
    complete_ = true;
    clearPending();
    stream_.rewind();
}

void FragmentAssembler::storePending(const uint8_t* payload, int32_t offset, int32_t length) {
    // A piece before the expected offset can never be used; one already held
    // is a duplicate.
    if (offset < expectedOffset_ || findPending(offset) >= 0) return;
    // Since a null slot is reused before the vector grows, this limit bounds the vector's length
    // as well.
    if (pendingCount() >= kMaxPendingPieces) return;
    PendingPiece* p = new PendingPiece();
    p->payload.setBitPacked(true);
    p->payload.appendBytes(payload, size_t(length));
    p->offset = offset;
    p->length = length;
    int32_t slot = findFreePending();
    if (slot >= 0)
        pending_[size_t(slot)] = p;
    else
        pending_.push_back(p);
}

// Example: pieces arrive at 0, 2600 and 1300. The one at 2600 is parked; appending 1300 moves the
// expected offset to 2600, and the parked piece follows here.
void FragmentAssembler::consumePending() {
    for (;;) {
        int32_t slot = findPending(expectedOffset_);
        if (slot < 0) return;
        PendingPiece* p = pending_[size_t(slot)];
        // The slot is emptied before the delete, so a later clearPending cannot free the same
        // piece twice.
        pending_[size_t(slot)] = nullptr;
        int32_t length = p->length;
        stream_.appendBytes(p->payload.data(), size_t(length));
        expectedOffset_ += length;
        delete p;
        // A short piece ends the message, so pieces still parked are of no use and are freed. The
        // rewind lets the host read from the first byte.
        if (length < kFragmentPayloadBytes) {
            complete_ = true;
            clearPending();
            stream_.rewind();
            return;
        }
    }
}

int32_t FragmentAssembler::findPending(int32_t offset) const {
    for (size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i] && pending_[i]->offset == offset) return int32_t(i);
    return -1;
}

int32_t FragmentAssembler::findFreePending() const {
    for (size_t i = 0; i < pending_.size(); ++i)
        if (!pending_[i]) return int32_t(i);
    return -1;
}

void FragmentAssembler::clearPending() {
    for (PendingPiece* p : pending_) delete p;
    pending_.clear();
}
