// FormatW, the one formatting routine for messages, and the text-encoding helpers.
//
// FormatW is type-checked: "%s" takes a string, "%d" an integer, "%f" (two decimals) and "%0.Nf"
// (N decimals, N = 0..9) a float; "%%" is a literal "%". A directive that does not match its
// argument, a missing argument or a left-over argument throws ConversionError. Floats always use
// "." whatever the C locale, and the text stays Unicode throughout.
//
// The format must be a constant of the program (a literal, or a constexpr pointer to one): text from
// outside (names, paths, database values) is only ever an argument. The directive syntax is checked
// when the program is compiled.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

// One argument of FormatW, with its kind recorded for the directive check.
struct FormatWArg {
    enum class Kind { Int, UInt, Float, Str16, Str8 };
    Kind kind;
    int64_t i = 0;
    uint64_t u = 0;
    long double f = 0;
    std::u16string_view s16;
    std::string_view s8;  // UTF-8

    template <class T>
        requires std::is_integral_v<T> && (!std::is_same_v<T, bool>) && (!std::is_same_v<T, char>) &&
                 (!std::is_same_v<T, char8_t>) && (!std::is_same_v<T, char16_t>) &&
                 (!std::is_same_v<T, char32_t>) && (!std::is_same_v<T, wchar_t>)
    FormatWArg(T v)  // NOLINT(google-explicit-constructor)
    {
        if constexpr (std::is_signed_v<T>) {
            kind = Kind::Int;
            i = v;
        } else {
            kind = Kind::UInt;
            u = v;
        }
    }
    template <std::floating_point T>
    FormatWArg(T v) : kind(Kind::Float), f(v) {}  // NOLINT(google-explicit-constructor)
    FormatWArg(std::u16string_view v) : kind(Kind::Str16), s16(v) {}  // NOLINT
    FormatWArg(const std::u16string& v) : kind(Kind::Str16), s16(v) {}  // NOLINT
    FormatWArg(const char16_t* v) : kind(Kind::Str16), s16(v ? std::u16string_view(v) : std::u16string_view()) {}  // NOLINT
    FormatWArg(std::string_view v) : kind(Kind::Str8), s8(v) {}  // NOLINT
    FormatWArg(const std::string& v) : kind(Kind::Str8), s8(v) {}  // NOLINT
    FormatWArg(const char* v) : kind(Kind::Str8), s8(v ? std::string_view(v) : std::string_view()) {}  // NOLINT
};

// A format that is a constant of the program; its directive syntax is checked at compile time.
class FormatWString {
public:
    template <class S>
        requires std::convertible_to<const S&, std::u16string_view>
    consteval FormatWString(const S& s) : text_(s)  // NOLINT(google-explicit-constructor)
    {
        if (!SyntaxOk(text_)) throw "FormatW: unknown directive in the format";
    }
    constexpr std::u16string_view View() const { return text_; }

    // True when every "%" starts one of the known directives.
    static constexpr bool SyntaxOk(std::u16string_view s)
    {
        for (size_t k = 0; k < s.size(); ++k) {
            if (s[k] != u'%') continue;
            size_t n = DirectiveLength(s.substr(k));
            if (n == 0) return false;
            k += n - 1;
        }
        return true;
    }
    // Length of the directive at the start of s (s[0] is '%'), 0 when it is not known.
    static constexpr size_t DirectiveLength(std::u16string_view s)
    {
        if (s.size() >= 2 && (s[1] == u's' || s[1] == u'd' || s[1] == u'f' || s[1] == u'%')) return 2;
        if (s.size() >= 5 && s[1] == u'0' && s[2] == u'.' && s[3] >= u'0' && s[3] <= u'9' && s[4] == u'f') return 5;
        return 0;
    }

private:
    std::u16string_view text_;
};

std::u16string FormatWArgs(std::u16string_view format, std::initializer_list<FormatWArg> args);

template <class... Args>
std::u16string FormatW(FormatWString format, const Args&... args)
{
    return FormatWArgs(format.View(), {FormatWArg(args)...});
}

// A float in fixed point with `decimals` digits after ".", rounded half away from zero; the same
// text that FormatW's "%0.Nf" gives. Non-finite values give "Nan", "+Inf" and "-Inf".
std::u16string FloatToFixedW(long double value, int decimals);

// UTF-8 <-> UTF-16. Malformed input (bad UTF-8 bytes, unpaired surrogates) becomes U+FFFD.
std::u16string UTF8ToUTF16(std::string_view s);
std::string UTF16ToUTF8(std::u16string_view s);

// Windows-1252 <-> UTF-16, for the 8-bit name fields of the file formats. The five bytes that the
// code page leaves undefined map to the control characters of the same value, so every byte string
// survives a round trip. A character that the code page cannot hold becomes '?' and, when given,
// *lossless is set to false.
std::u16string Win1252ToUTF16(std::string_view s);
std::string UTF16ToWin1252(std::u16string_view s, bool* lossless = nullptr);

// The one text-to-float reading of the system: "." separator whatever the C locale, surrounding blanks
// (space, tab) allowed, an optional sign, decimal digits with an optional exponent. Infinity, NaN, hex
// forms and values outside the float range do not convert. Returns false and leaves out as it was
// when the text does not convert.
bool TextToFloat32(std::u16string_view s, float& out);
