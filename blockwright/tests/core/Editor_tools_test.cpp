/*
 * These tests cover the editing tools that write face and shape words into the map grid.
 * DrawToolWord computes the new face word for each draw sub-tool. pencildraw applies that word to
 * one cell face, refuses to repaint within a stroke, and records undo steps. Small setters mask
 * values into the bit fields of a cell. RunSelectionCommand fills the selected box using the
 * default tiles. slope and partial write shape indices across the selection. Most block tests
 * start from the Fixture, a filled 4 x 4 x 3 map, so any cell a command should not touch is easy
 * to check.
 */
#include "Editor_tools.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "Editor_view.h"
#include "Game_MapViewState.h"
#include "support/render_fixtures.h"

namespace {

TEST(DrawTool, WordOfEachVariant)
{
    struct Case {
        uint8_t sub;
        uint16_t face;
        uint16_t want;
    } cases[] = {
        {SubToolPaint, PackFaceWord(9, true, 3), PackFaceWord(5, false, 1)},  // the painting tile, turns, mirror
        {SubToolMirror, PackFaceWord(9, false, 2), PackFaceWord(9, true, 2)},
        {SubToolMirror, PackFaceWord(9, true, 2), PackFaceWord(9, false, 2)},
        {SubToolFlip, PackFaceWord(9, false, 1), PackFaceWord(9, true, 3)},
        {SubToolFlip, PackFaceWord(9, true, 3), PackFaceWord(9, false, 1)},  // twice restores
        {SubToolRotate, PackFaceWord(9, true, 0), PackFaceWord(9, true, 1)},
        {SubToolRotate, PackFaceWord(9, false, 3), PackFaceWord(9, false, 0)},
        {SubToolMove, PackFaceWord(8191, true, 2), PackFaceWord(8191, true, 2)},
    };
    // Worked cases: Mirror toggles only the mirror flag. Flip toggles the mirror and adds two
    // turns, so 1 becomes 3 and 3 wraps to 1. Rotate adds one turn modulo 4, so 3 becomes 0. Move
    // returns the face unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(DrawToolWord(c.face, c.sub, 5, 1, false, false), c.want) << int(c.sub) << " " << c.face;

    // Shift with rotate: random turns and mirror, the tile kept. Over many draws every turn 0..3 and
    // both mirror states come up, and nothing else does.
    std::mt19937 generator(7);
    // SetRandomGenerator returns the generator it replaces. It is put back after the loop so later
    // tests do not draw from this seeded one.
    std::mt19937* previous = SetRandomGenerator(&generator);
    std::array<int, 4> turns{};
    std::array<int, 2> mirrors{};
    for (int i = 0; i < 400; ++i) {
        const uint16_t w = DrawToolWord(PackFaceWord(9, false, 1), SubToolRotate, 5, 2, true, true);
        ASSERT_EQ(FaceTile(w), 9);
        ++turns[size_t(FaceRotation(w))];
        ++mirrors[FaceMirror(w) ? 1 : 0];
    }
    SetRandomGenerator(previous);
    // Over 400 draws each turn is expected about 100 times and each mirror state about 200 times.
    // The thresholds are loose, so the fixed seed passes without pinning exact counts.
    for (int t = 0; t < 4; ++t) EXPECT_GT(turns[size_t(t)], 40) << "turn " << t;
    EXPECT_GT(mirrors[0], 100);
    EXPECT_GT(mirrors[1], 100);
}

TEST(DrawTool, AStrokePaintsEachCellOnceAndRecordsIt)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 3, 3, 2);
    TEditorView editor;
    editor.EditSubTool = SubToolRotate;
    TUndoHistory h;
    // pencildraw returns whether it painted. A repeat on the same cell and face within a stroke is
    // refused unless forced.
    EXPECT_TRUE(pencildraw(editor, map, &h, false, 1, 1, 0, FaceLid));
    EXPECT_FALSE(pencildraw(editor, map, &h, false, 1, 1, 0, FaceLid));  // same cell, same stroke
    EXPECT_EQ(FaceRotation(RenderCell(map, 1, 1, 0).Faces[FaceLid]), 1);
    // The lid started at tile 0, turn 0. Rotate adds one turn, and the word written is kept in
    // LastPaintedWord.
    EXPECT_EQ(editor.LastPaintedWord, PackFaceWord(0, false, 1));
    EXPECT_TRUE(pencildraw(editor, map, &h, true, 1, 1, 0, FaceLid));  // forced
    // Both the first paint and the forced repaint pushed an undo step.
    EXPECT_EQ(h.UndoList.size(), 2u);
    // A null history paints without recording anything.
    EXPECT_TRUE(pencildraw(editor, map, nullptr, false, 2, 1, 0, FaceEast));  // recorded by the caller
    EXPECT_EQ(h.UndoList.size(), 2u);
    EXPECT_EQ(FaceRotation(RenderCell(map, 2, 1, 0).Faces[FaceEast]), 1);
    // x = 4 lies past the last column (0..3) of this map.
    EXPECT_FALSE(pencildraw(editor, map, &h, true, 4, 0, 0, FaceLid));  // outside the map
    map.Loaded = false;
    EXPECT_FALSE(pencildraw(editor, map, &h, true, 0, 0, 0, FaceLid));
}

TEST(BlockTools, PerCellProceduresMaskTheirValues)
{
    Tblock c;
    c.Shape = 0xFFFF;
    // Shape keeps its index in the low 13 bits: 8192 + 7 masks to 7, and the top three bits stay
    // set, giving 0xE007.
    SetCellShape(c, 8192 + 7);
    EXPECT_EQ(c.Shape, 0xE007);
    // The pedestrian flag is bit 13 and takes only the low bit of the value: 2 gives 0, which
    // clears 0x2000.
    SetCellPedestrians(c, 2);
    EXPECT_EQ(c.Shape, 0xC007);
    // Solidity takes two bits at the top, 5 & 3 = 1, so the word becomes 0x4000 | 0x0007.
    SetCellSolidity(c, 5);
    EXPECT_EQ(c.Shape, 0x4007);
    c.Faces[FaceNorth] = 0x1234;
    // A face's rotation sits in bits 14-15: 7 & 3 = 3 adds 0xC000 to 0x1234.
    SetCellFaceRotation(c, FaceNorth, 7);
    EXPECT_EQ(c.Faces[FaceNorth], 0xD234);
    // The face mirror is bit 13: 3 & 1 = 1 sets 0x2000, giving 0xF234.
    SetCellFaceMirror(c, FaceNorth, 3);
    EXPECT_EQ(c.Faces[FaceNorth], 0xF234);
    // PaintCellFace replaces the whole word, rotation and mirror included.
    PaintCellFace(c, FaceNorth, 0x0042);
    EXPECT_EQ(c.Faces[FaceNorth], 0x0042);
}

// A 4 x 4 x 3 map whose every cell holds the same non-zero words.
struct Fixture {
    TPlexburyCubeMap map;
    TMapViewState view;
    TUndoHistory history;
    TDefaultTiles tiles;
    Tblock filled;

    Fixture()
    {
        // The arguments are the largest x, y and z, so the map is 4 x 4 x 3.
        MakeRenderMap(map, 3, 3, 2);
        filled.Shape = PackFaceWord(12, true, 2);
        // Each face holds tile 20 + f with one turn, so a face a command overwrites never matches
        // by chance.
        for (int f = 0; f < 5; ++f) filled.Faces[f] = uint16_t(0x4000 + 20 + f);
        for (Tblock& c : map.Grid) c = filled;
        tiles = {30, 31, 32, 33, 34, 35};  // road, field, wall, pavement, water, fence
    }
    void Select(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2)
    {
        view.SetSelectionStart(x1, y1, z1);
        view.SetSelectionEnd(x2, y2, z2);
    }
    Tblock& At(int32_t x, int32_t y, int32_t z) { return RenderCell(map, x, y, z); }
    // The cells outside the box are as filled.
    void ExpectOutsideUntouched(const TCellBox& b)
    {
        for (int32_t z = 0; z <= 2; ++z)
            for (int32_t y = 0; y <= 3; ++y)
                for (int32_t x = 0; x <= 3; ++x)
                    if (x < b.x1 || x > b.x2 || y < b.y1 || y > b.y2 || z < b.z1 || z > b.z2)
                        EXPECT_EQ(At(x, y, z), filled) << x << " " << y << " " << z;
    }
};

TEST(BlockTools, FenceOnOneCellSetsItsFourSidesMirrored)
{
    Fixture f;
    f.Select(1, 1, 0, 1, 1, 0);
    RunSelectionCommand(TSelectionCommand::Fence, f.map, f.view, f.tiles, f.history);
    Tblock want = f.filled;
    // Fence writes the four side faces with the fence tile (35), mirrored, turn 0, and leaves the
    // lid and shape as they were.
    for (int face : {FaceWest, FaceEast, FaceNorth, FaceSouth}) want.Faces[face] = PackFaceWord(35, true, 0);
    EXPECT_EQ(f.At(1, 1, 0), want);
    f.ExpectOutsideUntouched({1, 1, 0, 1, 1, 0});
}

TEST(BlockTools, SelectionCommandsWriteExactlyTheirCells)
{
    const Tblock zero;
    auto ground = [](int32_t tile, bool ped) {
        Tblock c;
        c.Shape = PackFaceWord(0, ped, 1);
        c.Faces[FaceLid] = PackFaceWord(uint16_t(tile), false, 0);
        return c;
    };
    {  // air: every byte zero
        Fixture f;
        // The corners are given high to low; the box is normalized to x and y 1..2, z 0..2.
        f.Select(2, 2, 2, 1, 1, 0);
        RunSelectionCommand(TSelectionCommand::Air, f.map, f.view, f.tiles, f.history);
        for (int z = 0; z <= 2; ++z) EXPECT_EQ(f.At(1, 2, z), zero);
        f.ExpectOutsideUntouched({1, 1, 0, 2, 2, 2});
    }
    {  // road and water: the top level only, nothing cleared
        for (auto [cmd, tile] : {std::pair{TSelectionCommand::Road, 30}, std::pair{TSelectionCommand::Water, 34}}) {
            Fixture f;
            f.Select(0, 0, 0, 1, 0, 1);
            RunSelectionCommand(cmd, f.map, f.view, f.tiles, f.history);
            Tblock want = f.filled;
            // On the top level of the box, the shape becomes index 0, no pedestrian flag, solidity
            // 1. Only the lid is replaced; the side faces keep their filled words.
            want.Shape = PackFaceWord(0, false, 1);
            want.Faces[FaceLid] = PackFaceWord(uint16_t(tile), false, 0);
            EXPECT_EQ(f.At(1, 0, 1), want);
            EXPECT_EQ(f.At(0, 0, 0), f.filled);
            f.ExpectOutsideUntouched({0, 0, 1, 1, 0, 1});
        }
    }
    {  // field and pavement: the levels below cleared
        for (auto [cmd, tile, ped] : {std::tuple{TSelectionCommand::Field, 31, false}, std::tuple{TSelectionCommand::Pavement, 33, true}}) {
            Fixture f;
            f.Select(0, 0, 0, 1, 0, 1);
            RunSelectionCommand(cmd, f.map, f.view, f.tiles, f.history);
            // Field and pavement differ only in tile and pedestrian flag. Every level under the
            // top of the box is zeroed.
            EXPECT_EQ(f.At(1, 0, 1), ground(tile, ped));
            EXPECT_EQ(f.At(0, 0, 0), zero);
            f.ExpectOutsideUntouched({0, 0, 0, 1, 0, 1});
        }
    }
    {  // construct: outer walls on every level, lid and solidity on the top
        Fixture f;
        f.Select(0, 0, 0, 2, 1, 1);
        RunSelectionCommand(TSelectionCommand::Construct, f.map, f.view, f.tiles, f.history);
        const uint16_t wall = PackFaceWord(32, false, 0);
        // Walls go only on faces at the box's outer edge: x = 0 is west, y = 0 is north, x = 2 is
        // east, and y = 1 is south.
        Tblock corner = f.filled;  // (0, 0, 0): west and north walls
        corner.Faces[FaceWest] = wall;
        corner.Faces[FaceNorth] = wall;
        EXPECT_EQ(f.At(0, 0, 0), corner);
        Tblock middleSouth = f.filled;  // (1, 1, 0): south wall
        middleSouth.Faces[FaceSouth] = wall;
        EXPECT_EQ(f.At(1, 1, 0), middleSouth);
        Tblock top = f.filled;  // (2, 0, 1): east and north walls, the field lid, solid
        top.Faces[FaceEast] = wall;
        top.Faces[FaceNorth] = wall;
        top.Faces[FaceLid] = PackFaceWord(31, false, 0);
        top.Shape = PackFaceWord(0, false, 1);
        EXPECT_EQ(f.At(2, 0, 1), top);
        f.ExpectOutsideUntouched({0, 0, 0, 2, 1, 1});
    }
}

TEST(BlockTools, AMissingDefaultTileChangesNothing)
{
    struct Case {
        TSelectionCommand cmd;
        int32_t TDefaultTiles::*tile;
        const char16_t* name;
    } cases[] = {
        {TSelectionCommand::Road, &TDefaultTiles::Road, u"road"},
        {TSelectionCommand::Construct, &TDefaultTiles::Wall, u"wall"},
        {TSelectionCommand::Construct, &TDefaultTiles::Field, u"field"},
        {TSelectionCommand::Fence, &TDefaultTiles::Fence, u"fence"},
        {TSelectionCommand::Pavement, &TDefaultTiles::Pavement, u"pavement"},
        {TSelectionCommand::Water, &TDefaultTiles::Water, u"water"},
        {TSelectionCommand::Field, &TDefaultTiles::Field, u"field"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Select(0, 0, 0, 3, 3, 2);
        // A tile of -1 means no default is chosen. The pointer to member clears one field per
        // case. Construct needs both wall and field, so it appears twice.
        f.tiles.*c.tile = -1;
        const TCityMapGrid before = f.map.Grid;
        const TCommandResult r = RunSelectionCommand(c.cmd, f.map, f.view, f.tiles, f.history);
        // An unchanged command returns no Changed box, leaves the grid and undo list as they were,
        // and names the missing tile in its message.
        EXPECT_FALSE(r.Changed.has_value());
        EXPECT_EQ(r.Message, u"No default " + std::u16string(c.name) +
                                 u" tile is chosen (Map > Edit Map Settings > Default tiles); nothing was changed.");
        EXPECT_EQ(f.map.Grid, before);
        EXPECT_TRUE(f.history.UndoList.empty());
    }
}

TEST(BlockTools, AMapNotLoadedIsLeftAlone)
{
    Fixture f;
    f.map.Loaded = false;
    f.Select(0, 0, 0, 3, 3, 2);
    const TCityMapGrid before = f.map.Grid;
    // When the map is not loaded, all three commands do nothing and push no undo step.
    EXPECT_FALSE(RunSelectionCommand(TSelectionCommand::Air, f.map, f.view, f.tiles, f.history).Changed);
    EXPECT_FALSE(slope(f.map, f.view, f.history, SlopeRight, 2));
    EXPECT_FALSE(partial(f.map, f.view, f.history, 61, 0));
    EXPECT_EQ(f.map.Grid, before);
    EXPECT_TRUE(f.history.UndoList.empty());
}

TEST(BlockTools, ASelectionBeyondTheMapIsClamped)
{
    Fixture f;
    // The box is normalized to x 2..9, y 3..9, z 1..9, then clamped to this map's maxima of 3, 3
    // and 2.
    f.Select(9, 9, 9, 2, 3, 1);  // left from a larger map
    const auto box = partial(f.map, f.view, f.history, 61, 0);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, (TCellBox{2, 3, 1, 3, 3, 2}));
    EXPECT_EQ(f.At(3, 3, 2).ShapeIndex(), 61);
}

// Shapes along x of row 0, level 0.
std::vector<int32_t> RowShapes(Fixture& f, int32_t width)
{
    std::vector<int32_t> shapes;
    for (int32_t x = 0; x < width; ++x) shapes.push_back(RenderCell(f.map, x, 0, 0).ShapeIndex());
    return shapes;
}

TEST(BlockTools, SlopesWalkFromTheLowEnd)
{
    Fixture f;
    // The map is rebuilt as 10 x 4 x 1, so one row can hold ten cells.
    MakeRenderMap(f.map, 9, 3, 0);
    f.Select(0, 0, 0, 4, 0, 0);
    slope(f.map, f.view, f.history, SlopeRight, 2);
    // A slope of size 2 cycles through two shapes, 7 then 8, starting at x = 0 and repeating
    // across five cells.
    EXPECT_EQ(RowShapes(f, 5), (std::vector<int32_t>{7, 8, 7, 8, 7}));
    slope(f.map, f.view, f.history, SlopeLeft, 2);
    // Leftward, the count starts at x = 4, so x = 4, 2 and 0 get 5 and x = 3 and 1 get 6.
    EXPECT_EQ(RowShapes(f, 5), (std::vector<int32_t>{5, 6, 5, 6, 5}));  // the rightmost slice first
    f.Select(0, 0, 0, 9, 0, 0);
    slope(f.map, f.view, f.history, SlopeRight, 8);
    // Ten cells with size 8 run 33..40 and then start again at 33.
    EXPECT_EQ(RowShapes(f, 10), (std::vector<int32_t>{33, 34, 35, 36, 37, 38, 39, 40, 33, 34}));
    f.Select(0, 0, 0, 0, 2, 0);
    slope(f.map, f.view, f.history, SlopeUp, 1);
    EXPECT_EQ(RenderCell(f.map, 0, 2, 0).ShapeIndex(), 41);
    slope(f.map, f.view, f.history, SlopeDown, 2);
    EXPECT_EQ((std::array{RenderCell(f.map, 0, 0, 0).ShapeIndex(), RenderCell(f.map, 0, 1, 0).ShapeIndex()}),
              (std::array{3, 4}));

    // Flag and solidity kept.
    Fixture g;
    g.Select(0, 0, 0, 1, 0, 0);
    slope(g.map, g.view, g.history, SlopeRight, 2);
    // Only the index changes from 12 to 8; the pedestrian flag and solidity 2 stay.
    EXPECT_EQ(g.At(1, 0, 0).Shape, PackFaceWord(8, true, 2));
}

TEST(BlockTools, PartialSidesAndCorners)
{
    const int32_t sides[4] = {55, 56, 53, 54};  // up, down, left, right
    // The offsets from 53 are 2, 3, 0 and 1 for up, down, left and right.
    for (int32_t d = 0; d < 4; ++d) EXPECT_EQ(53 + PartialSideOffset(d), sides[d]);
    struct Corner {
        int32_t kind, corner, shape;
    } corners[] = {
        {SlopeKindPartialCorner, 2, 60}, {SlopeKindPartialCorner, 3, 59}, {SlopeKindPartialCorner, 0, 57},
        {SlopeKindDiagonal, 1, 46},      {SlopeKind3Sided, 3, 67},        {SlopeKindRoof, 2, 70},
        {SlopeKindPartialSide, 0, 53},   {SlopeKindSlope, 3, 3},          {0, 2, 2},
    };
    for (const Corner& c : corners) {
        Fixture f;
        f.Select(1, 1, 0, 1, 1, 0);
        // The shape written is CornerBase of the kind plus CornerOffset of the kind and corner,
        // checked against each expected index.
        partial(f.map, f.view, f.history, CornerBase(c.kind), CornerOffset(c.kind, c.corner));
        EXPECT_EQ(f.At(1, 1, 0).ShapeIndex(), c.shape) << c.kind << " " << c.corner;
    }
    // KindUsesEdges is true for slope and partial side and false for partial corner and diagonal.
    EXPECT_TRUE(KindUsesEdges(SlopeKindSlope));
    EXPECT_TRUE(KindUsesEdges(SlopeKindPartialSide));
    EXPECT_FALSE(KindUsesEdges(SlopeKindPartialCorner));
    EXPECT_FALSE(KindUsesEdges(SlopeKindDiagonal));
}

TEST(BlockTools, ShapeNames)
{
    EXPECT_EQ(StandardShapeNames[0], u"0 = none");
    EXPECT_EQ(StandardShapeNames[9], u"9 >>");
    EXPECT_EQ(StandardShapeNames[16], u"16 = up 7 low - high");
    EXPECT_EQ(StandardShapeNames[41], u"41 = Slope, north 45\u00b0");
    EXPECT_EQ(StandardShapeNames[64], u"64 = 3-sided diagonal , up left");
    EXPECT_EQ(StandardShapeNames[77], u"77 = Roof fix B");
    TPlexburyCubeMap map;
    // Before MakeRenderMap the map has no geometry templates, so the item shows just its number.
    EXPECT_EQ(ShapeItemText(map, 12), u"12");  // no templates before a map
    MakeRenderMap(map, 1, 1, 0);
    map.GeometryTemplates[12].Name = u"kerb";
    // A template with a name is shown by that name. Template 13 has none and falls back to its
    // number.
    EXPECT_EQ(ShapeItemText(map, 12), u"kerb");
    EXPECT_EQ(ShapeItemText(map, 13), u"13");
}

}  // namespace
