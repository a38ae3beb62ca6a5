// Opening, saving and new packs, dropped files and the close question.
#include "u_forge.h"

#include "Application.h"
#include "sys_dialogs.h"
#include "sys_format.h"
#include "u_dxtprogressdlg.h"
#include "u_forge_widgets.h"

#include <QApplication>
#include <QListView>

namespace {

std::u16string Text16(const std::filesystem::path& p)
{
    return p.u16string();
}

void ShowError(const std::exception& e)
{
    TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
}

}  // namespace

bool Twnd_forge::MayDiscardChanges()
{
    if (!Pack.Modified) return true;
    const DialogButton answer =
        CurrentDialogs().Message(DialogKind::Question, u"", u"File has changed, save?",
                                 {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, DialogButton::Cancel);
    if (answer == DialogButton::No) return true;
    return answer == DialogButton::Yes && btn_saveClick();  // only a save that happened lets the work go
}

void Twnd_forge::btn_openClick()
{
    if (busy_) return;
    // The dialog opens in the folder of the current pack's file; with no pack file yet, the parent
    // path is empty.
    const auto name = CurrentDialogs().OpenFileName(u"", Text16(Pack.PackFileName.parent_path()), u"*.gl2d (*.gl2d)");
    // A cancelled dialog gives no name, so nothing is loaded.
    if (name) LoadTexturePack(std::filesystem::path(*name));
}

bool Twnd_forge::LoadTexturePack(const std::filesystem::path& fileName)
{
    // Checked before any work: a busy window or a refused discard leaves the current pack as it
    // is.
    if (busy_ || !MayDiscardChanges()) return false;
    try {
        // The work object lives only inside the try block, so it is gone before the error box or
        // the list refresh that follow.
        TLongWork work(*this, QStringLiteral("Loading images..."), 0);
        Pack.LoadTexturePack(fileName, work.Callback());
    } catch (const std::exception& e) {
        // The delegate draws nothing while Pack.Loading is set, so the list is asked to repaint
        // once the load has failed.
        ListBox1->viewport()->update();
        ShowError(e);
        return false;
    }
    AfterPackChange(fileName);
    return true;
}

// Shared by load and new. An empty path titles the window with the program name alone. The list is
// rebuilt before Select(0) so that row 0 exists, and ListBox1Click then shows that image's picture
// and atlas text.
void Twnd_forge::AfterPackChange(const std::filesystem::path& shownFile)
{
    setWindowTitle(shownFile.empty() ? QStringLiteral("Pixelforge")
                                     : QStringLiteral("Pixelforge: ") + QString::fromStdString(shownFile.filename().string()));
    ResetList();
    enableediting();
    Select(0);
    ListBox1Click();
}

bool Twnd_forge::SaveTexturePack(const std::filesystem::path& fileName)
{
    {
        // The progress count is the number of images, and the block ends the work before the title
        // and the warning box.
        TLongWork work(*this, QStringLiteral("Saving images..."), Pack.ImageCount());
        Pack.SaveTexturePack(fileName, work.Callback());
    }
    setWindowTitle(QStringLiteral("Pixelforge: ") + QString::fromStdString(fileName.filename().string()));
    // A warning from MapEditorWarning is shown only after the pack was written; the save still
    // counts as done.
    if (const std::u16string warning = MapEditorWarning(Pack.Images); !warning.empty()) ShowMessageW(warning);
    // A failure reaches the caller only as an exception, never as a false result.
    return true;
}

void Twnd_forge::Savetxd1Click()
{
    // An empty pack is never saved.
    if (busy_ || Pack.ImageCount() == 0) return;
    std::error_code ec;
    // If there is no file name yet, or the file has gone from disk, Save As is used instead. An
    // error from exists counts as gone.
    if (Pack.PackFileName.empty() || !std::filesystem::exists(Pack.PackFileName, ec)) {
        Savetxdas1Click();
        return;
    }
    try {
        SaveTexturePack(Pack.PackFileName);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Returns whether the pack was saved, which MayDiscardChanges relies on. Unlike Savetxd1Click,
// this writes a missing file again under the same name.
bool Twnd_forge::btn_saveClick()
{
    if (busy_ || Pack.ImageCount() == 0) return false;
    if (Pack.PackFileName.empty()) return Savetxdas1Click();
    try {
        return SaveTexturePack(Pack.PackFileName);
    } catch (const TPackNotSavedError& e) {
        ShowError(e);  // another name would not help
        return false;
    } catch (const std::exception& e) {
        ShowError(e);  // why, before the other name is asked for
    }
    // Any other failure falls through to Save As, so another place can be picked after the error
    // was shown.
    return Savetxdas1Click();
}

// chosen is the name picked in the dialog and name the one that will be written. No question is
// put when they match or when name does not exist; an error from exists counts as no file.
bool Twnd_forge::AskReplace(const std::filesystem::path& name, const std::filesystem::path& chosen)
{
    std::error_code ec;
    if (name == chosen || !std::filesystem::exists(name, ec)) return true;
    return CurrentDialogs().Message(DialogKind::Question, u"",
                                    u"\"" + Text16(name) + u"\" already exists. Replace it?",
                                    {DialogButton::Yes, DialogButton::No}, DialogButton::No) == DialogButton::Yes;
}

bool Twnd_forge::Savetxdas1Click()
{
    if (busy_ || Pack.ImageCount() == 0) return false;
    const auto chosen = CurrentDialogs().SaveFileName(u"", Text16(Pack.PackFileName), u"*.gl2d (*.gl2d)");
    if (!chosen) return false;
    // SaveAsFileName may change the picked name, so the replace question is about the name
    // actually written.
    const std::filesystem::path name = SaveAsFileName(std::filesystem::path(*chosen));
    if (!AskReplace(name, std::filesystem::path(*chosen))) return false;
    try {
        return SaveTexturePack(name);
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
}

void Twnd_forge::Createnewtxd1Click()
{
    if (busy_ || !MayDiscardChanges()) return;
    Pack.NewPack(ToImage32(newimages[2]));
    // An empty path makes AfterPackChange title the window with the program name alone, as the new
    // pack has no file.
    AfterPackChange({});
}

void Twnd_forge::Exit1Click()
{
    close();
}

void Twnd_forge::FormDropFiles(const std::vector<std::filesystem::path>& names)
{
    if (busy_) return;
    // PlanDrop decides from the names whether the drop opens a pack, imports pictures, or does
    // nothing.
    const TDropPlan plan = PlanDrop(names);
    if (plan.kind == TDropPlan::Kind::LoadPack) {
        if (LoadTexturePack(plan.files.front())) Pack.Modified = true;  // as a drop always did
        return;
    }
    if (plan.kind == TDropPlan::Kind::Nothing) return;
    // Pictures need an open pack with images to land in.
    if (Pack.ImageCount() == 0) {
        ShowMessageW(u"A picture is imported into an image of an open pack: open a pack or make a new one "
                     u"(File > New) first.");
        return;
    }
    const int s = Selected();
    if (s < 0) return;
    std::u16string failed, full;
    int added = 0, leftOut = 0;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Each file is tried on its own, so one failure does not stop the rest. A full pack is
        // counted apart and only its last message is kept; other errors are joined by carriage
        // returns.
        for (const auto& file : plan.files) {
            try {
                if (plan.kind == TDropPlan::Kind::ImportIntoSelected) {
                    Pack.ImportImage(s, file);
                    ImageChanged(s);
                } else {
                    AppendToList(Pack.ImportedCopyOf(s, file));  // joins the pack only when it was read and fits
                }
                ++added;
            } catch (const TPackFullError& e) {
                ++leftOut;
                full = UTF8ToUTF16(e.what());
            } catch (const std::exception& e) {
                failed += (failed.empty() ? u"" : u"\r") + UTF8ToUTF16(e.what());
            }
        }
        QApplication::restoreOverrideCursor();
    }
    // Only when something was added is the pack marked changed and the view refreshed.
    if (added > 0) {
        Pack.Modified = true;
        enableediting();
        ListBox1Click();
    }
    // Example: two files refused by a full pack give that message followed by " 2 file(s) were not
    // added."
    if (leftOut > 0)
        failed += (failed.empty() ? u"" : u"\r") + full + u" " + UTF8ToUTF16(std::to_string(leftOut)) +
                  u" file(s) were not added.";
    if (!failed.empty()) ShowMessageW(failed);
}
