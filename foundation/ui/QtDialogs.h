// The programs' dialogs: Qt message boxes, file dialogs and the colour dialog.
#pragma once

#include "sys_dialogs.h"

class QtDialogs final : public Dialogs {
public:
    // Without an application object (before it exists or after it is gone) the boxes fall back to
    // standard error and the default answers.
    DialogButton Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                         const std::vector<DialogButton>& buttons, DialogButton defaultButton) override;
    DialogButton Choose(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                        const std::vector<DialogChoice>& choices, DialogButton defaultButton) override;
    // The details open at once, in the box's scrolling part.
    DialogButton MessageWithDetails(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                    const std::u16string& details, const std::vector<DialogButton>& buttons,
                                    DialogButton defaultButton) override;
    std::optional<std::u16string> OpenFileName(const std::u16string& caption, const std::u16string& dir,
                                               const std::u16string& filter) override;
    std::optional<std::u16string> SaveFileName(const std::u16string& caption, const std::u16string& dir,
                                               const std::u16string& filter) override;
    std::optional<uint32_t> PickColor(uint32_t initial) override;
};
