/*
 * Builds, multiplies, transposes, inverts and re-squares small matrices, and fills the shared axis
 * matrix. Products and vector transforms gather their result in a local before writing it out, so
 * the output may be one of the inputs. Rotations carry their frame in the rows: mat3TransformVec3
 * takes a vector into that frame, and mat3TransposeTransformVec3 brings it back as long as the
 * rows are orthonormal. gAxisMatrix is the one piece of shared state and has to be filled before
 * it is read.
 */
#include "engine/core/Matrix.h"

#include <cmath>

// All zeros until initAxisMatrix or setAxisMatrix runs; a product with it before that is zero as
// well.
Matrix4 gAxisMatrix;

namespace {
// Row r starts at index r * 3; r has to be 0 to 2, as nothing checks it.
Vec3 row3(const Matrix3& m, int r) { return {m.m[r * 3], m.m[r * 3 + 1], m.m[r * 3 + 2]}; }

void setRow3(Matrix3& m, int r, const Vec3& v) {
    m.m[r * 3] = v.x;
    m.m[r * 3 + 1] = v.y;
    m.m[r * 3 + 2] = v.z;
}

void setRow4(Matrix4& m, int r, const Vec4& v) {
    m.m[r * 4] = v.x;
    m.m[r * 4 + 1] = v.y;
    m.m[r * 4 + 2] = v.z;
    m.m[r * 4 + 3] = v.w;
}
}  // namespace

void Matrix3::copy(const Matrix3& source) {
    for (int i = 0; i < 9; ++i) m[i] = source.m[i];
}

// With column vectors the product applies a first and b second: (b x a) x v equals b x (a x v).
void Matrix3::multiply(Matrix3& out, const Matrix3& a, const Matrix3& b) {
    Matrix3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row * 3 + col] =
                b.m[row * 3] * a.m[col] + b.m[row * 3 + 1] * a.m[3 + col] + b.m[row * 3 + 2] * a.m[6 + col];
    out = r;
}

void mat3Transpose(Matrix3& m) {
    // Starting at row + 1 swaps each pair across the diagonal once; a full inner loop would swap
    // the pairs back again.
    for (int row = 0; row < 3; ++row)
        for (int col = row + 1; col < 3; ++col) {
            float t = m.m[row * 3 + col];
            m.m[row * 3 + col] = m.m[col * 3 + row];
            m.m[col * 3 + row] = t;
        }
}

void mat3TransformVec3(Vec3& out, const Vec3& v, const Matrix3& m) {
    Vec3 r;
    r.x = m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z;
    r.y = m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z;
    r.z = m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z;
    out = r;
}

// Reads m by columns, which saves building the transpose. For an orthonormal m this undoes
// mat3TransformVec3; with scale or skew in m it does not.
void mat3TransposeTransformVec3(Vec3& out, const Vec3& v, const Matrix3& m) {
    Vec3 r;
    r.x = m.m[0] * v.x + m.m[3] * v.y + m.m[6] * v.z;
    r.y = m.m[1] * v.x + m.m[4] * v.y + m.m[7] * v.z;
    r.z = m.m[2] * v.x + m.m[5] * v.y + m.m[8] * v.z;
    out = r;
}

void mat3FromAngles(Matrix3& m, float yaw, float pitch, float roll) {
    float a = yaw * kDegreesToRadians;
    float b = pitch * kDegreesToRadians;
    float r = roll * kDegreesToRadians;
    float sa = std::sin(a), ca = std::cos(a);
    float sb = std::sin(b), cb = std::cos(b);
    float sr = std::sin(r), cr = std::cos(r);
    // Row 0 is the facing direction: yaw 90 with pitch 0 gives (0, 1, 0), and a positive pitch
    // below 90 tips it towards -z. Roll does not enter this row; it only turns rows 1 and 2 around
    // it.
    m.m[0] = ca * cb;
    m.m[1] = sa * cb;
    m.m[2] = -sb;
    m.m[3] = -sa * cr + ca * sb * sr;
    m.m[4] = ca * cr + sa * sb * sr;
    m.m[5] = cb * sr;
    m.m[6] = sa * sr + ca * sb * cr;
    m.m[7] = -ca * sr + sa * sb * cr;
    m.m[8] = cb * cr;
}

Matrix3 rotationFromDirection(int32_t direction) {
    Vec3 angles;
    vec3ToAngles(directionToVec3(direction), angles);
    Matrix3 m;
    // Only the first two angles are used, as yaw and pitch; the roll is fixed at 0.
    mat3FromAngles(m, angles.x, angles.y, 0.0f);
    return m;
}

void mat3Orthonormalize(Matrix3& m) {
    Vec3 r0 = row3(m, 0);
    Vec3 r1 = row3(m, 1);
    vec3Normalize(r0);
    vec3Normalize(r1);
    // The old row 2 is not read: it is rebuilt from rows 0 and 1, which therefore must be non-zero
    // and not parallel. A mirrored frame comes out as a plain rotation.
    Vec3 r2 = vec3Cross(r0, r1);
    vec3Normalize(r2);
    // Row 1 is replaced by the part of it square to row 0. Rows (1, 0, 0) and (1, 1, 0) give row 2
    // = (0, 0, 1) and then row 1 = (0, 1, 0).
    r1 = vec3Cross(r2, r0);
    vec3Normalize(r1);
    setRow3(m, 0, r0);
    setRow3(m, 1, r1);
    setRow3(m, 2, r2);
}

// For the row vectors of vec4MultiplyMat4 the order reads the other way round from the 3x3 case: v
// x (b x a) applies b first, then a.
void mat4Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r.m[row * 4 + col] = b.m[row * 4] * a.m[col] + b.m[row * 4 + 1] * a.m[4 + col] +
                                 b.m[row * 4 + 2] * a.m[8 + col] + b.m[row * 4 + 3] * a.m[12 + col];
    out = r;
}

void vec4MultiplyMat4(Vec4& out, const Vec4& v, const Matrix4& m) {
    Vec4 r;
    // Row 3 is scaled by w, so a translation kept there moves a point with w = 1 and leaves a
    // direction with w = 0 alone. The result is not divided by its w.
    r.x = v.x * m.m[0] + v.y * m.m[4] + v.z * m.m[8] + v.w * m.m[12];
    r.y = v.x * m.m[1] + v.y * m.m[5] + v.z * m.m[9] + v.w * m.m[13];
    r.z = v.x * m.m[2] + v.y * m.m[6] + v.z * m.m[10] + v.w * m.m[14];
    r.w = v.x * m.m[3] + v.y * m.m[7] + v.z * m.m[11] + v.w * m.m[15];
    out = r;
}

void mat4Transpose(Matrix4& m) {
    for (int row = 0; row < 4; ++row)
        for (int col = row + 1; col < 4; ++col) {
            float t = m.m[row * 4 + col];
            m.m[row * 4 + col] = m.m[col * 4 + row];
            m.m[col * 4 + row] = t;
        }
}

namespace {
// Cofactors, transposed into the adjugate, over the determinant; all zeros
// when |det| is not above epsilon. out may be m.
template <class T>
bool invert4(const T* m, T* out, T epsilon) {
    // The terms go to a separate array because all of them read m; writing straight to out would
    // spoil the later ones when out is m.
    T inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];

    // Expands along row 0 of m, whose cofactors are already in column 0 of the adjugate: entries
    // 0, 4, 8 and 12.
    const T det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The negated comparison also sends a NaN determinant here. The limit is absolute and depends
    // on scale: a uniform 3D scale of 0.1 has determinant 0.001, so an epsilon of 0.01 rejects it
    // although it has an inverse.
    if (!(std::fabs(det) > epsilon)) {
        for (int i = 0; i < 16; ++i) out[i] = T(0);
        return false;
    }
    for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
    return true;
}
}  // namespace

bool mat4Invert(const Matrix4& source, Matrix4& out, float epsilon) { return invert4(source.m, out.m, epsilon); }

// Row-major or column-major makes no difference to invert4: the inverse of a transpose is the
// transpose of the inverse, so the result comes back in the layout of the input.
bool mat4InvertDouble(const double m[16], double out[16], double epsilon) { return invert4(m, out, epsilon); }

// The arguments are not in storage order; swapping two of them still compiles and silently changes
// the axes.
void setAxisMatrix(const Vec4& row3, const Vec4& row2, const Vec4& row0, const Vec4& row1) {
    setRow4(gAxisMatrix, 0, row0);
    setRow4(gAxisMatrix, 1, row1);
    setRow4(gAxisMatrix, 2, row2);
    setRow4(gAxisMatrix, 3, row3);
}

void initAxisMatrix() {
    // Through vec4MultiplyMat4 these rows turn (x, y, z, w) into (-y, z, -x, w); for example (1,
    // 2, 3, 1) becomes (-2, 3, -1, 1).
    setAxisMatrix({0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f},
                  {-1.0f, 0.0f, 0.0f, 0.0f});
}
