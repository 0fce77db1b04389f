#pragma once
// The last value given to OpenGL for each piece of fixed-function state, so
// that a state call is made only when the wanted value differs. Code that
// changes one of these states goes through the cache, or writes the field to
// what it set.
#include <GL/gl.h>

class GlStateCache {
public:
    void setCull(bool enabled);
    void setCullFace(GLenum face);
    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    void setDepthFunc(GLenum func);
    void setColorWrite(bool enabled);
    void setBlend(bool enabled);
    void setBlendFunc(GLenum source, GLenum destination);
    // Wrap modes of the bound texture; GL_CLAMP is given as
    // GL_CLAMP_TO_EDGE.
    void setWrapS(GLenum mode);
    void setWrapT(GLenum mode);
    static GLenum wrapModeFor(GLenum mode);
    // Filters of the bound texture.
    void setFilter(GLenum minification, GLenum magnification);
    void setAlphaTest(bool enabled);
    void setAlphaFunc(GLenum func, float reference);
    void setStencilTest(bool enabled);
    void setStencilFunc(GLenum func, GLint reference);
    void setStencilOp(GLenum stencilFail, GLenum depthFail, GLenum depthPass);

    bool cull = false;
    GLenum cullFace = 0;
    bool depthTest = false;
    bool depthWrite = false;
    GLenum depthFunc = 0;
    bool colorWrite = true;
    bool blend = false;
    GLenum blendSource = 0;
    GLenum blendDestination = 0;
    GLenum wrapS = 0;
    GLenum wrapT = 0;
    GLenum minFilter = 0;
    GLenum magFilter = 0;
    bool alphaTest = false;
    GLenum alphaFunc = 0;
    float alphaReference = 0.0f;
    bool stencilTest = false;
    GLenum stencilFunc = GL_ALWAYS;
    GLint stencilReference = 0;
    GLenum stencilFail = GL_KEEP;
    GLenum stencilDepthFail = GL_KEEP;
    GLenum stencilDepthPass = GL_KEEP;
    // State calls made through the cache (what it saved shows against the
    // calls asked for).
    unsigned callsMade = 0;
};
