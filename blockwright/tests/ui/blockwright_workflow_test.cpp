// A user's whole task across the three windows: a town opened through File > Open, cells edited, a
// default tile, a parameter and a template set in the settings window, the template exchanged as OBJ,
// an animation made, the map exchanged as text, saved and the program ended; everything found again.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include "SQLite3Wrap.h"
#include "scripted_dialogs.h"
#include "support/cmped_fixture.h"
#include "sysedit_defaults.h"
#include "sysedit_templates.h"
#include "temp_folder.h"

namespace {

// Finds the menu-bar menu whose title, with its '&' mnemonic marks removed ("&File" becomes
// "File"), equals menuTitle, opens it and clicks the entry at the centre of its own geometry. A
// failed ASSERT returns from this helper only, so the caller goes on unless it checks for fatal
// failures.
void ChooseFromMenu(Twnd_cmped& w, const QString& menuTitle, QAction* entry)
{
    QMenu* menu = nullptr;
    // When more than one menu matches, the last one in the bar wins.
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() != nullptr && a->text().remove(QLatin1Char('&')) == menuTitle) menu = a->menu();
    ASSERT_NE(menu, nullptr) << menuTitle.toStdString();
    // Where the menu pops up does not matter, because the click point comes from actionGeometry of
    // the shown menu.
    menu->popup(w.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // A disabled entry would take the click without triggering, so the step fails here instead of
    // later.
    ASSERT_TRUE(entry->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    // Hides the menu whether or not the click has already closed it.
    menu->hide();
}

// Shows and raises the window and waits until it is active, so the clicks and keys that follow
// reach it.
void Activate(QWidget& w)
{
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Clicks near the edit's top-left corner to focus it, then Ctrl+A selects the old text so the
// typed text replaces it: a box holding "0.5" ends with "0.625", not "0.50.625".
void TypeInto(QWidget* edit, const QString& text)
{
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

void ClickRow(QAbstractItemView* view, int row)
{
    // Scrolling the row into view first keeps visualRect inside the viewport, so the click lands
    // on column 0 of that row.
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Clicks the tab whose caption matches exactly; when no caption matches, nothing happens and
// nothing fails.
void ShowPage(Twnd_options& o, const QString& caption)
{
    QTabWidget* tabs = o.PageControl1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == caption) QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
}

QPushButton* Button(QWidget& w, const char* name)
{
    // Looks the button up by object name and gives null when no child has that name.
    return w.findChild<QPushButton*>(QString::fromLatin1(name));
}

TEST(BlockwrightWorkflow, EditsInEveryWindowAreSavedAndFoundAgain)
{
    ScriptedDialogs dialogs;
    TempFolder config;
    TempFolder maps;
    WriteTown(maps.path());
    const std::u16string town = (maps.path() / "town.cmp").u16string();
    // Kept so that the last step can point the configuration back where it was.
    const std::filesystem::path previousConfiguration = ConfigurationFile();
    SetConfigurationDatabasePath(config.path() / "configuration.sqlite3");

    // Both are declared outside the first program's scope, so they are still there to compare with
    // the reopened map.
    TCityMapGrid cells;
    TBlockGeometryTemplate twelve;
    {
        Program p;
        // The windows reach each other through these pointers; they are set to null again before
        // the program is destroyed at the end of the scope.
        wnd_cmped = &p.main;
        wnd_options = &p.options;
        wnd_animeditor = &p.anim;
        Twnd_cmped& w = p.main;

        // The answer is queued before the menu entry opens the file dialog.
        dialogs.AnswerOpenFile(town);
        ChooseFromMenu(w, QStringLiteral("File"), w.Open1);
        ASSERT_EQ(w.Map.FileName, town);

        // Settings: a default tile, a parameter, and template 12 edited and exchanged as OBJ.
        Twnd_options& o = p.options;
        Activate(o);
        ShowPage(o, QStringLiteral("Default tiles"));
        o.box_pavement->setFocus();
        // In the fresh configuration the pavement tile starts at 0, so two Down keys make it 2.
        QTest::keyClick(o.box_pavement, Qt::Key_Down);
        QTest::keyClick(o.box_pavement, Qt::Key_Down);
        ASSERT_EQ(o.DefaultTiles().Pavement, 2);
        // Cells: the selected one is paved with that tile through the toolbar.
        Activate(w);
        // Selects the single cell (2, 3, 1); the grid is copied first so the assertion can see
        // that the button changed it.
        w.Editor.View.SelStartX = w.Editor.View.SelEndX = 2;
        w.Editor.View.SelStartY = w.Editor.View.SelEndY = 3;
        w.Editor.View.SelStartZ = w.Editor.View.SelEndZ = 1;
        const TCityMapGrid opened = w.Map.Grid;
        QTest::mouseClick(w.btn_pavement, Qt::LeftButton);
        ASSERT_NE(w.Map.Grid, opened);
        Activate(o);
        ShowPage(o, QStringLiteral("Environment parameters"));
        TypeInto(o.ParameterEdits[size_t(TMapParameter::ShadowOffsetY)], QStringLiteral("0.625"));
        QTest::keyClick(o.ParameterEdits[size_t(TMapParameter::ShadowOffsetY)], Qt::Key_Return);
        ShowPage(o, QStringLiteral("Block Geometry data"));
        ClickRow(o.box_blocktype, 12);
        ClickRow(o.tileside, FaceNorth);
        TypeInto(o.facevertices, QStringLiteral("0, 0, 0"));
        // The first line typed by TypeInto and the four added after a Return each give the five
        // vertices checked below.
        for (const char* line : {"1, 0, 0", "1, 0, 1", "0, 0, 1", "0.5, 0, 0.5"}) {
            QTest::keyClick(o.facevertices, Qt::Key_Return);
            QTest::keyClicks(o.facevertices, QString::fromLatin1(line));
        }
        QTest::mouseClick(Button(o, "BitBtn12"), Qt::LeftButton);  // Project UV from correct side
        // Copied after the UV projection, so the saved and reopened template is compared with its
        // projected state.
        twelve = w.Map.GeometryTemplates[12];
        ASSERT_EQ(twelve.Faces[FaceNorth].VertexCount(), 5);
        // Answered without an extension, the export writes twelve.obj, which the import below
        // reads.
        dialogs.AnswerSaveFile((maps.path() / "twelve").u16string());
        QTest::mouseClick(Button(o, "btn_obj"), Qt::LeftButton);
        ClickRow(o.box_blocktype, 13);
        dialogs.AnswerOpenFile((maps.path() / "twelve.obj").u16string());
        QTest::mouseClick(Button(o, "btn_ImportObj"), Qt::LeftButton);
        ASSERT_EQ(w.Map.GeometryTemplates[13].Faces[FaceNorth].VertexCount(), 4);  // whole quads only
        // Hidden and shown again, the page still edits template 13.
        o.hide();
        Activate(o);
        ShowPage(o, QStringLiteral("Block Geometry data"));
        TypeInto(o.blocktextname, QStringLiteral("imported"));
        EXPECT_EQ(w.Map.GeometryTemplates[13].Name, u"imported");

        // An animation of tiles 1 and 2 at 300 ms.
        Twnd_animeditor& a = p.anim;
        Activate(a);
        QTest::mouseClick(a.btn_addanim, Qt::LeftButton);
        QTest::mouseClick(a.animations->viewport(), Qt::LeftButton, {}, a.animations->visualItemRect(a.animations->item(0)).center());
        QTest::mouseClick(a.btn_addframe, Qt::LeftButton);
        QTest::mouseDClick(a.FramePicker->viewport(), Qt::LeftButton, {}, a.FramePicker->CellRect(0, 2).center());
        TypeInto(a.inp_fpf, QStringLiteral("300"));
        QTest::keyClick(a.inp_fpf, Qt::Key_Return);
        ASSERT_EQ(w.Map.TileAnimations.size(), 1u);
        ASSERT_EQ(w.Map.TileAnimations[0].CycleTime, 300);
        ASSERT_EQ(w.Map.TileAnimations[0].Frames, (std::vector<uint16_t>{1, 2}));

        // The map out as text and back: the cells stay as they are.
        Activate(w);
        cells = w.Map.Grid;
        // Exported as "town", read back from town.textmap.
        dialogs.AnswerSaveFile((maps.path() / "town").u16string());
        ChooseFromMenu(w, QStringLiteral("File"), w.MenuItem3);
        dialogs.AnswerOpenFile((maps.path() / "town.textmap").u16string());
        ChooseFromMenu(w, QStringLiteral("File"), w.Import);
        EXPECT_EQ(w.Map.Grid, cells);

        // Saved, then the program ends through the main window with the settings window still open:
        // its default tiles are stored on the application's way out.
        ChooseFromMenu(w, QStringLiteral("File"), w.Save1);
        EXPECT_FALSE(w.MapModified);
        Activate(o);
        ShowPage(o, QStringLiteral("Default tiles"));
        o.box_fence->setFocus();
        QTest::keyClick(o.box_fence, Qt::Key_Down);
        // The close is queued so it runs inside exec; closing the main window ends the loop, and
        // the fence tile moved just before (0 to 1) is stored on the way out.
        QTimer::singleShot(0, &w, [&w] { w.close(); });
        QCoreApplication::exec();
        EXPECT_FALSE(w.isVisible());
        wnd_cmped = nullptr;
        wnd_options = nullptr;
        wnd_animeditor = nullptr;
    }
    // No message box was shown anywhere in the session.
    EXPECT_TRUE(dialogs.MessageTexts().empty());

    // A second program reads the same configuration database, so the default tiles set by the
    // first one are expected to be there.
    Program again;
    wnd_cmped = &again.main;
    wnd_options = &again.options;
    dialogs.AnswerOpenFile(town);
    ChooseFromMenu(again.main, QStringLiteral("File"), again.main.Open1);
    const TPlexburyCubeMap& map = again.main.Map;
    EXPECT_EQ(map.Grid, cells);
    EXPECT_EQ(map.MapData.ShadowOffsetY, 0.625f);
    EXPECT_EQ(map.GeometryTemplates[12], twelve);
    EXPECT_EQ(map.GeometryTemplates[13].Name, u"imported");
    ASSERT_EQ(map.TileAnimations.size(), 1u);
    EXPECT_EQ(map.TileAnimations[0].CycleTime, 300);
    EXPECT_EQ(map.TileAnimations[0].Frames, (std::vector<uint16_t>{1, 2}));
    // The settings window is refreshed from the opened map before its default tiles are read.
    again.options.RefreshFromMap();
    EXPECT_EQ(again.options.DefaultTiles().Pavement, 2);
    EXPECT_EQ(again.options.DefaultTiles().Fence, 1);
    wnd_cmped = nullptr;
    wnd_options = nullptr;
    SetConfigurationDatabasePath(previousConfiguration);
}

}  // namespace
