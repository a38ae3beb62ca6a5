/*
 * Implements the program's dialogs on Qt widgets. Each public method falls back to StderrDialogs
 * when the application object is not a QApplication. Message and MessageWithDetails turn their
 * bare buttons into unlabelled choices, and with Choose they all meet in Ask. Ask builds a modal
 * QMessageBox, maps DialogButton to Qt standard buttons through kButtons and maps the pressed one
 * back. File names go through FileName, which turns an empty result into no answer. PickColor
 * converts a packed 32-bit colour, with red in the lowest byte, to and from QColor.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <algorithm>
#include <QColorDialog>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace {

// The one mapping used in both directions; a DialogButton missing here becomes
// QMessageBox::NoButton.
constexpr std::pair<DialogButton, QMessageBox::StandardButton> kButtons[] = {
    {DialogButton::Ok, QMessageBox::Ok},         {DialogButton::Cancel, QMessageBox::Cancel},
    {DialogButton::Yes, QMessageBox::Yes},       {DialogButton::No, QMessageBox::No},
    {DialogButton::Abort, QMessageBox::Abort},   {DialogButton::Retry, QMessageBox::Retry},
    {DialogButton::Ignore, QMessageBox::Ignore},
};

QMessageBox::StandardButton ToQt(DialogButton b)
{
    for (auto [ours, qt] : kButtons)
        if (ours == b) return qt;
    return QMessageBox::NoButton;
}

bool HaveApplication()
{
    // Null when there is no instance, or when it is only a QCoreApplication without widgets.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

QString ToQString(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

using FileDialogFunction = QString (*)(QWidget*, const QString&, const QString&, const QString&, QString*,
                                      QFileDialog::Options);

std::optional<std::u16string> FileName(FileDialogFunction ask, const std::u16string& caption,
                                       const std::u16string& dir, const std::u16string& filter)
{
    QString name = ask(QApplication::activeWindow(), ToQString(caption), ToQString(dir), ToQString(filter), nullptr,
                       QFileDialog::Options());
    // The Qt file dialogs return an empty string when cancelled, so an empty name means no answer.
    if (name.isEmpty()) return std::nullopt;
    return name.toStdU16String();
}

// The box of every message and question; details, when there are any, in the box's scrolling part.
DialogButton Ask(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                 const std::u16string& details, const std::vector<DialogChoice>& choices, DialogButton defaultButton)
{
    // Indexed by DialogKind's underlying value, so the kinds must keep this order: information,
    // warning, error, question.
    static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning, QMessageBox::Critical,
                                              QMessageBox::Question};
    // An empty caption takes the application's display name.
    QString title = caption.empty() ? QGuiApplication::applicationDisplayName() : ToQString(caption);
    // DialogLineBreaks turns "\r\r" into "\n\n" and "\r\n" into "\n"; for example,
    // "Message:\r\r<b>x</b>\r\nend" is shown as "Message:\n\n<b>x</b>\nend".
    QMessageBox box(icons[static_cast<int>(kind)], title, ToQString(DialogLineBreaks(text)));
    box.setTextFormat(Qt::PlainText);  // file names and messages are never markup
    for (const DialogChoice& c : choices) {
        QPushButton* button = box.addButton(ToQt(c.button));
        // An unlabelled choice keeps the style's own text and icon.
        if (c.label.empty()) continue;
        button->setText(ToQString(c.label));
        button->setIcon(QIcon());  // the style's yes or no sign would contradict the program's words
    }
    box.setDefaultButton(ToQt(defaultButton));
    if (!details.empty()) {
        box.setDetailedText(ToQString(DialogLineBreaks(details)));
        // The details are what the box is about: shown at once, not behind their button.
        for (QAbstractButton* b : box.buttons())
            if (box.buttonRole(b) == QMessageBox::ActionRole) b->click();
        // Room for a good many of them at a time, the box still well within the screen.
        if (auto* area = box.findChild<QTextEdit*>())
            area->setFixedHeight(std::max(area->maximumHeight(), box.screen()->availableGeometry().height() / 3));
    }
    // exec returns the standard button pressed, which is matched back to the first choice that
    // maps to it.
    const int pressed = box.exec();
    for (const DialogChoice& c : choices)
        if (ToQt(c.button) == pressed) return c.button;
    return defaultButton;  // closed without a button
}

std::vector<DialogChoice> Unlabelled(const std::vector<DialogButton>& buttons)
{
    std::vector<DialogChoice> choices;
    // Empty labels, so each button keeps Qt's standard text.
    for (DialogButton b : buttons) choices.push_back({b, {}});
    return choices;
}

}  // namespace

DialogButton QtDialogs::Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                const std::vector<DialogButton>& buttons, DialogButton defaultButton)
{
    // The same box as Choose, with Qt's own button texts.
    return Choose(kind, caption, text, Unlabelled(buttons), defaultButton);
}

DialogButton QtDialogs::Choose(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                               const std::vector<DialogChoice>& choices, DialogButton defaultButton)
{
    // Without a QApplication no widget can be shown, so the answer comes from standard error.
    if (!HaveApplication()) return StderrDialogs().Choose(kind, caption, text, choices, defaultButton);
    return Ask(kind, caption, text, {}, choices, defaultButton);
}

DialogButton QtDialogs::MessageWithDetails(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                           const std::u16string& details, const std::vector<DialogButton>& buttons,
                                           DialogButton defaultButton)
{
    if (!HaveApplication())
        return StderrDialogs().MessageWithDetails(kind, caption, text, details, buttons, defaultButton);
    return Ask(kind, caption, text, details, Unlabelled(buttons), defaultButton);
}

std::optional<std::u16string> QtDialogs::OpenFileName(const std::u16string& caption, const std::u16string& dir,
                                                      const std::u16string& filter)
{
    if (!HaveApplication()) return StderrDialogs().OpenFileName(caption, dir, filter);
    // The Qt static dialog is passed in, so open and save share one path.
    return FileName(QFileDialog::getOpenFileName, caption, dir, filter);
}

std::optional<std::u16string> QtDialogs::SaveFileName(const std::u16string& caption, const std::u16string& dir,
                                                      const std::u16string& filter)
{
    if (!HaveApplication()) return StderrDialogs().SaveFileName(caption, dir, filter);
    return FileName(QFileDialog::getSaveFileName, caption, dir, filter);
}

std::optional<uint32_t> QtDialogs::PickColor(uint32_t initial)
{
    if (!HaveApplication()) return StderrDialogs().PickColor(initial);
    // Unpacks red from the lowest byte, green from the next and blue from the third; for example,
    // 0xFF0000FF gives red 255, green 0, blue 0.
    QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    QColor c = QColorDialog::getColor(start, QApplication::activeWindow());
    // An invalid colour means the dialog was cancelled.
    if (!c.isValid()) return std::nullopt;
    // The dialog edits colour only; the alpha byte stays what it was.
    return (initial & 0xFF000000u) | uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16;
}
