// The Qt side of OpenGL: the surface format every GL view and test context asks for, and the resolver
// through which GL_Lib is filled from the current QOpenGLContext.
#pragma once

#include <QSurfaceFormat>

#include "GL_caps.h"

// Compatibility profile (the drawing uses immediate mode, client arrays and the attribute stack),
// double-buffered RGBA, depth 24, stencil 8 (shadows), no multisampling, swap interval 0.
QSurfaceFormat PxbSurfaceFormat();

// QOpenGLContext::currentContext()->getProcAddress(name); null without a current context.
void* QtGLResolve(const char* name);
