// The toolbar CoolBar1: the tools of the view and the commands over the selection.
#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "sys_dialogs.h"
#include "sysedit.h"
#include "u_cmped.h"
#include "u_cmped_view.h"

namespace {

// The busy cursor while a command over the selection runs.
class TBusyCursor {
public:
    // The cursor is restored in the destructor, so it is restored even when the command throws;
    // copying is forbidden so each override is restored exactly once.
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

// Outside any namespace, as the resource initialiser's declaration must be.
static void InitIconResources()
{
    // AddToolButton checks the ":/icons/" paths, so this must run before any button is created;
    // CreateEditing calls it first.
    Q_INIT_RESOURCE(blockwright_icons);  // the resources live in a static library
}

// The icons are registered before any button looks for them, and the input filters are installed
// last, once the bar and the panels exist.
void Twnd_cmped::CreateEditing()
{
    InitIconResources();
    CreateCoolBar();
    CreateEditMenu();
    CreateBlockPanel();
    CreateTerrainPanel();
    InstallInputFilters();
}

// A tool button of the toolbar, or of a row on it, with its hint, icon and Tag.
static QToolButton* AddToolButton(QWidget* row, const char* name, const QString& hint, const QString& text,
                                  int32_t tag = 0, bool checkable = false)
{
    auto* b = new QToolButton(row);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    const QString icon = QStringLiteral(":/icons/") + QLatin1String(name);
    // The icon is found by the button's object name; without a resource of that name the button
    // shows its text instead.
    if (QFile::exists(icon)) b->setIcon(QIcon(icon));
    else b->setText(text);
    // btn_selectClick reads the Tag property to know which tool a button stands for.
    b->setProperty("Tag", tag);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    // A row that is not a toolbar must already have a layout, as the tool row does.
    if (auto* bar = qobject_cast<QToolBar*>(row)) bar->addWidget(b);
    else row->layout()->addWidget(b);
    return b;
}

void Twnd_cmped::CreateCoolBar()
{
    CoolBar1 = new QToolBar(QStringLiteral("CoolBar1"), this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setFocusPolicy(Qt::StrongFocus);  // takes the focus from edit boxes on a wheel turn
    CoolBar1->setMovable(false);
    addToolBar(Qt::TopToolBarArea, CoolBar1);
    // Only the tool buttons join this exclusive group, so exactly one tool stays down while the
    // command buttons stay plain.
    CoolBar1Group = new QButtonGroup(this);
    CoolBar1Group->setExclusive(true);

    // These five buttons get no hint and no connection in this function.
    btn_undo = AddToolButton(CoolBar1, "btn_undo", QString(), QStringLiteral("Undo"));
    btn_redo = AddToolButton(CoolBar1, "btn_redo", QString(), QStringLiteral("Redo"));
    btn_cut = AddToolButton(CoolBar1, "btn_cut", QString(), QStringLiteral("Cut"));
    btn_copy = AddToolButton(CoolBar1, "btn_copy", QString(), QStringLiteral("Copy"));
    btn_paste = AddToolButton(CoolBar1, "btn_paste", QString(), QStringLiteral("Paste"));
    CoolBar1->addSeparator();

    // The member pointer lets one loop both create each button and store it in its field; mirror,
    // flip, rotate and move all carry ToolDraw as their Tag, and their own handlers set the
    // sub-tool.
    struct Tool {
        QToolButton* Twnd_cmped::*button;
        const char* name;
        const char* hint;
        const char* text;
        int32_t tag;
    };
    const Tool tools[] = {
        {&Twnd_cmped::btn_select, "btn_select", "selection tool (S)", "S", ToolSelect},
        {&Twnd_cmped::btn_draw, "btn_draw", "draw tool (D)", "D", ToolDraw},
        {&Twnd_cmped::btn_dropper, "btn_dropper", "texture picker", "Pick", ToolTexturePicker},
        {&Twnd_cmped::btn_mirror, "btn_mirror", "Flip X tool", "FlipX", ToolDraw},
        {&Twnd_cmped::btn_flip, "btn_flip", "Flip Y tool", "FlipY", ToolDraw},
        {&Twnd_cmped::btn_rotate, "btn_rotate", "Rotate tool", "Rot", ToolDraw},
        {&Twnd_cmped::btn_moveobject, "btn_moveobject", "Move tool (G)", "G", ToolDraw},
    };
    // The tools sit in a row of their own: the bar closes up over a widget it hides, the row keeps the
    // place of a tool that a mode hides, so no button after it moves under the pointer.
    auto* toolRow = new QWidget(CoolBar1);
    toolRow->setObjectName(QStringLiteral("pnl_tools"));
    auto* toolLayout = new QHBoxLayout(toolRow);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    // The row's spacing is the bar's own item spacing, so the tools are spaced like the buttons
    // placed directly on the bar.
    toolLayout->setSpacing(CoolBar1->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, CoolBar1));
    for (const Tool& t : tools) {
        QToolButton* b = AddToolButton(toolRow, t.name, QString::fromUtf8(t.hint), QLatin1String(t.text), t.tag, true);
        b->setIconSize(CoolBar1->iconSize());  // off the bar a button would take the style's smaller size
        KeepPlaceWhenHidden(b);
        this->*t.button = b;
        CoolBar1Group->addButton(b);
    }
    CoolBar1->addWidget(toolRow);
    // Only these three go through btn_selectClick, which takes the tool from the button's Tag.
    for (QToolButton* b : {btn_select, btn_draw, btn_dropper})
        connect(b, &QToolButton::clicked, this, [this, b] { btn_selectClick(b); });
    connect(btn_mirror, &QToolButton::clicked, this, &Twnd_cmped::btn_mirrorClick);
    connect(btn_flip, &QToolButton::clicked, this, &Twnd_cmped::btn_flipClick);
    connect(btn_rotate, &QToolButton::clicked, this, &Twnd_cmped::btn_rotateClick);
    connect(btn_moveobject, &QToolButton::clicked, this, &Twnd_cmped::btn_moveobjectClick);
    CoolBar1->addSeparator();

    struct Command {
        QToolButton* Twnd_cmped::*button;
        const char* name;
        const char* hint;
        const char* text;
        void (Twnd_cmped::*handler)();
    };
    const Command commands[] = {
        {&Twnd_cmped::btn_air, "btn_air", "set blocks to air (and clear them)", "Air", &Twnd_cmped::btn_airClick},
        {&Twnd_cmped::btn_construct, "btn_construct", "construct a building from this selection", "Build",
         &Twnd_cmped::btn_constructClick},
        {&Twnd_cmped::btn_fence, "btn_fence", "create fence on the outer side of the selection", "Fence",
         &Twnd_cmped::btn_fenceClick},
        {&Twnd_cmped::btn_field, "btn_field", "convert to field", "Field", &Twnd_cmped::btn_fieldClick},
        {&Twnd_cmped::btn_pavement, "btn_pavement", "convert to pavement", "Pave", &Twnd_cmped::btn_pavementClick},
        {&Twnd_cmped::btn_road, "btn_road", "create road", "Road", &Twnd_cmped::btn_roadClick},
        {&Twnd_cmped::btn_water, "btn_water", "create water", "Water", &Twnd_cmped::btn_waterClick},
    };
    for (const Command& c : commands) {
        QToolButton* b = AddToolButton(CoolBar1, c.name, QString::fromUtf8(c.hint), QLatin1String(c.text));
        this->*c.button = b;
        // Each command button calls its handler with no argument, straight through the member
        // function pointer.
        connect(b, &QToolButton::clicked, this, c.handler);
    }
}

QToolButton* Twnd_cmped::ToolButtonOf(uint8_t tool, uint8_t subTool) const
{
    // Select and the texture picker ignore the sub-tool; any other tool picks by sub-tool, so
    // (ToolDraw, SubToolRotate) gives btn_rotate and an unknown sub-tool gives btn_draw.
    if (tool == ToolSelect) return btn_select;
    if (tool == ToolTexturePicker) return btn_dropper;
    switch (subTool) {
    case SubToolMirror: return btn_mirror;
    case SubToolFlip: return btn_flip;
    case SubToolRotate: return btn_rotate;
    case SubToolMove: return btn_moveobject;
    default: return btn_draw;
    }
}

void Twnd_cmped::btn_selectClick(QAbstractButton* sender)
{
    Editor.EditTool = uint8_t(sender->property("Tag").toInt());
    // Choosing select, draw or the picker always resets the sub-tool to painting.
    Editor.EditSubTool = SubToolPaint;
    const QCursor cursor = EditorCursor(Editor.EditTool);
    Panel1->setCursor(cursor);
    // The tool's cursor also goes to the face panels and tiles that exist; the mirror, flip,
    // rotate and move handlers change only Panel1's cursor.
    for (QWidget* w : std::initializer_list<QWidget*>{panellid, panelnorth, paneleast, Panelsouth, panelwest, lidtile,
                                                      northtile, southtile, easttile, westtile})
        if (w != nullptr) w->setCursor(cursor);
}

void Twnd_cmped::btn_mirrorClick()
{
    Editor.EditTool = ToolDraw;
    Editor.EditSubTool = SubToolMirror;
    Panel1->setCursor(Qt::SizeHorCursor);
}

void Twnd_cmped::btn_flipClick()
{
    Editor.EditTool = ToolDraw;
    Editor.EditSubTool = SubToolFlip;
    Panel1->setCursor(Qt::SizeVerCursor);
}

void Twnd_cmped::btn_rotateClick()
{
    Editor.EditTool = ToolDraw;
    Editor.EditSubTool = SubToolRotate;
    Panel1->setCursor(EditorCursor(CursorRotate));
}

void Twnd_cmped::btn_moveobjectClick()
{
    Editor.EditTool = ToolDraw;
    Editor.EditSubTool = SubToolMove;
    Panel1->setCursor(Qt::SizeAllCursor);
}

void Twnd_cmped::ChooseDrawTool()
{
    // setChecked emits no clicked signal, so the handler is called directly afterwards.
    btn_draw->setChecked(true);
    btn_selectClick(btn_draw);
}

void Twnd_cmped::ChooseTool(QToolButton* button)
{
    button->setChecked(true);
    button->click();  // the group is exclusive: a click keeps the button down
}

// ---- commands over the selection

void Twnd_cmped::RunSelectionCommand(TSelectionCommand command)
{
    if (!Map.Loaded) return;
    TCommandResult result;
    {
        // The busy cursor ends with this block, before any message dialog opens; when the options
        // window is missing, the command gets default-constructed tiles.
        TBusyCursor busy;
        const TDefaultTiles tiles = wnd_options != nullptr ? wnd_options->DefaultTiles() : TDefaultTiles{};
        result = ::RunSelectionCommand(command, Map, Editor.View, tiles, UndoHistory);
    }
    // A message means the command reports instead of changing the cells: it is shown and
    // CellsChanged is skipped.
    if (!result.Message.empty()) {
        CurrentDialogs().Message(DialogKind::Information, u"", result.Message, {DialogButton::Ok}, DialogButton::Ok);
        return;
    }
    if (result.Changed) CellsChanged(false);
}

void Twnd_cmped::btn_airClick()
{
    // Each of the seven command handlers only names its command for RunSelectionCommand.
    RunSelectionCommand(TSelectionCommand::Air);
}
void Twnd_cmped::btn_constructClick()
{
    RunSelectionCommand(TSelectionCommand::Construct);
}
void Twnd_cmped::btn_fenceClick()
{
    RunSelectionCommand(TSelectionCommand::Fence);
}
void Twnd_cmped::btn_fieldClick()
{
    RunSelectionCommand(TSelectionCommand::Field);
}
void Twnd_cmped::btn_pavementClick()
{
    RunSelectionCommand(TSelectionCommand::Pavement);
}
void Twnd_cmped::btn_roadClick()
{
    RunSelectionCommand(TSelectionCommand::Road);
}
void Twnd_cmped::btn_waterClick()
{
    RunSelectionCommand(TSelectionCommand::Water);
}
