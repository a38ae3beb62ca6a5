// The block panel (EditBar): the five faces of the selection start cell, solidity, pedestrians, shape,
// face turn and mirror; and the terrain panel of slopes, corners and partial shapes.
#include <QAbstractListModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "Map_draw.h"
#include "u_cmped.h"
#include "u_cmped_view.h"

namespace {

// Each face image is 64 pixels square; its frame is 68, so the image placed at (2, 2) leaves a
// 2-pixel coloured border on every side that shows the red or black mark.
constexpr int FaceImageSize = 64;
constexpr int FaceFrameSize = FaceImageSize + 4;
constexpr int FaceBoxSize = 210;  // room for a side clear of the lid at any turn

// The shape box's rows: the 78 standard shapes before the first map, every template from then on.
class TShapeModel final : public QAbstractListModel {
public:
    // The model keeps a reference to the map, so the map must outlive it; here the model's parent
    // is the shape box, which belongs to the window that owns the map.
    explicit TShapeModel(const TPlexburyCubeMap& map, QObject* parent) : QAbstractListModel(parent), map_(map) {}
    // A flat list: only the invisible root has rows, and any real index has no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display role answers; every other role gets an empty QVariant, so Qt falls back
        // to its defaults.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return QString::fromStdU16String(ItemText(index.row()));
    }
    // The closed box shows what the open list draws.
    std::u16string ItemText(int row) const { return ShapeItemText(map_, row); }
    // A full reset rather than row inserts: the row count can jump between the standard-name count
    // and BlockTemplateCount. A reset also drops the combo's current index, which is why
    // RefreshShapeBox saves and restores it around this call.
    void Refill()
    {
        beginResetModel();
        rows_ = map_.GeometryTemplates.empty() ? int(StandardShapeNames.size()) : BlockTemplateCount;
        endResetModel();
    }

private:
    const TPlexburyCubeMap& map_;
    // Starts at the standard-name count, so the box already has its rows before the first Refill
    // and before any map is loaded.
    int rows_ = int(StandardShapeNames.size());
};

// Draws an item as its template's name, or its number when the name is empty or no map is loaded.
class TShapeDelegate final : public QStyledItemDelegate {
public:
    TShapeDelegate(const TPlexburyCubeMap& map, QObject* parent) : QStyledItemDelegate(parent), map_(map) {}
    // The delegate paints the open list itself: highlight or base background, a dotted box inside
    // a selected row, then the text indented 2 pixels. It uses the same ShapeItemText as the
    // model, so the list and the closed box read alike.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        if (selected) {
            p->setPen(QPen(option.palette.highlightedText().color(), 1, Qt::DotLine));
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdU16String(ShapeItemText(map_, index.row())));
    }

private:
    const TPlexburyCubeMap& map_;
};

// Clicks on the face images, and every key typed into the shape box.
class TBlockPanelFilter final : public QObject {
public:
    explicit TBlockPanelFilter(Twnd_cmped& w) : QObject(&w), w_(w) {}

protected:
    // One filter serves the five face images and the shape box. Returning true consumes the event;
    // returning false lets the watched widget handle it normally.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only input events: the window may be half destroyed when its children hide.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            // component2index gives -1 for anything that is not a face image, such as the shape
            // box, so such clicks fall through to the widget.
            const int face = Twnd_cmped::component2index(watched);
            // Only the left button edits: a right or middle click is no paint stroke.
            if (face < 0 || static_cast<const QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            // A double click arrives as a press followed by a double-click event, so a double
            // click first edits the face as a single click and then clears it.
            if (type == QEvent::MouseButtonPress) w_.TileEditBlockFaceClick(face);
            else w_.ClearTileFace(face);  // after the click of its first press
            return true;
        }
        // The key is consumed here and never reaches the combo; moving focus to the view makes the
        // following keys go there.
        if (type == QEvent::KeyPress && watched == w_.box_BlockGeometryShape) {
            // The arrow keys never scroll the shape list: they act on the view before they reach it.
            w_.Panel1->setFocus();
            return true;
        }
        return false;
    }

private:
    Twnd_cmped& w_;
};

// Makes a tool button with an object name, a text and an integer "Tag" property that TagOf reads
// back. Buttons are checkable unless the caller passes false.
QToolButton* PanelButton(QWidget* parent, const char* name, const QString& text, int32_t tag, bool checkable = true)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setProperty("Tag", tag);
    b->setCheckable(checkable);
    return b;
}

// A missing or non-numeric "Tag" property converts to 0.
int32_t TagOf(const QObject* o)
{
    return o->property("Tag").toInt();
}

}  // namespace

// Builds the block panel inside EditBar. The one filter is parented to the window, so it lives as
// long as the window and serves both the face images and the shape box.
void Twnd_cmped::CreateBlockPanel()
{
    auto* filter = new TBlockPanelFilter(*this);
    auto* panel = new QWidget(EditBar);
    panel->setObjectName(QStringLiteral("BlockPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);

    // The five faces around the lid; the side frames turn with the camera, never over the lid.
    FacePanelBox = new QWidget(panel);
    FacePanelBox->setObjectName(QStringLiteral("FacePanelBox"));
    // The box is 220 wide and 210 high; PlaceSideFacePanels moves the frames within it.
    FacePanelBox->setFixedSize(FaceBoxSize + 10, FaceBoxSize);
    // Pointers to members let one loop create each frame and image and store them in the window's
    // own fields.
    struct Face {
        QFrame* Twnd_cmped::*frame;
        QLabel* Twnd_cmped::*image;
        const char* frameName;
        const char* imageName;
    };
    // The row index f is used as the face number: by the Hint property and the tooltip here, and
    // by the images arrays in refreshblocktilesClick and FramePanelFace. Keep this order the same
    // as those arrays.
    const Face faces[5] = {
        {&Twnd_cmped::panellid, &Twnd_cmped::lidtile, "panellid", "lidtile"},
        {&Twnd_cmped::panelwest, &Twnd_cmped::westtile, "panelwest", "westtile"},
        {&Twnd_cmped::paneleast, &Twnd_cmped::easttile, "paneleast", "easttile"},
        {&Twnd_cmped::panelnorth, &Twnd_cmped::northtile, "panelnorth", "northtile"},
        {&Twnd_cmped::Panelsouth, &Twnd_cmped::southtile, "Panelsouth", "southtile"},
    };
    for (int f = 0; f < 5; ++f) {
        auto* frame = new QFrame(FacePanelBox);
        frame->setObjectName(QLatin1String(faces[f].frameName));
        frame->setFixedSize(FaceFrameSize, FaceFrameSize);
        frame->setAutoFillBackground(true);
        QPalette colour = frame->palette();  // red marks the face turn and mirror act on: the lid at first
        colour.setColor(QPalette::Window, f == FaceLid ? Qt::red : Qt::black);
        frame->setPalette(colour);
        auto* image = new QLabel(frame);
        image->setObjectName(QLatin1String(faces[f].imageName));
        image->setGeometry(2, 2, FaceImageSize, FaceImageSize);
        image->setProperty("Hint", f);
        image->setToolTip(QString::number(f));
        image->installEventFilter(filter);
        this->*faces[f].frame = frame;
        this->*faces[f].image = image;
    }
    // FacePanels is only iterated as a set, in FramePanelFace, so its order does not matter.
    FacePanels = {panelnorth, panelwest, panellid, paneleast, Panelsouth};
    layout->addWidget(FacePanelBox);

    // Not checkable; a click repaints the five images and then acts as a click on the lid
    // (fromButton true).
    refreshblocktiles = PanelButton(panel, "refreshblocktiles", QStringLiteral("refresh"), 0, false);
    refreshblocktiles->setToolTip(QStringLiteral("refresh"));
    connect(refreshblocktiles, &QToolButton::clicked, this, [this] { refreshblocktilesClick(true); });
    layout->addWidget(refreshblocktiles);

    SolidState = new QComboBox(panel);
    SolidState->setObjectName(QStringLiteral("SolidState"));
    // The combo's row index is the solidity value: newselection sets it from the cell, and
    // SolidStateClick reads it back. It stays disabled, so it only displays the value.
    for (std::u16string_view name : SolidityNames) SolidState->addItem(QString::fromUtf16(name.data(), qsizetype(name.size())));
    SolidState->setEnabled(false);
    layout->addWidget(SolidState);
    layout->addWidget(new QLabel(QStringLiteral("Logic behavior:"), panel));
    auto* solidRow = new QHBoxLayout;
    // Button ids equal the tags 0, 1 and 2, so SolidGroup->button(solidity) in newselection finds
    // the matching button directly.
    SolidGroup = new QButtonGroup(this);
    blockair = PanelButton(panel, "blockair", QStringLiteral("Air"), 0);
    btn_solid = PanelButton(panel, "btn_solid", QStringLiteral("Solid"), 1);
    btn_doublesided = PanelButton(panel, "btn_doublesided", QStringLiteral("Double Solid"), 2);
    for (QToolButton* b : {blockair, btn_solid, btn_doublesided}) {
        SolidGroup->addButton(b, TagOf(b));
        solidRow->addWidget(b);
        // The lambda reads the tag at click time, so the button's Tag property is the value that
        // gets applied.
        connect(b, &QToolButton::clicked, this, [this, b] { btn_solidClick(TagOf(b)); });
    }
    layout->addLayout(solidRow);
    BlockPedestrians = PanelButton(panel, "BlockPedestrians", QStringLiteral("Pedestrians"), 0);
    connect(BlockPedestrians, &QToolButton::clicked, this, &Twnd_cmped::BlockPedestriansClick);
    layout->addWidget(BlockPedestrians);

    box_BlockGeometryShape = new QComboBox(panel);
    box_BlockGeometryShape->setObjectName(QStringLiteral("box_BlockGeometryShape"));
    // Model and delegate are both children of the box, so they are destroyed with it; both read
    // Map by reference.
    box_BlockGeometryShape->setModel(new TShapeModel(Map, box_BlockGeometryShape));
    box_BlockGeometryShape->setItemDelegate(new TShapeDelegate(Map, box_BlockGeometryShape));
    box_BlockGeometryShape->setMaxVisibleItems(20);
    box_BlockGeometryShape->installEventFilter(filter);
    box_BlockGeometryShape->setProperty("usesNoKeys", true);  // the view's keys act over it
    // QComboBox::activated fires only on a user choice, not on setCurrentIndex from code; the
    // PanelUpdating check in the handler covers the programmatic case as well.
    connect(box_BlockGeometryShape, &QComboBox::activated, this, &Twnd_cmped::box_BlockGeometryShapeChange);
    layout->addWidget(box_BlockGeometryShape);

    layout->addWidget(new QLabel(QStringLiteral("Side properties:"), panel));
    auto* rotRow = new QHBoxLayout;
    RotGroup = new QButtonGroup(this);
    // Tags 0 to 3 are quarter turns and double as group ids, so RotGroup->button(FaceRotation(w))
    // in TileEditBlockFaceClick selects the right button.
    rot00 = PanelButton(panel, "rot00", QStringLiteral("0"), 0);
    rot11 = PanelButton(panel, "rot11", QStringLiteral("90"), 1);
    rot22 = PanelButton(panel, "rot22", QStringLiteral("180"), 2);
    rot33 = PanelButton(panel, "rot33", QStringLiteral("270"), 3);
    for (QToolButton* b : {rot00, rot11, rot22, rot33}) {
        RotGroup->addButton(b, TagOf(b));
        rotRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b] { rot11Click(TagOf(b)); });
    }
    layout->addLayout(rotRow);
    box_flip = new QCheckBox(QStringLiteral("Mirror"), panel);
    box_flip->setObjectName(QStringLiteral("box_flip"));
    // Only the user's clicks edit: ticking it from code to show a face changes no cell.
    connect(box_flip, &QCheckBox::clicked, this, &Twnd_cmped::box_flipClick);
    layout->addWidget(box_flip);
    box_flat = new QCheckBox(QStringLiteral("Transparent"), panel);
    box_flat->setObjectName(QStringLiteral("box_flat"));
    // Disabled: it only shows the picked tile's alpha flag, which TileEditBlockFaceClick sets.
    box_flat->setEnabled(false);
    layout->addWidget(box_flat);

    EditBarLayout->addWidget(panel);
    // The frames must be placed for the current camera yaw, and the images painted, once all
    // widgets exist; a false argument paints the images without editing any cell.
    PlaceSideFacePanels();
    refreshblocktilesClick(false);
}

void Twnd_cmped::CreateTerrainPanel()
{
    pnl_terrainsculpturing = new QWidget(EditBar);
    pnl_terrainsculpturing->setObjectName(QStringLiteral("pnl_terrainsculpturing"));
    auto* grid = new QGridLayout(pnl_terrainsculpturing);
    grid->setContentsMargins(4, 4, 4, 4);
    // A QButtonGroup is exclusive by default, and these buttons are checkable, so exactly one kind
    // stays down after the first click.
    auto* kinds = new QButtonGroup(this);
    struct Kind {
        QToolButton* Twnd_cmped::*button;
        const char* name;
        const char* text;
        int32_t tag;
    };
    // The three slope buttons share one kind tag; BuildSlope tells them apart by which one is
    // checked (8, 2 or 1 steps).
    const Kind kindButtons[] = {
        {&Twnd_cmped::btn_slope, "btn_slope", "45\u00b0", SlopeKindSlope},
        {&Twnd_cmped::btn_slope2, "btn_slope2", "2", SlopeKindSlope},
        {&Twnd_cmped::btn_slope8, "btn_slope8", "8", SlopeKindSlope},
        {&Twnd_cmped::AlignSpeedButton5, "AlignSpeedButton5", "Diag", SlopeKindDiagonal},
        {&Twnd_cmped::AlignSpeedButton4, "AlignSpeedButton4", "Diag3", SlopeKind3Sided},
        {&Twnd_cmped::AlignSpeedButton3, "AlignSpeedButton3", "Roof", SlopeKindRoof},
        {&Twnd_cmped::btnsidepartial, "btnsidepartial", "Side", SlopeKindPartialSide},
        {&Twnd_cmped::AlignSpeedButton6, "AlignSpeedButton6", "Corner", SlopeKindPartialCorner},
    };
    int column = 0;
    for (const Kind& k : kindButtons) {
        QToolButton* b = PanelButton(pnl_terrainsculpturing, k.name, QString::fromUtf8(k.text), k.tag);
        this->*k.button = b;
        kinds->addButton(b);
        // Four per row: for example, button 5 (Roof) goes to row 5 / 4 = 1, column 5 % 4 = 1, so
        // the kinds fill rows 0 and 1.
        grid->addWidget(b, column / 4, column % 4);
        ++column;
        connect(b, &QToolButton::clicked, this, [this, b] { SingleBlockDirectionSelector(b); });
    }
    // Checking from code sends no clicked signal, so SingleBlockDirectionSelector does not run
    // here.
    btn_slope8->setChecked(true);

    // The edges (slopes and partial sides) and the corners share the places of a 3 x 3 grid; a hidden one
    // keeps its place, so that no row closes up and no button moves when the kind changes.
    struct Place {
        QToolButton* Twnd_cmped::*button;
        const char* name;
        const char* text;
        int32_t tag, row, col;
    };
    // The arrows take rows 2 to 4 and columns 0 to 2, below the kind rows; the edge tags are
    // passed straight to BuildSlope.
    const Place edges[] = {
        {&Twnd_cmped::build_top, "build_top", "\u2191", SlopeUp, 2, 1},
        {&Twnd_cmped::build_bottom, "build_bottom", "\u2193", SlopeDown, 4, 1},
        {&Twnd_cmped::build_left, "build_left", "\u2190", SlopeLeft, 3, 0},
        {&Twnd_cmped::build_right, "build_right", "\u2192", SlopeRight, 3, 2},
    };
    for (const Place& p : edges) {
        QToolButton* b = PanelButton(pnl_terrainsculpturing, p.name, QString::fromUtf8(p.text), p.tag, false);
        this->*p.button = b;
        KeepPlaceWhenHidden(b);
        grid->addWidget(b, p.row, p.col);
        connect(b, &QToolButton::clicked, this, [this, b] { BuildSlope(TagOf(b)); });
    }
    // The corner tags 0 to 3 go to BuildSlopeSingular, which turns them into an offset for the
    // current kind.
    const Place corners[] = {
        {&Twnd_cmped::build_topleft, "build_topleft", "\u2196", 0, 2, 0},
        {&Twnd_cmped::build_topright, "build_topright", "\u2197", 1, 2, 2},
        {&Twnd_cmped::build_bottomleft, "build_bottomleft", "\u2199", 2, 4, 0},
        {&Twnd_cmped::build_bottomright, "build_bottomright", "\u2198", 3, 4, 2},
    };
    for (const Place& p : corners) {
        QToolButton* b = PanelButton(pnl_terrainsculpturing, p.name, QString::fromUtf8(p.text), p.tag, false);
        this->*p.button = b;
        KeepPlaceWhenHidden(b);
        grid->addWidget(b, p.row, p.col);
        connect(b, &QToolButton::clicked, this, [this, b] { BuildSlopeSingular(TagOf(b)); });
    }
    // These tags are the shape numbers handed to partial unchanged, with offset 0; the buttons sit
    // in row 5, below the arrow grid.
    const Place shapes[] = {
        {&Twnd_cmped::AlignSpeedButton2, "AlignSpeedButton2", "Centre", 61, 5, 0},
        {&Twnd_cmped::AlignSpeedButton7, "AlignSpeedButton7", "Half", 62, 5, 1},
        {&Twnd_cmped::AlignSpeedButton11, "AlignSpeedButton11", "Cube", 0, 5, 2},
    };
    for (const Place& p : shapes) {
        QToolButton* b = PanelButton(pnl_terrainsculpturing, p.name, QString::fromUtf8(p.text), p.tag, false);
        this->*p.button = b;
        grid->addWidget(b, p.row, p.col);
        connect(b, &QToolButton::clicked, this, [this, b] { SingleClickBlockMake(TagOf(b)); });
    }
    EditBarLayout->addWidget(pnl_terrainsculpturing);
    // The stretch keeps the panels at the top of the edit bar instead of spreading them over its
    // height.
    EditBarLayout->addStretch(1);
}

// ---- the block panel

int32_t Twnd_cmped::component2index(const QObject* image)
{
    // The global window is the fallback when no Twnd_cmped is found among the image's ancestors.
    const Twnd_cmped* w = wnd_cmped;
    if (image == nullptr) return -1;
    // By the window the image belongs to, so that a test's own window answers too.
    for (const QObject* o = image; o != nullptr; o = o->parent())
        if (auto* owner = qobject_cast<const Twnd_cmped*>(o)) {
            w = owner;
            break;
        }
    // Returns -1 when no window is available or the object is none of that window's five images;
    // the filter then leaves the event alone.
    if (w == nullptr) return -1;
    if (image == w->lidtile) return FaceLid;
    if (image == w->northtile) return FaceNorth;
    if (image == w->southtile) return FaceSouth;
    if (image == w->easttile) return FaceEast;
    if (image == w->westtile) return FaceWest;
    return -1;
}

void Twnd_cmped::PlaceSideFacePanels()
{
    // PlaceSideFacePanels can be called before CreateBlockPanel has built the box, so it does
    // nothing until then.
    if (FacePanelBox == nullptr) return;
    const int W = FaceBoxSize;
    const std::pair<QFrame*, int32_t> frames[] = {
        {panellid, FaceLid}, {panelnorth, FaceNorth}, {Panelsouth, FaceSouth}, {panelwest, FaceWest}, {paneleast, FaceEast}};
    for (const auto& [frame, face] : frames) {
        // SideFacePanelPlace computes each frame's top-left corner from the face, the camera yaw,
        // the 210-pixel box and the frame's size; the frames are only moved, never resized.
        const TPanelPlace p = SideFacePanelPlace(face, Editor.View.CameraYaw, W, frame->width(), frame->height());
        frame->move(p.Left, p.Top);
    }
}

void Twnd_cmped::newselection()
{
    // Skipped while a drag is in progress, and when no map or an empty grid is loaded, because the
    // cell lookup below needs a valid grid.
    if (Editor.Dragging || !Map.Loaded || Map.Grid.empty()) return;
    // While PanelUpdating is set, SolidStateClick and box_BlockGeometryShapeChange ignore the
    // changes this method makes from code, so showing a cell never edits it.
    PanelUpdating = true;
    transfer2blocks(Editor, Map);
    const TMapViewState& v = Editor.View;
    // The panel shows the selection's start cell; the lookup takes Z, Y, X in that order.
    const Tblock& cell = Map.Grid[size_t(Map.LookupBlock2Index3D(v.SelStartZ, v.SelStartY, v.SelStartX))];
    SolidState->setCurrentIndex(cell.Solidity());
    BlockPedestrians->setChecked(cell.Pedestrian());
    if (QAbstractButton* b = SolidGroup->button(cell.Solidity())) {
        b->setChecked(true);
    } else {
        // "Magic" has no button: none is down.
        SolidGroup->setExclusive(false);
        for (QAbstractButton* s : SolidGroup->buttons()) s->setChecked(false);
        SolidGroup->setExclusive(true);
    }
    // A shape index past the box's rows, for example a template number while only the standard
    // names are listed, leaves the box's current row as it was.
    if (cell.ShapeIndex() < box_BlockGeometryShape->count()) box_BlockGeometryShape->setCurrentIndex(cell.ShapeIndex());
    PanelUpdating = false;
    // Called after PanelUpdating is cleared, so the face images always follow the cell that was
    // just shown.
    refreshblocktilesClick(false);
}

void Twnd_cmped::refreshblocktilesClick(bool fromButton)
{
    const QLabel* images[5] = {lidtile, westtile, easttile, northtile, southtile};
    for (int f = 0; f < 5; ++f) {
        // Each image draws the stored word of its face; the rotation is in quarter turns, so a
        // FaceRotation of 3 draws at 270 degrees.
        const uint16_t w = Editor.BlockPanelFaces[size_t(f)];
        QImage picture(FaceImageSize, FaceImageSize, QImage::Format_RGB32);
        // With no map loaded the image stays a plain square in the window colour.
        picture.fill(palette().color(QPalette::Window));
        if (Map.Loaded) RenderTileToTexture(picture, FaceTile(w), float(FaceRotation(w) * 90), FaceMirror(w));
        const_cast<QLabel*>(images[f])->setPixmap(QPixmap::fromImage(picture));
    }
    // Only the refresh button passes true, which then treats the click as a click on the lid.
    if (fromButton) TileEditBlockFaceClick(FaceLid);
}

void Twnd_cmped::TileEditBlockFaceClick(int32_t face)
{
    const std::optional<TCellBox> box = SelectionBox(Editor.View, Map);
    // Nothing happens without a selection or for a face number outside lid to south.
    if (!box || face < FaceLid || face > FaceSouth) return;
    Editor.PanelFace = face;
    FramePanelFace();
    const uint8_t tool = Editor.EditTool;
    if (tool == ToolDraw) {
        // One undo step for the whole click: the start cell's new word goes to every selected cell.
        UndoHistory.MakeUndo(Map, *box);
        // pencildraw paints only the box's first corner; the word it produces is then copied to
        // the matching face of every selected cell.
        pencildraw(Editor, Map, nullptr, true, box->x1, box->y1, box->z1, face);
        Editor.BlockPanelFaces[size_t(face)] = Editor.LastPaintedWord;
        const uint16_t word = Editor.LastPaintedWord;
        forwholeselection(Map, *box, [face, word](Tblock& c) { PaintCellFace(c, face, word); });
        CellsChanged(true);
        refreshblocktilesClick(false);
        return;
    }
    // Inspecting a face: it becomes the painting tile; no cell changes.
    const uint16_t w = Editor.BlockPanelFaces[size_t(face)];
    settexturepicker(uint16_t(FaceTile(w)), FaceRotation(w), FaceMirror(w));
    if (QAbstractButton* b = RotGroup->button(FaceRotation(w))) b->setChecked(true);
    box_flip->setChecked(FaceMirror(w));
    const TMapGLTexturePack* pack = MapGLTextures(Map);
    const int32_t tile = FaceTile(w);
    // The box stays unchecked when there is no texture pack or the tile number is beyond its alpha
    // flags.
    box_flat->setChecked(pack != nullptr && size_t(tile) < pack->AlphaFlags.size() && pack->AlphaFlags[size_t(tile)] != 0);
    // The picker tool goes on to drawing, and every other non-draw tool goes to selection;
    // btn_selectClick then applies the choice.
    QToolButton* next = tool == ToolTexturePicker ? btn_draw : btn_select;
    next->setChecked(true);
    btn_selectClick(next);
}

void Twnd_cmped::FramePanelFace()
{
    const QLabel* images[5] = {lidtile, westtile, easttile, northtile, southtile};
    // Clamped, so an out-of-range PanelFace marks the nearest end face instead of reading past the
    // images array.
    const int32_t face = std::clamp(Editor.PanelFace, int32_t(FaceLid), int32_t(FaceSouth));
    for (QFrame* frame : FacePanels) {
        QPalette p = frame->palette();
        // A frame is red when it is the parent of the face's image; all other frames are black.
        p.setColor(QPalette::Window, frame == images[face]->parentWidget() ? Qt::red : Qt::black);
        frame->setPalette(p);
    }
}

void Twnd_cmped::ClearTileFace(int32_t face)
{
    // The current tool is saved so it can be restored after the clear.
    const uint8_t tool = Editor.EditTool, subTool = Editor.EditSubTool;
    Editor.EditTool = ToolDraw;
    Editor.EditSubTool = SubToolPaint;
    // Tile 0 with no turn and no mirror becomes the paint word.
    settexturepicker(0, 0, false);
    // Set again after settexturepicker, so TileEditBlockFaceClick sees the draw tool whatever that
    // call left behind.
    Editor.EditTool = ToolDraw;
    Editor.EditSubTool = SubToolPaint;
    TileEditBlockFaceClick(face);
    // Back through the tool's own button, so its cursor comes back with it.
    if (QToolButton* b = ToolButtonOf(tool, subTool)) ChooseTool(b);
}

template <class Proc>
void Twnd_cmped::EditSelectedCells(Proc&& proc)
{
    // EditSelection runs proc with the undo history; the view is told of changed cells only when
    // it reports a change.
    if (EditSelection(Map, Editor.View, UndoHistory, proc)) CellsChanged(true);
}

void Twnd_cmped::rot11Click(int32_t tag)
{
    const int32_t face = Editor.PanelFace;
    // The turn applies to the face marked red in the panel, on every selected cell; newselection
    // then re-reads the start cell so the panel shows the result.
    EditSelectedCells([face, tag](Tblock& c) { SetCellFaceRotation(c, face, tag); });
    newselection();
}

void Twnd_cmped::box_flipClick()
{
    const int32_t face = Editor.PanelFace;
    // Read after the click, so the value is the box's new state.
    const int32_t mirror = box_flip->isChecked() ? 1 : 0;
    EditSelectedCells([face, mirror](Tblock& c) { SetCellFaceMirror(c, face, mirror); });
    newselection();
}

void Twnd_cmped::btn_solidClick(int32_t tag)
{
    // The combo index equals the button's tag, so SolidStateClick reads it back as the solidity
    // value.
    SolidState->setCurrentIndex(tag);
    SolidStateClick();
}

void Twnd_cmped::SolidStateClick()
{
    if (PanelUpdating) return;
    const int32_t solidity = SolidState->currentIndex();
    EditSelectedCells([solidity](Tblock& c) { SetCellSolidity(c, solidity); });
}

void Twnd_cmped::BlockPedestriansClick()
{
    const int32_t flag = BlockPedestrians->isChecked() ? 1 : 0;
    EditSelectedCells([flag](Tblock& c) { SetCellPedestrians(c, flag); });
}

void Twnd_cmped::box_BlockGeometryShapeChange(int32_t index)
{
    if (PanelUpdating) return;
    EditSelectedCells([index](Tblock& c) { SetCellShape(c, index); });
    // Focus returns to the view, so the following arrow keys move the selection rather than the
    // list.
    Panel1->setFocus();
}

void Twnd_cmped::RefreshShapeBox()
{
    if (box_BlockGeometryShape == nullptr) return;
    // For example, with the current row at 100 and only 78 rows after Refill, the box lands on row
    // 77; a current index of -1 becomes 0.
    const int current = box_BlockGeometryShape->currentIndex();
    static_cast<TShapeModel*>(box_BlockGeometryShape->model())->Refill();
    box_BlockGeometryShape->setCurrentIndex(std::min(std::max(current, 0), box_BlockGeometryShape->count() - 1));
}

// ---- the terrain panel

void Twnd_cmped::SingleBlockDirectionSelector(QAbstractButton* sender)
{
    // The three slope kinds and the partial side work on edges; Diag, Diag3, Roof and Corner work
    // on corners. Only one set of arrows is visible at a time.
    const bool edges = btn_slope->isChecked() || btn_slope2->isChecked() || btn_slope8->isChecked() ||
                       btnsidepartial->isChecked();
    for (QToolButton* b : {build_top, build_bottom, build_left, build_right}) b->setVisible(edges);
    for (QToolButton* b : {build_topleft, build_topright, build_bottomleft, build_bottomright}) b->setVisible(!edges);
    // The sender's tag becomes the kind that BuildSlope and BuildSlopeSingular read.
    Editor.SlopeKind = TagOf(sender);
}

void Twnd_cmped::BuildSlope(int32_t direction)
{
    std::optional<TCellBox> changed;
    if (Editor.SlopeKind == SlopeKindPartialSide) {
        // A partial side uses shape 53 with an offset derived from the direction.
        changed = partial(Map, Editor.View, UndoHistory, 53, PartialSideOffset(direction));
    } else {
        // For example, with btn_slope2 down a slope spans 2 steps; plain 45° spans 1.
        const int32_t steps = btn_slope8->isChecked() ? 8 : btn_slope2->isChecked() ? 2 : 1;
        changed = slope(Map, Editor.View, UndoHistory, direction, steps);
    }
    // The view is told only when a box of changed cells comes back.
    if (changed) CellsChanged(false);
}

void Twnd_cmped::BuildSlopeSingular(int32_t corner)
{
    // Both the base shape and the offset come from the current kind, plus the corner tag for the
    // offset.
    if (partial(Map, Editor.View, UndoHistory, CornerBase(Editor.SlopeKind), CornerOffset(Editor.SlopeKind, corner)))
        CellsChanged(false);
}

void Twnd_cmped::SingleClickBlockMake(int32_t shape)
{
    if (partial(Map, Editor.View, UndoHistory, shape, 0)) CellsChanged(false);
}
