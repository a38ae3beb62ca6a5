/*
 * Tests the cd32 sprite reader and writer. WriteCd32 turns a Cd32Sprite into a Tfile whose bytes
 * are compared with layouts built with Cd32Bytes, and ReadCd32 must return the same sprite plus an
 * Info record of tag checks and slot data. A file is an ACAR chunk (tag, length, scale, opaque
 * box, slot count, then slot blocks of a 24-byte header and pixels) followed by a DUMM chunk (tag,
 * length, dummy count, then records). The constants from kClean to kEnd locate fields in one fixed
 * good file, so the damage tests can patch single 32-bit values and match each FileFormatError
 * message. Every truncated copy must also be refused, and the writer must refuse what the reader
 * would.
 */
#include "cd32_format.h"
#include "cd32_fixtures.h"
#include "sys_errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Fields are compared one by one, so a failure names both the field and the dummy index; Box is
// not compared here.
void ExpectSameDummy(const Tdummy& a, const Tdummy& b, size_t i)
{
    SCOPED_TRACE("dummy " + std::to_string(i));
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.Y, b.Y);
    EXPECT_EQ(a.SitOffset, b.SitOffset);
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.DeltaAnimation, b.DeltaAnimation);
    EXPECT_EQ(a.Colour, b.Colour);
    EXPECT_EQ(a.ExtraSize, b.ExtraSize);
    EXPECT_EQ(a.VertexCount, b.VertexCount);
    EXPECT_EQ(a.ShapeType, b.ShapeType);
    EXPECT_EQ(a.ShapeHeight, b.ShapeHeight);
    EXPECT_EQ(a.Points, b.Points);
}

// Only a's slot count is iterated, so both sprites are taken to hold the same number of slots.
void ExpectSameSprite(const Cd32Sprite& a, const Cd32Sprite& b)
{
    EXPECT_EQ(a.InverseScale, b.InverseScale);
    EXPECT_EQ(a.OpaqueBox, b.OpaqueBox);
    for (size_t s = 0; s < a.Slots.size(); ++s) {
        SCOPED_TRACE("slot " + std::to_string(s));
        EXPECT_EQ(a.Slots[s].Used, b.Slots[s].Used);
        EXPECT_EQ(a.Slots[s].Rect, b.Slots[s].Rect);
        EXPECT_EQ(a.Slots[s].Pixels, b.Slots[s].Pixels);
    }
    // The dummy counts must match before b.Dummies is indexed by a's indices.
    ASSERT_EQ(a.Dummies.size(), b.Dummies.size());
    for (size_t i = 0; i < a.Dummies.size(); ++i) ExpectSameDummy(a.Dummies[i], b.Dummies[i], i);
}

Cd32File Read(const std::vector<uint8_t>& bytes)
{
    Tfile f = TfileOf(bytes);
    return ReadCd32(f);
}

std::vector<Vector2> Pentagon()
{
    return {{0, -1}, {0.95f, -0.3f}, {0.6f, 0.8f}, {-0.6f, 0.8f}, {-0.95f, -0.3f}};
}

}  // namespace

TEST(Cd32Format, SlotZeroOnlySpriteIsByteExact)
{
    Cd32Sprite sprite = CleanSprite(16, 8);
    sprite.InverseScale = 0.5f;
    sprite.OpaqueBox = {1, 2, 15, 7};

    Cd32Bytes expected;
    // 560 is the ACAR length after its tag and length word: 4 for the scale, 16 for the box, 4 for
    // the count, 24 for the block header and 512 for the pixels.
    expected.Tag("ACAR").I32(560).F32(0.5f).I32(1).I32(2).I32(15).I32(7).I32(1);
    // This is the slot 0 block: the number 0, the rectangle (0, 0, 16, 8), then 512 bytes, which
    // is 16 × 8 × 4.
    expected.I32(0).I32(0).I32(0).I32(16).I32(8).I32(512);
    const std::vector<uint8_t> pixels = PatternPixels(16, 8, 0);
    expected.bytes.insert(expected.bytes.end(), pixels.begin(), pixels.end());
    // The DUMM length of 4 covers only the dummy count of 0, giving 568 + 12 = 580 bytes in all.
    expected.Tag("DUMM").I32(4).I32(0);

    const std::vector<uint8_t> written = BytesOf(WriteCd32(sprite));
    ASSERT_EQ(written.size(), 580u);
    // The DUMM tag starts at 8 + 560 = 568.
    EXPECT_EQ(std::memcmp(written.data() + 568, "DUMM", 4), 0);
    EXPECT_EQ(written, expected.bytes);

    const Cd32File back = Read(written);
    ExpectSameSprite(back.Sprite, sprite);
    EXPECT_TRUE(back.Info.AcarTagOk && back.Info.DummTagOk);
    EXPECT_EQ(back.Info.SlotCount, 1);
    EXPECT_EQ(back.Info.FirstSlot, 0);
    EXPECT_EQ(back.Info.FirstRect, (Cd32Rect{0, 0, 16, 8}));
}

TEST(Cd32Format, DummyRecordsAreByteExact)
{
    Tdummy door = MakeDummy(DummyNormalDoor, 1.5f, -2.0f);
    door.SitOffset = 127;
    door.DeltaAnimation = 2;
    door.Colour = 0x00112233;
    Tfile plain;
    WriteDummy(door, plain);
    Cd32Bytes doorBytes;
    // The door's 31 bytes are X, Y, three single bytes, the colour, ExtraSize 12, and then a zero
    // vertex count, shape type and height.
    doorBytes.F32(1.5f).F32(-2.0f).U8(127).U8(0).U8(2).U32(0x00112233).U32(12).I32(0).I32(0).F32(0);
    ASSERT_EQ(plain.Size(), 31);
    EXPECT_EQ(BytesOf(plain), doorBytes.bytes);

    // The writer stores ExtraSize 12 and the real point count whatever the record says.
    Tdummy shape = MakeDummy(DummyPhysicsShape, 0, 0, Pentagon());
    shape.ShapeType = 3;
    shape.ShapeHeight = 0.25f;
    shape.ExtraSize = 40;
    shape.VertexCount = 99;
    Tfile physics;
    WriteDummy(shape, physics);
    Cd32Bytes shapeBytes;
    shapeBytes.F32(0).F32(0).U8(0).U8(13).U8(0).U32(0).U32(12).I32(5).I32(3).F32(0.25f);
    for (const Vector2& p : Pentagon()) shapeBytes.F32(p.x).F32(p.y);
    // The 31-byte fixed part plus 5 points of 8 bytes each makes 71.
    ASSERT_EQ(physics.Size(), 71);
    EXPECT_EQ(BytesOf(physics), shapeBytes.bytes);
}

TEST(Cd32Format, WriteReadRoundTripKeepsEverything)
{
    Cd32Sprite sprite = CleanSprite(12, 10);  // not a power of two: the format does not care
    sprite.InverseScale = 1.0f / 1.5f;
    sprite.OpaqueBox = {1, 1, 11, 9};
    UseSlot(sprite, 1, {0, 0, 12, 10}, 11);
    UseSlot(sprite, 4, {2, 3, 5, 7}, 44);
    UseSlot(sprite, 22, {0, 0, 1, 1}, 22);
    UseSlot(sprite, 27, {11, 9, 12, 10}, 27);
    Tdummy door = MakeDummy(DummyWalkInDoor, -0.5f, 0.25f);
    door.SitOffset = 255;
    door.DeltaAnimation = 3;
    Tdummy light = MakeDummy(DummyEMLight2, 0.1f, 0.2f);
    light.Colour = 0x00FF8000;
    Tdummy shape = MakeDummy(DummyPhysicsShape, 0, 0, Pentagon());
    shape.ShapeType = 2;
    shape.ShapeHeight = 0.125f;
    // Type 200 has no named constant, but it still writes and reads back unchanged.
    sprite.Dummies = {door, light, shape, MakeDummy(DummyType14, 3, 4), MakeDummy(200, -1, -1)};

    const std::vector<uint8_t> bytes = BytesOf(WriteCd32(sprite));
    // Slot 4's block follows the whole-cell blocks of slots 0 and 1: number, Left, Top, Right, Bottom,
    // byte count, then its rows.
    Cd32Bytes slot4;
    // The byte count is width 3 × height 4 × 4 bytes = 48.
    slot4.I32(4).I32(2).I32(3).I32(5).I32(7).I32(3 * 4 * 4);
    // The blocks start after the 32-byte header. Slots 0 and 1 each take 24 + 480 bytes, so slot
    // 4's block starts at byte 1040.
    const size_t slot4At = 32 + 2 * (24 + 12 * 10 * 4);
    ASSERT_GT(bytes.size(), slot4At + 24);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + slot4At, bytes.begin() + slot4At + 24), slot4.bytes);
    const Cd32File back = Read(bytes);
    ExpectSameSprite(back.Sprite, sprite);
    // Five slots are used: 0, 1, 4, 22 and 27.
    EXPECT_EQ(back.Info.SlotCount, 5);
    EXPECT_EQ(back.Info.FirstSlot, 0);

    // The reader builds the box from the shape's points: x runs from -0.95 to 0.95 and y from -1
    // to 0.8. The door has no points, so its box stays empty.
    const TBoundingBox& box = back.Sprite.Dummies[2].Box;
    EXPECT_EQ(box.min, (Vector{-0.95f, -1, 0}));
    EXPECT_EQ(box.max, (Vector{0.95f, 0.8f, 0}));
    EXPECT_TRUE(boxisempty(back.Sprite.Dummies[0].Box));

    // Writing the sprite that was read back reproduces the same bytes, so nothing is lost or
    // reordered.
    EXPECT_EQ(BytesOf(WriteCd32(back.Sprite)), bytes);
}

TEST(Cd32Format, SpriteWithoutBlocksRoundTrips)
{
    // What Wheelsmith saves before a sheet was imported: no slot blocks, only the scale and dummies.
    Cd32Sprite sprite;
    sprite.Dummies = {MakeDummy(DummyHeadlight, 1, 2)};
    const std::vector<uint8_t> bytes = BytesOf(WriteCd32(sprite));
    // The file is 8 bytes of ACAR tag and length, 24 of scale, box and count, 12 of DUMM header
    // and 31 for the single dummy.
    EXPECT_EQ(bytes.size(), 8u + 24u + 12u + 31u);
    const Cd32File back = Read(bytes);
    ExpectSameSprite(back.Sprite, sprite);
    EXPECT_EQ(back.Info.SlotCount, 0);
    // With no slot blocks, FirstSlot is -1.
    EXPECT_EQ(back.Info.FirstSlot, -1);
}

TEST(Cd32Format, WrongTagsAreReportedAndTheFileStillReads)
{
    std::vector<uint8_t> bytes = BytesOf(WriteCd32(CleanSprite(16, 8, {MakeDummy(DummyFrontWheel, 1, 1)})));
    // Only the two tags are spoiled (DUMM sits at 568 for a 16 × 8 clean image). Both flags go
    // false, but the slots and dummies still read.
    std::memcpy(bytes.data(), "RACA", 4);
    std::memcpy(bytes.data() + 568, "MUDD", 4);
    const Cd32File back = Read(bytes);
    EXPECT_FALSE(back.Info.AcarTagOk);
    EXPECT_FALSE(back.Info.DummTagOk);
    EXPECT_TRUE(back.Sprite.Slots[0].Used);
    EXPECT_EQ(back.Sprite.Dummies.size(), 1u);
}

TEST(Cd32Format, ReadDummySkipsExtraBytesItDoesNotKnow)
{
    struct Case {
        uint32_t extraSize;
        int32_t vertexCount, shapeType;
        float shapeHeight;
    };
    // With extra size 0 nothing follows the fixed part; with 4 only the vertex count follows; with
    // 12 the count, type and height follow; with 20 there are also 8 unknown bytes, which must be
    // skipped.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{4, 2, 0, 0}, Case{12, 2, 3, 0.25f}, Case{20, 2, 3, 0.25f}}) {
        SCOPED_TRACE("extra size " + std::to_string(c.extraSize));
        Cd32Bytes b;
        b.F32(1).F32(2).U8(64).U8(DummyPhysicsShape).U8(1).U32(0x000000FF).U32(c.extraSize);
        Cd32Bytes extra;
        extra.I32(2).I32(3).F32(0.25f).Fill(8, 0xEE);
        // Each case keeps only the first extraSize bytes of the 20-byte extra block.
        b.bytes.insert(b.bytes.end(), extra.bytes.begin(), extra.bytes.begin() + c.extraSize);
        if (c.vertexCount > 0) b.F32(1).F32(2).F32(3).F32(-4);
        // The size excludes the trailing NEXT tag, so the Position check proves that the reader
        // stops exactly at the record's end.
        const int32_t recordSize = static_cast<int32_t>(b.bytes.size());
        b.Tag("NEXT");

        // A reused record: its old points and box must not survive.
        Tdummy d = MakeDummy(DummyRearWheel, 9, 9, {{5, 5}, {6, 6}});
        boxaddpoint(d.Box, {5, 5, 0});
        Tfile f = TfileOf(b.bytes);
        ReadDummy(d, f);

        EXPECT_EQ(f.Position(), recordSize);
        EXPECT_EQ(d.ExtraSize, c.extraSize);
        EXPECT_EQ(d.VertexCount, c.vertexCount);
        // In the case with extra size 4, no shape type or height is present, so the old record's
        // values must be reset to zero.
        EXPECT_EQ(d.ShapeType, c.shapeType);
        EXPECT_EQ(d.ShapeHeight, c.shapeHeight);
        EXPECT_EQ(d.SitOffset, 64);
        EXPECT_EQ(d.Colour, 0xFFu);
        if (c.vertexCount > 0) {
            EXPECT_EQ(d.Points, (std::vector<Vector2>{{1, 2}, {3, -4}}));
            EXPECT_EQ(d.Box.min, (Vector{1, -4, 0}));
            EXPECT_EQ(d.Box.max, (Vector{3, 2, 0}));
        } else {
            EXPECT_TRUE(d.Points.empty());
            EXPECT_TRUE(boxisempty(d.Box));
        }
    }
}

namespace {

// A file with a clean image of 16 x 8, a 2 x 2 delta in slot 3, a five-point shape and a door.
constexpr int32_t kSlotCount = 28;
// The first slot block starts right after the 32-byte ACAR header.
constexpr int32_t kClean = 32;
// The 2 × 2 delta block follows the clean block of 24 + 512 bytes.
constexpr int32_t kDelta = kClean + 24 + 16 * 8 * 4;
// The DUMM chunk follows the delta's 24-byte header and 16 pixel bytes.
constexpr int32_t kDumm = kDelta + 24 + 2 * 2 * 4;
// The shape record starts after the DUMM tag, length and count (12 bytes).
constexpr int32_t kShape = kDumm + 12;
constexpr int32_t kDoor = kShape + 71;
// The door record is 31 bytes, so the whole file is 722 bytes.
constexpr int32_t kEnd = kDoor + 31;
// Fields within a slot block and a dummy record.
constexpr int32_t kSlot = 0, kLeft = 4, kRight = 12, kBottom = 16, kByteCount = 20;
// Within a dummy record, ExtraSize sits after X, Y, three bytes and the colour (offset 15), and
// the vertex count follows it at offset 19.
constexpr int32_t kExtraSize = 15, kVertexCount = 19;

std::vector<uint8_t> GoodFile()
{
    // The dummy of type 0 has no points and comes last in the file, at kDoor.
    Cd32Sprite sprite = CleanSprite(16, 8, {MakeDummy(DummyPhysicsShape, 0, 0, Pentagon()), MakeDummy(0, 1, 1)});
    // Rectangle (4, 4, 6, 6) gives the 2 × 2 delta in slot 3, which is 16 pixel bytes.
    UseSlot(sprite, 3, {4, 4, 6, 6}, 3);
    return BytesOf(WriteCd32(sprite));
}

struct Patch {
    int32_t offset;
    int64_t value;  // stored as 32 bits
};

// name labels the trace, patches are applied in order, and message only has to appear as a
// substring of the error text.
struct Damage {
    const char* name;
    std::vector<Patch> patches;
    const char* message;
};

}  // namespace

TEST(Cd32Format, DamagedFilesAreRefused)
{
    const std::vector<uint8_t> good = GoodFile();
    ASSERT_EQ(good.size(), size_t(kEnd));
    ASSERT_NO_THROW(Read(good));

    // For example, "byte count 4 more" writes 20 where a 2 × 2 delta needs 16. "area past 32 bits"
    // makes a 65536 × 16384 picture whose 4-byte pixels would need 2^32 bytes.
    const Damage damages[] = {
        {"slot 28", {{kClean + kSlot, 28}}, "slot block 0: slot number 28 is outside 0 to 27"},
        {"slot -1", {{kDelta + kSlot, -1}}, "slot block 1: slot number -1 is outside 0 to 27"},
        {"byte count 4 more", {{kDelta + kByteCount, 20}}, "pixel byte count 20 does not match the rectangle"},
        {"byte count negative", {{kDelta + kByteCount, -16}}, "pixel byte count -16 does not match"},
        {"byte count 0", {{kDelta + kByteCount, 0}}, "pixel byte count 0 does not match"},
        {"empty rectangle", {{kDelta + kRight, 4}}, "rectangle (4, 4, 4, 6) is not a rectangle of the cell"},
        {"negative left", {{kDelta + kLeft, -2}}, "rectangle (-2, 4, 6, 6) is not"},
        {"area past 32 bits", {{kClean + kRight, 65536}, {kClean + kBottom, 16384}, {kClean + kByteCount, 0}},
         "picture of 65536 x 16384 pixels is larger than 8192 x 8192"},
        {"area past 64 bits", {{kClean + kRight, INT32_MAX}, {kClean + kBottom, INT32_MAX}, {kClean + kByteCount, 4}},
         "rectangle (0, 0, 2147483647, 2147483647): picture of 2147483647 x 2147483647 pixels"},
        {"clean image away from the corner", {{kClean + kLeft, 1}, {kClean + kRight, 17}},
         "slot block 0 (slot 0): the clean image's rectangle (1, 0, 17, 8) does not start at (0, 0)"},
        {"pixels past the end", {{kClean + kBottom, 1000}, {kClean + kByteCount, 16 * 1000 * 4}},
         "pixel bytes run past the end of the file"},
        {"delta outside the cell", {{kDelta + kLeft, 15}, {kDelta + kRight, 17}},
         "block of slot 3: rectangle (15, 4, 17, 6) lies outside the clean image's cell (16 x 8)"},
        {"no slot 0", {{kClean + kSlot, 2}}, "block of slot 2: the file has no clean image (slot 0)"},
        {"negative slot count", {{kSlotCount, -1}}, "ACAR chunk: slot count -1 is negative"},
        {"huge slot count", {{kSlotCount, INT32_MAX}}, "slot count 2147483647 does not fit"},
        {"one slot block too many", {{kSlotCount, 3}}, "slot block 2: slot number"},
        {"negative dummy count", {{kDumm + 8, -1}}, "DUMM chunk: dummy count -1 is negative"},
        {"huge dummy count", {{kDumm + 8, INT32_MAX}}, "dummy count 2147483647 does not fit"},
        {"extra size past the end", {{kDoor + kExtraSize, 1000}}, "extra size 1000 runs past the end"},
        {"extra size at its maximum", {{kShape + kExtraSize, 0xFFFFFFFF}}, "extra size 4294967295 runs past"},
        {"huge vertex count", {{kShape + kVertexCount, INT32_MAX}}, "vertex count 2147483647 does not fit"},
        {"one point too many", {{kDoor + kVertexCount, 1}}, "vertex count 1 does not fit in the 0 bytes left"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bytes = good;
        for (const Patch& p : d.patches) {
            // The value is cut to 32 bits, so -1 and 0xFFFFFFFF both patch the same four bytes.
            const uint32_t v = static_cast<uint32_t>(p.value);
            std::memcpy(bytes.data() + p.offset, &v, 4);
        }
        try {
            Read(bytes);
            ADD_FAILURE() << "accepted";
        } catch (const FileFormatError& e) {
            EXPECT_THAT(e.what(), StartsWith("cd32 data: "));
            EXPECT_THAT(e.what(), HasSubstr(d.message));
        }
    }
}

TEST(Cd32Format, EveryCutIsRefused)
{
    const std::vector<uint8_t> good = GoodFile();
    // Every proper prefix, from 0 bytes up to one byte short of the full 722, must raise
    // FileFormatError rather than any other exception.
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        EXPECT_THROW(Read(cut), FileFormatError) << "cut at " << n;
    }
}

TEST(Cd32Format, WriterRefusesBlocksTheReaderWouldRefuse)
{
    struct Case {
        const char* name;
        void (*spoil)(Cd32Sprite&);
        const char* message;
    };
    // The writer reports these cases with AssertionFailure, not FileFormatError.
    const Case cases[] = {
        {"used slot without pixels", [](Cd32Sprite& s) { s.Slots[5] = {true, {0, 0, 1, 1}, {}}; },
         "empty delta cannot be written."},
        {"pixels not filling the rectangle", [](Cd32Sprite& s) { s.Slots[0].Pixels.pop_back(); },
         "slot 0: pixel byte count 511 does not match"},
        {"delta without a clean image",
         [](Cd32Sprite& s) {
             UseSlot(s, 2, {0, 0, 2, 2});
             s.Slots[0] = {};
         },
         "slot 2: a delta needs the clean image"},
        {"delta outside the cell", [](Cd32Sprite& s) { UseSlot(s, 7, {15, 7, 17, 8}); }, "slot 7: rectangle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cd32Sprite sprite = CleanSprite(16, 8);
        c.spoil(sprite);
        try {
            WriteCd32(sprite);
            ADD_FAILURE() << "written";
        } catch (const AssertionFailure& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
        }
    }
}
