// What the pack editor's image list and picture view show, without the window: the list's columns,
// the texts and thumbnail of an entry, and the atlas overlay's rectangles.
#pragma once

#include "u_forge_image.h"
#include "view_zoom.h"

#include <array>
#include <optional>
#include <string>

// Columns of the compact list: Round((width - 32) / 64), halves to even, when "Show columns" is ticked;
// 0 (a single column of full entries) otherwise.
int ListColumnCount(int listWidth, bool showColumns);

// The three lines of a single-column entry: "index: name", "width x height ", and the kind with its
// alpha, grid or atlas.
std::array<std::u16string, 3> ListEntryLines(int index, const TTeximagepack& image);
// The compact entry's "index +A" (alpha) or "index".
std::u16string CompactEntryText(int index, const TTeximagepack& image);

// Right and bottom exclusive.
struct TIntRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TIntRect&, const TIntRect&) = default;
};

// Where an entry of the list rectangle item draws its thumbnail: the outline and the stretched picture
// inside it, right-aligned after a 3-pixel inset.
struct TThumbnailPlace {
    TIntRect outline;
    TIntRect picture;
};
TThumbnailPlace ListThumbnailPlace(TIntRect item);
inline constexpr int ThumbnailWidth = 62;
inline constexpr int ThumbnailHeight = 59;

// The entry's picture: DrawTo of the image (what it shows) stretched to the thumbnail by nearest neighbour (target
// column x takes source column floor((x + 0.5) x width / 62), rows alike), read straight from the image: of a
// compressed image only the block rows of the sampled rows are decoded. fromBitmap (when given) tells whether
// the blocks had no room to decode, so the bitmap was sampled instead.
TImage32 ListThumbnail(const TTeximagepack& image, bool alphaView, bool* fromBitmap = nullptr);

// An atlas rectangle over the picture at factor f: Round(f x left) .. Round(f x bottom); nothing when it
// cannot be drawn (a value not finite or beyond 2^30 once scaled).
std::optional<TIntRect> OverlayRect(const IOffsettedRect& rect, double f);
