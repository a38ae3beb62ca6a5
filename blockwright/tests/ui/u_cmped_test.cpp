#include "u_cmped.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <memory>

#include "support/cmped_fixture.h"
#include "Application.h"
#include "scripted_dialogs.h"
#include "sys_file.h"
#include "sysedit.h"
#include "temp_folder.h"
#include "u_anim.h"
#include "u_cmped_frameloop.h"
#include "u_cmped_view.h"

namespace {

QColor CentreOf(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(MainWindow, StartsWithTheCommandLineMapDrawnAndPicked)
{
    ScriptedDialogs dialogs;  // no message may appear
    Program p;
    Twnd_cmped& w = p.main;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("PXB Blockwright"));
    EXPECT_EQ(p.options.windowTitle(), QStringLiteral("System Stuff"));
    EXPECT_EQ(p.anim.windowTitle(), QStringLiteral("Animation editor"));
    EXPECT_FALSE(p.options.isVisible());
    ASSERT_TRUE(w.ViewReady());
    EXPECT_EQ(w.Panel1->format().stencilBufferSize(), 8);
    EXPECT_GE(w.Panel1->format().depthBufferSize(), 16);
    EXPECT_GE(w.EditorTextures.items.size(), 21u);

    ASSERT_TRUE(w.Map.Loaded);
    EXPECT_EQ(std::filesystem::path(w.Map.FileName), EditorEnvironment::Folder() / "town.cmp");
    EXPECT_EQ(w.Editor.View.CameraX, 4.5f);  // the camera stored with the map
    EXPECT_TRUE(w.Map1->isEnabled());

    // Drawn: the lid of cell (4, 4) (red) at the centre, the clear colour beyond the map.
    const QImage image = w.Panel1->grabFramebuffer();
    EXPECT_EQ(CentreOf(image), QColor(RedTile[0], RedTile[1], RedTile[2]));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
    // The next cell to the right shows the other tile: the lids lie 15 units from the eye, seen under
    // half of 45 degrees above and below the centre.
    const double pixelsPerCell = image.height() / 2.0 / (15 * std::tan(22.5 * 3.14159265358979 / 180));
    const QColor right = image.pixelColor(image.width() / 2 + int(pixelsPerCell), image.height() / 2);
    EXPECT_EQ(right, QColor(BlueTile[0], BlueTile[1], BlueTile[2]));

    // Picked: the mouse moves over the centre of the view; the frame after that message finds the lid
    // of cell (4, 4) under it.
    EXPECT_FALSE(w.Editor.PickMouseSeen);
    const QPointF centre(w.Panel1->width() / 2, w.Panel1->height() / 2);
    QMouseEvent move(QEvent::MouseMove, centre, w.Panel1->mapToGlobal(centre), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w.Panel1, &move);
    ASSERT_TRUE(w.Editor.PickMouseSeen);
    EXPECT_TRUE(w.FrameLoop->FrameDue());
    w.FrameLoop->OnAboutToBlock();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ((std::array{w.Editor.HoverX, w.Editor.HoverY, w.Editor.HoverZ, w.Editor.HoverFace}),
              (std::array{4, 4, 0, int32_t(FaceLid)}));
    // A frame drawn by a handler picks at once.
    w.Editor.HoverX = -1;
    w.RenderEditorFrame();
    EXPECT_EQ(w.Editor.HoverX, 4);
    const Vector at = w.ScreenToWorld(w.Panel1->width() / 2, w.Panel1->height() / 2);
    EXPECT_EQ(w.Editor.MouseWorldValid, 1);
    EXPECT_NEAR(at.x, 4.5, 0.1);
    EXPECT_NEAR(at.y, 4.5, 0.1);
    EXPECT_NEAR(at.z, 1, 0.01);
}

TEST(MainWindow, OneFrameFollowsEachBatchOfMessagesAndNoneWithoutThem)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    // Whatever is left from the start-up.
    w.FrameLoop->OnAboutToBlock();
    QCoreApplication::sendPostedEvents();

    // The frame's own repaint is not a message: the loop rests.
    EXPECT_FALSE(w.FrameLoop->FrameDue());
    const int64_t frames = w.IdleFrames();
    w.FrameLoop->OnAboutToBlock();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.IdleFrames(), frames);

    // A message arrives: one frame, then rest again.
    QCoreApplication::postEvent(&w, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(w.FrameLoop->FrameDue());
    w.FrameLoop->OnAboutToBlock();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.IdleFrames(), frames + 1);
    EXPECT_FALSE(w.FrameLoop->FrameDue());
    w.FrameLoop->OnAboutToBlock();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(w.IdleFrames(), frames + 1);

    // The frame-rate timer shows the frames counted since its last tick.
    w.Editor.FrameCount = 42;
    w.FPSTimerTimer();
    EXPECT_EQ(w.editor_status_bar[3]->text(), QStringLiteral("42 FPS"));
    EXPECT_EQ(w.Editor.FrameCount, 0);
}

TEST(MainWindow, AFailedOpenSaysWhyAndKeepsTheMap)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    const auto bad = EditorEnvironment::Folder() / "bad.cmp";
    SaveBytesToFile(bad, std::vector<uint8_t>{'N', 'O', 'T', 'A', 'M', 'A', 'P', 0, 1, 2, 3});
    const std::u16string before = w.Map.FileName;
    const TCityMapGrid grid = w.Map.Grid;
    w.Editor.View.CameraX = 2.5f;

    dialogs.AnswerMessage(DialogButton::Ok);
    EXPECT_FALSE(w.loadmap(bad.u16string()));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    EXPECT_NE(dialogs.MessageTexts()[0].find(u"bad.cmp"), std::u16string::npos);
    EXPECT_EQ(w.Map.FileName, before);
    EXPECT_EQ(w.Map.Grid, grid);
    EXPECT_TRUE(w.Map.Loaded);
    EXPECT_EQ(w.Editor.View.CameraX, 2.5f);
    EXPECT_NE(w.Map.MapTextures, nullptr);
    EXPECT_TRUE(w.Map.MapTextures->HasTextures());
}

TEST(MainWindow, ClosingAsksOnlyAboutUnsavedChanges)
{
    ScriptedDialogs dialogs;
    {
        Program p;
        EXPECT_TRUE(p.main.close());  // nothing changed: no question
        EXPECT_TRUE(dialogs.History().empty());
    }
    Program p;
    Twnd_cmped& w = p.main;
    w.MapModified = true;
    dialogs.AnswerMessage(DialogButton::Cancel);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, u"File has changed, save?");
    EXPECT_EQ(dialogs.History()[0].buttons,
              (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::Cancel}));

    // Yes writes the map back before closing.
    const auto file = std::filesystem::path(w.Map.FileName);
    std::filesystem::remove(file);
    dialogs.AnswerMessage(DialogButton::Yes);
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_FALSE(w.MapModified);
}

TEST(MainWindow, CursorsAreOurImagesAndDrawIsTheArrow)
{
    Program p;
    for (int32_t n : {CursorPen, CursorPick, CursorRotate, CursorTiny}) {
        const QCursor c = Twnd_cmped::EditorCursor(n);
        EXPECT_EQ(c.shape(), Qt::BitmapCursor) << n;
        EXPECT_EQ(c.pixmap().size(), QSize(32, 32)) << n;
    }
    EXPECT_EQ(Twnd_cmped::EditorCursor(CursorDraw).shape(), Qt::ArrowCursor);
    EXPECT_EQ(Twnd_cmped::EditorCursor(CursorDefault).shape(), Qt::ArrowCursor);
    EXPECT_EQ(Twnd_cmped::EditorCursor(CursorPen).hotSpot(), QPoint(1, 30));
}

}  // namespace
