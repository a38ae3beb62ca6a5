// The settings window's tile boxes ("Default tiles", "Building tilesets") and its environment parameters.
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "sys_dialogs.h"
#include "sys_file.h"
#include "sys_format.h"
#include "sysedit.h"
#include "sysedit_models.h"
#include "u_cmped.h"

// ---- the tile list

void TTileListModel::SetTileCount(int32_t count)
{
    beginResetModel();
    count_ = count < 0 ? 0 : count;
    endResetModel();
}

int TTileListModel::rowCount(const QModelIndex& parent) const
{
    // The model is a flat list: only the invisible root has rows, and any valid parent gets zero
    // children.
    return parent.isValid() ? 0 : count_;
}

QVariant TTileListModel::data(const QModelIndex& index, int role) const
{
    // A row at or past count_ gives an empty value, so a view still holding an old row after a
    // shrink draws nothing there.
    if (!index.isValid() || index.row() >= count_) return {};
    // The size hint is answered before the map check, so the drop-down keeps 64 by 64 slots even
    // when no map is loaded.
    if (role == Qt::SizeHintRole) return QSize(64, 64);
    // Only the decoration role carries a picture. With no editor window or no loaded map the value
    // is empty. The thumbnail is fetched again on every call; nothing is cached here.
    if (role != Qt::DecorationRole || wnd_cmped == nullptr || !wnd_cmped->Map.Loaded) return {};
    const QImage picture = wnd_cmped->TileThumbnail(index.row(), 0, false);
    // A null thumbnail gives an empty value. TTileDelegate::paint then fails canConvert and draws
    // only the background.
    if (picture.isNull()) return {};
    return QPixmap::fromImage(picture);
}

void TTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    // The whole cell is filled first, with the highlight colour when selected, so the selection
    // shows around and behind a picture smaller than the cell. The pixmap is then drawn at the
    // cell's top-left corner, unscaled.
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    const QVariant picture = index.data(Qt::DecorationRole);
    if (picture.canConvert<QPixmap>()) painter->drawPixmap(option.rect.topLeft(), picture.value<QPixmap>());
}

QSize TTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // This matches the model's SizeHintRole and the icon size set in MakeTileBox.
    return {64, 64};
}

QComboBox* Twnd_options::MakeTileBox(QWidget* parent, TTileListModel* model, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // One model can back many boxes: every default box gets packTiles_ and every tileset box gets
    // tilesetTiles_, so one SetTileCount call refills a whole set.
    box->setModel(model);
    // The delegate is parented to the box, so it is deleted together with the box.
    box->setItemDelegate(new TTileDelegate(box));
    box->setIconSize(QSize(64, 64));
    box->setMinimumSize(110, 72);  // a 64-pixel picture in the closed box too
    // The user's pick only: a refill reports -1 and must not touch the remembered number.
    connect(box, &QComboBox::activated, this, [this, box](int index) { box_roadChange(box, index); });
    return box;
}

void Twnd_options::CreateDefaultTilesPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // kLabels and kNames are read in step by k, so entry k of each array labels and names the same
    // DefaultBoxes slot.
    static const char16_t* const kLabels[DefaultTileBoxCount] = {u" Road: ", u" Field: ", u" Wall: ",
                                                                 u" Pavement: ", u" Water: ", u" Fence: "};
    static const char* const kNames[DefaultTileBoxCount] = {"box_road", "box_field", "box_wall",
                                                            "box_pavement", "box_water", "box_fence"};
    for (int32_t k = 0; k < DefaultTileBoxCount; ++k) {
        DefaultBoxes[k] = MakeTileBox(page, packTiles_, QString::fromLatin1(kNames[k]));
        form->addRow(QString::fromStdU16String(kLabels[k]), DefaultBoxes[k]);
    }
    // These named pointers only alias array entries. box_roadChange finds a default box by
    // searching DefaultBoxes, not through these pointers.
    box_road = DefaultBoxes[BoxRoad];
    box_field = DefaultBoxes[BoxField];
    box_wall = DefaultBoxes[BoxWall];
    box_pavement = DefaultBoxes[BoxPavement];
    box_water = DefaultBoxes[BoxWater];
    box_fence = DefaultBoxes[BoxFence];
    PageControl1->addTab(page, QStringLiteral("Default tiles"));
}

void Twnd_options::CreateTilesetPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // Fourteen boxes named box_road1 to box_road14 all share tilesetTiles_. The box helper below
    // is 1-based so the layout can use the numbers in the names: box(1) is TilesetBoxes[0], named
    // box_road1.
    for (int k = 0; k < 14; ++k) TilesetBoxes[k] = MakeTileBox(page, tilesetTiles_, QStringLiteral("box_road%1").arg(k + 1));
    const auto box = [&](int n) { return TilesetBoxes[n - 1]; };

    auto* edge = new QGroupBox(QStringLiteral("Edge"), page);
    auto* edgeLayout = new QGridLayout(edge);
    edgeLayout->addWidget(new QLabel(QStringLiteral("Top Edge"), edge), 0, 0, 1, 3);
    edgeLayout->addWidget(box(1), 1, 1);
    edgeLayout->addWidget(new QLabel(QStringLiteral("Edge Middle Variations"), edge), 2, 0, 1, 3);
    edgeLayout->addWidget(box(2), 3, 0);
    edgeLayout->addWidget(box(3), 3, 1);
    edgeLayout->addWidget(box(5), 3, 2);
    edgeLayout->addWidget(new QLabel(QStringLiteral("Bottom Edge"), edge), 4, 0, 1, 3);
    edgeLayout->addWidget(box(4), 5, 1);
    // The Edge group spans grid rows 0 to 2 of column 0, so it stands beside the three variation
    // groups stacked in column 1.
    grid->addWidget(edge, 0, 0, 3, 1);

    // Each call builds one group box holding the listed boxes side by side and places it at row
    // `at` of column 1.
    const auto row = [&](const QString& caption, std::initializer_list<int> boxes, int at) {
        auto* group = new QGroupBox(caption, page);
        auto* layout = new QHBoxLayout(group);
        for (int n : boxes) layout->addWidget(box(n));
        grid->addWidget(group, at, 1);
    };
    row(QStringLiteral("Top Variations"), {6, 7, 8}, 0);
    row(QStringLiteral("Middle Variations"), {12, 13, 14}, 1);
    row(QStringLiteral("Bottom Variations"), {9, 10, 11}, 2);
    // The empty fourth row takes all spare height, which keeps the groups packed at the top.
    grid->setRowStretch(3, 1);
    PageControl1->addTab(page, QStringLiteral("Building tilesets"));
}

void Twnd_options::box_roadChange(QComboBox* box, int index)
{
    // Tileset boxes also come here through MakeTileBox, but they match no DefaultBoxes entry. For
    // them picked stays false, nothing is remembered, and the function returns before any warning.
    bool picked = false;
    for (int32_t k = 0; k < DefaultTileBoxCount; ++k)
        if (DefaultBoxes[k] == box) {
            RememberedTiles[k] = index;
            picked = tilesPicked_[k] = true;
        }
    // Kept for the run and stored with the first store that can write: the user is told so once.
    const std::filesystem::path file = ConfigurationFile();
    // The warning needs four things together: the box was a default box, no warning has been shown
    // yet, and the configuration file cannot be written now (it was not read, an earlier store
    // failed, or it is read-only). For example, with a read-only file the first road pick warns,
    // and every later pick is silent.
    if (!picked || tilesUnstoredSaid_ || !(tilesUnread_ || tilesStoreFailed_ || IsReadOnlyFile(file))) return;
    tilesUnstoredSaid_ = true;
    CurrentDialogs().Message(DialogKind::Warning, u"",
                             FormatW(u"The default tiles picked are kept for this run but not yet stored: %s cannot "
                                     u"be written now. They are stored once it can be.",
                                     file.u16string()),
                             {DialogButton::Ok}, DialogButton::Ok);
}

// ---- environment parameters

void Twnd_options::CreateParameterPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    // ParameterEdits is indexed by the parameter's value, so each edit can be found again from its
    // TMapParameter by the handlers below.
    const auto edit = [&](QWidget* parent, TMapParameter p, const QString& name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->setMaximumWidth(120);
        ParameterEdits[size_t(p)] = e;
        // The cube Z height edit goes to blockzChange. Unlike ParameterChange, that handler does
        // not check ParametersUpdating.
        if (p == TMapParameter::CubeZHeight)
            connect(e, &QLineEdit::textChanged, this, &Twnd_options::blockzChange);
        else
            connect(e, &QLineEdit::textChanged, this, [this, p] { ParameterChange(p); });
        // When an edit finishes, the field is reset to the text the map actually holds. A value
        // SetMapParameter refused is therefore replaced by the kept one.
        connect(e, &QLineEdit::editingFinished, this, [this, p] { ShowStoredParameter(p); });
        return e;
    };

    auto* block = new QGroupBox(QStringLiteral("Map block parameters"), page);
    auto* blockForm = new QFormLayout(block);
    blockz = edit(block, TMapParameter::CubeZHeight, QStringLiteral("blockz"));
    blockForm->addRow(QStringLiteral("Cube Z height:"), blockz);
    column->addWidget(block);

    auto* shadow = new QGroupBox(QStringLiteral("Shadow parameters"), page);
    auto* shadowForm = new QFormLayout(shadow);
    shadowForm->addRow(QStringLiteral("Shadow X offset"), edit(shadow, TMapParameter::ShadowOffsetX, QStringLiteral("shadowx")));
    shadowForm->addRow(QStringLiteral("Shadow Y offset"), edit(shadow, TMapParameter::ShadowOffsetY, QStringLiteral("shadowy")));
    shadowForm->addRow(QStringLiteral("Shadow Z Depth"), edit(shadow, TMapParameter::ShadowDepthZ, QStringLiteral("shadowz")));
    shadowForm->addRow(QStringLiteral("Shadow Intensity"),
                       edit(shadow, TMapParameter::ShadowIntensity, QStringLiteral("shadowintensity")));
    shadowForm->addRow(QStringLiteral("Sprite X offset"), edit(shadow, TMapParameter::SpriteOffsetX, QStringLiteral("spritex")));
    shadowForm->addRow(QStringLiteral("Sprite Y offset"), edit(shadow, TMapParameter::SpriteOffsetY, QStringLiteral("spritey")));
    column->addWidget(shadow);

    column->addWidget(new QLabel(QStringLiteral("Additional blocks which cast shadows around the view:"), page));
    auto* around = new QGridLayout;
    adt = edit(page, TMapParameter::ExtraTop, QStringLiteral("adt"));
    adl = edit(page, TMapParameter::ExtraLeft, QStringLiteral("adl"));
    adr = edit(page, TMapParameter::ExtraRight, QStringLiteral("adr"));
    adb = edit(page, TMapParameter::ExtraBottom, QStringLiteral("adb"));
    auto* view = new QLabel(QStringLiteral("View"), page);
    view->setFrameShape(QFrame::Box);
    view->setAlignment(Qt::AlignCenter);
    view->setMinimumSize(80, 50);
    // The four edits form a cross around the View label: top at (0,1), left at (1,0), right at
    // (1,2) and bottom at (2,1).
    around->addWidget(adt, 0, 1);
    around->addWidget(adl, 1, 0);
    around->addWidget(view, 1, 1);
    around->addWidget(adr, 1, 2);
    around->addWidget(adb, 2, 1);
    // The stretching empty column 3 keeps the cross at its natural width on the left.
    around->setColumnStretch(3, 1);
    column->addLayout(around);
    column->addStretch(1);
    PageControl1->addTab(page, QStringLiteral("Environment parameters"));
}

namespace {

void ParameterWritten(TPlexburyCubeMap& map, TMapParameter p, const QString& text)
{
    // Only a value SetMapParameter accepts marks the map changed and refreshes the view. A refused
    // text leaves the map and the modified flag alone.
    if (!SetMapParameter(map.MapData, p, text.toStdU16String())) return;
    wnd_cmped->MarkMapChanged();
    wnd_cmped->AppIdle();  // the view follows the value
}

}  // namespace

void Twnd_options::blockzChange()
{
    // With no open map the typed text is ignored.
    if (TPlexburyCubeMap* map = OpenMap()) ParameterWritten(*map, TMapParameter::CubeZHeight, blockz->text());
}

void Twnd_options::ParameterChange(TMapParameter p)
{
    // ShowStoredParameter sets ParametersUpdating while it writes into the edit. This return stops
    // the textChanged fired by that setText from writing the same text back into the map.
    if (ParametersUpdating) return;
    if (TPlexburyCubeMap* map = OpenMap()) ParameterWritten(*map, p, ParameterEdits[size_t(p)]->text());
}

void Twnd_options::ShowStoredParameter(TMapParameter p)
{
    const TPlexburyCubeMap* map = OpenMap();
    if (map == nullptr) return;
    const QString stored = QString::fromStdU16String(MapParameterText(map->MapData, p));
    // Equal text returns early, so no setText runs and the user's cursor and selection stay as
    // they are.
    if (ParameterEdits[size_t(p)]->text() == stored) return;
    ParametersUpdating = true;
    ParameterEdits[size_t(p)]->setText(stored);
    ParametersUpdating = false;
}
