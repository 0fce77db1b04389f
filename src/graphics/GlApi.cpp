#include "graphics/GlApi.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
#if defined(__SANITIZE_ADDRESS__)
// Mesa keeps a few bytes it allocates in its first draw calls for good; the
// fast unwinder cannot see through the driver to suppress them by name, so
// sanitizer builds leave the draw call itself out of leak detection.
void drawElementsUnwatched(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices) {
    __lsan::ScopedDisabler unwatched;
    glDrawElements(mode, count, type, indices);
}
#define THORNVALE_DRAW_ELEMENTS &drawElementsUnwatched
#else
#define THORNVALE_DRAW_ELEMENTS &glDrawElements
#endif

const GlApi kRealGl = {
    &glEnable,
    &glDisable,
    &glClear,
    &glClearColor,
    &glClearDepth,
    &glClearStencil,
    &glCullFace,
    &glDepthFunc,
    &glDepthMask,
    &glColorMask,
    &glBlendFunc,
    &glAlphaFunc,
    &glStencilFunc,
    &glStencilOp,
    &glStencilMask,
    &glTexParameteri,
    &glTexEnvi,
    &glBindTexture,
    &glDeleteTextures,
    &glPixelStorei,
    &glShadeModel,
    &glViewport,
    &glFlush,
    &glDrawBuffer,
    &glReadBuffer,
    &glReadPixels,
    &glMatrixMode,
    &glLoadIdentity,
    &glLoadMatrixf,
    &glOrtho,
    &glEnableClientState,
    &glDisableClientState,
    &glVertexPointer,
    &glTexCoordPointer,
    &glColorPointer,
    &glNormalPointer,
    &glColor3f,
    &glColor4f,
    THORNVALE_DRAW_ELEMENTS,
    &glPolygonMode,
    &glLineWidth,
    &glLineStipple,
    &glBegin,
    &glEnd,
    &glVertex2f,
    &glVertex3f,
    &glTexCoord2f,
    &glTexImage2D,
    &glGetError,
    &glTexParameterf,
    &glGetFloatv,
    &glTexSubImage2D,
    &glCopyTexSubImage2D,
};
}  // namespace

GlApi gl = kRealGl;

const GlApi& realGlApi() { return kRealGl; }
