/*
 * Tests Tplatform, reached through Platform(): loading a library by bare name, looking up entry
 * points, the abort/retry/ignore dialog and main-thread detection. PlatformTest's DebugLogCapture
 * collects log lines, so tests can check that only a failed lookup logs. AnsweringDialogs supplies
 * scripted button presses in order.
 */
#include "Platform.h"

#include "answering_dialogs.h"
#include "sys_code_report.h"
#include "sys_format.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class PlatformTest : public ::testing::Test {
protected:
    DebugLogCapture log;
};

TEST_F(PlatformTest, MissingLibraryGivesNullAndTheSystemsReason)
{
    Tplatform& p = Platform();
    EXPECT_EQ(p.LoadLib(u"libdoesnotexist.so"), nullptr);
    // On failure, LastErrorText holds the system's message, which names the library.
    EXPECT_NE(p.LastErrorText.find(u"libdoesnotexist.so"), std::u16string::npos);

    TLibHandle z = p.LoadLib(u"libz.so.1");
    ASSERT_NE(z, nullptr);
    // A successful load clears LastErrorText.
    EXPECT_TRUE(p.LastErrorText.empty());
    EXPECT_NE(p.GetProc(z, "zlibVersion"), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

// A path, even to a library that exists, is never loaded: only the system search path is used.
TEST_F(PlatformTest, LibraryPathsAreRefused)
{
    Tplatform& p = Platform();
    // Any name containing a slash is refused, even one that leads to a real library, and
    // LastErrorText is set.
    for (const char16_t* name : {u"./libz.so.1", u"/lib/x86_64-linux-gnu/libz.so.1", u"maps/libsqlite3.so.0"}) {
        EXPECT_EQ(p.LoadLib(name), nullptr) << UTF16ToUTF8(name);
        EXPECT_FALSE(p.LastErrorText.empty());
    }
}

TEST_F(PlatformTest, MissingEntryPointGivesNullAndOneLogLine)
{
    Tplatform& p = Platform();
    TLibHandle z = p.LoadLib(u"libz.so.1");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(p.GetProc(z, "noSuchEntry"), nullptr);
    EXPECT_EQ(log.lines, (std::vector<std::u16string>{u"Could not find entry point for noSuchEntry."}));
}

TEST_F(PlatformTest, AbortRetryIgnoreAnswers)
{
    AnsweringDialogs dialogs{DialogButton::Abort, DialogButton::Retry, DialogButton::Ignore, DialogButton::Abort,
                             DialogButton::Ignore};
    Tplatform& p = Platform();
    // MessageBoxARI returns 3, 4 and 5 for Abort, Retry and Ignore. AskAbortRetryIgnore then gives
    // false for Abort and true for Ignore.
    EXPECT_EQ(p.MessageBoxARI(u"t", u"c"), 3);
    EXPECT_EQ(p.MessageBoxARI(u"t", u"c"), 4);
    EXPECT_EQ(p.MessageBoxARI(u"t", u"c"), 5);
    EXPECT_FALSE(p.AskAbortRetryIgnore(u"t", u"c"));
    EXPECT_TRUE(p.AskAbortRetryIgnore(u"t", u"c"));
}

TEST_F(PlatformTest, MainThreadIsTheOneThatStartedTheProgram)
{
    EXPECT_TRUE(Platform().IsMainThread());
    bool onWorker = true;
    // Asked from a newly started thread, IsMainThread gives false.
    std::thread([&] { onWorker = Platform().IsMainThread(); }).join();
    EXPECT_FALSE(onWorker);
}

}  // namespace
