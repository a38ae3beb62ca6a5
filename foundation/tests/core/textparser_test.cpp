/*
 * Tests how TXParser splits a line into tokens, its typed accessors, and the free functions that
 * work on one shared parser. One TXParser is reused line after line, so each Parse has to replace
 * the previous line's tokens.
 */
#include "sys_errors.h"
#include "textparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::u16string> TokensOf(TXParser& p)
{
    return {p.Tokens().begin(), p.Tokens().end()};
}

TEST(TXParser, LinesToTokens)
{
    struct Case {
        std::u16string_view line;
        std::vector<std::u16string> tokens;
    };
    // The separators are comma, semicolon, space and tab. A run of them counts as one, and a
    // separator at either end adds no empty token. Carriage return, newline, slash and quotes are
    // ordinary characters, so a quoted name splits at its space.
    const Case cases[] = {
        {u"v 1.0 2.0 3.0", {u"v", u"1.0", u"2.0", u"3.0"}},
        {u",,a;;b , c", {u"a", u"b", u"c"}},
        {u"", {}},
        {u";, \t", {}},
        {u"1 2 3 4 5 6 7 8 9 10 11", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11"}},
        {u"1 2 3 4 5 6 7 8 9 10 11;", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11"}},
        {u"x\r", {u"x\r"}},
        {u"f 1/2/3 4/5/6", {u"f", u"1/2/3", u"4/5/6"}},
        {u"o \"Stra\u00DFe \u6771\u4EAC\"", {u"o", u"\"Stra\u00DFe", u"\u6771\u4EAC\""}},
        {u"a\nb", {u"a\nb"}},
    };
    TXParser p;
    for (const Case& c : cases) {
        p.Parse(c.line, true);
        EXPECT_EQ(TokensOf(p), c.tokens) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(p.Count(), static_cast<int32_t>(c.tokens.size()));
    }
    // A shorter line after a longer one holds only its own tokens.
    p.Parse(u"a b c d e", false);
    p.Parse(u"z", false);
    EXPECT_EQ(TokensOf(p), std::vector<std::u16string>{u"z"});
}

TEST(TXParser, Accessors)
{
    TXParser p;
    p.Parse(u"S 0 17 abc 2.5 $1F", true);
    EXPECT_EQ(p.GetToken(0), u"S");
    EXPECT_EQ(p.GetToken(6), u"");
    EXPECT_THROW(p.GetToken(-1), RangeError);
    EXPECT_EQ(p.GetTokenInt(2), 17);
    // A non-numeric or out-of-range token gives 0 from GetTokenInt, while GetTokenFloat throws
    // ConversionError. $1F reads as hexadecimal 0x1F = 31.
    EXPECT_EQ(p.GetTokenInt(3), 0);
    EXPECT_EQ(p.GetTokenInt(5), 31);
    EXPECT_EQ(p.GetTokenInt(6), 0);
    EXPECT_EQ(p.GetTokenFloat(4), 2.5f);
    EXPECT_EQ(p.GetTokenFloat(2), 17.0f);
    try {
        p.GetTokenFloat(3);
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "\"abc\" is an invalid float");
    }
    EXPECT_THROW(p.GetTokenFloat(6), ConversionError);

    p.Parse(u"", true);
    EXPECT_EQ(p.GetToken(0), u"");
    EXPECT_EQ(p.GetTokenInt(0), 0);
}

TEST(TXParser, GlobalInstance)
{
    // ParseLine and the free getters share the parser that XParser returns, so its tokens carry
    // over between calls and tests.
    ParseLine(u"vt 0.25 1", true);
    EXPECT_EQ(GetToken(0), u"vt");
    EXPECT_EQ(GetTokenFloat(1), 0.25f);
    EXPECT_EQ(GetTokenInt(2), 1);
    EXPECT_EQ(XParser().Count(), 3);
}

}  // namespace
