/*
 * Builds the main editor window: a toolbar, the texture list, the Picture, Atlas and Shader tabs,
 * and the File, Image and About menus, each connected to its handler method. Every editing control
 * starts disabled; only Open and File's New, Open and Exit work until enableediting turns the rest
 * on. The busy_ flag, set and cleared by TLongWork, makes close requests and drops do nothing. The
 * free functions create the four global windows, run the event loop and delete them again, in that
 * order.
 */
#include "u_forge.h"

#include "about.h"
#include "imageprop.h"
#include "u_dxtprogressdlg.h"
#include "u_forge_view.h"
#include "u_forge_widgets.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// CreateForgeWindows sets these globals, and DestroyForgeWindows deletes the windows and sets them
// back to null. Code that checks for null, as TLongWork does with wnd_progress, finds no window
// outside RunForge.
Twnd_forge* wnd_forge = nullptr;
Twnd_about* wnd_about = nullptr;
Twnd_texproperties* wnd_texproperties = nullptr;
Twnd_progress* wnd_progress = nullptr;

namespace {

// Shows text, or only an icon when a picture is given. Each button starts disabled. The parent
// must already have a layout, since the button is added to parent->layout().
QToolButton* FlatButton(QWidget* parent, const QString& caption, const QString& hint, const QString& picture = {})
{
    auto* button = new QToolButton(parent);
    if (picture.isEmpty()) {
        button->setText(caption);
    } else {
        button->setIcon(QIcon(picture));
        button->setIconSize(QSize(16, 16));
    }
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setEnabled(false);
    parent->layout()->addWidget(button);
    return button;
}

// Centres using the widget's current size, so it must follow resize. Without a primary screen
// nothing moves.
void CentreOnScreen(QWidget& w)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        w.move(screen->availableGeometry().center() - QPoint(w.width() / 2, w.height() / 2));
}

}  // namespace

Twnd_forge::Twnd_forge(QString commandLineFile) : commandLineFile_(std::move(commandLineFile))
{
    Q_INIT_RESOURCE(pixelforge);  // the resources live in a static library
    // By default a dialog runs modally and returns its exec result. As a member, this runner can
    // be replaced before dialogs are opened.
    RunDialog = [](QDialog& dialog) { return dialog.exec(); };
    // FormCreate: an empty, unchanged pack. Floating-point exceptions are masked on Linux already.
    setWindowTitle(QStringLiteral("Pixelforge"));
    setWindowIcon(QIcon(QStringLiteral(":/pixelforge/pictures/pixelforge.png")));
    resize(686, 471);
    CentreOnScreen(*this);
    setAcceptDrops(true);
    // Loads newimage0, newimage1 and newimage2, converted to ARGB32 so all three keep alpha and
    // share one pixel format.
    for (int i = 0; i < 3; ++i)
        newimages.push_back(QImage(QStringLiteral(":/pixelforge/pictures/newimage%1.png").arg(i))
                                .convertToFormat(QImage::Format_ARGB32));
    BuildLayout();
    BuildMenus();
    ExportClock.start();
    ExportTimer = new QTimer(this);
    // A single-shot wait of TExportClick::WaitMs; when it ends, ExportWaitEnded runs. TLongWork
    // stops it when work begins.
    ExportTimer->setSingleShot(true);
    ExportTimer->setInterval(int(TExportClick::WaitMs));
    connect(ExportTimer, &QTimer::timeout, this, [this] { ExportWaitEnded(); });
}

Twnd_forge::~Twnd_forge() = default;

void Twnd_forge::BuildLayout()
{
    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel2 = new QWidget(central);
    auto* tools = new QHBoxLayout(Panel2);
    tools->setContentsMargins(2, 2, 2, 2);
    tools->setSpacing(1);
    btn_open = FlatButton(Panel2, QStringLiteral("Open "), QStringLiteral("Opens an existing file"));
    // Open is the one toolbar button usable without a pack. The rest wait for enableediting.
    btn_open->setEnabled(true);
    btn_save = FlatButton(Panel2, QStringLiteral("Save"), QStringLiteral("saves the gl2d file"));
    btn_import1 = FlatButton(Panel2, QStringLiteral("Import"), QStringLiteral("replaces texture with tga or bmp file"));
    btn_export1 = FlatButton(Panel2, QStringLiteral("Export"), QStringLiteral("exports textures to tga-s or bitmaps"));
    btn_flip = FlatButton(Panel2, QStringLiteral("Flip!"), QStringLiteral("flips the texture"));
    AlignSpeedButton1 = FlatButton(Panel2, QStringLiteral("ZeroAlpha"), QStringLiteral("makes every pixel opaque"));
    AlignSpeedButton2 = FlatButton(Panel2, QStringLiteral("ZeroALL!"), QStringLiteral("clears every pixel"));
    btn_up = FlatButton(Panel2, {}, QStringLiteral("moves the texture up in order"), QStringLiteral(":/pixelforge/pictures/up.png"));
    btn_down = FlatButton(Panel2, {}, QStringLiteral("moves the texture down in order"), QStringLiteral(":/pixelforge/pictures/down.png"));
    btn_properties = FlatButton(Panel2, QStringLiteral("Properties"), QStringLiteral("shows texture properties"));
    btn_zoomin = FlatButton(Panel2, {}, QStringLiteral("zooms the image in"), QStringLiteral(":/pixelforge/pictures/zoomin.png"));
    btn_zoomout = FlatButton(Panel2, {}, QStringLiteral("zooms the image out"), QStringLiteral(":/pixelforge/pictures/zoomout.png"));
    // The stretch keeps the buttons packed at the left as the window widens.
    tools->addStretch();
    outer->addWidget(Panel2);

    Splitter1 = new QSplitter(Qt::Horizontal, central);
    ListBox1 = new QListView(Splitter1);
    ListBox1->setToolTip(QStringLiteral("texture list"));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setEnabled(false);
    ListModel = new TForgeListModel(*this);
    // The model takes the window by reference and is parented to the window, which owns and
    // deletes it.
    ListModel->setParent(this);
    ListBox1->setModel(ListModel);
    ListBox1->setItemDelegate(new TForgeListDelegate(*this));
    // The delegate is parented to the list so it is deleted with the list.
    ListBox1->itemDelegate()->setParent(ListBox1);
    // Filtered for resizes, so eventFilter can recompute the list's columns.
    ListBox1->viewport()->installEventFilter(this);

    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setTabPosition(QTabWidget::East);
    auto* picturePage = new QWidget;
    auto* pictureLayout = new QVBoxLayout(picturePage);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    // The scroll box holds one canvas, with the picture and the paint overlay on top of it.
    ScrollBox1 = new TForgeScrollBox(picturePage, *this);
    auto* canvas = new QWidget;
    Texview = new TForgePicture(canvas);
    paintoverlay = new TForgeOverlay(canvas, *this);
    ScrollBox1->setWidget(canvas);
    pictureLayout->addWidget(ScrollBox1, 1);
    auto* viewRow = new QHBoxLayout;
    btn_view_image = new QToolButton(picturePage);
    btn_view_image->setText(QStringLiteral("Image"));
    btn_view_alpha = new QToolButton(picturePage);
    btn_view_alpha->setText(QStringLiteral("alpha / mask"));
    // Exclusive: exactly one of Image and alpha/mask is checked, with Image checked at start.
    // AlphaView reads the alpha button.
    ViewButtons = new QButtonGroup(this);
    ViewButtons->setExclusive(true);
    for (QToolButton* b : {btn_view_image, btn_view_alpha}) {
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setEnabled(false);
        ViewButtons->addButton(b);
        viewRow->addWidget(b);
    }
    btn_view_image->setChecked(true);
    cbox_columns = new QCheckBox(QStringLiteral("Show columns"), picturePage);
    cbox_columns->setChecked(true);
    viewRow->addWidget(cbox_columns);
    viewRow->addStretch();
    pictureLayout->addLayout(viewRow);
    PageControl1->addTab(picturePage, QStringLiteral("Picture"));
    Memo1 = new QPlainTextEdit;
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setEnabled(false);  // text typed before a pack is open would belong to no image
    Memo1->installEventFilter(this);
    // A dropped file is the window's to open or import, never a "file://" line of the atlas.
    Memo1->setAcceptDrops(false);
    // Drag events of a scroll area arrive at its viewport, so both the edit and its viewport
    // refuse drops, leaving them to the window's dropEvent.
    Memo1->viewport()->setAcceptDrops(false);
    PageControl1->addTab(Memo1, QStringLiteral("Atlas"));
    PageControl1->addTab(new QWidget, QStringLiteral("Shader"));
    // Index 2 is the Shader tab, which is never enabled here.
    PageControl1->setTabEnabled(2, false);

    Splitter1->addWidget(ListBox1);
    Splitter1->addWidget(PageControl1);
    // Only the picture pane grows with the window; the list keeps its width.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({230, 456});
    outer->addWidget(Splitter1, 1);
    setCentralWidget(central);

    connect(btn_open, &QToolButton::clicked, this, [this] { btn_openClick(); });
    connect(btn_save, &QToolButton::clicked, this, [this] { Savetxd1Click(); });
    connect(btn_import1, &QToolButton::clicked, this, [this] { btn_import1Click(); });
    connect(btn_export1, &QToolButton::clicked, this, [this] { btn_export1Click(); });
    connect(btn_flip, &QToolButton::clicked, this, [this] { btn_flipClick(); });
    connect(AlignSpeedButton1, &QToolButton::clicked, this, [this] { AlignSpeedButton1Click(); });
    connect(AlignSpeedButton2, &QToolButton::clicked, this, [this] { AlignSpeedButton2Click(); });
    connect(btn_up, &QToolButton::clicked, this, [this] { btn_upClick(); });
    connect(btn_down, &QToolButton::clicked, this, [this] { btn_downClick(); });
    connect(btn_properties, &QToolButton::clicked, this, [this] { btn_propertiesClick(); });
    connect(btn_zoomin, &QToolButton::clicked, this, [this] { btn_zoominClick(); });
    connect(btn_zoomout, &QToolButton::clicked, this, [this] { btn_zoomoutClick(); });
    // Changing the view shows the current image again and repaints the list, because its items
    // depend on the view.
    connect(btn_view_image, &QToolButton::clicked, this, [this] { ListBox1Click(); ListBox1->viewport()->update(); });
    connect(btn_view_alpha, &QToolButton::clicked, this, [this] { ListBox1Click(); ListBox1->viewport()->update(); });
    connect(cbox_columns, &QCheckBox::toggled, this, [this] { SetListColumns(); });
    connect(Splitter1, &QSplitter::splitterMoved, this, [this] { ListBox1->viewport()->update(); });
    // currentChanged, not clicked, so keyboard moves and Select update the picture as well.
    connect(ListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ListBox1Click(); });
    connect(ListBox1, &QListView::doubleClicked, this, [this] { btn_propertiesClick(); });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
}

void Twnd_forge::BuildMenus()
{
    // Adds an item with its shortcut (an empty key sequence means none) and connects it to a
    // member handler. The action is returned.
    auto action = [this](QMenu* menu, const QString& text, void (Twnd_forge::*handler)(), QKeySequence key = {}) {
        QAction* a = menu->addAction(text);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    File1 = menuBar()->addMenu(QStringLiteral("File"));
    Createnewtxd1 = action(File1, QStringLiteral("New"), &Twnd_forge::Createnewtxd1Click, QKeySequence(Qt::CTRL | Qt::Key_N));
    Open1 = action(File1, QStringLiteral("Open"), &Twnd_forge::btn_openClick, QKeySequence(Qt::CTRL | Qt::Key_O));
    QFont bold = Open1->font();
    bold.setBold(true);  // the default item
    Open1->setFont(bold);
    Savetxd1 = action(File1, QStringLiteral("Save"), &Twnd_forge::Savetxd1Click, QKeySequence(Qt::CTRL | Qt::Key_S));
    // Save as has no shortcut, so it is connected directly.
    Savetxdas1 = File1->addAction(QStringLiteral("Save as..."));
    connect(Savetxdas1, &QAction::triggered, this, [this] { Savetxdas1Click(); });
    File1->addSeparator();
    Exit1 = action(File1, QStringLiteral("Exit"), &Twnd_forge::Exit1Click);
    Savetxd1->setEnabled(false);
    Savetxdas1->setEnabled(false);

    Image1 = menuBar()->addMenu(QStringLiteral("Image"));
    New1 = action(Image1, QStringLiteral("New"), &Twnd_forge::New1Click, QKeySequence(Qt::Key_Insert));
    Image1->addSeparator();
    TGA1 = action(Image1, QStringLiteral("Export PNG"), &Twnd_forge::TGA1Click);
    Exportalltexturestotga1 = action(Image1, QStringLiteral("Export all textures to PNG images"),
                                     &Twnd_forge::Exportalltexturestotga1Click);
    Image1->addSeparator();
    // A disabled heading item. enableediting skips it, so it is never clickable.
    Specialprocessing1 = Image1->addAction(QStringLiteral(":: Special processing ::"));
    Specialprocessing1->setEnabled(false);
    Decompressallimages1 = action(Image1, QStringLiteral("Decompress all images"), &Twnd_forge::Decompressallimages1Click);
    Compressallimages1 = action(Image1, QStringLiteral("Compress all images"), &Twnd_forge::Compressallimages1Click);
    Image1->addSeparator();
    Properties1 = action(Image1, QStringLiteral("Properties"), &Twnd_forge::btn_propertiesClick, QKeySequence(Qt::CTRL | Qt::Key_P));
    Delete1 = action(Image1, QStringLiteral("Delete"), &Twnd_forge::btn_deleteClick, QKeySequence(Qt::Key_Delete));
    Duplicate1 = action(Image1, QStringLiteral("Duplicate"), &Twnd_forge::btn_duplicateClick,
                        QKeySequence(Qt::CTRL | Qt::Key_Insert));
    Image1->setEnabled(false);
    // A disabled action's shortcut does not fire, so Insert, Delete, Ctrl+P and Ctrl+Insert do
    // nothing until a pack is open.
    for (QAction* a : Image1->actions()) a->setEnabled(false);

    About2 = menuBar()->addAction(QStringLiteral("About"));
    connect(About2, &QAction::triggered, this, [this] { About2Click(); });

    // A popup holding the same two exports, kept apart from the menu bar and parented to the
    // window.
    exportmenu = new QMenu(this);
    connect(exportmenu->addAction(QStringLiteral("Export PNG")), &QAction::triggered, this, [this] { TGA1Click(); });
    connect(exportmenu->addAction(QStringLiteral("Export all textures to PNG images")), &QAction::triggered, this,
            [this] { Exportalltexturestotga1Click(); });
}

void Twnd_forge::enableediting()
{
    // Open is enabled already. Cbox_columns is never disabled, so neither needs to be here.
    for (QWidget* w : std::initializer_list<QWidget*>{btn_zoomin, btn_zoomout, ListBox1, btn_properties, btn_import1,
                                                      btn_export1, btn_flip, AlignSpeedButton1, AlignSpeedButton2,
                                                      btn_save, btn_up, btn_down, btn_view_image, btn_view_alpha,
                                                      Memo1})
        w->setEnabled(true);
    Image1->setEnabled(true);
    for (QAction* a : Image1->actions())
        if (a != Specialprocessing1) a->setEnabled(true);
    Savetxd1->setEnabled(true);
    Savetxdas1->setEnabled(true);
}

void Twnd_forge::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // showEvent runs on every show; shown_ limits FormShow to the first one.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void Twnd_forge::FormShow()
{
    SetListColumns();
    // A command-line file that does not exist is skipped without any message.
    if (!commandLineFile_.isEmpty() && QFileInfo::exists(commandLineFile_))
        LoadTexturePack(commandLineFile_.toStdString());
}

void Twnd_forge::closeEvent(QCloseEvent* event)
{
    // Busy is checked first, so during long work the close is refused without asking about unsaved
    // changes.
    if (busy_ || !MayDiscardChanges()) {
        event->ignore();
        return;
    }
    event->accept();
}

void Twnd_forge::dragEnterEvent(QDragEnterEvent* event)
{
    // Without accepting the enter event no drop follows, so drags during long work, and drags that
    // are not file URLs, are refused.
    if (!busy_ && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Twnd_forge::dropEvent(QDropEvent* event)
{
    std::vector<std::filesystem::path> names;
    // Only local files are kept. FormDropFiles is still called, possibly with an empty list, when
    // none are local.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) names.emplace_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    FormDropFiles(names);
}

bool Twnd_forge::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1->viewport() && event->type() == QEvent::Resize) {
        // A resized list viewport recomputes the columns.
        SetListColumns();
    } else if (watched == Memo1 && event->type() == QEvent::ShortcutOverride) {
        // Keys typed into the atlas text stay in the text: the Image menu's keys must not run there.
        const auto* key = static_cast<QKeyEvent*>(event);
        // key() ignores modifiers, so Ctrl+Insert (Duplicate) is caught too. Accepting
        // ShortcutOverride sends the key to the edit as a key press instead of to the menu
        // shortcut.
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Insert) {
            event->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

int Twnd_forge::Selected() const
{
    const QModelIndex current = ListBox1->currentIndex();
    // Gives -1 when there is no current row, or when the row is past the pack's image count.
    return current.isValid() && current.row() < Pack.ImageCount() ? current.row() : -1;
}

void Twnd_forge::Select(int index)
{
    // ClearAndSelect leaves just this row selected. If the row differs, currentChanged follows and
    // runs ListBox1Click.
    ListBox1->selectionModel()->setCurrentIndex(ListModel->index(index), QItemSelectionModel::ClearAndSelect);
    ListBox1->scrollTo(ListModel->index(index));  // an image moved or deleted at the list's edge stays in sight
}

bool Twnd_forge::AlphaView() const
{
    return btn_view_alpha->isChecked();
}

void CreateForgeWindows(const QStringList& arguments)
{
    // Only the first argument after the program name is used, as a file to open.
    wnd_forge = new Twnd_forge(arguments.size() > 1 ? arguments[1] : QString());
    // The about box and the properties dialog are children of the main window and are deleted with
    // it.
    wnd_about = new Twnd_about(wnd_forge);
    wnd_texproperties = new Twnd_texproperties(wnd_forge);
    wnd_progress = new Twnd_progress;  // its own window: disabling the main one must not grey it
    wnd_forge->show();
}

void DestroyForgeWindows()
{
    // The progress window has no parent, so it is deleted separately, before the main window.
    delete wnd_progress;
    delete wnd_forge;  // the about box and the properties are its children
    wnd_forge = nullptr;
    wnd_about = nullptr;
    wnd_texproperties = nullptr;
    wnd_progress = nullptr;
}

int RunForge(const QStringList& arguments)
{
    CreateForgeWindows(arguments);
    // The event loop's exit code is kept, the windows are deleted after the loop ends, and then
    // the code is returned.
    const int code = QApplication::exec();
    DestroyForgeWindows();
    return code;
}
