/*
 * Turns a sprite's opaque pixels, or a given size, into the outlines of physics-shape dummies.
 * Pixels with alpha above 200 are snapped to a 5-pixel grid around the image centre and scaled to
 * world units (64 pixels a unit, divided by the scale). They may then be mirrored across x = 0,
 * sorted with ComparePoints and reduced to their convex hull. The hull code needs sorted input:
 * optimizedummyhull sorts before ConvexHull, and ShapeFromPoints sorts and drops repeats before
 * MonotoneChain. The remaining functions edit a shape dummy's vertices and build the window's
 * texts.
 */
#include "u_wsm_hull.h"

#include "sys_format.h"
#include "u_wsm_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>

namespace {

// The nearest multiple of 5 of a pixel offset (halves to even, as the rounding of 0.2 x offset).
int Grid(int offset)
{
    // Example: offset 7 gives 1.4, rounded to 1, so 5; 13 gives 2.6, so 15; -7 gives -5.
    return 5 * int(std::nearbyint(offset * 0.2));
}

void ScalePoints(TShapePointArray& points, float scale)
{
    for (Vector2& p : points) {
        // 64 pixels at scale 0.5 give 2.0 units.
        p.x = float(p.x * (1.0 / 64) / scale);
        p.y = float(p.y * (1.0 / 64) / scale);
    }
}

// Every point (x, y) as (|x|, y) and (-|x|, y).
TShapePointArray Mirrored(const TShapePointArray& points)
{
    TShapePointArray doubled;
    doubled.reserve(points.size() * 2);
    for (const Vector2& p : points) {
        // A point on x = 0 yields 0 and -0, which compare equal.
        doubled.push_back({std::fabs(p.x), p.y});
        doubled.push_back({-std::fabs(p.x), p.y});
    }
    return doubled;
}

// Andrew's monotone chain over n >= 2 sorted points, into hull (room for 2n); the chain ends on the
// point it began with, which is not counted.
int MonotoneChain(TShapePointArray& hull, const TShapePointArray& points)
{
    const int n = int(points.size());
    int k = 0;
    // Builds the lower chain from left to right. Cross2D <= 0 pops the last point, so collinear
    // points are dropped as well.
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && Cross2D(hull[size_t(k - 2)], hull[size_t(k - 1)], points[size_t(i)]) <= 0) --k;
        hull[size_t(k++)] = points[size_t(i)];
    }
    // t keeps the upper chain from popping back into the finished lower chain.
    const int t = k + 1;
    for (int i = n - 2; i >= 0; --i) {
        while (k >= t && Cross2D(hull[size_t(k - 2)], hull[size_t(k - 1)], points[size_t(i)]) <= 0) --k;
        hull[size_t(k++)] = points[size_t(i)];
    }
    // Example with two points a, b: the lower chain is a, b, the upper chain adds a again, k
    // becomes 3, and 2 is returned.
    return k - 1;
}

void SortAll(TShapePointArray& points)
{
    if (!points.empty()) SortPoints(points, 0, int(points.size()) - 1, ComparePoints);
}

}  // namespace

void OpaquePixelsToPoints(const TImage32& image, TShapePointArray& points)
{
    points.clear();
    const int w = image.Width(), h = image.Height();
    // Goes column by column, one point per opaque pixel, so pixels sharing a grid cell repeat
    // their point.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (image.Row(y)[size_t(x) * 4 + 3] > 200) points.push_back({float(Grid(x - w / 2)), float(Grid(y - h / 2))});
}

void OpaqueOutlinePoints(const TImage32& image, TShapePointArray& points)
{
    points.clear();
    std::map<int, std::pair<int, int>> columns;  // grid x -> lowest and highest grid y
    const int w = image.Width(), h = image.Height();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            if (row[size_t(x) * 4 + 3] <= 200) continue;
            const int gx = Grid(x - w / 2), gy = Grid(y - h / 2);
            auto [it, fresh] = columns.try_emplace(gx, gy, gy);
            if (!fresh) {
                it->second.first = std::min(it->second.first, gy);
                it->second.second = std::max(it->second.second, gy);
            }
        }
    }
    // Keeping only each column's top and bottom leaves the hull unchanged, since the rest lie
    // between them. std::map yields ascending x with low y first, which is ComparePoints order.
    for (const auto& [gx, ys] : columns) {
        points.push_back({float(gx), float(ys.first)});
        if (ys.second != ys.first) points.push_back({float(gx), float(ys.second)});
    }
}

int ComparePoints(const Vector2& a, const Vector2& b)
{
    // Sorts by ascending x, then ascending y.
    if (a.x < b.x || (a.x == b.x && a.y < b.y)) return -1;
    if (a.x == b.x && a.y == b.y) return 0;
    return 1;
}

void SortPoints(TShapePointArray& points, int first, int last, TPointCompare compare)
{
    while (first < last) {
        int i = first, j = last;
        // Hoare partition around the middle element. Both scans stop on elements equal to the
        // pivot, so runs of equal points still split.
        const Vector2 pivot = points[size_t(first + (last - first) / 2)];
        do {
            while (compare(points[size_t(i)], pivot) < 0) ++i;
            while (compare(pivot, points[size_t(j)]) < 0) --j;
            if (i <= j) {
                std::swap(points[size_t(i)], points[size_t(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The smaller side recursively, the larger one in this loop: the depth stays logarithmic.
        if (j - first < last - i) {
            if (first < j) SortPoints(points, first, j, compare);
            first = i;
        } else {
            if (i < last) SortPoints(points, i, last, compare);
            last = j;
        }
    }
}

double Cross2D(const Vector2& o, const Vector2& a, const Vector2& b)
{
    // Twice the signed area of o, a, b, computed in double: positive for a left turn with x right
    // and y up, and 0 when the points are collinear.
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

int ConvexHull(TShapePointArray& hull, const TShapePointArray& points)
{
    const int n = int(points.size());
    // hull gets 2n slots, the chain's worst case, and callers trim it to the returned count.
    hull.assign(size_t(2 * n), Vector2{});
    // Fewer than four points are returned as given, unsorted and with repeats. From four points up
    // the input must already be sorted.
    if (n < 4) {
        std::copy(points.begin(), points.end(), hull.begin());
        return n;
    }
    return MonotoneChain(hull, points);
}

void optimizedummyhull(Tdummy& dummy)
{
    TShapePointArray& points = dummy.Points;
    // Sorts the dummy's own points in place, as the chain needs.
    SortAll(points);
    TShapePointArray work;
    const int n = ConvexHull(work, points);
    work.resize(size_t(n));
    points = std::move(work);
}

void MirrorHull(Tdummy& dummy)
{
    dummy.Points = Mirrored(dummy.Points);
    // The hull of the points together with their mirror image, so it is symmetric about x = 0.
    optimizedummyhull(dummy);
}

TShapePointArray ShapeFromPoints(TShapePointArray points, float scale, bool mirrored)
{
    ScalePoints(points, scale);
    if (mirrored) points = Mirrored(points);
    // Repeats dropped first: the hull of fewer than four points would keep them (a sprite of two pixels
    // in one grid cell gave the point twice), and of all points it gave a lone point twice.
    SortAll(points);
    points.erase(std::unique(points.begin(), points.end()), points.end());
    // No point or a single point is returned as it is; the chain needs at least two.
    if (points.size() < 2) return points;
    TShapePointArray hull(points.size() * 2);
    hull.resize(size_t(MonotoneChain(hull, points)));
    return hull;
}

bool CalcShapes(std::vector<Tdummy>& dummies, int count, const TImage32& clean, float scale, bool mirrored)
{
    count = std::clamp<int>(count, 0, int(dummies.size()));
    bool found = false;
    // The outline is computed once, at the first shape dummy, and copied to every later one.
    std::optional<TShapePointArray> shape;
    for (int i = 0; i < count; ++i) {
        Tdummy& d = dummies[size_t(i)];
        if (d.Type != DummyPhysicsShape) continue;
        found = true;
        if (!shape) {
            TShapePointArray points;
            OpaqueOutlinePoints(clean, points);
            shape = ShapeFromPoints(std::move(points), scale, mirrored);
        }
        // Shape dummies sit at the origin, because their points are already measured from the
        // sprite's centre.
        d.X = 0;
        d.Y = 0;
        d.Points = *shape;
    }
    return found;
}

bool SetShapeBox(std::vector<Tdummy>& dummies, int count, float w, float h)
{
    count = std::clamp<int>(count, 0, int(dummies.size()));
    // c cuts 0.07 units off each corner on both sides, which gives eight points whose hull is an
    // octagon. Example w 2, h 1: the corner near (1, 0.5) becomes (0.93, 0.5) and (1, 0.43).
    const float c = 0.07f;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        Tdummy& d = dummies[size_t(i)];
        if (d.Type != DummyPhysicsShape) continue;
        found = true;
        d.X = 0;
        d.Y = 0;
        d.Points = {{w / 2 - c, h / 2}, {c - w / 2, h / 2}, {c - w / 2, -h / 2}, {w / 2 - c, -h / 2},
                    {w / 2, h / 2 - c}, {-w / 2, h / 2 - c}, {-w / 2, c - h / 2}, {w / 2, c - h / 2}};
        optimizedummyhull(d);
    }
    return found;
}

TShapeBoxSize ShapeBoxSizeOf(const Cd32Rect& opaqueBox, float scale)
{
    // Converts pixel extents to units as ScalePoints does: 128 pixels at scale 2 give 1.0.
    return {float((opaqueBox.Right - opaqueBox.Left) * (1.0 / 64) / scale),
            float((opaqueBox.Bottom - opaqueBox.Top) * (1.0 / 64) / scale)};
}

std::u16string ShapeBoxQuestion(const TShapeBoxSize& size)
{
    return FormatW(u"Car dimensions for opaque part of sprite at this scale is approximately %0.5f * %0.5f, do you "
                   u"wish to set this size?",
                   size.Width, size.Height);
}

bool AddShapeDummy(std::vector<Tdummy>& dummies)
{
    // Refused once MaxDummies records exist. emplace_back value-initialises the new record before
    // its type is set.
    if (dummies.size() >= size_t(MaxDummies)) return false;
    dummies.emplace_back().Type = DummyPhysicsShape;
    return true;
}

std::vector<std::u16string> VertexItemTexts(const Tdummy& dummy)
{
    std::vector<std::u16string> items;
    // Vertices are numbered from 0, matching their index.
    for (size_t j = 0; j < dummy.Points.size(); ++j) items.push_back(FormatW(u"Vertex %d", j));
    return items;
}

void AddShapeVertex(Tdummy& dummy)
{
    // A new vertex starts at (0, 0), and the hull is not rebuilt.
    dummy.Points.push_back({0, 0});
}

bool DeleteShapeVertex(Tdummy& dummy, int j)
{
    // An out-of-range index removes nothing and returns false.
    if (j < 0 || size_t(j) >= dummy.Points.size()) return false;
    dummy.Points.erase(dummy.Points.begin() + j);
    return true;
}
