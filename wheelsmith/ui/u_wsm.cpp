/*
 * Builds and runs Wheelsmith's main window. FormCreate lays out the file bar, the preview bar and
 * a splitter with the OpenGL showroom beside the tab pages, then starts a 50 ms timer that
 * repaints the showroom. The preview's GL work is gated by viewReady_ and glFreed_: InitView opens
 * that window once the view has a context, and FreeGLResources closes it once. Each draw or upload
 * here returns early outside it. Long work runs through WithWorkPanel, which swaps in
 * TPausingDialogs for its duration. A changed sheet reaches every view through SheetChanged.
 */
#include "u_wsm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <type_traits>

#include "GL_Lib.h"
#include "GL_Qt.h"
#include "sys_dialogs.h"
#include "sys_format.h"
#include "u_wsm_doorgen.h"
#include "u_wsm_showroom.h"
#include "u_wsm_widgets.h"

// The destructor clears this only while it still points at the window being destroyed.
Twnd_wheelsmith* wnd_wheelsmith = nullptr;

namespace {

// The dialogs while long work runs: a question waits for the user with the working panel hidden and the
// normal cursor; the work's look comes back when it is answered.
class TPausingDialogs final : public Dialogs {
public:
    // inner is held by reference and must outlive this object; busy(false) hides the working look
    // and busy(true) brings it back.
    TPausingDialogs(Dialogs& inner, std::function<void(bool)> busy) : inner_(inner), busy_(std::move(busy)) {}

    DialogButton Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                         const std::vector<DialogButton>& buttons, DialogButton defaultButton) override
    {
        // Each of the four overrides forwards its arguments unchanged to inner_, only wrapped in
        // Paused.
        return Paused([&] { return inner_.Message(kind, caption, text, buttons, defaultButton); });
    }
    std::optional<std::u16string> OpenFileName(const std::u16string& caption, const std::u16string& dir,
                                               const std::u16string& filter) override
    {
        return Paused([&] { return inner_.OpenFileName(caption, dir, filter); });
    }
    std::optional<std::u16string> SaveFileName(const std::u16string& caption, const std::u16string& dir,
                                               const std::u16string& filter) override
    {
        return Paused([&] { return inner_.SaveFileName(caption, dir, filter); });
    }
    std::optional<uint32_t> PickColor(uint32_t initial) override
    {
        return Paused([&] { return inner_.PickColor(initial); });
    }

private:
    // The result type follows the callable, so each override keeps its own return type. The
    // working look returns through a destructor, so it comes back even when ask throws.
    template <class F>
    std::invoke_result_t<F> Paused(F ask)
    {
        // Holds busy_ by reference; this is valid because a Resume lives only inside one Paused
        // call.
        struct Resume {
            const std::function<void(bool)>& busy;
            ~Resume() { busy(true); }
        };
        busy_(false);
        const Resume resume{busy_};
        return ask();
    }

    Dialogs& inner_;
    std::function<void(bool)> busy_;
};

// The bars carry no label of their own: the tooltip and the accessible name say which door each moves.
QSlider* DoorBar(const char* name, const QString& door, const QString& states, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setAccessibleName(door);
    s->setToolTip(QStringLiteral("%1: closed at 0, %2 at 1 to 4").arg(door, states));
    // Five positions, matching the tooltip: 0 is closed and 1 to 4 are the opening states.
    s->setRange(0, 4);
    // A page click moves exactly one door state.
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setFixedWidth(90);
    return s;
}

}  // namespace

Twnd_wheelsmith::Twnd_wheelsmith(QWidget* parent) : QMainWindow(parent)
{
    FormCreate();
}

// FreeGLResources is guarded by glFreed_, so running it again after FormCloseQuery does nothing.
Twnd_wheelsmith::~Twnd_wheelsmith()
{
    FreeGLResources();
    if (wnd_wheelsmith == this) wnd_wheelsmith = nullptr;
}

// UpdateCommandStates runs last because it touches buttons on the geometry and door pages, which
// exist only after the tabs are built.
void Twnd_wheelsmith::FormCreate()
{
    setWindowTitle(QStringLiteral("PXB Wheelsmith"));
    setAcceptDrops(true);
    // Only the first argument after the program name is kept; FormShow opens it on the first show.
    if (const QStringList args = QCoreApplication::arguments(); args.size() >= 2) StartFile = args[1].toStdU16String();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(CreateFileBar());
    column->addWidget(CreatePreviewBar());

    Splitter = new QSplitter(Qt::Horizontal, central);
    ShowroomPanel = new TShowroomPanel(*this, Splitter);
    PageControl = new QTabWidget(Splitter);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(CreateSheetPage(), QStringLiteral("Vehicle sprites"));
    PageControl->addTab(CreateGeometryPage(), QStringLiteral("Geometry + dummies"));
    PageControl->addTab(CreateDoorPage(), QStringLiteral("Door Creator"));
    // Index 1 opens the window on "Geometry + dummies".
    PageControl->setCurrentIndex(1);
    Splitter->addWidget(ShowroomPanel);
    Splitter->addWidget(PageControl);
    // Extra width goes to the pages, while the showroom keeps its 353 pixels.
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({353, 886});
    column->addWidget(Splitter, 1);
    setCentralWidget(central);

    // A child of the window outside any layout, so it floats above the pages; WithWorkPanel
    // centres it before showing it.
    pnl_workdetail = new QLabel(QStringLiteral("WORKING"), this);
    pnl_workdetail->setObjectName(QStringLiteral("pnl_workdetail"));
    pnl_workdetail->setAlignment(Qt::AlignCenter);
    pnl_workdetail->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnl_workdetail->setAutoFillBackground(true);
    pnl_workdetail->setFixedSize(360, 60);
    pnl_workdetail->hide();

    // Frames only while the loop runs; the view draws nothing before it has its context.
    ThreadedTimer1 = new QTimer(this);
    // 50 ms gives about 20 repaints a second.
    ThreadedTimer1->setInterval(50);
    // qOverload<> selects the argument-free update() overload.
    connect(ThreadedTimer1, &QTimer::timeout, ShowroomPanel, qOverload<>(&QWidget::update));
    ThreadedTimer1->start();

    RebuildDummyList(true);
    UpdateCommandStates();

    resize(1239, 636);
    // This moves by the difference of the centres. For 1239x636, rect().center() is (619,317), so
    // an available area centred at (960,540) puts the top-left corner at (341,223).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

QWidget* Twnd_wheelsmith::CreateFileBar()
{
    auto* bar = new QWidget(this);
    bar->setFixedHeight(39);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    btn_import1 = NamedButton(QStringLiteral("Load Sprite"), "btn_import1", bar);
    savedelta = NamedButton(QStringLiteral("Save Sprite"), "savedelta", bar);
    loadcartga = NamedButton(QStringLiteral("Import image"), "loadcartga", bar);
    AlignSpeedButton1 = NamedButton(QStringLiteral("Export image"), "AlignSpeedButton1", bar);
    BitBtn3 = NamedButton(QStringLiteral("About"), "BitBtn3", bar);
    // Window actions rather than button shortcuts, which would click only after their animation.
    const auto shortcut = [this](QKeySequence keys, std::function<void()> run) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        // The window is the context, so the connection ends with the window.
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
    };
    // These keys run the same handlers as the "Load Sprite" and "Save Sprite" buttons.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { btn_import1Click(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { savedeltaClick(); });
    for (QPushButton* b : {btn_import1, savedelta, loadcartga, AlignSpeedButton1}) row->addWidget(b);
    row->addStretch(1);
    // Added after the stretch, so "About" sits at the right end of the bar.
    row->addWidget(BitBtn3);
    connect(btn_import1, &QPushButton::clicked, this, [this] { btn_import1Click(); });
    connect(savedelta, &QPushButton::clicked, this, [this] { savedeltaClick(); });
    connect(loadcartga, &QPushButton::clicked, this, [this] { loadcartgaClick(); });
    connect(AlignSpeedButton1, &QPushButton::clicked, this, [this] { AlignSpeedButton1Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    return bar;
}

QWidget* Twnd_wheelsmith::CreatePreviewBar()
{
    auto* bar = new QWidget(this);
    bar->setFixedHeight(27);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 0, 4, 0);
    btn_redrawclean = NamedButton(QStringLiteral("redraw clean Sprite"), "btn_redrawclean", bar);
    CheckBox1 = new QCheckBox(QStringLiteral("rotate view"), bar);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    cb_dummies = new QCheckBox(QStringLiteral("Dummies"), bar);
    cb_dummies->setObjectName(QStringLiteral("cb_dummies"));
    cb_dummies->setChecked(true);
    row->addWidget(btn_redrawclean);
    row->addWidget(CheckBox1);
    row->addWidget(cb_dummies);
    row->addWidget(new QLabel(QStringLiteral("Door states:"), bar));
    frontright = DoorBar("frontright", QStringLiteral("Front right door"),
                         QStringLiteral("Mirror Front Door 1/4 to 4/4"), bar);
    frontleft = DoorBar("frontleft", QStringLiteral("Front left door"),
                        QStringLiteral("Front Door 1/4 to 4/4"), bar);
    rearright = DoorBar("rearright", QStringLiteral("Rear right door"),
                        QStringLiteral("Mirror Rear door 1/4 to 4/4"), bar);
    rearleft = DoorBar("rearleft", QStringLiteral("Rear left door"),
                       QStringLiteral("Rear door 1/4 to 4/4"), bar);
    for (QSlider* s : {frontright, frontleft, rearright, rearleft}) {
        row->addWidget(s);
        // Any bar move redraws the overlays with the new DoorBars; this does nothing until the
        // view is ready.
        connect(s, &QSlider::valueChanged, this, [this] { btn_redrawcleanClick(); });
    }
    row->addStretch(1);
    connect(btn_redrawclean, &QPushButton::clicked, this, [this] { btn_redrawcleanClick(); });
    // These toggles only need a repaint, because SceneInput reads both checkboxes on every frame.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { if (ShowroomPanel) ShowroomPanel->update(); });
    connect(cb_dummies, &QCheckBox::toggled, this, [this] { if (ShowroomPanel) ShowroomPanel->update(); });
    return bar;
}

QWidget* Twnd_wheelsmith::CreateSheetPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    BitBtn6 = NamedButton(QStringLiteral("Zoom in"), "BitBtn6", page);
    BitBtn7 = NamedButton(QStringLiteral("Zoom out"), "BitBtn7", page);
    row->addWidget(BitBtn6);
    row->addWidget(BitBtn7);
    row->addStretch(1);
    column->addLayout(row);
    ScrollBox1 = new QScrollArea(page);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // This has no parent here; setWidget makes the scroll area its owner.
    main_delta_render = new TSheetView(*this);
    ScrollBox1->setWidget(main_delta_render);
    // The filter on the viewport turns wheel turns over the sheet into zoom steps instead of
    // scrolling; see eventFilter.
    ScrollBox1->viewport()->installEventFilter(this);
    column->addWidget(ScrollBox1, 1);
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    return page;
}

void Twnd_wheelsmith::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, for example a restore after minimising.
    // shown_ limits FormShow to the first programmatic show.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void Twnd_wheelsmith::FormShow()
{
    // This makes the door-mask list the active one before any file is opened.
    RadioButton3Click();
    const std::filesystem::path file = StartFile;
    switch (StartFileKind(file)) {
    case TWheelsmithFile::Sheet:
        OpenSheet(file);
        break;
    case TWheelsmithFile::Sprite:
        OpenSprite(file);
        break;
    // Any other kind leaves the window empty.
    case TWheelsmithFile::Other:
        break;
    }
}

bool Twnd_wheelsmith::FormCloseQuery()
{
    // The user is asked first, so a cancelled close leaves the timer and GL resources untouched.
    if (!ConfirmDiscard()) return false;
    // Stopping the timer ends the repaint requests before the textures go.
    ThreadedTimer1->stop();
    FreeGLResources();
    return true;
}

void Twnd_wheelsmith::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

void Twnd_wheelsmith::BitBtn3Click()
{
    CurrentDialogs().Message(DialogKind::Information, u"About",
                             u"PXB Wheelsmith\nVehicle sprite tool of the Plexbury content tools", {DialogButton::Ok},
                             DialogButton::Ok);
}

// ---- the preview

bool Twnd_wheelsmith::InitView()
{
    // Function pointers are loaded through Qt's resolver before any capability check can use them.
    LoadOpenGL(QtGLResolve);
    GLExtInit();
    // Without a usable context the user is told once; everything but the preview still works.
    if (!CheckGLCapabilities(true)) return false;
    viewReady_ = true;
    // Reset so that FreeGLResources can release again after a new context.
    glFreed_ = false;
    PreviewGL.InitGLState();
    // The tile make_background draws, looked for beside the executable.
    PreviewGL.LoadBackground(std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String()) / "resources" /
                             "bg.png");
    // A sheet opened before the view had its context.
    if (Model.HasSheet()) PreviewGL.RebuildDisplayTextures(Preview, Model, DoorBars());
    return true;
}

void Twnd_wheelsmith::FreeGLResources()
{
    // Nothing to free if the view never got a context, was already freed, or has no panel.
    if (glFreed_ || !viewReady_ || ShowroomPanel == nullptr) return;
    glFreed_ = true;
    // The view's context must be current so that Free deletes the objects in the context that made
    // them.
    ShowroomPanel->makeCurrent();
    PreviewGL.Free();
    ShowroomPanel->doneCurrent();
}

TDoorBars Twnd_wheelsmith::DoorBars() const
{
    // The order is left front, left rear, right front, right rear, which is not the order the bars
    // appear in.
    return {frontleft->value(), rearleft->value(), frontright->value(), rearright->value()};
}

TPreviewSceneInput Twnd_wheelsmith::SceneInput() const
{
    TPreviewSceneInput in;
    in.Width = ShowroomPanel->width();
    in.Height = ShowroomPanel->height();
    // Device sizes are passed apart from logical ones because the two differ on scaled displays.
    in.DeviceWidth = ShowroomPanel->DeviceWidth();
    in.DeviceHeight = ShowroomPanel->DeviceHeight();
    // The scale is parsed from the edit's text on every frame, so typing shows at once.
    in.Scale = SpriteScaleOf(inp_scale->text().toStdU16String());
    in.Rotate = CheckBox1->isChecked();
    in.ShowDummies = cb_dummies->isChecked();
    in.Selected = SelectedDummy();
    return in;
}

void Twnd_wheelsmith::RenderFrame()
{
    if (!viewReady_ || glFreed_) return;
    // The preview state advances one step before each draw.
    Preview.Step();
    PreviewGL.DrawScene(Preview, Model, SceneInput());
}

void Twnd_wheelsmith::rebuildgldisplaytexture()
{
    // Before the view has its context the upload waits for its first paint (InitView).
    if (!viewReady_ || glFreed_) return;
    ShowroomPanel->makeCurrent();
    // A full rebuild, unlike btn_redrawcleanClick, which redraws only the overlays.
    PreviewGL.RebuildDisplayTextures(Preview, Model, DoorBars());
    ShowroomPanel->update();
}

void Twnd_wheelsmith::btn_redrawcleanClick()
{
    if (!viewReady_ || glFreed_) return;
    ShowroomPanel->makeCurrent();
    // Only the overlays follow the door bars; the textures built by rebuildgldisplaytexture stay.
    PreviewGL.RedrawOverlays(Model, DoorBars());
    ShowroomPanel->update();
}

void Twnd_wheelsmith::PreviewWheel(int delta)
{
    Preview.Wheel(delta);
    ShowroomPanel->update();
}

void Twnd_wheelsmith::wheelEvent(QWheelEvent* event)
{
    // A wheel event no control took zooms the preview.
    PreviewWheel(event->angleDelta().y());
    event->accept();
}

bool Twnd_wheelsmith::eventFilter(QObject* watched, QEvent* event)
{
    if (ScrollBox1 != nullptr && watched == ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        // ScrollBox1MouseWheel: forward zooms in.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta > 0) BitBtn6Click();
        if (delta < 0) BitBtn7Click();
        // Returning true consumes the wheel, so the scroll area never scrolls with it. A delta of
        // 0 is consumed too, with no zoom.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- "Vehicle sprites"

void Twnd_wheelsmith::setviewzoom(int level)
{
    ViewZoom = ClampViewZoom(level);
    main_delta_render->Refresh();
}

void Twnd_wheelsmith::BitBtn6Click()
{
    // "Zoom in" lowers the level, and ClampViewZoom bounds it.
    setviewzoom(ViewZoom - 1);
}

void Twnd_wheelsmith::BitBtn7Click()
{
    setviewzoom(ViewZoom + 1);
}

void Twnd_wheelsmith::inp_scaleChange()
{
    const float scale = SpriteScaleOf(inp_scale->text().toStdU16String());
    // Without a sheet the dummy picture is given a 1x1 size.
    const TIntSize size = Model.HasSheet() ? DummyPictureSize({Model.CellWidth, Model.CellHeight}, scale) : TIntSize{1, 1};
    Panel4->SetPicture(CellImage(Model.DeltaImages[0]), size.Width, size.Height);
    rebuildgldisplaytexture();
}

void Twnd_wheelsmith::inp_scaleEditingFinished()
{
    // Only text that is no usable scale is replaced; valid text stays as typed.
    if (!SpriteScaleTextNeedsReset(inp_scale->text().toStdU16String())) return;
    inp_scale->setText(QStringLiteral("1"));  // runs inp_scaleChange
    // Selected, so the next keystroke replaces the "1".
    inp_scale->selectAll();
}

// ---- shared steps

void Twnd_wheelsmith::WithWorkPanel(const std::function<void(const TWorkProgress&)>& work)
{
    const auto busy = [this](bool on) {
        if (on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // Centred in window coordinates: with width 1239 and height 636 the 360x60 panel goes
            // to (439,288).
            pnl_workdetail->move((width() - pnl_workdetail->width()) / 2, (height() - pnl_workdetail->height()) / 2);
            pnl_workdetail->show();
            pnl_workdetail->raise();
        } else {
            pnl_workdetail->hide();
            QApplication::restoreOverrideCursor();
        }
    };
    // Questions asked during the work go through this wrapper, so they pause the working look.
    TPausingDialogs dialogs(CurrentDialogs(), busy);
    struct Guard {
        std::function<void(bool)> busy;
        Dialogs* previous;
        // Runs on normal return and when work throws. It restores the previous dialogs before
        // hiding, so the caller's error message goes through the unpaused set.
        ~Guard()
        {
            SetDialogs(previous);
            busy(false);
        }
    } guard{busy, SetDialogs(&dialogs)};
    busy(true);
    const TWorkProgress progress = [this](const std::u16string& text) {
        pnl_workdetail->setText(QString::fromStdU16String(text));
        // repaint, not update, so each new text shows at once while the work holds the event loop.
        pnl_workdetail->repaint();
    };
    work(progress);
}

bool Twnd_wheelsmith::Refuse(const std::exception& e)
{
    CurrentDialogs().Message(DialogKind::Error, u"", UTF8ToUTF16(e.what()), {DialogButton::Ok}, DialogButton::Ok);
    // Always false, so a caller can end with return Refuse(e).
    return false;
}

void Twnd_wheelsmith::SheetChanged()
{
    // A new sheet starts at level 1, scrolled to its left edge.
    ViewZoom = 1;
    main_delta_render->Refresh();
    ScrollBox1->horizontalScrollBar()->setValue(0);
    PaintBox1->SetPicture(CellImage(Model.DeltaImages[0]));
    // Bad scale text is reset before inp_scaleChange sizes the dummy picture from it.
    inp_scaleEditingFinished();
    inp_scaleChange();
    UpdateCommandStates();
}

void Twnd_wheelsmith::UpdateCommandStates()
{
    const bool sheet = Model.HasSheet();
    // These four commands need a sheet and are disabled without one.
    for (QPushButton* b : {AlignSpeedButton1, SpeedButton1, btn_dimensions, btn_generatedoors}) b->setEnabled(sheet);
}

void Twnd_wheelsmith::MarkModified()
{
    Model.Modified = true;
}

std::vector<std::u16string> Twnd_wheelsmith::ListItems(const QListWidget* list) const
{
    std::vector<std::u16string> items;
    // Items come back in row order.
    for (int r = 0; r < list->count(); ++r) items.push_back(list->item(r)->text().toStdU16String());
    return items;
}
