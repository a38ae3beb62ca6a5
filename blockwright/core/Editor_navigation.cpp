/*
 * Turns key presses and mouse gestures on the view into camera moves, selection changes and map
 * edits. movebykey steps the camera and the selection box. EditModeOf, FocusedControlKeepsKey and
 * KeyCommand decide what a key means. FindNearest picks an object or road node within 0.5 units.
 * TEditorGestures works on the editor_, map_, history_ and host_ it holds: MouseDown records the
 * button, the drag anchor, addedAtPress_ and Dragging, and MouseMove and MouseUp read them,
 * calling host_ back to re-pick, redraw and update the status bar.
 */
#include "Editor_navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Editor_view.h"
#include "Game_Map.h"

namespace {

constexpr double DegToRad = 0.017453292519943295;

// Nearest integer, ties to even (as the selection test of the model rounds); 0 for a value that is not
// finite (a camera read from a file may hold any float), so no NaN or infinity is ever made an int.
int32_t RoundEven(double v)
{
    // Under the default rounding mode 0.5 gives 0 and 1.5 gives 2; a value outside int32, such as
    // 3e9, gives 0 just as NaN does.
    const double r = std::nearbyint(v);
    return std::isfinite(r) && r >= INT32_MIN && r <= INT32_MAX ? static_cast<int32_t>(r) : 0;
}

// A selection corner moved by a step; computed in 64 bits and kept within int32, so a corner read from
// a file at the extremes never overflows before the selection is clamped to the map.
void StepCorner(int32_t& corner, int32_t step)
{
    corner = int32_t(std::clamp<int64_t>(int64_t(corner) + step, INT32_MIN, INT32_MAX));
}

double Distance(const Vector& a, const Vector& b)
{
    // Each coordinate is converted to double first, so the differences and squares keep double
    // range whatever the coordinates' own type.
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

template <class List, class Position>
int32_t FindNearest(const List& list, const Vector& point, Position position)
{
    // A position that is not finite is never the nearest, and never hides the entries after it.
    int32_t best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < list.size(); ++i) {
        const double d = Distance(position(list[i]), point);
        // The strict < keeps the earlier entry when two distances tie.
        if (std::isfinite(d) && d < bestDistance) {
            best = int32_t(i);
            bestDistance = d;
        }
    }
    // Only a nearest entry within 0.5 counts: with entries at distances 0.7 and 0.3 the second is
    // returned, but a lone entry at 0.7 gives -1.
    return best != -1 && bestDistance <= 0.5 ? best : -1;
}

}  // namespace

// ---- camera and selection keys

bool movebykey(TEditorView& editor, const TPlexburyCubeMap& map, int32_t key, bool shift, bool ctrl)
{
    TMapViewState& v = editor.View;
    // A value of -1 marks that no arrow was pressed; the branches below then use level as a Z
    // step.
    int32_t angle = -1;
    int32_t level = 0;
    switch (key) {
    case KeyUp: angle = 0; break;
    case KeyLeft: angle = 90; break;
    case KeyDown: angle = 180; break;
    case KeyRight: angle = 270; break;
    case KeyPageUp: level = 1; break;
    case KeyPageDown: level = -1; break;
    // Plus and minus change only ViewRadius, never below 1, and return false like an unknown key,
    // leaving the camera and selection alone.
    case KeyNumpadPlus: editor.ViewRadius = std::max(1, editor.ViewRadius + 1); return false;
    case KeyNumpadMinus: editor.ViewRadius = std::max(1, editor.ViewRadius - 1); return false;
    default: return false;
    }
    int32_t ix = 0, iy = 0;
    if (angle >= 0) {
        // The screen direction is turned by the camera yaw and rounded to a grid step. At yaw 0,
        // Left gives 90 degrees, so ix = -1 and iy = 0. At yaw 45, Up gives -45 degrees, so ix = 1
        // and iy = 1, a diagonal step.
        const double a = (angle - double(v.CameraYaw)) * DegToRad;
        ix = RoundEven(-std::sin(a));
        iy = RoundEven(std::cos(a));
        if (!shift) {
            // Without Shift an arrow moves the camera, with or without Ctrl. X stays within
            // 0..MapMaxX and Y within -MapMaxY..0, so camera Y runs negative, as RadarClick also
            // sets it.
            v.CameraX = std::clamp(v.CameraX + float(ix), 0.0f, float(map.MapMaxX));
            v.CameraY = std::clamp(v.CameraY + float(iy), -float(map.MapMaxY), 0.0f);
        }
    }
    v.NormalizeSelection();
    if (angle >= 0) {
        if (shift) {
            const int32_t a = ctrl ? 1 : -1, b = -a;  // grow with Shift, shrink with Shift+Ctrl
            // Selection Y runs against the camera's: iy > 0 steps toward lower Y, so Shift+Up at
            // yaw 0 (iy = 1) lowers SelStartY by 1.
            if (ix > 0) StepCorner(v.SelEndX, b);
            if (ix < 0) StepCorner(v.SelStartX, a);
            if (iy < 0) StepCorner(v.SelEndY, b);
            if (iy > 0) StepCorner(v.SelStartY, a);
        } else if (ctrl) {
            // Ctrl alone shifts the whole box one cell, again with Y against iy.
            StepCorner(v.SelStartX, ix);
            StepCorner(v.SelEndX, ix);
            StepCorner(v.SelStartY, -iy);
            StepCorner(v.SelEndY, -iy);
        }
    } else if (ctrl && !shift) {
        // For page keys, Ctrl moves the box a level, Shift alone grows it at the top (PageUp) or
        // the bottom (PageDown), and Shift+Ctrl shrinks it there. With no modifier nothing moves,
        // but the key still returns true.
        StepCorner(v.SelStartZ, level);
        StepCorner(v.SelEndZ, level);
    } else if (shift && !ctrl) {
        if (level > 0) StepCorner(v.SelEndZ, 1);
        else StepCorner(v.SelStartZ, -1);
    } else if (shift && ctrl) {
        if (level > 0) StepCorner(v.SelEndZ, -1);
        else StepCorner(v.SelStartZ, 1);
    }
    // StepCorner keeps corners only within int32; this call brings them back inside the map.
    v.ClampSelection(map);
    return true;
}

// ---- command keys

TEditMode EditModeOf(const TEditorView& editor)
{
    // When several flags are set, object mode wins over road, and road over zone.
    if (editor.ObjectEditMode) return TEditMode::Object;
    if (editor.RoadEditMode) return TEditMode::Road;
    if (editor.ZoneEditMode) return TEditMode::Zone;
    return TEditMode::Block;
}

bool FocusedControlKeepsKey(TFocusedControl control, int32_t key, bool ctrl, bool alt)
{
    // Every code from KeyLeft to KeyDown counts as an arrow, and KeyA to KeyA + 25 count as
    // letters.
    const bool arrow = key >= KeyLeft && key <= KeyDown;
    const bool page = key == KeyPageUp || key == KeyPageDown;
    // Typed keys count only without Ctrl or Alt, so a shortcut such as Ctrl+S is not kept even by
    // a focused choice box.
    const bool typed = !ctrl && !alt &&
                       ((key >= Key1 && key <= Key4) || (key >= KeyA && key < KeyA + 26) || key == KeyNumpadPlus ||
                        key == KeyNumpadMinus);
    switch (control) {
    case TFocusedControl::None: return false;
    case TFocusedControl::Text: return true;
    case TFocusedControl::Choice: return arrow || page || typed;
    case TFocusedControl::Button: return arrow;
    case TFocusedControl::Slider: return arrow || page;
    }
    return false;
}

TKeyCommand KeyCommand(int32_t key, bool ctrl, bool alt, TEditMode mode)
{
    if (ctrl || alt) return TKeyCommand::None;  // Ctrl+S saves; it does not also choose a tool
    const bool road = mode == TEditMode::Road;
    switch (key) {
    case KeyEscape: return TKeyCommand::ClearSelection;
    case KeyDelete:
        // Delete means DeleteObject in object mode and DeleteNode in road mode; block and zone
        // modes both clear cells.
        return mode == TEditMode::Object ? TKeyCommand::DeleteObject : road ? TKeyCommand::DeleteNode : TKeyCommand::ClearCells;
    case Key1: return TKeyCommand::ViewTextured;
    case Key2: return TKeyCommand::ViewMaterial;
    case Key3: return TKeyCommand::ViewTileMaterials;
    case Key4: return TKeyCommand::ToggleOverlays;
    // A, C and X act only in road mode and G only in object mode; in any other mode they give
    // None.
    case KeyA: return road ? TKeyCommand::AlignNode : TKeyCommand::None;
    case KeyC: return road ? TKeyCommand::ConnectTo : TKeyCommand::None;
    case KeyD: return TKeyCommand::DrawTool;
    case KeyG: return mode == TEditMode::Object ? TKeyCommand::MoveTool : TKeyCommand::None;
    case KeyR: return TKeyCommand::RotateTool;
    case KeyS: return TKeyCommand::SelectTool;
    case KeyX: return road ? TKeyCommand::CreateNode : TKeyCommand::None;
    default: return TKeyCommand::None;
    }
}

void ClearSelections(TEditorView& editor)
{
    editor.Selected.RoadNode = -1;
    editor.Selected.StaticObject = -1;
    editor.Selected.Zone = -1;
    editor.Dragging = false;
    // The box shrinks to the single cell (0, 0, 0), the same cell that a Select press beside the
    // map picks.
    editor.View.SetSelectionStart(0, 0, 0);
    editor.View.SetSelectionEnd(0, 0, 0);
}

// ---- wheel, minimap, side-face panels

float WheelCameraDistance(float distance, int32_t wheelDelta)
{
    const float d = distance + float(wheelDelta) / 300.0f;
    // The distance moves 1/300 per wheel unit and is kept negative: -0.2 with +120 gives 0.2,
    // which is replaced by -0.001, while -5 with -120 gives -5.4.
    return d >= 0 ? -0.001f : d;
}

void RadarClick(TMapViewState& view, int32_t x, int32_t y, int32_t tag)
{
    // Minimap pixels multiplied by tag give the camera position, with Y negated: (10, 20) with tag
    // 4 gives (40, -80).
    view.CameraX = float(x) * float(tag);
    view.CameraY = -float(y) * float(tag);
}

TPanelPlace SideFacePanelPlace(int32_t face, float cameraYaw, int32_t containerWidth, int32_t panelWidth,
                               int32_t panelHeight)
{
    int32_t c = 0, s = 0;
    if (face != FaceLid) {
        // The yaw in one turn first, so that the sides' quarter turns survive a far one; a yaw that is not
        // finite turns nothing.
        double angle = std::isfinite(cameraYaw) ? -std::fmod(double(cameraYaw), 360.0) : 0.0;
        switch (face) {
        case FaceNorth: angle -= 90; break;
        case FaceSouth: angle -= 270; break;
        case FaceWest: angle -= 180; break;
        default: break;
        }
        // Along the side's direction out to where the frame first clears the lid's (frames of one size)
        // by SideFaceGap: a square around the lid, so that no turn puts a side over it.
        const double dx = std::cos(angle * DegToRad), dy = std::sin(angle * DegToRad);
        // A direction close to an axis gives HUGE_VAL for the other axis instead of dividing by
        // nearly zero, so min picks the finite reach.
        const double reachX = std::abs(dx) > 1e-9 ? (panelWidth + SideFaceGap) / std::abs(dx) : HUGE_VAL;
        const double reachY = std::abs(dy) > 1e-9 ? (panelHeight + SideFaceGap) / std::abs(dy) : HUGE_VAL;
        const double reach = std::min(reachX, reachY);
        // For example, at yaw 45 with width = height = P on the default face, the angle is -45 and
        // both reaches are (P + SideFaceGap) / 0.707, so c = P + SideFaceGap and s = -(P +
        // SideFaceGap), the lid frame's corner diagonal.
        c = int32_t(std::lround(reach * dx));
        s = int32_t(std::lround(reach * dy));
    }
    return {containerWidth / 2 + c - panelWidth / 2 + 5, containerWidth / 2 + s - panelHeight / 2};
}

// ---- nearest object and road node

int32_t FindNearestStaticObject(const TPlexburyCubeMap& map, const Vector& point)
{
    return FindNearest(map.StaticObjects, point, [](const TMapStaticObject& o) { return o.Position; });
}

int32_t FindNearestRoadNode(const TPlexburyCubeMap& map, const Vector& point)
{
    return FindNearest(map.RoadNetwork, point, [](const TRoadVertex& n) { return n.Position; });
}

// ---- the mouse on the view

void TEditorGestures::RecordMouse(int32_t x, int32_t y)
{
    // The picking pass of every frame reads the pixel there.
    editor_.PickMouseX = x;
    editor_.PickMouseY = y;
    editor_.PickMouseSeen = true;
}

void TEditorGestures::UpdateMouseWorld(bool shift, int32_t x, int32_t y)
{
    editor_.ShiftHeld = shift;
    // Only the coordinates and Shift are stored here; MouseWorldValid, which the move code checks,
    // is not set by this method.
    const Vector w = host_.ScreenToWorld(x, y);
    editor_.MouseWorldX = w.x;
    editor_.MouseWorldY = w.y;
    editor_.MouseWorldZ = w.z;
}

TMapStaticObject* TEditorGestures::SelectedObject()
{
    const int32_t i = editor_.Selected.StaticObject;
    // A negative or out-of-range index gives nullptr, so callers test for null rather than for -1.
    return i >= 0 && size_t(i) < map_.StaticObjects.size() ? &map_.StaticObjects[size_t(i)] : nullptr;
}

void TEditorGestures::TurnObjectToMouse(TMapStaticObject& object)
{
    const Vector mouse{editor_.MouseWorldX, editor_.MouseWorldY, editor_.MouseWorldZ};
    // Unlike MoveObjectToMouse, this does not check MouseWorldValid, so the turn uses whatever
    // world point was last stored.
    object.Rotation = WrapAngle360(vectorangle(object.Position, mouse) - 90) + 180;
    host_.WorldChanged();
}

void TEditorGestures::MoveObjectToMouse(TMapStaticObject& object)
{
    if (editor_.MouseWorldValid != 1) return;  // never to the far plane
    object.Position = Vector{editor_.MouseWorldX, editor_.MouseWorldY, editor_.MouseWorldZ};
    host_.WorldChanged();
}

void TEditorGestures::DrawOnHover(bool force)
{
    // The host is told about changed cells and a new selection only when pencildraw reports that
    // it drew.
    if (!pencildraw(editor_, map_, &history_, force, editor_.HoverX, editor_.HoverY, editor_.HoverZ, editor_.HoverFace))
        return;
    host_.CellsChanged();
    host_.newselection();
}

void TEditorGestures::MouseDown(int32_t button, bool shift, int32_t x, int32_t y)
{
    TEditorView& e = editor_;
    RecordMouse(x, y);
    UpdateMouseWorld(shift, x, y);
    e.LastDrawX = e.LastDrawY = e.LastDrawZ = -1;
    e.LastButton = button;
    // The anchor is the point that a non-left drag in MouseMove measures its camera turn from.
    e.DragAnchorX = x;
    e.DragAnchorY = y;
    // Cleared on every press. The Object case below sets it when the press itself adds an object,
    // so the release does not add a second one.
    addedAtPress_ = false;
    // The view's keys act after a press in it, whatever control had the focus.
    host_.focusstealingthing();
    const Vector mouse{e.MouseWorldX, e.MouseWorldY, e.MouseWorldZ};
    if (button == ButtonLeft) {
        // Every mode acts on what lies under the pointer now: the last frame may have picked elsewhere
        // (the pointer moved since) or hit a marker, not the map.
        host_.RenderEditorFrame();
        switch (EditModeOf(e)) {
        case TEditMode::Block:
            if (e.EditTool == ToolSelect) {
                // A press beside the map selects cell (0, 0, 0), as Esc does.
                if (!e.HoverValid) e.HoverX = e.HoverY = e.HoverZ = 0;
                e.View.SetSelectionStart(e.HoverX, e.HoverY, e.HoverZ);
                e.View.SetSelectionEnd(e.HoverX, e.HoverY, e.HoverZ);
                // newselection runs with Dragging cleared, and the drag starts only afterwards;
                // later moves then extend the selection's end from this cell.
                e.Dragging = false;
                host_.newselection();
                e.Dragging = true;
            } else if (!e.HoverValid) {
                // No face under the mouse: nothing to paint or take.
            } else if (e.EditTool == ToolDraw) {
                DrawOnHover(false);
                e.Dragging = true;
            } else if (e.EditTool == ToolTexturePicker && map_.Loaded && map_.IsInsideMap(e.HoverX, e.HoverY, e.HoverZ) &&
                       e.HoverFace >= FaceLid && e.HoverFace <= FaceSouth) {
                // Reached only with a loaded map, a cell inside it and a face from Lid to South.
                // The face word is split into tile, rotation and mirror for the picker, and then
                // the draw tool is chosen.
                const uint16_t w = map_.Grid[size_t(map_.CellIndex(e.HoverX, e.HoverY, e.HoverZ))].Faces[e.HoverFace];
                host_.settexturepicker(uint16_t(FaceTile(w)), FaceRotation(w), FaceMirror(w));
                host_.ChooseDrawTool();
            }
            break;
        case TEditMode::Road:
            e.Dragging = true;
            if (e.EditTool == ToolDraw) {
                host_.ConnectTo1Click();
            } else {
                e.Selected.RoadNode = FindNearestRoadNode(map_, mouse);
                host_.selectedroadnodechange();
            }
            break;
        case TEditMode::Object:
            e.Dragging = true;
            if (e.EditTool == ToolSelect) {
                e.Selected.StaticObject = FindNearestStaticObject(map_, mouse);
                host_.selectedMapObjectChanged();
            } else if (e.EditTool == ToolDraw) {
                // With no object selected, the draw tool adds one at the press. ObjectDragArmed
                // makes the release switch back to the draw tool.
                if (SelectedObject() == nullptr) {
                    host_.Addobject1Click();
                    addedAtPress_ = true;
                }
                if (e.EditSubTool == SubToolRotate) host_.ChooseRotateTool();
                e.ObjectDragArmed = true;
            }
            break;
        case TEditMode::Zone:
            e.Dragging = true;
            if (e.EditTool == ToolDraw) e.ObjectDragArmed = true;
            break;
        }
    } else if (button == ButtonRight) {
        e.Dragging = true;  // a camera drag
    }
    host_.RenderEditorFrame();
    host_.updatestatusbar();
}

void TEditorGestures::MouseMove(bool shift, int32_t x, int32_t y)
{
    TEditorView& e = editor_;
    RecordMouse(x, y);
    if (!e.Dragging) return;  // the next idle frame picks the new hovered cell
    host_.focusstealingthing();
    UpdateMouseWorld(shift, x, y);
    const TEditMode mode = EditModeOf(e);
    const bool left = e.LastButton == ButtonLeft;
    if (mode == TEditMode::Object) {
        // A left drag turns the selected object when the rotate sub-tool is chosen, under any
        // tool; it moves the object only with the move sub-tool under the draw tool.
        if (TMapStaticObject* object = SelectedObject(); object != nullptr && left) {
            if (e.EditSubTool == SubToolRotate) TurnObjectToMouse(*object);
            if (e.EditSubTool == SubToolMove && e.EditTool == ToolDraw) MoveObjectToMouse(*object);
        }
        host_.RenderEditorFrame();
        return;
    }
    if (mode == TEditMode::Zone) {
        const TMapSelections& s = e.Selected;
        // The dragged zone vertex follows the mouse's X and Y only when the world point is valid
        // and the zone, area and vertex indices are all in range; any other zone drag just
        // redraws.
        if (left && e.EditSubTool == SubToolMove && e.EditTool == ToolDraw && e.MouseWorldValid == 1 && s.Zone >= 0 &&
            size_t(s.Zone) < map_.MapZones.size() && s.ZoneArea >= 0 &&
            size_t(s.ZoneArea) < map_.MapZones[size_t(s.Zone)].Areas.size() && s.ZoneVertex >= 0) {
            auto& vertices = map_.MapZones[size_t(s.Zone)].Areas[size_t(s.ZoneArea)].Vertices;
            if (size_t(s.ZoneVertex) < vertices.size()) {
                vertices[size_t(s.ZoneVertex)] = TMapZoneVertex{e.MouseWorldX, e.MouseWorldY};
                host_.WorldChanged();
            }
        }
        host_.RenderEditorFrame();
        return;
    }
    if (left) {
        e.DragAnchorX = x;
        e.DragAnchorY = y;
        if (mode == TEditMode::Block) {
            // Rendered first, so the Hover fields come from the pointer's new place before the
            // selection end or the pencil uses them.
            host_.RenderEditorFrame();
            if (e.HoverValid && e.EditTool == ToolSelect) {
                e.View.SetSelectionEnd(e.HoverX, e.HoverY, e.HoverZ);
                host_.newselection();
            } else if (e.HoverValid && e.EditTool == ToolDraw) {
                DrawOnHover(false);
            }
        }
    } else {
        // Any non-left drag turns the camera: yaw gains half a degree per pixel across, and tilt
        // falls one per pixel down. Moving 40 px right and 10 px down gives yaw +20 and tilt -10.
        // The anchor then moves, so each event adds only its own step.
        e.View.CameraYaw += float(x - e.DragAnchorX) * 0.5f;
        e.View.CameraTilt -= float(y - e.DragAnchorY);
        host_.PlaceSideFacePanels();
        e.DragAnchorX = x;
        e.DragAnchorY = y;
    }
    host_.updatestatusbar();
    host_.RenderEditorFrame();
}

void TEditorGestures::MouseUp(int32_t button, bool shift, int32_t x, int32_t y)
{
    TEditorView& e = editor_;
    RecordMouse(x, y);
    host_.focusstealingthing();
    UpdateMouseWorld(shift, x, y);
    e.Dragging = false;
    const bool left = button == ButtonLeft;
    switch (EditModeOf(e)) {
    case TEditMode::Block:
        if (left && e.EditTool == ToolSelect) {
            if (e.HoverValid) e.View.SetSelectionEnd(e.HoverX, e.HoverY, e.HoverZ);
            e.View.NormalizeSelection();
            host_.newselection();
        }
        break;
    case TEditMode::Road:
        if (button == ButtonRight) host_.PopupRoadMenu(x, y);
        break;
    case TEditMode::Object: {
        TMapStaticObject* object = SelectedObject();
        // With Paint, each click adds exactly one object: at the press if nothing was selected,
        // otherwise here.
        if (left && e.EditSubTool == SubToolPaint && e.EditTool == ToolDraw) {
            if (!addedAtPress_) host_.Addobject1Click();  // one click adds one object
        } else if (left && e.EditSubTool == SubToolMove && e.EditTool == ToolDraw && object != nullptr) {
            MoveObjectToMouse(*object);
            host_.RenderEditorFrame();
            // After an armed move or turn, the release returns to the draw tool and disarms.
            if (e.ObjectDragArmed) {
                host_.ChooseDrawTool();
                e.ObjectDragArmed = false;
            }
        } else if (left && e.EditSubTool == SubToolRotate && object != nullptr) {
            TurnObjectToMouse(*object);
            if (e.ObjectDragArmed) {
                host_.ChooseDrawTool();
                e.ObjectDragArmed = false;
            }
        } else if (button == ButtonRight) {
            host_.PopupObjectMenu(x, y);
        }
        break;
    }
    case TEditMode::Zone:
        break;
    }
    addedAtPress_ = false;
    host_.RenderEditorFrame();
    host_.updatestatusbar();
}
