// For core tests, which cannot link the Qt-based test support: dialogs that answer every message box
// with the next scripted button and remember what they were shown. Installed for its lifetime.
#pragma once

#include "sys_dialogs.h"

#include <deque>
#include <stdexcept>

// Stands in as the installed Dialogs for as long as it lives. Each Message call is logged in shown
// and answered with the next scripted button, in the order given. File and colour dialogs always
// throw, so a test that opens one fails.
class AnsweringDialogs : public Dialogs {
public:
    struct Shown {
        DialogKind kind;
        std::u16string caption, text;
        std::vector<DialogButton> buttons;
    };

    explicit AnsweringDialogs(std::initializer_list<DialogButton> answers) : answers_(answers)
    {
        // Keeps whatever SetDialogs returns so that the destructor can reinstate it; nested
        // instances therefore unwind in reverse order.
        previous_ = SetDialogs(this);
    }
    ~AnsweringDialogs() override { SetDialogs(previous_); }

    DialogButton Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                         const std::vector<DialogButton>& buttons, DialogButton) override
    {
        // Recorded before the answer check, so a surplus message box still shows up in shown when
        // the logic_error is thrown. The default-button argument is ignored.
        shown.push_back({kind, caption, text, buttons});
        if (answers_.empty()) throw std::logic_error("a message box that the test did not expect");
        DialogButton b = answers_.front();
        answers_.pop_front();
        return b;
    }
    std::optional<std::u16string> OpenFileName(const std::u16string&, const std::u16string&,
                                               const std::u16string&) override
    {
        throw std::logic_error("an unexpected file dialog");
    }
    std::optional<std::u16string> SaveFileName(const std::u16string&, const std::u16string&,
                                               const std::u16string&) override
    {
        throw std::logic_error("an unexpected file dialog");
    }
    std::optional<uint32_t> PickColor(uint32_t) override { throw std::logic_error("an unexpected colour dialog"); }

    std::vector<Shown> shown;

private:
    std::deque<DialogButton> answers_;
    Dialogs* previous_;
};
