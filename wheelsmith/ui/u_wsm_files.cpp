// Opening, saving, exporting and dropped files.
#include "u_wsm.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "sys_dialogs.h"
#include "sys_format.h"

namespace {

const std::u16string SpriteFilter = u"Vehicle sprites (*.cd32)";
const std::u16string ImageFilter = u"PNG images (*.png)";

// Folder used as a dialog's starting place. An empty path gives an empty string rather than asking
// for its parent path.
std::u16string FolderOf(const std::filesystem::path& file)
{
    return file.empty() ? std::u16string() : file.parent_path().u16string();
}

}  // namespace

// Returns false when the caller must stop. An unmodified model never asks. Cancel stops. Yes stops
// only when the save does not complete, since savedeltaClick returns false if the save dialog is
// dismissed or writing fails. No goes on and drops the changes.
bool Twnd_wheelsmith::ConfirmDiscard()
{
    if (!Model.Modified) return true;
    const DialogButton answer =
        CurrentDialogs().Message(DialogKind::Question, u"", u"File has changed, save?",
                                 {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, DialogButton::Cancel);
    if (answer == DialogButton::Cancel) return false;
    if (answer == DialogButton::Yes) return savedeltaClick();
    return true;
}

// Imports an image as the sheet under the work panel's progress. On an exception, Refuse reports
// it and its result is returned, with the views and dummy list left unchanged. After success the
// list is rebuilt with resize true, so the count typed in inpdoors is applied to the model's
// dummies.
bool Twnd_wheelsmith::OpenSheet(const std::filesystem::path& file)
{
    try {
        WithWorkPanel([&](const TWorkProgress& progress) { Model.importpic(file, false, progress); });
    } catch (const std::exception& e) {
        return Refuse(e);
    }
    SheetChanged();
    RebuildDummyList(true);
    return true;
}

bool Twnd_wheelsmith::OpenSprite(const std::filesystem::path& file)
{
    std::u16string scaleText;
    try {
        // ImportCD32 returns the scale text stored with the sprite, which goes into inp_scale
        // below.
        WithWorkPanel([&](const TWorkProgress& progress) { scaleText = Model.ImportCD32(file, progress); });
    } catch (const std::exception& e) {
        return Refuse(e);
    }
    SpriteFileName = file;
    // A programmatic text: no typed change, so nothing is marked modified.
    inp_scale->setText(QString::fromStdU16String(scaleText));
    // The count edit takes the model's count, and the rebuild runs without resize so that count is
    // not reapplied. Modified is cleared last, so a freshly loaded sprite counts as unchanged.
    inpdoors->setText(QString::number(Model.DummyListCount()));
    SheetChanged();
    RebuildDummyList(false);
    Model.Modified = false;
    return true;
}

void Twnd_wheelsmith::btn_import1Click()
{
    if (!ConfirmDiscard()) return;
    const auto name = CurrentDialogs().OpenFileName(u"Load Sprite", FolderOf(SpriteFileName), SpriteFilter);
    if (name) OpenSprite(*name);
}

// Shows the save dialog and forces the extension onto the chosen name: "car.txt" or "car" becomes
// "car.cd32". If that changed the name and the new file exists, it asks again before replacing.
// Any answer other than Yes, or a dismissed dialog, gives nullopt. An error from exists is kept in
// ec and counts as the file not existing.
std::optional<std::filesystem::path> Twnd_wheelsmith::ChooseSaveName(const std::u16string& caption,
                                                                    const std::filesystem::path& proposal,
                                                                    const std::u16string& filter,
                                                                    const char* extension)
{
    const auto chosen = CurrentDialogs().SaveFileName(caption, proposal.u16string(), filter);
    if (!chosen) return std::nullopt;
    const std::filesystem::path confirmed(*chosen);
    const std::filesystem::path file = std::filesystem::path(confirmed).replace_extension(extension);
    std::error_code ec;
    // The dialog asked about the name the user confirmed, not about the one the extension rule made.
    if (file != confirmed && std::filesystem::exists(file, ec)) {
        const DialogButton answer = CurrentDialogs().Message(
            DialogKind::Question, caption, FormatW(u"\"%s\" already exists. Replace it?", file.u16string()),
            {DialogButton::Yes, DialogButton::No}, DialogButton::No);
        if (answer != DialogButton::Yes) return std::nullopt;
    }
    return file;
}

// Returns true only when the file was written. The name is then remembered for the next dialog. A
// non-empty size warning from the model is shown after the save and does not change the result.
bool Twnd_wheelsmith::savedeltaClick()
{
    // The scale edit's own rule first, so that the edit shows the scale the file gets.
    inp_scaleEditingFinished();
    const auto file = ChooseSaveName(u"Save Sprite", SpriteFileName, SpriteFilter, ".cd32");
    if (!file) return false;
    try {
        Model.SaveDeltaToFile(*file, inp_scale->text().toStdU16String());
    } catch (const std::exception& e) {
        return Refuse(e);
    }
    SpriteFileName = *file;
    if (const std::u16string warning = Model.MapEditorSizeWarning(); !warning.empty())
        CurrentDialogs().Message(DialogKind::Warning, u"Save Sprite", warning, {DialogButton::Ok}, DialogButton::Ok);
    return true;
}

void Twnd_wheelsmith::loadcartgaClick()
{
    if (!ConfirmDiscard()) return;
    const auto name = CurrentDialogs().OpenFileName(u"Import image", FolderOf(Model.SheetFileName), ImageFilter);
    if (name) OpenSheet(*name);
}

// Does nothing without a sheet. Errors are reported through Refuse, and no result reaches the
// caller.
void Twnd_wheelsmith::AlignSpeedButton1Click()
{
    if (!Model.HasSheet()) return;
    const auto file = ChooseSaveName(u"Export image", Model.SheetExportProposal(), ImageFilter, ".png");
    if (!file) return;
    try {
        Model.ExportDeltaSheet(*file);
    } catch (const std::exception& e) {
        Refuse(e);
    }
}

void Twnd_wheelsmith::FormDropFiles(const std::filesystem::path& file)
{
    const TWheelsmithFile kind = WheelsmithFileKind(file);
    // An unrelated file is ignored before the save question, so dropping it never asks to save. A
    // sheet goes to OpenSheet and the remaining kind to OpenSprite.
    if (kind == TWheelsmithFile::Other || !ConfirmDiscard()) return;
    if (kind == TWheelsmithFile::Sheet)
        OpenSheet(file);
    else
        OpenSprite(file);
}

void Twnd_wheelsmith::dragEnterEvent(QDragEnterEvent* event)
{
    // Any drag carrying URLs is accepted; the file's kind is checked only on drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Twnd_wheelsmith::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL counts, and only when it names a local file; otherwise the drop is left
    // unaccepted.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    FormDropFiles(std::filesystem::path(urls.first().toLocalFile().toStdU16String()));
}
