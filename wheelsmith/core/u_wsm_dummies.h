// The dummy editor's rules: the dummy count, adding and removing, the seat offset and shape height
// texts, the pop-up items, the picture's mapping to world units, placing by mouse and the doors'
// animation sets. The window keeps only the controls.
#pragma once

#include "cd32_format.h"
#include "sys_calc.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The count edit's text read: Count is what the list gets; NewText, when set, replaces the edit's text
// (a count below 0 or above MaxDummies, and text that is not a number, which counts as MaxDummies), so
// that the edit always shows the count applied and "+" and "-" step from it.
struct TDummyCount {
    int32_t Count = 0;
    std::optional<std::u16string> NewText;
};
TDummyCount DummyCountOfText(std::u16string_view text);
// Dummies resized to count; new records are all zero.
void ResizeDummies(std::vector<Tdummy>& dummies, int32_t count);
// "Drivers Door: 1", then "Dummy: 2", "Dummy: 3", ...
std::vector<std::u16string> DummyItemTexts(int32_t count);
// The count edit's text after "+" and "-": its number plus or minus one; text that is not a number
// counts as 0.
std::u16string AddDummyText(std::u16string_view countText);
std::u16string RemoveDummyText(std::u16string_view countText);
// Moves the dummies after index one place down, each as WriteDummy writes it; the last record is then
// dropped by the count. Out of range: nothing.
void RemoveDummyAt(std::vector<Tdummy>& dummies, int index);

// The seat offset's text to its stored byte: limited to 0..1, divided by 1/255 at 64-bit precision and
// rounded halves to even (0.5 gives 127); text that is not a number gives 0.
uint8_t SitOffsetOfText(std::u16string_view text);
std::u16string SitOffsetText(uint8_t sitOffset);  // "%0.3f" of the offset / 255
// At most MaxShapeHeight, which is also the value of text that is not a number.
inline constexpr float MaxShapeHeight = 0.25f;
float ShapeHeightOfText(std::u16string_view text);
std::u16string ShapeHeightText(float height);  // "%0.5f"

// The pop-up items, on the dummy at index; "Flip Previous" and "Mirror previous" need a previous
// dummy. False when nothing changed.
bool FlipPrevious(std::vector<Tdummy>& dummies, int index);    // (prev X, -prev Y)
bool MirrorPrevious(std::vector<Tdummy>& dummies, int index);  // (-prev X, prev Y)
bool CenterX(std::vector<Tdummy>& dummies, int index);
bool ResetPosition(std::vector<Tdummy>& dummies, int index);

// The place of the dummy picture within its panel, in pixels.
struct TDummyPicturePlace {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};
inline constexpr double DummyPixelsPerUnit = 128;
// The panel pixel of a world coordinate (halves to even); nothing for a value that is not finite or lies
// beyond the pixel range, which is then not drawn.
std::optional<int32_t> DummyToScreenX(const TDummyPicturePlace& place, float x);
std::optional<int32_t> DummyToScreenY(const TDummyPicturePlace& place, float y);
// The world point of a panel pixel: the pixel difference from the picture's centre x 0.0078125.
Vector2 DummyPointOfScreen(const TDummyPicturePlace& place, int32_t mx, int32_t my);

// The vertex click modes of the shape editor.
inline constexpr uint8_t ShapeVertexSelect = 0;
inline constexpr uint8_t ShapeVertexMove = 1;
// The nearest point closer than radius; the first on equal distances; -1 without one.
int NearestShapePoint(const TShapePointArray& points, Vector2 p, double radius = 15);
// What a click or drag at p does to the selected dummy. A physics shape: in move mode the selected
// vertex goes to p; in select mode SelectVertex names the vertex to select (-1: none). Any other type
// takes p as X and Y. Changed tells whether the dummy changed.
struct TManipulation {
    bool Changed = false;
    std::optional<int> SelectVertex;
};
TManipulation DummyManipulatorClick(Tdummy& dummy, Vector2 p, uint8_t vertexMode, int selectedVertex);

// "Set Delta for Doors" over the first count dummies; false when no driver door was found (then the
// window shows DoorDeltaMessage).
bool SetDoorDeltas(std::vector<Tdummy>& dummies, int count);
inline constexpr std::u16string_view DoorDeltaMessage =
    u"Could not correct door deltas properly - vehicle most likely doesn't have doors done correctly & "
    u"symmetrically, please correct this.";

// The type's name in the list, "Unknown type %d" for a type no item shows.
std::u16string DummyTypeText(uint8_t type);
