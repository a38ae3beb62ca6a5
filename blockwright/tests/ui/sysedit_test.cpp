#include "Editor_recentfiles.h"
#include "sysedit.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "SQLite3Wrap.h"
#include "scripted_dialogs.h"
#include "support/cmped_fixture.h"
#include "sys_file.h"
#include "sys_format.h"
#include "sysedit_obj.h"
#include "sysedit_templates.h"
#include "temp_folder.h"
#include "x_input.h"

namespace {

// The program with its settings database in a folder of its own and the globals the settings window
// reaches the main window through.
class Settings {
public:
    explicit Settings(const std::filesystem::path& configFolder)
    {
        previousConfiguration_ = ConfigurationFile();
        SetConfigurationDatabasePath(configFolder / "configuration.sqlite3");
        p_ = std::make_unique<Program>();
        wnd_cmped = &p_->main;
        wnd_options = &p_->options;
    }
    ~Settings()
    {
        p_->options.hide();
        wnd_cmped = nullptr;
        wnd_options = nullptr;
        p_.reset();
        SetConfigurationDatabasePath(previousConfiguration_);
    }
    Twnd_cmped& main() { return p_->main; }
    Twnd_options& w() { return p_->options; }

    // Shows the settings window active, on the page of that caption.
    void Show(const QString& page)
    {
        w().show();
        w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        QTabWidget* tabs = w().PageControl1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == page) QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        ASSERT_EQ(tabs->tabText(tabs->currentIndex()), page);
    }

private:
    std::unique_ptr<Program> p_;
    std::filesystem::path previousConfiguration_;
};

void TypeInto(QWidget* edit, const QString& text)
{
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

void RunSql(const std::filesystem::path& folder, const std::u16string& sql)
{
    LoadSQLiteLibrary();
    TSQLite3Database db;
    db.Open((folder / "configuration.sqlite3").u16string());
    db.Execute(sql);
}

TDefaultTileNumbers Stored(const std::filesystem::path& folder)
{
    TSQLite3Database db;
    db.Open((folder / "configuration.sqlite3").u16string());
    return ReadDefaultTiles(db);
}

void Activate(QWidget& window)
{
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Passes every dialog on to the scripted ones, noting whether a progress window of the settings window
// was still there when a message box came.
class ProgressAtMessage final : public Dialogs {
public:
    ProgressAtMessage(ScriptedDialogs& inner, QWidget& window) : inner_(inner), window_(window), previous_(SetDialogs(this)) {}
    ~ProgressAtMessage() override { SetDialogs(previous_); }
    DialogButton Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                         const std::vector<DialogButton>& buttons, DialogButton defaultButton) override
    {
        progressSeen = progressSeen || window_.findChild<QProgressDialog*>() != nullptr;
        return inner_.Message(kind, caption, text, buttons, defaultButton);
    }
    std::optional<std::u16string> OpenFileName(const std::u16string& c, const std::u16string& d, const std::u16string& f) override
    {
        return inner_.OpenFileName(c, d, f);
    }
    std::optional<std::u16string> SaveFileName(const std::u16string& c, const std::u16string& d, const std::u16string& f) override
    {
        return inner_.SaveFileName(c, d, f);
    }
    std::optional<uint32_t> PickColor(uint32_t initial) override { return inner_.PickColor(initial); }
    bool progressSeen = false;

private:
    ScriptedDialogs& inner_;
    QWidget& window_;
    Dialogs* previous_;
};

void ClickRow(QAbstractItemView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

TEST(SettingsWindow, OpensOnTheGeometryPageAndShowingChangesNoParameter)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    Settings s(config.path());
    TMapData& data = s.main().Map.MapData;
    data.CubeZHeight = 0.3f;
    data.ShadowIntensity = 0.125f;
    data.SpriteOffsetX = -1.5f;
    data.ExtraViewBlocks[2] = -3;
    const TMapData before = data;

    s.w().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.w()));
    EXPECT_EQ(s.w().PageControl1->tabText(s.w().PageControl1->currentIndex()), QStringLiteral("Block Geometry data"));
    EXPECT_EQ(std::memcmp(&data, &before, sizeof data), 0);
    EXPECT_FALSE(s.main().MapModified);
    EXPECT_EQ(s.w().blockz->text(), QStringLiteral("0.300000011920929"));
    EXPECT_EQ(s.w().ParameterEdits[size_t(TMapParameter::ShadowIntensity)]->text(), QStringLiteral("0.13"));
    EXPECT_EQ(s.w().adt->text(), QStringLiteral("-3"));
    EXPECT_EQ(s.w().box_blocktype->model()->rowCount(), BlockTemplateCount);
    EXPECT_EQ(s.w().box_road->count(), 3);  // the town's pack

    // Afterwards the window keeps the last page chosen.
    s.Show(QStringLiteral("Environment parameters"));
    s.w().hide();
    s.w().show();
    EXPECT_EQ(s.w().PageControl1->tabText(s.w().PageControl1->currentIndex()), QStringLiteral("Environment parameters"));
}

TEST(SettingsWindow, AParameterEditWritesOnlyItsFieldAndMarksTheMap)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    Settings s(config.path());
    TMapData& data = s.main().Map.MapData;
    data.ShadowOffsetX = 0.125f;
    s.Show(QStringLiteral("Environment parameters"));
    const TMapData before = data;

    EXPECT_FALSE(s.main().MapModified);
    TypeInto(s.w().ParameterEdits[size_t(TMapParameter::ShadowIntensity)], QStringLiteral("0.75"));
    TMapData expected = before;
    expected.ShadowIntensity = 0.75f;
    EXPECT_EQ(std::memcmp(&data, &expected, sizeof data), 0);  // 0.125 stays 0.125
    EXPECT_TRUE(s.main().MapModified);

    TypeInto(s.w().adt, QStringLiteral("-32768"));
    EXPECT_EQ(data.ExtraViewBlocks[2], -32768);
    TypeInto(s.w().blockz, QString());  // emptied: 0.25
    QTest::keyClick(s.w().blockz, Qt::Key_Backspace);
    EXPECT_EQ(data.CubeZHeight, 0.25f);
}

// Once an edit is finished (Enter, or the focus leaving it) the field shows what its field of the map
// holds, whatever was typed.
TEST(SettingsWindow, AFinishedParameterEditShowsTheStoredValue)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    Settings s(config.path());
    TMapData& data = s.main().Map.MapData;
    data.ShadowOffsetX = 0.5f;
    s.Show(QStringLiteral("Environment parameters"));
    struct Case {
        TMapParameter p;
        const char* typed;
        bool enter;  // else the focus moves on
        const char* shown;
    };
    for (const Case& c : {Case{TMapParameter::ExtraTop, "40000", true, "4000"},
                          Case{TMapParameter::ExtraLeft, "x7", false, "0"},
                          Case{TMapParameter::ShadowOffsetX, "abc", true, "0.00"},
                          Case{TMapParameter::ShadowOffsetY, "0.125", false, "0.13"},
                          Case{TMapParameter::CubeZHeight, "1e", true, "0.25"}}) {
        SCOPED_TRACE(c.typed);
        QLineEdit* edit = s.w().ParameterEdits[size_t(c.p)];
        TypeInto(edit, QString::fromLatin1(c.typed));
        if (c.enter)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QTest::mouseClick(s.w().adb, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(QString::fromStdU16String(MapParameterText(data, c.p)), edit->text());
    }
    EXPECT_EQ(data.ExtraViewBlocks[2], 4000);
    EXPECT_EQ(data.ShadowOffsetX, 0.0f);
}

TEST(SettingsWindow, DefaultTilesAreRememberedStoredAndKeptOverASmallerPack)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    RunSql(config.path(), u"CREATE TABLE settings (key TEXT, value TEXT);"
                          u"insert into settings values('DefaultRoad', '300');"
                          u"insert into settings values('DefaultField', '2');"
                          u"insert into settings values('defaultroad', '1');");
    Settings s(config.path());
    s.w().RefreshFromMap();  // what opening a map does
    EXPECT_EQ(s.w().DefaultTiles().Road, -1);  // 300 lies beyond the pack
    EXPECT_EQ(s.w().DefaultTiles().Field, 2);
    EXPECT_EQ(s.w().DefaultTiles().Wall, 0);  // no row: 0

    // Refills never touch the remembered numbers; closing the window by code stores nothing.
    s.Show(QStringLiteral("Default tiles"));
    s.w().hide();
    EXPECT_EQ(Stored(config.path())[BoxRoad], 300);

    // A pick made with the keyboard is remembered and stored when the user closes the window.
    s.Show(QStringLiteral("Default tiles"));
    s.w().box_field->setFocus();
    QTest::keyClick(s.w().box_field, Qt::Key_Up);
    EXPECT_EQ(s.w().DefaultTiles().Field, 1);
    EXPECT_TRUE(s.w().close());
    EXPECT_EQ(Stored(config.path()), (TDefaultTileNumbers{300, 1, 0, 0, 0, 0}));

    // Picks made while the window is open are stored when the program ends through the main window.
    s.Show(QStringLiteral("Default tiles"));
    s.w().box_wall->setFocus();
    QTest::keyClick(s.w().box_wall, Qt::Key_Down);
    s.w().ProgramEnds();
    EXPECT_EQ(Stored(config.path()), (TDefaultTileNumbers{300, 1, 1, 0, 0, 0}));

    // A map with a smaller pack: the pick lies beyond it, and closing still stores the remembered numbers.
    TempFolder maps;
    WriteTown(maps.path());
    SaveBytesToFile(maps.path() / "town.gl2d", SolidColourPack({{0, 0, 0}}));
    ASSERT_TRUE(s.main().loadmap((maps.path() / "town.cmp").u16string()));
    s.w().RefreshFromMap();
    EXPECT_EQ(s.w().box_field->count(), 1);
    EXPECT_EQ(s.w().DefaultTiles().Field, -1);
    EXPECT_TRUE(s.w().close());
    EXPECT_EQ(Stored(config.path()), (TDefaultTileNumbers{300, 1, 1, 0, 0, 0}));
}

// A configuration that cannot be written is said once a run, not at every close of the window.
TEST(SettingsWindow, AStoreThatFailsIsReportedOnceARun)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    std::filesystem::create_directory(config.path() / "configuration.sqlite3");  // not a file
    dialogs.AnswerMessage(DialogButton::Ok);
    Settings s(config.path());
    for (int k = 0; k < 2; ++k) {
        s.Show(QStringLiteral("Default tiles"));
        EXPECT_TRUE(s.w().close());
    }
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    EXPECT_NE(dialogs.MessageTexts()[0].find(u"not a regular file"), std::u16string::npos);
}

TEST(SettingsWindow, TileBoxEntriesShowTheTilePictures)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    Settings s(config.path());
    if (!ViewHasFramebuffers(s.main())) GTEST_SKIP() << "the view's context has no framebuffers to draw tiles with";
    ASSERT_FALSE(s.main().TileThumbnail(1, 0, false).isNull());
    s.Show(QStringLiteral("Default tiles"));
    s.w().box_road->showPopup();
    QAbstractItemView* view = s.w().box_road->view();
    const QRect entry = view->visualRect(view->model()->index(1, 0));
    const QImage painted = view->viewport()->grab().toImage();
    EXPECT_EQ(painted.pixelColor(entry.topLeft() + QPoint(32, 32)), QColor(RedTile[0], RedTile[1], RedTile[2]));
    s.w().box_road->hidePopup();
}

TEST(SettingsWindow, GeometryPageThroughItsControls)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    TempFolder files;
    Settings s(config.path());
    Twnd_options& w = s.w();
    auto& templates = s.main().Map.GeometryTemplates;
    s.Show(QStringLiteral("Block Geometry data"));

    // Template 5, side West: two vertex lines typed, a flag ticked.
    ClickRow(w.box_blocktype, 5);
    ClickRow(w.tileside, FaceWest);
    TypeInto(w.facevertices, QStringLiteral("0.5, -0.25, 1"));
    QTest::keyClick(w.facevertices, Qt::Key_Return);
    QTest::keyClicks(w.facevertices, QStringLiteral("0, 0, 0"));
    ASSERT_EQ(templates[5].Faces[FaceWest].VertexCount(), 2);
    EXPECT_EQ(templates[5].Faces[FaceWest].Vertices[0].y, -0.25f);
    EXPECT_TRUE(s.main().MapModified);
    QTest::mouseClick(w.cb_northai1, Qt::LeftButton, {}, QPoint(8, w.cb_northai1->height() / 2));
    EXPECT_TRUE(TemplateFlag(templates[5], FlagNorthAIIdentical));

    // "Copy Face", then "Paste Block/Face" into template 7 with North selected: it lands on West.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BitBtn8")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("West\r\n2\r\n0.500, -0.250, 1.000\r\n0.0000 , 0.0000\r\n0.000, 0.000, 0.000\r\n0.0000 , 0.0000\r\n"));
    ClickRow(w.box_blocktype, 7);
    ClickRow(w.tileside, FaceNorth);
    const T3DFace north = templates[7].Faces[FaceNorth];
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BitBtn5")), Qt::LeftButton);
    EXPECT_EQ(templates[7].Faces[FaceWest], templates[5].Faces[FaceWest]);
    EXPECT_EQ(templates[7].Faces[FaceNorth], north);
    EXPECT_EQ(w.tileside->currentRow(), int(FaceNorth));

    // A cut-off face text says so and changes nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("West\n3\n1, 1, 1\n"));
    dialogs.AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BitBtn5")), Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().back(),
              u"The clipboard holds no face text: line 2: 3 vertices announced, the text ends after 3 lines");
    EXPECT_EQ(templates[7].Faces[FaceWest], templates[5].Faces[FaceWest]);

    // OBJ export (the extension added) and import into template 9: faces are whole quads, so the two
    // vertices of West give none.
    for (float z : {0.0f, 1.0f, 1.0f, 0.0f}) templates[7].Faces[FaceSouth].Vertices.push_back({0.25f, z, 0, z, -1, z});
    dialogs.AnswerSaveFile((files.path() / "seven").u16string());
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn_obj")), Qt::LeftButton);
    const std::vector<uint8_t> written = LoadBytesFromFile(files.path() / "seven.obj", AnyFileCap);
    EXPECT_EQ(std::string(written.begin(), written.end()), TemplateToObj(templates[7]));
    ClickRow(w.box_blocktype, 9);
    dialogs.AnswerOpenFile((files.path() / "seven.obj").u16string());
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn_ImportObj")), Qt::LeftButton);
    EXPECT_EQ(templates[9].Faces[FaceSouth].Vertices, templates[7].Faces[FaceSouth].Vertices);
    EXPECT_TRUE(templates[9].Faces[FaceWest].Vertices.empty());
    EXPECT_EQ(w.tileside->currentRow(), int(FaceSouth));

    // A damaged OBJ says where and changes nothing; objects that are no side are named in one message.
    const TBlockGeometryTemplate nine = templates[9];
    const std::string damaged = "v 0 0 0\nvt 0 0\no South\nf 1/1 1/1 1/1 2/2\n";
    SaveBytesToFile(files.path() / "bad.obj", {reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size()});
    dialogs.AnswerOpenFile((files.path() / "bad.obj").u16string()).AnswerMessage(DialogButton::Ok);
    {
        ProgressAtMessage watch(dialogs, w);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn_ImportObj")), Qt::LeftButton);
        EXPECT_FALSE(watch.progressSeen);  // the reason is not covered by the progress window
    }
    EXPECT_EQ(dialogs.MessageTexts().back(), u"bad.obj, line 4: the corner \"2/2\" names no vertex of the 1 read so far");
    EXPECT_EQ(templates[9], nine);
    const std::string roof = "v 0 0 0\nvt 0 0\no Roof\nf 1/1 1/1 1/1 1/1\n";
    SaveBytesToFile(files.path() / "roof.obj", {reinterpret_cast<const uint8_t*>(roof.data()), roof.size()});
    dialogs.AnswerOpenFile((files.path() / "roof.obj").u16string()).AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn_ImportObj")), Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().back(),
              u"roof.obj: no face of an object named Ground, West, East, North or South; objects not recognized: Roof");
    EXPECT_EQ(templates[9], nine);  // a file without a usable face would empty every side
    const std::string roofAndWest = "v 0 0 0\nvt 0 0\no Roof\nf 1/1 1/1 1/1 1/1\no West\nf 1/1 1/1 1/1 1/1\n";
    SaveBytesToFile(files.path() / "roof.obj", {reinterpret_cast<const uint8_t*>(roofAndWest.data()), roofAndWest.size()});
    dialogs.AnswerOpenFile((files.path() / "roof.obj").u16string()).AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn_ImportObj")), Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().back(), u"objects not recognized: Roof\r\n");
    EXPECT_EQ(templates[9].Faces[FaceWest].VertexCount(), 4);
    EXPECT_TRUE(templates[9].Faces[FaceSouth].Vertices.empty());  // the import replaces every side

    // "Quads:" from 12 to 13 keeps the 50 vertices there were, applied when the edit is finished.
    templates[9].Faces[FaceLid].SetVertexCount(50);
    for (int k = 0; k < 50; ++k) templates[9].Faces[FaceLid].Vertices[size_t(k)].x = float(k);
    ClickRow(w.tileside, FaceLid);
    EXPECT_EQ(w.inp_quads->text(), QStringLiteral("12"));
    TypeInto(w.inp_quads, QStringLiteral("13"));
    EXPECT_EQ(templates[9].Faces[FaceLid].VertexCount(), 50);  // not per keystroke
    QTest::keyClick(w.inp_quads, Qt::Key_Return);
    ASSERT_EQ(templates[9].Faces[FaceLid].VertexCount(), 52);
    EXPECT_EQ(templates[9].Faces[FaceLid].Vertices[49].x, 49.0f);
    EXPECT_EQ(w.facevertices->toPlainText().split(QLatin1Char('\n')).size(), 52);

    // A command shows its result at once.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BitBtn13")), Qt::LeftButton);  // Trim shape
    EXPECT_EQ(templates[9].Faces[FaceLid].Vertices[0].x, 0.5f);
    EXPECT_TRUE(w.facevertices->toPlainText().startsWith(QStringLiteral("0.500, ")));
}

// "Quads:" finishes its edit at every Enter and focus loss; a text left as shown must not cut a face
// whose last group of vertices is short.
TEST(SettingsWindow, AnUnchangedQuadCountLeavesTheFaceAlone)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    Settings s(config.path());
    Twnd_options& w = s.w();
    auto& templates = s.main().Map.GeometryTemplates;
    for (const int vertices : {6, 7}) {
        SCOPED_TRACE(vertices);
        templates[3].Faces[FaceNorth].SetVertexCount(vertices);
        for (int k = 0; k < vertices; ++k) templates[3].Faces[FaceNorth].Vertices[size_t(k)].z = float(k);
        const T3DFace before = templates[3].Faces[FaceNorth];
        s.main().MapModified = false;
        s.Show(QStringLiteral("Block Geometry data"));
        ClickRow(w.box_blocktype, 3);
        ClickRow(w.tileside, FaceNorth);
        ASSERT_EQ(w.inp_quads->text(), QStringLiteral("1"));

        QTest::mouseClick(w.inp_quads, Qt::LeftButton, {}, QPoint(5, 5));  // in and out again
        QTest::mouseClick(w.blocktextname, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(w.inp_quads, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(w.inp_quads, Qt::Key_Return);
        Activate(s.main());  // the user only switches to the main window
        EXPECT_EQ(templates[3].Faces[FaceNorth], before);
        EXPECT_FALSE(s.main().MapModified);
    }
}

// Templates have no undo: retyping the vertex lines of a face, whose text passes through shorter ones
// keystroke by keystroke, keeps the texture coordinates of every vertex the final text still has.
TEST(SettingsWindow, RetypingTheVertexLinesKeepsTheTextureMapping)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    Settings s(config.path());
    Twnd_options& w = s.w();
    T3DFace& lid = s.main().Map.GeometryTemplates[11].Faces[FaceLid];
    lid.Vertices.clear();
    const float st[4][2] = {{0.125f, 0.875f}, {0.25f, 0.75f}, {0.375f, 0.625f}, {0.5f, 0.5f}};
    for (const auto& [u, v] : st) lid.Vertices.push_back({u, v, 0, 0, 0, 1});
    s.Show(QStringLiteral("Block Geometry data"));
    ClickRow(w.box_blocktype, 11);
    ClickRow(w.tileside, FaceLid);

    const auto typeLines = [&](std::initializer_list<const char*> lines) {
        for (const char* line : lines) {
            QTest::keyClick(w.facevertices, Qt::Key_Return);
            QTest::keyClicks(w.facevertices, QString::fromLatin1(line));
        }
    };
    const auto leave = [&] { QTest::mouseClick(w.blocktextname, Qt::LeftButton, {}, QPoint(5, 5)); };
    const auto texCoordsKept = [&](size_t count) {
        for (size_t k = 0; k < count; ++k) {
            EXPECT_EQ(lid.Vertices[k].s, st[k][0]) << k;
            EXPECT_EQ(lid.Vertices[k].t, st[k][1]) << k;
        }
    };

    // All selected and replaced: the text is empty, then one line, then two...
    QTest::mouseClick(w.facevertices->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(w.facevertices, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.facevertices, Qt::Key_Backspace);
    QTest::keyClicks(w.facevertices, QStringLiteral("0, -1, 0.5"));
    typeLines({"1, -1, 0.5", "1, 0, 0.5", "0, 0, 0.5"});
    leave();
    ASSERT_EQ(lid.VertexCount(), 4);
    EXPECT_EQ(lid.Vertices[2].z, 0.5f);
    texCoordsKept(4);

    // Two lines added to the end in a later edit: new vertices, at 0, 0.
    QTest::mouseClick(w.facevertices->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(w.facevertices, Qt::Key_End, Qt::ControlModifier);
    typeLines({"0.5, 0, 1", "0.5, -1, 1"});
    leave();
    ASSERT_EQ(lid.VertexCount(), 6);
    texCoordsKept(4);
    for (size_t k : {4u, 5u}) {
        EXPECT_EQ(lid.Vertices[k].s, 0.0f) << k;
        EXPECT_EQ(lid.Vertices[k].t, 0.0f) << k;
    }
    EXPECT_EQ(lid.Vertices[5].y, -1.0f);

    // An edit that ends with the last three lines cut; the line typed back in a later edit has the
    // coordinates it had when the face was shown.
    QTest::mouseClick(w.facevertices->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(w.facevertices, Qt::Key_End, Qt::ControlModifier);
    for (int k = 0; k < 3; ++k) {
        QTest::keyClick(w.facevertices, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(w.facevertices, Qt::Key_Backspace);
        QTest::keyClick(w.facevertices, Qt::Key_Backspace);
    }
    leave();
    ASSERT_EQ(lid.VertexCount(), 3);
    QTest::mouseClick(w.facevertices->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(w.facevertices, Qt::Key_End, Qt::ControlModifier);
    typeLines({"0, 0, 0.5"});
    leave();
    ASSERT_EQ(lid.VertexCount(), 4);
    texCoordsKept(4);

    // Coordinates typed into the UV memo are the ones a later retyping keeps.
    QTest::mouseClick(w.facetexcoords->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(w.facetexcoords, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.facetexcoords, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(w.facetexcoords, QStringLiteral("0.75 , 0.25"));
    QTest::mouseClick(w.facevertices->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(w.facevertices, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.facevertices, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(w.facevertices, Qt::Key_Backspace);
    QTest::keyClick(w.facevertices, Qt::Key_Backspace);
    typeLines({"0, 0, 0.5"});
    leave();
    ASSERT_EQ(lid.VertexCount(), 4);
    texCoordsKept(3);
    EXPECT_EQ(lid.Vertices[3].s, 0.75f);
    EXPECT_EQ(lid.Vertices[3].t, 0.25f);
    s.main().MapModified = false;
}

// A town whose templates 1 and 2 are cubes whose faces each have texture coordinates (and r) of their
// own, so that a mapping taken from another face or template shows.
std::filesystem::path WriteMappedTown(const std::filesystem::path& folder)
{
    TPlexburyCubeMap map;
    MakeRenderMap(map, 8, 8, 1);
    for (int y = 0; y <= 8; ++y)
        for (int x = 0; x <= 8; ++x) SetCubeCell(map, x, y, 0, 1);
    map.GeometryTemplates[2] = map.GeometryTemplates[1];
    for (int index : {1, 2})
        for (int side = 0; side < 5; ++side)
            for (size_t j = 0; j < 4; ++j) {
                TGL_T2F_V3F& v = map.GeometryTemplates[size_t(index)].Faces[size_t(side)].Vertices.at(j);
                v.s = float(index) + float(side) / 8 + float(j) / 64;
                v.t = 0.5f - float(index) / 4 - float(side) / 16 - float(j) / 128;
                v.r = float(index * 20 + side * 4) + float(j);
            }
    const std::filesystem::path file = folder / "mapped.cmp";
    map.SaveToFile(file.u16string(), TMapViewState{});
    SaveBytesToFile(folder / "mapped.gl2d", SolidColourPack({{0, 0, 0}, RedTile}));
    return file;
}

// Templates have no undo: a retyping of a face's vertex lines that is interrupted midway (the face then
// holding one vertex) loses none of its texture mapping, whatever comes between, and texture lines typed
// ahead of the vertex lines are taken by the vertices as they come. The UV memo and the quad count show
// the face as it is throughout. The rows take the five sides in turn. A retyping after each command that
// changes faces keeps the mapping the command left.
TEST(SettingsWindow, NoInterruptionOfARetypingLosesTheFacesMapping)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    TempFolder maps;
    const std::filesystem::path town = WriteMappedTown(maps.path());
    Settings s(config.path());
    Twnd_options& w = s.w();
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    int32_t side = FaceEast;
    const auto face = [&]() -> T3DFace& { return s.main().Map.GeometryTemplates.at(1).Faces[size_t(side)]; };

    const auto showsOnly = [&](const T3DFace& shown) {
        EXPECT_EQ(w.facetexcoords->toPlainText().toStdString(), UTF16ToUTF8(FaceTexCoordsText(shown)));
        EXPECT_EQ(w.inp_quads->text().toStdString(), std::to_string(shown.VertexCount() / 4));
    };
    const auto clickInto = [&](QPlainTextEdit* memo) { QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5)); };
    // The face's own lines: all replaced by the first, the others typed after the last.
    QStringList lines;
    const auto typeFirstLine = [&] {
        clickInto(w.facevertices);
        QTest::keyClick(w.facevertices, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.facevertices, lines[0]);
    };
    const auto typeOtherLines = [&] {
        for (qsizetype k = 1; k < lines.size(); ++k) {
            QTest::keyClick(w.facevertices, Qt::Key_Return);
            QTest::keyClicks(w.facevertices, lines[k]);
        }
    };
    const auto typeOtherLinesAtTheEnd = [&] {
        clickInto(w.facevertices);
        QTest::keyClick(w.facevertices, Qt::Key_End, Qt::ControlModifier);
        typeOtherLines();
    };
    const auto typeQuads = [&](const char* count) {
        TypeInto(w.inp_quads, QString::fromLatin1(count));
        QTest::keyClick(w.inp_quads, Qt::Key_Return);
    };
    const auto atZero = [](T3DFace f) {
        for (TGL_T2F_V3F& v : f.Vertices) v.x = v.y = v.z = 0;
        return f;
    };
    // Each case on the map as its file holds it: what an earlier case typed is forgotten.
    const auto openTheTown = [&] {
        if (s.main().MapModified) dialogs.AnswerMessage(DialogButton::No);  // "File has changed, save?"
        ASSERT_TRUE(s.main().loadmap(town.u16string()));
        s.Show(QStringLiteral("Block Geometry data"));
        ClickRow(w.box_blocktype, 1);
        ClickRow(w.tileside, side);
    };
    // The rows take the five sides in turn; the trace names the row and its side.
    const auto openTheTownOnSide = [&](int32_t rowSide, const char* name) {
        side = rowSide;
        openTheTown();
        return std::string(name) + ", side " + UTF16ToUTF8(std::u16string(TileSideNames[size_t(side)]));
    };
    const QString typedAhead = QStringLiteral("0.5 , 0.25\n0.75 , 0.125\n0.875 , 0\n1 , 1");

    enum class Interruption { AnotherField, AnotherWindow, AnotherSide, AnotherTemplate, WindowShownAgain,
                              ContextMenuPaste, Quads, TexCoordsTypedAhead, QuadsDownAndUp, RotateAndSwap,
                              OpenCancelled };
    const std::pair<Interruption, const char*> interruptions[] = {
        {Interruption::AnotherField, "(a) another field"},
        {Interruption::AnotherWindow, "(b) another window"},
        {Interruption::AnotherSide, "(c) another side"},
        {Interruption::AnotherTemplate, "(d) another template"},
        {Interruption::WindowShownAgain, "(e) the window closed and shown again"},
        {Interruption::ContextMenuPaste, "(f) context menu paste"},
        {Interruption::Quads, "(g) Quads"},
        {Interruption::TexCoordsTypedAhead, "(h) texture lines typed ahead"},
        {Interruption::QuadsDownAndUp, "(i) Quads down and up, and a save"},
        {Interruption::RotateAndSwap, "(j) Rotate & Swap Faces around"},
        {Interruption::OpenCancelled, "(k) another map opened, the save question answered Cancel"},
    };
    for (size_t row = 0; row < std::size(interruptions); ++row) {
        const auto& [how, name] = interruptions[row];
        SCOPED_TRACE(openTheTownOnSide(int32_t(row % 5), name));
        const T3DFace shown = face();
        ASSERT_EQ(shown.VertexCount(), 4);
        lines = QString::fromStdU16String(FacePositionsText(shown)).split(QLatin1Char('\n'));
        T3DFace expected = shown;
        T3DFace firstOnly = shown;
        firstOnly.SetVertexCount(1);

        typeFirstLine();
        ASSERT_EQ(face(), firstOnly);
        switch (how) {
        case Interruption::AnotherField:
            QTest::mouseClick(w.blocktextname, Qt::LeftButton, {}, QPoint(5, 5));
            showsOnly(firstOnly);
            typeOtherLinesAtTheEnd();
            break;
        case Interruption::AnotherWindow:
            Activate(s.main());
            showsOnly(firstOnly);
            Activate(w);
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.facevertices->hasFocus(); }));
            typeOtherLines();
            break;
        case Interruption::AnotherSide:
            ClickRow(w.tileside, (side + 1) % 5);
            ClickRow(w.tileside, side);
            showsOnly(firstOnly);
            typeOtherLinesAtTheEnd();
            break;
        case Interruption::AnotherTemplate:
            ClickRow(w.box_blocktype, 2);
            showsOnly(s.main().Map.GeometryTemplates[2].Faces[size_t(side)]);
            ClickRow(w.box_blocktype, 1);
            showsOnly(firstOnly);
            typeOtherLinesAtTheEnd();
            break;
        case Interruption::WindowShownAgain:
            EXPECT_TRUE(w.close());
            s.Show(QStringLiteral("Block Geometry data"));
            showsOnly(firstOnly);
            typeOtherLinesAtTheEnd();
            break;
        case Interruption::ContextMenuPaste: {
            // All four lines from the clipboard over the one typed, through the memo's own context menu.
            QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
            QTest::keyClick(w.facevertices, Qt::Key_A, Qt::ControlModifier);
            x.Click(w.facevertices->viewport()->mapToGlobal(QPoint(20, 8)), 1, Qt::RightButton);
            ASSERT_TRUE(x.Deliver(w));
            QMenu* menu = nullptr;
            ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
            showsOnly(firstOnly);
            QAction* paste = nullptr;
            for (QAction* a : menu->actions())
                if (a->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("Paste"))) paste = a;
            ASSERT_NE(paste, nullptr);
            ASSERT_TRUE(paste->isEnabled());
            x.Click(menu->mapToGlobal(menu->actionGeometry(paste).center()));
            ASSERT_TRUE(x.Deliver(w));
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }));
            break;
        }
        case Interruption::Quads: {
            // One quad again: three vertices at zero with the mapping of their indices, shown as lines
            // after the one typed, then typed over.
            typeQuads("1");
            T3DFace grown = atZero(shown);
            grown.Vertices[0] = shown.Vertices[0];
            ASSERT_EQ(face(), grown);
            showsOnly(grown);
            clickInto(w.facevertices);
            QTest::keyClick(w.facevertices, Qt::Key_Home, Qt::ControlModifier);
            QTest::keyClick(w.facevertices, Qt::Key_End);
            QTest::keyClick(w.facevertices, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
            typeOtherLines();
            break;
        }
        case Interruption::TexCoordsTypedAhead: {
            clickInto(w.facetexcoords);
            QTest::keyClick(w.facetexcoords, Qt::Key_A, Qt::ControlModifier);
            const QStringList st = typedAhead.split(QLatin1Char('\n'));
            QTest::keyClicks(w.facetexcoords, st[0]);
            for (qsizetype k = 1; k < st.size(); ++k) {
                QTest::keyClick(w.facetexcoords, Qt::Key_Return);
                QTest::keyClicks(w.facetexcoords, st[k]);
            }
            ASSERT_EQ(face().VertexCount(), 1);
            const float typed[4][2] = {{0.5f, 0.25f}, {0.75f, 0.125f}, {0.875f, 0}, {1, 1}};
            for (size_t j = 0; j < 4; ++j) {
                expected.Vertices[j].s = typed[j][0];
                expected.Vertices[j].t = typed[j][1];
            }
            typeOtherLinesAtTheEnd();
            break;
        }
        case Interruption::QuadsDownAndUp: {
            // Up, every vertex away and one quad back: four at zero, each with the mapping of its index
            // at once, in the face, in the UV memo and in the file a save right after writes.
            typeQuads("2");
            ASSERT_EQ(face().VertexCount(), 8);
            typeQuads("0");
            ASSERT_EQ(face().VertexCount(), 0);
            typeQuads("1");
            EXPECT_EQ(face(), atZero(shown));
            showsOnly(atZero(shown));
            QTest::mouseClick(s.main().btn_savemap, Qt::LeftButton);
            TPlexburyCubeMap saved;
            TMapViewState view;
            saved.LoadFromFile(town.u16string(), view);
            EXPECT_EQ(saved.GeometryTemplates.at(1).Faces[size_t(side)], atZero(shown));
            WriteMappedTown(maps.path());  // the file as the other cases open it
            typeFirstLine();
            typeOtherLines();
            break;
        }
        case Interruption::RotateAndSwap: {
            // The face turns on to the next side, where its retyping goes on.
            static constexpr int32_t kTo[5] = {FaceLid, FaceSouth, FaceNorth, FaceWest, FaceEast};
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BitBtn6")), Qt::LeftButton);
            side = kTo[side];
            ClickRow(w.tileside, side);
            ASSERT_EQ(face(), firstOnly);
            showsOnly(firstOnly);
            typeOtherLinesAtTheEnd();
            break;
        }
        case Interruption::OpenCancelled: {
            ASSERT_TRUE(s.main().MapModified);
            dialogs.AnswerOpenFile(town.u16string());
            dialogs.AnswerMessage(DialogButton::Cancel);  // "File has changed, save?"
            QTest::mouseClick(s.main().btn_loadmap, Qt::LeftButton);
            EXPECT_TRUE(s.main().MapModified);
            ASSERT_EQ(face(), firstOnly);
            Activate(w);
            typeOtherLinesAtTheEnd();
            break;
        }
        }
        QTest::mouseClick(w.blocktextname, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(UTF16ToUTF8(FacePositionsText(face())), UTF16ToUTF8(FacePositionsText(expected)));
        EXPECT_EQ(UTF16ToUTF8(FaceTexCoordsText(face())), UTF16ToUTF8(FaceTexCoordsText(expected)));
        EXPECT_EQ(face(), expected);  // r and the full precision too
        showsOnly(expected);

        ClickRow(w.tileside, (side + 3) % 5);
        ClickRow(w.tileside, side);
        showsOnly(expected);
    }

    // A retyping right after each command that changes faces keeps the mapping the command left.
    const std::filesystem::path obj = maps.path() / "two.obj";
    {
        const std::string text = TemplateToObj(s.main().Map.GeometryTemplates.at(2));
        SaveBytesToFile(obj, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    const std::pair<const char*, const char*> commands[] = {
        {"BitBtn4", "Rotate Shape"},      {"BitBtn14", "Move UV"},   {"BitBtn6", "Rotate && Swap Faces around"},
        {"BitBtn7", "Change Quad Vertex orientation"}, {"BitBtn13", "Trim shape"},
        {"BitBtn12", "Project UV from correct side"},  {"BitBtn15", "Project ALL UV"},
        {"BitBtn9", "Rotate UV"},         {"BitBtn10", "Mirror UV"}, {"BitBtn11", "Flip UV"},
        {"BitBtn5", "Paste Block/Face"},  {"btn_ImportObj", "Import blender .obj"},
    };
    for (size_t row = 0; row < std::size(commands); ++row) {
        const auto& [button, caption] = commands[row];
        SCOPED_TRACE(openTheTownOnSide(int32_t(row % 5), caption));
        const T3DFace before = face();
        TypeInto(w.inp_uvmovex, QStringLiteral("0.25"));
        TypeInto(w.inp_uvmovey, QStringLiteral("0.5"));
        QGuiApplication::clipboard()->setText(QString::fromStdU16String(TemplateFaceText(s.main().Map.GeometryTemplates.at(2))));
        if (std::string_view(button) == "btn_ImportObj") dialogs.AnswerOpenFile(obj.u16string());
        QPushButton* b = w.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->text(), QString::fromLatin1(caption));
        QTest::mouseClick(b, Qt::LeftButton);
        ClickRow(w.tileside, side);
        const T3DFace after = face();
        ASSERT_NE(after, before);
        lines = QString::fromStdU16String(FacePositionsText(after)).split(QLatin1Char('\n'));
        typeFirstLine();
        typeOtherLines();
        QTest::mouseClick(w.blocktextname, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(UTF16ToUTF8(FaceTexCoordsText(face())), UTF16ToUTF8(FaceTexCoordsText(after)));
        EXPECT_EQ(face(), after);
        showsOnly(after);
    }

    // The map opened again: a texture line typed ahead for the one before is not what a new vertex takes.
    side = FaceEast;
    openTheTown();
    const T3DFace reopened = face();
    clickInto(w.facetexcoords);
    QTest::keyClick(w.facetexcoords, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w.facetexcoords, Qt::Key_Return);
    QTest::keyClicks(w.facetexcoords, QStringLiteral("0.5 , 0.5"));
    openTheTown();
    lines = QString::fromStdU16String(FacePositionsText(reopened)).split(QLatin1Char('\n'));
    typeFirstLine();
    typeOtherLines();
    typeQuads("2");
    QTest::mouseClick(w.blocktextname, Qt::LeftButton, {}, QPoint(5, 5));
    T3DFace grown = reopened;
    grown.SetVertexCount(8);
    EXPECT_EQ(face(), grown);
    s.main().MapModified = false;
}

// The template list is rebuilt at every showing: the commands keep acting on the template shown, and
// none acts while no template is shown.
TEST(SettingsWindow, TheTemplateShownIsTheOneTheCommandsActOnAfterTheWindowIsShownAgain)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    TempFolder files;
    Settings s(config.path());
    Twnd_options& w = s.w();
    auto& templates = s.main().Map.GeometryTemplates;
    const TBlockGeometryTemplate zero = templates[0];
    QPushButton* copyFace = w.findChild<QPushButton*>(QStringLiteral("BitBtn8"));

    // Nothing picked yet: an empty page whose commands cannot be used.
    s.Show(QStringLiteral("Block Geometry data"));
    EXPECT_EQ(w.CurrentTemplate(), -1);
    EXPECT_FALSE(copyFace->isEnabled());
    EXPECT_FALSE(w.facevertices->isEnabled());
    EXPECT_TRUE(w.facevertices->toPlainText().isEmpty());

    ClickRow(w.box_blocktype, 5);
    ClickRow(w.tileside, FaceWest);
    templates[5].Faces[FaceWest].Vertices.push_back({0.5f, 0.5f, 0, 1, -1, 1});
    ClickRow(w.tileside, FaceEast);
    ClickRow(w.tileside, FaceWest);
    w.hide();
    s.Show(QStringLiteral("Block Geometry data"));
    EXPECT_EQ(w.CurrentTemplate(), 5);
    EXPECT_TRUE(copyFace->isEnabled());
    EXPECT_EQ(w.facevertices->toPlainText(), QStringLiteral("1.000, -1.000, 1.000"));

    TypeInto(w.facevertices, QStringLiteral("0.5, -0.25, 1"));
    EXPECT_EQ(templates[5].Faces[FaceWest].Vertices.at(0).y, -0.25f);
    QTest::mouseClick(w.cb_southai, Qt::LeftButton, {}, QPoint(8, w.cb_southai->height() / 2));
    EXPECT_TRUE(TemplateFlag(templates[5], FlagSouthAI));
    QTest::mouseClick(copyFace, Qt::LeftButton);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("West\r\n1\r\n0.500, -0.250, 1.000")));

    // A map opened meanwhile: the page shows template 5 of that map and the commands act on it.
    dialogs.AnswerMessage(DialogButton::No);  // "File has changed, save?"
    ASSERT_TRUE(s.main().loadmap(s.main().Map.FileName));
    s.w().RefreshFromMap();
    EXPECT_EQ(w.CurrentTemplate(), 5);
    EXPECT_TRUE(w.facevertices->toPlainText().isEmpty());
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BitBtn5")), Qt::LeftButton);  // Paste
    ASSERT_EQ(templates[5].Faces[FaceWest].VertexCount(), 1);
    EXPECT_EQ(templates[5].Faces[FaceWest].Vertices[0].y, -0.25f);

    w.hide();
    s.Show(QStringLiteral("Block Geometry data"));
    dialogs.AnswerSaveFile((files.path() / "five.obj").u16string());
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn_obj")), Qt::LeftButton);
    const std::vector<uint8_t> written = LoadBytesFromFile(files.path() / "five.obj", AnyFileCap);
    EXPECT_EQ(std::string(written.begin(), written.end()), TemplateToObj(templates[5]));
    templates[5].Faces[FaceWest].Vertices.push_back({});
    templates[5].Faces[FaceWest].Vertices.push_back({});
    templates[5].Faces[FaceWest].Vertices.push_back({});
    const std::string quad = "v 0 1 0\nvt 0.5 0.5\no East\nf 1/1 1/1 1/1 1/1\n";
    SaveBytesToFile(files.path() / "quad.obj", {reinterpret_cast<const uint8_t*>(quad.data()), quad.size()});
    dialogs.AnswerOpenFile((files.path() / "quad.obj").u16string());
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn_ImportObj")), Qt::LeftButton);
    EXPECT_EQ(templates[5].Faces[FaceEast].VertexCount(), 4);
    EXPECT_EQ(templates[0], zero);
}

// The user's whole task: a default tile, a parameter and a template changed through the controls, the
// window closed, the map saved on the close question, and everything found again in a fresh program.
TEST(SettingsWindow, ChangesAreKeptInTheMapAndTheDatabase)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    TempFolder maps;
    WriteTown(maps.path());
    const std::u16string town = (maps.path() / "town.cmp").u16string();
    {
        Settings s(config.path());
        ASSERT_TRUE(s.main().loadmap(town));
        s.w().RefreshFromMap();
        s.Show(QStringLiteral("Default tiles"));
        s.w().box_road->setFocus();
        QTest::keyClick(s.w().box_road, Qt::Key_Down);
        ASSERT_EQ(s.w().DefaultTiles().Road, 1);

        s.Show(QStringLiteral("Environment parameters"));
        TypeInto(s.w().ParameterEdits[size_t(TMapParameter::ShadowOffsetX)], QStringLiteral("0.375"));

        s.Show(QStringLiteral("Block Geometry data"));
        ClickRow(s.w().box_blocktype, 12);
        TypeInto(s.w().blocktextname, QStringLiteral("ramp"));
        QTest::mouseClick(s.w().cb_westai, Qt::LeftButton, {}, QPoint(8, s.w().cb_westai->height() / 2));
        ClickRow(s.w().tileside, FaceEast);
        TypeInto(s.w().facevertices, QStringLiteral("1, -0.5, 0.25"));
        EXPECT_TRUE(s.w().close());

        dialogs.AnswerMessage(DialogButton::Yes);  // "File has changed, save?"
        EXPECT_TRUE(s.main().close());
    }
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::u16string>{u"File has changed, save?"});

    Settings again(config.path());
    ASSERT_TRUE(again.main().loadmap(town));
    again.w().RefreshFromMap();
    EXPECT_EQ(again.w().DefaultTiles().Road, 1);
    EXPECT_EQ(again.main().Map.MapData.ShadowOffsetX, 0.375f);
    const TBlockGeometryTemplate& t = again.main().Map.GeometryTemplates[12];
    EXPECT_EQ(t.Name, u"ramp");
    EXPECT_TRUE(TemplateFlag(t, FlagWestAI));
    ASSERT_EQ(t.Faces[FaceEast].VertexCount(), 1);
    EXPECT_EQ(t.Faces[FaceEast].Vertices[0].z, 0.25f);
    again.Show(QStringLiteral("Environment parameters"));
    EXPECT_EQ(again.w().ParameterEdits[size_t(TMapParameter::ShadowOffsetX)]->text(), QStringLiteral("0.38"));
    EXPECT_EQ(again.w().box_blocktype->model()->index(12, 0).data().toString(), QStringLiteral("ramp"));
}

}  // namespace
