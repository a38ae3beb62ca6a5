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

std::u16string FolderOf(const std::filesystem::path& file)
{
    return file.empty() ? std::u16string() : file.parent_path().u16string();
}

}  // namespace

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

bool Twnd_wheelsmith::OpenSheet(const std::filesystem::path& file)
{
    bool done = false;
    try {
        WithWorkPanel([&](const TWorkProgress& progress) { done = Model.importpic(file, false, progress); });
    } catch (const std::exception& e) {
        return Refuse(e);
    }
    if (!done) return false;
    SheetChanged();
    RebuildDummyList(true);
    return true;
}

bool Twnd_wheelsmith::OpenSprite(const std::filesystem::path& file)
{
    std::u16string scaleText;
    try {
        WithWorkPanel([&](const TWorkProgress& progress) { scaleText = Model.ImportCD32(file, progress); });
    } catch (const std::exception& e) {
        return Refuse(e);
    }
    SpriteFileName = file;
    // A programmatic text: no typed change, so nothing is marked modified.
    inp_scale->setText(QString::fromStdU16String(scaleText));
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

bool Twnd_wheelsmith::savedeltaClick()
{
    const auto chosen = CurrentDialogs().SaveFileName(u"Save Sprite", SpriteFileName.u16string(), SpriteFilter);
    if (!chosen) return false;
    const std::filesystem::path confirmed(*chosen);
    const std::filesystem::path file = std::filesystem::path(confirmed).replace_extension(".cd32");
    std::error_code ec;
    // The dialog asked about the name the user confirmed, not about the one the extension rule made.
    if (file != confirmed && std::filesystem::exists(file, ec)) {
        const DialogButton answer = CurrentDialogs().Message(
            DialogKind::Question, u"Save Sprite", FormatW(u"\"%s\" already exists. Replace it?", file.u16string()),
            {DialogButton::Yes, DialogButton::No}, DialogButton::No);
        if (answer != DialogButton::Yes) return false;
    }
    try {
        Model.SaveDeltaToFile(file, inp_scale->text().toStdU16String());
    } catch (const std::exception& e) {
        return Refuse(e);
    }
    SpriteFileName = file;
    return true;
}

void Twnd_wheelsmith::loadcartgaClick()
{
    if (!ConfirmDiscard()) return;
    const auto name = CurrentDialogs().OpenFileName(u"Import image", FolderOf(Model.SheetFileName), ImageFilter);
    if (name) OpenSheet(*name);
}

void Twnd_wheelsmith::AlignSpeedButton1Click()
{
    if (!Model.HasSheet()) return;
    const auto name = CurrentDialogs().SaveFileName(u"Export image", Model.SheetExportProposal().u16string(), ImageFilter);
    if (!name) return;
    try {
        Model.ExportDeltaSheet(*name);
    } catch (const std::exception& e) {
        Refuse(e);
    }
}

void Twnd_wheelsmith::FormDropFiles(const std::filesystem::path& file)
{
    const TWheelsmithFile kind = WheelsmithFileKind(file);
    if (kind == TWheelsmithFile::Other || !ConfirmDiscard()) return;
    if (kind == TWheelsmithFile::Sheet)
        OpenSheet(file);
    else
        OpenSprite(file);
}

void Twnd_wheelsmith::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Twnd_wheelsmith::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    FormDropFiles(std::filesystem::path(urls.first().toLocalFile().toStdU16String()));
}
