/*
 * Fixes the conventions of the scalar, angle, vector and grid helpers, mostly at boundaries where
 * a neighbouring choice would also look plausible. Angles are in degrees, and the eight directions
 * count clockwise from 0 at 90 degrees, so 2 points along +x and 4 along -y. Conversions between
 * directions, angles and vectors are checked both ways, because a changed sign or range in one
 * breaks the others. The grid tests alter shared settings and rely on a scope guard to reset them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/MathUtils.h"
#include "engine/core/Vector.h"

namespace {
constexpr float kEps = 1e-5f;

// Grid settings are process-wide; every test that sets them puts them back.
struct GridGuard {
    GridGuard(float size, float offset) { setGridSettings(size, size, offset); }
    // Resets to no grid rather than to the earlier settings, so an inner guard would also end the
    // grid of an outer one.
    ~GridGuard() { setGridSettings(0.0f, 0.0f, 0.0f); }
};
}  // namespace

TEST(Scalars, RoundingAndFractions) {
    EXPECT_EQ(roundToInt(2.5f), 3);
    EXPECT_EQ(roundToInt(-2.5f), -2);  // floor(x + 0.5), not away from zero
    EXPECT_EQ(roundToInt(-2.6f), -3);
    EXPECT_EQ(floorToInt(-0.5f), -1);
    EXPECT_FLOAT_EQ(fractionalPart(2.75f), 0.75f);
    EXPECT_FLOAT_EQ(fractionalPart(-2.75f), -0.75f);
    // Out-of-range and NaN inputs saturate instead of being undefined.
    EXPECT_EQ(roundToInt(1e20f), INT32_MAX);
    EXPECT_EQ(floorToInt(-1e20f), INT32_MIN);
    EXPECT_EQ(floorToInt(std::nanf("")), 0);

    EXPECT_TRUE(nearlyEqual(1.05f, 1.0f, 0.1f));
    EXPECT_FALSE(nearlyEqual(1.1f, 1.0f, 0.1f));  // open interval
    EXPECT_FALSE(nearlyEqual(0.9f, 1.0f, 0.1f));
}

TEST(Scalars, RectanglesOverlapWhenEdgesTouch) {
    Rect a{0, 0, 10, 10};
    EXPECT_TRUE(a.intersects(Rect{10, 10, 20, 20}));
    EXPECT_TRUE(a.intersects(Rect{2, 2, 3, 3}));
    // The four numbers are two corners, not a corner and a size. Each rectangle that misses is
    // apart on one axis only, so both axes have to be tested.
    EXPECT_FALSE(a.intersects(Rect{10.5f, 0, 20, 10}));
    EXPECT_FALSE(a.intersects(Rect{0, -5, 10, -0.5f}));
    EXPECT_FALSE(a.intersects(Rect{-20, 0, -1, 10}));
    EXPECT_FALSE(a.intersects(Rect{0, 11, 10, 20}));
}

TEST(Angles, NormalizeInto180) {
    struct Case {
        float in, out;
    } cases[] = {{0, 0}, {180, 180}, {-180, 180}, {190, -170}, {-190, 170}, {540, 180}, {725, 5}, {-360, 0}, {359, -1}};
    for (const Case& c : cases) {
        // The angle is passed by reference: the call changes it and also returns it. The range
        // excludes -180 and includes 180, so -180 and 540 both give 180.
        float a = c.in;
        EXPECT_NEAR(normalizeAngle180(a), c.out, 1e-4f) << c.in;
        EXPECT_NEAR(a, c.out, 1e-4f) << c.in;
    }
}

TEST(Angles, AngleToDirectionSectors) {
    struct Case {
        float angle;
        int direction;
    } cases[] = {{0, 2},       {22.5f, 1},  {-22.5f, 2}, {45, 1},   {67.5f, 0},   {90, 0},   {112.5f, 7},
                 {135, 7},     {157.5f, 6}, {180, 6},    {-180, 6}, {-157.5f, 5}, {-158, 6}, {-135, 5},
                 {-112.5f, 4}, {-90, 4},    {-67.5f, 3}, {-45, 3},  {-22.6f, 3},  {270, 4},  {450, 0}};
    // Each sector is 45 degrees wide and owns its lower edge: direction 2 covers -22.5 up to but
    // not including 22.5, so 22.5 is already direction 1. Angles outside the half turn wrap first,
    // as 270 becomes -90 and gives 4.
    for (const Case& c : cases) EXPECT_EQ(angleToDirection(c.angle), c.direction) << c.angle;
}

TEST(Angles, DirectionTableAndOutsideNumbers) {
    const float angles[8] = {90, 45, 0, -45, -90, -135, 180, 135};
    const float steps[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(directionToAngle(d), angles[d]);
        EXPECT_EQ(angleToDirection(directionToAngle(d)), d);
        Vec2 step = directionToVec2(d);
        EXPECT_EQ(step.x, steps[d][0]);
        EXPECT_EQ(step.y, steps[d][1]);
        EXPECT_EQ(vec2Direction8(step), d);
        Vec3 step3 = directionToVec3(d);
        EXPECT_EQ(step3.x, steps[d][0]);
        EXPECT_EQ(step3.z, 0.0f);
    }
    for (int d : {-1, 8, 9}) {
        // An angle of 0 is also the answer for direction 2, so only the zero vector tells an
        // invalid number from a valid one.
        EXPECT_EQ(directionToAngle(d), 0.0f);
        EXPECT_TRUE(vec2IsZero(directionToVec2(d)));
        EXPECT_TRUE(vec2IsZero(directionToGridStep(d)));
    }
}

TEST(Angles, StepTowardsTakesTheShorterArc) {
    EXPECT_FLOAT_EQ(angleStepTowards(350, 10, 5), 355);
    // The gap across 0 is only 20 degrees, less than the step of 30, so the result stops at the
    // target instead of overshooting to 20.
    EXPECT_FLOAT_EQ(angleStepTowards(350, 10, 30), 10);
    EXPECT_FLOAT_EQ(angleStepTowards(10, 350, 5), 5);
    EXPECT_FLOAT_EQ(angleStepTowards(10, 350, 40), 350);
    EXPECT_FLOAT_EQ(angleStepTowards(-90, 90, 10), 260);  // exactly 180 apart: no move of `to`
    EXPECT_FLOAT_EQ(angleStepTowards(720, 45, 10), 10);
    // Floats near 360 are about 0.00003 apart, so 360 - 0.00001 rounds to 360 itself, which lies
    // outside the result range of 0 up to but not including 360.
    float tiny = angleStepTowards(0, -0.00001f, 1);  // would round to 360
    EXPECT_GE(tiny, 0.0f);
    EXPECT_LT(tiny, 360.0f);
}

TEST(Angles, DifferenceAlongTheShorterArc) {
    EXPECT_FLOAT_EQ(angleDifference(350, 10), 20);
    EXPECT_FLOAT_EQ(angleDifference(10, 350), 20);
    EXPECT_FLOAT_EQ(angleDifference(0, 180), 180);
    EXPECT_FLOAT_EQ(angleDifference(-170, 170), 20);
    EXPECT_FLOAT_EQ(angleDifference(45, 45), 0);
}

TEST(Vectors, LengthNormalizeAndAngle) {
    Vec2 v{3, 4};
    EXPECT_FLOAT_EQ(vec2Length(v), 5);
    // The return value is the length before scaling. A zero vector gives 0 and stays zero, so
    // there is no division by zero.
    EXPECT_FLOAT_EQ(vec2Normalize(v), 5);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    Vec2 zero;
    EXPECT_EQ(vec2Normalize(zero), 0.0f);
    EXPECT_TRUE(vec2IsZero(zero));
    EXPECT_FALSE(vec2IsZero(Vec2{0, -0.001f}));
    EXPECT_EQ(vec2Angle(zero), 0.0f);
    EXPECT_NEAR(vec2Angle(Vec2{-1, 0}), 180, kEps);
    EXPECT_NEAR(vec2Angle(Vec2{0, -2}), -90, kEps);
    EXPECT_NEAR(vec2Angle(Vec2{1, 1}), 45, kEps);

    Vec3 w{2, 3, 6};
    EXPECT_FLOAT_EQ(vec3Normalize(w), 7);
    EXPECT_NEAR(vec3Length(w), 1, kEps);
    Vec3 zero3;
    EXPECT_EQ(vec3Normalize(zero3), 0.0f);
    EXPECT_EQ(zero3, Vec3{});
}

TEST(Vectors, RotateLosesTheLength) {
    Vec2 v{2, 0};
    // (2, 0) turned by 90 degrees becomes (0, 1), not (0, 2); a caller that needs the length must
    // keep it and scale afterwards.
    vec2Rotate(v, 90);
    EXPECT_NEAR(v.x, 0, kEps);
    EXPECT_NEAR(v.y, 1, kEps);
    Vec2 u = vec2FromAngle(-135);
    EXPECT_NEAR(u.x, -std::sqrt(0.5f), kEps);
    EXPECT_NEAR(u.y, -std::sqrt(0.5f), kEps);
}

TEST(Vectors, PointSegmentDistance) {
    Vec2 a{0, 0}, b{10, 0};
    EXPECT_FLOAT_EQ(pointSegmentDistance(a, b, Vec2{5, 3}), 3);    // beside the middle
    EXPECT_FLOAT_EQ(pointSegmentDistance(a, b, Vec2{-3, 4}), 5);   // before the start
    EXPECT_FLOAT_EQ(pointSegmentDistance(a, b, Vec2{13, -4}), 5);  // past the end
    EXPECT_FLOAT_EQ(pointSegmentDistance(a, b, Vec2{10, 2}), 2);   // over the end point
    EXPECT_FLOAT_EQ(pointSegmentDistance(a, a, Vec2{3, 4}), 5);    // a point segment
}

TEST(Vectors, LerpWeightsTheFirstByT) {
    Vec3 out;
    vec3Lerp(Vec3{10, 20, 30}, Vec3{0, 0, 0}, out, 1);
    EXPECT_EQ(out, (Vec3{10, 20, 30}));
    vec3Lerp(Vec3{10, 20, 30}, Vec3{0, 0, 0}, out, 0.25f);
    EXPECT_EQ(out, (Vec3{2.5f, 5, 7.5f}));
}

TEST(Vectors, AnglesOfVectorsAndBack) {
    Vec3 angles{0, 0, 42};
    // The second angle is minus the elevation, with the elevation counted from 0 up to 360.
    // Straight down is an elevation of 270 and gives -270, while straight up gives -90. A vertical
    // vector has no heading, so the first angle becomes 0.
    vec3ToAngles(Vec3{0, 0, -1}, angles);
    EXPECT_EQ(angles.x, 0.0f);
    EXPECT_EQ(angles.y, -270.0f);
    EXPECT_EQ(angles.z, 42.0f);  // third component untouched
    vec3ToAngles(Vec3{0, 0, 1}, angles);
    EXPECT_EQ(angles.y, -90.0f);
    vec3ToAngles(Vec3{0, -1, 0}, angles);
    EXPECT_NEAR(angles.x, 270, 1e-4f);
    EXPECT_EQ(angles.y, 0.0f);
    vec3ToAngles(Vec3{1, 0, 1}, angles);
    EXPECT_NEAR(angles.y, -45, 1e-4f);
    vec3ToAngles(Vec3{1, 0, -1}, angles);
    EXPECT_NEAR(angles.y, -315, 1e-4f);

    Vec3 down = vec3FromAngles(0, -270);
    EXPECT_NEAR(down.x, 0, kEps);
    EXPECT_NEAR(down.z, -1, kEps);
    Vec3 up = vec3FromAngles(123, -90);
    EXPECT_NEAR(up.z, 1, kEps);
    // Round trip through the angles.
    Vec3 v{3, -4, 2};
    // Building a vector from two angles gives unit length, so the input must be normalised before
    // the two can be compared.
    vec3Normalize(v);
    vec3ToAngles(v, angles);
    Vec3 back = vec3FromAngles(angles.x, angles.y);
    EXPECT_NEAR(back.x, v.x, kEps);
    EXPECT_NEAR(back.y, v.y, kEps);
    EXPECT_NEAR(back.z, v.z, kEps);
}

TEST(Grid, SnapToGridAndGridSteps) {
    float x = 40, y = 70;
    snapToGrid(x, y);  // grid size 0: unchanged
    EXPECT_EQ(x, 40.0f);
    EXPECT_EQ(y, 70.0f);
    {
        GridGuard grid(32, 16);
        EXPECT_EQ(gGridHalfSizeX, 16.0f);
        Vec2 p{40, 70};
        snapToGrid(p);
        // With size 32 and offset 16 the lines lie at 16, 48, 80 and so on, and each coordinate
        // goes to the nearest: 40 to 48 and 70 to 80. Below zero the same spacing holds, so -1
        // goes to -16.
        EXPECT_EQ(p, (Vec2{48, 80}));
        Vec2 q{-1, 31.9f};
        snapToGrid(q);
        EXPECT_EQ(q, (Vec2{-16, 16}));
        Vec2 half{32, 0};  // exactly between lines goes up
        snapToGrid(half);
        EXPECT_EQ(half, (Vec2{48, 16}));
        EXPECT_EQ(directionToGridStep(3), (Vec2{32, -32}));
        EXPECT_EQ(directionToGridStep(6), (Vec2{-32, 0}));
    }
    EXPECT_EQ(gGridSizeX, 0.0f);
}
