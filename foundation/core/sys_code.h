// Lists, sorting and the small conversions of the foundation. The reporting routines of the same
// module (DebugLog, ErrorBox) live in sys_code_report.h, included here for the modules that use both.
#pragma once

#include "sys_code_report.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// (value, key) pairs of unsigned 32-bit integers that can be sorted by key. After Sort, users read
// values[0..lastindex] (and keys) directly. Growth is geometric; step is only the first reservation.
class TAllocatedSortedList {
public:
    explicit TAllocatedSortedList(int32_t step = 16);

    void Add(uint32_t value, uint32_t key);
    int32_t Count() const { return lastindex + 1; }
    // Sorts all entries by key, ascending. Entries with equal keys come in no particular order.
    void Sort();
    // Sorts entries lo..hi (inclusive); an index outside 0..Count-1 fails an assertion first.
    void QuickSort(int32_t lo, int32_t hi);

    int32_t step;
    std::vector<uint32_t> values;  // exactly Count entries
    std::vector<uint32_t> keys;    // the same length as values
    int32_t lastindex = -1;
};

// Sorts floats[0..count-1] ascending and moves indices[0..count-1] along. Stable: equal floats keep
// their order; NaNs go last (in their order). count <= 1 changes nothing; a count beyond either
// array is a RangeError.
void SortFloatsWithIndex(std::span<int32_t> indices, std::span<float> floats, int32_t count);

// v := hi when v > hi, then v := lo when v < lo. hi < lo is a caller's fault: it breaks into an
// attached debugger and otherwise goes on.
void ClampInt(int32_t& v, int32_t lo, int32_t hi);

// Leading blanks, an optional sign, then decimal digits or "$" and hexadecimal digits; anything else,
// the empty text and values outside the int32 range give 0. Never fails.
int32_t StrToIntQuiet(std::u16string_view s);

// "." separator whatever the locale, rounded to float (see TextToFloat32). Text that is not a number
// throws ConversionError("\"text\" is an invalid float").
float StrToFloat32(std::u16string_view s);
float StrToFloat32(std::string_view s);  // ASCII or UTF-8 text

// The file name without folder and extension. "/", "\" and ":" separate; the extension starts at
// the last "." after the last separator ("C:\maps.v2\city" gives "city").
std::u16string ExtractBareFileName(std::u16string_view path);
