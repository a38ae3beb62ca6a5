#include "support/wsm_window_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>

#include <gmock/gmock.h>

#include <cstring>

#include "scripted_dialogs.h"
#include "sys_file.h"
#include "sys_format.h"
#include "u_wsm_doorgen.h"
#include "u_wsm_dummies.h"
#include "u_wsm_hull.h"
#include "u_wsm_widgets.h"

namespace {

void Wheel(QWidget* target, int delta)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(at, target->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &e);
}

}  // namespace

TEST(WheelsmithWindow, StartsWithTheCommandLineSheet)
{
    ScriptedDialogs dialogs;  // no message may appear
    Window win;
    Twnd_wheelsmith& w = win.w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("PXB Wheelsmith"));
    ASSERT_EQ(w.PageControl->count(), 3);
    EXPECT_EQ(w.PageControl->tabText(0), QStringLiteral("Vehicle sprites"));
    EXPECT_EQ(w.PageControl->tabText(w.PageControl->currentIndex()), QStringLiteral("Geometry + dummies"));
    EXPECT_EQ(w.PageControl->tabText(2), QStringLiteral("Door Creator"));
    EXPECT_TRUE(w.cb_dummies->isChecked());
    EXPECT_FALSE(w.CheckBox1->isChecked());
    EXPECT_TRUE(w.mirrorfinal->isChecked());
    for (QSlider* s : {w.frontleft, w.frontright, w.rearleft, w.rearright}) {
        EXPECT_EQ(s->minimum(), 0);
        EXPECT_EQ(s->maximum(), 4);
    }
    EXPECT_EQ(w.ShowroomPanel->width(), 353);
    EXPECT_EQ(w.size(), QSize(1239, 636));  // the client area; pages that need more room scroll
    EXPECT_TRUE(w.ViewReady());
    EXPECT_EQ(w.ActiveMaskList, w.doorgen_doormask);
    EXPECT_EQ(w.lbp->item(0)->text(), QStringLiteral("681,722"));

    ASSERT_TRUE(w.Model.HasSheet());
    EXPECT_EQ(w.Model.SheetFileName, WheelsmithEnvironment::Folder() / "CAR.PNG");
    EXPECT_EQ(w.Model.CellWidth, CarCellW);
    EXPECT_TRUE(w.Model.Modified);
    EXPECT_TRUE(w.AlignSpeedButton1->isEnabled());
    EXPECT_EQ(w.DummyList->count(), 1);
    EXPECT_EQ(w.DummyList->item(0)->text(), QStringLiteral("Drivers Door: 1"));
    EXPECT_TRUE(w.Preview.SpriteLoaded);
    // At scale 1 the picture is twice the cell: 128 pixels a world unit.
    EXPECT_EQ(w.DummyPicturePlace().Width, 2 * CarCellW);

    // The sprite is drawn where the vehicle's centre lies: world (0.25, 0.25).
    const QImage frame = w.ShowroomPanel->grabFramebuffer();
    const TPreviewProjection p = w.Preview.Projection(w.ShowroomPanel->width(), w.ShowroomPanel->height());
    const int x = int((0.25 - p.Left) / (p.Right - p.Left) * frame.width());
    const int y = int((p.Top - 0.25 - 0.02) / (p.Top - p.Bottom) * frame.height());  // just above the marker
    EXPECT_EQ(frame.pixelColor(x + 10, y), QColor(0xC0, 0x20, 0x20));

    // A start file of another kind is ignored.
    SaveImageFile(CarSheet(), WheelsmithEnvironment::Folder() / "car.bmp");
    Window other(WheelsmithEnvironment::Folder() / "car.bmp");
    EXPECT_FALSE(other.w.Model.HasSheet());
    EXPECT_FALSE(other.w.AlignSpeedButton1->isEnabled());
    EXPECT_FALSE(other.w.SpeedButton1->isEnabled());
    EXPECT_FALSE(other.w.btn_generatedoors->isEnabled());
    EXPECT_FALSE(other.w.Preview.SpriteLoaded);
}

TEST(WheelsmithWindow, DummyCountAppliesOnEnter)
{
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    EnterCount(w, QStringLiteral("12"));
    ASSERT_EQ(w.Model.Dummies.size(), 12u);
    for (int i = 0; i < 12; ++i) w.Model.Dummies[size_t(i)].X = float(i);
    const std::vector<uint8_t> before = DummyBytes(w.Model.Dummies);
    TypeInto(w.inpdoors, QStringLiteral("1"));
    EXPECT_EQ(w.Model.Dummies.size(), 12u);
    QTest::keyClicks(w.inpdoors, QStringLiteral("5"));
    EXPECT_EQ(w.Model.Dummies.size(), 12u);
    QTest::keyClick(w.inpdoors, Qt::Key_Return);
    ASSERT_EQ(w.Model.Dummies.size(), 15u);
    EXPECT_EQ(DummyBytes({w.Model.Dummies.begin(), w.Model.Dummies.begin() + 12}), before);
    EXPECT_EQ(w.DummyList->item(14)->text(), QStringLiteral("Dummy: 15"));

    EnterCount(w, QStringLiteral("55"));
    EXPECT_EQ(w.inpdoors->text(), QStringLiteral("40"));
    EXPECT_EQ(w.DummyList->count(), 40);
    QTest::mouseClick(w.btn_adddummy, Qt::LeftButton);
    EXPECT_EQ(w.Model.Dummies.size(), 40u);

    EnterCount(w, QStringLiteral("3"));
    SelectDummy(w, 1);
    QTest::mouseClick(w.btn_removedummy, Qt::LeftButton);
    EXPECT_EQ(w.inpdoors->text(), QStringLiteral("2"));
    EXPECT_EQ(w.Model.Dummies[1].X, 2);
    EXPECT_EQ(w.DummyList->currentRow(), 0);  // the selection returns to the first

    // Text that is not a number applies 40 and shows it, so "-" and "+" step from 40.
    EnterCount(w, QStringLiteral("x"));
    EXPECT_EQ(w.inpdoors->text(), QStringLiteral("40"));
    ASSERT_EQ(w.Model.Dummies.size(), 40u);
    QTest::mouseClick(w.btn_removedummy, Qt::LeftButton);
    EXPECT_EQ(w.inpdoors->text(), QStringLiteral("39"));
    EXPECT_EQ(w.Model.Dummies.size(), 39u);
    QTest::mouseClick(w.btn_adddummy, Qt::LeftButton);
    EXPECT_EQ(w.inpdoors->text(), QStringLiteral("40"));
    EXPECT_EQ(w.Model.Dummies.size(), 40u);
}

TEST(WheelsmithWindow, DummyEditorControls)
{
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    EnterCount(w, QStringLiteral("3"));
    w.Model.Dummies[0].X = 0.5f;
    w.Model.Dummies[0].Y = 0.25f;

    // The pop-up items on the second dummy.
    SelectDummy(w, 1);
    // Through the list's context menu.
    const QPoint onItem = w.DummyList->visualItemRect(w.DummyList->item(1)).center();
    emit w.DummyList->customContextMenuRequested(onItem);
    ASSERT_TRUE(w.popup_dummy->isVisible());
    QTest::mouseClick(w.popup_dummy, Qt::LeftButton, {}, w.popup_dummy->actionGeometry(w.btn_mirrorprevious).center());
    EXPECT_FALSE(w.popup_dummy->isVisible());
    EXPECT_EQ((Vector2{w.Model.Dummies[1].X, w.Model.Dummies[1].Y}), (Vector2{-0.5f, 0.25f}));
    w.btn_flipprevious->trigger();
    EXPECT_EQ((Vector2{w.Model.Dummies[1].X, w.Model.Dummies[1].Y}), (Vector2{0.5f, -0.25f}));
    w.btn_Centerx->trigger();
    EXPECT_EQ(w.Model.Dummies[1].X, 0);
    w.btn_reset->trigger();
    EXPECT_EQ(w.Model.Dummies[1].Y, 0);

    // The sub-panels follow the type.
    struct Case {
        int type;
        bool door, colour, vertices;
    };
    for (const Case& c : {Case{1, true, false, false}, Case{12, false, true, false}, Case{13, false, false, true},
                          Case{6, false, false, false}}) {
        ChooseType(w, c.type);
        EXPECT_EQ(w.Model.Dummies[1].Type, c.type);
        EXPECT_EQ(w.pnl_doorstuff->isVisible(), c.door) << c.type;
        EXPECT_EQ(w.pnl_color->isVisible(), c.colour) << c.type;
        EXPECT_EQ(w.pnl_vertices->isVisible(), c.vertices) << c.type;
    }

    // The seat offset through the edit, shown again after another selection.
    ChooseType(w, 0);
    TypeInto(w.inp_door_sit_offset, QStringLiteral("0.5"));
    EXPECT_EQ(w.Model.Dummies[1].SitOffset, 127);
    SelectDummy(w, 0);
    SelectDummy(w, 1);
    EXPECT_EQ(w.inp_door_sit_offset->text(), QStringLiteral("0.498"));

    // The colour from the colour dialog, without alpha.
    ChooseType(w, 11);
    dialogs.AnswerColor(0xFF112233u);
    QTest::mouseClick(w.BitBtn5, Qt::LeftButton);
    EXPECT_EQ(w.Model.Dummies[1].Colour, 0x00112233u);

    // A type no item shows keeps its value when the animation is chosen.
    w.Model.Dummies[2].Type = 14;
    w.Model.Dummies[2].ShapeType = 7;
    SelectDummy(w, 2);
    EXPECT_EQ(w.dd_selectdummytype->currentIndex(), -1);
    EXPECT_EQ(DummyTypeText(w.Model.Dummies[2].Type), u"Unknown type 14");
    w.dummyoption_deltaanimation->button(2)->click();
    EXPECT_EQ(w.Model.Dummies[2].Type, 14);
    EXPECT_EQ(w.Model.Dummies[2].DeltaAnimation, 2);
    EXPECT_EQ(w.Model.Dummies[2].ShapeType, 7);
}

TEST(WheelsmithWindow, PictureLinesUpWithWorldUnits)
{
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    ChooseType(w, DummyEngine);
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        TypeInto(w.inp_scale, QString::number(scale));
        const QPoint at = OnPicture(w, CarCellW / 2 + 64, CarCellH / 2);
        QTest::mouseClick(w.Panel4, Qt::LeftButton, {}, at);
        EXPECT_FLOAT_EQ(w.Model.Dummies[0].X, 1 / scale);
        EXPECT_FLOAT_EQ(w.Model.Dummies[0].Y, 0);
        // A drag ends where the button is let go.
        QTest::mousePress(w.Panel4, Qt::LeftButton, {}, OnPicture(w, CarCellW / 2, CarCellH / 2));
        QTest::mouseMove(w.Panel4, OnPicture(w, CarCellW / 2, CarCellH / 2 + 32));
        QTest::mouseRelease(w.Panel4, Qt::LeftButton, {}, OnPicture(w, CarCellW / 2, CarCellH / 2 + 32));
        EXPECT_FLOAT_EQ(w.Model.Dummies[0].Y, 0.5f / scale);
        EXPECT_FALSE(w.Panel4->Dragging());
    }
}

TEST(WheelsmithWindow, PhysicsShapeAndVertices)
{
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    EnterCount(w, QStringLiteral("2"));
    ChooseType(w, DummyFrontWheel);
    // "Calculate Shape" without a shape dummy makes one.
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(w.Model.Dummies.size(), 3u);
    EXPECT_EQ(w.inpdoors->text(), QStringLiteral("3"));
    EXPECT_EQ(w.DummyList->currentRow(), 2);
    const Tdummy& shape = w.Model.Dummies[2];
    ASSERT_EQ(shape.Type, DummyPhysicsShape);
    ASSERT_FALSE(shape.Points.empty());
    EXPECT_EQ(w.listbox_shapevert->count(), int(shape.Points.size()));
    EXPECT_TRUE(w.pnl_vertices->isVisible());

    // "+ Point", select it by mouse, move it, "- Point", "SORT".
    const size_t n = shape.Points.size();
    QTest::mouseClick(w.btn_shapevertexAdd, Qt::LeftButton);
    ASSERT_EQ(shape.Points.size(), n + 1);
    EXPECT_EQ(w.listbox_shapevert->item(int(n))->text(), QStringLiteral("Vertex %1").arg(n));
    QTest::mouseClick(w.Panel4, Qt::LeftButton, {}, OnPicture(w, CarCellW / 2 + 1, CarCellH / 2));
    EXPECT_EQ(w.listbox_shapevert->currentRow(), int(n));
    QTest::mouseClick(w.btn_shapevertexMove, Qt::LeftButton);
    EXPECT_EQ(w.ShapeVertexMode, ShapeVertexMove);
    QTest::mouseClick(w.Panel4, Qt::LeftButton, {}, OnPicture(w, CarCellW / 2 + 32, CarCellH / 2));
    EXPECT_EQ(shape.Points[n], (Vector2{0.5f, 0}));
    EXPECT_EQ((Vector2{shape.X, shape.Y}), (Vector2{0, 0}));
    QTest::mouseClick(w.btn_hull_clean, Qt::LeftButton);  // inside the hull: dropped
    EXPECT_EQ(shape.Points.size(), n);
    QTest::mouseClick(w.btn_shapevertexSelect, Qt::LeftButton);
    const auto clickVertex = [&](int row) {
        const QRect r = w.listbox_shapevert->visualItemRect(w.listbox_shapevert->item(row));
        QTest::mouseClick(w.listbox_shapevert->viewport(), Qt::LeftButton, {}, r.center());
    };
    clickVertex(0);
    EXPECT_EQ(w.SelectedVertex(), 0);
    QTest::mouseClick(w.btn_shapevertexDelete, Qt::LeftButton);
    EXPECT_EQ(shape.Points.size(), n - 1);
    EXPECT_EQ(w.listbox_shapevert->count(), int(n - 1));
    // The refilled list has no selection: "- Point" again deletes nothing more, Move moves nothing.
    EXPECT_EQ(w.SelectedVertex(), -1);
    EXPECT_TRUE(w.listbox_shapevert->selectedItems().isEmpty());
    QTest::mouseClick(w.btn_shapevertexDelete, Qt::LeftButton);
    EXPECT_EQ(shape.Points.size(), n - 1);
    const TShapePointArray kept = shape.Points;
    QTest::mouseClick(w.btn_shapevertexMove, Qt::LeftButton);
    QTest::mouseClick(w.Panel4, Qt::LeftButton, {}, OnPicture(w, CarCellW / 2, CarCellH / 2));
    EXPECT_EQ(shape.Points, kept);
    // Nor does a point picked on one shape stay picked on another.
    clickVertex(1);
    SelectDummy(w, 1);
    SelectDummy(w, 2);
    EXPECT_EQ(w.SelectedVertex(), -1);
    QTest::mouseClick(w.Panel4, Qt::LeftButton, {}, OnPicture(w, CarCellW / 2, CarCellH / 2));
    EXPECT_EQ(shape.Points, kept);
    QTest::mouseClick(w.btn_shapevertexSelect, Qt::LeftButton);

    // "Calculate Box size": No changes nothing, Yes sets the octagon.
    const TShapePointArray before = shape.Points;
    dialogs.AnswerMessage(DialogButton::No);
    QTest::mouseClick(w.btn_dimensions, Qt::LeftButton);
    EXPECT_EQ(shape.Points, before);
    dialogs.AnswerMessage(DialogButton::Yes);
    QTest::mouseClick(w.btn_dimensions, Qt::LeftButton);
    EXPECT_EQ(shape.Points.size(), 8u);
    EXPECT_EQ(dialogs.History().back().caption, u"Sprite dimensions");
    EXPECT_EQ(dialogs.History().back().text, ShapeBoxQuestion({1.5f, 0.5f}));

    // 40 dummies without a shape: the message, nothing changed.
    EnterCount(w, QStringLiteral("40"));
    w.Model.Dummies[2].Type = DummyEngine;
    const std::vector<uint8_t> full = DummyBytes(w.Model.Dummies);
    dialogs.AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().back(), NoRoomForShapeMessage);
    EXPECT_EQ(DummyBytes(w.Model.Dummies), full);
}

TEST(WheelsmithWindow, DoorSetsAndDoorCreatorLists)
{
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    EnterCount(w, QStringLiteral("2"));
    w.Model.Dummies[0].X = w.Model.Dummies[1].X = -1;
    w.Model.Dummies[0].Y = 1;
    w.Model.Dummies[1].Y = -1;
    dialogs.AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().back(), DoorDeltaMessage);
    EXPECT_EQ(w.Model.Dummies[1].DeltaAnimation, 3);

    w.PageControl->setCurrentIndex(2);
    QTest::mouseClick(w.PaintBox1, Qt::LeftButton, {}, {10, 20});
    QTest::mouseClick(w.PaintBox1, Qt::LeftButton, {}, {30, 40});
    EXPECT_EQ(w.doorgen_doormask->count(), 2);
    EXPECT_EQ(w.doorgen_doormask->item(1)->text(), QStringLiteral("30,40"));
    w.RadioButton4->click();
    QTest::mouseClick(w.PaintBox1, Qt::LeftButton, {}, {5, 6});
    EXPECT_EQ(w.doorgen_transparentmask->count(), 1);
    w.RadioButton5->click();
    QTest::mouseClick(w.PaintBox1, Qt::LeftButton, {}, {100, 120});
    ASSERT_EQ(w.lbp->count(), 1);
    EXPECT_EQ(w.lbp->item(0)->text(), QStringLiteral("100,120"));
    // A double click deletes the item.
    const QRect first = w.doorgen_doormask->visualItemRect(w.doorgen_doormask->item(0));
    QTest::mouseClick(w.doorgen_doormask->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(w.doorgen_doormask->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(w.doorgen_doormask->count(), 1);
    w.CheckBox2->setChecked(true);
    w.RearRotations->setChecked(true);
    QTest::mouseClick(w.btn_resetdoordata, Qt::LeftButton);
    EXPECT_EQ(w.doorgen_doormask->count(), 0);
    EXPECT_EQ(w.doorgen_transparentmask->count(), 0);
    EXPECT_EQ(w.lbp->item(0)->text(), QStringLiteral("100,120"));
    EXPECT_FALSE(w.CheckBox2->isChecked());
    EXPECT_TRUE(w.RearRotations->isChecked());
    EXPECT_EQ(w.ActiveMaskList, w.doorgen_doormask);
}

TEST(WheelsmithWindow, SheetViewAndWheel)
{
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    w.PageControl->setCurrentIndex(0);
    const QSize actual = w.main_delta_render->size();
    EXPECT_EQ(actual, QSize(SheetSizeForCell({CarCellW, CarCellH}).Width, SheetSizeForCell({CarCellW, CarCellH}).Height));
    // The names in the strip below the cells: where the cell is wide enough, the box of each (black
    // outline, red inside) is as wide as its text.
    const auto labelWidth = [&](int cell) {
        const QImage& picture = w.main_delta_render->Picture();
        const int x0 = DeltaOnImageStartX(w.Model.CellWidth, cell, 0);
        const int y = DeltaOnImageStartY(w.Model.CellHeight, cell, 0) + w.Model.CellHeight + 1;  // the box's top edge
        int last = -1;  // before the next cell's label
        for (int x = x0; x < x0 + w.Model.CellWidth + SheetGap - 1; ++x)
            if (picture.pixelColor(x, y) == QColor(Qt::black)) last = x;
        return last + 1 - x0;
    };
    QFont font;
    font.setPointSize(8);
    const QFontMetrics metrics(font);
    const auto textWidth = [&](const char* text) { return metrics.horizontalAdvance(QString::fromLatin1(text)) + 1 + 1; };
    EXPECT_EQ(labelWidth(0), textWidth("Clear"));
    EXPECT_EQ(labelWidth(2), textWidth("Front Door 1/4"));
    TImage32 turret = CarSheet();
    turret.FillRect(DeltaOnImageStartX(CarCellW, 1, 60), 28, 8, 8, 0xFF00FF00);
    SaveImageFile(turret, WheelsmithEnvironment::Folder() / "turret.png");
    // A new sheet scrolls the view back to its left edge.
    w.ScrollBox1->horizontalScrollBar()->setValue(w.ScrollBox1->horizontalScrollBar()->maximum());
    ASSERT_GT(w.ScrollBox1->horizontalScrollBar()->value(), 0);
    w.Model.Modified = false;
    dialogs.AnswerOpenFile((WheelsmithEnvironment::Folder() / "turret.png").u16string());
    QTest::mouseClick(w.loadcartga, Qt::LeftButton);
    ASSERT_TRUE(w.Model.DeltaSlots[1].Used);
    EXPECT_EQ(w.ScrollBox1->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(labelWidth(0), textWidth("Clear"));
    EXPECT_EQ(labelWidth(1), textWidth("Turret"));
    QTest::mouseClick(w.BitBtn7, Qt::LeftButton);
    EXPECT_EQ(w.ViewZoom, 2);
    EXPECT_EQ(w.main_delta_render->width(), actual.width() / 2);
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    QTest::mouseClick(w.BitBtn6, Qt::LeftButton);
    EXPECT_EQ(w.ViewZoom, 0);
    Wheel(w.ScrollBox1->viewport(), 120);
    EXPECT_EQ(w.ViewZoom, -1);
    EXPECT_EQ(w.Preview.PreviewZoom, 1.0);  // the sheet view took it

    Wheel(w.ShowroomPanel, 120);
    EXPECT_DOUBLE_EQ(w.Preview.PreviewZoom, 0.94);
    Wheel(&w, -120);  // a wheel no control took reaches the window, which zooms the preview
    EXPECT_DOUBLE_EQ(w.Preview.PreviewZoom, 1.0);
    // A drag on the preview pans it.
    QTest::mousePress(w.ShowroomPanel, Qt::RightButton, {}, {100, 100});
    QTest::mouseMove(w.ShowroomPanel, {200, 100});
    QTest::mouseRelease(w.ShowroomPanel, Qt::RightButton, {}, {200, 100});
    EXPECT_DOUBLE_EQ(w.Preview.PreviewPanX, -1.0 + 100.0 / 353);

    dialogs.AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.BitBtn3, Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().back(), u"PXB Wheelsmith\nVehicle sprite tool of the Plexbury content tools");
}

// Each cell's labels stay within its width, so that none hides another; a used slot's cell carries the
// mark whole, even when the cell is only 64 pixels wide.
TEST(WheelsmithWindow, SheetLabelsSayWhichSlotsWereFound)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    w.PageControl->setCurrentIndex(0);
    // The turret and the second front-door state differ from the clean vehicle.
    const auto open = [&](const char* name, int cw, int ch) {
        TImage32 clean(cw, ch);
        clean.FillRect(cw / 8, ch / 4, cw - cw / 4, ch / 2, 0xFFC02020);
        std::array<TImage32, SheetCellCount> cells;
        cells.fill(clean);
        cells[1].FillRect(cw / 2 - 2, ch / 2 - 2, 4, 4, 0xFF00FF00);
        cells[3].FillRect(cw / 4, ch / 4, cw / 8, 4, 0xFF2020C0);
        SaveImageFile(SheetOf(cells), folder / name);
        w.Model.Modified = false;
        dialogs.AnswerOpenFile((folder / name).u16string());
        QTest::mouseClick(w.loadcartga, Qt::LeftButton);
        EXPECT_EQ(w.Model.CellWidth, cw);
        return w.main_delta_render->Picture();
    };
    QFont font;
    font.setPointSize(8);
    const int markHeight = QFontMetrics(font).height() + 1;
    // The mark's place: a cell's bottom edge, 64 pixels wide.
    const auto markArea = [&](int cell) {
        return QRect(DeltaOnImageStartX(w.Model.CellWidth, cell, 0),
                     DeltaOnImageStartY(w.Model.CellHeight, cell, 0) + w.Model.CellHeight - markHeight, 64, markHeight);
    };

    // Cells wide enough for any label show the mark as it should look.
    const QImage wide = open("wide.png", 256, 64);
    const QImage wideMark = wide.copy(markArea(1));
    EXPECT_EQ(wide.copy(markArea(3)), wideMark);

    const QImage narrow = open("narrow.png", 64, 32);
    const QImage sheet = CellImage(w.Model.DeltaSheet).convertToFormat(QImage::Format_RGB32);
    for (int cell = 0; cell < SheetCellCount; ++cell) {
        SCOPED_TRACE(cell);
        ASSERT_EQ(w.Model.DeltaSlots[size_t(cell)].Used, cell <= 1 || cell == 3);
        if (cell == 1 || cell == 3)
            EXPECT_EQ(narrow.copy(markArea(cell)), wideMark);
        else
            EXPECT_EQ(narrow.copy(markArea(cell)), sheet.copy(markArea(cell)));  // the picture, unmarked
        // The gap right of the cell stays white beside the cell and its name.
        const int x0 = DeltaOnImageStartX(64, cell, 0) + 64, y0 = DeltaOnImageStartY(32, cell, 0);
        if (x0 >= narrow.width()) continue;
        for (int y = y0; y < y0 + 32 + SheetGap; ++y)
            for (int x = x0; x < x0 + SheetGap; ++x)
                ASSERT_EQ(narrow.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
    }
    // Each name is there, in its own strip.
    for (int cell = 0; cell < SheetCellCount; ++cell)
        EXPECT_EQ(narrow.pixelColor(DeltaOnImageStartX(64, cell, 0), DeltaOnImageStartY(32, cell, 0) + 32 + 1),
                  QColor(Qt::black))
            << cell;
}

// The four door bars have no label beside them: each says by its accessible name and tooltip which door
// it moves, and moving it shows that door's states in the preview.
TEST(WheelsmithWindow, DoorBarsSayWhichDoorTheyMove)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    // Each of the eight door states differs from the clean vehicle in its own place.
    std::array<TImage32, SheetCellCount> cells;
    cells.fill(CarCell());
    for (int i = 2; i <= 9; ++i) cells[size_t(i)].FillRect(4 + (i - 2) * 6, 2, 4, 2 + i, 0xFF000000 | uint32_t(i * 0x1F1F));
    SaveImageFile(SheetOf(cells), folder / "doors.png");
    w.Model.Modified = false;
    dialogs.AnswerOpenFile((folder / "doors.png").u16string());
    QTest::mouseClick(w.loadcartga, Qt::LeftButton);

    struct Bar {
        const char* name;
        const char* tip;
        int firstSlot;  // shown at 1
    };
    const Bar bars[] = {
        {"Front left door", "Front left door: closed at 0, Front Door 1/4 to 4/4 at 1 to 4", 2},
        {"Rear left door", "Rear left door: closed at 0, Rear door 1/4 to 4/4 at 1 to 4", 6},
        {"Front right door", "Front right door: closed at 0, Mirror Front Door 1/4 to 4/4 at 1 to 4", 20},
        {"Rear right door", "Rear right door: closed at 0, Mirror Rear door 1/4 to 4/4 at 1 to 4", 24},
    };
    const QList<QSlider*> sliders = w.findChildren<QSlider*>();
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.name);
        QSlider* found = nullptr;
        for (QSlider* s : sliders)
            if (QAccessible::queryAccessibleInterface(s)->text(QAccessible::Name) == QLatin1String(bar.name)) {
                ASSERT_EQ(found, nullptr);
                found = s;
            }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->toolTip(), QLatin1String(bar.tip));
        found->setFocus();
        for (int p = 1; p <= 4; ++p) {
            QTest::keyClick(found, Qt::Key_Right);
            ASSERT_TRUE(w.Model.DeltaSlots[size_t(bar.firstSlot + p - 1)].Used);
            EXPECT_EQ(SpriteTexture(w), CleanWith(w.Model, bar.firstSlot + p - 1)) << p;
        }
        QTest::keyClick(found, Qt::Key_Home);
        EXPECT_EQ(SpriteTexture(w), w.Model.DeltaPixels[0]);
    }
}

TEST(WheelsmithWindow, ExportImportAndLoad)
{
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    TempFolder folder;
    dialogs.AnswerSaveFile((folder / "sheet").u16string());
    QTest::mouseClick(w.AlignSpeedButton1, Qt::LeftButton);
    // The proposal: the sheet with its folder, not a bare name that the dialog puts in the working folder.
    EXPECT_EQ(dialogs.History().back().text, (WheelsmithEnvironment::Folder() / "CAR.PNG").u16string());
    ASSERT_TRUE(std::filesystem::exists(folder / "sheet.png"));
    EXPECT_EQ(LoadImageFile(folder / "sheet.png"), w.Model.DeltaSheet);

    // Over an existing picture that the dialog did not ask about (the extension rule made its name):
    // the question of Save Sprite; No keeps the picture, Yes replaces it.
    TImage32 kept(4, 4);
    kept.Fill(0xFF123456);
    SaveImageFile(kept, folder / "sheet.png");
    dialogs.AnswerSaveFile((folder / "sheet").u16string()).AnswerMessage(DialogButton::No);
    QTest::mouseClick(w.AlignSpeedButton1, Qt::LeftButton);
    EXPECT_EQ(dialogs.History().back().text, u"\"" + (folder / "sheet.png").u16string() + u"\" already exists. Replace it?");
    EXPECT_EQ(dialogs.History().back().buttons, (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No}));
    EXPECT_EQ(LoadImageFile(folder / "sheet.png"), kept);
    dialogs.AnswerSaveFile((folder / "sheet").u16string()).AnswerMessage(DialogButton::Yes);
    QTest::mouseClick(w.AlignSpeedButton1, Qt::LeftButton);
    EXPECT_EQ(LoadImageFile(folder / "sheet.png"), w.Model.DeltaSheet);

    // Import with unsaved work: No discards it.
    TImage32 other = CarSheet();
    other.FillRect(0, 0, 8, 8, 0xFF00FF00);
    SaveImageFile(other, folder / "other.png");
    dialogs.AnswerMessage(DialogButton::No).AnswerOpenFile((folder / "other.png").u16string());
    QTest::mouseClick(w.loadcartga, Qt::LeftButton);
    EXPECT_EQ(w.Model.SheetFileName, folder / "other.png");
    EXPECT_FALSE(w.pnl_workdetail->isVisible());

    // Save, then load the sprite back.
    dialogs.AnswerSaveFile((folder / "car.png").u16string());
    QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::ControlModifier);  // through the window system: shortcuts apply
    ASSERT_TRUE(std::filesystem::exists(folder / "car.cd32"));
    EXPECT_FALSE(w.Model.Modified);
    // The extension rule made another name, which exists: asked before it is replaced.
    const auto savedTime = std::filesystem::last_write_time(folder / "car.cd32");
    w.Model.Modified = true;
    dialogs.AnswerSaveFile((folder / "car.png").u16string()).AnswerMessage(DialogButton::No);
    QTest::mouseClick(w.savedelta, Qt::LeftButton);
    EXPECT_EQ(dialogs.History().back().buttons, (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No}));
    EXPECT_TRUE(w.Model.Modified);
    EXPECT_EQ(std::filesystem::last_write_time(folder / "car.cd32"), savedTime);
    w.Model.Modified = false;
    dialogs.AnswerOpenFile((folder / "car.cd32").u16string());
    QTest::mouseClick(w.btn_import1, Qt::LeftButton);
    EXPECT_EQ(w.Model.SheetFileName, folder / "car.png");
    EXPECT_FALSE(w.Model.Modified);

    // Dropped files: only the first counts; a file of another kind does nothing.
    const auto drop = [&](const std::vector<std::filesystem::path>& files) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const auto& f : files) urls << QUrl::fromLocalFile(QString::fromStdU16String(f.u16string()));
        mime.setUrls(urls);
        const QPoint at(w.width() / 2, w.height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent e(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &e);
    };
    drop({folder / "sheet.bmp", folder / "other.png"});
    EXPECT_EQ(w.Model.SheetFileName, folder / "car.png");
    drop({folder / "other.png", folder / "car.cd32"});
    EXPECT_EQ(w.Model.SheetFileName, folder / "other.png");
    EXPECT_TRUE(w.Model.Modified);
    dialogs.AnswerMessage(DialogButton::No);  // the unsaved import
    drop({folder / "car.cd32"});
    EXPECT_EQ(w.Model.SheetFileName, folder / "car.png");
    EXPECT_EQ(dialogs.PendingAnswers(), 0u);
}

// The sample town's sprites, as the build makes them, open without a word: the taxi with its open door
// and its dummies, the crate.
TEST(WheelsmithWindow, OpensTheSampleTownsSpritesWithoutAWarning)
{
    ScriptedDialogs dialogs;  // any box shown fails the test
    {
        Window win(std::filesystem::path(PXB_SAMPLE_DIR) / "cars" / "taxi.cd32");
        EXPECT_TRUE(win.w.Model.HasSheet());
        EXPECT_EQ(win.w.Model.CellWidth, 64);
        EXPECT_EQ(win.w.Model.CellHeight, 128);
        EXPECT_EQ(win.w.Model.DummyCount, 7);
        EXPECT_TRUE(win.w.Model.DeltaSlots[2].Used);  // the front door, open
    }
    {
        Window win(std::filesystem::path(PXB_SAMPLE_DIR) / "objects" / "crate.cd32");
        EXPECT_TRUE(win.w.Model.HasSheet());
        EXPECT_EQ(win.w.Model.CellWidth, 32);
    }
    EXPECT_TRUE(dialogs.History().empty());
}

// The taxi's two front wheels share their markers (a wheel is drawn on both sides): with the first one
// chosen in the list, the markers show the selection's red, not the second wheel's white.
TEST(WheelsmithWindow, TheSelectedDummyIsDrawnOverTheOthers)
{
    ScriptedDialogs dialogs;
    Window win(std::filesystem::path(PXB_SAMPLE_DIR) / "cars" / "taxi.cd32");
    Twnd_wheelsmith& w = win.w;
    ASSERT_GE(w.Model.Dummies.size(), 2u);
    const Tdummy& first = w.Model.Dummies[0];
    ASSERT_EQ(first.Type, DummyFrontWheel);
    ASSERT_EQ(w.Model.Dummies[1].Type, DummyFrontWheel);
    ASSERT_EQ(std::fabs(w.Model.Dummies[1].X), std::fabs(first.X));
    ASSERT_EQ(w.Model.Dummies[1].Y, first.Y);
    SelectDummy(w, 1);
    SelectDummy(w, 0);
    ASSERT_EQ(w.DummyList->currentRow(), 0);

    const QImage frame = w.ShowroomPanel->grabFramebuffer();
    const TPreviewProjection p = w.Preview.Projection(w.ShowroomPanel->width(), w.ShowroomPanel->height());
    const auto column = [&](double x) { return int((x - p.Left) / (p.Right - p.Left) * frame.width()); };
    const auto row = [&](double y) { return int((p.Top - y) / (p.Top - p.Bottom) * frame.height()); };
    for (const float side : {1.0f, -1.0f}) {
        // A wheel marker is 0.02 by 0.05 of the vehicle's frame, half that in the world.
        const double x = 0.25 + 0.5 * side * std::fabs(first.X), y = 0.25 - 0.5 * first.Y;
        int red = 0, white = 0;
        for (int py = row(y + 0.03); py <= row(y - 0.03); ++py)
            for (int px = column(x - 0.012); px <= column(x + 0.012); ++px) {
                const QColor c = frame.pixelColor(px, py);
                red += c == QColor(255, 0, 0);
                white += c == QColor(255, 255, 255);
            }
        EXPECT_GT(red, 10) << "side " << side;
        EXPECT_EQ(white, 0) << "side " << side;
    }
}

TEST(WheelsmithWindow, RefusedOpensChangeNothing)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    EnterCount(w, QStringLiteral("3"));
    w.Model.Dummies[1].X = 0.75f;
    TypeInto(w.inp_scale, QStringLiteral("2"));

    const Tfile good = w.Model.MakeDeltaFile(u"2");
    const auto cut = [&](const std::filesystem::path& name, std::span<const uint8_t> bytes, size_t keep) {
        SaveBytesToFile(name, bytes.first(std::min(keep, bytes.size())));
    };
    cut(folder / "cut.cd32", good.Bytes(), good.Bytes().size() / 2);
    std::vector<uint8_t> slot99(good.Bytes().begin(), good.Bytes().end());
    slot99[32] = 99;  // the first block's slot number, after the header and the slot count
    SaveBytesToFile(folder / "slot99.cd32", slot99);
    const std::vector<uint8_t> png = EncodeImage(CarSheet(), TImageFileType::Png);
    cut(folder / "cut.png", png, png.size() / 2);
    TImage32 plain(10, 10);
    plain.Fill(0xFF808080);
    SaveImageFile(plain, folder / "plain.png");

    const std::vector<uint8_t> dummiesBefore = DummyBytes(w.Model.Dummies);
    const TImage32 sheetBefore = w.Model.DeltaSheet;
    const QImage viewBefore = w.main_delta_render->Picture();
    const std::vector<uint8_t> textureBefore = SpriteTexture(w);
    struct Case {
        const char* file;
        bool sprite;
        std::optional<DialogButton> answer;  // the picture question
        bool message;
    };
    for (const Case& c : {Case{"cut.cd32", true, std::nullopt, true}, Case{"slot99.cd32", true, std::nullopt, true},
                          Case{"cut.png", false, std::nullopt, true},
                          Case{"plain.png", false, DialogButton::Cancel, true},
                          Case{"missing.cd32", true, std::nullopt, true}}) {
        SCOPED_TRACE(c.file);
        w.Model.Modified = false;
        const size_t shown = dialogs.History().size();
        dialogs.AnswerOpenFile((folder / c.file).u16string());
        if (c.answer) dialogs.AnswerMessage(*c.answer);
        if (c.message) dialogs.AnswerMessage(DialogButton::Ok);
        QTest::mouseClick(c.sprite ? w.btn_import1 : w.loadcartga, Qt::LeftButton);
        EXPECT_EQ(dialogs.History().size(), shown + 1 + (c.answer ? 1 : 0) + (c.message ? 1 : 0));
        EXPECT_FALSE(w.pnl_workdetail->isVisible());
        EXPECT_FALSE(w.Model.Modified);
        EXPECT_EQ(DummyBytes(w.Model.Dummies), dummiesBefore);
        EXPECT_EQ(w.inpdoors->text(), QStringLiteral("3"));
        EXPECT_EQ(w.inp_scale->text(), QStringLiteral("2"));
        EXPECT_EQ(w.Model.SheetFileName, WheelsmithEnvironment::Folder() / "CAR.PNG");
        EXPECT_TRUE(w.Model.DeltaSheet == sheetBefore);
        EXPECT_EQ(w.main_delta_render->Picture(), viewBefore);
        EXPECT_EQ(SpriteTexture(w), textureBefore);
    }
}

TEST(WheelsmithWindow, CloseQuestions)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    {
        Window win;
        win.w.Model.Modified = true;
        dialogs.AnswerMessage(DialogButton::Cancel);
        EXPECT_FALSE(win.w.close());
        EXPECT_TRUE(win.w.isVisible());
        // Yes with a cancelled save dialog keeps it open too.
        dialogs.AnswerMessage(DialogButton::Yes).AnswerSaveFile(std::nullopt);
        EXPECT_FALSE(win.w.close());
        dialogs.AnswerMessage(DialogButton::Yes).AnswerSaveFile((folder / "kept").u16string());
        EXPECT_TRUE(win.w.close());
        EXPECT_TRUE(std::filesystem::exists(folder / "kept.cd32"));
        EXPECT_EQ(dialogs.History().front().text, u"File has changed, save?");
    }
    {
        Window win;
        win.w.Model.Modified = true;
        dialogs.AnswerMessage(DialogButton::No);
        EXPECT_TRUE(win.w.close());
        EXPECT_FALSE(std::filesystem::exists(folder / "car.cd32"));
    }
}

// The scale is kept as typed; the rule for text that is no usable scale waits for Enter (or focus loss, or
// a save). The file gets the inverse of what was typed, read with "." as the program reads numbers, or 1.
TEST(WheelsmithWindow, ScaleEditKeepsWhatIsTyped)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    const auto savedInverse = [&] {
        dialogs.AnswerSaveFile((folder / "car.cd32").u16string());
        QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        Tfile file;
        EXPECT_TRUE(file.LoadFromFile(folder / "car.cd32", SpriteFileCap));
        float inverse = 0;
        std::memcpy(&inverse, file.Bytes().data() + 8, 4);
        return inverse;
    };
    struct Case {
        const char* name;
        std::function<void()> type;
        QString typed;         // the text once typed, before the rule
        float previewScale;    // what the preview draws with meanwhile
        QString finished;      // the text after Enter or a save
        float inverse;
    };
    const Case cases[] = {
        {"1,5: no number with \".\" as separator", [&] { TypeInto(w.inp_scale, QStringLiteral("1,5")); },
         QStringLiteral("1,5"), 1, QStringLiteral("1"), 1},
        {".5", [&] { TypeInto(w.inp_scale, QStringLiteral(".5")); }, QStringLiteral(".5"), 0.5f, QStringLiteral(".5"), 2},
        {"Backspace, then 2",
         [&] {
             TypeInto(w.inp_scale, QStringLiteral("1"));
             QTest::keyClick(w.inp_scale, Qt::Key_Backspace);
             EXPECT_EQ(w.inp_scale->text(), QString());  // not "1" again
             QTest::keyClicks(w.inp_scale, QStringLiteral("2"));
         },
         QStringLiteral("2"), 2, QStringLiteral("2"), 0.5f},
        {"abc", [&] { TypeInto(w.inp_scale, QStringLiteral("abc")); }, QStringLiteral("abc"), 1, QStringLiteral("1"), 1},
        // Numbers that are no scale read as 1 too, and show it once editing ends.
        {"0", [&] { TypeInto(w.inp_scale, QStringLiteral("0")); }, QStringLiteral("0"), 1, QStringLiteral("1"), 1},
        {"-2", [&] { TypeInto(w.inp_scale, QStringLiteral("-2")); }, QStringLiteral("-2"), 1, QStringLiteral("1"), 1},
        {"1e-45: its inverse is no number",
         [&] { TypeInto(w.inp_scale, QStringLiteral("1e-45")); }, QStringLiteral("1e-45"), 1, QStringLiteral("1"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.type();
        EXPECT_EQ(w.inp_scale->text(), c.typed);
        EXPECT_EQ(w.SceneInput().Scale, c.previewScale);
        EXPECT_EQ(savedInverse(), c.inverse);
        EXPECT_EQ(w.inp_scale->text(), c.finished);
    }

    // Enter applies the rule: "1", selected, so that typing replaces it; the dummy picture is drawn at 1.
    const int pictureAtOne = w.DummyPicturePlace().Width;
    for (const QString& typed : {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("-0.5")}) {
        SCOPED_TRACE(typed.toStdString());
        TypeInto(w.inp_scale, typed);
        EXPECT_EQ(w.DummyPicturePlace().Width, pictureAtOne);
        QTest::keyClick(w.inp_scale, Qt::Key_Return);
        EXPECT_EQ(w.inp_scale->text(), QStringLiteral("1"));
        EXPECT_EQ(w.inp_scale->selectedText(), QStringLiteral("1"));
        QTest::keyClicks(w.inp_scale, QStringLiteral("3"));
        EXPECT_EQ(w.inp_scale->text(), QStringLiteral("3"));
        EXPECT_LT(w.DummyPicturePlace().Width, pictureAtOne);
    }
    // So does the focus leaving the edit.
    for (const QString& typed : {QStringLiteral("x"), QStringLiteral("0")}) {
        TypeInto(w.inp_scale, typed);
        w.inpdoors->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.inp_scale->text(), QStringLiteral("1")) << typed.toStdString();
    }
}

// A question that long work asks waits with the normal cursor and without the WORKING panel.
TEST(WheelsmithWindow, QuestionsWaitWithoutTheBusyLook)
{
    TempFolder folder;
    ScriptedDialogs scripted;
    Window win;
    Twnd_wheelsmith& w = win.w;
    struct Look {
        bool busyCursor, panel;
    };
    // Notes the window's look at every dialog and lets the scripted dialogs answer.
    class Watching final : public Dialogs {
    public:
        explicit Watching(Twnd_wheelsmith& w) : w_(w), inner_(*SetDialogs(this)) {}
        ~Watching() override { SetDialogs(&inner_); }
        std::vector<Look> seen;
        DialogButton Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                             const std::vector<DialogButton>& buttons, DialogButton defaultButton) override
        {
            Note();
            return inner_.Message(kind, caption, text, buttons, defaultButton);
        }
        std::optional<std::u16string> OpenFileName(const std::u16string& c, const std::u16string& d,
                                                   const std::u16string& f) override
        {
            Note();
            return inner_.OpenFileName(c, d, f);
        }
        std::optional<std::u16string> SaveFileName(const std::u16string& c, const std::u16string& d,
                                                   const std::u16string& f) override
        {
            Note();
            return inner_.SaveFileName(c, d, f);
        }
        std::optional<uint32_t> PickColor(uint32_t initial) override
        {
            Note();
            return inner_.PickColor(initial);
        }

    private:
        void Note() { seen.push_back({QApplication::overrideCursor() != nullptr, w_.pnl_workdetail->isVisible()}); }
        Twnd_wheelsmith& w_;
        Dialogs& inner_;
    } watching(w);

    // A picture that is not a sheet: the empty-delta-set question comes in the middle of the import.
    SaveImageFile(CarCell(), folder / "car.png");
    w.Model.Modified = false;
    scripted.AnswerOpenFile((folder / "car.png").u16string()).AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.loadcartga, Qt::LeftButton);
    EXPECT_EQ(w.Model.CellWidth, CarCellW);
    // A sprite file with a wrong first tag: the warning comes in the middle of the load.
    Tfile sprite = w.Model.MakeDeltaFile(u"1");
    std::vector<uint8_t> bytes(sprite.Bytes().begin(), sprite.Bytes().end());
    bytes[0] = 'X';
    SaveBytesToFile(folder / "odd.cd32", bytes);
    w.Model.Modified = false;
    scripted.AnswerOpenFile((folder / "odd.cd32").u16string()).AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.btn_import1, Qt::LeftButton);
    EXPECT_EQ(scripted.MessageTexts(),
              (std::vector<std::u16string>{std::u16string(EmptyDeltaSetQuestion), std::u16string(NotACarFileWarning)}));

    ASSERT_EQ(watching.seen.size(), 4u);
    for (const Look& look : watching.seen) {
        EXPECT_FALSE(look.busyCursor);
        EXPECT_FALSE(look.panel);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w.pnl_workdetail->isVisible());
}

// A sheet whose cells are not powers of two saves with one warning: the map editor will refuse it.
TEST(WheelsmithWindow, SaveNamesASpriteTheMapEditorRefuses)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Window win;
    Twnd_wheelsmith& w = win.w;
    dialogs.AnswerSaveFile((folder / "car").u16string());
    QTest::mouseClick(w.savedelta, Qt::LeftButton);  // 128 x 64: no warning
    EXPECT_TRUE(dialogs.MessageTexts().empty());

    std::array<TImage32, SheetCellCount> cells;
    cells.fill(TImage32(96, 128));
    cells[0].FillRect(10, 10, 70, 100, 0xFF8040C0);
    SaveImageFile(SheetOf(cells), folder / "npot.png");
    w.Model.Modified = false;
    dialogs.AnswerOpenFile((folder / "npot.png").u16string());
    QTest::mouseClick(w.loadcartga, Qt::LeftButton);
    ASSERT_EQ(w.Model.CellWidth, 96);
    dialogs.AnswerSaveFile((folder / "npot").u16string()).AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.savedelta, Qt::LeftButton);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    EXPECT_EQ(dialogs.History().back().kind, DialogKind::Warning);
    EXPECT_THAT(UTF16ToUTF8(dialogs.MessageTexts()[0]), ::testing::HasSubstr("96 x 128"));
    EXPECT_THAT(UTF16ToUTF8(dialogs.MessageTexts()[0]), ::testing::HasSubstr("map editor cannot load"));
    // Saved all the same.
    EXPECT_FALSE(w.Model.Modified);
    TVehicleModel back;
    back.ImportCD32(folder / "npot.cd32");
    EXPECT_EQ(back.DeltaPixels[0], w.Model.DeltaPixels[0]);
}
