/*
 * Helpers on keyed lists, floats, integers and texts. TAllocatedSortedList keeps values and their
 * keys in two parallel vectors and sorts them as packed pairs. SortFloatsWithIndex reorders a
 * float array and its index array together. The remaining functions clamp integers, parse integers
 * and floats, and cut a file name out of a path.
 */
#include "sys_code.h"

#include "Platform.h"
#include "sys_errors.h"
#include "sys_format.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

TAllocatedSortedList::TAllocatedSortedList(int32_t step) : step(step)
{
    if (step > 0) {
        // Only capacity is reserved; the list still starts with no entries.
        values.reserve(static_cast<size_t>(step));
        keys.reserve(static_cast<size_t>(step));
    }
}

void TAllocatedSortedList::Add(uint32_t value, uint32_t key)
{
    // Both vectors always grow together, so position k in each belongs to the same entry.
    values.push_back(value);
    keys.push_back(key);
    ++lastindex;
}

void TAllocatedSortedList::Sort()
{
    if (Count() > 0) QuickSort(0, Count() - 1);
}

void TAllocatedSortedList::QuickSort(int32_t lo, int32_t hi)
{
    PXB_ASSERT(hi <= Count() - 1,
               UTF16ToUTF8(FormatW(u"QuickSort range beyond the list (you want max: %d while max is %d ).", hi,
                                   Count() - 1)));
    PXB_ASSERT(lo >= 0, UTF16ToUTF8(FormatW(u"Can't do that: %d is out of bounds.", lo)));
    if (lo >= hi) return;
    // Key in the high half: one sort of plain integers moves each value with its key.
    std::vector<uint64_t> pairs(static_cast<size_t>(hi - lo + 1));
    for (size_t k = 0; k < pairs.size(); ++k)
        pairs[k] = uint64_t(keys[lo + k]) << 32 | values[lo + k];
    std::sort(pairs.begin(), pairs.end());
    for (size_t k = 0; k < pairs.size(); ++k) {
        keys[lo + k] = static_cast<uint32_t>(pairs[k] >> 32);
        values[lo + k] = static_cast<uint32_t>(pairs[k]);
    }
}

void SortFloatsWithIndex(std::span<int32_t> indices, std::span<float> floats, int32_t count)
{
    // Returns before the size check, so short spans pass when count is at most 1.
    if (count <= 1) return;
    if (static_cast<size_t>(count) > indices.size() || static_cast<size_t>(count) > floats.size())
        throw RangeError("Range check error");
    std::vector<int32_t> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // A total order (NaN after every number) keeps the sort well defined whatever the data.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const float fa = floats[a], fb = floats[b];
        if (std::isnan(fb)) return !std::isnan(fa);
        return fa < fb;
    });
    // Gathered into copies first, because permuting in place would overwrite entries that are
    // still to be read.
    std::vector<float> f(order.size());
    std::vector<int32_t> ix(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        f[k] = floats[order[k]];
        ix[k] = indices[order[k]];
    }
    std::copy(f.begin(), f.end(), floats.begin());
    std::copy(ix.begin(), ix.end(), indices.begin());
}

void ClampInt(int32_t& v, int32_t lo, int32_t hi)
{
    // With hi < lo, the lower bound is applied last and wins: v=4, lo=5, hi=3 ends at 5.
    if (hi < lo) DebugBreakIfTraced();
    if (v > hi) v = hi;
    if (v < lo) v = lo;
}

// Leading blanks, one sign and "$" for hex are accepted. Any other character, including trailing
// blanks, or no digits at all returns 0 rather than throwing.
int32_t StrToIntQuiet(std::u16string_view s)
{
    size_t k = 0;
    while (k < s.size() && (s[k] == u' ' || s[k] == u'\t')) ++k;
    bool negative = false;
    if (k < s.size() && (s[k] == u'+' || s[k] == u'-')) negative = s[k++] == u'-';
    int base = 10;
    if (k < s.size() && s[k] == u'$') {
        base = 16;
        ++k;
    }
    if (k == s.size()) return 0;
    int64_t value = 0;
    for (; k < s.size(); ++k) {
        const char16_t c = s[k];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return 0;
        value = value * base + digit;
        // Magnitudes up to 2^31 pass so that "-2147483648" can be negated into range; "2147483648"
        // passes here but is refused below.
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return 0;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(value);
}

float StrToFloat32(std::u16string_view s)
{
    float f = 0;
    if (!TextToFloat32(s, f)) throw ConversionError("\"" + UTF16ToUTF8(s) + "\" is an invalid float");
    return f;
}

float StrToFloat32(std::string_view s)
{
    return StrToFloat32(UTF8ToUTF16(s));
}

std::u16string ExtractBareFileName(std::u16string_view path)
{
    // The backslash, the slash and the colon all end a directory. The dot is searched only in the
    // name, so "a.b/c" gives "c" and "d/x.tar.gz" gives "x.tar".
    const size_t sep = path.find_last_of(u"\\/:");
    std::u16string_view name = sep == std::u16string_view::npos ? path : path.substr(sep + 1);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos) name = name.substr(0, dot);
    return std::u16string(name);
}
