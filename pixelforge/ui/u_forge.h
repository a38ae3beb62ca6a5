// Pixelforge's main window: the pack's images in a list on the left, the selected image's picture and
// atlas text on the right, a toolbar and a menu; and the program's start-up.
#pragma once

#include "u_forge_commands.h"
#include "u_forge_pack.h"

#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>

#include <functional>
#include <array>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QListView;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TForgeListModel;
class TForgePicture;
class TForgeOverlay;

class Twnd_forge : public QMainWindow {
    Q_OBJECT
public:
    // commandLineFile: opened when the window is first shown, when it exists.
    explicit Twnd_forge(QString commandLineFile = {});
    ~Twnd_forge() override;

    TForgePack Pack;
    TExportClick ExportClick;
    QElapsedTimer ExportClock;  // steady: the double click is timed on it, not on the wall clock

    // Runs one of the program's own dialogs modally and gives its result; tests replace it with one
    // that drives the dialog's controls and closes it.
    std::function<int(QDialog&)> RunDialog;

    // Controls, named as the handlers know them.
    QListView* ListBox1 = nullptr;
    TForgeListModel* ListModel = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* Panel2 = nullptr;
    QToolButton *btn_open = nullptr, *btn_save = nullptr, *btn_import1 = nullptr, *btn_export1 = nullptr,
                *btn_flip = nullptr, *AlignSpeedButton1 = nullptr, *AlignSpeedButton2 = nullptr, *btn_up = nullptr,
                *btn_down = nullptr, *btn_properties = nullptr, *btn_zoomin = nullptr, *btn_zoomout = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    TForgePicture* Texview = nullptr;
    TForgeOverlay* paintoverlay = nullptr;
    QToolButton *btn_view_image = nullptr, *btn_view_alpha = nullptr;
    QButtonGroup* ViewButtons = nullptr;
    QCheckBox* cbox_columns = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QMenu *File1 = nullptr, *Image1 = nullptr;
    QAction *Createnewtxd1 = nullptr, *Open1 = nullptr, *Savetxd1 = nullptr, *Savetxdas1 = nullptr, *Exit1 = nullptr;
    QAction *New1 = nullptr, *TGA1 = nullptr, *Exportalltexturestotga1 = nullptr, *Specialprocessing1 = nullptr,
            *Decompressallimages1 = nullptr, *Compressallimages1 = nullptr, *Properties1 = nullptr,
            *Delete1 = nullptr, *Duplicate1 = nullptr, *About2 = nullptr;
    QMenu* exportmenu = nullptr;
    QTimer* ExportTimer = nullptr;
    std::vector<QImage> newimages;

    // The selected image, or -1.
    int Selected() const;
    void Select(int index);
    int ZoomLevel() const { return zoomLevel_; }
    bool AlphaView() const;
    bool Busy() const { return busy_; }

    // Handlers.
    void FormShow();
    void enableediting();
    void btn_openClick();
    void Savetxd1Click();
    bool btn_saveClick();
    bool Savetxdas1Click();
    void Createnewtxd1Click();
    void Exit1Click();
    void FormDropFiles(const std::vector<std::filesystem::path>& names);
    bool LoadTexturePack(const std::filesystem::path& fileName);
    bool SaveTexturePack(const std::filesystem::path& fileName);
    void About2Click();
    void New1Click();
    void btn_duplicateClick();
    void btn_deleteClick();
    void btn_upClick();
    void btn_downClick();
    void btn_flipClick();
    void AlignSpeedButton1Click();
    void AlignSpeedButton2Click();
    void btn_import1Click();
    void btn_export1Click();
    void ExportWaitEnded();
    void TGA1Click();
    void Exportalltexturestotga1Click();
    void btn_propertiesClick();
    void Compressallimages1Click();
    void Decompressallimages1Click();
    void SetListColumns();
    void ListBox1Click();
    void setviewzoom(int level);
    void btn_zoominClick();
    void btn_zoomoutClick();
    void Memo1Change();
    // One notch of wheel angle (120) per zoom step, smaller deltas adding up.
    void ZoomByWheel(int angleDelta);
    // An image's picture changed: its cached thumbnails go, its entry repaints.
    void ImageChanged(int index);
    // The list picture of an image in the current view mode, cached unless it had to be drawn from the bitmap.
    QImage Thumbnail(int index);

    // "File has changed, save?" when the pack is modified: true when the caller may go on.
    bool MayDiscardChanges();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildMenus();
    void ResetList();
    void AfterPackChange(const std::filesystem::path& shownFile);
    // Runs a command on the selected image when a pack is open and the window is not busy; errors go to
    // the standard error box.
    void OnSelected(const std::function<void(int)>& command);
    void Safely(const std::function<void()>& command);
    void ChangeSelectedPicture(const std::function<void(TTeximagepack&)>& change);
    bool AskReplace(const std::filesystem::path& name, const std::filesystem::path& chosen);
    void MoveSelected(int delta);
    // Adds an image made by the pack at its end and tells the list, once the image exists.
    void AppendToList(TTeximagepack image);
    void ResetThumbnails();

    friend class TLongWork;
    QString commandLineFile_;
    bool shown_ = false;
    bool busy_ = false;
    bool memoFilling_ = false;
    int zoomLevel_ = 1;
    int wheelRemainder_ = 0;
    std::vector<IOffsettedRect> memoShownAtlas_;
    // The list pictures per image (image view, alpha view); dropped when the image or the order changes.
    std::vector<std::array<QImage, 2>> thumbnails_;
};

// The program's windows, created in this order by CreateForgeWindows.
class Twnd_about;
class Twnd_texproperties;
class Twnd_progress;
extern Twnd_forge* wnd_forge;
extern Twnd_about* wnd_about;
extern Twnd_texproperties* wnd_texproperties;
extern Twnd_progress* wnd_progress;

// The start-up: the four windows in their order, the main window shown (it opens the arguments' first
// file once shown). RunForge does that, runs the loop and destroys them.
void CreateForgeWindows(const QStringList& arguments);
void DestroyForgeWindows();
int RunForge(const QStringList& arguments);
