/*
 * Converts an atlas between rectangles and the pack editor's editable text. AtlasText prints each
 * rectangle through AtlasRectLine. AtlasFromText reads edited text back: it keeps any shown
 * rectangle whose printed line is unchanged and parses the other lines with AtlasParseLine and
 * AtlasGetTokenInt.
 */
#include "u_forge_atlas.h"

#include "view_zoom.h"

#include <charconv>
#include <deque>
#include <unordered_map>
#include <cmath>
#include <limits>

namespace {

bool IsSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t';
}

bool FitsInt32(double v)
{
    return v >= double(std::numeric_limits<int32_t>::min()) && v <= double(std::numeric_limits<int32_t>::max());
}

template <typename Fn>
void ForEachLine(std::string_view text, Fn fn)
{
    // Empty text gives one empty line, and a trailing "\n" gives a last empty line; both reach fn,
    // where AtlasRectOfLine refuses them.
    while (true) {
        const size_t end = text.find('\n');
        fn(text.substr(0, end));
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

TAtlasTokens AtlasParseLine(std::string_view line)
{
    TAtlasTokens tokens(1);
    for (const char c : line) {
        // Example: "1,,2" gives "1" and ",2", because the second comma arrives while the last
        // token is empty, so it is not a separator and, being code 44, is appended.
        if (IsSeparator(c) && !tokens.back().empty())
            tokens.emplace_back();
        else if (static_cast<unsigned char>(c) >= 33)
            tokens.back() += c;
    }
    return tokens;
}

std::string AtlasGetToken(const TAtlasTokens& tokens, int n)
{
    return n >= 0 && n < static_cast<int>(tokens.size()) ? tokens[n] : std::string();
}

int32_t AtlasGetTokenInt(const TAtlasTokens& tokens, int n, int32_t fallback)
{
    const std::string token = AtlasGetToken(tokens, n);
    std::string_view digits = token;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    // After one "+" is removed, another sign ("++5", "+-5") gives fallback; from_chars itself
    // takes a leading "-" but never a "+".
    if (digits.empty() || digits.front() == '+' || (digits.front() == '-' && token.front() == '+')) return fallback;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 10);
    // The whole token must be consumed, so "12px" and the out-of-range "3000000000" both give
    // fallback.
    return ec == std::errc() && end == digits.data() + digits.size() ? value : fallback;
}

std::string AtlasRectLine(const IOffsettedRect& rect)
{
    double rounded[8];
    for (int i = 0; i < 8; ++i) {
        if (!std::isfinite(rect.values[i])) return "error";
        // Example: left 1.5, top 2.5, right 10 and bottom 8 round to 2, 2, 10 and 8, and print as
        // "2 2 8 6".
        rounded[i] = RoundHalfEven(rect.values[i]);
    }
    const double printed[8] = {rounded[0], rounded[1], rounded[2] - rounded[0], rounded[3] - rounded[1],
                               rounded[4], rounded[5], rounded[6], rounded[7]};
    std::string line;
    for (int i = 0; i < 8; ++i) {
        // The check is made on the printed values because a width or height is a difference and
        // can leave the range even when both of its ends fit.
        if (!FitsInt32(printed[i])) return "error";
        if (i > 0) line += ' ';
        line += std::to_string(static_cast<int32_t>(printed[i]));
    }
    return line;
}

std::string AtlasText(const std::vector<IOffsettedRect>& atlas)
{
    std::string text;
    for (size_t i = 0; i < atlas.size(); ++i) {
        if (i > 0) text += '\n';
        text += AtlasRectLine(atlas[i]);
    }
    return text;
}

bool AtlasRectOfLine(std::string_view line, IOffsettedRect& rect)
{
    const TAtlasTokens tokens = AtlasParseLine(line);
    // A token 0 that is not a number reads as -1 and is refused; so is a literal -1.
    if (tokens.size() <= 7 || AtlasGetTokenInt(tokens, 0, -1) == -1) return false;
    // Left and top are widened to 64 bits so that width + left cannot overflow: "2 3 8 6 1 2 3 4"
    // gives 2, 3, 10, 9, 1, 2, 3, 4.
    const int64_t left = AtlasGetTokenInt(tokens, 0);
    const int64_t top = AtlasGetTokenInt(tokens, 1);
    rect.values[0] = static_cast<float>(left);
    rect.values[1] = static_cast<float>(top);
    rect.values[2] = static_cast<float>(AtlasGetTokenInt(tokens, 2) + left);
    rect.values[3] = static_cast<float>(AtlasGetTokenInt(tokens, 3) + top);
    for (int i = 4; i < 8; ++i) rect.values[i] = static_cast<float>(AtlasGetTokenInt(tokens, i));
    return true;
}

std::vector<IOffsettedRect> AtlasFromText(std::string_view text, const std::vector<IOffsettedRect>& shown)
{
    // The shown rectangles by their line, in order, each taken at most once.
    std::unordered_map<std::string, std::deque<size_t>> unused;
    // Equal lines share one queue, so identical shown rectangles are handed out in their original
    // order.
    for (size_t i = 0; i < shown.size(); ++i) unused[AtlasRectLine(shown[i])].push_back(i);

    std::vector<IOffsettedRect> atlas;
    ForEachLine(text, [&](std::string_view line) {
        // The match is exact, so a line carrying a "\r" or extra blanks misses and is parsed
        // instead.
        const auto found = unused.find(std::string(line));
        if (found != unused.end() && !found->second.empty()) {
            atlas.push_back(shown[found->second.front()]);
            found->second.pop_front();
            return;
        }
        IOffsettedRect rect;
        if (AtlasRectOfLine(line, rect)) atlas.push_back(rect);
    });
    return atlas;
}
