/*
 * Counts a randomly chosen time down to zero and carries its state through a bit stream; reaching
 * zero does not clear running, which is what lets isExpired() report it.
 */
#include "shared/CountdownTimer.h"

#include <cmath>

#include "engine/core/RandomSystem.h"
#include "engine/net/BitStream.h"

void CountdownTimer::start() {
    running = true;
    // With min 2, max 6 and a draw of 0.25 the length is 2 + 0.25 x 4 = 3.
    length = min + gRandomSystem->randomFloat(RandomGeneral) * (max - min);
    remaining = length;
}

void CountdownTimer::tick(float seconds) {
    if (!running) return;
    remaining -= seconds;
    if (remaining < 0.0f) remaining = 0.0f;
}

// The order of the fields must match read().
void CountdownTimer::write(BitStream& stream) const {
    stream.writeBool(running);
    stream.writeFloat(min);
    stream.writeFloat(max);
    stream.writeFloat(length);
    stream.writeFloat(remaining);
}

void CountdownTimer::read(BitStream& stream) {
    running = stream.readBool();
    min = stream.readFloat();
    max = stream.readFloat();
    length = stream.readFloat();
    remaining = stream.readFloat();
    // A remaining time of NaN would fail every comparison with 0, so the timer would run without
    // ever expiring.
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(length) || !std::isfinite(remaining)) {
        stream.markFailed();
        *this = CountdownTimer();
    }
}

void CountdownTimer::tickAll(const std::vector<CountdownTimer*>& timers, float seconds) {
    for (CountdownTimer* timer : timers)
        if (timer && timer->running) timer->tick(seconds);
}
