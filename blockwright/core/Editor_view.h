// The editor's view of the map, kept free of Qt and OpenGL: the camera and what lies under the mouse,
// the matrices the 3D view is drawn with, the rectangle of cells around the camera, and the way a
// depth read-back becomes a map position.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Game_MapViewState.h"
#include "Map_render.h"
#include "sys_calc.h"

class TPlexburyCubeMap;

// Draw tool variants (EditSubTool while EditTool is 1).
enum TEditSubTool : uint8_t { SubToolPaint = 0, SubToolMirror = 1, SubToolFlip = 2, SubToolRotate = 3, SubToolMove = 4 };
// Tools (EditTool).
enum TEditTool : uint8_t { ToolSelect = 0, ToolDraw = 1, ToolTexturePicker = 2 };
// Buttons of the last press on the view (LastButton).
enum TMouseButtonNo : int32_t { ButtonLeft = 0, ButtonRight = 1, ButtonMiddle = 2 };

// The editor's state: one per window, so that a test can make a fresh one.
class TEditorView {
public:
    // Camera (CameraX .. CameraDistance) and the selected box; stored with the map.
    TMapViewState View;
    int32_t ViewRadius = 10;  // half size, in cells, of the rectangle drawn around the camera

    // Cell and face under the mouse from the last pick that found a cell face; kept otherwise.
    int32_t HoverX = 0, HoverY = 0, HoverZ = 0, HoverFace = 0;

    // Last mouse position over the view, in widget pixels, y downwards. No pick happens before the
    // mouse has been over the view (PickMouseSeen), so row and column 0 can be picked like any other.
    int32_t PickMouseX = 0, PickMouseY = 0;
    bool PickMouseSeen = false;

    // The map point under the mouse at the last mouse event on the view.
    float MouseWorldX = 0, MouseWorldY = 0, MouseWorldZ = 0;
    int32_t MouseWorldValid = 0;  // 1 when the last ScreenToWorld found a point on the map
    Vector LastValidMouseWorld;

    bool RenderingFrame = false;  // a frame is being drawn (see TRenderingFrameGuard)
    int32_t FrameCount = 0;       // frames since the last tick of the frame-rate timer

    // The last picking pass found a cell face (Hover* hold it).
    bool HoverValid = false;

    // Tools and gestures (set by the view's mouse handlers and the tool buttons).
    uint8_t EditTool = ToolSelect;
    uint8_t EditSubTool = SubToolPaint;
    bool Dragging = false;
    int32_t LastButton = ButtonLeft;
    int32_t DragAnchorX = 0, DragAnchorY = 0;  // mouse at the press and after each drag step
    bool ShiftHeld = false;                    // Shift was held at the last mouse event on the view
    int32_t LastDrawX = -1, LastDrawY = -1, LastDrawZ = -1;  // the cell the current stroke painted last
    bool ObjectDragArmed = false;  // a draw-tool press in object or zone mode; its release restores the draw tool

    // Editing modes (the down state of the mode buttons); block mode is none of them.
    bool RoadEditMode = false;
    bool ObjectEditMode = false;
    bool ZoneEditMode = false;

    // What the draw tool paints: the tile (0..8191), its quarter turns (0..3) and its mirror.
    int32_t PaintTile = 0;
    int32_t PaintRotation = 0;
    bool PaintMirror = false;
    // The last image of the map's pack (-1 without images), and where PaintTile stands in the texture
    // picker's list (-1 when it is not listed).
    int32_t MaxTileIndex = -1;
    int32_t TileListIndex = -1;

    // The block panel: the five face words of the selection start cell (lid, west, east, north, south),
    // the face last clicked there (turn and mirror act on it), the word the draw tool wrote last, and
    // the Tag of the slope kind pressed last.
    std::array<uint16_t, 5> BlockPanelFaces{};
    int32_t PanelFace = 0;
    uint16_t LastPaintedWord = 0;
    int32_t SlopeKind = 0;

    // How the map is drawn, and the selected road node, object, zone, area and vertex.
    TMapViewFlags Flags;
    TMapSelections Selected;
};

// Sets RenderingFrame for its lifetime, whatever way the frame ends.
class TRenderingFrameGuard {
public:
    explicit TRenderingFrameGuard(TEditorView& v) : v_(v), was_(v.RenderingFrame) { v_.RenderingFrame = true; }
    ~TRenderingFrameGuard() { v_.RenderingFrame = was_; }
    TRenderingFrameGuard(const TRenderingFrameGuard&) = delete;
    TRenderingFrameGuard& operator=(const TRenderingFrameGuard&) = delete;

private:
    TEditorView& v_;
    bool was_;
};

// ---- small routines

// Adds 360 while below 0 and subtracts 360 while above 360 (360 itself stays). Infinities and NaN come
// back unchanged; huge values are reduced without looping over every turn.
float WrapAngle360(float angle);
// The file name without folder and extension: the extension starts at the last "." after the last
// separator ("\", "/" or ":"); without such a dot the name runs to the end.
std::u16string ExtractFileBaseName(std::u16string_view fileName);

// ---- camera and projection

inline constexpr float ViewFieldOfView = 45;
inline constexpr float ViewNearPlane = 0.1f;
inline constexpr float ViewFarPlane = 5000;

// The perspective of the view: 45 degrees, near 0.1, far 5000, aspect width / height (a height below 1
// counts as 1).
Matrix EditorProjectionMatrix(int32_t width, int32_t height);

// The modelview of the camera. A tilt of exactly -90 is first changed to -90.1 in view (the look-at
// would have no up direction); a tilt of 270 or more, or below -90, turns the picture 180 degrees
// about z. Then: translate (0, 0, -10), look at the origin from (0, cos t * d, sin t * d) with z up,
// turn by the yaw about z, translate by minus the camera point.
Matrix EditorModelviewMatrix(TMapViewState& view);

// The rectangle of ViewRadius cells around the camera, clamped to the map; empty when the camera lies
// so far outside that nothing of the map remains.
TCellRect EditorViewRectangle(const TEditorView& editor, const TPlexburyCubeMap& map);

// ---- from the window to the map

// Inverse of a 4 x 4 matrix (column-major) by Gauss-Jordan elimination with partial pivoting; false
// when a pivot is 0.
bool InvertMatrix4(const std::array<double, 16>& m, std::array<double, 16>& inverse);

// Window point (x, y from the bottom edge, depth 0..1) back to world coordinates through the inverse
// of projection x modelview; viewport is x, y, width, height. False for a singular matrix or a point
// at infinity (w = 0); x, y, z are then 0.
bool UnProjectPoint(double wx, double wy, double wz, const Matrix& modelview, const Matrix& projection,
                    const std::array<int32_t, 4>& viewport, double& x, double& y, double& z);

// The last step of ScreenToWorld: (ox, -oy, oz) is a map point (x, row, height) when 0 < oz < 8.
// Sets MouseWorldValid; a valid point is stored in LastValidMouseWorld and returned; an invalid one
// gives LastValidMouseWorld instead once a valid point was stored (its x and y above 0), else itself.
Vector AcceptScreenToWorld(TEditorView& editor, double ox, double oy, double oz);

// Widget pixel (x, y from the top) to the framebuffer pixel it covers, in device pixels with rows
// from the bottom: column x * ratio, row height - 1 - y * ratio. False when it lies outside.
bool WidgetToFramebufferPixel(int32_t x, int32_t y, double devicePixelRatio, int32_t deviceWidth,
                              int32_t deviceHeight, int32_t& column, int32_t& row);

// ---- what the picking pass found

// What the window has to do after a pick beyond what ApplyPickEntry did itself.
struct TPickOutcome {
    bool HoverChanged = false;    // a cell face was hit: Hover* hold it
    bool ObjectPicked = false;    // another object became selected: its panel must show it
    bool RoadNodePicked = false;  // another road node became selected: its panel must show it
    bool ZonePicked = false;      // show Zone / Area in the zone lists, then select them (see below)
    int32_t Zone = -1, Area = -1, Vertex = -1;
};

// Applies a picked entry (null: nothing was hit). A cell face becomes the hover cell. Anything else
// counts only while a press other than the right button is being followed: an object or a road node is
// selected at once (reported when the selection changed); a zone is reported for the zone lists, except
// while the zone mode button is down (zoneModeDown) and the draw tool's move variant is active.
TPickOutcome ApplyPickEntry(TEditorView& editor, const TpickingEntry* entry, bool zoneModeDown);
