#pragma once
// The camera's arithmetic in one place: the eye presets and the vertical
// squash they give, the view rotation and modelview, both projections, the
// frustum's side planes, and the conversions between ground offsets and the
// 640 x 480 interface space. The frame's camera, the screen and world
// conversions and the culling all call these; nothing else repeats the
// 320 / 240 / 1.3333334 numbers.
//
// Matrices here are OpenGL's column-major arrays of 16 floats.
#include "engine/core/Matrix.h"
#include "engine/core/Vector.h"

namespace ViewMath {
// Eye offsets from the look-at point. The default: 800 units away at a
// pitch of 45 degrees; the steep one (r_overheadView): 800 units at 60.
inline constexpr Vec3 kDefaultEyeOffset{400.0f, -400.0f, 565.685f};
inline constexpr Vec3 kOverheadEyeOffset{282.843f, -282.843f, 692.820f};
// Near and far planes of both projections.
inline constexpr float kNear = 2.0f;
inline constexpr float kFar = 2048.0f;
}  // namespace ViewMath

// What a view depends on: the display, the zoom, the active eye offset and
// the projection kind.
struct ViewParameters {
    float width = 800.0f;  // display pixels
    float height = 600.0f;
    float zoom = 1.0f;
    Vec3 eyeOffset = ViewMath::kDefaultEyeOffset;
    bool perspective = false;
    float fov = 60.0f;           // degrees, r_fov
    bool wideCentering = false;  // the interface centres itself on wide screens
};

namespace ViewMath {
// The perspective presets 2 (close) and 3 (far): the direction (1, -1)
// lifted by z, made a unit vector and carried `distance` units.
Vec3 perspectivePreset(float distance, float z);
// k: aspect / 1.3333334 when the aspect (width / height) exceeds 1.4, else 1.
float aspectFactor(float width, float height);
// The vertical squash of the isometric view: |offset| / offset.z.
float squash(const Vec3& eyeOffset);

// The view rotation of a camera looking along the direction: rows forward,
// left and up (yaw and pitch of the direction, no roll).
Matrix3 viewRotation(const Vec3& direction);
// The modelview: the axis conversion (forward to -z, left to -x, up to +y)
// times the view (rotation rows, translation -(rotation x eye)).
void modelview(const Matrix3& rotation, const Vec3& eye, float out[16]);
// The frustum of near 2 and far 2048 whose horizontal half-extent is
// tan(F k / 2) and vertical one tan(atan2(480, 640 / tan(F / 2))), F = fov x
// zoom in degrees.
void perspective(float fov, float zoom, float k, float out[16]);
// glOrtho(-320 z k, 320 z k, -240 z, 240 z, 2, 2048).
void orthographic(float zoom, float k, float out[16]);
// The projection of the parameters.
void projection(const ViewParameters& view, float out[16]);
// out = a x b.
void multiply(const float a[16], const float b[16], float out[16]);
// The four side planes (normal, distance; outward normals): the edges of the
// orthographic box, or the planes at half-angles F k / 2 and F / 2 around
// the view direction.
void frustumPlanes(const Matrix3& rotation, const Vec3& eye, const ViewParameters& view, Vec4 out[4]);

// A ground offset from the look-at point as an interface point, by the flat
// (isometric) rule: turned by -45 degrees, divided by the zoom and k,
// widened again under wide-screen centring, y squashed.
Vec2 groundToScreen(const Vec2& offset, const ViewParameters& view);
// Its inverse: the ground offset under an interface point.
Vec2 screenToGround(const Vec2& point, const ViewParameters& view);
// A camera-area point through a modelview and a projection to the interface
// space; false when it lies behind the eye (w not above 0).
bool projectToScreen(const Vec3& point, const float modelview[16], const float projection[16],
                     const ViewParameters& view, Vec2& out);

// The camera of the view over a look-at point at the origin: the eye at the
// view's eye offset. Its modelview and projection.
void lookAtOrigin(const ViewParameters& view, float modelview[16], float projection[16]);
// The inverse; false when |determinant| does not exceed 0.001.
bool invert(const float m[16], float out[16]);
// The ground point (z = 0) under an interface point: the point unprojected at
// both depths, the ray from the eye along their direction cut with the
// ground. False when the matrices cannot be inverted or the ray runs parallel
// to the ground.
bool screenToGroundThrough(const Vec2& point, const float modelview[16], const float projection[16],
                           const ViewParameters& view, const Vec3& eye, Vec2& out);
}  // namespace ViewMath
