#pragma once
// 2-D, 3-D and 4-D vectors and their operations. The ground plane is x-y and
// z is height. See MathUtils.h for the angle and direction conventions.
#include <cstdint>

#include "engine/core/MathUtils.h"

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

inline Vec2 operator+(const Vec2& a, const Vec2& b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(const Vec2& v, float s) { return {v.x * s, v.y * s}; }
inline bool operator==(const Vec2& a, const Vec2& b) { return a.x == b.x && a.y == b.y; }
inline float vec2Dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline bool operator==(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline float vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 vec3Cross(const Vec3& a, const Vec3& b);

float vec2Length(const Vec2& v);
// Scales v to length 1 and returns its former length; the zero vector stays
// zero and returns 0.
float vec2Normalize(Vec2& v);
bool vec2IsZero(const Vec2& v);
// atan2(y, x) in degrees, in (-180, 180]; 0 for the zero vector.
float vec2Angle(const Vec2& v);
Vec2 vec2FromAngle(float angle);
// v becomes the unit vector at its own angle plus the given one; the former
// length is not kept.
void vec2Rotate(Vec2& v, float angle);
int32_t vec2Direction8(const Vec2& v);
// Distance from point q to the segment from p0 to p1.
float pointSegmentDistance(const Vec2& p0, const Vec2& p1, const Vec2& q);
// Moves a point to the nearest grid line crossing; no change while the grid
// size is 0.
void snapToGrid(Vec2& point);
void snapToGrid(float& x, float& y);

float vec3Length(const Vec3& v);
float vec3Normalize(Vec3& v);
// out = t x a + (1 - t) x b: t = 1 gives a.
void vec3Lerp(const Vec3& a, const Vec3& b, Vec3& out, float t);
// angles.x = yaw in [0, 360), angles.y = pitch in (-360, 0] (-90 points up);
// angles.z is left as it is.
void vec3ToAngles(const Vec3& v, Vec3& angles);
// The unit vector of a yaw and a pitch: pitch -90 points up (+z).
Vec3 vec3FromAngles(float yaw, float pitch);

// The unit step of a direction (diagonals are not normalised); (0, 0) for a
// number outside 0..7.
Vec2 directionToVec2(int32_t direction);
Vec3 directionToVec3(int32_t direction);
// The step to the neighbouring grid cell in a direction.
Vec2 directionToGridStep(int32_t direction);
