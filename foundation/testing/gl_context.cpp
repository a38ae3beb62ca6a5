/*
 * Sets up a headless OpenGL context for tests: a Qt offscreen surface and context in the program's
 * surface format, made current and drawing into a framebuffer object of the requested size with
 * depth and stencil. The constructor runs these steps in order and stops at the first failure,
 * leaving a message in error_. The read functions fetch colour, depth, stencil or texture data
 * from whatever is current.
 */
#include "gl_context.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include "GL_Qt.h"
#include "pooled_threads.h"
#include "sys_format.h"

struct GLTestContext::Qt {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
};

namespace {

void EnsureApplication()
{
    // One QApplication per process; later contexts reuse it.
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "pxb_gl_test";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: destroying it at exit races Qt's own clean-up.
    new QApplication(argc, argv);
    JoinPooledThreadsAtExit();
}

}  // namespace

GLTestContext::GLTestContext(int width, int height) : width_(width), height_(height)
{
    EnsureApplication();
    qt_ = std::make_unique<Qt>();
    qt_->context.setFormat(PxbSurfaceFormat());
    if (!qt_->context.create()) {
        error_ = "cannot create an OpenGL context";
        return;
    }
    // The surface takes the format the context actually got, which can differ from the one asked
    // for, so the two match for makeCurrent.
    qt_->surface.setFormat(qt_->context.format());
    qt_->surface.create();
    if (!qt_->context.makeCurrent(&qt_->surface)) {
        error_ = "cannot make the OpenGL context current";
        return;
    }
    QOpenGLFramebufferObjectFormat ff;
    ff.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    ff.setInternalTextureFormat(GL_RGBA8);
    // RGBA8 colour with a combined depth-stencil attachment, so Depth and Stencil have something
    // to read.
    qt_->fbo = std::make_unique<QOpenGLFramebufferObject>(width, height, ff);
    if (!qt_->fbo->isValid() || !qt_->fbo->bind()) {
        error_ = "cannot create the offscreen framebuffer";
        return;
    }

    // Resolves the GL entry points through the current context, so it comes only after makeCurrent
    // succeeded.
    LoadOpenGL(QtGLResolve);
    GLExtInit();
    if (!CheckGLCapabilities(false)) {
        error_ = UTF16ToUTF8(GLRequirementProblems(CurrentGLContextFacts()));
        return;
    }
    gl.glViewport(0, 0, width, height);
}

GLTestContext::~GLTestContext()
{
    if (qt_ && qt_->context.isValid()) {
        // The framebuffer object belongs to this context, so the context is made current before
        // the object is deleted.
        qt_->context.makeCurrent(&qt_->surface);
        qt_->fbo.reset();
        qt_->context.doneCurrent();
    }
}

void GLTestContext::MakeCurrent()
{
    qt_->context.makeCurrent(&qt_->surface);
    // Rebinds the framebuffer object so that drawing lands in it again and not in the surface's
    // default framebuffer.
    if (qt_->fbo) qt_->fbo->bind();
}

std::vector<uint8_t> GLTestContext::ReadPixelsRGBA(int x, int y, int w, int h)
{
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    // Pack alignment 1 keeps rows tight at w x 4 bytes, matching the vector's size; y counts from
    // the bottom, as glReadPixels does.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

std::array<uint8_t, 4> GLTestContext::Pixel(int x, int y)
{
    std::array<uint8_t, 4> p{};
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

float GLTestContext::Depth(int x, int y)
{
    float d = 0;
    gl.glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
    return d;
}

uint8_t GLTestContext::Stencil(int x, int y)
{
    uint8_t s = 0;
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
    return s;
}

std::vector<uint8_t> GLTestContext::ReadTextureBGRA(GLuint texture, int* w, int* h)
{
    GLint tw = 0;
    GLint th = 0;
    // Leaves texture bound to GL_TEXTURE_2D; only level 0 is read, and a zero-sized texture gives
    // an empty vector, with the queried sizes still written to w and h when asked.
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    std::vector<uint8_t> out(size_t(tw) * size_t(th) * 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!out.empty()) gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, out.data());
    if (w) *w = tw;
    if (h) *h = th;
    return out;
}
