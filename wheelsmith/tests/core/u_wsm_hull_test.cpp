/*
 * Checks the convex hull, the turning of opaque sprite pixels into shape points, and the
 * physics-shape helpers built on them. Hulls are compared with fixed tables and with a brute-force
 * corner test on thousands of random integer sets, and non-finite input must yield only points
 * that were given. Pixel sampling is checked on a 5-pixel grid, and the full pixel set and the
 * column-end outline must give the same shape, plain and mirrored.
 */
#include "u_wsm_hull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "u_wsm_model.h"

namespace {

// Runs optimizedummyhull on a scratch dummy and returns the points it leaves.
TShapePointArray Hull(TShapePointArray points)
{
    Tdummy d;
    d.Points = std::move(points);
    optimizedummyhull(d);
    return d.Points;
}

// Every point of the set that is a strict corner of its hull, by brute force: a point is a corner when
// some line through it has every other distinct point strictly on one side.
bool IsCorner(const TShapePointArray& set, const Vector2& p)
{
    // Copies of p are dropped so that a repeated corner is still found; with no other point left,
    // p counts as a corner.
    TShapePointArray others;
    for (const Vector2& q : set)
        if (!(q == p)) others.push_back(q);
    if (others.empty()) return true;
    // 720 normal directions half a degree apart cover the full circle; the small offset keeps
    // samples off the exact axis directions, where a neighbour straight across would give a dot
    // product of 0 and fail the strict test.
    for (int k = 0; k < 720; ++k) {
        const double a = k * M_PI / 360 + 0.001;
        const double nx = std::cos(a), ny = std::sin(a);
        bool all = true;
        for (const Vector2& q : others) all = all && (q.x - p.x) * nx + (q.y - p.y) * ny > 1e-9;
        if (all) return true;
    }
    return false;
}

// Opaque grey from column fromX to the right edge, transparent elsewhere.
TImage32 Opaque(int w, int h, int fromX = 0)
{
    TImage32 image(w, h);
    image.FillRect(fromX, 0, w - fromX, h, 0xFF808080);
    return image;
}

}  // namespace

TEST(Hull, Table)
{
    struct Case {
        const char* name;
        TShapePointArray in, out;
    };
    // Hulls drop duplicates and inner or collinear points and start at the point of least x, then
    // least y; the three-point case expects the points back in sorted order.
    for (const Case& c : {
             Case{"trapezoid", {{0, 0}, {1, -1}, {2, -1}, {3, 0}}, {{0, 0}, {1, -1}, {2, -1}, {3, 0}}},
             Case{"square and centre", {{1, 1}, {0, 1}, {0.5f, 0.5f}, {1, 0}, {0, 0}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
             Case{"collinear", {{2, 2}, {0, 0}, {4, 4}, {1, 1}, {3, 3}}, {{0, 0}, {4, 4}}},
             Case{"duplicates", {{1, 0}, {0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
             Case{"three, sorted", {{2, 0}, {0, 1}, {1, 5}}, {{0, 1}, {1, 5}, {2, 0}}},
             Case{"two", {{2, 0}, {0, 1}}, {{0, 1}, {2, 0}}},
             Case{"none", {}, {}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hull(c.in), c.out);
    }
}

TEST(Hull, AgreesWithBruteForce)
{
    // A fixed seed makes the 3000 rounds repeatable; coordinates from -3 to 3 with 4 to 8 points
    // give many duplicates, collinear runs and degenerate sets.
    std::mt19937 random(15);
    std::uniform_int_distribution<int> coord(-3, 3), count(4, 8);
    for (int round = 0; round < 3000; ++round) {
        TShapePointArray set;
        const int n = count(random);
        for (int i = 0; i < n; ++i) set.push_back({float(coord(random)), float(coord(random))});
        const TShapePointArray hull = Hull(set);
        TShapePointArray corners;
        for (const Vector2& p : set)
            if (IsCorner(set, p) && std::find(corners.begin(), corners.end(), p) == corners.end()) corners.push_back(p);
        ASSERT_EQ(hull.size(), corners.size()) << "round " << round;
        for (const Vector2& p : corners) ASSERT_NE(std::find(hull.begin(), hull.end(), p), hull.end());
        // Each three consecutive hull points must turn strictly positive, so a kept collinear
        // point or a reversed winding fails.
        if (hull.size() >= 3)
            for (size_t i = 0; i < hull.size(); ++i)
                ASSERT_GT(Cross2D(hull[i], hull[(i + 1) % hull.size()], hull[(i + 2) % hull.size()]), 0);
    }
}

TEST(Hull, NonFinitePointsStayInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    TShapePointArray points = {{nan, 0}, {1, 1}, {0, nan}, {-inf, 2}, {nan, nan}, {3, 0}, {inf, inf}, {2, 5}};
    for (int k = 0; k < 50; ++k) points.push_back({float(k % 7), nan});
    // The range is inclusive, so the last index is size - 1.
    SortPoints(points, 0, int(points.size()) - 1, ComparePoints);
    // NaN is unequal even to itself, so membership is checked on the raw bytes with memcmp.
    const auto isInput = [&points](const Vector2& h) {
        return std::any_of(points.begin(), points.end(),
                           [&h](const Vector2& p) { return std::memcmp(&p, &h, sizeof p) == 0; });
    };
    TShapePointArray hull;
    // NaN turns never pop: the chains may hold every point twice. Whatever they keep is one of the
    // points given, never a slot the chain skipped or wrote past.
    const int n = ConvexHull(hull, points);
    ASSERT_GE(n, 1);
    // The returned count must be positive and within the slots written into hull.
    ASSERT_LE(size_t(n), hull.size());
    for (int i = 0; i < n; ++i) EXPECT_TRUE(isInput(hull[size_t(i)])) << i;
    EXPECT_EQ(std::memcmp(&hull[0], &points[0], sizeof(Vector2)), 0);  // the chain starts at the first point

    Tdummy d;
    d.Points = points;
    optimizedummyhull(d);
    EXPECT_EQ(d.Points.size(), size_t(n));
    for (const Vector2& p : d.Points) EXPECT_TRUE(isInput(p));
}

TEST(Hull, OpaquePixels)
{
    // A 15 x 1 strip: offsets -7..7 on the 5-pixel grid.
    TImage32 strip(15, 1);
    // Offsets from the centre column 7 snap to the nearest multiple of 5: -7..-3 give -5, -2..2
    // give 0 and 3..7 give 5, one point per opaque pixel.
    strip.Fill(0xFF000000);
    TShapePointArray points;
    OpaquePixelsToPoints(strip, points);
    std::vector<float> xs;
    for (const Vector2& p : points) xs.push_back(p.x);
    EXPECT_EQ(xs, (std::vector<float>{-5, -5, -5, -5, -5, 0, 0, 0, 0, 0, 5, 5, 5, 5, 5}));

    TImage32 edge(2, 1);
    edge.SetPixel(0, 0, 0xC8000000);  // alpha 200: out
    edge.SetPixel(1, 0, 0xC9000000);  // 201: in
    // Only alpha above 200 counts; the 2-pixel row's centre is column 1, so its pixel sits at
    // offset 0. The earlier 15 points are gone, so the output is replaced rather than appended to.
    OpaquePixelsToPoints(edge, points);
    EXPECT_EQ(points, (TShapePointArray{{0, 0}}));

    // The columns' ends give the same shape as every pixel.
    const auto sameShape = [](const TImage32& image) {
        TShapePointArray all, outline;
        OpaquePixelsToPoints(image, all);
        OpaqueOutlinePoints(image, outline);
        for (const bool mirrored : {false, true}) {
            SCOPED_TRACE(mirrored ? "mirrored" : "plain");
            EXPECT_EQ(ShapeFromPoints(all, 1, mirrored), ShapeFromPoints(outline, 1, mirrored));
        }
    };
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        TImage32 blob(37, 23);
        for (int k = 0; k < 60; ++k) blob.SetPixel(int(random() % 37), int(random() % 23), 0xFF000000);
        sameShape(blob);
    }
}

// Sprites of a few pixels: the same shape by every pixel and by the columns' ends, a lone point once.
TEST(Hull, ShapesOfFewPixels)
{
    constexpr float g = 5.0f / 64;  // one grid step in world units at scale 1
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> pixels;  // in a 15 x 15 sprite, centre (7, 7)
        TShapePointArray plain, mirrored;
    };
    // Pixels within one grid cell collapse to one point; mirroring adds each point's reflection
    // across x = 0, so an off-centre point becomes two while a point on the axis stays one.
    const Case cases[] = {
        {"one pixel", {{7, 7}}, {{0, 0}}, {{0, 0}}},
        {"two in one grid cell", {{7, 7}, {8, 7}}, {{0, 0}}, {{0, 0}}},
        {"three in one grid cell", {{7, 7}, {8, 7}, {7, 8}}, {{0, 0}}, {{0, 0}}},
        {"four in one grid cell", {{7, 7}, {8, 7}, {7, 8}, {8, 8}}, {{0, 0}}, {{0, 0}}},
        {"one right of the centre", {{12, 7}}, {{g, 0}}, {{-g, 0}, {g, 0}}},
        {"two in one cell right of the centre", {{12, 7}, {13, 7}}, {{g, 0}}, {{-g, 0}, {g, 0}}},
        {"a column of three cells", {{7, 2}, {7, 3}, {7, 7}, {7, 12}}, {{0, -g}, {0, g}}, {{0, -g}, {0, g}}},
        {"a row of three cells", {{2, 7}, {7, 7}, {12, 7}}, {{-g, 0}, {g, 0}}, {{-g, 0}, {g, 0}}},
        {"three corners", {{7, 2}, {12, 2}, {7, 12}}, {{0, -g}, {g, -g}, {0, g}}, {{-g, -g}, {g, -g}, {0, g}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImage32 sprite(15, 15);
        for (const auto& [x, y] : c.pixels) sprite.SetPixel(x, y, 0xFF000000);
        TShapePointArray all, outline;
        OpaquePixelsToPoints(sprite, all);
        OpaqueOutlinePoints(sprite, outline);
        EXPECT_EQ(ShapeFromPoints(all, 1, false), c.plain);
        EXPECT_EQ(ShapeFromPoints(outline, 1, false), c.plain);
        EXPECT_EQ(ShapeFromPoints(all, 1, true), c.mirrored);
        EXPECT_EQ(ShapeFromPoints(outline, 1, true), c.mirrored);

        std::vector<Tdummy> d(1);
        d[0].Type = DummyPhysicsShape;
        ASSERT_TRUE(CalcShapes(d, 1, sprite, 1, true));
        EXPECT_EQ(d[0].Points, c.mirrored);
    }
}

TEST(Hull, CalcShapes)
{
    std::vector<Tdummy> d(3);
    d[1].Type = DummyPhysicsShape;
    // X starts at 4 so that CalcShapes setting it to 0 shows.
    d[1].X = 4;
    d[2].Type = DummyPhysicsShape;  // beyond the list's count: untouched
    d[2].Points = {{9, 9}};

    // Opaque only right of the centre: mirrored, the shape reaches as far left as right.
    const TImage32 right = Opaque(128, 64, 64);
    ASSERT_TRUE(CalcShapes(d, 2, right, 1, true));
    EXPECT_EQ(d[1].X, 0);
    float minX = 0, maxX = 0;
    for (const Vector2& p : d[1].Points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // The opaque half is 64 pixels wide; a 5-pixel grid step is 5/64 of a unit, so it reaches
    // about 1 unit.
    EXPECT_GT(maxX, 0.9f);
    EXPECT_EQ(minX, -maxX);
    for (const Vector2& p : d[1].Points) {
        bool mirrored = false;
        for (const Vector2& q : d[1].Points) mirrored = mirrored || (q.x == -p.x && q.y == p.y);
        EXPECT_TRUE(mirrored);  // -0.0 equals 0.0
    }
    EXPECT_EQ(d[2].Points, (TShapePointArray{{9, 9}}));

    // Plain: only the right half; at scale 2 half the extent.
    ASSERT_TRUE(CalcShapes(d, 2, right, 1, false));
    const TShapePointArray scale1 = d[1].Points;
    EXPECT_EQ(scale1.front().x, 0);
    ASSERT_TRUE(CalcShapes(d, 2, right, 2, false));
    ASSERT_EQ(d[1].Points.size(), scale1.size());
    // The scale divides every x: the scale-2 points are the scale-1 points halved, in the same
    // order.
    for (size_t i = 0; i < scale1.size(); ++i) EXPECT_EQ(d[1].Points[i].x * 2, scale1[i].x);

    // No sheet or no opaque pixel: no points.
    ASSERT_TRUE(CalcShapes(d, 2, TImage32(), 1, true));
    EXPECT_TRUE(d[1].Points.empty());

    std::vector<Tdummy> none(2);
    // With no physics-shape dummy among the counted ones, CalcShapes returns false.
    EXPECT_FALSE(CalcShapes(none, 2, right, 1, true));
}

TEST(Hull, ShapeBox)
{
    std::vector<Tdummy> d(1);
    d[0].Type = DummyPhysicsShape;
    // A 2 by 1 box centred on 0 with each corner cut 0.07 along both edges gives eight points,
    // starting on the left edge.
    ASSERT_TRUE(SetShapeBox(d, 1, 2, 1));
    const float c = 0.07f;
    EXPECT_EQ(d[0].Points, (TShapePointArray{{-1, c - 0.5f}, {c - 1, -0.5f}, {1 - c, -0.5f}, {1, c - 0.5f},
                                             {1, 0.5f - c}, {1 - c, 0.5f}, {c - 1, 0.5f}, {-1, 0.5f - c}}));
    // Corners cut past each other: still convex.
    ASSERT_TRUE(SetShapeBox(d, 1, 0.1f, 0.1f));
    const TShapePointArray& p = d[0].Points;
    ASSERT_GE(p.size(), 3u);
    for (size_t i = 0; i < p.size(); ++i) EXPECT_GT(Cross2D(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]), 0);

    // The opaque box in pixels is divided by 64 pixels per unit and by the scale: 128 / 64 / 2 = 1
    // and 64 / 64 / 2 = 0.5.
    EXPECT_EQ(ShapeBoxSizeOf({0, 0, 128, 64}, 2).Width, 1);
    EXPECT_EQ(ShapeBoxSizeOf({0, 0, 128, 64}, 2).Height, 0.5f);
    EXPECT_EQ(ShapeBoxQuestion({1, 0.5f}), u"Car dimensions for opaque part of sprite at this scale is approximately "
                                           u"1.00000 * 0.50000, do you wish to set this size?");
}

TEST(Hull, ShapeDummyAndVertices)
{
    std::vector<Tdummy> d(39);
    // A shape dummy is appended while the list holds fewer than 40; at 40 nothing is added.
    ASSERT_TRUE(AddShapeDummy(d));
    EXPECT_EQ(d.size(), 40u);
    EXPECT_EQ(d.back().Type, DummyPhysicsShape);
    EXPECT_FALSE(AddShapeDummy(d));
    EXPECT_EQ(d.size(), 40u);

    Tdummy s;
    EXPECT_TRUE(VertexItemTexts(s).empty());
    s.Points = {{1, 2}, {3, 4}};
    // A new vertex is appended at (0, 0); deleting moves the later vertices down, and an index
    // past the end returns false.
    AddShapeVertex(s);
    EXPECT_EQ(VertexItemTexts(s), (std::vector<std::u16string>{u"Vertex 0", u"Vertex 1", u"Vertex 2"}));
    EXPECT_TRUE(DeleteShapeVertex(s, 0));
    EXPECT_EQ(s.Points, (TShapePointArray{{3, 4}, {0, 0}}));
    EXPECT_FALSE(DeleteShapeVertex(s, 2));
}
