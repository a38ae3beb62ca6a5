/*
 * Plain functions over the dummy vector and edit texts hold the dummy editor's rules, and the
 * window only applies their results. Numeric texts go through ParseNumber, which trims blanks,
 * drops one leading plus and refuses partial, non-ASCII or non-finite text; each caller picks its
 * own default when it gives nothing. World and panel coordinates meet at the picture's centre,
 * with DummyPixelsPerUnit pixels per unit: ToScreen rounds to a pixel, and DummyPointOfScreen maps
 * back without rounding. Every function that takes a dummy index checks it first.
 */
#include "u_wsm_dummies.h"

#include "sys_file.h"
#include "sys_format.h"
#include "u_wsm_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

std::string TrimmedAscii(std::u16string_view text)
{
    std::string s;
    for (char16_t c : text) {
        // Any character above 127 turns the whole text into "?", which no number parse accepts.
        if (c > 127) return "?";
        s.push_back(char(c));
    }
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    // Only leading and trailing blanks and tabs go; inner ones stay and make the parse fail.
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

template <class T>
std::optional<T> ParseNumber(std::u16string_view text)
{
    std::string s = TrimmedAscii(text);
    // from_chars takes no leading plus, so one is removed here; "++5" still fails.
    if (!s.empty() && s[0] == '+') s.erase(0, 1);
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Empty text, out-of-range values and trailing characters give nothing. Floating "inf" and
    // "nan" parse but are refused just below.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(v)) return std::nullopt;
    return v;
}

long double RoundHalfEven(long double v)
{
    const long double down = std::floor(v);
    const long double diff = v - down;
    if (diff < 0.5L) return down;
    if (diff > 0.5L) return down + 1;
    // Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, which
    // is odd) gives -2.
    return std::fmod(down, 2.0L) == 0 ? down : down + 1;
}

std::optional<int32_t> ToScreen(int32_t start, int32_t size, float v)
{
    if (!std::isfinite(v)) return std::nullopt;
    // Example: start 10, size 301 and v 0.5 give 10 + 150 + 64 = 224, where size / 2 is integer
    // division.
    const long double pixel = start + size / 2 + RoundHalfEven(static_cast<long double>(v) * DummyPixelsPerUnit);
    // Far beyond any panel: not drawn.
    if (std::fabs(pixel) > 1e6L) return std::nullopt;
    return static_cast<int32_t>(pixel);
}

bool ValidIndex(const std::vector<Tdummy>& dummies, int index)
{
    return index >= 0 && size_t(index) < dummies.size();
}

}  // namespace

TDummyCount DummyCountOfText(std::u16string_view text)
{
    const std::optional<int64_t> n = ParseNumber<int64_t>(text);
    const std::u16string most = UTF8ToUTF16(std::to_string(MaxDummies));
    // Text that does not parse counts as MaxDummies, like a count above it, and both replace the
    // text. A count in range returns no new text, so "+5" stays as typed.
    if (!n || *n > MaxDummies) return {MaxDummies, most};
    if (*n < 0) return {0, u"0"};
    return {int32_t(*n), std::nullopt};
}

void ResizeDummies(std::vector<Tdummy>& dummies, int32_t count)
{
    // A negative count empties the vector.
    dummies.resize(size_t(std::max(count, 0)));
}

std::vector<std::u16string> DummyItemTexts(int32_t count)
{
    std::vector<std::u16string> items;
    for (int32_t i = 0; i < count; ++i)
        items.push_back(i == 0 ? u"Drivers Door: 1" : FormatW(u"Dummy: %d", i + 1));
    return items;
}

std::u16string AddDummyText(std::u16string_view countText)
{
    const int64_t n = ParseNumber<int64_t>(countText).value_or(0);
    // The clamp bounds the result whatever was typed: "7" gives "8" and "abc" gives "1".
    return UTF8ToUTF16(std::to_string(std::clamp<int64_t>(n, -1'000'000, 1'000'000) + 1));
}

std::u16string RemoveDummyText(std::u16string_view countText)
{
    const int64_t n = ParseNumber<int64_t>(countText).value_or(0);
    // "7" gives "6" and "0" gives "-1", which DummyCountOfText reads as 0.
    return UTF8ToUTF16(std::to_string(std::clamp<int64_t>(n, -1'000'000, 1'000'000) - 1));
}

void RemoveDummyAt(std::vector<Tdummy>& dummies, int index)
{
    if (!ValidIndex(dummies, index)) return;
    // Each record is copied through a Tfile round trip (WriteDummy, then ReadDummy after seeking
    // back) rather than by assignment. The vector keeps its length, so afterwards the last two
    // records are equal.
    for (size_t i = size_t(index); i + 1 < dummies.size(); ++i) {
        Tfile stream;
        WriteDummy(dummies[i + 1], stream);
        stream.Seek(0, 0);
        Tdummy copy;
        ReadDummy(copy, stream);
        dummies[i] = std::move(copy);
    }
}

uint8_t SitOffsetOfText(std::u16string_view text)
{
    const long double offset = std::clamp(ParseNumber<long double>(text).value_or(0.0L), 0.0L, 1.0L);
    // 1/255 held to 64 significant bits, so that 0.5 gives 127 (the quotient lies just below 127.5).
    const long double step = 1.0L / 255.0L;
    return static_cast<uint8_t>(std::clamp(RoundHalfEven(offset / step), 0.0L, 255.0L));
}

std::u16string SitOffsetText(uint8_t sitOffset)
{
    // 127 reads back as "0.498".
    return FormatW(u"%0.3f", sitOffset / 255.0);
}

float ShapeHeightOfText(std::u16string_view text)
{
    float v = MaxShapeHeight;
    // Unreadable text gives MaxShapeHeight. Only the upper bound is applied, so negative heights
    // pass.
    if (!TextToFloat32(text, v)) return MaxShapeHeight;
    return std::min(v, MaxShapeHeight);
}

std::u16string ShapeHeightText(float height)
{
    return FormatW(u"%0.5f", height);
}

bool FlipPrevious(std::vector<Tdummy>& dummies, int index)
{
    // Index 0 has no previous dummy and is refused.
    if (!ValidIndex(dummies, index) || index == 0) return false;
    dummies[size_t(index)].X = dummies[size_t(index) - 1].X;
    dummies[size_t(index)].Y = -dummies[size_t(index) - 1].Y;
    return true;
}

bool MirrorPrevious(std::vector<Tdummy>& dummies, int index)
{
    if (!ValidIndex(dummies, index) || index == 0) return false;
    dummies[size_t(index)].X = -dummies[size_t(index) - 1].X;
    dummies[size_t(index)].Y = dummies[size_t(index) - 1].Y;
    return true;
}

bool CenterX(std::vector<Tdummy>& dummies, int index)
{
    if (!ValidIndex(dummies, index)) return false;
    dummies[size_t(index)].X = 0;
    return true;
}

bool ResetPosition(std::vector<Tdummy>& dummies, int index)
{
    if (!ValidIndex(dummies, index)) return false;
    dummies[size_t(index)].X = 0;
    dummies[size_t(index)].Y = 0;
    return true;
}

std::optional<int32_t> DummyToScreenX(const TDummyPicturePlace& place, float x)
{
    return ToScreen(place.Left, place.Width, x);
}

std::optional<int32_t> DummyToScreenY(const TDummyPicturePlace& place, float y)
{
    return ToScreen(place.Top, place.Height, y);
}

Vector2 DummyPointOfScreen(const TDummyPicturePlace& place, int32_t mx, int32_t my)
{
    const int64_t dx = int64_t(mx) - place.Width / 2 - place.Left;
    const int64_t dy = int64_t(my) - place.Height / 2 - place.Top;
    // 0.0078125 is 1/128, the inverse of DummyPixelsPerUnit. With Left 10 and Width 301, mx 224
    // gives dx 64 and x 0.5, which matches the ToScreen example.
    return {float(double(dx) * 0.0078125), float(double(dy) * 0.0078125)};
}

int NearestShapePoint(const TShapePointArray& points, Vector2 p, double radius)
{
    int best = -1;
    double bestDistance = radius;
    for (size_t j = 0; j < points.size(); ++j) {
        const double d = std::hypot(double(points[j].x) - p.x, double(points[j].y) - p.y);
        // The comparison is strict: a point exactly at radius is not taken, and on equal distances
        // the earlier point stays.
        if (d < bestDistance) {
            bestDistance = d;
            best = int(j);
        }
    }
    return best;
}

TManipulation DummyManipulatorClick(Tdummy& dummy, Vector2 p, uint8_t vertexMode, int selectedVertex)
{
    TManipulation result;
    if (dummy.Type == DummyPhysicsShape) {
        // In move mode without a valid selected vertex nothing changes and Changed stays false.
        if (vertexMode == ShapeVertexMove) {
            if (selectedVertex >= 0 && size_t(selectedVertex) < dummy.Points.size()) {
                dummy.Points[size_t(selectedVertex)] = p;
                result.Changed = true;
            }
        } else {
            // Any mode other than ShapeVertexMove selects, and it always sets SelectVertex, to -1
            // when no point is near enough.
            result.SelectVertex = NearestShapePoint(dummy.Points, p);
        }
        return result;
    }
    dummy.X = p.x;
    dummy.Y = p.y;
    result.Changed = true;
    return result;
}

bool SetDoorDeltas(std::vector<Tdummy>& dummies, int count)
{
    // Indices beyond the vector are ignored.
    count = std::clamp<int>(count, 0, int(dummies.size()));
    const auto isDoor = [](const Tdummy& d) { return d.Type == DummyNormalDoor || d.Type == DummyWalkInDoor; };
    TBoundingBox box;
    boxclear(box);
    int doors = 0;
    for (int i = 0; i < count; ++i)
        if (isDoor(dummies[size_t(i)])) {
            // The box takes in door-type dummies only, and its boxcenter c splits them below.
            boxaddpoint(box, Vector{dummies[size_t(i)].X, dummies[size_t(i)].Y, 0});
            ++doors;
        }
    bool driver = false;
    const Vector c = boxcenter(box);
    for (int i = 0; i < count; ++i) {
        Tdummy& d = dummies[size_t(i)];
        if (!isDoor(d)) continue;
        // With a single door, that door gets animation 0 and counts as the driver at once.
        if (doors == 1) {
            d.DeltaAnimation = 0;
            return true;
        }
        // Doors with X > c.x get 0 when Y >= c.y, else 1, and the rest get 2 or 3 by the same
        // test. Only a door given 0 sets driver, so no doors, or none in that quadrant, returns
        // false.
        if (d.X > c.x) {
            d.DeltaAnimation = d.Y >= c.y ? 0 : 1;
            driver = driver || d.Y >= c.y;
        } else {
            d.DeltaAnimation = d.Y >= c.y ? 2 : 3;
        }
    }
    return driver;
}

std::u16string DummyTypeText(uint8_t type)
{
    // Types past the end of DummyTypeNames get the numbered text.
    if (type < DummyTypeNames.size()) return std::u16string(DummyTypeNames[type]);
    return FormatW(u"Unknown type %d", int(type));
}
