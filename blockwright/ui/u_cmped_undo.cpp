// Undo, redo and the cell clipboard: the Edit menu and its buttons.
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>

#include "u_cmped.h"

namespace {

// The focused text control (a single-line or multi-line edit, also the edit of a spin box or of an
// editable combo box), or null.
QWidget* FocusedTextControl()
{
    QWidget* w = QApplication::focusWidget();
    if (w == nullptr) return nullptr;
    if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QTextEdit*>(w) != nullptr ||
        qobject_cast<QPlainTextEdit*>(w) != nullptr)
        return w;
    if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr && combo->isEditable()) return combo->lineEdit();
    if (qobject_cast<QAbstractSpinBox*>(w) != nullptr) return w->findChild<QLineEdit*>();
    return nullptr;
}

// Runs the text control's own cut(), copy(), paste() or selectAll(); false when no text control has the focus.
bool ToTextControl(const char* slot)
{
    QWidget* w = FocusedTextControl();
    if (w == nullptr) return false;
    QMetaObject::invokeMethod(w, slot);
    return true;
}

}  // namespace

void Twnd_cmped::CreateEditMenu()
{
    Edit1 = new QMenu(QStringLiteral("Edit"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    menuBar()->insertMenu(Map1->menuAction(), Edit1);
    struct Entry {
        QAction* Twnd_cmped::*action;
        const char* name;
        const char* caption;
        QKeyCombination key;
        QToolButton* Twnd_cmped::*button;
        void (Twnd_cmped::*handler)();
    };
    const Entry entries[] = {
        {&Twnd_cmped::Undo1, "Undo1", "Undo", Qt::CTRL | Qt::Key_Z, &Twnd_cmped::btn_undo, &Twnd_cmped::btn_undoClick},
        {&Twnd_cmped::Redo1, "Redo1", "Redo", Qt::CTRL | Qt::Key_Y, &Twnd_cmped::btn_redo, &Twnd_cmped::btn_redoClick},
        {&Twnd_cmped::Cut1, "Cut1", "Cut", Qt::CTRL | Qt::Key_X, &Twnd_cmped::btn_cut, &Twnd_cmped::btn_cutClick},
        {&Twnd_cmped::Copy1, "Copy1", "Copy", Qt::CTRL | Qt::Key_C, &Twnd_cmped::btn_copy, &Twnd_cmped::btn_copyClick},
        {&Twnd_cmped::Paste1, "Paste1", "Paste", Qt::CTRL | Qt::Key_V, &Twnd_cmped::btn_paste, &Twnd_cmped::btn_pasteClick},
    };
    for (const Entry& e : entries) {
        QAction* a = Edit1->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(QLatin1String(e.name));
        a->setShortcut(QKeySequence(e.key));
        a->setIcon(QIcon(QStringLiteral(":/icons/") + (this->*e.button)->objectName()));
        connect(a, &QAction::triggered, this, e.handler);
        this->*e.action = a;
        // Menu item and button are one action: they always agree.
        (this->*e.button)->setDefaultAction(a);
    }
    // Not shown in the menu: Ctrl+A selects the whole text of the focused text control.
    Selectalltext1 = new QAction(QStringLiteral("select all text"), this);
    Selectalltext1->setObjectName(QStringLiteral("Selectalltext1"));
    Selectalltext1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    connect(Selectalltext1, &QAction::triggered, this, [] { ToTextControl("selectAll"); });
    addAction(Selectalltext1);
}

void Twnd_cmped::CellsChanged(bool minimap)
{
    MarkMapChanged();
    UpdateCommands();
    if (minimap) redrawMinimap();
    // The slice caches may have changed with the cells: the status bar looks for them again.
    RefreshStatusCacheProbe();
    updatestatusbar();
    AppIdle();
}

void Twnd_cmped::ResetUndoHistory()
{
    UndoHistory.Reset();
    if (Undo1 != nullptr) UpdateCommands();
}

std::optional<uint64_t> Twnd_cmped::BlockClipboardBytes() const
{
    return Clipboard.Bytes();
}

void Twnd_cmped::MakeUndo(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2)
{
    UndoHistory.MakeUndo(Map, x1, y1, z1, x2, y2, z2);
    UpdateCommands();
}

void Twnd_cmped::MakeRedo(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2)
{
    UndoHistory.MakeRedo(Map, x1, y1, z1, x2, y2, z2);
    UpdateCommands();
}

void Twnd_cmped::btn_undoClick()
{
    // A text box keeps its own undo (Ctrl+Z, Ctrl+Y) while it has the focus.
    if (ToTextControl("undo")) return;
    if (!Map.Loaded || !UndoHistory.Undo(Map)) return;
    CellsChanged(true);
    newselection();
}

void Twnd_cmped::btn_redoClick()
{
    if (ToTextControl("redo")) return;
    if (!Map.Loaded || !UndoHistory.Redo(Map)) return;
    CellsChanged(true);
    newselection();
}

void Twnd_cmped::btn_copyClick()
{
    if (ToTextControl("copy")) return;  // the text box's own copy; the cells are left alone
    if (!Clipboard.Copy(Editor.View, Map)) return;
    UpdateCommands();
    updatestatusbar();
}

void Twnd_cmped::btn_pasteClick()
{
    if (ToTextControl("paste")) return;
    if (!Clipboard.Paste(Editor.View, Map, UndoHistory)) return;
    CellsChanged(true);
    newselection();
}

void Twnd_cmped::btn_cutClick()
{
    if (ToTextControl("cut")) return;
    btn_copyClick();
    btn_airClick();
}
