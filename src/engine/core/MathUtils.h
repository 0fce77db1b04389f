#pragma once
// Scalars, rectangles, angles and the grid settings of the game's small maths
// library. Angles are degrees everywhere: 0 points along +x, 90 along +y.
// Directions are the eight compass numbers counted clockwise from +y:
// 0 +y, 1 +x+y, 2 +x, 3 +x-y, 4 -y, 5 -x-y, 6 -x, 7 -x+y.
// All arithmetic is single-precision float and stays plain (no fused
// multiply-add, no fast-math) so that server and client agree bit for bit.
#include <cstdint>

constexpr float kDegreesToRadians = 0.017453293f;
constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;

// Grid settings, copied once from the game rules after the game data are
// loaded (setGridSettings). snapToGrid and directionToGridStep read them.
extern float gGridSizeX;
extern float gGridSizeY;
extern float gGridOffset;
extern float gGridHalfSizeX;
extern float gGridHalfSizeY;

// Sets the grid cell size, its halves and the grid origin.
void setGridSettings(float sizeX, float sizeY, float offset);

// floor(x + 0.5).
int32_t roundToInt(float x);
int32_t floorToInt(float x);
// x minus its integer part truncated toward zero: negative for negative x.
float fractionalPart(float x);
// b - tolerance < a < b + tolerance.
bool nearlyEqual(float a, float b, float tolerance);

struct Rect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    // Touching edges count as overlapping.
    bool intersects(const Rect& other) const;
};

// Brings an angle into (-180, 180]; returns the result as well.
float normalizeAngle180(float& angle);
// The direction whose 45-degree sector holds the angle.
int32_t angleToDirection(float angle);
// The angle of a direction; 0 for a number outside 0..7.
float directionToAngle(int32_t direction);
// Turns from towards to by at most maxStep along the shorter arc; the result
// lies in [0, 360).
float angleStepTowards(float from, float to, float maxStep);
// The absolute difference along the shorter arc, in [0, 180].
float angleDifference(float a, float b);
