// Block editing: the tools that change cells.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Editor_undo.h"
#include "Game_Map.h"

class TEditorView;
class TMapViewState;

// The default tiles of the settings window; -1 where none is chosen.
struct TDefaultTiles {
    int32_t Road = -1, Field = -1, Wall = -1, Pavement = -1, Water = -1, Fence = -1;
};

// ---- the draw tool

// The face word the draw tool writes over `face`: the paint variant takes the painting tile, turns and
// mirror, the others start from the face's own; then mirror flips the mirror, flip adds two turns and
// flips the mirror, rotate adds a turn (with Shift: random turns and mirror), paint and move add nothing.
uint16_t DrawToolWord(uint16_t face, uint8_t subTool, int32_t paintTile, int32_t paintRotation, bool paintMirror,
                      bool shiftHeld);

// The draw tool on face `face` of cell (x, y, z): a cell the stroke painted last is skipped unless
// force; the cell is recorded in history first (none: the caller recorded it). Sets LastPaintedWord
// and the last-drawn cell. True when the cell was written.
bool pencildraw(TEditorView& editor, TPlexburyCubeMap& map, TUndoHistory* history, bool force, int32_t x, int32_t y,
                int32_t z, int32_t face);

// ---- per-cell procedures

inline void SetCellSolidity(Tblock& c, int32_t v) { c.Shape = uint16_t((c.Shape & 0x3FFF) | ((v & 3) << 14)); }
inline void SetCellShape(Tblock& c, int32_t v) { c.Shape = uint16_t((c.Shape & ~0x1FFF) | (v & 0x1FFF)); }
inline void SetCellPedestrians(Tblock& c, int32_t v) { c.Shape = uint16_t((c.Shape & ~0x2000) | ((v & 1) << 13)); }
inline void SetCellFaceRotation(Tblock& c, int32_t face, int32_t v)
{
    c.Faces[face] = uint16_t((c.Faces[face] & 0x3FFF) | ((v & 3) << 14));
}
inline void SetCellFaceMirror(Tblock& c, int32_t face, int32_t v)
{
    c.Faces[face] = uint16_t((c.Faces[face] & ~0x2000) | ((v & 1) << 13));
}
inline void PaintCellFace(Tblock& c, int32_t face, uint16_t word) { c.Faces[face] = word; }

// Calls proc(cell) for every cell of the box, x outermost, then y, then z, ascending.
template <class Proc>
void forwholeselection(TPlexburyCubeMap& map, const TCellBox& box, Proc&& proc)
{
    for (int32_t x = box.x1; x <= box.x2; ++x)
        for (int32_t y = box.y1; y <= box.y2; ++y)
            for (int32_t z = box.z1; z <= box.z2; ++z) proc(map.Grid[size_t(map.CellIndex(x, y, z))]);
}

// The selection's box recorded as one undo step, then proc over every cell of it. The box changed,
// none without a loaded map.
template <class Proc>
std::optional<TCellBox> EditSelection(TPlexburyCubeMap& map, TMapViewState& view, TUndoHistory& history, Proc&& proc)
{
    const std::optional<TCellBox> box = SelectionBox(view, map);
    if (!box) return std::nullopt;
    history.MakeUndo(map, *box);
    forwholeselection(map, *box, proc);
    return box;
}

// BlockPanelFaces := the face words of the selection start cell (clamped to the map).
void transfer2blocks(TEditorView& editor, const TPlexburyCubeMap& map);

// ---- the toolbar's selection commands

enum class TSelectionCommand { Air, Construct, Fence, Field, Pavement, Road, Water };

struct TCommandResult {
    std::optional<TCellBox> Changed;  // the box recorded and changed
    std::u16string Message;           // why nothing changed, for the user; empty otherwise
};

// "No default <tile> tile is chosen (Map > Edit Map Settings > Default tiles); nothing was changed."
std::u16string MissingDefaultTileMessage(std::u16string_view tileName);

// One command over the selection: its default tiles checked first, then one undo step of the box,
// then the cells.
TCommandResult RunSelectionCommand(TSelectionCommand command, TPlexburyCubeMap& map, TMapViewState& view,
                                   const TDefaultTiles& tiles, TUndoHistory& history);

// ---- the terrain panel

// Directions of the slope buttons.
enum TSlopeDirection : int32_t { SlopeUp = 0, SlopeDown = 1, SlopeLeft = 2, SlopeRight = 3 };
// The kind buttons' Tags.
inline constexpr int32_t SlopeKindSlope = 1, SlopeKindDiagonal = 3, SlopeKind3Sided = 4, SlopeKindRoof = 5,
                         SlopeKindPartialSide = 7, SlopeKindPartialCorner = 8;

// Shapes base + phase over the slices of the selection from the slope's low end, the phase cycling
// through steps (1, 2 or 8); pedestrian flag and solidity kept. One undo step.
std::optional<TCellBox> slope(TPlexburyCubeMap& map, TMapViewState& view, TUndoHistory& history, int32_t direction,
                              int32_t steps);
// Shape base + offset over the selection (y outermost, then x, then z). One undo step.
std::optional<TCellBox> partial(TPlexburyCubeMap& map, TMapViewState& view, TUndoHistory& history, int32_t base,
                                int32_t offset);
// The offset partial sides use for a direction: up 2, down 3, left 0, right 1.
int32_t PartialSideOffset(int32_t direction);
// The first shape of a kind's corners, and the corner as BuildSlopeSingular passes it on (partial
// corners swap bottom left and bottom right).
int32_t CornerBase(int32_t slopeKind);
int32_t CornerOffset(int32_t slopeKind, int32_t corner);
// The kind buttons that lay along an edge (slopes and partial sides); the others pick a corner.
bool KindUsesEdges(int32_t slopeKind);

// ---- shape names

// The 78 standard shapes as the shape box lists them before the first map.
extern const std::array<std::u16string_view, 78> StandardShapeNames;
// The text shape item `index` is drawn with: its geometry template's name, or the number when the
// name is empty or no templates are loaded.
std::u16string ShapeItemText(const TPlexburyCubeMap& map, int32_t index);
