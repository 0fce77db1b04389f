// The camera over the followed hero: its placement, the matrices it loads,
// the frustum and the tests made against it. The arithmetic is ViewMath's.
#include <cmath>

#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/ViewMath.h"

// Close and far presets are blended by zoomFraction: 0 gives the close one, 1 the far one, and
// heights 10 and 30 at 0.25 give 15. Without perspective the zoom plays no part here and a fixed
// preset is used.
Vec3 GraphicsSystem::activeEyeOffset(bool noPerspective) const {
    if (r_perspectiveView.boolValue() && !noPerspective) {
        const Vec3 close = ViewMath::perspectivePreset(r_viewCloseDist.floatValue(), r_viewCloseZ.floatValue());
        const Vec3 far = ViewMath::perspectivePreset(r_viewFarDist.floatValue(), r_viewFarZ.floatValue());
        return close + (far - close) * zoomFraction();
    }
    return r_overheadView.boolValue() ? presetEyeOffsets[1] : presetEyeOffsets[0];
}

ViewParameters GraphicsSystem::viewParameters(float zoomValue, bool noPerspective) const {
    ViewParameters view;
    view.width = float(width);
    view.height = float(height);
    view.zoom = zoomValue;
    view.eyeOffset = activeEyeOffset(noPerspective);
    view.perspective = r_perspectiveView.boolValue() && !noPerspective;
    view.fov = r_fov.isValid(false) ? r_fov.floatValue() : 60.0f;
    view.wideCentering = InputSystem::centresOnWideScreens && InputSystem::centresOnWideScreens();
    return view;
}

// With the area editor active, or without a local view, look keeps its default values and only the
// shake is added to it.
void GraphicsSystem::setupWorldView(float zoomValue, bool clear, bool noPerspective) {
    WorldPosition look;
    WorldPosition hero;
    const bool editing = frameHooks.areaEditorActive && frameHooks.areaEditorActive();
    if (!editing && frameHooks.localView && frameHooks.localView(hero)) {
        look.level = hero.level;
        look.x = hero.x;
        look.y = hero.y;
        look.valid = true;
        look.normalize();
    }
    const Vec3 offset = activeEyeOffset(noPerspective);
    // The shake moves eye and look-at point alike: the picture moves
    // without turning.
    look.x += cameraShake.x;
    look.y += cameraShake.y;
    WorldPosition3 eyePosition;
    eyePosition.level = look.level;
    eyePosition.x = look.x + offset.x;
    eyePosition.y = look.y + offset.y;
    eyePosition.z = offset.z + cameraShake.z;
    eyePosition.valid = look.level >= 0;
    eyePosition.normalize();
    // The shake's height goes in as the look-at height too, because look has none of its own;
    // leaving it out would tilt the view on a vertical shake.
    placeCamera(eyePosition, look, cameraShake.z, zoomValue, noPerspective);
    // Comes after placeCamera, which turns depth writing on: glClear leaves the depth buffer alone
    // while depth writes are masked, as they are after begin2D.
    if (clear) gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GraphicsSystem::setCamera(const WorldPosition3& eyePosition, const WorldPosition& lookAtPoint, float zoomValue,
                               bool noPerspective) {
    placeCamera(eyePosition, lookAtPoint, 0.0f, zoomValue, noPerspective);
}

// Sets in one go what later calls read: lookAt, eye, both matrices, cameraView and the frustum
// planes. modelMatrix, isBoxOutside and projectToScreen therefore answer for the camera placed
// last.
void GraphicsSystem::placeCamera(const WorldPosition3& eyePosition, const WorldPosition& lookAtPoint,
                                 float lookAtHeight, float zoomValue, bool noPerspective) {
    lookAt = lookAtPoint;
    eye = eyePosition;
    const Vec3 eyePoint = toCameraArea(eye);
    const Vec3 target{lookAt.x, lookAt.y, lookAtHeight};
    viewRotation = ViewMath::viewRotation(target - eyePoint);
    ViewMath::modelview(viewRotation, eyePoint, modelviewMatrix);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadMatrixf(modelviewMatrix);

    presetEyeOffsets[2] = ViewMath::perspectivePreset(r_viewCloseDist.floatValue(), r_viewCloseZ.floatValue());
    presetEyeOffsets[3] = ViewMath::perspectivePreset(r_viewFarDist.floatValue(), r_viewFarZ.floatValue());
    cameraView = viewParameters(zoomValue, noPerspective);
    ViewMath::projection(cameraView, projectionMatrix);
    gl.matrixMode(GL_PROJECTION);
    gl.loadMatrixf(projectionMatrix);
    gl.matrixMode(GL_MODELVIEW);

    Vec4 planes[4];
    ViewMath::frustumPlanes(viewRotation, eyePoint, cameraView, planes);
    frustumPlanes.assign(planes, planes + 4);
    stateCache->setDepthWrite(true);
}

// Plane normals point out of the view. A box counts as outside only when all eight corners lie
// beyond one and the same plane, so a box near a corner of the view may be kept needlessly.
// Without planes nothing is outside.
bool GraphicsSystem::isBoxOutside(const Vec3& low, const Vec3& high) const {
    for (const Vec4& plane : frustumPlanes) {
        bool allOut = true;
        for (int corner = 0; corner < 8 && allOut; ++corner) {
            const float x = corner & 1 ? high.x : low.x;
            const float y = corner & 2 ? high.y : low.y;
            const float z = corner & 4 ? high.z : low.z;
            allOut = plane.x * x + plane.y * y + plane.z * z - plane.w > 0.0f;
        }
        if (allOut) return true;
    }
    return false;
}

void GraphicsSystem::modelMatrix(const Matrix3& rotation, const Vec3& position, float out[16]) const {
    // world = rotation x local: the rotation's columns are the model's axes.
    const float* r = rotation.m;
    // OpenGL wants the columns one after another while Matrix3 is stored by rows, hence the steps
    // of three; position fills the fourth column.
    const float model[16] = {r[0], r[3], r[6], 0.0f, r[1],       r[4],       r[7],       0.0f,
                             r[2], r[5], r[8], 0.0f, position.x, position.y, position.z, 1.0f};
    ViewMath::multiply(modelviewMatrix, model, out);
}

bool GraphicsSystem::isBehindCamera(const WorldPosition& position) const {
    WorldPosition3 point;
    point.level = position.level;
    point.x = position.x;
    point.y = position.y;
    const Vec3 p = toCameraArea(point), e = toCameraArea(eye);
    const Vec2 toPoint{p.x - e.x, p.y - e.y}, toLookAt{lookAt.x - e.x, lookAt.y - e.y};
    // Height plays no part. With the eye at (0, -10) looking to (0, 0), the point (3, -12) gives 3
    // x 0 + -2 x 10 = -20 and is behind; a point exactly beside the eye gives 0 and does not
    // count.
    return vec2Dot(toPoint, toLookAt) < 0.0f;
}

void GraphicsSystem::setViewportAtUIPoint(const Vec2& point) {
    const float w = float(width), h = float(height);
    if (w <= 0.0f || h <= 0.0f) return;
    // In a 1280 x 960 window filled by the viewport, the point (480, 120) shifts it by 320 right
    // and 240 up, and (320, 240) leaves it in place. Both axes use w / 640 pixels a unit; y is
    // turned round because OpenGL counts upwards.
    const float x = viewport.x + viewport.width / w * (w / 640.0f * point.x - w / 2.0f);
    const float y = viewport.y + viewport.height / h * (h / 2.0f - w / 640.0f * point.y);
    setViewport(x, y, viewport.width, viewport.height, false);
}

void GraphicsSystem::getViewRotation(float out[9]) const {
    for (int i = 0; i < 9; ++i) out[i] = viewRotation.m[i];
}

bool GraphicsSystem::projectToScreen(const WorldPosition& position, float heightAbove, Vec2& out) const {
    WorldPosition3 point;
    point.level = position.level;
    point.x = position.x;
    point.y = position.y;
    point.z = heightAbove;
    return ViewMath::projectToScreen(toCameraArea(point), modelviewMatrix, projectionMatrix, cameraView, out);
}
