/*
 * Multiplies and blends quaternions and converts them to and from rotation matrices. Nothing here
 * normalises, so the conversions and the blend rely on unit quaternions and pure rotation matrices
 * as input.
 */
#include "engine/core/Quaternion.h"

#include <cmath>

// The cross terms have the sign that makes i times j equal -k, so on column vectors the result
// turns by a first, then by b.
void quatMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b) {
    Quaternion r;
    r.x = a.w * b.x + a.x * b.w + a.z * b.y - a.y * b.z;
    r.y = a.y * b.w + a.w * b.y + a.x * b.z - a.z * b.x;
    r.z = a.z * b.w + a.w * b.z + a.y * b.x - a.x * b.y;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    out = r;
}

void quatFromMatrix(const Matrix3& matrix, Quaternion& out) {
    const float* m = matrix.m;
    float trace = m[0] + m[4] + m[8];
    // For a rotation the trace is 4w² - 1, so s is 2w, and each difference, such as m[7] - m[5] =
    // 4xw, is divided by 4w.
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        out.w = s / 2.0f;
        s = 0.5f / s;
        out.x = (m[7] - m[5]) * s;
        out.y = (m[2] - m[6]) * s;
        out.z = (m[3] - m[1]) * s;
        return;
    }
    // Here w is at most 0.5 and may be 0, so the largest diagonal entry picks the component to
    // divide by. A half turn about x has diagonal 1, -1, -1: i = 0, s = 2, x = 1, w = 0. The
    // cyclic order of i, j, k gives w its right sign.
    static constexpr int kNext[3] = {1, 2, 0};
    int i = 0;
    if (m[4] > m[0]) i = 1;
    if (m[8] > m[4 * i]) i = 2;
    int j = kNext[i];
    int k = kNext[j];
    float q[3];
    float s = std::sqrt(m[4 * i] - (m[4 * j] + m[4 * k]) + 1.0f);
    q[i] = s / 2.0f;
    s = 0.5f / s;
    out.w = (m[3 * k + j] - m[3 * j + k]) * s;
    q[j] = (m[3 * i + j] + m[3 * j + i]) * s;
    q[k] = (m[3 * i + k] + m[3 * k + i]) * s;
    out.x = q[0];
    out.y = q[1];
    out.z = q[2];
}

void quatToMatrix(const Quaternion& q, Matrix3& m) {
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    m.m[0] = 1.0f - 2.0f * yy - 2.0f * zz;
    m.m[1] = 2.0f * xy - 2.0f * zw;
    m.m[2] = 2.0f * xz + 2.0f * yw;
    m.m[3] = 2.0f * xy + 2.0f * zw;
    m.m[4] = 1.0f - 2.0f * xx - 2.0f * zz;
    m.m[5] = 2.0f * yz - 2.0f * xw;
    m.m[6] = 2.0f * xz - 2.0f * yw;
    m.m[7] = 2.0f * yz + 2.0f * xw;
    m.m[8] = 1.0f - 2.0f * xx - 2.0f * yy;
}

void quatSlerp(const Quaternion& a, const Quaternion& b, Quaternion& out, float t) {
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float m = std::fabs(c);
    float wa, wb;
    // Near-parallel inputs blend linearly, as sinTheta nears 0; this also keeps an m rounded above
    // 1 out of acos.
    if (1.0f - m > 0.001f) {
        float theta = std::acos(m);
        float sinTheta = std::sin(theta);
        wa = std::sin(t * theta) / sinTheta;
        wb = std::sin((1.0f - t) * theta) / sinTheta;
    } else {
        wa = t;
        wb = 1.0f - t;
    }
    // q and -q are the same rotation, so flipping a takes the shorter arc.
    if (c < 0.0f) wa = -wa;
    Quaternion r;
    r.x = wa * a.x + wb * b.x;
    r.y = wa * a.y + wb * b.y;
    r.z = wa * a.z + wb * b.z;
    r.w = wa * a.w + wb * b.w;
    out = r;
}
