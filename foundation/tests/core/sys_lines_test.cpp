#include "sys_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SplitLines, EveryLineEnd)
{
    struct Case {
        std::u16string_view text;
        std::vector<std::u16string_view> lines;
    };
    const Case cases[] = {
        {u"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
        {u"", {}},
        {u"\n", {u""}},
        {u"a\r\n", {u"a"}},
        {u"a\n\nb", {u"a", u"", u"b"}},
        {u"a\n\r\nb", {u"a", u"", u"b"}},
        {u"a\r\rb", {u"a", u"", u"b"}},
        {u"a\n\rb", {u"a", u"", u"b"}},  // LF CR is two line ends
        // An exported cell record: the B line and its S lines, each ending in a lone CR.
        {u"B 3 4 0 2 0 1 2\rS 0 17 0 1\rS 3 20 1 0\r\nZONE", {u"B 3 4 0 2 0 1 2", u"S 0 17 0 1", u"S 3 20 1 0", u"ZONE"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitLines(c.text), c.lines) << std::string(c.text.begin(), c.text.end());
        // 8-bit text splits the same way.
        const std::string narrow(c.text.begin(), c.text.end());
        const std::vector<std::string_view> split = SplitLines(std::string_view(narrow));
        EXPECT_EQ(split.size(), c.lines.size());
        // One line at a time gives the same lines.
        std::vector<std::string_view> one;
        size_t pos = 0;
        for (std::string_view line; NextLine(narrow, pos, line);) one.push_back(line);
        EXPECT_EQ(one, split);
    }
}

}  // namespace
