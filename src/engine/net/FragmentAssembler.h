#pragma once
// Messages longer than 1300 bytes travel as pieces, each a message of type 16
// of its own (bit-packed, least significant bit first):
//   bits  0-7   type 16
//   bits  8-23  message id, low 16 bits of the sender's counter (signed)
//   bits 24-47  byte offset of the payload in the message (signed)
//   bits 48-63  payload length, at most 1300 (signed)
//   byte 8 on   the payload
// A message of exactly a multiple of 1300 bytes gains one zero byte, so that
// its last piece is shorter than 1300 and marks the end.
//
// Pieces carry no connection identifier and are not scrambled: the hosts keep
// one assembler per known peer and drop pieces from anyone else. An assembler
// holds a bounded message and a bounded number of early pieces.
#include <cstdint>
#include <vector>

#include "engine/net/BitStream.h"

constexpr int32_t kMessageTypeFragment = 16;
constexpr int32_t kFragmentPayloadBytes = 1300;
constexpr int32_t kFragmentHeaderBytes = 8;
// The largest message sent or assembled in pieces.
constexpr int32_t kMaxFragmentedMessageBytes = 4 << 20;
// Pieces that may wait for their turn per peer.
constexpr int32_t kMaxPendingPieces = 256;

class FragmentAssembler {
public:
    FragmentAssembler() = default;
    ~FragmentAssembler();
    FragmentAssembler(const FragmentAssembler&) = delete;
    FragmentAssembler& operator=(const FragmentAssembler&) = delete;

    // Empties the assembler: no message, no pending pieces.
    void reset();
    // A received type-16 message whose cursor stands after the type byte.
    // Returns the piece's offset, or -1 when the piece is malformed and dropped.
    int32_t receivePiece(BitStream& piece);

    // The whole message is held; stream() reads it from its first byte.
    bool isComplete() const { return complete_; }
    BitStream& stream() { return stream_; }
    bool isAssembling() const { return assembling_; }
    int32_t messageId() const { return messageId_; }
    int32_t expectedOffset() const { return expectedOffset_; }
    int32_t pendingCount() const;

private:
    struct PendingPiece {
        BitStream payload;
        int32_t offset = 0;
        int32_t length = 0;
    };

    void appendPiece(const uint8_t* payload, int32_t offset, int32_t length, int32_t id);
    void storePending(const uint8_t* payload, int32_t offset, int32_t length);
    void consumePending();
    int32_t findPending(int32_t offset) const;
    int32_t findFreePending() const;
    void clearPending();

    BitStream stream_;
    int32_t messageId_ = -1;
    // Separate from the id: an id of 65535 reads back as -1 and must still
    // start a message.
    bool assembling_ = false;
    int32_t expectedOffset_ = 0;
    bool complete_ = false;
    std::vector<PendingPiece*> pending_;
};
