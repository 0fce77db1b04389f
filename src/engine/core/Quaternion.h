#pragma once
// Quaternions, stored x, y, z, w, and their conversion to and from the
// row-major 3x3 rotation matrices of Matrix.h.
#include "engine/core/Matrix.h"

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// out = a x b. out may be a or b.
void quatMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b);
void quatFromMatrix(const Matrix3& m, Quaternion& out);
void quatToMatrix(const Quaternion& q, Matrix3& m);
// Spherical blend along the shorter arc: t = 1 gives a, t = 0 gives b.
void quatSlerp(const Quaternion& a, const Quaternion& b, Quaternion& out, float t);
