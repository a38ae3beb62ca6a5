#include "Tile_render.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "../core/support/render_fixtures.h"
#include "Map_draw.h"
#include "editor_fixtures.h"
#include "gl_context.h"
#include "scripted_dialogs.h"
#include "sys_file.h"
#include "temp_folder.h"

namespace {

constexpr int ViewSize = 48;

// Texel k (row k div 4, column k mod 4 of the texture as uploaded) of the asymmetric tile, as BGRA.
std::array<uint8_t, 4> TexelColour(int k)
{
    return {uint8_t(k * 7), uint8_t(200 - k * 10), uint8_t(10 + k * 15), 255};
}

// A loaded 5 x 5 map with lids, its pack: tile 0 bright yellow (drawn black all the same), tile 1 a 4 x 4
// picture of sixteen colours, tile 2 solid red, tile 3 red and half see-through. The view's scene is drawn into the test context's framebuffer.
class TileRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ctx.Ok()) << ctx.Error();
        MakeRenderMap(map, 4, 4, 1);
        for (int y = 0; y <= 4; ++y)
            for (int x = 0; x <= 4; ++x) SetCubeCell(map, x, y, 0, 2);
        std::vector<uint8_t> bright, red, clear, tile;
        for (int i = 0; i < 16; ++i) {
            bright.insert(bright.end(), {60, 240, 250, 255});
            red.insert(red.end(), {40, 40, 200, 255});
            clear.insert(clear.end(), {40, 40, 200, 128});
            const auto c = TexelColour(i);
            tile.insert(tile.end(), c.begin(), c.end());
        }
        std::vector<GL2DImageSource> images(4);
        const std::vector<uint8_t>* data[4] = {&bright, &tile, &red, &clear};
        for (int i = 0; i < 4; ++i) {
            images[size_t(i)].width = images[size_t(i)].height = 4;
            images[size_t(i)].name = "t";
            images[size_t(i)].data = *data[i];
        }
        SaveBytesToFile(folder / "map.gl2d", WriteGL2D(images));
        auto pack = std::make_unique<TMapGLTexturePack>();
        pack->Load(folder / "map.gl2d");
        ASSERT_EQ(pack->Pack.items.size(), 4u);
        packTextures = pack.get();
        map.MapTextures = std::move(pack);
        editor.View.CameraX = 2.5f;
        editor.View.CameraY = -2.5f;
        editor.View.CameraDistance = -4;
        InitGL();
        scene.Resize(ViewSize, ViewSize, 1.0);
    }
    void TearDown() override
    {
        if (map.MapTextures) map.MapTextures->Free();
    }
    // The uploaded texels of tile 1, row by row as the texture holds them.
    std::vector<uint8_t> Texels()
    {
        std::vector<uint8_t> t = ctx.ReadTextureBGRA(packTextures->Pack.items[1].texture);
        ctx.MakeCurrent();
        return t;
    }
    static std::array<uint8_t, 4> PixelOf(const TImage32& image, int x, int y)
    {
        const uint8_t* p = image.Row(y) + size_t(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    ScriptedDialogs dialogs;
    GLTestContext ctx{ViewSize, ViewSize};
    TempFolder folder;
    TPlexburyCubeMap map;
    TMapGLTexturePack* packTextures = nullptr;
    GLTextures icons;
    TEditorView editor;
    FixedRenderContext context;
    CountingFrameHost host;
    TEditorScene scene{map, editor, context, icons, host};
    TThumbnailRenderer renderer;
};

TEST_F(TileRenderTest, TileTurnsAndMirrorByteExact)
{
    // Worked out from the quad ((0, 0) at (W, H), (1, 0) at (0, H), (1, 1) at (0, 0), (0, 1) at (W, 0)),
    // the texture matrix (turn, then mirror: the mirror acts on the coordinates first) with repeat
    // wrapping, and the read-back whose first (bottom) row is bitmap row 0. Entries are texel numbers.
    struct Case {
        float angle;
        bool mirror;
        int texel[4][4];  // [bitmap row][column]
    } cases[] = {
        {0, false, {{15, 14, 13, 12}, {11, 10, 9, 8}, {7, 6, 5, 4}, {3, 2, 1, 0}}},
        {0, true, {{12, 13, 14, 15}, {8, 9, 10, 11}, {4, 5, 6, 7}, {0, 1, 2, 3}}},
        {90, false, {{12, 8, 4, 0}, {13, 9, 5, 1}, {14, 10, 6, 2}, {15, 11, 7, 3}}},
        {90, true, {{0, 4, 8, 12}, {1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}}},
        {180, false, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}, {12, 13, 14, 15}}},
        {180, true, {{3, 2, 1, 0}, {7, 6, 5, 4}, {11, 10, 9, 8}, {15, 14, 13, 12}}},
        {270, false, {{3, 7, 11, 15}, {2, 6, 10, 14}, {1, 5, 9, 13}, {0, 4, 8, 12}}},
        {270, true, {{15, 11, 7, 3}, {14, 10, 6, 2}, {13, 9, 5, 1}, {12, 8, 4, 0}}},
    };
    const std::vector<uint8_t> texels = Texels();
    ASSERT_EQ(texels.size(), 64u);
    for (const Case& c : cases) {
        TImage32 bitmap;
        ASSERT_TRUE(renderer.RenderTileToTexture(map, 2, bitmap, 1, c.angle, c.mirror, 4, 4));
        ASSERT_EQ(bitmap.Width(), 4);
        ASSERT_EQ(bitmap.Height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const uint8_t* t = &texels[size_t(c.texel[y][x]) * 4];
                EXPECT_EQ(PixelOf(bitmap, x, y), (std::array<uint8_t, 4>{t[0], t[1], t[2], t[3]}))
                    << c.angle << (c.mirror ? " mirrored" : "") << " at " << x << "," << y;
            }
    }
}

TEST_F(TileRenderTest, LargerThanTheViewBeyondThePackAndWithoutAMap)
{
    // 128 x 128 in a 48 x 48 view: every pixel is the red tile's.
    TImage32 bitmap;
    ASSERT_TRUE(renderer.RenderTileToTexture(map, 2, bitmap, 2, 0, false, 128, 128));
    ASSERT_EQ(bitmap.Width(), 128);
    ASSERT_EQ(bitmap.Height(), 128);
    for (const auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}, {64, 64}})
        EXPECT_EQ(PixelOf(bitmap, x, y), (std::array<uint8_t, 4>{40, 40, 200, 255})) << x << "," << y;
    // The default size is 64 x 64.
    ASSERT_TRUE(renderer.RenderTileToTexture(map, 2, bitmap, 2, 0, false));
    EXPECT_EQ(bitmap.Width(), 64);
    EXPECT_EQ(bitmap.Height(), 64);

    // Above the last tile (also above the pack) and tile 0 itself: black, not tile 0's bright picture.
    for (const auto& [tile, last] : {std::pair{5, 9}, {2, 1}, {0, 3}}) {
        ASSERT_TRUE(renderer.RenderTileToTexture(map, last, bitmap, tile, 0, false, 4, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(bitmap, x, y), (std::array<uint8_t, 4>{0, 0, 0, 255}));
    }

    // No map: the bitmap is untouched.
    map.Loaded = false;
    TImage32 kept(3, 3);
    kept.Fill(0xFF112233);
    const TImage32 before = kept;
    EXPECT_FALSE(renderer.RenderTileToTexture(map, 2, kept, 2, 0, false));
    EXPECT_EQ(kept, before);
}

// A see-through texel is drawn as it is stored, whatever blending and alpha test the last frame left on.
TEST_F(TileRenderTest, SeeThroughTexelsWhateverTheFrameLeftSet)
{
    for (const bool leftOn : {false, true}) {
        const auto set = [](GLenum cap, bool on) { on ? gl.glEnable(cap) : gl.glDisable(cap); };
        set(GL_BLEND, leftOn);
        set(GL_ALPHA_TEST, leftOn);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.glAlphaFunc(GL_GREATER, 0.9f);
        TImage32 bitmap;
        ASSERT_TRUE(renderer.RenderTileToTexture(map, 3, bitmap, 3, 0, false, 4, 4));
        EXPECT_EQ(PixelOf(bitmap, 1, 1), (std::array<uint8_t, 4>{40, 40, 200, 128})) << leftOn;
        // And the frame finds them as it left them.
        EXPECT_EQ(gl.glIsEnabled(GL_BLEND), leftOn ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(gl.glIsEnabled(GL_ALPHA_TEST), leftOn ? GL_TRUE : GL_FALSE);
    }
}

// What the view's frame and ScreenToWorld rely on.
struct ViewGLState {
    std::array<float, 16> projection{}, modelview{};
    std::array<GLint, 4> viewport{};
    GLint framebuffer = 0;
    GLboolean culling = GL_FALSE;
    static ViewGLState Now()
    {
        ViewGLState s;
        gl.glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
        gl.glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
        gl.glGetIntegerv(GL_VIEWPORT, s.viewport.data());
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s.framebuffer);
        s.culling = gl.glIsEnabled(GL_CULL_FACE);
        return s;
    }
};

TEST_F(TileRenderTest, TheViewsDepthPickAndProjectionStay)
{
    editor.PickMouseX = editor.PickMouseY = ViewSize / 2;
    editor.PickMouseSeen = true;
    scene.RenderEditorFrame();
    const Vector at = scene.ScreenToWorld(ViewSize / 2, ViewSize / 2);
    ASSERT_EQ(editor.MouseWorldValid, 1);
    const ViewGLState before = ViewGLState::Now();
    const auto centre = ctx.Pixel(ViewSize / 2, ViewSize / 2);

    TImage32 bitmap;
    ASSERT_TRUE(renderer.RenderTileToTexture(map, 2, bitmap, 1, 90, true, 128, 128));
    TObjectTypeRef type;
    const std::vector<uint8_t> white(16, 255);
    Tdeltainfo sprite;
    sprite.Slots[0] = {true, {0, 0, 2, 2}, white};
    type.SpriteTexture = CreateSpriteTexture(sprite);
    ASSERT_TRUE(renderer.renderSprite(map, std::span(&type, 1), bitmap, 0, TRect{0, 0, 100, 128}));

    const ViewGLState after = ViewGLState::Now();
    EXPECT_EQ(after.projection, before.projection);
    EXPECT_EQ(after.modelview, before.modelview);
    EXPECT_EQ(after.viewport, before.viewport);
    EXPECT_EQ(after.framebuffer, before.framebuffer);
    EXPECT_EQ(after.culling, before.culling);
    EXPECT_EQ(ctx.Pixel(ViewSize / 2, ViewSize / 2), centre);  // the view's picture is not drawn over

    const Vector again = scene.ScreenToWorld(ViewSize / 2, ViewSize / 2);
    EXPECT_EQ(editor.MouseWorldValid, 1);
    EXPECT_EQ(again.x, at.x);
    EXPECT_EQ(again.y, at.y);
    EXPECT_EQ(again.z, at.z);
    editor.HoverX = -1;
    EXPECT_NE(scene.PickUnderMouse(), 0u);
    EXPECT_EQ(editor.HoverX, 2);
    EXPECT_EQ(editor.HoverY, 2);
    const uint32_t texture = type.SpriteTexture;
    DeleteSpriteTextures(std::span(&texture, 1));
}

TEST_F(TileRenderTest, SpriteByteExactRedPastTheEndNothingWithoutTypes)
{
    // A 2 x 4 sprite whose eight pixels differ; its clean image becomes the texture as it stands.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 8; ++i) pixels.insert(pixels.end(), {uint8_t(i * 30), uint8_t(250 - i * 20), uint8_t(20 + i * 25), 255});
    Tdeltainfo sprite;
    sprite.Slots[0] = {true, {0, 0, 2, 4}, pixels};
    const auto clean = [&](int x, int y) {
        const uint8_t* p = &sprite.Slots[0].Pixels[size_t(y * 2 + x) * 4];
        return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
    };
    std::vector<TObjectTypeRef> types(1);
    types[0].SpriteTexture = CreateSpriteTexture(sprite);
    ASSERT_NE(types[0].SpriteTexture, 0u);

    // Corners (0, 0) at (w, h), (1, 0) at (0, h), (1, -1) at (0, 0), (0, -1) at (w, 0): bitmap row y is the
    // sprite's row y, read from right to left.
    TImage32 bitmap;
    ASSERT_TRUE(renderer.renderSprite(map, types, bitmap, 0, TRect{10, 20, 12, 24}));
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(PixelOf(bitmap, x, y), clean(1 - x, y)) << x << "," << y;

    // Past the end: type 0 tinted red (blue and green gone).
    ASSERT_TRUE(renderer.renderSprite(map, types, bitmap, 5, TRect{0, 0, 2, 4}));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            const auto c = clean(1 - x, y);
            EXPECT_EQ(PixelOf(bitmap, x, y), (std::array<uint8_t, 4>{0, 0, c[2], 255})) << x << "," << y;
        }

    // No types, an empty rectangle, no map: untouched.
    const TImage32 before = bitmap;
    EXPECT_FALSE(renderer.renderSprite(map, {}, bitmap, 0, TRect{0, 0, 2, 4}));
    EXPECT_FALSE(renderer.renderSprite(map, types, bitmap, 0, TRect{0, 0, 0, 4}));
    map.Loaded = false;
    EXPECT_FALSE(renderer.renderSprite(map, types, bitmap, 0, TRect{0, 0, 2, 4}));
    EXPECT_EQ(bitmap, before);

    // Deleting the textures frees them; a sprite without a usable clean image gets none.
    const std::array<uint32_t, 2> textures{types[0].SpriteTexture, 0};
    DeleteSpriteTextures(textures);
    EXPECT_FALSE(gl.glIsTexture(textures[0]));
    sprite.Slots[0].Pixels = sprite.Slots[0].Pixels.first(pixels.size() - 1);
    EXPECT_EQ(CreateSpriteTexture(sprite), 0u);
}

}  // namespace
