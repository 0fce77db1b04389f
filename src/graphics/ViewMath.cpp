/*
 * Turns the camera's settings into matrices, culling planes and point conversions, keeping no
 * state between calls. Points travel between ground and interface by two routes. The flat one,
 * groundToScreen and screenToGround, is closed arithmetic on zoom, squash and aspect factor. The
 * matrix one takes a modelview and a projection, such as lookAtOrigin's, through projectToScreen,
 * and back to the ground through screenToGroundThrough. Projections, planes and flat formulas take
 * the same aspect factor k, so a change to it in just one of them would make picking or culling
 * disagree with the picture.
 */
#include "graphics/ViewMath.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBaseAspect = 1.3333334f;

Vec3 row(const Matrix3& m, int i) { return {m.m[i * 3], m.m[i * 3 + 1], m.m[i * 3 + 2]}; }

// The interface's horizontal units of one clip unit.
float clipToInterfaceX(const ViewParameters& view) {
    // Clip x of 1 lies 320 units from the centre, or 240 x aspect on a centred wide screen: at
    // 16:9 that is 426.7, putting the picture's edges near -107 and 747.
    const float aspect = view.height > 0.0f ? view.width / view.height : kBaseAspect;
    return view.wideCentering && aspect > kBaseAspect ? 240.0f * aspect : 320.0f;
}
// In double precision: far ground points of a flat view lose centimetres in
// single precision.
bool invertDouble(const double m[16], double out[16]) { return mat4InvertDouble(m, out, 0.001); }
}  // namespace

namespace ViewMath {

// The direction points from the eye down to the ground, so the negative distance carries the
// result back up to the eye. With z = 1 and distance 800 the unit direction is (-0.5, 0.5,
// -0.707), giving (400, -400, 565.7), the default eye offset.
Vec3 perspectivePreset(float distance, float z) {
    Vec2 flat{-1.0f, 1.0f};
    vec2Normalize(flat);
    Vec3 direction{flat.x, flat.y, -z};
    vec3Normalize(direction);
    return direction * -distance;
}

float aspectFactor(float width, float height) {
    if (height <= 0.0f) return 1.0f;
    const float aspect = width / height;
    // An aspect of exactly 1.4 or less still gives 1; 16:9 gives 1.333.
    return aspect > 1.4f ? aspect / kBaseAspect : 1.0f;
}

float squash(const Vec3& eyeOffset) {
    // An eye at or below the ground has no usable ratio: zero would divide by zero and a negative
    // z would flip the screen's y. The default offset gives 800 / 565.685 = 1.414.
    if (eyeOffset.z <= 0.0f) return 1.0f;
    return vec3Length(eyeOffset) / eyeOffset.z;
}

Matrix3 viewRotation(const Vec3& direction) {
    Vec3 angles;
    vec3ToAngles(direction, angles);
    Matrix3 m;
    mat3FromAngles(m, angles.x, angles.y, 0.0f);
    return m;
}

void modelview(const Matrix3& rotation, const Vec3& eye, float out[16]) {
    const Vec3 forward = row(rotation, 0), left = row(rotation, 1), up = row(rotation, 2);
    // Rows of the camera frame: x = -left, y = up, z = -forward.
    const Vec3 rows[3] = {left * -1.0f, up, forward * -1.0f};
    for (int r = 0; r < 3; ++r) {
        out[0 + r] = rows[r].x;
        out[4 + r] = rows[r].y;
        out[8 + r] = rows[r].z;
        // Moves the eye itself to the origin of camera space; the dot product uses the already
        // converted axes, so the signs match the rows above.
        out[12 + r] = -vec3Dot(rows[r], eye);
    }
    out[3] = out[7] = out[11] = 0.0f;
    out[15] = 1.0f;
}

// Zoom scales the angle here, not the extent. fov x zoom x k must stay below 180 degrees, since
// the tangent of the half-angle turns negative beyond that and mirrors the picture.
void perspective(float fov, float zoom, float k, float out[16]) {
    const float f = fov * zoom;
    const float h = std::tan(f * k * kPi / 360.0f);
    // Reduces to v = 0.75 x tan(f / 2), without k: for f = 60 v is 0.433, whatever the display's
    // width.
    const float a = std::atan2(480.0f, 640.0f / std::tan(f * kPi / 360.0f));
    const float v = std::tan(a);
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    out[0] = 1.0f / h;
    out[5] = 1.0f / v;
    out[10] = -(kFar + kNear) / (kFar - kNear);
    // Makes clip w equal to minus the camera-space z, so it is positive ahead of the eye;
    // projectToScreen relies on that sign.
    out[11] = -1.0f;
    out[14] = -2.0f * kFar * kNear / (kFar - kNear);
}

// The zoom must not be 0, as it divides both scales. A larger zoom shows more ground.
void orthographic(float zoom, float k, float out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = 0.0f;
    out[0] = 1.0f / (320.0f * zoom * k);
    out[5] = 1.0f / (240.0f * zoom);
    out[10] = -2.0f / (kFar - kNear);
    out[14] = -(kFar + kNear) / (kFar - kNear);
    out[15] = 1.0f;
}

void projection(const ViewParameters& view, float out[16]) {
    const float k = aspectFactor(view.width, view.height);
    if (view.perspective)
        perspective(view.fov, view.zoom, k, out);
    else
        orthographic(view.zoom, k, out);
}

void multiply(const float a[16], const float b[16], float out[16]) {
    // Collected in a temporary so that out may be the same array as a or b.
    float r[16];
    for (int column = 0; column < 4; ++column)
        for (int line = 0; line < 4; ++line) {
            float sum = 0.0f;
            for (int i = 0; i < 4; ++i) sum += a[i * 4 + line] * b[column * 4 + i];
            r[column * 4 + line] = sum;
        }
    for (int i = 0; i < 16; ++i) out[i] = r[i];
}

void frustumPlanes(const Matrix3& rotation, const Vec3& eye, const ViewParameters& view, Vec4 out[4]) {
    const Vec3 forward = row(rotation, 0), right = row(rotation, 1) * -1.0f, up = row(rotation, 2);
    const float k = aspectFactor(view.width, view.height);
    // A point p is inside when normal · p does not exceed the fourth component. Both branches fill
    // out in the order right, left, up, down.
    auto plane = [&](const Vec3& normal, float extra) {
        return Vec4{normal.x, normal.y, normal.z, vec3Dot(normal, eye) + extra};
    };
    if (!view.perspective) {
        const float halfWidth = 320.0f * view.zoom * k, halfHeight = 240.0f * view.zoom;
        out[0] = plane(right, halfWidth);
        out[1] = plane(right * -1.0f, halfWidth);
        out[2] = plane(up, halfHeight);
        out[3] = plane(up * -1.0f, halfHeight);
        return;
    }
    const float f = view.fov * view.zoom;
    // The vertical planes open wider than the picture of perspective(): for f = 60 they stand at
    // 30 degrees, while the projection shows atan(0.433), about 23.4.
    const float side = f * k * 0.5f * kPi / 180.0f, vertical = f * 0.5f * kPi / 180.0f;
    const float cs = std::cos(side), ss = std::sin(side), cv = std::cos(vertical), sv = std::sin(vertical);
    out[0] = plane(right * cs - forward * ss, 0.0f);
    out[1] = plane(right * -cs - forward * ss, 0.0f);
    out[2] = plane(up * cv - forward * sv, 0.0f);
    out[3] = plane(up * -cv - forward * sv, 0.0f);
}

// In the default view the offset (100, -100), towards the eye, turns into x = 0, y = -141.4; the
// squash of 1.414 makes that -100, so the point is (320, 340).
Vec2 groundToScreen(const Vec2& offset, const ViewParameters& view) {
    const float aspect = view.height > 0.0f ? view.width / view.height : kBaseAspect;
    const float u = aspectFactor(view.width, view.height);
    const float s = squash(view.eyeOffset);
    // Turned by -45 degrees: the camera looks along (-1, 1).
    const float c = std::sqrt(0.5f);
    float x = (offset.x + offset.y) * c / view.zoom;
    const float y = (offset.y - offset.x) * c / view.zoom;
    x /= u;
    // Above an aspect of 1.4 this cancels the division by u; between 1.3333334 and 1.4 u is 1 and
    // only the widening acts.
    if (view.wideCentering && aspect > kBaseAspect) x *= aspect / kBaseAspect;
    return {320.0f + x, 240.0f - y / s};
}

Vec2 screenToGround(const Vec2& point, const ViewParameters& view) {
    const float aspect = view.height > 0.0f ? view.width / view.height : kBaseAspect;
    const float u = aspectFactor(view.width, view.height);
    const float s = squash(view.eyeOffset);
    // The steps of groundToScreen are undone in reverse order, so a change there needs its
    // counterpart here. (320, 340) in the default view gives y = -141.4 and returns (100, -100).
    float x = point.x - 320.0f;
    if (view.wideCentering && aspect > kBaseAspect) x /= aspect / kBaseAspect;
    x *= u * view.zoom;
    const float y = (240.0f - point.y) * s * view.zoom;
    const float c = std::sqrt(0.5f);
    return {(x - y) * c, (x + y) * c};
}

bool projectToScreen(const Vec3& point, const float modelview[16], const float projection[16],
                     const ViewParameters& view, Vec2& out) {
    float eyePoint[4], clip[4];
    const float p[4] = {point.x, point.y, point.z, 1.0f};
    for (int r = 0; r < 4; ++r)
        eyePoint[r] = modelview[r] * p[0] + modelview[4 + r] * p[1] + modelview[8 + r] * p[2] + modelview[12 + r];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eyePoint[0] + projection[4 + r] * eyePoint[1] + projection[8 + r] * eyePoint[2] +
                  projection[12 + r] * eyePoint[3];
    // Written as a negation so that NaN is refused too. An orthographic projection leaves w at 1,
    // so there points behind the eye pass as well. The result may lie outside 640 x 480.
    if (!(clip[3] > 0.0f)) return false;
    out = {320.0f + clip[0] / clip[3] * clipToInterfaceX(view), 240.0f - clip[1] / clip[3] * 240.0f};
    return true;
}

void lookAtOrigin(const ViewParameters& view, float modelviewOut[16], float projectionOut[16]) {
    const Matrix3 rotation = viewRotation(view.eyeOffset * -1.0f);
    modelview(rotation, view.eyeOffset, modelviewOut);
    projection(view, projectionOut);
}

bool invert(const float m[16], float out[16]) {
    double wide[16], inverse[16];
    for (int i = 0; i < 16; ++i) wide[i] = m[i];
    if (!invertDouble(wide, inverse)) return false;
    for (int i = 0; i < 16; ++i) out[i] = float(inverse[i]);
    return true;
}

bool screenToGroundThrough(const Vec2& point, const float modelview[16], const float projection[16],
                           const ViewParameters& view, const Vec3& eye, Vec2& out) {
    // The product is formed here because multiply() works in single precision, which would lose
    // the digits before the inversion.
    double product[16], inverse[16];
    for (int column = 0; column < 4; ++column)
        for (int line = 0; line < 4; ++line) {
            double sum = 0.0;
            for (int i = 0; i < 4; ++i) sum += double(projection[i * 4 + line]) * double(modelview[column * 4 + i]);
            product[column * 4 + line] = sum;
        }
    if (!invertDouble(product, inverse)) return false;
    // The inverse of projectToScreen's mapping into the interface space.
    const double nx = (double(point.x) - 320.0) / double(clipToInterfaceX(view));
    const double ny = (240.0 - double(point.y)) / 240.0;
    double ends[2][3];
    for (int i = 0; i < 2; ++i) {
        // Clip z of -1 is the near plane and 1 the far one, so the difference of the two ends
        // points away from the eye.
        const double c[4] = {nx, ny, i == 0 ? -1.0 : 1.0, 1.0};
        double r[4];
        for (int line = 0; line < 4; ++line)
            r[line] =
                inverse[line] * c[0] + inverse[4 + line] * c[1] + inverse[8 + line] * c[2] + inverse[12 + line] * c[3];
        if (r[3] == 0.0) return false;
        for (int k = 0; k < 3; ++k) ends[i][k] = r[k] / r[3];
    }
    double direction[3] = {ends[1][0] - ends[0][0], ends[1][1] - ends[0][1], ends[1][2] - ends[0][2]};
    const double length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!(length > 0.0)) return false;
    for (double& d : direction) d /= length;
    // A ray along the ground never meets it.
    if (std::fabs(direction[2]) < 1e-6) return false;
    // The direction has unit length, so t is a distance in world units. An eye at height 565.7
    // looking down at z = -0.707 gives t = 800.
    const double t = -double(eye.z) / direction[2];
    out = {float(double(eye.x) + direction[0] * t), float(double(eye.y) + direction[1] * t)};
    return true;
}

}  // namespace ViewMath
