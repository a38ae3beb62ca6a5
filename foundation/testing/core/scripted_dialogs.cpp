/*
 * Answers each dialog the code under test opens from a queue of scripted answers and records every
 * one shown. Each Dialogs method builds a Shown record and passes it to Take, which appends it to
 * the history and pops the front answer only when it is for the same sort of dialog; message boxes
 * then go through Press, which also checks the button. Any mismatch fails the test and answers
 * with the box's default button or with nothing.
 */
#include "scripted_dialogs.h"

#include "sys_format.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char* WhatName(ScriptedDialogs::What w)
{
    switch (w) {
    case ScriptedDialogs::What::Message: return "message box";
    case ScriptedDialogs::What::OpenFile: return "open-file dialog";
    case ScriptedDialogs::What::SaveFile: return "save-file dialog";
    case ScriptedDialogs::What::Color: return "colour dialog";
    }
    // Reached only for a value outside the four enumerators.
    return "dialog";
}

}  // namespace

// SetDialogs returns the dialogs it replaces; they are kept here to be restored.
ScriptedDialogs::ScriptedDialogs() : previous_(SetDialogs(this)) {}

ScriptedDialogs::~ScriptedDialogs()
{
    // Restored before the check, so the previous dialogs are back even when this reports a
    // failure.
    SetDialogs(previous_);
    if (!answers_.empty())
        ADD_FAILURE() << answers_.size() << " scripted answer(s) left unused; the next was for a "
                      << WhatName(answers_.front().what);
}

ScriptedDialogs& ScriptedDialogs::AnswerMessage(DialogButton button)
{
    answers_.push_back({What::Message, button, {}, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::AnswerOpenFile(std::optional<std::u16string> name)
{
    answers_.push_back({What::OpenFile, DialogButton::Ok, std::move(name), {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::AnswerSaveFile(std::optional<std::u16string> name)
{
    answers_.push_back({What::SaveFile, DialogButton::Ok, std::move(name), {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::AnswerColor(std::optional<uint32_t> color)
{
    answers_.push_back({What::Color, DialogButton::Ok, {}, color});
    return *this;
}

std::vector<std::u16string> ScriptedDialogs::MessageTexts() const
{
    std::vector<std::u16string> texts;
    for (const Shown& s : history_)
        if (s.what == What::Message) texts.push_back(s.text);
    return texts;
}

std::optional<ScriptedDialogs::Answer> ScriptedDialogs::Take(const Shown& shown)
{
    history_.push_back(shown);
    // The history gets the dialog even when it is unexpected, and a mismatched answer stays at the
    // front, so it is reported again by the next dialog and at last by the destructor.
    if (answers_.empty() || answers_.front().what != shown.what) {
        ADD_FAILURE() << "unexpected " << WhatName(shown.what) << " \"" << UTF16ToUTF8(shown.caption) << "\": "
                      << UTF16ToUTF8(shown.text);
        return std::nullopt;
    }
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    return a;
}

DialogButton ScriptedDialogs::Press(const Shown& shown)
{
    std::optional<Answer> a = Take(shown);
    if (!a) return shown.defaultButton;
    // An answer naming a button the box lacks is a failure too: a scripted Cancel for a box with
    // only Yes and No returns that box's default button.
    if (std::find(shown.buttons.begin(), shown.buttons.end(), a->button) == shown.buttons.end()) {
        ADD_FAILURE() << "the scripted answer is not a button of the box: " << UTF16ToUTF8(shown.text);
        return shown.defaultButton;
    }
    return a->button;
}

DialogButton ScriptedDialogs::Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                      const std::vector<DialogButton>& buttons, DialogButton defaultButton)
{
    return Press({What::Message, kind, caption, text, {}, buttons, {}, defaultButton, 0, {}});
}

DialogButton ScriptedDialogs::Choose(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                     const std::vector<DialogChoice>& choices, DialogButton defaultButton)
{
    // Choose is recorded as a message box, so AnswerMessage answers it; buttons and labels are
    // filled index for index.
    Shown shown{What::Message, kind, caption, text, {}, {}, {}, defaultButton, 0, {}};
    for (const DialogChoice& c : choices) {
        shown.buttons.push_back(c.button);
        shown.labels.push_back(c.label);
    }
    return Press(shown);
}

DialogButton ScriptedDialogs::MessageWithDetails(DialogKind kind, const std::u16string& caption,
                                                 const std::u16string& text, const std::u16string& details,
                                                 const std::vector<DialogButton>& buttons, DialogButton defaultButton)
{
    return Press({What::Message, kind, caption, text, {}, buttons, {}, defaultButton, 0, details});
}

std::optional<std::u16string> ScriptedDialogs::OpenFileName(const std::u16string& caption, const std::u16string& dir,
                                                            const std::u16string& filter)
{
    // The folder goes into Shown's text field; an unexpected dialog returns no name, as a
    // cancelled one would.
    std::optional<Answer> a =
        Take({What::OpenFile, DialogKind::Question, caption, dir, filter, {}, {}, DialogButton::Ok, 0, {}});
    return a ? a->file : std::nullopt;
}

std::optional<std::u16string> ScriptedDialogs::SaveFileName(const std::u16string& caption, const std::u16string& dir,
                                                            const std::u16string& filter)
{
    std::optional<Answer> a =
        Take({What::SaveFile, DialogKind::Question, caption, dir, filter, {}, {}, DialogButton::Ok, 0, {}});
    return a ? a->file : std::nullopt;
}

std::optional<uint32_t> ScriptedDialogs::PickColor(uint32_t initial)
{
    std::optional<Answer> a =
        Take({What::Color, DialogKind::Question, u"", u"", u"", {}, {}, DialogButton::Ok, initial, {}});
    return a ? a->color : std::nullopt;
}
