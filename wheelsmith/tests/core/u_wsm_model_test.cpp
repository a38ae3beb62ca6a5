/*
 * Tests the vehicle model's import, load and save paths end to end. A picture becomes a sheet of
 * twenty cells, either taken as a sheet or, after the empty-delta-set question is answered OK,
 * copied into every cell; cd32 sprite files are written from the slots and dummies and read back
 * byte for byte. Damaged, truncated, oversized and hostile files must each be refused with an
 * error naming the file while the model stays as it was, which ExpectSameModel checks field by
 * field, and the allocation meter bounds the memory used before a refusal.
 */
#include "u_wsm_model.h"
#include "wsm_fixtures.h"

#include "alloc_meter.h"
#include "capped_reads.h"
#include "hostile_files.h"
#include "img_codecs.h"
#include "scripted_dialogs.h"
#include "sys_errors.h"
#include "sys_file.h"
#include "sys_format.h"
#include "sys_zlib.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include <sys/stat.h>

using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// Little-endian bytes built field by field, for the expected files.
struct Bytes {
    // Fields are appended in file order; each method returns the builder so calls chain.
    std::vector<uint8_t> b;
    Bytes& Raw(const void* p, size_t n)
    {
        b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return *this;
    }
    Bytes& Tag(const char* t) { return Raw(t, 4); }
    Bytes& I32(int32_t v) { return Raw(&v, 4); }
    Bytes& U32(uint32_t v) { return Raw(&v, 4); }
    Bytes& F32(float v) { return Raw(&v, 4); }
    Bytes& U8(uint8_t v) { return Raw(&v, 1); }
};

// Reads a whole file; a missing file gives an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> BytesOf(const Tfile& f)
{
    return {f.Bytes().begin(), f.Bytes().end()};
}

// Serialises the dummies back to back so that lists compare by every written field.
std::vector<uint8_t> DummyBytes(const std::vector<Tdummy>& dummies)
{
    Tfile f;
    for (const Tdummy& d : dummies) WriteDummy(d, f);
    return BytesOf(f);
}

// Overwrites the four bytes at offset at, damaging one field of a saved file.
void PatchI32(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

int32_t I32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A five-vertex physics shape, the dummy whose variable-length vertex data the damaged-file cases
// target.
Tdummy Shape()
{
    Tdummy d;
    d.Type = DummyPhysicsShape;
    d.ShapeType = 2;
    d.ShapeHeight = 0.2f;
    d.Points = {{0, -1}, {0.95f, -0.3f}, {0.6f, 0.8f}, {-0.6f, 0.8f}, {-0.95f, -0.3f}};
    return d;
}

std::vector<Tdummy> SomeDummies()
{
    Tdummy door;
    door.Type = DummyWalkInDoor;
    door.X = -0.5f;
    door.Y = 0.25f;
    door.SitOffset = 127;
    door.DeltaAnimation = 3;
    Tdummy light;
    light.Type = DummyEMLight1;
    light.X = 0.125f;
    light.Colour = 0x0000FF;
    return {Shape(), door, light};
}

TVehicleModel ImportedVehicle(int w, int h)
{
    TVehicleModel m;
    m.ImportSheetImage(GeneratedVehicle(w, h).sheet, false, "generated");
    m.Dummies = SomeDummies();
    return m;
}

// SheetFileName is compared as well, so tests set it on the expected model before comparing.
void ExpectSameModel(const TVehicleModel& a, const TVehicleModel& b)
{
    EXPECT_EQ(a.DeltaSheet, b.DeltaSheet);
    EXPECT_EQ(a.CellWidth, b.CellWidth);
    EXPECT_EQ(a.CellHeight, b.CellHeight);
    for (size_t i = 0; i < a.DeltaSlots.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        EXPECT_EQ(a.DeltaSlots[i], b.DeltaSlots[i]);
        EXPECT_EQ(a.DeltaImages[i], b.DeltaImages[i]);
        EXPECT_EQ(a.DeltaPixels[i], b.DeltaPixels[i]);
    }
    EXPECT_EQ(a.OpaqueBox, b.OpaqueBox);
    EXPECT_EQ(DummyBytes(a.Dummies), DummyBytes(b.Dummies));
    EXPECT_EQ(a.DummyCount, b.DummyCount);
    EXPECT_EQ(a.SheetFileName, b.SheetFileName);
}

}  // namespace

TEST(VehicleModel, PlainPictureBecomesAnEmptyDeltaSet)
{
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(DialogButton::Ok);
    TVehicleModel m;
    m.Dummies = SomeDummies();
    const TImage32 picture = CleanCell(64, 32);
    m.ImportSheetImage(picture, false, "plain.png");

    // A picture that is not a sheet raises exactly one question, offering OK and Cancel; the
    // scripted OK copies it into every cell.
    ASSERT_EQ(dialogs.History().size(), 1u);
    EXPECT_EQ(dialogs.History()[0].text, EmptyDeltaSetQuestion);
    EXPECT_EQ(dialogs.History()[0].buttons, (std::vector<DialogButton>{DialogButton::Ok, DialogButton::Cancel}));

    // For a cell of w x h the sheet is 10w + 144 by 2h + 32 pixels: 640 + 144 = 784 and 64 + 32 =
    // 96. Every slot shows the picture, but only slot 0 is used and holds pixel bytes, its whole
    // raw image.
    EXPECT_EQ(m.DeltaSheet.Width(), 784);
    EXPECT_EQ(m.DeltaSheet.Height(), 96);
    EXPECT_TRUE(IsDeltaSheet(m.DeltaSheet));
    EXPECT_EQ(m.CellWidth, 64);
    EXPECT_EQ(m.CellHeight, 32);
    for (int i = 0; i < Cd32SlotCount; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        EXPECT_EQ(m.DeltaImages[size_t(i)], picture);
        EXPECT_EQ(m.DeltaSlots[size_t(i)].Used, i == 0);
        EXPECT_EQ(m.DeltaPixels[size_t(i)].empty(), i != 0);
    }
    EXPECT_EQ(m.DeltaSlots[0].Rect, (Cd32Rect{0, 0, 64, 32}));
    EXPECT_EQ(m.DeltaPixels[0], std::vector<uint8_t>(picture.Bits(), picture.Bits() + picture.ByteSize()));
    EXPECT_EQ(DummyBytes(m.Dummies), DummyBytes(SomeDummies()));  // an import keeps the dummies
}

TEST(VehicleModel, SavedSpriteLoadsBackTheSameVehicle)
{
    TempFolder dir;
    TVehicleModel m = ImportedVehicle(24, 16);
    const fs::path file = dir / "car.cd32";
    // Saving sets DummyCount to the number of dummies written.
    m.SaveDeltaToFile(file, u"2");
    EXPECT_EQ(m.DummyCount, 3);

    ScriptedDialogs noDialogs;
    TVehicleModel back;
    // Seven placeholder dummies show that a load replaces the list instead of adding to it.
    back.Dummies.resize(7);
    // The scale comes back as text with two decimals.
    EXPECT_EQ(back.ImportCD32(file), u"2.00");
    // A load names the sheet after the sprite file with a .png extension.
    m.SheetFileName = dir / "car.png";
    ExpectSameModel(back, m);  // rectangles, pixels, mirrored slots 20-27, opaque box, dummies
    EXPECT_TRUE(back.DeltaSlots[21].Used && back.DeltaSlots[25].Used);

    // Saving what was loaded reproduces the original file byte for byte.
    back.SaveDeltaToFile(dir / "again.cd32", u"2.00");
    EXPECT_EQ(ReadBytes(dir / "again.cd32"), ReadBytes(file));

    // The scale shown after a load saves the same inverse scale again.
    for (const char16_t* text : {u"1.234", u"0.7", u"3", u"1.1", u"0.333", u"17.5"}) {
        SCOPED_TRACE(UTF16ToUTF8(text));
        m.SaveDeltaToFile(file, text);
        const std::u16string shown = back.ImportCD32(file);
        // Whatever scale text was saved, the text shown after loading writes the same file again.
        EXPECT_EQ(BytesOf(back.MakeDeltaFile(shown)), ReadBytes(file));
    }
    EXPECT_EQ(SpriteScaleText(InverseSpriteScale(1.234f)), u"1.234");
    // About 9200 scales from 0.01 to 100, each 1.001 times the last: formatting the inverse scale
    // and parsing it back must give the same inverse.
    for (float s = 0.01f; s < 100; s *= 1.001f) {
        float read = 0;
        ASSERT_TRUE(SpriteScaleFromText(SpriteScaleText(InverseSpriteScale(s)), read)) << s;
        ASSERT_EQ(InverseSpriteScale(read), InverseSpriteScale(s)) << s;
    }
}

TEST(VehicleModel, SlotZeroOnlySpriteIsByteExact)
{
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(DialogButton::Ok);
    TVehicleModel m;
    const TImage32 picture = CleanCell(16, 8);
    m.ImportSheetImage(picture, false, "car.png");
    Tdummy wheel;
    wheel.Type = DummyFrontWheel;
    wheel.X = 0.5f;
    wheel.Y = -0.25f;
    m.Dummies = {Shape(), wheel};

    Bytes expected;
    // Tag, then the 560 bytes that follow it: the scale 0.5 written for "2", two zero fields, the
    // cell size 16 x 8 and the slot count 1.
    expected.Tag("ACAR").I32(560).F32(0.5f).I32(0).I32(0).I32(16).I32(8).I32(1);
    // Slot 0: its number, the rectangle 0, 0, 16, 8 and 512 pixel bytes (16 × 8 × 4); 24 + 24 +
    // 512 = 560.
    expected.I32(0).I32(0).I32(0).I32(16).I32(8).I32(512).Raw(picture.Bits(), 512);
    // The dummy block's size is 4 for the count plus a record of 71 and one of 31; then the count
    // 2.
    expected.Tag("DUMM").I32(4 + 71 + 31).I32(2);
    const Tdummy s = Shape();
    // A record is 31 fixed bytes plus 8 per vertex, so the five-vertex shape takes 31 + 40 = 71
    // and the wheel 31.
    expected.F32(0).F32(0).U8(0).U8(13).U8(0).U32(0).U32(12).I32(5).I32(2).F32(0.2f);
    for (const Vector2& p : s.Points) expected.F32(p.x).F32(p.y);
    expected.F32(0.5f).F32(-0.25f).U8(0).U8(6).U8(0).U32(0).U32(12).I32(0).I32(0).F32(0);

    const std::vector<uint8_t> written = BytesOf(m.MakeDeltaFile(u"2"));
    // 8 + 560 puts DUMM at 568, and 568 + 8 + 106 = 682.
    ASSERT_EQ(written.size(), 682u);
    EXPECT_EQ(std::memcmp(written.data() + 568, "DUMM", 4), 0);
    EXPECT_EQ(written, expected.b);
}

TEST(VehicleModel, DamagedSpriteFilesAreRefusedWithTheModelUnchanged)
{
    TempFolder dir;
    const TVehicleModel vehicle = ImportedVehicle(24, 16);
    const fs::path goodFile = dir / "good.cd32";
    TVehicleModel(vehicle).SaveDeltaToFile(goodFile, u"1");
    const std::vector<uint8_t> good = ReadBytes(goodFile);
    // The word at offset 4 counts the bytes after the first 8, so 8 plus it is where the DUMM tag
    // starts.
    const size_t dumm = size_t(8 + I32At(good, 4));
    ASSERT_EQ(std::memcmp(good.data() + dumm, "DUMM", 4), 0);
    // Past the tag, the block size and the dummy count; within a record the extra size sits at
    // offset 15 and the vertex count at 19.
    const size_t firstDummy = dumm + 12;  // the physics shape

    auto fromSprite = [](const Cd32Sprite& sprite) { return BytesOf(WriteCd32(sprite)); };
    Cd32Sprite shifted;  // a clean image that does not start at the cell's corner
    shifted.Slots[0] = {true, {1, 0, 3, 2}, std::vector<uint8_t>(16, 7)};
    Cd32Sprite huge;  // a cell wider than any sheet may be
    huge.Slots[0] = {true, {0, 0, MaxCellSide + 1, 1}, std::vector<uint8_t>(size_t(MaxCellSide + 1) * 4, 7)};

    struct Case {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        const char* says;
    };
    auto patched = [&good](size_t at, int32_t v) {
        return [&good, at, v] {
            std::vector<uint8_t> b = good;
            PatchI32(b, at, v);
            return b;
        };
    };
    // Offsets follow the layout traced in SlotZeroOnlySpriteIsByteExact: 32 is the first slot's
    // number, 36 its Left (30 lies past the Right of 24), 52 its pixel byte count of 24 × 16 × 4 =
    // 1536.
    const std::vector<Case> cases = {
        {"slot number 28", patched(32, 28), "slot number 28"},
        {"slot number -1", patched(32, -1), "slot number -1"},
        {"a delta without the clean image", patched(32, 5), "no clean image"},
        {"byte count larger than the rectangle", patched(52, 24 * 16 * 4 + 4), "pixel byte count"},
        {"byte count smaller than the rectangle", patched(52, 24 * 16 * 4 - 4), "pixel byte count"},
        {"Right left of Left", patched(36, 30), "rectangle"},
        {"dummy count -1", patched(dumm + 8, -1), "dummy count -1"},
        {"vertex count huge", patched(firstDummy + 19, 0x7FFFFFFF), "vertex count"},
        {"extra size past the end", patched(firstDummy + 15, 0x7FFFFFF0), "extra size"},
        {"clean image away from the corner", [&] { return fromSprite(shifted); }, "(0, 0)"},
        {"cell larger than 4096", [&] { return fromSprite(huge); }, "larger than 4096 x 4096"},
    };

    TVehicleModel m = vehicle;
    m.SheetFileName = dir / "before.png";
    const TVehicleModel before = m;
    ScriptedDialogs dialogs;  // no dialog may come
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "bad.cd32";
        WriteBytes(file, c.bytes());
        try {
            m.ImportCD32(file);
            ADD_FAILURE() << "loaded";
        } catch (const FileFormatError& e) {
            EXPECT_THAT(e.what(), HasSubstr("bad.cd32"));
            EXPECT_THAT(e.what(), HasSubstr(c.says));
        }
        // After each refusal the model must equal the copy taken before the loop.
        ExpectSameModel(m, before);
    }

    // Cut anywhere before its end, a small file is refused (every field boundary and between them).
    Cd32Sprite small;
    // A 2 x 1 slot 0, a 1 x 1 delta in slot 3 and two dummies, so the cuts fall inside every kind
    // of field.
    small.Slots[0] = {true, {0, 0, 2, 1}, std::vector<uint8_t>(8, 9)};
    small.Slots[3] = {true, {1, 0, 2, 1}, {1, 2, 3, 4}};
    small.Dummies = {Shape(), Tdummy{}};
    const std::vector<uint8_t> whole = fromSprite(small);
    // Every prefix, the empty file included, must be refused; none may load in part.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        WriteBytes(dir / "cut.cd32", std::vector<uint8_t>(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
        EXPECT_THROW(m.ImportCD32(dir / "cut.cd32"), FileFormatError) << "cut at " << cut;
    }
    ExpectSameModel(m, before);
    // A missing file is an I/O error, not a format error.
    EXPECT_THROW(m.ImportCD32(dir / "missing.cd32"), FileIOError);
    ExpectSameModel(m, before);
}

TEST(VehicleModel, UnusablePicturesAreRefusedWithTheModelUnchanged)
{
    TempFolder dir;
    TVehicleModel m = ImportedVehicle(24, 16);
    m.SheetFileName = dir / "before.png";
    const TVehicleModel before = m;

    const std::vector<uint8_t> png = EncodeImage(GeneratedVehicle(24, 16).sheet, TImageFileType::Png);
    std::vector<uint8_t> hugeHeader = png;  // IHDR claims 50000 pixels across; refused before decoding
    // Bytes 16 to 19 are the big-endian IHDR width in the PNG layout: an 8-byte signature, then
    // the chunk's 4-byte length and 4-byte type.
    hugeHeader[16] = 0;
    hugeHeader[17] = 0;
    hugeHeader[18] = 0xC3;
    hugeHeader[19] = 0x50;
    struct File {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    for (const File& f : {File{"not a PNG", {'n', 'o', 't', ' ', 'P', 'N', 'G', '!', 0, 1, 2, 3}, "no PNG signature"},
                          File{"a truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)), "PNG"},
                          File{"a huge picture", hugeHeader, "too large"}}) {
        SCOPED_TRACE(f.name);
        WriteBytes(dir / "bad.png", f.bytes);
        try {
            m.importpic(dir / "bad.png", false);
            ADD_FAILURE() << "imported";
        } catch (const FileFormatError& e) {
            EXPECT_THAT(e.what(), HasSubstr("bad.png"));
            EXPECT_THAT(e.what(), HasSubstr(f.says));
        }
        ExpectSameModel(m, before);
    }

    TImage32 narrowSheet(150, 40);  // a sheet by its white pixels, but with cells 0 pixels wide
    narrowSheet.Fill(SheetWhite);
    narrowSheet.FillRect(0, 0, 6, 1, 0xFF000000);
    ASSERT_TRUE(IsDeltaSheet(narrowSheet));
    // The cell size comes from the picture: (150 - 144) / 10 gives 0 across and (40 - 32) / 2
    // gives 4 down.
    EXPECT_THAT([&] { m.ImportSheetImage(narrowSheet, false, "narrow"); },
                ::testing::ThrowsMessage<FileFormatError>(HasSubstr("too small for a sheet: its cells would be 0 x 4")));
    // Taken as rebuilt no question is asked, and 100 x 30 gives (100 - 144) / 10 = -4 and (30 -
    // 32) / 2 = -1 once truncated toward zero.
    EXPECT_THAT([&] { m.ImportSheetImage(CleanCell(100, 30), true, "rebuilt"); },
                ::testing::ThrowsMessage<FileFormatError>(HasSubstr("cells would be -4 x -1")));
    ExpectSameModel(m, before);

    ScriptedDialogs dialogs;
    // Answers are used in order: Cancel for the too-small picture, OK for the too-wide one, which
    // then fails as a cell.
    dialogs.AnswerMessage(DialogButton::Cancel).AnswerMessage(DialogButton::Ok);
    // Taken as it is, a picture too small for a sheet is refused, saying why and what OK would have done.
    EXPECT_THAT([&] { m.ImportSheetImage(CleanCell(100, 30), false, "cancelled"); },
                ::testing::ThrowsMessage<FileFormatError>(::testing::AllOf(
                    HasSubstr("\"cancelled\": a picture of 100 x 30 pixels is too small for a sheet"),
                    HasSubstr("OK to the question copies it into the cells of a new sheet"))));
    EXPECT_THAT([&] { m.ImportSheetImage(CleanCell(MaxCellSide + 1, 2), false, "wide"); },
                ::testing::ThrowsMessage<FileFormatError>(HasSubstr("too large for a cell")));
    // Each refusal came after its question, and each question was asked once.
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::u16string>(2, std::u16string(EmptyDeltaSetQuestion)));
    ExpectSameModel(m, before);
}

// A real sheet that IsDeltaSheet misses (an opaque white pixel on a cell's top row: a white vehicle
// touching the cell's top): Cancel imports it as the sheet it is; OK copies the whole picture into 20 cells.
TEST(VehicleModel, CancelTakesThePictureAsASheet)
{
    TGeneratedVehicle v = GeneratedVehicle(24, 16);
    // The white pixel on the first cell's top row is what stops IsDeltaSheet from recognising the
    // sheet.
    v.cells[0].SetPixel(5, 0, SheetWhite);
    v.sheet = SheetOf(v.cells);
    ASSERT_FALSE(IsDeltaSheet(v.sheet));
    TVehicleModel expected;
    // The reference: the same picture read as a sheet without any question.
    expected.ImportSheetImage(v.sheet, true, "sheet.png");  // rebuilt: no question, used as it is

    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(DialogButton::Cancel).AnswerMessage(DialogButton::Ok);
    TVehicleModel m;
    // The first answer, Cancel, takes the picture as a sheet, so the 24-pixel cells and the used
    // slot 3 come from it.
    m.ImportSheetImage(v.sheet, false, "sheet.png");
    ExpectSameModel(m, expected);
    EXPECT_EQ(m.CellWidth, 24);
    EXPECT_TRUE(m.DeltaSlots[3].Used);
    EXPECT_EQ(m.DeltaPixels[0], StoreDelta(v.cells[0], {0, 0, 24, 16}));
    EXPECT_TRUE(m.Modified);

    // The second answer, OK, makes the whole sheet one cell's image.
    m.ImportSheetImage(v.sheet, false, "sheet.png");
    EXPECT_EQ(m.CellWidth, v.sheet.Width());
    EXPECT_EQ(m.DeltaImages[0], v.sheet);
    EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::u16string>(2, std::u16string(EmptyDeltaSetQuestion)));
}

// A picture of 21 KB answered OK would make a sheet of twenty copies: 2048 x 2048 gives 20624 x 4128, beyond
// the budget. It is refused before that sheet is made, the model unchanged.
TEST(VehicleModel, EmptyDeltaSetBeyondTheBudgetIsRefused)
{
    TempFolder dir;
    TVehicleModel m = ImportedVehicle(24, 16);
    m.SheetFileName = dir / "before.png";
    const TVehicleModel before = m;
    {
        TImage32 photo(2048, 2048);
        photo.Fill(0xFF336699);
        SaveImageFile(photo, dir / "photo.png");
    }
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(DialogButton::Ok);
    AllocMeter::Reset();
    EXPECT_THAT([&] { m.importpic(dir / "photo.png", false); },
                ::testing::ThrowsMessage<FileFormatError>(::testing::AllOf(
                    HasSubstr("photo.png"), HasSubstr("the sheet of a cell of 2048 x 2048 pixels: picture of 20624 x 4128 "
                                                      "pixels is larger than 8192 x 8192"))));
    // The decoded photo takes 16 MiB, while a 20624 x 4128 sheet of four-byte pixels would need
    // about 340 MB, so a peak under 64 MiB shows the refusal came first.
    EXPECT_LT(AllocMeter::PeakBytes(), size_t{64} << 20);
    ExpectSameModel(m, before);
}

TEST(VehicleModel, MapEditorSizeWarning)
{
    TVehicleModel m;
    EXPECT_EQ(m.MapEditorSizeWarning(), u"");  // no images: nothing the map editor would check
    struct Case {
        int w, h;
        bool warned;
    };
    // Cells of 32 x 16 and 1 x 1 pass; 24 x 16 and 32 x 48 are warned about, naming the size.
    for (const Case& c : {Case{32, 16, false}, Case{24, 16, true}, Case{32, 48, true}, Case{1, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        m.ImportSheetImage(SheetOf(CleanCells(c.w, c.h)), true, "car.png");
        const std::u16string warning = m.MapEditorSizeWarning();
        EXPECT_EQ(!warning.empty(), c.warned);
        if (c.warned) {
            EXPECT_THAT(UTF16ToUTF8(warning), HasSubstr(std::to_string(c.w) + " x " + std::to_string(c.h) + " pixels"));
            EXPECT_THAT(UTF16ToUTF8(warning), HasSubstr("map editor cannot load"));
        }
    }
}

// A few kilobytes (or hundreds) that make a picture beyond 8192 x 8192, 2 MB that state and inflate to
// 2^31 - 1 bytes, a named pipe and an endless device: each refused at once, naming the file, the model
// unchanged and nothing large allocated.
TEST(VehicleModel, HostileFilesAreRefusedBeforeAnythingLargeIsAllocated)
{
    TempFolder dir;
    TVehicleModel m = ImportedVehicle(24, 16);
    m.SheetFileName = dir / "before.png";
    const TVehicleModel before = m;

    // 4096 x 4096 fits a cell, but its sheet would be 10 × 4096 + 144 = 41104 by 2 × 4096 + 32 =
    // 8224 pixels.
    Cd32Sprite big;  // a cell within the limit whose sheet of twenty cells is not
    big.Slots[0] = {true, {0, 0, 4096, 4096}, std::vector<uint8_t>(size_t(4096) * 4096 * 4, 0x40)};
    WriteBytes(dir / "big.cd32", MakeZlibContainer(WriteCd32(big).Bytes()));
    // Frees the 64 MiB of pixel data before anything is measured.
    big = {};
    WriteBytes(dir / "huge.png", HostilePng(41000, 8200));
    // A compressed container stating 2^31 - 1 bytes, written both as a sprite and as a picture.
    const std::vector<uint8_t> zeros = ZerosContainer(0x7FFFFFFF);
    WriteBytes(dir / "zeros.cd32", zeros);
    WriteBytes(dir / "zeros.png", zeros);
    // Named pipes with no writer, one of each kind; opening one to read would wait for a writer.
    ASSERT_EQ(::mkfifo((dir / "taxi.cd32").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "sheet.png").c_str(), 0600), 0);

    struct Case {
        fs::path file;
        std::function<void(const fs::path&)> load;
        std::string says;
        size_t peakMiB = 512;  // the big sprite is inflated and read before its sheet is refused
    };
    const auto sprite = [&m](const fs::path& f) { m.ImportCD32(f); };
    const auto sheet = [&m](const fs::path& f) { m.importpic(f, false); };
    const Case cases[] = {
        {dir / "big.cd32", sprite, "picture of 41104 x 8224 pixels is larger than 8192 x 8192"},
        {dir / "huge.png", sheet, "picture of 41000 x 8200 pixels is larger than 8192 x 8192"},
        {dir / "zeros.cd32", sprite,
         "zeros.cd32: the compressed data states 2147483647 bytes, more than the " + std::to_string(MaxSpriteFileBytes) +
             " a sprite may hold",
         64},
        // A picture is read as it is stored, never inflated.
        {dir / "zeros.png", sheet, "zeros.png\" is not a readable PNG image: no PNG signature", 64},
        {dir / "taxi.cd32", sprite, "not a regular file"},
        {dir / "sheet.png", sheet, "not a regular file"},
        {"/dev/zero", sprite, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Resetting the meter per case makes each bound measure that load alone.
        AllocMeter::Reset();
        try {
            c.load(c.file);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.file.string()));
            EXPECT_THAT(e.what(), HasSubstr(c.says));
        }
        // No single block may reach 128 MiB, and the peak must stay under the case's bound.
        EXPECT_LT(AllocMeter::LargestBlock(), size_t{128} << 20);
        EXPECT_LT(AllocMeter::PeakBytes(), c.peakMiB << 20);
        ExpectSameModel(m, before);
    }
}

// Wheelsmith reads a sprite, and a sheet to import, within the cap of its kind, also one that never ends.
TEST(VehicleModel, EveryFileReadWholeStopsAtTheCapOfItsKind)
{
    TVehicleModel m = ImportedVehicle(24, 16);
    const TVehicleModel before = m;
    // Each entry pairs a file extension with the size cap for that kind and a loader that returns
    // the refusal it met.
    ExpectEachReaderStopsAtItsCap({
        {".cd32", SpriteFileCap, [&](const fs::path& f) { return RefusalOf([&] { m.ImportCD32(f); }); }},
        {".png", PictureFileCap, [&](const fs::path& f) { return RefusalOf([&] { m.importpic(f, false); }); }},
    });
    ExpectSameModel(m, before);
}

TEST(VehicleModel, MendedLoadAndSaveFaults)
{
    TempFolder dir;
    const TVehicleModel vehicle = ImportedVehicle(24, 16);
    const fs::path file = dir / "car.cd32";
    TVehicleModel(vehicle).SaveDeltaToFile(file, u"1");

    // A wrong first tag is warned about; the file then loads completely.
    std::vector<uint8_t> bytes = ReadBytes(file);
    // Only the first tag letter is damaged; the rest stays a valid sprite.
    bytes[0] = 'X';
    WriteBytes(dir / "xcar.cd32", bytes);
    {
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(DialogButton::Ok);
        TVehicleModel m;
        m.ImportCD32(dir / "xcar.cd32");
        EXPECT_EQ(dialogs.MessageTexts(), std::vector<std::u16string>{std::u16string(NotACarFileWarning)});
        TVehicleModel expected = vehicle;
        // Only a copy of vehicle was saved, so vehicle lacks the 3 that loading its three dummies
        // sets.
        expected.DummyCount = 3;
        expected.SheetFileName = dir / "xcar.png";
        ExpectSameModel(m, expected);
    }

    // A file saved before any import brings its scale and dummies, no slots, and saves again the same.
    {
        TVehicleModel fresh;
        fresh.Dummies = SomeDummies();
        fresh.SaveDeltaToFile(dir / "empty.cd32", u"0.5");
        TVehicleModel m = vehicle;
        // The scale 0.5 comes back as "0.50", and the earlier vehicle's slots are all cleared.
        EXPECT_EQ(m.ImportCD32(dir / "empty.cd32"), u"0.50");
        EXPECT_FALSE(m.HasSheet());
        EXPECT_EQ(m.CellWidth, 0);
        for (size_t i = 0; i < m.DeltaSlots.size(); ++i) EXPECT_FALSE(m.DeltaSlots[i].Used || !m.DeltaPixels[i].empty());
        EXPECT_EQ(DummyBytes(m.Dummies), DummyBytes(SomeDummies()));
        EXPECT_EQ(BytesOf(m.MakeDeltaFile(u"0.50")), ReadBytes(dir / "empty.cd32"));
        // With no sheet there is nothing to export.
        EXPECT_THROW(m.ExportDeltaSheet(dir / "sheet.png"), FileFormatError);
    }

    // The sheet rebuilt from a file is not questioned, though a white pixel on the vehicle's top row
    // keeps it from looking like a sheet.
    {
        Cd32Sprite white;
        // A 2 x 2 slot of all-0xFF bytes: opaque white, top row included.
        white.Slots[0] = {true, {0, 0, 2, 2}, std::vector<uint8_t>(16, 0xFF)};
        Tfile(WriteCd32(white)).SaveToFile(dir / "white.cd32");
        ScriptedDialogs noDialogs;
        TVehicleModel m;
        m.ImportCD32(dir / "white.cd32");
        EXPECT_FALSE(IsDeltaSheet(m.DeltaSheet));
        // The pixels read from the file are kept as stored.
        EXPECT_EQ(m.DeltaPixels[0], white.Slots[0].Pixels);
    }

    // More dummies than the list holds: a warning, all kept, the first 40 saved.
    {
        Cd32Sprite many;
        many.Slots[0] = {true, {0, 0, 2, 2}, std::vector<uint8_t>(16, 0x40)};
        for (int k = 0; k < 45; ++k) {
            Tdummy d;
            d.X = float(k);
            many.Dummies.push_back(d);
        }
        Tfile(WriteCd32(many)).SaveToFile(dir / "many.cd32");
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(DialogButton::Ok);
        TVehicleModel m;
        m.ImportCD32(dir / "many.cd32");
        ASSERT_EQ(dialogs.MessageTexts().size(), 1u);
        // One warning naming the count; all 45 stay in the model while the list shows 40.
        EXPECT_THAT(UTF16ToUTF8(dialogs.MessageTexts()[0]), HasSubstr("45 dummies"));
        EXPECT_EQ(m.Dummies.size(), 45u);
        EXPECT_EQ(m.DummyCount, 45);
        EXPECT_EQ(m.DummyListCount(), 40);
        // The save writes only the first 40 and sets DummyCount to what it wrote.
        m.SaveDeltaToFile(dir / "forty.cd32", u"1");
        EXPECT_EQ(m.DummyCount, 40);
        Tfile saved;
        ASSERT_TRUE(saved.LoadFromFile(dir / "forty.cd32", SpriteFileCap));
        EXPECT_EQ(ReadCd32(saved).Sprite.Dummies.size(), 40u);
    }

    // A refused save leaves the old file and the model as they were; text that is no usable scale saves
    // as 1, the scale the window uses for it.
    {
        TVehicleModel m = vehicle;
        const std::vector<uint8_t> old = ReadBytes(file);
        // Slot 3 is used in the generated vehicle, so emptying its pixels makes the save fail an
        // assertion with the file still as it was.
        m.DeltaPixels[3].clear();
        EXPECT_THAT([&] { m.SaveDeltaToFile(file, u"1"); },
                    ::testing::ThrowsMessage<AssertionFailure>(HasSubstr("empty delta cannot be written.")));
        EXPECT_EQ(ReadBytes(file), old);
        // A save that fails leaves DummyCount at 0.
        EXPECT_EQ(m.DummyCount, 0);
        for (const std::u16string_view text : {u"abc", u"0", u"-2", u"1e-45"}) {
            // Each of these texts saves the same bytes as the file saved with "1".
            TVehicleModel(vehicle).SaveDeltaToFile(dir / "unusable.cd32", text);
            EXPECT_EQ(ReadBytes(dir / "unusable.cd32"), old) << UTF16ToUTF8(text);
        }
    }
}

TEST(VehicleModel, SheetPngRoundTripKeepsTransparentColours)
{
    TempFolder dir;
    TGeneratedVehicle v = GeneratedVehicle(24, 16);
    v.sheet.SetPixel(1, 1, 0x00FF0000);  // fully transparent red
    TVehicleModel m;
    m.ImportSheetImage(v.sheet, false, "generated");
    // After importing an image named only "generated", no export location is proposed.
    EXPECT_TRUE(m.SheetExportProposal().empty());

    m.ExportDeltaSheet(dir / "sheet.bmp");  // always a PNG
    ASSERT_TRUE(fs::exists(dir / "sheet.png"));
    EXPECT_FALSE(fs::exists(dir / "sheet.bmp"));

    TVehicleModel back;
    back.importpic(dir / "sheet.png", false);
    // The exported PNG reloads to the same sheet, keeping the colour of a fully transparent pixel.
    EXPECT_EQ(back.DeltaSheet, v.sheet);
    EXPECT_EQ(back.DeltaImages[0].Pixel(1, 1), 0x00FF0000u);
    EXPECT_EQ(back.SheetFileName, dir / "sheet.png");
    EXPECT_EQ(back.SheetExportProposal(), dir / "sheet.png");  // beside the sheet, not in the working folder
    m.SheetFileName = back.SheetFileName;
    ExpectSameModel(back, m);
}

TEST(Model, ModifiedFollowsImportsLoadsAndSaves)
{
    TempFolder folder;
    TVehicleModel m;
    ASSERT_EQ(m.Dummies.size(), 1u);  // the count edit's "1"
    EXPECT_EQ(DummyBytes(m.Dummies), DummyBytes({Tdummy{}}));
    EXPECT_FALSE(m.Modified);
    m.ImportSheetImage(SheetOf(CleanCells(32, 16)), false, "car.png");
    EXPECT_TRUE(m.Modified);
    // An import sets Modified; a save or a load clears it, even after it was set by hand.
    m.SaveDeltaToFile(folder / "car.cd32", u"1");
    EXPECT_FALSE(m.Modified);
    m.Modified = true;
    m.ImportCD32(folder / "car.cd32");
    EXPECT_FALSE(m.Modified);
    // A refused import changes nothing, Modified included.
    EXPECT_THROW(m.ImportSheetImage(TImage32(3, 3), true, "tiny.png"), FileFormatError);
    EXPECT_FALSE(m.Modified);
}
