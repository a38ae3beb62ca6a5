/*
 * Draws the editor's view through TMapRenderer. RenderEditorFrame runs under TRenderingFrameGuard.
 * It first draws a picking pass limited to the single pixel under the mouse and reads that pixel
 * back as a picking entry, then draws the visible pass. DrawEditorScene serves both passes, and
 * Flags.PickingPass tells them apart; scope objects set that flag and pickPixel_ and undo them
 * when the pass ends, even when it throws. ScreenToWorld unprojects a pixel using the depth buffer
 * and the current matrices.
 */
#include "Editor_scene.h"

#include <cmath>

namespace {

// Pops the attributes pushed around a scene also when the drawing throws, so that an abandoned frame
// does not leave the stack one level deeper.
class AttribScope {
public:
    // The pop undoes the dither and texturing changes made inside DrawEditorScene.
    AttribScope() { gl.glPushAttrib(GL_ALL_ATTRIB_BITS); }
    ~AttribScope() { gl.glPopAttrib(); }
    AttribScope(const AttribScope&) = delete;
    AttribScope& operator=(const AttribScope&) = delete;
};

// Clears PickingPass when a pick ends, however it ends.
class PickingPassScope {
public:
    explicit PickingPassScope(TMapViewFlags& f) : f_(f) { f_.PickingPass = true; }
    ~PickingPassScope() { f_.PickingPass = false; }
    PickingPassScope(const PickingPassScope&) = delete;
    PickingPassScope& operator=(const PickingPassScope&) = delete;

private:
    TMapViewFlags& f_;
};

// Limits drawing, clearing included, to one framebuffer pixel until the scope ends, however it ends; the
// pixel is noted for the scene meanwhile.
class OnePixelScope {
public:
    OnePixelScope(std::optional<std::array<int32_t, 2>>& pixel, int32_t column, int32_t row) : pixel_(pixel)
    {
        // The pixel is noted before drawing, so DrawEditorScene can hand it to the renderer
        // through SetViewWindow.
        pixel_ = {column, row};
        // The scissor also limits glClear, so the clear in DrawEditorScene wipes only this pixel.
        gl.glScissor(column, row, 1, 1);
        gl.glEnable(GL_SCISSOR_TEST);
    }
    ~OnePixelScope()
    {
        gl.glDisable(GL_SCISSOR_TEST);
        pixel_.reset();
    }
    OnePixelScope(const OnePixelScope&) = delete;
    OnePixelScope& operator=(const OnePixelScope&) = delete;

private:
    std::optional<std::array<int32_t, 2>>& pixel_;
};

}  // namespace

void InitGL()
{
    gl.glEnable(GL_DEPTH_TEST);
    gl.glDepthFunc(GL_LEQUAL);
    gl.glClearDepth(1);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.glAlphaFunc(GL_GREATER, 0);
    gl.glEnable(GL_CULL_FACE);
    // Clockwise triangles are front faces, so counterclockwise ones are culled.
    gl.glFrontFace(GL_CW);
    gl.glCullFace(GL_BACK);
    GLExtInit();
}

void BeginOrtho2D()
{
    GLint vp[4] = {};
    gl.glGetIntegerv(GL_VIEWPORT, vp);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glPushMatrix();
    gl.glLoadIdentity();
    // One unit per pixel, from 0 to the viewport's width and height, with depth range -1 to 1 for
    // drawing at z 0.
    gl.glOrtho(0, vp[2], 0, vp[3], -1, 1);
    gl.glMatrixMode(GL_MODELVIEW);
    // Both matrices are pushed, so EndOrtho2D must follow to pop both stacks.
    gl.glPushMatrix();
    gl.glLoadIdentity();
}

void EndOrtho2D()
{
    gl.glMatrixMode(GL_PROJECTION);
    gl.glPopMatrix();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glPopMatrix();
}

TEditorScene::TEditorScene(TPlexburyCubeMap& map, TEditorView& editor, const TMapRenderContext& context,
                           const GLTextures& editorTextures, TEditorFrameHost& host)
    : map_(map), editor_(editor), host_(host), renderer_(map, editor.View, editor.Flags, context, editorTextures)
{
}

void TEditorScene::Resize(int32_t deviceWidth, int32_t deviceHeight, double devicePixelRatio)
{
    // A zero or negative size counts as 1, and so does a non-positive pixel ratio.
    width_ = deviceWidth < 1 ? 1 : deviceWidth;
    height_ = deviceHeight < 1 ? 1 : deviceHeight;
    ratio_ = devicePixelRatio > 0 ? devicePixelRatio : 1;
    ApplyViewport();
}

void TEditorScene::ApplyViewport()
{
    gl.glViewport(0, 0, width_, height_);
    // Loads the projection in place of the current one and leaves the modelview matrix mode
    // current.
    const Matrix p = EditorProjectionMatrix(width_, height_);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadMatrixf(p.data());
    gl.glMatrixMode(GL_MODELVIEW);
}

void TEditorScene::RenderEditorFrame()
{
    TRenderingFrameGuard rendering(editor_);
    PickUnderMouse();
    // The visible pass runs with PickingPass false, whether or not a picking pass ran.
    editor_.Flags.PickingPass = false;
    DrawEditorScene();
}

uint32_t TEditorScene::PickUnderMouse()
{
    // Until the mouse has been over the view, nothing is picked and HoverValid is left as it was.
    if (!editor_.PickMouseSeen) return 0;
    // Cleared first, so it stays false when the pick hits nothing.
    editor_.HoverValid = false;
    const TpickingEntry* entry = nullptr;
    uint32_t index = 0;
    {
        int32_t column = 0;
        int32_t row = 0;
        const bool inside =
            WidgetToFramebufferPixel(editor_.PickMouseX, editor_.PickMouseY, ratio_, width_, height_, column, row);
        PickingPassScope picking(editor_.Flags);
        // Only the pixel read is drawn: the scissor drops every other fragment and the renderer leaves out
        // the faces whose window box misses the pixel, so the pixel is the full pass's.
        OnePixelScope onePixel(pickPixel_, column, row);
        DrawEditorScene();
        // The pass is drawn even for a point outside the framebuffer, but that pixel is never
        // read; returning here still ends both scopes.
        if (!inside) return 0;
        uint8_t rgb[3] = {0, 0, 0};
        // An alignment of 1 lets three bytes be read into the three-byte buffer without row
        // padding.
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(column, row, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        index = PickingIndexFromColour(rgb[0], rgb[1], rgb[2]);
        entry = renderer_.PickingEntries().Find(index);
    }
    // When no entry matches the colour read, the result is 0 even if the index was not.
    if (entry == nullptr) return 0;
    const TPickOutcome outcome = ApplyPickEntry(editor_, entry, host_.ZoneModeDown());
    // The host hears only of overlay picks; a hover over a cell needs no panel update.
    if (outcome.ObjectPicked || outcome.RoadNodePicked || outcome.ZonePicked) host_.OverlayPicked(outcome);
    return index;
}

void TEditorScene::DrawEditorScene()
{
    // Reapplied at each pass, so every pass starts from the editor's viewport and perspective
    // projection.
    ApplyViewport();
    renderer_.BeginScene();
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    {
        AttribScope attributes;
        // Picking colours must reach the framebuffer exactly as drawn.
        if (editor_.Flags.PickingPass) gl.glDisable(GL_DITHER);
        const Matrix modelview = EditorModelviewMatrix(editor_.View);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadMatrixf(modelview.data());
        // The view window lets the renderer skip faces; the pixel is passed only in the picking
        // pass.
        renderer_.SetViewWindow(TViewWindow{modelview, EditorProjectionMatrix(width_, height_), width_, height_},
                                editor_.Flags.PickingPass ? pickPixel_ : std::nullopt);
        gl.glColor3f(1, 1, 1);
        gl.glEnable(GL_TEXTURE_2D);
        const TCellRect rect = EditorViewRectangle(editor_, map_);
        if (host_.LiveAnimations()) renderer_.AnimateTiles();
        for (int32_t z = 0; z <= map_.MapMaxZ; ++z) renderer_.DrawLayer(rect, z);
        // Shadows are left out of the picking pass so the picking colours stay as drawn.
        if (!editor_.Flags.PickingPass) renderer_.DrawShadows(editor_.ViewRadius);
    }
    // The status bar is refreshed after both passes, the picking pass included.
    host_.UpdateStatusBar();
    gl.glFlush();
    gl.glFinish();
}

Vector TEditorScene::ScreenToWorld(int32_t x, int32_t y)
{
    int32_t column = 0;
    int32_t row = 0;
    // For a point outside the framebuffer, the origin is handed to AcceptScreenToWorld.
    if (!WidgetToFramebufferPixel(x, y, ratio_, width_, height_, column, row)) return AcceptScreenToWorld(editor_, 0, 0, 0);
    GLint vp[4] = {};
    Matrix modelview{};
    Matrix projection{};
    gl.glGetIntegerv(GL_VIEWPORT, vp);
    gl.glGetFloatv(GL_MODELVIEW_MATRIX, modelview.data());
    gl.glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
    float depth = 1;
    // Reads the depth of the last frame drawn; where nothing was drawn it is the cleared value, 1.
    gl.glReadPixels(column, row, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    double ox = 0;
    double oy = 0;
    double oz = 0;
    // The centre of the pixel read; a failed unprojection leaves (0, 0, 0), which is not on the map.
    UnProjectPoint(column + 0.5, row + 0.5, depth, modelview, projection, {vp[0], vp[1], vp[2], vp[3]}, ox, oy, oz);
    return AcceptScreenToWorld(editor_, ox, oy, oz);
}
