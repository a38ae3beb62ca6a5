/*
 * Implements the animation editor window and the scrolling tile grid it uses twice. TTileGrid
 * draws 64-pixel cells from its CellPicture callback, keeps one selected cell, and reports clicks,
 * double-clicks, Enter and resizes as signals. The window shows the map's TileAnimations in a
 * list, with a speed field and a frame text beside it. Curr_anim shows one cell per frame of the
 * selected animation, and FramePicker shows the pack's tiles. Each edit changes wnd_cmped->Map
 * through helper functions, then calls Changed and refills the controls from the map through
 * ShowEntry and animationsClick. AnimationUpdating stops handlers from writing back while the
 * controls are being filled, and each window activation rebuilds everything from the map.
 */
#include "u_anim.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "Map_draw.h"
#include "u_anim_edit.h"
#include "u_cmped.h"

// The single editor window. It reads and writes all its data through the global wnd_cmped.
Twnd_animeditor* wnd_animeditor = nullptr;

// ---- the tile grid

TTileGrid::TTileGrid(int32_t frameWidth, QWidget* parent) : QAbstractScrollArea(parent), frameWidth_(frameWidth)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Only sideways scrolling exists. The number of rows is set by SetShape, not scrolled.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(CellSize);
    // paintEvent reads the scroll bar's value directly, so every scroll needs a repaint.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

void TTileGrid::SetShape(int32_t columns, int32_t rows)
{
    // Zero columns makes an empty grid, but there is always at least one row. The selection is
    // clamped into the new shape. For example, with 3 columns and column_ at 5, the selection
    // moves to column 2; with 0 columns, column_ becomes 0.
    columns_ = std::max(0, columns);
    rows_ = std::max(1, rows);
    column_ = std::clamp(column_, 0, std::max(0, columns_ - 1));
    row_ = std::clamp(row_, 0, rows_ - 1);
    UpdateScrollBar();
    viewport()->update();
}

void TTileGrid::SelectCell(int32_t column, int32_t row)
{
    column_ = std::clamp(column, 0, std::max(0, columns_ - 1));
    row_ = std::clamp(row, 0, rows_ - 1);
    QScrollBar* bar = horizontalScrollBar();
    const int32_t left = column_ * CellSize;
    // The view scrolls only as far as needed. For example, with a 200-pixel viewport at scroll 0,
    // column 3 has left edge 192 and right edge 256, which is past 200. The scroll value becomes
    // 56, putting the cell flush with the right edge.
    if (left < bar->value()) bar->setValue(left);
    else if (left + CellSize > bar->value() + viewport()->width()) bar->setValue(left + CellSize - viewport()->width());
    viewport()->update();
}

QRect TTileGrid::CellRect(int32_t column, int32_t row) const
{
    // x is shifted by the scroll value, while y is not, because only the columns scroll.
    return {column * CellSize - horizontalScrollBar()->value(), row * CellSize, CellSize, CellSize};
}

bool TTileGrid::CellAt(const QPoint& p, int32_t& column, int32_t& row) const
{
    // Negative points are rejected first because integer division rounds toward zero: x = -10
    // would give column 0 and wrongly hit the first cell.
    if (p.x() < 0 || p.y() < 0) return false;
    column = (p.x() + horizontalScrollBar()->value()) / CellSize;
    row = p.y() / CellSize;
    // column and row are written even when the point lies past the last column or row. Callers
    // must check the return value before using them.
    return column < columns_ && row < rows_;
}

void TTileGrid::UpdateScrollBar()
{
    QScrollBar* bar = horizontalScrollBar();
    bar->setPageStep(std::max(1, viewport()->width()));
    // The range is the part of the grid wider than the viewport, never below 0. For example, 10
    // columns (640 pixels) in a 300-pixel viewport give a range of 0 to 340.
    bar->setRange(0, std::max(0, columns_ * CellSize - viewport()->width()));
}

void TTileGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const int32_t scroll = horizontalScrollBar()->value();
    const int32_t first = scroll / CellSize;
    // Only visible columns are painted. With zero columns last is -1, so nothing is drawn.
    const int32_t last = std::min(columns_ - 1, (scroll + viewport()->width()) / CellSize);
    for (int32_t c = first; c <= last; ++c)
        for (int32_t r = 0; r < rows_; ++r) {
            const QRect cell = CellRect(c, r);
            if (CellPicture) {
                const QImage picture = CellPicture(c, r);
                if (!picture.isNull()) painter.drawImage(cell.topLeft(), picture);
            }
            if (c != column_ || r != row_) continue;
            // The frame lies inside the cell and leaves the picture's middle visible.
            const QColor colour = palette().color(QPalette::Highlight);
            const int32_t w = frameWidth_;
            // Four bands of frameWidth_ pixels run along the cell's edges. The bottom and right
            // bands use bottom()-w+1 and right()-w+1 because QRect's bottom and right are
            // inclusive (top+height-1).
            painter.fillRect(QRect(cell.left(), cell.top(), CellSize, w), colour);
            painter.fillRect(QRect(cell.left(), cell.bottom() - w + 1, CellSize, w), colour);
            painter.fillRect(QRect(cell.left(), cell.top(), w, CellSize), colour);
            painter.fillRect(QRect(cell.right() - w + 1, cell.top(), w, CellSize), colour);
        }
}

void TTileGrid::mousePressEvent(QMouseEvent* event)
{
    int32_t column = 0, row = 0;
    // Only a left-button press on an existing cell selects that cell and reports it.
    if (event->button() != Qt::LeftButton || !CellAt(event->position().toPoint(), column, row)) return;
    SelectCell(column, row);
    emit CellClicked(column, row);
}

void TTileGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    int32_t column = 0, row = 0;
    if (event->button() != Qt::LeftButton || !CellAt(event->position().toPoint(), column, row)) return;
    SelectCell(column, row);
    emit CellDoubleClicked(column, row);
}

void TTileGrid::keyPressEvent(QKeyEvent* event)
{
    // Arrow keys move from the current cell and let SelectCell clamp. Left at column 0 stays at
    // column 0, but CellClicked is still emitted.
    int32_t column = column_, row = row_;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit EnterPressed();
        return;
    case Qt::Key_Left: --column; break;
    case Qt::Key_Right: ++column; break;
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    // Every other key goes to the base class, so its own key handling still works.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    // An empty grid has no cell to move to, so arrow keys do nothing.
    if (columns_ == 0) return;
    SelectCell(column, row);
    emit CellClicked(column_, row_);
}

void TTileGrid::resizeEvent(QResizeEvent* event)
{
    // The base class runs first so the viewport already has its new width when the scroll range is
    // recomputed.
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
    emit Resized();
}

// ---- the window

namespace {

QPushButton* Button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QString Q(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

}  // namespace

Twnd_animeditor::Twnd_animeditor(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Animation editor"));

    animations = new QListWidget(this);
    animations->setObjectName(QStringLiteral("animations"));
    animations->setUniformItemSizes(true);
    btn_addanim = Button(QStringLiteral("New Anim"), "btn_addanim", this);
    btn_addanim->setToolTip(QStringLiteral("new animation"));
    btn_delanim = Button(QStringLiteral("Delete "), "btn_delanim", this);
    btn_delanim->setToolTip(QStringLiteral("delete animation"));
    inp_fpf = new QLineEdit(QStringLiteral("0"), this);
    inp_fpf->setObjectName(QStringLiteral("inp_fpf"));
    frames = new QPlainTextEdit(this);
    frames->setObjectName(QStringLiteral("frames"));
    frames->setReadOnly(true);
    frames->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Curr_anim = new TTileGrid(7, this);
    Curr_anim->setObjectName(QStringLiteral("Curr_anim"));
    // The height fixes one 64-pixel row plus room for the horizontal scroll bar, which is always
    // shown.
    Curr_anim->setFixedHeight(TTileGrid::CellSize + 20);
    FramePicker = new TTileGrid(7, this);
    FramePicker->setObjectName(QStringLiteral("FramePicker"));
    btn_addframe = Button(QStringLiteral("Add Frame"), "btn_addframe", this);
    btn_removeframe = Button(QStringLiteral("Remove"), "btn_removeframe", this);
    btn_setframeselected = Button(QStringLiteral("Set selected"), "btn_setframeselected", this);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));

    auto* left = new QVBoxLayout;
    left->addWidget(animations, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(btn_addanim);
    listButtons->addWidget(btn_delanim);
    left->addLayout(listButtons);
    auto* speed = new QHBoxLayout;
    speed->addWidget(new QLabel(QStringLiteral("Speed:"), this));
    speed->addWidget(inp_fpf);
    left->addLayout(speed);
    left->addWidget(frames, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Current Animation:"), this));
    right->addWidget(Curr_anim);
    auto* frameButtons = new QHBoxLayout;
    frameButtons->addWidget(btn_addframe);
    frameButtons->addWidget(btn_removeframe);
    frameButtons->addWidget(btn_setframeselected);
    frameButtons->addStretch(1);
    right->addLayout(frameButtons);
    right->addWidget(new QLabel(QStringLiteral("Frame Picker:"), this));
    right->addWidget(FramePicker, 1);
    right->addWidget(Label3);

    auto* row = new QHBoxLayout(this);
    row->addLayout(left, 1);
    row->addLayout(right, 3);
    resize(860, 600);

    // Column k shows frame k of the selected animation; the row is ignored. Cells past the last
    // frame, or any cell with no animation selected, are empty.
    Curr_anim->CellPicture = [this](int32_t column, int32_t) {
        const int32_t k = SelectedAnimation();
        if (k < 0) return QImage();
        const std::vector<uint16_t>& f = wnd_cmped->Map.TileAnimations[size_t(k)].Frames;
        return size_t(column) < f.size() ? TilePicture(f[size_t(column)]) : QImage();
    };
    FramePicker->CellPicture = [this](int32_t column, int32_t row) {
        // A cell whose computed tile is at or past TileCount draws nothing. With no map loaded
        // that is every cell, because TileCount is then 0.
        const int32_t tile = FramePickerTile(column, row, FramePicker->Rows());
        return tile < TileCount() ? TilePicture(tile) : QImage();
    };

    connect(animations, &QListWidget::currentRowChanged, this, [this] { animationsClick(); });
    connect(btn_addanim, &QPushButton::clicked, this, [this] { btn_addanimClick(); });
    connect(btn_delanim, &QPushButton::clicked, this, [this] { btn_delanimClick(); });
    // Each change to the speed text is written to the map at once through inp_tileChange.
    connect(inp_fpf, &QLineEdit::textChanged, this, [this] { inp_tileChange(); });
    // A finished edit shows the speed kept: a text out of range or not a number leaves it as it was.
    connect(inp_fpf, &QLineEdit::editingFinished, this, [this] {
        const int32_t k = SelectedAnimation();
        if (k < 0) return;
        // AnimationUpdating is set around setText so the textChanged it fires does not reach
        // SetAnimationSpeed.
        AnimationUpdating = true;
        inp_fpf->setText(QString::number(wnd_cmped->Map.TileAnimations[size_t(k)].CycleTime));
        AnimationUpdating = false;
    });
    connect(frames, &QPlainTextEdit::textChanged, this, [this] { framesChange(); });
    connect(btn_addframe, &QPushButton::clicked, this, [this] { btn_addframeClick(); });
    connect(btn_removeframe, &QPushButton::clicked, this, [this] { btn_removeframeClick(); });
    connect(btn_setframeselected, &QPushButton::clicked, this, [this] { btn_setframeselectedClick(); });
    connect(Curr_anim, &TTileGrid::CellClicked, this, [this] { Curr_animClick(); });
    connect(Curr_anim, &TTileGrid::CellDoubleClicked, this, [this] { Curr_animDblClick(); });
    connect(FramePicker, &TTileGrid::CellDoubleClicked, this, [this] { FramePickerDblClick(); });
    // Enter in the picker does the same as the Set selected button.
    connect(FramePicker, &TTileGrid::EnterPressed, this, [this] { btn_setframeselectedClick(); });
    // A resize changes how many rows fit, so the picker is reshaped.
    connect(FramePicker, &TTileGrid::Resized, this, [this] { FormResize(); });
}

bool Twnd_animeditor::event(QEvent* event)
{
    // The base class handles the event first. Each activation then rebuilds the window from the
    // map, so changes made in the main window (another map, another pack) show up.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return handled;
}

void Twnd_animeditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is centred only on its first show; later shows keep wherever the user moved it.
    if (centred_) return;
    centred_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

int32_t Twnd_animeditor::TileCount() const
{
    if (wnd_cmped == nullptr || !wnd_cmped->Map.Loaded) return 0;
    // With a map loaded the tiles run from 0 to MaxTileIndex, so the count is that index plus 1.
    return wnd_cmped->Editor.MaxTileIndex + 1;
}

QImage Twnd_animeditor::TilePicture(int32_t tile) const
{
    if (wnd_cmped == nullptr || !wnd_cmped->Map.Loaded) return {};
    return wnd_cmped->TileThumbnail(tile, 0, false);
}

int32_t Twnd_animeditor::SelectedAnimation() const
{
    if (wnd_cmped == nullptr) return -1;
    const int32_t k = animations->currentRow();
    // A list row the map's TileAnimations does not have counts as no selection, so callers can
    // index the vector without a further check.
    return k >= 0 && size_t(k) < wnd_cmped->Map.TileAnimations.size() ? k : -1;
}

int32_t Twnd_animeditor::PickedTile() const
{
    const int32_t tile = FramePickerTile(FramePicker->SelectedColumn(), FramePicker->SelectedRow(), FramePicker->Rows());
    return tile < TileCount() ? tile : -1;
}

void Twnd_animeditor::ShowEntry(int32_t k)
{
    // item(k) is null for a row not in the list, and then nothing changes.
    if (QListWidgetItem* item = animations->item(k)) item->setText(Q(AnimationEntryText(wnd_cmped->Map.TileAnimations[size_t(k)])));
}

void Twnd_animeditor::Changed()
{
    wnd_cmped->MarkMapChanged();
}

void Twnd_animeditor::RefreshFromMap()
{
    if (wnd_cmped == nullptr) return;
    const std::vector<Tanimation>& list = wnd_cmped->Map.TileAnimations;
    int32_t keep = animations->currentRow();
    {
        // Signals are blocked while the list is cleared and refilled, so currentRowChanged does
        // not run animationsClick on a half-built list. animationsClick runs once, after the block
        // ends.
        const QSignalBlocker quiet(animations);
        animations->clear();
        for (const Tanimation& anim : list) {
            auto* item = new QListWidgetItem(Q(AnimationEntryText(anim)), animations);
            item->setSizeHint(QSize(0, 13));
        }
        // The previous row is kept while the map still has it; otherwise the first row is
        // selected, or -1 when the list is empty.
        if (keep < 0 || size_t(keep) >= list.size()) keep = list.empty() ? -1 : 0;
        animations->setCurrentRow(keep);
    }
    animationsClick();
    FormResize();  // the pack may have changed
}

void Twnd_animeditor::FormActivate()
{
    RefreshFromMap();
}

void Twnd_animeditor::FormResize()
{
    // The picked tile is read before reshaping so the same tile stays selected. When the number of
    // rows changes, that tile lands in a different cell, which FramePickerCell works out.
    const int32_t picked = FramePickerTile(FramePicker->SelectedColumn(), FramePicker->SelectedRow(), FramePicker->Rows());
    const int32_t rows = FramePickerRows(FramePicker->height());
    FramePicker->SetShape(FramePickerColumns(TileCount(), rows), rows);
    const TPickerCell cell = FramePickerCell(picked, rows);
    FramePicker->SelectCell(cell.column, cell.row);
}

void Twnd_animeditor::animationsClick()
{
    const int32_t k = SelectedAnimation();
    AnimationUpdating = true;
    if (k >= 0) {
        const Tanimation& anim = wnd_cmped->Map.TileAnimations[size_t(k)];
        inp_fpf->setText(QString::number(anim.CycleTime));
        frames->setPlainText(Q(FrameLinesText(anim)));
    } else {
        inp_fpf->clear();
        frames->clear();
    }
    inp_fpf->setEnabled(k >= 0);
    AnimationUpdating = false;
    // Curr_anim gets one column per frame in a single row, and zero columns when no animation is
    // selected.
    Curr_anim->SetShape(k >= 0 ? int32_t(wnd_cmped->Map.TileAnimations[size_t(k)].Frames.size()) : 0, 1);
}

void Twnd_animeditor::btn_addanimClick()
{
    if (wnd_cmped == nullptr) return;
    AddAnimation(wnd_cmped->Map);
    // The new list item gets a fixed entry text. The current row does not change, so the controls
    // keep showing the previous selection.
    auto* item = new QListWidgetItem(Q(std::u16string(NewAnimationEntryText)), animations);
    item->setSizeHint(QSize(0, 13));
    Changed();
}

void Twnd_animeditor::btn_delanimClick()
{
    const int32_t k = SelectedAnimation();
    if (k < 0) return;
    // DeleteAnimation returns the row to select next. The item is removed and freed with signals
    // blocked, then animationsClick refills the controls once.
    const int32_t next = DeleteAnimation(wnd_cmped->Map, k);
    {
        const QSignalBlocker quiet(animations);
        delete animations->takeItem(k);
        animations->setCurrentRow(next);
    }
    Changed();
    animationsClick();
}

void Twnd_animeditor::inp_tileChange()
{
    if (AnimationUpdating) return;
    const int32_t k = SelectedAnimation();
    // A text SetAnimationSpeed refuses leaves the map unchanged. The editingFinished handler later
    // restores the kept speed in the field.
    if (k >= 0 && SetAnimationSpeed(wnd_cmped->Map, k, inp_fpf->text().toStdU16String())) Changed();
}

void Twnd_animeditor::framesChange()
{
    if (AnimationUpdating) return;
    const int32_t k = SelectedAnimation();
    if (k < 0) return;
    // animationsClick is not called here, so the text the user is typing is never replaced. The
    // list entry and the frame row are still updated even when ApplyFrameLines reports no change.
    if (ApplyFrameLines(wnd_cmped->Map, k, frames->toPlainText().toStdU16String())) Changed();
    ShowEntry(k);
    Curr_anim->SetShape(int32_t(wnd_cmped->Map.TileAnimations[size_t(k)].Frames.size()), 1);
}

void Twnd_animeditor::btn_addframeClick()
{
    if (AnimationUpdating) return;
    const int32_t k = SelectedAnimation();
    if (k < 0 || !AddAnimationFrame(wnd_cmped->Map, k)) return;
    Changed();
    ShowEntry(k);
    animationsClick();
}

void Twnd_animeditor::btn_removeframeClick()
{
    const int32_t k = SelectedAnimation();
    // The frame removed is the one at Curr_anim's selected column.
    if (k < 0 || !RemoveAnimationFrame(wnd_cmped->Map, k, Curr_anim->SelectedColumn())) return;
    Changed();
    ShowEntry(k);
    animationsClick();
}

void Twnd_animeditor::FramePickerDblClick()
{
    const int32_t k = SelectedAnimation();
    const int32_t tile = PickedTile();
    // A picker cell past the last tile gives -1 and stops here. Otherwise an empty frame is
    // appended and then set to the picked tile as the last frame, at index size-1.
    if (k < 0 || tile < 0 || !AddAnimationFrame(wnd_cmped->Map, k)) return;
    SetAnimationFrame(wnd_cmped->Map, k, int32_t(wnd_cmped->Map.TileAnimations[size_t(k)].Frames.size()) - 1, tile);
    Changed();
    ShowEntry(k);
    animationsClick();
}

void Twnd_animeditor::btn_setframeselectedClick()
{
    const int32_t k = SelectedAnimation();
    const int32_t tile = PickedTile();
    // Setting a frame needs at least one frame to exist. The label shows the picked index even if
    // SetAnimationFrame then refuses.
    if (k < 0 || tile < 0 || wnd_cmped->Map.TileAnimations[size_t(k)].Frames.empty()) return;
    Label3->setText(QStringLiteral("Tile Index: %1").arg(tile));
    if (!SetAnimationFrame(wnd_cmped->Map, k, Curr_anim->SelectedColumn(), tile)) return;
    Changed();
    ShowEntry(k);
    animationsClick();
}

void Twnd_animeditor::Curr_animClick()
{
    const int32_t k = SelectedAnimation();
    if (k < 0) return;
    const std::vector<uint16_t>& f = wnd_cmped->Map.TileAnimations[size_t(k)].Frames;
    const int32_t column = Curr_anim->SelectedColumn();
    if (size_t(column) >= f.size()) return;
    // The picker jumps to the cell holding the tile of the clicked frame.
    const TPickerCell cell = FollowFrameCell(f[size_t(column)], TileCount(), FramePicker->Rows());
    FramePicker->SelectCell(cell.column, cell.row);
}

void Twnd_animeditor::Curr_animDblClick()
{
    // The press that comes before a double-click has already selected the cell, so a double-click
    // removes the frame that was clicked.
    btn_removeframeClick();
}
