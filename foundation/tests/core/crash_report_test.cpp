/*
 * Tests crash reporting. BuildCrashReport turns a kind, a number, an address, optional exception
 * details and frame addresses into CRLF-separated text, and RuntimeErrorText maps error numbers to
 * names. A deep call chain shows that GetStackTraceText stops at twenty lines. The death tests run
 * in child processes: there InstallCrashHandlers catches an escaping exception or a raised signal,
 * writes the report to standard error, gets its dialog answer from AnsweringDialogs, and exits
 * with a code set by the kind of crash and the answer.
 */
#include "crash_report.h"

#include "answering_dialogs.h"
#include "sys_code_report.h"
#include "sys_errors.h"
#include "sys_format.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Each address prints as 16 hex digits after '$'.
static_assert(sizeof(uintptr_t) == 8, "the expected texts below are written for 64-bit addresses");

TEST(CrashReport, TextOfEachKind)
{
    const uintptr_t frames[] = {0x401000, 0x7F001234};
    struct Case {
        const char* name;
        CrashKind kind;
        int number;
        uintptr_t address;
        std::optional<CrashExceptionInfo> exception;
        std::u16string expected;
    };
    // A nonzero address appears both in the header and as the first trace line. With address 0, as
    // in the third case, the trace holds only the frames.
    const Case cases[] = {
        {"exception", CrashKind::Exception, 0, 0x4A1B2C, CrashExceptionInfo{"EFoo", "bar", true},
         u"An Exception had occurred in function   $00000000004A1B2C (Address $00000000004A1B2C) :\r\n"
         u"EFoo : bar\r\n"
         u"\r\n"
         u"Function call trace: \r\n"
         u"  $00000000004A1B2C\r\n"
         u"  $0000000000401000\r\n"
         u"  $000000007F001234\r\n"
         u"\r\n"
         u"I'm sorry, please report this.\r\n"},
        {"run-time error", CrashKind::RuntimeError, 201, 0x7FFFDEADBEEF, std::nullopt,
         u"An Runtime error 201 ( Range check error ) had occurred in function   $00007FFFDEADBEEF"
         u" (Address $00007FFFDEADBEEF) :\r\n"
         u"\r\n"
         u"Function call trace: \r\n"
         u"  $00007FFFDEADBEEF\r\n"
         u"  $0000000000401000\r\n"
         u"  $000000007F001234\r\n"
         u"\r\n"
         u"I'm sorry, please report this.\r\n"},
        {"not an exception, no address", CrashKind::Exception, 0, 0, CrashExceptionInfo{"int", "", false},
         u"An Exception had occurred Exception object int is not of class Exception.\r\n"
         u"\r\n"
         u"Function call trace: \r\n"
         u"  $0000000000401000\r\n"
         u"  $000000007F001234\r\n"
         u"\r\n"
         u"I'm sorry, please report this.\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTF16ToUTF8(BuildCrashReport(c.kind, c.number, c.address, c.exception, frames)),
                  UTF16ToUTF8(c.expected))
            << c.name;
}

TEST(CrashReport, RuntimeErrorTexts)
{
    // Numbers without a name, such as 0 and 220, give empty text.
    EXPECT_EQ(RuntimeErrorText(0), "");
    EXPECT_EQ(RuntimeErrorText(1), "Invalid function number");
    EXPECT_EQ(RuntimeErrorText(201), "Range check error");
    EXPECT_EQ(RuntimeErrorText(217), "Unhandled exception occurred");
    EXPECT_EQ(RuntimeErrorText(232), "Threads not supported");
    EXPECT_EQ(RuntimeErrorText(220), "");
}

// noinline and the asm barrier keep 41 real frames on the stack, so the trace has more than twenty
// frames to cut.
__attribute__((noinline)) std::u16string TraceFromDepth(int depth)
{
    if (depth == 0) return GetStackTraceText();
    std::u16string t = TraceFromDepth(depth - 1);
    asm volatile("" ::: "memory");  // keeps the recursion a real call chain
    return t;
}

TEST(CrashReport, StackTraceStopsAtTwentyLines)
{
    const std::u16string trace = TraceFromDepth(40);
    size_t lines = 0;
    // Each "  $" marks one trace line; k advances past each match to find the next one.
    for (size_t k = 0; (k = trace.find(u"  $", k)) != std::u16string::npos; ++k) ++lines;
    EXPECT_EQ(lines, 20u);
    // The length allows exactly two characters per line beside the fixed-width address text.
    EXPECT_EQ(trace.size(), 20 * CrashAddressText(0).size() + 20 * 2);
}

// Outside every handler: the report goes to the log (standard error) and the box; then the process ends.
class EFoo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] __attribute__((noinline)) void ThrowFoo()
{
    throw EFoo("bar");
}
[[noreturn]] __attribute__((noinline)) void ThrowRange()
{
    throw RangeError("index 300 of 256");
}
// An exception escaping a noexcept function calls std::terminate, so it reaches the installed
// handler instead of a gtest catch.
void Unhandled(void (*thrower)()) noexcept
{
    thrower();
}

void CrashAnswering(DialogButton answer, void (*thrower)())
{
    static AnsweringDialogs* dialogs = new AnsweringDialogs{answer};  // the child process ends, it is never freed
    (void)dialogs;
    // The report goes to standard error, where EXPECT_EXIT matches it against the regular
    // expression.
    SetDebugLogSink(DebugLogToStderr);
    InstallCrashHandlers();
    Unhandled(thrower);
}

using CrashReportDeathTest = ::testing::Test;

TEST_F(CrashReportDeathTest, UncaughtExceptionAnsweredIgnoreEndsWith217)
{
    // An unhandled exception answered with Ignore ends the process with code 217.
    EXPECT_EXIT(CrashAnswering(DialogButton::Ignore, ThrowFoo), ::testing::ExitedWithCode(217),
                "An Exception had occurred in function   \\$[0-9A-F]{16} \\(Address \\$[0-9A-F]{16}\\) :"
                ".*EFoo : bar");
}

TEST_F(CrashReportDeathTest, UncaughtRangeErrorAnsweredAbortEndsWith1)
{
    // A RangeError is reported as run-time error 201, and the Abort answer ends the process with
    // code 1.
    EXPECT_EXIT(CrashAnswering(DialogButton::Abort, ThrowRange), ::testing::ExitedWithCode(1),
                "An Runtime error 201 \\( Range check error \\) had occurred in function");
}

TEST_F(CrashReportDeathTest, MemoryFaultEndsWith216)
{
    // SIGSEGV is reported as a protection fault and ends the process with code 216.
    EXPECT_EXIT(
        {
            InstallCrashHandlers();
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(216), "General Protection fault");
}

TEST_F(CrashReportDeathTest, ArithmeticTrapEndsWith200)
{
    // SIGFPE is reported as run-time error 200 and ends the process with code 200.
    EXPECT_EXIT(
        {
            InstallCrashHandlers();
            std::raise(SIGFPE);
        },
        ::testing::ExitedWithCode(200), "Runtime error 200 \\( Division by zero \\)");
}

}  // namespace
