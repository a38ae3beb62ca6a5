/*
 * Tokenizes one UTF-16 line into reused strings and answers token queries. The free functions all
 * work on one static parser, so each ParseLine replaces the tokens that any earlier GetToken call
 * read.
 */
#include "textparser.h"

#include "sys_code.h"
#include "sys_errors.h"

namespace {

bool IsSeparator(char16_t c)
{
    return c == u' ' || c == u';' || c == u',' || c == u'\t';
}

}  // namespace

void TXParser::Parse(std::u16string_view line, bool /*clear*/)
{
    count_ = 0;
    size_t k = 0;
    const size_t n = line.size();
    while (k < n) {
        while (k < n && IsSeparator(line[k])) ++k;
        if (k == n) break;
        const size_t start = k;
        while (k < n && !IsSeparator(line[k])) ++k;
        // A slot is added only when a line has more tokens than any line before; count_ marks how
        // many slots are current, so slots past it keep old text that is never read.
        if (static_cast<size_t>(count_) == tokens_.size()) tokens_.emplace_back();
        tokens_[count_++].assign(line.data() + start, k - start);
    }
}

const std::u16string* TXParser::Token(int32_t n) const
{
    if (n < 0) throw RangeError("Range check error");
    // Indexes from count_ up give null, and each getter turns null into its answer for a missing
    // token.
    return n < count_ ? &tokens_[n] : nullptr;
}

std::u16string TXParser::GetToken(int32_t n) const
{
    const std::u16string* t = Token(n);
    return t ? *t : std::u16string();
}

int32_t TXParser::GetTokenInt(int32_t n) const
{
    const std::u16string* t = Token(n);
    return t ? StrToIntQuiet(*t) : 0;
}

float TXParser::GetTokenFloat(int32_t n) const
{
    const std::u16string* t = Token(n);
    return StrToFloat32(t ? std::u16string_view(*t) : std::u16string_view());
}

TXParser& XParser()
{
    static TXParser parser;
    return parser;
}

void ParseLine(std::u16string_view line, bool clear)
{
    XParser().Parse(line, clear);
}

std::u16string GetToken(int32_t n)
{
    return XParser().GetToken(n);
}

int32_t GetTokenInt(int32_t n)
{
    return XParser().GetTokenInt(n);
}

float GetTokenFloat(int32_t n)
{
    return XParser().GetTokenFloat(n);
}
