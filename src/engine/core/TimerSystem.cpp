/*
 * Advances the run clock by the wrap-aware difference between successive clock readings, and
 * derives a blink phase from its total.
 */
#include "engine/core/TimerSystem.h"

#include <cmath>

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

bool blinkPhase(float period) {
    if (period <= 0.0f || !gTimerSystem) return false;
    // A period of 0.5 at 1.2 seconds gives floor(2.4) = 2, even, so true.
    const double phase = std::floor(double(gTimerSystem->runClock.totalSeconds()) / double(period));
    return std::fmod(phase, 2.0) == 0.0;
}
