/*
 * Implements the small value functions declared in sys_calc.h. Vector, matrix and direction
 * arithmetic runs in double or long double and narrows to float only at the end. Boxes and
 * rectangles grow through their add functions, which use `filled` together with the all-zero
 * stored value to tell a fresh value from one that holds points. Random draws all go through
 * Generator(), which uses the generator installed by SetRandomGenerator or else one process
 * generator seeded on first use. Text forms are written with FormatW and read piece by piece with
 * TextToFloat32.
 */
#include "sys_calc.h"

#include "sys_errors.h"
#include "sys_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Kept in long double so the atan results in Direction lose nothing before the single narrowing to
// float.
constexpr long double kDegPerRad = 180.0L / 3.14159265358979323846264338327950288L;

// Only half of boxisempty's test: a box that has been given a point is not empty even when all its
// values are 0.
bool AllZero(const Vector& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Reads one piece of a vector text; text that is not a number gives 0.
float PieceValue(std::u16string_view piece)
{
    float v = 0;
    return TextToFloat32(piece, v) ? v : 0.0f;
}

// A function-local static, so it is seeded from random_device once, on first use.
std::mt19937& ProcessGenerator()
{
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// Not owned; nullptr selects the process generator.
std::mt19937* g_generator = nullptr;

std::mt19937& Generator()
{
    return g_generator ? *g_generator : ProcessGenerator();
}

}  // namespace

// Emptiness is compared as well as the edges. rectaddpoint(r, 0, 0) gives four zero edges with
// filled set, so it differs from TRect{} although the edges match. Two rectangles with the same
// non-zero edges are equal whatever their flags.
bool operator==(const TRect& a, const TRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
           rectisempty(a) == rectisempty(b);
}

Vector vectoradd(const Vector& a, const Vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector vectorsub(const Vector& a, const Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector vectorcross(const Vector& a, const Vector& b)
{
    // The products are formed in double, so subtracting two nearly equal products loses less than
    // it would in float.
    return {static_cast<float>(double(a.y) * b.z - double(a.z) * b.y),
            static_cast<float>(double(a.z) * b.x - double(a.x) * b.z),
            static_cast<float>(double(a.x) * b.y - double(a.y) * b.x)};
}

void vectornormalize(Vector& v)
{
    const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    // A zero length gives the factor 0 rather than a division by zero, so a zero vector stays zero
    // instead of becoming NaN.
    const double f = len != 0 ? 1.0 / len : 0.0;
    v = {static_cast<float>(v.x * f), static_cast<float>(v.y * f), static_cast<float>(v.z * f)};
}

bool vectorequal(const Vector& a, const Vector& b)
{
    return a == b;
}

void makevector(Vector& v, float x, float y, float z)
{
    v = {x, y, z};
}

Vector trianglenormal(const Vector& a, const Vector& b, const Vector& c)
{
    // Both edges start at b. For a=(1,0,0), b=(0,0,0) and c=(0,1,0) this is (1,0,0) x (0,1,0) =
    // (0,0,1).
    Vector n = vectorcross(vectorsub(a, b), vectorsub(c, b));
    const double len = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    // A degenerate triangle keeps its zero normal.
    if (len != 0) n = {static_cast<float>(n.x / len), static_cast<float>(n.y / len), static_cast<float>(n.z / len)};
    return n;
}

namespace {

// Each quadrant takes atan of a non-negative ratio and offsets it. (-1,-1) gives atan(1) = 45,
// plus 180, which is 225. (0,0) and NaN input match no branch and give 0.
float Direction(const Vector& v, const char* failure)
{
    const long double x = v.x, y = v.y;
    long double d = 0;
    if (x == 0 && y < 0)
        d = 270;
    else if (x == 0 && y > 0)
        d = 90;
    else if (x > 0 && y >= 0)
        d = std::atan(y / x) * kDegPerRad;
    else if (x < 0 && y > 0)
        d = 180 - std::atan(y / -x) * kDegPerRad;
    else if (x < 0 && y <= 0)
        d = std::atan(y / x) * kDegPerRad + 180;
    else if (x > 0 && y < 0)
        d = 360 - std::atan(-y / x) * kDegPerRad;
    // Both components infinite: inf/inf has no direction and would fail the range check as NaN.
    if (std::isnan(d)) d = 0;
    const auto r = static_cast<float>(d);
    // The upper bound is inclusive because 360 minus a tiny angle, as when y is a tiny negative,
    // rounds to 360.0f.
    PXB_ASSERT(r >= 0 && r <= 360, failure);
    return r;
}

}  // namespace

float vectordirection(const Vector& v)
{
    return Direction(v, "vectordirection result out of range.");
}

float vectorangle(const Vector& a, const Vector& b)
{
    return Direction(vectorsub(b, a), "vectorangle result out of range.");
}

void vector2copy(const Vector2& src, Vector2& dst)
{
    dst = src;
}

Vector vector2tovector(const Vector2& v)
{
    return {v.x, v.y, 0};
}

void boxclear(TBoundingBox& box)
{
    box = TBoundingBox{};
}

bool boxisempty(const TBoundingBox& box)
{
    // A box read back with non-zero min and max but filled false still counts as non-empty.
    return !box.filled && AllZero(box.min) && AllZero(box.max);
}

void boxaddpoint(TBoundingBox& box, const Vector& p)
{
    // The first point sets both corners; taking min and max with the cleared zeros would otherwise
    // pull the origin into the box.
    if (boxisempty(box)) {
        box.min = p;
        box.max = p;
    } else {
        box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
        box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
    }
    box.filled = true;
}

void boxaddbox(TBoundingBox& box, const TBoundingBox& other)
{
    if (boxisempty(other)) return;
    // The copy is marked filled because other may be a stored box whose flag is false.
    if (boxisempty(box)) {
        box = other;
        box.filled = true;
        return;
    }
    // Both corners suffice, since the boxes are axis-aligned.
    boxaddpoint(box, other.min);
    boxaddpoint(box, other.max);
}

Vector vectorlerp(const Vector& a, const Vector& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

Vector boxcenter(const TBoundingBox& box)
{
    return vectorlerp(box.min, box.max, 0.5f);
}

void rectclear(TRect& r)
{
    r = TRect{};
}

bool rectisempty(const TRect& r)
{
    return !r.filled && r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

TRect makerect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return TRect{left, top, right, bottom};
}

void rectaddpoint(TRect& r, int32_t x, int32_t y)
{
    // The first point sets all four edges, as in boxaddpoint.
    if (rectisempty(r)) {
        r.left = r.right = x;
        r.top = r.bottom = y;
    } else {
        r.left = std::min(r.left, x);
        r.right = std::max(r.right, x);
        r.top = std::min(r.top, y);
        r.bottom = std::max(r.bottom, y);
    }
    r.filled = true;
}

void makesmallpoint(TSmallPoint& p, int16_t x, int16_t y)
{
    p = {x, y};
}

void makesmallpoint(int32_t& p, int16_t x, int16_t y)
{
    // Each half passes through uint16_t so a negative x does not sign-extend over y: x=-1 and y=2
    // give 0x0002FFFF.
    p = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

void uniquevertexadd(TUniqueVertexArray& arr, const Vector& v)
{
    // A linear search with exact float equality, so 0.0 and -0.0 count as the same point.
    if (std::find(arr.begin(), arr.end(), v) == arr.end()) arr.push_back(v);
}

void uniquevertexclear(TUniqueVertexArray& arr)
{
    arr.clear();
}

void matrixtranslation(Matrix& m, float x, float y, float z)
{
    // The identity with the translation in elements 12-14; with zeros it is the plain identity
    // that the other builders start from.
    m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

void matrixmultiply(const Matrix& a, const Matrix& b, Matrix& out)
{
    Matrix r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            // Element (row, c) is the sum over k of b(row, k) times a(k, c), which is b times a.
            for (int k = 0; k < 4; ++k) sum += double(b[k * 4 + row]) * a[c * 4 + k];
            r[c * 4 + row] = static_cast<float>(sum);
        }
    }
    // The result is built in r and copied last, which is what lets out alias a or b.
    out = r;
}

void matrixperspective(Matrix& m, float fovy, float aspect, float zNear, float zFar)
{
    const long double radians = fovy / 2.0L * 3.14159265358979323846264338327950288L / 180.0L;
    const long double deltaZ = static_cast<long double>(zFar) - zNear;
    const long double sine = std::sin(radians);
    // Each of these would divide by zero below, so m is left untouched.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    const long double cotangent = std::cos(radians) / sine;
    matrixtranslation(m, 0, 0, 0);
    m[0] = static_cast<float>(cotangent / aspect);
    m[5] = static_cast<float>(cotangent);
    m[10] = static_cast<float>(-(static_cast<long double>(zFar) + zNear) / deltaZ);
    // Row 3 of column 2: w receives -z for the perspective divide.
    m[11] = -1;
    m[14] = static_cast<float>(-2.0L * zNear * zFar / deltaZ);
    m[15] = 0;
}

void matrixlookat(Matrix& m, const Vector& eye, const Vector& center, const Vector& up)
{
    Vector forward = vectorsub(center, eye);
    vectornormalize(forward);
    // With up parallel to the view direction, side is zero and stays zero after normalising.
    Vector side = vectorcross(forward, up);
    vectornormalize(side);
    // Recomputed from side and forward, so the three axes are orthogonal even when up is not
    // perpendicular to forward.
    const Vector up2 = vectorcross(side, forward);
    Matrix r;
    matrixtranslation(r, 0, 0, 0);
    r[0] = side.x, r[1] = up2.x, r[2] = -forward.x;
    r[4] = side.y, r[5] = up2.y, r[6] = -forward.y;
    r[8] = side.z, r[9] = up2.z, r[10] = -forward.z;
    Matrix t;
    matrixtranslation(t, -eye.x, -eye.y, -eye.z);
    // r times t: the move by -eye is applied first, then the rotation.
    matrixmultiply(t, r, m);
}

long double logbase2(long double x)
{
    return std::log2(x);
}

float safemuldiv(float d, float a, float b)
{
    if (d == 0) return 0;
    // The product is formed in double, so a * b may exceed the float range as long as the quotient
    // fits.
    return static_cast<float>(double(a) * b / d);
}

uint32_t rgbatocolor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

uint32_t rgbafloattocolor(float r, float g, float b, float a)
{
    auto component = [](float v) -> uint32_t {
        // 0.5 gives 127.5, which rounds to 128.
        const double x = std::nearbyint(double(v) * 255.0);  // the default mode rounds halves to even
        // The negated test also rejects NaN; 1.002 gives 255.51, which rounds to 256 and throws.
        if (!(x >= 0 && x <= 255)) throw RangeError("Range check error");
        return static_cast<uint32_t>(x);
    };
    return component(r) | component(g) << 8 | component(b) << 16 | component(a) << 24;
}

int32_t randomto(int32_t n)
{
    if (n < 0) throw RangeError("Range check error");
    // Refused because n + 1 values would not fit in int32.
    if (n == std::numeric_limits<int32_t>::max()) throw OverflowError("Arithmetic overflow");
    return std::uniform_int_distribution<int32_t>(0, n)(Generator());
}

int32_t randomrange(int32_t lo, int32_t hi)
{
    // Formed in int64, so the difference cannot overflow: lo = INT32_MIN with hi = INT32_MAX gives
    // 4294967295, which throws.
    const int64_t span = int64_t(hi) - lo;
    if (span < 0) throw RangeError("Range check error");
    if (span >= std::numeric_limits<int32_t>::max()) throw OverflowError("Arithmetic overflow");
    // The draw is at most span, so lo plus the draw is at most hi and fits.
    return static_cast<int32_t>(lo + randomto(static_cast<int32_t>(span)));
}

std::mt19937* SetRandomGenerator(std::mt19937* generator)
{
    // When none is installed, the process generator's address is returned, and installing it again
    // behaves like nullptr.
    std::mt19937* previous = g_generator ? g_generator : &ProcessGenerator();
    g_generator = generator;
    return previous;
}

std::u16string vectortostr(const Vector& v)
{
    return FormatW(u"%0.3f, %0.3f, %0.3f", v.x, v.y, v.z);
}

std::u16string vectortostr5(const Vector& v)
{
    return FormatW(u"%0.5f, %0.5f, %0.5f", v.x, v.y, v.z);
}

std::u16string vector2tostr(const Vector2& v)
{
    return FormatW(u"%0.5f, %0.5f", v.x, v.y);
}

Vector strtovector(std::u16string_view s)
{
    Vector v;
    size_t p = s.find(u',');
    // Without a comma, or with a comma at the very start, x stays 0 and nothing is removed.
    if (p == std::u16string_view::npos) p = 0;
    v.x = p == 0 ? 0 : PieceValue(s.substr(0, p));
    s.remove_prefix(p);
    // The rest starts with the first comma (when there was one); a text without commas is all z.
    if (!s.empty() && s.front() == u',') s.remove_prefix(1);
    else return Vector{v.x, 0, PieceValue(s)};
    const size_t q = s.find(u',');
    if (q == std::u16string_view::npos) {
        v.z = PieceValue(s);
        return v;
    }
    v.y = PieceValue(s.substr(0, q));
    // Everything after the second comma is z's piece, so a fourth component ends up inside it.
    v.z = PieceValue(s.substr(q + 1));
    return v;
}

Vector2 strtovector2(std::u16string_view s)
{
    std::u16string t(s);
    // The appended text guarantees a comma: "7" becomes "7, 0", and its y piece reads 0.
    t += u", 0";
    const size_t p = t.find(u',');
    const size_t q = t.find(u',', p + 1);
    Vector2 v;
    v.x = PieceValue(std::u16string_view(t).substr(0, p));
    v.y = PieceValue(std::u16string_view(t).substr(p + 1, q == std::u16string::npos ? std::u16string::npos : q - p - 1));
    return v;
}

std::u16string bytestostr(int64_t n)
{
    static constexpr const char16_t* kUnits[9] = {u"Bytes", u"Kb", u"Mb", u"Gb", u"Tb", u"Pb", u"Eb", u"Zb", u"Yb"};
    // Compared in integers: as a double, 10^18 + 1 would round to 10^18 and stay in Pb. An int64 reaches
    // Eb at most, and 1000^6 still fits.
    int i = 0;
    int64_t scale = 1;
    // A strict test, so 1000 stays "1000.00 Bytes". For 1500000 the scale reaches 10^6 and the
    // result is "1.50 Mb". A negative n never leaves Bytes.
    while (i < 6 && n > scale * 1000) {
        scale *= 1000;
        ++i;
    }
    return FormatW(u"%0.2f %s", static_cast<double>(n) / static_cast<double>(scale), kUnits[i]);
}
