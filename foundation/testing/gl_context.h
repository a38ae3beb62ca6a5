// A current OpenGL context for GL tests: the programs' surface format (compatibility profile, depth 24,
// stencil 8) on an offscreen framebuffer with a combined depth-stencil attachment, GL_Lib filled from it
// (LoadOpenGL, GLExtInit, CheckGLCapabilities), and read-back helpers. Runs under Xvfb with Mesa.
//
//     GLTestContext ctx(32, 32);
//     ASSERT_TRUE(ctx.Ok()) << ctx.Error();
//     gl.glClear(GL_COLOR_BUFFER_BIT);  ...  auto px = ctx.Pixel(3, 4);
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GL_Lib.h"

class GLTestContext {
public:
    // Makes the context current with the framebuffer bound and the viewport covering it. Creates the
    // Qt application object when the test has none.
    explicit GLTestContext(int width = 64, int height = 64);
    ~GLTestContext();
    GLTestContext(const GLTestContext&) = delete;
    GLTestContext& operator=(const GLTestContext&) = delete;

    // The context is current, the table filled and CheckGLCapabilities content; otherwise Error says why.
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Makes the context current again and binds the framebuffer.
    void MakeCurrent();

    // Framebuffer read-back; (0, 0) is the bottom-left pixel, rows bottom-up as OpenGL gives them.
    std::vector<uint8_t> ReadPixelsRGBA(int x, int y, int w, int h);
    std::array<uint8_t, 4> Pixel(int x, int y);  // red, green, blue, alpha
    float Depth(int x, int y);
    uint8_t Stencil(int x, int y);

    // Level 0 of a 2D texture as blue, green, red, alpha bytes (rows as uploaded); sets *w and *h.
    std::vector<uint8_t> ReadTextureBGRA(GLuint texture, int* w = nullptr, int* h = nullptr);

private:
    struct Qt;
    std::unique_ptr<Qt> qt_;
    int width_;
    int height_;
    std::string error_;
};
