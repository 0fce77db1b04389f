/*
 * Gives a 32-bit millisecond clock: monotonic time plus an offset fixed at construction, with sums
 * that wrap modulo 2^32.
 */
#include "platform/linux/LinuxTimerSystem.h"

#include <time.h>

namespace {
uint32_t monotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}
}  // namespace

// Unsigned wrap allows a reading below the real clock: 10 wanted at 500 stores 4294966806, and 500
// plus that is 10.
LinuxTimerSystem::LinuxTimerSystem(uint32_t readingNow) : offset_(readingNow - monotonicMs()) {}

uint32_t LinuxTimerSystem::currentTimeMs() { return monotonicMs() + offset_; }
