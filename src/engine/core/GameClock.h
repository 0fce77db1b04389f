#pragma once
// A span or point of time: days, hours, minutes and fractional seconds, kept
// normalised. Game time on the server, durations of quests and effects, and
// the real time since start that the timer keeps for animations.
#include <cstdint>
#include <string>

class BitStream;

struct GameClock {
    int32_t days = 0;
    int32_t hours = 0;     // 0-23 when normalised
    int32_t minutes = 0;   // 0-59 when normalised
    float seconds = 0.0f;  // 0 up to below 60 when normalised

    // days 0, hours 0, the given minutes and seconds, normalised.
    static GameClock make(int32_t minutes, float seconds);

    void copy(const GameClock& other) { *this = other; }
    // other minus this, field by field, then normalised. A negative span
    // borrows from the days.
    GameClock difference(const GameClock& other) const;
    // Compare days, then hours, minutes, seconds; for normalised clocks.
    bool isAfter(const GameClock& other) const;
    bool isBefore(const GameClock& other) const;
    bool notAfter(const GameClock& other) const;

    // Carries seconds into minutes, minutes into hours, hours into days, then
    // borrows at most one unit each for negative seconds, minutes and hours.
    void normalize();
    float totalSeconds() const;

    // The clock's form in network messages and save files: days, hours and
    // minutes as signed 32-bit integers, then the seconds as a float.
    void write(BitStream& stream) const;

    // asClock: "m:ss", "h:mm:ss" or "d:hh:mm:ss" (first field two wide).
    // Otherwise words with localisation tokens: seconds below a minute, else
    // minutes; a count within tolerance of 1 takes the singular, one within
    // tolerance of a whole number no decimals.
    std::string format(bool asClock, float tolerance) const;
};

// A clock of max(seconds, 0), normalised, then GameClock::format.
std::string formatSeconds(float seconds, bool asClock, float tolerance);
// "1$$DaysAbrev$$ 2$$HoursAbrev$$ 3$$MinutesAbrev$$ 4$$SecondsAbrev$$", each
// part only when above 0; "" for a zero duration.
std::string formatDurationShort(int32_t extraDays, uint32_t milliseconds);
