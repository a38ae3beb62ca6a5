// A user's whole task through the real controls: a new pack, images imported and dropped, the list
// edited, properties and atlas set, saved, and everything found again after a restart and by the map
// editor's reader.
#include "u_forge.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include "GL2D_format.h"
#include "imageprop.h"
#include "scripted_dialogs.h"
#include "support/forge_fixture.h"
#include "sys_file.h"
#include "u_forge_view.h"
#include "u_forge_widgets.h"

namespace {

namespace fs = std::filesystem;

// visualRect gives viewport coordinates, which is where the clicks below are sent.
QPoint EntryCentre(Twnd_forge& w, int row)
{
    return w.ListBox1->visualRect(w.ListModel->index(row)).center();
}

TEST(ForgeEndToEnd, NewPackEditedSavedAndReopened)
{
    TempFolder folder;
    const TImage32 imported = PatternPicture(64, 32, 0xFF, 0x11);
    const TImage32 dropA = PatternPicture(32, 16, 0x80, 0x22);
    const TImage32 dropB = PatternPicture(16, 16, 0xFF, 0x33);
    WritePicture(folder / "start.png", imported);
    WritePicture(folder / "a.tga", dropA);
    WritePicture(folder / "b.tga", dropB);
    const fs::path saved = folder / "bricks.gl2d";
    {
        ScriptedDialogs dialogs;
        Forge f;
        Twnd_forge& w = f.w;
        // Ctrl+N starts a new pack. The open dialog's answer is queued before the import click,
        // which opens that dialog.
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        dialogs.AnswerOpenFile((folder / "start.png").u16string());
        QTest::mouseClick(w.btn_import1, Qt::LeftButton);
        DropFiles(w, {folder / "a.tga", folder / "b.tga"});
        // One imported picture and two dropped ones make three entries.
        ASSERT_EQ(w.Pack.ImageCount(), 3);

        // The last one goes, the remaining copy moves to the top.
        QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, EntryCentre(w, 2));
        ASSERT_EQ(w.Selected(), 2);
        QTest::keyClick(w.ListBox1, Qt::Key_Delete);
        // Deleting the last row moves the selection to the row before it.
        ASSERT_EQ(w.Selected(), 1);
        QTest::mouseClick(w.btn_up, Qt::LeftButton);
        ASSERT_EQ(w.Pack.Images[0].bitmap, dropA);

        // Properties of the second entry through its dialog.
        w.RunDialog = [](QDialog& dialog) {
            auto& d = static_cast<Twnd_texproperties&>(dialog);
            d.show();
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Image properties (image #1)"));
            d.nameedit->selectAll();
            QTest::keyClicks(d.nameedit, QStringLiteral("bricks"));
            QTest::mouseClick(d.alphabox, Qt::LeftButton);
            QTest::mouseClick(d.btn_compressed, Qt::LeftButton);
            EXPECT_EQ(d.compressiontype->currentText(), QStringLiteral("DXT3"));
            d.Edit1->selectAll();
            // Edit1 and Edit2 take the grid's columns and rows, which the entry text then shows as
            // 4 x 2.
            QTest::keyClicks(d.Edit1, QStringLiteral("4"));
            d.Edit2->selectAll();
            QTest::keyClicks(d.Edit2, QStringLiteral("2"));
            QTest::mouseClick(d.AlignSpeedButton2, Qt::LeftButton);
            return d.result();
        };
        // The single click selects row 1 first, so the double-click acts on that entry.
        QTest::mouseClick(w.ListBox1->viewport(), Qt::LeftButton, {}, EntryCentre(w, 1));
        QTest::mouseDClick(w.ListBox1->viewport(), Qt::LeftButton, {}, EntryCentre(w, 1));
        // The 64 x 32 size shows that entry 1 is now the imported start.png, after the move up.
        EXPECT_EQ(ListEntryLines(1, w.Pack.Images[1]),
                  (std::array<std::u16string, 3>{u"1: bricks", u"64 x 32 ", u"DXT3 + Alpha + Grid 4 x 2"}));

        w.PageControl1->setCurrentIndex(1);
        w.Memo1->setFocus();
        // The atlas page's text gives one atlas entry of eight numbers, and the entry text then
        // reports Atlas instead of the grid.
        QTest::keyClicks(w.Memo1, QStringLiteral("0 0 16 16 0 0 0 0"));
        EXPECT_EQ(ListEntryLines(1, w.Pack.Images[1])[2], u"DXT3 + Alpha + Atlas");
        w.PageControl1->setCurrentIndex(0);
        // Level 0 is factor 1.5, so the 16-pixel atlas rectangle spans 24 overlay pixels and pixel
        // 23 is its last column.
        w.setviewzoom(0);
        EXPECT_EQ(w.paintoverlay->grab().toImage().pixelColor(23, 12), QColor(255, 0, 0));

        // The name is given without an extension, and the title shows that .gl2d was added.
        dialogs.AnswerSaveFile((folder / "bricks").u16string());
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Pixelforge: bricks.gl2d"));
        EXPECT_TRUE(w.close());  // nothing to ask
        EXPECT_EQ(dialogs.MessageTexts().size(), 0u);
    }
    ASSERT_TRUE(fs::exists(saved));

    ScriptedDialogs dialogs;
    // Passing the saved file opens it as a command-line argument would.
    Forge again(saved);
    const TForgePack& pack = again.w.Pack;
    // The dropped entry that was never renamed keeps the default name.
    ASSERT_EQ(Names(pack), (std::vector<std::string>{"32 bit image", "bricks"}));
    EXPECT_EQ(pack.Images[0].bitmap, dropA);
    EXPECT_EQ(pack.Images[0].compression, CompressionNone);
    const TTeximagepack& bricks = pack.Images[1];
    EXPECT_EQ(bricks.bitmap.Width(), 64);
    EXPECT_EQ(bricks.compression, CompressionDXT3);
    EXPECT_TRUE(bricks.alpha);
    EXPECT_EQ(bricks.columns, 4);
    EXPECT_EQ(bricks.rows, 2);
    ASSERT_EQ(bricks.atlas.size(), 1u);
    EXPECT_EQ(bricks.atlas[0].values[2], 16);

    // The map editor reads the same pack.
    const std::vector<uint8_t> bytes = LoadBytesFromFile(saved, AnyFileCap);
    // The map editor's reader must parse the whole file and see the same size, grid, DXT kind and
    // atlas.
    const GL2DParseResult parsed = ParseGL2D(bytes, GL2DReader::Blockwright);
    ASSERT_TRUE(parsed.Complete()) << parsed.error;
    ASSERT_EQ(parsed.images.size(), 2u);
    EXPECT_EQ(parsed.images[1].Name(), "bricks");
    EXPECT_EQ(parsed.images[1].header.width, 64);
    EXPECT_EQ(parsed.images[1].header.height, 32);
    EXPECT_EQ(parsed.images[1].header.columns, 4);
    EXPECT_EQ(parsed.images[1].header.rows, 2);
    EXPECT_EQ(parsed.images[1].DXTKind(), 3);
    ASSERT_EQ(parsed.images[1].atlas.size(), 1u);
    EXPECT_EQ(parsed.images[1].atlas[0].values[3], 16);
    EXPECT_EQ(parsed.images[0].Name(), "32 bit image");
}

// A working session with a see-through picture whose import left the Alpha flag off: Compress all
// warns and is gone on with, the picture is looked at before saving and shows what the reopened pack
// shows; Export all twice into one folder asks the second time; a name typed with a character the pack
// cannot store keeps the characters it can.
TEST(ForgeEndToEnd, SeeThroughPictureCompressedLookedAtExportedTwice)
{
    TempFolder folder;
    TImage32 fence(32, 16);
    fence.Fill(0xFF103808);
    // Every other 4-pixel column band has alpha 0 and the same colour as the rest.
    for (int x = 0; x < 32; x += 8) fence.FillRect(x, 0, 4, 16, 0x00103808);  // see-through stripes
    WritePicture(folder / "fence.png", fence);
    const fs::path out = folder / "out", saved = folder / "fence.gl2d";
    fs::create_directory(out);
    QImage looked;
    {
        ScriptedDialogs dialogs;
        Forge f;
        Twnd_forge& w = f.w;
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
        dialogs.AnswerOpenFile((folder / "fence.png").u16string());
        QTest::mouseClick(w.btn_import1, Qt::LeftButton);
        // Importing leaves the Alpha flag off even though the picture has transparent pixels.
        ASSERT_FALSE(w.Pack.Images[0].alpha);

        // The Yes answer is queued for the warning that Compress all raises, which names image 0
        // by its default name.
        dialogs.AnswerMessage(DialogButton::Yes);
        ChooseFromMenu(w, *w.Image1, *w.Compressallimages1);
        ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
        EXPECT_NE(dialogs.MessageTexts()[0].find(u"0 \"32 bit image\""), std::u16string::npos);
        looked = w.Texview->grab().toImage();
        // Pixel (1, 1) lies in a transparent band and shows white, while (5, 1) shows the opaque
        // colour.
        EXPECT_EQ(looked.pixelColor(1, 1), QColor(255, 255, 255));  // the stripe is a hole now
        EXPECT_EQ(looked.pixelColor(5, 1), QColor(0x10, 0x38, 0x08));

        // The first round writes the file. The second finds it already there, asks, and the queued
        // Yes replaces it.
        for (int round = 0; round < 2; ++round) {
            dialogs.AnswerSaveFile((out / "any.png").u16string());
            if (round == 1) dialogs.AnswerMessage(DialogButton::Yes);
            ChooseFromMenu(w, *w.Image1, *w.Exportalltexturestotga1);
        }
        ASSERT_EQ(dialogs.MessageTexts().size(), 2u);
        EXPECT_EQ(dialogs.MessageTexts()[1],
                  u"1 of the 1 files to export already exists in \"" + out.u16string() +
                      u"\".\r\rReplace: every image is written, the existing file replaced.\r"
                      u"Cancel: nothing is written.");
        // The exported file keeps the source pixels, including the colour under the transparent
        // bands.
        EXPECT_EQ(LoadImageFile(out / "32 bit image.png"), fence);  // the pixels, not the holes shown

        w.RunDialog = [](QDialog& dialog) {
            auto& d = static_cast<Twnd_texproperties&>(dialog);
            d.show();
            d.nameedit->selectAll();
            // Five characters are typed one at a time. The snowman is dropped from the name, while
            // Z, ä, u and n remain.
            for (const char* typed : {"Z", "\u00E4", "\u2603", "u", "n"})
                QTest::sendKeyEvent(QTest::Click, d.nameedit, Qt::Key_unknown, QString::fromUtf8(typed), Qt::NoModifier);
            QTest::mouseClick(d.AlignSpeedButton2, Qt::LeftButton);
            return d.result();
        };
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(w.Pack.Images[0].name, "Z\xE4un");

        dialogs.AnswerSaveFile(saved.u16string());
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(fs::exists(saved));
    }
    ScriptedDialogs dialogs;
    Forge again(saved);
    EXPECT_EQ(again.w.Pack.Images[0].name, "Z\xE4un");
    // The reopened pack's view must match the grab taken before saving.
    EXPECT_EQ(again.w.Texview->grab().toImage(), looked);  // what was shown before saving
}

}  // namespace
