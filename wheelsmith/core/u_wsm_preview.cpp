/*
 * Keeps the preview camera, drag, wheel zoom and animation clock as plain numbers, and turns the
 * model and dummies into lists that the GL layer draws. MouseDown, MouseMove and MouseUp must come
 * in that order for a drag to pan, and Projection reads the pan and zoom they leave. OverlayPlan
 * and DummyFigures are free functions that read their inputs and return new vectors on each call.
 */
#include "u_wsm_preview.h"

#include <algorithm>
#include <chrono>
#include <cmath>

int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TPreviewState::TPreviewState(TMillisecondClock clock) : clock_(std::move(clock))
{
    // The clock is supplied by the caller, so AnimClock counts from whatever this first reading
    // returns.
    StartTick = clock_();
}

TPreviewProjection TPreviewState::Projection(int w, int h) const
{
    // The pan enters at a quarter and X is negated. With the defaults (-1, 0.79) the centre is
    // (0.25, 0.1975); at zoom 1 a 400-pixel-wide panel spans 0.8 either side, i.e. -0.55 to 1.05.
    const double cx = -PreviewPanX * 0.25, cy = PreviewPanY * 0.25;
    const double hw = PreviewZoom * 0.002 * w, hh = PreviewZoom * 0.002 * h;
    // Near -1 rather than 0: vertices at z = 0 must not be clipped by rounding.
    return {cx - hw, cx + hw, cy - hh, cy + hh, -1, 500};
}

void TPreviewState::MouseDown(int x, int y)
{
    DragLastX = x;
    DragLastY = y;
    PreviewDragging = true;
}

void TPreviewState::MouseMove(int x, int y, int panelWidth, int panelHeight)
{
    if (!PreviewDragging) return;
    if (panelWidth > 0 && panelHeight > 0) {
        // A drag across the whole panel width adds PreviewZoom to the pan, so the same drag moves
        // less when zoomed in.
        PreviewPanX += double(x - DragLastX) * PreviewZoom / panelWidth;
        PreviewPanY += double(y - DragLastY) * PreviewZoom / panelHeight;
    }
    DragLastX = x;
    DragLastY = y;
}

void TPreviewState::MouseUp()
{
    PreviewDragging = false;
}

void TPreviewState::Wheel(int delta)
{
    // One notch of 120 lowers the zoom by 0.06; the clamp stops at MinPreviewZoom.
    PreviewZoom = std::max(MinPreviewZoom, PreviewZoom - delta / 2000.0);
}

void TPreviewState::Step()
{
    PreviousClock = AnimClock;
    // Each step moves halfway toward the elapsed time. For example, 100 before and 300 elapsed
    // gives 200, then 250.
    AnimClock = (PreviousClock + (clock_() - StartTick)) / 2;
}

double TPreviewState::SpinAngle() const
{
    // Reduced in double: as a float the angle coarsens after a day of running.
    return std::fmod(-double(AnimClock) / 20.0, 360.0);
}

TQuadHalfSize SpriteQuadHalfSize(int32_t cellWidth, int32_t cellHeight, float scale)
{
    // For example, a 128-pixel cell at scale 1 is 2 world units wide, so its half width is 1.
    return {float(cellWidth * (1.0 / 64) / scale * 0.5), float(cellHeight * (1.0 / 64) / scale * 0.5)};
}

std::vector<int> OverlayPlan(const TVehicleModel& model, const TDoorBars& bars)
{
    std::vector<int> plan;
    // An empty file name stands for no sheet, so nothing is overlaid.
    if (model.SheetFileName.empty()) return plan;
    plan.push_back(0);
    const std::pair<int, int> doors[] = {
        {bars.FrontLeft, 1}, {bars.RearLeft, 5}, {bars.FrontRight, 19}, {bars.RearRight, 23}};
    for (const auto& [p, base] : doors) {
        // Position 0 and positions outside 1 to 4 add nothing.
        if (p <= 0 || p > 4) continue;
        if (model.DeltaSlots[size_t(base + p)].Used) plan.push_back(base + p);
    }
    if (model.DeltaSlots[1].Used) plan.push_back(1);
    return plan;
}

std::vector<TFigure> DummyFigures(const std::vector<Tdummy>& dummies, int selected)
{
    std::vector<TFigure> figures;
    // The selected dummy last: its colour must show where others lie on the same places (a wheel is
    // drawn on both sides, so two wheels of an axle share their markers).
    std::vector<size_t> order;
    // A selected index outside the list leaves the plain order, with every dummy white.
    for (size_t i = 0; i < dummies.size(); ++i)
        if (int(i) != selected) order.push_back(i);
    if (selected >= 0 && size_t(selected) < dummies.size()) order.push_back(size_t(selected));
    for (const size_t i : order) {
        const Tdummy& d = dummies[i];
        const auto colour = int(i) == selected ? FigureRed : FigureWhite;
        const Vector2 at{d.X, -d.Y};
        if (d.Type == DummyPhysicsShape) {
            // A shape without points draws nothing, not even a marker.
            if (d.Points.empty()) continue;
            TFigure loop{TFigureKind::LineLoop, colour, 1, {}};
            for (const Vector2& p : d.Points) loop.Points.push_back({p.x, -p.y});
            figures.push_back(std::move(loop));
            continue;
        }
        // SitOffset is a byte: 51 gives 0.2, and a door at X = 0.5 gets its seat at 0.3.
        float s = d.SitOffset / 255.0f;
        if (s > 0 && (d.Type == DummyNormalDoor || d.Type == DummyWalkInDoor)) {
            // The seat lies towards the vehicle's centre line.
            if (d.X >= 0) s = -s;
            const Vector2 seat{d.X + s, -d.Y};
            figures.push_back({TFigureKind::Marker, colour, 1, {at}});
            figures.push_back({TFigureKind::Marker, FigureBlue, 1, {seat}});
            figures.push_back({TFigureKind::Line, FigureBlue, 1, {at, seat}});
        } else if (d.Type == DummyFrontWheel || d.Type == DummyRearWheel) {
            // The sign of X is dropped, so the wheel is always drawn on both sides, joined by a
            // line of width 2.
            const Vector2 right{std::fabs(d.X), -d.Y}, left{-std::fabs(d.X), -d.Y};
            figures.push_back({TFigureKind::WheelMarker, colour, 1, {right}});
            figures.push_back({TFigureKind::WheelMarker, colour, 1, {left}});
            figures.push_back({TFigureKind::Line, FigureBlue, 2, {right, left}});
        } else {
            figures.push_back({TFigureKind::Marker, colour, 1, {at}});
        }
    }
    return figures;
}

TWheelsmithFile StartFileKind(const std::filesystem::path& name)
{
    std::error_code ec;
    // The error_code form does not throw, so a missing or unreadable path simply gives Other.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec)) return TWheelsmithFile::Other;
    return WheelsmithFileKind(name);
}
