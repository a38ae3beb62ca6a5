// The user's work from a rendered sheet to a saved sprite, through the window's controls, and the
// sprite opened again.
#include "support/wsm_window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include "scripted_dialogs.h"
#include "u_wsm_widgets.h"

TEST(WheelsmithEndToEnd, SheetToSpriteAndBack)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    auto first = std::make_unique<Window>();
    Twnd_wheelsmith& w = first->w;
    ASSERT_TRUE(w.Model.HasSheet());

    // Three dummies: a door placed by a click, its mirror, and a physics shape.
    EnterCount(w, QStringLiteral("3"));
    ChooseType(w, DummyNormalDoor);
    QTest::mouseClick(w.Panel4, Qt::LeftButton, {}, OnPicture(w, CarCellW / 2 + 32, CarCellH / 2 + 16));
    EXPECT_EQ((Vector2{w.Model.Dummies[0].X, w.Model.Dummies[0].Y}), (Vector2{0.5f, 0.25f}));
    SelectDummy(w, 1);
    ChooseType(w, DummyNormalDoor);
    w.btn_mirrorprevious->trigger();
    EXPECT_EQ((Vector2{w.Model.Dummies[1].X, w.Model.Dummies[1].Y}), (Vector2{-0.5f, 0.25f}));
    SelectDummy(w, 2);
    ChooseType(w, DummyPhysicsShape);
    QTest::mouseClick(w.SpeedButton1, Qt::LeftButton);
    ASSERT_EQ(w.Model.Dummies.size(), 3u);
    ASSERT_GE(w.Model.Dummies[2].Points.size(), 4u);
    QTest::mouseClick(w.BitBtn2, Qt::LeftButton);  // the door on the right is the driver's: no message
    EXPECT_EQ(w.Model.Dummies[0].DeltaAnimation, 0);
    EXPECT_EQ(w.Model.Dummies[1].DeltaAnimation, 2);

    // A door outlined on the door creator, hinged at its front edge.
    w.PageControl->setCurrentIndex(2);
    for (const QPoint p : {QPoint(240, 120), QPoint(304, 120), QPoint(304, 188), QPoint(240, 188)})
        QTest::mouseClick(w.PaintBox1, Qt::LeftButton, {}, p);
    w.RadioButton5->click();
    QTest::mouseClick(w.PaintBox1, Qt::LeftButton, {}, {240, 188});
    QTest::mouseClick(w.btn_generatedoors, Qt::LeftButton);
    EXPECT_FALSE(w.pnl_workdetail->isVisible());
    for (int slot : {2, 3, 4, 5, 20, 21, 22, 23}) EXPECT_TRUE(w.Model.DeltaSlots[size_t(slot)].Used) << slot;
    w.frontleft->setValue(3);
    EXPECT_EQ(SpriteTexture(w), CleanWith(w.Model, 4));
    w.frontleft->setValue(0);
    EXPECT_EQ(SpriteTexture(w), w.Model.DeltaPixels[0]);

    // Saved as car.cd32.
    TypeInto(w.inp_scale, QStringLiteral("1.5"));
    dialogs.AnswerSaveFile((folder / "car").u16string());
    QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(std::filesystem::exists(folder / "car.cd32"));
    EXPECT_FALSE(w.Model.Modified);

    // Opened again: the same slots, dummies, shape and scale.
    Window second(folder / "car.cd32");
    const TVehicleModel& a = w.Model;
    const TVehicleModel& b = second.w.Model;
    EXPECT_EQ(b.DeltaSlots, a.DeltaSlots);
    EXPECT_EQ(b.DeltaPixels, a.DeltaPixels);
    EXPECT_EQ(DummyBytes(b.Dummies), DummyBytes(a.Dummies));
    EXPECT_EQ(b.Dummies[2].Points, a.Dummies[2].Points);
    EXPECT_EQ(second.w.inp_scale->text(), QStringLiteral("1.50"));
    EXPECT_EQ(second.w.inpdoors->text(), QStringLiteral("3"));
    EXPECT_EQ(second.w.DummyList->count(), 3);
    EXPECT_FALSE(b.Modified);
    EXPECT_EQ(second.w.Model.SheetFileName, folder / "car.png");

    // An edit, then close: Cancel keeps the window, No closes it.
    SelectDummy(second.w, 0);
    second.w.btn_Centerx->trigger();
    EXPECT_TRUE(second.w.Model.Modified);
    dialogs.AnswerMessage(DialogButton::Cancel);
    EXPECT_FALSE(second.w.close());
    EXPECT_TRUE(second.w.isVisible());
    dialogs.AnswerMessage(DialogButton::No);
    EXPECT_TRUE(second.w.close());
    EXPECT_EQ(dialogs.MessageTexts(), (std::vector<std::u16string>{u"File has changed, save?", u"File has changed, save?"}));
}
