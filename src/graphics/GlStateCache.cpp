/*
 * Turns wanted fixed-function state into OpenGL calls and leaves out those that would change
 * nothing. A setter compares the request with its field, and on a difference stores it, makes the
 * call on `gl` and adds one to callsMade. The fields must therefore agree with the current context
 * and the bound texture. GraphicsSystem sees to that by starting a fresh cache for a new context
 * and by exchanging the wrap and filter fields when it binds another texture.
 */
#include "graphics/GlStateCache.h"

#include "graphics/GlApi.h"

namespace {
// Neither compares nor counts; the setters do both around it.
void enableIf(GLenum capability, bool enabled) {
    if (enabled)
        gl.enable(capability);
    else
        gl.disable(capability);
}
}  // namespace

void GlStateCache::setCull(bool enabled) {
    if (cull == enabled) return;
    cull = enabled;
    enableIf(GL_CULL_FACE, enabled);
    ++callsMade;
}

void GlStateCache::setCullFace(GLenum face) {
    if (cullFace == face) return;
    cullFace = face;
    gl.cullFace(face);
    ++callsMade;
}

void GlStateCache::setDepthTest(bool enabled) {
    if (depthTest == enabled) return;
    depthTest = enabled;
    enableIf(GL_DEPTH_TEST, enabled);
    ++callsMade;
}

void GlStateCache::setDepthWrite(bool enabled) {
    if (depthWrite == enabled) return;
    depthWrite = enabled;
    gl.depthMask(enabled ? GL_TRUE : GL_FALSE);
    ++callsMade;
}

void GlStateCache::setDepthFunc(GLenum func) {
    if (depthFunc == func) return;
    depthFunc = func;
    gl.depthFunc(func);
    ++callsMade;
}

void GlStateCache::setColorWrite(bool enabled) {
    if (colorWrite == enabled) return;
    colorWrite = enabled;
    const GLboolean on = enabled ? GL_TRUE : GL_FALSE;
    gl.colorMask(on, on, on, on);
    ++callsMade;
}

void GlStateCache::setBlend(bool enabled) {
    if (blend == enabled) return;
    blend = enabled;
    enableIf(GL_BLEND, enabled);
    ++callsMade;
}

// OpenGL takes both factors in one call, so a change of either one sends the pair again.
void GlStateCache::setBlendFunc(GLenum source, GLenum destination) {
    if (blendSource == source && blendDestination == destination) return;
    blendSource = source;
    blendDestination = destination;
    gl.blendFunc(source, destination);
    ++callsMade;
}

GLenum GlStateCache::wrapModeFor(GLenum mode) {
    // Mesa takes GL_CLAMP literally and blends the border colour into the
    // edge texels, which darkens the seams of interface and effect quads.
    return mode == GL_CLAMP ? GLenum(GL_CLAMP_TO_EDGE) : mode;
}

void GlStateCache::setWrapS(GLenum mode) {
    // Mapped before the comparison, so the field holds what OpenGL was given. Asking for GL_CLAMP
    // twice makes one call: the second request also becomes GL_CLAMP_TO_EDGE and matches.
    mode = wrapModeFor(mode);
    if (wrapS == mode) return;
    wrapS = mode;
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(mode));
    ++callsMade;
}

void GlStateCache::setWrapT(GLenum mode) {
    mode = wrapModeFor(mode);
    if (wrapT == mode) return;
    wrapT = mode;
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(mode));
    ++callsMade;
}

void GlStateCache::setAlphaTest(bool enabled) {
    if (alphaTest == enabled) return;
    alphaTest = enabled;
    enableIf(GL_ALPHA_TEST, enabled);
    ++callsMade;
}

// The reference is compared exactly, so even a tiny difference in it makes a new call.
void GlStateCache::setAlphaFunc(GLenum func, float reference) {
    if (alphaFunc == func && alphaReference == reference) return;
    alphaFunc = func;
    alphaReference = reference;
    gl.alphaFunc(func, reference);
    ++callsMade;
}

void GlStateCache::setStencilTest(bool enabled) {
    if (stencilTest == enabled) return;
    stencilTest = enabled;
    enableIf(GL_STENCIL_TEST, enabled);
    ++callsMade;
}

void GlStateCache::setStencilFunc(GLenum func, GLint reference) {
    if (stencilFunc == func && stencilReference == reference) return;
    stencilFunc = func;
    stencilReference = reference;
    // The compare mask has all bits set and is not part of the cached state; a caller that set
    // another mask directly would not be noticed here.
    gl.stencilFunc(func, reference, ~GLuint(0));
    ++callsMade;
}

void GlStateCache::setStencilOp(GLenum fail, GLenum depthFail, GLenum depthPass) {
    if (stencilFail == fail && stencilDepthFail == depthFail && stencilDepthPass == depthPass) return;
    stencilFail = fail;
    stencilDepthFail = depthFail;
    stencilDepthPass = depthPass;
    gl.stencilOp(fail, depthFail, depthPass);
    ++callsMade;
}

// The two filters are separate texture parameters and are compared one by one, so a call here adds
// zero, one or two to callsMade.
void GlStateCache::setFilter(GLenum minification, GLenum magnification) {
    if (minFilter != minification) {
        minFilter = minification;
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(minification));
        ++callsMade;
    }
    if (magFilter != magnification) {
        magFilter = magnification;
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(magnification));
        ++callsMade;
    }
}
