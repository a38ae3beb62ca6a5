#include "Map_shadow.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render_fixtures.h"

namespace {

// The buffer's bytes equal those of the listed corners, x y z each as little-endian floats.
void ExpectCorners(const TShadowVolumeBuffer& buffer, size_t firstVertex, const std::vector<Vector>& corners)
{
    ASSERT_GE(buffer.VertexCount(), firstVertex + corners.size());
    std::vector<float> expected;
    for (const Vector& v : corners) expected.insert(expected.end(), {v.x, v.y, v.z});
    EXPECT_EQ(std::memcmp(buffer.Vertices.data() + firstVertex * 3, expected.data(), expected.size() * sizeof(float)), 0);
    for (size_t i = 0; i < corners.size(); ++i) {
        const float* v = buffer.Vertices.data() + (firstVertex + i) * 3;
        EXPECT_EQ((Vector{v[0], v[1], v[2]}), corners[i]) << "vertex " << firstVertex + i;
    }
}

// Corners c0..c7 of a prism in the order of its five quads, written out here rather than taken from the
// code's table: the face, then its walls along the extrusion.
std::vector<Vector> PrismCorners(const std::array<Vector, 8>& c)
{
    return {c[0], c[1], c[2], c[3], c[0], c[4], c[5], c[1], c[1], c[5], c[6], c[2],
            c[2], c[6], c[7], c[3], c[3], c[7], c[4], c[0]};
}

TEST(MapShadow, PrismOfALidIsItsQuadAndFourWallsAlongTheOffset)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 0, 0, 0);
    map.MapData.ShadowOffsetX = 1;
    map.MapData.ShadowOffsetY = 2;
    map.MapData.ShadowDepthZ = 3;
    SetCubeCell(map, 0, 0, 0, 7);
    TShadowVolumeBuffer buffer;
    BuildShadowVolumes(map, buffer, {0, 0, 0, 0});
    ASSERT_EQ(buffer.ByteSize(), ShadowPrismBytes);
    EXPECT_EQ(ShadowPrismBytes, 240u);
    ExpectCorners(buffer, 0,
                  PrismCorners({{{0, 0, 1}, {1, 0, 1}, {1, -1, 1}, {0, -1, 1},  // the lid
                                 {-1, -2, -2}, {0, -2, -2}, {0, -3, -2}, {-1, -3, -2}}}));
}

TEST(MapShadow, FaceTurnedAwayFromTheLightIsExtrudedReversed)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 0, 0, 0);
    map.MapData.ShadowOffsetX = 1;
    map.MapData.ShadowOffsetY = 2;
    map.MapData.ShadowDepthZ = 3;
    TShadowVolumeBuffer buffer;
    Tblock cell;
    cell.Shape = 1;
    ExtrudeFaceShadow(map, buffer, cell, {0, 0, 0}, FaceWest);  // OffsetX >= 0: west is turned away
    // The west face's corners q0..q3 are (0, 0, 1), (0, -1, 1), (0, -1, 0), (0, 0, 0).
    ExpectCorners(buffer, 0,
                  PrismCorners({{{0, 0, 0}, {0, -1, 0}, {0, -1, 1}, {0, 0, 1},
                                 {-1, -2, -3}, {-1, -3, -3}, {-1, -3, -2}, {-1, -2, -2}}}));
}

TEST(MapShadow, TurnedAwayRuleForEveryFaceAndOffsetSign)
{
    struct Case {
        float offX, offY;
        std::array<bool, 5> turned;  // lid, west, east, north, south
    } cases[] = {
        {1, 1, {false, true, false, false, true}},
        {0, 0, {false, true, false, false, true}},  // zero counts as not negative
        {1, -1, {false, true, false, true, false}},
        {-1, 1, {false, false, true, false, true}},
        {-1, -1, {false, false, true, true, false}},
    };
    for (const Case& c : cases) {
        TMapData data;
        data.ShadowOffsetX = c.offX;
        data.ShadowOffsetY = c.offY;
        for (int32_t f = 0; f < 5; ++f)
            EXPECT_EQ(ShadowFaceTurnedAway(f, data), c.turned[size_t(f)]) << c.offX << "," << c.offY << " face " << f;
    }
}

TEST(MapShadow, RectangleIsTheViewWithExtraBlocksClampedToTheMap)
{
    TPlexburyCubeMap map;  // 256 x 256
    struct Case {
        float camX, camY;
        int32_t radius;
        std::array<int16_t, 4> extra;  // right, left, top, bottom
        TCellRect rect;
    } cases[] = {
        {64, -64, 10, {5, -5, -5, 5}, {49, 49, 79, 79}},
        {2, -3, 10, {0, 0, 0, 0}, {0, 0, 12, 13}},
        {2, -3, 10, {0, 10, 12, 0}, {2, 5, 12, 13}},            // positive left and top narrow the view
        {250, -250, 10, {32767, -32768, -32768, 32767}, {0, 0, 255, 255}},  // never beyond the map
    };
    for (const Case& c : cases) {
        std::copy(c.extra.begin(), c.extra.end(), map.MapData.ExtraViewBlocks);
        EXPECT_EQ(ShadowRectangle(map, c.camX, c.camY, c.radius), c.rect) << c.camX << "," << c.camY;
    }
}

TEST(MapShadow, EveryTexturedFaceCastsOnePrismPerQuad)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 2, 0, 1);
    map.MapData.ShadowOffsetX = 1;
    SetCubeCell(map, 0, 0, 0, 3, 4);  // lid and four walls: 5 prisms
    SetCubeCell(map, 1, 0, 1, 3);     // lid only: 1 prism
    Tblock& untextured = RenderCell(map, 2, 0, 0);
    untextured.Shape = 1;  // shape but every tile 0: nothing
    TShadowVolumeBuffer buffer;
    BuildShadowVolumes(map, buffer, {0, 0, 2, 0});
    EXPECT_EQ(buffer.ByteSize(), 6 * ShadowPrismBytes);

    // Columns left to right, in each the levels from the top down, walls before the lid.
    const float* first = buffer.Vertices.data();
    EXPECT_EQ((Vector{first[0], first[1], first[2]}), (Vector{0, 0, 0}));  // west, reversed: starts at q3
    const float* lid0 = buffer.Vertices.data() + 4 * 60;                     // fifth prism
    EXPECT_EQ((Vector{lid0[0], lid0[1], lid0[2]}), (Vector{0, 0, 1}));
    const float* lid1 = buffer.Vertices.data() + 5 * 60;
    EXPECT_EQ((Vector{lid1[0], lid1[1], lid1[2]}), (Vector{1, 0, 2}));

    // A template face of two quads gives two separate prisms.
    AddTemplateQuad(map.GeometryTemplates[1].Faces[FaceLid], {{0, 0, 0, 0, 2}, {0, 0, 1, 0, 2}, {0, 0, 1, -1, 2}, {0, 0, 0, -1, 2}});
    buffer.Clear();
    BuildShadowVolumes(map, buffer, {1, 0, 1, 0});
    EXPECT_EQ(buffer.ByteSize(), 2 * ShadowPrismBytes);
}

TEST(MapShadow, LevelsAreWalkedFromTheTopDown)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 0, 0, 2, 2.0f);
    SetCubeCell(map, 0, 0, 0, 3);
    SetCubeCell(map, 0, 0, 2, 3);
    TShadowVolumeBuffer buffer;
    BuildShadowVolumes(map, buffer, {-5, -5, 5, 5});  // clamped to the map
    ASSERT_EQ(buffer.ByteSize(), 2 * ShadowPrismBytes);
    EXPECT_EQ(buffer.Vertices[2], 5.0f);  // level 2: 2 * H + 1
    EXPECT_EQ(buffer.Vertices[60 + 2], 1.0f);
}

TEST(MapShadow, NoGridLeavesTheBufferUntouched)
{
    TPlexburyCubeMap map;
    TShadowVolumeBuffer buffer;
    buffer.Vertices = {1, 2, 3};
    BuildShadowVolumes(map, buffer, {0, 0, 10, 10});
    EXPECT_EQ(buffer.Vertices, (std::vector<float>{1, 2, 3}));
}

}  // namespace

// The window of the view table in Map_render_test: (x, y, -1) lands at ((x + 1) * 50, (y + 1) * 50) of 100 x 100.
TEST(MapShadow, PrismsOutsideTheWindowAreLeftOutTheOthersKeptInOrder)
{
    const TViewWindow w({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                        {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.0002f, -1, 0, 0, -0.20002f, 0}, 100, 100);
    TMapData data{};
    const auto prism = [&](TShadowVolumeBuffer& b, float x, float y, float dx) {
        data.ShadowOffsetX = dx;
        EmitShadowPrism(b, data, {x, y, -1}, {x + 0.1f, y, -1}, {x + 0.1f, y + 0.1f, -1}, {x, y + 0.1f, -1});
    };
    TShadowVolumeBuffer buffer, expected;
    prism(buffer, -0.5f, 0, 0);   // inside
    prism(buffer, 1.5f, 0, 0);    // beyond the right edge
    prism(buffer, -1.5f, 0, -3);  // both ends outside, left and right, the walls across the view
    prism(buffer, 0.5f, 0.5f, 0); // inside
    prism(expected, -0.5f, 0, 0);
    prism(expected, -1.5f, 0, -3);
    prism(expected, 0.5f, 0.5f, 0);
    LeaveOutPrismsOutside(buffer, w);
    EXPECT_EQ(buffer.Vertices, expected.Vertices);
}
