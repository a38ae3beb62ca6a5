/*
 * Exercises the sorted list, the float sort with indices, clamping, text-to-number conversions and
 * file-name extraction, using tables of inputs and expected outputs. Pairs turns a
 * TAllocatedSortedList into (value, key) pairs. That lets a sort be checked both for key order and
 * for keeping every pair whole, by comparing the sets of pairs before and after. Bad input must
 * either throw AssertionFailure, RangeError or ConversionError, or, for the quiet conversions,
 * give 0.
 */
#include "sys_code.h"
#include "sys_errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<uint32_t, uint32_t>> Pairs(const TAllocatedSortedList& list)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    // lastindex is the last used index, so the loop runs Count() times; an empty list has
    // lastindex -1.
    for (int32_t k = 0; k <= list.lastindex; ++k) out.emplace_back(list.values[k], list.keys[k]);
    return out;
}

TEST(SortedList, SortsByKeyKeepingThePairs)
{
    std::mt19937 rng(7);
    const int n = 10000;
    std::vector<std::vector<uint32_t>> keySets(4);
    for (int k = 0; k < n; ++k) {
        // The four key patterns are random with many duplicates, ascending, descending and all
        // equal, which are the common hard cases for a quicksort.
        keySets[0].push_back(rng() % 8192);  // random, many equal keys
        keySets[1].push_back(k);             // sorted
        keySets[2].push_back(n - k);         // reversed
        keySets[3].push_back(5);             // all equal
    }
    for (const auto& keys : keySets) {
        TAllocatedSortedList list(1);
        for (uint32_t k = 0; k < keys.size(); ++k) list.Add(k, keys[k]);
        ASSERT_EQ(list.Count(), n);
        auto before = Pairs(list);
        list.Sort();
        auto after = Pairs(list);
        EXPECT_TRUE(std::is_sorted(after.begin(), after.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; }));
        std::sort(before.begin(), before.end());
        // Sorting both copies by (value, key) compares them as multisets. This shows that Sort
        // only reordered whole pairs and never split one.
        std::sort(after.begin(), after.end());
        EXPECT_EQ(before, after);
    }
}

TEST(SortedList, EmptyAndBadRanges)
{
    TAllocatedSortedList list(4);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.lastindex, -1);
    list.Sort();  // nothing to do
    list.Add(10, 3);
    list.Add(20, 2);
    list.Add(30, 1);
    // One past the end fails before touching any entry.
    EXPECT_THROW(list.QuickSort(0, 3), AssertionFailure);
    EXPECT_THROW(list.QuickSort(-1, 2), AssertionFailure);
    EXPECT_EQ(list.keys, (std::vector<uint32_t>{3, 2, 1}));
    // The bounds are inclusive, so (1, 2) sorts just the last two entries, swapping keys 2 and 1
    // together with values 20 and 30.
    list.QuickSort(1, 2);
    EXPECT_EQ(list.values, (std::vector<uint32_t>{10, 30, 20}));
    list.Sort();
    EXPECT_EQ(list.values, (std::vector<uint32_t>{30, 20, 10}));
    EXPECT_EQ(list.keys, (std::vector<uint32_t>{1, 2, 3}));
}

TEST(SortFloatsWithIndex, Table)
{
    const float nan = std::nanf("");
    struct Case {
        std::vector<float> floats;
        int32_t count;
        std::vector<float> sorted;
        std::vector<int32_t> indices;
    };
    // Sorting is ascending and stable, and only the first count entries move. NaNs end up after
    // every number in their original order. Each index moves together with its float.
    const Case cases[] = {
        {{3, 1, 2}, 3, {1, 2, 3}, {1, 2, 0}},
        {{3, 1, 2}, 0, {3, 1, 2}, {0, 1, 2}},
        {{3, 1, 2}, 1, {3, 1, 2}, {0, 1, 2}},
        {{3, 1, 2}, 2, {1, 3, 2}, {1, 0, 2}},      // only the first count take part
        {{2, 1, 2, 1, 2}, 5, {1, 1, 2, 2, 2}, {1, 3, 0, 2, 4}},  // stable
        {{0.0f, -0.0f}, 2, {0.0f, -0.0f}, {0, 1}},  // equal, so not swapped
        {{nan, 2, nan, 1}, 4, {1, 2, nan, nan}, {3, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        std::vector<float> floats = c.floats;
        std::vector<int32_t> indices(floats.size());
        for (size_t k = 0; k < indices.size(); ++k) indices[k] = static_cast<int32_t>(k);
        SortFloatsWithIndex(indices, floats, c.count);
        EXPECT_EQ(indices, c.indices);
        for (size_t k = 0; k < floats.size(); ++k) {
            if (std::isnan(c.sorted[k]))
                EXPECT_TRUE(std::isnan(floats[k]));
            else
                EXPECT_EQ(floats[k], c.sorted[k]);
        }
    }
    std::vector<float> two{1, 2};
    std::vector<int32_t> ix{0, 1};
    // A count larger than the arrays throws RangeError before any sorting happens.
    EXPECT_THROW(SortFloatsWithIndex(ix, two, 3), RangeError);
}

TEST(Conversions, ClampInt)
{
    int32_t v = 5;
    ClampInt(v, 0, 3);
    EXPECT_EQ(v, 3);
    v = -1;
    ClampInt(v, 0, 3);
    EXPECT_EQ(v, 0);
    v = 2;
    ClampInt(v, 4, 1);  // callers' fault: no debugger here, so it goes on (hi first, then lo)
    EXPECT_EQ(v, 4);
}

TEST(Conversions, StrToIntQuiet)
{
    struct Case {
        std::u16string_view text;
        int32_t value;
    };
    // Leading spaces are accepted, but trailing characters are not, and $ marks hex. Anything
    // unparsable or outside int32, including $FFFFFFFF, gives 0 rather than throwing.
    const Case cases[] = {
        {u"12x", 0},         {u"", 0},          {u"$1F", 31},         {u"$ff", 255},
        {u" 42", 42},        {u"42 ", 0},       {u"-7", -7},          {u"+7", 7},
        {u"2147483647", 2147483647},            {u"-2147483648", -2147483647 - 1},
        {u"2147483648", 0},  {u"$FFFFFFFF", 0}, {u"0x10", 0},         {u"-", 0},
        {u"$", 0},           {u"12\r", 0},      {u"99999999999999999999", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(StrToIntQuiet(c.text), c.value) << std::string(c.text.begin(), c.text.end());
}

TEST(Conversions, StrToFloat32)
{
    struct Case {
        std::u16string_view text;
        float value;
    };
    const Case good[] = {
        {u"2.5", 2.5f}, {u" -1e3 ", -1000}, {u"+.5", 0.5f}, {u"7", 7}, {u"0.1", 0.1f}, {u"3.4e38", 3.4e38f},
    };
    for (const Case& c : good) EXPECT_EQ(StrToFloat32(c.text), c.value);
    EXPECT_EQ(StrToFloat32(std::string_view("1.25")), 1.25f);

    // Decimal commas, empty text, overflow beyond float, inf, nan, hex, doubled signs and trailing
    // characters all throw ConversionError, with the input quoted in the message.
    for (std::u16string_view bad : {u"1,5", u"", u"abc", u"1e39", u"inf", u"nan", u"0x10", u"1.5x", u"--1", u"+-1", u"1 2"}) {
        try {
            StrToFloat32(bad);
            ADD_FAILURE() << "accepted " << std::string(bad.begin(), bad.end());
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "\"" + std::string(bad.begin(), bad.end()) + "\" is an invalid float");
        }
    }
}

TEST(Conversions, ExtractBareFileName)
{
    struct Case {
        std::u16string_view path;
        std::u16string_view name;
    };
    const Case cases[] = {
        {u"C:\\maps\\city.cmp", u"city"},
        {u"city", u"city"},
        {u"C:\\maps.v2\\city", u"city"},
        {u"C:/maps/city.cmp", u"city"},
        {u"/home/u/cars/van.cd32", u"van"},
        {u"/maps.v2/city", u"city"},
        {u"C:city.tar.gz", u"city.tar"},
        {u"cars/\u0412\u0430\u043D\U0001F697.cd32", u"\u0412\u0430\u043D\U0001F697"},
        {u"", u""},
        {u"dir/", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtractBareFileName(c.path), c.name);
}

}  // namespace
