/*
 * Gives the Dialogs interface its default behaviour and keeps one process-wide current instance.
 * Choose and MessageWithDetails both reduce to Message, so a subclass that implements only Message
 * gets both. CurrentDialogs reads an atomic pointer and falls back to an echoing
 * DefaultAnswerDialogs when none is installed. ShowMessageW and ConfirmDerivedFileName always ask
 * through CurrentDialogs.
 */
#include "sys_dialogs.h"

#include "sys_format.h"

#include <atomic>
#include <filesystem>
#include <cstdio>

DialogButton Dialogs::Choose(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                             const std::vector<DialogChoice>& choices, DialogButton defaultButton)
{
    // The labels are dropped; only the standard buttons reach Message.
    std::vector<DialogButton> buttons;
    for (const DialogChoice& c : choices) buttons.push_back(c.button);
    return Message(kind, caption, text, buttons, defaultButton);
}

DialogButton Dialogs::MessageWithDetails(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                         const std::u16string& details, const std::vector<DialogButton>& buttons,
                                         DialogButton defaultButton)
{
    // Two CR separate the text from the details: "Saved" and "a.cmp" become "Saved\r\ra.cmp".
    return Message(kind, caption, details.empty() ? text : text + u"\r\r" + details, buttons, defaultButton);
}

DialogButton DefaultAnswerDialogs::Message(DialogKind, const std::u16string& caption, const std::u16string& text,
                                           const std::vector<DialogButton>&, DialogButton defaultButton)
{
    if (echo_) {
        // With an empty caption only the text is echoed; otherwise it is "caption: text", with its
        // breaks converted and a "\n" appended.
        std::string out = UTF16ToUTF8(DialogLineBreaks(caption.empty() ? text : caption + u": " + text));
        out += '\n';
        std::fwrite(out.data(), 1, out.size(), stderr);
    }
    // The buttons are ignored, so defaultButton is returned even when it is not among them.
    return defaultButton;
}

std::optional<std::u16string> DefaultAnswerDialogs::OpenFileName(const std::u16string&, const std::u16string&,
                                                                 const std::u16string&)
{
    return std::nullopt;
}

std::optional<std::u16string> DefaultAnswerDialogs::SaveFileName(const std::u16string&, const std::u16string&,
                                                                 const std::u16string&)
{
    return std::nullopt;
}

std::optional<uint32_t> DefaultAnswerDialogs::PickColor(uint32_t)
{
    return std::nullopt;
}

namespace {

// Before a program installs its dialogs there is nobody to ask: say it on standard error and take
// the default answer.
DefaultAnswerDialogs g_fallback(true);
// Not owned: an installed object must outlive its installation.
std::atomic<Dialogs*> g_current{nullptr};

}  // namespace

Dialogs& CurrentDialogs()
{
    Dialogs* d = g_current.load();
    return d ? *d : g_fallback;
}

Dialogs& StderrDialogs()
{
    return g_fallback;
}

Dialogs* SetDialogs(Dialogs* d)
{
    // The swap is atomic, so the previous pointer returned is the one actually replaced.
    return g_current.exchange(d);
}

std::u16string DialogLineBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] != u'\r') {
            out += text[k];
        } else {
            out += u'\n';
            // CR LF counts as one break, so "a\r\nb" gives "a\nb", while "a\r\rb" gives "a\n\nb";
            // a lone LF passes unchanged.
            if (k + 1 < text.size() && text[k + 1] == u'\n') ++k;
        }
    }
    return out;
}

void ShowMessageW(const std::u16string& text)
{
    CurrentDialogs().Message(DialogKind::Information, u"", text, {DialogButton::Ok}, DialogButton::Ok);
}

bool ConfirmDerivedFileName(const std::u16string& typed, const std::u16string& written)
{
    std::error_code ec;
    // If the existence check fails, exists sets ec and returns false, so the name is accepted
    // without asking.
    if (written == typed || !std::filesystem::exists(std::filesystem::path(written), ec)) return true;
    // No is the default, so the fallback dialogs refuse and false is returned.
    return CurrentDialogs().Message(DialogKind::Question, u"", FormatW(u"%s already exists. Replace it?", written),
                                    {DialogButton::Yes, DialogButton::No}, DialogButton::No) == DialogButton::Yes;
}
