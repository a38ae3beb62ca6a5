#include "u_wsm_scale.h"

#include "sys_format.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

int32_t ClampToInt32(double v)
{
    if (!(v > 0)) return 0;
    return v >= double(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                             : static_cast<int32_t>(v);
}

std::u16string Ascii16(std::string_view s)
{
    return std::u16string(s.begin(), s.end());
}

// The text of value that reads back as value: the shortest form, or nine digits when reading the
// shortest form (through double) lands on a neighbour.
std::optional<std::u16string> TextReadingBackAs(float value)
{
    char buf[64];
    for (const int precision : {0, 9}) {
        const auto r = precision == 0 ? std::to_chars(buf, buf + sizeof buf, value)
                                      : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, precision);
        if (r.ec != std::errc()) continue;
        const std::u16string text = Ascii16(std::string_view(buf, size_t(r.ptr - buf)));
        float back = 0;
        if (TextToFloat32(text, back) && back == value) return text;
    }
    return std::nullopt;
}

bool GivesInverse(std::u16string_view text, float inverseScale)
{
    float scale = 0;
    return SpriteScaleFromText(text, scale) && InverseSpriteScale(scale) == inverseScale;
}

}  // namespace

bool SpriteScaleFromText(std::u16string_view text, float& scale)
{
    float v = 0;
    if (!TextToFloat32(text, v) || !(v > 0) || !std::isfinite(InverseSpriteScale(v))) return false;
    scale = v;
    return true;
}

float SpriteScaleOf(std::u16string_view text)
{
    float scale = 1;
    SpriteScaleFromText(text, scale);
    return scale;
}

bool SpriteScaleTextNeedsReset(std::u16string_view text)
{
    float ignored = 0;
    return !SpriteScaleFromText(text, ignored);
}

float InverseSpriteScale(float scale)
{
    return 1.0f / scale;
}

std::u16string SpriteScaleText(float inverseScale)
{
    if (!std::isfinite(inverseScale) || !(inverseScale > 0)) return u"1";
    const double exact = 1.0 / double(inverseScale);
    const std::u16string twoDecimals = FloatToFixedW(exact, 2);
    if (GivesInverse(twoDecimals, inverseScale)) return twoDecimals;

    // Not every inverse has a scale whose own inverse is it again, but every inverse that a save wrote
    // has one, within a few steps of the nearest float.
    const auto nearest = static_cast<float>(exact);
    if (!std::isfinite(nearest) || !(nearest > 0)) return u"1";
    std::optional<std::u16string> best;
    float candidate = nearest;
    for (int k = 0; k < 3; ++k) candidate = std::nextafter(candidate, 0.0f);
    for (int k = 0; k < 7; ++k, candidate = std::nextafter(candidate, std::numeric_limits<float>::infinity())) {
        const std::optional<std::u16string> text = TextReadingBackAs(candidate);
        if (text && GivesInverse(*text, inverseScale) && (!best || text->size() < best->size())) best = text;
    }
    if (best) return *best;
    // A foreign file's inverse without such a scale: the nearest scale.
    const std::optional<std::u16string> closest = TextReadingBackAs(nearest);
    float usable = 0;
    return closest && SpriteScaleFromText(*closest, usable) ? *closest : u"1";
}

TIntSize DummyPictureSize(TIntSize cell, float scale)
{
    // 128 pixels a world unit: a world unit is 64 x scale pixels of the cell.
    const double f = 2.0 / double(scale);
    const auto side = [f](int32_t n) {
        return std::clamp<int32_t>(ClampToInt32(RoundHalfEven(n * f)), 1, MaxDummyPictureSide);
    };
    return {side(cell.Width), side(cell.Height)};
}
