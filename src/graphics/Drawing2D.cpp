// Drawing in the 640 x 480 interface space: images through shaders, lines,
// the clock wipe and immediate quads with a raw texture name.
#include <algorithm>
#include <cmath>

#include "engine/core/TimerSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "engine/resources/Shader.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/shaders/ShaderStage.h"
#include "graphics/textures/TextureResource.h"

namespace {
// Null for an unset handle, a slot not loaded or a resource of another kind; drawImage and
// drawClockWipe then draw nothing.
Shader* loadedShaderOf(const ResourceHandle& handle) {
    if (!handle.isSet() || !gResourceSystem || !gResourceSystem->isSlotLoaded(handle.index)) return nullptr;
    return dynamic_cast<Shader*>(gResourceSystem->getResourceIfPresent(handle.index));
}
}  // namespace

// Loads a projection that leaves x and y as they are, so vertices go in as clip coordinates from
// toClipX and toClipY. The camera's matrices are overwritten, not saved; world drawing needs the
// camera placed again. With the depth test off, draw order decides what covers what.
void GraphicsSystem::begin2D() {
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    gl.ortho(-1.0, 1.0, -1.0, 1.0, 0.0, 1.0);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadIdentity();
    gl.disableClientState(GL_VERTEX_ARRAY);
    gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
    stateCache->setDepthTest(false);
    stateCache->setDepthWrite(false);
}

void GraphicsSystem::resetStateFor2D() {
    begin2D();
    stateCache->setCull(false);
    stateCache->setAlphaTest(false);
    stateCache->setStencilTest(false);
    stateCache->setColorWrite(true);
}

float GraphicsSystem::horizontalScale() const {
    const bool centres = InputSystem::centresOnWideScreens && InputSystem::centresOnWideScreens();
    if (centres && height > 0) {
        const float aspect = float(width) / float(height);
        // 240 units are half the height, so 240 x aspect is half the width in the same units, and
        // a unit is as wide as it is high. At 1920 x 1080 that is 426.67: x = 0 lands at -0.75 and
        // the 640 units sit centred. At 4:3 it equals 320, so there is no jump.
        if (aspect > 1.3333334f) return 240.0f * aspect;
    }
    return 320.0f;
}

float GraphicsSystem::toClipX(float x) const { return (x - 320.0f) / horizontalScale(); }

float GraphicsSystem::toClipY(float y) const { return (240.0f - y) / 240.0f; }

TextureResource* GraphicsSystem::getShaderTexture(const ResourceHandle& handle) const {
    Shader* shader = loadedShaderOf(handle);
    if (!shader) return nullptr;
    const std::vector<ShaderStage>& stages = stagesOf(*shader);
    if (stages.empty()) return nullptr;
    const float seconds = gTimerSystem ? gTimerSystem->runClock.seconds : 0.0f;
    // Only the first stage counts. The clock goes into the choice of its texture, so the answer
    // may change from one call to the next.
    const ResourceHandle& texture = stages[0].textureAt(shader->useShaderTime, 0.0f, seconds);
    if (!texture.isSet() || !gResourceSystem->isSlotLoaded(texture.index)) return nullptr;
    return dynamic_cast<TextureResource*>(gResourceSystem->getResourceIfPresent(texture.index));
}

void GraphicsSystem::getShaderTextureSize(const ResourceHandle& handle, int32_t& w, int32_t& h) const {
    const TextureResource* texture = getShaderTexture(handle);
    w = texture ? texture->header.width : 0;
    h = texture ? texture->header.height : 0;
}

void GraphicsSystem::tileCounts(float spanX, float spanY, int32_t textureWidth, int32_t textureHeight, bool toFit,
                                float& countX, float& countY) {
    if (textureWidth <= 0 || textureHeight <= 0) {
        countX = countY = 0.0f;
        return;
    }
    countX = spanX / float(textureWidth);
    countY = spanY / float(textureHeight);
    if (toFit) {
        // Whole tiles, at least one: 100 units over a 32-texel texture are 3.125 tiles and become
        // 3, each slightly stretched; 20 units are 0.625, floored to 0 and raised to 1, which
        // squeezes the tile.
        countX = std::max(1.0f, std::floor(countX));
        countY = std::max(1.0f, std::floor(countY));
    }
}

void GraphicsSystem::drawImage(const ResourceHandle& handle, float x1, float y1, float x2, float y2,
                               const float color[3], float alpha, bool fullBright, bool tiled, bool tiledToFit) {
    Shader* shader = loadedShaderOf(handle);
    if (!shader) return;
    beginShaderBatch(shader);
    if (!tiled && !tiledToFit) {
        queueScreenQuad(x1, y1, x2, y2, color, alpha);
    } else {
        int32_t w = 0, h = 0;
        getShaderTextureSize(handle, w, h);
        float countX = 0.0f, countY = 0.0f;
        tileCounts(x2 - x1, y2 - y1, w, h, tiledToFit, countX, countY);
        queueScreenQuadUV(x1, y1, color, x2, y2, alpha, 0.0f, 0.0f, countX, countY);
    }
    flushShaderBatch(nullptr, fullBright);
}

void GraphicsSystem::drawLine2D(const Vec2& p1, const Vec2& p2, float lineWidth, const float color[3],
                                int32_t stipple) {
    bindWhiteTexture();
    setTextureWrap(GL_REPEAT, GL_REPEAT);
    gl.polygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // -1 means a solid line. Otherwise the low 16 bits are the pattern, with each bit held for 4
    // pixels, and stippling is switched off again below so that later lines stay solid.
    if (stipple != -1) {
        gl.enable(GL_LINE_STIPPLE);
        gl.lineStipple(4, GLushort(stipple));
    }
    gl.lineWidth(lineWidth);
    gl.color3f(color[0], color[1], color[2]);
    gl.begin(GL_LINES);
    gl.vertex2f(toClipX(p1.x), toClipY(p1.y));
    gl.vertex2f(toClipX(p2.x), toClipY(p2.y));
    gl.end();
    if (stipple != -1) gl.disable(GL_LINE_STIPPLE);
    gl.polygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void GraphicsSystem::drawRect2D(const Vec2& p1, const Vec2& p2, float lineWidth, const float color[3]) {
    const Vec2 corners[4] = {p1, Vec2{p2.x, p1.y}, p2, Vec2{p1.x, p2.y}};
    for (int i = 0; i < 4; ++i) drawLine2D(corners[i], corners[(i + 1) % 4], lineWidth, color, -1);
}

// Unlike drawLine2D it converts nothing: the points go through the loaded matrices, so it must run
// while the camera's are in place, before begin2D replaces them.
void GraphicsSystem::drawLine3D(const float color[3], const Vec3& p1, const Vec3& p2, float lineWidth) {
    bindWhiteTexture();
    setTextureWrap(GL_REPEAT, GL_REPEAT);
    gl.polygonMode(GL_FRONT_AND_BACK, GL_LINE);
    gl.lineWidth(lineWidth);
    gl.color3f(color[0], color[1], color[2]);
    gl.begin(GL_LINES);
    gl.vertex3f(p1.x, p1.y, p1.z);
    gl.vertex3f(p2.x, p2.y, p2.z);
    gl.end();
    gl.polygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// f is the share still covered; the bare part grows clockwise from the top centre as f falls from
// 1 to 0. Five triangles from the centre cover the right half of the top, the right, bottom and
// left sides, then the left half of the top, worth 1/8, 1/4, 1/4, 1/4 and 1/8 of f. The edge moves
// evenly along the border, not by angle.
void GraphicsSystem::clockWipeTriangles(float x, float y, float w, float h, float f, std::vector<Vec2>& out) {
    const Vec2 c{x + w / 2.0f, y + h / 2.0f};
    auto span = [&](float t, Vec2 a, Vec2 b) {
        if (t <= 0.0f) return;
        out.push_back(c);
        out.push_back(a);
        out.push_back(b);
    };
    float t = std::min(1.0f, (f - 0.875f) * 8.0f);
    span(t, Vec2{x + w / 2.0f + (w / 2.0f) * (1.0f - t), y}, Vec2{x + w, y});
    t = std::min(1.0f, (f - 0.625f) * 4.0f);
    span(t, Vec2{x + w, y + h * (1.0f - t)}, Vec2{x + w, y + h});
    // At f = 0.5 this t is 0.5, so the bottom is covered from its middle to the left corner; the
    // two sectors before give nothing and the two after are whole.
    t = std::min(1.0f, (f - 0.375f) * 4.0f);
    span(t, Vec2{x + w * t, y + h}, Vec2{x, y + h});
    t = std::min(1.0f, (f - 0.125f) * 4.0f);
    span(t, Vec2{x, y + h * t}, Vec2{x, y});
    t = std::min(1.0f, f * 8.0f);
    span(t, Vec2{x + (w / 2.0f) * (1.0f - t), y}, Vec2{x + w / 2.0f, y});
}

void GraphicsSystem::drawClockWipe(const ResourceHandle& handle, float x, float y, float w, float h,
                                   const float color[3], float alpha, float fraction) {
    Shader* shader = loadedShaderOf(handle);
    if (!shader || w == 0.0f || h == 0.0f) return;
    std::vector<Vec2> points;
    clockWipeTriangles(x, y, w, h, fraction, points);
    if (points.empty()) return;
    beginShaderBatch(shader);
    uint8_t rgba[4];
    colorBytes(color, alpha, rgba);
    for (size_t i = 0; i + 2 < points.size(); i += 3) {
        ScreenVertex v[3];
        for (int k = 0; k < 3; ++k) {
            v[k].x = points[i + size_t(k)].x;
            v[k].y = points[i + size_t(k)].y;
            // Measured over the full rectangle, not the triangle, so the picture stays still while
            // the wipe moves across it.
            v[k].u = (v[k].x - x) / w;
            v[k].v = (v[k].y - y) / h;
            std::copy(rgba, rgba + 4, v[k].color);
        }
        queueScreenTriangle(v[0], v[1], v[2]);
    }
    flushShaderBatch(nullptr);
}

void GraphicsSystem::emitQuad(float x1, float y1, float x2, float y2, const float color[3], float alpha, float s1,
                              float t1, float s2, float t2) {
    auto colour = [&] {
        if (alpha < 1.0f)
            gl.color4f(color[0], color[1], color[2], alpha);
        else
            gl.color3f(color[0], color[1], color[2]);
    };
    gl.begin(GL_TRIANGLES);
    const float corners[4][4] = {{x1, y1, s1, t1}, {x2, y1, s2, t1}, {x2, y2, s2, t2}, {x1, y2, s1, t2}};
    for (int index : {0, 1, 2, 0, 2, 3}) {
        colour();
        gl.texCoord2f(corners[index][2], corners[index][3]);
        gl.vertex2f(corners[index][0], corners[index][1]);
    }
    gl.end();
}

// Blending is on whatever the factors: GL_ONE with GL_ZERO replaces the picture, GL_DST_COLOR with
// GL_ZERO multiplies it, GL_ONE with GL_ONE adds to it. The texture is bound before the wrap is
// set because OpenGL keeps the wrap mode with the bound texture.
void GraphicsSystem::drawTextureQuad(GLenum wrap, GLuint texture, float x1, float y1, float x2, float y2,
                                     const float color[3], float alpha, float s1, float t1, float s2, float t2,
                                     GLenum blendSource, GLenum blendDestination) {
    stateCache->setBlend(true);
    stateCache->setBlendFunc(blendSource, blendDestination);
    bindTexture(texture);
    setTextureWrap(wrap, wrap);
    emitQuad(x1, y1, x2, y2, color, alpha, s1, t1, s2, t2);
}

// Takes interface coordinates, with s1, t1 at the corner x1, y1. It does not load the matrices
// itself, so begin2D has to have run.
void GraphicsSystem::drawRawImage2D(GLuint texture, float x1, float y1, float x2, float y2, const float color[3],
                                    float alpha, float s1, float t1, float s2, float t2) {
    drawTextureQuad(GL_CLAMP, texture, toClipX(x1), toClipY(y1), toClipX(x2), toClipY(y2), color, alpha, s1, t1, s2, t2,
                    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
