// Every modal question, message box, file dialog and colour dialog goes through this interface:
// the programs install the Qt implementation, tests a scripted one, so no test waits on a dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class DialogButton { Ok, Cancel, Yes, No, Abort, Retry, Ignore };
enum class DialogKind { Information, Warning, Error, Question };

// A button in the program's own words. The standard button it stands for is the answer and gives the
// box its place, Enter and Escape.
struct DialogChoice {
    DialogButton button;
    std::u16string label;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal box with the given buttons; returns the one pressed. Without a window system the
    // answer is defaultButton.
    virtual DialogButton Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                 const std::vector<DialogButton>& buttons, DialogButton defaultButton) = 0;

    // A question whose answers need more words than yes and no: each button carries its label. Unless
    // overridden it is a Message with the standard buttons.
    virtual DialogButton Choose(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                const std::vector<DialogChoice>& choices, DialogButton defaultButton);

    // A message too long for one box: a short text, and details (a line each) that scroll in a part of
    // their own, so that the box keeps to the screen whatever their number. Unless overridden it is a
    // Message of the text and the details joined.
    virtual DialogButton MessageWithDetails(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                            const std::u16string& details, const std::vector<DialogButton>& buttons,
                                            DialogButton defaultButton);

    // File dialogs: filter in the usual "Maps (*.cmp);;All files (*)" form; nothing when cancelled.
    virtual std::optional<std::u16string> OpenFileName(const std::u16string& caption, const std::u16string& dir,
                                                       const std::u16string& filter) = 0;
    virtual std::optional<std::u16string> SaveFileName(const std::u16string& caption, const std::u16string& dir,
                                                       const std::u16string& filter) = 0;

    // Colour as 0xAABBGGRR (red in the low byte); nothing when cancelled.
    virtual std::optional<uint32_t> PickColor(uint32_t initial) = 0;
};

// Nobody to ask: every box takes its default answer (echoed to standard error when echo is set);
// file and colour dialogs are cancelled.
class DefaultAnswerDialogs final : public Dialogs {
public:
    explicit DefaultAnswerDialogs(bool echo) : echo_(echo) {}
    DialogButton Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                         const std::vector<DialogButton>& buttons, DialogButton defaultButton) override;
    std::optional<std::u16string> OpenFileName(const std::u16string& caption, const std::u16string& dir,
                                               const std::u16string& filter) override;
    std::optional<std::u16string> SaveFileName(const std::u16string& caption, const std::u16string& dir,
                                               const std::u16string& filter) override;
    std::optional<uint32_t> PickColor(uint32_t initial) override;

private:
    bool echo_;
};

// The dialogs in use. Until a program installs its own, a fallback writes every message to standard
// error and answers with the default button (and cancels file and colour dialogs).
Dialogs& CurrentDialogs();
// Installs d (not owned; nullptr restores the fallback); returns the previous one.
Dialogs* SetDialogs(Dialogs* d);

// The fallback itself: standard error and the default answers.
Dialogs& StderrDialogs();

// A save dialog confirmed the name typed; when the program writes to another name made of it (an
// extension added or replaced) and that file exists, the user is asked first. True when it may be written.
bool ConfirmDerivedFileName(const std::u16string& typed, const std::u16string& written);

// Shorthand for the plain information box with an OK button ("ShowMessage").
void ShowMessageW(const std::u16string& text);

// The programs' texts break lines with CR (and CR LF); dialogs and standard error want "\n".
std::u16string DialogLineBreaks(std::u16string_view text);
