// Dialogs for tests: every dialog is answered from a script given in advance and recorded. A dialog
// that the script does not expect is a test failure and is answered at once (default button, or
// cancelled), so no test ever waits on a modal dialog.
#pragma once

#include "sys_dialogs.h"

#include <deque>

class ScriptedDialogs final : public Dialogs {
public:
    enum class What { Message, OpenFile, SaveFile, Color };

    // One dialog that was shown.
    struct Shown {
        What what = What::Message;
        DialogKind kind = DialogKind::Information;
        std::u16string caption;
        std::u16string text;  // the message; the folder of a file dialog
        std::u16string filter;
        std::vector<DialogButton> buttons;
        std::vector<std::u16string> labels;  // a Choose box's button texts, in button order
        DialogButton defaultButton = DialogButton::Ok;
        uint32_t initialColor = 0;
        std::u16string details;  // the part of a MessageWithDetails box that scrolls
    };

    // Installs itself as the current dialogs; the destructor restores the previous ones and fails the
    // test when scripted answers were left unused.
    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The next answers, in the order the dialogs will come; AnswerMessage answers a Choose box and a
    // MessageWithDetails box too.
    ScriptedDialogs& AnswerMessage(DialogButton button);
    ScriptedDialogs& AnswerOpenFile(std::optional<std::u16string> name);
    ScriptedDialogs& AnswerSaveFile(std::optional<std::u16string> name);
    ScriptedDialogs& AnswerColor(std::optional<uint32_t> color);

    const std::vector<Shown>& History() const { return history_; }
    // The texts of the message boxes shown, in order.
    std::vector<std::u16string> MessageTexts() const;
    size_t PendingAnswers() const { return answers_.size(); }

    DialogButton Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                         const std::vector<DialogButton>& buttons, DialogButton defaultButton) override;
    DialogButton Choose(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                        const std::vector<DialogChoice>& choices, DialogButton defaultButton) override;
    DialogButton MessageWithDetails(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                    const std::u16string& details, const std::vector<DialogButton>& buttons,
                                    DialogButton defaultButton) override;
    std::optional<std::u16string> OpenFileName(const std::u16string& caption, const std::u16string& dir,
                                               const std::u16string& filter) override;
    std::optional<std::u16string> SaveFileName(const std::u16string& caption, const std::u16string& dir,
                                               const std::u16string& filter) override;
    std::optional<uint32_t> PickColor(uint32_t initial) override;

private:
    struct Answer {
        What what;
        DialogButton button = DialogButton::Ok;
        std::optional<std::u16string> file;
        std::optional<uint32_t> color;
    };
    // The next answer when it is for a dialog of this sort; otherwise a test failure and nothing.
    std::optional<Answer> Take(const Shown& shown);
    DialogButton Press(const Shown& shown);

    Dialogs* previous_;
    std::deque<Answer> answers_;
    std::vector<Shown> history_;
};
