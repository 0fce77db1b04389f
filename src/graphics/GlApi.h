/*
 * Declares a table of function pointers that stands between the drawing code and OpenGL: callers
 * write gl.clear(...) and reach whatever the entry holds at that moment. The global gl is one
 * shared, changeable copy, while realGlApi() hands out the constant original. The frame recorder
 * exchanges the whole of gl while it holds a frame back and restores the earlier table afterwards,
 * so a copied entry or table may go out of date.
 */
#pragma once
// Every OpenGL call of the drawing code goes through this one table, so that
// a test can put recording functions in its place. It starts with the real
// entry points.
#include <GL/gl.h>

// The real table is filled by position, so the order here must match the list in GlApi.cpp. Two
// entries of the same type, such as enable and disable, could trade places without a compile
// error. The recorder reads the struct as a plain array of pointers, so it may hold nothing else.
// A new entry also needs a recording counterpart; without one the recorder declines to record.
struct GlApi {
    void (*enable)(GLenum cap);
    void (*disable)(GLenum cap);
    void (*clear)(GLbitfield mask);
    void (*clearColor)(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
    void (*clearDepth)(GLclampd depth);
    void (*clearStencil)(GLint s);
    void (*cullFace)(GLenum mode);
    void (*depthFunc)(GLenum func);
    void (*depthMask)(GLboolean flag);
    void (*colorMask)(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
    void (*blendFunc)(GLenum source, GLenum destination);
    void (*alphaFunc)(GLenum func, GLclampf ref);
    void (*stencilFunc)(GLenum func, GLint ref, GLuint mask);
    void (*stencilOp)(GLenum fail, GLenum zfail, GLenum zpass);
    void (*stencilMask)(GLuint mask);
    void (*texParameteri)(GLenum target, GLenum name, GLint value);
    void (*texEnvi)(GLenum target, GLenum name, GLint value);
    void (*bindTexture)(GLenum target, GLuint texture);
    void (*deleteTextures)(GLsizei n, const GLuint* textures);
    void (*pixelStorei)(GLenum name, GLint value);
    void (*shadeModel)(GLenum mode);
    void (*viewport)(GLint x, GLint y, GLsizei w, GLsizei h);
    void (*flush)();
    void (*drawBuffer)(GLenum mode);
    void (*readBuffer)(GLenum mode);
    void (*readPixels)(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, GLvoid* pixels);
    void (*matrixMode)(GLenum mode);
    void (*loadIdentity)();
    void (*loadMatrixf)(const GLfloat* m);
    void (*ortho)(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f);
    void (*enableClientState)(GLenum array);
    void (*disableClientState)(GLenum array);
    // As with the other array pointers, OpenGL keeps the address and reads the memory at the draw,
    // so the data has to stay in place until then.
    void (*vertexPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
    void (*texCoordPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
    void (*colorPointer)(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
    // Takes no size, since a normal has three components.
    void (*normalPointer)(GLenum type, GLsizei stride, const GLvoid* pointer);
    void (*color3f)(GLfloat r, GLfloat g, GLfloat b);
    void (*color4f)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*drawElements)(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);
    void (*polygonMode)(GLenum face, GLenum mode);
    void (*lineWidth)(GLfloat width);
    void (*lineStipple)(GLint factor, GLushort pattern);
    void (*begin)(GLenum mode);
    void (*end)();
    void (*vertex2f)(GLfloat x, GLfloat y);
    void (*vertex3f)(GLfloat x, GLfloat y, GLfloat z);
    void (*texCoord2f)(GLfloat s, GLfloat t);
    void (*texImage2D)(GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border,
                       GLenum format, GLenum type, const GLvoid* pixels);
    GLenum (*getError)();
    void (*texParameterf)(GLenum target, GLenum name, GLfloat value);
    void (*getFloatv)(GLenum name, GLfloat* values);
    void (*texSubImage2D)(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                          GLenum type, const GLvoid* pixels);
    void (*copyTexSubImage2D)(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x, GLint y, GLsizei w,
                              GLsizei h);
};

// The table in use.
extern GlApi gl;
// The real entry points.
const GlApi& realGlApi();
