// The sprite scale and the sizes of Wheelsmith's sheet view and dummy picture.
//
// The sprite scale is the factor at which the vehicle was rendered: one world unit is 64 x scale
// pixels of the sprite. The window keeps it as the text of its "Sprite scale:" edit; the cd32 file
// stores its inverse. Text is read and written with "." whatever the locale.
#pragma once

#include "view_zoom.h"

#include <cstdint>
#include <string>
#include <string_view>

// A usable scale: a finite number above 0 whose inverse is finite too. False for anything else
// (scale is then left as it was).
bool SpriteScaleFromText(std::u16string_view text, float& scale);
// The scale the preview, the dummy picture and a save use: the usable scale of the text, else 1.
float SpriteScaleOf(std::u16string_view text);
// The edit's own rule when editing ends and before a save: text that is no usable scale (not a number,
// 0, negative) is replaced by "1", the scale everything uses for it meanwhile.
bool SpriteScaleTextNeedsReset(std::u16string_view text);

// What the cd32 file stores for a usable scale.
float InverseSpriteScale(float scale);
// The edit text for an inverse scale read from a file: two decimals where they give the same inverse
// back ("2.00"), else the shortest text that does ("1.234"), so that saving again writes the same
// inverse. An inverse that has no usable scale (0, negative, not finite) gives "1".
std::u16string SpriteScaleText(float inverseScale);

// The dummy editor's picture of the clean vehicle, at 128 pixels a world unit: the cell size times
// 2 / scale, rounded halves to even, at least 1 and at most MaxDummyPictureSide pixels a side. At
// scale 2 it is exactly one cell. scale must be usable (SpriteScaleOf).
inline constexpr int32_t MaxDummyPictureSide = 16384;
TIntSize DummyPictureSize(TIntSize cell, float scale);
