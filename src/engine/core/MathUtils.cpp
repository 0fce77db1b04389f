/*
 * Rounds floats to integers, tests rectangles for overlap, brings angles into range and holds the
 * grid cell settings. Both integer conversions end in saturateToInt. The functions that take
 * angles wrap them first, into (-180, 180] or [0, 360), so a caller may pass a sum that ran past a
 * full turn.
 */
#include "engine/core/MathUtils.h"

#include <cmath>

float gGridSizeX = 0.0f;
float gGridSizeY = 0.0f;
float gGridOffset = 0.0f;
float gGridHalfSizeX = 0.0f;
float gGridHalfSizeY = 0.0f;

namespace {
// The angle table of the eight directions.
constexpr float kDirectionAngles[8] = {90.0f, 45.0f, 0.0f, -45.0f, -90.0f, -135.0f, 180.0f, 135.0f};

// Into [0, 360): a - 360 x trunc(a / 360), plus 360 when negative. A tiny
// negative input would round up to exactly 360, which still means 0.
float wrapAngle360(float a) {
    float r = a - 360.0f * std::trunc(a / 360.0f);
    if (r < 0.0f) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

// Float to int is undefined outside the int range and for NaN; saturate so
// every machine gets the same answer.
int32_t saturateToInt(float f) {
    if (!(f == f)) return 0;
    // INT32_MAX itself has no exact float: 2147483648 is the first float above it, and the next
    // one below, 2147483520, still converts.
    if (f >= 2147483648.0f) return INT32_MAX;
    if (f < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(f);
}
}  // namespace

void setGridSettings(float sizeX, float sizeY, float offset) {
    gGridSizeX = sizeX;
    gGridSizeY = sizeY;
    gGridOffset = offset;
    gGridHalfSizeX = sizeX * 0.5f;
    gGridHalfSizeY = sizeY * 0.5f;
}

int32_t roundToInt(float x) { return saturateToInt(std::floor(x + 0.5f)); }

int32_t floorToInt(float x) { return saturateToInt(std::floor(x)); }

float fractionalPart(float x) { return x - std::trunc(x); }

// Both bounds are strict, so a tolerance of 0 gives false even for equal values.
bool nearlyEqual(float a, float b, float tolerance) { return b - tolerance < a && a < b + tolerance; }

bool Rect::intersects(const Rect& other) const {
    if (right < other.left || left > other.right) return false;
    if (bottom < other.top || top > other.bottom) return false;
    return true;
}

float normalizeAngle180(float& angle) {
    float a = angle - 360.0f * std::trunc(angle / 360.0f);
    if (a < 0.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    angle = a;
    return a;
}

int32_t angleToDirection(float angle) {
    float a = normalizeAngle180(angle);
    // The sectors are half-open: 22.5 belongs to 1, not 2. Direction 6 straddles the jump from 180
    // to -180, so it is the fall-through. An angle of 350 becomes -10 and gives 2.
    if (a >= -22.5f && a < 22.5f) return 2;
    if (a >= 22.5f && a < 67.5f) return 1;
    if (a >= 67.5f && a < 112.5f) return 0;
    if (a >= 112.5f && a < 157.5f) return 7;
    if (a >= -157.5f && a < -112.5f) return 5;
    if (a >= -112.5f && a < -67.5f) return 4;
    if (a >= -67.5f && a < -22.5f) return 3;
    return 6;
}

float directionToAngle(int32_t direction) {
    if (direction < 0 || direction > 7) return 0.0f;
    return kDirectionAngles[direction];
}

float angleStepTowards(float from, float to, float maxStep) {
    from = wrapAngle360(from);
    to = wrapAngle360(to);
    // Moves the target by a full turn so that the plain comparison below follows the shorter arc:
    // 350 towards 10 by 15 aims at 370, reaches 365 and wraps to 5.
    if (to - from > 180.0f)
        to -= 360.0f;
    else if (from - to > 180.0f)
        to += 360.0f;
    float r;
    if (from < to) {
        r = from + maxStep;
        if (r > to) r = to;
    } else {
        // Equal angles come here too, and the clamp puts them back on the target.
        r = from - maxStep;
        if (r < to) r = to;
    }
    return wrapAngle360(r);
}

float angleDifference(float a, float b) {
    float d = a - b;
    return std::fabs(normalizeAngle180(d));
}
