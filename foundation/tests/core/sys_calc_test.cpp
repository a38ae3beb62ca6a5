/*
 * Checks the vector, box, rect, matrix, random and text helpers against tables of expected values.
 * Each TEST stands alone. The one piece of shared state is the global random generator, which the
 * random test swaps in with SetRandomGenerator and restores at its end. Edge inputs are each
 * pinned either to a fixed result or to a RangeError or OverflowError. These include zero vectors,
 * infinities, NaN, empty boxes, degenerate projections, malformed text and out-of-range numbers.
 */
#include "sys_calc.h"
#include "sys_errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(VectorDirection, Table)
{
    struct Case {
        float x, y, degrees;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Angles are degrees counterclockwise from +x, with 360 itself allowed. For example, (2, 1)
    // gives atan2(1, 2) = 26.565°. The zero vector maps to 0 rather than failing.
    const Case cases[] = {
        {1, 0, 0},    {0, 1, 90},    {-1, 0, 180},   {0, -1, 270}, {1, -1, 315},
        {0, 0, 0},    {-1, 1, 135},  {-1, -1, 225},  {1, 1, 45},   {2, 1, 26.565051f},
        {1, -1e-30f, 360},  // a tiny negative y rounds up to exactly 360, which is accepted
        // One infinite component still has a direction by the same rules.
        {0, inf, 90},  {-inf, 1, 180}, {1, -inf, 270}, {inf, 5, 0},  {-inf, 0, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // The z of 7 must not change the result, since every expected angle comes from x and y
        // alone.
        EXPECT_NEAR(vectordirection({c.x, c.y, 7}), c.degrees, 1e-4);
        // vectorangle is the direction from a to b (the tiny offset would vanish in 20 + y).
        if (std::fabs(c.y) > 1e-6f || c.y == 0)
            EXPECT_NEAR(vectorangle({10, 20, 0}, {10 + c.x, 20 + c.y, -3}), c.degrees, 1e-4);
    }
    // Both components infinite, or a NaN, must give exactly 0. atan2 would otherwise yield 45° for
    // (inf, inf) and 225° for (-inf, -inf).
    EXPECT_EQ(vectordirection({inf, inf, 0}), 0.0f);
    EXPECT_EQ(vectordirection({-inf, -inf, 0}), 0.0f);
    EXPECT_EQ(vectordirection({std::nanf(""), 1, 0}), 0.0f);
}

TEST(Vector, NormalsAndCross)
{
    Vector zero{0, 0, 0};
    // A zero-length vector stays zero rather than being divided by its length of 0.
    vectornormalize(zero);
    EXPECT_EQ(zero, (Vector{0, 0, 0}));
    Vector v{3, 0, 4};
    // (3, 0, 4) has length 5, so it becomes (0.6, 0, 0.8).
    vectornormalize(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    // The expected +z here equals (a − b) × (c − b) = x × y, which pins down the winding order.
    EXPECT_EQ(trianglenormal({1, 0, 0}, {0, 0, 0}, {0, 1, 0}), (Vector{0, 0, 1}));
    EXPECT_EQ(trianglenormal({1, 0, 0}, {2, 0, 0}, {3, 0, 0}), (Vector{0, 0, 0}));  // degenerate stays zero
}

TEST(Box, OriginFirstIsKept)
{
    TBoundingBox box;
    // Adding the origin below must make the box non-empty. Emptiness therefore cannot be judged by
    // min and max both being zero.
    boxclear(box);
    EXPECT_TRUE(boxisempty(box));
    boxaddpoint(box, {0, 0, 0});
    EXPECT_FALSE(boxisempty(box));
    boxaddpoint(box, {5, 5, 5});
    EXPECT_EQ(box.min, (Vector{0, 0, 0}));
    EXPECT_EQ(box.max, (Vector{5, 5, 5}));

    // The first point of an empty box is the whole box, wherever it is.
    TBoundingBox b2;
    // b2 is never cleared, so a default-constructed box must already count as empty. Its first
    // point then sets both min and max.
    boxaddpoint(b2, {2, -3, 4});
    EXPECT_EQ(b2.min, (Vector{2, -3, 4}));
    EXPECT_EQ(b2.max, (Vector{2, -3, 4}));

    boxclear(box);
    EXPECT_TRUE(boxisempty(box));
    // Clearing resets max to zero as well as marking the box empty.
    EXPECT_EQ(box.max, (Vector{0, 0, 0}));
}

TEST(Box, AddBoxIgnoresAnEmptyOne)
{
    TBoundingBox box;
    boxaddpoint(box, {2, 2, 2});
    boxaddpoint(box, {3, 4, 5});
    TBoundingBox empty;
    boxaddbox(box, empty);
    // The empty box must not pull min toward its own zero corner.
    EXPECT_EQ(box.min, (Vector{2, 2, 2}));

    TBoundingBox acc;
    boxaddbox(acc, empty);
    EXPECT_TRUE(boxisempty(acc));
    boxaddbox(acc, box);
    EXPECT_EQ(acc.min, (Vector{2, 2, 2}));
    EXPECT_EQ(acc.max, (Vector{3, 4, 5}));
    TBoundingBox other{{-1, 9, 3}, {0, 10, 3}};  // a box given by its values
    boxaddbox(acc, other);
    EXPECT_EQ(acc.min, (Vector{-1, 2, 2}));
    EXPECT_EQ(acc.max, (Vector{3, 10, 5}));

    // A box holding only the origin is not empty, so it counts when added.
    TBoundingBox origin;
    boxaddpoint(origin, {0, 0, 0});
    boxaddbox(box, origin);
    EXPECT_EQ(box.min, (Vector{0, 0, 0}));
}

TEST(Box, CenterAndLerp)
{
    // A quarter of the way from (0, 2, -4) to (10, 4, 4) is 0 + 2.5, 2 + 0.5 and -4 + 2, which
    // gives (2.5, 2.5, -2).
    EXPECT_EQ(vectorlerp({0, 2, -4}, {10, 4, 4}, 0.25f), (Vector{2.5f, 2.5f, -2}));
    EXPECT_EQ(vectorlerp({1, 1, 1}, {3, 3, 3}, 0), (Vector{1, 1, 1}));
    TBoundingBox box;
    boxclear(box);
    boxaddpoint(box, {-1, 1, 0});
    boxaddpoint(box, {-1, -1, 0});
    // The center is the midpoint of min (-1, -1, 0) and max (-1, 1, 0).
    EXPECT_EQ(boxcenter(box), (Vector{-1, 0, 0}));
}

TEST(Rect, OriginFirstIsKept)
{
    TRect r;
    rectclear(r);
    rectaddpoint(r, 0, 0);
    EXPECT_FALSE(rectisempty(r));
    rectaddpoint(r, 4, -2);
    // makerect takes the minima first, then the maxima. So the points (0, 0) and (4, -2) give
    // makerect(0, -2, 4, 0).
    EXPECT_EQ(r, makerect(0, -2, 4, 0));

    TRect s;
    rectaddpoint(s, 7, 8);
    EXPECT_EQ(s, makerect(7, 8, 7, 8));
    EXPECT_TRUE(rectisempty(makerect(0, 0, 0, 0)));
    // A width of 1 with zero height is not empty, so rectisempty does not simply test for zero
    // area.
    EXPECT_FALSE(rectisempty(makerect(0, 0, 1, 0)));
}

TEST(SmallPoint, XIsTheLowHalf)
{
    TSmallPoint p;
    makesmallpoint(p, -2, 3);
    int32_t packed = 0;
    makesmallpoint(packed, -2, 3);
    int32_t viaMemory;
    std::memcpy(&viaMemory, &p, 4);
    EXPECT_EQ(packed, viaMemory);
    // x = -2 sits in the low 16 bits as 0xFFFE and y = 3 in the high 16 bits. The struct's bytes
    // must read as the same int32.
    EXPECT_EQ(packed, 0x0003FFFE);
}

TEST(UniqueVertices, KeepsFirstOccurrences)
{
    TUniqueVertexArray arr;
    for (Vector v : {Vector{0, 0, 0}, Vector{1, 0, 0}, Vector{0, 0, 0}, Vector{1, 0, 0}, Vector{1, 1, 0}})
        uniquevertexadd(arr, v);
    ASSERT_EQ(arr.size(), 3u);
    EXPECT_EQ(arr[2], (Vector{1, 1, 0}));
    uniquevertexclear(arr);
    EXPECT_TRUE(arr.empty());
}

TEST(Matrix, Perspective)
{
    Matrix m;
    matrixperspective(m, 90, 1, 1, 3);
    // A 90° field of view and aspect 1 give a scale of 1/tan(45°) = 1. Near 1 and far 3 give (far
    // + near)/(near − far) = -2 at element 10 and 2·far·near/(near − far) = -3 at element 14, with
    // -1 at element 11.
    const Matrix expected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -2, -1, 0, 0, -3, 0};
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(m[k], expected[k], 1e-6) << "element " << k;

    Matrix kept;
    kept.fill(7);
    matrixperspective(kept, 90, 0, 1, 3);
    matrixperspective(kept, 90, 1, 2, 2);
    matrixperspective(kept, 0, 1, 1, 3);
    // Aspect 0, near equal to far, and a zero field of view would each divide by zero. The matrix
    // must then be left untouched, still all 7s.
    for (float f : kept) EXPECT_EQ(f, 7);
}

TEST(Matrix, LookAt)
{
    Matrix m;
    matrixlookat(m, {0, 0, 5}, {0, 0, 0}, {0, 1, 0});
    Matrix expected;
    // An eye at (0, 0, 5) looking at the origin with +y up needs nothing but a shift of -5 along
    // z.
    matrixtranslation(expected, 0, 0, -5);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(m[k], expected[k], 1e-6) << "element " << k;

    // Looking down -x from (1, 2, 3): the world's -x axis becomes the view's -z axis.
    matrixlookat(m, {1, 2, 3}, {-4, 2, 3}, {0, 1, 0});
    const float p[4] = {0, 2, 3, 1};  // 1 unit along -x from the eye
    float out[3];
    // The matrix is column-major: row r of column c is m[c * 4 + r], applied here to the
    // homogeneous point.
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r] * p[3];
    EXPECT_NEAR(out[0], 0, 1e-6);
    EXPECT_NEAR(out[1], 0, 1e-6);
    EXPECT_NEAR(out[2], -1, 1e-6);
}

TEST(Matrix, MultiplyAppliesAFirst)
{
    Matrix t, s, out;
    matrixtranslation(t, 1, 0, 0);
    matrixtranslation(s, 0, 0, 0);
    // The zero translation gives an identity, and setting the diagonal to 2 turns it into a
    // uniform scale.
    s[0] = s[5] = s[10] = 2;
    // Translate, then scale: the translation is scaled too.
    matrixmultiply(t, s, out);
    // Applying t first and then s moves (1, 0, 0) to (1, 0, 0) and then scales that by 2, so the
    // translation becomes 2.
    EXPECT_EQ(out[12], 2);
    EXPECT_EQ(out[0], 2);
    // Scale, then translate.
    matrixmultiply(s, t, out);
    EXPECT_EQ(out[12], 1);
    // out may be one of the inputs.
    matrixmultiply(t, s, t);
    EXPECT_EQ(t[12], 2);
}

TEST(Numbers, SafeMulDivAndColours)
{
    EXPECT_EQ(safemuldiv(0, 3, 4), 0);
    EXPECT_EQ(safemuldiv(2, 3, 4), 6);
    // Red goes into the low byte and alpha into the high byte.
    EXPECT_EQ(rgbatocolor(1, 2, 3, 4), 0x04030201u);
    // 0.5 * 255 = 127.5 rounds to the even 128; 1/255 * 255 is 1.
    EXPECT_EQ(rgbafloattocolor(0.5f, 1, 0, 1.0f / 255), 0x0100FF80u);
    // Float channels outside [0, 1] throw instead of being clamped.
    EXPECT_THROW(rgbafloattocolor(1.01f, 0, 0, 0), RangeError);
    EXPECT_THROW(rgbafloattocolor(0, -0.01f, 0, 0), RangeError);
    EXPECT_NEAR(static_cast<double>(logbase2(1024)), 10.0, 1e-12);
}

TEST(Random, BothEndsAndInjectedGenerator)
{
    // Two generators with one seed let the second pass replay the first exactly through the
    // injected generator.
    std::mt19937 a(42), b(42);
    std::mt19937* previous = SetRandomGenerator(&a);
    std::vector<int32_t> first;
    bool sawLo = false, sawHi = false;
    for (int k = 0; k < 200; ++k) {
        const int32_t v = randomrange(-2, 1);
        // randomrange includes both ends, and 200 draws are enough to see -2 and 1 each turn up.
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 1);
        sawLo |= v == -2;
        sawHi |= v == 1;
        first.push_back(v);
    }
    EXPECT_TRUE(sawLo && sawHi);
    SetRandomGenerator(&b);
    for (int k = 0; k < 200; ++k) ASSERT_EQ(randomrange(-2, 1), first[k]);  // reproducible
    EXPECT_EQ(randomto(0), 0);
    EXPECT_THROW(randomto(-1), RangeError);
    // randomrange(lo, hi) covers hi − lo + 1 values. From the int32 minimum to 0 that is 2^31 + 1
    // values. From the minimum + 1 it is 2^31, still too many. From the minimum + 2 it is 2^31 −
    // 1, which fits.
    EXPECT_THROW(randomrange(std::numeric_limits<int32_t>::min(), 0), OverflowError);
    EXPECT_THROW(randomrange(std::numeric_limits<int32_t>::min() + 1, 0), OverflowError);  // 2^31 values
    EXPECT_NO_THROW(randomrange(std::numeric_limits<int32_t>::min() + 2, 0));
    // Restores the generator so later tests draw from the one they had before.
    SetRandomGenerator(previous);
}

TEST(TextForms, VectorsToText)
{
    EXPECT_EQ(vectortostr({1, -2.5f, 0}), u"1.000, -2.500, 0.000");
    EXPECT_EQ(vectortostr5({0.015625f, -1, 1e6f}), u"0.01563, -1.00000, 1000000.00000");
    EXPECT_EQ(vector2tostr({0.5f, 3}), u"0.50000, 3.00000");
}

TEST(TextForms, StrToVector)
{
    struct Case {
        std::u16string_view text;
        Vector v;
    };
    // Missing parts shift into place: a single number is z, and two numbers fill x and z. Any part
    // that does not parse reads as 0, and so do out-of-range values, nan and inf.
    const Case cases[] = {
        {u"1, 2, 3", {1, 2, 3}},
        {u"5", {0, 0, 5}},
        {u"1, 2", {1, 0, 2}},
        {u"a, b, c", {0, 0, 0}},
        {u" 1.5 , -2 ,3e1 ", {1.5f, -2, 30}},
        {u"1,x,3", {1, 0, 3}},
        {u"", {0, 0, 0}},
        {u"1, 2, 3, 4", {1, 2, 0}},  // the rest after the second comma is not a number
        {u"1e39, nan, inf", {0, 0, 0}},
        {u"+4, .5, -0.25", {4, 0.5f, -0.25f}},
    };
    for (const Case& c : cases) EXPECT_EQ(strtovector(c.text), c.v) << std::string(c.text.begin(), c.text.end());

    struct Case2 {
        std::u16string_view text;
        Vector2 v;
    };
    // strtovector2 fills x and then y, and drops a third part.
    const Case2 cases2[] = {
        {u"3.5, 4", {3.5f, 4}}, {u"7", {7, 0}}, {u"", {0, 0}}, {u"1,2,3", {1, 2}}, {u"x, 2", {0, 2}},
    };
    for (const Case2& c : cases2) EXPECT_EQ(strtovector2(c.text), c.v) << std::string(c.text.begin(), c.text.end());

    // What vectortostr5 writes reads back.
    const Vector v{-123.25f, 0.03125f, 4096};
    // Five decimals hold -123.25, 0.03125 and 4096 exactly, so the round trip must compare equal.
    EXPECT_EQ(strtovector(vectortostr5(v)), v);
}

TEST(TextForms, BytesToStr)
{
    struct Case {
        int64_t n;
        std::u16string_view text;
    };
    // Units step by 1000 and switch only above 1000 of the smaller unit, so 1000 stays "1000.00
    // Bytes" while 1001 becomes "1.00 Kb". The int64 maximum, about 9.22·10^18, ends in Eb.
    const Case cases[] = {
        {0, u"0.00 Bytes"},
        {999, u"999.00 Bytes"},
        {1000, u"1000.00 Bytes"},
        {1001, u"1.00 Kb"},
        {1000000, u"1000.00 Kb"},
        {1500000, u"1.50 Mb"},
        {1000000001, u"1.00 Gb"},
        {1000000000000000000, u"1000.00 Pb"},
        {1000000000000000001, u"1.00 Eb"},
        {std::numeric_limits<int64_t>::max(), u"9.22 Eb"},
    };
    for (const Case& c : cases) EXPECT_EQ(bytestostr(c.n), c.text) << c.n;
}

}  // namespace
