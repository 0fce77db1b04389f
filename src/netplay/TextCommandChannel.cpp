/*
 * Drops the outgoing commands a peer has acknowledged and runs the newly received ones, deciding
 * both by comparing each command's tag with a sequence number.
 */
#include "netplay/TextCommandChannel.h"

#include <algorithm>

void TextCommandChannel::acknowledge(int32_t ack) {
    outgoing_.erase(
        std::remove_if(outgoing_.begin(), outgoing_.end(), [ack](const TextCommand& c) { return c.tag <= ack; }),
        outgoing_.end());
}

void TextCommandChannel::runNew(const std::vector<TextCommand>& received, int32_t lastRun,
                                const std::function<void(const std::string&)>& run) {
    for (const TextCommand& c : received)
        if (c.tag > lastRun) run(c.line);
}
