/*
 * Pins down a clock made of days, hours, minutes and seconds: how its fields carry and borrow, how
 * clocks are subtracted and ordered, and how they turn into text and stream bytes. The helpers set
 * and compare it field by field, so a wrong carry shows up in the field it hit. A timer with
 * settable readings drives the run clock without real time passing.
 */
#include <gtest/gtest.h>

#include "engine/core/GameClock.h"
#include "engine/core/TimerSystem.h"
#include "engine/net/BitStream.h"

namespace {
GameClock clockOf(int32_t days, int32_t hours, int32_t minutes, float seconds) {
    GameClock c;
    c.days = days;
    c.hours = hours;
    c.minutes = minutes;
    c.seconds = seconds;
    return c;
}

void expectClock(const GameClock& c, int32_t days, int32_t hours, int32_t minutes, float seconds) {
    EXPECT_EQ(c.days, days);
    EXPECT_EQ(c.hours, hours);
    EXPECT_EQ(c.minutes, minutes);
    EXPECT_FLOAT_EQ(c.seconds, seconds);
}
}  // namespace

TEST(GameClock, NormalisingCarriesAndBorrows) {
    GameClock c = clockOf(0, 0, 0, 125.5f);
    c.normalize();
    expectClock(c, 0, 0, 2, 5.5f);
    c = clockOf(0, 0, 61, 0);
    c.normalize();
    expectClock(c, 0, 1, 1, 0);
    c = clockOf(0, 25, 0, 0);
    c.normalize();
    expectClock(c, 1, 1, 0, 0);
    c = clockOf(0, 0, 0, 3600.0f * 24.0f + 1.0f);
    c.normalize();
    expectClock(c, 1, 0, 0, 1.0f);
    // make takes minutes and seconds and normalises them: 75 seconds give 1 minute 15, and the
    // resulting 91 minutes give 1 hour 31.
    expectClock(GameClock::make(90, 75.0f), 0, 1, 31, 15.0f);
}

TEST(GameClock, NegativeDifferenceBorrowsFromDays) {
    GameClock ten = GameClock::make(10, 0);
    GameClock later = GameClock::make(9, 30);
    // The result is the argument minus the receiver: 9:30 minus 10:00 is -30 seconds. Only days go
    // negative here, since -86400 + 86370 = -30.
    GameClock span = ten.difference(later);
    expectClock(span, -1, 23, 59, 30.0f);
    EXPECT_FLOAT_EQ(span.totalSeconds(), -30.0f);
    EXPECT_FLOAT_EQ(later.difference(ten).totalSeconds(), 30.0f);
}

TEST(GameClock, CarriesAndBorrowsAtTheEdgesSaturate) {
    constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    // Of the carries, only the one into days saturates. With kMax in all three fields, the minutes
    // give 35791394 hours and 7 minutes, and kMax + 35791394 hours leave 9 once whole days are
    // taken out. 1e30 seconds count as kMax seconds. Each field borrows once, so kMin - 1 minutes
    // become kMin + 59.
    struct Case {
        GameClock from;
        GameClock normalised;
    } cases[] = {
        {clockOf(kMax, 0, 0, 60.0f * 60.0f * 24.0f), clockOf(kMax, 0, 0, 0.0f)},
        {clockOf(kMax, kMax, kMax, 0.0f), clockOf(kMax, 9, 7, 0.0f)},
        {clockOf(0, 0, kMax, 1e30f), clockOf(1516163, 5, 21, 0.0f)},
        {clockOf(kMin, 0, 0, -1.0f), clockOf(kMin, 23, 59, 59.0f)},
        {clockOf(kMin, kMin, kMin, -1.0f), clockOf(kMin, kMin + 23, kMin + 59, 59.0f)},
        {clockOf(kMin, kMax, 0, 0.0f), clockOf(kMin + 89478485, 7, 0, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.days << " " << c.from.hours << " " << c.from.minutes);
        GameClock clock = c.from;
        clock.normalize();
        EXPECT_EQ(clock.days, c.normalised.days);
        EXPECT_EQ(clock.hours, c.normalised.hours);
        EXPECT_EQ(clock.minutes, c.normalised.minutes);
    }
    // Spans between the extremes saturate instead of wrapping.
    EXPECT_EQ(clockOf(kMin, 0, 0, 0.0f).difference(clockOf(kMax, 0, 0, 0.0f)).days, kMax);
    EXPECT_EQ(clockOf(kMax, 0, 0, 0.0f).difference(clockOf(kMin, 0, 0, 0.0f)).days, kMin);
    // Hours and minutes each differ by 4294967295, beyond int32, and still carry exactly: 71582788
    // hours and 15 minutes, then 4366550083 hours, which are 181939586 days and 19 hours.
    expectClock(clockOf(0, kMin, kMin, 0.0f).difference(clockOf(0, kMax, kMax, 0.0f)), 181939586, 19, 15, 0.0f);
}

TEST(GameClock, Comparisons) {
    GameClock a = clockOf(1, 2, 3, 4.0f);
    GameClock b = clockOf(1, 2, 3, 4.5f);
    EXPECT_TRUE(b.isAfter(a));
    EXPECT_TRUE(a.isBefore(b));
    EXPECT_TRUE(a.notAfter(b));
    EXPECT_TRUE(a.notAfter(a));
    EXPECT_FALSE(a.isAfter(a));
    EXPECT_TRUE(clockOf(2, 0, 0, 0).isAfter(clockOf(1, 23, 59, 59.9f)));
    GameClock copy;
    copy.copy(a);
    EXPECT_FALSE(copy.isAfter(a) || copy.isBefore(a));
}

TEST(GameClock, Texts) {
    struct Case {
        float seconds;
        bool asClock;
        const char* text;
    } cases[] = {
        {65.0f, true, " 1:05"},
        {59.9f, true, " 0:59"},
        {3725.0f, true, " 1:02:05"},
        {90061.0f, true, " 1:01:01:01"},
        {1.0f, false, "1 $$Second$$"},
        {5.0f, false, "5 $$Seconds$$"},
        {2.5f, false, "2.5 $$Seconds$$"},
        {60.0f, false, "1 $$Minute$$"},
        {90.0f, false, "1.5 $$Minutes$$"},
        {120.0f, false, "2 $$Minutes$$"},
        {7200.0f, false, "120 $$Minutes$$"},
        {-5.0f, false, "0 $$Seconds$$"},
        {-5.0f, true, " 0:00"},
    };
    // The clock form drops the fraction and pads every part but the first. The worded form
    // switches to minutes at 60 seconds and stays there, so 7200 gives 120. Negative time reads as
    // zero in both.
    for (const Case& c : cases) EXPECT_EQ(formatSeconds(c.seconds, c.asClock, 0.01f), c.text) << c.seconds;
    EXPECT_EQ(formatDurationShort(0, 3723000u), "1$$HoursAbrev$$ 2$$MinutesAbrev$$ 3$$SecondsAbrev$$");
    EXPECT_EQ(formatDurationShort(0, 0u), "");
    EXPECT_EQ(formatDurationShort(2, 90061000u), "3$$DaysAbrev$$ 1$$HoursAbrev$$ 1$$MinutesAbrev$$ 1$$SecondsAbrev$$");
}

namespace {
class SteppedTimer : public TimerSystem {
public:
    uint32_t currentTimeMs() override { return now; }
    uint32_t now = 0;
};
}  // namespace

TEST(GameClock, RunClockAdvancesByTimerReadingsAcrossTheWrap) {
    SteppedTimer timer;
    timer.now = 4294967000u;
    timer.updateRunClock();  // first call only takes the reading
    EXPECT_FLOAT_EQ(timer.runClock.totalSeconds(), 0.0f);
    timer.now = 4294967290u;
    timer.updateRunClock();
    EXPECT_NEAR(timer.runClock.totalSeconds(), 0.29f, 1e-4);
    timer.now = 5u;  // wrapped: 5 + 4294967295 - 4294967290 = 10 ms
    timer.updateRunClock();
    EXPECT_NEAR(timer.runClock.totalSeconds(), 0.30f, 1e-4);
    // 61000 ms on top of the 0.3 s already counted make 61.3 s, which the clock holds as 1 minute
    // 1.3 s.
    timer.now = 5u + 61000u;
    timer.updateRunClock();
    EXPECT_EQ(timer.runClock.minutes, 1);
    EXPECT_NEAR(timer.runClock.seconds, 1.3f, 1e-3);
}

TEST(GameClock, WrittenAsThreeIntsAndAFloat) {
    GameClock clock = clockOf(-1, 23, 59, 30.25f);
    BitStream bytes;
    clock.write(bytes);
    // Byte mode: four little-endian 32-bit fields.
    const std::vector<uint8_t> expected = {0xFF, 0xFF, 0xFF, 0xFF, 23, 0, 0, 0, 59, 0, 0, 0, 0x00, 0x00, 0xF2, 0x41};
    EXPECT_EQ(bytes.bytes(), expected);
    BitStream packed;
    // The mode is set before writing, and the fields must be read back in the order written: days,
    // hours, minutes, seconds.
    packed.setBitPacked(true);
    clock.write(packed);
    packed.rewind();
    EXPECT_EQ(packed.readInt(32), -1);
    EXPECT_EQ(packed.readInt(32), 23);
    EXPECT_EQ(packed.readInt(32), 59);
    EXPECT_FLOAT_EQ(packed.readFloat(), 30.25f);
}
