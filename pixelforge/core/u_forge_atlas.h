// The atlas text of the pack editor: one line of eight whole numbers per atlas rectangle (left, top,
// width, height, then the four carried values), and the small tokenizer that splits those lines.
#pragma once

#include "sys_calc.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TAtlasTokens = std::vector<std::string>;

// Splits a line: a blank, comma or tab starts a new token only when the last one is not empty;
// characters below code 33 are dropped and anything else is appended (so a comma right after a
// separator stays in the token). A line ending in a separator keeps its empty last token.
TAtlasTokens AtlasParseLine(std::string_view line);
// Token n, or "" when there is none.
std::string AtlasGetToken(const TAtlasTokens& tokens, int n);
// Token n as a signed 32-bit decimal number with an optional sign; fallback for anything else.
int32_t AtlasGetTokenInt(const TAtlasTokens& tokens, int n, int32_t fallback = 0);

// The line of one rectangle: its eight values rounded halves to even, left, top, right - left and
// bottom - top first; "error" when a value is not finite or a printed number leaves the int32 range.
std::string AtlasRectLine(const IOffsettedRect& rect);
// The atlas text: one line per rectangle, each ended by "\n" except the last.
std::string AtlasText(const std::vector<IOffsettedRect>& atlas);

// The rectangle of an edited line: more than 7 tokens and a token 0 that reads as a number other than
// -1; right = width + left and bottom = height + top computed in 64 bits. False for other lines.
bool AtlasRectOfLine(std::string_view line, IOffsettedRect& rect);
// The atlas of an edited text. shown is the atlas the text was filled from: a line still reading as
// one of its lines keeps that rectangle exactly (each shown rectangle at most once, first match), so
// fractions and "error" lines survive edits elsewhere; other lines are parsed.
std::vector<IOffsettedRect> AtlasFromText(std::string_view text, const std::vector<IOffsettedRect>& shown);
