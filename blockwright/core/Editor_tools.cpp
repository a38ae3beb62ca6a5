/*
 * Does the map editing behind the draw tool, the toolbar's selection commands and the terrain
 * panel. Each command records an undo step over the cells it touches before it writes to them.
 * DrawToolWord works out a face's new word from the sub-tool, and pencildraw writes it to one
 * cell, skipping the cell it last painted. RunSelectionCommand and slope fill the selection box
 * with default tiles or shape numbers; the shape-number helpers turn a panel choice into an entry
 * of StandardShapeNames.
 */
#include "Editor_tools.h"

#include "Editor_view.h"
#include "Game_MapViewState.h"
#include "sys_calc.h"
#include "sys_format.h"

// ---- the draw tool

uint16_t DrawToolWord(uint16_t face, uint8_t subTool, int32_t paintTile, int32_t paintRotation, bool paintMirror,
                      bool shiftHeld)
{
    // Work starts from the face's current word, so the mirror, flip and rotate sub-tools change it
    // in place.
    int32_t tile = FaceTile(face);
    int32_t turns = FaceRotation(face);
    bool mirror = FaceMirror(face);
    // Paint replaces tile, turns and mirror with the painting ones; the switch below leaves a
    // paint word as it is.
    if (subTool == SubToolPaint) {
        tile = paintTile;
        turns = paintRotation;
        mirror = paintMirror;
    }
    switch (subTool) {
    case SubToolMirror:
        mirror = !mirror;
        break;
    case SubToolFlip:
        // A flip is two quarter turns plus a mirror; for example, turns 3 with no mirror becomes
        // turns 1, mirrored.
        turns = (turns + 2) % 4;
        mirror = !mirror;
        break;
    case SubToolRotate:
        if (shiftHeld) {
            // With Shift, the turns and the mirror flag come from randomto instead of stepping.
            turns = randomto(3);
            mirror = randomto(1) == 1;
        } else {
            turns = (turns + 1) % 4;
        }
        break;
    default:
        break;
    }
    return PackFaceWord(uint16_t(tile), mirror, turns);
}

bool pencildraw(TEditorView& editor, TPlexburyCubeMap& map, TUndoHistory* history, bool force, int32_t x, int32_t y,
                int32_t z, int32_t face)
{
    if (!map.Loaded || !map.IsInsideMap(x, y, z) || face < FaceLid || face > FaceSouth) return false;
    // During a drag, a cell is painted once until the pointer reaches another cell; only the
    // position is compared, not the face, and force paints again.
    if (!force && x == editor.LastDrawX && y == editor.LastDrawY && z == editor.LastDrawZ) return false;
    // The undo step covers the one cell and is recorded before the write; a null history paints
    // without undo.
    if (history != nullptr) history->MakeUndo(map, x, y, z, x, y, z);
    Tblock& cell = map.Grid[size_t(map.CellIndex(x, y, z))];
    // The word is kept in LastPaintedWord as well as in the cell.
    editor.LastPaintedWord = DrawToolWord(cell.Faces[face], editor.EditSubTool, editor.PaintTile, editor.PaintRotation,
                                          editor.PaintMirror, editor.ShiftHeld);
    cell.Faces[face] = editor.LastPaintedWord;
    editor.LastDrawX = x;
    editor.LastDrawY = y;
    editor.LastDrawZ = z;
    return true;
}

void transfer2blocks(TEditorView& editor, const TPlexburyCubeMap& map)
{
    if (!map.Loaded || map.Grid.empty()) return;
    const TMapViewState& v = editor.View;
    // LookupBlock2Index3D takes its coordinates as z, y, x.
    const Tblock& cell = map.Grid[size_t(map.LookupBlock2Index3D(v.SelStartZ, v.SelStartY, v.SelStartX))];
    // The selection start cell's face words are copied into the block panel, one per panel face.
    for (size_t f = 0; f < editor.BlockPanelFaces.size(); ++f) editor.BlockPanelFaces[f] = cell.Faces[f];
}

// ---- the toolbar's selection commands

std::u16string MissingDefaultTileMessage(std::u16string_view tileName)
{
    // The message names the missing default tile, for example "wall".
    return FormatW(u"No default %s tile is chosen (Map > Edit Map Settings > Default tiles); nothing was changed.",
                   std::u16string(tileName));
}

namespace {

struct TNeededTile {
    int32_t tile;
    const char16_t* name;
};

uint16_t LidWord(int32_t tile)
{
    return PackFaceWord(uint16_t(tile), false, 0);
}

Tblock& Cell(TPlexburyCubeMap& map, int32_t x, int32_t y, int32_t z)
{
    return map.Grid[size_t(map.CellIndex(x, y, z))];
}

// The four outer faces of the box on every level.
void OuterFaces(TPlexburyCubeMap& map, const TCellBox& b, uint16_t word)
{
    // On every level, the north faces of row y1, the south faces of row y2, the west faces of
    // column x1 and the east faces of column x2 get the word; a corner cell gets two faces.
    for (int32_t z = b.z1; z <= b.z2; ++z) {
        for (int32_t x = b.x1; x <= b.x2; ++x) {
            Cell(map, x, b.y1, z).Faces[FaceNorth] = word;
            Cell(map, x, b.y2, z).Faces[FaceSouth] = word;
        }
        for (int32_t y = b.y1; y <= b.y2; ++y) {
            Cell(map, b.x1, y, z).Faces[FaceWest] = word;
            Cell(map, b.x2, y, z).Faces[FaceEast] = word;
        }
    }
}

// Every cell of the top level: a solid flat ground of the tile.
void TopLevelGround(TPlexburyCubeMap& map, const TCellBox& b, int32_t tile, bool pedestrians)
{
    for (int32_t x = b.x1; x <= b.x2; ++x)
        for (int32_t y = b.y1; y <= b.y2; ++y) {
            Tblock& c = Cell(map, x, y, b.z2);
            c.Faces[FaceLid] = LidWord(tile);
            // The shape is packed with PackFaceWord in the same layout as a face word: 0 for the
            // tile, the pedestrians flag in the mirror position and 1 for the turns.
            c.Shape = PackFaceWord(0, pedestrians, 1);
        }
}

}  // namespace

TCommandResult RunSelectionCommand(TSelectionCommand command, TPlexburyCubeMap& map, TMapViewState& view,
                                   const TDefaultTiles& tiles, TUndoHistory& history)
{
    std::vector<TNeededTile> needed;
    switch (command) {
    case TSelectionCommand::Air: break;
    case TSelectionCommand::Construct: needed = {{tiles.Wall, u"wall"}, {tiles.Field, u"field"}}; break;
    case TSelectionCommand::Fence: needed = {{tiles.Fence, u"fence"}}; break;
    case TSelectionCommand::Field: needed = {{tiles.Field, u"field"}}; break;
    case TSelectionCommand::Pavement: needed = {{tiles.Pavement, u"pavement"}}; break;
    case TSelectionCommand::Road: needed = {{tiles.Road, u"road"}}; break;
    case TSelectionCommand::Water: needed = {{tiles.Water, u"water"}}; break;
    }
    TCommandResult result;
    if (!map.Loaded || map.Grid.empty()) return result;
    // Every default tile the command needs is checked before anything changes; a negative one
    // returns only the message, with Changed unset.
    for (const TNeededTile& t : needed)
        if (t.tile < 0) {
            result.Message = MissingDefaultTileMessage(t.name);
            return result;
        }
    const std::optional<TCellBox> box = SelectionBox(view, map);
    // One undo step covers the whole box and is recorded before any write.
    history.MakeUndo(map, *box);
    const TCellBox& b = *box;
    switch (command) {
    case TSelectionCommand::Air:
        forwholeselection(map, b, [](Tblock& c) { ClearBlock(c); });
        break;
    case TSelectionCommand::Construct:
        // Construct does not clear the box first: it adds walls and a field top to whatever is
        // already there.
        OuterFaces(map, b, LidWord(tiles.Wall));
        TopLevelGround(map, b, tiles.Field, false);
        break;
    case TSelectionCommand::Fence:
        // The fence word sets the mirror flag, unlike the wall word.
        OuterFaces(map, b, PackFaceWord(uint16_t(tiles.Fence), true, 0));
        break;
    case TSelectionCommand::Field:
    case TSelectionCommand::Pavement:
        // Field and pavement clear every cell and then lay the ground on the top level; only
        // pavement sets the pedestrians flag.
        forwholeselection(map, b, [](Tblock& c) { ClearBlock(c); });
        TopLevelGround(map, b, command == TSelectionCommand::Field ? tiles.Field : tiles.Pavement,
                       command == TSelectionCommand::Pavement);
        break;
    case TSelectionCommand::Road:
        TopLevelGround(map, b, tiles.Road, false);
        break;
    case TSelectionCommand::Water:
        TopLevelGround(map, b, tiles.Water, false);
        break;
    }
    // The caller uses Changed as the box to redraw.
    result.Changed = box;
    return result;
}

// ---- the terrain panel

std::optional<TCellBox> slope(TPlexburyCubeMap& map, TMapViewState& view, TUndoHistory& history, int32_t direction,
                              int32_t steps)
{
    if (direction < SlopeUp || direction > SlopeRight) return std::nullopt;
    const std::optional<TCellBox> box = SelectionBox(view, map);
    if (!box) return std::nullopt;
    // The base is chosen before steps is normalized: 8 steps give direction × 8 + 9, 2 steps give
    // direction × 2 + 1, and any other count gives direction + 41. For example, a direction of 1
    // with 2 steps gives base 3.
    const int32_t base = steps == 8 ? direction * 8 + 9 : steps == 2 ? direction * 2 + 1 : direction + 41;
    // A single step keeps phase at 0, so every slice gets the same shape.
    if (steps != 8 && steps != 2) steps = 1;
    history.MakeUndo(map, *box);
    const TCellBox& b = *box;
    const bool alongX = direction == SlopeLeft || direction == SlopeRight;
    const bool descending = direction == SlopeLeft || direction == SlopeUp;
    const int32_t lo = alongX ? b.x1 : b.y1, hi = alongX ? b.x2 : b.y2;
    int32_t phase = 0;
    for (int32_t i = 0; i <= hi - lo; ++i) {
        // A descending slope walks from the high coordinate down, so the phase-0 shape lands on
        // the highest row or column.
        const int32_t slice = descending ? hi - i : lo + i;
        TCellBox s = b;
        if (alongX) s.x1 = s.x2 = slice;
        else s.y1 = s.y2 = slice;
        forwholeselection(map, s, [&](Tblock& c) { SetCellShape(c, base + phase); });
        // Phases cycle through each slice; with base 3 and 2 steps, the slices alternate shapes 3
        // and 4.
        phase = (phase + 1) % steps;
    }
    return box;
}

std::optional<TCellBox> partial(TPlexburyCubeMap& map, TMapViewState& view, TUndoHistory& history, int32_t base,
                                int32_t offset)
{
    // Every cell of the selection gets shape base + offset, through EditSelection, whose box is
    // returned.
    return EditSelection(map, view, history, [&](Tblock& c) { SetCellShape(c, base + offset); });
}

int32_t PartialSideOffset(int32_t direction)
{
    // Directions 0, 1, 2 and 3 map to offsets 2, 3, 0 and 1; any other direction gives 0.
    static constexpr int32_t offsets[4] = {2, 3, 0, 1};
    return direction >= 0 && direction < 4 ? offsets[direction] : 0;
}

int32_t CornerBase(int32_t slopeKind)
{
    switch (slopeKind) {
    // Each base is the first entry of its group in StandardShapeNames; for example, 45 is the
    // first diagonal.
    case SlopeKindDiagonal: return 45;
    case SlopeKind3Sided: return 64;
    case SlopeKindRoof: return 68;
    case SlopeKindPartialSide: return 53;
    case SlopeKindPartialCorner: return 57;
    default: return 0;
    }
}

int32_t CornerOffset(int32_t slopeKind, int32_t corner)
{
    // For partial corners, 2 and 3 swap: with base 57, corner 2 gives 60, "partial bottom left
    // corner", and corner 3 gives 59.
    if (slopeKind == SlopeKindPartialCorner && (corner == 2 || corner == 3)) return 5 - corner;
    return corner;
}

bool KindUsesEdges(int32_t slopeKind)
{
    return slopeKind == SlopeKindSlope || slopeKind == SlopeKindPartialSide;
}

// ---- shape names

const std::array<std::u16string_view, 78> StandardShapeNames = {
    u"0 = none",
    u"1 = Slope, north 26° 1/2",
    u"2 = Slope, north 26° 2/2",
    u"3 = Slope, south 26° 1/2",
    u"4 = Slope, south 26° 2/2",
    u"5 = Slope, west 26° 1/2",
    u"6 = Slope, west 26° 2/2",
    u"7 = Slope, east 26° 1/2",
    u"8 = Slope, east 26° 2/2",
    u"9 >>",
    u"10 >>",
    u"11 >>",
    u"12 >>",
    u"13 >>",
    u"14 >>",
    u"15 >>",
    u"16 = up 7 low - high",
    u"17 >>",
    u"18 >>",
    u"19 >>",
    u"20 >>",
    u"21 >>",
    u"22 >>",
    u"23 >>",
    u"24 = down 7 low - high",
    u"25 >>",
    u"26 >>",
    u"27 >>",
    u"28 >>",
    u"29 >>",
    u"30 >>",
    u"31 >>",
    u"32 = left 7 low - high",
    u"33 >>",
    u"34 >>",
    u"35 >>",
    u"36 >>",
    u"37 >>",
    u"38 >>",
    u"39 >>",
    u"40 = right 7 low - high",
    u"41 = Slope, north 45°",
    u"42 = Slope, south 45°",
    u"43 = Slope, west 45°",
    u"44 = Slope, east 45°",
    u"45 = diagonal, facing up left",
    u"46 = diagonal, facing up right",
    u"47 = diagonal, facing down left",
    u"48 = diagonal, facing down right",
    u"49 = 4-sided diagonal, up left",
    u"50 = 4-sided diagonal, up right",
    u"51 = 4-sided diagonal, down left",
    u"52 = 4-sided diagonal, down right",
    u"53 = partial left",
    u"54 = partial right",
    u"55 = partial top",
    u"56 = partial bottom",
    u"57 = partial top left corner",
    u"58 = partial top right corner",
    u"59 = partial bottom right corner",
    u"60 = partial bottom left corner",
    u"61 = partial centre block",
    u"62 = half-block",
    u"63 = half-block with full height sides",
    u"64 = 3-sided diagonal , up left",
    u"65 = 3-sided diagonal , up right",
    u"66 = 3-sided diagonal , down left",
    u"67 = 3-sided diagonal , down right",
    u"68 = triangular roof north-west",
    u"69 = triangular roof north-east",
    u"70 = triangular roof south-west",
    u"71 = triangular roof south-east",
    u"72 = inside diagonal, facing up left",
    u"73 = inside diagonal, facing up right",
    u"74 = inside diagonal, facing down left",
    u"75 = inside diagonal, facing down right",
    u"76 = Roof fix A",
    u"77 = Roof fix B"};

std::u16string ShapeItemText(const TPlexburyCubeMap& map, int32_t index)
{
    // The map's geometry template name is used when the index is in range and the name is not
    // empty; otherwise the item shows just its number.
    if (index >= 0 && size_t(index) < map.GeometryTemplates.size() && !map.GeometryTemplates[size_t(index)].Name.empty())
        return map.GeometryTemplates[size_t(index)].Name;
    return FormatW(u"%d", index);
}
