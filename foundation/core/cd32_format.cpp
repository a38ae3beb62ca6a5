/*
 * Reads and writes the cd32 sprite layout through a Tfile, checking each count against the bytes
 * that remain before reading it. ReadCd32View walks the ACAR chunk and places each slot block by
 * its slot number, with pixels as spans into in's bytes. It then checks every delta against slot 0
 * and reads the DUMM chunk through ReadDummy. ReadCd32 copies those spans into owned vectors.
 * WriteCd32 validates with the same SlotBlockProblem and OutsideCellProblem rules as the reader,
 * writes zero placeholders for the sizes and slot count, and patches them once each chunk's end is
 * known.
 */
#include "cd32_format.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "sys_errors.h"
#include "sys_limits.h"

// ReadDummy copies point bytes straight into Points and WriteDummy writes them back the same way,
// so Vector2 must be exactly two floats without padding.
static_assert(sizeof(Vector2) == 8, "shape points are read and written as two packed floats");

namespace {

std::string FileLabel(const Tfile& f)
{
    return f.FileName().empty() ? std::string("cd32 data") : f.FileName().string();
}

[[noreturn]] void Refuse(const Tfile& in, const std::string& where, const std::string& problem)
{
    // Every refusal reads "name: where: problem", for example "cd32 data: ACAR chunk: slot count
    // -1 is negative" when the file has no name.
    throw FileFormatError(FileLabel(in) + ": " + where + ": " + problem);
}

void Need(const Tfile& in, int64_t bytes, const std::string& where)
{
    // Called before each fixed-size read, so a short file is refused with the offset and the
    // shortfall.
    if (in.Remaining() < bytes)
        Refuse(in, where,
               "cut short at offset " + std::to_string(in.Position()) + " (" + std::to_string(bytes) +
                   " bytes needed, " + std::to_string(in.Remaining()) + " left)");
}

std::string RectText(const Cd32Rect& r)
{
    // The separator goes before each value after the first, giving "(0, 0, 64, 32)".
    std::string text = "(";
    for (int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) {
        if (text.size() > 1) text += ", ";
        text += std::to_string(v);
    }
    return text + ")";
}

bool ReadTag(Tfile& in, const char* tag)
{
    // Consumes the four bytes whether or not they match; callers Need them first.
    return std::memcmp(in.ReadSpan(4).data(), tag, 4) == 0;
}

Cd32Rect ReadRect(Tfile& in)
{
    Cd32Rect r;
    r.Left = in.ReadInt32();
    r.Top = in.ReadInt32();
    r.Right = in.ReadInt32();
    r.Bottom = in.ReadInt32();
    return r;
}

void WriteRect(Tfile& out, const Cd32Rect& r)
{
    out.WriteInt32(r.Left);
    out.WriteInt32(r.Top);
    out.WriteInt32(r.Right);
    out.WriteInt32(r.Bottom);
}

// The rules every stored slot block obeys, shared by the reader and the writer; empty when it does.
std::string SlotBlockProblem(int64_t slot, const Cd32Rect& r, int64_t byteCount)
{
    if (slot < 0 || slot >= Cd32SlotCount) return "slot number " + std::to_string(slot) + " is outside 0 to 27";
    // Right and Bottom are exclusive, so an empty or inverted rectangle such as (5, 0, 5, 8) is
    // refused here.
    if (r.Left < 0 || r.Top < 0 || r.Left >= r.Right || r.Top >= r.Bottom)
        return "rectangle " + RectText(r) + " is not a rectangle of the cell";
    // Each side is below 2^31, so the area fits in 64 bits; the byte count must fit in 32.
    const int64_t width = int64_t{r.Right} - r.Left, height = int64_t{r.Bottom} - r.Top;
    // Any problem PictureBudgetProblem reports is prefixed with the rectangle, and it is checked
    // before the area is multiplied out.
    if (std::string problem = PictureBudgetProblem(uint64_t(width), uint64_t(height)); !problem.empty())
        return "rectangle " + RectText(r) + ": " + problem;
    const int64_t area = width * height;
    // Four bytes per pixel: a rectangle (0, 0, 10, 5) has area 50 and needs exactly 200 bytes.
    const int64_t expected = area * 4;
    if (byteCount != expected)
        return "pixel byte count " + std::to_string(byteCount) + " does not match the rectangle " + RectText(r) +
               " (" + std::to_string(expected) + " expected)";
    return {};
}

// Delta blocks are painted into the clean image's cell, so they must lie inside it.
std::string OutsideCellProblem(const Cd32Rect& r, const Cd32Rect& clean)
{
    // Only the far edges are compared, because Left and Top are already non-negative and the
    // reader requires slot 0 to start at (0, 0).
    if (r.Right <= clean.Right && r.Bottom <= clean.Bottom) return {};
    return "rectangle " + RectText(r) + " lies outside the clean image's cell (" + std::to_string(clean.Right) +
           " x " + std::to_string(clean.Bottom) + ")";
}

void PatchSize(Tfile& out, int32_t sizePosition)
{
    // The stored size counts the bytes after the 4-byte field: a field at 4 with the stream now at
    // 100 gets 92. The stream is left at the end for the next write.
    const int32_t end = out.Position();
    out.Seek(static_cast<uint32_t>(sizePosition), 0);
    out.WriteInt32(end - sizePosition - 4);
    out.Seek(static_cast<uint32_t>(end), 0);
}

}  // namespace

void ReadDummy(Tdummy& d, Tfile& in)
{
    // Captured before any read, so messages name where the record begins.
    const std::string where = "dummy record at offset " + std::to_string(in.Position());
    d.Points.clear();
    boxclear(d.Box);

    // 19 bytes cover X, Y, the three single bytes, Colour and ExtraSize.
    Need(in, Cd32DummyFixedSize, where);
    d.X = in.ReadFloat32();
    d.Y = in.ReadFloat32();
    d.SitOffset = in.ReadUInt8();
    d.Type = in.ReadUInt8();
    d.DeltaAnimation = in.ReadUInt8();
    d.Colour = in.ReadUInt32();
    d.ExtraSize = in.ReadUInt32();
    // Checked before ReadSpan, so an oversized ExtraSize is refused rather than read.
    if (d.ExtraSize > in.Remaining())
        Refuse(in, where,
               "extra size " + std::to_string(d.ExtraSize) + " runs past the end of the file (" +
                   std::to_string(in.Remaining()) + " bytes left)");

    // Only the first 12 bytes of the extra block have a meaning; a shorter block leaves the rest 0.
    const std::span<const uint8_t> extra = in.ReadSpan(d.ExtraSize);
    // With ExtraSize 20, the first 12 bytes are decoded and the other 8 have already been consumed
    // by ReadSpan.
    uint8_t known[Cd32DummyExtraSize] = {};
    if (!extra.empty()) std::memcpy(known, extra.data(), std::min<size_t>(extra.size(), sizeof known));
    std::memcpy(&d.VertexCount, known, 4);
    std::memcpy(&d.ShapeType, known + 4, 4);
    std::memcpy(&d.ShapeHeight, known + 8, 4);

    // A zero or negative VertexCount reads no points and leaves Points and Box empty.
    if (d.VertexCount > 0) {
        // Dividing the remainder avoids multiplying a large count: 100 bytes left allow at most 12
        // points.
        if (d.VertexCount > in.Remaining() / 8)
            Refuse(in, where,
                   "vertex count " + std::to_string(d.VertexCount) + " does not fit in the " +
                       std::to_string(in.Remaining()) + " bytes left");
        const std::span<const uint8_t> points = in.ReadSpan(size_t(d.VertexCount) * 8);
        d.Points.resize(size_t(d.VertexCount));
        std::memcpy(d.Points.data(), points.data(), points.size());
        for (const Vector2& p : d.Points) boxaddpoint(d.Box, vector2tovector(p));
    }
}

void WriteDummy(const Tdummy& d, Tfile& out)
{
    out.WriteFloat32(d.X);
    out.WriteFloat32(d.Y);
    out.WriteUInt8(d.SitOffset);
    out.WriteUInt8(d.Type);
    out.WriteUInt8(d.DeltaAnimation);
    out.WriteUInt32(d.Colour);
    // ExtraSize is always 12 here, and the three fields written next fill exactly those 12 bytes.
    out.WriteUInt32(Cd32DummyExtraSize);
    // Keeps Points.size() * 8, the byte length written below, within int32.
    PXB_ASSERT(d.Points.size() <= size_t(std::numeric_limits<int32_t>::max() / 8), "too many shape points.");
    out.WriteInt32(static_cast<int32_t>(d.Points.size()));
    out.WriteInt32(d.ShapeType);
    out.WriteFloat32(d.ShapeHeight);
    out.Write(d.Points.data(), int64_t(d.Points.size()) * 8);
}

Cd32FileView ReadCd32View(Tfile& in)
{
    Cd32FileView file;
    BasicCd32Sprite<Cd32SlotView>& sprite = file.Sprite;
    Cd32ReadInfo& info = file.Info;

    // 32 bytes: tag, size, inverse scale, the 16-byte opaque box and the slot count.
    Need(in, 32, "ACAR chunk header");
    info.AcarTagOk = ReadTag(in, "ACAR");
    in.ReadInt32();  // the chunk size: DUMM is expected right after the last slot block
    sprite.InverseScale = in.ReadFloat32();
    sprite.OpaqueBox = ReadRect(in);
    info.SlotCount = in.ReadInt32();
    if (info.SlotCount < 0) Refuse(in, "ACAR chunk", "slot count " + std::to_string(info.SlotCount) + " is negative");
    // A block takes its 24-byte header and at least one pixel.
    if (info.SlotCount > in.Remaining() / (Cd32SlotHeaderSize + 4))
        Refuse(in, "ACAR chunk",
               "slot count " + std::to_string(info.SlotCount) + " does not fit in the " +
                   std::to_string(in.Remaining()) + " bytes left");

    // Blocks are placed by their slot number, not by k, so file order does not matter and a
    // repeated slot overwrites the earlier block.
    for (int32_t k = 0; k < info.SlotCount; ++k) {
        std::string where = "slot block " + std::to_string(k);
        Need(in, Cd32SlotHeaderSize, where);
        const int32_t slot = in.ReadInt32();
        const Cd32Rect rect = ReadRect(in);
        const int32_t byteCount = in.ReadInt32();
        // The slot is named only when in range, since a bad number is itself the problem reported
        // next.
        if (slot >= 0 && slot < Cd32SlotCount) where += " (slot " + std::to_string(slot) + ")";
        const std::string problem = SlotBlockProblem(slot, rect, byteCount);
        if (!problem.empty()) Refuse(in, where, problem);
        // Every reader of the clean image takes it as Right x Bottom pixels from the cell's corner.
        if (slot == 0 && (rect.Left != 0 || rect.Top != 0))
            Refuse(in, where, "the clean image's rectangle " + RectText(rect) + " does not start at (0, 0)");
        if (byteCount > in.Remaining())
            Refuse(in, where,
                   "its " + std::to_string(byteCount) + " pixel bytes run past the end of the file (" +
                       std::to_string(in.Remaining()) + " bytes left)");
        if (k == 0) {
            info.FirstSlot = slot;
            info.FirstRect = rect;
        }
        // The span points into in's buffer; no pixels are copied here.
        const std::span<const uint8_t> pixels = in.ReadSpan(size_t(byteCount));
        Cd32SlotView& s = sprite.Slots[size_t(slot)];
        s.Used = true;
        s.Rect = rect;
        s.Pixels = pixels;
    }

    // Deltas are checked only after every block is read, because slot 0 may come after them in the
    // file.
    const Cd32SlotView& clean = sprite.Slots[0];
    for (int slot = 1; slot < Cd32SlotCount; ++slot) {
        const Cd32SlotView& s = sprite.Slots[size_t(slot)];
        if (!s.Used) continue;
        const std::string where = "block of slot " + std::to_string(slot);
        if (!clean.Used) Refuse(in, where, "the file has no clean image (slot 0) for it");
        const std::string problem = OutsideCellProblem(s.Rect, clean.Rect);
        if (!problem.empty()) Refuse(in, where, problem);
    }

    // 12 bytes: tag, size and dummy count.
    Need(in, 12, "DUMM chunk header");
    info.DummTagOk = ReadTag(in, "DUMM");
    in.ReadInt32();  // the chunk size
    const int32_t dummyCount = in.ReadInt32();
    if (dummyCount < 0) Refuse(in, "DUMM chunk", "dummy count " + std::to_string(dummyCount) + " is negative");
    // Every record takes at least 19 bytes, which bounds the resize below before anything is
    // allocated.
    if (dummyCount > in.Remaining() / Cd32DummyFixedSize)
        Refuse(in, "DUMM chunk",
               "dummy count " + std::to_string(dummyCount) + " does not fit in the " +
                   std::to_string(in.Remaining()) + " bytes left");
    sprite.Dummies.resize(size_t(dummyCount));
    for (Tdummy& d : sprite.Dummies) ReadDummy(d, in);
    return file;
}

Cd32File ReadCd32(Tfile& in)
{
    // The view's spans are copied into owned vectors while in's bytes are still alive.
    Cd32FileView view = ReadCd32View(in);
    Cd32File file;
    file.Info = view.Info;
    file.Sprite.InverseScale = view.Sprite.InverseScale;
    file.Sprite.OpaqueBox = view.Sprite.OpaqueBox;
    for (size_t slot = 0; slot < file.Sprite.Slots.size(); ++slot) {
        const Cd32SlotView& from = view.Sprite.Slots[slot];
        file.Sprite.Slots[slot] = {from.Used, from.Rect, {from.Pixels.begin(), from.Pixels.end()}};
    }
    file.Sprite.Dummies = std::move(view.Sprite.Dummies);
    return file;
}

Tfile WriteCd32(const Cd32Sprite& sprite)
{
    const Cd32Slot& clean = sprite.Slots[0];
    // All checks run before the first write, so a failed assertion produces no partial file.
    for (int slot = 0; slot < Cd32SlotCount; ++slot) {
        const Cd32Slot& s = sprite.Slots[size_t(slot)];
        if (!s.Used) continue;
        PXB_ASSERT(!s.Pixels.empty(), "empty delta cannot be written.");
        const std::string where = "slot " + std::to_string(slot) + ": ";
        const std::string problem = SlotBlockProblem(slot, s.Rect, int64_t(s.Pixels.size()));
        PXB_ASSERT(problem.empty(), where + problem);
        // Slot 0 is the cell itself; only deltas need it and must lie inside it.
        if (slot == 0) continue;
        PXB_ASSERT(clean.Used, where + "a delta needs the clean image (slot 0)");
        const std::string outside = OutsideCellProblem(s.Rect, clean.Rect);
        PXB_ASSERT(outside.empty(), where + outside);
    }

    Tfile out;
    out.Write("ACAR", 4);
    const int32_t acarSizePosition = out.Position();
    // Placeholder for the ACAR size, patched once the last block is written.
    out.WriteInt32(0);
    out.WriteFloat32(sprite.InverseScale);
    WriteRect(out, sprite.OpaqueBox);
    const int32_t slotCountPosition = out.Position();
    // Placeholder for the block count, known only after the loop.
    out.WriteInt32(0);
    int32_t blocks = 0;
    for (int slot = 0; slot < Cd32SlotCount; ++slot) {
        const Cd32Slot& s = sprite.Slots[size_t(slot)];
        if (!s.Used) continue;
        out.WriteInt32(slot);
        WriteRect(out, s.Rect);
        out.WriteInt32(static_cast<int32_t>(s.Pixels.size()));
        out.Write(s.Pixels.data(), int64_t(s.Pixels.size()));
        ++blocks;
    }
    // Patched after the last slot block, so the ACAR size equals DUMM's offset minus 8.
    PatchSize(out, acarSizePosition);
    const int32_t end = out.Position();
    out.Seek(static_cast<uint32_t>(slotCountPosition), 0);
    out.WriteInt32(blocks);
    out.Seek(static_cast<uint32_t>(end), 0);

    out.Write("DUMM", 4);
    const int32_t dummSizePosition = out.Position();
    out.WriteInt32(0);
    PXB_ASSERT(sprite.Dummies.size() <= size_t(std::numeric_limits<int32_t>::max()), "too many dummies.");
    out.WriteInt32(static_cast<int32_t>(sprite.Dummies.size()));
    for (const Tdummy& d : sprite.Dummies) WriteDummy(d, out);
    PatchSize(out, dummSizePosition);
    // Rewound so the caller can read or save the result from the start.
    out.Seek(0, 0);
    return out;
}
