/*
 * Tests the pack editor's commands and the helpers around them. TForgePack commands change Images
 * and set Modified only when something changes, throw RangeError for a bad index, and throw
 * TPackFullError before any change when the image count or PixelBudget would be passed;
 * SaveTexturePack throws TPackNotSavedError before writing anything. Export all runs in steps:
 * PlanExportAll records what each target name holds, a question's answer picks Replace or Keep,
 * ExportAllImages writes the files, and ExportAllFailureReport and ExportAllFolderRefusal turn the
 * outcome into messages. The remaining tests cover the map editor warning, dropped files, the
 * export button's click timing and file names.
 */
#include "u_forge_commands.h"

#include "img_codecs.h"
#include "sys_errors.h"
#include "sys_file.h"
#include "sys_format.h"
#include "temp_folder.h"
#include "support/forge_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Writes the given bytes as the whole file, setting up what the export will find.
void Put(const fs::path& file, std::vector<uint8_t> bytes)
{
    SaveBytesToFile(file, bytes);
}

TEST(PackCommands, NewPackAndNewImage)
{
    TForgePack pack = PackOfThree();
    pack.PackFileName = "old.gl2d";
    const TImage32 picture = PatternPicture(32, 32);
    // NewPack drops the three images and the old file name, leaving one uncompressed picture named
    // 32 bit image.
    pack.NewPack(picture);
    ASSERT_EQ(pack.ImageCount(), 1);
    EXPECT_EQ(pack.Images[0].name, "32 bit image");
    EXPECT_EQ(pack.Images[0].bitmap, picture);
    EXPECT_EQ(pack.Images[0].compression, CompressionNone);
    EXPECT_TRUE(pack.PackFileName.empty());
    EXPECT_TRUE(pack.Modified);

    pack.Modified = false;
    // AddNewImage appends the picture and returns its new index, 1 here, with the same default
    // name.
    EXPECT_EQ(pack.AddNewImage(picture), 1);
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"32 bit image", "32 bit image"}));
    EXPECT_TRUE(pack.Modified);
}

TEST(PackCommands, DeleteKeepsOrderAndSelection)
{
    const struct {
        int at;
        std::vector<std::string> names;
        int selection;
    } cases[] = {{0, {"b", "c"}, 0}, {1, {"a", "c"}, 1}, {2, {"a", "b"}, 1}};
    for (const auto& c : cases) {
        TForgePack pack = PackOfThree();
        // The returned selection is the index of the image after the deleted one, or the new last
        // image when the last was deleted: deleting index 2 of three selects 1.
        EXPECT_EQ(pack.DeleteImage(c.at), c.selection);
        EXPECT_EQ(Names(pack), c.names);
        EXPECT_TRUE(pack.Modified);
    }
    TForgePack one;
    one.Images.resize(1);
    // The only image is not deleted: -1 comes back and Modified stays false.
    EXPECT_EQ(one.DeleteImage(0), -1);
    EXPECT_EQ(one.ImageCount(), 1);
    EXPECT_FALSE(one.Modified);
    // An out-of-range index throws alike for delete, duplicate and move.
    EXPECT_THROW(one.DeleteImage(1), RangeError);
    EXPECT_THROW(one.DuplicateImage(-1), RangeError);
    EXPECT_THROW(one.MoveImage(1, -1), RangeError);
}

TEST(PackCommands, MovesAtTheEndsChangeNothing)
{
    TForgePack pack = PackOfThree();
    // Moving the first image up or the last one down returns false and leaves Modified as it was.
    EXPECT_FALSE(pack.MoveImage(0, -1));
    EXPECT_FALSE(pack.MoveImage(2, 1));
    EXPECT_FALSE(pack.Modified);
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PackCommands, MoveAndDuplicateKeepEveryField)
{
    const TForgePack original = PackOfThree();
    TForgePack pack = original;
    // a b c becomes a c b, and then c a b; DuplicateImage appends the copy at the end and returns
    // its index, 3.
    EXPECT_TRUE(pack.MoveImage(2, -1));
    EXPECT_TRUE(pack.MoveImage(1, -1));  // c a b
    EXPECT_EQ(pack.DuplicateImage(0), 3);  // c a b c
    EXPECT_EQ(Names(pack), (std::vector<std::string>{"c", "a", "b", "c"}));
    EXPECT_TRUE(pack.Modified);
    for (const int i : {0, 3}) {
        const TTeximagepack& moved = pack.Images[i];
        const TTeximagepack& was = original.Images[2];
        EXPECT_EQ(moved.bitmap, was.bitmap);  // the picture, not its decoded blocks
        EXPECT_EQ(moved.data, was.data);
        EXPECT_EQ(moved.compression, was.compression);
        EXPECT_EQ(moved.alpha, was.alpha);
        ASSERT_EQ(moved.atlas.size(), 1u);
        EXPECT_EQ(moved.atlas[0].values[0], 0.5f);
    }
    // The saved pack is that of the same images written in the new order.
    const std::vector<TTeximagepack> reordered{original.Images[2], original.Images[0], original.Images[1],
                                               original.Images[2]};
    // Comparing the written bytes checks every stored field at once, not only the ones listed
    // above.
    EXPECT_EQ(WriteTexturePack(pack.Images), WriteTexturePack(reordered));
}

TEST(PackCommands, The2049thImageIsRefused)
{
    TForgePack pack;
    // Filled to MaxPackImages with default images, so any one more must be refused.
    pack.Images.resize(MaxPackImages);
    pack.Images[0].name = "keep";
    try {
        pack.DuplicateImage(0);
        FAIL() << "no refusal";
    } catch (const TPackFullError& e) {
        EXPECT_STREQ(e.what(), "A pack holds at most 2048 images.");
    }
    EXPECT_THROW(pack.AddNewImage(PatternPicture(32, 32)), TPackFullError);
    // Neither refusal added an image or set Modified.
    EXPECT_EQ(pack.ImageCount(), MaxPackImages);
    EXPECT_FALSE(pack.Modified);
}

// Every command that adds or grows a picture keeps the pack within the pixels it may hold (here 12 KiB:
// three 32 x 32 images), refusing before anything changed; equal to the budget is allowed.
TEST(PackCommands, ThePixelBudgetHoldsWhereverAPictureIsAddedOrGrows)
{
    TempFolder folder;
    SaveImageFile(PatternPicture(8, 8), folder / "small.png");
    SaveImageFile(PatternPicture(64, 32), folder / "large.png");
    TForgePack pack;
    // The budget is in bytes at 4 per pixel: 3 * 32 * 32 * 4 = 12288.
    pack.PixelBudget = 3 * 32 * 32 * 4;
    pack.NewPack(PatternPicture(32, 32));
    pack.DuplicateImage(0);
    pack.AddNewImage(PatternPicture(32, 32));
    // Three 32 x 32 pictures fill the budget exactly, which is allowed.
    ASSERT_EQ(pack.PixelBytes(), pack.PixelBudget);
    pack.Modified = false;
    // The pack as written before the attempts, used to show that each refusal changed nothing.
    const std::vector<uint8_t> before = WriteTexturePack(pack.Images);

    // Each one would grow the pixels: a copy or a new image adds 4096 bytes, an 8 x 8 copy adds
    // 256, and replacing a 32 x 32 picture with 64 x 32 adds 4096.
    const std::function<void()> refused[] = {
        [&] { pack.DuplicateImage(1); },
        [&] { pack.AddNewImage(PatternPicture(32, 32)); },
        [&] { pack.ImportedCopyOf(0, folder / "small.png"); },
        [&] { pack.ImportImage(2, folder / "large.png"); },
    };
    for (size_t k = 0; k < std::size(refused); ++k) {
        try {
            refused[k]();
            ADD_FAILURE() << "case " << k << " not refused";
        } catch (const TPackFullError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("A pack holds at most 1 MiB of pixels", 0), 0u) << e.what();
        }
        EXPECT_EQ(WriteTexturePack(pack.Images), before) << k;
        EXPECT_FALSE(pack.Modified) << k;
    }

    // A smaller picture makes room for a copy.
    pack.ImportImage(2, folder / "small.png");
    // Replacing image 2 with 8 x 8 frees 4096 - 256 = 3840 bytes, so an 8 x 8 copy of 256 bytes
    // fits.
    EXPECT_EQ(pack.Images[2].bitmap, PatternPicture(8, 8));
    EXPECT_EQ(pack.ImportedCopyOf(1, folder / "small.png").bitmap, PatternPicture(8, 8));
}

// A pack that would not open again is refused before anything is written, naming the limit.
TEST(PackSave, APackThatWouldNotOpenAgainIsNotWritten)
{
    TempFolder folder;
    const fs::path file = folder / "p.gl2d";
    TForgePack pack;
    pack.NewPack(PatternPicture(32, 32));
    pack.SaveTexturePack(file);
    const std::vector<uint8_t> onDisk = LoadBytesFromFile(file, AnyFileCap);

    TForgePack tooLarge = pack;
    // Two 32 x 32 images and one 1 x 1 take 8196 bytes, 4 more than this budget of 8192.
    tooLarge.PixelBudget = 2 * 32 * 32 * 4;
    tooLarge.Images.push_back(NamedImage("b", 32, 32));
    tooLarge.Images.push_back(NamedImage("c", 1, 1));
    TForgePack longAtlas = pack;
    longAtlas.Images.push_back(NamedImage("walls", 4, 4));
    // One rectangle more than a pack stores for an image.
    longAtlas.Images[1].atlas.resize(MaxAtlasRects + 1);
    const struct {
        TForgePack* pack;
        const char* message;
    } cases[] = {
        {&tooLarge, "The pictures hold 1 MiB of pixels; a pack opens again only up to 1 MiB. Nothing was written."},
        {&longAtlas, "Image 1 \"walls\" has 65536 atlas rectangles; a pack stores at most 65535 an image. "
                     "Nothing was written."},
    };
    for (const auto& c : cases) {
        // Set here so the test can see that a refusal leaves it set.
        c.pack->Modified = true;
        try {
            c.pack->SaveTexturePack(file);
            ADD_FAILURE() << "saved";
        } catch (const TPackNotSavedError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The file still holds the bytes of the first save.
        EXPECT_EQ(LoadBytesFromFile(file, AnyFileCap), onDisk);
        EXPECT_TRUE(c.pack->Modified);
        EXPECT_FALSE(c.pack->Loading);
    }
    longAtlas.Images[1].atlas.resize(MaxAtlasRects);  // the most a record stores
    longAtlas.SaveTexturePack(file);
    TForgePack again;
    again.LoadTexturePack(file);
    // Loading the pack back gives all MaxAtlasRects rectangles.
    EXPECT_EQ(again.Images[1].atlas.size(), MaxAtlasRects);
}

TEST(PackSave, TheMapEditorsPowerOfTwoSidesAreWarnedOf)
{
    // Sides of 64, 32 and 1 are powers of two and 100 and 3 are not, so images 1 and 3 are listed
    // by index, quoted name and size, each after a carriage return.
    std::vector<TTeximagepack> images{NamedImage("fine", 64, 32), NamedImage("wide", 100, 64), NamedImage("dot", 1, 1),
                                      NamedImage("caf\xE9", 64, 3)};
    EXPECT_EQ(MapEditorWarning(images), u"The map editor cannot load images whose sides are not powers of two, "
                                        u"nor any image after the first of them:\r1 \"wide\" 100 x 64\r3 \"café\" 64 x 3");
    // With wide and the last image removed, only power-of-two sides remain, so the warning is
    // empty.
    images.erase(images.begin() + 1);
    images.pop_back();
    EXPECT_EQ(MapEditorWarning(images), u"");
}

TEST(DroppedFiles, Plan)
{
    using K = TDropPlan::Kind;
    const struct {
        std::vector<fs::path> names;
        K kind;
        size_t files;
    } cases[] = {
        {{"a.gl2d", "b.png"}, K::LoadPack, 1},
        {{"A.GL2D"}, K::LoadPack, 1},
        {{"b.png", "a.gl2d"}, K::ImportIntoCopies, 2},
        {{"x.png"}, K::ImportIntoSelected, 1},
        {{"1.tga", "2.tga", "3.png"}, K::ImportIntoCopies, 3},
        {{}, K::Nothing, 0},
    };
    for (const auto& c : cases) {
        // A pack file first, with its extension in any case, loads alone and the other files are
        // dropped. A pack file that is not first is imported with the others into copies. One
        // picture goes into the selected image, and several go into copies.
        const TDropPlan plan = PlanDrop(c.names);
        EXPECT_EQ(plan.kind, c.kind);
        EXPECT_EQ(plan.files.size(), c.files);
    }
}

TEST(ExportButton, TellsDoubleFromSingleClicks)
{
    using A = TExportClick::Action;
    TExportClick click;
    // One click: the menu when the wait ends.
    EXPECT_EQ(click.Click(1000), A::StartWait);
    EXPECT_EQ(click.ExportClickState, 1);
    EXPECT_EQ(click.WaitEnded(), A::PopUpMenu);
    EXPECT_EQ(click.ExportClickState, 0);
    // Two within 300 ms: Export PNG, and the end of the wait does nothing.
    EXPECT_EQ(click.Click(5000), A::StartWait);
    // 5299 - 5000 = 299 ms, under the 300 ms limit.
    EXPECT_EQ(click.Click(5299), A::ExportPNG);
    EXPECT_EQ(click.ExportClickState, 2);
    EXPECT_EQ(click.WaitEnded(), A::None);
    // A click long after a menu closed without a choice starts a new wait.
    EXPECT_EQ(click.Click(9000), A::StartWait);
    EXPECT_EQ(click.WaitEnded(), A::PopUpMenu);
    EXPECT_EQ(click.Click(60000), A::StartWait);
    // 60300 - 60000 = 300 ms no longer counts, so a double click must come in under 300 ms.
    EXPECT_EQ(click.Click(60300), A::StartWait);  // too late for a double click
    // An export chosen from the menu while a wait runs ends it quietly.
    click.ExportRan();
    EXPECT_EQ(click.WaitEnded(), A::None);
}

TEST(FileNames, ExportAndSaveAs)
{
    // A missing extension becomes .png and an existing one is kept; Save as replaces any extension
    // with .gl2d, or adds it.
    EXPECT_EQ(ExportFileName("/d/x"), fs::path("/d/x.png"));
    EXPECT_EQ(ExportFileName("/d/x.tga"), fs::path("/d/x.tga"));
    EXPECT_EQ(SaveAsFileName("/d/x.png"), fs::path("/d/x.gl2d"));
    EXPECT_EQ(SaveAsFileName("/d/x"), fs::path("/d/x.gl2d"));
}

// Names that differ only in letter case are one file on a volume that folds case (a FAT stick, a share).
TEST(ExportAll, EveryImageLandsInsideTheFolderUnderItsOwnName)
{
    TempFolder outer;
    const fs::path folder = outer / "out";
    fs::create_directory(folder);
    TForgePack pack;
    // The names include slashes, a backslash, a tab, dots alone, a duplicate, an empty name,
    // Win-1252 bytes and names that are equal apart from letter case.
    const std::vector<std::string> names{"wall", "../x", "a/b", "", "a\\b", "..", "tab\there", "wall", "caf\xe9",
                                         "Grass", "grass", "Grass (2)", "\xc9t\xe9", "\xe9t\xe9"};
    for (const auto& name : names) pack.Images.push_back(NamedImage(name, 3, 2));
    pack.Images[7].bitmap = PatternPicture(5, 5);

    std::vector<int> progress;
    // Replace is the answer, so every target is written; the callback gets each image index in
    // turn.
    const TExportAllResult result = ExportAllImages(pack, PlanExportAll(pack, folder), TExistingExports::Replace,
                                                    [&](int i, int) { progress.push_back(i); });
    // Slashes, backslashes and tabs become underscores, and the name .. alone becomes __, while in
    // ../x only the slash changes. The empty name becomes unnamed texture with its 1-based number,
    // 4. A name already taken, compared without letter case, gets (2), and Win-1252 bytes become
    // UTF-8.
    const std::vector<std::string> expected{"wall.png", ".._x.png", "a_b.png", "unnamed texture 4.png",
                                            "a_b (2).png", "__.png", "tab_here.png", "wall (2).png",
                                            "caf\xc3\xa9.png", "Grass.png", "grass (2).png", "Grass (2) (2).png",
                                            "\xc3\x89t\xc3\xa9.png", "\xc3\xa9t\xc3\xa9 (2).png"};
    ASSERT_EQ(result.written.size(), expected.size());
    EXPECT_TRUE(result.failures.empty());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.written[i], folder / expected[i]);
        EXPECT_TRUE(fs::is_regular_file(folder / expected[i])) << expected[i];
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outer.path()), fs::directory_iterator()), 1);  // only "out"
    // The empty name is filled in on the pack itself, yet Modified stays false.
    EXPECT_EQ(pack.Images[3].name, "unnamed texture 4");
    EXPECT_EQ(pack.Images[1].name, "../x");  // other names stay
    EXPECT_FALSE(pack.Modified);
    // The second wall, a 5 x 5 picture, is the one in wall (2).png, so suffixes follow image
    // order.
    EXPECT_EQ(LoadImageFile(folder / "wall (2).png"), pack.Images[7].bitmap);
    EXPECT_EQ(progress.size(), names.size());

    // Every letter pair of the code page, each in the name's first place and after another letter; the
    // signs that only look like a pair (x and the division sign, 32 apart like the letters) stay apart.
    const std::u16string upper = UTF8ToUTF16("ABCDEFGHIJKLMNOPQRSTUVWXYZ\u0160\u0152\u017D\u0178"
                                             "\u00C0\u00C1\u00C2\u00C3\u00C4\u00C5\u00C6\u00C7\u00C8\u00C9\u00CA\u00CB"
                                             "\u00CC\u00CD\u00CE\u00CF\u00D0\u00D1\u00D2\u00D3\u00D4\u00D5\u00D6"
                                             "\u00D8\u00D9\u00DA\u00DB\u00DC\u00DD\u00DE");
    const std::u16string lower = UTF8ToUTF16("abcdefghijklmnopqrstuvwxyz\u0161\u0153\u017E\u00FF"
                                             "\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6\u00E7\u00E8\u00E9\u00EA\u00EB"
                                             "\u00EC\u00ED\u00EE\u00EF\u00F0\u00F1\u00F2\u00F3\u00F4\u00F5\u00F6"
                                             "\u00F8\u00F9\u00FA\u00FB\u00FC\u00FD\u00FE");
    ASSERT_EQ(upper.size(), lower.size());
    TForgePack pairs;
    std::vector<std::string> pairNames;
    for (size_t k = 0; k < upper.size(); ++k)
        for (const std::u16string& name : {upper.substr(k, 1), lower.substr(k, 1), u"q" + lower.substr(k, 1),
                                           u"q" + upper.substr(k, 1)}) {
            bool lossless = false;
            // lossless must come back true: each letter has a Win-1252 byte.
            pairs.Images.push_back(NamedImage(UTF16ToWin1252(name, &lossless), 1, 1));
            ASSERT_TRUE(lossless);
            pairNames.push_back(UTF16ToUTF8(name));
        }
    // These signs have no partner in the other case, so each keeps its own name.
    for (const char* sign : {"\u00D7", "\u00F7", "\u00DF", "\u00B5", "\u00AA", "\u00BA"}) {
        pairs.Images.push_back(NamedImage(UTF16ToWin1252(UTF8ToUTF16(sign)), 1, 1));
        pairNames.push_back(sign);
    }
    const std::vector<fs::path> files = ExportAllFileNames(pairs, folder);
    ASSERT_EQ(files.size(), pairNames.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // In each group of four names, upper, lower, q with lower and q with upper, the second and
        // fourth fold onto the first and third and get (2).
        const bool second = i < 4 * upper.size() && i % 2 == 1;  // the other case of the same letters
        EXPECT_EQ(files[i].filename().string(), pairNames[i] + (second ? " (2).png" : ".png"));
    }
}

// The question's words agree in number with what is there, what is missing and what is in the way, and
// promise no image whose name is taken by what a picture cannot replace.
TEST(ExportAll, QuestionTellsWhatEachAnswerDoes)
{
    const struct {
        int existing, count, inTheWay;
        const char16_t* way;   // the line on names in the way
        const char16_t* keep;  // null: Keep is not offered
    } cases[] = {
        {1, 3, 0, u"", u"Keep existing: the existing file stays as it is; only the 2 missing ones are written.\r"},
        {1, 2, 0, u"", u"Keep existing: the existing file stays as it is; only the missing one is written.\r"},
        {4, 9, 0, u"", u"Keep existing: the existing files stay as they are; only the 5 missing ones are written.\r"},
        {1, 4, 1,
         u"1 other name is taken by a folder or something else that is not a file: its image cannot be written.\r",
         u"Keep existing: the existing file stays as it is; only the 2 missing ones are written.\r"},
        {2, 4, 2,
         u"2 other names are taken by folders or other things that are not files: their images cannot be written.\r",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.inTheWay));
        // The missing files number count - existing - inTheWay: 3 - 1 = 2, 9 - 4 = 5, 4 - 1 - 1 =
        // 2, and 4 - 2 - 2 = 0, where Keep is not offered.
        const TExportAllQuestion q = ExportAllReplaceQuestion(c.existing, c.count, "/pictures", c.inTheWay);
        // Replace says every other image when some name is in the way, and its wording is singular
        // or plural by the number existing.
        const std::u16string replace = std::u16string(c.inTheWay > 0 ? u"every other image" : u"every image") +
                                       (c.existing == 1 ? u" is written, the existing file replaced"
                                                        : u" is written, the existing files replaced");
        EXPECT_EQ(q.text, UTF8ToUTF16(std::to_string(c.existing) + " of the " + std::to_string(c.count)) +
                              u" files to export already " + (c.existing == 1 ? u"exists" : u"exist") +
                              u" in \"/pictures\".\r" + c.way + u"\rReplace: " + replace + u".\r" +
                              (c.keep != nullptr ? c.keep : u"") + u"Cancel: nothing is written.");
        std::vector<DialogButton> buttons;
        for (const DialogChoice& choice : q.choices) buttons.push_back(choice.button);
        // With Keep there are three buttons, the middle one labelled Keep existing; without it
        // there are two.
        EXPECT_EQ(buttons, c.keep != nullptr
                               ? (std::vector<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::Cancel})
                               : (std::vector<DialogButton>{DialogButton::Yes, DialogButton::Cancel}));
        if (c.keep != nullptr) EXPECT_EQ(q.choices[1].label, u"Keep existing");
    }
}

// Only a file or a link counts as existing; what a picture cannot replace stops nothing and is named, and
// Keep spares exactly what the plan found. A write that fails (a read-only file, which the plan takes for
// a file) stops nothing either: the images after it are written.
TEST(ExportAll, WhatCannotBeReplacedStopsNothingAndIsNamed)
{
    enum Lay { Folder, LinkToFolder, Fifo, File, LinkToFile, DanglingLink, ReadOnlyFile };
    const struct {
        Lay lay;
        TExportTarget target;
        const char* reason;  // why "two.png" is not written (%s its name); null: no failure
        bool planned;        // known before the answer, so Keep does not spare it
    } cases[] = {
        {Folder, TExportTarget::InTheWay, "\"%s\" is a folder", true},
        {LinkToFolder, TExportTarget::InTheWay, "\"%s\" is a folder", true},
        {Fifo, TExportTarget::InTheWay, "\"%s\" is not a file", true},
        {File, TExportTarget::File, nullptr, false},
        {LinkToFile, TExportTarget::File, nullptr, false},
        {DanglingLink, TExportTarget::File, nullptr, false},
        {ReadOnlyFile, TExportTarget::File, "Cannot save \"%s\": \"%s\" is read-only", false},
    };
    for (const auto& c : cases) {
        for (const TExistingExports answer : {TExistingExports::Replace, TExistingExports::Keep}) {
            SCOPED_TRACE(std::to_string(int(c.lay)) + (answer == TExistingExports::Keep ? " keep" : " replace"));
            TempFolder folder;
            const fs::path two = folder / "two.png", elsewhere = folder / "elsewhere.png";
            switch (c.lay) {
            case Folder: fs::create_directory(two); break;
            case LinkToFolder: fs::create_directory(elsewhere); fs::create_directory_symlink(elsewhere, two); break;
            // mkfifo makes a named pipe, which is neither a file nor a folder.
            case Fifo: ASSERT_EQ(::mkfifo(two.c_str(), 0600), 0); break;
            case File: Put(two, {1, 2, 3}); break;
            case LinkToFile: Put(elsewhere, {1, 2, 3}); fs::create_symlink(elsewhere, two); break;
            case DanglingLink: fs::create_symlink(elsewhere, two); break;
            case ReadOnlyFile: Put(two, {1, 2, 3}); fs::permissions(two, fs::perms::owner_read); break;
            }
            TForgePack pack;
            for (const char* name : {"one", "two", "three", "four"}) pack.Images.push_back(NamedImage(name, 2, 2));
            // The plan differs only in the kind of two.png; every other name is missing.
            const TExportAllPlan plan = PlanExportAll(pack, folder.path());
            EXPECT_EQ(plan.targets, (std::vector<TExportTarget>{TExportTarget::Missing, c.target,
                                                                TExportTarget::Missing, TExportTarget::Missing}));
            Put(folder / "four.png", {4});  // came after the question: not spared
            const TExportAllResult result = ExportAllImages(pack, plan, answer);

            for (const char* written : {"one.png", "three.png", "four.png"})
                EXPECT_EQ(LoadImageFile(folder / written), pack.Images[0].bitmap) << written;
            // Keep spares only a file the plan found; a name in the way is tried, and reported,
            // under either answer.
            const bool tried = answer == TExistingExports::Replace || c.planned;
            const bool twoWritten = c.reason == nullptr && answer == TExistingExports::Replace;
            EXPECT_EQ(result.written.size(), twoWritten ? 4u : 3u);
            // kept counts the one existing file that Keep left alone.
            EXPECT_EQ(result.kept, !tried ? 1 : 0);
            if (c.reason != nullptr && tried) {
                ASSERT_EQ(result.failures.size(), 1u);
                EXPECT_EQ(result.failures[0].image, 1);
                std::string reason = c.reason;
                // Each %s mark becomes the full path of two.png.
                for (size_t at; (at = reason.find("%s")) != std::string::npos;) reason.replace(at, 2, two.string());
                EXPECT_EQ(result.failures[0].reason, reason);
            } else {
                EXPECT_TRUE(result.failures.empty());
            }
            // Written through a link to its file; a dangling link is replaced.
            const fs::path picture = c.lay == LinkToFile ? elsewhere : two;
            if (twoWritten) EXPECT_EQ(LoadImageFile(picture), pack.Images[1].bitmap);
            // A folder or a pipe that is in the way stays where it was.
            if (c.lay == Folder) EXPECT_TRUE(fs::is_directory(fs::symlink_status(two)));
            if (c.lay == Fifo) EXPECT_TRUE(fs::is_fifo(fs::symlink_status(two)));
            // A file that was not written keeps its three bytes, whether it was kept or is
            // read-only.
            if ((c.lay == File || c.lay == ReadOnlyFile) && !twoWritten)
                EXPECT_EQ(LoadBytesFromFile(two, AnyFileCap), (std::vector<uint8_t>{1, 2, 3}));
        }
    }
}

// The message names each image that could not be written, with the number written and kept: a summary, and
// a line for each image in its details.
TEST(ExportAll, FailureReportNamesEachImageNotWritten)
{
    TForgePack pack;
    for (const char* name : {"one", "caf\xe9", "three"}) pack.Images.push_back(NamedImage(name, 2, 2));
    TExportAllResult result;
    result.written = {"/p/one.png"};
    // With no failures the summary is empty, whatever was written.
    EXPECT_EQ(ExportAllFailureReport(pack, result, "/p").summary, u"");
    result.failures = {{1, "\"/p/caf\xc3\xa9.png\" is a folder"}};
    TExportAllReport report = ExportAllFailureReport(pack, result, "/p");
    // For one failure the summary is singular, and the details line gives the index, the name
    // converted from Win-1252, and the reason.
    EXPECT_EQ(report.summary, u"1 of the 3 images written to \"/p\"; this one could not be:");
    EXPECT_EQ(report.details, u"1: \"caf\u00e9\": \"/p/caf\u00e9.png\" is a folder");
    result.kept = 1;
    result.failures.push_back({2, "Cannot save \"/p/three.png\": Permission denied"});
    report = ExportAllFailureReport(pack, result, "/p");
    // With a kept file counted and two failures, the summary says these, and the details lines are
    // joined by a carriage return.
    EXPECT_EQ(report.summary, u"1 of the 3 images written to \"/p\", 1 existing file kept; these could not be:");
    EXPECT_EQ(report.details, u"1: \"caf\u00e9\": \"/p/caf\u00e9.png\" is a folder\r"
                              u"2: \"three\": Cannot save \"/p/three.png\": Permission denied");
}

// A folder that is missing or cannot be written is refused in one line that names it and says why.
TEST(ExportAll, AFolderThatCannotBeWrittenIsRefused)
{
    TempFolder outer;
    Put(outer / "file", {1});
    fs::create_directory(outer / "locked");
    // Read and search bits without any write bit, so the folder exists but cannot take files.
    fs::permissions(outer / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const struct {
        const char* folder;
        const char* reason;  // null: taken
    } cases[] = {
        {"missing", "No such file or directory"},
        {"missing/below", "No such file or directory"},
        {"file", "not a folder"},
        {"file/below", "Not a directory"},
        {"locked", "the folder is read-only"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // parent_path drops the added x, so the empty case gives outer itself, with no trailing
        // separator.
        const fs::path folder = (outer / c.folder / "x").parent_path();
        // A missing path gives the system's message. A file gives not a folder, while a path below
        // a file gives the system's Not a directory. A folder without write bits is called
        // read-only, and outer itself is accepted.
        const auto refusal = ExportAllFolderRefusal(folder);
        if (c.reason == nullptr) {
            EXPECT_EQ(refusal, std::nullopt);
        } else {
            EXPECT_EQ(refusal, u"Cannot export to \"" + folder.u16string() + u"\": " + UTF8ToUTF16(c.reason));
        }
    }
    // Gives the owner write permission back after the checks.
    fs::permissions(outer / "locked", fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
