/*
 * Tests the preview's GL side on an offscreen context of a fixed 128 x 128 view. The fixture
 * imports a sheet into a vehicle model and rebuilds the preview's textures from it. A test then
 * either reads a texture back or draws a scene and samples framebuffer pixels at world points. The
 * two pixel helpers map a world point through the state's projection. TearDown frees the preview's
 * GL objects after each test.
 */
#include "u_wsm_preview_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../core/support/wsm_fixtures.h"
#include "gl_context.h"
#include "img_codecs.h"
#include "temp_folder.h"

namespace {

constexpr int ViewW = 128, ViewH = 128;

class PreviewGLTest : public ::testing::Test {
protected:
    // Every test needs a working context, so a failure here stops the test and reports the
    // context's error text.
    void SetUp() override { ASSERT_TRUE(ctx.Ok()) << ctx.Error(); }
    // Free runs here, before the members are destroyed, so the context member still exists while
    // the preview releases its GL objects.
    void TearDown() override { preview.Free(); }

    void Import(const TImage32& sheet)
    {
        model.ImportSheetImage(sheet, true, "car.png");
        model.SheetFileName = "car.png";
    }
    std::vector<uint8_t> Sprite(GLuint name)
    {
        ctx.MakeCurrent();
        return ctx.ReadTextureBGRA(name);
    }
    // Slot 0 with the slot's block written at its rectangle.
    std::vector<uint8_t> CleanWith(int slot)
    {
        // The slot's block covers only its Rect and is packed with rowBytes per row, so each row
        // is copied into the cell at the Rect's offset. For example, with Left 4 and Right 10,
        // rowBytes is 24, and block row y - Top lands at byte (y * CellWidth + 4) * 4.
        std::vector<uint8_t> bytes = model.DeltaPixels[0];
        const Cd32Rect r = model.DeltaSlots[size_t(slot)].Rect;
        const size_t rowBytes = size_t(r.Right - r.Left) * 4;
        for (int y = r.Top; y < r.Bottom; ++y)
            std::memcpy(bytes.data() + (size_t(y) * model.CellWidth + r.Left) * 4,
                        model.DeltaPixels[size_t(slot)].data() + size_t(y - r.Top) * rowBytes, rowBytes);
        return bytes;
    }
    TPreviewSceneInput Scene() const
    {
        TPreviewSceneInput in;
        in.Width = in.DeviceWidth = ViewW;
        in.Height = in.DeviceHeight = ViewH;
        return in;
    }
    // The framebuffer pixel of a world point under the default camera.
    std::array<uint8_t, 4> AtWorld(double x, double y)
    {
        const TPreviewProjection p = state.Projection(ViewW, ViewH);
        // World x is mapped linearly from Left..Right onto 0..ViewW. If Left is 0 and Right is
        // 0.5, x 0.25 gives pixel 64. The y coordinate is counted up from Bottom.
        const int px = int((x - p.Left) / (p.Right - p.Left) * ViewW);
        const int py = int((y - p.Bottom) / (p.Top - p.Bottom) * ViewH);
        return ctx.Pixel(px, py);
    }
    bool ColourNear(double x, double y, std::array<uint8_t, 3> rgb)
    {
        const TPreviewProjection p = state.Projection(ViewW, ViewH);
        const int px = int((x - p.Left) / (p.Right - p.Left) * ViewW);
        const int py = int((y - p.Bottom) / (p.Top - p.Bottom) * ViewH);
        // The 5 x 5 search lets a marker that sits a pixel or two off the rounded point still
        // count. The first exact RGB match wins, and alpha is ignored.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const auto c = ctx.Pixel(px + dx, py + dy);
                if (c[0] == rgb[0] && c[1] == rgb[1] && c[2] == rgb[2]) return true;
            }
        return false;
    }

    GLTestContext ctx{ViewW, ViewH};
    TVehicleModel model;
    TPreviewState state{[] { return int64_t(0); }};
    TPreviewGL preview;
};

TEST_F(PreviewGLTest, TexturesFollowTheSlotsAndTheDoorBars)
{
    // Nothing before the first import.
    preview.RebuildDisplayTextures(state, model, {});
    // Before any sheet is imported, the texture name stays 0.
    EXPECT_EQ(preview.SpriteTexture, 0u);
    EXPECT_FALSE(state.SpriteLoaded);

    const TGeneratedVehicle v = GeneratedVehicle(32, 16);
    Import(v.sheet);
    preview.RebuildDisplayTextures(state, model, {});
    EXPECT_TRUE(state.SpriteLoaded);
    EXPECT_EQ(Sprite(preview.SpriteTexture), model.DeltaPixels[0]);
    ASSERT_TRUE(model.DeltaSlots[1].Used);
    EXPECT_EQ(Sprite(preview.TurretTexture), model.DeltaPixels[1]);

    ctx.MakeCurrent();
    // A front-left position p shows slot p + 1, written over slot 0.
    preview.RedrawOverlays(model, {2, 0, 0, 0});  // front left at 2: slot 3
    EXPECT_EQ(Sprite(preview.SpriteTexture), CleanWith(3));
    ctx.MakeCurrent();
    // All positions at zero must give back the clean slot 0, so an overlay is undone rather than
    // left in place.
    preview.RedrawOverlays(model, {});
    EXPECT_EQ(Sprite(preview.SpriteTexture), model.DeltaPixels[0]);
    ctx.MakeCurrent();
    preview.RedrawOverlays(model, {1, 0, 0, 0});  // slot 2 is not used: nothing written over slot 0
    EXPECT_EQ(Sprite(preview.SpriteTexture), model.DeltaPixels[0]);
    ctx.MakeCurrent();
    // The error flag is checked last, so it catches an error raised by any call above.
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PreviewGLTest, FrameShowsSpriteBackgroundAndDummies)
{
    TempFolder folder;
    TImage32 tile(4, 4);
    // ARGB 0xFF3050A0 is expected back as RGB 30 50 A0 where the floor shows.
    tile.Fill(0xFF3050A0);
    SaveImageFile(tile, folder / "bg.png");
    preview.InitGLState();
    preview.LoadBackground(folder / "bg.png");

    auto cells = CleanCells(16, 16);
    for (auto& c : cells) c.Fill(0xFF20C040);
    Import(SheetOf(cells));
    preview.RebuildDisplayTextures(state, model, {});
    // A dummy maps to the world at (0.25 + 0.5 * X, 0.25 - 0.5 * Y). So X 0.3 gives (0.40, 0.25),
    // and X -0.3 with Y 0.2 gives (0.10, 0.15).
    model.Dummies.assign(2, Tdummy{});
    model.Dummies[0].Type = DummyHeadlight;
    model.Dummies[0].X = 0.3f;  // world (0.40, 0.25)
    model.Dummies[1].Type = DummyHeadlight;
    model.Dummies[1].X = -0.3f;
    model.Dummies[1].Y = 0.2f;  // world (0.10, 0.15)

    TPreviewSceneInput in = Scene();
    in.Selected = 0;
    ctx.MakeCurrent();
    preview.DrawScene(state, model, in);
    // The vehicle's centre lies in the all-green cell. The point (0.45, 0.45) is outside the
    // sprite, so the background tile shows there.
    const auto sprite = AtWorld(0.25, 0.25);
    EXPECT_EQ((std::array<uint8_t, 3>{sprite[0], sprite[1], sprite[2]}), (std::array<uint8_t, 3>{0x20, 0xC0, 0x40}));
    const auto floor = AtWorld(0.45, 0.45);
    EXPECT_EQ((std::array<uint8_t, 3>{floor[0], floor[1], floor[2]}), (std::array<uint8_t, 3>{0x30, 0x50, 0xA0}));
    // The selected dummy red, the other white: the first or the last selected, or none.
    const std::pair<double, double> places[] = {{0.40, 0.25}, {0.10, 0.15}};
    // A selection of -1 selects neither dummy, so both markers must be white.
    for (const int selected : {0, 1, -1}) {
        SCOPED_TRACE(selected);
        in.Selected = selected;
        ctx.MakeCurrent();
        preview.DrawScene(state, model, in);
        for (int i = 0; i < 2; ++i) {
            const auto [x, y] = places[i];
            EXPECT_EQ(ColourNear(x, y, {255, 0, 0}), i == selected) << i;
            EXPECT_EQ(ColourNear(x, y, {255, 255, 255}), i != selected) << i;
        }
    }

    in.Selected = 0;
    in.ShowDummies = false;
    ctx.MakeCurrent();
    preview.DrawScene(state, model, in);
    // With ShowDummies off, neither marker colour may appear near either place.
    EXPECT_FALSE(ColourNear(0.40, 0.25, {255, 0, 0}));
    EXPECT_FALSE(ColourNear(0.10, 0.15, {255, 255, 255}));

    // At the zoom floor the projection still holds.
    state.PreviewZoom = MinPreviewZoom;
    // Only the absence of a GL error is checked for this frame.
    in.Rotate = true;
    ctx.MakeCurrent();
    preview.DrawScene(state, model, in);
    EXPECT_EQ(gl.glGetError(), GLenum(GL_NO_ERROR));
}

// Four quadrants of four colours: an upload or a quad flipped top to bottom, or mirrored, puts a colour
// in the wrong place. The image's top row is drawn at the top, its left column at the left.
TEST_F(PreviewGLTest, FrameShowsTheSpriteTheRightWayRound)
{
    preview.InitGLState();
    constexpr int side = 32;
    // The rgb lambda below takes the red, green and blue bytes from bits 16, 8 and 0.
    const uint32_t topLeft = 0xFFE01010, topRight = 0xFF10E010, bottomLeft = 0xFF1010E0, bottomRight = 0xFFE0E010;
    TImage32 cell(side, side);
    cell.FillRect(0, 0, side / 2, side / 2, topLeft);
    cell.FillRect(side / 2, 0, side / 2, side / 2, topRight);
    cell.FillRect(0, side / 2, side / 2, side / 2, bottomLeft);
    cell.FillRect(side / 2, side / 2, side / 2, side / 2, bottomRight);
    std::array<TImage32, SheetCellCount> cells;
    cells.fill(cell);
    Import(SheetOf(cells));
    preview.RebuildDisplayTextures(state, model, {});
    // This is an ASSERT, because the pixel checks below mean nothing if the upload already
    // reordered rows.
    ASSERT_EQ(Sprite(preview.SpriteTexture), model.DeltaPixels[0]);  // rows as stored: top row first

    TPreviewSceneInput in = Scene();
    in.ShowDummies = false;
    ctx.MakeCurrent();
    preview.DrawScene(state, model, in);
    // The vehicle's centre is at world (0.25, 0.25); at scale 1 its 32 pixels span 0.25 world units
    // (half on screen), so each quadrant's middle lies 1/16 from the centre.
    const double q = 0.0625;
    const auto rgb = [](uint32_t argb) {
        return std::array<uint8_t, 3>{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)};
    };
    const auto at = [&](double x, double y) {
        const auto p = AtWorld(x, y);
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0.25 - q, 0.25 + q), rgb(topLeft));
    EXPECT_EQ(at(0.25 + q, 0.25 + q), rgb(topRight));
    EXPECT_EQ(at(0.25 - q, 0.25 - q), rgb(bottomLeft));
    EXPECT_EQ(at(0.25 + q, 0.25 - q), rgb(bottomRight));
}

TEST_F(PreviewGLTest, MissingBackgroundGivesThePlainTile)
{
    TempFolder folder;
    preview.InitGLState();
    // With no file at that path, the texture must hold the built-in tile, matching it in width and
    // byte for byte.
    preview.LoadBackground(folder / "missing.png");
    int w = 0, h = 0;
    ctx.MakeCurrent();
    const std::vector<uint8_t> bytes = ctx.ReadTextureBGRA(preview.BackgroundTexture, &w, &h);
    const TImage32 tile = BuiltInBackgroundTile();
    EXPECT_EQ(w, tile.Width());
    EXPECT_EQ(bytes, std::vector<uint8_t>(tile.Bits(), tile.Bits() + tile.ByteSize()));
}

}  // namespace
