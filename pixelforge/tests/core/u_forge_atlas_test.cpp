/*
 * Tests the atlas text helpers. A line splits into tokens, tokens read as signed 32-bit decimals,
 * and eight numbers make a rectangle whose third and fourth values are a width and a height added
 * to the first two. Rectangles format back into lines. AtlasFromText joins an edited text with the
 * rectangles that were shown, so lines left as they were keep values the text cannot show.
 */
#include "u_forge_atlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(AtlasTokens, SplitAsTheEditorDoes)
{
    // Runs of spaces or tabs split once, and a trailing one leaves an empty last token. A comma
    // right after a separator, or at the start of the line, stays in the next token.
    const struct {
        std::string line;
        TAtlasTokens tokens;
    } cases[] = {
        {"10 20 30 40 0 0 0 0", {"10", "20", "30", "40", "0", "0", "0", "0"}},
        {"1,2,3,4,5,6,7", {"1", "2", "3", "4", "5", "6", "7"}},
        {"1 2 3 4 5 6 7 ", {"1", "2", "3", "4", "5", "6", "7", ""}},  // a trailing separator counts
        {"10,,20", {"10", ",20"}},
        {",5", {",5"}},
        {"  1  2", {"1", "2"}},
        {"1\t2", {"1", "2"}},
        {"1\x01\x1f" "2 3", {"12", "3"}},  // control characters dropped
        {"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(AtlasParseLine(c.line), c.tokens) << c.line;
    // An index past the end, or below zero, gives an empty token.
    EXPECT_EQ(AtlasGetToken({"a"}, 1), "");
    EXPECT_EQ(AtlasGetToken({"a"}, -1), "");
}

TEST(AtlasTokens, NumbersAreSignedDecimalInt32)
{
    const struct {
        std::string token;
        int32_t value;
    } cases[] = {{"", 0},          {"+5", 5},          {"-5", -5},   {"$10", 0},          {"2147483648", 0},
                 {"12a", 0},       {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"+-5", 0}, {"+", 0},
                 {"-", 0},         {"0x10", 0},        {" 7", 0}};
    // Only an optional sign followed by decimal digits that fit in int32 reads as a number.
    // Anything else, even with a leading space or a hex prefix, reads as 0.
    for (const auto& c : cases) EXPECT_EQ(AtlasGetTokenInt({c.token}, 0), c.value) << c.token;
    // A third argument replaces 0 as the value for a token that is not a number.
    EXPECT_EQ(AtlasGetTokenInt({"x"}, 0, -1), -1);
    EXPECT_EQ(AtlasGetTokenInt({"1"}, 3), 0);
}

TEST(AtlasText, EditedLinesGiveWholeNumberRectangles)
{
    IOffsettedRect r;
    ASSERT_TRUE(AtlasRectOfLine("10 20 30 40 0 0 0 0", r));
    // The width and height are added: 10 + 30 = 40 and 20 + 40 = 60.
    const float expected[8] = {10, 20, 40, 60, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.values[i], expected[i]);
    ASSERT_TRUE(AtlasRectOfLine("1 2 3 4 5 6 7 ", r));
    EXPECT_EQ(r.values[7], 0);

    // These are refused: a negative value, a token that is not a number, only seven values, an
    // empty line, and the word written for a rectangle that cannot print.
    for (const char* skipped : {"-1 2 3 4 5 6 7 8", "x 2 3 4 5 6 7 8", "1,2,3,4,5,6,7", "", "error"})
        EXPECT_FALSE(AtlasRectOfLine(skipped, r)) << skipped;

    // Widths added in 64 bits: no wrap, and no undefined behaviour under the sanitizer.
    ASSERT_TRUE(AtlasRectOfLine("2147483647 0 1 2147483647 0 0 0 0", r));
    EXPECT_EQ(r.values[2], 2147483648.0f);
    EXPECT_EQ(r.values[3], 2147483647.0f);
}

TEST(AtlasText, FormatRoundsHalvesToEvenAndRefusesWhatCannotPrint)
{
    const struct {
        IOffsettedRect rect;
        std::string line;
    } cases[] = {
        {{{0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 3, 4, 5}}, "0 2 2 -2 -2 3 4 5"},
        {{{10, 20, 40, 60, 0, 0, 0, 0}}, "10 20 30 40 0 0 0 0"},
        {{{std::nanf(""), 0, 0, 0, 0, 0, 0, 0}}, "error"},
        {{{0, 0, 0, 0, 0, 0, 0, std::numeric_limits<float>::infinity()}}, "error"},
        {{{3e9f, 0, 0, 0, 0, 0, 0, 0}}, "error"},
        {{{-2e9f, 0, 2e9f, 0, 0, 0, 0, 0}}, "error"},  // each value fits, the width does not
    };
    // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, -1.5 to -2. The second case gives width
    // 40 - 10 = 30 and height 60 - 20 = 40.
    for (const auto& c : cases) EXPECT_EQ(AtlasRectLine(c.rect), c.line);
    // Lines are joined by a newline, with none after the last.
    EXPECT_EQ(AtlasText({cases[0].rect, cases[2].rect}), "0 2 2 -2 -2 3 4 5\nerror");
    EXPECT_EQ(AtlasText({}), "");
}

TEST(AtlasText, FormatThenParseKeepsWholeRectangles)
{
    // Whole values, including negative ones and 65535, come back exactly.
    const IOffsettedRect rect{{-3, 7, 100, 9, 1, -2, 3, 65535}};
    IOffsettedRect back;
    ASSERT_TRUE(AtlasRectOfLine(AtlasRectLine(rect), back));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(back.values[i], rect.values[i]);
}

TEST(AtlasText, AnEditKeepsTheLinesNotTouched)
{
    const IOffsettedRect fractional{{0.25f, 1, 2.75f, 3, 4, 5, 6, 7}};
    const IOffsettedRect broken{{std::nanf(""), 0, 0, 0, 0, 0, 0, 0}};
    const IOffsettedRect whole{{1, 1, 2, 2, 0, 0, 0, 0}};
    const std::vector<IOffsettedRect> shown{fractional, broken, whole, fractional};
    // The fractional rectangle prints in whole numbers, the broken one as the error line, and the
    // whole one as 1 1 1 1 0 0 0 0.
    std::string text = AtlasText(shown);

    // A new line typed in the middle and one line changed; the rest reads as filled.
    text.replace(text.find("1 1 1 1"), 7, "5 5 1 1");
    text.insert(0, "9 9 1 1 0 0 0 0\n");
    const std::vector<IOffsettedRect> atlas = AtlasFromText(text, shown);
    ASSERT_EQ(atlas.size(), 5u);
    // The typed line gives 9 + 1 = 10.
    EXPECT_EQ(atlas[0].values[2], 10);  // the typed line
    EXPECT_EQ(atlas[1].values[0], 0.25f);
    // The error line, left untouched, brings back the NaN rectangle.
    EXPECT_TRUE(std::isnan(atlas[2].values[0]));
    // The changed line reads as typed: x is 5, and 5 + 1 = 6.
    EXPECT_EQ(atlas[3].values[0], 5);
    EXPECT_EQ(atlas[3].values[2], 6);
    EXPECT_EQ(atlas[4].values[2], 2.75f);  // the second copy of the same line
    // Lines beyond the shown copies parse as typed.
    const auto more = AtlasFromText(AtlasRectLine(fractional) + "\n" + AtlasRectLine(fractional) + "\n" +
                                        AtlasRectLine(fractional), {fractional});
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[0].values[0], 0.25f);
    // With one shown copy, the third line of that text reads as typed, so its x is the whole
    // number printed, 0, not 0.25.
    EXPECT_EQ(more[2].values[0], 0);
}

}  // namespace
