#pragma once
// The text-command channel of one peer: the commands queued for it ride in
// every message until the peer acknowledges a sequence number at or past
// their tag; of the commands received, only those tagged after the last
// message whose commands already ran are run, so each runs once however
// often it arrives.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "netplay/NetProtocol.h"

class TextCommandChannel {
public:
    // Queues a line, tagged with the own sequence number of the moment.
    void queue(const std::string& line, int32_t ownSequence) { outgoing_.push_back({ownSequence, line}); }
    // Drops every command the peer has seen: tag at most ack.
    void acknowledge(int32_t ack);
    const std::vector<TextCommand>& outgoing() const { return outgoing_; }
    void writeOutgoing(BitStream& stream) const { writeTextCommandBlock(stream, outgoing_); }

    // Runs the commands of a received block tagged after lastRun, in order.
    static void runNew(const std::vector<TextCommand>& received, int32_t lastRun,
                       const std::function<void(const std::string&)>& run);

    void clear() { outgoing_.clear(); }

private:
    std::vector<TextCommand> outgoing_;
};
