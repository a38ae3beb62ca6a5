/*
 * Checks that a failed PXB_ASSERT throws AssertionFailure whose message starts with its text, file
 * name and line, and that run-time check errors report fixed numbers.
 */
#include "sys_errors.h"

#include <gtest/gtest.h>

TEST(Errors, AssertionCarriesModuleAndLine)
{
    try {
        PXB_ASSERT(1 + 1 == 3, "writing zero bytes.");
        FAIL();
    } catch (const AssertionFailure& e) {
        EXPECT_EQ(std::string(e.what()).rfind("writing zero bytes. (sys_errors_test.cpp, line ", 0), 0u) << e.what();
    }
}

TEST(Errors, RunTimeChecksCarryTheirNumbers)
{
    EXPECT_EQ(RangeError("x").Number(), 201);
    EXPECT_EQ(OverflowError("x").Number(), 215);
    EXPECT_EQ(ObjectCheckError("x").Number(), 210);
}
