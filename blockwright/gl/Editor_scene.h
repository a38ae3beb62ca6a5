// The editor's 3D view as OpenGL sees it: the initial state, the projection, one frame (a colour-picking
// pass at the mouse, then the visible pass with shadows), the map point under a pixel, and a pixel-exact
// 2D projection for drawing into the view.
//
// Every call needs the view's context current with the framebuffer the view draws into bound; the
// picking colour and the depth are read back from that framebuffer.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "Editor_view.h"
#include "GL_Tex.h"
#include "Game_Map.h"
#include "Map_draw.h"

// What a frame needs from the window around the view.
class TEditorFrameHost {
public:
    virtual ~TEditorFrameHost() = default;
    // Refreshes the status bar; called after each pass.
    virtual void UpdateStatusBar() = 0;
    // The "Live animations" menu item carries its check mark.
    virtual bool LiveAnimations() const = 0;
    // The zone editing mode button is down.
    virtual bool ZoneModeDown() const = 0;
    // The pick of a press that is being followed selected another object or road node, or a zone area or
    // vertex: the panels show what is now selected (for a zone the lists show it, then the selected zone,
    // area and vertex become the picked ones).
    virtual void OverlayPicked(const TPickOutcome& pick) = 0;
};

// The initial state of the view's context: depth test (less or equal, clear depth 1), 2D texturing,
// blending (source alpha, one minus source alpha), nicest perspective correction, alpha test greater
// than 0, culling of back faces with clockwise front faces; then GLExtInit. Needs LoadOpenGL first.
void InitGL();

// A projection of exactly one unit per pixel of the current viewport, origin bottom left; the previous
// projection and modelview are kept on their stacks. EndOrtho2D restores both and leaves the modelview
// matrix mode current.
void BeginOrtho2D();
void EndOrtho2D();

class TEditorScene {
public:
    // Nothing is owned; everything must outlive the scene. The map's texture pack, when it has one, is a
    // TMapGLTexturePack.
    TEditorScene(TPlexburyCubeMap& map, TEditorView& editor, const TMapRenderContext& context,
                 const GLTextures& editorTextures, TEditorFrameHost& host);

    // The size of the view's framebuffer in device pixels and the device pixel ratio of the widget:
    // sets the viewport and the perspective projection (a height of 0 counts as 1).
    void Resize(int32_t deviceWidth, int32_t deviceHeight, double devicePixelRatio);

    // One frame: the picking pass at the mouse (once the mouse has been over the view), then the visible
    // pass. RenderingFrame is set while it runs.
    void RenderEditorFrame();
    // The picking pass at (PickMouseX, PickMouseY): draws the scene in picking colours into the one pixel
    // under the mouse (a scissor box; the rest of the framebuffer is left as it was) and reads it back. A cell face becomes the hover cell; overlays are selected while a press
    // is followed (ApplyPickEntry). Returns the index read, 0 when nothing was hit or no pick ran.
    uint32_t PickUnderMouse();
    // Draws one pass (Flags.PickingPass says which): clears the framebuffer, sets the camera, draws every
    // level of the rectangle around the camera and, in the visible pass, the shadows.
    void DrawEditorScene();

    // The map point (x, row, height) under widget pixel (x, y) from the depth of the last frame drawn;
    // sets MouseWorldValid and LastValidMouseWorld as AcceptScreenToWorld says.
    Vector ScreenToWorld(int32_t x, int32_t y);

    TMapRenderer& Renderer() noexcept { return renderer_; }
    int32_t DeviceWidth() const noexcept { return width_; }
    int32_t DeviceHeight() const noexcept { return height_; }

private:
    void ApplyViewport();

    TPlexburyCubeMap& map_;
    TEditorView& editor_;
    TEditorFrameHost& host_;
    TMapRenderer renderer_;
    int32_t width_ = 1;
    int32_t height_ = 1;
    double ratio_ = 1;
    // The framebuffer pixel the running picking pass is read at (column, row).
    std::optional<std::array<int32_t, 2>> pickPixel_;
};
