// The view's mouse handlers, the wheel, the keys and the minimap click.
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolBar>
#include <QScrollArea>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

#include "Map_minimap.h"
#include "u_cmped.h"
#include "u_cmped_view.h"

namespace {

// What the gestures do through the window: its own entries.
class TWindowInputHost final : public TEditorInputHost {
public:
    explicit TWindowInputHost(Twnd_cmped& w) : w_(w) {}
    void RenderEditorFrame() override { w_.RenderEditorFrame(); }
    Vector ScreenToWorld(int32_t x, int32_t y) override { return w_.ScreenToWorld(x, y); }
    void focusstealingthing() override { w_.focusstealingthing(); }
    void newselection() override { w_.newselection(); }
    void updatestatusbar() override { w_.updatestatusbar(); }
    void settexturepicker(uint16_t tile, int32_t turns, bool mirror) override { w_.settexturepicker(tile, turns, mirror); }
    void ChooseDrawTool() override { w_.ChooseDrawTool(); }
    void ChooseRotateTool() override
    {
        w_.btn_rotate->setChecked(true);
        w_.btn_rotateClick();
    }
    void PlaceSideFacePanels() override { w_.PlaceSideFacePanels(); }
    void CellsChanged() override { w_.CellsChanged(false); }
    void WorldChanged() override { w_.MarkMapChanged(); }
    void ConnectTo1Click() override { w_.ConnectTo1Click(); }
    void selectedroadnodechange() override { w_.selectedroadnodechange(); }
    void selectedMapObjectChanged() override { w_.selectedMapObjectChanged(); }
    void Addobject1Click() override { w_.Addobject1Click(); }
    void PopupRoadMenu(int32_t x, int32_t y) override { w_.PopupRoadMenu(QPoint(x, y)); }
    void PopupObjectMenu(int32_t x, int32_t y) override { w_.PopupObjectMenu(QPoint(x, y)); }

private:
    Twnd_cmped& w_;
};

// Sees every key press and wheel turn of the program before the control they go to; consumes the keys
// that act on the view and the wheel turns that zoom.
class TInputFilter final : public QObject {
public:
    explicit TInputFilter(Twnd_cmped& w) : w_(w) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // A key goes first to the focused control (or the active window) and then, unhandled, up
            // its parents: act on its first delivery only.
            QWidget* first = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : QApplication::activeWindow();
            if (watched != first) return false;
            const auto& key = static_cast<const QKeyEvent&>(*event);
            bool acted = w_.MyInputHandler(key);
            if (first != nullptr && first->window() == &w_) acted = w_.FormKeyDown(key) || acted;
            return acted;
        }
        if (event->type() == QEvent::Wheel) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget == nullptr || widget->window() != &w_) return false;
            // Decided from the control under the pointer, not from the widget this delivery reached: a
            // turn that a control keeps but ignores (disabled, at the end of its range) climbs to its
            // parents, and must not zoom there.
            const auto& wheel = static_cast<const QWheelEvent&>(*event);
            QWidget* under = w_.ControlUnderCursor();
            if (under == nullptr) under = w_.childAt(w_.mapFromGlobal(wheel.globalPosition().toPoint()));
            return under != nullptr && w_.FormMouseWheel(under, wheel.angleDelta().y());
        }
        return false;
    }

private:
    Twnd_cmped& w_;
};

// The virtual key code of a key event; numpad + and - only from the keypad.
int32_t VirtualKey(const QKeyEvent& e)
{
    const int k = e.key();
    const bool keypad = e.modifiers().testFlag(Qt::KeypadModifier);
    switch (k) {
    case Qt::Key_Escape: return KeyEscape;
    case Qt::Key_PageUp: return KeyPageUp;
    case Qt::Key_PageDown: return KeyPageDown;
    case Qt::Key_Left: return KeyLeft;
    case Qt::Key_Up: return KeyUp;
    case Qt::Key_Right: return KeyRight;
    case Qt::Key_Down: return KeyDown;
    case Qt::Key_Delete: return KeyDelete;
    case Qt::Key_Plus: return keypad ? KeyNumpadPlus : 0;
    case Qt::Key_Minus: return keypad ? KeyNumpadMinus : 0;
    default: break;
    }
    if ((k >= Qt::Key_1 && k <= Qt::Key_4) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return k;  // the same codes
    return 0;
}

int32_t ButtonNumber(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return ButtonLeft;
    case Qt::RightButton: return ButtonRight;
    case Qt::MiddleButton: return ButtonMiddle;
    default: return -1;
    }
}

}  // namespace

void Twnd_cmped::InstallInputFilters()
{
    inputHost_ = std::make_unique<TWindowInputHost>(*this);
    gestures_ = std::make_unique<TEditorGestures>(Editor, Map, UndoHistory, *inputHost_);
    inputFilter_ = std::make_unique<TInputFilter>(*this);
    qApp->installEventFilter(inputFilter_.get());
}

// ---- the view's mouse

void Twnd_cmped::Panel1MouseDown(int32_t button, bool shift, int32_t x, int32_t y)
{
    gestures_->MouseDown(button, shift, x, y);
}

void Twnd_cmped::Panel1MouseMove(int32_t x, int32_t y, bool shift)
{
    gestures_->MouseMove(shift, x, y);
}

void Twnd_cmped::Panel1MouseUp(int32_t button, bool shift, int32_t x, int32_t y)
{
    gestures_->MouseUp(button, shift, x, y);
}

void TEditorGLView::mousePressEvent(QMouseEvent* event)
{
    const int32_t button = ButtonNumber(event->button());
    if (button < 0) return;
    const QPoint p = event->position().toPoint();
    window_.Panel1MouseDown(button, event->modifiers().testFlag(Qt::ShiftModifier), p.x(), p.y());
}

void TEditorGLView::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void TEditorGLView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    window_.Panel1MouseMove(p.x(), p.y(), event->modifiers().testFlag(Qt::ShiftModifier));
}

void TEditorGLView::mouseReleaseEvent(QMouseEvent* event)
{
    const int32_t button = ButtonNumber(event->button());
    if (button < 0) return;
    const QPoint p = event->position().toPoint();
    window_.Panel1MouseUp(button, event->modifiers().testFlag(Qt::ShiftModifier), p.x(), p.y());
}

// ---- wheel, keys, minimap

bool Twnd_cmped::KeepsWheelAndKeys(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant marked = w->property("keepsWheelAndKeys");
        if (marked.isValid()) {
            if (marked.toBool()) return true;
            continue;
        }
        if (qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QAbstractItemView*>(w) != nullptr ||
            qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QTextEdit*>(w) != nullptr ||
            qobject_cast<const QPlainTextEdit*>(w) != nullptr)
            return true;
        if (w->isWindow()) break;
    }
    return false;
}

bool Twnd_cmped::FormMouseWheel(QWidget* over, int32_t wheelDelta)
{
    if (KeepsWheelAndKeys(over)) return false;
    // The block panel scrolls: it is taller than a small window.
    if (EditBarScroll != nullptr && (over == EditBarScroll || EditBarScroll->isAncestorOf(over))) return false;
    // No edit box may keep receiving the wheel or the keys; a turn over the view gives it the keys.
    QWidget* taker = CoolBar1;
    if (Panel1 != nullptr && (over == Panel1 || Panel1->isAncestorOf(over))) taker = Panel1;
    if (taker != nullptr && !taker->hasFocus()) taker->setFocus();
    Editor.View.CameraDistance = WheelCameraDistance(Editor.View.CameraDistance, wheelDelta);
    AppIdle();
    return true;
}

bool Twnd_cmped::FocusedControlKeepsKey(const QKeyEvent& key)
{
    const QWidget* w = QApplication::focusWidget();
    TFocusedControl control = TFocusedControl::None;
    // A control that throws away every key (property "usesNoKeys") leaves each one to the view, the
    // first as every later one.
    if (w != nullptr && w->property("usesNoKeys").toBool())
        control = TFocusedControl::None;
    else if (IsTextControlFocused())
        control = TFocusedControl::Text;
    else if (qobject_cast<const QComboBox*>(w) != nullptr || qobject_cast<const QAbstractItemView*>(w) != nullptr)
        control = TFocusedControl::Choice;
    else if (qobject_cast<const QRadioButton*>(w) != nullptr || qobject_cast<const QCheckBox*>(w) != nullptr)
        control = TFocusedControl::Button;
    else if (qobject_cast<const QAbstractSlider*>(w) != nullptr)
        control = TFocusedControl::Slider;
    const Qt::KeyboardModifiers m = key.modifiers();
    return ::FocusedControlKeepsKey(control, VirtualKey(key), m.testFlag(Qt::ControlModifier),
                                    m.testFlag(Qt::AltModifier));
}

bool Twnd_cmped::MyInputHandler(const QKeyEvent& key)
{
    // A focused control that uses the key keeps it wherever the pointer is: the arrows move a text box's
    // caret, a list's current item, a drop-down's choice.
    if (!isActiveWindow() || FocusedControlKeepsKey(key) || KeepsWheelAndKeys(ControlUnderCursor())) return false;
    const int32_t vk = VirtualKey(key);
    const Qt::KeyboardModifiers m = key.modifiers();
    if (vk == 0 || !movebykey(Editor, Map, vk, m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier))) {
        AppIdle();
        return false;
    }
    RenderEditorFrame();
    newselection();
    updatestatusbar();
    AppIdle();
    return true;
}

bool Twnd_cmped::FormKeyDown(const QKeyEvent& key)
{
    if (KeepsWheelAndKeys(ControlUnderCursor()) || FocusedControlKeepsKey(key)) return false;
    const Qt::KeyboardModifiers m = key.modifiers();
    const TKeyCommand command =
        KeyCommand(VirtualKey(key), m.testFlag(Qt::ControlModifier), m.testFlag(Qt::AltModifier), EditModeOf(Editor));
    const auto tool = [this](QToolButton* button) {
        if (button->isEnabled()) ChooseTool(button);
    };
    switch (command) {
    case TKeyCommand::None: return false;
    case TKeyCommand::ClearSelection:
        ClearSelections(Editor);
        newselection();
        ShowSelections();
        break;
    // The keys run the menu items and buttons: a disabled one does nothing.
    case TKeyCommand::DeleteObject: Deleteobject1->trigger(); break;
    case TKeyCommand::DeleteNode: Deletepoint1->trigger(); break;
    case TKeyCommand::ClearCells: btn_airClick(); break;
    case TKeyCommand::ViewTextured: SetViewButton(0); break;
    case TKeyCommand::ViewMaterial: SetViewButton(1); break;
    case TKeyCommand::ViewTileMaterials: SetViewButton(2); break;
    case TKeyCommand::ToggleOverlays: ToggleRenderOverlays(); break;
    case TKeyCommand::AlignNode: Alignnode1->trigger(); break;
    case TKeyCommand::ConnectTo: ConnectTo1->trigger(); break;
    case TKeyCommand::DrawTool: tool(btn_draw); break;
    case TKeyCommand::MoveTool: tool(btn_moveobject); break;
    case TKeyCommand::RotateTool: tool(btn_rotate); break;
    case TKeyCommand::SelectTool: tool(btn_select); break;
    case TKeyCommand::CreateNode: CreatePoint1->trigger(); break;
    }
    AppIdle();
    return true;
}

void Twnd_cmped::radarMouseDown(int32_t, bool, int32_t x, int32_t y)
{
    RadarClick(Editor.View, x, y, std::clamp(RadarFactor, MinimapMinFactor, MinimapMaxFactor));
    AppIdle();
}
