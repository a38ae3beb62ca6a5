/*
 * Tests the debug log and the error box with their side effects caught. DebugLogCapture collects
 * log lines. An injected exit function records exit codes instead of ending the process.
 * AnsweringDialogs scripts the message box answers. The Reporting fixture clears
 * PXB_DEVELOPER_ACCOUNT around each test and restores the exit hook and the Blockwright flavour
 * afterward, so a flavour or developer account set by one test does not reach the next.
 */
#include "sys_code_report.h"

#include "Platform.h"
#include "answering_dialogs.h"
#include "sys_format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

class Reporting : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("PXB_DEVELOPER_ACCOUNT");
        // The previous exit hook is kept so that TearDown can put it back.
        oldExit_ = SetErrorBoxExit([this](int code) { exitCodes.push_back(code); });
    }
    void TearDown() override
    {
        SetErrorBoxExit(oldExit_);
        SetReportFlavour(ReportFlavour::Blockwright);
        unsetenv("PXB_DEVELOPER_ACCOUNT");
    }

    DebugLogCapture log;
    std::vector<int> exitCodes;

private:
    ErrorBoxExitFunction oldExit_;
};

TEST_F(Reporting, DebugLogWritesARepeatOnce)
{
    // Only a message equal to the one just before it is dropped; A after B is written again.
    for (const char16_t* m : {u"A", u"A", u"B", u"A"}) DebugLog(m);
    EXPECT_EQ(log.lines, (std::vector<std::u16string>{u"A", u"B", u"A"}));
}

TEST_F(Reporting, DebugLogFromAnotherThreadSaysSoAndLeavesTheHistory)
{
    DebugLog(u"A");
    // A call from another thread writes a warning line before its own message. It does not become
    // the remembered last message, so the A that follows is still suppressed.
    std::thread([] { DebugLog(u"from a worker"); }).join();
    DebugLog(u"A");  // still the last message: the worker's call did not replace it
    EXPECT_EQ(log.lines, (std::vector<std::u16string>{u"A", u"WRONG THREAD DEBUG CALL.", u"from a worker"}));
}

TEST_F(Reporting, WheelsmithLogWritesNothing)
{
    SetReportFlavour(ReportFlavour::Wheelsmith);
    DebugLog(u"A");
    std::thread([] { DebugLog(u"B"); }).join();
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(Reporting, ErrorBoxTextAndButtons)
{
    AnsweringDialogs dialogs{DialogButton::Ignore};
    ErrorBox(u"Can't open «city».");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, u"PXB ERROR");
    EXPECT_EQ(dialogs.shown[0].text, u"Message:\r\rCan't open «city».\r\rDo you want to continue program execution?");
    // Lines are joined with lone \r characters. Answering Ignore leads to no exit call.
    EXPECT_EQ(dialogs.shown[0].buttons,
              (std::vector<DialogButton>{DialogButton::Abort, DialogButton::Retry, DialogButton::Ignore}));
    EXPECT_TRUE(exitCodes.empty());
}

// What each answer does, in both flavours, for a user who is not the developer.
TEST_F(Reporting, ErrorBoxAnswers)
{
    struct Case {
        ReportFlavour flavour;
        DialogButton answer;
        std::vector<int> exits;
    };
    // In Blockwright, Abort exits with code 1, while Retry and Ignore go on. Wheelsmith offers Yes
    // and No instead, and only No exits, with code 1.
    const Case cases[] = {
        {ReportFlavour::Blockwright, DialogButton::Abort, {1}},
        {ReportFlavour::Blockwright, DialogButton::Retry, {}},
        {ReportFlavour::Blockwright, DialogButton::Ignore, {}},
        {ReportFlavour::Wheelsmith, DialogButton::Yes, {}},
        {ReportFlavour::Wheelsmith, DialogButton::No, {1}},
    };
    for (const Case& c : cases) {
        SetReportFlavour(c.flavour);
        exitCodes.clear();
        AnsweringDialogs dialogs{c.answer};
        ErrorBox(u"boom");
        EXPECT_EQ(exitCodes, c.exits) << static_cast<int>(c.answer);
        if (c.flavour == ReportFlavour::Wheelsmith) {
            EXPECT_EQ(dialogs.shown.at(0).buttons, (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No}));
        }
    }
}

// The developer sees the call trace; with no debugger attached, Retry goes on as Ignore.
TEST_F(Reporting, DeveloperGetsTheTraceAndRetryWithoutADebuggerContinues)
{
    // Naming the current user's account makes Platform().IsDeveloper() true. That appends a
    // separator line and the trace after the question.
    setenv("PXB_DEVELOPER_ACCOUNT", UTF16ToUTF8(Platform().GetWindowsUserName()).c_str(), 1);
    ASSERT_TRUE(Platform().IsDeveloper());
    AnsweringDialogs dialogs{DialogButton::Retry};
    ErrorBox(u"boom");
    const std::u16string& text = dialogs.shown.at(0).text;
    const std::u16string head = u"Message:\r\rboom\r\rDo you want to continue program execution?\r##########\r  $";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_TRUE(exitCodes.empty());
}

TEST_F(Reporting, NobodyIsTheDeveloperUnlessTheAccountIsNamed)
{
    EXPECT_FALSE(Platform().IsDeveloper());
    // An empty account name must match nobody.
    setenv("PXB_DEVELOPER_ACCOUNT", "", 1);
    EXPECT_FALSE(Platform().IsDeveloper());
    setenv("PXB_DEVELOPER_ACCOUNT", "someone-else-entirely", 1);
    EXPECT_FALSE(Platform().IsDeveloper());
}

}  // namespace
