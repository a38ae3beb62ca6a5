#include "Map_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Game_DeltaStorage.h"
#include "Map_render_overlays.h"
#include "render_fixtures.h"

namespace {

void ExpectNear(const Vector& a, const Vector& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-6) << what;
    EXPECT_NEAR(a.y, b.y, 1e-6) << what;
    EXPECT_NEAR(a.z, b.z, 1e-6) << what;
}

// ---- texture corners

TEST(MapRender, TextureCornersForMirrorAndQuarterTurns)
{
    // The point (0.1, 0.3) tells every flip and turn apart.
    struct Case {
        bool mirror;
        int turns;
        float s, t;
    } cases[] = {
        {false, 0, 0.1f, 0.3f}, {false, 1, 0.7f, 0.1f}, {false, 2, 0.9f, 0.7f}, {false, 3, 0.3f, 0.9f},
        {true, 0, 0.9f, 0.3f},  // even turns flip s
        {true, 1, 0.3f, 0.1f},  // odd turns flip t before turning (flipping s would give (0.7, 0.9))
        {true, 2, 0.1f, 0.7f},  {true, 3, 0.7f, 0.9f},
    };
    for (const Case& c : cases) {
        const Vector2 st = TransformTexCoord(0.1f, 0.3f, PackFaceWord(7, c.mirror, c.turns));
        EXPECT_NEAR(st.x, c.s, 1e-6) << c.mirror << " " << c.turns;
        EXPECT_NEAR(st.y, c.t, 1e-6) << c.mirror << " " << c.turns;
    }
}

TEST(MapRender, BuiltFaceIsMovedToItsCellWithTurnedCorners)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 3, 3, 2, 2.0f);
    SetCubeCell(map, 2, 1, 1, PackFaceWord(9, false, 1));
    TMapLayerCache cache;
    BuildLidFace(map, RenderCell(map, 2, 1, 1), 2, 1, 1, 0, {}, cache);
    ASSERT_EQ(cache.Faces.size(), 1u);
    const TBuiltFace& f = cache.Faces[0];
    EXPECT_EQ(f.Tile, 9);
    EXPECT_EQ(f.Face, FaceLid);
    EXPECT_EQ(f.CellPosition, (Vector{2, -1, 1}));
    // Template corner (1, -1, 1) of the cell at (2, -1, 1 * H).
    ExpectNear(f.Vertices[2], {3, -2, 3}, "corner");
    ExpectNear(f.TexCoords[1], {1, 1, 0}, "(1, 0) turned once");
    ExpectNear(f.Normal, {0, 0, 1}, "normal");
    EXPECT_TRUE(f.Cull);
    EXPECT_EQ(cache.Colour, (TRGB{255, 255, 255}));
}

TEST(MapRender, QuadWithAtMostTwoDistinctCornersHasNoNormal)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 0, 0, 0);
    T3DFace& lid = map.GeometryTemplates[2].Faces[FaceLid];
    AddTemplateQuad(lid, {{0, 0, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 0, 0, 1}});  // two points
    AddTemplateQuad(lid, {{0, 0, 0, 0, 1}, {0, 0, 1, 0, 1}, {0, 0, 1, -1, 1}, {0, 0, 1, -1, 1}});  // three
    Tblock& cell = RenderCell(map, 0, 0, 0);
    cell.Shape = 2;
    cell.Faces[FaceLid] = 3;
    TMapLayerCache cache;
    BuildLidFace(map, cell, 0, 0, 0, 0, {}, cache);
    ASSERT_EQ(cache.Faces.size(), 2u);
    EXPECT_EQ(cache.Faces[0].Normal, (Vector{0, 0, 0}));
    ExpectNear(cache.Faces[1].Normal, {0, 0, 1}, "three distinct corners");
}

TEST(MapRender, WallsAreCulledOnlyBehindALidAndWithoutAlpha)
{
    // Identity remap onto images 0..2 (tile 1 alpha, tile 2 opaque), except tile 5 drawn with image 1.
    const uint8_t alpha[] = {0, 1, 0};
    struct Case {
        uint16_t lid, wall;
        bool cull;
        const char* why;
    } cases[] = {
        {0, 2, false, "no lid: both sides"},
        {2, 1, false, "alpha image: both sides"},
        {2, 5, false, "alpha after remapping"},
        {2, 2, true, "opaque image"},
        {2, 40, true, "no image in the pack keeps the culling"},
    };
    for (const Case& c : cases) {
        TPlexburyCubeMap map;
        MakeRenderMap(map, 0, 0, 0);
        map.TileRemap[5] = 1;
        SetCubeCell(map, 0, 0, 0, c.lid, c.wall);
        TMapLayerCache cache;
        BuildSideFaces(map, RenderCell(map, 0, 0, 0), 0, 0, 0, alpha, cache);
        ASSERT_EQ(cache.Faces.size(), 4u) << c.why;
        for (const TBuiltFace& f : cache.Faces) EXPECT_EQ(f.Cull, c.cull) << c.why;
    }
}

TEST(MapRender, OnlyWallsWithATileAreBuiltInWestEastNorthSouthOrder)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 0, 0, 0);
    Tblock& cell = RenderCell(map, 0, 0, 0);
    cell.Shape = 1;
    cell.Faces[FaceSouth] = 4;
    cell.Faces[FaceWest] = 6;
    TMapLayerCache cache;
    BuildSideFaces(map, cell, 0, 0, 0, {}, cache);
    ASSERT_EQ(cache.Faces.size(), 2u);
    EXPECT_EQ(cache.Faces[0].Face, FaceWest);
    EXPECT_EQ(cache.Faces[1].Face, FaceSouth);

    // A shape whose template was never loaded builds nothing.
    TPlexburyCubeMap empty;
    TMapLayerCache none;
    BuildSideFaces(empty, cell, 0, 0, 0, {}, none);
    EXPECT_TRUE(none.Faces.empty());
}

TEST(MapRender, MaterialViewTintsLids)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 0, 0, 0);
    Tblock& cell = RenderCell(map, 0, 0, 0);
    struct Case {
        int solidity;
        bool pedestrian;
        TRGB colour;
    } cases[] = {{0, true, {255, 0, 0}}, {0, false, {255, 0, 0}}, {1, true, {200, 200, 200}}, {2, false, {0, 200, 0}}};
    for (const Case& c : cases) {
        cell.Shape = PackFaceWord(1, c.pedestrian, c.solidity);
        cell.Faces[FaceLid] = 3;
        TMapLayerCache cache;
        BuildLidFace(map, cell, 0, 0, 0, 1, {}, cache);
        EXPECT_EQ(cache.Colour, c.colour) << c.solidity << c.pedestrian;
        BuildLidFace(map, cell, 0, 0, 0, 2, {}, cache);
        EXPECT_EQ(cache.Colour, (TRGB{255, 255, 255}));
    }
}

TEST(MapRender, LayerCacheDrawsFacesGroupedByTileInBuildingOrder)
{
    TMapLayerCache cache;
    for (int32_t tile : {5, 3, 5, 1, 3}) cache.Faces.push_back(TBuiltFace{.Tile = tile});
    SortLayerCache(cache);
    EXPECT_TRUE(cache.Sorted);
    EXPECT_EQ(cache.DrawOrder, (std::vector<int32_t>{3, 1, 4, 0, 2}));
    cache.Clear();
    EXPECT_FALSE(cache.Sorted);
    EXPECT_TRUE(cache.Faces.empty());
}

// ---- top lid

TEST(MapRender, TopLidLevelIsTheHighestOpaqueLid)
{
    const uint8_t alpha[] = {0, 1};  // image 0 opaque, image 1 alpha
    struct Case {
        std::array<uint16_t, 4> lids;  // levels 0..3; 1 opaque, 2 alpha, 50 beyond the pack
        int32_t top;
    } cases[] = {
        {{1, 1, 2, 0}, 1},  // a transparent lid above is not the top
        {{2, 0, 2, 0}, 3},  // no opaque lid: MapMaxZ
        {{0, 0, 0, 0}, 3},
        {{1, 0, 0, 1}, 3},
        {{0, 50, 0, 0}, 1},  // an image beyond the pack counts as opaque
    };
    for (const Case& c : cases) {
        TPlexburyCubeMap map;
        MakeRenderMap(map, 1, 1, 3);
        map.TileRemap[1] = 0;
        map.TileRemap[2] = 1;
        for (int32_t z = 0; z < 4; ++z) RenderCell(map, 1, 0, z).Faces[FaceLid] = c.lids[size_t(z)];
        EXPECT_EQ(TopLidLevel(map, 1, 0, alpha), c.top) << c.lids[0] << c.lids[1] << c.lids[2] << c.lids[3];
    }
}

// ---- animation

TEST(MapRender, AnimationFrameFollowsTheClock)
{
    TPlexburyCubeMap map;
    map.TileAnimations.push_back({1000, 0, {10, 11, 12, 13}});
    struct Case {
        uint32_t now;
        uint16_t frame;
    } cases[] = {{0, 0}, {249, 0}, {250, 1}, {999, 3}, {1250, 1}, {0xFFFFFFFF, 1}};  // 2^32 - 1 mod 1000 = 295
    for (const Case& c : cases) {
        AnimateTiles(map, c.now);
        EXPECT_EQ(map.TileAnimations[0].CurrentFrame, c.frame) << c.now;
        EXPECT_EQ(map.TileRemap[10], 10 + c.frame) << c.now;
    }
}

TEST(MapRender, AnimationsWithoutFramesOrBeyondTheRemapTableAreSkipped)
{
    TPlexburyCubeMap map;
    for (size_t i = 0; i < map.TileRemap.size(); ++i) map.TileRemap[i] = int32_t(i);
    map.TileAnimations = {
        {1000, 0, {}},              // no frames
        {1000, 0, {8193, 1, 2}},    // first frame beyond the table
        {1000, 0, {65535, 1}},
        {0, 0, {20, 21}},           // no cycle: stays
        {100, 0, {30, 31}},         // still animated after the bad ones
    };
    const std::vector<int32_t> before = map.TileRemap;
    AnimateTiles(map, 60);
    std::vector<int32_t> expected = before;
    expected[30] = 31;
    EXPECT_EQ(map.TileRemap, expected);
    EXPECT_EQ(map.TileAnimations[1].CurrentFrame, 0);
}

// ---- picking

TEST(MapRender, PickingColourRoundTripsAndZeroStandsForNothing)
{
    for (uint32_t index : {1u, 255u, 256u, 65535u, 65536u, 0xFFFFFFu}) {
        const TRGB c = PickingColour(index);
        EXPECT_EQ(PickingIndexFromColour(c[0], c[1], c[2]), index);
    }
    EXPECT_EQ(PickingColour(0x010203), (TRGB{3, 2, 1}));

    TPickingTable table;
    EXPECT_EQ(table.Find(0), nullptr);
    const TpickingEntry face{-1, -1, -1, 4, 5, 1, FaceNorth};
    EXPECT_EQ(table.Add(face), 1u);  // the first thing drawn can be picked
    EXPECT_EQ(table.Add({7, -1, -1, -1, -1, -1, -1}), 2u);
    EXPECT_EQ(table.Count(), 2u);
    ASSERT_NE(table.Find(1), nullptr);
    EXPECT_EQ(*table.Find(1), face);
    EXPECT_TRUE(table.Find(1)->IsCellFace());
    EXPECT_FALSE(table.Find(2)->IsCellFace());
    EXPECT_EQ(table.Find(0), nullptr);
    EXPECT_EQ(table.Find(3), nullptr);
    table.Clear();
    EXPECT_EQ(table.Find(1), nullptr);
    EXPECT_EQ(table.Add(face), 1u);
}

TEST(MapRender, PickingTableStopsAtTheLastThreeByteIndex)
{
    TPickingTable table(3);
    for (uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(table.Add({}), i);
    EXPECT_EQ(table.Add({}), 0u);  // draws as nothing rather than as another entry's colour
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_NE(table.Find(3), nullptr);
    EXPECT_EQ(table.Find(4), nullptr);
    // No table hands out more than three colour bytes can hold.
    EXPECT_EQ(TPickingTable(0xFFFFFFFF).Limit(), 0xFFFFFFu);
    EXPECT_EQ(TPickingTable().Limit(), 0xFFFFFFu);
}

// Identity modelview, a 90-degree perspective: (x, y, -1) lands at window ((x + 1) * 50, (y + 1) * 50) of a
// 100 x 100 viewport. The pixel is (50, 50).
TEST(MapRender, ViewWindowLeavesOutOnlyQuadsInFrontOfTheEyeWhoseBoxMissesThePixelOrTheView)
{
    const TViewWindow w({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.0002f, -1, 0, 0, -0.20002f, 0}, 100, 100);
    const auto quad = [](float x0, float y0, float x1, float y1, float z = -1) {
        return std::array<Vector, 4>{{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}};
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        std::array<Vector, 4> corners;
        bool mayCover, mayShow;
    } cases[] = {
        {"around the pixel", quad(-0.1f, -0.1f, 0.1f, 0.1f), true, true},
        {"a pixel to the right, within the slack", quad(0.025f, -0.1f, 0.2f, 0.1f), true, true},
        {"well to the right", quad(0.2f, -0.1f, 0.4f, 0.1f), false, true},
        {"well below", quad(-0.1f, -0.5f, 0.1f, -0.3f), false, true},
        {"beyond the right edge", quad(1.1f, -0.1f, 1.5f, 0.1f), false, false},
        {"within a pixel of the top edge", quad(-0.1f, 1.01f, 0.1f, 1.5f), false, true},
        {"over the whole view", quad(-3, -3, 3, 3), true, true},
        {"a corner behind the eye", {{{0.5f, 0.5f, -1}, {0.6f, 0.5f, -1}, {0.6f, 0.6f, 1}, {0.5f, 0.6f, -1}}}, true, true},
        // A floor running from above the view in front of the eye to behind it: it crosses the line of
        // sight at z = -0.69, but its far corners land at (33, 62) and (67, 62) and its near ones, projected
        // through the eye, at (0, 75) and (100, 75), a box that misses the pixel.
        {"a floor from in front of the eye to behind it", {{{-1, 0.7f, -3}, {1, 0.7f, -3}, {1, -0.5f, 1}, {-1, -0.5f, 1}}}, true, true},
        {"a corner not a number", {{{0.5f, 0.5f, -1}, {nan, 0.5f, -1}, {0.6f, 0.6f, -1}, {0.5f, 0.6f, -1}}}, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(w.MayCover(c.corners, 50, 50), c.mayCover) << c.what;
        EXPECT_EQ(w.MayShow(c.corners), c.mayShow) << c.what;
    }
}

// The same perspective with the eye 2^20 above the origin: the GL's w of a corner may be off by about 2
// there. A quad 1.75 below the eye lands at columns 70 to 80, but its w lies within that error of 0, so
// the GL may put it behind the eye, where it shows anywhere; 8 below the eye it lands there too, in front.
TEST(MapRender, ViewWindowTakesACornerWhoseWMayBeZeroAsBehindTheEye)
{
    constexpr float eye = 1 << 20;
    const TViewWindow w({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -eye, 1},
                        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.0002f, -1, 0, 0, -0.20002f, 0}, 100, 100);
    const auto quad = [&](float below) {
        const float x0 = 0.4f * below, x1 = 0.6f * below, y0 = -0.1f * below, y1 = 0.1f * below, z = eye - below;
        return std::array<Vector, 4>{{{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}};
    };
    const struct {
        float below;
        bool mayCoverTheLeft;
    } cases[] = {{1.75f, true}, {8, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(w.MayCover(quad(c.below), 20, 50), c.mayCoverTheLeft) << c.below;
        EXPECT_TRUE(w.MayCover(quad(c.below), 75, 50)) << c.below;
    }
}

TEST(MapRender, ObjectTypeNamesCompareOnAtMost32Characters)
{
    TNameField full{};
    for (size_t i = 0; i < full.size(); ++i) full[i] = 'a';  // no terminating zero at all
    EXPECT_TRUE(ObjectTypeNameMatches(full, std::string(32, 'a')));
    EXPECT_TRUE(ObjectTypeNameMatches(full, std::string(40, 'a')));
    EXPECT_FALSE(ObjectTypeNameMatches(full, std::string(31, 'a')));
    const TNameField tree = NameFieldFromString(u"tree");
    EXPECT_TRUE(ObjectTypeNameMatches(tree, "tree"));
    EXPECT_FALSE(ObjectTypeNameMatches(tree, "trees"));
    EXPECT_FALSE(ObjectTypeNameMatches(tree, "Tree"));
    EXPECT_TRUE(ObjectTypeNameMatches(TNameField{}, ""));
}

// ---- rectangles

TEST(MapRender, ViewRectangleAroundTheCameraClampedToTheMap)
{
    TPlexburyCubeMap map;  // 256 x 256
    EXPECT_EQ(MapViewRectangle(64.7f, -64.7f, 10), (TCellRect{54, 54, 74, 74}));
    EXPECT_EQ(ClampRectToMap(MapViewRectangle(3, -250, 10), map), (TCellRect{0, 240, 13, 255}));
    EXPECT_TRUE(ClampRectToMap(MapViewRectangle(400, -64, 10), map).IsEmpty());  // beyond the far side
    // Nothing overflows, whatever the camera or radius.
    const int32_t big = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(MapViewRectangle(3e9f, -3e9f, big),
              (TCellRect{0, 1, big, big}));
    EXPECT_EQ(ClampRectToMap(MapViewRectangle(std::nanf(""), 0, 1), map), (TCellRect{0, 0, 1, 1}));
}

// ---- overlay geometry

TEST(MapOverlays, SelectionBoxFacesAndHeights)
{
    TPlexburyCubeMap map;
    map.MapData.CubeZHeight = 2;
    const auto quads = SelectionBoxQuads(map, 3, -5, 1);  // cell (3, row 4, level 1)
    // Heights b = z * H + 1 - H = 1 to t = z * H + 1 = 3 as the box has always been drawn; x 3..4,
    // y' = -5 .. y' + 1 = -4. Every corner in drawing order.
    const struct {
        int32_t face;
        std::array<Vector, 4> corners;
    } expected[] = {
        {FaceNorth, {{{4, -4, 1}, {3, -4, 1}, {3, -4, 3}, {4, -4, 3}}}},
        {FaceSouth, {{{4, -5, 3}, {3, -5, 3}, {3, -5, 1}, {4, -5, 1}}}},
        {FaceLid, {{{4, -4, 3}, {3, -4, 3}, {3, -5, 3}, {4, -5, 3}}}},
        {FaceWest, {{{3, -4, 3}, {3, -4, 1}, {3, -5, 1}, {3, -5, 3}}}},
        {FaceEast, {{{4, -4, 1}, {4, -4, 3}, {4, -5, 3}, {4, -5, 1}}}},
    };
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(quads[i].Face, expected[i].face) << i;
        EXPECT_EQ(quads[i].Corners, expected[i].corners) << "face " << expected[i].face;
    }
}

TEST(MapOverlays, MarkerCornersTurnAboutTheirCentre)
{
    const auto c = MarkerCorners({10, 20, 0.5f}, {2, 1, 7}, 90);
    ExpectNear(c[0], {10.5f, 19, 0.5f}, "(-1, -0.5) turned");
    ExpectNear(c[1], {10.5f, 21, 0.5f}, "(1, -0.5) turned");
    ExpectNear(c[2], {9.5f, 21, 0.5f}, "(1, 0.5) turned");
    ExpectNear(c[3], {9.5f, 19, 0.5f}, "(-1, 0.5) turned");
}

TEST(MapOverlays, RoadLinkTargetsIgnoreLinksOutsideTheNetwork)
{
    std::vector<TRoadVertex> nodes(3);
    for (TRoadVertex& n : nodes)
        for (int32_t& l : n.Links) l = -1;
    nodes[0].Links[0] = 2;
    nodes[0].Links[1] = 3;            // beyond the last node
    nodes[1].Links[4] = -7;
    nodes[2].Links[2] = 2;            // itself
    EXPECT_EQ(RoadLinkTargets(nodes), (std::vector<uint8_t>{0, 0, 1}));
    EXPECT_TRUE(RoadNodeInRect({5, 6, 0}, {5, 6, 5, 6}));
    EXPECT_FALSE(RoadNodeInRect({5.01f, 6, 0}, {5, 6, 5, 6}));
}

TEST(MapOverlays, ObjectsWithoutAUsableTypeGetAUnitMarker)
{
    TDeltaStorage deltas;
    EXPECT_EQ(StaticObjectMarkerSize(std::nullopt, deltas), (Vector{1, 1, 1}));
    EXPECT_EQ(StaticObjectMarkerSize(TObjectTypeRef{0, 5}, deltas), (Vector{1, 1, 1}));   // not loaded
    EXPECT_EQ(StaticObjectMarkerSize(TObjectTypeRef{-3, 5}, deltas), (Vector{1, 1, 1}));
}

TMapZoneArea Square(float x, float y, float side)
{
    TMapZoneArea a;
    a.Vertices = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    return a;
}

TEST(MapOverlays, ZonesAreDrawnLargestFirstAndEqualAreasKeepTheirOrder)
{
    std::vector<TMapZone> zones(3);
    zones[0].Setup.Shown = 1;
    zones[0].Areas = {Square(0, 0, 2), Square(0, 0, 3)};
    zones[1].Areas = {Square(0, 0, 10)};  // not shown
    zones[2].Setup.Shown = 1;
    zones[2].Areas = {Square(5, 5, 3), Square(1, 1, 1), Square(9, 9, 3)};
    using P = std::pair<int32_t, int32_t>;
    EXPECT_EQ(ZoneDrawOrder(zones), (std::vector<P>{{0, 1}, {2, 0}, {2, 2}, {0, 0}, {2, 1}}));
    EXPECT_TRUE(ZoneDrawOrder({}).empty());
}

// A zone lies on the top of the ground: the top of the highest solid cell, which TopSolidLevel already
// names as the level above it.
TEST(MapOverlays, ZoneGroundHeightFollowsTheSolidCells)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 3, 3, 3, 0.5f);
    RenderCell(map, 1, 2, 0).Shape = PackFaceWord(1, false, 1);
    RenderCell(map, 1, 2, 1).Shape = PackFaceWord(1, false, 1);
    RenderCell(map, 3, 3, 3).Shape = PackFaceWord(1, false, 1);
    EXPECT_FLOAT_EQ(ZoneGroundHeight(map, {1.9f, 2.1f}), 1.0f);  // the top of level 1: TopSolidLevel 2 * 0.5
    EXPECT_FLOAT_EQ(ZoneGroundHeight(map, {0.5f, 0.5f}), 0.0f);  // no solid cell: the map's floor
    EXPECT_FLOAT_EQ(ZoneGroundHeight(map, {1e30f, 1e30f}), 2.0f);  // nearest cell (3, 3), the map's top level
    EXPECT_FLOAT_EQ(ZoneGroundHeight(map, {std::nanf(""), -5}), 0.0f);

    TPlexburyCubeMap tall;
    MakeRenderMap(tall, 0, 0, 1, 4.0f);
    RenderCell(tall, 0, 0, 1).Shape = PackFaceWord(1, false, 1);
    EXPECT_FLOAT_EQ(ZoneGroundHeight(tall, {0, 0}), 8.0f);  // on the top level's top, not lowered into it

    // An area with levels reaches from where MinZ begins to where MaxZ begins: one that "Add Zone" made
    // over the cell (1, 2) lies on its top.
    TMapZoneArea area;
    area.MinZ = area.MaxZ = uint16_t(map.TopSolidLevel(1, 2));
    EXPECT_EQ(ZoneAreaHeights(map, area), (std::pair{1.0f, 1.0f}));
    area.MinZ = 0;
    area.MaxZ = 3;
    EXPECT_EQ(ZoneAreaHeights(map, area), (std::pair{0.0f, 1.5f}));
}

TEST(MapOverlays, ZoneAreaColours)
{
    TMapSelections sel;
    sel.Zone = 2;
    sel.ZoneArea = 1;
    EXPECT_EQ(ZoneAreaColour(2, 1, sel), (std::array<uint8_t, 4>{255, 255, 0, 20}));
    EXPECT_EQ(ZoneAreaColour(2, 0, sel), (std::array<uint8_t, 4>{240, 207, 137, 10}));
    EXPECT_EQ(ZoneAreaColour(1, 1, sel), (std::array<uint8_t, 4>{137, 207, 240, 20}));
}

}  // namespace
