// The commands on the pack's images: new, duplicate, delete, order, pixel operations, import, export,
// properties and the whole-pack compression.
#include "u_forge.h"

#include "Application.h"
#include "about.h"
#include "imageprop.h"
#include "sys_dialogs.h"
#include "sys_format.h"
#include "u_dxtprogressdlg.h"
#include "u_forge_compress.h"
#include "u_forge_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

// The wait cursor while one image is recompressed.
struct TWaitCursor {
    // Set in the constructor and undone in the destructor, so the cursor comes back even when the
    // work throws.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Every command run through here does nothing while the window is busy. A full pack gets a plain
// message box and any other std::exception gets the application's exception box; exceptions not
// derived from std::exception pass on.
void Twnd_forge::Safely(const std::function<void()>& command)
{
    if (busy_) return;
    try {
        command();
    } catch (const TPackFullError& e) {
        ShowMessageW(UTF8ToUTF16(e.what()));
    } catch (const std::exception& e) {
        TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
    }
}

void Twnd_forge::OnSelected(const std::function<void(int)>& command)
{
    // Captures by reference, which holds because command runs before OnSelected returns. With no
    // selection nothing runs.
    Safely([&] {
        const int s = Selected();
        if (s >= 0) command(s);
    });
}

// The wait cursor covers only the change. After it, the pack is marked changed, the image's cached
// thumbnails go and the view is redrawn from the image. If change throws, none of this follows and
// Safely shows the error.
void Twnd_forge::ChangeSelectedPicture(const std::function<void(TTeximagepack&)>& change)
{
    OnSelected([&](int s) {
        {
            TWaitCursor wait;
            change(Pack.Images[s]);
        }
        Pack.Modified = true;
        ImageChanged(s);
        ListBox1Click();
    });
}

// The model is told of the new row at index ImageCount() before the pack grows and is closed
// after, which is the order Qt's row insertion needs.
void Twnd_forge::AppendToList(TTeximagepack image)
{
    ListModel->BeginInsert(Pack.ImageCount());
    Pack.AppendImage(std::move(image));
    ListModel->EndInsert();
}

void Twnd_forge::New1Click()
{
    Safely([&] {
        // Images are added only to a pack that already has some.
        if (Pack.ImageCount() == 0) return;
        AppendToList(Pack.NewImageToAdd(ToImage32(newimages[2])));
    });
}

void Twnd_forge::btn_duplicateClick()
{
    // The copy goes to the end of the list, not after the original, and the selection stays where
    // it was.
    OnSelected([&](int s) { AppendToList(Pack.CopyOfImage(s)); });
}

void Twnd_forge::btn_deleteClick()
{
    OnSelected([&](int s) {
        // A pack keeps at least one image.
        if (Pack.ImageCount() == 1) {
            ShowMessageW(u"you can't delete the only image!");
            return;
        }
        // Removal is announced before the pack changes and closed after. All thumbnails are
        // dropped because every later index shifts by one, and DeleteImage gives the row to select
        // next.
        ListModel->BeginRemove(s);
        const int next = Pack.DeleteImage(s);
        ListModel->EndRemove();
        ResetThumbnails();
        Select(next);
        ListBox1Click();
    });
}

// delta is -1 for up and 1 for down, and a move past either end does nothing. Example: moving row
// 4 up gives other 3, so the model is told about row 3 and the selection follows the image to row
// 3.
void Twnd_forge::MoveSelected(int delta)
{
    OnSelected([&](int s) {
        const int other = s + delta;
        if (other < 0 || other >= Pack.ImageCount()) return;
        ListModel->BeginMoveDown(std::min(s, other));
        Pack.MoveImage(s, delta);
        ListModel->EndMove();
        ResetThumbnails();
        Select(other);
        ListBox1Click();
    });
}

void Twnd_forge::btn_upClick()
{
    MoveSelected(-1);
}

void Twnd_forge::btn_downClick()
{
    MoveSelected(1);
}

void Twnd_forge::btn_flipClick()
{
    ChangeSelectedPicture([](TTeximagepack& image) { image.FlipVertical(); });
}

void Twnd_forge::AlignSpeedButton1Click()
{
    ChangeSelectedPicture([](TTeximagepack& image) { image.ZeroAlpha(); });
}

void Twnd_forge::AlignSpeedButton2Click()
{
    ChangeSelectedPicture([](TTeximagepack& image) { image.ZeroAll(); });
}

void Twnd_forge::btn_import1Click()
{
    // Checked before the dialog so no file is asked for without a selection; OnSelected checks
    // again after it.
    if (busy_ || Selected() < 0) return;
    const auto chosen = CurrentDialogs().OpenFileName(u"", u"", u"*.png (*.png);;*.bmp *.tga (*.bmp *.tga)");
    if (!chosen) return;
    OnSelected([&](int s) {
        {
            TWaitCursor wait;
            // Only the import itself runs under the wait cursor.
            Pack.ImportImage(s, std::filesystem::path(*chosen));
        }
        ImageChanged(s);
        ListBox1Click();
    });
}

// TExportClick turns the click's time on the steady clock into an action. StartWait starts
// ExportTimer, ExportPNG exports the selected image at once, and any other action does nothing
// here.
void Twnd_forge::btn_export1Click()
{
    if (busy_ || Selected() < 0) return;
    const auto action = ExportClick.Click(ExportClock.elapsed());
    if (action == TExportClick::Action::StartWait)
        ExportTimer->start();
    else if (action == TExportClick::Action::ExportPNG)
        TGA1Click();
}

void Twnd_forge::ExportWaitEnded()
{
    // The menu opens below the button's bottom-left corner, and only if the window is not busy
    // when the wait ends.
    if (ExportClick.WaitEnded() == TExportClick::Action::PopUpMenu && !busy_)
        exportmenu->popup(btn_export1->mapToGlobal(btn_export1->rect().bottomLeft()));
}

void Twnd_forge::TGA1Click()
{
    if (busy_) return;
    // ExportClick is told that an export ran before any dialog is shown.
    ExportClick.ExportRan();
    OnSelected([&](int s) {
        // The dialog proposes the image's name, stored as Windows-1252 text.
        const auto chosen = CurrentDialogs().SaveFileName(u"", Win1252ToUTF16(Pack.Images[s].name),
                                                          u"*.png (*.png);;*.tga (*.tga)");
        if (!chosen) return;
        // ExportFileName may change the picked name, so AskReplace asks about the name actually
        // written.
        const std::filesystem::path name = ExportFileName(std::filesystem::path(*chosen));
        if (!AskReplace(name, std::filesystem::path(*chosen))) return;
        Pack.Images[s].ExportToFile(name);
    });
}

void Twnd_forge::Exportalltexturestotga1Click()
{
    if (busy_) return;
    ExportClick.ExportRan();
    Safely([&] {
        if (Pack.ImageCount() == 0) return;
        const auto chosen = CurrentDialogs().SaveFileName(u"", u"", u"*.png (*.png);;*.tga (*.tga)");
        if (!chosen) return;
        // Only the folder of the picked name is used; each image goes there under its own name.
        const std::filesystem::path folder = std::filesystem::path(*chosen).parent_path();
        // Said once, before any image: otherwise each would fail alike.
        if (const auto refusal = ExportAllFolderRefusal(folder)) {
            CurrentDialogs().Message(DialogKind::Warning, u"", *refusal, {DialogButton::Ok}, DialogButton::Ok);
            return;
        }
        // An artist's own pictures may lie there under the same names: asked once, for all of them.
        const TExportAllPlan plan = PlanExportAll(Pack, folder);
        TExistingExports existingExports = TExistingExports::Replace;
        // The question is asked only when some export files already exist. No keeps those files,
        // Yes replaces them, and any other answer cancels the whole export.
        if (const int existing = plan.Count(TExportTarget::File); existing > 0) {
            const TExportAllQuestion q = ExportAllReplaceQuestion(existing, Pack.ImageCount(), folder,
                                                                  plan.Count(TExportTarget::InTheWay));
            const DialogButton answer =
                CurrentDialogs().Choose(DialogKind::Question, u"", q.text, q.choices, DialogButton::Cancel);
            if (answer == DialogButton::No)
                existingExports = TExistingExports::Keep;
            else if (answer != DialogButton::Yes)
                return;
        }
        TExportAllResult result;
        try {
            TLongWork work(*this, QStringLiteral("Exporting images..."), Pack.ImageCount());
            result = ExportAllImages(Pack, plan, existingExports, work.Callback());
        } catch (...) {
            ListBox1->viewport()->update();  // names given before the failure stay
            throw;
        }
        ListBox1->viewport()->update();
        // However many failed, the box keeps to the screen: the failures scroll in its details.
        if (const TExportAllReport report = ExportAllFailureReport(Pack, result, folder); !report.summary.empty())
            CurrentDialogs().MessageWithDetails(DialogKind::Warning, u"", report.summary, report.details,
                                                {DialogButton::Ok}, DialogButton::Ok);
    });
}

// Fills the dialog from the image, runs it through RunDialog, and copies the fields back only when
// it is accepted. In either case the image's thumbnails are dropped and the view is redrawn.
void Twnd_forge::btn_propertiesClick()
{
    if (wnd_texproperties == nullptr) return;
    OnSelected([&](int s) {
        TTeximagepack& image = Pack.Images[s];
        Twnd_texproperties& d = *wnd_texproperties;
        d.setWindowTitle(QStringLiteral("Image properties (image #%1)").arg(s));
        d.nameedit->setText(QString::fromStdU16String(Win1252ToUTF16(image.name)));
        d.alphabox->setChecked(image.alpha);
        d.Edit1->setText(QString::number(image.columns));
        d.Edit2->setText(QString::number(image.rows));
        d.Edit3->setText(QString::number(image.maxIndex));
        // The combo item comes from the compression mode, and item 0 leaves the compressed button
        // unchecked.
        const int item = CompressionItemOfMode(image.compression);
        d.compressiontype->setCurrentIndex(item);
        d.btn_compressed->setChecked(item != 0);
        if (RunDialog(d) == QDialog::Accepted) {
            Pack.Modified = true;
            image.SetNameFromUser(d.nameedit->text().toStdU16String());
            image.alpha = d.alphabox->isChecked();
            image.columns = Twnd_texproperties::NumberOf(d.Edit1).value_or(0);  // Ok closed on numbers only
            image.rows = Twnd_texproperties::NumberOf(d.Edit2).value_or(0);
            image.maxIndex = Twnd_texproperties::NumberOf(d.Edit3).value_or(0);
            // The wait cursor lasts to the end of the block, which covers only the compression
            // change.
            TWaitCursor wait;
            ApplyCompressionMode(image, CompressionModeOfItem(d.compressiontype->currentIndex()));
        }
        ImageChanged(s);
        ListBox1Click();
    });
}

void Twnd_forge::Compressallimages1Click()
{
    Safely([&] {
        if (Pack.ImageCount() == 0) return;
        // When CompressAllAlphaWarning gives a text, any answer but Yes stops before any image is
        // compressed.
        if (const std::u16string warning = CompressAllAlphaWarning(Pack.Images);
            !warning.empty() && CurrentDialogs().Message(DialogKind::Warning, u"", warning,
                                                         {DialogButton::Yes, DialogButton::No},
                                                         DialogButton::No) != DialogButton::Yes)
            return;
        try {
            TLongWork work(*this, QStringLiteral("Compressing images..."), Pack.ImageCount());
            Pack.CompressAllImages(work.Callback());
        } catch (...) {
            // Thumbnails are dropped on failure too, and the exception then goes on to Safely's
            // error box.
            ResetThumbnails();
            throw;
        }
        ResetThumbnails();
        ListBox1Click();
    });
}

void Twnd_forge::Decompressallimages1Click()
{
    Safely([&] {
        if (Pack.ImageCount() == 0) return;
        // Unlike compression, this runs with no progress window and no question.
        Pack.DecompressAllImages();
        ResetThumbnails();
        ListBox1Click();
    });
}

void Twnd_forge::About2Click()
{
    if (busy_ || wnd_about == nullptr) return;
    // The result is ignored because the box only shows information.
    RunDialog(*wnd_about);
}
