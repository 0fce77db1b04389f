/*
 * Keeps a time as days, hours, minutes and float seconds, and turns it into text. Creation,
 * subtraction and the formatting helpers pass through one normalising routine, which carries
 * overflow upwards, borrows for negative fields and saturates at the 32-bit limits. Comparison
 * works field by field, so it needs normalised clocks to give the right order. The $$...$$ words
 * are written into the texts as they stand.
 */
#include "engine/core/GameClock.h"

#include <cmath>

#include "engine/core/StringUtils.h"

GameClock GameClock::make(int32_t minutes, float seconds) {
    GameClock clock;
    clock.minutes = minutes;
    clock.seconds = seconds;
    clock.normalize();
    return clock;
}

namespace {
// -1, 0 or 1 as a is earlier, equal or later than b.
int compareClocks(const GameClock& a, const GameClock& b) {
    // The largest unit decides first, and a smaller one counts only on a tie. Unnormalised fields
    // would mislead it: 0 minutes 90 seconds would sort before 1 minute 0 seconds.
    if (a.days != b.days) return a.days < b.days ? -1 : 1;
    if (a.hours != b.hours) return a.hours < b.hours ? -1 : 1;
    if (a.minutes != b.minutes) return a.minutes < b.minutes ? -1 : 1;
    if (a.seconds != b.seconds) return a.seconds < b.seconds ? -1 : 1;
    return 0;
}

// Whole part of a float as an int, kept inside the 32-bit range so that a
// huge or broken value cannot overflow the conversion.
int32_t wholePart(double x) {
    // NaN needs its own test because it passes both range checks below.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return int32_t(x);
}

int32_t saturated(int64_t x) {
    if (x > INT32_MAX) return INT32_MAX;
    if (x < INT32_MIN) return INT32_MIN;
    return int32_t(x);
}

// GameClock::normalize on wide fields, which then replace the clock's days,
// hours and minutes: no carry or borrow can overflow, and the result
// saturates.
void normalizeWide(GameClock& clock, int64_t d, int64_t h, int64_t m) {
    float& seconds = clock.seconds;
    if (seconds >= 60.0f) {
        // Takes all whole minutes out at once: 125.5 seconds gives n = 2 and leaves 5.5.
        const int32_t n = wholePart(seconds) / 60;
        m += n;
        seconds -= 60.0f * float(n);
    }
    if (m > 59) {
        h += m / 60;
        m %= 60;
    }
    if (h > 23) {
        d += h / 24;
        h %= 24;
    }
    // Borrowing runs from seconds up to days, since each borrow can push the next field below
    // zero. One borrow per field is enough for the difference of two normalised clocks, whose
    // fields lie above -60 or -24.
    if (seconds < 0.0f) {
        m -= 1;
        seconds += 60.0f;
    }
    if (m < 0) {
        h -= 1;
        m += 60;
    }
    if (h < 0) {
        d -= 1;
        h += 24;
    }
    clock.days = saturated(d);
    clock.hours = saturated(h);
    clock.minutes = saturated(m);
}
}  // namespace

GameClock GameClock::difference(const GameClock& other) const {
    GameClock result;
    // The result is other minus this clock. From 10:50 to 12:10 the fields are 2 minutes and -40
    // seconds, which normalise to 1:20. An earlier other gives negative days with positive smaller
    // fields: -30 seconds becomes -1 day 23:59:30.
    result.seconds = other.seconds - seconds;
    normalizeWide(result, int64_t(other.days) - days, int64_t(other.hours) - hours, int64_t(other.minutes) - minutes);
    return result;
}

bool GameClock::isAfter(const GameClock& other) const { return compareClocks(*this, other) > 0; }
bool GameClock::isBefore(const GameClock& other) const { return compareClocks(*this, other) < 0; }
bool GameClock::notAfter(const GameClock& other) const { return compareClocks(*this, other) <= 0; }

void GameClock::normalize() { normalizeWide(*this, days, hours, minutes); }

float GameClock::totalSeconds() const {
    // Sums in double so that large day counts neither overflow an int nor lose precision before
    // the final rounding to float.
    return float((double(minutes) + double(hours) * 60.0 + double(days) * 1440.0) * 60.0 + double(seconds));
}

std::string GameClock::format(bool asClock, float tolerance) const {
    std::string out;
    if (asClock) {
        // Rounding down keeps 59.9 seconds at 59, so the display cannot show 60.
        const int32_t wholeSeconds = wholePart(std::floor(double(seconds)));
        if (days < 1 && hours < 1)
            appendFormat(out, "%2d:%02d", minutes, wholeSeconds);
        else if (days < 1)
            appendFormat(out, "%2d:%02d:%02d", hours, minutes, wholeSeconds);
        else
            appendFormat(out, "%2d:%02d:%02d:%02d", days, hours, minutes, wholeSeconds);
        return out;
    }
    const float t = totalSeconds();
    const float tol = tolerance;
    if (t < 60.0f) {
        // Near-whole values print without a decimal, others with one. Both bounds are strict, so a
        // tolerance of 0 always prints the decimal.
        const float fraction = t - std::trunc(t);
        if (1.0f - tol < t && t < 1.0f + tol)
            appendFormat(out, "%.0f $$Second$$", double(t));
        else if (-tol < fraction && fraction < tol)
            appendFormat(out, "%.0f $$Seconds$$", double(t));
        else
            appendFormat(out, "%.1f $$Seconds$$", double(t));
        return out;
    }
    // Minutes are the largest unit in this style: 7200 seconds counts as 120 minutes.
    const float m = t / 60.0f;
    const float fraction = m - std::trunc(m);
    if (1.0f - tol < m && m < 1.0f + tol)
        appendFormat(out, "%.0f $$Minute$$", double(m));
    else if (-tol < fraction && fraction < tol)
        appendFormat(out, "%.0f $$Minutes$$", double(m));
    else
        appendFormat(out, "%.1f $$Minutes$$", double(m));
    return out;
}

std::string formatSeconds(float seconds, bool asClock, float tolerance) {
    GameClock clock;
    // Negative input and NaN both fail the comparison and count as 0.
    clock.seconds = seconds > 0.0f ? seconds : 0.0f;
    clock.normalize();
    return clock.format(asClock, tolerance);
}

std::string formatDurationShort(int32_t extraDays, uint32_t milliseconds) {
    GameClock clock;
    clock.seconds = float(double(milliseconds) / 1000.0);
    clock.normalize();
    std::string out;
    // The caller's days are added after normalising: 2 extra days and 90061000 ms give 3 days, 1
    // hour, 1 minute, 1 second. Zero parts are left out, so less than a second without days gives
    // an empty text.
    const int32_t days = extraDays + clock.days;
    if (days > 0) appendFormat(out, "%d$$DaysAbrev$$ ", days);
    if (clock.hours > 0) appendFormat(out, "%d$$HoursAbrev$$ ", clock.hours);
    if (clock.minutes > 0) appendFormat(out, "%d$$MinutesAbrev$$ ", clock.minutes);
    const int32_t wholeSeconds = wholePart(std::floor(double(clock.seconds)));
    if (wholeSeconds > 0) appendFormat(out, "%d$$SecondsAbrev$$", wholeSeconds);
    return out;
}
