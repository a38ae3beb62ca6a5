// The small value types that every module passes around, and the plain functions on them.
//
// Floats are 32-bit; intermediates are computed in double or long double. Text forms always use "."
// as the decimal separator, whatever the C locale (nothing here reads or sets it).
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

struct Vector {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vector&, const Vector&) = default;  // exact, as vectorequal
};

struct Vector2 {
    float x = 0, y = 0;
    friend bool operator==(const Vector2&, const Vector2&) = default;
};

// 4 x 4, column-major as OpenGL expects: element (row r, column c) at c * 4 + r; translation at 12-14.
using Matrix = std::array<float, 16>;

// Axis-aligned box. The stored value of an empty box is all zero. `filled` records that a point has
// been added, so that a box holding only the origin is not taken for empty; it is an in-memory value,
// not a file record (read and write min and max field by field).
struct TBoundingBox {
    Vector min;
    Vector max;
    bool filled = false;
};

// Integer rectangle, edges inclusive. All four 0 is the stored empty value; `filled` as in TBoundingBox.
// Not a file record: formats read and write the four fields themselves.
struct TRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool filled = false;
};
bool operator==(const TRect& a, const TRect& b);  // same edges and same emptiness

// Two signed 16-bit values packed into 4 bytes, x first (the low half of the 32-bit word).
struct TSmallPoint {
    int16_t x = 0, y = 0;
};
static_assert(sizeof(TSmallPoint) == 4);

// A set of points in insertion order: a point is added only when no equal point is present.
using TUniqueVertexArray = std::vector<Vector>;

// Atlas rectangle of a texture-pack image: eight floats stored as their raw 32-byte memory image.
struct IOffsettedRect {
    float values[8] = {};
};
static_assert(sizeof(IOffsettedRect) == 32);

// Colours are uint32_t: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.

// ---- vectors
Vector vectoradd(const Vector& a, const Vector& b);
Vector vectorsub(const Vector& a, const Vector& b);
Vector vectorcross(const Vector& a, const Vector& b);
void vectornormalize(Vector& v);  // a zero vector stays zero
bool vectorequal(const Vector& a, const Vector& b);  // exact
void makevector(Vector& v, float x, float y, float z);
Vector trianglenormal(const Vector& a, const Vector& b, const Vector& c);  // (a - b) x (c - b), normalised
// Direction of (v.x, v.y) in degrees 0..360, counter-clockwise from +x; 0 for (0, 0), NaN and inf/inf.
float vectordirection(const Vector& v);
float vectorangle(const Vector& a, const Vector& b);  // vectordirection(b - a)
void vector2copy(const Vector2& src, Vector2& dst);
Vector vector2tovector(const Vector2& v);  // (x, y, 0)
Vector vectorlerp(const Vector& a, const Vector& b, float t);  // a + (b - a) x t, component by component

// ---- boxes, rectangles, point sets
void boxclear(TBoundingBox& box);
bool boxisempty(const TBoundingBox& box);  // no point added and all six values 0
void boxaddpoint(TBoundingBox& box, const Vector& p);
void boxaddbox(TBoundingBox& box, const TBoundingBox& other);  // an empty other changes nothing
Vector boxcenter(const TBoundingBox& box);  // vectorlerp(min, max, 0.5)
void rectclear(TRect& r);
bool rectisempty(const TRect& r);  // no point added and all four values 0
TRect makerect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void rectaddpoint(TRect& r, int32_t x, int32_t y);
void makesmallpoint(TSmallPoint& p, int16_t x, int16_t y);
void makesmallpoint(int32_t& p, int16_t x, int16_t y);  // the same 4 bytes read as one int32
void uniquevertexadd(TUniqueVertexArray& arr, const Vector& v);
void uniquevertexclear(TUniqueVertexArray& arr);

// ---- matrices
void matrixtranslation(Matrix& m, float x, float y, float z);
// out = b . a: applied to a column vector, a acts first and b second. out may alias a or b.
void matrixmultiply(const Matrix& a, const Matrix& b, Matrix& out);
// gluPerspective; m is left unchanged when the depth range, the sine of fovy/2 or aspect is 0.
void matrixperspective(Matrix& m, float fovy, float aspect, float zNear, float zFar);
void matrixlookat(Matrix& m, const Vector& eye, const Vector& center, const Vector& up);  // gluLookAt

// ---- numbers, colours, random draws
long double logbase2(long double x);
float safemuldiv(float d, float a, float b);  // a * b / d, 0 when d is 0 (the divisor comes first)
uint32_t rgbatocolor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Components 0.0..1.0, times 255 rounded half to even; RangeError when one falls outside 0..255.
uint32_t rgbafloattocolor(float r, float g, float b, float a);
// Uniform draws with both ends included. RangeError for n < 0 (hi < lo), OverflowError when the
// range does not fit in 32 bits.
int32_t randomto(int32_t n);
int32_t randomrange(int32_t lo, int32_t hi);
// The generator behind the draws: process-wide, seeded at start-up. Tests install their own
// (not owned; nullptr restores the process generator) and get the previous one back.
std::mt19937* SetRandomGenerator(std::mt19937* generator);

// ---- text forms
std::u16string vectortostr(const Vector& v);   // "%0.3f, %0.3f, %0.3f"
std::u16string vectortostr5(const Vector& v);  // "%0.5f, %0.5f, %0.5f"
std::u16string vector2tostr(const Vector2& v);  // "%0.5f, %0.5f"
// Components cut at commas; a piece that is not a number gives 0, never an error.
// "1, 2, 3" -> (1, 2, 3); "5" -> (0, 0, 5); "1, 2" -> (1, 0, 2).
Vector strtovector(std::u16string_view s);
Vector2 strtovector2(std::u16string_view s);  // "3.5, 4" -> (3.5, 4); "7" -> (7, 0)
std::u16string bytestostr(int64_t n);  // powers of 1000: "999.00 Bytes", "1.50 Mb"
