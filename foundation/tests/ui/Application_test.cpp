#include "Application.h"

#include "QtDialogs.h"
#include "scripted_dialogs.h"
#include "sys_code_report.h"
#include "sys_errors.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <set>

namespace {

// The program's own start-up, once for the whole test run.
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = StartPxbApplication(PxbProgram::Blockwright, argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "foundation_ui";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<TPxbApplication> app_;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// Its user events: 1 throws a run-time check failure, 2 an ordinary exception; others are recorded.
class Handler : public QObject {
public:
    std::vector<int> ran;

    static void Post(Handler& h, int n) { QCoreApplication::postEvent(&h, new QEvent(QEvent::Type(QEvent::User + n))); }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() < QEvent::User) return QObject::event(e);
        const int n = e->type() - QEvent::User;
        if (n == 1) throw RangeError("index 300 of 256");
        if (n == 2) throw std::runtime_error("disk full");
        ran.push_back(n);
        return true;
    }
};

class ErrorModel : public ::testing::Test {
protected:
    DebugLogCapture log;
};

TEST_F(ErrorModel, RunTimeCheckFailureAbandonsTheEventSilently)
{
    ScriptedDialogs dialogs;  // no answers: any box would fail the test
    Handler h;
    Handler::Post(h, 1);
    Handler::Post(h, 3);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(h.ran, std::vector<int>{3});
    EXPECT_TRUE(dialogs.History().empty());
    EXPECT_EQ(log.lines, std::vector<std::u16string>{u"Runtime error 201 ( Range check error ) abandoned an event: "
                                               u"index 300 of 256"});
}

TEST_F(ErrorModel, OtherExceptionsShowTheStandardBoxAndTheLoopGoesOn)
{
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(DialogButton::Ok);
    Handler h;
    Handler::Post(h, 2);
    Handler::Post(h, 4);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(h.ran, std::vector<int>{4});
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.History()[0].text, u"disk full");
    EXPECT_EQ(dialogs.History()[0].buttons, std::vector<DialogButton>{DialogButton::Ok});
}

// The Qt box runs its own loop: a timer acts on each box shown, as a user would.
class BoxPresser {
public:
    explicit BoxPresser(std::function<void(QMessageBox&)> press)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [press] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) press(*box);
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// The Qt box shows the text with "\n" line breaks, as plain text, and reports the button pressed.
TEST(QtDialogsTest, MessageBoxShowsTheTextAndReturnsThePressedButton)
{
    QString shownText;
    Qt::TextFormat shownFormat = Qt::AutoText;
    BoxPresser presser([&](QMessageBox& box) {
        shownText = box.text();
        shownFormat = box.textFormat();
        box.button(QMessageBox::Retry)->click();
    });
    QtDialogs dialogs;
    DialogButton b = dialogs.Message(DialogKind::Error, u"PXB ERROR", u"Message:\r\r<b>x</b>\r\nend",
                                     {DialogButton::Abort, DialogButton::Retry, DialogButton::Ignore},
                                     DialogButton::Ignore);
    EXPECT_EQ(b, DialogButton::Retry);
    EXPECT_EQ(shownText, QString("Message:\n\n<b>x</b>\nend"));
    EXPECT_EQ(shownFormat, Qt::PlainText);
}

// A box of the program's own words shows each label on its button, without the style's yes or no sign,
// and the label pressed answers with the button it stands for.
TEST(QtDialogsTest, ChooseShowsTheLabelsAndReturnsTheButtonOfThePressedOne)
{
    std::set<std::string> shownLabels;
    bool shownIcon = false;
    BoxPresser presser([&](QMessageBox& box) {
        QAbstractButton* keep = nullptr;
        for (QAbstractButton* b : box.buttons()) {
            shownLabels.insert(b->text().toStdString());
            shownIcon = shownIcon || !b->icon().isNull();
            if (b->text() == QStringLiteral("Keep existing")) keep = b;
        }
        if (keep)
            keep->click();
        else
            box.reject();  // a box without the label must not hold the test
    });
    QtDialogs dialogs;
    const DialogButton b = dialogs.Choose(DialogKind::Question, u"", u"2 of the 3 files exist.",
                                          {{DialogButton::Yes, u"Replace"}, {DialogButton::No, u"Keep existing"},
                                           {DialogButton::Cancel, u"Cancel"}},
                                          DialogButton::Cancel);
    EXPECT_EQ(b, DialogButton::No);
    EXPECT_EQ(shownLabels, (std::set<std::string>{"Replace", "Keep existing", "Cancel"}));
    EXPECT_FALSE(shownIcon);
}

}  // namespace
