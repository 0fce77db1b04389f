#pragma once
// A timer of a random length between min and max seconds, held by value in
// its owner. Entities tick the timers their parts registered once per update
// (EntityBase::timers).
#include <vector>

class BitStream;

struct CountdownTimer {
    // running = true; length = remaining = min + r x (max - min), r drawn from
    // random stream 0.
    void start();
    // When running: remaining -= seconds, never below 0.
    void tick(float seconds);
    // Running and nothing remains; a timer never started never expires.
    bool isExpired() const { return running && remaining <= 0.0f; }

    // running (bool), then min, max, length and remaining (floats).
    void write(BitStream& stream) const;
    // The same five values. A time that is not a finite number never comes
    // from a real timer: the stream is marked failed and the timer reset.
    void read(BitStream& stream);

    // tick on every listed timer that is there and running.
    static void tickAll(const std::vector<CountdownTimer*>& timers, float seconds);

    bool running = false;
    float min = 0.0f;
    float max = 0.0f;
    float length = 0.0f;     // chosen at the last start
    float remaining = 0.0f;  // never below 0
};
