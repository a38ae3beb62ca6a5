/*
 * Runs FormatW's checks that only show when a message is built, and converts text between float,
 * UTF-8, UTF-16 and Windows-1252. FormatWArgs walks the format, copies plain characters and takes
 * one FormatWArg per directive. It checks the argument's kind against the directive and throws
 * ConversionError on a mismatch or when the directive and argument counts differ. "%f" forms go
 * through FloatToFixedW, which rounds using a long fixed-point expansion of the value. The
 * encoding converters replace malformed input and share only the constant Windows-1252 table.
 */
#include "sys_format.h"

#include "sys_errors.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

std::u16string AsciiToU16(std::string_view s)
{
    // Widens each char as it is, which is right only for ASCII; its one caller passes only digits,
    // "." and "-".
    return std::u16string(s.begin(), s.end());
}

[[noreturn]] void ThrowBadFormat(std::u16string_view format, const char* why)
{
    throw ConversionError("Format \"" + UTF16ToUTF8(format) + "\" " + why);
}

void AppendDecimal(std::u16string& out, const FormatWArg& a)
{
    // 24 chars hold the longest 64-bit value: 20 digits for UINT64_MAX, or 19 plus a sign for
    // INT64_MIN.
    char buf[24];
    // The caller has already checked that kind is Int or UInt, so i or u is the live field.
    auto r = a.kind == FormatWArg::Kind::Int ? std::to_chars(buf, buf + sizeof buf, a.i)
                                              : std::to_chars(buf, buf + sizeof buf, a.u);
    out.append(buf, r.ptr);
}

}  // namespace

std::u16string FloatToFixedW(long double value, int decimals)
{
    if (std::isnan(value)) return u"Nan";
    if (std::isinf(value)) return value > 0 ? u"+Inf" : u"-Inf";
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;
    // The magnitude is formatted as a double and the sign is added back at the end from value < 0,
    // so -0.001 at 2 decimals gives "-0.00".
    const double a = std::fabs(static_cast<double>(value));
    // Enough digits that a value just below a tie never reads as one (a double differs from a tie at
    // N decimals by at least about 10^-(2N+17)), so the digit after the last kept one decides.
    const int precision = 2 * decimals + 20;
    char buf[400];
    // 400 chars hold the longest result: up to 309 integer digits, ".", and at most 38 fraction
    // digits (precision with decimals = 9).
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::fixed, precision);
    std::string digits(buf, r.ptr);
    const size_t dot = digits.find('.');
    std::string whole = digits.substr(0, dot);
    std::string frac = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    // Only the first dropped digit decides. 2.675 is stored as 2.67499999…, so frac[2] is '4' and
    // the result is "2.67".
    const bool roundUp = frac.size() > static_cast<size_t>(decimals) && frac[decimals] >= '5';
    // Whole and kept fraction digits are joined so that a carry can run across the decimal point.
    std::string kept = whole + frac.substr(0, decimals);
    if (roundUp) {  // half away from zero
        size_t k = kept.size();
        // A 9 becomes 0 and carries left, and an all-9 run gains a leading '1'. For 9.996 at 2
        // decimals, "999" becomes "1000", which gives "10.00".
        while (k > 0) {
            --k;
            if (kept[k] == '9') {
                kept[k] = '0';
            } else {
                ++kept[k];
                break;
            }
            if (k == 0) kept.insert(kept.begin(), '1');
        }
    }
    // Subtracting decimals from the total counts any '1' the carry inserted as a whole digit.
    const size_t wholeLen = kept.size() - decimals;
    std::string text = value < 0 ? "-" : "";
    text += kept.substr(0, wholeLen);
    if (decimals > 0) text += "." + kept.substr(wholeLen);
    return AsciiToU16(text);
}

std::u16string FormatWArgs(std::u16string_view format, std::initializer_list<FormatWArg> args)
{
    std::u16string out;
    out.reserve(format.size() + 16 * args.size());
    auto next = args.begin();
    for (size_t k = 0; k < format.size(); ++k) {
        const char16_t c = format[k];
        if (c != u'%') {
            out.push_back(c);
            continue;
        }
        // DirectiveLength gives 2 or 5. k is moved to the directive's last character, so the
        // loop's ++k steps past it.
        const size_t len = FormatWString::DirectiveLength(format.substr(k));
        if (len == 0) ThrowBadFormat(format, "has an unknown directive");
        const char16_t type = format[k + len - 1];
        k += len - 1;
        if (type == u'%') {
            out.push_back(u'%');
            continue;
        }
        // This check follows the "%%" case because "%%" consumes no argument.
        if (next == args.end()) ThrowBadFormat(format, "has more directives than arguments");
        const FormatWArg& a = *next++;
        switch (type) {
        case u's':
            if (a.kind == FormatWArg::Kind::Str16) {
                out.append(a.s16);
            } else if (a.kind == FormatWArg::Kind::Str8) {
                out += UTF8ToUTF16(a.s8);
            } else {
                ThrowBadFormat(format, "invalid or incompatible with argument");
            }
            break;
        case u'd':
            if (a.kind != FormatWArg::Kind::Int && a.kind != FormatWArg::Kind::UInt)
                ThrowBadFormat(format, "invalid or incompatible with argument");
            AppendDecimal(out, a);
            break;
        case u'f': {
            if (a.kind != FormatWArg::Kind::Float) ThrowBadFormat(format, "invalid or incompatible with argument");
            // "%f" (len 2) means 2 decimals. For "%0.Nf", k now points at 'f', so format[k-1] is
            // N.
            const int decimals = len == 2 ? 2 : format[k - 1] - u'0';
            out += FloatToFixedW(a.f, decimals);
            break;
        }
        default:
            ThrowBadFormat(format, "has an unknown directive");
        }
    }
    // Left-over arguments are found only after the whole format has been consumed.
    if (next != args.end()) ThrowBadFormat(format, "has fewer directives than arguments");
    return out;
}

std::u16string UTF8ToUTF16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t k = 0;
    while (k < n) {
        const unsigned char b = p[k];
        if (b < 0x80) {
            out.push_back(b);
            ++k;
            continue;
        }
        // Lead byte: trailing byte count and the allowed range of the second byte, which rules out
        // overlong forms, surrogates and values beyond U+10FFFF (each bad part becomes one U+FFFD).
        int need = 0;
        unsigned char lo2 = 0x80, hi2 = 0xBF;
        char32_t cp = 0;
        // C0 and C1 would start overlong two-byte forms. They, F5..FF and stray continuation bytes
        // 80..BF fall to the else branch and each become one U+FFFD.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2, cp = b & 0x0F;
            // E0 needs A0 or more to exclude overlong forms, and ED stops at 9F to exclude
            // surrogates. F0 needs 90 or more, and F4 stops at 8F to stay at or below U+10FFFF.
            if (b == 0xE0) lo2 = 0xA0;
            if (b == 0xED) hi2 = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3, cp = b & 0x07;
            if (b == 0xF0) lo2 = 0x90;
            if (b == 0xF4) hi2 = 0x8F;
        } else {
            out.push_back(0xFFFD);
            ++k;
            continue;
        }
        int got = 0;
        // The k + 1 + got < n bound makes a sequence cut off by the end of the input count as
        // incomplete.
        while (got < need && k + 1 + got < n) {
            const unsigned char t = p[k + 1 + got];
            const bool ok = got == 0 ? (t >= lo2 && t <= hi2) : (t & 0xC0) == 0x80;
            if (!ok) break;
            cp = (cp << 6) | (t & 0x3F);
            ++got;
        }
        // One U+FFFD replaces the lead byte and the valid trailing bytes before the bad one. The
        // bad byte is examined again as a new start, so E2 82 41 gives U+FFFD then "A".
        if (got < need) {
            out.push_back(0xFFFD);
            k += 1 + got;
            continue;
        }
        k += 1 + need;
        // A code point above the BMP becomes a surrogate pair. U+1F600 minus 0x10000 is 0xF600,
        // which gives 0xD83D (0xD800 + 0x3D) and 0xDE00 (0xDC00 + 0x200).
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string UTF16ToUTF8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t k = 0; k < s.size(); ++k) {
        char32_t cp = s[k];
        // A high surrogate directly followed by a low one is combined into one code point. Any
        // other surrogate becomes U+FFFD, which is written as three bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[k + 1] - 0xDC00);
            ++k;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace {
// Bytes 0x80..0x9F of Windows-1252; the undefined ones keep their own value.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
}  // namespace

std::u16string Win1252ToUTF16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes 00..7F and A0..FF are the same code points as Latin-1, so only 80..9F need the
        // table.
        out.push_back(b >= 0x80 && b <= 0x9F ? kWin1252High[b - 0x80] : static_cast<char16_t>(b));
    }
    return out;
}

std::string UTF16ToWin1252(std::u16string_view s, bool* lossless)
{
    std::string out;
    out.reserve(s.size());
    bool exact = true;
    for (size_t k = 0; k < s.size(); ++k) {
        const char16_t c = s[k];
        int byte = -1;
        // The reverse mapping is direct for the Latin-1 ranges and otherwise a linear search of
        // the 32 entries. The table holds 0x81, 0x8D, 0x8F, 0x90 and 0x9D as themselves, so those
        // control characters map back to their bytes.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = c;
        } else {
            for (int h = 0; h < 32; ++h) {
                if (kWin1252High[h] == c) {
                    byte = 0x80 + h;
                    break;
                }
            }
        }
        if (byte < 0) {
            exact = false;
            byte = '?';
            // A surrogate pair is one character.
            if (c >= 0xD800 && c <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) ++k;
        }
        out.push_back(static_cast<char>(byte));
    }
    // *lossless is written only when a pointer was given.
    if (lossless) *lossless = exact;
    return out;
}

bool TextToFloat32(std::u16string_view s, float& out)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    char buf[128];
    // Text that is empty after trimming, or 128 characters or longer, is refused before any copy.
    if (s.empty() || s.size() >= sizeof buf) return false;
    size_t n = 0;
    for (char16_t c : s) {
        // Only the characters of a decimal number; this also keeps out "inf", "nan" and hex forms.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-'))
            return false;
        // Every character accepted above is ASCII, so the cast keeps its value.
        buf[n++] = static_cast<char>(c);
    }
    const char* first = buf;
    const char* last = buf + n;
    // from_chars accepts a leading "-" but not a "+", so one "+" is stripped here. "+", "+-1" and
    // "++1" are refused.
    if (*first == '+') {
        ++first;
        if (first == last || *first == '-' || *first == '+') return false;
    }
    double d = 0;
    auto r = std::from_chars(first, last, d, std::chars_format::general);
    // The whole text must be consumed, so "1.5e" (from_chars stops before the "e") and "1-2" do
    // not convert.
    if (r.ec != std::errc() || r.ptr != last) return false;
    const auto f = static_cast<float>(d);
    // The narrowed value must be finite, so text past the float range, such as "1e39", does not
    // convert.
    if (!std::isfinite(f)) return false;
    out = f;
    return true;
}
