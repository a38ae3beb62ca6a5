// The line tokenizer of the text importers. Separators are exactly blank, ";", "," and tab; runs of
// them and separators at either end give no empty tokens. CR, LF and quotes are ordinary characters:
// split lines first (sys_lines.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TXParser {
public:
    // Replaces the tokens with those of line. clear is kept for the callers that pass it; the result
    // is the same either way.
    void Parse(std::u16string_view line, bool clear = true);

    int32_t Count() const { return count_; }
    std::span<const std::u16string> Tokens() const { return {tokens_.data(), static_cast<size_t>(count_)}; }

    // Token n; the empty text past the last token; RangeError for a negative n.
    std::u16string GetToken(int32_t n) const;
    // StrToIntQuiet of token n: 0 for a token that is not an integer and past the end.
    int32_t GetTokenInt(int32_t n) const;
    // StrToFloat32 of token n: ConversionError for a token that is not a number and past the end.
    float GetTokenFloat(int32_t n) const;

private:
    const std::u16string* Token(int32_t n) const;

    // Token strings are kept between lines so that their storage is reused.
    std::vector<std::u16string> tokens_;
    int32_t count_ = 0;
};

// The program's one tokenizer and the free functions on it.
TXParser& XParser();
void ParseLine(std::u16string_view line, bool clear = true);
std::u16string GetToken(int32_t n);
int32_t GetTokenInt(int32_t n);
float GetTokenFloat(int32_t n);
