// The texture picker, the minimap, the status bar and the View, Map and Help menus, driven through their
// controls on the real main window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "support/cmped_fixture.h"
#include "Map_minimap.h"
#include "scripted_dialogs.h"

namespace {

// The checker town with a bright tile 0 (so that drawing it black shows) and four described tiles (red,
// blue, green, green) and an animation whose second
// frame (tile 3) the picker never lists; a green lid in the corner cell (0, 0).
std::filesystem::path WritePickerTown(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    TPlexburyCubeMap map;
    MakeRenderMap(map, 8, 8, 1);
    for (int y = 0; y <= 8; ++y)
        for (int x = 0; x <= 8; ++x) SetCubeCell(map, x, y, 0, uint16_t((x + y) % 2 == 0 ? 1 : 2));
    SetCubeCell(map, 0, 0, 0, 4);
    map.TileInfo[1].Description = u"Red BRICK wall";
    map.TileInfo[2].Description = u"blue water";
    map.TileInfo[3].Description = u"blue water frame";
    map.TileInfo[4].Description = u"green grass";
    map.TileInfo[4].Material = 2;
    map.TileInfo[2].Material = 5;
    Tanimation a;
    a.CycleTime = 100;
    a.Frames = {2, 3};
    map.TileAnimations.push_back(a);
    map.MapData.ShadowIntensity = 0;
    TMapViewState view;
    view.CameraX = 4.5f;
    view.CameraY = -4.5f;
    view.CameraDistance = -6;
    const auto file = folder / "town.cmp";
    map.SaveToFile(file.u16string(), view);
    SaveBytesToFile(folder / "town.gl2d", SolidColourPack({{250, 240, 120}, RedTile, BlueTile, {40, 200, 40}, {40, 200, 40}}));
    return file;
}

// The program with the picker town opened, its window active for keys and clicks.
struct PickerProgram : Program {
    TempFolder folder;
    std::filesystem::path file = WritePickerTown(folder.path() / "old.maps");
    PickerProgram()
    {
        main.Liveanimations1->setChecked(false);
        EXPECT_TRUE(main.loadmap(file.u16string()));
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    }
    // The centre of the grid cell of list position i.
    QPoint CellCentre(int32_t i)
    {
        const TTileGridCell c = TileGridCellOf(i, main.TileGrid.Rows);
        return main.DrawGrid2->visualRect(main.DrawGrid2->model()->index(c.Row, c.Column)).center();
    }
};

TEST(TexturePicker, FilterGridTurnsMirrorAndBig)
{
    ScriptedDialogs dialogs;
    PickerProgram p;
    Twnd_cmped& w = p.main;
    EXPECT_EQ(w.Editor.MaxTileIndex, 4);
    EXPECT_EQ(w.TileList.FilterTileList, (std::vector<int32_t>{0, 1, 2, 4}));
    ASSERT_GT(w.TileGrid.Rows, 0);
    EXPECT_EQ(w.TileGrid.Rows, (w.DrawGrid2->height() - 30) / 64);

    QTest::keyClicks(w.input_searchfilter, QStringLiteral("BLUE"));
    EXPECT_EQ(w.TileList.FilterTileList, (std::vector<int32_t>{2}));
    EXPECT_EQ(w.TileList.TileListIndex, -1);

    // A click on the grid picks the tile without changing the tool.
    w.Editor.EditTool = ToolSelect;
    QTest::mouseClick(w.DrawGrid2->viewport(), Qt::LeftButton, {}, p.CellCentre(0));
    EXPECT_EQ(w.Editor.PaintTile, 2);
    EXPECT_EQ(w.Editor.EditTool, ToolSelect);
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Keywords for this texture (2):"));
    EXPECT_EQ(w.cbox_material->currentText(), QStringLiteral("Water"));
    EXPECT_EQ(w.tile_description->toPlainText(), QStringLiteral("blue water"));
    const QImage blue = w.texsel->pixmap().toImage();
    ASSERT_FALSE(blue.isNull());
    EXPECT_EQ(blue.pixelColor(32, 32), QColor(BlueTile[0], BlueTile[1], BlueTile[2]));
    // A click on the painting tile's picture draws it again.
    w.texsel->clear();
    QTest::mouseClick(w.texsel, Qt::LeftButton);
    ASSERT_FALSE(w.texsel->pixmap().isNull());
    EXPECT_EQ(w.texsel->pixmap().toImage().pixelColor(32, 32), QColor(BlueTile[0], BlueTile[1], BlueTile[2]));
    // Clicking past the last item changes nothing.
    QTest::mouseClick(w.DrawGrid2->viewport(), Qt::LeftButton, {}, p.CellCentre(1));
    EXPECT_EQ(w.Editor.PaintTile, 2);

    // "90", the turn buttons (with wrap) and the mirror; the turn buttons choose the draw tool.
    QTest::mouseClick(w.rotButtons[1], Qt::LeftButton);
    EXPECT_EQ(w.Editor.PaintRotation, 1);
    EXPECT_EQ(w.Editor.EditTool, ToolSelect);
    QTest::mouseClick(w.btn_righttate, Qt::LeftButton);
    QTest::mouseClick(w.btn_righttate, Qt::LeftButton);
    QTest::mouseClick(w.btn_righttate, Qt::LeftButton);
    EXPECT_EQ(w.Editor.PaintRotation, 0);
    EXPECT_TRUE(w.rotButtons[0]->isChecked());
    EXPECT_EQ(w.Editor.EditTool, ToolDraw);
    QTest::mouseClick(w.btn_lefttate, Qt::LeftButton);
    EXPECT_EQ(w.Editor.PaintRotation, 3);
    EXPECT_TRUE(w.rotButtons[3]->isChecked());
    QTest::mouseClick(w.check_flip, Qt::LeftButton);
    EXPECT_TRUE(w.Editor.PaintMirror);
    EXPECT_EQ(w.input_searchfilter->text(), QStringLiteral("BLUE"));

    // A tile the filter hides: the filter is cleared; one above the pack becomes 0.
    w.settexturepicker(1, 2, false);
    EXPECT_EQ(w.input_searchfilter->text(), QString());
    EXPECT_EQ(w.Editor.PaintTile, 1);
    EXPECT_EQ(w.Editor.PaintRotation, 2);
    EXPECT_FALSE(w.check_flip->isChecked());
    EXPECT_EQ(w.TileList.TileListIndex, 1);
    w.settexturepicker(9, 0, false);
    EXPECT_EQ(w.Editor.PaintTile, 0);

    // "Big": 128-pixel cells, fewer rows.
    const int32_t rows = w.TileGrid.Rows;
    QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
    EXPECT_EQ(w.TileCellSize, 128);
    EXPECT_EQ(w.TileGrid.Rows, (w.DrawGrid2->height() - 30) / 128);
    EXPECT_LT(w.TileGrid.Rows, rows);
    EXPECT_EQ(w.DrawGrid2->visualRect(w.DrawGrid2->model()->index(0, 0)).size(), QSize(128, 128));
    EXPECT_FALSE(w.MapModified);
}

// The grid uses no key: the view's keys act on the view (with the pointer over it), the others are
// swallowed and the grid gives the focus away.
TEST(TexturePicker, TheGridSwallowsKeysAndTheWheel)
{
    ScriptedDialogs dialogs;
    PickerProgram p;
    Twnd_cmped& w = p.main;
    w.Editor.PaintTile = 1;
    w.createfilteredlist();
    const QModelIndex current = w.DrawGrid2->currentIndex();
    QCursor::setPos(w.Panel1->mapToGlobal(w.Panel1->rect().center()));
    QCoreApplication::processEvents();
    w.DrawGrid2->setFocus();
    const float cameraX = w.Editor.View.CameraX;
    QTest::keyClick(w.DrawGrid2, Qt::Key_Right);
    EXPECT_EQ(w.Editor.View.CameraX, cameraX + 1);
    QTest::keyClick(w.DrawGrid2, Qt::Key_Down);
    QTest::keyClick(w.DrawGrid2, Qt::Key_Home);
    EXPECT_EQ(w.DrawGrid2->currentIndex(), current);
    EXPECT_EQ(w.Editor.PaintTile, 1);
    EXPECT_FALSE(w.DrawGrid2->hasFocus());
    const int scroll = w.DrawGrid2->horizontalScrollBar()->value();
    QWheelEvent wheel(QPointF(5, 5), w.DrawGrid2->viewport()->mapToGlobal(QPointF(5, 5)), {}, {0, -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.DrawGrid2->viewport(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(w.DrawGrid2->horizontalScrollBar()->value(), scroll);
}

TEST(TexturePicker, MaterialAndKeywordsWriteTheTileAndFillingDoesNot)
{
    ScriptedDialogs dialogs;
    PickerProgram p;
    Twnd_cmped& w = p.main;
    // Showing tiles fills the controls and never marks the map changed.
    w.settexturepicker(4, 0, false);
    w.settexturepicker(1, 0, false);
    EXPECT_FALSE(w.MapModified);
    EXPECT_EQ(w.Map.TileInfo[4].Material, 2);
    EXPECT_EQ(w.cbox_material->currentText(), QStringLiteral("Pavement (Default)"));

    w.cbox_material->setCurrentIndex(4);  // "Metal"
    EXPECT_EQ(w.Map.TileInfo[1].Material, 4);
    EXPECT_TRUE(w.MapModified);
    w.tile_description->setFocus();
    w.tile_description->moveCursor(QTextCursor::End);
    QTest::keyClick(w.tile_description, Qt::Key_Return);
    QTest::keyClicks(w.tile_description, QStringLiteral("old"));
    EXPECT_EQ(w.Map.TileInfo[1].Description, u"Red BRICK wall\r\nold");
    // A material read from the file beyond the list shows no selection and stays.
    w.Map.TileInfo[4].Material = 20;
    w.settexturepicker(4, 0, false);
    EXPECT_EQ(w.cbox_material->currentIndex(), -1);
    EXPECT_EQ(w.Map.TileInfo[4].Material, 20);
}

TEST(Minimap, RedrawAndFactor)
{
    ScriptedDialogs dialogs;
    PickerProgram p;
    Twnd_cmped& w = p.main;
    QTest::mouseClick(w.redrawMinimapbutton, Qt::LeftButton);
    const QImage picture = w.radar->pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(9, 9));
    EXPECT_EQ(picture.pixel(0, 0), MinimapGrass);  // the green corner lid
    EXPECT_EQ(picture.pixel(1, 0), MinimapWater);
    EXPECT_EQ(picture.pixel(2, 0), MinimapGrey);
    EXPECT_EQ(w.RadarFactor, 1);
    EXPECT_EQ(w.radar->size(), QSize(9, 9));
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(w.RadarFactor, 1);
    for (int i = 0; i < 6; ++i) QTest::mouseClick(w.BitBtn4, Qt::LeftButton);
    EXPECT_EQ(w.RadarFactor, 5);
    EXPECT_EQ(w.radar->size(), QSize(1, 1));
    EXPECT_EQ(w.radar->pos(), QPoint(0, 0));
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(w.RadarFactor, 4);
    EXPECT_EQ(w.radar->size(), QSize(2, 2));
}

// The width a label draws its text in, as QLabel lays it out: its contents less the margins, and less the
// indent on each side its text is aligned to (a framed label without an indent of its own indents by half
// an "x", less the margin). A text wider than this is clipped, its end (an ellipsis too) cut off.
int DrawingRoom(const QLabel* panel)
{
    int indent = panel->indent();
    if (indent < 0 && panel->frameWidth() > 0)
        indent = panel->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - panel->margin();
    const Qt::Alignment align = QStyle::visualAlignment(panel->layoutDirection(), panel->alignment());
    const int sides = (align & Qt::AlignLeft ? 1 : 0) + (align & Qt::AlignRight ? 1 : 0);
    return panel->contentsRect().width() - 2 * panel->margin() - std::max(indent, 0) * sides;
}

bool Fits(const QLabel* panel, const QString& text)
{
    return panel->fontMetrics().horizontalAdvance(text) <= DrawingRoom(panel);
}

// The panel shows text whole, within its room.
bool ShowsWhole(const QLabel* panel, const QString& text)
{
    return panel->text() == text && Fits(panel, text);
}

// Every panel lies in the bar, the bar in the window, no panel over another, and what each shows (a cut
// text with its ellipsis) is drawn whole within its room.
void ExpectPanelsSideBySide(const Twnd_cmped& w)
{
    EXPECT_TRUE(w.rect().contains(w.statusBar()->geometry()));
    const QRect bar = w.statusBar()->contentsRect();
    for (size_t i = 0; i < w.editor_status_bar.size(); ++i) {
        const QRect panel = w.editor_status_bar[i]->geometry();
        EXPECT_TRUE(bar.contains(panel)) << i;
        EXPECT_TRUE(Fits(w.editor_status_bar[i], w.editor_status_bar[i]->text()))
            << i << ": " << w.editor_status_bar[i]->text().toStdString() << " in " << DrawingRoom(w.editor_status_bar[i]);
        for (size_t j = i + 1; j < w.editor_status_bar.size(); ++j)
            EXPECT_FALSE(panel.intersects(w.editor_status_bar[j]->geometry())) << i << " and " << j;
    }
}

// Three slice cache files of the region of cell (x, y) in the cache folder of the map's folder; their names.
std::vector<std::u16string> WriteCacheFiles(PickerProgram& p, int32_t x, int32_t y)
{
    const auto cache = p.file.parent_path() / "cache";
    std::filesystem::create_directories(cache);
    std::vector<std::u16string> names;
    for (const auto& [kind, level] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 1}}) {
        names.push_back(p.main.Map.SliceCacheFileName(x, y, kind, level));
        SaveBytesToFile(cache / (u"town" + names.back()), std::vector<uint8_t>{1});
    }
    return names;
}

TEST(StatusBar, MouseClipboardAndCachePanels)
{
    ScriptedDialogs dialogs;
    PickerProgram p;
    Twnd_cmped& w = p.main;
    // Each panel is wide enough for every text it shows at the window's font, whatever the value: each
    // unit of the clipboard's size at its widest, a camera far out over a large map.
    const std::pair<int, QString> texts[] = {
        {0, QStringLiteral("Camera: 4095.50 -4095.50 -1000.00")}, {1, QStringLiteral("4095 4095 8")},
        {2, QStringLiteral("4095 4095 8")}, {3, QStringLiteral("1000 FPS")}, {4, QStringLiteral("Clipboard: empty")},
        {4, QStringLiteral("clipb. size: 144.00 Bytes")}, {4, QStringLiteral("clipb. size: 1000.00 Bytes")},
        {4, QStringLiteral("clipb. size: 888.88 Mb")}, {4, QStringLiteral("clipb. size: 9.22 Eb")},
        {5, QStringLiteral("-4095.500, -4095.500, -8.500")}, {5, QStringLiteral("Out of world")}};
    for (const auto& [panel, text] : texts)
        EXPECT_TRUE(Fits(w.editor_status_bar[size_t(panel)], text)) << panel << ": " << text.toStdString();
    // Side by side in the window as it starts, none over another.
    w.updatestatusbar();
    QCoreApplication::processEvents();
    for (size_t i = 0; i + 1 < w.editor_status_bar.size(); ++i)
        EXPECT_LT(w.editor_status_bar[i]->geometry().right(), w.editor_status_bar[i + 1]->geometry().left()) << i;
    w.Editor.MouseWorldValid = 0;
    w.updatestatusbar();
    EXPECT_EQ(w.editor_status_bar[5]->text(), QStringLiteral("Out of world"));
    EXPECT_EQ(w.editor_status_bar[4]->text(), QStringLiteral("Clipboard: empty"));  // nothing copied yet
    EXPECT_EQ(w.editor_status_bar[6]->text(), QString());

    // Two cache files of the selection start's region in <map folder>/cache; the probe sees them after
    // its refresh (the frame-rate tick refreshes it too).
    const auto cache = p.file.parent_path() / "cache";
    std::filesystem::create_directories(cache);
    const std::u16string a = w.Map.SliceCacheFileName(0, 0, 0, 0), b = w.Map.SliceCacheFileName(0, 0, 2, 1);
    SaveBytesToFile(cache / (u"town" + a), std::vector<uint8_t>{1});
    SaveBytesToFile(cache / (u"town" + b), std::vector<uint8_t>{1});
    w.Editor.View.SetSelectionStart(3, 3, 0);
    w.updatestatusbar();
    EXPECT_EQ(w.editor_status_bar[6]->text(), QString());
    w.FPSTimerTimer();
    w.updatestatusbar();
    // The panel shows the start of the list as far as its room goes; the tooltip has it all.
    const QString text = QString::fromStdU16String(a + u" | " + b + u" | ");
    const QString shown = w.editor_status_bar[6]->text();
    EXPECT_TRUE(shown == text || (shown.endsWith(QChar(0x2026)) && text.startsWith(shown.chopped(1))))
        << shown.toStdString();
    EXPECT_TRUE(Fits(w.editor_status_bar[6], shown)) << shown.toStdString();
    EXPECT_EQ(w.editor_status_bar[6]->toolTip(), QString::fromStdU16String(a + u"\n" + b));
}

// Slice caches beside the map in a window 1024 pixels wide: the cache panel has only the room the other
// panels leave, also when the window was wider before, and its tooltip names every file.
TEST(StatusBar, CacheFilesPushNoPanelOverAnother)
{
    ScriptedDialogs dialogs;
    PickerProgram p;
    Twnd_cmped& w = p.main;
    const std::vector<std::u16string> names = WriteCacheFiles(p, 0, 0);
    // Seen in a wider window first, then narrowed to 1024 pixels.
    w.resize(1280, w.height());
    w.Editor.View.SetSelectionStart(0, 0, 0);
    w.FPSTimerTimer();
    w.updatestatusbar();
    QCoreApplication::processEvents();
    w.resize(1024, w.height());
    QCoreApplication::processEvents();
    ASSERT_EQ(w.width(), 1024);

    ExpectPanelsSideBySide(w);
    const QLabel* panel = w.editor_status_bar[6];
    for (const std::u16string& name : names) {
        const QString file = QString::fromStdU16String(name);
        EXPECT_TRUE(panel->toolTip().contains(file)) << file.toStdString();
    }
}

// The window narrowed as far as it goes, then widened to the screen's width: no panel lies over another
// or outside the window, and every panel shows its widest text on maps up to 9999 cells a side whole. A
// text wider than those (a damaged file's camera and selection) is cut where the room is short, whole in
// its tooltip, rather than push the window wider.
TEST(StatusBar, AtEveryWidthTheWindowAllowsNoPanelOverlapsAnother)
{
    ScriptedDialogs dialogs;
    PickerProgram p;
    Twnd_cmped& w = p.main;
    WriteCacheFiles(p, 9999, 9999);
    TMapViewState& v = w.Editor.View;
    v.CameraX = v.CameraY = v.CameraDistance = -9999.99f;
    v.SetSelectionStart(9999, 9999, MaxMapLevel);
    v.SetSelectionEnd(9999, 9999, MaxMapLevel);
    w.Editor.MouseWorldValid = 1;
    w.Editor.MouseWorldX = w.Editor.MouseWorldY = w.Editor.MouseWorldZ = -9999.999f;
    w.Editor.FrameCount = 9999;
    w.FPSTimerTimer();  // looks for the cache files again too
    w.updatestatusbar();
    w.SetStatusPanel(4, QStringLiteral("clipb. size: 1000.00 Kb"));
    const QString cacheFiles = w.editor_status_bar[6]->toolTip();
    ASSERT_EQ(cacheFiles.count(QLatin1Char('\n')), 2);

    w.resize(1, w.height());
    QCoreApplication::processEvents();
    const int narrowest = w.width();
    ASSERT_GT(narrowest, 1);
    const QString widest[] = {QStringLiteral("Camera: -9999.99 -9999.99 -9999.99"), QStringLiteral("9999 9999 8"),
                              QStringLiteral("9999 9999 8"), QStringLiteral("9999 FPS"),
                              QStringLiteral("clipb. size: 1000.00 Kb"), QStringLiteral("-9999.999, -9999.999, -9999.999")};
    for (const int width : {narrowest, narrowest + 37, 1024, 1280}) {
        SCOPED_TRACE(width);
        w.resize(width, w.height());
        QCoreApplication::processEvents();
        ASSERT_EQ(w.width(), width);
        ExpectPanelsSideBySide(w);
        for (size_t i = 0; i < std::size(widest); ++i) EXPECT_TRUE(ShowsWhole(w.editor_status_bar[i], widest[i])) << i;
        EXPECT_EQ(w.editor_status_bar[6]->toolTip(), cacheFiles);
    }

    v.CameraX = -3.0e9f;
    v.SetSelectionStart(-2000000000, -2000000000, -2000000000);
    w.updatestatusbar();
    const QString camera = QStringLiteral("Camera: -3000000000.00 -9999.99 -9999.99"),
                  start = QStringLiteral("-2000000000 -2000000000 -2000000000");
    w.resize(1, w.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.width(), narrowest);
    const std::pair<QLabel*, QString> wide[] = {{w.editor_status_bar[0], camera}, {w.editor_status_bar[1], start}};
    for (const auto& [panel, whole] : wide) EXPECT_TRUE(panel->text().endsWith(QChar(0x2026))) << panel->text().toStdString();
    // Widened 5 pixels at a time until both show whole: at each width on the way, each shows the start of
    // its text that its room holds and the ellipsis, drawn whole, or its whole text.
    for (int width = narrowest; !ShowsWhole(wide[0].first, camera) || !ShowsWhole(wide[1].first, start); width += 5) {
        SCOPED_TRACE(width);
        ASSERT_LE(width, 1280);
        w.resize(width, w.height());
        QCoreApplication::processEvents();
        ExpectPanelsSideBySide(w);
        for (const auto& [panel, whole] : wide) {
            const QString shown = panel->text();
            EXPECT_TRUE(shown == whole || (shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1))))
                << shown.toStdString();
            EXPECT_EQ(panel->toolTip().toStdString(), shown == whole ? std::string() : whole.toStdString());
        }
    }
    w.resize(1280, w.height());
    QCoreApplication::processEvents();
    ExpectPanelsSideBySide(w);
    EXPECT_TRUE(ShowsWhole(w.editor_status_bar[0], camera));
    EXPECT_TRUE(ShowsWhole(w.editor_status_bar[1], start));
}

TEST(Menus, ViewMapAndHelpEntries)
{
    ScriptedDialogs dialogs;
    PickerProgram p;
    Twnd_cmped& w = p.main;
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles.indexOf(QStringLiteral("View")) + 1, titles.indexOf(QStringLiteral("Map")));
    EXPECT_EQ(titles.last(), QStringLiteral("Help"));

    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(w.panel_left_editor->isVisible());
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(w.panel_left_editor->isVisible());
    QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(w.EditBar->isVisible());
    QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(w.EditBar->isVisible());
    w.MenuItem2->trigger();
    EXPECT_TRUE(w.Editor.Flags.HideLids);
    w.MenuItem2->trigger();
    EXPECT_FALSE(w.Editor.Flags.HideLids);

    wnd_options = &p.options;
    wnd_animeditor = &p.anim;
    const QList<QAction*> map = w.Map1->actions();
    ASSERT_EQ(map.size(), 3);
    EXPECT_EQ(map[0]->text(), QStringLiteral("Edit Map Settings"));
    EXPECT_EQ(map[1]->text(), QStringLiteral("Edit Animations"));
    EXPECT_EQ(map[2], w.Liveanimations1);
    map[0]->trigger();
    map[1]->trigger();
    EXPECT_TRUE(p.options.isVisible());
    EXPECT_TRUE(p.anim.isVisible());
    wnd_options = nullptr;
    wnd_animeditor = nullptr;

    dialogs.AnswerMessage(DialogButton::Ok).AnswerMessage(DialogButton::Ok);
    w.Contents1->trigger();
    w.About1->trigger();
    ASSERT_EQ(dialogs.MessageTexts().size(), 2u);
    EXPECT_EQ(dialogs.MessageTexts()[0], u"Blockwright edits the block maps of Plexbury; the README lists its commands.");
    EXPECT_EQ(dialogs.MessageTexts()[1],
              u"Blockwright\r\nCity map editor for Plexbury\r\nPart of the Plexbury content tools");
}

TEST(TilePictures, CachedAndTheViewKeepsItsPick)
{
    ScriptedDialogs dialogs;
    PickerProgram p;
    Twnd_cmped& w = p.main;
    w.RenderEditorFrame();
    const QPoint centre(w.Panel1->width() / 2, w.Panel1->height() / 2);
    const Vector before = w.ScreenToWorld(centre.x(), centre.y());
    ASSERT_EQ(w.Editor.MouseWorldValid, 1);

    // A picture larger than the view, turned and mirrored, through the one service.
    QImage direct;
    w.RenderTileToTexture(direct, 1, 90, true, 2000, 40);
    ASSERT_EQ(direct.size(), QSize(2000, 40));
    EXPECT_EQ(direct.pixelColor(1999, 39), QColor(RedTile[0], RedTile[1], RedTile[2]));
    const QImage thumb = w.TileThumbnail(2, 1, false);
    EXPECT_EQ(thumb.size(), QSize(64, 64));
    EXPECT_EQ(thumb.pixelColor(0, 0), QColor(BlueTile[0], BlueTile[1], BlueTile[2]));
    EXPECT_EQ(w.TileThumbnail(2, 1, false).cacheKey(), thumb.cacheKey());  // kept
    w.ClearThumbnails();
    EXPECT_NE(w.TileThumbnail(2, 1, false).cacheKey(), thumb.cacheKey());
    // Above the pack: tile 0, drawn black whatever its picture.
    EXPECT_EQ(w.TileThumbnail(60, 0, false).pixelColor(10, 10), QColor(0, 0, 0));

    const Vector after = w.ScreenToWorld(centre.x(), centre.y());
    EXPECT_EQ(w.Editor.MouseWorldValid, 1);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_EQ(after.z, before.z);
    w.Editor.HoverX = -1;
    w.Editor.PickMouseX = centre.x();
    w.Editor.PickMouseY = centre.y();
    w.Editor.PickMouseSeen = true;
    w.RenderEditorFrame();
    EXPECT_EQ(w.Editor.HoverX, 4);
    EXPECT_EQ(w.Editor.HoverY, 4);
    // Without object types there is no sprite picture.
    EXPECT_TRUE(w.SpriteThumbnail(0, 128).isNull());
}

TEST(TexturePicker, EndToEndPickDescribeSaveReopen)
{
    ScriptedDialogs dialogs;
    TempFolder keep;
    const auto file = WritePickerTown(keep.path() / "m");
    {
        PickerProgram p;
        Twnd_cmped& w = p.main;
        ASSERT_TRUE(w.loadmap(file.u16string()));
        QTest::keyClicks(w.input_searchfilter, QStringLiteral("brick"));
        ASSERT_EQ(w.TileList.FilterTileList, (std::vector<int32_t>{1}));
        QTest::mouseClick(w.DrawGrid2->viewport(), Qt::LeftButton, {}, p.CellCentre(0));
        ASSERT_EQ(w.Editor.PaintTile, 1);
        QTest::mouseClick(w.rotButtons[1], Qt::LeftButton);
        QTest::mouseClick(w.btn_righttate, Qt::LeftButton);
        QTest::mouseClick(w.check_flip, Qt::LeftButton);
        QTest::mouseClick(w.CheckBox1, Qt::LeftButton);
        EXPECT_EQ(w.Editor.PaintRotation, 2);
        EXPECT_TRUE(w.Editor.PaintMirror);
        w.cbox_material->setFocus();
        w.cbox_material->setCurrentIndex(w.cbox_material->findText(QStringLiteral("Metal")));
        w.tile_description->setFocus();
        w.tile_description->selectAll();
        QTest::keyClicks(w.tile_description, QStringLiteral("red bricks"));
        QTest::keyClick(w.tile_description, Qt::Key_Return);
        QTest::keyClicks(w.tile_description, QStringLiteral("facade"));
        ASSERT_TRUE(w.MapModified);
        ASSERT_TRUE(w.SaveOpenMap());
    }
    PickerProgram q;
    Twnd_cmped& w = q.main;
    ASSERT_TRUE(w.loadmap(file.u16string()));
    EXPECT_EQ(w.Map.TileInfo[1].Material, 4);
    EXPECT_EQ(w.Map.TileInfo[1].Description, u"red bricks\r\nfacade");
    QTest::keyClicks(w.input_searchfilter, QStringLiteral("facade"));
    ASSERT_EQ(w.TileList.FilterTileList, (std::vector<int32_t>{1}));
    QTest::mouseClick(w.DrawGrid2->viewport(), Qt::LeftButton, {}, q.CellCentre(0));
    EXPECT_EQ(w.cbox_material->currentText(), QStringLiteral("Metal"));
    EXPECT_EQ(w.tile_description->toPlainText(), QStringLiteral("red bricks\nfacade"));
    EXPECT_FALSE(w.MapModified);
}

}  // namespace
