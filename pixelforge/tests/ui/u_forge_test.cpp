#include "u_forge.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDrag>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <fstream>
#include <set>

#include "QtDialogs.h"
#include "alloc_meter.h"
#include "imageprop.h"
#include "scripted_dialogs.h"
#include "sys_format.h"
#include "support/forge_fixture.h"
#include "u_forge_view.h"
#include "u_forge_widgets.h"
#include "x_input.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Bytes(const fs::path& p)
{
    return LoadBytesFromFile(p, AnyFileCap);
}

TEST(ForgeWindow, StartsWithOnlyOpenNewExitAndAbout)
{
    ScriptedDialogs dialogs;
    Forge f;
    Twnd_forge& w = f.w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pixelforge"));
    EXPECT_EQ(w.size(), QSize(686, 471));
    ASSERT_NE(wnd_about, nullptr);
    ASSERT_NE(wnd_texproperties, nullptr);
    ASSERT_NE(wnd_progress, nullptr);
    EXPECT_EQ(wnd_about->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(wnd_texproperties->windowTitle(), QStringLiteral("Image properties"));
    EXPECT_EQ(wnd_progress->windowTitle(), QStringLiteral("working..."));
    EXPECT_EQ(wnd_about->size(), QSize(361, 99));
    EXPECT_EQ(wnd_texproperties->size(), QSize(228, 185));
    EXPECT_EQ(wnd_progress->size(), QSize(275, 61));
    EXPECT_FALSE(wnd_progress->isVisible());

    EXPECT_TRUE(w.btn_open->isEnabled());
    EXPECT_EQ(w.btn_open->text(), QStringLiteral("Open "));
    EXPECT_EQ(w.btn_save->toolTip(), QStringLiteral("saves the gl2d file"));
    for (QWidget* off : std::initializer_list<QWidget*>{w.btn_save, w.btn_import1, w.btn_export1, w.btn_flip,
                                                       w.AlignSpeedButton1, w.AlignSpeedButton2, w.btn_up, w.btn_down,
                                                       w.btn_properties, w.btn_zoomin, w.btn_zoomout, w.ListBox1,
                                                       w.btn_view_image, w.btn_view_alpha})
        EXPECT_FALSE(off->isEnabled()) << off->toolTip().toStdString();
    EXPECT_FALSE(w.Image1->isEnabled());
    EXPECT_FALSE(w.Savetxd1->isEnabled());
    EXPECT_FALSE(w.Savetxdas1->isEnabled());
    EXPECT_TRUE(w.btn_view_image->isChecked());
    EXPECT_TRUE(w.cbox_columns->isChecked());
    EXPECT_EQ(w.PageControl1->tabPosition(), QTabWidget::East);
    EXPECT_FALSE(w.PageControl1->isTabEnabled(2));

    // Image keys do nothing without a pack.
    QTest::keyClick(&w, Qt::Key_Insert);
    EXPECT_EQ(w.Pack.ImageCount(), 0);
}

TEST(ForgeWindow, OpensTheCommandLinePack)
{
    TempFolder folder;
    const fs::path pack = WritePack(folder / "town.gl2d", {{8, 8}, {16, 4}});
    ScriptedDialogs dialogs;
    Forge f(pack);
    Twnd_forge& w = f.w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pixelforge: town.gl2d"));
    EXPECT_EQ(w.ListBox1->model()->rowCount(), 2);
    EXPECT_EQ(w.Selected(), 0);
    EXPECT_TRUE(w.btn_flip->isEnabled());
    EXPECT_TRUE(w.Image1->isEnabled());
    EXPECT_EQ(w.Texview->size(), QSize(8, 8));
    EXPECT_FALSE(w.Pack.Modified);
}

// The sample town's pack, as the build makes it, opens without a word.
TEST(ForgeWindow, OpensTheSampleTownsPackWithoutAWarning)
{
    ScriptedDialogs dialogs;  // any box shown fails the test
    Forge f(fs::path(PXB_SAMPLE_DIR) / "town.gl2d");
    EXPECT_EQ(f.w.ListBox1->model()->rowCount(), 13);
    EXPECT_EQ(f.w.Texview->size(), QSize(64, 64));
    EXPECT_TRUE(dialogs.History().empty());
}

TEST(ForgeWindow, CommandsThroughButtonsMenusAndKeys)
{
    ScriptedDialogs dialogs;
    Forge f;
    Twnd_forge& w = f.w;
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(Names(w.Pack), (std::vector<std::string>{"32 bit image"}));
    EXPECT_EQ(w.Pack.Images[0].bitmap, ToImage32(w.newimages[2]));
    EXPECT_TRUE(w.Pack.Modified);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pixelforge"));

    w.ListBox1->setFocus();
    QTest::keyClick(w.ListBox1, Qt::Key_Insert);  // Image > New: at the end, not selected
    EXPECT_EQ(w.Pack.ImageCount(), 2);
    EXPECT_EQ(w.Selected(), 0);
    w.Pack.Images[0].name = "first";
    QTest::keyClick(w.ListBox1, Qt::Key_Insert, Qt::ControlModifier);  // duplicate of the selection
    EXPECT_EQ(Names(w.Pack), (std::vector<std::string>{"first", "32 bit image", "first"}));
    EXPECT_EQ(w.ListBox1->model()->rowCount(), 3);

    w.Select(2);
    QTest::mouseClick(w.btn_up, Qt::LeftButton);
    EXPECT_EQ(Names(w.Pack), (std::vector<std::string>{"first", "first", "32 bit image"}));
    EXPECT_EQ(w.Selected(), 1);
    QTest::mouseClick(w.btn_down, Qt::LeftButton);
    QTest::mouseClick(w.btn_down, Qt::LeftButton);  // at the end: nothing
    EXPECT_EQ(w.Selected(), 2);
    EXPECT_EQ(w.Pack.Images[2].name, "first");

    w.ListBox1->setFocus();
    QTest::keyClick(w.ListBox1, Qt::Key_Delete);  // the last: the new last is selected
    EXPECT_EQ(w.Pack.ImageCount(), 2);
    EXPECT_EQ(w.Selected(), 1);

    // Keys typed into the atlas text stay there.
    w.PageControl1->setCurrentIndex(1);
    w.Memo1->setFocus();
    QTest::keyClicks(w.Memo1, QStringLiteral("12"));
    QTest::keyClick(w.Memo1, Qt::Key_Left);
    QTest::keyClick(w.Memo1, Qt::Key_Delete);
    QTest::keyClick(w.Memo1, Qt::Key_Insert);
    QTest::keyClick(w.Memo1, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(w.Pack.ImageCount(), 2);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("1"));
    w.PageControl1->setCurrentIndex(0);

    // Pixel commands on the selection.
    w.Select(0);
    w.Pack.Images[0].bitmap = PatternPicture(32, 32, 0x10);
    const TImage32 before = w.Pack.Images[0].bitmap;
    QTest::mouseClick(w.btn_flip, Qt::LeftButton);
    EXPECT_EQ(w.Pack.Images[0].bitmap.Pixel(3, 0), before.Pixel(3, 31));
    QTest::mouseClick(w.AlignSpeedButton1, Qt::LeftButton);
    EXPECT_EQ(w.Pack.Images[0].bitmap.Pixel(3, 0) >> 24, 0xFFu);
    QTest::mouseClick(w.AlignSpeedButton2, Qt::LeftButton);
    EXPECT_EQ(w.Pack.Images[0].bitmap.Pixel(3, 0), 0u);

    // The only image cannot go.
    w.Pack.Modified = false;
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    dialogs.AnswerMessage(DialogButton::Ok);
    w.ListBox1->setFocus();
    QTest::keyClick(w.ListBox1, Qt::Key_Delete);
    EXPECT_EQ(dialogs.MessageTexts().back(), u"you can't delete the only image!");
    EXPECT_EQ(w.Pack.ImageCount(), 1);
}

// What the close question does with each answer and save outcome.
TEST(ForgeWindow, TheCloseQuestionKeepsUnsavedWork)
{
    TempFolder folder;
    enum class Save { Done, AsCancelled, Fails };
    const struct {
        DialogButton answer;
        Save save;
        bool closes;
    } cases[] = {
        {DialogButton::Yes, Save::Done, true},   {DialogButton::Yes, Save::AsCancelled, false},
        {DialogButton::Yes, Save::Fails, false}, {DialogButton::No, Save::Done, true},
        {DialogButton::Cancel, Save::Done, false},
    };
    for (const auto& c : cases) {
        const fs::path file = WritePack(folder / "p.gl2d", {{4, 4}});
        const std::vector<uint8_t> onDisk = Bytes(file);
        ScriptedDialogs dialogs;
        Forge f(file);
        Twnd_forge& w = f.w;
        QTest::mouseClick(w.btn_flip, Qt::LeftButton);
        ASSERT_TRUE(w.Pack.Modified);
        if (c.save == Save::AsCancelled) w.Pack.PackFileName.clear();
        if (c.save == Save::Fails) w.Pack.PackFileName = folder / "missing" / "p.gl2d";
        dialogs.AnswerMessage(c.answer);
        if (c.answer == DialogButton::Yes && c.save == Save::Fails) dialogs.AnswerMessage(DialogButton::Ok);
        if (c.answer == DialogButton::Yes && c.save != Save::Done) dialogs.AnswerSaveFile(std::nullopt);
        EXPECT_EQ(w.close(), c.closes);
        EXPECT_EQ(dialogs.MessageTexts().front(), u"File has changed, save?");
        const bool saved = c.answer == DialogButton::Yes && c.save == Save::Done;
        EXPECT_EQ(Bytes(file) != onDisk, saved);
        EXPECT_EQ(w.Pack.Modified, !saved);
        if (!c.closes) EXPECT_EQ(w.Pack.ImageCount(), 1);
    }

    // New and Open ask the same; Cancel keeps the pack.
    const fs::path file = WritePack(folder / "q.gl2d", {{4, 4}, {4, 4}});
    ScriptedDialogs dialogs;
    Forge f(file);
    QTest::mouseClick(f.w.btn_flip, Qt::LeftButton);
    dialogs.AnswerMessage(DialogButton::Cancel);
    QTest::keyClick(&f.w, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.w.Pack.ImageCount(), 2);
    dialogs.AnswerOpenFile(file.u16string()).AnswerMessage(DialogButton::Cancel);
    QTest::mouseClick(f.w.btn_open, Qt::LeftButton);
    EXPECT_TRUE(f.w.Pack.Modified);
}

TEST(ForgeWindow, SaveAsAsksBeforeReplacingTheRenamedFile)
{
    TempFolder folder;
    const fs::path existing = WritePack(folder / "x.gl2d", {{4, 4}, {4, 4}});
    const std::vector<uint8_t> onDisk = Bytes(existing);
    ScriptedDialogs dialogs;
    Forge f;
    QTest::keyClick(&f.w, Qt::Key_N, Qt::ControlModifier);
    dialogs.AnswerSaveFile((folder / "x.png").u16string()).AnswerMessage(DialogButton::No);
    f.w.Savetxdas1->trigger();
    EXPECT_EQ(dialogs.MessageTexts().back(), u"\"" + existing.u16string() + u"\" already exists. Replace it?");
    EXPECT_EQ(Bytes(existing), onDisk);
    dialogs.AnswerSaveFile((folder / "x.png").u16string()).AnswerMessage(DialogButton::Yes);
    f.w.Savetxdas1->trigger();
    EXPECT_NE(Bytes(existing), onDisk);
    EXPECT_EQ(f.w.windowTitle(), QStringLiteral("Pixelforge: x.gl2d"));
    EXPECT_FALSE(f.w.Pack.Modified);
}

TEST(ForgeWindow, ExportTellsSingleFromDoubleClicks)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{4, 4}}));
    Twnd_forge& w = f.w;
    QTest::mouseClick(w.btn_export1, Qt::LeftButton);
    EXPECT_TRUE(w.ExportTimer->isActive());
    EXPECT_FALSE(w.exportmenu->isVisible());
    w.ExportTimer->stop();
    w.ExportWaitEnded();  // what the timer runs when it fires
    EXPECT_TRUE(w.exportmenu->isVisible());
    w.exportmenu->hide();

    dialogs.AnswerSaveFile((folder / "out").u16string());
    QTest::mouseClick(w.btn_export1, Qt::LeftButton);
    QTest::mouseClick(w.btn_export1, Qt::LeftButton);
    w.ExportTimer->stop();
    w.ExportWaitEnded();
    EXPECT_FALSE(w.exportmenu->isVisible());
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, u"img0");  // the image's name proposed
    EXPECT_EQ(LoadImageFile(folder / "out.png"), w.Pack.Images[0].bitmap);
}

TEST(ForgeWindow, ImportOfMissingAndDamagedFilesChangesNothing)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{4, 4}}));
    Twnd_forge& w = f.w;
    const TImage32 before = w.Pack.Images[0].bitmap;
    // A file gone since the dialog chose it, and one that is no picture: each named in the message.
    std::ofstream(folder / "bad.png") << "not a picture";
    for (const char* name : {"gone.png", "bad.png"}) {
        dialogs.AnswerOpenFile((folder / name).u16string()).AnswerMessage(DialogButton::Ok);
        QTest::mouseClick(w.btn_import1, Qt::LeftButton);
        EXPECT_NE(dialogs.MessageTexts().back().find(UTF8ToUTF16(name)), std::u16string::npos)
            << UTF16ToUTF8(dialogs.MessageTexts().back());
    }
    EXPECT_EQ(w.Pack.Images[0].bitmap, before);
    EXPECT_FALSE(w.Pack.Modified);

    WritePicture(folder / "pic.png", PatternPicture(6, 5));
    dialogs.AnswerOpenFile((folder / "pic.png").u16string());
    QTest::mouseClick(w.btn_import1, Qt::LeftButton);
    EXPECT_EQ(w.Pack.Images[0].bitmap, PatternPicture(6, 5));
    EXPECT_TRUE(w.Pack.Modified);
}

// The pack never grows past what opens again: adds are refused with a word and the list stays true to
// the pack; a save beyond it writes nothing and asks for no other name; images the map editor cannot
// load are named at the save, which goes on.
TEST(ForgeWindow, PacksSavedOpenAgainHereAndInTheMapEditor)
{
    TempFolder folder;
    const fs::path file = WritePack(folder / "p.gl2d", {{32, 32}, {100, 64}});
    const fs::path picture = WritePicture(folder / "a.png", PatternPicture(32, 32));
    ScriptedDialogs dialogs;
    Forge f(file);
    Twnd_forge& w = f.w;
    w.Pack.PixelBudget = w.Pack.PixelBytes() + 32 * 32 * 4;
    QSignalSpy announced(w.ListModel, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(w.ListModel, &QAbstractItemModel::rowsInserted);
    w.ListBox1->setFocus();
    QTest::keyClick(w.ListBox1, Qt::Key_Insert, Qt::ControlModifier);  // fits exactly
    dialogs.AnswerMessage(DialogButton::Ok).AnswerMessage(DialogButton::Ok);
    QTest::keyClick(w.ListBox1, Qt::Key_Insert, Qt::ControlModifier);
    DropFiles(w, {picture, picture});
    ASSERT_EQ(dialogs.MessageTexts().size(), 2u);
    EXPECT_EQ(dialogs.MessageTexts()[0].rfind(u"A pack holds at most 1 MiB of pixels", 0), 0u);
    EXPECT_NE(dialogs.MessageTexts()[1].find(u" 2 file(s) were not added."), std::u16string::npos);
    EXPECT_EQ(w.Pack.ImageCount(), 3);
    EXPECT_EQ(w.ListBox1->model()->rowCount(), 3);
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(inserted.count(), 1);

    // Saved: one warning naming the image the map editor refuses.
    dialogs.AnswerMessage(DialogButton::Ok);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.MessageTexts().size(), 3u);
    EXPECT_EQ(dialogs.MessageTexts()[2], MapEditorWarning(w.Pack.Images));
    EXPECT_NE(dialogs.MessageTexts()[2].find(u"1 \"img1\" 100 x 64"), std::u16string::npos);
    EXPECT_FALSE(w.Pack.Modified);
    TForgePack reopened;
    reopened.LoadTexturePack(file);
    EXPECT_EQ(reopened.ImageCount(), 3);

    // Beyond the budget: nothing written, and the close question keeps the window open.
    const std::vector<uint8_t> onDisk = Bytes(file);
    w.Pack.PixelBudget = 32 * 32 * 4;
    QTest::mouseClick(w.btn_flip, Qt::LeftButton);
    dialogs.AnswerMessage(DialogButton::Yes).AnswerMessage(DialogButton::Ok);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(dialogs.MessageTexts().back().rfind(u"The pictures hold", 0), 0u);
    EXPECT_EQ(Bytes(file), onDisk);
    EXPECT_TRUE(w.Pack.Modified);
}

TEST(ForgeWindow, DroppedFiles)
{
    TempFolder folder;
    const fs::path pack = WritePack(folder / "p.gl2d", {{4, 4}, {4, 4}, {8, 8}});
    const fs::path a = WritePicture(folder / "a.png", PatternPicture(3, 3, 0xFF, 1));
    const fs::path b = WritePicture(folder / "b.png", PatternPicture(5, 3, 0xFF, 2));
    const fs::path c = WritePicture(folder / "c.tga", PatternPicture(2, 7, 0xFF, 3));
    std::ofstream(folder / "bad.png") << "x";
    ScriptedDialogs dialogs;
    Forge f;
    Twnd_forge& w = f.w;

    DropFiles(w, {pack, a});  // the pack alone, then marked changed
    EXPECT_EQ(w.Pack.ImageCount(), 3);
    EXPECT_TRUE(w.Pack.Modified);
    EXPECT_TRUE(w.btn_flip->isEnabled());

    DropFiles(w, {a});  // into the selection
    EXPECT_EQ(w.Pack.Images[0].bitmap, PatternPicture(3, 3, 0xFF, 1));

    w.Select(2);
    DropFiles(w, {a, b, c});  // three copies of image 2
    ASSERT_EQ(w.Pack.ImageCount(), 6);
    EXPECT_EQ(w.ListBox1->model()->rowCount(), 6);
    EXPECT_EQ(Names(w.Pack), (std::vector<std::string>{"img0", "img1", "img2", "img2", "img2", "img2"}));
    EXPECT_EQ(w.Pack.Images[3].bitmap, PatternPicture(3, 3, 0xFF, 1));
    EXPECT_EQ(w.Pack.Images[4].bitmap, PatternPicture(5, 3, 0xFF, 2));
    EXPECT_EQ(w.Pack.Images[5].bitmap, PatternPicture(2, 7, 0xFF, 3));

    dialogs.AnswerMessage(DialogButton::Ok);
    DropFiles(w, {a, folder / "bad.png", b});
    EXPECT_EQ(w.Pack.ImageCount(), 8);
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    EXPECT_NE(dialogs.MessageTexts()[0].find(u"bad.png"), std::u16string::npos);
}

// Before a pack is open the Atlas page takes no typing: it would belong to no image. A click into it
// and keys typed go where a user's would: to the widget that has the focus then.
TEST(ForgeWindow, WithoutAPackTheAtlasTakesNoText)
{
    ScriptedDialogs dialogs;
    Forge f;
    Twnd_forge& w = f.w;
    auto typeIntoAtlas = [&] {
        QTest::mouseClick(w.PageControl1->tabBar(), Qt::LeftButton, {}, w.PageControl1->tabBar()->tabRect(1).center());
        ASSERT_EQ(w.PageControl1->currentIndex(), 1);
        QTest::mouseClick(w.Memo1->viewport(), Qt::LeftButton, {}, w.Memo1->viewport()->rect().center());
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClicks(focus != nullptr ? focus : &w, QStringLiteral("12"));
    };
    typeIntoAtlas();
    EXPECT_FALSE(w.Memo1->isEnabled());
    EXPECT_EQ(w.Memo1->toPlainText(), QString());

    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(w.Pack.ImageCount(), 1);
    typeIntoAtlas();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("12"));
}

// Export all into a folder that holds files of the same names asks once, and each answer leaves the folder
// as its words say: Replace writes every image, Keep existing leaves the artist's files byte for byte and
// writes only the missing one, Cancel writes nothing.
TEST(ForgeWindow, ExportAllAsksOnceAndEachAnswerDoesWhatItSays)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{4, 4}, {8, 8}, {4, 8}}));
    Twnd_forge& w = f.w;
    const auto exportAllTo = [&](const fs::path& out, std::optional<DialogButton> answer) {
        dialogs.AnswerSaveFile((out / "x.png").u16string());
        if (answer) dialogs.AnswerMessage(*answer);
        ChooseFromMenu(w, *w.Image1, *w.Exportalltexturestotga1);
    };
    const auto filesIn = [](const fs::path& dir) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    };
    const auto exported = [&](const fs::path& file, int image) {
        return fs::is_regular_file(file) && LoadImageFile(file) == w.Pack.Images[image].bitmap;
    };

    struct Case {
        DialogButton answer;
        bool replaced, missingWritten;
    };
    for (const Case c : {Case{DialogButton::Yes, true, true}, Case{DialogButton::No, false, true},
                         Case{DialogButton::Cancel, false, false}}) {
        SCOPED_TRACE(int(c.answer));
        const fs::path out = folder / ("out" + std::to_string(int(c.answer)));
        fs::create_directory(out);
        // The artist's own pictures under two of the names.
        WritePicture(out / "img0.png", PatternPicture(2, 2, 0xFF, 0x70));
        WritePicture(out / "img2.png", PatternPicture(3, 3, 0xFF, 0x71));
        const std::vector<uint8_t> own0 = Bytes(out / "img0.png"), own2 = Bytes(out / "img2.png");
        const size_t asked = dialogs.MessageTexts().size();

        exportAllTo(out, c.answer);
        ASSERT_EQ(dialogs.MessageTexts().size(), asked + 1);
        const ScriptedDialogs::Shown& box = dialogs.History().back();
        EXPECT_EQ(box.text, u"2 of the 3 files to export already exist in \"" + out.u16string() + u"\".\r\r"
                            u"Replace: every image is written, the existing files replaced.\r"
                            u"Keep existing: the existing files stay as they are; only the missing one is written.\r"
                            u"Cancel: nothing is written.");
        EXPECT_EQ(box.labels, (std::vector<std::u16string>{u"Replace", u"Keep existing", u"Cancel"}));
        EXPECT_EQ(box.buttons, (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::Cancel}));
        EXPECT_EQ(box.defaultButton, DialogButton::Cancel);  // Enter and closing the box write nothing

        if (c.replaced) {
            EXPECT_TRUE(exported(out / "img0.png", 0));
            EXPECT_TRUE(exported(out / "img2.png", 2));
        } else {
            EXPECT_EQ(Bytes(out / "img0.png"), own0);
            EXPECT_EQ(Bytes(out / "img2.png"), own2);
        }
        EXPECT_EQ(exported(out / "img1.png", 1), c.missingWritten);
        const std::set<std::string> before{"img0.png", "img2.png"}, all{"img0.png", "img1.png", "img2.png"};
        EXPECT_EQ(filesIn(out), c.missingWritten ? all : before);
    }

    // Every file there already: keeping them all would be Cancel by another name, so it is not offered.
    const fs::path full = folder / ("out" + std::to_string(int(DialogButton::Yes)));
    exportAllTo(full, DialogButton::Cancel);
    EXPECT_EQ(dialogs.History().back().text, u"3 of the 3 files to export already exist in \"" + full.u16string() +
                                                 u"\".\r\rReplace: every image is written, the existing files "
                                                 u"replaced.\rCancel: nothing is written.");
    EXPECT_EQ(dialogs.History().back().labels, (std::vector<std::u16string>{u"Replace", u"Cancel"}));

    // Nothing there yet: nothing to ask.
    const size_t asked = dialogs.MessageTexts().size();
    const fs::path fresh = folder / "fresh";
    fs::create_directory(fresh);
    exportAllTo(fresh, std::nullopt);
    EXPECT_EQ(dialogs.MessageTexts().size(), asked);
    EXPECT_TRUE(exported(fresh / "img2.png", 2));
}

// Export all into a folder where a subfolder bears one export name: that image alone is not written, with either
// answer, and one message at the end names it with the number written; the subfolder counts as no file.
TEST(ForgeWindow, ExportAllWritesEveryImageItCanAndNamesTheOneItCannot)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{4, 4}, {8, 8}, {4, 8}, {2, 2}}));
    Twnd_forge& w = f.w;
    const auto exported = [&](const fs::path& file, int image) {
        return fs::is_regular_file(file) && LoadImageFile(file) == w.Pack.Images[image].bitmap;
    };
    const struct {
        std::optional<DialogButton> answer;  // none: no artist's file, nothing asked
        const char16_t* written;
    } cases[] = {
        {DialogButton::Yes, u"3 of the 4 images written to \""},
        {DialogButton::No, u"2 of the 4 images written to \""},
        {std::nullopt, u"3 of the 4 images written to \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer ? int(*c.answer) : -1);
        const fs::path out = folder / ("out" + std::to_string(c.answer ? int(*c.answer) : -1));
        fs::create_directories(out / "img1.png");
        std::vector<uint8_t> own;
        if (c.answer) {
            WritePicture(out / "img3.png", PatternPicture(3, 3, 0xFF, 0x71));
            own = Bytes(out / "img3.png");
        }
        const size_t shown = dialogs.History().size();
        dialogs.AnswerSaveFile((out / "x.png").u16string());
        if (c.answer) dialogs.AnswerMessage(*c.answer);
        dialogs.AnswerMessage(DialogButton::Ok);
        ChooseFromMenu(w, *w.Image1, *w.Exportalltexturestotga1);

        ASSERT_EQ(dialogs.History().size(), shown + (c.answer ? 3 : 2));  // the save dialog, the question, the end
        if (c.answer) {
            const ScriptedDialogs::Shown& question = dialogs.History()[shown + 1];
            EXPECT_EQ(question.text, u"1 of the 4 files to export already exists in \"" + out.u16string() + u"\".\r"
                                     u"1 other name is taken by a folder or something else that is not a file: its "
                                     u"image cannot be written.\r\r"
                                     u"Replace: every other image is written, the existing file replaced.\r"
                                     u"Keep existing: the existing file stays as it is; only the 2 missing ones are "
                                     u"written.\r"
                                     u"Cancel: nothing is written.");
            EXPECT_EQ(question.defaultButton, DialogButton::Cancel);
        }
        const ScriptedDialogs::Shown& end = dialogs.History().back();
        EXPECT_EQ(end.kind, DialogKind::Warning);
        const std::u16string kept = c.answer == DialogButton::No ? u", 1 existing file kept" : u"";
        EXPECT_EQ(end.text, c.written + out.u16string() + u"\"" + kept + u"; this one could not be:");
        EXPECT_EQ(end.details, u"1: \"img1\": \"" + (out / "img1.png").u16string() + u"\" is a folder");
        EXPECT_TRUE(exported(out / "img0.png", 0));
        EXPECT_TRUE(exported(out / "img2.png", 2));
        EXPECT_TRUE(fs::is_directory(out / "img1.png"));
        if (c.answer == DialogButton::No)
            EXPECT_EQ(Bytes(out / "img3.png"), own);
        else
            EXPECT_TRUE(exported(out / "img3.png", 3));
        EXPECT_FALSE(wnd_progress->isVisible());
        EXPECT_TRUE(w.isEnabled());
    }
}

// Two images whose names differ only in letter case get two files that no volume folds into one.
TEST(ForgeWindow, ExportAllGivesNamesDifferingOnlyInCaseTheirOwnFiles)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{4, 4}, {8, 8}}));
    Twnd_forge& w = f.w;
    w.Pack.Images[0].name = "Grass";
    w.Pack.Images[1].name = "grass";
    const fs::path out = folder / "out";
    fs::create_directory(out);
    dialogs.AnswerSaveFile((out / "x.png").u16string());
    ChooseFromMenu(w, *w.Image1, *w.Exportalltexturestotga1);
    EXPECT_EQ(dialogs.History().size(), 1u);  // the folder only: no question, no message
    EXPECT_EQ(LoadImageFile(out / "Grass.png"), w.Pack.Images[0].bitmap);
    EXPECT_EQ(LoadImageFile(out / "grass (2).png"), w.Pack.Images[1].bitmap);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
}

// Export all into a folder that is missing or cannot be written says so once, naming the folder and why,
// before any image is tried: nothing is asked or written, and an unnamed image is given no name.
TEST(ForgeWindow, ExportAllRefusesAFolderItCannotWriteBeforeAnyImage)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{4, 4}, {8, 8}, {4, 8}}));
    Twnd_forge& w = f.w;
    w.Pack.Images[1].name.clear();
    const fs::path locked = folder / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    const auto everything = [&] {
        std::set<fs::path> all;
        for (const auto& e : fs::recursive_directory_iterator(folder.path())) all.insert(e.path());
        return all;
    };
    const std::set<fs::path> before = everything();
    const struct {
        fs::path out;
        const char16_t* reason;
    } cases[] = {{folder / "missing", u"No such file or directory"}, {locked, u"the folder is read-only"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out.string());
        const size_t shown = dialogs.History().size();
        dialogs.AnswerSaveFile((c.out / "x.png").u16string());
        dialogs.AnswerMessage(DialogButton::Ok);
        ChooseFromMenu(w, *w.Image1, *w.Exportalltexturestotga1);
        ASSERT_EQ(dialogs.History().size(), shown + 2);  // the save dialog, the one line
        EXPECT_EQ(dialogs.History().back().kind, DialogKind::Warning);
        EXPECT_EQ(dialogs.History().back().text, u"Cannot export to \"" + c.out.u16string() + u"\": " + c.reason);
        EXPECT_EQ(w.Pack.Images[1].name, "");
        EXPECT_EQ(everything(), before);
    }
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

// The program's real boxes for messages and questions; the folder of the save dialog from the test.
class RealBoxes final : public Dialogs {
public:
    explicit RealBoxes(std::u16string saveAs) : saveAs_(std::move(saveAs)), previous_(SetDialogs(this)) {}
    ~RealBoxes() override { SetDialogs(previous_); }
    RealBoxes(const RealBoxes&) = delete;
    RealBoxes& operator=(const RealBoxes&) = delete;

    DialogButton Message(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                         const std::vector<DialogButton>& buttons, DialogButton defaultButton) override
    {
        return real_.Message(kind, caption, text, buttons, defaultButton);
    }
    DialogButton Choose(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                        const std::vector<DialogChoice>& choices, DialogButton defaultButton) override
    {
        return real_.Choose(kind, caption, text, choices, defaultButton);
    }
    DialogButton MessageWithDetails(DialogKind kind, const std::u16string& caption, const std::u16string& text,
                                    const std::u16string& details, const std::vector<DialogButton>& buttons,
                                    DialogButton defaultButton) override
    {
        return real_.MessageWithDetails(kind, caption, text, details, buttons, defaultButton);
    }
    std::optional<std::u16string> OpenFileName(const std::u16string&, const std::u16string&,
                                               const std::u16string&) override
    {
        ADD_FAILURE() << "unexpected open-file dialog";
        return std::nullopt;
    }
    std::optional<std::u16string> SaveFileName(const std::u16string&, const std::u16string&,
                                               const std::u16string&) override
    {
        return saveAs_;
    }
    std::optional<uint32_t> PickColor(uint32_t) override { return std::nullopt; }

private:
    QtDialogs real_;
    std::u16string saveAs_;
    Dialogs* previous_;
};

// Acts once on each Qt message box that shows, from inside the box's own loop, as a user would; a box that
// the act leaves open fails the test and is closed.
class BoxUser {
public:
    explicit BoxUser(std::function<void(QMessageBox&)> act)
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this, act] {
            if (busy_) return;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(top);
                if (box == nullptr || !box->isVisible() || box == last_) continue;
                busy_ = true;
                last_ = box;
                box->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                act(*box);
                if (!QTest::qWaitFor([&] { return last_.isNull() || !last_->isVisible(); })) {
                    ADD_FAILURE() << "the box stayed open: " << box->text().toStdString();
                    box->reject();
                }
                busy_ = false;
                return;
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QPointer<QMessageBox> last_;
    bool busy_ = false;
};

// 44 images exported where each name is a read-only file: the real question and end message keep to the
// screen's height, Enter on the question answers its default (Cancel: nothing written), and after
// Replace every failure is readable in the end message's details, which scroll.
TEST(ForgeWindow, ExportAllsRealBoxesKeepToTheScreen)
{
    constexpr int Count = 44;
    TempFolder folder;
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    Forge f(WritePack(folder / "p.gl2d", std::vector<std::pair<int, int>>(Count, {4, 4})));
    Twnd_forge& w = f.w;
    const fs::path out = folder / "out";
    fs::create_directory(out);
    for (int i = 0; i < Count; ++i) {
        const fs::path file = WritePicture(out / ("img" + std::to_string(i) + ".png"), PatternPicture(2, 2));
        fs::permissions(file, fs::perms::owner_read);
    }
    const std::vector<uint8_t> own = Bytes(out / "img0.png");
    RealBoxes boxes((out / "x.png").u16string());

    struct Seen {
        std::string text, details, shownDetails;
        int height = 0, room = 0;
    };
    std::vector<Seen> seen;
    bool replace = false;  // the question's answer: Enter, or a click on Replace
    BoxUser user([&](QMessageBox& box) {
        Seen s{box.text().toStdString(), box.detailedText().toStdString(), {}, box.frameGeometry().height(),
               box.screen()->availableGeometry().height()};
        if (const auto* details = box.findChild<QTextEdit*>(); details != nullptr && details->isVisible())
            s.shownDetails = details->toPlainText().toStdString();
        seen.push_back(s);
        QAbstractButton* replaceButton = nullptr;
        for (QAbstractButton* b : box.buttons())
            if (b->text() == QStringLiteral("Replace")) replaceButton = b;
        if (replace && replaceButton != nullptr)
            x.Click(replaceButton->mapToGlobal(replaceButton->rect().center()));
        else
            x.KeyClick(Qt::Key_Return);
    });
    const auto unchanged = [&] {
        for (int i = 0; i < Count; ++i)
            if (Bytes(out / ("img" + std::to_string(i) + ".png")) != own) return false;
        return std::distance(fs::directory_iterator(out), fs::directory_iterator()) == Count;
    };

    ChooseFromMenu(w, *w.Image1, *w.Exportalltexturestotga1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty() && QApplication::activeModalWidget() == nullptr; }));
    ASSERT_EQ(seen.size(), 1u);  // the question alone: Enter answered Cancel
    EXPECT_EQ(seen[0].text.rfind("44 of the 44 files to export already exist in", 0), 0u) << seen[0].text;
    EXPECT_LE(seen[0].height, seen[0].room);
    EXPECT_TRUE(unchanged());

    replace = true;
    ChooseFromMenu(w, *w.Image1, *w.Exportalltexturestotga1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 3 && QApplication::activeModalWidget() == nullptr; }));
    const Seen& end = seen[2];
    EXPECT_EQ(end.text, "0 of the 44 images written to \"" + out.string() + "\"; these could not be:");
    EXPECT_LE(end.height, end.room);
    EXPECT_EQ(end.shownDetails, end.details);  // open at once, in the part that scrolls
    std::string expected;
    for (int i = 0; i < Count; ++i) {
        const std::string n = std::to_string(i), file = (out / ("img" + n + ".png")).string();
        expected += (i > 0 ? "\n" : "") + n + ": \"img" + n + "\": Cannot save \"" + file + "\": \"" + file +
                    "\" is read-only";
    }
    EXPECT_EQ(end.details, expected);
    EXPECT_TRUE(unchanged());
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(wnd_progress->isVisible());
}

// Move down and Move up keep the moved image in sight in either list form, past the list's edge.
TEST(ForgeWindow, MovedImageStaysInView)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", std::vector<std::pair<int, int>>(20, {8, 8})));
    Twnd_forge& w = f.w;
    for (const bool columns : {true, false}) {
        SCOPED_TRACE(columns);
        if (w.cbox_columns->isChecked() != columns) QTest::mouseClick(w.cbox_columns, Qt::LeftButton);
        const QModelIndex last = w.ListModel->index(19);
        ASSERT_FALSE(w.ListBox1->viewport()->rect().intersects(w.ListBox1->visualRect(last)))
            << "the list must show fewer than 20 images";
        const std::string moved = w.Pack.Images[0].name;
        QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {},
                          w.ListBox1->visualRect(w.ListModel->index(0)).center());
        ASSERT_EQ(w.Selected(), 0);
        const auto inView = [&](int i) {
            QCoreApplication::processEvents();
            return w.Selected() == i && w.Pack.Images[i].name == moved &&
                   w.ListBox1->viewport()->rect().contains(w.ListBox1->visualRect(w.ListModel->index(i)));
        };
        for (int i = 1; i < 20; ++i) {
            QTest::mouseClick(w.btn_down, Qt::LeftButton);
            ASSERT_TRUE(inView(i)) << "down to " << i;
        }
        for (int i = 18; i >= 0; --i) {
            QTest::mouseClick(w.btn_up, Qt::LeftButton);
            ASSERT_TRUE(inView(i)) << "up to " << i;
        }
    }
}

// Compress all warns before a see-through picture without the Alpha flag loses its alpha as DXT1, and
// afterwards the picture and its thumbnail show the holes the pack stores; Decompress all gives the
// pixels back.
TEST(ForgeWindow, CompressAllWarnsOfLostAlphaAndShowsWhatThePackStores)
{
    TempFolder folder;
    TForgePack made;
    for (const char* name : {"wall", "fence", "glass"}) {
        TTeximagepack image;
        image.name = name;
        image.bitmap = TImage32(64, 64);
        image.bitmap.Fill(0xFF103808);  // a colour DXT blocks keep exactly
        made.Images.push_back(image);
    }
    made.Images[1].bitmap.FillRect(0, 0, 32, 64, 0x20103808);  // the left half see-through
    made.Images[2].bitmap.FillRect(0, 0, 32, 64, 0x20103808);
    made.Images[2].alpha = true;
    made.SaveTexturePack(folder / "p.gl2d");
    ScriptedDialogs dialogs;
    Forge f(folder / "p.gl2d");
    Twnd_forge& w = f.w;
    w.Select(1);
    const std::u16string warning = u"These images have see-through pixels but no Alpha flag. They are stored as "
                                   u"DXT1, their see-through pixels become holes or opaque:\r1 \"fence\"\r\r"
                                   u"Compress all images anyway?";

    dialogs.AnswerMessage(DialogButton::No);
    ChooseFromMenu(w, *w.Image1, *w.Compressallimages1);
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::u16string>{warning});
    for (const TTeximagepack& image : w.Pack.Images) EXPECT_EQ(image.compression, CompressionNone);
    EXPECT_FALSE(w.Pack.Modified);

    dialogs.AnswerMessage(DialogButton::Yes);
    ChooseFromMenu(w, *w.Image1, *w.Compressallimages1);
    EXPECT_EQ(dialogs.MessageTexts().size(), 2u);
    ASSERT_EQ(w.Pack.Images[1].compression, CompressionDXT1);
    EXPECT_EQ(w.Pack.Images[2].compression, CompressionDXT3);
    const QColor hole(255, 255, 255), kept(0x10, 0x38, 0x08);
    const QImage picture = w.Texview->grab().toImage();
    EXPECT_EQ(picture.pixelColor(10, 10), hole);
    EXPECT_EQ(picture.pixelColor(50, 10), kept);
    const QImage list = w.ListBox1->viewport()->grab().toImage();
    for (int i : {1, 2}) {
        const QRect r = w.ListBox1->visualRect(w.ListModel->index(i));
        const TIntRect thumb = ListThumbnailPlace({r.left(), r.top(), r.right() + 1, r.bottom() + 1}).picture;
        EXPECT_EQ(list.pixelColor(thumb.Left + 8, thumb.Top + 30), i == 1 ? hole : kept) << i;
        EXPECT_EQ(list.pixelColor(thumb.Right - 8, thumb.Top + 30), kept) << i;
    }

    // Decompress all gives the pictures back as they were before, and shows them.
    ChooseFromMenu(w, *w.Image1, *w.Decompressallimages1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.Pack.Images[i].compression, CompressionNone) << i;
        EXPECT_EQ(w.Pack.Images[i].bitmap, made.Images[i].bitmap) << i;
    }
    EXPECT_EQ(w.Texview->grab().toImage().pixelColor(10, 10), kept);
    const QRect r = w.ListBox1->visualRect(w.ListModel->index(1));
    const TIntRect thumb = ListThumbnailPlace({r.left(), r.top(), r.right() + 1, r.bottom() + 1}).picture;
    EXPECT_EQ(w.ListBox1->viewport()->grab().toImage().pixelColor(thumb.Left + 8, thumb.Top + 30), kept);
}

// Drives the real properties dialog: script runs on the shown dialog, then its result is returned.
void DriveProperties(Twnd_forge& w, const std::function<void(Twnd_texproperties&)>& script)
{
    w.RunDialog = [script](QDialog& dialog) {
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        QTest::qWaitForWindowExposed(&dialog);
        script(static_cast<Twnd_texproperties&>(dialog));
        dialog.hide();
        return dialog.result();
    };
}

QRgb IconPixel(const Twnd_texproperties& d)
{
    return d.icon->pixmap().toImage().pixel(16, 16);
}

// Files dragged with the X pointer: a picture dropped before a pack is open says what is missing; one
// dropped onto the Atlas page is the window's to import, and the atlas text takes no "file://" line.
TEST(ForgeWindow, FilesDroppedWithThePointer)
{
    TempFolder folder;
    const fs::path picture = WritePicture(folder / "a.png", PatternPicture(8, 8));
    const fs::path pack = WritePack(folder / "p.gl2d", {{4, 4}});
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    ScriptedDialogs dialogs;
    Forge f;
    Twnd_forge& w = f.w;
    dialogs.AnswerMessage(DialogButton::Ok);
    DragFilesWithPointer(x, w, w.ScrollBox1->viewport()->mapToGlobal(w.ScrollBox1->viewport()->rect().center()),
                         {picture});
    EXPECT_EQ(dialogs.MessageTexts(), (std::vector<std::u16string>{u"A picture is imported into an image of an open "
                                                                   u"pack: open a pack or make a new one (File > "
                                                                   u"New) first."}));
    EXPECT_EQ(w.Pack.ImageCount(), 0);

    dialogs.AnswerOpenFile(pack.u16string());
    QTest::mouseClick(w.btn_open, Qt::LeftButton);
    ASSERT_EQ(w.Pack.ImageCount(), 1);
    w.Pack.Images[0].atlas = {IOffsettedRect{{0, 0, 4, 4, 0, 0, 0, 0}}};
    w.ListBox1Click();
    w.PageControl1->setCurrentIndex(1);
    DragFilesWithPointer(x, *w.Memo1, w.Memo1->viewport()->mapToGlobal(w.Memo1->viewport()->rect().center()),
                         {picture});
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("0 0 4 4 0 0 0 0"));
    ASSERT_EQ(w.Pack.Images[0].atlas.size(), 1u);
    EXPECT_EQ(w.Pack.Images[0].atlas[0].values[2], 4);
    EXPECT_EQ(w.Pack.Images[0].bitmap, PatternPicture(8, 8));
    EXPECT_TRUE(w.Pack.Modified);
    EXPECT_EQ(dialogs.MessageTexts().size(), 1u);
}

TEST(PropertiesDialog, CompressionChoiceAndFields)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{8, 8}}));
    Twnd_forge& w = f.w;
    Twnd_texproperties& d = *wnd_texproperties;
    const QRgb raw = d.ImageList1[0].pixel(16, 16), dxt = d.ImageList1[1].pixel(16, 16);
    ASSERT_NE(raw, dxt);

    const struct {
        bool alpha;
        int clicks;
        QString shown;
        QRgb icon;
    } cases[] = {{true, 1, "DXT3", dxt}, {false, 1, "DXT1", dxt}, {true, 2, "none", raw}, {false, 0, "none", raw}};
    for (const auto& c : cases) {
        DriveProperties(w, [&](Twnd_texproperties& dlg) {
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Image properties (image #0)"));
            dlg.alphabox->setChecked(c.alpha);
            for (int k = 0; k < c.clicks; ++k) QTest::mouseClick(dlg.btn_compressed, Qt::LeftButton);
            dlg.alphabox->setChecked(!c.alpha);  // afterwards: changes nothing
            EXPECT_EQ(dlg.compressiontype->currentText(), c.shown);
            EXPECT_EQ(IconPixel(dlg), c.icon);
            QTest::keyClick(&dlg, Qt::Key_Escape);
        });
        QTest::mouseClick(w.btn_properties, Qt::LeftButton);
        EXPECT_FALSE(w.Pack.Modified);
        EXPECT_EQ(w.Pack.Images[0].compression, CompressionNone);
    }

    // Exit changes nothing; Enter in the name does not confirm; 20 characters at most, as a pack stores.
    DriveProperties(w, [&](Twnd_texproperties& dlg) {
        dlg.nameedit->setFocus();
        QTest::keyClicks(dlg.nameedit, QString(40, QChar('n')));
        EXPECT_EQ(dlg.nameedit->text().size(), 20);
        QTest::keyClick(dlg.nameedit, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        QTest::mouseClick(dlg.AlignSpeedButton1, Qt::LeftButton);
    });
    QTest::mouseClick(w.btn_properties, Qt::LeftButton);
    EXPECT_EQ(w.Pack.Images[0].name, "img0");
    EXPECT_FALSE(w.Pack.Modified);

    // Ok takes everything, but a number the pack cannot store keeps the dialog open with a word; Enter
    // in a number edit confirms.
    DriveProperties(w, [&](Twnd_texproperties& dlg) {
        dlg.nameedit->setText(QStringLiteral("bricks and mortar walls"));
        dlg.alphabox->setChecked(true);
        QTest::mouseClick(dlg.btn_compressed, Qt::LeftButton);
        for (QLineEdit* e : {dlg.Edit1, dlg.Edit2, dlg.Edit3}) e->clear();
        dlg.Edit1->setFocus();
        QTest::keyClicks(dlg.Edit1, QStringLiteral("-4"));
        QTest::keyClicks(dlg.Edit2, QStringLiteral("70000"));
        QTest::keyClicks(dlg.Edit3, QStringLiteral("99999"));
        EXPECT_EQ(dlg.Edit1->text(), QStringLiteral("4"));
        EXPECT_EQ(Twnd_texproperties::NumberOf(dlg.Edit2), std::nullopt);
        QTest::keyClick(dlg.Edit1, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        dlg.Edit2->clear();
        QTest::keyClicks(dlg.Edit2, QStringLiteral("65535"));
        QTest::keyClick(dlg.Edit1, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        dlg.Edit3->clear();
        QTest::keyClicks(dlg.Edit3, QStringLiteral("7"));
        QTest::keyClick(dlg.Edit1, Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible());
    });
    dialogs.AnswerMessage(DialogButton::Ok).AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(w.btn_properties, Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts(), (std::vector<std::u16string>{u"Rows must be a whole number from 0 to 65535.",
                                                                   u"Maximum index must be a whole number from 0 to 65535."}));
    const TTeximagepack& image = w.Pack.Images[0];
    EXPECT_EQ(image.name, "bricks and mortar wa");  // the 20 bytes a record keeps
    EXPECT_TRUE(image.alpha);
    EXPECT_EQ(image.compression, CompressionDXT3);
    EXPECT_EQ(image.columns, 4);
    EXPECT_EQ(image.rows, 65535);
    EXPECT_EQ(image.maxIndex, 7);
    EXPECT_TRUE(w.Pack.Modified);
    EXPECT_EQ(image.bitmap.Pixel(0, 0) >> 24, 0xFFu);  // the picture of the decoded blocks

    // The dialog shows the image's mode again.
    DriveProperties(w, [&](Twnd_texproperties& dlg) {
        EXPECT_EQ(dlg.compressiontype->currentText(), QStringLiteral("DXT3"));
        EXPECT_TRUE(dlg.btn_compressed->isChecked());
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    QTest::mouseClick(w.btn_properties, Qt::LeftButton);
}

// The name takes only characters its 8-bit code page stores; others are refused as they are typed,
// never stored as "?". A stored name keeps every byte it had and can be typed on.
TEST(PropertiesDialog, TheNameTakesOnlyWhatThePackStores)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{8, 8}}));
    Twnd_forge& w = f.w;
    DriveProperties(w, [&](Twnd_texproperties& dlg) {
        dlg.nameedit->setFocus();
        dlg.nameedit->selectAll();
        // One key a character, as a keyboard sends them (the emoji is one key of two UTF-16 units).
        for (const char* typed : {"S", "t", "r", "a", "\u00DF", "e", "\u20AC", "\u00FC", "\U0001F600", "\u0416", "x"})
            QTest::sendKeyEvent(QTest::Click, dlg.nameedit, Qt::Key_unknown, QString::fromUtf8(typed), Qt::NoModifier);
        EXPECT_EQ(dlg.nameedit->text(), QString::fromUtf8("Stra\u00DFe\u20AC\u00FCx"));
        QTest::mouseClick(dlg.AlignSpeedButton2, Qt::LeftButton);
    });
    QTest::mouseClick(w.btn_properties, Qt::LeftButton);
    EXPECT_EQ(w.Pack.Images[0].name, "Stra\xDF" "e\x80\xFCx");

    w.Pack.Images[0].name = "ab\x81";  // a byte the code page leaves undefined
    DriveProperties(w, [&](Twnd_texproperties& dlg) {
        dlg.nameedit->setFocus();
        dlg.nameedit->end(false);
        QTest::keyClicks(dlg.nameedit, QStringLiteral("c"));
        QTest::mouseClick(dlg.AlignSpeedButton2, Qt::LeftButton);
    });
    QTest::mouseClick(w.btn_properties, Qt::LeftButton);
    EXPECT_EQ(w.Pack.Images[0].name, "ab\x81" "c");
}

TEST(AboutBox, TheAssociationBox)
{
    TempFolder data;
    ScriptedDialogs dialogs;
    Forge f;
    Twnd_about& about = *wnd_about;
    int runs = 0;
    about.Association = std::make_unique<TGl2dAssociation>(data.path(), [&](auto&, auto&) { ++runs; });
    about.ProgramPath = "/opt/pixel forge/pixelforge";
    about.Association->Associate(about.ProgramPath);
    runs = 0;
    const auto stamp = fs::last_write_time(data / "applications/pixelforge.desktop");
    f.w.RunDialog = [](QDialog& d) {
        d.show();
        d.hide();
        return int(QDialog::Accepted);
    };
    for (int k = 0; k < 2; ++k) {
        QTest::mouseClick(f.w.menuBar(), Qt::LeftButton, {}, f.w.menuBar()->actionGeometry(f.w.About2).center());
        EXPECT_TRUE(about.asociate->isChecked());
    }
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(fs::last_write_time(data / "applications/pixelforge.desktop"), stamp);

    about.show();
    dialogs.AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(about.asociate, Qt::LeftButton);
    EXPECT_FALSE(fs::exists(data / "applications/pixelforge.desktop"));
    EXPECT_EQ(dialogs.MessageTexts().back(), u"association removed!");
    dialogs.AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(about.asociate, Qt::LeftButton);
    EXPECT_TRUE(about.Association->IsAssociated(about.ProgramPath));
    EXPECT_EQ(runs, 4);

    // A data folder that cannot be written: the reason, and the box unticked.
    const fs::path blocked = data / "blocked";
    std::ofstream(blocked) << "a file";
    about.Association = std::make_unique<TGl2dAssociation>(blocked, nullptr);
    about.asociate->setChecked(false);
    dialogs.AnswerMessage(DialogButton::Ok);
    QTest::mouseClick(about.asociate, Qt::LeftButton);
    EXPECT_FALSE(about.asociate->isChecked());
    EXPECT_EQ(dialogs.MessageTexts().back().rfind(u"Cannot set associations: ", 0), 0u);
    about.hide();
}

TEST(ForgeView, ListEntriesAndPicture)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{128, 64}, {4, 4}}));
    Twnd_forge& w = f.w;
    w.Pack.Images[0].bitmap.Fill(0x800000FF);  // blue, half transparent
    w.Pack.Images[1].alpha = true;
    w.ImageChanged(0);
    w.ListBox1Click();

    // Compact (230 wide: 3 columns): entry 1 has the red "+A" box, every entry its thumbnail.
    ASSERT_EQ(static_cast<TForgeListDelegate*>(w.ListBox1->itemDelegate())->Columns, 3);
    QImage list = w.ListBox1->viewport()->grab().toImage();
    const QRect first = w.ListBox1->visualRect(w.ListModel->index(0));
    const QRect second = w.ListBox1->visualRect(w.ListModel->index(1));
    EXPECT_EQ(list.pixelColor(first.right() - 30, first.top() + 30), QColor(0, 0, 255));
    EXPECT_EQ(list.pixelColor(second.left() + 4, second.top() + 4), QColor(255, 0, 0));
    EXPECT_NE(list.pixelColor(first.left() + 4, first.top() + 4), QColor(255, 0, 0));

    // One column: the thumbnail at the right of the full-width entry.
    w.cbox_columns->setChecked(false);
    list = w.ListBox1->viewport()->grab().toImage();
    const QRect entry = w.ListBox1->visualRect(w.ListModel->index(0));
    EXPECT_EQ(entry.height(), 70);
    EXPECT_EQ(list.pixelColor(entry.right() + 1 - 3 - 30, entry.top() + 3 + 30), QColor(0, 0, 255));
    w.Pack.Loading = true;  // nothing drawn while images are replaced
    const QImage loading = w.ListBox1->viewport()->grab().toImage();
    EXPECT_NE(loading.pixelColor(entry.right() + 1 - 3 - 30, entry.top() + 3 + 30), QColor(0, 0, 255));
    w.Pack.Loading = false;

    // The picture at levels 1 and 0, then the alpha view.
    EXPECT_EQ(w.Texview->size(), QSize(128, 64));
    QTest::mouseClick(w.btn_zoomin, Qt::LeftButton);
    EXPECT_EQ(w.Texview->size(), QSize(192, 96));
    EXPECT_EQ(w.Texview->grab().toImage().pixelColor(191, 95), QColor(0, 0, 255));
    QTest::mouseClick(w.btn_view_alpha, Qt::LeftButton);
    EXPECT_EQ(w.ZoomLevel(), 1);  // a new picture shows at level 1
    EXPECT_EQ(w.Texview->grab().toImage().pixelColor(5, 5), QColor(0x80, 0x80, 0x80));
}

// A single-column entry writes its lines beside the thumbnail, cut short to the room it has.
TEST(ForgeView, SingleColumnTextStaysBesideTheThumbnail)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{16, 16}}));
    Twnd_forge& w = f.w;
    TTeximagepack& image = w.Pack.Images[0];
    image.name = "a long name of stone";
    image.alpha = true;
    image.columns = 5;
    image.rows = 4;
    image.bitmap.Fill(0xFF0000FF);
    ApplyCompressionMode(image, CompressionDXT3);
    ASSERT_EQ(ListEntryLines(0, image)[2], u"DXT3 + Alpha + Grid 5 x 4");
    w.ImageChanged(0);
    w.Splitter1->setSizes({180, 506});
    QTest::mouseClick(w.cbox_columns, Qt::LeftButton);
    ASSERT_EQ(static_cast<TForgeListDelegate*>(w.ListBox1->itemDelegate())->Columns, 0);

    const QImage list = w.ListBox1->viewport()->grab().toImage();
    const QRect r = w.ListBox1->visualRect(w.ListModel->index(0));
    const TThumbnailPlace place = ListThumbnailPlace({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    const QColor base = w.ListBox1->palette().color(QPalette::Base);
    int textPixels = 0;
    for (int y = place.outline.Top; y < place.outline.Bottom; ++y) {
        for (int x = place.picture.Left; x < place.picture.Right; ++x)
            if (y >= place.picture.Top && y < place.picture.Bottom)
                ASSERT_EQ(list.pixelColor(x, y).rgba(), image.bitmap.Pixel(0, 0)) << x << ", " << y;
        for (int x = place.outline.Left - 3; x < place.outline.Left; ++x)  // a gap before the outline
            ASSERT_EQ(list.pixelColor(x, y), base) << x << ", " << y;
        for (int x = r.left() + 5; x < place.outline.Left - 3; ++x) textPixels += list.pixelColor(x, y) != base;
    }
    EXPECT_GT(textPixels, 100);  // the lines are there, beside it
}

// Compressed images show their stored blocks decoded, but what they show is not kept beside their
// bitmaps: after Compress all and a paint of every thumbnail, the pack holds its bitmaps and blocks, and
// what the images show holds at most the window's thumbnails and the one picture in the view.
TEST(ForgeView, ShownCompressedPicturesHoldNoCopyOfEachImage)
{
    constexpr int Count = 16, Side = 256;
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", std::vector<std::pair<int, int>>(Count, {Side, Side})));
    Twnd_forge& w = f.w;
    QTest::mouseClick(w.cbox_columns, Qt::LeftButton);  // one column: no index over the thumbnails
    w.ListBox1->viewport()->grab();
    const int64_t before = int64_t(AllocMeter::HeldBytes());

    ChooseFromMenu(w, *w.Image1, *w.Compressallimages1);
    int64_t blocks = 0;
    for (const TTeximagepack& image : w.Pack.Images) {
        ASSERT_EQ(image.compression, CompressionDXT1);
        blocks += int64_t(image.data.size());
    }
    for (int i = 0; i < Count; ++i) {  // every entry scrolled into the list and painted
        w.ListBox1->scrollTo(w.ListModel->index(i));
        const QImage list = w.ListBox1->viewport()->grab().toImage();
        const QRect r = w.ListBox1->visualRect(w.ListModel->index(i));
        ASSERT_TRUE(w.ListBox1->viewport()->rect().contains(r)) << i;
        const TIntRect thumb = ListThumbnailPlace({r.left(), r.top(), r.right() + 1, r.bottom() + 1}).picture;
        ASSERT_EQ(ToImage32(list.copy(thumb.Left, thumb.Top, thumb.Width(), thumb.Height())),
                  ListThumbnail(w.Pack.Images[i], false)) << i;
    }
    const int64_t shown = int64_t(AllocMeter::HeldBytes()) - before - blocks;
    const int64_t thumbnails = Count * 2 * ThumbnailWidth * ThumbnailHeight * 4;  // image and alpha view
    const int64_t bound = int64_t(PictureBytes(w.Pack.Images[0].bitmap)) + thumbnails;
    EXPECT_LE(shown, bound) << "the " << Count << " pictures of " << Side << " x " << Side << " hold "
                            << PictureBytes(w.Pack.Images[0].bitmap) * Count << " bytes";
}

// A compressed picture that there is no room to decode shows its bitmap, in the list and in the view,
// without a message; with room again it shows its stored blocks, the list's thumbnail too, though the
// image itself did not change. So in the image view and in the alpha view alike.
TEST(ForgeView, ACompressedPictureWithoutRoomToDecodeShowsItsBitmap)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{2048, 64}, {16, 16}}));
    Twnd_forge& w = f.w;
    QTest::mouseClick(w.cbox_columns, Qt::LeftButton);  // one column: no index over the thumbnails
    TTeximagepack& image = w.Pack.Images[0];
    image.bitmap.Fill(0xFF103808);
    image.bitmap.FillRect(0, 0, 1024, 64, 0x20103808);  // see-through: DXT1 stores holes there
    image.StoreBlocks(CompressionDXT1, CompressImageData(CompressionDXT1, image.bitmap));
    w.ImageChanged(0);
    TTeximagepack bitmapOnly = image;
    bitmapOnly.MarkUncompressed();
    auto entryCentre = [&](int i) { return w.ListBox1->visualRect(w.ListModel->index(i)).center(); };
    auto thumbnailAt = [&](const QImage& list) {
        const QRect r = w.ListBox1->visualRect(w.ListModel->index(0));
        const TIntRect place = ListThumbnailPlace({r.left(), r.top(), r.right() + 1, r.bottom() + 1}).picture;
        return ToImage32(list.copy(place.Left, place.Top, place.Width(), place.Height()));
    };
    const auto shown = [](const TTeximagepack& from, bool alphaView) {
        TImage32 view;
        from.DrawTo(view, alphaView);
        return ToQImage(view);
    };

    for (const bool alphaView : {false, true}) {
        SCOPED_TRACE(alphaView ? "alpha view" : "image view");
        QTest::mouseClick(alphaView ? w.btn_view_alpha : w.btn_view_image, Qt::LeftButton);
        ASSERT_EQ(w.AlphaView(), alphaView);
        // What the stored blocks show, in the hole (left) and beside it (right).
        const QImage blocksView = shown(image, alphaView);
        const TImage32 blocksThumb = ListThumbnail(image, alphaView);
        ASSERT_NE(blocksView, shown(bitmapOnly, alphaView));
        ASSERT_NE(blocksThumb, ListThumbnail(bitmapOnly, alphaView));
        EXPECT_EQ(thumbnailAt(w.ListBox1->viewport()->grab().toImage()), blocksThumb);  // shown, and kept
        {
            // A strip of block rows (4 rows of 2048 pixels: 32 KiB) cannot be had; the view's picture
            // (512 KiB) and a thumbnail (14 KiB) can.
            AllocMeter::TRefuseBlocks noRoom(24 << 10, 256 << 10);
            w.ImageChanged(0);
            QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, entryCentre(1));
            QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, entryCentre(0));
            ASSERT_EQ(w.Selected(), 0);
            EXPECT_EQ(w.Texview->Picture, shown(bitmapOnly, alphaView));
            EXPECT_EQ(thumbnailAt(w.ListBox1->viewport()->grab().toImage()), ListThumbnail(bitmapOnly, alphaView));
        }
        EXPECT_TRUE(dialogs.MessageTexts().empty());

        QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, entryCentre(1));
        QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, entryCentre(0));
        EXPECT_EQ(w.Texview->Picture, blocksView);
        EXPECT_EQ(thumbnailAt(w.ListBox1->viewport()->grab().toImage()), blocksThumb);
    }
    // The stored blocks, as the image view shows them: holes in white, the rest as it was.
    const QImage view = shown(image, false);
    EXPECT_EQ(view.pixelColor(10, 10), QColor(255, 255, 255));
    EXPECT_EQ(view.pixelColor(2000, 10), QColor(0x10, 0x38, 0x08));
}

TEST(ForgeView, AtlasTextOverlayAndWheel)
{
    TempFolder folder;
    ScriptedDialogs dialogs;
    Forge f(WritePack(folder / "p.gl2d", {{64, 64}}));
    Twnd_forge& w = f.w;
    w.Pack.Images[0].atlas = {IOffsettedRect{{0.5f, 0, 4, 4, 0, 0, 0, 0}}};
    w.ListBox1Click();
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("0 0 4 4 0 0 0 0"));
    EXPECT_FALSE(w.Pack.Modified);

    w.PageControl1->setCurrentIndex(1);
    w.Memo1->setFocus();
    w.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(w.Memo1, Qt::Key_Return);
    QTest::keyClicks(w.Memo1, QStringLiteral("0 0 16 16 0 0 0 0"));
    ASSERT_EQ(w.Pack.Images[0].atlas.size(), 2u);
    EXPECT_EQ(w.Pack.Images[0].atlas[0].values[0], 0.5f);  // the untouched line keeps its rectangle
    EXPECT_EQ(w.Pack.Images[0].atlas[1].values[2], 16);
    EXPECT_TRUE(w.Pack.Modified);
    w.PageControl1->setCurrentIndex(0);

    w.Pack.Images[0].atlas.erase(w.Pack.Images[0].atlas.begin());
    w.setviewzoom(0);
    const QImage overlay = w.paintoverlay->grab().toImage();
    EXPECT_EQ(overlay.pixelColor(23, 12), QColor(255, 0, 0));
    EXPECT_EQ(overlay.pixelColor(12, 23), QColor(255, 0, 0));
    EXPECT_NE(overlay.pixelColor(24, 12), QColor(255, 0, 0));

    // The wheel: a notch forward zooms in, small deltas add up, the levels stop at the ends.
    auto wheel = [&](int delta) {
        QWidget* target = w.ScrollBox1->viewport();
        QWheelEvent event(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &event);
        EXPECT_TRUE(event.isAccepted());
    };
    wheel(120);
    EXPECT_EQ(w.ZoomLevel(), -1);
    wheel(-60);
    EXPECT_EQ(w.ZoomLevel(), -1);
    wheel(-60);
    EXPECT_EQ(w.ZoomLevel(), 0);
    for (int k = 0; k < 15; ++k) wheel(120);
    EXPECT_EQ(w.ZoomLevel(), -10);
    EXPECT_EQ(w.Texview->size(), QSize(416, 416));
    for (int k = 0; k < 25; ++k) wheel(-120);
    EXPECT_EQ(w.ZoomLevel(), 10);
}

// Records what the progress window shows and whether the main window was disabled meanwhile; while
// "Compress all" runs, a user's real input arrives: Delete, a click on ZeroALL! and a double click on
// Export.
struct ProgressWatch : QObject {
    TXInput& x;
    explicit ProgressWatch(TXInput& input) : x(input) {}
    std::vector<QString> texts;
    std::vector<int> maxima;
    bool mainEnabled = true;
    bool inputQueued = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            texts.push_back(wnd_progress->Label1->text());
            maxima.push_back(wnd_progress->progress_loadsave->maximum());
            mainEnabled = mainEnabled && wnd_forge->isEnabled();
            EXPECT_TRUE(wnd_progress->Label1->isEnabled());  // not greyed with its owner
            QCloseEvent close;  // a close request meanwhile is ignored
            QCoreApplication::sendEvent(wnd_forge, &close);
            EXPECT_FALSE(close.isAccepted());
            if (texts.back() == QStringLiteral("Compressing images...")) {
                Twnd_forge& w = *wnd_forge;
                x.KeyClick(Qt::Key_Delete);
                x.Click(w.AlignSpeedButton2->mapToGlobal(w.AlignSpeedButton2->rect().center()));
                x.Click(w.btn_export1->mapToGlobal(w.btn_export1->rect().center()), 2);
                inputQueued = x.Sync(w);
            }
        }
        return false;
    }
};

TEST(ForgeView, LongWorkShowsProgress)
{
    TempFolder folder;
    const fs::path file = WritePack(folder / "p.gl2d", {{8, 8}, {8, 8}, {4, 4}});
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    ScriptedDialogs dialogs;
    Forge f;
    Twnd_forge& w = f.w;
    ProgressWatch watch(x);
    wnd_progress->installEventFilter(&watch);
    dialogs.AnswerOpenFile(file.u16string());
    QTest::mouseClick(w.btn_open, Qt::LeftButton);
    w.ListBox1->setFocus();
    std::vector<TImage32> pictures;
    for (const TTeximagepack& image : w.Pack.Images) pictures.push_back(image.bitmap);

    w.Compressallimages1->trigger();
    ASSERT_TRUE(watch.inputQueued);
    // What the input would have done happens now or never: the event loop runs past the Export wait.
    QTest::qWait(2 * TExportClick::WaitMs);
    ASSERT_EQ(w.Pack.ImageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.Pack.Images[i].bitmap, pictures[i]) << i;
        EXPECT_EQ(w.Pack.Images[i].data, CompressImageData(CompressionDXT1, pictures[i])) << i;
        EXPECT_EQ(w.Pack.Images[i].compression, CompressionDXT1) << i;
    }
    EXPECT_FALSE(w.exportmenu->isVisible());
    EXPECT_EQ(dialogs.History().size(), 1u);  // the Open dialog alone

    // The Export button's wait, begun just before the work, ends with it: no menu afterwards.
    QTest::mouseClick(w.btn_export1, Qt::LeftButton);
    ASSERT_TRUE(w.ExportTimer->isActive());
    w.Compressallimages1->trigger();
    QTest::qWait(2 * TExportClick::WaitMs);
    EXPECT_FALSE(w.exportmenu->isVisible());

    dialogs.AnswerSaveFile((folder / "x.png").u16string());
    w.Exportalltexturestotga1->trigger();
    w.Savetxd1->trigger();
    // A failing save gives the window back too.
    w.Pack.PackFileName = folder / "p.gl2d" / "below a file.gl2d";
    std::ofstream(folder / "q") << "";
    dialogs.AnswerSaveFile((folder / "q" / "x.gl2d").u16string()).AnswerMessage(DialogButton::Ok);
    w.Savetxdas1->trigger();
    EXPECT_EQ(watch.texts, (std::vector<QString>{"Loading images...", "Compressing images...", "Compressing images...",
                                                 "Exporting images...", "Saving images...", "Saving images..."}));
    EXPECT_EQ(watch.maxima[1], 3);
    EXPECT_EQ(watch.maxima[4], 3);
    EXPECT_FALSE(watch.mainEnabled);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(wnd_progress->isVisible());
    EXPECT_FALSE(w.Busy());
    EXPECT_EQ(w.Pack.ImageCount(), 3);
    EXPECT_TRUE(fs::exists(folder / "img2.png"));
    wnd_progress->removeEventFilter(&watch);
}

}  // namespace
