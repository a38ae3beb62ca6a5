// The vehicle sprite file (*.cd32): one writer and one bounded reader, shared by Wheelsmith, which
// writes and re-reads these files, and Blockwright, which loads them by the hundred when a map opens.
//
// Layout (little-endian, packed):
//   "ACAR" | int32 size (offset of "DUMM" - 8) | float inverse scale | int32 opaque box L, T, R, B
//          | int32 slot count N | N slot blocks
//   slot block: int32 slot 0..27 | int32 L, T, R, B | int32 S = (R - L) * (B - T) * 4 | S pixel bytes
//   "DUMM" | int32 size (bytes to the end) | int32 dummy count M | M dummy records
//   dummy record: float X, Y | uint8 SitOffset, Type, DeltaAnimation | uint32 Colour | uint32 ExtraSize
//          | extra block of ExtraSize bytes (int32 VertexCount, int32 ShapeType, float ShapeHeight;
//            anything past 12 bytes is skipped) | VertexCount x (float x, float y)
// Pixels are blue, green, red, alpha, rows top-down without gaps. Slot 0 is the clean image and covers
// the whole cell (0, 0, width, height); every other block is a rectangle inside that cell.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "sys_calc.h"
#include "sys_file.h"
#include "sys_limits.h"
#include "sys_zlib.h"

inline constexpr int Cd32SlotCount = 28;
// The extra block that the writer stores: VertexCount, ShapeType, ShapeHeight.
inline constexpr uint32_t Cd32DummyExtraSize = 12;
// X to ExtraSize of a dummy record.
inline constexpr int64_t Cd32DummyFixedSize = 19;
// Slot number, rectangle and byte count of a slot block.
inline constexpr int64_t Cd32SlotHeaderSize = 24;
// The largest sprite file a load takes, and so what a compressed one may inflate to: the ACAR header,
// one picture's budget for the pixels of all its slots (every block lies in the clean image's cell),
// the 28 block headers, the DUMM header and room for 1024 dummies of 1024 shape points each (Wheelsmith
// edits 40).
inline constexpr uint64_t MaxSpriteFileBytes = 32 + Cd32SlotCount * Cd32SlotHeaderSize + MaxPicturePixels * 4 + 12 +
                                               1024 * (Cd32DummyFixedSize + Cd32DummyExtraSize + 1024 * 8);
inline constexpr FileCap SpriteFileCap{MaxSpriteFileBytes, "a sprite"};

// Slot names as Wheelsmith shows them.
inline constexpr std::array<std::u16string_view, Cd32SlotCount> Cd32SlotNames = {
    u"Clear",
    u"Turret",
    u"Front Door 1/4", u"Front Door 2/4", u"Front Door 3/4", u"Front Door 4/4",
    u"Rear door 1/4", u"Rear door 2/4", u"Rear door 3/4", u"Rear door 4/4",
    u"-UNUSED-", u"-UNUSED-", u"-UNUSED-", u"-UNUSED-", u"-UNUSED-",
    u"-UNUSED-", u"-UNUSED-", u"-UNUSED-", u"-UNUSED-", u"-UNUSED-",
    u"Mirror Front Door 1/4", u"Mirror Front Door 2/4", u"Mirror Front Door 3/4", u"Mirror Front Door 4/4",
    u"Mirror Rear door 1/4", u"Mirror Rear door 2/4", u"Mirror Rear door 3/4", u"Mirror Rear door 4/4",
};

// Dummy types. Wheelsmith offers 0 to 13; a type-14 dummy only comes from a file.
enum DummyType : uint8_t {
    DummyNormalDoor = 0,
    DummyWalkInDoor = 1,
    DummyExplosion = 2,
    DummyEngine = 3,
    DummyConnectorJoint = 4,
    DummyTruckJoint = 5,
    DummyFrontWheel = 6,
    DummyRearWheel = 7,
    DummyHeadlight = 8,
    DummyBrakeLight = 9,
    DummyTurretExit = 10,
    DummyEMLight1 = 11,
    DummyEMLight2 = 12,
    DummyPhysicsShape = 13,
    DummyType14 = 14,
};

// The items of Wheelsmith's type selector, index = DummyType.
inline constexpr std::array<std::u16string_view, 14> DummyTypeNames = {
    u"Normal Door",  u"Walk-In Door", u"Explosion Dummy", u"Engine Dummy", u"Connector Joint",
    u"Truck Joint",  u"Front Wheel",  u"Rear Wheel",      u"Headlight",    u"Brake light",
    u"Turret Exit",  u"EM Light 1",   u"EM Light 2",      u"Physics shape",
};

// A door's animation set, index = DeltaAnimation.
inline constexpr std::array<std::u16string_view, 4> DeltaAnimationNames = {
    u"Driver", u"Behind Driver", u"Passenger", u"Behind Passenger"};

// Kinds of physics shape, index = ShapeType.
inline constexpr std::array<std::u16string_view, 4> ShapeTypeNames = {
    u"Normal vehicle", u"Split Hookup Rear End", u"Split Hookup Front End", u"BIG Vehicle"};

// Rectangle of a slot block, in pixels of the cell: Left and Top inclusive, Right and Bottom exclusive.
struct Cd32Rect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const Cd32Rect&, const Cd32Rect&) = default;
};

template <class Bytes>
struct BasicCd32Slot {
    bool Used = false;
    Cd32Rect Rect;
    // The block's pixels as stored; the block's byte count is Pixels.size().
    Bytes Pixels;
};
// A slot that owns its pixels, as Wheelsmith edits them.
using Cd32Slot = BasicCd32Slot<std::vector<uint8_t>>;
// A slot whose pixels lie in memory that someone else keeps (the bytes of the file they were read from).
using Cd32SlotView = BasicCd32Slot<std::span<const uint8_t>>;

using TShapePointArray = std::vector<Vector2>;

// One dummy: the stored fields in file order (the extra block reduced to its 12 known bytes), then
// the shape points and their box, which is not stored.
struct Tdummy {
    float X = 0;  // world units from the sprite's centre, to the right
    float Y = 0;  // world units from the sprite's centre, downwards on the image
    uint8_t SitOffset = 0;  // seat offset 0.0..1.0 times 255
    uint8_t Type = 0;  // DummyType
    uint8_t DeltaAnimation = 0;  // DeltaAnimationNames
    uint32_t Colour = 0;  // 0x00BBGGRR
    uint32_t ExtraSize = 0;  // as read; the writer always stores Cd32DummyExtraSize
    int32_t VertexCount = 0;  // as read; the writer stores Points.size()
    int32_t ShapeType = 0;  // ShapeTypeNames
    float ShapeHeight = 0;
    TShapePointArray Points;
    TBoundingBox Box;  // around Points with z = 0
};

// The contents of a cd32 file: what the writer stores and the reader gives back.
template <class Slot>
struct BasicCd32Sprite {
    float InverseScale = 1.0f;  // 1 / sprite scale; one world unit is 64 x scale pixels
    Cd32Rect OpaqueBox;  // around the clean image's non-zero pixels; all 0 when there are none
    std::array<Slot, Cd32SlotCount> Slots;
    std::vector<Tdummy> Dummies;
};
using Cd32Sprite = BasicCd32Sprite<Cd32Slot>;

// What a reader learns about the file besides its contents.
struct Cd32ReadInfo {
    bool AcarTagOk = true;  // a wrong tag is only reported by the callers
    bool DummTagOk = true;
    int32_t SlotCount = 0;  // N as stored; a slot given twice keeps its last block
    int FirstSlot = -1;  // slot number of the first block in the file, -1 without blocks
    Cd32Rect FirstRect;  // its rectangle
};

template <class Slot>
struct BasicCd32File {
    BasicCd32Sprite<Slot> Sprite;
    Cd32ReadInfo Info;
};
using Cd32File = BasicCd32File<Cd32Slot>;
// Its pixels are views into the bytes of the Tfile read.
using Cd32FileView = BasicCd32File<Cd32SlotView>;

// Reads a whole sprite from in's Position on. Every count, size and rectangle is checked against the
// format and the bytes that remain; a file that fails is refused with FileFormatError naming the file
// (in.FileName()), the chunk or record and the bad value. A wrong chunk tag is not an error (see Info).
Cd32File ReadCd32(Tfile& in);
// The same read without copying the pixels: the views are valid while in's bytes are (see TakeBytes).
Cd32FileView ReadCd32View(Tfile& in);

// Assembles a file. Used slots are written in ascending order and must hold a block the reader
// accepts; a used slot without pixels throws AssertionFailure "empty delta cannot be written.".
// Nothing is produced when a check fails.
Tfile WriteCd32(const Cd32Sprite& sprite);

// One dummy record. The writer stores ExtraSize 12 and VertexCount = Points.size(), whatever the
// record holds. The reader empties Points and Box first and skips extra bytes past the 12 it knows.
void WriteDummy(const Tdummy& dummy, Tfile& out);
void ReadDummy(Tdummy& dummy, Tfile& in);
