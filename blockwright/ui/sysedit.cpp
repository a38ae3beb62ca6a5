// The settings window: its creation, the refresh from the open map, and the default tiles' store.
#include "sysedit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QScreen>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "Application.h"
#include "Editor_recentfiles.h"
#include "Map_draw.h"
#include "SQLite3Wrap.h"
#include "sys_code.h"
#include "sys_format.h"
#include "sysedit_models.h"
#include "u_cmped.h"

Twnd_options* wnd_options = nullptr;
Twnd_options::Twnd_options(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("System Stuff"));
    packTiles_ = new TTileListModel(this);
    tilesetTiles_ = new TTileListModel(this);
    tilesetTiles_->SetTileCount(128);
    templateList_ = new TTemplateListModel(this);

    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    CreateDefaultTilesPage();
    CreateGeometryPage();
    CreateParameterPage();
    CreateTilesetPage();
    PageControl1->setCurrentIndex(1);  // "Block Geometry data" the first time; afterwards the last page chosen
    resize(900, 640);
    FormCreate();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Twnd_options::ProgramEnds);
}

void Twnd_options::FormCreate()
{
    ReadStoredTiles();
}

void Twnd_options::ReadStoredTiles()
{
    // Reading creates nothing: a fresh installation keeps zeros.
    tilesUnread_ = true;
    try {
        const TDefaultTileNumbers stored = LoadDefaultTiles(ConfigurationFile());
        for (int32_t box = 0; box < DefaultTileBoxCount; ++box)
            if (!tilesPicked_[box]) RememberedTiles[box] = stored[box];
        tilesUnread_ = false;
    } catch (const std::exception& e) {
        if (wnd_cmped != nullptr) wnd_cmped->ReportConfigurationError(e);
    }
}

TPlexburyCubeMap* Twnd_options::OpenMap() const
{
    return wnd_cmped != nullptr ? &wnd_cmped->Map : nullptr;
}

std::vector<TBlockGeometryTemplate>* Twnd_options::Templates() const
{
    TPlexburyCubeMap* map = OpenMap();
    return map != nullptr && !map->GeometryTemplates.empty() ? &map->GeometryTemplates : nullptr;
}

TDefaultTiles Twnd_options::DefaultTiles() const
{
    return {box_road->currentIndex(),  box_field->currentIndex(), box_wall->currentIndex(),
            box_pavement->currentIndex(), box_water->currentIndex(), box_fence->currentIndex()};
}

void Twnd_options::RefreshFromMap()
{
    FormShow();
}

void Twnd_options::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    if (!shownOnce_) {
        shownOnce_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    }
    FormShow();
}

void Twnd_options::FormShow()
{
    // A read refused at start (a store cut off by a crash leaves a journal that only a read-write opening
    // rolls back, as the map open's store of the recent files does) is made again before the boxes show.
    if (tilesUnread_) ReadStoredTiles();
    ParametersUpdating = true;
    refreshblocklist();

    const TPlexburyCubeMap* map = OpenMap();
    const TMapGLTexturePack* pack = map != nullptr ? MapGLTextures(*map) : nullptr;
    packTiles_->SetTileCount(pack != nullptr ? int32_t(pack->Pack.items.size()) : 0);

    const TMapData data = map != nullptr ? map->MapData : TMapData{};
    for (const TMapParameter p :
         {TMapParameter::CubeZHeight, TMapParameter::ShadowOffsetX, TMapParameter::ShadowOffsetY, TMapParameter::SpriteOffsetX,
          TMapParameter::SpriteOffsetY, TMapParameter::ShadowDepthZ, TMapParameter::ShadowIntensity, TMapParameter::ExtraTop,
          TMapParameter::ExtraLeft, TMapParameter::ExtraRight, TMapParameter::ExtraBottom})
        ParameterEdits[size_t(p)]->setText(QString::fromStdU16String(MapParameterText(data, p)));

    // A number out of range selects nothing; the remembered number stays for the next map.
    for (int32_t box = 0; box < DefaultTileBoxCount; ++box) {
        const int32_t tile = RememberedTiles[box];
        DefaultBoxes[box]->setCurrentIndex(tile >= 0 && tile < DefaultBoxes[box]->count() ? tile : -1);
    }
    ParametersUpdating = false;
}

void Twnd_options::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void Twnd_options::FormClose()
{
    StoreTiles();
}

void Twnd_options::StoreTiles()
{
    // The stored tiles, never read, are not replaced by the zeros shown instead: they are read first,
    // under the picks, as the recent files are.
    if (tilesUnread_) ReadStoredTiles();
    if (tilesUnread_) return;
    try {
        TSQLite3Database db;
        OpenConfigurationDatabase(db, ConfigurationFile());
        StoreDefaultTiles(db, RememberedTiles);
        tilesPicked_ = {};
        tilesStoreFailed_ = false;
    } catch (const std::exception& e) {
        tilesStoreFailed_ = true;
        // Said once a run, with the recent files' troubles, not at every close.
        if (wnd_cmped != nullptr) wnd_cmped->ReportConfigurationError(e);
    }
}

void Twnd_options::StorePickedTiles()
{
    if (std::find(tilesPicked_.begin(), tilesPicked_.end(), true) != tilesPicked_.end()) StoreTiles();
}

void Twnd_options::ProgramEnds()
{
    if (isVisible())
        FormClose();
    else
        StorePickedTiles();
}
