#include "Map_minimap.h"

#include <gtest/gtest.h>

#include <vector>

#include "../core/support/render_fixtures.h"
#include "Game_Map.h"

namespace {

// Tiles by material; tile 6 is see-through (alpha), tile 9 beyond the pack.
enum : uint16_t { Grass = 1, Road = 2, Water = 3, Pavement = 4, Mirage = 5, Glass = 6, Beyond = 9 };

TEST(Minimap, ColourRules)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 2, 1, 2);  // 3 x 2 columns, 3 levels
    map.TileInfo[Grass].Material = 2;
    map.TileInfo[Road].Material = 1;
    map.TileInfo[Water].Material = 5;
    map.TileInfo[Pavement].Material = 0;
    map.TileInfo[Mirage].Material = 9;
    map.TileInfo[Glass].Material = 4;
    map.TileInfo[Beyond].Material = 2;
    const std::vector<uint8_t> alpha = {0, 0, 0, 0, 0, 0, 1};

    SetCubeCell(map, 0, 0, 0, Grass);
    SetCubeCell(map, 0, 0, 2, Road);  // the top lid wins
    SetCubeCell(map, 1, 0, 1, Water);
    // Not solid, opaque lid: red. (Solidity 0 is "Not Solid".)
    RenderCell(map, 2, 0, 0).Faces[FaceLid] = Pavement;
    // A pedestrian lid: grey.
    SetCubeCell(map, 0, 1, 0, Pavement);
    RenderCell(map, 0, 1, 0).Shape |= 0x2000;
    // A see-through lid over a non-solid cell: the lid below shows.
    RenderCell(map, 1, 1, 2).Faces[FaceLid] = Glass;
    SetCubeCell(map, 1, 1, 0, Grass);
    // A lid tile beyond the pack counts as opaque: the scan stops at it, even not solid.
    RenderCell(map, 2, 1, 2).Faces[FaceLid] = Beyond;
    SetCubeCell(map, 2, 1, 0, Water);

    TImage32 image(7, 7);
    image.Fill(0xFF123456);  // a previous picture
    RasteriseMinimap(map, alpha, image);
    ASSERT_EQ(image.Width(), 3);
    ASSERT_EQ(image.Height(), 2);
    EXPECT_EQ(image.Pixel(0, 0), MinimapRoad);
    EXPECT_EQ(image.Pixel(1, 0), MinimapWater);
    EXPECT_EQ(image.Pixel(2, 0), MinimapNotSolid);
    EXPECT_EQ(image.Pixel(0, 1), MinimapPedestrian);
    EXPECT_EQ(image.Pixel(1, 1), MinimapGrass);
    EXPECT_EQ(image.Pixel(2, 1), MinimapNotSolid);

    // An emptied column is black, not the last picture's pixel; a material without a rule keeps the
    // colour picked last.
    ClearBlock(RenderCell(map, 1, 0, 1));
    SetCubeCell(map, 0, 0, 2, Water);
    SetCubeCell(map, 2, 0, 0, Mirage);
    RasteriseMinimap(map, alpha, image);
    EXPECT_EQ(image.Pixel(1, 0), MinimapEmpty);
    EXPECT_EQ(image.Pixel(0, 0), MinimapWater);
    EXPECT_EQ(image.Pixel(2, 0), MinimapWater);  // after (0, 0)'s water, in scan order
}

TEST(Minimap, NotLoadedGivesTheSizeOnly)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 3, 2, 0);
    map.Loaded = false;
    TImage32 image;
    RasteriseMinimap(map, {}, image);
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.Pixel(0, 0), 0u);
}

TEST(Minimap, FactorStaysWithinOneToFive)
{
    EXPECT_EQ(StepMinimapFactor(1, -1), 1);
    EXPECT_EQ(StepMinimapFactor(2, -1), 1);
    EXPECT_EQ(StepMinimapFactor(4, 1), 5);
    EXPECT_EQ(StepMinimapFactor(5, 1), 5);
}

}  // namespace
