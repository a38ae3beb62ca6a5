// The texture picker in the left panel: the tile grid with its keyword filter, the painting tile with its
// turn and mirror, and the tile's material and keywords.
#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Map_draw.h"
#include "sys_format.h"
#include "Editor_mapfiles.h"
#include "sysedit.h"
#include "u_anim.h"
#include "u_cmped.h"

namespace {

// Wraps QString::fromStdU16String so the map's UTF-16 names, descriptions and formatted labels go
// into widgets with one short call.
QString Q(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// The grid's cells; which tile a cell shows is the window's list, read column by column.
class TTileGridModel final : public QAbstractTableModel {
public:
    explicit TTileGridModel(QObject* parent) : QAbstractTableModel(parent) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
    // No cell carries data, and TTileGridDelegate draws every cell itself, so the model only gives
    // the view its row and column counts.
    QVariant data(const QModelIndex&, int) const override { return {}; }
    void SetSize(int rows, int columns)
    {
        // A model reset makes the view drop its current index and selection and lay itself out
        // again, so it is skipped when neither count changes.
        if (rows == rows_ && columns == columns_) return;
        beginResetModel();
        rows_ = rows;
        columns_ = columns;
        endResetModel();
    }

private:
    // Both counts stay 0 until the first SetSize, so the view shows no cells before
    // createfilteredlist has run.
    int rows_ = 0;
    int columns_ = 0;
};

// DrawGrid2DrawCell: the tile's picture, and a red double frame around the painting tile.
class TTileGridDelegate final : public QStyledItemDelegate {
public:
    TTileGridDelegate(Twnd_cmped& window, QObject* parent) : QStyledItemDelegate(parent), w_(window) {}
    // The base class's paint is never called, so the style draws no selection highlight or focus
    // frame; the red frame around the painting tile is the only mark of the choice.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A cell past the last item stays cleared.
        const QRect r = option.rect;
        // Rows is checked before it is handed to TileGridItemAt, and with no map or an empty list
        // nothing is painted at all.
        if (!w_.Map.Loaded || w_.TileList.FilterTileList.empty() || w_.TileGrid.Rows <= 0) return;
        const int32_t i = TileGridItemAt({index.column(), index.row()}, w_.TileGrid.Rows);
        // The last column can be partly filled, so a cell whose item index runs past the list's
        // end is left unpainted.
        if (i < 0 || size_t(i) >= w_.TileList.FilterTileList.size()) return;
        const int32_t tile = w_.TileList.FilterTileList[size_t(i)];
        painter->fillRect(r, Qt::black);
        // The grid always shows the tile unturned and unmirrored at the cell size; a null picture,
        // for instance before the view is ready, leaves the cell black.
        const QImage picture = w_.TileThumbnail(tile, 0, false, w_.TileCellSize, w_.TileCellSize);
        if (!picture.isNull()) painter->drawImage(r.topLeft(), picture);
        if (tile == w_.Editor.PaintTile) {
            painter->setPen(Qt::red);
            painter->setBrush(Qt::NoBrush);
            // The -1 keeps the outline of the one-pixel pen inside the cell, and the second
            // rectangle sits two pixels further in, so a 64-pixel cell gets frames at its edge and
            // at 2..61.
            painter->drawRect(r.adjusted(0, 0, -1, -1));
            painter->drawRect(r.adjusted(2, 2, -3, -3));
        }
    }

private:
    // The delegate's parent is DrawGrid2, a child of the window, so the window outlives this
    // reference.
    Twnd_cmped& w_;
};

// The grid swallows the keys that reach it (the view's own act on the view first) and wheel turns (the
// toolbar takes the focus), and rebuilds its list when its height changes.
class TTileGridFilter final : public QObject {
public:
    explicit TTileGridFilter(Twnd_cmped& window) : QObject(&window), w_(window) {}
    // The same filter watches the view, its viewport and its horizontal scroll bar, so whichever
    // of them gets a key or wheel event, the result is the same.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // A shortcut of the window still works: only keys the grid would use are kept from it.
            if (event->type() == QEvent::ShortcutOverride) return false;
            // The event is consumed and the focus moves off the grid, so arrow keys never move the
            // view's current cell away from the painting tile.
            GiveFocusAway();
            return true;
        case QEvent::Wheel:
            // The wheel is eaten on the cells and on the scroll bar alike, so the grid scrolls
            // only by dragging its bar, and the focus leaves the grid.
            GiveFocusAway();
            return true;
        case QEvent::Resize:
            // Only the view's own resize counts, because TileGridGeometry derives the rows from
            // DrawGrid2's height; returning false lets the view still lay itself out.
            if (watched == w_.DrawGrid2) w_.createfilteredlist();
            return false;
        default: return false;
        }
    }

private:
    void GiveFocusAway()
    {
        // The toolbar is looked up by its object name each time; it has a strong focus policy, so
        // it can take the focus, and the window takes it when no such bar exists.
        if (auto* bar = w_.findChild<QToolBar*>(QStringLiteral("CoolBar1")))
            bar->setFocus();
        else
            w_.setFocus();
    }
    Twnd_cmped& w_;
};

// A click on the painting tile's picture draws it again and shows its material and keywords.
class TTexselClick final : public QObject {
public:
    explicit TTexselClick(Twnd_cmped& window) : QObject(&window), w_(window) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only a left-button release counts, and false is returned, so the label still gets every
        // event.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            w_.texselClick();
        return false;
    }

private:
    Twnd_cmped& w_;
};

}  // namespace

void Twnd_cmped::CreateTilePanels()
{
    pnl_texselector = new QWidget(panel_left_editor);
    pnl_texselector->setObjectName(QStringLiteral("pnl_texselector"));
    pnl_texselector->setMinimumWidth(280);
    auto* v = new QVBoxLayout(pnl_texselector);
    v->setContentsMargins(4, 4, 4, 4);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Filter:"), pnl_texselector));
    input_searchfilter = new QLineEdit(pnl_texselector);
    input_searchfilter->setObjectName(QStringLiteral("input_searchfilter"));
    filterRow->addWidget(input_searchfilter, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("Big"), pnl_texselector);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    filterRow->addWidget(CheckBox1);
    v->addLayout(filterRow);

    DrawGrid2 = new QTableView(pnl_texselector);
    DrawGrid2->setObjectName(QStringLiteral("DrawGrid2"));
    // The model is parented to the view, and createfilteredlist casts the view's model back to
    // TTileGridModel, so the model must not be replaced.
    DrawGrid2->setModel(new TTileGridModel(DrawGrid2));
    DrawGrid2->setItemDelegate(new TTileGridDelegate(*this, DrawGrid2));
    DrawGrid2->horizontalHeader()->hide();
    DrawGrid2->verticalHeader()->hide();
    // Each section is as large as a thumbnail, so one tile picture fills one cell exactly;
    // CheckBox1Change sets both sizes again when the size changes.
    DrawGrid2->horizontalHeader()->setDefaultSectionSize(TileCellSize);
    DrawGrid2->verticalHeader()->setDefaultSectionSize(TileCellSize);
    DrawGrid2->horizontalHeader()->setMinimumSectionSize(1);
    DrawGrid2->verticalHeader()->setMinimumSectionSize(1);
    DrawGrid2->setShowGrid(false);
    DrawGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DrawGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The rows fit the height and the list grows into more columns, so only horizontal scrolling
    // is needed.
    DrawGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DrawGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DrawGrid2->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    DrawGrid2->setMinimumHeight(100);
    DrawGrid2->setProperty("usesNoKeys", true);  // the view's keys act over it
    auto* gridFilter = new TTileGridFilter(*this);
    DrawGrid2->installEventFilter(gridFilter);
    DrawGrid2->viewport()->installEventFilter(gridFilter);
    DrawGrid2->horizontalScrollBar()->installEventFilter(gridFilter);  // its wheel as the cells' wheel
    v->addWidget(DrawGrid2, 1);

    v->addWidget(new QLabel(QStringLiteral("Selected Texture for painting:"), pnl_texselector));
    auto* paintRow = new QHBoxLayout;
    texsel = new QLabel(pnl_texselector);
    texsel->setObjectName(QStringLiteral("texsel"));
    texsel->setFixedSize(64, 64);
    texsel->setStyleSheet(QStringLiteral("background: black"));
    texsel->installEventFilter(new TTexselClick(*this));
    paintRow->addWidget(texsel);
    auto* turnColumn = new QVBoxLayout;
    auto* turnRow = new QHBoxLayout;
    auto* turns = new QButtonGroup(pnl_texselector);
    turns->setExclusive(true);
    // The labels are degrees, and the button's index i, the number of quarter turns, is the tag
    // rot3Click stores as PaintRotation.
    static const char* const turnNames[4] = {"0", "90", "180", "270"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(pnl_texselector);
        b->setText(QString::fromLatin1(turnNames[i]));
        b->setObjectName(QStringLiteral("rot%1").arg(i));
        b->setCheckable(true);
        turns->addButton(b, i);
        turnRow->addWidget(b);
        rotButtons[size_t(i)] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { rot3Click(i); });
    }
    // One button starts down, because an exclusive group has no checked button until one is set.
    rotButtons[0]->setChecked(true);
    turnColumn->addLayout(turnRow);
    auto* stepRow = new QHBoxLayout;
    auto* left = new QToolButton(pnl_texselector);
    left->setObjectName(QStringLiteral("btn_lefttate"));
    left->setText(QStringLiteral("\u21BA"));
    left->setToolTip(QStringLiteral("Turn left"));
    btn_lefttate = left;
    auto* right = new QToolButton(pnl_texselector);
    right->setObjectName(QStringLiteral("btn_righttate"));
    right->setText(QStringLiteral("\u21BB"));
    right->setToolTip(QStringLiteral("Turn right"));
    btn_righttate = right;
    check_flip = new QCheckBox(QStringLiteral("Mirror"), pnl_texselector);
    check_flip->setObjectName(QStringLiteral("check_flip"));
    stepRow->addWidget(left);
    stepRow->addWidget(right);
    stepRow->addWidget(check_flip);
    stepRow->addStretch(1);
    turnColumn->addLayout(stepRow);
    paintRow->addLayout(turnColumn, 1);
    v->addLayout(paintRow);

    cbox_material = new QComboBox(pnl_texselector);
    cbox_material->setObjectName(QStringLiteral("cbox_material"));
    // The combo's index is the material number; texselClick selects by it and cbox_materialChange
    // writes it back.
    for (const auto& name : MaterialNames) cbox_material->addItem(Q(std::u16string(name)));
    v->addWidget(cbox_material);
    Label2 = new QLabel(QStringLiteral("Keywords for this texture:"), pnl_texselector);
    Label2->setObjectName(QStringLiteral("Label2"));
    v->addWidget(Label2);
    tile_description = new QPlainTextEdit(pnl_texselector);
    tile_description->setObjectName(QStringLiteral("tile_description"));
    tile_description->setFixedHeight(80);
    v->addWidget(tile_description);
    panel_left_layout->addWidget(pnl_texselector, 1);

    connect(input_searchfilter, &QLineEdit::textChanged, this, &Twnd_cmped::input_searchfilterChange);
    connect(CheckBox1, &QCheckBox::toggled, this, &Twnd_cmped::CheckBox1Change);
    connect(DrawGrid2, &QTableView::clicked, this,
            [this](const QModelIndex& index) { DrawGrid2Click(index.column(), index.row()); });
    connect(left, &QToolButton::clicked, this, &Twnd_cmped::btn_lefttateClick);
    connect(right, &QToolButton::clicked, this, &Twnd_cmped::btn_righttateClick);
    connect(check_flip, &QCheckBox::toggled, this, &Twnd_cmped::check_flipClick);
    // Both this signal and the next also fire when texselClick fills the widgets, which is why
    // their handlers check texselUpdating_.
    connect(cbox_material, &QComboBox::currentIndexChanged, this, &Twnd_cmped::cbox_materialChange);
    connect(tile_description, &QPlainTextEdit::textChanged, this, &Twnd_cmped::tile_descriptionChange);

    CreateMinimap();
    CreateViewMapHelpMenus();
}

void Twnd_cmped::RefreshTilePanels()
{
    const TMapGLTexturePack* pack = MapGLTextures(Map);
    // MaxTileIndex is set first because createfilteredlist passes it on; it is -1 when no map is
    // loaded or there is no texture pack.
    Editor.MaxTileIndex = Map.Loaded && pack ? MaxTileIndexOf(int64_t(pack->Pack.items.size())) : -1;
    // The kept pictures may come from the previous pack, so they are dropped before anything is
    // drawn again.
    ClearThumbnails();
    createfilteredlist();
    // Every picture is drawn again, also where the grid's layout stayed as it was.
    DrawGrid2->viewport()->update();
    // The painting tile's picture, material and keywords are shown again for the new map.
    texselClick();
    newselection();  // the block panel's faces
    redrawMinimap();
    RefreshStatusCacheProbe();
    if (wnd_options != nullptr) wnd_options->RefreshFromMap();
    if (wnd_animeditor != nullptr && wnd_animeditor->isVisible()) wnd_animeditor->RefreshFromMap();
}

void Twnd_cmped::createfilteredlist()
{
    // A resize can reach this before CreateTilePanels has built the grid.
    if (DrawGrid2 == nullptr) return;
    TileList = ::createfilteredlist(Map, input_searchfilter->text().toStdU16String(), Editor.MaxTileIndex,
                                    Editor.PaintTile);
    // The list's position of the painting tile is copied into Editor; DrawGrid2Click later keeps
    // both copies in step.
    Editor.TileListIndex = TileList.TileListIndex;
    TileGrid = TileGridGeometry(DrawGrid2->height(), TileCellSize, int32_t(TileList.FilterTileList.size()));
    static_cast<TTileGridModel*>(DrawGrid2->model())->SetSize(TileGrid.Rows, TileGrid.Columns);
    const TTileGridState state = TileGridStateOf(TileList, TileGrid);
    // The current cell follows the painting tile; when the tile is filtered out or there are no
    // rows, the selection is cleared instead.
    if (TileList.TileListIndex >= 0 && TileGrid.Rows > 0) {
        const QModelIndex current = DrawGrid2->model()->index(state.Current.Row, state.Current.Column);
        DrawGrid2->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    } else {
        DrawGrid2->selectionModel()->clearCurrentIndex();
        DrawGrid2->clearSelection();
    }
    // The cells are repainted only when TileGridStateOf gives a state unlike the last one, or when
    // gridStateKnown_ is false, which CheckBox1Change forces after a size change.
    if (!gridStateKnown_ || !(state == gridState_)) DrawGrid2->viewport()->update();
    gridState_ = state;
    gridStateKnown_ = true;
}

void Twnd_cmped::settexturepicker(uint16_t Tile, int32_t Turns, bool Mirror)
{
    const std::u16string filter = input_searchfilter ? input_searchfilter->text().toStdU16String() : std::u16string();
    // ChooseTextureForPainting settles the tile, the rotation and whether the filter must be
    // cleared; the caller's Mirror is taken as it is.
    const TTexturePickerChoice c =
        ChooseTextureForPainting(Map, filter, Editor.MaxTileIndex, Tile, Turns, Editor.PaintRotation);
    Editor.PaintTile = c.PaintTile;
    Editor.PaintRotation = c.PaintRotation;
    Editor.PaintMirror = Mirror;
    if (input_searchfilter != nullptr) {
        // The blockers last to the end of this block, so clearing the filter and setting the
        // mirror box do not call input_searchfilterChange and check_flipClick; setChecked on a
        // tool button emits no clicked, so rot3Click is not called either.
        const QSignalBlocker quiet(input_searchfilter);
        if (c.FilterCleared) input_searchfilter->clear();
        const QSignalBlocker quietFlip(check_flip);
        check_flip->setChecked(Mirror);
        // The range check keeps the index inside the four rotButtons.
        if (Editor.PaintRotation >= 0 && Editor.PaintRotation <= 3) rotButtons[size_t(Editor.PaintRotation)]->setChecked(true);
        createfilteredlist();
        DrawGrid2->viewport()->update();
        texselClick();
    }
    // Choosing a texture always switches to the draw tool, even when the panels are not built.
    ChooseDrawTool();
}

void Twnd_cmped::texselClick()
{
    if (texsel == nullptr) return;
    const int32_t tile = Editor.PaintTile;
    // The picture uses the current turn and mirror at the label's size, 64 by 64, and an empty
    // pixmap replaces it when no picture comes back.
    QImage picture = TileThumbnail(tile, Editor.PaintRotation, Editor.PaintMirror, texsel->width(), texsel->height());
    texsel->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
    // The picture is updated even for an index outside TileInfo, but the material and keywords are
    // then left as they were.
    if (tile < 0 || size_t(tile) >= Map.TileInfo.size()) return;
    const TTileInfo& info = Map.TileInfo[size_t(tile)];
    // While the flag is set, cbox_materialChange and tile_descriptionChange return at once, so
    // filling the widgets neither writes to the map nor marks it changed.
    texselUpdating_ = true;
    // The memo shows lines; the map keeps its CR LF between them.
    QString text = Q(info.Description);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The text is set only when it differs, so the memo's cursor and undo history survive when the
    // same tile is shown again.
    if (tile_description->toPlainText() != text) tile_description->setPlainText(text);
    Label2->setText(Q(FormatW(u"Keywords for this texture (%d):", tile)));
    const bool known = info.Material >= 0 && info.Material < int32_t(MaterialNames.size());
    // An unknown material gives index -1, which leaves the combo empty.
    cbox_material->setCurrentIndex(known ? info.Material : -1);
    texselUpdating_ = false;
}

void Twnd_cmped::rot3Click(int32_t tag)
{
    // A direct turn button only stores the rotation; the turn-left and turn-right buttons go
    // through settexturepicker instead.
    Editor.PaintRotation = tag;
    texselClick();
}

void Twnd_cmped::check_flipClick()
{
    Editor.PaintMirror = check_flip->isChecked();
    texselClick();
}

void Twnd_cmped::btn_lefttateClick()
{
    // Going through settexturepicker makes the new rotation go through ChooseTextureForPainting
    // and moves the checked turn button with it.
    settexturepicker(uint16_t(Editor.PaintTile), PreviousPaintRotation(Editor.PaintRotation), check_flip->isChecked());
}

void Twnd_cmped::btn_righttateClick()
{
    settexturepicker(uint16_t(Editor.PaintTile), NextPaintRotation(Editor.PaintRotation), check_flip->isChecked());
}

// The tile is already in the filtered list, so its index is stored directly, no new list is built,
// and the repaint moves the red frame.
void Twnd_cmped::DrawGrid2Click(int32_t column, int32_t row)
{
    if (TileGrid.Rows <= 0) return;
    const int32_t i = TileGridItemAt({column, row}, TileGrid.Rows);
    if (i < 0 || size_t(i) >= TileList.FilterTileList.size()) return;
    Editor.PaintTile = TileList.FilterTileList[size_t(i)];
    Editor.TileListIndex = TileList.TileListIndex = i;
    texselClick();
    DrawGrid2->viewport()->update();
}

void Twnd_cmped::CheckBox1Change()
{
    // Marking the state unknown makes createfilteredlist repaint, because a state that compares
    // equal can still need new pictures; the cache is keyed by size, so the new size renders fresh
    // ones.
    TileCellSize = CheckBox1->isChecked() ? 128 : 64;
    DrawGrid2->horizontalHeader()->setDefaultSectionSize(TileCellSize);
    DrawGrid2->verticalHeader()->setDefaultSectionSize(TileCellSize);
    gridStateKnown_ = false;
    createfilteredlist();
}

void Twnd_cmped::input_searchfilterChange()
{
    createfilteredlist();
    // The repaint here happens even when createfilteredlist finds an unchanged state.
    DrawGrid2->viewport()->update();
}

void Twnd_cmped::cbox_materialChange()
{
    // Edits apply to the painting tile; they are ignored while texselClick fills the widgets or
    // when no valid tile is chosen.
    if (texselUpdating_ || Editor.PaintTile < 0 || size_t(Editor.PaintTile) >= Map.TileInfo.size()) return;
    const int32_t material = cbox_material->currentIndex();
    // An empty combo gives -1, which must not overwrite the tile's material.
    if (material < 0) return;
    TTileInfo& info = Map.TileInfo[size_t(Editor.PaintTile)];
    if (info.Material == material) return;
    info.Material = material;
    MarkMapChanged();
}

void Twnd_cmped::tile_descriptionChange()
{
    if (texselUpdating_ || Editor.PaintTile < 0 || size_t(Editor.PaintTile) >= Map.TileInfo.size()) return;
    QString text = tile_description->toPlainText();
    // This reverses texselClick's conversion, so unchanged text compares equal: "a\r\nb" is shown
    // as "a\nb", comes back as "a\r\nb", and the map is not marked changed.
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    std::u16string description = text.toStdU16String();
    TTileInfo& info = Map.TileInfo[size_t(Editor.PaintTile)];
    if (info.Description == description) return;
    info.Description = std::move(description);
    MarkMapChanged();
}
