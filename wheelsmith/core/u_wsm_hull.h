// The physics shape: a type-13 dummy's convex outline, from the clean sprite's opaque pixels or from its
// opaque box, kept convex by a monotone-chain hull; and the vertex panel's edits.
#pragma once

#include "cd32_format.h"
#include "img_image32.h"
#include "sys_calc.h"

#include <string>
#include <vector>

// One point per pixel with alpha above 200: its offset from the image centre (width div 2,
// height div 2) in pixels, moved to the nearest multiple of 5.
void OpaquePixelsToPoints(const TImage32& image, TShapePointArray& points);
// The same hull from far fewer points: only the lowest and highest point of each grid column.
void OpaqueOutlinePoints(const TImage32& image, TShapePointArray& points);

// -1, 0, 1: by x, then by y.
int ComparePoints(const Vector2& a, const Vector2& b);
using TPointCompare = int (*)(const Vector2&, const Vector2&);
// Quicksort of points[first..last]. Unlike std::sort it stays within the range for any comparison,
// so points that are not finite (a file can hold them) do no harm.
void SortPoints(TShapePointArray& points, int first, int last, TPointCompare compare);
// (a - o) x (b - o), in double.
double Cross2D(const Vector2& o, const Vector2& a, const Vector2& b);
// The hull of sorted points into hull (resized to 2n, the room the upper chain needs); returns its point
// count. Fewer than 4 points come back as given. Counter-clockwise with y up, from the smallest x;
// collinear points and duplicates are dropped.
int ConvexHull(TShapePointArray& hull, const TShapePointArray& points);
// The dummy's points sorted and replaced by their hull.
void optimizedummyhull(Tdummy& dummy);
// Every point (x, y) doubled as (|x|, y) and (-|x|, y), then the hull: symmetric about x = 0.
void MirrorHull(Tdummy& dummy);

// The shape "Calculate Shape" makes of a sprite's grid points (pixel offsets): in world units at scale,
// mirrored when asked, and reduced to the corners of their hull, counter-clockwise with y up from the
// smallest x; a single point when they all coincide. The repeats of a point and the points inside the
// hull do not change it, so every opaque pixel (OpaquePixelsToPoints) and only the ends of the grid
// columns (OpaqueOutlinePoints) give the same shape, however few pixels the sprite has.
TShapePointArray ShapeFromPoints(TShapePointArray points, float scale, bool mirrored);
// "Calculate Shape" over the first count dummies: every physics shape goes to (0, 0) and gets the
// ShapeFromPoints of the clean image's opaque pixels. False when there is none.
bool CalcShapes(std::vector<Tdummy>& dummies, int count, const TImage32& clean, float scale, bool mirrored);
// "Calculate Box size": every physics shape among the first count goes to (0, 0) and gets the box of
// w x h world units with its corners cut by 0.07. False when there is none.
bool SetShapeBox(std::vector<Tdummy>& dummies, int count, float w, float h);
struct TShapeBoxSize {
    float Width = 0, Height = 0;
};
TShapeBoxSize ShapeBoxSizeOf(const Cd32Rect& opaqueBox, float scale);
inline constexpr std::u16string_view ShapeBoxCaption = u"Sprite dimensions";
std::u16string ShapeBoxQuestion(const TShapeBoxSize& size);

// Appends a dummy and makes it a physics shape; false (nothing changed) when the list is full.
bool AddShapeDummy(std::vector<Tdummy>& dummies);
inline constexpr std::u16string_view NoRoomForShapeMessage =
    u"There is no room for a physics shape: the vehicle already has 40 dummies.";

// The vertex panel: "Vertex %d" for each point; "+ Point" appends (0, 0); "- Point" removes point j.
std::vector<std::u16string> VertexItemTexts(const Tdummy& dummy);
void AddShapeVertex(Tdummy& dummy);
bool DeleteShapeVertex(Tdummy& dummy, int j);
