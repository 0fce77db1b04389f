#include "engine/core/TimerSystem.h"

TimerSystem* gTimerSystem = nullptr;

void TimerSystem::updateRunClock(uint32_t now) {
    if (!runClockStarted_) {
        runClockStarted_ = true;
        runClockReading_ = now;
        return;
    }
    const uint32_t elapsed = elapsedMs(runClockReading_, now, wrapValue);
    runClockReading_ = now;
    runClock.seconds += float(double(elapsed) / 1000.0);
    runClock.normalize();
}
