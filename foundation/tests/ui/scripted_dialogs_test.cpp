/*
 * Tests ScriptedDialogs, which stands as CurrentDialogs() while it lives. It answers each dialog
 * from a queue of scripted answers in order and records every dialog in its history. It raises a
 * non-fatal test failure for an unexpected dialog, for an answer that is not one of the box's
 * buttons, and, on destruction, for answers left unused. When it goes, the dialogs that were
 * current before are back.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// Answers come in script order and every dialog is recorded.
TEST(ScriptedDialogsTest, AnswersInOrderAndRecords)
{
    ScriptedDialogs dialogs;
    // The Answer calls chain, each queuing one answer for its own kind of dialog.
    dialogs.AnswerMessage(DialogButton::No).AnswerSaveFile(u"/tmp/x.cmp").AnswerColor(std::nullopt);
    EXPECT_EQ(CurrentDialogs().Message(DialogKind::Question, u"Save", u"File has changed, save?",
                                       {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, DialogButton::Yes),
              DialogButton::No);
    EXPECT_EQ(CurrentDialogs().SaveFileName(u"Save map", u"/tmp", u"Maps (*.cmp)"), u"/tmp/x.cmp");
    EXPECT_EQ(CurrentDialogs().PickColor(0xFF0000FFu), std::nullopt);
    ASSERT_EQ(dialogs.History().size(), 3u);
    // History keeps each dialog's arguments; entry 1 is the save-file dialog with its filter.
    EXPECT_EQ(dialogs.History()[1].filter, u"Maps (*.cmp)");
    EXPECT_EQ(dialogs.History()[2].initialColor, 0xFF0000FFu);
    // Holds only message-box texts, not the file or colour dialogs.
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::u16string>{u"File has changed, save?"});
}

// A dialog the script does not expect fails the test and is answered at once, never waited on.
TEST(ScriptedDialogsTest, UnexpectedDialogsFailTheTest)
{
    ScriptedDialogs dialogs;
    DialogButton b = DialogButton::Ok;
    EXPECT_NONFATAL_FAILURE(b = CurrentDialogs().Message(DialogKind::Error, u"PXB ERROR", u"boom",
                                                         {DialogButton::Yes, DialogButton::No}, DialogButton::Yes),
                            "unexpected message box");
    // An unexpected box is answered with its default button.
    EXPECT_EQ(b, DialogButton::Yes);

    dialogs.AnswerMessage(DialogButton::Abort);
    // A file dialog arriving while a message answer is queued fails, and the queued answer stays
    // for the next message box.
    EXPECT_NONFATAL_FAILURE(CurrentDialogs().OpenFileName(u"Open", u"", u""), "unexpected open-file dialog");
    EXPECT_NONFATAL_FAILURE(b = CurrentDialogs().Message(DialogKind::Error, u"", u"boom",
                                                         {DialogButton::Yes, DialogButton::No}, DialogButton::Yes),
                            "not a button of the box");
    // The scripted Abort is not among Yes and No, so the test fails and the default is returned
    // instead.
    EXPECT_EQ(b, DialogButton::Yes);
}

TEST(ScriptedDialogsTest, UnusedAnswersFailTheTest)
{
    // The unused-answer failure is raised in the destructor, so the object's whole life sits
    // inside the check.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogs dialogs;
            dialogs.AnswerOpenFile(std::nullopt);
        },
        "1 scripted answer(s) left unused");
    EXPECT_EQ(&CurrentDialogs(), &StderrDialogs());  // the previous dialogs are back
}

}  // namespace
