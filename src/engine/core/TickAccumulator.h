#pragma once
#include <cstdint>

// The server's fixed-step clock: frame time goes into an accumulator, 50 ms
// ticks move into pending time while it holds more than a tick (at most
// 250 ms of pending time), and the pending time is run tick by tick.
class TickAccumulator {
public:
    static constexpr uint32_t kTickMs = 50;
    static constexpr uint32_t kMaxPendingMs = 250;

    // Adds a frame's milliseconds unless paused.
    void add(uint32_t milliseconds, bool paused);
    // Takes one pending tick; false when none is left.
    bool takeTick();

    uint32_t accumulatedMs() const { return accumulated_; }
    uint32_t pendingMs() const { return pending_; }
    uint64_t ticksRun() const { return ticksRun_; }
    void reset();

private:
    uint32_t accumulated_ = 0;
    uint32_t pending_ = 0;
    uint64_t ticksRun_ = 0;
};
