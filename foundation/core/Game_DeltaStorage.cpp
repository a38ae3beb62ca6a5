/*
 * Loads cd32 sprite files into a table of entries, and finds files whose names differ only in
 * letter case. LoadDelta reads a file through the table's page arena and hands it to
 * MakeDeltaInfo. MakeDeltaInfo parses it with ReadCd32View, asserts the first block's size, takes
 * over the file's bytes that the slot pixels point into, and derives flags and positions from the
 * dummies. Only after that, and only when asked, is a texture made from the clean image and the
 * entry appended. FindFileIgnoringCase walks a path component by component, and SpriteFilePath
 * builds a database row's sprite path from a name it first checks.
 */
#include "Game_DeltaStorage.h"

#include <cmath>
#include <system_error>

#include "sys_code.h"
#include "sys_errors.h"
#include "sys_format.h"

namespace {

// The dummy's image position as the game uses it: unsigned distance from the centre line, y up.
Vector GamePosition(const Tdummy& d)
{
    // Example: a dummy at X = -12, Y = 30 gives (12, -30, 0); left and right positions with the
    // same distance give the same vector.
    return Vector{std::fabs(d.X), -d.Y, 0.0f};
}

// Flags are only ever set here, never cleared, and a later dummy of the same type overwrites an
// earlier one's position, so the last one in the list wins.
void DeriveDummyFacts(Tdeltainfo& info)
{
    for (const Tdummy& d : info.Dummies) {
        switch (d.Type) {
        case DummyNormalDoor:
        case DummyWalkInDoor: info.HasDoors = true; break;
        case DummyConnectorJoint: info.HasConnectorJoint = true; break;
        case DummyTruckJoint: info.HasTruckJoint = true; break;
        case DummyEMLight1:
        case DummyEMLight2: info.HasEmergencyLights = true; break;
        case DummyPhysicsShape:
            // The game's own rules: a shape from 3 points, its box only from 4.
            if (d.Points.size() >= 3) info.HasPhysicsShape = true;
            if (d.Points.size() >= 4) boxaddbox(info.ShapeBox, d.Box);
            break;
        case DummyFrontWheel: info.FrontWheel = GamePosition(d); break;
        case DummyRearWheel: info.RearWheel = GamePosition(d); break;
        case DummyType14: info.Type14Position = GamePosition(d); break;
        default: break;
        }
    }
}

bool IsPowerOfTwoOrZero(int32_t n)
{
    // Clearing the lowest set bit leaves zero only for 0 or a single bit: 64 & 63 == 0 passes,
    // while 96 & 95 == 64 fails.
    return (n & (n - 1)) == 0;
}

// Only A to Z are folded; bytes of multi-byte UTF-8 characters pass unchanged, so non-ASCII
// letters must match exactly.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

}  // namespace

// All must hold: slot 0 used, its rectangle starting at (0, 0), a positive width and height, and a
// pixel byte count of exactly width x height x 4. Any miss gives null.
const Cd32SlotView* CleanImage(const Tdeltainfo& info)
{
    const Cd32SlotView& clean = info.Slots[0];
    if (!clean.Used || clean.Rect.Left != 0 || clean.Rect.Top != 0) return nullptr;
    if (clean.Rect.Right <= 0 || clean.Rect.Bottom <= 0) return nullptr;
    // Computed in 64 bits so the product cannot overflow before the compare, e.g. 40000 x 40000 x
    // 4 = 6400000000.
    const int64_t bytes = int64_t{clean.Rect.Right} * clean.Rect.Bottom * 4;
    return int64_t(clean.Pixels.size()) == bytes ? &clean : nullptr;
}

// A wrong ACAR or DUMM tag is only logged, so such a file still loads. The power-of-two rule is an
// assertion, and a parse failure throws before file gives up its bytes.
Tdeltainfo MakeDeltaInfo(Tfile&& file, const std::u16string& name)
{
    Cd32FileView cd = ReadCd32View(file);
    if (!cd.Info.AcarTagOk) DebugLog(u"delta file format seems a bit wrong.");
    // Only the first block is held to the rule; in every file Wheelsmith writes, that is slot 0.
    if (cd.Info.FirstSlot >= 0) {
        const int32_t w = cd.Info.FirstRect.Right;
        const int32_t h = cd.Info.FirstRect.Bottom;
        // Example: 256 x 128 passes; 300 x 128 fails and names the delta with its size.
        PXB_ASSERT(IsPowerOfTwoOrZero(w) && IsPowerOfTwoOrZero(h),
                   UTF16ToUTF8(FormatW(u"delta %s is not npot (%d x %d), go fix it.", name, w, h)));
    }
    if (!cd.Info.DummTagOk) DebugLog(u"delta file format seems very wrong.");

    BasicCd32Sprite<Cd32SlotView>& sprite = cd.Sprite;
    Tdeltainfo info;
    info.Name = name;
    info.HasTurret = sprite.Slots[1].Used;
    info.SlotCount = cd.Info.SlotCount;
    info.InverseScale = sprite.InverseScale;
    info.CleanRect = sprite.Slots[0].Rect;
    info.OpaqueBox = sprite.OpaqueBox;
    info.Slots = sprite.Slots;
    // Moving the buffer keeps its bytes where they are, so the views stay valid.
    info.FileBytes = std::make_shared<const ByteBuffer>(file.TakeBytes());
    // Read before the move on the next line, which leaves sprite.Dummies in an unspecified state.
    info.DummyCount = static_cast<int32_t>(sprite.Dummies.size());
    info.Dummies = std::move(sprite.Dummies);
    // Must follow the move, since it reads info.Dummies.
    DeriveDummyFacts(info);
    return info;
}

// The entry is built in a local and pushed only after the texture step, so a throw from reading,
// parsing or the texture maker leaves entries_ untouched. The returned index is the new last
// position.
int32_t TDeltaStorage::LoadDelta(const std::filesystem::path& fileName, bool makeTexture)
{
    Tfile file(fileMemory_);
    // The name is resolved ignoring letter case first; the error message still names fileName as
    // given.
    if (!file.LoadFromFile(FindFileIgnoringCase(fileName), SpriteFileCap))
        throw FileIOError("Cannot read the sprite \"" + fileName.string() + "\": " + file.LastError());
    Tdeltainfo info = MakeDeltaInfo(std::move(file), ExtractBareFileName(fileName.u16string()));
    if (makeTexture) {
        const Cd32SlotView* clean = CleanImage(info);
        if (!clean)
            throw FileFormatError(fileName.string() + ": ACAR chunk: no clean image (slot 0 at 0, 0) to make a texture of");
        PXB_ASSERT(textureMaker_ != nullptr, "no texture maker for sprites.");
        info.Texture = textureMaker_->MakeCleanTexture(info.Name, *clean);
    }
    entries_.push_back(std::move(info));
    return Count() - 1;
}

// An empty table throws for every index, and the message then reports the range as 0 to -1.
const Tdeltainfo& TDeltaStorage::operator[](int32_t index) const
{
    if (index < 0 || index >= Count())
        throw RangeError("DeltaStorage index " + std::to_string(index) + " outside 0 to " + std::to_string(Count() - 1));
    return entries_[size_t(index)];
}

TDeltaStorage& DeltaStorage()
{
    // A function-local static, so it is created on the first call, and the language makes that
    // creation thread-safe.
    static TDeltaStorage storage;
    return storage;
}

int32_t LoadDelta(const std::u16string& fileName, bool makeTexture)
{
    return DeltaStorage().LoadDelta(std::filesystem::path(fileName), makeTexture);
}

// Example: with only data/Cars/TAXI.cd32 on disk, data/cars/taxi.cd32 resolves as follows. data
// exists; cars is found as Cars by scanning data; taxi.cd32 is found as TAXI.cd32 by scanning
// data/Cars. A component that matches nothing returns the original path, not the partial result.
std::filesystem::path FindFileIgnoringCase(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code keeps exists from throwing; an error counts as absent. An empty path is
    // returned at once.
    if (fs::exists(path, ec) || path.empty()) return path;

    fs::path found = path.has_root_path() ? path.root_path() : fs::path();
    for (const fs::path& part : path.relative_path()) {
        const fs::path exact = found / part;
        // "." and ".." are kept as written without a scan, since a directory listing never yields
        // them.
        if (fs::exists(exact, ec) || part == "." || part == "..") {
            found = exact;
            continue;
        }
        // For a relative path the result starts empty, so the first scan lists the current
        // directory.
        const fs::path folder = found.empty() ? fs::path(".") : found;
        bool matched = false;
        // The error_code forms stop the scan on an unreadable folder instead of throwing; that
        // folder then counts as no match.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path candidate = it->path().filename();
            // When several entries differ only in case, the first in directory order wins.
            if (EqualIgnoringAsciiCase(candidate.string(), part.string())) {
                found /= candidate;
                matched = true;
                break;
            }
        }
        if (!matched) return path;
    }
    return found;
}

std::filesystem::path SpriteFilePath(const std::filesystem::path& databaseFolder, bool isObject,
                                     std::u16string_view spriteName)
{
    // A name that is empty or contains a slash, backslash or NUL is rejected, so the name stays
    // one component inside cars or objects.
    if (spriteName.empty() || spriteName.find_first_of(u"/\\") != std::u16string_view::npos ||
        spriteName.find(u'\0') != std::u16string_view::npos)
        throw FileFormatError("sprite name \"" + UTF16ToUTF8(spriteName) + "\" is not a plain file name");
    // Example: taxi becomes taxi.cd32.
    std::u16string file(spriteName);
    file += u".cd32";
    return databaseFolder / (isObject ? "objects" : "cars") / std::filesystem::path(file);
}
