#pragma once
#include "engine/core/TimerSystem.h"

// CLOCK_MONOTONIC milliseconds truncated to 32 bits. Tests may make the clock
// read a chosen value now (for instance just before it wraps).
class LinuxTimerSystem : public TimerSystem {
public:
    LinuxTimerSystem() = default;
    explicit LinuxTimerSystem(uint32_t readingNow);
    uint32_t currentTimeMs() override;

private:
    uint32_t offset_ = 0;
};
