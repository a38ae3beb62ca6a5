/*
 * Splits UTF-16 or 8-bit text into lines as views into the text, with one template scanner shared
 * by both overloads; Split collects lines by calling Next from position 0 until it returns false.
 */
#include "sys_lines.h"

namespace {

template <class Char>
bool Next(std::basic_string_view<Char> text, size_t& pos, std::basic_string_view<Char>& line)
{
    // A position at or past the end means no more lines, which is why a line end at the very end
    // starts no empty line.
    if (pos >= text.size()) return false;
    size_t k = pos;
    while (k < text.size() && text[k] != Char('\r') && text[k] != Char('\n')) ++k;
    line = text.substr(pos, k - pos);
    if (k < text.size()) {
        const Char c = text[k++];
        // A CR directly followed by LF is one line end: "a\r\nb" gives "a" with pos moved to 3,
        // then "b"; a lone CR or LF is consumed alone.
        if (c == Char('\r') && k < text.size() && text[k] == Char('\n')) ++k;
    }
    pos = k;
    return true;
}

template <class Char>
std::vector<std::basic_string_view<Char>> Split(std::basic_string_view<Char> text)
{
    std::vector<std::basic_string_view<Char>> lines;
    size_t pos = 0;
    std::basic_string_view<Char> line;
    while (Next(text, pos, line)) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::u16string_view> SplitLines(std::u16string_view text)
{
    return Split(text);
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    return Split(text);
}

bool NextLine(std::string_view text, size_t& pos, std::string_view& line)
{
    return Next(text, pos, line);
}

bool NextLine(std::u16string_view text, size_t& pos, std::u16string_view& line)
{
    return Next(text, pos, line);
}
