// Loaded vehicle sprites: the table of cd32 files (see cd32_format.h) that Blockwright reads for every
// vehicle and object of its game databases, each with a few facts derived from its dummies.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cd32_format.h"
#include "sys_calc.h"

// The texture name of an entry for which none was made.
inline constexpr uint32_t NoDeltaTexture = 0xBAADF00D;

// One loaded sprite. Positions turn the dummies' image coordinates into the game's: the distance from
// the centre line without its sign, y pointing up.
struct Tdeltainfo {
    std::u16string Name;  // file name without folder and extension
    bool HasTurret = false;  // the file has a block for slot 1
    int32_t SlotCount = 0;  // N as stored
    float InverseScale = 0;
    Cd32Rect CleanRect;  // slot 0's rectangle: Right and Bottom are the sprite's width and height
    Cd32Rect OpaqueBox;
    // Index = slot number. A loaded sprite's pixels are views into FileBytes.
    std::array<Cd32SlotView, Cd32SlotCount> Slots;
    // The bytes of the file as read, kept whole so that the pixels are never copied; shared, so that a
    // copy of the entry stays valid on its own.
    std::shared_ptr<const ByteBuffer> FileBytes;
    int32_t DummyCount = 0;
    std::vector<Tdummy> Dummies;
    int32_t SpareIndex = -1;
    bool HasDoors = false;  // a dummy of type 0 or 1
    bool HasEmergencyLights = false;  // type 11 or 12
    bool HasTruckJoint = false;  // type 5
    bool HasConnectorJoint = false;  // type 4
    bool HasPhysicsShape = false;  // type 13 with at least 3 points
    Vector FrontWheel;  // (|X|, -Y, 0) of the last type-6 dummy
    Vector RearWheel;  // (|X|, -Y, 0) of the last type-7 dummy
    TBoundingBox ShapeBox;  // union of the boxes of the type-13 dummies with at least 4 points
    float SpareValue = 0;
    Vector Type14Position;  // (|X|, -Y, 0) of the last type-14 dummy
    uint32_t SpareWord = 0;
    uint32_t Texture = NoDeltaTexture;  // OpenGL name of the clean image's texture
};

// Slot 0 when it can be uploaded as it stands: present, at (0, 0), its bytes exactly Right x Bottom
// BGRA pixels. Null otherwise.
const Cd32SlotView* CleanImage(const Tdeltainfo& info);

// Builds the entry of one sprite file held in file (from its Position): the parse, the power-of-two
// rule of the first block, the derived facts. The entry takes over file's bytes (file is left empty
// once the parse succeeded). Texture stays NoDeltaTexture. Throws FileFormatError for a damaged file and
// AssertionFailure "delta <name> is not npot (<w> x <h>), go fix it.".
// Logs "delta file format seems a bit wrong." / "... very wrong." for a wrong ACAR / DUMM tag.
Tdeltainfo MakeDeltaInfo(Tfile&& file, const std::u16string& name);

// Makes the texture of a sprite's clean image; the GL layer provides it (Game_DeltaStorage_gl.h), so
// that the table itself needs no OpenGL.
class DeltaTextureMaker {
public:
    virtual ~DeltaTextureMaker() = default;
    // Uploads clean (see CleanImage) as a Right x Bottom BGRA texture; returns its OpenGL name.
    virtual uint32_t MakeCleanTexture(const std::u16string& name, const Cd32SlotView& clean) = 0;
};

// The table of loaded sprites. An entry's index is the handle that callers keep; entries are only
// appended, and the whole table is emptied when a map is opened.
class TDeltaStorage {
public:
    // Loads a sprite file and appends its entry; returns the entry's index. The entry is appended only
    // when the whole load succeeded, so a failure leaves the table as it was. A missing file is also
    // looked for under names that differ only in letter case. With makeTexture, the clean image is
    // uploaded through the texture maker (a current OpenGL context is needed then); a sprite without a
    // usable clean image is refused. Throws FileIOError when the file cannot be read, and what
    // MakeDeltaInfo throws.
    int32_t LoadDelta(const std::filesystem::path& fileName, bool makeTexture);

    int32_t Count() const noexcept { return static_cast<int32_t>(entries_.size()); }
    // RangeError for an index outside 0 to Count() - 1.
    const Tdeltainfo& operator[](int32_t index) const;
    // Releases every entry with its name, dummies and pixels (not the textures: that needs the context
    // that made them).
    void Clear() noexcept { entries_.clear(); }

    // Not owned; null (the default) makes a LoadDelta with makeTexture fail.
    void SetTextureMaker(DeltaTextureMaker* maker) noexcept { textureMaker_ = maker; }

private:
    std::vector<Tdeltainfo> entries_;
    // The files' bytes, which the entries keep: mapped in huge pages where the kernel can.
    std::shared_ptr<PageArena> fileMemory_ = std::make_shared<PageArena>();
    DeltaTextureMaker* textureMaker_ = nullptr;
};

// The program's one table.
TDeltaStorage& DeltaStorage();
// LoadDelta on the program's table.
int32_t LoadDelta(const std::u16string& fileName, bool makeTexture);

// path when it exists; otherwise the path whose components match path's ignoring the letter case of
// ASCII letters (game data made on Windows may name "Cars\Taxi" for "cars/taxi.cd32"). path itself
// when nothing matches.
std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& path);

// The sprite file of a game database row: databaseFolder / "cars" (or "objects") / spriteName + ".cd32".
// A sprite name that could leave its folder (a separator, "..", empty) throws FileFormatError.
std::filesystem::path SpriteFilePath(const std::filesystem::path& databaseFolder, bool isObject,
                                     std::u16string_view spriteName);
