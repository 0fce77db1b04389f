/*
 * Implements the vector maths: lengths and normalising, conversion between vectors and angles,
 * grid snapping and the steps of the eight directions. Angles come in and go out in degrees and
 * become radians just for the trigonometric calls. Rotation and the eight-way direction build on
 * vec2Angle, and the direction functions share one step table, which directionToGridStep scales by
 * the grid size.
 */
#include "engine/core/Vector.h"

#include <cmath>

namespace {
// Direction 0 is +y and the numbers turn towards +x. The level directions of WorldGrid.h start at
// -x +y instead, so the two numberings must not be mixed.
constexpr int8_t kDirectionSteps[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
}  // namespace

Vec3 vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float vec2Length(const Vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float vec2Normalize(Vec2& v) {
    float length = vec2Length(v);
    if (length == 0.0f) return 0.0f;
    v.x /= length;
    v.y /= length;
    return length;
}

bool vec2IsZero(const Vec2& v) { return v.x == 0.0f && v.y == 0.0f; }

float vec2Angle(const Vec2& v) {
    if (vec2IsZero(v)) return 0.0f;
    float angle = std::atan2(v.y, v.x) * kRadiansToDegrees;
    return normalizeAngle180(angle);
}

Vec2 vec2FromAngle(float angle) {
    float radians = angle * kDegreesToRadians;
    return {std::cos(radians), std::sin(radians)};
}

void vec2Rotate(Vec2& v, float angle) { v = vec2FromAngle(vec2Angle(v) + angle); }

int32_t vec2Direction8(const Vec2& v) { return angleToDirection(vec2Angle(v)); }

float pointSegmentDistance(const Vec2& p0, const Vec2& p1, const Vec2& q) {
    Vec2 d = p1 - p0;
    float length = vec2Normalize(d);
    // d has length 1 here, so t is a distance along the segment and can be compared with length.
    // When p0 equals p1, d and t are 0 and the result is the distance to p0.
    float t = vec2Dot(q - p0, d);
    if (t < 0.0f) return vec2Length(q - p0);
    Vec2 closest = t <= length ? p0 + d * t : p1;
    return vec2Length(q - closest);
}

void snapToGrid(float& x, float& y) {
    if (gGridSizeX == 0.0f) return;
    // Adding 0.5 before the floor rounds to the nearest line, halves upwards: with offset 0 and
    // size 2, x = 3 becomes 4.
    x = gGridOffset + gGridSizeX * std::floor((x - gGridOffset) / gGridSizeX + 0.5f);
    if (gGridSizeY == 0.0f) return;
    y = gGridOffset + gGridSizeY * std::floor((y - gGridOffset) / gGridSizeY + 0.5f);
}

void snapToGrid(Vec2& point) { snapToGrid(point.x, point.y); }

float vec3Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float vec3Normalize(Vec3& v) {
    float length = vec3Length(v);
    if (length == 0.0f) return 0.0f;
    v.x /= length;
    v.y /= length;
    v.z /= length;
    return length;
}

void vec3Lerp(const Vec3& a, const Vec3& b, Vec3& out, float t) {
    float u = 1.0f - t;
    out.x = t * a.x + u * b.x;
    out.y = t * a.y + u * b.y;
    out.z = t * a.z + u * b.z;
}

void vec3ToAngles(const Vec3& v, Vec3& angles) {
    if (v.x == 0.0f && v.y == 0.0f) {
        angles.x = 0.0f;
        // The zero vector also lands here and gets -270, the same as straight down.
        angles.y = v.z > 0.0f ? -90.0f : -270.0f;
        return;
    }
    float yaw = std::atan2(v.y, v.x) * kRadiansToDegrees;
    if (yaw < 0.0f) yaw += 360.0f;
    float pitch = std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)) * kRadiansToDegrees;
    // Downward vectors wrap before the sign flips: 45 degrees below the horizon is -45, then 315,
    // and is stored as -315.
    if (pitch < 0.0f) pitch += 360.0f;
    angles.x = yaw;
    angles.y = -pitch;
}

Vec3 vec3FromAngles(float yaw, float pitch) {
    float y = yaw * kDegreesToRadians;
    float p = pitch * kDegreesToRadians;
    float cp = std::cos(p);
    return {std::cos(y) * cp, std::sin(y) * cp, -std::sin(p)};
}

Vec2 directionToVec2(int32_t direction) {
    if (direction < 0 || direction > 7) return {0.0f, 0.0f};
    return {static_cast<float>(kDirectionSteps[direction][0]), static_cast<float>(kDirectionSteps[direction][1])};
}

Vec3 directionToVec3(int32_t direction) {
    Vec2 step = directionToVec2(direction);
    return {step.x, step.y, 0.0f};
}

Vec2 directionToGridStep(int32_t direction) {
    Vec2 step = directionToVec2(direction);
    return {step.x * gGridSizeX, step.y * gGridSizeY};
}
