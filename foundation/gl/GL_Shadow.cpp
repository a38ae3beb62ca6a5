#include "GL_Shadow.h"

#include "GL_Lib.h"

namespace {

// The state every caller relies on after the passes, also when draw throws: drawing with colour writes
// still off would leave the view blank.
struct StencilPassRestore {
    ~StencilPassRestore()
    {
        gl.glDepthMask(GL_TRUE);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        gl.glCullFace(GL_BACK);
        gl.glDisable(GL_CULL_FACE);
        gl.glDisable(GL_POLYGON_OFFSET_FILL);
        gl.glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    }
};

}  // namespace

void RenderStencilShadows(const std::function<void()>& draw)
{
    gl.glEnable(GL_POLYGON_OFFSET_FILL);
    gl.glPolygonOffset(1, 1);
    StencilPassRestore restore;
    gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.glEnable(GL_CULL_FACE);
    gl.glEnable(GL_STENCIL_TEST);
    gl.glDepthMask(GL_FALSE);
    gl.glStencilFunc(GL_ALWAYS, 0, 0);

    // Front faces of the volumes in front of the scene add 1, their back faces in front subtract 1.
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    gl.glCullFace(GL_BACK);
    if (draw) draw();
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    gl.glCullFace(GL_FRONT);
    if (draw) draw();
}

void BeginShade2D()
{
    gl.glMatrixMode(GL_PROJECTION);
    gl.glPushMatrix();
    gl.glLoadIdentity();
    gl.glOrtho(0, 1, 0, -1, -1, 1);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glPushMatrix();
    gl.glLoadIdentity();
    gl.glTranslatef(0, -1, 0);
}

void EndShade2D()
{
    gl.glMatrixMode(GL_PROJECTION);
    gl.glPopMatrix();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glPopMatrix();
}

void DrawShadowShade(float alpha)
{
    gl.glColor4f(0, 0, 0, alpha);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    BeginShade2D();
    gl.glDisable(GL_DEPTH_TEST);
    gl.glBegin(GL_QUADS);
    gl.glVertex3f(0, 0, 0);
    gl.glVertex3f(0, 1, 0);
    gl.glVertex3f(1, 1, 0);
    gl.glVertex3f(1, 0, 0);
    gl.glEnd();
    EndShade2D();
}
