#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "Game_MapText.h"
#include "scripted_dialogs.h"
#include "support/cmped_fixture.h"
#include "x_input.h"

namespace {

QMenu* FileMenu(Twnd_cmped& w)
{
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() != nullptr && a->text() == QStringLiteral("File")) return a->menu();
    return nullptr;
}

// Opens the File menu and clicks the entry, as the user does; false when the entry is disabled.
bool ChooseFromFileMenu(Twnd_cmped& w, QAction* entry)
{
    QMenu* file = FileMenu(w);
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return false;
    file->popup(w.mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(file));
    const bool enabled = entry->isEnabled();
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(entry).center());
    file->hide();
    return enabled;
}

std::string FileText(const std::filesystem::path& file)
{
    const std::vector<uint8_t> bytes = LoadBytesFromFile(file, AnyFileCap);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::filesystem::path& file, const std::string& text)
{
    SaveBytesToFile(file, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

TEST(TextMapCommands, ExportWritesTheMapAndImportBringsCellsBackIntoTheSavedMap)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    wnd_cmped = &w;
    const auto folder = EditorEnvironment::Folder();

    // Written under the name as chosen, without an extension added.
    dialogs.AnswerSaveFile((folder / "town.txt").u16string());
    ASSERT_TRUE(ChooseFromFileMenu(w, w.MenuItem3));
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].caption, u"Export to text");
    EXPECT_EQ(dialogs.History()[0].filter, u"text map (*.textmap)");
    const std::string text = FileText(folder / "town.txt");
    EXPECT_EQ(text.substr(0, 16), "MAP 8 8 1\r\n81\r\nB");
    EXPECT_FALSE(w.MapModified);

    // A name without an extension gets the one the Import dialog lists; an existing file is not
    // replaced unasked.
    dialogs.AnswerSaveFile((folder / "town").u16string());
    ASSERT_TRUE(ChooseFromFileMenu(w, w.MenuItem3));
    EXPECT_EQ(FileText(folder / "town.textmap"), text);
    EXPECT_FALSE(std::filesystem::exists(folder / "town"));
    dialogs.AnswerSaveFile((folder / "town").u16string()).AnswerMessage(DialogButton::No);
    ASSERT_TRUE(ChooseFromFileMenu(w, w.MenuItem3));
    EXPECT_EQ(dialogs.MessageTexts().back(), (folder / "town.textmap").u16string() + u" already exists. Replace it?");

    // One cell changed in the text: its lid turns blue and it moves up a level.
    const std::string edited = "MAP 8 8 1\r\n2\r\nB 4 4 1 1 0 1 1\rS 0 2 0 0\r\nB 0 0 0 1 0 1 1\rS 0 1 1 3\r\nZONE\r\n0\r\n";
    WriteText(folder / "edited.textmap", edited);
    dialogs.AnswerOpenFile((folder / "edited.textmap").u16string());
    ASSERT_TRUE(ChooseFromFileMenu(w, w.Import));
    EXPECT_EQ(dialogs.History().back().filter, u"text map (*.textmap)");
    EXPECT_TRUE(w.MapModified);
    TCityMapGrid expected(w.Map.Grid.size());
    expected[size_t(w.Map.CellIndex(4, 4, 1))] = {PackFaceWord(1, false, 1), {2}};
    expected[size_t(w.Map.CellIndex(0, 0, 0))] = {PackFaceWord(1, false, 1), {PackFaceWord(1, true, 3)}};
    EXPECT_EQ(w.Map.Grid, expected);

    // Saved when the window closes, and found again in the file.
    const std::filesystem::path file(w.Map.FileName);
    dialogs.AnswerMessage(DialogButton::Yes);
    EXPECT_TRUE(w.close());
    TPlexburyCubeMap reopened;
    TMapViewState view;
    reopened.LoadFromFile(file.u16string(), view);
    EXPECT_EQ(reopened.Grid, expected);
    WriteTown(folder);
}

TEST(TextMapCommands, ADamagedTextMapSaysWhyAndChangesNothing)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    wnd_cmped = &w;
    const auto bad = EditorEnvironment::Folder() / "bad.textmap";
    WriteText(bad, "MAP 8 8 1\r\n3\r\nB 4 4 1 1 0 1 0\r\n");
    const TCityMapGrid before = w.Map.Grid;

    dialogs.AnswerOpenFile(bad.u16string()).AnswerMessage(DialogButton::Ok);
    ASSERT_TRUE(ChooseFromFileMenu(w, w.Import));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
    EXPECT_EQ(dialogs.MessageTexts()[0],
              bad.u16string() + u", line 4: the MAP block of line 1 announces 3 cell records, the file ends after 1");
    EXPECT_EQ(w.Map.Grid, before);
    EXPECT_FALSE(w.MapModified);

    // An export that cannot be written says why.
    const auto nowhere = EditorEnvironment::Folder() / "missing" / "town.textmap";
    dialogs.AnswerSaveFile(nowhere.u16string()).AnswerMessage(DialogButton::Ok);
    ASSERT_TRUE(ChooseFromFileMenu(w, w.MenuItem3));
    ASSERT_EQ(dialogs.MessageTexts().size(), 2u);
    EXPECT_NE(dialogs.MessageTexts()[1].find(u"Cannot save"), std::u16string::npos);
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    // Cancelled dialogs change nothing either.
    dialogs.AnswerOpenFile(std::nullopt).AnswerSaveFile(std::nullopt);
    ASSERT_TRUE(ChooseFromFileMenu(w, w.Import));
    ASSERT_TRUE(ChooseFromFileMenu(w, w.MenuItem3));
    EXPECT_EQ(w.Map.Grid, before);
    EXPECT_FALSE(w.MapModified);
}

// An import is one step of the history like every other change of cells: the block panel follows it,
// Ctrl+Z takes it back whole, and a refused import leaves the history as it was.
TEST(TextMapCommands, AnImportIsOneUndoStepAndTheBlockPanelFollowsIt)
{
    ScriptedDialogs dialogs;
    Program p;
    Twnd_cmped& w = p.main;
    wnd_cmped = &w;
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const auto folder = EditorEnvironment::Folder();
    w.Editor.View.SelStartX = w.Editor.View.SelEndX = 0;
    w.Editor.View.SelStartY = w.Editor.View.SelEndY = 0;
    w.Editor.View.SelStartZ = w.Editor.View.SelEndZ = 0;
    w.newselection();
    const TCityMapGrid before = w.Map.Grid;
    ASSERT_EQ(w.SolidState->currentIndex(), 1);

    WriteText(folder / "one.textmap", "MAP 8 8 1\r\n1\r\nB 0 0 0 5 0 2 1\rS 0 2 0 0\r\n");
    dialogs.AnswerOpenFile((folder / "one.textmap").u16string());
    ASSERT_TRUE(ChooseFromFileMenu(w, w.Import));
    EXPECT_EQ(w.SolidState->currentIndex(), 2);
    EXPECT_EQ(w.box_BlockGeometryShape->currentIndex(), 5);
    const TCityMapGrid imported = w.Map.Grid;

    WriteText(folder / "cut.textmap", "MAP 8 8 1\r\n2\r\nB 1 1 0 1 0 1 0\r\n");
    dialogs.AnswerOpenFile((folder / "cut.textmap").u16string()).AnswerMessage(DialogButton::Ok);
    ASSERT_TRUE(ChooseFromFileMenu(w, w.Import));
    EXPECT_EQ(w.Map.Grid, imported);

    // An import shows a progress window when it is slow, which hands the keyboard back by itself.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Panel1->setFocus();
    TXInput x;
    ASSERT_TRUE(x.Ok()) << x.Error();
    x.KeyClick(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(x.Deliver(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Map.Grid == before; }));
    EXPECT_EQ(w.SolidState->currentIndex(), 1);
    EXPECT_FALSE(w.Undo1->isEnabled());
    dialogs.AnswerMessage(DialogButton::No);  // "File has changed, save?"
    EXPECT_TRUE(w.close());
}

TEST(TextMapCommands, BothAreDisabledUntilAMapIsLoaded)
{
    ScriptedDialogs dialogs;  // no dialog may appear
    Twnd_cmped w;             // never shown, so the command line's map is not opened
    wnd_cmped = &w;
    w.FPSTimer->stop();
    ASSERT_FALSE(w.Map.Loaded);
    EXPECT_FALSE(ChooseFromFileMenu(w, w.MenuItem3));
    EXPECT_FALSE(ChooseFromFileMenu(w, w.Import));
    w.MenuItem3Click();
    w.ImportClick();
    EXPECT_TRUE(dialogs.History().empty());
}

}  // namespace
