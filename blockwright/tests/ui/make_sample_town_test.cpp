// The sample town the build makes, as a newcomer first builds on it: opened through the File menu,
// default tiles picked in the settings window, then Field and Construct from the toolbar; every button of
// the terrain panel on a ground cell; the draw tool in the middle of the town; all by real input, and
// the view read back.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <cmath>
#include <optional>

#include "Editor_view.h"
#include "Map_render.h"
#include "scripted_dialogs.h"
#include "support/cmped_fixture.h"
#include "x_input.h"

namespace {

namespace fs = std::filesystem;

// The sample's tiles this test picks (make_sample_town's tile numbers).
constexpr int Grass = 1, ConcreteWall = 6, RedRoof = 8, Brick = 5;
// The sample's level of ground, on a bed of sand.
constexpr int32_t GroundLevel = 1;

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
    void TearDown() override
    {
        globals.reset();
        program.reset();
        SetConfigurationDatabasePath(EditorEnvironment::Folder() / "configuration.sqlite3");
    }
    // The program started and the town opened through File > Open, as a newcomer opens it.
    void Start()
    {
        ASSERT_TRUE(x.Ok()) << x.Error();
        program = std::make_unique<Program>();
        globals = std::make_unique<Globals>(*program);
        Twnd_cmped& w = program->main;
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        dialogs.AnswerOpenFile((town.path() / "town.cmp").u16string());
        ChooseFromMenu(x, w, QStringLiteral("File"), w.Open1);
        ASSERT_EQ(fs::path(w.Map.FileName), town.path() / "town.cmp");
    }
    TempFolder config;
    TempFolder town;  // a copy: an edit deletes the slice caches beside the map's folder
    ScriptedDialogs dialogs;
    TXInput x;
    std::unique_ptr<Program> program;
    std::unique_ptr<Globals> globals;
};

// The level of the ground at column (x, y): the top solid cell.
int32_t GroundAt(const Twnd_cmped& w, int32_t x, int32_t y)
{
    return w.Map.TopSolidLevel(x, y) - 1;
}

// The view turned to look at the top of the ground at (x, y) as the sample's camera looks, the cell at
// the view's middle.
void LookAt(Twnd_cmped& w, int32_t x, int32_t y)
{
    TMapViewState& v = w.Editor.View;
    v.CameraX = float(x) + 0.5f;
    v.CameraY = -(float(y) + 0.5f);
    v.CameraZ = float(GroundAt(w, x, y) + 1) * w.Map.MapData.CubeZHeight;
    w.Panel1->update();
    QCoreApplication::processEvents();
}

// Where the middle of the top of the ground at (x, y) shows on the screen.
QPoint GroundPoint(Twnd_cmped& w, int32_t x, int32_t y)
{
    const float top = float(GroundAt(w, x, y) + 1) * w.Map.MapData.CubeZHeight;
    return w.Panel1->mapToGlobal(ViewPixelOf(w, {float(x) + 0.5f, -(float(y) + 0.5f), top}));
}

// The pixels of the background colour in the frame where cell (x, y, z) may be drawn.
int BackgroundPixelsOverCell(Twnd_cmped& w, int32_t x, int32_t y, int32_t z)
{
    const QImage frame = w.Panel1->grabFramebuffer();
    const float h = w.Map.MapData.CubeZHeight;
    std::vector<Vector> corners;
    for (const int dx : {0, 1})
        for (const int dy : {0, 1})
            for (const int dz : {0, 1})
                corners.push_back({float(x + dx), -float(y + dy), float(z + dz) * h});
    const TViewWindow window(EditorModelviewMatrix(w.Editor.View), EditorProjectionMatrix(frame.width(), frame.height()),
                             frame.width(), frame.height());
    int n = 0;
    for (int py = 0; py < frame.height(); ++py)
        for (int px = 0; px < frame.width(); ++px) {
            const QColor c = frame.pixelColor(px, py);
            if (std::max({c.red(), c.green(), c.blue()}) <= 8)
                n += window.MayCover(corners, px, frame.height() - 1 - py);
        }
    return n;
}

// The height of a shape's top over the cell-local point (x, y): the highest of its lid's triangles that
// lie over it, 0 where none does.
float TopHeight(const TBlockGeometryTemplate& shape, float x, float y)
{
    const std::vector<TGL_T2F_V3F>& v = shape.Faces[FaceLid].Vertices;
    float top = 0;
    for (size_t q = 0; q + 3 < v.size(); q += 4)
        for (const auto& [a, b, c] : {std::array{v[q], v[q + 1], v[q + 2]}, std::array{v[q], v[q + 2], v[q + 3]}}) {
            const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
            if (d == 0) continue;
            const float l1 = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
            const float l2 = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
            const float l3 = 1 - l1 - l2;
            if (l1 >= 0 && l2 >= 0 && l3 >= 0) top = std::max(top, l1 * a.z + l2 * b.z + l3 * c.z);
        }
    return top;
}

bool HasGeometry(const TBlockGeometryTemplate& shape)
{
    return std::any_of(shape.Faces.begin(), shape.Faces.end(), [](const T3DFace& f) { return f.Vertices.size() >= 4; });
}

// Cell-local points a little inside the cell: by its sides, corners and middle.
struct Spot {
    float x, y;
};
constexpr Spot North{0.5f, -0.1f}, South{0.5f, -0.9f}, West{0.1f, -0.5f}, East{0.9f, -0.5f}, NorthWest{0.1f, -0.1f},
    NorthEast{0.9f, -0.1f}, SouthWest{0.1f, -0.9f}, SouthEast{0.9f, -0.9f}, Middle{0.5f, -0.5f};

TEST_F(SampleTown, FieldAndConstructBuildWithTheDefaultTilesPicked)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Twnd_cmped& w = program->main;

    // Map > Edit Map Settings, the page of default tiles: a concrete wall and a red roof for the field.
    Twnd_options& o = program->options;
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.SelStartX == v.SelEndX && v.SelStartZ == GroundLevel && v.SelEndZ == GroundLevel; }));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.SelEndZ == GroundLevel + 3; }));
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

// Every button of the terrain panel on a ground cell: it lays the shape of its own number, which has
// geometry, whose name gives the button's family and side, and whose top says that side (the high edge
// of a slope, the cut of a diagonal or a partial block); nothing of the cell lets the background through.
TEST_F(SampleTown, EveryTerrainButtonBuildsItsShapeOnAGroundCellWithNothingSeeThrough)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Twnd_cmped& w = program->main;

    // Grass, clear of roads, buildings and their shadows, the zone, objects and road nodes.
    constexpr int32_t CellX = 52, CellY = 40;
    const int32_t ground = GroundAt(w, CellX, CellY);
    LookAt(w, CellX, CellY);
    x.Click(GroundPoint(w, CellX, CellY));
    ASSERT_TRUE(x.Deliver(w));
    const TMapViewState& v = w.Editor.View;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::array{v.SelStartX, v.SelStartY, v.SelStartZ, v.SelEndX, v.SelEndY, v.SelEndZ} ==
               std::array{CellX, CellY, ground, CellX, CellY, ground};
    }));
    // The view read with the selection box, which tints what it covers, moved off the cell and back.
    const auto backgroundOverCell = [&] {
        x.MoveTo(GroundPoint(w, CellX, CellY));  // the keys move the selection only with the pointer on the view
        x.KeyClick(Qt::Key_Right, Qt::ControlModifier);
        x.KeyClick(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_TRUE(x.Deliver(w));
        EXPECT_TRUE(QTest::qWaitFor([&] { return v.SelStartX == CellX + 2 && v.SelEndX == CellX + 2; }));
        const int n = BackgroundPixelsOverCell(w, CellX, CellY, ground);
        x.KeyClick(Qt::Key_Left, Qt::ControlModifier);
        x.KeyClick(Qt::Key_Left, Qt::ControlModifier);
        EXPECT_TRUE(x.Deliver(w));
        EXPECT_TRUE(QTest::qWaitFor([&] { return v.SelStartX == CellX && v.SelEndX == CellX; }));
        return n;
    };
    ASSERT_EQ(backgroundOverCell(), 0) << "the cube before any button";
    const Tblock& cell = w.Map.Grid[size_t(w.Map.CellIndex(CellX, CellY, ground))];

    using Button = QToolButton* Twnd_cmped::*;
    struct Case {
        Button kind;  // null: the button needs none
        Button build;
        int32_t shape;  // the number the button lays, and the name of its family and side the shape has
        std::u16string_view name;
        std::optional<Spot> high, low;  // the top is higher over `high` than over `low`
    };
    const Case cases[] = {
        {&Twnd_cmped::btn_slope, &Twnd_cmped::build_top, 41, u"slope north", North, South},
        {&Twnd_cmped::btn_slope, &Twnd_cmped::build_bottom, 42, u"slope south", South, North},
        {&Twnd_cmped::btn_slope, &Twnd_cmped::build_left, 43, u"slope west", West, East},
        {&Twnd_cmped::btn_slope, &Twnd_cmped::build_right, 44, u"slope east", East, West},
        {&Twnd_cmped::btn_slope2, &Twnd_cmped::build_top, 1, u"slope north 1/2", North, South},
        {&Twnd_cmped::btn_slope2, &Twnd_cmped::build_bottom, 3, u"slope south 1/2", South, North},
        {&Twnd_cmped::btn_slope2, &Twnd_cmped::build_left, 5, u"slope west 1/2", West, East},
        {&Twnd_cmped::btn_slope2, &Twnd_cmped::build_right, 7, u"slope east 1/2", East, West},
        {&Twnd_cmped::btn_slope8, &Twnd_cmped::build_top, 9, u"slope north 1/8", North, South},
        {&Twnd_cmped::btn_slope8, &Twnd_cmped::build_bottom, 17, u"slope south 1/8", South, North},
        {&Twnd_cmped::btn_slope8, &Twnd_cmped::build_left, 25, u"slope west 1/8", West, East},
        {&Twnd_cmped::btn_slope8, &Twnd_cmped::build_right, 33, u"slope east 1/8", East, West},
        {&Twnd_cmped::AlignSpeedButton5, &Twnd_cmped::build_topleft, 45, u"diagonal facing up left", SouthEast, NorthWest},
        {&Twnd_cmped::AlignSpeedButton5, &Twnd_cmped::build_topright, 46, u"diagonal facing up right", SouthWest, NorthEast},
        {&Twnd_cmped::AlignSpeedButton5, &Twnd_cmped::build_bottomleft, 47, u"diagonal facing down left", NorthEast, SouthWest},
        {&Twnd_cmped::AlignSpeedButton5, &Twnd_cmped::build_bottomright, 48, u"diagonal facing down right", NorthWest, SouthEast},
        {&Twnd_cmped::AlignSpeedButton4, &Twnd_cmped::build_topleft, 64, u"3-sided diagonal up left", SouthEast, NorthWest},
        {&Twnd_cmped::AlignSpeedButton4, &Twnd_cmped::build_topright, 65, u"3-sided diagonal up right", SouthWest, NorthEast},
        {&Twnd_cmped::AlignSpeedButton4, &Twnd_cmped::build_bottomleft, 66, u"3-sided diagonal down left", NorthEast, SouthWest},
        {&Twnd_cmped::AlignSpeedButton4, &Twnd_cmped::build_bottomright, 67, u"3-sided diagonal down right", NorthWest, SouthEast},
        {&Twnd_cmped::AlignSpeedButton3, &Twnd_cmped::build_topleft, 68, u"triangular roof north-west", SouthEast, NorthWest},
        {&Twnd_cmped::AlignSpeedButton3, &Twnd_cmped::build_topright, 69, u"triangular roof north-east", SouthWest, NorthEast},
        {&Twnd_cmped::AlignSpeedButton3, &Twnd_cmped::build_bottomleft, 70, u"triangular roof south-west", NorthEast, SouthWest},
        {&Twnd_cmped::AlignSpeedButton3, &Twnd_cmped::build_bottomright, 71, u"triangular roof south-east", NorthWest, SouthEast},
        {&Twnd_cmped::btnsidepartial, &Twnd_cmped::build_top, 55, u"partial top", North, South},
        {&Twnd_cmped::btnsidepartial, &Twnd_cmped::build_bottom, 56, u"partial bottom", South, North},
        {&Twnd_cmped::btnsidepartial, &Twnd_cmped::build_left, 53, u"partial left", West, East},
        {&Twnd_cmped::btnsidepartial, &Twnd_cmped::build_right, 54, u"partial right", East, West},
        {&Twnd_cmped::AlignSpeedButton6, &Twnd_cmped::build_topleft, 57, u"partial top left corner", NorthWest, SouthEast},
        {&Twnd_cmped::AlignSpeedButton6, &Twnd_cmped::build_topright, 58, u"partial top right corner", NorthEast, SouthWest},
        {&Twnd_cmped::AlignSpeedButton6, &Twnd_cmped::build_bottomleft, 60, u"partial bottom left corner", SouthWest, NorthEast},
        {&Twnd_cmped::AlignSpeedButton6, &Twnd_cmped::build_bottomright, 59, u"partial bottom right corner", SouthEast, NorthWest},
        {nullptr, &Twnd_cmped::AlignSpeedButton2, 61, u"partial centre block", Middle, NorthWest},
        {nullptr, &Twnd_cmped::AlignSpeedButton7, 62, u"half-block", std::nullopt, std::nullopt},
        {nullptr, &Twnd_cmped::AlignSpeedButton11, 0, u"cube", std::nullopt, std::nullopt},
    };
    const auto press = [&](QToolButton* b) {
        w.EditBarScroll->ensureWidgetVisible(b);
        ASSERT_TRUE(QTest::qWaitFor([b] { return b->isVisible(); })) << b->objectName().toStdString();
        x.Click(Centre(b));
        ASSERT_TRUE(x.Deliver(w));
    };
    for (const Case& c : cases) {
        const std::string what = (c.kind ? (w.*c.kind)->objectName().toStdString() + " " : std::string()) +
                                 (w.*c.build)->objectName().toStdString();
        SCOPED_TRACE(what);
        if (c.kind) {
            press(w.*c.kind);
            ASSERT_TRUE((w.*c.kind)->isChecked());
        }
        const size_t steps = w.UndoHistory.UndoList.size();
        press(w.*c.build);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.UndoHistory.UndoList.size() == steps + 1; }));
        EXPECT_EQ(cell.ShapeIndex(), c.shape);
        const TBlockGeometryTemplate& shape = w.Map.GeometryTemplates[size_t(cell.ShapeIndex())];
        EXPECT_TRUE(HasGeometry(shape)) << "shape " << cell.ShapeIndex();
        const QString name = QString::fromStdU16String(shape.Name);
        EXPECT_TRUE(shape.Name == c.name) << name.toStdString();
        if (c.high)
            EXPECT_GT(TopHeight(shape, c.high->x, c.high->y), TopHeight(shape, c.low->x, c.low->y))
                << "shape " << cell.ShapeIndex() << ", " << name.toStdString();
        EXPECT_EQ(backgroundOverCell(), 0) << "shape " << cell.ShapeIndex();
        ASSERT_FALSE(HasFatalFailure());
    }
    w.MapModified = false;
}

// Each step of every slope starts where the one before it ends, rising to the side its name gives.
TEST(SampleTownShapes, EverySlopeRisesStepByStepToTheSideItsNameGives)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    map.LoadFromFile((fs::path(PXB_SAMPLE_DIR) / "town.cmp").u16string(), view);
    for (int32_t shape = 0; shape < 78; ++shape) {
        EXPECT_FALSE(map.GeometryTemplates[size_t(shape)].Name.empty()) << shape;
        EXPECT_TRUE(HasGeometry(map.GeometryTemplates[size_t(shape)])) << shape;
    }
    struct Direction {
        const char* name;
        Spot high, low;
    };
    // In the order of the slope tools' directions: up, down, left, right.
    const Direction directions[4] = {{"north", North, South}, {"south", South, North}, {"west", West, East},
                                     {"east", East, West}};
    for (int32_t d = 0; d < 4; ++d)
        for (const int32_t steps : {1, 2, 8}) {
            const int32_t base = steps == 1 ? 41 + d : steps == 2 ? 1 + 2 * d : 9 + 8 * d;
            for (int32_t step = 0; step < steps; ++step) {
                const TBlockGeometryTemplate& shape = map.GeometryTemplates[size_t(base + step)];
                SCOPED_TRACE(QString::fromStdU16String(shape.Name).toStdString());
                EXPECT_TRUE(QString::fromStdU16String(shape.Name).contains(QLatin1String(directions[d].name)));
                // The edges' heights, just inside the cell: 0.1 of the way across the slope.
                const float rise = 1.0f / float(steps);
                EXPECT_NEAR(TopHeight(shape, directions[d].low.x, directions[d].low.y), rise * (float(step) + 0.1f), 1e-4);
                EXPECT_NEAR(TopHeight(shape, directions[d].high.x, directions[d].high.y), rise * (float(step) + 0.9f),
                            1e-4);
            }
        }
}

// The zone, shown as the town opens, takes the clicks over its cells: every one of them is open grass,
// and no object or road node stands on it or within a cell of it (their markers reach half a cell and
// more from their place).
TEST(SampleTownZone, EveryCellOfTheZoneIsGrassClearOfStreetsBuildingsObjectsAndNodes)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    map.LoadFromFile((fs::path(PXB_SAMPLE_DIR) / "town.cmp").u16string(), view);
    ASSERT_FALSE(map.MapZones.empty());
    for (const TMapZone& zone : map.MapZones) {
        EXPECT_NE(zone.Setup.Shown, 0);
        for (const TMapZoneArea& area : zone.Areas) {
            ASSERT_FALSE(area.Vertices.empty());
            float x0 = HUGE_VALF, x1 = -HUGE_VALF, y0 = HUGE_VALF, y1 = -HUGE_VALF;
            for (const TMapZoneVertex& v : area.Vertices) {
                x0 = std::min(x0, v.x);
                x1 = std::max(x1, v.x);
                y0 = std::min(y0, v.y);
                y1 = std::max(y1, v.y);
            }
            const int32_t cx0 = int32_t(std::floor(x0)), cx1 = int32_t(std::floor(x1));
            const int32_t cy0 = int32_t(std::floor(y0)), cy1 = int32_t(std::floor(y1));
            for (int32_t y = cy0; y <= cy1; ++y)
                for (int32_t x = cx0; x <= cx1; ++x) {
                    SCOPED_TRACE(testing::Message() << "cell " << x << ", " << y);
                    ASSERT_TRUE(map.IsInsideMap(x, y, GroundLevel));
                    EXPECT_EQ(map.TopSolidLevel(x, y), GroundLevel + 1);  // nothing built on it
                    EXPECT_EQ(FaceTile(map.Grid[size_t(map.CellIndex(x, y, GroundLevel))].Faces[FaceLid]), Grass);
                }
            const auto near = [&](const Vector& p) {
                return p.x >= float(cx0 - 1) && p.x < float(cx1 + 2) && p.y >= float(cy0 - 1) && p.y < float(cy1 + 2);
            };
            for (const TMapStaticObject& o : map.StaticObjects)
                EXPECT_FALSE(near(o.Position)) << "object at " << o.Position.x << ", " << o.Position.y;
            for (const TRoadVertex& n : map.RoadNetwork)
                EXPECT_FALSE(near(n.Position)) << "road node at " << n.Position.x << ", " << n.Position.y;
        }
    }
}

// With the zone shown, as the town opens, a click of the draw tool in the middle of the town paints the
// cell there.
TEST_F(SampleTown, TheDrawToolPaintsTheMiddleOfTheTownWithTheZoneShown)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Twnd_cmped& w = program->main;
    ASSERT_TRUE(w.cb_view_zones->isChecked());
    ASSERT_TRUE(std::any_of(w.Map.MapZones.begin(), w.Map.MapZones.end(), [](const TMapZone& z) { return z.Setup.Shown; }));

    // Brick picked in the texture picker's grid.
    const std::vector<int32_t>& tiles = w.TileList.FilterTileList;
    const auto at = std::find(tiles.begin(), tiles.end(), Brick);
    ASSERT_NE(at, tiles.end());
    const TTileGridCell gridCell = TileGridCellOf(int32_t(at - tiles.begin()), w.TileGrid.Rows);
    const QRect item = w.DrawGrid2->visualRect(w.DrawGrid2->model()->index(gridCell.Row, gridCell.Column));
    x.Click(w.DrawGrid2->viewport()->mapToGlobal(item.center()));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Editor.PaintTile == Brick; }));

    constexpr int32_t Mid = 31;
    LookAt(w, Mid, Mid);
    x.Click(Centre(w.btn_draw));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Editor.EditTool == ToolDraw; }));
    x.Click(GroundPoint(w, Mid, Mid));
    ASSERT_TRUE(x.Deliver(w));
    const Tblock& cell = w.Map.Grid[size_t(w.Map.CellIndex(Mid, Mid, GroundAt(w, Mid, Mid)))];
    EXPECT_TRUE(QTest::qWaitFor([&] { return FaceTile(cell.Faces[FaceLid]) == Brick; }));
    w.MapModified = false;
}

}  // namespace
