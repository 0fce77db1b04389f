#pragma once
#include <cstdint>

// A 32-bit millisecond clock from an arbitrary start that wraps to 0.
class TimerSystem {
public:
    virtual ~TimerSystem() = default;
    virtual uint32_t currentTimeMs() = 0;

    uint32_t wrapValue = 4294967295u;
};

extern TimerSystem* gTimerSystem;

// Milliseconds from `earlier` to `later` with the one wrap rule of the program:
// when the later reading is smaller, elapsed = later + wrap - earlier.
inline uint32_t elapsedMs(uint32_t earlier, uint32_t later, uint32_t wrap = 4294967295u) {
    return later >= earlier ? later - earlier : uint32_t(uint64_t(later) + wrap - earlier);
}
