/*
 * Draws the vehicle preview with fixed-function GL through the `gl` table. TPreviewGL keeps three
 * texture names, each made on first use: LoadBackground fills the background texture, and
 * RebuildDisplayTextures uploads slots 0 and 1 whole. It then has RedrawOverlays write the
 * rectangles of OverlayPlan's slots into those same textures, and RedrawOverlays does nothing
 * while SpriteTexture is still 0. DrawScene sets the projection through Resize, tiles the
 * background, then draws the sprite, the turret over it and the dummy figures. Free deletes the
 * names and resets them to 0.
 */
#include "u_wsm_preview_gl.h"

#include "img_codecs.h"
#include "sys_code.h"
#include "sys_errors.h"
#include "sys_format.h"

namespace {

void PlayFigure(const TFigure& f)
{
    // Figures are always drawn opaque; only their RGB comes from the figure.
    gl.glColor4f(f.Colour[0], f.Colour[1], f.Colour[2], 1);
    switch (f.Kind) {
    case TFigureKind::Marker:
    case TFigureKind::WheelMarker: {
        const Vector2 p = f.Points.at(0);
        gl.glPushMatrix();
        gl.glTranslatef(p.x, p.y, 0);
        if (f.Kind == TFigureKind::Marker) {
            // A marker is the dummy square shrunk to 0.02 and turned 45 degrees into a diamond. A
            // wheel marker is stretched to 0.02 x 0.05, so it is taller than it is wide.
            gl.glScalef(0.02f, 0.02f, 0.02f);
            gl.glRotatef(45, 0, 0, 1);
        } else {
            gl.glScalef(0.02f, 0.05f, 0.02f);
        }
        DrawDummyQuad();
        gl.glPopMatrix();
        break;
    }
    case TFigureKind::Line:
        gl.glLineWidth(f.LineWidth);
        gl.glBegin(GL_LINES);
        gl.glVertex3f(f.Points.at(0).x, f.Points.at(0).y, 0);
        gl.glVertex3f(f.Points.at(1).x, f.Points.at(1).y, 0);
        gl.glEnd();
        // The width is reset so that later lines are not drawn thick.
        gl.glLineWidth(1);
        break;
    case TFigureKind::LineLoop:
        gl.glPushMatrix();
        gl.glBegin(GL_LINE_LOOP);
        for (const Vector2& p : f.Points) gl.glVertex3f(p.x, p.y, 0);
        gl.glEnd();
        gl.glPopMatrix();
        break;
    }
}

void TextureParameters(GLint wrap)
{
    // MODULATE multiplies each texel by the current colour, which is why the scene sets the colour
    // to white before textured drawing.
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void EnsureName(GLuint& name)
{
    // A name is generated only once, so later uploads replace the contents of the same texture.
    if (name == 0) gl.glGenTextures(1, &name);
}

void Quad(float hw, float hh)
{
    gl.glBegin(GL_TRIANGLE_FAN);
    // The texture's first row (t = 0) goes to the top edge (+hh), so images stored top-down appear
    // upright.
    gl.glTexCoord2f(0, 1);
    gl.glVertex3f(-hw, -hh, 0);
    gl.glTexCoord2f(1, 1);
    gl.glVertex3f(hw, -hh, 0);
    gl.glTexCoord2f(1, 0);
    gl.glVertex3f(hw, hh, 0);
    gl.glTexCoord2f(0, 0);
    gl.glVertex3f(-hw, hh, 0);
    gl.glEnd();
}

}  // namespace

TImage32 BuiltInBackgroundTile()
{
    TImage32 tile(8, 8);
    tile.Fill(0xFF606060);
    return tile;
}

void DrawDummyQuad()
{
    // The loop draws the four sides, then returns to the centre between the corners. Because it
    // closes back to (-1, 1), each corner is joined to the centre, which draws both diagonals.
    static constexpr float loop[][2] = {{-1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, 0},
                                        {-1, -1}, {0, 0}, {1, -1}, {0, 0}, {1, 1}, {0, 0}};
    gl.glBegin(GL_LINE_LOOP);
    for (const auto& p : loop) gl.glVertex2f(p[0], p[1]);
    gl.glEnd();
}

void TPreviewGL::InitGLState()
{
    gl.glClearColor(0, 0, 0, 0);
    gl.glShadeModel(GL_SMOOTH);
    // With depth testing off, drawing order alone decides what lies on top.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glEnable(GL_BLEND);
    gl.glDisable(GL_DITHER);
}

void TPreviewGL::LoadBackground(const std::filesystem::path& file)
{
    TImage32 image;
    try {
        image = LoadImageFile(file);
    } catch (const std::exception& e) {
        DebugLog(UTF8ToUTF16("Preview background \"" + file.string() + "\" not read (" + e.what() +
                             "); a plain tile is used."));
        // Any exception from loading falls back to the tile, so the background texture is always
        // filled.
        image = BuiltInBackgroundTile();
    }
    EnsureName(BackgroundTexture);
    gl.glBindTexture(GL_TEXTURE_2D, BackgroundTexture);
    TextureParameters(GL_REPEAT);
    // The pixels are given in BGRA byte order, four bytes each.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, 4, image.Width(), image.Height(), 0, GL_BGRA, GL_UNSIGNED_BYTE, image.Bits());
}

void TPreviewGL::Resize(const TPreviewState& state, const TPreviewSceneInput& in)
{
    // The viewport takes device pixels, while the projection comes from the logical panel size
    // used for pan and zoom.
    gl.glViewport(0, 0, in.DeviceWidth, in.DeviceHeight);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    const TPreviewProjection p = state.Projection(in.Width, in.Height);
    gl.glOrtho(p.Left, p.Right, p.Bottom, p.Top, p.Near, p.Far);
    gl.glMatrixMode(GL_MODELVIEW);
}

void TPreviewGL::DrawScene(const TPreviewState& state, const TVehicleModel& model, const TPreviewSceneInput& in)
{
    Resize(state, in);
    gl.glClearColor(0, 0, 0, 0);
    // Every attribute group is pushed, and the PopAttrib at the end restores the texture, blend
    // and colour state for the next draw.
    gl.glPushAttrib(0xFFFFF);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glLoadIdentity();
    // This halves the scene and mirrors x; the turn about y further down undoes the mirror for the
    // sprite.
    gl.glScalef(-0.5f, 0.5f, 1);

    // Nine unit squares, each showing the whole tile upright; the blend function of the pushed state
    // (one, zero) lets them replace what is below.
    gl.glEnable(GL_TEXTURE_2D);
    gl.glBindTexture(GL_TEXTURE_2D, BackgroundTexture);
    gl.glColor4f(1, 1, 1, 1);
    gl.glBegin(GL_QUADS);
    for (const float y : {0.0f, 1.0f, -1.0f})
        for (const float x : {-1.0f, 0.0f, -2.0f}) {
            gl.glTexCoord2f(0, 1);
            gl.glVertex3f(x, y, 0);
            gl.glTexCoord2f(1, 1);
            gl.glVertex3f(x + 1, y, 0);
            gl.glTexCoord2f(1, 0);
            gl.glVertex3f(x + 1, y + 1, 0);
            gl.glTexCoord2f(0, 0);
            gl.glVertex3f(x, y + 1, 0);
        }
    gl.glEnd();

    // This moves the origin to the centre of the nine tiles, which span x -2 to 1 and y -1 to 2
    // and so centre on (-0.5, 0.5). The 180 degree turn about y then negates x again, cancelling
    // the mirror of the scale.
    gl.glTranslatef(-0.5f, 0.5f, 0);
    gl.glRotatef(180, 0, 1, 0);
    if (in.Rotate) gl.glRotatef(float(state.SpinAngle()), 0, 0, 1);

    gl.glBindTexture(GL_TEXTURE_2D, SpriteTexture);
    gl.glEnable(GL_BLEND);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const TQuadHalfSize half = SpriteQuadHalfSize(model.CellWidth, model.CellHeight, in.Scale);
    gl.glPushMatrix();
    if (state.SpriteLoaded) {
        // The turret quad has the same size and centre, so it lies over the clean vehicle and is
        // blended by its alpha.
        Quad(half.HalfWidth, half.HalfHeight);
        if (model.DeltaSlots[1].Used) {
            gl.glBindTexture(GL_TEXTURE_2D, TurretTexture);
            Quad(half.HalfWidth, half.HalfHeight);
        }
    }
    if (in.ShowDummies) {
        // The figures are plain lines, so texturing is off while they are drawn.
        gl.glDisable(GL_TEXTURE_2D);
        for (const TFigure& f : DummyFigures(model.Dummies, in.Selected)) PlayFigure(f);
        gl.glEnable(GL_TEXTURE_2D);
    }
    gl.glColor4f(1, 1, 1, 1);
    gl.glPopMatrix();
    gl.glBindTexture(GL_TEXTURE_2D, SpriteTexture);
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.glPopAttrib();
    gl.glFinish();
    gl.glFlush();
}

void TPreviewGL::UploadWhole(GLuint& name, const TVehicleModel& model, int slot)
{
    EnsureName(name);
    gl.glBindTexture(GL_TEXTURE_2D, name);
    TextureParameters(GL_CLAMP_TO_EDGE);
    const TDeltaSlot& s = model.DeltaSlots[size_t(slot)];
    // The name and parameters are set even for an unused slot, whose texture keeps its old
    // contents.
    if (!s.Used) return;
    const std::vector<uint8_t>& pixels = model.DeltaPixels[size_t(slot)];
    // CutDeltaSheet gives slot 0 and a used turret the whole cell from (0, 0), so the rectangle's
    // Right and Bottom are the texture size.
    PXB_ASSERT(pixels.size() == size_t(s.Rect.Right) * size_t(s.Rect.Bottom) * 4 && s.Rect.Left == 0 && s.Rect.Top == 0,
               "a whole-cell slot without its pixels.");
    gl.glTexImage2D(GL_TEXTURE_2D, 0, 4, s.Rect.Right, s.Rect.Bottom, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
}

void TPreviewGL::RebuildDisplayTextures(TPreviewState& state, const TVehicleModel& model, const TDoorBars& bars)
{
    // Without a sheet nothing is uploaded, and SpriteLoaded keeps its value.
    if (!model.HasSheet()) return;
    UploadWhole(SpriteTexture, model, 0);
    UploadWhole(TurretTexture, model, 1);
    state.SpriteLoaded = true;
    RedrawOverlays(model, bars);
}

void TPreviewGL::RedrawOverlays(const TVehicleModel& model, const TDoorBars& bars)
{
    if (SpriteTexture == 0) return;
    for (const int slot : OverlayPlan(model, bars)) {
        const TDeltaSlot& s = model.DeltaSlots[size_t(slot)];
        const std::vector<uint8_t>& pixels = model.DeltaPixels[size_t(slot)];
        const int w = s.Rect.Right - s.Rect.Left, h = s.Rect.Bottom - s.Rect.Top;
        // A slot with an empty rectangle, or with pixels of the wrong size, is skipped instead of
        // uploaded.
        if (w <= 0 || h <= 0 || pixels.size() != size_t(w) * size_t(h) * 4) continue;
        // The turret slot goes into its own texture; every other slot is written into the clean
        // vehicle's texture at its rectangle.
        gl.glBindTexture(GL_TEXTURE_2D, slot == 1 ? TurretTexture : SpriteTexture);
        // Each row is w x 4 bytes, always a multiple of 4, so this alignment needs no padding.
        gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, s.Rect.Left, s.Rect.Top, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    }
}

void TPreviewGL::Free()
{
    for (GLuint* name : {&SpriteTexture, &TurretTexture, &BackgroundTexture})
        if (*name != 0) {
            // Resetting the name to 0 lets EnsureName make a fresh one on the next upload.
            gl.glDeleteTextures(1, name);
            *name = 0;
        }
}
