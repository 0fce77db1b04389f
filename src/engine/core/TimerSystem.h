#pragma once
#include <cstdint>

#include "engine/core/GameClock.h"

// A 32-bit millisecond clock from an arbitrary start that wraps to 0.
class TimerSystem {
public:
    virtual ~TimerSystem() = default;
    virtual uint32_t currentTimeMs() = 0;

    // Once per frame: advances runClock, the real time since start that
    // animations, fades and key repeat read, to `now` (a reading of this
    // clock; the frame loop passes the one it already took). The first call
    // only takes the reading.
    void updateRunClock(uint32_t now);
    void updateRunClock() { updateRunClock(currentTimeMs()); }

    uint32_t wrapValue = 4294967295u;
    GameClock runClock;

private:
    bool runClockStarted_ = false;
    uint32_t runClockReading_ = 0;
};

extern TimerSystem* gTimerSystem;

// Milliseconds from `earlier` to `later` with the one wrap rule of the program:
// when the later reading is smaller, elapsed = later + wrap - earlier.
inline uint32_t elapsedMs(uint32_t earlier, uint32_t later, uint32_t wrap = 4294967295u) {
    return later >= earlier ? later - earlier : uint32_t(uint64_t(later) + wrap - earlier);
}

// Blinks with the running clock: false for a period of 0 or less, else true
// while floor(total seconds / period) is even.
bool blinkPhase(float period);
