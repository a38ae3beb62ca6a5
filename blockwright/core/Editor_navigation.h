// The editor's input: what keys, the wheel, the minimap and the mouse on the view do to the camera,
// the selection, the tools and the map. Free of Qt: the window translates its events into these calls
// and acts for the gestures through TEditorInputHost.
#pragma once

#include <cstdint>

#include "Editor_tools.h"
#include "Editor_undo.h"
#include "sys_calc.h"

class TEditorView;
class TPlexburyCubeMap;

// ---- key codes

inline constexpr int32_t KeyEscape = 27, KeyPageUp = 33, KeyPageDown = 34, KeyLeft = 37, KeyUp = 38, KeyRight = 39,
                         KeyDown = 40, KeyDelete = 46, Key1 = 49, Key2 = 50, Key3 = 51, Key4 = 52, KeyA = 65,
                         KeyC = 67, KeyD = 68, KeyG = 71, KeyR = 82, KeyS = 83, KeyX = 88, KeyNumpadPlus = 107,
                         KeyNumpadMinus = 109;

// ---- camera and selection keys

// Arrows step the camera by the yaw-relative direction (Shift: grow the selection on that side,
// Shift+Ctrl: shrink it, Ctrl: move it with the camera); page keys change the selection's levels
// with a modifier; numpad + and - widen and narrow the view. True when a frame, newselection and
// updatestatusbar follow.
bool movebykey(TEditorView& editor, const TPlexburyCubeMap& map, int32_t key, bool shift, bool ctrl);

// ---- keys the focused control keeps

// What the focused control does with the keys the view uses.
enum class TFocusedControl {
    None,    // the view, or a control that uses none of them
    Text,    // a text box, a spin box, an editable drop-down: every key
    Choice,  // a drop-down or a list: the arrows and page keys, and typed characters (it jumps to an item)
    Button,  // a radio or check button: the arrows (they move along its group)
    Slider,  // a scroll bar or slider: the arrows and page keys
};
// The focused control keeps the key: neither the camera and selection keys nor the command keys act on it.
bool FocusedControlKeepsKey(TFocusedControl control, int32_t key, bool ctrl, bool alt);

// ---- command keys

enum class TEditMode { Block, Road, Object, Zone };
TEditMode EditModeOf(const TEditorView& editor);

enum class TKeyCommand {
    None,
    ClearSelection,   // Esc
    DeleteObject,     // Delete in object mode
    DeleteNode,       // Delete in road mode
    ClearCells,       // Delete otherwise: btn_airClick
    ViewTextured,     // 1
    ViewMaterial,     // 2
    ViewTileMaterials,  // 3
    ToggleOverlays,   // 4
    AlignNode,        // A in road mode
    ConnectTo,        // C in road mode
    DrawTool,         // D
    MoveTool,         // G in object mode
    RotateTool,       // R
    SelectTool,       // S
    CreateNode,       // X in road mode
};
// The command a key of the main window runs; none while Ctrl or Alt is held.
TKeyCommand KeyCommand(int32_t key, bool ctrl, bool alt, TEditMode mode);
// Esc: no road node, object or zone selected, no drag, the selection (0, 0, 0)..(0, 0, 0).
void ClearSelections(TEditorView& editor);

// ---- wheel, minimap, side-face panels

// The camera distance after a wheel turn (120 a notch, 0.4 cells); 0 or more becomes -0.001.
float WheelCameraDistance(float distance, int32_t wheelDelta);
// A click at (x, y) on the minimap reduced by factor tag puts the camera on that cell.
void RadarClick(TMapViewState& view, int32_t x, int32_t y, int32_t tag);

struct TPanelPlace {
    int32_t Left = 0, Top = 0;
    friend bool operator==(const TPanelPlace&, const TPanelPlace&) = default;
};
// Pixels between a side face's frame and the lid's at the nearest.
inline constexpr int32_t SideFaceGap = 2;
// Where the frame of face `face` stands in a container W pixels wide (W + 10 wide, W high): the lid in the
// middle, a side (FaceWest..FaceSouth) in the screen direction of its side at the camera's yaw, on the
// square where it clears the lid's frame of the same size by SideFaceGap.
TPanelPlace SideFacePanelPlace(int32_t face, float cameraYaw, int32_t containerWidth, int32_t panelWidth,
                               int32_t panelHeight);

// ---- nearest object and road node

// The first entry nearest to point (3D), when at most 0.5 away; -1 otherwise. Objects count whatever
// their exists flag.
int32_t FindNearestStaticObject(const TPlexburyCubeMap& map, const Vector& point);
int32_t FindNearestRoadNode(const TPlexburyCubeMap& map, const Vector& point);

// ---- the mouse on the view

// What the gestures need of the window.
class TEditorInputHost {
public:
    virtual ~TEditorInputHost() = default;
    // One frame now, its pick applied (hover cell, HoverValid, grabbed markers).
    virtual void RenderEditorFrame() = 0;
    // The map point under a view pixel; sets MouseWorldValid.
    virtual Vector ScreenToWorld(int32_t x, int32_t y) = 0;
    virtual void focusstealingthing() = 0;
    virtual void newselection() = 0;
    virtual void updatestatusbar() = 0;
    virtual void settexturepicker(uint16_t tile, int32_t turns, bool mirror) = 0;
    // Puts the tool's button down and runs its click handler: the plain draw tool, or the rotate tool.
    virtual void ChooseDrawTool() = 0;
    virtual void ChooseRotateTool() = 0;
    // The four side-face frames follow the camera's yaw.
    virtual void PlaceSideFacePanels() = 0;
    // Cells were changed (and recorded), or an object or zone vertex was moved.
    virtual void CellsChanged() = 0;
    virtual void WorldChanged() = 0;
    // Roads, objects and zones.
    virtual void ConnectTo1Click() = 0;
    virtual void selectedroadnodechange() = 0;
    virtual void selectedMapObjectChanged() = 0;
    virtual void Addobject1Click() = 0;
    virtual void PopupRoadMenu(int32_t x, int32_t y) = 0;
    virtual void PopupObjectMenu(int32_t x, int32_t y) = 0;
};

// Press, move and release on the view in each mode with each tool and button.
class TEditorGestures {
public:
    TEditorGestures(TEditorView& editor, TPlexburyCubeMap& map, TUndoHistory& history, TEditorInputHost& host)
        : editor_(editor), map_(map), history_(history), host_(host)
    {
    }
    // button: ButtonLeft, ButtonRight or ButtonMiddle.
    void MouseDown(int32_t button, bool shift, int32_t x, int32_t y);
    void MouseMove(bool shift, int32_t x, int32_t y);
    void MouseUp(int32_t button, bool shift, int32_t x, int32_t y);

private:
    void RecordMouse(int32_t x, int32_t y);
    void UpdateMouseWorld(bool shift, int32_t x, int32_t y);
    // The selected object, or null when none or the index is stale.
    TMapStaticObject* SelectedObject();
    void TurnObjectToMouse(TMapStaticObject& object);
    void MoveObjectToMouse(TMapStaticObject& object);
    void DrawOnHover(bool force);

    TEditorView& editor_;
    TPlexburyCubeMap& map_;
    TUndoHistory& history_;
    TEditorInputHost& host_;
    bool addedAtPress_ = false;  // the press added an object: its release adds none
};
