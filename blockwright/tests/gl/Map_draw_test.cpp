#include "Map_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "../../../foundation/tests/core/support/cd32_fixtures.h"
#include "../core/support/render_fixtures.h"
#include "Game_DeltaStorage.h"
#include "Tile_render.h"
#include "gl_context.h"

namespace {

constexpr int CellPixels = 20;

class FixedContext : public TMapRenderContext {
public:
    TMapSelections Selections() const override { return selections; }
    uint32_t TickCountMs() const override { return now; }
    std::optional<TObjectTypeRef> FindObjectType(const TNameField&) const override { return type; }
    const TDeltaStorage& Deltas() const override { return deltas; }

    TMapSelections selections;
    uint32_t now = 0;
    TDeltaStorage deltas;
    std::optional<TObjectTypeRef> type;  // every object's type
};

Texrec SolidImage(uint8_t r, uint8_t g, uint8_t b, uint8_t a, bool hasAlpha)
{
    const uint8_t px[16] = {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a};
    Texrec rec;
    rec.texture = CreateTexture(u"test", 2, 2, GL_RGBA, px, sizeof px);
    rec.width = rec.height = 2;
    rec.hasAlpha = hasAlpha;
    return rec;
}

// A loaded map seen straight from above, one cell per 20 x 20 pixels, with the view's start-up state.
class MapScene {
public:
    MapScene(int32_t maxX, int32_t maxY, int32_t maxZ)
        : ctx((maxX + 1) * CellPixels, (maxY + 1) * CellPixels), renderer(map, view, flags, context, editor)
    {
        MakeRenderMap(map, maxX, maxY, maxZ);
        auto textures = std::make_unique<TMapGLTexturePack>();
        pack = textures.get();
        map.MapTextures = std::move(textures);
        view.CameraX = 0;  // the rectangle drawn covers the whole small map
        view.CameraY = 0;
        view.SetSelectionStart(100, 100, 100);  // nothing selected in the map
        view.SetSelectionEnd(100, 100, 100);
        for (int i = 0; i <= 20; ++i) editor.items.push_back(SolidImage(255, 255, 255, 255, false));
    }

    void SetPack(std::vector<Texrec> images)
    {
        pack->Pack.items = std::move(images);
        pack->UpdateAlphaFlags();
    }

    // One pass of the scene as the editor draws it.
    void Draw(bool picking)
    {
        flags.PickingPass = picking;
        gl.glClearColor(0, 0, 0, 1);
        gl.glClearStencil(0);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glOrtho(0, map.MapMaxX + 1, -(map.MapMaxY + 1), 0, -20, 20);
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        gl.glPushAttrib(GL_ALL_ATTRIB_BITS);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glDepthFunc(GL_LEQUAL);
        gl.glEnable(GL_TEXTURE_2D);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.glAlphaFunc(GL_GREATER, 0);
        gl.glEnable(GL_CULL_FACE);
        gl.glFrontFace(GL_CW);
        gl.glCullFace(GL_BACK);
        gl.glColor3f(1, 1, 1);
        renderer.BeginScene();
        const TCellRect rect = ClampRectToMap(MapViewRectangle(view.CameraX, view.CameraY, 10), map);
        for (int32_t z = 0; z <= map.MapMaxZ; ++z) renderer.DrawLayer(rect, z);
        if (!picking && shadows) renderer.DrawShadows(10);
        gl.glPopAttrib();
    }

    // Pixel at the centre of a cell (column, row).
    std::array<uint8_t, 4> CellPixel(int32_t x, int32_t row)
    {
        return ctx.Pixel(x * CellPixels + CellPixels / 2, (map.MapMaxY - row) * CellPixels + CellPixels / 2);
    }
    const TpickingEntry* PickAt(int px, int py)
    {
        const auto c = ctx.Pixel(px, py);
        return renderer.PickingEntries().Find(PickingIndexFromColour(c[0], c[1], c[2]));
    }
    const TpickingEntry* PickCell(int32_t x, int32_t row)
    {
        return PickAt(x * CellPixels + CellPixels / 2, (map.MapMaxY - row) * CellPixels + CellPixels / 2);
    }

    GLTestContext ctx;
    TPlexburyCubeMap map;
    TMapViewState view;
    TMapViewFlags flags;
    FixedContext context;
    GLTextures editor;
    TMapRenderer renderer;
    TMapGLTexturePack* pack = nullptr;
    bool shadows = false;
};

void ExpectCellFace(const TpickingEntry* e, int32_t x, int32_t y, int32_t z, int32_t face, const char* what)
{
    ASSERT_NE(e, nullptr) << what;
    EXPECT_EQ(*e, (TpickingEntry{-1, -1, -1, x, y, z, face})) << what;
}

void ExpectColour(const std::array<uint8_t, 4>& px, int r, int g, int b, const char* what)
{
    EXPECT_LE(std::abs(px[0] - r), 1) << what << " red " << int(px[0]);
    EXPECT_LE(std::abs(px[1] - g), 1) << what << " green " << int(px[1]);
    EXPECT_LE(std::abs(px[2] - b), 1) << what << " blue " << int(px[2]);
}

TEST(MapDraw, EveryCellFacePicksAtItsCentre)
{
    MapScene s(2, 1, 1);
    ASSERT_TRUE(s.ctx.Ok()) << s.ctx.Error();
    // Image 3 is wholly transparent: invisible, yet its face picks like any other.
    s.SetPack({SolidImage(0, 0, 0, 255, false), SolidImage(255, 0, 0, 255, false), SolidImage(0, 255, 0, 255, false),
               SolidImage(0, 0, 255, 0, true)});
    SetCubeCell(s.map, 0, 0, 0, 1);
    SetCubeCell(s.map, 1, 1, 1, 2);
    SetCubeCell(s.map, 2, 1, 0, 3);
    SetCubeCell(s.map, 2, 0, 1, 1, 2);
    s.view.SetSelectionStart(0, 0, 0);  // the selection box over cell (0, 0, 0) picks as that cell
    s.view.SetSelectionEnd(0, 0, 0);
    s.Draw(false);  // leaves textures and blending behind, as the frame before a pick does
    s.Draw(true);
    ExpectCellFace(s.PickCell(0, 0), 0, 0, 0, FaceLid, "selected cell");
    ExpectCellFace(s.PickCell(1, 1), 1, 1, 1, FaceLid, "upper level");
    ExpectCellFace(s.PickCell(2, 1), 2, 1, 0, FaceLid, "transparent tile");
    ExpectCellFace(s.PickCell(2, 0), 2, 0, 1, FaceLid, "cell with walls");
    EXPECT_EQ(s.PickCell(1, 0), nullptr) << "empty cell shows the clear colour";
    EXPECT_EQ(s.PickCell(0, 1), nullptr);
}

TEST(MapDraw, LidsShowTheirTextureTintOpaqueAndMissingImages)
{
    MapScene s(4, 0, 0);
    ASSERT_TRUE(s.ctx.Ok()) << s.ctx.Error();
    s.SetPack({SolidImage(0, 0, 0, 255, false), SolidImage(255, 0, 0, 255, false), SolidImage(0, 0, 0, 0, false),
               SolidImage(0, 255, 0, 0, true),
               SolidImage(0, 0, 255, 0, false)});  // no alpha flag, though its texels say 0
    SetCubeCell(s.map, 0, 0, 0, 1);
    SetCubeCell(s.map, 1, 0, 0, 1);
    SetCubeCell(s.map, 2, 0, 0, 40);  // beyond the pack
    SetCubeCell(s.map, 3, 0, 0, 3);   // alpha tile, every texel transparent
    SetCubeCell(s.map, 4, 0, 0, 4);   // opaque tile drawn after it
    s.view.SetSelectionStart(1, 0, 0);
    s.view.SetSelectionEnd(1, 0, 0);
    s.editor.items[EditorImageSelection] = SolidImage(0, 0, 0, 0, true);  // an invisible selection box
    s.Draw(false);
    ExpectColour(s.CellPixel(0, 0), 255, 0, 0, "textured lid");
    ExpectColour(s.CellPixel(1, 0), 220, 0, 0, "selected lid");
    ExpectColour(s.CellPixel(2, 0), 255, 255, 255, "no image: untextured, never the last texture");
    ExpectColour(s.CellPixel(3, 0), 0, 0, 0, "transparent texels");
    ExpectColour(s.CellPixel(4, 0), 0, 0, 255, "opaque tile is not blended away");
}

TEST(MapDraw, MaterialViewsAndMissingImagesDoNotChangePickingColours)
{
    for (uint8_t mode : {uint8_t(1), uint8_t(2)}) {
        MapScene s(2, 0, 0);
        ASSERT_TRUE(s.ctx.Ok()) << s.ctx.Error();
        s.SetPack({SolidImage(0, 0, 0, 255, false), SolidImage(255, 0, 0, 128, true), SolidImage(0, 0, 255, 255, false)});
        s.editor.items[EditorImagePedestrian] = SolidImage(0, 0, 0, 255, true);  // would blacken a code
        s.editor.items[EditorImageSelection] = SolidImage(0, 0, 0, 0, true);     // bound last before the pick
        s.map.TileInfo[2].Material = 99;  // beyond the icon pack
        SetCubeCell(s.map, 0, 0, 0, 1);
        RenderCell(s.map, 0, 0, 0).Shape = PackFaceWord(1, true, 1);  // pedestrian
        SetCubeCell(s.map, 1, 0, 0, 40);
        SetCubeCell(s.map, 2, 0, 0, 2);
        s.flags.OverlayMode = mode;
        s.Draw(false);
        if (mode == 1) ExpectColour(s.CellPixel(2, 0), 0, 200, 0, "solid lid in the material view");
        s.Draw(true);
        for (int32_t x = 0; x < 3; ++x) ExpectCellFace(s.PickCell(x, 0), x, 0, 0, FaceLid, "cell");
    }
}

TEST(MapDraw, OverlaysPickAsRoadNodesObjectsAndZones)
{
    MapScene s(3, 3, 0);
    ASSERT_TRUE(s.ctx.Ok()) << s.ctx.Error();
    TRoadVertex node;
    for (int32_t& l : node.Links) l = -1;
    node.Position = {0.5f, 2.5f, 0};  // nodes beyond the rectangle's last row (3.0) are left out
    s.map.RoadNetwork.push_back(node);
    s.map.CreateStaticMapObject(u"nothing known", {1.5f, 1.5f, 0}, 0, u"", 0);
    TMapZone zone;
    zone.Setup.Shown = 1;
    TMapZoneArea area;
    area.Vertices = {{2.2f, 2.2f}, {3.8f, 2.2f}, {3.8f, 3.8f}, {2.2f, 3.8f}};
    zone.Areas.push_back(area);
    s.map.MapZones.push_back(zone);
    s.view.CameraX = 2;
    s.view.CameraY = -2;
    s.Draw(true);

    const TpickingEntry* road = s.PickCell(0, 2);
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->RoadNode, 0);
    const TpickingEntry* object = s.PickCell(1, 1);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->StaticObject, 0);
    const TpickingEntry* zoneArea = s.PickAt(3 * CellPixels, (4 - 3) * CellPixels);  // the area's middle
    ASSERT_NE(zoneArea, nullptr);
    EXPECT_EQ(*zoneArea, (TpickingEntry{-1, -1, 0, 0, -1, -1, -1}));
    // The vertex at (2.2, 2.2) is a 20-pixel point in the picking pass.
    const TpickingEntry* vertex = s.PickAt(int(2.2f * CellPixels), int((4 - 2.2f) * CellPixels));
    ASSERT_NE(vertex, nullptr);
    EXPECT_EQ(*vertex, (TpickingEntry{-1, -1, 0, 0, 0, -1, -1}));

    s.flags.NoOverlayPicking = true;
    s.Draw(true);
    EXPECT_EQ(s.PickCell(1, 1), nullptr);
    EXPECT_EQ(s.renderer.PickingEntries().Count(), 0u);
}

// Where the map view shows a static object's sprite, looked at from above with north up: the marker's
// corners and texture coordinates, drawn with y mirrored, put the sprite's top row towards the south and
// its left column to the west, so a turn of 0 shows the sprite's mirror image (top and bottom swapped),
// and a quarter turn its mirror along the diagonal.
TEST(MapDraw, StaticObjectSpritesLieAsTheMarkerCornersPutThem)
{
    enum Colour { Red, Green, Blue, Yellow };
    const std::array<std::array<int, 3>, 4> rgb{{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}};
    struct Case {
        float rotation;
        Colour upperLeft, upperRight, lowerLeft, lowerRight;  // on the screen
    };
    const Case cases[] = {
        {0, Blue, Yellow, Red, Green},
        {90, Red, Blue, Green, Yellow},
        {180, Green, Red, Yellow, Blue},
    };
    for (const Case& c : cases) {
        MapScene s(3, 3, 0);
        ASSERT_TRUE(s.ctx.Ok()) << s.ctx.Error();
        const std::vector<uint8_t> pixels = QuadrantPixels(8);
        Tdeltainfo sprite;
        sprite.Slots[0] = {true, {0, 0, 8, 8}, pixels};
        const GLuint texture = CreateSpriteTexture(sprite);
        ASSERT_NE(texture, 0u);
        s.context.type = TObjectTypeRef{-1, texture};  // no sprite entry: a marker of one cell
        s.map.CreateStaticMapObject(u"quadrants", {1.5f, 1.5f, 0}, c.rotation, u"", 0);
        s.Draw(false);
        // The centre of cell (1, 1) and a quarter of the marker's side towards each corner; rows grow down.
        const int cx = int(1.5f * CellPixels), cy = int((4 - 1.5f) * CellPixels), q = CellPixels / 4;
        const std::pair<int, Colour> at[] = {{0, c.upperLeft}, {1, c.upperRight}, {2, c.lowerLeft}, {3, c.lowerRight}};
        for (const auto& [corner, colour] : at) {
            const int px = cx + (corner % 2 == 0 ? -q : q), py = cy + (corner < 2 ? q : -q);
            const std::string what = "turn " + std::to_string(int(c.rotation)) + ", screen corner " + std::to_string(corner);
            ExpectColour(s.ctx.Pixel(px, py), rgb[size_t(colour)][0], rgb[size_t(colour)][1], rgb[size_t(colour)][2],
                         what.c_str());
        }
        gl.glDeleteTextures(1, &texture);
    }
}

TEST(MapDraw, AMapThatIsNotLoadedDrawsNothing)
{
    MapScene s(1, 0, 0);
    ASSERT_TRUE(s.ctx.Ok()) << s.ctx.Error();
    SetCubeCell(s.map, 0, 0, 0, 1);
    s.map.Loaded = false;
    s.Draw(true);
    EXPECT_EQ(s.renderer.PickingEntries().Count(), 0u);
    EXPECT_EQ(s.PickCell(0, 0), nullptr);
}

TEST(MapDraw, FloatingLidDarkensTheGroundAlongTheShadowOffset)
{
    struct Case {
        Vector offset;
        int shadedCell2;
        const char* why;
    } cases[] = {
        {{-2, 0, 4}, 128, "the volume reaches the ground one cell east"},
        {{0, 0, 0}, 255, "a zero extrusion casts nothing"},
    };
    for (const Case& c : cases) {
        MapScene s(2, 0, 2);
        ASSERT_TRUE(s.ctx.Ok()) << s.ctx.Error();
        s.SetPack({SolidImage(0, 0, 0, 255, false), SolidImage(255, 255, 255, 255, false)});
        for (int32_t x = 0; x < 3; ++x) SetCubeCell(s.map, x, 0, 0, 1);
        SetCubeCell(s.map, 1, 0, 2, 1);  // floating two levels up
        s.map.MapData.ShadowOffsetX = c.offset.x;
        s.map.MapData.ShadowOffsetY = c.offset.y;
        s.map.MapData.ShadowDepthZ = c.offset.z;
        s.map.MapData.ShadowIntensity = 0.5f;
        s.view.CameraX = 1;
        s.view.CameraY = 0;
        s.shadows = true;
        s.Draw(false);
        EXPECT_NEAR(s.CellPixel(2, 0)[0], c.shadedCell2, 1) << c.why;
        EXPECT_EQ(s.CellPixel(0, 0)[0], 255) << c.why;
        EXPECT_EQ(s.CellPixel(1, 0)[0], 255) << c.why << ": the lid itself is lit";
        EXPECT_GT(s.renderer.ShadowBuffer().ByteSize(), 0u);
    }
}

}  // namespace
