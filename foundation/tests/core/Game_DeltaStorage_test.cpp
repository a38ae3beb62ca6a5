/*
 * Tests how CD32 sprite data becomes Tdeltainfo entries and how TDeltaStorage collects them.
 * MakeDeltaInfo derives facts from a sprite's blocks and dummies; the fixtures build sprites in
 * memory with CleanSprite, UseSlot and MakeDummy and serialise them with WriteCd32.
 * DeltaStorageTest gives each test a fresh TempFolder and an empty table, and LogCapture swaps in
 * a debug log sink for one test's lifetime. A texture is only made when LoadDelta's second
 * argument is true, and that needs a DeltaTextureMaker installed through SetTextureMaker.
 */
#include "Game_DeltaStorage.h"
#include "cd32_fixtures.h"
#include "sys_code_report.h"
#include "sys_errors.h"
#include "sys_format.h"
#include "sys_zlib.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The parent folder is created first so that files under cars/ or objects/ in the temp folder can
// be written.
void SaveSprite(const fs::path& p, const Cd32Sprite& sprite)
{
    fs::create_directories(p.parent_path());
    WriteCd32(sprite).SaveToFile(p);
}

void SaveBytes(const fs::path& p, const std::vector<uint8_t>& bytes) { SaveBytesToFile(p, bytes); }

// Entries built here take the given name, "car" by default, because there is no file path to take
// a name from.
Tdeltainfo InfoOf(const Cd32Sprite& sprite, const std::u16string& name = u"car")
{
    return MakeDeltaInfo(WriteCd32(sprite), name);
}

// A 2 by 4 rectangle centred on the origin, whose box runs from (-1, -2) to (1, 2).
std::vector<Vector2> Square() { return {{-1, -2}, {1, -2}, {1, 2}, {-1, 2}}; }

// Collects the debug log for the test's lifetime.
class LogCapture {
public:
    // The history is cleared on entry and on exit, so lines logged once elsewhere are neither held
    // back here nor carried over. The previous sink is kept and restored in the destructor.
    LogCapture()
    {
        ResetDebugLogHistory();
        previous_ = SetDebugLogSink([this](const std::u16string& line) { lines.push_back(line); });
    }
    ~LogCapture()
    {
        SetDebugLogSink(previous_);
        ResetDebugLogHistory();
    }
    std::vector<std::u16string> lines;

private:
    DebugLogSink previous_;
};

class FakeTextures : public DeltaTextureMaker {
public:
    // Records each request and returns the fixed handle 7, which the tests then expect in
    // Tdeltainfo::Texture.
    uint32_t MakeCleanTexture(const std::u16string& name, const Cd32SlotView& clean) override
    {
        names.push_back(name);
        sizes.push_back(clean.Pixels.size());
        return 7;
    }
    std::vector<std::u16string> names;
    std::vector<size_t> sizes;
};

}  // namespace

TEST(DeltaInfo, DummiesGiveTheDerivedFacts)
{
    // These are bit flags, so one case can expect several facts at once. Box means ShapeBox is not
    // empty.
    enum Facts : unsigned { None = 0, Doors = 1, Lights = 2, Truck = 4, Connector = 8, Shape = 16, Box = 32 };
    struct Case {
        const char* name;
        std::vector<Tdummy> dummies;
        unsigned facts;
        Vector front, rear, type14;
    };
    // Positions are not copied as given: front (-0.5, 0.25) becomes (0.5, -0.25, 0), rear (1, -2)
    // becomes (1, 2, 0) and type 14 (-4, 5) becomes (4, -5, 0). A later dummy of the same kind
    // replaces an earlier one. A shape counts only with 3 or more points, and only a 4-point shape
    // fills ShapeBox.
    const Case cases[] = {
        {"no dummies", {}, None, {}, {}, {}},
        {"door", {MakeDummy(DummyNormalDoor, 0, 0)}, Doors, {}, {}, {}},
        {"walk-in door", {MakeDummy(DummyWalkInDoor, 0, 0)}, Doors, {}, {}, {}},
        {"emergency lights", {MakeDummy(DummyEMLight1, 0, 0), MakeDummy(DummyEMLight2, 0, 0)}, Lights, {}, {}, {}},
        {"joints", {MakeDummy(DummyTruckJoint, 0, 0), MakeDummy(DummyConnectorJoint, 0, 0)}, Truck | Connector, {},
         {}, {}},
        {"shape of 3 points", {MakeDummy(DummyPhysicsShape, 0, 0, {{0, 0}, {1, 0}, {0, 1}})}, Shape, {}, {}, {}},
        {"shape of 2 points", {MakeDummy(DummyPhysicsShape, 0, 0, {{0, 0}, {1, 0}})}, None, {}, {}, {}},
        {"shape of 4 points", {MakeDummy(DummyPhysicsShape, 0, 0, Square())}, Shape | Box, {}, {}, {}},
        {"later front wheel wins", {MakeDummy(DummyFrontWheel, 3, 3), MakeDummy(DummyFrontWheel, -0.5f, 0.25f)},
         None, {0.5f, -0.25f, 0}, {}, {}},
        {"rear wheel and type 14", {MakeDummy(DummyRearWheel, 1, -2), MakeDummy(DummyType14, -4, 5)}, None, {},
         {1, 2, 0}, {4, -5, 0}},
        {"types without facts",
         {MakeDummy(DummyExplosion, 1, 1), MakeDummy(DummyEngine, 1, 1), MakeDummy(DummyHeadlight, 1, 1),
          MakeDummy(DummyBrakeLight, 1, 1), MakeDummy(DummyTurretExit, 1, 1), MakeDummy(15, 1, 1)},
         None, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 64 by 32 clean block is a valid power-of-two size, so only the dummies vary. With no
        // texture maker involved, the entry keeps NoDeltaTexture and a SpareIndex of -1.
        const Tdeltainfo info = InfoOf(CleanSprite(64, 32, c.dummies));
        EXPECT_EQ(info.HasDoors, (c.facts & Doors) != 0);
        EXPECT_EQ(info.HasEmergencyLights, (c.facts & Lights) != 0);
        EXPECT_EQ(info.HasTruckJoint, (c.facts & Truck) != 0);
        EXPECT_EQ(info.HasConnectorJoint, (c.facts & Connector) != 0);
        EXPECT_EQ(info.HasPhysicsShape, (c.facts & Shape) != 0);
        EXPECT_EQ(boxisempty(info.ShapeBox), (c.facts & Box) == 0);
        EXPECT_EQ(info.FrontWheel, c.front);
        EXPECT_EQ(info.RearWheel, c.rear);
        EXPECT_EQ(info.Type14Position, c.type14);
        EXPECT_EQ(info.DummyCount, static_cast<int32_t>(c.dummies.size()));
        EXPECT_EQ(info.SpareIndex, -1);
        EXPECT_EQ(info.Texture, NoDeltaTexture);
    }

    // The box of every 4-point shape joins in; a 3-point shape does not.
    const Tdeltainfo two = InfoOf(CleanSprite(
        64, 32,
        {MakeDummy(DummyPhysicsShape, 0, 0, Square()), MakeDummy(DummyPhysicsShape, 0, 0, {{9, 9}, {9, 8}, {8, 9}}),
         MakeDummy(DummyPhysicsShape, 0, 0, {{3, 0}, {4, 0}, {4, 1}, {3, 1}})}));
    // The box joins Square() with the 4-point shape from (3, 0) to (4, 1), giving (-1, -2, 0) to
    // (4, 2, 0). Had the 3-point shape joined, max would have reached 9.
    EXPECT_EQ(two.ShapeBox.min, (Vector{-1, -2, 0}));
    EXPECT_EQ(two.ShapeBox.max, (Vector{4, 2, 0}));
}

TEST(DeltaInfo, OnlyTheFirstBlockMustBeAPowerOfTwo)
{
    try {
        // A 48-wide clean block throws an AssertionFailure whose message names the entry and its
        // size. A 24-high block is refused the same way.
        InfoOf(CleanSprite(48, 32), u"car");
        ADD_FAILURE() << "accepted";
    } catch (const AssertionFailure& e) {
        EXPECT_THAT(e.what(), StartsWith("delta car is not npot (48 x 32), go fix it. (Game_DeltaStorage"));
    }
    EXPECT_THROW(InfoOf(CleanSprite(64, 24)), AssertionFailure);

    Cd32Sprite sprite = CleanSprite(64, 64);
    // Later blocks may have any size: block 2 is 7 by 7 and holds 7*7*4 = 196 bytes. With blocks 0
    // to 2 in use, SlotCount is 3 and HasTurret is set.
    UseSlot(sprite, 2, {3, 5, 10, 12});
    UseSlot(sprite, 1, {0, 0, 64, 64});
    const Tdeltainfo info = InfoOf(sprite);
    EXPECT_TRUE(info.HasTurret);
    EXPECT_EQ(info.SlotCount, 3);
    EXPECT_EQ(info.CleanRect, (Cd32Rect{0, 0, 64, 64}));
    EXPECT_EQ(info.Slots[2].Rect, (Cd32Rect{3, 5, 10, 12}));
    EXPECT_EQ(info.Slots[2].Pixels.size(), 7u * 7u * 4u);
}

TEST(DeltaInfo, WrongTagsAreLoggedOnceWhenRepeated)
{
    std::vector<uint8_t> bytes = BytesOf(WriteCd32(CleanSprite(16, 8)));
    // Overwriting the first four bytes gives an unknown file tag. The sprite still loads, and the
    // warning is logged once even though the load runs twice.
    std::memcpy(bytes.data(), "XCAR", 4);
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
        EXPECT_NO_THROW(MakeDeltaInfo(TfileOf(bytes), u"car"));
    }
    EXPECT_EQ(log.lines, (std::vector<std::u16string>{u"delta file format seems a bit wrong."}));

    std::memcpy(bytes.data(), "ACAR", 4);
    // After the first tag is restored, putting DUMX four bytes into place further in logs the
    // stronger "very wrong" warning instead, while block 0 still reads as used.
    std::memcpy(bytes.data() + 568, "DUMX", 4);
    const Tdeltainfo info = MakeDeltaInfo(TfileOf(bytes), u"car");
    EXPECT_TRUE(info.Slots[0].Used);
    EXPECT_EQ(log.lines.back(), u"delta file format seems very wrong.");
}

class DeltaStorageTest : public ::testing::Test {
protected:
    TempFolder temp_;
    TDeltaStorage storage_;
};

TEST_F(DeltaStorageTest, LoadsAppendInOrder)
{
    Cd32Sprite car = CleanSprite(64, 32, {MakeDummy(DummyFrontWheel, -0.5f, 0.25f)});
    car.InverseScale = 0.5f;
    car.OpaqueBox = {2, 3, 60, 30};
    SaveSprite(temp_ / "cars/car.cd32", car);
    SaveSprite(temp_ / "objects/bin.v2.cd32", CleanSprite(16, 16));

    // LoadDelta returns the new entry's index and appends in call order. The name drops only the
    // final .cd32, so bin.v2.cd32 gives bin.v2.
    EXPECT_EQ(storage_.LoadDelta(temp_ / "cars/car.cd32", false), 0);
    EXPECT_EQ(storage_.LoadDelta(temp_ / "objects/bin.v2.cd32", false), 1);
    ASSERT_EQ(storage_.Count(), 2);

    const Tdeltainfo& e = storage_[0];
    EXPECT_EQ(e.Name, u"car");
    EXPECT_EQ(e.InverseScale, 0.5f);
    EXPECT_EQ(e.OpaqueBox, (Cd32Rect{2, 3, 60, 30}));
    EXPECT_EQ(e.CleanRect, (Cd32Rect{0, 0, 64, 32}));
    EXPECT_FALSE(e.HasTurret);
    EXPECT_EQ(e.FrontWheel, (Vector{0.5f, -0.25f, 0}));
    EXPECT_EQ(e.Texture, NoDeltaTexture);
    EXPECT_EQ(storage_[1].Name, u"bin.v2");

    // Any index outside 0 to Count() - 1 throws RangeError, negative indexes included.
    EXPECT_THROW(storage_[2], RangeError);
    EXPECT_THROW(storage_[-1], RangeError);
    storage_.Clear();
    EXPECT_EQ(storage_.Count(), 0);
}

// Every block and dummy as written, from a plain and from a ZLIB-compressed file; a copy of an entry
// keeps its pixels after the table that loaded it is gone.
TEST_F(DeltaStorageTest, LoadedSpritesKeepEveryBlockAndDummyAsWritten)
{
    Cd32Sprite car = CleanSprite(64, 32, {MakeDummy(DummyFrontWheel, -0.5f, 0.25f),
                                          MakeDummy(DummyPhysicsShape, 0, 0, Square())});
    car.InverseScale = 0.75f;
    car.OpaqueBox = {1, 2, 63, 31};
    UseSlot(car, 1, {0, 0, 64, 32}, 11);
    UseSlot(car, 5, {3, 5, 10, 12}, 22);
    UseSlot(car, 27, {60, 30, 64, 32}, 33);
    // These bytes are the reference: each loaded entry, rebuilt into a sprite, must write back to
    // exactly the same bytes.
    const std::vector<uint8_t> written = BytesOf(WriteCd32(car));
    SaveBytes(temp_ / "plain.cd32", written);
    // The same bytes wrapped by MakeZlibContainer must load to an identical entry.
    SaveBytes(temp_ / "packed.cd32", MakeZlibContainer(written));
    std::vector<Tdeltainfo> kept;
    {
        TDeltaStorage table;  // gone, with the memory it holds, before the copies are read
        ASSERT_EQ(table.LoadDelta(temp_ / "plain.cd32", false), 0);
        ASSERT_EQ(table.LoadDelta(temp_ / "packed.cd32", false), 1);
        kept = {table[0], table[1]};
    }

    for (const Tdeltainfo& e : kept) {
        SCOPED_TRACE(UTF16ToUTF8(e.Name));
        Cd32Sprite back;
        back.InverseScale = e.InverseScale;
        back.OpaqueBox = e.OpaqueBox;
        for (size_t slot = 0; slot < back.Slots.size(); ++slot) {
            const Cd32SlotView& s = e.Slots[slot];
            // Each slot is rebuilt from the view's Used flag, Rect and a fresh copy of its pixel
            // bytes.
            back.Slots[slot] = {s.Used, s.Rect, {s.Pixels.begin(), s.Pixels.end()}};
        }
        back.Dummies = e.Dummies;
        EXPECT_EQ(BytesOf(WriteCd32(back)), written);
    }
}

TEST_F(DeltaStorageTest, AFailedLoadLeavesTheTableAsItWas)
{
    SaveSprite(temp_ / "good.cd32", CleanSprite(32, 32));
    SaveSprite(temp_ / "car.cd32", CleanSprite(48, 32));
    std::vector<uint8_t> damaged = BytesOf(WriteCd32(CleanSprite(32, 32)));
    // Cutting 3 bytes off the end makes the reader run out of data, which is reported against the
    // DUMM chunk.
    damaged.resize(damaged.size() - 3);
    SaveBytes(temp_ / "cut.cd32", damaged);
    ASSERT_EQ(storage_.LoadDelta(temp_ / "good.cd32", false), 0);

    try {
        storage_.LoadDelta(temp_ / "missing.cd32", false);
        ADD_FAILURE() << "loaded";
    } catch (const FileIOError& e) {
        // The FileIOError message carries both the path and the system's reason.
        EXPECT_THAT(e.what(), HasSubstr("missing.cd32"));
        EXPECT_THAT(e.what(), HasSubstr("No such file or directory"));
    }
    try {
        storage_.LoadDelta(temp_ / "cut.cd32", false);
        ADD_FAILURE() << "loaded";
    } catch (const FileFormatError& e) {
        // A format error message starts with the file path and then names the chunk at fault.
        EXPECT_THAT(e.what(), StartsWith((temp_ / "cut.cd32").string() + ": DUMM chunk"));
    }
    EXPECT_THROW(storage_.LoadDelta(temp_ / "car.cd32", false), AssertionFailure);

    // None of the three failed loads appended anything. Reloading good.cd32 adds a new entry at
    // index 1 rather than reusing entry 0.
    ASSERT_EQ(storage_.Count(), 1);
    EXPECT_EQ(storage_[0].Name, u"good");
    EXPECT_EQ(storage_.LoadDelta(temp_ / "good.cd32", false), 1);
}

TEST_F(DeltaStorageTest, TheCleanTextureGoesThroughTheTextureMaker)
{
    SaveSprite(temp_ / "car.cd32", CleanSprite(32, 16));
    SaveSprite(temp_ / "blank.cd32", Cd32Sprite{});  // saved before any sheet: no clean image

    // Asking for a texture with no maker installed throws an assertion failure instead of skipping
    // the texture.
    EXPECT_THROW(storage_.LoadDelta(temp_ / "car.cd32", true), AssertionFailure);  // no maker installed

    FakeTextures textures;
    storage_.SetTextureMaker(&textures);
    ASSERT_EQ(storage_.LoadDelta(temp_ / "car.cd32", true), 0);
    EXPECT_EQ(storage_[0].Texture, 7u);
    EXPECT_EQ(textures.names, (std::vector<std::u16string>{u"car"}));
    // The maker receives the entry name and the clean block's RGBA bytes, which is 32*16*4 = 2048
    // bytes here.
    EXPECT_EQ(textures.sizes, (std::vector<size_t>{32 * 16 * 4}));

    EXPECT_EQ(storage_.LoadDelta(temp_ / "blank.cd32", false), 1);
    // A sprite without a clean image loads when no texture is asked for, but throws when one is.
    // That failed load neither appends an entry nor calls the maker.
    EXPECT_THROW(storage_.LoadDelta(temp_ / "blank.cd32", true), FileFormatError);
    EXPECT_EQ(storage_.Count(), 2);
    EXPECT_EQ(textures.names.size(), 1u);

    // Only a clean image at (0, 0) can be uploaded as it stands.
    Tdeltainfo shifted = InfoOf(CleanSprite(32, 16));
    // CleanImage gives null as soon as block 0 no longer starts at (0, 0).
    EXPECT_NE(CleanImage(shifted), nullptr);
    shifted.Slots[0].Rect = {1, 0, 33, 16};
    EXPECT_EQ(CleanImage(shifted), nullptr);
}

TEST_F(DeltaStorageTest, SpriteNamesFromGameDataStayInTheirFolderAndIgnoreCase)
{
    // The flag picks cars/ or objects/, and ".." is allowed because it only gains the .cd32
    // extension. Empty names, names with either kind of separator and absolute paths are refused.
    EXPECT_EQ(SpriteFilePath(temp_.path(), false, u"taxi"), temp_ / "cars/taxi.cd32");
    EXPECT_EQ(SpriteFilePath(temp_.path(), true, u"bin"), temp_ / "objects/bin.cd32");
    EXPECT_EQ(SpriteFilePath(temp_.path(), false, u".."), temp_ / "cars/...cd32");
    for (const std::u16string bad : {u"", u"../taxi", u"sub/taxi", u"..\\taxi", u"/etc/passwd"}) {
        EXPECT_THROW(SpriteFilePath(temp_.path(), false, bad), FileFormatError);
    }

    SaveSprite(temp_ / "Cars/Taxi.cd32", CleanSprite(16, 16));
    // The path keeps the asked case. FindFileIgnoringCase finds Cars/Taxi.cd32 on disk, and
    // LoadDelta succeeds with the asked path while the entry keeps the asked name TAXI. A path
    // with no match comes back unchanged.
    const fs::path asked = SpriteFilePath(temp_.path(), false, u"TAXI");
    EXPECT_EQ(FindFileIgnoringCase(asked), temp_ / "Cars/Taxi.cd32");
    ASSERT_EQ(storage_.LoadDelta(asked, false), 0);
    EXPECT_EQ(storage_[0].Name, u"TAXI");
    EXPECT_EQ(FindFileIgnoringCase(temp_ / "cars/bus.cd32"), temp_ / "cars/bus.cd32");
}
