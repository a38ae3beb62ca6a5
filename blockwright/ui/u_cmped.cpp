#include "u_cmped.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>

#include "Game_DeltaStorage.h"
#include "sys_dialogs.h"
#include "u_cmped_frameloop.h"
#include "u_cmped_view.h"

Twnd_cmped* wnd_cmped = nullptr;

namespace {

// The application's style without widget animations.
class TStillStyle final : public QProxyStyle {
public:
    explicit TStillStyle(QObject* owner) { setParent(owner); }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Widget_Animation_Duration) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

std::u16string ProgramFolder()
{
    return QCoreApplication::applicationDirPath().toStdU16String();
}

// ---- what the drawing reads

uint32_t TEditorRenderContext::TickCountMs() const
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

std::optional<TObjectTypeRef> TEditorRenderContext::FindObjectType(const TNameField& typeName) const
{
    const int32_t index = FindObjectTypeIndex(types_, typeName);
    if (index < 0) return std::nullopt;
    const TObjectType& type = types_[size_t(index)];
    return TObjectTypeRef{type.DeltaIndex, type.SpriteTexture};
}

const TDeltaStorage& TEditorRenderContext::Deltas() const
{
    return DeltaStorage();
}

// ---- the window

Twnd_cmped::Twnd_cmped(QWidget* parent) : QMainWindow(parent)
{
    FormCreate();
}

Twnd_cmped::~Twnd_cmped()
{
    // The controls outlive this part of the window: a line edit losing its focus as it goes would run
    // an edit handler on a window already half destroyed.
    for (QObject* control : findChildren<QObject*>()) QObject::disconnect(control, nullptr, this, nullptr);
    FreeGLResources();
    if (wnd_cmped == this) wnd_cmped = nullptr;
}

void Twnd_cmped::FormCreate()
{
    setWindowTitle(QStringLiteral("PXB Blockwright"));
    Editor.LastValidMouseWorld = Vector{0, 0, 0};
    Map.MapTextures = std::make_unique<TMapGLTexturePack>([this] {
        if (Panel1) Panel1->makeCurrent();
    });
    scene_ = std::make_unique<TEditorScene>(Map, Editor, renderContext_, EditorTextures, *this);

    Map1 = menuBar()->addMenu(QStringLiteral("Map"));
    Map1->setEnabled(false);
    Liveanimations1 = Map1->addAction(QStringLiteral("Live animations"));
    Liveanimations1->setCheckable(true);
    Liveanimations1->setChecked(true);

    auto* central = new QWidget(this);
    ViewRow = new QHBoxLayout(central);
    ViewRow->setContentsMargins(0, 0, 0, 0);
    ViewRow->setSpacing(0);
    panel_left_editor = new QWidget(central);
    panel_left_editor->setObjectName(QStringLiteral("panel_left_editor"));
    panel_left_layout = new QVBoxLayout(panel_left_editor);
    panel_left_layout->setContentsMargins(0, 0, 0, 0);
    ViewRow->addWidget(panel_left_editor);
    Panel1 = new TEditorGLView(*this, central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ViewRow->addWidget(Panel1, 1);
    // The block panel is taller than a small screen: it scrolls rather than push the window off it.
    EditBarScroll = new QScrollArea(central);
    EditBarScroll->setObjectName(QStringLiteral("EditBarScroll"));
    EditBarScroll->setWidgetResizable(true);
    EditBarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditBarScroll->setFrameShape(QFrame::NoFrame);
    EditBar = new QWidget(EditBarScroll);
    EditBar->setObjectName(QStringLiteral("EditBar"));
    EditBarLayout = new QVBoxLayout(EditBar);
    EditBarLayout->setContentsMargins(0, 0, 0, 0);
    EditBarScroll->setWidget(EditBar);
    ViewRow->addWidget(EditBarScroll);
    setCentralWidget(central);
    CreateStatusBar();
    CreateEditing();
    CreateTilePanels();
    CreateWorldEditing();
    CreateTextMapCommands(File1);
    // No item is selected yet: the panels start empty and closed, the commands as the empty map allows.
    ShowSelections();
    PlaceBarsAtOnce();
    // The side panel's full width, with room for its scroll bar.
    EditBarScroll->setMinimumWidth(EditBar->sizeHint().width() + EditBarScroll->verticalScrollBar()->sizeHint().width());

    // The OpenGL part of the creation runs when the view gets its context (InitView).
    FrameLoop = new TEditorFrameLoop(*this);
    Editor.View.CameraX = 64;
    Editor.View.CameraY = -64;
    Editor.View.CameraZ = 5;
    RegisterCursors();

    resize(1024, 768);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void Twnd_cmped::PlaceBarsAtOnce()
{
    // The main window's layout moves its bars and central widget through zero-length animations at
    // every relayout (a side panel's label grows, a bar shows); their timer events would wake the frame
    // loop for nothing. A widget's style does not pass to its children.
    auto* still = new TStillStyle(this);
    centralWidget()->setStyle(still);
    for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) bar->setStyle(still);
}

void Twnd_cmped::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void Twnd_cmped::FormShow()
{
    SingleBlockDirectionSelector(btn_slope);
    ApplyModeSwitches();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) return;
    const std::u16string name = args[1].toStdU16String();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(name), ec)) return;
    loadmap(name);
}

void Twnd_cmped::OpenPendingMap()
{
    if (pendingMap_.empty()) return;
    const std::u16string name = std::move(pendingMap_);
    pendingMap_.clear();
    loadmap(name);
}

bool Twnd_cmped::FormCloseQuery()
{
    if (!MapModified) return true;
    const DialogButton answer =
        CurrentDialogs().Message(DialogKind::Question, u"", u"File has changed, save?",
                                 {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, DialogButton::Cancel);
    if (answer == DialogButton::Cancel) return false;
    if (answer == DialogButton::Yes) return SaveOpenMap();
    return true;
}

void Twnd_cmped::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FreeGLResources();
    QCoreApplication::quit();
}

void Twnd_cmped::FreeGLResources()
{
    if (glFreed_ || !viewReady_ || Panel1 == nullptr) return;
    FreeSpriteTextures();
    glFreed_ = true;
    Panel1->makeCurrent();
    FreeGL2D(EditorTextures);
    if (Map.MapTextures) Map.MapTextures->Free();
    Panel1->doneCurrent();
}

bool Twnd_cmped::LiveAnimations() const
{
    return Liveanimations1 != nullptr && Liveanimations1->isChecked();
}

bool Twnd_cmped::ZoneModeDown() const
{
    return btn_areasmode != nullptr && btn_areasmode->isChecked();
}

// ---- small routines

bool Twnd_cmped::IsTextControlFocused()
{
    const QWidget* w = QApplication::focusWidget();
    // Spin boxes and editable combo boxes take digits and letters too.
    const auto* combo = qobject_cast<const QComboBox*>(w);
    return qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QTextEdit*>(w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(w) != nullptr || qobject_cast<const QAbstractSpinBox*>(w) != nullptr ||
           (combo && combo->isEditable());
}

QWidget* Twnd_cmped::ControlUnderCursor() const
{
    const QPoint p = mapFromGlobal(QCursor::pos());
    if (!rect().contains(p)) return nullptr;
    return childAt(p);
}

void Twnd_cmped::focusstealingthing()
{
    if (isActiveWindow() && Panel1 != nullptr) Panel1->setFocus();
}

void Twnd_cmped::KeepPlaceWhenHidden(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

void Twnd_cmped::MarkMapChanged()
{
    Map.NotifyMapChanged();
    MapModified = true;
}
