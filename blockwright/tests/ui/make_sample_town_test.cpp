// The sample town the build makes, as a newcomer first builds on it: opened through the File menu,
// default tiles picked in the settings window, then Field and Construct from the toolbar, all by real
// input, and the view read back.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "scripted_dialogs.h"
#include "support/cmped_fixture.h"
#include "x_input.h"

namespace {

namespace fs = std::filesystem;

// The sample's tiles this test picks (make_sample_town's tile numbers).
constexpr int ConcreteWall = 6, RedRoof = 8;

QPoint Centre(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

void ChooseFromMenu(TXInput& x, Twnd_cmped& w, const QString& title, QAction* entry)
{
    QAction* menuAction = nullptr;
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() != nullptr && a->text().remove(QLatin1Char('&')) == title) menuAction = a;
    ASSERT_NE(menuAction, nullptr) << title.toStdString();
    x.Click(w.menuBar()->mapToGlobal(w.menuBar()->actionGeometry(menuAction).center()));
    ASSERT_TRUE(x.Deliver(w));
    QMenu* menu = menuAction->menu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
    ASSERT_TRUE(entry->isEnabled());
    x.Click(menu->mapToGlobal(menu->actionGeometry(entry).center()));
    ASSERT_TRUE(x.Deliver(w));
}

// The box's list opened by a click and entry n chosen from it with the keys.
void PickEntry(TXInput& x, QComboBox* box, int n)
{
    x.Click(Centre(box));
    ASSERT_TRUE(x.Deliver(*box->window()));
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); }));
    for (int i = box->currentIndex(); i < n; ++i) x.KeyClick(Qt::Key_Down);
    x.KeyClick(Qt::Key_Return);
    ASSERT_TRUE(x.Deliver(*box->window()));
    ASSERT_TRUE(QTest::qWaitFor([box, n] { return box->currentIndex() == n && !box->view()->isVisible(); }));
}

bool IsRoofRed(const QColor& c)
{
    return c.red() > 2 * c.blue() && c.red() > c.green() + 40;
}

// The three windows known to each other, as the program's start-up makes them, for the test's length.
struct Globals {
    explicit Globals(Program& p)
    {
        wnd_cmped = &p.main;
        wnd_options = &p.options;
        wnd_animeditor = &p.anim;
    }
    ~Globals()
    {
        wnd_cmped = nullptr;
        wnd_options = nullptr;
        wnd_animeditor = nullptr;
    }
};

// A fresh configuration (every default tile 0), so the test sees the sample as a first start does.
class SampleTown : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetConfigurationDatabasePath(config.path() / "configuration.sqlite3");
        fs::copy(PXB_SAMPLE_DIR, town.path(), fs::copy_options::recursive);
    }
    void TearDown() override { SetConfigurationDatabasePath(EditorEnvironment::Folder() / "configuration.sqlite3"); }
    TempFolder config;
    TempFolder town;  // a copy: an edit deletes the slice caches beside the map's folder
};

TEST_F(SampleTown, FieldAndConstructBuildWithTheDefaultTilesPicked)
{
    ScriptedDialogs dialogs;
    Program p;
    Globals globals(p);
    Twnd_cmped& w = p.main;
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    dialogs.AnswerOpenFile((town.path() / "town.cmp").u16string());
    ChooseFromMenu(x, w, QStringLiteral("File"), w.Open1);
    ASSERT_EQ(fs::path(w.Map.FileName), town.path() / "town.cmp");

    // Map > Edit Map Settings, the page of default tiles: a concrete wall and a red roof for the field.
    Twnd_options& o = p.options;
    ChooseFromMenu(x, w, QStringLiteral("Map"), w.Settings1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&o));
    QTabBar* tabs = o.PageControl1->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("Default tiles")) x.Click(tabs->mapToGlobal(tabs->tabRect(i).center()));
    ASSERT_TRUE(x.Deliver(o));
    ASSERT_TRUE(QTest::qWaitFor([&] { return o.box_wall->isVisible(); }));
    PickEntry(x, o.box_wall, ConcreteWall);
    PickEntry(x, o.box_field, RedRoof);
    ASSERT_EQ(o.DefaultTiles().Wall, ConcreteWall);
    ASSERT_EQ(o.DefaultTiles().Field, RedRoof);
    o.close();  // by its title bar, which a display without a window manager does not draw

    // Back in the main window, the ground cell at the view's centre clicked and the selection grown by
    // one cell along the road: Field lays red lids where the road was.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const QPoint middle(w.Panel1->width() / 2, w.Panel1->height() / 2);
    const auto roofRedPixels = [&] {
        const QImage frame = w.Panel1->grabFramebuffer();
        int n = 0;
        for (int py = 0; py < frame.height(); ++py)
            for (int px = 0; px < frame.width(); ++px) n += IsRoofRed(frame.pixelColor(px, py));
        return n;
    };
    x.Click(w.Panel1->mapToGlobal(middle));
    ASSERT_TRUE(x.Deliver(w));
    const TMapViewState& v = w.Editor.View;
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.SelStartX == v.SelEndX && v.SelStartZ == 0 && v.SelEndZ == 0; }));
    const int redBefore = roofRedPixels();  // the brick of a building at the view's edge
    x.KeyClick(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.SelEndX == v.SelStartX + 1; }));
    x.Click(Centre(w.btn_field));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.MapModified; }));
    // Two lids of some 30 pixels a side in a view of some 500 x 650.
    EXPECT_GT(roofRedPixels() - redBefore, w.Panel1->width() * w.Panel1->height() / 400);

    // The selection raised three levels: Construct raises walls and a lid over it.
    x.MoveTo(w.Panel1->mapToGlobal(middle));  // the keys move the selection only with the pointer on the view
    for (int i = 0; i < 3; ++i) x.KeyClick(Qt::Key_PageUp, Qt::ShiftModifier);
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.SelEndZ == 3; }));
    const QImage before = w.Panel1->grabFramebuffer();
    x.Click(Centre(w.btn_construct));
    ASSERT_TRUE(x.Deliver(w));
    const QImage after = w.Panel1->grabFramebuffer();
    ASSERT_EQ(before.size(), after.size());
    int changed = 0;
    for (int py = 0; py < after.height(); ++py)
        for (int px = 0; px < after.width(); ++px) changed += before.pixel(px, py) != after.pixel(px, py);
    // A building of two cells by four levels stands at the view's centre, well over a few stray pixels.
    EXPECT_GT(changed, after.width() * after.height() / 100);
    w.MapModified = false;
}

}  // namespace
