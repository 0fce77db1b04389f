/*
 * Checks the 3x3 and 4x4 matrix helpers and the quaternions against each other and against
 * hand-computed products. Elements are stored row by row, and the product functions put the second
 * operand on the left. Rotation matrices carry the facing in row 0, which ties them to the yaw and
 * pitch functions for vectors. Quaternions are judged mainly through the matrices they produce,
 * since q and -q stand for the same rotation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Matrix.h"
#include "engine/core/Quaternion.h"

namespace {
constexpr float kEps = 1e-5f;

Matrix3 fromRows(std::initializer_list<float> values) {
    Matrix3 m;
    int i = 0;
    // Nothing checks the count, so a list must hold exactly nine values: more would write past the
    // matrix.
    for (float v : values) m.m[i++] = v;
    return m;
}

void expectNear(const Matrix3& a, const Matrix3& b, float eps = kEps) {
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

void expectNear(const Matrix4& a, const Matrix4& b, float eps = kEps) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

Matrix4 identity4() {
    Matrix4 m;
    // In a 4x4 matrix stored by rows the diagonal sits at 0, 5, 10 and 15. The other elements must
    // already be zero from the default constructor.
    for (int i = 0; i < 4; ++i) m.m[i * 5] = 1;
    return m;
}
}  // namespace

TEST(Matrix3, MultiplyIsBTimesAAndMayAlias) {
    Matrix3 a = fromRows({1, 2, 0, 0, 1, 0, 0, 0, 1});
    Matrix3 b = fromRows({1, 0, 0, 3, 1, 0, 0, 0, 2});
    Matrix3 out;
    Matrix3::multiply(out, a, b);
    // Row 1 is 3 x (1, 2, 0) + (0, 1, 0) = (3, 7, 0). The product a x b would begin with (7, 2, 0)
    // instead, so the operand order shows.
    expectNear(out, fromRows({1, 2, 0, 3, 7, 0, 0, 0, 2}));  // b x a
    Matrix3::multiply(a, a, b);
    expectNear(a, out);
    Matrix3 copy;
    copy.copy(out);
    expectNear(copy, out, 0);
}

TEST(Matrix3, TransformsAndTranspose) {
    Matrix3 m = fromRows({1, 2, 3, 4, 5, 6, 7, 8, 9});
    Vec3 out;
    // Each result is the dot product of a row with the vector, 1 - 3 = -2 for row 0. The
    // transposed form uses columns, 1 - 7 = -6.
    mat3TransformVec3(out, Vec3{1, 0, -1}, m);
    EXPECT_EQ(out, (Vec3{-2, -2, -2}));
    mat3TransposeTransformVec3(out, Vec3{1, 0, -1}, m);
    EXPECT_EQ(out, (Vec3{-6, -6, -6}));
    mat3Transpose(m);
    expectNear(m, fromRows({1, 4, 7, 2, 5, 8, 3, 6, 9}), 0);
}

TEST(Matrix3, AnglesAndDirections) {
    Matrix3 m;
    mat3FromAngles(m, 0, 0, 0);
    expectNear(m, fromRows({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    mat3FromAngles(m, 90, 0, 0);
    expectNear(m, fromRows({0, 1, 0, -1, 0, 0, 0, 0, 1}));
    // Row 0 is the facing: the unit vector of yaw and pitch.
    mat3FromAngles(m, 30, -20, 10);
    // The roll of 10 is left out here because it turns the matrix about the facing, which leaves
    // row 0 as it was.
    Vec3 facing = vec3FromAngles(30, -20);
    EXPECT_NEAR(m.m[0], facing.x, kEps);
    EXPECT_NEAR(m.m[1], facing.y, kEps);
    EXPECT_NEAR(m.m[2], facing.z, kEps);
    for (int d = 0; d < 8; ++d) {
        Matrix3 r = rotationFromDirection(d);
        Vec3 step = directionToVec3(d);
        // Diagonal steps such as (1, 1) have length 1.414, while matrix rows have length 1.
        vec3Normalize(step);
        EXPECT_NEAR(r.m[0], step.x, kEps) << d;
        EXPECT_NEAR(r.m[1], step.y, kEps) << d;
        EXPECT_NEAR(r.m[2], 0, kEps) << d;
        EXPECT_NEAR(r.m[8], 1, kEps) << d;  // stays upright
    }
}

TEST(Matrix3, OrthonormalizeKeepsRowZeroDirection) {
    Matrix3 m = fromRows({2, 0, 0, 1, 3, 0, 5, 5, 5});
    // Row 0 is only scaled. Row 1 loses its part along row 0, so (1, 3, 0) becomes (0, 3, 0) and
    // then (0, 1, 0).
    mat3Orthonormalize(m);
    expectNear(m, fromRows({1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(Matrix4, MultiplyRowsAndVectorTimesMatrix) {
    Matrix4 a = identity4(), b = identity4();
    a.m[3] = 5;  // a: row 0 gets a w column
    b.m[4] = 2;  // b: row 1 mixes in row 0
    Matrix4 out;
    mat4Multiply(out, a, b);
    Matrix4 expected = identity4();
    expected.m[3] = 5;
    expected.m[4] = 2;
    expected.m[7] = 10;  // row 1 of b (2, 1, 0, 0) times a
    expectNear(out, expected, 0);
    mat4Multiply(a, a, b);
    expectNear(a, expected, 0);

    Vec4 v;
    vec4MultiplyMat4(v, Vec4{1, 2, 3, 1}, expected);
    EXPECT_EQ(v.x, 5.0f);   // 1 + 2x2
    EXPECT_EQ(v.w, 26.0f);  // 1x5 + 2x10 + 1
    mat4Transpose(expected);
    EXPECT_EQ(expected.m[12], 5.0f);
    EXPECT_EQ(expected.m[1], 2.0f);
}

TEST(Matrix4, InvertAndSingular) {
    Matrix4 m = identity4();
    const float values[16] = {2, 0, 0, 1, 0, 3, 1, 0, 1, 0, 4, 0, 0, 2, 0, 1};
    for (int i = 0; i < 16; ++i) m.m[i] = values[i];
    Matrix4 inverse, product;
    ASSERT_TRUE(mat4Invert(m, inverse, 1e-6f));
    mat4Multiply(product, m, inverse);
    expectNear(product, identity4());
    Matrix4 same = m;
    ASSERT_TRUE(mat4Invert(same, same, 1e-6f));  // in place
    expectNear(same, inverse, 0);

    Matrix4 singular = identity4();
    singular.m[10] = 0;
    Matrix4 out = identity4();
    // A failed inversion overwrites the output with zeros; it starts as the identity here so that
    // this shows. Callers must test the result before using the matrix.
    EXPECT_FALSE(mat4Invert(singular, out, 1e-6f));
    expectNear(out, Matrix4{}, 0);
    Matrix4 tiny = identity4();
    for (int i = 0; i < 4; ++i) tiny.m[i * 5] = 0.01f;  // det 1e-8: below epsilon
    EXPECT_FALSE(mat4Invert(tiny, out, 1e-6f));
}

TEST(Matrix4, AxisMatrixRowsComeInTheOrder3201) {
    // The digits in the test name give the row each argument lands in: the first goes to row 3,
    // the second to row 2, the third to row 0 and the fourth to row 1.
    setAxisMatrix(Vec4{1, 1, 1, 1}, Vec4{2, 2, 2, 2}, Vec4{3, 3, 3, 3}, Vec4{4, 4, 4, 4});
    EXPECT_EQ(gAxisMatrix.m[0], 3.0f);
    EXPECT_EQ(gAxisMatrix.m[4], 4.0f);
    EXPECT_EQ(gAxisMatrix.m[8], 2.0f);
    EXPECT_EQ(gAxisMatrix.m[12], 1.0f);
    // The matrix is global, so this also puts the default back after the values above. For row
    // vectors it sends +x to -z, +y to -x and +z to +y.
    initAxisMatrix();
    const float rows[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(gAxisMatrix.m[i], rows[i]) << i;
}

TEST(Quaternion, MatrixRoundTripOnEveryBranch) {
    // Positive trace, then the three largest-diagonal branches.
    struct Angles {
        float yaw, pitch, roll;
    } cases[] = {{10, 20, 30}, {0, 0, 180}, {180, 0, 0}, {0, 180, 0}, {90, 180, 0}, {170, -80, 175}, {-120, 60, -150}};
    for (const Angles& a : cases) {
        Matrix3 m, back;
        mat3FromAngles(m, a.yaw, a.pitch, a.roll);
        Quaternion q;
        quatFromMatrix(m, q);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-4f);
        quatToMatrix(q, back);
        expectNear(back, m, 1e-4f);
    }
}

TEST(Quaternion, MultiplyMatchesMatrixMultiply) {
    Matrix3 ma, mb, mq, mm;
    mat3FromAngles(ma, 30, 10, -20);
    mat3FromAngles(mb, -75, 40, 5);
    Quaternion a, b, q;
    quatFromMatrix(ma, a);
    quatFromMatrix(mb, b);
    quatMultiply(q, a, b);
    quatToMatrix(q, mq);
    // The same argument order must mean the same rotation order in both functions, so that code
    // can switch between the two forms.
    Matrix3::multiply(mm, ma, mb);
    expectNear(mq, mm, 1e-4f);
    quatMultiply(a, a, b);  // aliasing
    EXPECT_NEAR(a.w, q.w, 0);
}

TEST(Quaternion, SlerpEndsAndMiddle) {
    Quaternion a{0, 0, 0, 1};
    Quaternion b{0, 0, 0.70710678f, 0.70710678f};  // 90 degrees about z
    Quaternion out;
    // As with the vector blend, t weights the first input: 1 gives a and 0 gives b.
    quatSlerp(a, b, out, 1);
    EXPECT_NEAR(out.w, 1, kEps);
    EXPECT_NEAR(out.z, 0, kEps);
    quatSlerp(a, b, out, 0);
    EXPECT_NEAR(out.z, b.z, kEps);
    quatSlerp(a, b, out, 0.5f);  // 45 degrees
    EXPECT_NEAR(out.z, 0.38268343f, 1e-5f);
    EXPECT_NEAR(out.w, 0.92387953f, 1e-5f);
    // Nearly equal inputs blend linearly.
    Quaternion c{0, 0, 0.0001f, 1};
    quatSlerp(a, c, out, 0.25f);
    EXPECT_NEAR(out.z, 0.75f * 0.0001f, 1e-9f);
    // Opposite hemispheres: a is negated, so the blend takes the shorter arc.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    quatSlerp(a, negB, out, 0.5f);
    // The result may come out as q or -q, which are the same rotation, so only the magnitudes are
    // compared.
    EXPECT_NEAR(std::fabs(out.z), 0.38268343f, 1e-5f);
    EXPECT_NEAR(std::fabs(out.w), 0.92387953f, 1e-5f);
}
