/*
 * Tests stencil shadow volumes. RenderStencilShadows draws a caller's volume geometry into the
 * stencil buffer, and DrawShadowShade darkens the pixels it has marked. A white floor at z = 0 is
 * the scene, and the top and bottom of a box are the volume. The stencil value under the box
 * therefore shows how the box's depth relative to the floor is counted. The tests also pin which
 * GL state each call leaves behind, including after an exception from the caller's drawing.
 */
#include "GL_Shadow.h"

#include <gtest/gtest.h>

#include "GL_Lib.h"
#include "gl_context.h"

namespace {

// A white floor at z = 0 seen from above, 16 x 16 pixels, one unit per pixel; depth test on with
// GL_LEQUAL and a cleared stencil buffer, as a scene leaves it before its shadows.
void DrawFloor()
{
    gl.glClearColor(0, 0, 0, 1);
    gl.glClearStencil(0);
    gl.glClearDepth(1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    // Near and far at -10 and 10 keep every box face, from z = -3 to 3, inside the clip range.
    gl.glOrtho(0, 16, 0, 16, -10, 10);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LEQUAL);
    gl.glDisable(GL_CULL_FACE);
    gl.glFrontFace(GL_CCW);
    gl.glColor3ub(255, 255, 255);
    gl.glBegin(GL_QUADS);
    gl.glVertex3f(0, 0, 0);
    gl.glVertex3f(16, 0, 0);
    gl.glVertex3f(16, 16, 0);
    gl.glVertex3f(0, 16, 0);
    gl.glEnd();
}

// The top and bottom of a box over x 4..8, y 4..12, faces turned outwards (counter-clockwise front).
// Its walls are edge-on from above and would add nothing.
void DrawBox(float bottom, float top)
{
    gl.glBegin(GL_QUADS);
    gl.glVertex3f(4, 4, top);
    gl.glVertex3f(8, 4, top);
    gl.glVertex3f(8, 12, top);
    gl.glVertex3f(4, 12, top);
    gl.glVertex3f(4, 4, bottom);
    gl.glVertex3f(4, 12, bottom);
    gl.glVertex3f(8, 12, bottom);
    gl.glVertex3f(8, 4, bottom);
    gl.glEnd();
}

TEST(GLShadow, StencilCountsVolumesThatReachBehindTheScene)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();
    struct Case {
        float bottom, top;
        uint8_t inside;
        const char* why;
    } cases[] = {
        {-2, 2, 1, "straddles the floor: shadowed"},
        {1, 3, 0, "wholly above the floor: front and back cancel"},
        {-3, -1, 0, "wholly below the floor: hidden"},
    };
    for (const Case& c : cases) {
        DrawFloor();
        RenderStencilShadows([&] { DrawBox(c.bottom, c.top); });
        // Pixel (6, 8) lies inside the box's footprint of x 4..8 and y 4..12. Pixels (12, 8) and
        // (2, 2) lie outside and must stay 0 in every case.
        EXPECT_EQ(ctx.Stencil(6, 8), c.inside) << c.why;
        EXPECT_EQ(ctx.Stencil(12, 8), 0) << c.why;
        EXPECT_EQ(ctx.Stencil(2, 2), 0) << c.why;
    }
}

TEST(GLShadow, NothingDrawnLeavesTheStencilClear)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();
    DrawFloor();
    int calls = 0;
    RenderStencilShadows([&] { ++calls; });
    // The callback runs twice for one render. With no geometry the stencil stays 0, so a
    // full-strength shade leaves the white floor untouched.
    EXPECT_EQ(calls, 2);
    DrawShadowShade(1);
    for (int y = 0; y < 16; y += 3)
        for (int x = 0; x < 16; x += 3) {
            EXPECT_EQ(ctx.Stencil(x, y), 0);
            EXPECT_EQ(ctx.Pixel(x, y)[0], 255) << x << "," << y;
        }
}

TEST(GLShadow, ShadeDarkensOnlyShadowedPixelsAndStateIsLeftForTheCaller)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();
    for (float alpha : {0.0f, 1.0f}) {
        DrawFloor();
        // Culling is switched on beforehand to show that RenderStencilShadows turns it off instead
        // of keeping it.
        gl.glEnable(GL_CULL_FACE);
        RenderStencilShadows([] { DrawBox(-2, 2); });

        GLboolean b[4] = {};
        GLint func = 0, ref = -1;
        EXPECT_TRUE(gl.glIsEnabled(GL_STENCIL_TEST));
        EXPECT_FALSE(gl.glIsEnabled(GL_CULL_FACE));
        EXPECT_FALSE(gl.glIsEnabled(GL_POLYGON_OFFSET_FILL));
        gl.glGetIntegerv(GL_STENCIL_FUNC, &func);
        gl.glGetIntegerv(GL_STENCIL_REF, &ref);
        EXPECT_EQ(func, GL_NOTEQUAL);
        EXPECT_EQ(ref, 0);
        gl.glGetBooleanv(GL_COLOR_WRITEMASK, b);
        EXPECT_TRUE(b[0] && b[1] && b[2] && b[3]);
        gl.glGetBooleanv(GL_DEPTH_WRITEMASK, b);
        EXPECT_TRUE(b[0]);

        DrawShadowShade(alpha);
        // Alpha 0 leaves the shadowed pixel white (255) and alpha 1 turns it black (0). The
        // unshadowed pixel (12, 8) stays white either way.
        const uint8_t shaded = alpha == 0 ? 255 : 0;
        EXPECT_EQ(ctx.Pixel(6, 8), (std::array<uint8_t, 4>{shaded, shaded, shaded, 255})) << alpha;
        EXPECT_EQ(ctx.Pixel(12, 8)[0], 255) << alpha;
        EXPECT_FALSE(gl.glIsEnabled(GL_DEPTH_TEST));
        // The loop turns off the stencil test and blending itself before drawing the next floor.
        gl.glDisable(GL_STENCIL_TEST);
        gl.glDisable(GL_BLEND);
    }
}

TEST(GLShadow, AFailingDrawStillRestoresColourWrites)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();
    DrawFloor();
    // The exception from the volume drawing escapes, yet colour and depth writes are back on
    // afterwards.
    EXPECT_THROW(RenderStencilShadows([] { throw std::runtime_error("draw failed"); }), std::runtime_error);
    GLboolean b[4] = {};
    gl.glGetBooleanv(GL_COLOR_WRITEMASK, b);
    EXPECT_TRUE(b[0] && b[1] && b[2] && b[3]);
    gl.glGetBooleanv(GL_DEPTH_WRITEMASK, b);
    EXPECT_TRUE(b[0]);
}

}  // namespace
