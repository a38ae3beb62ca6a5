#include "u_cmped.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSpinBox>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "support/cmped_fixture.h"
#include "Application.h"
#include "hostile_files.h"
#include "scripted_dialogs.h"
#include "sys_file.h"
#include "sysedit.h"
#include "temp_folder.h"
#include "u_anim.h"
#include "u_cmped_frameloop.h"
#include "u_cmped_progress.h"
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

// Runs the real event loop for the given time; `during`, when given, runs on another thread halfway.
// The loop is ended from that thread too, so that no timer of the test's own asks for a frame.
void RunEventLoopFor(std::chrono::milliseconds time, const std::function<void()>& during = {})
{
    QEventLoop loop;
    std::thread stopper([&] {
        while (!loop.isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(time / 2);
        if (during) during();
        std::this_thread::sleep_for(time / 2);
        loop.quit();
    });
    loop.exec();
    stopper.join();
}

TEST(MainWindow, OneFrameFollowsEachBatchOfMessagesAndNoneWithoutThem)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    RunEventLoopFor(std::chrono::milliseconds(300));  // whatever is left from the start-up

    // Frames drawn in a second of the real event loop. Other windows on the shared display (tests running
    // beside this one) can send ours real messages now and then, so a second may be tried again.
    const auto framesInASecond = [&](const std::function<void()>& during, int64_t expected) {
        int64_t drawn = -1;
        for (int attempt = 0; attempt < 5 && drawn != expected; ++attempt) {
            const int64_t before = w.IdleFrames();
            RunEventLoopFor(std::chrono::milliseconds(1000), during);
            drawn = w.IdleFrames() - before;
        }
        return drawn;
    };
    // Nothing happens: the loop rests, no frame is drawn.
    EXPECT_EQ(framesInASecond({}, 0), 0);
    // A message arrives: one frame, then rest again.
    EXPECT_EQ(framesInASecond([&] { QCoreApplication::postEvent(&w, new QEvent(QEvent::User)); }, 1), 1);
    EXPECT_FALSE(w.FrameLoop->FrameDue());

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
    // 2 MB that inflate to 2^31 - 1 bytes: refused by the map's cap before inflating.
    const auto zeros = EditorEnvironment::Folder() / "zeros.cmp";
    SaveBytesToFile(zeros, ZerosContainer(0x7FFFFFFF));
    const std::u16string before = w.Map.FileName;
    const TCityMapGrid grid = w.Map.Grid;
    w.Editor.View.CameraX = 2.5f;

    const std::pair<std::filesystem::path, std::u16string> cases[] = {
        {bad, u"bad.cmp"},
        {zeros, u"zeros.cmp: the compressed data states 2147483647 bytes, more than the"},
    };
    for (const auto& [file, says] : cases) {
        SCOPED_TRACE(file);
        const size_t shown = dialogs.MessageTexts().size();
        dialogs.AnswerMessage(DialogButton::Ok);
        EXPECT_FALSE(w.loadmap(file.u16string()));
        ASSERT_EQ(dialogs.MessageTexts().size(), shown + 1);
        EXPECT_NE(dialogs.MessageTexts().back().find(says), std::u16string::npos);
        EXPECT_EQ(w.Map.FileName, before);
        EXPECT_EQ(w.Map.Grid, grid);
        EXPECT_TRUE(w.Map.Loaded);
        EXPECT_EQ(w.Editor.View.CameraX, 2.5f);
        EXPECT_NE(w.Map.MapTextures, nullptr);
        EXPECT_TRUE(w.Map.MapTextures->HasTextures());
    }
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

// Long work shows a progress window, which takes the keyboard: once it goes, the keyboard is back in the
// main window, or the user's next shortcut (Ctrl+S after a slow open) would go nowhere.
TEST(MainWindow, TheKeyboardComesBackAfterTheProgressWindow)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    {
        TEditorProgress progress(&w, QStringLiteral("Working"));
        QTest::qSleep(400);  // past the time after which the progress window appears
        progress.Step(1, 1000);
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    }
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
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

TEST(MainWindow, NumberAndEditableListFieldsCountAsTextControls)
{
    // Digits typed into them must not reach the view's key handler.
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* spin = new QSpinBox(w.EditBar);
    auto* editable = new QComboBox(w.EditBar);
    editable->setEditable(true);
    auto* list = new QComboBox(w.EditBar);
    const std::pair<QWidget*, bool> fields[] = {{spin, true}, {editable, true}, {list, false}, {w.Panel1, false}};
    for (const auto& [field, isText] : fields) {
        field->show();
        field->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(field->hasFocus() || field->focusProxy()) << field->metaObject()->className();
        EXPECT_EQ(Twnd_cmped::IsTextControlFocused(), isText) << field->metaObject()->className();
    }
    delete spin;
    delete editable;
    delete list;
}

// Answers every message box after spinning a real nested event loop, as a modal box does, and leaves
// another GL context current afterwards, as a box over another GL view can.
class NestedLoopDialogs final : public Dialogs {
public:
    NestedLoopDialogs()
    {
        surface_.create();
        other_.create();
        previous_ = SetDialogs(this);
    }
    ~NestedLoopDialogs() override
    {
        SetDialogs(previous_);
        other_.doneCurrent();
    }
    NestedLoopDialogs(const NestedLoopDialogs&) = delete;
    NestedLoopDialogs& operator=(const NestedLoopDialogs&) = delete;

    DialogButton Message(DialogKind, const std::u16string&, const std::u16string& text,
                         const std::vector<DialogButton>& buttons, DialogButton defaultButton) override
    {
        texts.push_back(text);
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(other_.makeCurrent(&surface_));
        for (DialogButton go : {DialogButton::Ignore, DialogButton::Ok})
            if (std::find(buttons.begin(), buttons.end(), go) != buttons.end()) return go;
        return defaultButton;
    }
    std::optional<std::u16string> OpenFileName(const std::u16string&, const std::u16string&,
                                               const std::u16string&) override
    {
        return std::nullopt;
    }
    std::optional<std::u16string> SaveFileName(const std::u16string&, const std::u16string&,
                                               const std::u16string&) override
    {
        return std::nullopt;
    }
    std::optional<uint32_t> PickColor(uint32_t) override { return std::nullopt; }

    bool Saw(std::u16string_view part) const
    {
        return std::any_of(texts.begin(), texts.end(), [&](const std::u16string& t) { return t.find(part) != t.npos; });
    }
    std::vector<std::u16string> texts;

private:
    QOffscreenSurface surface_;
    QOpenGLContext other_;
    Dialogs* previous_ = nullptr;
};

// The map's bytes with `extra` zero bytes added to the end of chunk `tag` (and to its size).
std::vector<uint8_t> WithLongerChunk(std::vector<uint8_t> map, const char* tag, uint32_t extra)
{
    for (size_t at = 8; at + 8 <= map.size();) {
        uint32_t size;
        std::memcpy(&size, map.data() + at + 4, 4);
        if (std::memcmp(map.data() + at, tag, 4) == 0) {
            const uint32_t longer = size + extra;
            std::memcpy(map.data() + at + 4, &longer, 4);
            map.insert(map.begin() + std::ptrdiff_t(at + 8 + size), extra, 0);
            return map;
        }
        at += 8 + size;
    }
    ADD_FAILURE() << "no chunk " << tag;
    return map;
}

TEST(MainWindow, AMessageBoxDuringAMapOpenLeavesTheViewsContextCurrent)
{
    const auto folder = EditorEnvironment::Folder();
    // A town of its own: the shared one may have been saved compressed by an earlier test.
    TempFolder fresh;
    WriteTown(fresh.path());
    const std::vector<uint8_t> town = LoadBytesFromFile(fresh.path() / "town.cmp", AnyFileCap);
    std::vector<uint8_t> pack = LoadBytesFromFile(fresh.path() / "town.gl2d", AnyFileCap);
    SaveBytesToFile(folder / "wrongread.cmp", WithLongerChunk(town, "MAPD", 6));
    SaveBytesToFile(folder / "wrongread.gl2d", pack);
    SaveBytesToFile(folder / "badtag.cmp", town);
    std::memcpy(pack.data(), "XXXX", 4);
    SaveBytesToFile(folder / "badtag.gl2d", pack);

    ScriptedDialogs quiet;
    Program p;
    Twnd_cmped& w = p.main;
    const std::pair<const char*, std::u16string_view> opens[] = {
        {"wrongread.cmp", u"MAPD - wrong read"},
        {"badtag.cmp", u"is probably invalid"},
    };
    for (const auto& [map, says] : opens) {
        SCOPED_TRACE(map);
        NestedLoopDialogs dialogs;
        ASSERT_TRUE(w.loadmap((folder / map).u16string()));
        EXPECT_TRUE(dialogs.Saw(says));
        EXPECT_EQ(QOpenGLContext::currentContext(), w.Panel1->context());
        // The pack went up into the view's context: the red lid of cell (4, 4) is drawn at the centre.
        EXPECT_EQ(CentreOf(w.Panel1->grabFramebuffer()), QColor(RedTile[0], RedTile[1], RedTile[2]));
    }
}

}  // namespace
