// The preview's state and arithmetic: camera, drag and wheel, the smoothed clock, the sprite quad, which
// delta slots the door bars lay over the clean vehicle, and the dummies as a list of primitives that the
// GL layer only plays back.
//
// The preview draws in world units; a vehicle point (x, y) (x right, y down on the sheet) is drawn at
// (x, -y). One world unit is 64 x scale pixels of the cell.
#pragma once

#include "cd32_format.h"
#include "sys_calc.h"
#include "u_wsm_model.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

// Milliseconds from any fixed start.
using TMillisecondClock = std::function<int64_t()>;
int64_t SteadyMilliseconds();

// The wheel can zoom in this far and no further (0 would collapse the projection, below it mirror it).
inline constexpr double MinPreviewZoom = 0.01;

struct TPreviewProjection {
    double Left = 0, Right = 0, Bottom = 0, Top = 0, Near = 0, Far = 0;
};

class TPreviewState {
public:
    explicit TPreviewState(TMillisecondClock clock = SteadyMilliseconds);

    double PreviewPanX = -1.0;
    double PreviewPanY = 0.79;
    double PreviewZoom = 1.0;
    bool PreviewDragging = false;
    int DragLastX = 0;
    int DragLastY = 0;
    // A sheet has been uploaded: the sprite quad is drawn.
    bool SpriteLoaded = false;

    int64_t AnimClock = 0;
    int64_t StartTick = 0;
    int64_t PreviousClock = 0;

    // The orthographic box for a panel of w x h logical pixels.
    TPreviewProjection Projection(int w, int h) const;

    // Any button: the drag starts; the picture then follows the mouse, slower than the pointer.
    void MouseDown(int x, int y);
    // A panel without area moves nothing.
    void MouseMove(int x, int y, int panelWidth, int panelHeight);
    void MouseUp();
    // angleDelta in eighths of a degree (120 a notch); forward zooms in.
    void Wheel(int delta);

    // One frame's clock step: AnimClock follows the elapsed milliseconds, half and half.
    void Step();
    // The "rotate view" angle, -AnimClock / 20 degrees, reduced to (-360, 360].
    double SpinAngle() const;

private:
    TMillisecondClock clock_;
};

// Half the sprite quad's sides in world units; scale as SpriteScaleOf gives it.
struct TQuadHalfSize {
    float HalfWidth = 0, HalfHeight = 0;
};
TQuadHalfSize SpriteQuadHalfSize(int32_t cellWidth, int32_t cellHeight, float scale);

// The positions 0 to 4 of the four door bars.
struct TDoorBars {
    int FrontLeft = 0, RearLeft = 0, FrontRight = 0, RearRight = 0;
};
// The slots written into the preview's textures, in order: slot 0, the door states of the bars not at 0
// (front left, rear left, front right, rear right; unused slots skipped), then slot 1 when it is used
// (into the turret texture). Nothing before a sheet has a file name.
std::vector<int> OverlayPlan(const TVehicleModel& model, const TDoorBars& bars);

// One primitive of the dummies' drawing.
enum class TFigureKind {
    Marker,       // a square of 0.02 with both diagonals, turned 45 degrees, at Points[0]
    WheelMarker,  // the same unturned, scaled (0.02, 0.05)
    Line,         // Points[0] to Points[1]
    LineLoop,     // through every point
};
struct TFigure {
    TFigureKind Kind = TFigureKind::Marker;
    std::array<float, 3> Colour{1, 1, 1};
    float LineWidth = 1;
    std::vector<Vector2> Points;  // in drawing coordinates (y up)
};
inline constexpr std::array<float, 3> FigureWhite{1, 1, 1};
inline constexpr std::array<float, 3> FigureRed{1, 0, 0};
inline constexpr std::array<float, 3> FigureBlue{0, 0, 1};

// Every dummy's figures, in order, the selected one's last (red, over the others, which are white).
std::vector<TFigure> DummyFigures(const std::vector<Tdummy>& dummies, int selected);

// What the file named on the command line is: nothing when it does not exist.
TWheelsmithFile StartFileKind(const std::filesystem::path& name);
