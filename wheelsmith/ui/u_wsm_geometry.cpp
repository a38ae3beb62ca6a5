// The page "Geometry + dummies": the dummy list and its editor, the physics shape and the vertex panel.
#include "u_wsm.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "sys_dialogs.h"
#include "u_wsm_dummies.h"
#include "u_wsm_hull.h"
#include "u_wsm_showroom.h"
#include "u_wsm_widgets.h"

namespace {

// Line edit with starting text and an object name given as a Latin-1 C string.
QLineEdit* Edit(const QString& text, const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// The colour keeps red in the lowest byte, green in the next and blue in the third; the top byte
// is ignored. For example, 0x00FF8000 gives rgb(0, 128, 255).
QString Swatch(uint32_t colour)
{
    return QStringLiteral("background-color: rgb(%1, %2, %3);")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}

}  // namespace

// Builds the geometry page: scale and shape tools along the top, the scrollable left column
// (count, dummy list, type selector and per-type sub-editors), and the dummy picture on the right.
// Every widget member the handlers below use is assigned here or in CreateVertexPanel before the
// signals are connected at the end.
QWidget* Twnd_wheelsmith::CreateGeometryPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Sprite scale:"), page));
    inp_scale = Edit(QStringLiteral("1"), "inp_scale", page);
    inp_scale->setFixedWidth(60);
    top->addWidget(inp_scale);
    btn_dimensions = NamedButton(QStringLiteral("Calculate Box size"), "btn_dimensions", page);
    SpeedButton1 = NamedButton(QStringLiteral("Calculate Shape"), "SpeedButton1", page);
    mirrorfinal = new QCheckBox(QStringLiteral("Perfect, Mirrored Shape"), page);
    mirrorfinal->setObjectName(QStringLiteral("mirrorfinal"));
    mirrorfinal->setChecked(true);
    BitBtn2 = NamedButton(QStringLiteral("Set Delta for Doors"), "BitBtn2", page);
    top->addWidget(btn_dimensions);
    top->addWidget(SpeedButton1);
    top->addWidget(mirrorfinal);
    top->addWidget(BitBtn2);
    top->addStretch(1);
    column->addLayout(top);

    auto* body = new QHBoxLayout;
    // The left column scrolls where the page is lower than it needs, so the window keeps its size.
    auto* leftColumn = new QWidget;
    auto* left = new QVBoxLayout(leftColumn);
    left->setContentsMargins(0, 0, 0, 0);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("Dummies:"), page));
    inpdoors = Edit(QStringLiteral("1"), "inpdoors", page);
    inpdoors->setFixedWidth(40);
    btn_adddummy = NamedButton(QStringLiteral("+"), "btn_adddummy", page);
    btn_removedummy = NamedButton(QStringLiteral("-"), "btn_removedummy", page);
    for (QPushButton* b : {btn_adddummy, btn_removedummy}) b->setFixedWidth(28);
    count->addWidget(inpdoors);
    count->addWidget(btn_adddummy);
    count->addWidget(btn_removedummy);
    count->addStretch(1);
    left->addLayout(count);

    DummyList = new QListWidget(page);
    DummyList->setObjectName(QStringLiteral("DummyList"));
    // The delegate draws each row from the model's dummy type, not from the item text; a row past
    // the dummy vector draws empty.
    DummyList->setItemDelegate(new TDummyItemDelegate(
        [this](int row) {
            return row >= 0 && size_t(row) < Model.Dummies.size() ? DummyTypeText(Model.Dummies[size_t(row)].Type)
                                                                   : std::u16string();
        },
        DummyList));
    // A right-click opens popup_dummy at the click point through the customContextMenuRequested
    // connection below.
    DummyList->setContextMenuPolicy(Qt::CustomContextMenu);
    DummyList->setFixedWidth(200);
    popup_dummy = new QMenu(DummyList);
    btn_flipprevious = popup_dummy->addAction(QStringLiteral("Flip Previous"));
    btn_mirrorprevious = popup_dummy->addAction(QStringLiteral("Mirror previous"));
    btn_Centerx = popup_dummy->addAction(QStringLiteral("Center X"));
    btn_reset = popup_dummy->addAction(QStringLiteral("Reset"));
    left->addWidget(DummyList, 1);

    dd_selectdummytype = new QComboBox(page);
    dd_selectdummytype->setObjectName(QStringLiteral("dd_selectdummytype"));
    // Items follow DummyTypeNames, so an item's index is the Type value that
    // dd_selectdummytypeChange stores.
    for (const auto name : DummyTypeNames) dd_selectdummytype->addItem(QString::fromStdU16String(std::u16string(name)));
    left->addWidget(dd_selectdummytype);

    GroupBox1 = new QGroupBox(page);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* sub = new QVBoxLayout(GroupBox1);
    pnl_doorstuff = new QWidget(GroupBox1);
    auto* door = new QVBoxLayout(pnl_doorstuff);
    door->setContentsMargins(0, 0, 0, 0);
    auto* sit = new QHBoxLayout;
    sit->addWidget(new QLabel(QStringLiteral("Sit offset:"), pnl_doorstuff));
    inp_door_sit_offset = Edit(QString(), "inp_door_sit_offset", pnl_doorstuff);
    inp_door_sit_offset->setToolTip(QStringLiteral("0.251"));
    sit->addWidget(inp_door_sit_offset);
    door->addLayout(sit);
    dummyoption_deltaanimation_box = new QGroupBox(QStringLiteral(" Delta Animation "), pnl_doorstuff);
    // Button ids are the indices into DeltaAnimationNames, which dummyoption_deltaanimationClick
    // stores as DeltaAnimation.
    dummyoption_deltaanimation = new QButtonGroup(dummyoption_deltaanimation_box);
    auto* radios = new QVBoxLayout(dummyoption_deltaanimation_box);
    for (size_t k = 0; k < DeltaAnimationNames.size(); ++k) {
        auto* r = new QRadioButton(QString::fromStdU16String(std::u16string(DeltaAnimationNames[k])),
                                   dummyoption_deltaanimation_box);
        dummyoption_deltaanimation->addButton(r, int(k));
        radios->addWidget(r);
    }
    door->addWidget(dummyoption_deltaanimation_box);
    sub->addWidget(pnl_doorstuff);

    pnl_color = new QWidget(GroupBox1);
    auto* colour = new QHBoxLayout(pnl_color);
    colour->setContentsMargins(0, 0, 0, 0);
    pnl_colorshow = new QLabel(pnl_color);
    pnl_colorshow->setObjectName(QStringLiteral("pnl_colorshow"));
    pnl_colorshow->setFixedSize(40, 24);
    pnl_colorshow->setAutoFillBackground(true);
    BitBtn5 = NamedButton(QStringLiteral("Pick color"), "BitBtn5", pnl_color);
    colour->addWidget(pnl_colorshow);
    colour->addWidget(BitBtn5);
    colour->addStretch(1);
    sub->addWidget(pnl_color);
    // CreateVertexPanel parents its panel to GroupBox1, so it must run after GroupBox1 exists.
    sub->addWidget(CreateVertexPanel());
    sub->addStretch(1);
    left->addWidget(GroupBox1, 2);
    LeftScroll = new QScrollArea(page);
    LeftScroll->setObjectName(QStringLiteral("LeftScroll"));
    LeftScroll->setWidgetResizable(true);
    LeftScroll->setFrameShape(QFrame::NoFrame);
    LeftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LeftScroll->setWidget(leftColumn);
    leftColumn->ensurePolished();
    // Polished first, so the size hint includes the style's fonts and margins. The fixed width is
    // the column's minimum plus the vertical scroll bar, so a bar that appears neither covers nor
    // squeezes the column.
    LeftScroll->setFixedWidth(leftColumn->minimumSizeHint().width() + LeftScroll->verticalScrollBar()->sizeHint().width());
    body->addWidget(LeftScroll);

    Panel4Scroll = new QScrollArea(page);
    Panel4Scroll->setObjectName(QStringLiteral("Panel4Scroll"));
    Panel4Scroll->setAlignment(Qt::AlignCenter);
    Panel4 = new TDummyPanel(*this);
    // Panel4 fixes its own size from its picture plus margins; the scroll area centres it when it
    // is smaller.
    Panel4Scroll->setWidget(Panel4);
    body->addWidget(Panel4Scroll, 1);
    column->addLayout(body, 1);

    // The count applies on Enter or when the edit loses focus: typing "15" over "12" must not pass
    // through "1" and drop dummies.
    connect(inpdoors, &QLineEdit::editingFinished, this, [this] { inpdoorsChange(); });
    connect(btn_adddummy, &QPushButton::clicked, this, [this] { btn_adddummyClick(); });
    connect(btn_removedummy, &QPushButton::clicked, this, [this] { btn_removedummyClick(); });
    // RebuildDummyList refills the list with signals blocked and calls DummyListClick itself, so
    // this only handles a row change outside a rebuild.
    connect(DummyList, &QListWidget::currentRowChanged, this, [this] { DummyListClick(); });
    connect(DummyList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_dummy->popup(DummyList->viewport()->mapToGlobal(at)); });
    connect(btn_flipprevious, &QAction::triggered, this, [this] { btn_flippreviousClick(); });
    connect(btn_mirrorprevious, &QAction::triggered, this, [this] { btn_mirrorpreviousClick(); });
    connect(btn_Centerx, &QAction::triggered, this, [this] { btn_CenterxClick(); });
    connect(btn_reset, &QAction::triggered, this, [this] { btn_resetClick(); });
    // activated fires only for a user's choice, not for setCurrentIndex in DummyListClick, so
    // loading a dummy does not store its type again.
    connect(dd_selectdummytype, &QComboBox::activated, this, [this](int index) { dd_selectdummytypeChange(index); });
    connect(dummyoption_deltaanimation, &QButtonGroup::idClicked, this,
            [this](int id) { dummyoption_deltaanimationClick(id); });
    // textEdited ignores setText, so showing a dummy's offset does not write it back.
    connect(inp_door_sit_offset, &QLineEdit::textEdited, this, [this] { inp_door_sit_offsetChange(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    // Only typed changes mark the model modified.
    connect(inp_scale, &QLineEdit::textEdited, this, [this] { MarkModified(); });
    // The not-a-number rule waits for Enter or focus loss, as the count's does: "1,5" or ".5" must not
    // be turned into "1" at its comma or point and then read "15".
    connect(inp_scale, &QLineEdit::textChanged, this, [this] { inp_scaleChange(); });
    connect(inp_scale, &QLineEdit::editingFinished, this, [this] { inp_scaleEditingFinished(); });
    connect(btn_dimensions, &QPushButton::clicked, this, [this] { btn_dimensionsClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    return page;
}

QWidget* Twnd_wheelsmith::CreateVertexPanel()
{
    // Must run after GroupBox1 is created, since it parents the panel to it.
    pnl_vertices = new QWidget(GroupBox1);
    auto* grid = new QGridLayout(pnl_vertices);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Shape Convex Area"), pnl_vertices), 0, 0, 1, 3);
    btn_shapevertexrefresh = NamedButton(QStringLiteral("Refresh"), "btn_shapevertexrefresh", pnl_vertices);
    btn_shapevertexAdd = NamedButton(QStringLiteral("+ Point"), "btn_shapevertexAdd", pnl_vertices);
    btn_shapevertexDelete = NamedButton(QStringLiteral("- Point"), "btn_shapevertexDelete", pnl_vertices);
    btn_hull_clean = NamedButton(QStringLiteral("SORT"), "btn_hull_clean", pnl_vertices);
    btn_shapevertexSelect = new QToolButton(pnl_vertices);
    btn_shapevertexSelect->setText(QStringLiteral("Select"));
    btn_shapevertexMove = new QToolButton(pnl_vertices);
    btn_shapevertexMove->setText(QStringLiteral("Move"));
    ShapeVertexTools = new QButtonGroup(pnl_vertices);
    // Select and Move are exclusive, with Select checked at start; each click sets the mode that
    // DummyManipulatorClick passes on.
    ShapeVertexTools->setExclusive(true);
    for (QToolButton* t : {btn_shapevertexSelect, btn_shapevertexMove}) {
        t->setCheckable(true);
        ShapeVertexTools->addButton(t);
    }
    btn_shapevertexSelect->setChecked(true);
    grid->addWidget(btn_shapevertexrefresh, 1, 0);
    grid->addWidget(btn_shapevertexAdd, 1, 1);
    grid->addWidget(btn_shapevertexDelete, 1, 2);
    grid->addWidget(btn_shapevertexSelect, 2, 0);
    grid->addWidget(btn_shapevertexMove, 2, 1);
    grid->addWidget(btn_hull_clean, 2, 2);
    shapetype = new QComboBox(pnl_vertices);
    shapetype->setObjectName(QStringLiteral("shapetype"));
    for (const auto name : ShapeTypeNames) shapetype->addItem(QString::fromStdU16String(std::u16string(name)));
    grid->addWidget(shapetype, 3, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Height"), pnl_vertices), 4, 0);
    inp_shapeheight = Edit(QStringLiteral("0.25"), "inp_shapeheight", pnl_vertices);
    grid->addWidget(inp_shapeheight, 4, 1, 1, 2);
    listbox_shapevert = new QListWidget(pnl_vertices);
    listbox_shapevert->setObjectName(QStringLiteral("listbox_shapevert"));
    grid->addWidget(listbox_shapevert, 5, 0, 1, 3);

    connect(btn_shapevertexrefresh, &QPushButton::clicked, this, [this] { btn_shapevertexrefreshClick(); });
    connect(btn_shapevertexAdd, &QPushButton::clicked, this, [this] { btn_shapevertexAddClick(); });
    connect(btn_shapevertexDelete, &QPushButton::clicked, this, [this] { btn_shapevertexDeleteClick(); });
    connect(btn_hull_clean, &QPushButton::clicked, this, [this] { btn_hull_cleanClick(); });
    connect(btn_shapevertexSelect, &QToolButton::clicked, this, [this] { ShapeVertexMode = ShapeVertexSelect; });
    connect(btn_shapevertexMove, &QToolButton::clicked, this, [this] { ShapeVertexMode = ShapeVertexMove; });
    connect(shapetype, &QComboBox::activated, this, [this](int index) { shapetypeChange(index); });
    connect(inp_shapeheight, &QLineEdit::textEdited, this, [this] { inp_shapeheightChange(); });
    connect(listbox_shapevert, &QListWidget::itemSelectionChanged, this,
            [this] { if (Panel4) Panel4->update(); });
    return pnl_vertices;
}

// Gives the current row only when it indexes a dummy, and -1 otherwise, including before the list
// exists. Every handler below checks it before indexing Model.Dummies.
int Twnd_wheelsmith::SelectedDummy() const
{
    const int row = DummyList ? DummyList->currentRow() : -1;
    return row >= 0 && size_t(row) < Model.Dummies.size() ? row : -1;
}

int Twnd_wheelsmith::SelectedVertex() const
{
    // The selected item, not merely the current one: a list that gets the focus makes its first item
    // current without selecting it.
    const QList<QListWidgetItem*> items = listbox_shapevert ? listbox_shapevert->selectedItems() : QList<QListWidgetItem*>();
    return items.isEmpty() ? -1 : listbox_shapevert->row(items.first());
}

TDummyPicturePlace Twnd_wheelsmith::DummyPicturePlace() const
{
    return Panel4->Place();
}

// Repaints the list viewport, since the delegate reads types from the model, as well as the
// picture and the preview.
void Twnd_wheelsmith::RefreshDummyViews()
{
    DummyList->viewport()->update();
    Panel4->update();
    ShowroomPanel->update();
}

// With resize, the count text is parsed; corrected text goes back with the edit's signals blocked.
// The dummy vector is resized to the count, and the model is marked modified only if the size
// changed: typing "3" over 5 dummies drops two. Without resize, the model's count is used. The
// list is refilled with its signals blocked, row 0 is made current, and DummyListClick runs once
// to load the editors. With no dummies, the list, the editor group and three popup actions are
// disabled.
void Twnd_wheelsmith::RebuildDummyList(bool resize)
{
    int32_t count = Model.DummyListCount();
    if (resize) {
        const TDummyCount c = DummyCountOfText(inpdoors->text().toStdU16String());
        if (c.NewText) {
            const QSignalBlocker block(inpdoors);
            inpdoors->setText(QString::fromStdU16String(*c.NewText));
        }
        count = c.Count;
        if (size_t(count) != Model.Dummies.size()) {
            ResizeDummies(Model.Dummies, count);
            MarkModified();
        }
    }
    {
        const QSignalBlocker block(DummyList);
        DummyList->clear();
        for (const std::u16string& item : DummyItemTexts(count)) DummyList->addItem(QString::fromStdU16String(item));
        DummyList->setCurrentRow(count > 0 ? 0 : -1);
    }
    const bool any = count > 0;
    for (QWidget* w : {static_cast<QWidget*>(DummyList), static_cast<QWidget*>(GroupBox1)}) w->setEnabled(any);
    for (QAction* a : {btn_mirrorprevious, btn_reset, btn_flipprevious}) a->setEnabled(any);
    DummyListClick();
}

void Twnd_wheelsmith::inpdoorsChange()
{
    RebuildDummyList(true);
}

void Twnd_wheelsmith::btn_adddummyClick()
{
    // AddDummyText gives the count text after adding one, which is then applied through the same
    // resize path as typing.
    inpdoors->setText(QString::fromStdU16String(AddDummyText(inpdoors->text().toStdU16String())));
    inpdoorsChange();
}

void Twnd_wheelsmith::btn_removedummyClick()
{
    // The selected dummy leaves the model before the count is lowered, so the following resize
    // only trims further when the new count and the vector size differ.
    RemoveDummyAt(Model.Dummies, SelectedDummy());
    inpdoors->setText(QString::fromStdU16String(RemoveDummyText(inpdoors->text().toStdU16String())));
    inpdoorsChange();
}

// Loads the selected dummy into the editors. UpdatingDummyControls stays true for the whole load,
// and the change handlers return while it is set, so nothing is written back or marked modified.
// The picture and preview are repainted afterwards.
void Twnd_wheelsmith::DummyListClick()
{
    UpdatingDummyControls = true;
    const int i = SelectedDummy();
    if (i >= 0) {
        const Tdummy& d = Model.Dummies[size_t(i)];
        inp_door_sit_offset->setText(QString::fromStdU16String(SitOffsetText(d.SitOffset)));
        // A value no item shows stays in the dummy and leaves the selector empty.
        dd_selectdummytype->setCurrentIndex(d.Type < DummyTypeNames.size() ? d.Type : -1);
        // When DeltaAnimation has a matching button, that button is checked. Otherwise any checked
        // button is cleared, which an exclusive group refuses, so exclusivity is switched off for
        // that one step.
        if (QAbstractButton* b = dummyoption_deltaanimation->button(d.DeltaAnimation)) {
            b->setChecked(true);
        } else if (QAbstractButton* checked = dummyoption_deltaanimation->checkedButton()) {
            dummyoption_deltaanimation->setExclusive(false);
            checked->setChecked(false);
            dummyoption_deltaanimation->setExclusive(true);
        }
        ShowHideDoorSubeditor();
        // A shape type outside the names leaves the selector empty, as with the dummy type.
        shapetype->setCurrentIndex(d.ShapeType >= 0 && size_t(d.ShapeType) < ShapeTypeNames.size() ? d.ShapeType : -1);
        inp_shapeheight->setText(QString::fromStdU16String(ShapeHeightText(d.ShapeHeight)));
    } else {
        ShowHideDoorSubeditor();
    }
    UpdatingDummyControls = false;
    Panel4->update();
    ShowroomPanel->update();
}

// Shows the sub-editor for the type shown in the selector, so it must run after DummyListClick
// sets the index. Indices 0 and 1 show the door panel, 11 and 12 the colour panel and 13 the
// vertices; other indices show none. The vertex list is refilled, which drops its selection.
// Without a selection the swatch shows colour 0.
void Twnd_wheelsmith::ShowHideDoorSubeditor()
{
    const int t = SelectedDummy() >= 0 ? dd_selectdummytype->currentIndex() : -1;
    pnl_doorstuff->setVisible(t == 0 || t == 1);
    pnl_color->setVisible(t == 11 || t == 12);
    pnl_vertices->setVisible(t == 13);
    const int i = SelectedDummy();
    pnl_colorshow->setStyleSheet(Swatch(i >= 0 ? Model.Dummies[size_t(i)].Colour : 0));
    btn_shapevertexrefreshClick();
}

void Twnd_wheelsmith::dd_selectdummytypeChange(int index)
{
    const int i = SelectedDummy();
    // Returns while editors are being loaded, without a selection, or for index -1. The type
    // change updates the sub-editor and list texts, which depend on it.
    if (UpdatingDummyControls || i < 0 || index < 0) return;
    Model.Dummies[size_t(i)].Type = uint8_t(index);
    MarkModified();
    ShowHideDoorSubeditor();
    RefreshDummyViews();
}

void Twnd_wheelsmith::dummyoption_deltaanimationClick(int index)
{
    const int i = SelectedDummy();
    // Same guards as the type handler; the clicked button's id becomes the animation.
    if (UpdatingDummyControls || i < 0 || index < 0) return;
    Model.Dummies[size_t(i)].DeltaAnimation = uint8_t(index);
    MarkModified();
    RefreshDummyViews();
}

void Twnd_wheelsmith::inp_door_sit_offsetChange()
{
    const int i = SelectedDummy();
    if (UpdatingDummyControls || i < 0) return;
    // Parsed on every keystroke; only the preview is repainted.
    Model.Dummies[size_t(i)].SitOffset = SitOffsetOfText(inp_door_sit_offset->text().toStdU16String());
    MarkModified();
    ShowroomPanel->update();
}

void Twnd_wheelsmith::inp_shapeheightChange()
{
    const int i = SelectedDummy();
    if (UpdatingDummyControls || i < 0) return;
    Model.Dummies[size_t(i)].ShapeHeight = ShapeHeightOfText(inp_shapeheight->text().toStdU16String());
    MarkModified();
}

void Twnd_wheelsmith::shapetypeChange(int index)
{
    const int i = SelectedDummy();
    if (UpdatingDummyControls || i < 0 || index < 0) return;
    Model.Dummies[size_t(i)].ShapeType = index;
    MarkModified();
}

void Twnd_wheelsmith::BitBtn5Click()
{
    const int i = SelectedDummy();
    if (i < 0) return;
    // The picker starts from the current colour; dismissing it changes nothing.
    const auto picked = CurrentDialogs().PickColor(Model.Dummies[size_t(i)].Colour);
    if (!picked) return;
    // The top byte is masked off, so the stored colour keeps only the three channel bytes that
    // Swatch reads.
    Model.Dummies[size_t(i)].Colour = *picked & 0x00FFFFFFu;
    pnl_colorshow->setStyleSheet(Swatch(Model.Dummies[size_t(i)].Colour));
    MarkModified();
}

void Twnd_wheelsmith::btn_flippreviousClick()
{
    // As with the other three popup actions, only a true result from the helper marks the model
    // and reloads the editors.
    if (UpdatingDummyControls || !FlipPrevious(Model.Dummies, SelectedDummy())) return;
    MarkModified();
    DummyListClick();
}

void Twnd_wheelsmith::btn_mirrorpreviousClick()
{
    if (UpdatingDummyControls || !MirrorPrevious(Model.Dummies, SelectedDummy())) return;
    MarkModified();
    DummyListClick();
}

void Twnd_wheelsmith::btn_CenterxClick()
{
    if (UpdatingDummyControls || !CenterX(Model.Dummies, SelectedDummy())) return;
    MarkModified();
    DummyListClick();
}

void Twnd_wheelsmith::btn_resetClick()
{
    if (UpdatingDummyControls || !ResetPosition(Model.Dummies, SelectedDummy())) return;
    MarkModified();
    DummyListClick();
}

// Converts widget coordinates into dummy coordinates through the picture's place. The helper then
// acts on the selected dummy with the current tool and vertex. A returned vertex of 0 or more
// becomes the list's current row, a negative one clears the selection, and none leaves it alone.
// This runs on a press and on every move during a drag.
void Twnd_wheelsmith::DummyManipulatorClick(int mx, int my)
{
    const int i = SelectedDummy();
    if (i < 0) return;
    const Vector2 p = DummyPointOfScreen(DummyPicturePlace(), mx, my);
    const TManipulation m = ::DummyManipulatorClick(Model.Dummies[size_t(i)], p, ShapeVertexMode, SelectedVertex());
    if (m.SelectVertex) {
        if (*m.SelectVertex >= 0)
            listbox_shapevert->setCurrentRow(*m.SelectVertex);
        else
            ClearVertexSelection();
    }
    if (m.Changed) MarkModified();
    Panel4->update();
    ShowroomPanel->update();
}

void Twnd_wheelsmith::BitBtn2Click()
{
    // The model is marked modified and the editors are reloaded whatever the result; a false
    // result also shows DoorDeltaMessage.
    const bool driver = SetDoorDeltas(Model.Dummies, Model.DummyListCount());
    MarkModified();
    DummyListClick();
    if (!driver) ShowMessageW(std::u16string(DoorDeltaMessage));
}

// Appends a shape dummy and returns false after a message when that fails. On success the count
// edit takes the vector's size, and the list is rebuilt without resize. The last row is then made
// current so the new dummy is edited.
bool Twnd_wheelsmith::AddShapeDummyToList()
{
    if (!AddShapeDummy(Model.Dummies)) {
        ShowMessageW(std::u16string(NoRoomForShapeMessage));
        return false;
    }
    inpdoors->setText(QString::number(Model.Dummies.size()));
    RebuildDummyList(false);
    DummyList->setCurrentRow(DummyList->count() - 1);
    return true;
}

// Needs a sheet and uses the first delta image. When CalcShapes returns false, a shape dummy is
// added and the calculation runs once more, without checking the second result. If adding fails,
// nothing is marked.
void Twnd_wheelsmith::SpeedButton1Click()
{
    if (!Model.HasSheet()) return;
    const float scale = SpriteScaleOf(inp_scale->text().toStdU16String());
    const auto calc = [&] {
        return CalcShapes(Model.Dummies, Model.DummyListCount(), Model.DeltaImages[0], scale, mirrorfinal->isChecked());
    };
    if (!calc()) {
        if (!AddShapeDummyToList()) return;
        calc();
    }
    MarkModified();
    DummyListClick();
}

void Twnd_wheelsmith::btn_dimensionsClick()
{
    if (!Model.HasSheet()) return;
    // The box size comes from the opaque box and the scale, and the user is asked before it is
    // applied.
    const TShapeBoxSize size = ShapeBoxSizeOf(Model.OpaqueBox, SpriteScaleOf(inp_scale->text().toStdU16String()));
    const DialogButton answer =
        CurrentDialogs().Message(DialogKind::Question, std::u16string(ShapeBoxCaption), ShapeBoxQuestion(size),
                                 {DialogButton::Yes, DialogButton::No}, DialogButton::No);
    const auto set = [&] { return SetShapeBox(Model.Dummies, Model.DummyListCount(), size.Width, size.Height); };
    // On Yes the box is set; if that fails, a shape dummy is added and setting is tried again.
    // Only a successful set marks the model, and the editors are reloaded in every case.
    if (answer == DialogButton::Yes && (set() || (AddShapeDummyToList() && set()))) MarkModified();
    DummyListClick();
}

void Twnd_wheelsmith::btn_shapevertexrefreshClick()
{
    // Refilled without a selection: a row kept from before would stand for another point (of another
    // shape, or the next one after "- Point"), which Move and "- Point" would then change unpicked.
    {
        const QSignalBlocker block(listbox_shapevert);
        listbox_shapevert->clear();
        const int i = SelectedDummy();
        if (i >= 0)
            for (const std::u16string& item : VertexItemTexts(Model.Dummies[size_t(i)]))
                listbox_shapevert->addItem(QString::fromStdU16String(item));
    }
    if (Panel4) Panel4->update();
}

void Twnd_wheelsmith::ClearVertexSelection()
{
    // Clears both the selection and the current row, so SelectedVertex gives -1 afterwards.
    listbox_shapevert->clearSelection();
    listbox_shapevert->setCurrentRow(-1);
}

void Twnd_wheelsmith::btn_shapevertexAddClick()
{
    const int i = SelectedDummy();
    if (i < 0) return;
    // The added point shows in the refilled list, which starts with no selection.
    AddShapeVertex(Model.Dummies[size_t(i)]);
    MarkModified();
    btn_shapevertexrefreshClick();
    RefreshDummyViews();
}

void Twnd_wheelsmith::btn_shapevertexDeleteClick()
{
    const int i = SelectedDummy();
    // SelectedVertex is -1 when no row is selected; only a true result from the delete marks the
    // model.
    if (i < 0 || !DeleteShapeVertex(Model.Dummies[size_t(i)], SelectedVertex())) return;
    MarkModified();
    btn_shapevertexrefreshClick();
    RefreshDummyViews();
}

void Twnd_wheelsmith::btn_hull_cleanClick()
{
    const int i = SelectedDummy();
    if (i >= 0) {
        // The list and views are refreshed even without a selection.
        optimizedummyhull(Model.Dummies[size_t(i)]);
        MarkModified();
    }
    btn_shapevertexrefreshClick();
    RefreshDummyViews();
}
