/*
 * Tests FormatW's %d, %s, %f and %0.Nf directives, its rounding of halves away from zero and its
 * words for infinities and NaN, then conversions among UTF-16, UTF-8 and Windows-1252. Wrong
 * argument kinds or counts throw ConversionError at run time, while bad directive syntax fails a
 * static_assert when compiled. The last test switches to a comma-decimal locale, if the machine
 * has one, and restores the old locale before it ends or skips.
 */
#include "sys_calc.h"
#include "sys_code.h"
#include "sys_errors.h"
#include "sys_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(FormatW, Directives)
{
    EXPECT_EQ(FormatW(u"%d items, %s", 3, u"done"), u"3 items, done");
    // %d takes integers of any width and sign, including one beyond 32 bits and an unsigned one
    // above the signed 32-bit range.
    EXPECT_EQ(FormatW(u"%d %d %d", int64_t{-9000000000}, uint32_t{4000000000u}, int16_t{-5}),
              u"-9000000000 4000000000 -5");
    EXPECT_EQ(FormatW(u"%f", 1.0f), u"1.00");  // two decimals, as the original run time
    EXPECT_EQ(FormatW(u"%0.3f", -2.5), u"-2.500");
    // 1e10 prints in full with its five decimals, not in exponent form.
    EXPECT_EQ(FormatW(u"%0.2f|%0.4f|%0.5f", 2.0 / 3, 0.00005, 1e10), u"0.67|0.0001|10000000000.00000");
    // With no decimals the half goes away from zero to 3, not to the even 2.
    EXPECT_EQ(FormatW(u"%0.0f", 2.5), u"3");
    EXPECT_EQ(FormatW(u"100%% of %s", std::string("caf\xC3\xA9")), u"100% of caf\u00E9");
    EXPECT_EQ(FormatW(u"no directives"), u"no directives");
}

TEST(FormatW, RoundsHalvesAwayFromZero)
{
    // Exact binary halves; the digit after the last kept one decides.
    EXPECT_EQ(FormatW(u"%0.2f %0.2f %0.2f", 0.125, -0.375, 0.124999), u"0.13 -0.38 0.12");
    EXPECT_EQ(FormatW(u"%0.2f", 9.995), u"9.99");  // 9.995 is stored just below the half
    // Rounding can carry into a new digit: 99.999 gives 100.00.
    EXPECT_EQ(FormatW(u"%0.2f", 99.999), u"100.00");
    // A negative value that rounds to zero keeps its minus sign; negative zero itself prints
    // without one.
    EXPECT_EQ(FormatW(u"%0.3f %0.3f", -0.0001, -0.0), u"-0.000 0.000");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FormatW(u"%f %f %f", inf, -inf, std::nan("")), u"+Inf -Inf Nan");
}

TEST(FormatW, NonLatinTextIsKept)
{
    const std::u16string name = u"\u0414\u043E\u0440\u043E\u0433\u0430 \u6771\u4EAC \U0001F697";
    EXPECT_EQ(FormatW(u"Map \u00AB%s\u00BB: %d", name, 2), u"Map \u00AB" + name + u"\u00BB: 2");
    // A format-like argument is text, not a format.
    EXPECT_EQ(FormatW(u"%s", u"%d %s %n"), u"%d %s %n");
}

TEST(FormatW, MismatchThrows)
{
    // Each directive takes only its own kind: %d integers, %f floating values, %s text; too few or
    // too many arguments throw as well.
    EXPECT_THROW(FormatW(u"%d", 1.5), ConversionError);
    EXPECT_THROW(FormatW(u"%f", 2), ConversionError);
    EXPECT_THROW(FormatW(u"%s", 2), ConversionError);
    EXPECT_THROW(FormatW(u"%d", u"2"), ConversionError);
    EXPECT_THROW(FormatW(u"%d %d", 1), ConversionError);
    EXPECT_THROW(FormatW(u"%d", 1, 2), ConversionError);
    try {
        FormatW(u"value %d", 0.5f);
        FAIL();
    } catch (const ConversionError& e) {
        // The message holds the format string, so the failing call can be found.
        EXPECT_NE(std::string(e.what()).find("value %d"), std::string::npos) << e.what();
    }
    // Directive syntax is checked when the program is compiled.
    static_assert(FormatWString::SyntaxOk(u"%s %d %f %0.5f %%"));
    // An unknown letter, a percent sign at the end and a width before d all fail the syntax check.
    static_assert(!FormatWString::SyntaxOk(u"%x"));
    static_assert(!FormatWString::SyntaxOk(u"50%"));
    static_assert(!FormatWString::SyntaxOk(u"%5d"));
}

TEST(Encodings, UTF8)
{
    const std::u16string text = u"a\u00E9\u20AC\U0001F697";
    const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x9A\x97";
    EXPECT_EQ(UTF16ToUTF8(text), utf8);
    EXPECT_EQ(UTF8ToUTF16(utf8), text);

    struct Case {
        std::string bytes;
        std::u16string text;
    };
    const Case bad[] = {
        {"\xC3", u"\uFFFD"},                   // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},         // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"x\xFFy", u"x\uFFFDy"},
    };
    // Each bad sequence here gives one U+FFFD per byte it spans, and the good bytes around it are
    // kept.
    for (const Case& c : bad) EXPECT_EQ(UTF8ToUTF16(c.bytes), c.text);
    EXPECT_EQ(UTF16ToUTF8(std::u16string(1, char16_t(0xD800)) + u"z"), "\xEF\xBF\xBDz");  // unpaired surrogate
}

TEST(Encodings, Windows1252)
{
    std::string all;
    // Every byte value appears once, so the round trip covers the whole code page.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::u16string wide = Win1252ToUTF16(all);
    EXPECT_EQ(wide[0x80], u'\u20AC');
    EXPECT_EQ(wide[0x81], char16_t(0x81));  // undefined in the code page: kept as is
    EXPECT_EQ(wide[0x9F], u'\u0178');
    EXPECT_EQ(wide[0xE9], u'\u00E9');
    bool lossless = false;
    EXPECT_EQ(UTF16ToWin1252(wide, &lossless), all);  // every byte string survives the round trip
    EXPECT_TRUE(lossless);

    // Characters the code page lacks become '?' and clear the flag; the surrogate pair gives one
    // '?' for the whole character.
    EXPECT_EQ(UTF16ToWin1252(u"\u0416x\U0001F697\u2122", &lossless), "?x?\x99");
    EXPECT_FALSE(lossless);
}

TEST(Locale, NumbersUseADotUnderACommaLocale)
{
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"};
    // The name is copied because a later setlocale call may overwrite the text its returned
    // pointer points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* found = nullptr;
    for (const char* name : names) {
        // A locale counts only if it loads and its decimal point really is a comma.
        if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
            found = name;
            break;
        }
    }
    if (!found) {
        // The old locale is put back before skipping so later tests are not affected.
        std::setlocale(LC_ALL, previous.c_str());
        GTEST_SKIP() << "no comma-decimal locale on this machine";
    }
    EXPECT_EQ(FormatW(u"%0.3f %f", -2.5, 1.25f), u"-2.500 1.25");
    EXPECT_EQ(vectortostr5({1.5f, 0, -0.25f}), u"1.50000, 0.00000, -0.25000");
    EXPECT_EQ(strtovector(u"1.5, -2, 3e1"), (Vector{1.5f, -2, 30}));
    EXPECT_EQ(StrToFloat32(u"2.5"), 2.5f);
    // Parsing accepts only the dot, so the comma form is refused even under this locale.
    EXPECT_THROW(StrToFloat32(u"2,5"), ConversionError);
    EXPECT_EQ(bytestostr(1500000), u"1.50 Mb");
    // Restores the saved locale so later tests run under the one they started with.
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
