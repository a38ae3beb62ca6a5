/*
 * Tests the OpenGL entry-point table and the checks built on it. It covers the order of the
 * extension slots, the proc names chosen for framebuffers in each kind of context, and what the
 * offscreen test context offers. It also checks that immediate-mode, stencil and attribute-stack
 * calls go through the gl table, and that a core-profile context is refused with a message. Each
 * drawing test builds its own GLTestContext and reads pixels and stencil values back from it. The
 * last test makes a second, core-profile context current by hand and loads the table from it
 * before the capability check.
 */
#include "GL_Lib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include "GL_Qt.h"
#include "gl_context.h"
#include "scripted_dialogs.h"
#include "sys_format.h"

// The missing-names line may only name entry points of the extension table, in the table's order.
TEST(GLLib, ExtensionSlotsFollowTheExtensionTable)
{
    const std::vector<std::string> table = {
        "glGenTextures", "glCopyTexImage2D",
        "glCompressedTexImage2DARB", "glCompressedTexSubImage2DARB", "glGetCompressedTexImageARB",
        "wglSwapIntervalEXT", "wglGetSwapIntervalEXT",
        "glActiveTextureARB", "glClientActiveTextureARB", "glMultiTexCoord2fARB", "glMultiTexCoord2fvARB",
        "glVertexPointer", "glNormalPointer", "glIndexPointer", "glDrawElements", "glDrawArrays",
        "glInterleavedArrays", "glTexCoordPointer", "glColorPointer", "glEnableClientState", "glDisableClientState",
        "glAttachObjectARB", "glBindAttribLocationARB", "glCompileShaderARB", "glCreateProgramObjectARB",
        "glCreateShaderObjectARB", "glDeleteObjectARB", "glDetachObjectARB", "glGetActiveAttribARB",
        "glGetActiveUniformARB", "glGetAttachedObjectsARB", "glGetAttribLocationARB", "glGetHandleARB",
        "glGetInfoLogARB", "glGetObjectParameterfvARB", "glGetObjectParameterivARB", "glGetShaderSourceARB",
        "glGetUniformfvARB", "glGetUniformivARB", "glGetUniformLocationARB", "glLinkProgramARB",
        "glShaderSourceARB", "glUniform1fARB", "glUniform1fvARB", "glUniform1iARB", "glUniform1ivARB",
        "glUniform2fARB", "glUniform2fvARB", "glUniform2iARB", "glUniform2ivARB", "glUniform3fARB",
        "glUniform3fvARB", "glUniform3iARB", "glUniform3ivARB", "glUniform4fARB", "glUniform4fvARB",
        "glUniform4iARB", "glUniform4ivARB", "glUniformMatrix2fvARB", "glUniformMatrix3fvARB",
        "glUniformMatrix4fvARB", "glUseProgramObjectARB", "glValidateProgramARB",
        "glBindFramebuffer", "glFramebufferTexture2D", "glGenFramebuffers", "glCheckFramebufferStatus",
    };
    // This guards the list itself, so a dropped or doubled name shows here rather than as a
    // puzzling order failure.
    ASSERT_EQ(table.size(), 67u);
    auto next = table.begin();
    for (const GLProcSpec& proc : GLExtProcSpecs()) {
        // The search resumes after the last match. So slots may skip table entries but must follow
        // the table's order, and a slot listed twice fails on its second appearance.
        next = std::find(next, table.end(), proc.slot);
        ASSERT_NE(next, table.end()) << proc.slot << " is not in the table, or out of its order";
        ++next;
    }
}

// The offscreen pictures need framebuffers: an OpenGL 3.0 context, or an older one with either
// framebuffer extension, offers every entry point they call.
TEST(GLLib, FramebuffersFromOpenGL30OrEitherExtension)
{
    const std::vector<std::string> used = {"glBindFramebuffer", "glFramebufferTexture2D", "glGenFramebuffers",
                                           "glCheckFramebufferStatus"};
    const std::vector<std::pair<GLVersion, std::string>> contexts = {
        {{3, 0}, ""}, {{2, 1}, "GL_ARB_framebuffer_object"}, {{2, 1}, "GL_EXT_framebuffer_object"}};
    // Three contexts are tried: 3.0 with no extension string, and 2.1 with only one of the two
    // framebuffer extensions. Each of the four framebuffer slots must get a name in each of them.
    for (const auto& [version, extensions] : contexts)
        for (const GLProcSpec& proc : GLExtProcSpecs()) {
            if (std::find(used.begin(), used.end(), proc.slot) == used.end()) continue;
            EXPECT_NE(ChooseGLProcName(proc, version, extensions), nullptr)
                << proc.slot << " in " << version.major << "." << version.minor << " " << extensions;
        }
}

TEST(GLLib, TheTestContextOffersEverythingTheProgramsCall)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();

    const GLContextFacts facts = CurrentGLContextFacts();
    EXPECT_TRUE(facts.compatibility);
    EXPECT_GE(facts.depthBits, 24);
    EXPECT_EQ(facts.stencilBits, 8);
    EXPECT_TRUE(facts.missingRequired.empty());
    // Mesa offers the optional families too, so nothing is reported missing.
    EXPECT_TRUE(GLMissingProcs.empty()) << GLMissingProcs.size();
    EXPECT_NE(gl.glCompressedTexImage2DARB, nullptr);
    EXPECT_NE(gl.glGenFramebuffers, nullptr);
    EXPECT_TRUE(S3TCSupported);
    EXPECT_GE(GLMaxTextureSize, 1024);
    EXPECT_LE(GLMaxTextureSize, GLTextureSizeCap);
}

TEST(GLLib, ImmediateModeStencilAndAttributeStackDrawThroughTheTable)
{
    GLTestContext ctx(16, 16);
    ASSERT_TRUE(ctx.Ok()) << ctx.Error();

    gl.glClearColor(0, 0, 0, 1);
    gl.glClearStencil(0);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    // One unit per pixel: x and y from 0 to 16 cover the 16 x 16 target, so the rectangle from 0
    // to 8 covers columns 0 to 7.
    gl.glOrtho(0, 16, 0, 16, -1, 1);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();

    // Mark the left half in the stencil buffer, then fill where the mark is: only the left half turns red.
    gl.glPushAttrib(GL_ALL_ATTRIB_BITS);
    gl.glEnable(GL_STENCIL_TEST);
    gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // With colour writes off and depth testing at its default of off, every fragment passes and
    // writes 0x5A into the stencil, while nothing reaches the colour buffer.
    gl.glStencilFunc(GL_ALWAYS, 0x5A, 0xFF);
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    gl.glRectf(0, 0, 8, 16);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The full quad now lands only where the stencil equals 0x5A, and KEEP leaves the mark as it
    // is.
    gl.glStencilFunc(GL_EQUAL, 0x5A, 0xFF);
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    gl.glColor3ub(255, 0, 0);
    gl.glBegin(GL_QUADS);
    gl.glVertex2f(0, 0);
    gl.glVertex2f(16, 0);
    gl.glVertex2f(16, 16);
    gl.glVertex2f(0, 16);
    gl.glEnd();
    gl.glPopAttrib();

    EXPECT_FALSE(gl.glIsEnabled(GL_STENCIL_TEST));  // restored by the attribute stack
    // Pixel (3, 3) lies in the marked left half and (12, 3) in the right: 0x5A and red against 0
    // and the black clear colour.
    EXPECT_EQ(ctx.Stencil(3, 3), 0x5A);
    EXPECT_EQ(ctx.Stencil(12, 3), 0);
    EXPECT_EQ(ctx.Pixel(3, 3), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(ctx.Pixel(12, 3), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GLLib, ACoreProfileContextIsRefusedWithAMessage)
{
    GLTestContext app(4, 4);  // the application object, and a table to compare with
    ASSERT_TRUE(app.Ok()) << app.Error();

    // The application's surface format is changed to a 3.3 core profile, which lacks the
    // fixed-function calls the drawing code uses.
    QSurfaceFormat format = PxbSurfaceFormat();
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setVersion(3, 3);
    QOpenGLContext context;
    context.setFormat(format);
    ASSERT_TRUE(context.create());
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    ASSERT_TRUE(context.makeCurrent(&surface));

    LoadOpenGL(QtGLResolve);
    GLExtInit();
    ScriptedDialogs dialogs;
    // One Ok is queued for the single expected message box. CheckGLCapabilities(true) must return
    // false and show exactly that one message.
    dialogs.AnswerMessage(DialogButton::Ok);
    EXPECT_FALSE(CheckGLCapabilities(true));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    const std::string text = UTF16ToUTF8(dialogs.MessageTexts()[0]);
    EXPECT_NE(text.find("A compatibility-profile OpenGL context is needed."), std::string::npos) << text;
    context.doneCurrent();
}
