// The one line splitter of the text importers: CR, LF and CR LF each end a line, so text written on
// any system (and the lone CRs inside exported cell records) splits the same way.
#pragma once

#include <string_view>
#include <vector>

// The lines of text, without their line ends, as views into text (keep text alive while they are
// used). A line end at the very end starts no further line: "a\r\n" is one line, "" none, "\n" one
// empty line.
std::vector<std::u16string_view> SplitLines(std::u16string_view text);
std::vector<std::string_view> SplitLines(std::string_view text);  // 8-bit text, split the same way

// The same lines one at a time, for text too large to hold a view of every line: the line that starts at
// pos (0 for the first) and pos moved past its line end; false after the last line.
bool NextLine(std::string_view text, size_t& pos, std::string_view& line);
bool NextLine(std::u16string_view text, size_t& pos, std::u16string_view& line);
