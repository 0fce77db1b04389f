/*
 * Reads the local time and formats it for a 12-hour clock. An installed platform object supplies
 * the time through its virtual localTime; without one, timeOfDayText asks the C library itself.
 */
#include "engine/core/PlatformSystem.h"

#include <cmath>
#include <ctime>

#include "engine/core/StringUtils.h"

PlatformSystem* gPlatformSystem = nullptr;

namespace {
int to12Hour(int hour24) {
    // 0 and 12 both give 12, and 15 gives 3.
    int h = hour24 % 12;
    return h == 0 ? 12 : h;
}
}  // namespace

void PlatformSystem::localTime(int* hour, int* minute, int* second) {
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    if (hour) *hour = to12Hour(local.tm_hour);
    if (minute) *minute = local.tm_min;
    if (second) *second = local.tm_sec;
}

// The hour is padded with a space: 15 and 5 give " 3:05".
std::string timeOfDayText(int hour24, int minute) { return formatString("%2d:%02d", to12Hour(hour24), minute); }

std::string timeOfDayText() {
    int hour = 12, minute = 0;
    if (gPlatformSystem) {
        gPlatformSystem->localTime(&hour, &minute, nullptr);
    } else {
        time_t now = time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        hour = to12Hour(local.tm_hour);
        minute = local.tm_min;
    }
    return formatString("%2d:%02d", hour, minute);
}

// Rounds towards positive infinity, so -1.5 gives -1; the result must fit in int32_t.
int32_t ceilToInt(float x) { return int32_t(std::ceil(x)); }
