// The File menu: opening a map with its game data, reloading its texture pack, Save and Save as.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <exception>
#include <filesystem>
#include <set>

#include "Application.h"
#include "Editor_mapfiles.h"
#include "GL_Lib.h"
#include "Game_DeltaStorage.h"
#include "Game_DeltaStorage_gl.h"
#include "Map_draw.h"
#include "sys_dialogs.h"
#include "sys_format.h"
#include "sysedit.h"
#include "u_anim.h"
#include "u_cmped.h"
#include "u_cmped_progress.h"
#include "u_cmped_view.h"

namespace {

const std::u16string MapFilter = u"City MaP (*.cmp)";

// Makes each sprite texture in the view's context: the progress window may have made its own current.
class ViewTextureMaker final : public DeltaTextureMaker {
public:
    explicit ViewTextureMaker(TEditorGLView& view) : view_(view) {}
    uint32_t MakeCleanTexture(const std::u16string& name, const Cd32SlotView& clean) override
    {
        view_.makeCurrent();
        return gl_.MakeCleanTexture(name, clean);
    }

private:
    TEditorGLView& view_;
    DeltaTexturesGL gl_;
};

// The busy cursor for the length of a command.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

std::u16string FolderOf(const std::u16string& file)
{
    return std::filesystem::path(file).parent_path().u16string();
}

}  // namespace

void Twnd_cmped::CreateWorldEditing()
{
    CreateFileCommands();
    CreateModeButtons();
    CreateRoadPanel();
    CreateObjectPanel();
    CreateZonePanel();
    LoadMRUList();
}

void Twnd_cmped::CreateFileCommands()
{
    QMenuBar* bar = menuBar();
    File1 = new QMenu(QStringLiteral("File"), this);
    File1->setObjectName(QStringLiteral("File1"));
    const QList<QAction*> existing = bar->actions();
    bar->insertMenu(existing.isEmpty() ? nullptr : existing.first(), File1);

    Open1 = File1->addAction(QStringLiteral("Open"), this, [this] { btn_loadmapClick(); });
    Open1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    MRU1 = File1->addMenu(QStringLiteral("Recent files"));
    MRU1->setObjectName(QStringLiteral("MRU1"));
    ReloadGL2D1 = File1->addAction(QStringLiteral("Reload GL2D"), this, [this] { ReloadGL2D1Click(); });
    Save1 = File1->addAction(QStringLiteral("Save"), this, [this] { btn_savemapClick(); });
    Save1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Saveas1 = File1->addAction(QStringLiteral("Save as..."), this, [this] { Saveas1Click(); });
    Compress1 = File1->addAction(QStringLiteral("Compress"), this, [this] { Compress1Click(); });
    Compress1->setCheckable(true);
    Compress1->setChecked(true);
    for (QAction* a : {ReloadGL2D1, Save1, Saveas1}) a->setEnabled(false);

    // Open and Save lead the tool bar that the editing module made.
    btn_loadmap = new QToolButton(CoolBar1);
    btn_loadmap->setObjectName(QStringLiteral("btn_loadmap"));
    btn_loadmap->setText(QStringLiteral("Open"));
    connect(btn_loadmap, &QToolButton::clicked, this, [this] { btn_loadmapClick(); });
    btn_savemap = new QToolButton(CoolBar1);
    btn_savemap->setObjectName(QStringLiteral("btn_savemap"));
    btn_savemap->setText(QStringLiteral("Save"));
    btn_savemap->setEnabled(false);
    connect(btn_savemap, &QToolButton::clicked, this, [this] { btn_savemapClick(); });
    QAction* first = CoolBar1->actions().value(0);
    CoolBar1->insertWidget(first, btn_loadmap);
    CoolBar1->insertWidget(first, btn_savemap);
    CoolBar1->insertSeparator(first);
}

void Twnd_cmped::btn_loadmapClick()
{
    const auto name = CurrentDialogs().OpenFileName(u"Open", FolderOf(Map.FileName), MapFilter);
    if (name) loadmap(*name);
}

void Twnd_cmped::ReloadGL2D1Click()
{
    // The pack alone: the cells, undo, the game data and the recent files stay.
    if (!Map.Loaded || !viewReady_) return;
    BusyCursor busy;
    Panel1->makeCurrent();
    Map.ReloadTexturePack();
    RefreshTilePanels();
    AppIdle();
}

bool Twnd_cmped::loadmap(const std::u16string& name)
{
    if (!viewReady_) {
        // The texture pack needs the view's context: open it as soon as the view has one.
        pendingMap_ = name;
        return false;
    }
    // Another map must not silently drop the changes of this one.
    if (MapModified && Map.Loaded) {
        const DialogButton answer =
            CurrentDialogs().Message(DialogKind::Question, u"", u"File has changed, save?",
                                     {DialogButton::Yes, DialogButton::No, DialogButton::Cancel}, DialogButton::Cancel);
        if (answer == DialogButton::Cancel) return false;
        if (answer == DialogButton::Yes && !SaveOpenMap()) return false;
    }
    {
        BusyCursor busy;
        Panel1->makeCurrent();  // the texture pack goes up into the view's context
        try {
            // The map is replaced only when the whole file was read; otherwise it stays as it was.
            Map.LoadFromFile(name, Editor.View);
        } catch (const std::exception& e) {
            QApplication::restoreOverrideCursor();
            TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return false;
        }
        if (!KeptMapFileTimer) {
            KeptMapFileTimer = new QTimer(this);
            KeptMapFileTimer->setSingleShot(true);
            KeptMapFileTimer->setInterval(30 * 1000);
            connect(KeptMapFileTimer, &QTimer::timeout, this, [] { ReleaseKeptMapFile(); });
        }
        KeptMapFileTimer->start();
        // A file may hold any selection; the editor works within the map.
        Editor.View.ClampSelection(Map);
        // Nothing of the previous map may be undone into this one, whatever happens below.
        ResetUndoHistory();
        if (wnd_options != nullptr) wnd_options->MapOpened();
        RefreshShapeBox();
        MapModified = false;
        Editor.Selected = TMapSelections{};
        AddToMruList(name);
        // The tiles of the new pack before the game data: its warning lets the picker paint.
        RefreshTilePanels();
        ReadGameData();
    }
    focusstealingthing();
    // Nothing of the new map is selected: no list row of the old one stays highlighted.
    FillZoneList();
    ShowSelections();
    // The new map's first frame now (as a click in the zone list draws one), in the view's context
    // whatever a message shown during the open left current.
    RenderEditorFrame();
    MapModified = false;
    AppIdle();
    return true;
}

void Twnd_cmped::FreeSpriteTextures()
{
    // Rows that name one sprite share its texture.
    std::set<uint32_t> textures;
    for (const TObjectType& t : ObjectTypeList)
        if (t.SpriteTexture != 0) textures.insert(t.SpriteTexture);
    if (!textures.empty() && viewReady_ && !glFreed_) {
        Panel1->makeCurrent();
        for (const uint32_t name : textures) gl.glDeleteTextures(1, &name);
    }
    ObjectTypeList.clear();
    DeltaStorage().Clear();
    CratePickupList = NoCratePickups();
}

void Twnd_cmped::ReadGameData()
{
    FreeSpriteTextures();
    TGameData data;
    {
        TEditorProgress progress(this, QStringLiteral("Reading game data"));
        ViewTextureMaker maker(*Panel1);
        data = ReadGameDatabases(std::filesystem::path(Map.FileName), DeltaStorage(), &maker, progress.Callback());
    }
    ObjectTypeList = std::move(data.ObjectTypeList);
    CratePickupList = std::move(data.CratePickupList);

    list_staticobjects->clear();
    for (const TObjectType& t : ObjectTypeList)
        list_staticobjects->addItem(QString::fromStdU16String(ObjectTypeItemText(t)));
    {
        const bool was = std::exchange(objectGuard_, true);
        dd_cratepickup->clear();
        for (const TCratePickup& p : CratePickupList) dd_cratepickup->addItem(QString::fromStdU16String(p.Name));
        dd_cratepickup->setCurrentIndex(-1);
        objectGuard_ = was;
    }

    if (!data.Failures.empty())
        CurrentDialogs().Message(DialogKind::Warning, u"", GameDataWarningText(data.Failures), {DialogButton::Ok},
                                 DialogButton::Ok);
}

bool Twnd_cmped::SaveOpenMap()
{
    try {
        BusyCursor busy;
        SaveMapFile(Map, Editor.View, Map.FileName, Compress1 == nullptr || Compress1->isChecked());
    } catch (const std::exception& e) {
        TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
        return false;
    }
    MapModified = false;
    return true;
}

bool Twnd_cmped::btn_savemapClick()
{
    if (!Map.Loaded) return false;
    return SaveOpenMap();
}

void Twnd_cmped::Saveas1Click()
{
    if (!Map.Loaded) return;
    const auto chosen = CurrentDialogs().SaveFileName(u"Save as", FolderOf(Map.FileName), MapFilter);
    if (!chosen) return;
    const std::u16string name = SaveAsFileName(*chosen);
    // The dialog confirmed the name typed, not the one the ".cmp" rule made of it.
    if (!ConfirmDerivedFileName(*chosen, name)) return;
    try {
        BusyCursor busy;
        SaveMapFile(Map, Editor.View, name, false);
    } catch (const std::exception& e) {
        TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
    }
}
