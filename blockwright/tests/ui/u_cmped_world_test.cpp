// The File menu, the recent files, the game data, the modes and the road, object and zone panels of
// the main window, driven through their controls.
#include <gtest/gtest.h>

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QTableView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "../../../foundation/tests/core/support/cd32_fixtures.h"
#include "GL_Lib.h"
#include "Map_edit_world.h"
#include "SQLite3Wrap.h"
#include "scripted_dialogs.h"
#include "../core/support/config_fixtures.h"
#include "support/cmped_fixture.h"
#include "sys_zlib.h"
#include "u_cmped_progress.h"
#include "x_input.h"

namespace {

namespace fs = std::filesystem;

QAction* ActionOf(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

void Activate(Twnd_cmped& w)
{
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// A town in tmp/a/b with game databases in a/b (two types) and a (one type, the weapons).
struct GameTree {
    TempFolder tmp;
    fs::path a = tmp.path() / "a";
    fs::path b = a / "b";
    fs::path map = b / "town.cmp";

    GameTree()
    {
        EXPECT_TRUE(LoadSQLiteLibrary());
        fs::create_directories(b);
        WriteTown(b);
        Database(b / "game.sqlite3", {{u"12", u"taxi", u"0"}, {u"bin", u"bin", u"yes"}}, {{u"3", u"Flamer"}});
        Database(a / "game.sqlite3", {{u"bus", u"bus", u"0"}}, {{u"1", u"Pistol"}, {u"2", u"Uzi"}});
        for (auto [folder, kind, name] : {std::tuple{b, "cars", "taxi"}, std::tuple{b, "objects", "bin"},
                                          std::tuple{a, "cars", "bus"}}) {
            fs::create_directories(folder / kind);
            WriteCd32(CleanSprite(4, 8)).SaveToFile(folder / kind / (std::string(name) + ".cd32"));
        }
    }
    static void Database(const fs::path& file, const std::vector<std::array<std::u16string, 3>>& vehicles,
                         const std::vector<std::pair<std::u16string, std::u16string>>& weapons)
    {
        TSQLite3Database db;
        db.Open(file.u16string());
        db.Execute(u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT, is_object TEXT);"
                   u"CREATE TABLE weapons (id TEXT, name TEXT);");
        for (const auto& v : vehicles) {
            auto s = db.Prepare(u"INSERT INTO vehicles VALUES (?, ?, ?)");
            for (int i = 0; i < 3; ++i) s->Bind(i + 1, v[size_t(i)]);
            s->Step();
        }
        for (const auto& [id, name] : weapons) {
            auto s = db.Prepare(u"INSERT INTO weapons VALUES (?, ?)");
            s->Bind(1, id);
            s->Bind(2, name);
            s->Step();
        }
    }
};

// Each test keeps its recent files in a configuration of its own.
class World : public ::testing::Test {
protected:
    void SetUp() override { SetConfigurationDatabasePath(config.path() / "configuration.sqlite3"); }
    void TearDown() override { SetConfigurationDatabasePath(EditorEnvironment::Folder() / "configuration.sqlite3"); }
    TempFolder config;
};

// The program with the tree's town opened.
struct TreeOpened {
    TreeOpened() { EXPECT_TRUE(p.main.loadmap(tree.map.u16string())); }
    ScriptedDialogs dialogs;
    GameTree tree;
    Program p;
};

// The mouse world point at the view's centre, over a cell, as the view's mouse handlers set it.
void MouseAtCentre(Twnd_cmped& w)
{
    const Vector at = w.ScreenToWorld(w.Panel1->width() / 2, w.Panel1->height() / 2);
    w.Editor.MouseWorldX = at.x;
    w.Editor.MouseWorldY = at.y;
    w.Editor.MouseWorldZ = at.z;
    w.Editor.HoverValid = true;
}

TEST_F(World, FileMenuOpensWithCtrlOAndAsksAboutUnsavedChanges)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    ASSERT_EQ(w.menuBar()->actions().first(), w.File1->menuAction());
    QStringList captions;
    for (QAction* a : w.File1->actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Open", "Recent files", "Reload GL2D", "Save", "Save as...", "Compress", "Export", "Import"}));
    EXPECT_EQ(w.Open1->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(w.Save1->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_TRUE(w.Compress1->isChecked());
    // The command-line map was opened: the file commands are on, and it heads the recent files.
    for (QAction* a : {w.Save1, w.Saveas1, w.ReloadGL2D1}) EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(w.btn_savemap->isEnabled());
    ASSERT_EQ(w.RecentFiles.size(), 1u);

    GameTree tree;
    Activate(w);
    dialogs.AnswerOpenFile(tree.map.u16string());
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs.History().at(0).filter, u"City MaP (*.cmp)");
    EXPECT_EQ(fs::path(w.Map.FileName), tree.map);
    EXPECT_EQ(w.RecentFiles.front(), tree.map.u16string());
    ASSERT_EQ(w.ObjectTypeList.size(), 3u);
    EXPECT_EQ(w.list_staticobjects->item(2)->text(), QStringLiteral("bus - bus"));
    ASSERT_EQ(w.dd_cratepickup->count(), 3);  // "None" and the farther database's weapons
    EXPECT_EQ(w.dd_cratepickup->itemText(2), QStringLiteral("Uzi"));
    // The drawing finds the types: an object of a known type draws with its sprite's texture.
    const auto found = TEditorRenderContext(w.Editor, w.ObjectTypeList).FindObjectType(NameFieldFromString(u"12"));
    ASSERT_TRUE(found.has_value());
    ASSERT_GE(found->DeltaIndex, 0);
    EXPECT_EQ(DeltaStorage()[found->DeltaIndex].Name, u"taxi");
    w.Panel1->makeCurrent();
    ASSERT_TRUE(gl.glIsTexture(found->SpriteTexture));
    GLint width = 0, height = 0;
    gl.glBindTexture(GL_TEXTURE_2D, found->SpriteTexture);
    gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(std::pair(width, height), std::pair(4, 8));  // the taxi's clean image

    // Unsaved changes: Cancel keeps the map, No drops the changes, Yes saves first. On a copy of the
    // town, so that a failure midway leaves the shared one as the other tests expect it.
    TempFolder copy;
    WriteTown(copy.path());
    const fs::path town = copy.path() / "town.cmp";
    w.MapModified = true;
    dialogs.AnswerOpenFile(town.u16string()).AnswerMessage(DialogButton::Cancel);
    w.btn_loadmapClick();
    EXPECT_EQ(fs::path(w.Map.FileName), tree.map);
    EXPECT_TRUE(w.MapModified);
    dialogs.AnswerOpenFile(town.u16string()).AnswerMessage(DialogButton::No);
    w.btn_loadmapClick();
    EXPECT_EQ(fs::path(w.Map.FileName), town);
    EXPECT_FALSE(w.MapModified);
    EXPECT_TRUE(w.ObjectTypeList.empty());
    EXPECT_EQ(w.dd_cratepickup->count(), 1);  // the previous map's weapons are gone

    w.Map.MapZones.emplace_back().Name = u"kept";
    w.MarkMapChanged();
    dialogs.AnswerOpenFile(tree.map.u16string()).AnswerMessage(DialogButton::Yes);
    w.btn_loadmapClick();
    EXPECT_EQ(fs::path(w.Map.FileName), tree.map);
    TPlexburyCubeMap reread;
    TMapViewState view;
    reread.LoadFromFile(town.u16string(), view);
    ASSERT_EQ(reread.MapZones.size(), 1u);
    EXPECT_EQ(reread.MapZones[0].Name, u"kept");
}

TEST_F(World, SaveCompressesSaveAsCopiesAndFailuresKeepEverything)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    TempFolder tmp;
    WriteTown(tmp.path());
    const fs::path file = tmp.path() / "town.cmp";
    ASSERT_TRUE(w.loadmap(file.u16string()));

    w.Map.RoadNetwork.emplace_back();
    w.MarkMapChanged();
    Activate(w);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(w.MapModified);
    const auto saved = LoadBytesFromFile(file, AnyFileCap);
    ASSERT_TRUE(IsZlibContainer(saved));
    EXPECT_EQ(std::memcmp(saved.data(), "ZLIB", 4), 0);

    // Save as: an uncompressed copy named by the ".cmp" rule; the open map keeps its name.
    dialogs.AnswerSaveFile((tmp.path() / "copy.txt").u16string());
    w.Saveas1->trigger();
    const auto copy = LoadBytesFromFile(tmp.path() / "copy.cmp", AnyFileCap);
    EXPECT_FALSE(IsZlibContainer(copy));
    EXPECT_EQ(copy, ReadZlibContainer(saved, "town.cmp", MapFileCap));
    EXPECT_EQ(fs::path(w.Map.FileName), file);
    // A name the rule changed into an existing file is replaced only when the user says so.
    dialogs.AnswerSaveFile((tmp.path() / "copy").u16string()).AnswerMessage(DialogButton::No);
    w.Map.RoadNetwork.emplace_back();
    w.Saveas1->trigger();
    EXPECT_EQ(LoadBytesFromFile(tmp.path() / "copy.cmp", AnyFileCap), copy);
    EXPECT_NE(dialogs.MessageTexts().back().find(u"copy.cmp"), std::u16string::npos);

    // A folder in the map file's place: Save says why and keeps MapModified and what was there.
    fs::rename(file, tmp.path() / "moved.cmp");
    fs::create_directory(file);
    w.MarkMapChanged();
    dialogs.AnswerMessage(DialogButton::Ok);
    EXPECT_FALSE(w.btn_savemapClick());
    EXPECT_TRUE(w.MapModified);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_NE(dialogs.MessageTexts().back().find(u"town.cmp"), std::u16string::npos);
    // And Save as under a plain file.
    SaveBytesToFile(tmp.path() / "plain", std::vector<uint8_t>{1});
    dialogs.AnswerSaveFile((tmp.path() / "plain" / "x.cmp").u16string()).AnswerMessage(DialogButton::Ok);
    w.Saveas1->trigger();
    EXPECT_NE(dialogs.MessageTexts().back().find(u"x.cmp"), std::u16string::npos);
    EXPECT_EQ(LoadBytesFromFile(tmp.path() / "plain", AnyFileCap), std::vector<uint8_t>{1});
    w.MapModified = false;
}

TEST_F(World, RecentFilesOpenAndAFailedOpenChangesNothing)
{
    ScriptedDialogs dialogs;
    TempFolder tmp;
    const fs::path folder = tmp.path() / "R&D";
    fs::create_directories(folder);
    WriteTown(folder);
    const fs::path gone = tmp.path() / "gone.cmp";
    {
        Program p;
        ASSERT_TRUE(p.main.loadmap((folder / "town.cmp").u16string()));
        SaveBytesToFile(gone, LoadBytesFromFile(folder / "town.cmp", AnyFileCap));
        SaveBytesToFile(tmp.path() / "gone.gl2d", LoadBytesFromFile(folder / "town.gl2d", AnyFileCap));
        ASSERT_TRUE(p.main.loadmap(gone.u16string()));
    }
    fs::remove(gone);

    Program p;  // a fresh window reads the list back
    Twnd_cmped& w = p.main;
    ASSERT_EQ(w.RecentFiles.size(), 3u);  // with the command-line map on top
    const QList<QAction*> items = w.MRU1->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1]->text().toStdU16String(), gone.u16string());
    EXPECT_EQ(items[2]->text(), QString::fromStdU16String((tmp.path() / "R&&D" / "town.cmp").u16string()));

    const TRecentFiles before = w.RecentFiles;
    const std::u16string open = w.Map.FileName;
    dialogs.AnswerMessage(DialogButton::Ok);
    items[1]->trigger();
    EXPECT_EQ(w.RecentFiles, before);
    EXPECT_EQ(w.Map.FileName, open);
    EXPECT_EQ(w.MRU1->actions().size(), 3);

    w.MRU1->actions()[2]->trigger();
    EXPECT_EQ(fs::path(w.Map.FileName), folder / "town.cmp");
    EXPECT_EQ(fs::path(w.RecentFiles.front()), folder / "town.cmp");
}

// A first start without a map: File > Recent files says it holds nothing and cannot be opened, and the
// maps opened later show in it in the same run, reached by the pointer as a user reaches them.
TEST_F(World, AnEmptyRecentFilesMenuSaysSoAndShowsTheMapsOpenedLater)
{
    ScriptedDialogs dialogs;
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    const fs::path commandLine = EditorEnvironment::Folder() / "town.cmp";
    fs::rename(commandLine, EditorEnvironment::Folder() / "away.cmp");  // nothing to open at start
    std::optional<Program> p;
    p.emplace();
    fs::rename(EditorEnvironment::Folder() / "away.cmp", commandLine);
    Twnd_cmped& w = p->main;
    ASSERT_TRUE(w.RecentFiles.empty());
    Activate(w);

    // The pointer on File, then resting on Recent files.
    const auto hoverRecentFiles = [&] {
        x.Click(w.menuBar()->mapToGlobal(w.menuBar()->actionGeometry(w.File1->menuAction()).center()));
        EXPECT_TRUE(x.Deliver(w));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.File1->isVisible(); }));
        x.MoveTo(w.File1->mapToGlobal(w.File1->actionGeometry(w.MRU1->menuAction()).center()));
        EXPECT_TRUE(x.Deliver(w));
    };
    const auto closeMenus = [&] {
        while (QApplication::activePopupWidget() != nullptr) {
            x.KeyClick(Qt::Key_Escape);
            EXPECT_TRUE(x.Deliver(w));
        }
    };
    const auto shown = [&] {
        QStringList items;
        for (QAction* item : w.MRU1->actions()) items.push_back(item->text() + (item->isEnabled() ? "" : " (disabled)"));
        return items;
    };
    hoverRecentFiles();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.MRU1->isVisible(); }));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("(none) (disabled)")});
    if (QAction* none = w.MRU1->actions().value(0)) {  // what it shows cannot be chosen
        x.Click(w.MRU1->mapToGlobal(w.MRU1->actionGeometry(none).center()));
        EXPECT_TRUE(x.Deliver(w));
    }
    closeMenus();
    EXPECT_FALSE(w.Map.Loaded);

    TempFolder maps;
    for (const char* folder : {"a", "b"}) {
        fs::create_directory(maps / folder);
        WriteTown(maps / folder);
        ASSERT_TRUE(w.loadmap((maps / folder / "town.cmp").u16string()));
    }
    Activate(w);
    hoverRecentFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.MRU1->isVisible(); }));
    EXPECT_EQ(shown(), (QStringList{QString::fromStdU16String((maps / "b" / "town.cmp").u16string()),
                                    QString::fromStdU16String((maps / "a" / "town.cmp").u16string())}));
    x.Click(w.MRU1->mapToGlobal(w.MRU1->actionGeometry(w.MRU1->actions().value(1)).center()));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::path(w.Map.FileName) == maps / "a" / "town.cmp"; }));
    closeMenus();
}

// A first start in the user's own configuration folder: the windows' creation reads the recent files
// and the default tiles and makes nothing; the first map opened stores the list and so makes the file.
TEST_F(World, AFirstStartMakesNoConfigurationUntilAMapIsOpened)
{
    ScriptedDialogs dialogs;
    const char* xdgWas = std::getenv("XDG_CONFIG_HOME");
    const std::string xdg = xdgWas != nullptr ? xdgWas : "";
    setenv("XDG_CONFIG_HOME", (config.path() / "xdg").c_str(), 1);
    SetConfigurationDatabasePath({});
    {
        Twnd_cmped main;  // not shown: the command-line map stays unopened
        Twnd_options options;
        EXPECT_TRUE(main.RecentFiles.empty());
        EXPECT_FALSE(fs::exists(config.path() / "xdg"));
    }
    {
        Program p;  // shown, it opens the command-line map
        EXPECT_TRUE(fs::is_regular_file(config.path() / "xdg" / "Blockwright" / "configuration.sqlite3"));
        EXPECT_EQ(p.main.RecentFiles.size(), 1u);
    }
    if (xdgWas != nullptr)
        setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

// The sample town the build makes opens without a word: its pack, its game database and both sprites
// load, and every table of the map holds what a town has.
TEST_F(World, TheSampleTownOpensWithoutAWarning)
{
    ScriptedDialogs dialogs;  // any box shown fails the test
    Program p;
    Twnd_cmped& w = p.main;
    ASSERT_TRUE(w.loadmap((fs::path(PXB_SAMPLE_DIR) / "town.cmp").u16string()));
    EXPECT_TRUE(dialogs.History().empty());
    EXPECT_EQ(w.Map.MapMaxX, 63);
    EXPECT_EQ(w.Map.MapMaxY, 63);
    EXPECT_EQ(w.Editor.MaxTileIndex, 12);
    EXPECT_FALSE(w.Map.TileAnimations.empty());
    EXPECT_FALSE(w.Map.MapZones.empty());
    EXPECT_FALSE(w.Map.RoadNetwork.empty());
    ASSERT_EQ(w.ObjectTypeList.size(), 2u);
    for (const TObjectType& t : w.ObjectTypeList) {
        EXPECT_GE(t.DeltaIndex, 0);
        EXPECT_NE(t.SpriteTexture, 0u);
    }
    for (const TMapStaticObject& o : w.Map.StaticObjects) {
        const std::u16string type = NameFieldToString(o.TypeName);
        EXPECT_TRUE(type == u"taxi" || type == u"crate");
        EXPECT_GT(o.Position.y, 0);  // rows, positive
    }
    EXPECT_EQ(w.dd_cratepickup->count(), 3);  // None and two weapons
}

TEST_F(World, ADamagedConfigurationIsReportedOnceAndLeftAlone)
{
    ScriptedDialogs dialogs;
    const fs::path file = config.path() / "configuration.sqlite3";
    const std::vector<uint8_t> noise(3000, 0xA5);
    SaveBytesToFile(file, noise);
    dialogs.AnswerMessage(DialogButton::Ok);
    Program p;  // its command-line open would save the list again: no second message
    Twnd_cmped& w = p.main;
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    EXPECT_NE(dialogs.MessageTexts()[0].find(file.u16string()), std::u16string::npos);
    EXPECT_EQ(w.RecentFiles.size(), 1u);  // kept in memory for the run
    EXPECT_EQ(w.MRU1->actions().size(), 1);
    EXPECT_EQ(LoadBytesFromFile(file, AnyFileCap), noise);
}

TRecentFiles RecentFilesMenu(const Twnd_cmped& w)
{
    TRecentFiles shown;
    for (QAction* item : w.MRU1->actions()) shown.push_back(item->text().toStdU16String());
    return shown;
}

// A store cut off by a crash is rolled back by the read at start, without a word: the recent files and
// the default tiles are there from the start, and the command-line open puts its map on top.
TEST_F(World, AStoreCutOffByACrashIsRecoveredAtStart)
{
    ScriptedDialogs dialogs;  // any box shown fails the test
    const fs::path file = config.path() / "configuration.sqlite3";
    WriteConfigurationCutOffInAStore(file);
    Program p;
    Twnd_cmped& w = p.main;
    EXPECT_FALSE(fs::exists(file.string() + "-journal"));
    EXPECT_EQ(p.options.RememberedTiles[0], 7);  // read as the settings window was made, before any store
    const TRecentFiles expected{(EditorEnvironment::Folder() / "town.cmp").u16string(), u"/kept.cmp"};
    EXPECT_EQ(w.RecentFiles, expected);
    EXPECT_EQ(RecentFilesMenu(w), expected);
    EXPECT_EQ(LoadMRUList(file), expected);
    p.options.show();
    p.options.close();
    EXPECT_EQ(LoadDefaultTiles(file)[0], 7);
    EXPECT_TRUE(dialogs.History().empty());
}

// One that cannot be written is said once, with when the list comes back, and left alone; every map
// opened meanwhile is kept, above the stored list, by the first store that can write it. Default tiles
// picked meanwhile are kept for the run over the stored ones, said once to be not yet stored, and stored
// with that same store, or at the end of the run.
TEST_F(World, ACutOffConfigurationThatCannotBeWrittenComesBackWithEveryNameOfTheRun)
{
    ScriptedDialogs dialogs;
    const fs::path file = config.path() / "configuration.sqlite3";
    WriteConfigurationCutOffInAStore(file);
    const auto writable = [&](bool can) {
        fs::permissions(file, fs::perms::owner_write, can ? fs::perm_options::add : fs::perm_options::remove);
    };
    writable(false);
    const std::vector<uint8_t> before = LoadBytesFromFile(file, AnyFileCap);
    TempFolder maps;
    for (const char* folder : {"a", "b", "c"}) {
        fs::create_directory(maps / folder);
        WriteTown(maps / folder);
    }
    const auto town = [&](const char* folder) { return (maps / folder / "town.cmp").u16string(); };

    dialogs.AnswerMessage(DialogButton::Ok);
    Program p;
    Twnd_cmped& w = p.main;
    // The settings window as the program reaches it.
    struct Reached {
        explicit Reached(Program& p) { wnd_cmped = &p.main, wnd_options = &p.options; }
        ~Reached() { wnd_cmped = nullptr, wnd_options = nullptr; }
    } reached(p);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    const std::u16string said = dialogs.MessageTexts()[0];
    EXPECT_NE(said.find(file.u16string()), std::u16string::npos);
    EXPECT_NE(said.find(u"They come back once the file can be written."), std::u16string::npos);

    // Tiles picked in the settings window, by the keyboard as a user picks them, and the window closed.
    const auto pickNext = [&](QComboBox* box) {
        p.options.show();
        p.options.PageControl1->setCurrentIndex(0);  // "Default tiles"
        p.options.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&p.options));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_TRUE(p.options.close());
    };
    dialogs.AnswerMessage(DialogButton::Ok);
    pickNext(p.options.box_road);
    ASSERT_EQ(dialogs.MessageTexts().size(), 2u);  // said when picked, once
    EXPECT_NE(dialogs.MessageTexts()[1].find(u"not yet stored"), std::u16string::npos);
    pickNext(p.options.box_field);
    EXPECT_EQ(p.options.RememberedTiles, (TDefaultTileNumbers{1, 1, 0, 0, 0, 0}));

    ASSERT_TRUE(w.loadmap(town("a")));
    ASSERT_TRUE(w.loadmap(town("b")));
    EXPECT_EQ(dialogs.MessageTexts().size(), 2u);
    EXPECT_TRUE(LoadBytesFromFile(file, AnyFileCap) == before);
    EXPECT_TRUE(fs::exists(file.string() + "-journal"));

    writable(true);
    ASSERT_TRUE(w.loadmap(town("c")));
    const TRecentFiles expected{town("c"), town("b"), town("a"), (EditorEnvironment::Folder() / "town.cmp").u16string(),
                                u"/kept.cmp"};
    EXPECT_EQ(w.RecentFiles, expected);
    EXPECT_EQ(RecentFilesMenu(w), expected);
    EXPECT_EQ(LoadMRUList(file), expected);
    EXPECT_EQ(LoadDefaultTiles(file), (TDefaultTileNumbers{1, 1, 0, 0, 0, 0}));  // with the names' store
    p.options.show();  // the stored tiles are not read over the picks
    EXPECT_EQ(p.options.RememberedTiles, (TDefaultTileNumbers{1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(p.options.box_road->currentIndex(), 1);
    p.options.close();
    EXPECT_EQ(LoadDefaultTiles(file), (TDefaultTileNumbers{1, 1, 0, 0, 0, 0}));

    // Read-only again: a pick is kept, closing the window cannot store it, the end of the run does once
    // the file can be written. Nothing more is said.
    writable(false);
    pickNext(p.options.box_wall);
    EXPECT_EQ(LoadDefaultTiles(file), (TDefaultTileNumbers{1, 1, 0, 0, 0, 0}));
    writable(true);
    p.options.ProgramEnds();
    EXPECT_EQ(LoadDefaultTiles(file), (TDefaultTileNumbers{1, 1, 1, 0, 0, 0}));
    EXPECT_EQ(dialogs.MessageTexts().size(), 2u);
}

TEST_F(World, ReloadGL2DChangesThePicturesOnly)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    TempFolder tmp;
    WriteTown(tmp.path());
    ASSERT_TRUE(w.loadmap((tmp.path() / "town.cmp").u16string()));
    EXPECT_EQ(w.Editor.MaxTileIndex, 2);
    w.Map.MapZones.emplace_back();
    w.MarkMapChanged();
    const TRecentFiles recent = w.RecentFiles;
    const TCityMapGrid grid = w.Map.Grid;

    // The picker and the block panel as they stand on the screen: tile 1 red in both.
    const QColor green(20, 220, 20);
    const auto settle = [] {
        QCoreApplication::processEvents();
        QTest::qWait(50);
    };
    const auto onScreen = [&](QWidget* widget) {
        return widget->screen()->grabWindow(w.winId(), widget->mapTo(&w, QPoint(0, 0)).x(),
                                            widget->mapTo(&w, QPoint(0, 0)).y(), widget->width(), widget->height())
            .toImage();
    };
    const auto holds = [](const QImage& image, const QColor& colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour) return true;
        return false;
    };
    w.Editor.View.SetSelectionStart(0, 0, 0);  // a lid of tile 1
    w.Editor.View.SetSelectionEnd(0, 0, 0);
    w.newselection();
    settle();
    ASSERT_TRUE(holds(onScreen(w.DrawGrid2->viewport()), QColor(RedTile[0], RedTile[1], RedTile[2])));
    ASSERT_EQ(w.lidtile->pixmap().toImage().pixelColor(10, 10), QColor(RedTile[0], RedTile[1], RedTile[2]));

    SaveBytesToFile(tmp.path() / "town.gl2d", SolidColourPack({{0, 0, 0}, {20, 220, 20}, BlueTile, BlueTile}));
    w.ReloadGL2D1->trigger();
    settle();
    EXPECT_EQ(w.Editor.MaxTileIndex, 3);
    EXPECT_TRUE(w.MapModified);
    EXPECT_EQ(w.Map.MapZones.size(), 1u);
    EXPECT_EQ(w.Map.Grid, grid);
    EXPECT_EQ(w.RecentFiles, recent);
    const QImage image = w.Panel1->grabFramebuffer();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), green);
    // The grid shows the new tile 1 where it showed the old one, and the block panel's lid is drawn again.
    EXPECT_TRUE(holds(onScreen(w.DrawGrid2->viewport()), green));
    EXPECT_EQ(w.lidtile->pixmap().toImage().pixelColor(10, 10), green);
    w.MapModified = false;
}

// A map whose name ends in "*" is a file like any other, not a request to reload the pack.
TEST_F(World, AMapNamedWithAStarOpens)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    TempFolder tmp;
    WriteTown(tmp.path());
    const fs::path star = tmp.path() / "town.cmp*";
    fs::rename(tmp.path() / "town.cmp", star);
    ASSERT_TRUE(w.loadmap(star.u16string()));
    EXPECT_EQ(fs::path(w.Map.FileName), star);
    EXPECT_EQ(fs::path(w.RecentFiles.front()), star);
}

TEST_F(World, ModeButtonsSetTheFlagsAndPanels)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    EXPECT_EQ(w.roadmode->toolTip(), QStringLiteral("Road network editing"));
    EXPECT_EQ(w.btn_areasmode->text(), QStringLiteral("Areas"));
    EXPECT_FALSE(w.panel_zones_editor->isVisible());

    w.Editor.Selected = {0, 0, 0, 0, 0};
    QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
    EXPECT_TRUE(w.Editor.ZoneEditMode);
    EXPECT_TRUE(w.ZoneModeDown());
    EXPECT_TRUE(w.panel_zones_editor->isVisible());
    EXPECT_EQ(w.Editor.Selected.Zone, -1);
    EXPECT_EQ(w.Editor.Selected.RoadNode, -1);

    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    EXPECT_FALSE(w.btn_areasmode->isChecked());
    EXPECT_TRUE(w.Editor.ObjectEditMode);
    EXPECT_FALSE(w.Editor.ZoneEditMode);
    EXPECT_TRUE(w.list_staticobjects->isVisible());
    EXPECT_FALSE(w.panel_zones_editor->isVisible());

    QTest::mouseClick(w.roadmode, Qt::LeftButton);
    EXPECT_FALSE(w.btn_objectmode->isChecked());
    EXPECT_TRUE(w.Editor.RoadEditMode);
    EXPECT_FALSE(w.Editor.ObjectEditMode);
    EXPECT_FALSE(w.list_staticobjects->isVisible());

    QTest::mouseClick(w.roadmode, Qt::LeftButton);  // all up: block mode
    EXPECT_FALSE(w.Editor.RoadEditMode || w.Editor.ObjectEditMode || w.Editor.ZoneEditMode);

    // Overlays and view buttons.
    QTest::mouseClick(w.cb_view_objects, Qt::LeftButton);
    EXPECT_EQ(w.Editor.Flags.OverlayMask, OverlayZones | OverlayRoads);
    QTest::mouseClick(w.cb_view_zones, Qt::LeftButton);
    EXPECT_EQ(w.Editor.Flags.OverlayMask, OverlayRoads);
    QTest::mouseClick(w.cb_seethrulids, Qt::LeftButton);
    EXPECT_TRUE(w.Editor.Flags.HideTopLids);
    QTest::mouseClick(w.btn_renderoverlads, Qt::LeftButton);
    QCoreApplication::processEvents();  // the tool bar hides its widget later
    EXPECT_FALSE(w.Editor.Flags.ShowOverlays);
    EXPECT_FALSE(w.pnl_viewsettings->isVisible());
    w.ToggleRenderOverlays();
    EXPECT_TRUE(w.Editor.Flags.ShowOverlays);
    EXPECT_TRUE(w.btn_renderoverlads->isChecked());
    EXPECT_TRUE(w.ViewButtons[0]->isChecked());
    QTest::mouseClick(w.ViewButtons[2], Qt::LeftButton);
    EXPECT_EQ(w.Editor.Flags.OverlayMode, 2);
    EXPECT_FALSE(w.ViewButtons[0]->isChecked());
    w.SetViewButton(1);
    EXPECT_EQ(w.Editor.Flags.OverlayMode, 1);
    EXPECT_TRUE(w.ViewButtons[1]->isChecked());
}

// The tool bar shows the mode's tools once the event loop has run (the bar re-shows what was hidden on
// the buttons themselves), the view settings follow "Show Roads, Objects, Zones", and no mode switch
// changes the window's size or moves a button that stays shown.
TEST_F(World, ToolBarFollowsTheModeAndTheWindowKeepsItsSize)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    const auto settle = [] {
        QCoreApplication::processEvents();
        QTest::qWait(50);
    };
    settle();
    const QSize size = w.size();
    // Every button of the window (the bar's, the panels') where it lies, while shown.
    const auto places = [&] {
        std::map<QString, std::array<int, 4>> at;
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->objectName().isEmpty() && !b->objectName().startsWith(QLatin1String("qt_")))
                at[b->objectName()] = {b->mapTo(&w, QPoint(0, 0)).x(), b->mapTo(&w, QPoint(0, 0)).y(), b->width(),
                                       b->height()};
        return at;
    };
    std::map<QString, std::array<int, 4>> seen = places();  // where each button was first shown
    ASSERT_GE(seen.size(), 20u);
    const auto check = [&](const char* step, bool flipAndMirror, bool move) {
        settle();
        EXPECT_EQ(w.btn_flip->isVisible(), flipAndMirror) << step;
        EXPECT_EQ(w.btn_mirror->isVisible(), flipAndMirror) << step;
        EXPECT_EQ(w.btn_moveobject->isVisible(), move) << step;
        EXPECT_EQ(w.size(), size) << step;
        for (const auto& [name, place] : places())
            EXPECT_EQ(place, seen.emplace(name, place).first->second) << step << ": " << name.toStdString();
        for (const QAbstractButton* b :
             std::initializer_list<const QAbstractButton*>{w.roadmode, w.btn_objectmode, w.btn_areasmode})
            EXPECT_EQ(places().count(b->objectName()), 1u) << step << ": " << b->objectName().toStdString();
    };
    check("blocks", true, false);
    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    check("objects", false, true);
    QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
    check("areas", false, true);
    QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
    check("areas released", true, false);
    QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
    check("areas again", false, true);
    QTest::mouseClick(w.roadmode, Qt::LeftButton);
    check("roads", false, false);
    QTest::mouseClick(w.roadmode, Qt::LeftButton);
    check("blocks again", true, false);

    QTest::mouseClick(w.btn_renderoverlads, Qt::LeftButton);
    settle();
    EXPECT_FALSE(w.pnl_viewsettings->isVisible());
    QTest::mouseClick(w.btn_renderoverlads, Qt::LeftButton);
    settle();
    EXPECT_TRUE(w.pnl_viewsettings->isVisible());
}

TEST_F(World, RoadMenuAndPanel)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    QTest::mouseClick(w.roadmode, Qt::LeftButton);
    MouseAtCentre(w);
    ASSERT_EQ(w.Editor.MouseWorldValid, 1);

    ActionOf(w.Popup_RoadMenu, "Create Node (X)")->trigger();
    ASSERT_EQ(w.Map.RoadNetwork.size(), 1u);
    EXPECT_NEAR(w.Map.RoadNetwork[0].Position.x, 4.5, 0.1);
    EXPECT_EQ(w.Editor.Selected.RoadNode, 0);
    EXPECT_TRUE(w.pnl_roadparameters->isVisible());
    EXPECT_TRUE(w.MapModified);
    w.Editor.MouseWorldX += 2;
    ActionOf(w.Popup_RoadMenu, "Create new connection here")->trigger();
    ASSERT_EQ(w.Map.RoadNetwork.size(), 2u);
    EXPECT_EQ(w.Map.RoadNetwork[0].Links[0], 1);
    EXPECT_EQ(w.Editor.Selected.RoadNode, 1);
    ActionOf(w.Popup_RoadMenu, "Align node (A)")->trigger();
    EXPECT_EQ(w.Map.RoadNetwork[1].Position.x, std::trunc(w.Editor.MouseWorldX) + 0.5f);

    // Filling the panel writes nothing; typing does, clamped, and the edit shows the stored value after.
    const auto before = w.Map.RoadNetwork;
    w.Editor.Selected.RoadNode = 0;
    w.selectedroadnodechange();
    EXPECT_EQ(w.Map.RoadNetwork, before);
    EXPECT_TRUE(w.grp_nettype->button(1)->isChecked());
    w.inp_interval->selectAll();
    QTest::keyClicks(w.inp_interval, "300");
    EXPECT_EQ(w.Map.RoadNetwork[0].LightInterval, 255);
    QTest::keyClick(w.inp_interval, Qt::Key_Return);
    EXPECT_EQ(w.inp_interval->text(), QStringLiteral("255"));
    w.group_sside->button(1)->click();
    EXPECT_EQ(w.Map.RoadNetwork[0].SemaphoreSide, 1);

    // Delete keeps the number: the panel shows the node now there, then hides after the last.
    ActionOf(w.Popup_RoadMenu, "Delete Node")->trigger();
    ASSERT_EQ(w.Map.RoadNetwork.size(), 1u);
    EXPECT_EQ(w.Map.RoadNetwork[0].Links[0], -1);
    EXPECT_EQ(w.inp_interval->text(), QStringLiteral("0"));
    ActionOf(w.Popup_RoadMenu, "Delete Node")->trigger();
    EXPECT_TRUE(w.Map.RoadNetwork.empty());
    EXPECT_FALSE(w.pnl_roadparameters->isVisible());
    w.MapModified = false;
}

// Out of the world ("Out of world" in the status bar) the mouse point is a stale one: no command makes
// a node or an object there, and a connection to no node is no change.
TEST_F(World, NothingIsMadeOnEmptySky)
{
    TreeOpened opened;
    Twnd_cmped& w = opened.p.main;
    QTest::mouseClick(w.roadmode, Qt::LeftButton);
    MouseAtCentre(w);
    ActionOf(w.Popup_RoadMenu, "Create Node (X)")->trigger();
    ASSERT_EQ(w.Map.RoadNetwork.size(), 1u);
    w.MapModified = false;

    w.Editor.HoverValid = false;
    ActionOf(w.Popup_RoadMenu, "Create Node (X)")->trigger();
    ActionOf(w.Popup_RoadMenu, "Create new connection here")->trigger();
    ActionOf(w.Popup_RoadMenu, "Connect with this node (C)")->trigger();
    EXPECT_EQ(w.Map.RoadNetwork.size(), 1u);
    EXPECT_FALSE(w.MapModified);
    // Over the map but far from any node: the free slot stays as it was.
    MouseAtCentre(w);
    w.Editor.MouseWorldX += 3;
    ActionOf(w.Popup_RoadMenu, "Connect with this node (C)")->trigger();
    EXPECT_FALSE(w.MapModified);

    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    w.list_staticobjects->setCurrentRow(0);
    w.Editor.HoverValid = false;
    ActionOf(w.popup_object_editing, "Add object")->trigger();
    EXPECT_TRUE(w.Map.StaticObjects.empty());
    EXPECT_FALSE(w.MapModified);
}

// Placing the first object shows the object's panel: the type list stays where it is, so that the next
// click at the same place picks the same type.
TEST_F(World, TheObjectPanelShowingLeavesTheTypeListInPlace)
{
    TreeOpened opened;
    Twnd_cmped& w = opened.p.main;
    Activate(w);
    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    QCoreApplication::processEvents();
    QListWidget* list = w.list_staticobjects;
    ASSERT_GE(list->count(), 2);
    const QPoint press = list->visualItemRect(list->item(1)).center();
    const QPoint before = list->viewport()->mapToGlobal(press);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    ASSERT_EQ(list->currentRow(), 1);
    ASSERT_FALSE(w.pnl_objectparams->isVisible());

    MouseAtCentre(w);
    ActionOf(w.popup_object_editing, "Add object")->trigger();
    ASSERT_EQ(w.Map.StaticObjects.size(), 1u);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.pnl_objectparams->isVisible());
    EXPECT_EQ(list->viewport()->mapToGlobal(list->visualItemRect(list->item(1)).center()), before);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->viewport()->mapFromGlobal(before));
    EXPECT_EQ(list->currentRow(), 1);
}

// Destroying the window with the focus in the interval field runs no handler on the window as it goes
// (the sanitizer build stops at such a call).
TEST_F(World, ClosingAfterTypingInTheIntervalField)
{
    ScriptedDialogs dialogs;
    TempFolder tmp;
    WriteTown(tmp.path());
    {
        Program p;
        Twnd_cmped& w = p.main;
        ASSERT_TRUE(w.loadmap((tmp.path() / "town.cmp").u16string()));
        QTest::mouseClick(w.roadmode, Qt::LeftButton);
        MouseAtCentre(w);
        ActionOf(w.Popup_RoadMenu, "Create Node (X)")->trigger();
        Activate(w);
        w.inp_interval->setFocus();
        QTest::keyClicks(w.inp_interval, "7");
        ASSERT_TRUE(w.inp_interval->hasFocus());
        w.MapModified = false;
    }  // the window goes with the focus still in the field
    SUCCEED();
}

TEST_F(World, ObjectMenuAndPickups)
{
    TreeOpened opened;
    Twnd_cmped& w = opened.p.main;
    ScriptedDialogs& dialogs = opened.dialogs;
    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    MouseAtCentre(w);

    dialogs.AnswerMessage(DialogButton::Ok);
    ActionOf(w.popup_object_editing, "Add object")->trigger();
    EXPECT_EQ(dialogs.MessageTexts().back(), u"select a object..");
    EXPECT_TRUE(w.Map.StaticObjects.empty());

    std::mt19937 fixed(7);
    std::mt19937* previous = SetRandomGenerator(&fixed);
    w.list_staticobjects->setCurrentRow(0);
    ActionOf(w.popup_object_editing, "Add object")->trigger();
    SetRandomGenerator(previous);
    ASSERT_EQ(w.Map.StaticObjects.size(), 1u);
    const TMapStaticObject& o = w.Map.StaticObjects[0];
    EXPECT_EQ(NameFieldToString(o.TypeName), u"12");
    EXPECT_GE(o.Rotation, 0);
    EXPECT_LE(o.Rotation, 360);
    EXPECT_TRUE(w.pnl_objectparams->isVisible());
    EXPECT_EQ(w.dd_cratepickup->currentIndex(), 0);  // empty shows "None"
    // The drawing now knows the type.
    const auto found = TEditorRenderContext(w.Editor, w.ObjectTypeList).FindObjectType(o.TypeName);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->DeltaIndex, w.ObjectTypeList[0].DeltaIndex);

    w.dd_cratepickup->setCurrentIndex(2);
    emit w.dd_cratepickup->activated(2);
    EXPECT_EQ(NameFieldToString(w.Map.StaticObjects[0].Pickup), u"2");
    // An id the list lacks survives an amount edit.
    w.Map.StaticObjects[0].Pickup = NameFieldFromString(u"99");
    w.selectedMapObjectChanged();
    EXPECT_EQ(w.dd_cratepickup->currentIndex(), -1);
    w.inp_objectamout->selectAll();
    QTest::keyClicks(w.inp_objectamout, "70000");
    EXPECT_EQ(w.Map.StaticObjects[0].Amount, 65535);
    EXPECT_EQ(NameFieldToString(w.Map.StaticObjects[0].Pickup), u"99");

    ActionOf(w.popup_object_editing, "Delete object")->trigger();
    EXPECT_TRUE(w.Map.StaticObjects.empty());
    EXPECT_FALSE(w.pnl_objectparams->isVisible());
    w.MapModified = false;

    // The next open deletes the sprite textures of this one.
    std::vector<uint32_t> textures;
    for (const TObjectType& t : w.ObjectTypeList) textures.push_back(t.SpriteTexture);
    ASSERT_EQ(textures.size(), 3u);
    ASSERT_TRUE(w.loadmap((EditorEnvironment::Folder() / "town.cmp").u16string()));
    w.Panel1->makeCurrent();
    for (uint32_t name : textures) {
        EXPECT_NE(name, 0u);
        EXPECT_FALSE(gl.glIsTexture(name)) << name;
    }
}

// The object list: a sprite wider than tall is as wide as the item is tall, and the item's text stays
// readable over a black sprite.
TEST_F(World, ObjectListPictures)
{
    ScriptedDialogs dialogs;
    GameTree tree;
    fs::remove(tree.b / "game.sqlite3");
    GameTree::Database(tree.b / "game.sqlite3", {{u"black", u"black", u"0"}, {u"long", u"long", u"0"}}, {});
    Cd32Sprite black = CleanSprite(8, 8);
    for (size_t i = 0; i < black.Slots[0].Pixels.size(); ++i) black.Slots[0].Pixels[i] = i % 4 == 3 ? 255 : 0;
    WriteCd32(black).SaveToFile(tree.b / "cars" / "black.cd32");
    WriteCd32(CleanSprite(64, 4)).SaveToFile(tree.b / "cars" / "long.cd32");
    Program p;
    Twnd_cmped& w = p.main;
    ASSERT_TRUE(w.loadmap(tree.map.u16string()));
    ASSERT_GE(w.ObjectTypeList.size(), 2u);
    ASSERT_EQ(ObjectTypeItemText(w.ObjectTypeList[1]), u"long - long");
    EXPECT_EQ(w.SpriteThumbnail(1, 128).size(), QSize(128, 8));
    EXPECT_EQ(w.SpriteThumbnail(0, 128).size(), QSize(128, 128));

    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QImage list = w.list_staticobjects->viewport()->grab().toImage();
    const QRect item = w.list_staticobjects->visualItemRect(w.list_staticobjects->item(0));
    const QRect text = QFontMetrics(w.list_staticobjects->font()).boundingRect(w.list_staticobjects->item(0)->text());
    int light = 0, all = 0;
    for (int y = item.top() + 2; y < item.top() + 2 + text.height(); ++y)
        for (int x = item.left() + 2; x < item.left() + 2 + text.width(); ++x, ++all)
            if (qGray(list.pixel(x * list.width() / w.list_staticobjects->viewport()->width(),
                                 y * list.height() / w.list_staticobjects->viewport()->height())) > 128)
                ++light;
    EXPECT_GT(light * 2, all) << light << " of " << all;  // mostly the box behind the letters
}

// The object list shows a sprite as renderSprite's corners draw it: rows as the sprite holds them, each
// read from right to left (the sprite's mirror image, as in the map view).
TEST_F(World, ObjectListSpriteLiesAsRenderSpriteDrawsIt)
{
    ScriptedDialogs dialogs;
    GameTree tree;
    fs::remove(tree.b / "game.sqlite3");
    GameTree::Database(tree.b / "game.sqlite3", {{u"quad", u"quad", u"0"}}, {});
    Cd32Sprite quad = CleanSprite(8, 8);
    quad.Slots[0].Pixels = QuadrantPixels(8);
    WriteCd32(quad).SaveToFile(tree.b / "cars" / "quad.cd32");
    Program p;
    Twnd_cmped& w = p.main;
    ASSERT_TRUE(w.loadmap(tree.map.u16string()));
    ASSERT_EQ(ObjectTypeItemText(w.ObjectTypeList.at(0)), u"quad - quad");
    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    QCoreApplication::processEvents();
    QListWidget* list = w.list_staticobjects;
    const QImage shown = list->viewport()->grab().toImage();
    const QRect item = list->visualItemRect(list->item(0));
    // The picture is 128 x 128 at the item's top left; its quadrants' middles, below the item's text.
    const auto at = [&](int x, int y) {
        const QColor c = shown.pixelColor((item.left() + x) * shown.width() / list->viewport()->width(),
                                          (item.top() + y) * shown.height() / list->viewport()->height());
        return std::array{c.red(), c.green(), c.blue()};
    };
    EXPECT_EQ(at(32, 48), (std::array{0, 255, 0})) << "upper left: the sprite's top right, green";
    EXPECT_EQ(at(96, 48), (std::array{255, 0, 0})) << "upper right: its top left, red";
    EXPECT_EQ(at(32, 96), (std::array{255, 255, 0})) << "lower left: its bottom right, yellow";
    EXPECT_EQ(at(96, 96), (std::array{0, 0, 255})) << "lower right: its bottom left, blue";
}

TEST_F(World, ZoneEditor)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
    w.Editor.View.SelStartX = 4, w.Editor.View.SelEndX = 2, w.Editor.View.SelStartY = w.Editor.View.SelEndY = 3;
    QTest::mouseClick(w.findChild<QPushButton*>("btn_add_zone"), Qt::LeftButton);
    ASSERT_EQ(w.Map.MapZones.size(), 1u);
    ASSERT_EQ(w.list_map_zones->count(), 1);
    EXPECT_EQ(w.list_map_zones->item(0)->text(), QStringLiteral("zone: new zone #0"));
    EXPECT_EQ(w.list_map_zones->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.Map.MapZones[0].Areas[0].Vertices[0].x, 2.05f);

    // Selecting fills the editors and writes nothing.
    const auto before = w.Map.MapZones;
    w.list_map_zones->setCurrentRow(0);
    w.list_map_zonesClick();
    EXPECT_EQ(w.Map.MapZones, before);
    EXPECT_EQ(w.Editor.Selected.Zone, 0);
    EXPECT_EQ(w.cbox_zonetype->currentIndex(), 3);
    EXPECT_EQ(w.inp_name->text(), QStringLiteral("new zone #0"));
    EXPECT_EQ(w.zonecb_subzone->itemText(0), QStringLiteral("Concave section 0"));
    EXPECT_EQ(w.inp_zonechunkZs->text(), QStringLiteral("1"));  // the lids stand on level 0

    w.list_map_zones->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(w.Map.MapZones[0].Setup.Shown, 1);
    w.inp_name->selectAll();
    QTest::keyClicks(w.inp_name, "harbour");
    EXPECT_EQ(w.Map.MapZones[0].Name, u"harbour");
    EXPECT_EQ(w.list_map_zones->item(0)->text(), QStringLiteral("zone: harbour"));
    w.inp_trafficdensity->selectAll();
    QTest::keyClicks(w.inp_trafficdensity, "0.75");
    EXPECT_EQ(w.Map.MapZones[0].Setup.TrafficDensity, 0.75f);
    w.inp_zonechunkZe->selectAll();
    QTest::keyClicks(w.inp_zonechunkZe, "70000");
    EXPECT_EQ(w.Map.MapZones[0].Areas[0].MaxZ, 65535);

    dialogs.AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.findChild<QPushButton*>("BitBtn6"), Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().back(), u"To delete last area, delete the entire zone.");
    EXPECT_EQ(w.Map.MapZones[0].Areas.size(), 1u);
    QTest::mouseClick(w.findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
    EXPECT_EQ(w.Map.MapZones[0].Areas.size(), 2u);
    EXPECT_EQ(w.zonecb_subzone->count(), 2);
    EXPECT_EQ(w.list_map_zones->item(0)->checkState(), Qt::Checked);

    QTest::mouseClick(w.findChild<QPushButton*>("btn_delete_zone"), Qt::LeftButton);
    EXPECT_TRUE(w.Map.MapZones.empty());
    EXPECT_EQ(w.list_map_zones->count(), 0);
    // No zone: the editors are empty and closed.
    for (QLineEdit* field : {w.inp_name, w.inp_text, w.inp_audio, w.inp_transparencyzone, w.inp_pushervector,
                             w.inp_trafficdensity, w.inp_vehqbias}) {
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
    }
    EXPECT_FALSE(w.cbox_zonetype->isEnabled());
    w.MapModified = false;
}

// Typing into one zone editor writes that field alone: the others keep their exact bytes, whatever
// their editors show rounded.
TEST_F(World, AZoneEditWritesOnlyItsField)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
    QTest::mouseClick(w.findChild<QPushButton*>("btn_add_zone"), Qt::LeftButton);
    ASSERT_EQ(w.Map.MapZones.size(), 1u);
    TMapZoneSetupData& setup = w.Map.MapZones[0].Setup;
    setup.Transparency = 0.123456789f;
    setup.TrafficDensity = 1e-7f;
    setup.VehicleQueueBias = std::numeric_limits<float>::quiet_NaN();
    setup.PusherVector = Vector{1.234567f, 2, 7.5f};
    w.list_map_zones->setCurrentRow(0);
    w.list_map_zonesClick();
    const TMapZone before = w.Map.MapZones[0];
    w.MapModified = false;

    Activate(w);
    w.inp_name->setFocus();
    w.inp_name->end(false);
    QTest::keyClick(w.inp_name, Qt::Key_X);
    EXPECT_EQ(w.Map.MapZones[0].Name, before.Name + u"x");
    EXPECT_EQ(w.Map.MapZones[0].Setup.Encode(), before.Setup.Encode());
    EXPECT_TRUE(w.MapModified);

    // The pusher's editor writes x and y; z has no editor and stays.
    w.MapModified = false;
    w.inp_pushervector->setFocus();
    w.inp_pushervector->selectAll();
    QTest::keyClicks(w.inp_pushervector, "3, 4");
    EXPECT_EQ(w.Map.MapZones[0].Setup.PusherVector, (Vector{3, 4, 7.5f}));
    EXPECT_EQ(w.Map.MapZones[0].Setup.Transparency, 0.123456789f);
    EXPECT_TRUE(std::isnan(w.Map.MapZones[0].Setup.VehicleQueueBias));
    w.MapModified = false;
}

// ---- clicks that act where the pointer is, panels that follow a press, keys that go to one place

std::array<int32_t, 6> SelectionOf(const TMapViewState& view);

// A view point i, j eighths of the view away from its centre.
QPoint ViewPoint(const Twnd_cmped& w, int i, int j)
{
    return {w.Panel1->width() / 2 + i * w.Panel1->width() / 8, w.Panel1->height() / 2 + j * w.Panel1->height() / 8};
}

// The map point under a view point in the frame on screen, where a press there lands.
Vector MapPointAt(Twnd_cmped& w, QPoint p)
{
    const Vector at = w.ScreenToWorld(p.x(), p.y());
    EXPECT_EQ(w.Editor.MouseWorldValid, 1) << p.x() << "," << p.y();
    return at;
}

bool Near(const Vector& a, const Vector& b)
{
    return std::fabs(a.x - b.x) < 0.05f && std::fabs(a.y - b.y) < 0.05f;
}

// The pointer moved and pressed, then released after a drag to `release` when given, with no frame drawn
// from the move to the release, as when the move and the press reach the program together: the view's
// updates are held meanwhile, so that only the press's own frame can find what lies under the pointer.
void QuickClick(TXInput& x, Twnd_cmped& w, QPoint at, std::optional<QPoint> release = std::nullopt)
{
    const int32_t frames = w.Editor.FrameCount;  // counted by the view's paints; the frame-rate tick is off
    w.Panel1->setUpdatesEnabled(false);
    x.MoveTo(w.Panel1->mapToGlobal(at));
    x.Press();
    if (release) x.MoveTo(w.Panel1->mapToGlobal(*release));
    x.Release();
    const bool delivered = x.Deliver(w);
    w.Panel1->setUpdatesEnabled(true);
    ASSERT_TRUE(delivered);
    ASSERT_EQ(w.Editor.FrameCount, frames) << "a frame came between the move and the press";
}

// The pointer rests at a view point and a frame picks there: on a marker of a node or object, where the
// frame finds no cell, or on bare ground, where it finds one.
void RestOn(TXInput& x, Twnd_cmped& w, QPoint at, bool cell)
{
    x.MoveTo(w.Panel1->mapToGlobal(at));
    ASSERT_TRUE(x.Deliver(w));
    w.Panel1->grabFramebuffer();
    ASSERT_EQ(w.Editor.HoverValid, cell) << (cell ? "a marker under the pointer" : "no marker under the pointer");
}

// The tree's town opened in the active window; input is made through the X server.
class WorldByHand : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        ASSERT_TRUE(x.Ok()) << x.Error();
        opened.emplace();
        Activate(W());
    }
    void TearDown() override
    {
        opened.reset();
        World::TearDown();
    }
    Twnd_cmped& W() { return opened->p.main; }
    TXInput x;
    std::optional<TreeOpened> opened;
};

// Quick clicks of the draw tool act on what lies under the pointer at each press, whatever the frame before
// found at the pointer's last place: a press on the ground makes a road node, or an object, there though
// that frame found a marker; a press on a marker makes none and grabs what it marks though that frame
// found a cell.
TEST_F(WorldByHand, AQuickClickActsWhereThePointerIsAtThePress)
{
    Twnd_cmped& w = W();
    const QPoint ground = ViewPoint(w, -3, -1);  // clear of every marker and link below

    // A first node where a click left the pointer (X makes it there), then the draw tool.
    QTest::mouseClick(w.roadmode, Qt::LeftButton);
    x.Click(w.Panel1->mapToGlobal(ViewPoint(w, 0, 0)));
    x.KeyClick(Qt::Key_X);
    ASSERT_TRUE(x.Deliver(w));
    w.btn_draw->click();
    ASSERT_EQ(w.Map.RoadNetwork.size(), 1u);
    ASSERT_EQ(w.Editor.EditTool, ToolDraw);
    RestOn(x, w, ViewPoint(w, 0, 0), false);
    const QPoint clicks[] = {ViewPoint(w, 2, 0), ViewPoint(w, 2, 2), ViewPoint(w, -2, 2)};
    std::vector<Vector> wanted;
    for (const QPoint& p : clicks) wanted.push_back(MapPointAt(w, p));
    for (const QPoint& p : clicks) ASSERT_NO_FATAL_FAILURE(QuickClick(x, w, p));
    EXPECT_EQ(w.Map.RoadNetwork.size(), 4u);
    for (size_t i = 0; i < 3 && w.Map.RoadNetwork.size() == 4u; ++i) {
        const TRoadVertex& node = w.Map.RoadNetwork[i + 1];
        EXPECT_TRUE(Near(node.Position, wanted[i])) << i << ": " << node.Position.x << "," << node.Position.y;
        EXPECT_EQ(w.Map.RoadNetwork[i].Links[0], int32_t(i + 1)) << i;  // a chain, each from the one before
    }
    // The first node's marker pressed from a rest on the ground: grabbed, and no node made.
    RestOn(x, w, ground, true);
    ASSERT_NO_FATAL_FAILURE(QuickClick(x, w, ViewPoint(w, 0, 0)));
    EXPECT_EQ(w.Map.RoadNetwork.size(), 4u);
    EXPECT_EQ(w.Editor.Selected.RoadNode, 0);

    // Objects: the press makes it, where the pointer is at the press, not where the drag ends.
    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    w.list_staticobjects->setCurrentRow(0);
    w.btn_draw->click();
    RestOn(x, w, ViewPoint(w, 0, 0), false);
    const Vector pressed = MapPointAt(w, ViewPoint(w, -2, -2));
    ASSERT_NO_FATAL_FAILURE(QuickClick(x, w, ViewPoint(w, -2, -2), ViewPoint(w, 2, -2)));
    ASSERT_EQ(w.Map.StaticObjects.size(), 1u);
    EXPECT_TRUE(Near(w.Map.StaticObjects[0].Position, pressed))
        << w.Map.StaticObjects[0].Position.x << "," << w.Map.StaticObjects[0].Position.y;
    // With none selected, an object's marker pressed from a rest on the ground: grabbed, and none made. (A
    // type the list lacks: a marker a cell wide.)
    const int32_t crate = w.Map.CreateStaticMapObject(u"crate", MapPointAt(w, ViewPoint(w, 1, -2)), 0, u"", 0);
    w.Editor.Selected.StaticObject = -1;
    w.selectedMapObjectChanged();
    RestOn(x, w, ground, true);
    ASSERT_NO_FATAL_FAILURE(QuickClick(x, w, ViewPoint(w, 1, -2)));
    EXPECT_EQ(w.Map.StaticObjects.size(), 2u);
    EXPECT_EQ(w.Editor.Selected.StaticObject, crate);
    w.MapModified = false;
}

// A shown zone lies on the ground of its cells and takes exactly the clicks over them: with the select
// tool, a click just beyond each edge selects the cell there, one just inside picks the zone. For a flat
// area and for one as "Add Zone" makes it, its levels from the level above the ground.
TEST_F(WorldByHand, AShownZoneTakesExactlyTheClicksOverItsCells)
{
    Twnd_cmped& w = W();
    // Flat ground on level 0 under three free levels (room for a zone drawn too high), seen at a slant as
    // a user looks, the zone over cells 4..7.
    const fs::path file = opened->tree.tmp.path() / "flat.cmp";
    {
        TPlexburyCubeMap map;
        MakeCheckerMap(map, 11, 3);
        TMapViewState view;
        view.CameraX = 6;
        view.CameraY = -6;
        view.CameraTilt = -50;
        view.CameraDistance = -8;
        view.SetSelectionStart(4, 4, 0);
        view.SetSelectionEnd(7, 7, 0);
        TMapZone zone;
        zone.Setup.Shown = 1;
        zone.Areas.push_back(ZoneAreaFromSelection(view, 0));
        map.MapZones.push_back(zone);
        SaveCheckerMap(map, view, file);
    }
    ASSERT_TRUE(w.loadmap(file.u16string()));
    w.btn_select->click();
    ASSERT_EQ(w.Map.MapZones.size(), 1u);
    TMapZoneArea& area = w.Map.MapZones[0].Areas.at(0);

    // Points a quarter cell from the middle of each edge (4.05 and 7.95), on the ground's top, in row or
    // column 5.
    struct Click {
        float x, y;
        std::optional<std::array<int32_t, 2>> cell;  // the cell selected; none: the zone picked
    };
    const Click clicks[] = {
        {3.8f, 5.5f, std::array{3, 5}}, {4.3f, 5.5f, std::nullopt},   // west
        {8.2f, 5.5f, std::array{8, 5}}, {7.7f, 5.5f, std::nullopt},   // east
        {5.5f, 3.8f, std::array{5, 3}}, {5.5f, 4.3f, std::nullopt},   // north
        {5.5f, 8.2f, std::array{5, 8}}, {5.5f, 7.7f, std::nullopt},   // south
    };
    for (const uint16_t levels : {uint16_t(0), uint16_t(w.Map.TopSolidLevel(4, 4))}) {
        area.MinZ = area.MaxZ = levels;
        for (const Click& c : clicks) {
            SCOPED_TRACE(testing::Message() << "levels " << levels << ", at " << c.x << ", " << c.y);
            w.Editor.Selected.Zone = -1;
            w.Editor.View.SetSelectionStart(0, 0, 0);
            w.Editor.View.SetSelectionEnd(0, 0, 0);
            x.Click(w.Panel1->mapToGlobal(ViewPixelOf(w, {c.x, -c.y, w.Map.MapData.CubeZHeight})));
            ASSERT_TRUE(x.Deliver(w));
            const std::array<int32_t, 6> selection = SelectionOf(w.Editor.View);
            if (c.cell) {
                EXPECT_EQ(w.Editor.Selected.Zone, -1);
                EXPECT_EQ(selection, (std::array{(*c.cell)[0], (*c.cell)[1], 0, (*c.cell)[0], (*c.cell)[1], 0}));
            } else {
                EXPECT_EQ(w.Editor.Selected.Zone, 0);
                EXPECT_EQ(selection, (std::array<int32_t, 6>{}));  // no cell under the pointer: (0, 0, 0), as beside the map
            }
        }
    }
    w.MapModified = false;
}

// One object or node selected, another grabbed by a press, also in another mode: the panel shows the
// grabbed one (once its mode is entered), and a value typed there goes to it.
TEST_F(WorldByHand, WhatAPressGrabsIsWhatThePanelShowsAndEdits)
{
    Twnd_cmped& w = W();
    const QPoint pa = ViewPoint(w, -2, 0), pb = ViewPoint(w, 2, 0), moved = ViewPoint(w, 2, 2);
    auto typeInto = [&](QLineEdit* field, Qt::Key digit) {
        x.Click(field->mapToGlobal(QPoint(5, field->height() / 2)));
        x.KeyClick(Qt::Key_Home);
        x.KeyClick(Qt::Key_End, Qt::ShiftModifier);
        x.KeyClick(digit);
        ASSERT_TRUE(x.Deliver(w));
    };

    // Objects: the crate selected by a click, the taxi dragged by the move tool. (Types the list lacks:
    // markers a cell wide.)
    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    const int32_t crate = w.Map.CreateStaticMapObject(u"crate", MapPointAt(w, pa), 0, u"", 3);
    const int32_t taxi = w.Map.CreateStaticMapObject(u"taxi", MapPointAt(w, pb), 0, u"", 5);
    w.MarkMapChanged();
    w.btn_select->click();
    x.Click(w.Panel1->mapToGlobal(pa));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_EQ(w.Editor.Selected.StaticObject, crate);
    ASSERT_EQ(w.inp_objectamout->text(), QStringLiteral("3"));
    w.btn_moveobject->click();
    x.MoveTo(w.Panel1->mapToGlobal(pb));
    x.Press();
    x.MoveTo(w.Panel1->mapToGlobal(moved));
    x.Release();
    ASSERT_TRUE(x.Deliver(w));
    EXPECT_EQ(w.Editor.Selected.StaticObject, taxi);
    EXPECT_TRUE(Near(w.Map.StaticObjects[size_t(taxi)].Position, MapPointAt(w, moved)));
    EXPECT_TRUE(w.pnl_objectparams->isVisible());
    EXPECT_EQ(w.inp_objectamout->text(), QStringLiteral("5"));
    typeInto(w.inp_objectamout, Qt::Key_7);
    EXPECT_EQ(w.Map.StaticObjects[size_t(taxi)].Amount, 7);
    EXPECT_EQ(w.Map.StaticObjects[size_t(crate)].Amount, 3);

    // An object grabbed by a press in another mode: its mode then shows it, and edits it.
    QTest::mouseClick(w.roadmode, Qt::LeftButton);
    x.Click(w.Panel1->mapToGlobal(pa));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_EQ(w.Editor.Selected.StaticObject, crate);
    QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.pnl_objectparams->isVisible());
    EXPECT_EQ(w.inp_objectamout->text(), QStringLiteral("3"));
    typeInto(w.inp_objectamout, Qt::Key_4);
    EXPECT_EQ(w.Map.StaticObjects[size_t(crate)].Amount, 4);
    EXPECT_EQ(w.Map.StaticObjects[size_t(taxi)].Amount, 7);

    // Road nodes: one selected by a click, another pressed on with the draw tool, which grabs it.
    QTest::mouseClick(w.roadmode, Qt::LeftButton);
    const int32_t first = CreateRoadNode(w.Map, MapPointAt(w, pa));
    const int32_t second = CreateRoadNode(w.Map, MapPointAt(w, pb));
    w.Map.RoadNetwork[size_t(first)].LightInterval = 1;
    w.Map.RoadNetwork[size_t(second)].LightInterval = 2;
    w.MarkMapChanged();
    w.btn_select->click();
    x.Click(w.Panel1->mapToGlobal(pa));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_EQ(w.Editor.Selected.RoadNode, first);
    ASSERT_EQ(w.inp_interval->text(), QStringLiteral("1"));
    w.btn_draw->click();
    x.Click(w.Panel1->mapToGlobal(pb));
    ASSERT_TRUE(x.Deliver(w));
    EXPECT_EQ(w.Editor.Selected.RoadNode, second);
    EXPECT_EQ(w.Map.RoadNetwork.size(), 2u);  // a press on a node makes none
    EXPECT_EQ(w.inp_interval->text(), QStringLiteral("2"));
    typeInto(w.inp_interval, Qt::Key_9);
    EXPECT_EQ(w.Map.RoadNetwork[size_t(second)].LightInterval, 9);
    EXPECT_EQ(w.Map.RoadNetwork[size_t(first)].LightInterval, 1);
    w.MapModified = false;
}

// A key goes to the focused control when it uses it, else to the view: the arrows turn a control of the
// left panels and leave the selection and camera, and a control that uses no keys leaves them to the view
// from the first press on; after a press in the view they move those and leave the control.
TEST_F(WorldByHand, AKeyGoesToTheFocusedControlOrToTheViewNeverBoth)
{
    Twnd_cmped& w = W();
    const QPoint centre = ViewPoint(w, 0, 0);
    const auto blockMode = [&] {
        for (QAbstractButton* mode :
             std::initializer_list<QAbstractButton*>{w.roadmode, w.btn_objectmode, w.btn_areasmode})
            if (mode->isChecked()) QTest::mouseClick(mode, Qt::LeftButton);
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* what;
        std::function<QWidget*()> prepare;  // enters the mode, returns the control to focus
        std::function<int()> value;
        bool keeps = true;  // the control uses the arrows
    } cases[] = {
        {"zone type",
         [&]() -> QWidget* {
             QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
             QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn_add_zone")), Qt::LeftButton);
             w.list_map_zones->setCurrentRow(0);
             return w.cbox_zonetype;
         },
         [&] { return int(w.Map.MapZones.at(0).ZoneType); }},
        {"object list",
         [&]() -> QWidget* {
             QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
             w.list_staticobjects->setCurrentRow(0);
             return w.list_staticobjects;
         },
         [&] { return w.list_staticobjects->currentRow(); }},
        {"road node's side",
         [&]() -> QWidget* {
             QTest::mouseClick(w.roadmode, Qt::LeftButton);
             w.Editor.Selected.RoadNode = CreateRoadNode(w.Map, MapPointAt(w, centre));
             w.selectedroadnodechange();
             return w.group_sside->button(0);
         },
         [&] { return int(w.Map.RoadNetwork.at(0).SemaphoreSide); }},
        // A push button would move the focus on: the view's arrows do not reach it.
        {"zone list's refresh button",
         [&]() -> QWidget* {
             QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
             return w.findChild<QPushButton*>(QStringLiteral("btn_refresh_zones"));
         },
         [&] { return int(w.findChild<QPushButton*>(QStringLiteral("btn_refresh_zones"))->hasFocus()); }, false},
        // Controls that throw every key away: a tile clicked in the grid, a shape picked from its list.
        {"tile grid",
         [&]() -> QWidget* {
             blockMode();
             x.Click(w.DrawGrid2->viewport()->mapToGlobal(
                 w.DrawGrid2->visualRect(w.DrawGrid2->model()->index(0, 0)).center()));
             EXPECT_TRUE(x.Deliver(w));
             return w.DrawGrid2;
         },
         [&] { return int(w.Editor.PaintTile); }, false},
        {"shape box",
         [&]() -> QWidget* {
             blockMode();
             QComboBox* box = w.box_BlockGeometryShape;
             x.Click(box->mapToGlobal(box->rect().center()));
             EXPECT_TRUE(x.Deliver(w));
             EXPECT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }));
             const QModelIndex item = box->model()->index(box->currentIndex() == 3 ? 4 : 3, 0);
             x.Click(box->view()->viewport()->mapToGlobal(box->view()->visualRect(item).center()));
             EXPECT_TRUE(x.Deliver(w));
             EXPECT_TRUE(QTest::qWaitFor([&] { return box->currentIndex() == item.row(); }));
             return box;
         },
         [&] { return int(w.UndoHistory.UndoList.size()); }, false},  // the box shows the selection's shape
    };
    // A plain arrow first: a Shift press would go before it and be the key lost.
    const auto arrows = [&] {
        x.KeyClick(Qt::Key_Down);
        x.KeyClick(Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_TRUE(x.Deliver(w));
    };
    for (const Case& c : cases) {
        QWidget* control = c.prepare();
        QCoreApplication::processEvents();
        ASSERT_TRUE(control->isVisible()) << c.what;
        w.Editor.View.SetSelectionStart(2, 2, 0);
        w.Editor.View.SetSelectionEnd(3, 3, 0);
        x.MoveTo(w.Panel1->mapToGlobal(centre));
        control->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); })) << c.what;
        const int value = c.value();
        const std::array<int32_t, 6> selection = SelectionOf(w.Editor.View);
        const std::array<float, 2> camera{w.Editor.View.CameraX, w.Editor.View.CameraY};
        arrows();
        EXPECT_EQ(c.value() != value, c.keeps) << c.what;
        EXPECT_EQ(SelectionOf(w.Editor.View) == selection, c.keeps) << c.what;
        EXPECT_EQ((std::array{w.Editor.View.CameraX, w.Editor.View.CameraY}) == camera, c.keeps) << c.what;

        // A press in the view gives it the keys, before its release. Qt would give the view the focus at
        // the press by its focus policy before the press reaches it: that path is closed here, so that what
        // is seen is the press's own doing.
        const Qt::FocusPolicy policy = w.Panel1->focusPolicy();
        w.Panel1->setFocusPolicy(Qt::TabFocus);
        control->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); })) << c.what;
        x.Press();
        ASSERT_TRUE(x.Deliver(w));
        EXPECT_TRUE(w.Panel1->hasFocus()) << c.what;
        x.Release();
        ASSERT_TRUE(x.Deliver(w));
        w.Panel1->setFocusPolicy(policy);
        const int turned = c.value();
        const std::array<int32_t, 6> clicked = SelectionOf(w.Editor.View);
        arrows();
        EXPECT_EQ(c.value(), turned) << c.what;
        EXPECT_NE(SelectionOf(w.Editor.View), clicked) << c.what;
        EXPECT_NE(w.Editor.View.CameraY, camera[1]) << c.what;
        w.Editor.View.CameraY = camera[1];
    }
    w.MapModified = false;
}

// A game database of two vehicle types with their sprite in folder: opening a map in or below it reads them
// with a progress window.
void WriteTwoTaxis(const fs::path& folder)
{
    ASSERT_TRUE(LoadSQLiteLibrary());
    GameTree::Database(folder / "game.sqlite3", {{u"12", u"taxi", u"0"}, {u"13", u"taxi", u"0"}}, {});
    fs::create_directories(folder / "cars");
    WriteCd32(CleanSprite(4, 8)).SaveToFile(folder / "cars" / "taxi.cd32");
}

std::array<int32_t, 6> SelectionOf(const TMapViewState& view)
{
    return {view.SelStartX, view.SelStartY, view.SelStartZ, view.SelEndX, view.SelEndY, view.SelEndZ};
}

// Makes the user's input right before the passes of the event loop of long work that `make` chooses (it
// returns whether it made any), queued so that the pass takes it, and notes the passes in which the
// program took a key or button press from the window system: a test then knows that each input met the
// pass it was made for, whatever the machine's load.
struct InputAtPasses : QAbstractNativeEventFilter {
    TXInput& x;
    QWidget& window;
    std::function<bool(TProgressPass)> make;
    int pass = 0;  // passes begun; -1 once the work has ended
    std::set<int> made, taken;
    std::vector<TProgressPass> madeBefore;  // the kinds of pass input was made for, in order

    InputAtPasses(TXInput& input, QWidget& w, std::function<bool(TProgressPass)> chooser)
        : x(input), window(w), make(std::move(chooser))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        SetProgressPassHook([this](TProgressPass kind) {
            ++pass;
            if (!make(kind)) return;
            made.insert(pass);
            madeBefore.push_back(kind);
            EXPECT_TRUE(x.Queue(window));
        });
    }
    ~InputAtPasses() override
    {
        SetProgressPassHook({});
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    // A press taken from here on met no pass of the work.
    void Ended() { pass = -1; }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (x.InputOf(type, message) != TXInput::Input::Other) taken.insert(pass);
        return false;
    }
};

// The shown progress window of long work, if any.
const QProgressDialog* ShownProgress(const QWidget& w)
{
    const auto* progress = w.findChild<QProgressDialog*>();
    return progress != nullptr && progress->isVisible() ? progress : nullptr;
}

// Keys and clicks made while a slow open runs, at each step's pass of the event loop once its progress
// window shows and as the work ends, are dropped: none of them acts once the open has ended.
TEST_F(World, InputDuringASlowOpenIsDroppedNotReplayed)
{
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    ScriptedDialogs dialogs;
    TempFolder tmp;
    WriteTown(tmp.path());
    WriteTwoTaxis(tmp.path());

    Program p;
    Twnd_cmped& w = p.main;
    Activate(w);
    TPlexburyCubeMap file;
    TMapViewState fileView;
    file.LoadFromFile((tmp.path() / "town.cmp").u16string(), fileView);
    // A click on the view beside the progress window, which would select a cell, and Delete, which would
    // empty it.
    InputAtPasses input(x, w, [&](TProgressPass pass) {
        const QProgressDialog* progress = ShownProgress(w);
        // (The window's own pass runs only when the value it shows changes.)
        if (progress == nullptr || pass == TProgressPass::Window) return false;
        const QRect covered = progress->frameGeometry().adjusted(-10, -10, 10, 10);
        const int width = w.Panel1->width(), height = w.Panel1->height();
        for (const QPoint at : {QPoint(width / 4, height / 4), QPoint(3 * width / 4, height / 4),
                                QPoint(width / 4, 3 * height / 4), QPoint(3 * width / 4, 3 * height / 4)}) {
            const QPoint global = w.Panel1->mapToGlobal(at);
            if (covered.contains(global)) continue;
            x.Click(global);
            x.KeyClick(Qt::Key_Delete);
            return true;
        }
        ADD_FAILURE() << "the progress window covers the view";
        return false;
    });
    // The work stalls at its first step, long enough for its progress window to show at the next.
    bool stalledInTheWork = false;
    QTimer::singleShot(0, [&] {
        stalledInTheWork = w.findChild<QProgressDialog*>() != nullptr;
        QTest::qSleep(500);
    });
    dialogs.AnswerOpenFile((tmp.path() / "town.cmp").u16string());
    ActionOf(w.File1, "Open")->trigger();
    input.Ended();
    ASSERT_EQ(fs::path(w.Map.FileName), tmp.path() / "town.cmp");
    ASSERT_TRUE(stalledInTheWork);
    ASSERT_EQ(w.ObjectTypeList.size(), 2u);
    // Input was made, each taken in the pass it was made for.
    ASSERT_FALSE(input.made.empty());
    EXPECT_EQ(input.taken, input.made);

    // A key pressed after the open is handled after everything held back from before it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(w.Editor.Flags.OverlayMode, 0);
    x.KeyClick(Qt::Key_2);
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Editor.Flags.OverlayMode == 1; }));
    EXPECT_TRUE(w.Map.Grid == file.Grid);  // (not EXPECT_EQ: it would print every cell)
    EXPECT_EQ(SelectionOf(w.Editor.View), SelectionOf(fileView));
    EXPECT_FALSE(w.MapModified);
    EXPECT_FALSE(w.Undo1->isEnabled());
}

// Notes the key and button presses that the program takes from the window system while it lives, and
// whether it took any while a progress window showed.
struct PressesTaken : QAbstractNativeEventFilter {
    const TXInput& x;
    Twnd_cmped& w;
    bool key = false, button = false, withProgressShown = false;
    PressesTaken(const TXInput& input, Twnd_cmped& window) : x(input), w(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PressesTaken() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const TXInput::Input press = x.InputOf(type, message);
        if (press == TXInput::Input::Other) return false;
        key = key || press == TXInput::Input::Key;
        button = button || press == TXInput::Input::Button;
        const auto* progress = w.findChild<QProgressDialog*>();
        withProgressShown = withProgressShown || (progress != nullptr && progress->isVisible());
        return false;
    }
};

// Delete, which would empty the selected cells, and a click on the view, which would select another cell.
void DeleteAndClickTheView(TXInput& x, Twnd_cmped& w)
{
    x.KeyClick(Qt::Key_Delete);
    x.Click(w.Panel1->mapToGlobal(QPoint(w.Panel1->width() / 4, w.Panel1->height() / 4)));
}

// Neither acted: the cells and the selection are those given, and there is nothing to undo.
void ExpectNoEdit(Twnd_cmped& w, const TCityMapGrid& grid, const TMapViewState& view)
{
    EXPECT_TRUE(w.Map.Grid == grid);  // (not EXPECT_EQ: it would print every cell)
    EXPECT_EQ(SelectionOf(w.Editor.View), SelectionOf(view));
    EXPECT_FALSE(w.Undo1->isEnabled());
}

// Input made just before an open reaches the program in the open's first moments, before its progress
// window shows and blocks the window: a key and a click on the view, then a click on a recent file in the
// open menu, which would start another open inside this one. None of it acts.
TEST_F(World, InputMadeJustBeforeAnOpenIsDroppedBeforeTheProgressWindowShows)
{
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    ScriptedDialogs dialogs;
    // Two towns under one game database, which each open reads with a progress window.
    TempFolder tmp;
    const fs::path a = tmp.path() / "a" / "town.cmp", b = tmp.path() / "b" / "town.cmp";
    for (const fs::path& map : {a, b}) {
        fs::create_directories(map.parent_path());
        WriteTown(map.parent_path());
    }
    WriteTwoTaxis(tmp.path());
    TPlexburyCubeMap file;
    TMapViewState fileView;
    file.LoadFromFile(a.u16string(), fileView);

    Program p;
    Twnd_cmped& w = p.main;
    Activate(w);
    DeleteAndClickTheView(x, w);
    x.Flush();
    {
        const PressesTaken taken(x, w);
        ASSERT_TRUE(w.loadmap(a.u16string()));
        ASSERT_TRUE(taken.key && taken.button);
        ASSERT_FALSE(taken.withProgressShown);
    }
    ASSERT_EQ(fs::path(w.Map.FileName), a);
    ExpectNoEdit(w, file.Grid, fileView);

    // File > Recent files open, and a click on its second entry just before the next open: once that open
    // has put b at the top, the entry under the click is a.
    x.Click(w.menuBar()->mapToGlobal(w.menuBar()->actionGeometry(w.File1->menuAction()).center()));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.File1->isVisible(); }));
    x.Click(w.File1->mapToGlobal(w.File1->actionGeometry(w.MRU1->menuAction()).center()));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.MRU1->isVisible(); }));
    ASSERT_EQ(w.MRU1->actions().size(), 2);
    x.Click(w.MRU1->mapToGlobal(w.MRU1->actionGeometry(w.MRU1->actions()[1]).center()));
    x.Flush();
    {
        const PressesTaken taken(x, w);
        ASSERT_TRUE(w.loadmap(b.u16string()));
        ASSERT_TRUE(taken.button);
        ASSERT_FALSE(taken.withProgressShown);
    }
    EXPECT_EQ(fs::path(w.Map.FileName), b);
    ASSERT_EQ(w.RecentFiles.size(), 3u);
    EXPECT_EQ(fs::path(w.RecentFiles[0]), b);
    EXPECT_EQ(w.ObjectTypeList.size(), 2u);
    EXPECT_EQ(w.list_staticobjects->count(), 2);
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// The program and real X input, for long work run by the test itself.
struct LongWork {
    TXInput x;
    ScriptedDialogs dialogs;
    Program p;
};

// Input that arrives after the last step of long work, as the work ends, is dropped too, not handed on
// once the work has ended.
TEST_F(World, InputAfterTheLastStepOfLongWorkIsDroppedAsItEnds)
{
    LongWork work;
    ASSERT_TRUE(work.x.Ok()) << work.x.Error();
    TXInput& x = work.x;
    Twnd_cmped& w = work.p.main;
    Activate(w);
    const TCityMapGrid grid = w.Map.Grid;
    const TMapViewState view = w.Editor.View;
    {
        InputAtPasses input(x, w, [&](TProgressPass pass) {
            if (pass != TProgressPass::End) return false;
            DeleteAndClickTheView(x, w);
            return true;
        });
        {
            TEditorProgress progress(&w, QStringLiteral("Working"));
            progress.Step(1, 2);
        }
        input.Ended();
        ASSERT_EQ(input.madeBefore, std::vector{TProgressPass::End});
        EXPECT_EQ(input.taken, input.made);
    }
    ASSERT_TRUE(x.Deliver(w));  // anything still waiting is handled now
    ExpectNoEdit(w, grid, view);
}

// The settings and animation windows are top-level windows of their own, which the window-modal progress
// window of long work (an open) does not block: a click on one of them after the progress window showed,
// at each pass of the event loop (the window's own inside a step, the step's after it, and as the work
// ends), is dropped too. Here the animation window's "New Anim", which would add an animation to the map
// being opened.
TEST_F(World, InputToASideWindowDuringLongWorkIsDropped)
{
    LongWork work;
    ASSERT_TRUE(work.x.Ok()) << work.x.Error();
    TXInput& x = work.x;
    Program& p = work.p;
    Twnd_cmped& w = p.main;
    wnd_cmped = &w;
    p.anim.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.anim));
    p.anim.move(0, 0);  // clear of the progress window over the main window's centre
    Activate(w);
    QCoreApplication::processEvents();
    const size_t animations = w.Map.TileAnimations.size();
    const QPoint add = p.anim.btn_addanim->mapToGlobal(p.anim.btn_addanim->rect().center());
    {
        InputAtPasses input(x, w, [&](TProgressPass) {
            const QProgressDialog* progress = ShownProgress(w);
            if (progress == nullptr) return false;
            EXPECT_FALSE(progress->frameGeometry().adjusted(-10, -10, 10, 10).contains(add));
            x.Click(add);
            return true;
        });
        {
            TEditorProgress progress(&w, QStringLiteral("Reading game data"));
            QTest::qSleep(400);  // past the time after which the progress window shows
            progress.Step(1, 3);  // it shows: a click at the step's pass after it
            QTest::qSleep(40);    // past the least time between two steps' repaints
            progress.Step(2, 3);  // a click at the window's pass, one at the step's
        }  // and one as the work ends
        input.Ended();
        ASSERT_EQ(input.madeBefore, (std::vector{TProgressPass::Step, TProgressPass::Window, TProgressPass::Step,
                                                 TProgressPass::End}));
        EXPECT_EQ(input.taken, input.made);
    }
    ASSERT_TRUE(x.Deliver(w));  // anything still waiting is handled now
    EXPECT_EQ(w.Map.TileAnimations.size(), animations);
    EXPECT_EQ(p.anim.animations->count(), int(animations));
    EXPECT_FALSE(w.MapModified);
}

// The map maker's session: open through the File menu, edit zones, objects and roads through the
// controls, save compressed, close, and find it all again from Recent files in a fresh window.
TEST_F(World, EndToEndOpenEditSaveReopen)
{
    ScriptedDialogs dialogs;
    GameTree tree;
    {
        Program p;
        Twnd_cmped& w = p.main;
        Activate(w);
        dialogs.AnswerOpenFile(tree.map.u16string());
        ActionOf(w.File1, "Open")->trigger();
        ASSERT_EQ(fs::path(w.Map.FileName), tree.map);
        ASSERT_EQ(w.dd_cratepickup->count(), 3);

        // A zone over the selection, ticked, named, with a traffic density.
        QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
        w.Editor.View.SelStartX = 1, w.Editor.View.SelEndX = 3, w.Editor.View.SelStartY = 2, w.Editor.View.SelEndY = 5;
        QTest::mouseClick(w.findChild<QPushButton*>("btn_add_zone"), Qt::LeftButton);
        w.list_map_zones->setCurrentRow(0);
        w.list_map_zones->item(0)->setCheckState(Qt::Checked);
        w.inp_name->selectAll();
        QTest::keyClicks(w.inp_name, "market");
        w.inp_trafficdensity->selectAll();
        QTest::keyClicks(w.inp_trafficdensity, "0.5");

        // An object of the first type with a crate pickup and an amount.
        QTest::mouseClick(w.btn_objectmode, Qt::LeftButton);
        MouseAtCentre(w);
        w.list_staticobjects->setCurrentRow(0);
        ActionOf(w.popup_object_editing, "Add object")->trigger();
        w.dd_cratepickup->setCurrentIndex(1);
        emit w.dd_cratepickup->activated(1);
        w.inp_objectamout->selectAll();
        QTest::keyClicks(w.inp_objectamout, "25");

        // Two linked nodes and a traffic light.
        QTest::mouseClick(w.roadmode, Qt::LeftButton);
        ActionOf(w.Popup_RoadMenu, "Create Node (X)")->trigger();
        w.Editor.MouseWorldY += 2;
        ActionOf(w.Popup_RoadMenu, "Create new connection here")->trigger();
        w.inp_interval->selectAll();
        QTest::keyClicks(w.inp_interval, "40");

        EXPECT_TRUE(w.MapModified);
        // A slow open shows a progress window, which hands the keyboard back to the window by itself.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        TXInput x;
        ASSERT_TRUE(x.Ok()) << x.Error();
        x.KeyClick(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(x.Deliver(w));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.MapModified; }));
        EXPECT_TRUE(IsZlibContainer(LoadBytesFromFile(tree.map, AnyFileCap)));
        EXPECT_TRUE(w.close());
    }

    Program p;  // started again (with the fixture's command-line map, which now heads the list)
    Twnd_cmped& w = p.main;
    ASSERT_EQ(w.MRU1->actions().size(), 2);
    EXPECT_EQ(w.MRU1->actions()[1]->text().toStdU16String(), tree.map.u16string());
    w.MRU1->actions()[1]->trigger();
    ASSERT_EQ(fs::path(w.Map.FileName), tree.map);

    ASSERT_EQ(w.Map.MapZones.size(), 1u);
    const TMapZone& zone = w.Map.MapZones[0];
    EXPECT_EQ(zone.Name, u"market");
    EXPECT_EQ(zone.Setup.Shown, 1);
    EXPECT_EQ(zone.Setup.TrafficDensity, 0.5f);
    EXPECT_EQ(zone.Areas[0].Vertices[2].y, 5.95f);
    EXPECT_EQ(w.list_map_zones->item(0)->checkState(), Qt::Checked);

    ASSERT_EQ(w.Map.StaticObjects.size(), 1u);
    EXPECT_EQ(NameFieldToString(w.Map.StaticObjects[0].TypeName), u"12");
    EXPECT_EQ(NameFieldToString(w.Map.StaticObjects[0].Pickup), u"1");
    EXPECT_EQ(w.Map.StaticObjects[0].Amount, 25);

    ASSERT_EQ(w.Map.RoadNetwork.size(), 2u);
    EXPECT_EQ(w.Map.RoadNetwork[0].Links[0], 1);
    EXPECT_EQ(w.Map.RoadNetwork[1].LightInterval, 40);
    EXPECT_NEAR(w.Map.RoadNetwork[1].Position.y - w.Map.RoadNetwork[0].Position.y, 2, 1e-4);
}

}  // namespace
