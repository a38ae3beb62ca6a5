/*
 * Tests the animation editor window by driving its controls with simulated mouse and keyboard
 * input, then checking both the widgets and the map's TileAnimations. AnimProgram points the
 * global window pointers at its own main and anim windows, then shows and activates the animation
 * window. The tests build and edit animations, read selection frames and tile pictures from
 * grabbed viewport pixels, and confirm that saving and reopening, or loading another map, carries
 * the animations. ScriptedDialogs answers the messages raised along the way.
 */
#include "u_anim.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "scripted_dialogs.h"
#include "temp_folder.h"
#include "support/cmped_fixture.h"

namespace {

using Frames = std::vector<uint16_t>;

// The program with its animation window shown and active.
struct AnimProgram : Program {
    // The global pointers are set before the window is shown. Waiting for exposure and activation
    // means later clicks, key presses and grabs reach a laid-out, focused window.
    AnimProgram()
    {
        wnd_cmped = &main;
        wnd_animeditor = &anim;
        anim.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&anim));
        Activate(anim);
    }
    // Only the animation editor pointer is cleared, so it no longer names this fixture's window
    // once it is destroyed; wnd_cmped is left as it is.
    ~AnimProgram() { wnd_animeditor = nullptr; }
    // EXPECT rather than ASSERT, so a window that never becomes active records a failure but the
    // test goes on.
    static void Activate(QWidget& w)
    {
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Mouse events go to the viewport because CellRect is used in viewport coordinates; the click
    // lands on the cell's centre.
    void ClickCell(TTileGrid* grid, int32_t column, int32_t row)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(column, row).center());
    }
    void DoubleClickCell(TTileGrid* grid, int32_t column, int32_t row)
    {
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(column, row).center());
    }
    void ClickEntry(int row)
    {
        QListWidget* list = anim.animations;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    // Returns a reference to the map's vector, so each call sees edits made through the window.
    const std::vector<Tanimation>& Animations() const { return main.Map.TileAnimations; }
};

// The list label follows the first frame: "Texture base - 0" with no frames, 1 after the first
// frame is added, and 2 once that frame is rewritten to tile 2.
TEST(AnimationWindow, BuildsAnAnimationThroughItsControlsAndTheMapKeepsIt)
{
    ScriptedDialogs dialogs;
    AnimProgram p;
    Twnd_animeditor& w = p.anim;
    ASSERT_TRUE(p.Animations().empty());
    EXPECT_EQ(w.animations->count(), 0);
    // Three tiles in the pack, one per row of the first column: the picker is high enough for more.
    ASSERT_GE(w.FramePicker->Rows(), 3);
    EXPECT_EQ(w.FramePicker->Columns(), 1);

    QTest::mouseClick(w.btn_addanim, Qt::LeftButton);
    ASSERT_EQ(w.animations->count(), 1);
    EXPECT_EQ(w.animations->item(0)->text(), QStringLiteral("Texture base - 0"));
    EXPECT_TRUE(p.main.MapModified);
    p.ClickEntry(0);
    EXPECT_EQ(w.SelectedAnimation(), 0);

    // On an empty animation, the add-frame button appends tile 1.
    QTest::mouseClick(w.btn_addframe, Qt::LeftButton);
    EXPECT_EQ(p.Animations()[0].Frames, Frames{1});
    EXPECT_EQ(w.animations->item(0)->text(), QStringLiteral("Texture base - 1"));
    // Double-clicking picker row 2 appends tile 2, giving {1, 2} and a two-column frame strip.
    p.DoubleClickCell(w.FramePicker, 0, 2);
    EXPECT_EQ(p.Animations()[0].Frames, (Frames{1, 2}));
    EXPECT_EQ(w.frames->toPlainText(), QStringLiteral("1\n2"));
    EXPECT_EQ(w.Curr_anim->Columns(), 2);
    // A cell past the pack's last tile offers nothing.
    p.DoubleClickCell(w.FramePicker, 0, 3);
    EXPECT_EQ(p.Animations()[0].Frames, (Frames{1, 2}));

    // A frame cell leads the picker to its tile; Enter there writes the picked tile into that frame.
    p.ClickCell(w.Curr_anim, 0, 0);
    EXPECT_EQ((std::array{w.FramePicker->SelectedColumn(), w.FramePicker->SelectedRow()}), (std::array{0, 1}));
    QTest::keyClick(w.FramePicker, Qt::Key_Down);
    QTest::keyClick(w.FramePicker, Qt::Key_Return);
    EXPECT_EQ(p.Animations()[0].Frames, (Frames{2, 2}));
    EXPECT_EQ(w.Label3->text(), QStringLiteral("Tile Index: 2"));
    EXPECT_EQ(w.animations->item(0)->text(), QStringLiteral("Texture base - 2"));

    // With the second frame selected, removal leaves {2}; double-clicking row 1 then appends tile
    // 1, giving {2, 1}.
    p.ClickCell(w.Curr_anim, 1, 0);
    QTest::mouseClick(w.btn_removeframe, Qt::LeftButton);
    EXPECT_EQ(p.Animations()[0].Frames, Frames{2});
    p.DoubleClickCell(w.FramePicker, 0, 1);
    EXPECT_EQ(p.Animations()[0].Frames, (Frames{2, 1}));

    // selectAll makes the typed digits replace the whole speed, not add to it.
    w.inp_fpf->selectAll();
    QTest::keyClicks(w.inp_fpf, QStringLiteral("250"));
    EXPECT_EQ(p.Animations()[0].CycleTime, 250);
    w.inp_fpf->clear();  // a field emptied while typing keeps the speed, without a message
    EXPECT_EQ(p.Animations()[0].CycleTime, 250);
    // A finished edit shows the speed kept: 70000 is out of range after 7000 was typed.
    QTest::keyClicks(w.inp_fpf, QStringLiteral("70000"));
    QTest::keyClick(w.inp_fpf, Qt::Key_Return);
    EXPECT_EQ(p.Animations()[0].CycleTime, 7000);
    EXPECT_EQ(w.inp_fpf->text(), QStringLiteral("7000"));
    // The speed is set back to 250 for the checks after the delete and in the reopened file.
    w.inp_fpf->selectAll();
    QTest::keyClicks(w.inp_fpf, QStringLiteral("250"));

    // A second animation, selected; coming back to the window keeps it selected.
    QTest::mouseClick(w.btn_addanim, Qt::LeftButton);
    p.ClickEntry(1);
    AnimProgram::Activate(p.main);
    AnimProgram::Activate(w);
    EXPECT_EQ(w.SelectedAnimation(), 1);
    EXPECT_EQ(w.frames->toPlainText(), QString());
    // Deleting the selected second animation moves the selection to index 0, and the field shows
    // that animation's speed.
    QTest::mouseClick(w.btn_delanim, Qt::LeftButton);
    EXPECT_EQ(w.SelectedAnimation(), 0);
    EXPECT_EQ(w.inp_fpf->text(), QStringLiteral("250"));

    // Saved with the map and there when it is opened again.
    const std::filesystem::path file(p.main.Map.FileName);
    dialogs.AnswerMessage(DialogButton::Yes);
    EXPECT_TRUE(p.main.close());
    TPlexburyCubeMap reopened;
    TMapViewState view;
    reopened.LoadFromFile(file.u16string(), view);
    // The first field matches CycleTime 250 and the frame list matches {2, 1}.
    EXPECT_EQ(reopened.TileAnimations, (std::vector<Tanimation>{{250, 0, {2, 1}}}));
    // Rewrites the town in the environment folder after this test saved animations into it.
    WriteTown(EditorEnvironment::Folder());
}

TEST(AnimationWindow, PickerCellsShowTheirTileAndTheSelectedOneItsFrame)
{
    AnimProgram p;
    TTileGrid* picker = p.anim.FramePicker;
    p.ClickCell(picker, 0, 1);
    const QImage shot = picker->viewport()->grab().toImage();
    const QRect cell = picker->CellRect(0, 1);
    const QColor frame = picker->palette().color(QPalette::Highlight);
    // The 7-pixel frame inside the selected cell, and none around the others.
    EXPECT_EQ(shot.pixelColor(cell.left(), cell.center().y()), frame);
    EXPECT_EQ(shot.pixelColor(cell.left() + 6, cell.center().y()), frame);
    EXPECT_NE(shot.pixelColor(cell.left() + 7, cell.center().y()), frame);
    EXPECT_EQ(shot.pixelColor(cell.right(), cell.bottom()), frame);
    const QRect other = picker->CellRect(0, 2);
    EXPECT_NE(shot.pixelColor(other.left(), other.center().y()), frame);
    // The middle of each cell is the tile's picture.
    if (!ViewHasFramebuffers(p.main)) GTEST_SKIP() << "the view's context has no framebuffers to draw tiles with";
    for (int32_t row = 0; row < 3; ++row) {
        const QImage tile = p.main.TileThumbnail(row, 0, false);
        ASSERT_FALSE(tile.isNull()) << row;
        // The cell's centre pixel must equal the thumbnail's pixel at (32, 32) for tiles 0 to 2.
        EXPECT_EQ(shot.pixelColor(picker->CellRect(0, row).center()), tile.pixelColor(32, 32)) << row;
    }
    EXPECT_EQ(shot.pixelColor(picker->CellRect(0, 1).center()), QColor(RedTile[0], RedTile[1], RedTile[2]));
}

// The frame strip marks its selected frame as the picker does; with no animation there is no speed to edit.
TEST(AnimationWindow, TheSelectedFrameHasThePickersFrameAndNoAnimationNoSpeed)
{
    AnimProgram p;
    Twnd_animeditor& w = p.anim;
    // With no animations, the speed field is disabled and blank.
    EXPECT_FALSE(w.inp_fpf->isEnabled());
    EXPECT_TRUE(w.inp_fpf->text().isEmpty());
    p.main.Map.TileAnimations = {{100, 0, {1, 2}}};
    // The map is edited directly, so RefreshFromMap is needed for the window to show it.
    w.RefreshFromMap();
    EXPECT_TRUE(w.inp_fpf->isEnabled());
    EXPECT_EQ(w.inp_fpf->text(), QStringLiteral("100"));
    p.ClickCell(w.Curr_anim, 1, 0);
    const QImage shot = w.Curr_anim->viewport()->grab().toImage();
    const QRect cell = w.Curr_anim->CellRect(1, 0);
    const QColor frame = w.Curr_anim->palette().color(QPalette::Highlight);
    EXPECT_EQ(shot.pixelColor(cell.left() + 6, cell.center().y()), frame);
    EXPECT_NE(shot.pixelColor(cell.left() + 7, cell.center().y()), frame);
    // Removes the animations set directly on the map and marks it unmodified again.
    p.main.Map.TileAnimations.clear();
    p.main.MapModified = false;
}

// The other file holds three animations. The one with no frames is listed as "No texture base",
// and after loadmap the first entry is selected with its speed 50 and frames "2".
TEST(AnimationWindow, AMapOpenedWhileTheWindowIsOpenRebuildsItsList)
{
    ScriptedDialogs dialogs;
    TempFolder other;
    WriteTown(other.path());
    const std::u16string otherTown = (other.path() / "town.cmp").u16string();
    {
        TPlexburyCubeMap map;
        TMapViewState view;
        map.LoadFromFile(otherTown, view);
        map.TileAnimations = {{50, 0, {2}}, {60, 0, {1, 2}}, {70, 0, {}}};
        map.SaveToFile(otherTown, view);
    }
    AnimProgram p;
    p.main.Map.TileAnimations = {{100, 0, {1, 2}}};
    p.anim.RefreshFromMap();
    ASSERT_EQ(p.anim.animations->count(), 1);
    EXPECT_EQ(p.anim.animations->item(0)->text(), QStringLiteral("Texture base - 1"));
    p.main.MapModified = false;
    EXPECT_TRUE(p.main.loadmap(otherTown));
    ASSERT_EQ(p.anim.animations->count(), 3);
    EXPECT_EQ(p.anim.animations->item(0)->text(), QStringLiteral("Texture base - 2"));
    EXPECT_EQ(p.anim.animations->item(1)->text(), QStringLiteral("Texture base - 1"));
    EXPECT_EQ(p.anim.animations->item(2)->text(), QStringLiteral("No texture base"));
    EXPECT_EQ(p.anim.SelectedAnimation(), 0);
    EXPECT_EQ(p.anim.inp_fpf->text(), QStringLiteral("50"));
    EXPECT_EQ(p.anim.frames->toPlainText(), QStringLiteral("2"));
}

}  // namespace
