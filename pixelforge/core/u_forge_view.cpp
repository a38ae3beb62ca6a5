/*
 * Computes what the pack editor's list and picture view draw: the list's column count, an entry's
 * texts, where its thumbnail goes and the thumbnail's pixels, and the atlas rectangles scaled to
 * the view. Each function works only from its arguments and returns a value.
 */
#include "u_forge_view.h"

#include "sys_format.h"

#include <algorithm>
#include <cmath>

namespace {

// Widens each char to one UTF-16 unit, which keeps the text only for ASCII such as digits.
std::u16string Ascii16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

std::u16string Num(int64_t v)
{
    return Ascii16(std::to_string(v));
}

}  // namespace

int ListColumnCount(int listWidth, bool showColumns)
{
    if (!showColumns) return 0;
    // Width 160 gives 2; 128 gives 1.5, rounded to 2; 192 gives 2.5, rounded to 2; 32 or less
    // gives 0.
    return std::max(0, static_cast<int>(RoundHalfEven((listWidth - 32) / 64.0)));
}

std::array<std::u16string, 3> ListEntryLines(int index, const TTeximagepack& image)
{
    std::u16string kind = image.compression == CompressionNone ? u"Raw Image"
                          : image.compression == CompressionDXT1 ? u"DXT1"
                                                                 : u"DXT3";
    if (image.alpha) kind += u" + Alpha";
    // An atlas hides the grid in the text.
    if (!image.atlas.empty())
        kind += u" + Atlas";
    else if (image.columns > 0 || image.rows > 0)
        kind += u" + Grid " + Num(image.columns) + u" x " + Num(image.rows);
    return {Num(index) + u": " + Win1252ToUTF16(image.name),
            Num(image.bitmap.Width()) + u" x " + Num(image.bitmap.Height()) + u" ", kind};
}

std::u16string CompactEntryText(int index, const TTeximagepack& image)
{
    return image.alpha ? Num(index) + u" +A" : Num(index);
}

TThumbnailPlace ListThumbnailPlace(TIntRect item)
{
    const TIntRect r{item.Left + 3, item.Top + 3, item.Right - 3, item.Bottom - 3};
    // Both rectangles are inside the 3-pixel inset: a 64 x 61 outline 2 pixels from its right
    // edge, and inside it the 62 x 59 picture, 1 pixel in.
    return {{r.Right - 66, r.Top, r.Right - 2, r.Top + 61}, {r.Right - 65, r.Top + 1, r.Right - 3, r.Top + 60}};
}

TImage32 ListThumbnail(const TTeximagepack& image, bool alphaView, bool* fromBitmap)
{
    TImage32 thumb(ThumbnailWidth, ThumbnailHeight);
    TShownRows src(image);
    if (fromBitmap != nullptr) *fromBitmap = src.ShowsBitmapInstead();
    // An empty source leaves the thumbnail as constructed.
    if (src.Width() == 0 || src.Height() == 0) return thumb;
    const int64_t w = src.Width(), h = src.Height();
    std::array<int, ThumbnailWidth> columns{};
    // floor((x + 0.5) * w / 62) in integers: (2x + 1) * w / 124.
    for (int x = 0; x < ThumbnailWidth; ++x) columns[x] = static_cast<int>((2 * x + 1) * w / (2 * ThumbnailWidth));
    for (int y = 0; y < ThumbnailHeight; ++y) {
        // Rows are picked as columns are: for a height of 100, y = 0 reads row 0 and y = 58 reads
        // row 99.
        const uint8_t* s = src.Row(static_cast<int>((2 * y + 1) * h / (2 * ThumbnailHeight)));
        uint8_t* d = thumb.Row(y);
        for (int x = 0; x < ThumbnailWidth; ++x, d += 4) {
            const uint8_t* p = s + size_t(columns[x]) * 4;
            if (alphaView) {
                // The alpha view shows alpha as grey.
                d[0] = d[1] = d[2] = p[3];
            } else {
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
            // The thumbnail is always opaque.
            d[3] = 255;
        }
    }
    return thumb;
}

std::optional<TIntRect> OverlayRect(const IOffsettedRect& rect, double f)
{
    constexpr double Limit = 1 << 30;
    int32_t v[4];
    for (int i = 0; i < 4; ++i) {
        const double scaled = RoundHalfEven(f * rect.values[i]);
        // NaN, infinity or a value beyond 2^30 is caught before the int32_t cast.
        if (!std::isfinite(scaled) || std::fabs(scaled) > Limit) return std::nullopt;
        v[i] = static_cast<int32_t>(scaled);
    }
    return TIntRect{v[0], v[1], v[2], v[3]};
}
