/*
 * Checks the cube map model through small maps built directly in memory rather than loaded.
 * SizeMap sets a map's size and fills its grid, and CellAt reaches a cell by (x, y, z) through the
 * map's own index lookup, so each test addresses cells exactly as the map does. The tests cover
 * the grid layout and its clamping, the bit fields of face words, selection and zone geometry, and
 * the cell stream used by copy and paste. They also check that damaged or oversized input throws
 * before the grid or the stream position changes.
 */
#include "Game_Map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Game_MapViewState.h"
#include "sys_errors.h"

namespace {

// Sets the largest x, y and z and resizes the grid to (maxX + 1) * (maxY + 1) * (maxZ + 1) default
// cells; the product is taken in size_t so that large sides cannot wrap in int32_t. For example,
// 255, 255, 7 gives 256 * 256 * 8 = 524288 cells.
void SizeMap(TPlexburyCubeMap& map, int32_t maxX, int32_t maxY, int32_t maxZ)
{
    map.MapMaxX = maxX;
    map.MapMaxY = maxY;
    map.MapMaxZ = maxZ;
    map.Grid.assign(size_t(maxX + 1) * size_t(maxY + 1) * size_t(maxZ + 1), Tblock{});
}

// LookupBlock2Index3D takes its coordinates as z, y, x, so they are passed in reverse here.
Tblock& CellAt(TPlexburyCubeMap& map, int32_t x, int32_t y, int32_t z)
{
    return map.Grid[size_t(map.LookupBlock2Index3D(z, y, x))];
}

// On a 256 x 256 x 8 grid, x varies fastest: index = x + 256 * y + 65536 * z. The last cell (255,
// 255, 7) is 255 + 65280 + 458752 = 524287. Out-of-range coordinates are clamped into the map
// before the index is formed.
TEST(MapModel, LookupBlock2Index3DAddressesAndClamps)
{
    TPlexburyCubeMap map;
    SizeMap(map, 255, 255, 7);
    struct Case {
        int32_t x, y, z, index;
    } cases[] = {
        {255, 255, 7, 524287}, {1, 0, 0, 1},  {0, 1, 0, 256},       {0, 0, 1, 65536},
        {300, -5, 3, 3 * 65536 + 255},  // clamped to cell (255, 0, 3)
        {-1, 300, -4, 255 * 256},        // clamped to cell (0, 255, 0)
    };
    for (const Case& c : cases) EXPECT_EQ(map.LookupBlock2Index3D(c.z, c.y, c.x), c.index) << c.x << "," << c.y << "," << c.z;
}

// A default map reports the size 255 255 7 but has an empty grid. Its highest valid index is
// therefore -1, and even cell 0 fails the bounds assertion with the message checked below.
TEST(MapModel, LookupOnAGridShorterThanTheMapSizeFailsTheAssertion)
{
    TPlexburyCubeMap map;  // no map loaded: default size, empty grid
    try {
        map.LookupBlock2Index3D(0, 0, 0);
        FAIL() << "no assertion";
    } catch (const AssertionFailure& e) {
        EXPECT_NE(std::string(e.what()).find("LookupBlock2Index3D access out of bounds, coords (0, 0, 0) = 0 which "
                                             "exceeds -1 max (map size is 255 255 7)"),
                  std::string::npos)
            << e.what();
    }
}

// The expected words show the layout. The tile takes the low 13 bits (mask 0x1FFF), the mirror
// takes bit 13, and the rotation takes bits 14 and 15. So tile 5, mirrored, rotation 3 gives
// 0xE005. For tile 0x2001 and rotation 4, the excess bits are dropped, leaving 0x0001.
TEST(MapModel, PackFaceWordDropsBitsOutsideTheirFields)
{
    EXPECT_EQ(PackFaceWord(5, true, 3), 0xE005);
    EXPECT_EQ(PackFaceWord(0x2001, false, 4), 0x0001);
    EXPECT_EQ(PackFaceWordEx(0x1FFF, 3, 0xFFFF), 0xFFFF);
    Tblock cell;
    // The shape word reuses the same layout: the shape index is in the tile bits, the pedestrian
    // flag in the mirror bit and the solidity in the rotation bits.
    cell.Shape = PackFaceWord(8191, true, 2);
    EXPECT_EQ(cell.ShapeIndex(), 8191);
    EXPECT_TRUE(cell.Pedestrian());
    EXPECT_EQ(cell.Solidity(), 2);
    for (int32_t rotation = 0; rotation < 4; ++rotation) {
        const uint16_t w = PackFaceWord(0x1000, rotation % 2 == 1, rotation);
        EXPECT_EQ(FaceTile(w), 0x1000);
        EXPECT_EQ(FaceMirror(w), rotation % 2 == 1);
        EXPECT_EQ(FaceRotation(w), rotation);
    }
}

// Only faces with a nonzero tile field are counted. The lid has a mirror and a turn but tile 0,
// east has tile 7 and south has tile 1, so the count is 2.
TEST(MapModel, BlockFaceCountAndClearBlock)
{
    Tblock cell;
    cell.Shape = PackFaceWord(3, true, 1);
    cell.Faces[FaceLid] = PackFaceWord(0, true, 3);  // mirror and turn but no tile: not drawn
    cell.Faces[FaceEast] = 7;
    cell.Faces[FaceSouth] = 0x2001;
    EXPECT_EQ(BlockFaceCount(cell), 2);
    ClearBlock(cell);
    EXPECT_EQ(cell, Tblock{});
}

// IsInsideSelection accepts the start and end in either order and rounds each coordinate half to
// even. The y row is taken from the value without its sign, so -3.2 and 2.5 fall in rows 3 and 2.
// NaN and values too large for any row are outside.
TEST(MapModel, SelectionIsUnorderedAndRoundsHalfToEven)
{
    TMapViewState view;
    view.SetSelectionStart(4, 3, 1);
    view.SetSelectionEnd(2, 1, 0);
    struct Case {
        float x, y, z;
        bool inside;
    } cases[] = {
        {4.5f, -2, 0, true},    // 4.5 rounds to 4
        {5.5f, -2, 0, false},   // 5.5 rounds to 6
        {1.5f, -2, 0, true},    // 1.5 rounds to 2
        {3, -3.2f, 1, true},    // row 3
        {3, -3.5f, 1, false},   // row 4
        {3, 2.5f, 1, true},     // a positive row counts the same
        {3, -2, 1.5f, false},   // level 2
        {std::nanf(""), -2, 0, false},
        {3e30f, -2, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(view.IsInsideSelection(c.x, c.y, c.z), c.inside) << c.x << "," << c.y << "," << c.z;
}

// NormalizeSelection orders each axis separately, so (10, 5, 3) and (2, 8, 1) become start (2, 5,
// 1) and end (10, 8, 3). ClampSelection only clamps each coordinate into 0..max and does not
// reorder them.
TEST(MapModel, NormalizeAndClampSelection)
{
    TPlexburyCubeMap map;
    SizeMap(map, 15, 9, 3);
    TMapViewState view;
    view.SetSelectionStart(10, 5, 3);
    view.SetSelectionEnd(2, 8, 1);
    view.NormalizeSelection();
    EXPECT_EQ((std::array{view.SelStartX, view.SelStartY, view.SelStartZ, view.SelEndX, view.SelEndY, view.SelEndZ}),
              (std::array{2, 5, 1, 10, 8, 3}));
    view.SetSelectionStart(-3, 40, 2);
    view.SetSelectionEnd(16, -1, 9);
    view.ClampSelection(map);
    EXPECT_EQ((std::array{view.SelStartX, view.SelStartY, view.SelStartZ, view.SelEndX, view.SelEndY, view.SelEndZ}),
              (std::array{0, 9, 2, 15, 0, 3}));
}

// The area is the same for either winding order, and a zone area with no vertices measures 0.
TEST(MapModel, ZoneAreaSizeAndHeight)
{
    TMapZoneArea square;
    square.Vertices = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    EXPECT_FLOAT_EQ(ZoneAreaSize(square), 1.0f);
    std::reverse(square.Vertices.begin(), square.Vertices.end());
    EXPECT_FLOAT_EQ(ZoneAreaSize(square), 1.0f);
    EXPECT_EQ(ZoneAreaSize(TMapZoneArea{}), 0.0f);
    EXPECT_FALSE(ZoneAreaHasHeight(square));
    square.MaxZ = 2;
    EXPECT_TRUE(ZoneAreaHasHeight(square));
}

// Each bound is the rounded vertex coordinate pushed out by one cell. For example, 2.05 rounds to
// 2, giving left 1, and 7.95 rounds to 8, giving bottom 9. The bounds start from (0, 0), so an
// empty list gives (-1, -1, 1, 1). A coordinate that is NaN or does not fit in int32_t throws
// RangeError.
TEST(MapModel, UpdateZoneBounds)
{
    auto bounds = [](std::vector<TMapZoneVertex> vertices) {
        TMapZone zone;
        zone.Areas.resize(1);
        zone.Areas[0].Vertices = std::move(vertices);
        UpdateZoneBounds(zone);
        return std::array{zone.Bounds.left, zone.Bounds.top, zone.Bounds.right, zone.Bounds.bottom};
    };
    EXPECT_EQ(bounds({{2.05f, 3.05f}, {6.95f, 7.95f}}), (std::array{1, 2, 8, 9}));
    EXPECT_EQ(bounds({}), (std::array{-1, -1, 1, 1}));
    EXPECT_EQ(bounds({{0, 0}, {3, 4}}), (std::array{-1, -1, 4, 5}));  // a first vertex at (0, 0) counts
    EXPECT_EQ(bounds({{2.5f, 3.5f}}), (std::array{1, 3, 3, 5}));      // ties to even
    EXPECT_THROW(bounds({{std::nanf(""), 0}}), RangeError);
    EXPECT_THROW(bounds({{0, 3e9f}}), RangeError);
}

// Used links move to the front in their original order, and every freed slot becomes -1.
TEST(MapModel, CompactRoadLinksKeepsOrder)
{
    TRoadVertex node;
    const int32_t links[5] = {-1, 4, -1, 7, -1};
    std::copy(std::begin(links), std::end(links), node.Links);
    CompactRoadLinks(node);
    EXPECT_EQ((std::vector<int32_t>(std::begin(node.Links), std::end(node.Links))),
              (std::vector<int32_t>{4, 7, -1, -1, -1}));
}

// In column (1, 2), the cells at z 0 and 2 have a solidity set, and the cell at z 3 has only a
// shape index and the pedestrian bit. The expected result for this column is 3. A column with no
// cell set gives -1.
TEST(MapModel, TopSolidLevel)
{
    TPlexburyCubeMap map;
    SizeMap(map, 3, 3, 3);
    CellAt(map, 1, 2, 0).Shape = PackFaceWord(0, false, 1);
    CellAt(map, 1, 2, 2).Shape = PackFaceWord(0, false, 3);
    CellAt(map, 1, 2, 3).Shape = PackFaceWord(5, true, 0);  // shape and pedestrians but not solid
    EXPECT_EQ(map.TopSolidLevel(1, 2), 3);
    EXPECT_EQ(map.TopSolidLevel(2, 2), -1);
}

// Only the frames after the first in an animation's list count. The first frame is the animated
// tile itself, so an animation with a single frame or an empty list adds nothing.
TEST(MapModel, IsAnimationFrame)
{
    TPlexburyCubeMap map;
    map.TileAnimations = {{100, 0, {10, 11, 12}}, {100, 0, {20}}, {100, 0, {}}};
    EXPECT_FALSE(map.IsAnimationFrame(10));  // the animated tile itself
    EXPECT_TRUE(map.IsAnimationFrame(11));
    EXPECT_TRUE(map.IsAnimationFrame(12));
    EXPECT_FALSE(map.IsAnimationFrame(20));  // single-frame animation
    EXPECT_FALSE(map.IsAnimationFrame(13));
}

// Random cells are used so that a misplaced or reordered cell shows up as a difference in the
// grid.
TEST(MapModel, CopyClearPasteRestoresTheBox)
{
    TPlexburyCubeMap map;
    SizeMap(map, 7, 6, 3);
    std::mt19937 rng(7);
    for (Tblock& cell : map.Grid) {
        cell.Shape = uint16_t(rng());
        for (uint16_t& f : cell.Faces) f = uint16_t(rng());
    }
    const TCityMapGrid original = map.Grid;

    Tfile stream;
    map.CopyBlocksToStream(2, 5, 1, 3, 1, 2, stream);  // 4 x 3 x 2 cells
    // Each cell is written as 12 bytes, so 24 cells take 288 bytes.
    ASSERT_EQ(stream.Size(), 4 * 3 * 2 * 12);
    for (int32_t x = 2; x <= 5; ++x)
        for (int32_t y = 1; y <= 3; ++y)
            for (int32_t z = 1; z <= 2; ++z) ClearBlock(CellAt(map, x, y, z));
    EXPECT_NE(map.Grid, original);
    stream.Seek(0, 0);
    // The arguments are start x 2, start y 1, x extent 3, y extent 2, start z 1 and z extent 1.
    // These span the same 4 x 3 x 2 box that was copied.
    map.PasteBlocksFromStream(2, 1, 3, 2, 1, 1, stream);
    EXPECT_EQ(map.Grid, original);
    EXPECT_EQ(stream.Position(), stream.Size());

    // x outermost, z innermost: the third cell of the stream is (2, 2, 1).
    Tblock third;
    // The cells are written with z innermost, so the order is (2, 1, 1), (2, 1, 2), (2, 2, 1); the
    // third cell starts at byte 24.
    std::memcpy(&third, stream.Memory() + 2 * 12, 12);
    EXPECT_EQ(third, CellAt(map, 2, 2, 1));
}

// 65536 cells on each side would need 65536^3 * 12 bytes, far past the int32_t range.
TEST(MapModel, BoxesTooLargeForAStreamAreRefusedBeforeTheirCellsAreCounted)
{
    // A selection read from a file can be anything: sides whose product would wrap (or pass 2^31 - 1
    // bytes) are refused, never taken as an empty box.
    TPlexburyCubeMap map;
    SizeMap(map, 7, 6, 3);
    const TCityMapGrid original = map.Grid;
    constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    Tfile stream;
    EXPECT_THROW(map.CopyBlocksToStream(lo, hi, lo, hi, lo, hi, stream), RangeError);
    EXPECT_THROW(map.CopyBlocksToStream(0, 65535, 0, 65535, 0, 65535, stream), RangeError);
    // A refused copy writes nothing to the stream.
    EXPECT_EQ(stream.Size(), 0);
    stream.WriteInt32(0);
    stream.Seek(0, 0);
    EXPECT_THROW(map.PasteBlocksFromStream(lo, lo, hi, hi, lo, hi, stream), RangeError);
    // A refused paste reads nothing, so the int32 written above stays at position 0.
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(map.Grid, original);
}

// Each cell is written as its raw 12 bytes, which matches the stride that copy uses.
TEST(MapModel, PasteAtTheEdgeWritesOnlyInsideCellsAndConsumesTheWholeBox)
{
    TPlexburyCubeMap map;
    SizeMap(map, 7, 6, 3);
    Tfile stream;
    for (int i = 0; i < 3; ++i) {  // three columns x, one row, one level
        Tblock cell;
        cell.Shape = uint16_t(100 + i);
        stream.Write(&cell, sizeof(cell));
    }
    stream.WriteInt32(0x55AA55AA);  // what follows the box stays unread
    stream.Seek(0, 0);
    // Three columns start at the last x. Only the first column lies inside the map and gets Shape
    // 100. The other two cells are read and discarded, so the position advances 36 bytes and stops
    // before the trailing int32.
    map.PasteBlocksFromStream(map.MapMaxX, 4, 2, 0, 1, 0, stream);
    EXPECT_EQ(CellAt(map, map.MapMaxX, 4, 1).Shape, 100);
    EXPECT_EQ(std::count(map.Grid.begin(), map.Grid.end(), Tblock{}), int64_t(map.Grid.size()) - 1);
    EXPECT_EQ(stream.Position(), 36);

    // The copy clamps the same box back onto the edge column.
    Tfile copy;
    // The columns past the edge are clamped back onto x = MapMaxX, so all three copied cells are
    // the edge cell with Shape 100.
    map.CopyBlocksToStream(map.MapMaxX, map.MapMaxX + 2, 4, 4, 1, 1, copy);
    for (int i = 0; i < 3; ++i) {
        Tblock cell;
        std::memcpy(&cell, copy.Memory() + i * 12, 12);
        EXPECT_EQ(cell.Shape, 100);
    }
}

TEST(MapModel, PasteFromAShortStreamChangesNothing)
{
    TPlexburyCubeMap map;
    SizeMap(map, 3, 3, 1);
    Tfile stream;
    Tblock cell;
    cell.Shape = 9;
    for (int i = 0; i < 3; ++i) stream.Write(&cell, sizeof(cell));
    stream.Seek(0, 0);
    // A box of 2 x 2 x 1 cells needs 48 bytes but only 36 are present. The paste throws before
    // writing any cell, and the stream is left at its starting position.
    EXPECT_THROW(map.PasteBlocksFromStream(0, 0, 1, 1, 0, 0, stream), RangeError);  // needs four cells
    EXPECT_EQ(std::count(map.Grid.begin(), map.Grid.end(), Tblock{}), int64_t(map.Grid.size()));
    EXPECT_EQ(stream.Position(), 0);
}

TEST(MapModel, FaceStreamRoundTripIncludingAnEmptyFace)
{
    T3DFace face;
    face.Flag = 7;
    face.SetVertexCount(4);
    face.Vertices[3] = {1, 2, 3, 0.5f, 0.25f, -1};
    T3DFace empty;
    Tfile stream;
    face.SaveToStream(stream);
    empty.SaveToStream(stream);
    // Each record is an 8-byte header of two int32 values, the flag and the vertex count, followed
    // by 24 bytes per vertex. The empty face takes only its header.
    EXPECT_EQ(stream.Size(), 8 + 4 * 24 + 8);

    stream.Seek(0, 0);
    T3DFace a, b;
    // b starts with two vertices, so the load must also shrink its vertex list to the empty face
    // that was stored.
    b.SetVertexCount(2);
    a.LoadFromStream(stream);
    b.LoadFromStream(stream);
    EXPECT_EQ(a.Flag, 1);  // the stream keeps the flag as a truth value
    EXPECT_EQ(a.Vertices, face.Vertices);
    EXPECT_EQ(b, T3DFace{});
    EXPECT_FLOAT_EQ(a.LowestZ(), -1);
    // The lowest z of a face with no vertices is 1.
    EXPECT_FLOAT_EQ(b.LowestZ(), 1);
}

TEST(MapModel, FaceStreamRefusesDamagedRecordsWithoutChangingTheFace)
{
    // A negative count, a count above the four vertices present and a count near the int32 maximum
    // are all refused. The face keeps its single vertex and the stream returns to position 0.
    for (int32_t count : {-1, 5, 0x7FFFFFFF}) {
        Tfile stream;
        stream.WriteInt32(1);
        stream.WriteInt32(count);
        stream.Write(std::vector<uint8_t>(4 * 24).data(), 4 * 24);  // room for four vertices only
        stream.Seek(0, 0);
        T3DFace face;
        face.SetVertexCount(1);
        EXPECT_ANY_THROW(face.LoadFromStream(stream)) << count;
        EXPECT_EQ(face.VertexCount(), 1);
        EXPECT_EQ(stream.Position(), 0);
    }
    EXPECT_THROW(T3DFace().SetVertexCount(-1), RangeError);
}

TEST(MapModel, NameFields)
{
    // Each UTF-16 unit becomes one byte. U+00E9 is stored as byte 0xE9, a character above one byte
    // becomes '?', and a zero byte ends the name.
    const TNameField field = NameFieldFromString(u"Crate\u00e9\u4e00");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(field.data()), 7), "Crate\xe9?");
    EXPECT_EQ(field[7], 0);
    EXPECT_EQ(NameFieldToString(field), u"Crate\u00e9?");

    // A name of 40 characters is cut to 33 bytes and fills the field with no terminator. Reading
    // it back still stops at 33 characters.
    const TNameField full = NameFieldFromString(std::u16string(40, u'x'));  // cut at 33 bytes, no terminator
    EXPECT_EQ(NameFieldToString(full), std::u16string(33, u'x'));
}

// Create returns the index of the new record. Destroy clears the record's Exists flag but keeps
// the record and its fields in place, and an index past the end throws RangeError.
TEST(MapModel, StaticObjectsCreateAndDestroy)
{
    TPlexburyCubeMap map;
    EXPECT_EQ(map.CreateStaticMapObject(u"tree", {1, 2, 3}, 90, u"7", 5), 0);
    EXPECT_EQ(map.CreateStaticMapObject(u"crate", {}, 0, u"", 0), 1);
    map.DestroyStaticMapobject(0);
    ASSERT_EQ(map.StaticObjects.size(), 2u);  // the record stays
    EXPECT_EQ(map.StaticObjects[0].Exists, 0);
    EXPECT_EQ(map.StaticObjects[1].Exists, 1);
    EXPECT_EQ(NameFieldToString(map.StaticObjects[0].TypeName), u"tree");
    EXPECT_EQ(NameFieldToString(map.StaticObjects[0].Pickup), u"7");
    EXPECT_EQ(map.StaticObjects[0].Amount, 5);
    EXPECT_THROW(map.DestroyStaticMapobject(2), RangeError);
}

}  // namespace
