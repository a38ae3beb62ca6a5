// Stencil shadows by the depth-pass method: the caller's shadow volumes are drawn twice into the stencil
// buffer (front faces add 1, back faces subtract 1), after which only the pixels inside a volume pass the
// stencil test and a full-screen shade darkens them.
//
//     RenderStencilShadows(drawVolumes);   // needs a stencil buffer cleared to 0
//     DrawShadowShade(intensity);          // only shadowed pixels change
//
// Both leave state behind (stencil test on, blending on, depth test off) for the caller to restore, e.g.
// with glPushAttrib / glPopAttrib around the scene.
#pragma once

#include <functional>

// Runs draw twice with colour and depth writes off: once culling back faces with GL_INCR on depth
// pass, once culling front faces with GL_DECR. The depth test stays as the caller set it (on, GL_LEQUAL).
// On return depth writes and colour writes are on, the depth function is GL_LEQUAL, culling and polygon
// offset fill are off, and the stencil test is left on with (GL_NOTEQUAL, 0, all ones).
void RenderStencilShadows(const std::function<void()>& draw);

// A unit-square 2D projection: (0, 0) to (1, 1) covers the viewport. EndShade2D pops both matrices and
// leaves the modelview mode current.
void BeginShade2D();
void EndShade2D();

// A black quad of the given alpha over the whole viewport, blended with (source alpha, one minus source
// alpha) and the depth test off; both are left so.
void DrawShadowShade(float alpha);
