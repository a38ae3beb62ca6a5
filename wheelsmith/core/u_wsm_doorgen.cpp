/*
 * Builds the four door-opening cells of a vehicle sheet. GenerateDoorSheet parses the point items
 * and draws the door and hide polygons at four times the cell size, then shrinks them into soft
 * masks. It copies cell 0 as the clean vehicle, and CutOutDoor splits that into a vehicle with a
 * black hole and a lone door. Each of the four states starts again from that same vehicle and
 * door: BuildDoorState turns the door about the pivot and adds it on, and the result goes into its
 * cell. The helpers in the anonymous namespace parse integers, clip single pixels, walk lines and
 * weight samples.
 */
#include "u_wsm_doorgen.h"

#include "sys_errors.h"
#include "sys_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Blanks and tabs are dropped wherever they stand, so " 1 2" reads as 12, and a character above
// 127 refuses the whole item. from_chars takes a minus sign but no plus, so "+5" gives nothing.
std::optional<int32_t> ParseInt(std::u16string_view text)
{
    std::string s;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\t') continue;
        if (c > 127) return std::nullopt;
        s.push_back(char(c));
    }
    int32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Empty text, a value outside int32 and any trailing character all give nothing.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

void Report(const TWorkProgress& progress, const std::u16string& text)
{
    // A progress that tests false is skipped, so callers may pass the default {}.
    if (progress) progress(text);
}

void Plot(TImage32& image, int64_t x, int64_t y, uint32_t argb)
{
    if (x >= 0 && y >= 0 && x < image.Width() && y < image.Height()) image.SetPixel(int(x), int(y), argb);
}

void DrawLine(TImage32& image, TDoorPoint a, TDoorPoint b, uint32_t argb)
{
    int64_t x = a.X, y = a.Y;
    const int64_t dx = std::llabs(int64_t(b.X) - a.X), dy = -std::llabs(int64_t(b.Y) - a.Y);
    const int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
    // Integer Bresenham for every octant: err tracks the distance from the ideal line, and e2
    // decides whether x, y or both step. Example (0,0) to (3,1): dx 3, dy -1, err 2, and the walk
    // plots (0,0), (1,0), (2,1), (3,1).
    int64_t err = dx + dy;
    // Lines far outside the picture are walked only while they can still touch it.
    const int64_t limit = int64_t(image.Width()) + image.Height() + dx - dy;
    for (int64_t steps = 0; steps <= limit; ++steps) {
        Plot(image, x, y, argb);
        // Checked after plotting, so both endpoints are drawn and a zero-length line plots its
        // single pixel.
        if (x == b.X && y == b.Y) break;
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Catmull-Rom weights.
double Cubic(double t)
{
    // The weight is 1 at t = 0 and 0 at every other integer, so a sample that lands exactly on a
    // pixel copies it. At fraction 0.5 the four taps weigh -0.0625, 0.5625, 0.5625, -0.0625, which
    // add up to 1.
    t = std::fabs(t);
    if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;
    if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0;
}

}  // namespace

std::optional<TDoorPoint> ParseDoorPoint(std::u16string_view item)
{
    // Splits at the first comma, so "3,4,5" fails because "4,5" does not parse whole.
    const size_t comma = item.find(u',');
    if (comma == std::u16string_view::npos) return std::nullopt;
    const auto x = ParseInt(item.substr(0, comma)), y = ParseInt(item.substr(comma + 1));
    if (!x || !y) return std::nullopt;
    return TDoorPoint{*x, *y};
}

std::u16string DoorPointText(int32_t x, int32_t y)
{
    return FormatW(u"%d,%d", x, y);
}

std::vector<TDoorPoint> ParseDoorPoints(const std::vector<std::u16string>& items)
{
    std::vector<TDoorPoint> points;
    for (const std::u16string& item : items)
        if (const auto p = ParseDoorPoint(item)) points.push_back(*p);
    return points;
}

void DrawMaskPolygon(TImage32& image, uint32_t argb, const std::vector<TDoorPoint>& points)
{
    const size_t n = points.size();
    // With no points nothing is drawn, not even an outline.
    if (n == 0) return;
    if (n >= 3) {
        std::vector<double> crossings;
        for (int y = 0; y < image.Height(); ++y) {
            // Each row is sampled at its pixel centre. Because cy is a half and the points are
            // integers, no vertex ever lies on the scanline.
            const double cy = y + 0.5;
            crossings.clear();
            for (size_t i = 0; i < n; ++i) {
                const TDoorPoint a = points[i], b = points[(i + 1) % n];
                // An edge counts only when its ends lie on different sides of cy, so horizontal
                // edges never count.
                if ((a.Y <= cy) == (b.Y <= cy)) continue;
                // Linear interpolation in double, with the differences taken in int64. The divisor
                // cannot be 0 because the ends straddle cy.
                crossings.push_back(a.X + (cy - a.Y) * double(int64_t(b.X) - a.X) / double(int64_t(b.Y) - a.Y));
            }
            // Sorted crossings pair up as inside spans (even-odd): crossings 1, 3, 6, 8 give the
            // spans [1,3) and [6,8).
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
                // Pixels whose centre lies between the two crossings.
                const double from = std::max(0.0, std::ceil(crossings[k] - 0.5));
                // Example with crossings 2.0 and 5.0: from = ceil(1.5) = 2 and to = ceil(4.5) = 5,
                // which fills pixels 2, 3 and 4, whose centres lie in [2, 5). The clamps keep the
                // span inside the row.
                const double to = std::min(double(image.Width()), std::ceil(crossings[k + 1] - 0.5));
                for (int x = int(from); x < int(to); ++x) image.SetPixel(x, y, argb);
            }
        }
    }
    // The outline goes over the fill and closes back to the first point, so edge pixels missed by
    // the centre test are still set.
    for (size_t i = 0; i < n; ++i) DrawLine(image, points[i], points[(i + 1) % n], argb);
}

TImage32 MakeDoorMask(const std::vector<TDoorPoint>& viewPoints, int cellWidth, int cellHeight)
{
    TImage32 big(cellWidth * DoorViewFactor, cellHeight * DoorViewFactor);
    big.Fill(0xFF000000);
    DrawMaskPolygon(big, 0xFFFFFFFF, viewPoints);
    // The bicubic reduction turns the hard white edge into grey levels, which CutOutDoor treats as
    // partial coverage.
    return ResizeBicubic(big, cellWidth, cellHeight);
}

uint8_t ClampByte(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

int32_t ClampToRange(int32_t v, int32_t m)
{
    return std::clamp(v, 0, m);
}

void CutOutDoor(const TImage32& doorMask, const TImage32& hideMask, TImage32& vehicle, TImage32& door)
{
    PXB_ASSERT(doorMask.Width() == vehicle.Width() && doorMask.Height() == vehicle.Height() &&
                   hideMask.Width() == vehicle.Width() && hideMask.Height() == vehicle.Height(),
               "door masks differ from the cell in size.");
    // door starts as a full copy of the untouched vehicle, and the loop then trims both images in
    // one pass.
    door = vehicle;
    for (int y = 0; y < vehicle.Height(); ++y) {
        const uint8_t* d = doorMask.Row(y);
        const uint8_t* t = hideMask.Row(y);
        uint8_t* c = vehicle.Row(y);
        uint8_t* o = door.Row(y);
        for (int x = 0; x < vehicle.Width(); ++x) {
            const size_t p = size_t(x) * 4;
            // Bytes B, G, R, A.
            for (int ch = 0; ch < 3; ++ch) c[p + ch] = ClampByte(c[p + ch] - d[p + ch]);
            // Above, the colour bytes drop by the door mask byte for byte; the arithmetic runs in
            // int and is clamped at 0, so a fully covered pixel turns black. Alpha drops only by
            // the hide mask's red byte.
            c[p + 3] = ClampByte(c[p + 3] - t[p + 2]);
            // 255 - d: a pixel wholly inside the door keeps its exact value.
            const int keep = 255 - d[p + 2];
            // Worked values: d 255 leaves the door pixel as it is, d 0 takes 255 from every byte
            // so the pixel becomes transparent, and d 200 takes 55 from each byte, alpha included.
            for (int ch = 0; ch < 4; ++ch) o[p + ch] = ClampByte(o[p + ch] - keep);
        }
    }
}

TImage32 BuildDoorState(const TImage32& vehicle, const TImage32& door, int32_t px, int32_t py, int32_t angle)
{
    std::fprintf(stderr, "Door generating %d\n", int(angle));
    const int w = door.Width(), h = door.Height();
    // Sampling maps a result pixel back into the door image: the inverse of the turn.
    const double a = angle * std::numbers::pi / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    // Where the turned door has no alpha, the vehicle pixel stays as it is. The loop needs door
    // and vehicle to be the same size, as CutOutDoor makes them.
    TImage32 result = vehicle;
    for (int y = 0; y < h; ++y) {
        uint8_t* out = result.Row(y);
        for (int x = 0; x < w; ++x) {
            const double dx = double(x) - px, dy = double(y) - py;
            // Rotates (dx, dy) by angle about the pivot to find the door pixel that feeds output
            // (x, y). Example: angle 90, pivot (0,0), output (1,0) gives sx 0, sy 1.
            const double sx = px + dx * ca - dy * sa;
            const double sy = py + dx * sa + dy * ca;
            const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            double acc[4] = {0, 0, 0, 0};
            // Samples a 4 x 4 neighbourhood from floor - 1 to floor + 2. Taps outside the door are
            // skipped without renormalising, so the edges fade toward transparent.
            for (int j = -1; j <= 2; ++j) {
                const int yy = y0 + j;
                if (yy < 0 || yy >= h) continue;
                const double wy = Cubic(j - fy);
                if (wy == 0) continue;
                const uint8_t* row = door.Row(yy);
                for (int i = -1; i <= 2; ++i) {
                    const int xx = x0 + i;
                    if (xx < 0 || xx >= w) continue;
                    const double wgt = wy * Cubic(i - fx);
                    if (wgt == 0) continue;
                    const uint8_t* p = row + size_t(xx) * 4;
                    const double alpha = p[3];
                    // Colour is accumulated premultiplied by alpha, so pixels CutOutDoor made
                    // transparent add no colour to the edge.
                    for (int ch = 0; ch < 3; ++ch) acc[ch] += wgt * p[ch] * alpha / 255.0;
                    acc[3] += wgt * alpha;
                }
            }
            // The negative lobes can push the sums outside 0..255, so alpha is clamped before it
            // becomes a divisor.
            const double alpha = std::clamp(acc[3], 0.0, 255.0);
            const uint8_t sampleA = uint8_t(std::lround(alpha));
            // Alpha that rounds to 0 (below 0.5) leaves the vehicle pixel; otherwise the division
            // below never divides by 0.
            if (sampleA == 0) continue;
            uint8_t* r = out + size_t(x) * 4;
            for (int ch = 0; ch < 3; ++ch) {
                // The colour is un-premultiplied, then added to the vehicle's byte and capped at
                // 255, so the black hole takes the door's colour exactly.
                const double c = std::clamp(acc[ch] * 255.0 / alpha, 0.0, 255.0);
                r[ch] = uint8_t(std::min(255L, long(r[ch]) + std::lround(c)));
            }
            r[3] = uint8_t(std::min(255, r[3] + sampleA));
        }
    }
    return result;
}

TImage32 GenerateDoorSheet(const TDeltaSet& set, const TDoorGenInput& input, const TWorkProgress& progress)
{
    PXB_ASSERT(!set.DeltaSheet.Empty() && set.CellWidth > 0 && set.CellHeight > 0, "no sheet to generate doors on.");
    const int w = set.CellWidth, h = set.CellHeight;
    Report(progress, u"Preparing image masks");
    const TImage32 doorMask = MakeDoorMask(ParseDoorPoints(input.DoorMask), w, h);
    const TImage32 hideMask = MakeDoorMask(ParseDoorPoints(input.HideMask), w, h);

    TImage32 sheet = set.DeltaSheet;
    TImage32 vehicle(w, h);
    // Cell 0 of the sheet is the clean vehicle that every state starts from.
    CopyRect(sheet, DeltaOnImageStartX(w, 0, 0), DeltaOnImageStartY(h, 0, 0), w, h, vehicle, 0, 0);
    TImage32 door;
    CutOutDoor(doorMask, hideMask, vehicle, door);

    const std::vector<TDoorPoint> pivots = ParseDoorPoints(input.Pivot);
    const TDoorPoint pivot = pivots.empty() ? TDoorPoint{} : pivots.front();
    // Converts view pixels to cell pixels by integer division: the default "681,722" gives (170,
    // 180), and with no parsable item the pivot is (0,0).
    const int32_t px = pivot.X / DoorViewFactor, py = pivot.Y / DoorViewFactor;
    // States n = 1..4 go to cells base to base + 3, so cells 2-5, or 6-9 for rear doors.
    const int base = input.RearDoors ? 6 : 2;
    const auto& angles = DoorAngles[input.RotateFurther ? 1 : 0];
    for (int n = 1; n <= 4; ++n) {
        Report(progress, FormatW(u"Preparing door %d", n));
        // Each state turns the same untouched door, so no state builds on the one before it.
        const TImage32 state = BuildDoorState(vehicle, door, px, py, angles[size_t(n - 1)]);
        const int cell = base + n - 1;
        CopyRect(state, 0, 0, w, h, sheet, DeltaOnImageStartX(w, cell, 0), DeltaOnImageStartY(h, cell, 0));
    }
    Report(progress, u"finishing");
    return sheet;
}
