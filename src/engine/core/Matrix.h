#pragma once
// 3x3 and 4x4 matrices, row-major: element (row, column) sits at index
// row x size + column. The 3x3 operations transform a vector as a column on
// the right (M x v); the 4x4 product and vec4MultiplyMat4 work on rows.
#include <cstdint>

#include "engine/core/Vector.h"

struct Matrix3 {
    float m[9] = {};

    void copy(const Matrix3& source);
    // out = b x a. out may be a or b.
    static void multiply(Matrix3& out, const Matrix3& a, const Matrix3& b);
};

struct Matrix4 {
    float m[16] = {};
};

// The camera's constant axis matrix, filled once at start-up before the
// graphics start (initAxisMatrix).
extern Matrix4 gAxisMatrix;

void mat3Transpose(Matrix3& m);
// out = m x v.
void mat3TransformVec3(Vec3& out, const Vec3& v, const Matrix3& m);
// out = transpose(m) x v.
void mat3TransposeTransformVec3(Vec3& out, const Vec3& v, const Matrix3& m);
// Rotation of a yaw, a pitch and a roll in degrees.
void mat3FromAngles(Matrix3& m, float yaw, float pitch, float roll);
// The rotation that faces a direction 0..7.
Matrix3 rotationFromDirection(int32_t direction);
// Rebuilds the rows into an orthonormal frame, keeping row 0's direction.
void mat3Orthonormalize(Matrix3& m);

// out = b x a (each row of b times a). out may be a or b.
void mat4Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
// out = v x m, v taken as a row.
void vec4MultiplyMat4(Vec4& out, const Vec4& v, const Matrix4& m);
void mat4Transpose(Matrix4& m);
// out = the inverse of m when |det m| exceeds epsilon, else all zeros;
// returns whether m was invertible. out may be m.
bool mat4Invert(const Matrix4& m, Matrix4& out, float epsilon);
// The same in double precision, over column-major arrays of 16.
bool mat4InvertDouble(const double m[16], double out[16], double epsilon);

// Fills the axis matrix. The arguments are its rows 3, 2, 0 and 1, in this
// order.
void setAxisMatrix(const Vec4& row3, const Vec4& row2, const Vec4& row0, const Vec4& row1);
// The start-up filling: rows (0, 0, -1, 0), (-1, 0, 0, 0), (0, 1, 0, 0),
// (0, 0, 0, 1).
void initAxisMatrix();
