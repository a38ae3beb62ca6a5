#include "sys_lines.h"

namespace {

template <class Char>
std::vector<std::basic_string_view<Char>> Split(std::basic_string_view<Char> text)
{
    std::vector<std::basic_string_view<Char>> lines;
    size_t start = 0;
    size_t k = 0;
    while (k < text.size()) {
        const Char c = text[k];
        if (c != Char('\r') && c != Char('\n')) {
            ++k;
            continue;
        }
        lines.push_back(text.substr(start, k - start));
        ++k;
        if (c == Char('\r') && k < text.size() && text[k] == Char('\n')) ++k;
        start = k;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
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
