// GL_Lib: the one function table through which Blockwright and Wheelsmith call OpenGL.
//
// Every slot is named after its entry point and called as if it were the function:
//     gl.glBindTexture(GL_TEXTURE_2D, name);
// The table is filled from a resolver of the current context (in the programs QOpenGLContext's
// getProcAddress, see GL_Qt.h): LoadOpenGL binds the OpenGL 1.0/1.1 commands, GLExtInit the extension
// families and reads the driver's limits, CheckGLCapabilities decides whether the context will do.
// A slot stays null when the context does not offer its entry point; the programs refuse to start when a
// required one is missing, so drawing code calls required slots without testing them and tests the
// optional ones (compressed textures, framebuffers) or S3TCSupported first.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <span>

#include "GL_caps.h"

// OpenGL 1.0/1.1 commands (required, bound by LoadOpenGL).
#define PXB_GL_CORE_PROCS(X)                                                                            \
    /* state */                                                                                         \
    X(glEnable) X(glDisable) X(glIsEnabled) X(glHint) X(glGetError) X(glGetString) X(glGetIntegerv)     \
    X(glGetFloatv) X(glGetDoublev) X(glGetBooleanv) X(glFinish) X(glFlush)                              \
    X(glBlendFunc) X(glAlphaFunc) X(glDepthFunc) X(glDepthMask) X(glDepthRange) X(glColorMask)          \
    X(glCullFace) X(glFrontFace) X(glShadeModel) X(glPolygonMode) X(glPolygonOffset) X(glLineWidth)     \
    X(glPointSize) X(glLineStipple) X(glScissor) X(glViewport) X(glClipPlane)                           \
    X(glFogf) X(glFogfv) X(glFogi) X(glLightf) X(glLightfv) X(glLightModelfv) X(glLightModeli)          \
    X(glMaterialf) X(glMaterialfv) X(glColorMaterial)                                                   \
    /* clearing and stencil */                                                                          \
    X(glClear) X(glClearColor) X(glClearDepth) X(glClearStencil)                                        \
    X(glStencilFunc) X(glStencilOp) X(glStencilMask)                                                    \
    /* attribute stacks */                                                                              \
    X(glPushAttrib) X(glPopAttrib) X(glPushClientAttrib) X(glPopClientAttrib)                           \
    /* matrices */                                                                                      \
    X(glMatrixMode) X(glLoadIdentity) X(glLoadMatrixf) X(glLoadMatrixd) X(glMultMatrixf)                \
    X(glMultMatrixd) X(glPushMatrix) X(glPopMatrix) X(glOrtho) X(glFrustum) X(glTranslatef)             \
    X(glTranslated) X(glRotatef) X(glRotated) X(glScalef) X(glScaled)                                   \
    /* immediate mode */                                                                                \
    X(glBegin) X(glEnd) X(glVertex2f) X(glVertex2fv) X(glVertex2i) X(glVertex2d) X(glVertex3f)          \
    X(glVertex3fv) X(glVertex3d) X(glVertex3dv) X(glTexCoord2f) X(glTexCoord2fv) X(glTexCoord2i)        \
    X(glTexCoord2d) X(glColor3f) X(glColor3fv) X(glColor3ub) X(glColor3ubv) X(glColor4f)                \
    X(glColor4fv) X(glColor4ub) X(glColor4ubv) X(glNormal3f) X(glNormal3fv) X(glRectf) X(glRecti)       \
    /* pixels */                                                                                        \
    X(glReadPixels) X(glReadBuffer) X(glDrawBuffer) X(glDrawPixels) X(glPixelStorei) X(glPixelZoom)     \
    X(glRasterPos2i) X(glRasterPos2f) X(glRasterPos3f)                                                  \
    /* textures */                                                                                      \
    X(glBindTexture) X(glDeleteTextures) X(glIsTexture) X(glTexImage2D) X(glTexSubImage2D)              \
    X(glTexParameteri) X(glTexParameterf) X(glTexParameterfv) X(glTexEnvi) X(glTexEnvf) X(glTexEnvfv)   \
    X(glTexGeni) X(glTexGenfv) X(glGetTexImage) X(glGetTexLevelParameteriv) X(glGetTexParameteriv)      \
    /* display lists */                                                                                 \
    X(glGenLists) X(glNewList) X(glEndList) X(glCallList) X(glCallLists) X(glDeleteLists) X(glIsList)   \
    X(glListBase)

// Entry points bound by GLExtInit, in the order they are reported: X(slot, type, required, sources...)
// with sources {name, major, minor, extension} as in GLProcSource.
#define PXB_GL_EXT_PROCS(X)                                                                                     \
    /* texture objects (1.1) */                                                                                 \
    X(glGenTextures, decltype(&::glGenTextures), true, {"glGenTextures", 1, 1, nullptr})                       \
    X(glCopyTexImage2D, decltype(&::glCopyTexImage2D), true, {"glCopyTexImage2D", 1, 1, nullptr})              \
    /* texture compression: needed only for uploading DXT data as it is stored */                             \
    X(glCompressedTexImage2DARB, PFNGLCOMPRESSEDTEXIMAGE2DARBPROC, false,                                       \
      {"glCompressedTexImage2DARB", 0, 0, "GL_ARB_texture_compression"}, {"glCompressedTexImage2D", 1, 3, nullptr}) \
    X(glCompressedTexSubImage2DARB, PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC, false,                                 \
      {"glCompressedTexSubImage2DARB", 0, 0, "GL_ARB_texture_compression"},                                     \
      {"glCompressedTexSubImage2D", 1, 3, nullptr})                                                             \
    X(glGetCompressedTexImageARB, PFNGLGETCOMPRESSEDTEXIMAGEARBPROC, false,                                     \
      {"glGetCompressedTexImageARB", 0, 0, "GL_ARB_texture_compression"},                                       \
      {"glGetCompressedTexImage", 1, 3, nullptr})                                                               \
    /* client arrays (1.1) */                                                                                   \
    X(glVertexPointer, decltype(&::glVertexPointer), true, {"glVertexPointer", 1, 1, nullptr})                 \
    X(glNormalPointer, decltype(&::glNormalPointer), true, {"glNormalPointer", 1, 1, nullptr})                 \
    X(glIndexPointer, decltype(&::glIndexPointer), true, {"glIndexPointer", 1, 1, nullptr})                    \
    X(glDrawElements, decltype(&::glDrawElements), true, {"glDrawElements", 1, 1, nullptr})                    \
    X(glDrawArrays, decltype(&::glDrawArrays), true, {"glDrawArrays", 1, 1, nullptr})                          \
    X(glInterleavedArrays, decltype(&::glInterleavedArrays), true, {"glInterleavedArrays", 1, 1, nullptr})     \
    X(glTexCoordPointer, decltype(&::glTexCoordPointer), true, {"glTexCoordPointer", 1, 1, nullptr})           \
    X(glColorPointer, decltype(&::glColorPointer), true, {"glColorPointer", 1, 1, nullptr})                    \
    X(glEnableClientState, decltype(&::glEnableClientState), true, {"glEnableClientState", 1, 1, nullptr})     \
    X(glDisableClientState, decltype(&::glDisableClientState), true, {"glDisableClientState", 1, 1, nullptr})  \
    /* framebuffers: offscreen drawing where the driver has them */                                            \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC, false, {"glBindFramebuffer", 3, 0, nullptr},                 \
      {"glBindFramebuffer", 0, 0, "GL_ARB_framebuffer_object"}, {"glBindFramebufferEXT", 0, 0, "GL_EXT_framebuffer_object"}) \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC, false, {"glFramebufferTexture2D", 3, 0, nullptr},  \
      {"glFramebufferTexture2D", 0, 0, "GL_ARB_framebuffer_object"},                                            \
      {"glFramebufferTexture2DEXT", 0, 0, "GL_EXT_framebuffer_object"})                                        \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC, false, {"glGenFramebuffers", 3, 0, nullptr},                 \
      {"glGenFramebuffers", 0, 0, "GL_ARB_framebuffer_object"}, {"glGenFramebuffersEXT", 0, 0, "GL_EXT_framebuffer_object"}) \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC, false, {"glCheckFramebufferStatus", 3, 0, nullptr}, \
      {"glCheckFramebufferStatus", 0, 0, "GL_ARB_framebuffer_object"},                                          \
      {"glCheckFramebufferStatusEXT", 0, 0, "GL_EXT_framebuffer_object"})

struct GL_Lib {
#define PXB_GL_CORE_SLOT(name) decltype(&::name) name = nullptr;
#define PXB_GL_EXT_SLOT(name, type, required, ...) type name = nullptr;
    PXB_GL_CORE_PROCS(PXB_GL_CORE_SLOT)
    PXB_GL_EXT_PROCS(PXB_GL_EXT_SLOT)
#undef PXB_GL_CORE_SLOT
#undef PXB_GL_EXT_SLOT
};

// The table of the program (one context per program; GLX entry points do not depend on the context).
extern GL_Lib gl;

// The slot descriptions, in table order, for the log and the tests.
std::span<const GLProcSpec> GLCoreProcSpecs();
std::span<const GLProcSpec> GLExtProcSpecs();

// Keeps resolve for GLExtInit and binds the OpenGL 1.0/1.1 commands. Needs the context current (its
// version decides what is offered); nothing is logged, a command not offered leaves its slot null.
void LoadOpenGL(GLProcResolver resolve);

// Empties GLMissingProcs, logs "Loading Extensions", binds the extension families in table order,
// sets GLMaxTextureSize (GL_MAX_TEXTURE_SIZE, at most 4096) and reports the missing names
// (ReportMissingGLProcs("GLExtInit")). Needs LoadOpenGL first and the context current.
void GLExtInit();

// Facts of the current context (version, extension string, profile, depth and stencil bits, required
// slots left null).
GLContextFacts CurrentGLContextFacts();

// Sets S3TCSupported (the extension string names S3TC and the compressed upload is bound) and checks
// that the context can run the programs. When it cannot, the reasons go to DebugLog and, when report is
// true, to the user in a message box; returns false and the program must not draw.
bool CheckGLCapabilities(bool report);
