#include "engine/core/TickAccumulator.h"

void TickAccumulator::add(uint32_t milliseconds, bool paused) {
    if (!paused) {
        uint64_t sum = uint64_t(accumulated_) + milliseconds;
        accumulated_ = sum > 0xffffffffu ? 0xffffffffu : uint32_t(sum);
    }
    // A tick runs once more than its length has passed: exactly 50 ms
    // waits for the next frame.
    const uint32_t ticks = accumulated_ > kTickMs ? (accumulated_ - 1) / kTickMs : 0;
    accumulated_ -= ticks * kTickMs;
    uint64_t pending = uint64_t(pending_) + uint64_t(ticks) * kTickMs;
    // Catch-up is capped: after a long stall the world does not race ahead.
    pending_ = pending > kMaxPendingMs ? kMaxPendingMs : uint32_t(pending);
}

bool TickAccumulator::takeTick() {
    if (pending_ < kTickMs) return false;
    pending_ -= kTickMs;
    ++ticksRun_;
    return true;
}

void TickAccumulator::reset() {
    accumulated_ = 0;
    pending_ = 0;
    ticksRun_ = 0;
}
