#include "u_cmped.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <QSpontaneKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QFrame>
#include <QStatusBar>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>

#include "GL_Lib.h"
#include "support/cmped_fixture.h"
#include "scripted_dialogs.h"
#include "sysedit.h"
#include "temp_folder.h"
#include "u_cmped_view.h"
#include "x_input.h"

namespace {

namespace fs = std::filesystem;

// The main window active, the pointer over the centre of its view, the view focused.
void MakeActive(Twnd_cmped& w)
{
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QCursor::setPos(w.Panel1->mapToGlobal(QPoint(w.Panel1->width() / 2, w.Panel1->height() / 2)));
    w.Panel1->setFocus();
    QCoreApplication::processEvents();
}

// The view point over the lid of cell (x, y) of the town, seen from the start camera: cell (4, 4) at
// the centre, the lids 15 units from the eye under half of 45 degrees.
QPoint CellPoint(const Twnd_cmped& w, int32_t x, int32_t y)
{
    const double perCell = w.Panel1->height() / 2.0 / (15 * std::tan(22.5 * 3.14159265358979 / 180));
    return {w.Panel1->width() / 2 + int(std::lround((x - 4) * perCell)),
            w.Panel1->height() / 2 + int(std::lround((y - 4) * perCell))};
}

void Mouse(Twnd_cmped& w, QEvent::Type type, Qt::MouseButton button, QPoint at,
           Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), w.Panel1->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  held, mods);
    QCoreApplication::sendEvent(w.Panel1, &e);
}

// A left (or other) drag through the points.
void Drag(Twnd_cmped& w, std::initializer_list<QPoint> points, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint* p = points.begin();
    Mouse(w, QEvent::MouseButtonPress, button, *p);
    for (++p; p != points.end(); ++p) Mouse(w, QEvent::MouseMove, button, *p);
    Mouse(w, QEvent::MouseButtonRelease, button, *(points.end() - 1));
}

// A wheel turn with the pointer over the middle of the widget, as the window system delivers it: to the
// window, which hands it to the widget under the point; a widget that ignores it passes it to its parents.
void PointAt(QWidget* over)
{
    QCursor::setPos(over->mapToGlobal(over->rect().center()));
    QCoreApplication::processEvents();
}
void SendWheel(QWidget* over, int delta)
{
    const QPoint global = over->mapToGlobal(over->rect().center());
    QWindow* window = over->window()->windowHandle();
    QWheelEvent e(QPointF(window->mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QCoreApplication::instance()->notify(window, &e);
}
void Wheel(QWidget* over, int delta)
{
    PointAt(over);
    SendWheel(over, delta);
    QCoreApplication::processEvents();
}

bool IsRedFrame(const QFrame* frame)
{
    return frame->palette().color(QPalette::Window) == QColor(Qt::red);
}

void Select(Twnd_cmped& w, int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2)
{
    w.Editor.View.SetSelectionStart(x1, y1, z1);
    w.Editor.View.SetSelectionEnd(x2, y2, z2);
    w.newselection();
}

Tblock& Cell(Twnd_cmped& w, int32_t x, int32_t y, int32_t z)
{
    return w.Map.Grid[size_t(w.Map.LookupBlock2Index3D(z, y, x))];
}

QColor PixelAt(Twnd_cmped& w, QPoint p)
{
    const QImage image = w.Panel1->grabFramebuffer();
    const double r = w.Panel1->devicePixelRatioF();
    return image.pixelColor(int(p.x() * r), int(p.y() * r));
}

// The lids are lit by their place in the view: tell the tiles apart by their hue.
bool IsRed(const QColor& c)
{
    return c.red() > 2 * c.blue();
}
bool IsBlue(const QColor& c)
{
    return c.blue() > 2 * c.red();
}

// The town written into temp, saved with its view changed by change; its file.
fs::path TownWithView(const TempFolder& temp, const std::function<void(TMapViewState&)>& change)
{
    WriteTown(temp.path());
    const fs::path file = temp.path() / "town.cmp";
    TPlexburyCubeMap map;
    TMapViewState view;
    map.LoadFromFile(file.u16string(), view);
    change(view);
    map.SaveToFile(file.u16string(), view);
    return file;
}

// The program started, its main window active with the pointer over the view.
class Editing : public ::testing::Test {
protected:
    void SetUp() override { MakeActive(w); }
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
};

TEST_F(Editing, KeysMoveTheCameraAndTheSelectionOnlyForTheMainWindow)
{
    TEditorView& e = w.Editor;
    const float x = e.View.CameraX;
    QTest::keyClick(w.Panel1, Qt::Key_Left);
    EXPECT_EQ(e.View.CameraX, x - 1);
    Select(w, 2, 2, 0, 3, 3, 0);
    QTest::keyClick(w.Panel1, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(e.View.SelEndZ, 1);
    QTest::keyClick(w.Panel1, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(e.View.SelEndX, 4);
    const int32_t radius = e.ViewRadius;
    QTest::keyClick(w.Panel1, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(e.ViewRadius, radius + 1);
    QTest::keyClick(w.Panel1, Qt::Key_Plus);  // not from the keypad
    EXPECT_EQ(e.ViewRadius, radius + 1);

    // The pointer over a combo box keeps the keys from the camera.
    QCursor::setPos(w.box_BlockGeometryShape->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::processEvents();
    QTest::keyClick(w.Panel1, Qt::Key_Left);
    EXPECT_EQ(e.View.CameraX, x - 1);

    // Another window active: its keys are its own.
    QCursor::setPos(w.Panel1->mapToGlobal(QPoint(w.Panel1->width() / 2, w.Panel1->height() / 2)));
    p.options.show();
    p.options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.options));
    QTest::keyClick(&p.options, Qt::Key_Left);
    EXPECT_EQ(e.View.CameraX, x - 1);
}

TEST_F(Editing, TheWheelZoomsExceptOverAControlThatKeepsIt)
{
    const float d = w.Editor.View.CameraDistance;
    w.CoolBar1->setFocus();
    Wheel(w.Panel1, 120);
    EXPECT_FLOAT_EQ(w.Editor.View.CameraDistance, d + 0.4f);
    EXPECT_TRUE(w.Panel1->hasFocus());  // a turn over the view gives it the keys

    w.Panel1->setFocus();
    Wheel(w.box_BlockGeometryShape, 120);
    EXPECT_FLOAT_EQ(w.Editor.View.CameraDistance, d + 0.4f);
    EXPECT_FALSE(w.CoolBar1->hasFocus());
}

TEST_F(Editing, TheWheelIsLeftToTheControlUnderThePointerWhateverItDoesWithIt)
{
    float zoom = w.Editor.View.CameraDistance;
    // Over widget: whether the camera zooms; the widget must be the one under the pointer. The focus is
    // given before the turn to `focused`, or to a control that the turn would take it to.
    auto turn = [&](QWidget* over, int delta, bool zooms, const char* what, QWidget* focused = nullptr) {
        ASSERT_TRUE(over->isVisible()) << what;
        if (focused == nullptr) focused = over == w.Panel1 ? static_cast<QWidget*>(w.CoolBar1) : w.Panel1;
        focused->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return focused->hasFocus(); })) << what;
        const float before = w.Editor.View.CameraDistance;
        Wheel(over, delta);
        QWidget* under = w.ControlUnderCursor();
        EXPECT_TRUE(under == over || over->isAncestorOf(under)) << what;
        EXPECT_FLOAT_EQ(w.Editor.View.CameraDistance, zooms ? before + float(delta) / 300 : before) << what;
        // Only a zoom takes the focus from the controls: over the view the view takes it, elsewhere the tool bar.
        if (zooms)
            EXPECT_EQ(QApplication::focusWidget(), over == w.Panel1 ? static_cast<QWidget*>(w.Panel1) : w.CoolBar1) << what;
        else
            EXPECT_FALSE(w.CoolBar1->hasFocus()) << what;
    };
    turn(w.Panel1, 120, true, "the view");
    // A text box keeps neither the wheel nor the keys after a turn that zooms.
    turn(w.Panel1, 120, true, "the view, the filter focused", w.input_searchfilter);
    turn(w.btn_select, -120, true, "a tool button, the filter focused", w.input_searchfilter);
    // The block panel does not fit the window: the wheel scrolls it.
    QScrollBar* panelBar = w.EditBarScroll->verticalScrollBar();
    ASSERT_GT(panelBar->maximum(), 0) << w.EditBar->height() << " in " << w.EditBarScroll->viewport()->height();
    panelBar->setValue(0);
    turn(w.FacePanelBox, -120, false, "the block panel");
    EXPECT_GT(panelBar->value(), 0);
    // A combo box turns its own items (upwards from its first: none to turn to).
    w.cbox_material->setCurrentIndex(-1);
    turn(w.cbox_material, 120, false, "a combo box");
    // Controls that keep the wheel but ignore it: the turn climbs to their parents and zooms nothing.
    w.cbox_material->setEnabled(false);
    turn(w.cbox_material, 120, false, "a disabled combo box");
    w.cbox_material->setEnabled(true);
    turn(w.tile_description, -120, false, "the keywords memo at its end");
    w.btn_objectmode->click();
    QCoreApplication::processEvents();
    turn(w.list_staticobjects, 120, false, "a list at its end");
    w.btn_objectmode->click();
    // The zone check list leaves the wheel to the camera.
    w.btn_areasmode->click();
    QCoreApplication::processEvents();
    turn(w.list_map_zones, 120, true, "the zone list");
    w.btn_areasmode->click();
    QCoreApplication::processEvents();

    // The picker grid's scroll bar does as the grid: the turn is kept without scrolling, and the
    // tool bar takes the focus so no control keeps the keys.
    // The town's few tiles fit the grid: the bar is given a range of its own right before the turn.
    QScrollBar* gridBar = w.DrawGrid2->horizontalScrollBar();
    w.Panel1->setFocus();
    zoom = w.Editor.View.CameraDistance;
    PointAt(gridBar);
    gridBar->setRange(0, 500);
    gridBar->setValue(200);
    SendWheel(gridBar, -120);
    EXPECT_EQ(gridBar->value(), 200);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(w.Editor.View.CameraDistance, zoom);
    EXPECT_TRUE(w.CoolBar1->hasFocus());
}

TEST_F(Editing, AClickOnTheMinimapMovesTheCameraThere)
{
    ASSERT_EQ(w.RadarFactor, 1);
    ASSERT_EQ(w.radar->size(), QSize(9, 9));  // a pixel a cell
    QTest::mouseClick(w.radar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 7));
    EXPECT_EQ((std::array{w.Editor.View.CameraX, w.Editor.View.CameraY}), (std::array{2.0f, -7.0f}));
    w.BitBtn4->click();
    w.BitBtn4->click();
    ASSERT_EQ(w.RadarFactor, 3);
    ASSERT_EQ(w.radar->size(), QSize(3, 3));
    QTest::mouseClick(w.radar, Qt::RightButton, Qt::NoModifier, QPoint(2, 1));  // any button
    EXPECT_EQ((std::array{w.Editor.View.CameraX, w.Editor.View.CameraY}), (std::array{6.0f, -3.0f}));
}

// The caret keys typed into a field go to the field wherever the pointer is: with the pointer over an
// empty part of a panel, the arrows, keypad + and their Ctrl and Shift forms move neither the camera nor
// the selection.
TEST_F(Editing, KeysTypedIntoATextFieldStayThere)
{
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    QTest::mouseClick(w.btn_areasmode, Qt::LeftButton);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btn_add_zone")), Qt::LeftButton);
    w.list_map_zones->setCurrentRow(0);
    ASSERT_TRUE(w.inp_name->isEnabled());
    Select(w, 2, 2, 0, 3, 3, 0);
    const auto view = [&] {
        const TMapViewState& v = w.Editor.View;
        return std::array{v.CameraX, v.CameraY, float(v.SelStartX), float(v.SelStartY), float(v.SelStartZ),
                          float(v.SelEndX), float(v.SelEndY), float(v.SelEndZ), float(w.Editor.ViewRadius)};
    };
    const auto before = view();

    // The caret at the end of Zone Name, the pointer over the zone panel where it has no control.
    const QString name = w.inp_name->text();
    ASSERT_GE(name.size(), 3);
    x.Click(w.inp_name->mapToGlobal(QPoint(5, w.inp_name->height() / 2)));
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.inp_name->hasFocus(); }));
    ASSERT_LT(w.inp_name->cursorPosition(), name.size());
    QWidget* panel = w.inp_name->parentWidget();
    QPoint empty(-1, -1);
    for (int py = 2; py < panel->height() && empty.x() < 0; py += 4)
        for (int px = 2; px < panel->width() && empty.x() < 0; px += 4)
            if (panel->childAt(px, py) == nullptr) empty = QPoint(px, py);
    ASSERT_GE(empty.x(), 0);
    x.MoveTo(panel->mapToGlobal(empty));
    x.KeyClick(Qt::Key_End);
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.inp_name->cursorPosition() == name.size(); }));
    ASSERT_EQ(w.ControlUnderCursor(), panel);

    for (int k = 0; k < 3; ++k) x.KeyClick(Qt::Key_Left);
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.inp_name->cursorPosition() == name.size() - 3; }));
    EXPECT_EQ(view(), before);

    x.KeyClick(Qt::Key_Up);
    x.KeyClick(Qt::Key_Right, Qt::ControlModifier);
    x.KeyClick(Qt::Key_Down, Qt::ShiftModifier);
    x.KeyClick(Qt::Key_PageUp, Qt::ControlModifier);
    x.KeyClick(Qt::Key_Plus, Qt::KeypadModifier);
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.inp_name->text().contains(QLatin1Char('+')); }));
    EXPECT_EQ(view(), before);
    w.MapModified = false;
}

TEST_F(Editing, LettersChooseToolsButNotInATextBoxNorWithCtrl)
{
    TEditorView& e = w.Editor;
    struct Case {
        Qt::Key key;
        QToolButton* Twnd_cmped::*button;
        uint8_t tool, sub;
    } cases[] = {
        {Qt::Key_D, &Twnd_cmped::btn_draw, ToolDraw, SubToolPaint},
        {Qt::Key_R, &Twnd_cmped::btn_rotate, ToolDraw, SubToolRotate},
        {Qt::Key_S, &Twnd_cmped::btn_select, ToolSelect, SubToolPaint},
    };
    for (const Case& c : cases) {
        QTest::keyClick(w.Panel1, c.key);
        EXPECT_EQ(e.EditTool, c.tool) << c.key;
        EXPECT_EQ(e.EditSubTool, c.sub) << c.key;
        EXPECT_TRUE((w.*c.button)->isChecked()) << c.key;
    }
    QTest::keyClick(w.Panel1, Qt::Key_G);  // only in object mode
    EXPECT_TRUE(w.btn_select->isChecked());
    // Object mode as its button sets it: only then does the tool bar offer (and enable) the move tool.
    w.btn_objectmode->setChecked(true);
    w.btn_objectmodeClick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(e.ObjectEditMode);
    QTest::keyClick(w.Panel1, Qt::Key_G);
    EXPECT_EQ(e.EditSubTool, SubToolMove);
    EXPECT_TRUE(w.btn_moveobject->isChecked());
    w.btn_objectmode->setChecked(false);
    w.btn_objectmodeClick();
    QCoreApplication::processEvents();
    ASSERT_FALSE(e.ObjectEditMode);
    QTest::keyClick(w.Panel1, Qt::Key_D);
    QTest::keyClick(w.Panel1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(e.EditTool, ToolDraw);

    // A text box of the window keeps its letters, Delete and Esc.
    auto* edit = new QLineEdit(w.EditBar);
    edit->show();
    edit->setFocus();
    Select(w, 1, 1, 0, 2, 2, 0);
    const TCityMapGrid grid = w.Map.Grid;
    QTest::keyClicks(edit, QStringLiteral("sdr"));
    EXPECT_EQ(edit->text(), QStringLiteral("sdr"));
    EXPECT_EQ(e.EditTool, ToolDraw);
    EXPECT_EQ(e.EditSubTool, SubToolPaint);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("dr"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(w.Map.Grid, grid);
    EXPECT_EQ(e.View.SelEndX, 2);
    EXPECT_TRUE(w.UndoHistory.UndoList.empty());
}

TEST_F(Editing, ADragSelectsAndThePickerAndDrawToolPaintWhatTheViewShows)
{
    TEditorView& e = w.Editor;
    Drag(w, {CellPoint(w, 5, 6), CellPoint(w, 4, 5), CellPoint(w, 3, 2)});
    EXPECT_EQ((std::array{e.View.SelStartX, e.View.SelStartY, e.View.SelEndX, e.View.SelEndY}), (std::array{3, 2, 5, 6}));

    // Take the blue of (5, 4), paint it over three red lids.
    w.btn_dropper->click();
    Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, CellPoint(w, 5, 4));
    Mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton, CellPoint(w, 5, 4));
    EXPECT_EQ(e.PaintTile, 2);
    EXPECT_EQ(e.EditTool, ToolDraw);
    EXPECT_TRUE(w.btn_draw->isChecked());
    const QPoint stroke[3] = {CellPoint(w, 2, 4), CellPoint(w, 4, 4), CellPoint(w, 6, 4)};
    for (const QPoint& at : stroke) EXPECT_TRUE(IsRed(PixelAt(w, at)));
    Drag(w, {stroke[0], stroke[1], stroke[2]});
    for (const QPoint& at : stroke) EXPECT_TRUE(IsBlue(PixelAt(w, at)));
    EXPECT_TRUE(w.MapModified);
    EXPECT_TRUE(w.Undo1->isEnabled());
    for (int i = 0; i < 3; ++i) QTest::keyClick(w.Panel1, Qt::Key_Z, Qt::ControlModifier);
    for (const QPoint& at : stroke) EXPECT_TRUE(IsRed(PixelAt(w, at)));
    EXPECT_FALSE(w.Undo1->isEnabled());
    QTest::keyClick(w.Panel1, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(IsBlue(PixelAt(w, stroke[0])));

    // A press beside the map paints nothing.
    const TCityMapGrid grid = w.Map.Grid;
    Drag(w, {QPoint(2, 2), QPoint(4, 4)});
    EXPECT_EQ(w.Map.Grid, grid);
}

TEST_F(Editing, TheBlockPanelInspectsWithoutEditingAndEditsTheSelection)
{
    Cell(w, 1, 1, 0).Faces[FaceLid] = PackFaceWord(1, true, 2);  // mirrored; (2, 1) is not
    Select(w, 1, 1, 0, 2, 1, 0);
    const TCityMapGrid grid = w.Map.Grid;
    QTest::mouseClick(w.lidtile, Qt::LeftButton);
    EXPECT_EQ(w.Map.Grid, grid);
    EXPECT_TRUE(w.UndoHistory.UndoList.empty());
    EXPECT_TRUE(w.box_flip->isChecked());
    EXPECT_TRUE(w.rot22->isChecked());
    EXPECT_EQ(w.Editor.PaintTile, 1);
    EXPECT_TRUE(w.btn_select->isChecked());
    EXPECT_EQ(w.Editor.EditTool, ToolSelect);

    // Turn and mirror act on the face clicked last.
    w.box_flip->click();
    EXPECT_FALSE(FaceMirror(Cell(w, 1, 1, 0).Faces[FaceLid]));
    w.rot33->click();
    EXPECT_EQ(FaceRotation(Cell(w, 2, 1, 0).Faces[FaceLid]), 3);

    // Solidity, pedestrians and shape over the selection.
    w.btn_doublesided->click();
    EXPECT_EQ(Cell(w, 2, 1, 0).Solidity(), 2);
    EXPECT_EQ(w.SolidState->currentIndex(), 2);
    w.BlockPedestrians->click();
    EXPECT_TRUE(Cell(w, 1, 1, 0).Pedestrian());
    w.box_BlockGeometryShape->setCurrentIndex(62);
    emit w.box_BlockGeometryShape->activated(62);
    EXPECT_EQ(Cell(w, 2, 1, 0).ShapeIndex(), 62);
    EXPECT_TRUE(w.Panel1->hasFocus());
    EXPECT_EQ(Cell(w, 1, 2, 0).ShapeIndex(), 1);  // outside the selection

    // Typing into the shape box changes no shape: the view's keys act on the view, the others hand the
    // keys to the view.
    const TCityMapGrid shaped = w.Map.Grid;
    const float cameraY = w.Editor.View.CameraY;
    w.box_BlockGeometryShape->setFocus();
    QTest::keyClick(w.box_BlockGeometryShape, Qt::Key_Down);
    EXPECT_EQ(w.Map.Grid, shaped);
    EXPECT_EQ(w.box_BlockGeometryShape->currentIndex(), 62);
    EXPECT_NE(w.Editor.View.CameraY, cameraY);
    QTest::keyClick(w.box_BlockGeometryShape, Qt::Key_End);
    EXPECT_EQ(w.box_BlockGeometryShape->currentIndex(), 62);
    EXPECT_TRUE(w.Panel1->hasFocus());

    // "Magic" has no button.
    SetCellSolidity(Cell(w, 1, 1, 0), 3);
    w.newselection();
    EXPECT_EQ(w.SolidGroup->checkedButton(), nullptr);
    EXPECT_EQ(w.SolidState->currentIndex(), 3);

    // The draw tool paints the face over the whole selection as one step.
    const size_t steps = w.UndoHistory.UndoList.size();
    w.Editor.PaintTile = 2;
    w.Editor.PaintRotation = 0;
    w.Editor.PaintMirror = false;
    w.btn_draw->click();
    QTest::mouseClick(w.northtile, Qt::LeftButton);
    EXPECT_EQ(Cell(w, 1, 1, 0).Faces[FaceNorth], 2);
    EXPECT_EQ(Cell(w, 2, 1, 0).Faces[FaceNorth], 2);
    EXPECT_EQ(w.UndoHistory.UndoList.size(), steps + 1);
}

TEST_F(Editing, TheFacePicturesShowTheStartCellsTiles)
{
    // Only a context without framebuffers cannot draw the pictures; with them they must be drawn.
    if (!gl.glGenFramebuffers || !gl.glBindFramebuffer || !gl.glFramebufferTexture2D || !gl.glCheckFramebufferStatus)
        GTEST_SKIP() << "the view's context has no framebuffers";
    QImage probe(8, 8, QImage::Format_RGB32);
    probe.fill(Qt::green);
    w.RenderTileToTexture(probe, 1, 0, false, 8, 8);
    ASSERT_TRUE(IsRed(probe.pixelColor(4, 4))) << "tile 1 of the town's pack is red";
    Cell(w, 4, 4, 0).Faces[FaceWest] = 2;
    Select(w, 4, 4, 0, 4, 4, 0);
    const QImage lid = w.lidtile->pixmap().toImage();
    const QImage west = w.westtile->pixmap().toImage();
    EXPECT_TRUE(IsRed(lid.pixelColor(lid.width() / 2, lid.height() / 2)));
    EXPECT_TRUE(IsBlue(west.pixelColor(west.width() / 2, west.height() / 2)));
}

// The side faces' pictures stand in their sides' directions at the yaw of the frame shown, whether a drag
// or an open turned it, and never over the lid's picture.
TEST_F(Editing, TheSideFacePicturesFollowTheYawAndNeverCoverTheLid)
{
    const auto expectPlaces = [&](const char* when) {
        const float yaw = w.Editor.View.CameraYaw;
        const std::pair<QFrame*, int32_t> sides[] = {
            {w.panelnorth, FaceNorth}, {w.Panelsouth, FaceSouth}, {w.panelwest, FaceWest}, {w.paneleast, FaceEast}};
        for (const auto& [frame, face] : sides) {
            EXPECT_FALSE(frame->geometry().intersects(w.panellid->geometry())) << when << ", face " << face;
            const TPanelPlace at = SideFacePanelPlace(face, yaw, w.FacePanelBox->height(), frame->width(), frame->height());
            EXPECT_EQ(frame->pos(), QPoint(at.Left, at.Top)) << when << ", face " << face;
        }
    };
    // A right drag of 90 pixels turns the camera by 45 degrees.
    const QPoint centre(w.Panel1->width() / 2, w.Panel1->height() / 2);
    QTest::mousePress(w.Panel1, Qt::RightButton, Qt::NoModifier, centre);
    QTest::mouseMove(w.Panel1, centre + QPoint(90, 0));
    QTest::mouseRelease(w.Panel1, Qt::RightButton, Qt::NoModifier, centre + QPoint(90, 0));
    ASSERT_EQ(w.Editor.View.CameraYaw, 45);
    expectPlaces("after a drag");

    // Another town, saved while looking from the south-west: the first frame after the open places them.
    TempFolder temp;
    const fs::path file = TownWithView(temp, [](TMapViewState& view) { view.CameraYaw = 135; });
    ASSERT_TRUE(w.loadmap(file.u16string()));
    ASSERT_EQ(w.Editor.View.CameraYaw, 135);
    w.Panel1->grabFramebuffer();
    expectPlaces("after an open");
}

TEST_F(Editing, OnlyTheLeftButtonEditsAFaceAndTheRedFrameMarksTheFaceThatTurnsAndMirrors)
{
    Select(w, 1, 1, 0, 2, 1, 0);
    w.btn_draw->click();
    w.settexturepicker(2, 0, false);
    const TCityMapGrid grid = w.Map.Grid;
    for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseClick(w.northtile, b);
        QTest::mouseDClick(w.easttile, b);
    }
    EXPECT_EQ(w.Map.Grid, grid);
    EXPECT_TRUE(w.UndoHistory.UndoList.empty());
    EXPECT_TRUE(IsRedFrame(w.panellid));

    // A draw-tool click paints the north faces and frames north: "90" turns the face the user sees framed.
    QTest::mouseClick(w.northtile, Qt::LeftButton);
    EXPECT_EQ(FaceTile(Cell(w, 2, 1, 0).Faces[FaceNorth]), 2);
    for (QFrame* f : w.FacePanels) EXPECT_EQ(IsRedFrame(f), f == w.panelnorth) << f->objectName().toStdString();
    const uint16_t lid = Cell(w, 2, 1, 0).Faces[FaceLid];
    w.rot11->click();
    EXPECT_EQ(FaceRotation(Cell(w, 2, 1, 0).Faces[FaceNorth]), 1);
    EXPECT_EQ(Cell(w, 2, 1, 0).Faces[FaceLid], lid);

    // A double-click with the select tool clears the west faces, frames west and gives the select tool
    // back with its own cursor.
    Cell(w, 1, 1, 0).Faces[FaceWest] = PackFaceWord(1, true, 1);
    w.newselection();
    w.btn_select->click();
    const Qt::CursorShape selectCursor = w.Panel1->cursor().shape();
    QTest::mousePress(w.westtile, Qt::LeftButton);
    QTest::mouseRelease(w.westtile, Qt::LeftButton);
    QTest::mouseDClick(w.westtile, Qt::LeftButton);
    QTest::mouseRelease(w.westtile, Qt::LeftButton);
    EXPECT_EQ(Cell(w, 1, 1, 0).Faces[FaceWest], 0);
    EXPECT_EQ(w.Editor.EditTool, ToolSelect);
    EXPECT_TRUE(w.btn_select->isChecked());
    EXPECT_EQ(w.Panel1->cursor().shape(), selectCursor);
    EXPECT_NE(w.Panel1->cursor().shape(), Twnd_cmped::EditorCursor(CursorPen).shape());
    for (QFrame* f : w.FacePanels) EXPECT_EQ(IsRedFrame(f), f == w.panelwest) << f->objectName().toStdString();
}

TEST(EditingBeforeAMap, TheClosedShapeBoxShowsWhatItsListDraws)
{
    Twnd_cmped fresh;  // never shown: no map
    ASSERT_FALSE(fresh.Map.Loaded);
    EXPECT_EQ(fresh.box_BlockGeometryShape->currentText().toStdU16String(), ShapeItemText(fresh.Map, 0));
    EXPECT_EQ(fresh.box_BlockGeometryShape->itemText(41).toStdU16String(), ShapeItemText(fresh.Map, 41));
}

TEST(EditingFromAFile, SelectionsOutsideTheMapAreClampedOnOpenAndCellChangesLookForCachesAgain)
{
    TempFolder temp;
    // The town with a selection at the extremes and a yaw that is not a number.
    const fs::path file = TownWithView(temp, [](TMapViewState& view) {
        view.SetSelectionStart(std::numeric_limits<int32_t>::min(), 40, -3);
        view.SetSelectionEnd(2147483520, -1, 99);  // the largest the file's floats hold
        view.CameraYaw = std::numeric_limits<float>::quiet_NaN();
    });
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    ASSERT_TRUE(w.loadmap(file.u16string()));
    const TMapViewState& v = w.Editor.View;
    EXPECT_EQ((std::array{v.SelStartX, v.SelStartY, v.SelStartZ, v.SelEndX, v.SelEndY, v.SelEndZ}),
              (std::array{0, 8, 0, 8, 0, 1}));
    MakeActive(w);
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Right})
        for (Qt::KeyboardModifier m : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier})
            QTest::keyClick(w.Panel1, k, m);
    EXPECT_EQ((std::array{v.CameraX, v.CameraY}), (std::array{4.5f, -4.5f}));  // no direction without a yaw

    // The status bar shows the slice caches of the selection's region; a cell change looks again.
    w.Panel1->setFocus();
    Select(w, 0, 0, 0, 0, 0, 0);
    w.updatestatusbar();
    EXPECT_TRUE(w.editor_status_bar[6]->text().isEmpty());
    fs::create_directories(temp.path() / "cache");
    const std::u16string name = w.Map.SliceCacheFileName(0, 0, 0, 0);
    SaveBytesToFile(temp.path() / "cache" / (u"town" + name), std::vector<uint8_t>{1});
    QTest::keyClick(w.Panel1, Qt::Key_Delete);
    ASSERT_TRUE(w.MapModified);
    EXPECT_EQ(w.editor_status_bar[6]->toolTip().toStdU16String(), name);
}

TEST_F(Editing, TheTerrainPanelShowsEdgesOrCornersByKind)
{
    EXPECT_EQ(w.Editor.SlopeKind, SlopeKindSlope);  // as the window was shown
    EXPECT_TRUE(w.btn_slope8->isChecked());
    EXPECT_FALSE(w.build_right->isHidden());
    EXPECT_TRUE(w.build_bottomleft->isHidden());
    Select(w, 1, 1, 0, 2, 1, 0);
    w.AlignSpeedButton6->click();  // partial corners
    EXPECT_TRUE(w.build_right->isHidden());
    EXPECT_FALSE(w.build_bottomleft->isHidden());
    w.build_bottomleft->click();
    EXPECT_EQ(Cell(w, 2, 1, 0).ShapeIndex(), 60);
    w.btnsidepartial->click();
    w.build_top->click();
    EXPECT_EQ(Cell(w, 1, 1, 0).ShapeIndex(), 55);
    w.AlignSpeedButton7->click();
    EXPECT_EQ(Cell(w, 1, 1, 0).ShapeIndex(), 62);
    EXPECT_EQ(Cell(w, 1, 1, 0).Solidity(), 1);  // kept
    EXPECT_EQ(w.UndoHistory.UndoList.size(), 3u);
    EXPECT_TRUE(w.MapModified);

    // No button moves when the kind changes: a click meant for one never lands on another.
    std::map<QString, std::array<int, 4>> seen;  // where each button was first shown
    for (QToolButton* kind : {w.AlignSpeedButton5, w.btn_slope, w.AlignSpeedButton4, w.btn_slope2, w.AlignSpeedButton3,
                              w.btnsidepartial, w.AlignSpeedButton6, w.btn_slope8}) {
        kind->click();
        QCoreApplication::processEvents();
        for (QToolButton* b : w.pnl_terrainsculpturing->findChildren<QToolButton*>()) {
            if (!b->isVisible()) continue;
            const QPoint at = b->mapTo(&w, QPoint(0, 0));
            const std::array<int, 4> place{at.x(), at.y(), b->width(), b->height()};
            EXPECT_EQ(place, seen.emplace(b->objectName(), place).first->second)
                << kind->text().toStdString() << ": " << b->objectName().toStdString();
        }
    }
    EXPECT_EQ(seen.size(), 19u);  // the kinds, the edges, the corners and the three shapes
}

TEST_F(Editing, CommandsWithoutADefaultTileSayWhyAndChangeNothing)
{
    Select(w, 0, 0, 0, 3, 3, 1);
    const TCityMapGrid grid = w.Map.Grid;
    dialogs.AnswerMessage(DialogButton::Ok);
    w.btn_road->click();
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    EXPECT_EQ(dialogs.MessageTexts()[0],
              u"No default road tile is chosen (Map > Edit Map Settings > Default tiles); nothing was changed.");
    EXPECT_EQ(w.Map.Grid, grid);
    EXPECT_FALSE(w.Undo1->isEnabled());
    EXPECT_FALSE(w.MapModified);
}

TEST_F(Editing, UndoRedoAndTheClipboardFollowTheHistoryAndLeaveTextBoxesTheirText)
{
    EXPECT_FALSE(w.Undo1->isEnabled());
    EXPECT_FALSE(w.Redo1->isEnabled());
    EXPECT_FALSE(w.Paste1->isEnabled());
    EXPECT_FALSE(w.btn_undo->isEnabled());
    EXPECT_TRUE(w.Cut1->isEnabled());
    QStringList menus;
    for (QAction* a : w.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "View", "Map", "Help"}));

    Select(w, 1, 1, 0, 1, 1, 0);
    const TCityMapGrid grid = w.Map.Grid;
    QTest::keyClick(w.Panel1, Qt::Key_Delete);
    EXPECT_EQ(Cell(w, 1, 1, 0), Tblock{});
    EXPECT_TRUE(w.Undo1->isEnabled());
    EXPECT_TRUE(w.btn_undo->isEnabled());
    w.btn_undo->click();
    EXPECT_EQ(w.Map.Grid, grid);
    EXPECT_FALSE(w.Undo1->isEnabled());
    EXPECT_TRUE(w.Redo1->isEnabled());

    // Text boxes: Ctrl+X and the menu's Cut act on the text only.
    auto* edit = new QLineEdit(w.EditBar);
    edit->show();
    edit->setText(QStringLiteral("kerb"));
    edit->selectAll();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(edit->text().isEmpty());
    edit->setText(QStringLiteral("lamp"));
    edit->selectAll();
    w.Cut1->trigger();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("lamp"));
    EXPECT_EQ(w.Map.Grid, grid);
    EXPECT_FALSE(w.BlockClipboardBytes().has_value());
    EXPECT_TRUE(w.Redo1->isEnabled());  // the history is untouched

    // Copy and Paste of cells.
    w.Panel1->setFocus();
    Select(w, 0, 0, 0, 1, 0, 1);
    w.Copy1->trigger();
    EXPECT_EQ(w.BlockClipboardBytes(), 4u * 12);
    EXPECT_TRUE(w.Paste1->isEnabled());
    Select(w, 5, 5, 1, 5, 5, 1);
    w.Paste1->trigger();
    EXPECT_EQ(Cell(w, 6, 5, 1), Cell(w, 1, 0, 1));
    EXPECT_EQ(Cell(w, 5, 5, 0), grid[size_t(w.Map.LookupBlock2Index3D(0, 0, 0))]);
    EXPECT_FALSE(w.Redo1->isEnabled());

    // Opening a map resets the history; the clipboard stays.
    dialogs.AnswerMessage(DialogButton::No);  // "File has changed, save?"
    ASSERT_TRUE(w.loadmap(w.Map.FileName));
    EXPECT_FALSE(w.Undo1->isEnabled());
    EXPECT_FALSE(w.Redo1->isEnabled());
    EXPECT_TRUE(w.Paste1->isEnabled());
}

TEST(EditingEndToEnd, EditsThroughTheControlsAreKeptAfterSavingOnClose)
{
    TempFolder temp;
    fs::copy_file(EditorEnvironment::Folder() / "town.cmp", temp.path() / "town.cmp");
    fs::copy_file(EditorEnvironment::Folder() / "town.gl2d", temp.path() / "town.gl2d");
    const std::u16string file = (temp.path() / "town.cmp").u16string();
    ScriptedDialogs dialogs;
    {
        Program p;
        Twnd_cmped& w = p.main;
        ASSERT_TRUE(w.loadmap(file));
        MakeActive(w);
        const QPoint centre(w.Panel1->width() / 2, w.Panel1->height() / 2);
        // Turn and zoom, then back to where the cells are known.
        Drag(w, {centre, centre + QPoint(20, 4)}, Qt::RightButton);
        EXPECT_EQ(w.Editor.View.CameraYaw, 10);
        Drag(w, {centre, centre - QPoint(20, 4)}, Qt::RightButton);
        Wheel(w.Panel1, 120);
        Wheel(w.Panel1, -120);
        w.Panel1->setFocus();

        // Select (2, 2)..(3, 3) with the mouse, grow it to x 4 with Shift+Right.
        Drag(w, {CellPoint(w, 2, 2), CellPoint(w, 3, 3)});
        QTest::keyClick(w.Panel1, Qt::Key_Right, Qt::ShiftModifier);
        EXPECT_EQ(w.Editor.View.SelEndX, 4);
        // A 2-step slope to the right, double solid, for pedestrians.
        w.btn_slope2->click();
        w.build_right->click();
        w.btn_doublesided->click();
        w.BlockPedestrians->click();

        // Take the blue of (3, 6) and paint (2, 6) and (4, 6).
        w.btn_dropper->click();
        Drag(w, {CellPoint(w, 3, 6)});
        EXPECT_EQ(w.Editor.PaintTile, 2);
        Drag(w, {CellPoint(w, 2, 6), CellPoint(w, 4, 6)});

        // Clear (7, 7) with Delete; undo and redo it.
        QTest::keyClick(w.Panel1, Qt::Key_S);
        Drag(w, {CellPoint(w, 7, 7)});
        QTest::keyClick(w.Panel1, Qt::Key_Delete);
        QTest::keyClick(w.Panel1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_NE(Cell(w, 7, 7, 0), Tblock{});
        QTest::keyClick(w.Panel1, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Cell(w, 7, 7, 0), Tblock{});

        // Copy (2, 3)..(3, 4): a drag over the lids of row 4 (the slopes have no shape to pick in this
        // map), grown up by a row; move the selection three cells right, paste.
        Drag(w, {CellPoint(w, 2, 4), CellPoint(w, 3, 4)});
        QTest::keyClick(w.Panel1, Qt::Key_Up, Qt::ShiftModifier);
        EXPECT_EQ((std::array{w.Editor.View.SelStartX, w.Editor.View.SelStartY, w.Editor.View.SelEndX, w.Editor.View.SelEndY}),
                  (std::array{2, 3, 3, 4}));
        QTest::keyClick(w.Panel1, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(w.BlockClipboardBytes().has_value());
        for (int i = 0; i < 3; ++i) QTest::keyClick(w.Panel1, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ((std::array{w.Editor.View.SelStartX, w.Editor.View.SelEndX}), (std::array{5, 6}));
        QTest::keyClick(w.Panel1, Qt::Key_V, Qt::ControlModifier);

        dialogs.AnswerMessage(DialogButton::Yes);
        EXPECT_TRUE(w.close());
        ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
        EXPECT_EQ(dialogs.MessageTexts()[0], u"File has changed, save?");
    }
    Program q;
    Twnd_cmped& w = q.main;
    ASSERT_TRUE(w.loadmap(file));
    for (int32_t y = 2; y <= 3; ++y)
        for (int32_t x = 2; x <= 4; ++x) {
            const Tblock& c = Cell(w, x, y, 0);
            EXPECT_EQ(c.ShapeIndex(), x == 3 ? 8 : 7) << x << " " << y;
            EXPECT_EQ(c.Solidity(), 2);
            EXPECT_TRUE(c.Pedestrian());
        }
    EXPECT_EQ(FaceTile(Cell(w, 2, 6, 0).Faces[FaceLid]), 2);
    EXPECT_EQ(FaceTile(Cell(w, 4, 6, 0).Faces[FaceLid]), 2);
    EXPECT_EQ(FaceTile(Cell(w, 3, 5, 0).Faces[FaceLid]), 1);  // beside the stroke
    EXPECT_EQ(Cell(w, 7, 7, 0), Tblock{});
    for (int32_t y = 3; y <= 4; ++y)
        for (int32_t x = 5; x <= 6; ++x) EXPECT_EQ(Cell(w, x, y, 0), Cell(w, x - 3, y, 0)) << x << " " << y;
    EXPECT_EQ(FaceTile(Cell(w, 6, 4, 0).Faces[FaceLid]), 2);  // red before the paste
    EXPECT_EQ(Cell(w, 7, 3, 0).ShapeIndex(), 1);
}

}  // namespace
