// The atlas text of Pixelforge: any text goes through the edit parse, any eight floats through the line
// format. No undefined behaviour, and every rectangle the parse gives prints either as "error" or as a
// line that parses back to the same rectangle.
#include "u_forge_atlas.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

bool SameBits(const IOffsettedRect& a, const IOffsettedRect& b)
{
    return std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

bool SameValues(const IOffsettedRect& a, const IOffsettedRect& b)
{
    for (int i = 0; i < 8; ++i)
        if (a.values[i] != b.values[i]) return false;
    return true;
}

void CheckRoundTrip(const IOffsettedRect& rect)
{
    const std::string line = AtlasRectLine(rect);
    if (line == "error") return;
    IOffsettedRect back;
    if (!AtlasRectOfLine(line, back)) std::abort();
    if (!SameValues(rect, back)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const IOffsettedRect& rect : AtlasFromText(text, {})) CheckRoundTrip(rect);

    // The same bytes as float rectangles, formatted as the window fills the text.
    std::vector<IOffsettedRect> rects(size / sizeof(IOffsettedRect));
    if (!rects.empty()) std::memcpy(rects.data(), data, rects.size() * sizeof(IOffsettedRect));
    for (const IOffsettedRect& rect : rects) AtlasRectLine(rect);
    // Text filled from them and read back unchanged keeps every rectangle exactly.
    const std::vector<IOffsettedRect> kept = AtlasFromText(AtlasText(rects), rects);
    if (kept.size() != rects.size()) std::abort();
    for (size_t i = 0; i < kept.size(); ++i)
        if (!SameBits(kept[i], rects[i])) std::abort();
    return 0;
}
