/*
 * Brings pictures and cd32 sprite files into the vehicle model and writes them back out. Every
 * import checks sizes first, builds a complete new delta set with CutDeltaSheet, and only then
 * hands it to TakeDeltaSet, so a refusal thrown on the way leaves the model as it was. A sprite
 * file's images are pasted back into a whole sheet by RebuildDeltaSheet and then cut again, just
 * like an imported PNG. A save copies the used slots, OpaqueBox and the listed dummies into a
 * Cd32Sprite for WriteCd32. Modified and SheetFileName change only after the work that could throw
 * has finished.
 */
#include "u_wsm_model.h"

#include "GL_caps.h"
#include "img_codecs.h"
#include "sys_dialogs.h"
#include "sys_errors.h"
#include "sys_format.h"
#include "sys_file.h"
#include "sys_limits.h"

#include <algorithm>
#include <cstring>

namespace {

std::string SizeText(int64_t w, int64_t h)
{
    return std::to_string(w) + " x " + std::to_string(h);
}

// Every refusal names the source in quotes before the problem, e.g. "car.png": followed by the
// reason, and is thrown as FileFormatError.
[[noreturn]] void Refuse(const std::string& sourceName, const std::string& problem)
{
    throw FileFormatError("\"" + sourceName + "\": " + problem);
}

// Negative sides are clamped to 0 for the budget test. The budget problem is reported before the
// MaxSheetSize bound, so a picture that breaks both gets the budget message.
void CheckSheetLimit(int64_t w, int64_t h, const std::string& sourceName)
{
    const std::string problem = PictureBudgetProblem(uint64_t(std::max<int64_t>(w, 0)), uint64_t(std::max<int64_t>(h, 0)));
    if (!problem.empty()) Refuse(sourceName, problem);
    if (w > MaxSheetSize.Width || h > MaxSheetSize.Height)
        Refuse(sourceName, "a picture of " + SizeText(w, h) + " pixels is too large for a sheet (cells of at most " +
                               SizeText(MaxCellSide, MaxCellSide) + " pixels, a sheet of at most " +
                               SizeText(MaxSheetSize.Width, MaxSheetSize.Height) + ")");
}

Tfile LoadSpriteFile(const std::filesystem::path& fileName)
{
    Tfile file;
    // SpriteFileCap bounds how much is read; a failed read becomes FileIOError carrying the file's
    // own error text.
    if (!file.LoadFromFile(fileName, SpriteFileCap))
        throw FileIOError("Cannot read \"" + fileName.string() + "\": " + file.LastError());
    return file;
}

// Copies a slot block's pixels into the sheet with their top-left corner at (x, y).
void PasteBlock(const Cd32Slot& block, TImage32& sheet, int x, int y)
{
    const int w = block.Rect.Right - block.Rect.Left, h = block.Rect.Bottom - block.Rect.Top;
    PXB_ASSERT(w >= 0 && h >= 0 && x >= 0 && y >= 0 && x + w <= sheet.Width() && y + h <= sheet.Height() &&
                   block.Pixels.size() == size_t(w) * size_t(h) * 4,
               "slot block outside the rebuilt sheet.");
    const size_t rowBytes = size_t(w) * 4;
    for (int r = 0; r < h; ++r)
        std::memcpy(sheet.Row(y + r) + size_t(x) * 4, block.Pixels.data() + size_t(r) * rowBytes, rowBytes);
}

}  // namespace

TWheelsmithFile WheelsmithFileKind(const std::filesystem::path& name)
{
    std::string ext = name.extension().string();
    // Only ASCII A to Z are lowered, so ".PNG" matches ".png" while other bytes stay as they are.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    if (ext == ".png") return TWheelsmithFile::Sheet;
    if (ext == ".cd32") return TWheelsmithFile::Sprite;
    return TWheelsmithFile::Other;
}

int32_t TVehicleModel::DummyListCount() const noexcept
{
    // The list may hold more than MaxDummies after a sprite load; the count shown and saved is
    // clamped.
    return static_cast<int32_t>(std::min<size_t>(Dummies.size(), MaxDummies));
}

void TVehicleModel::TakeDeltaSet(TDeltaSet&& set) noexcept
{
    // Only the TDeltaSet base is replaced; Dummies, SheetFileName and Modified are left to the
    // callers.
    static_cast<TDeltaSet&>(*this) = std::move(set);
}

void TVehicleModel::ImportSheetImage(TImage32 picture, bool rebuilt, const std::string& sourceName,
                                     const TWorkProgress& progress)
{
    // The size is checked before any question is asked, so an oversized picture never reaches the
    // dialog.
    CheckSheetLimit(picture.Width(), picture.Height(), sourceName);
    bool declined = false;  // asked, and the picture is taken as it is
    // A rebuilt picture skips the test and the question entirely.
    if (!rebuilt && !IsDeltaSheet(picture)) {
        const DialogButton answer =
            CurrentDialogs().Message(DialogKind::Information, u"", std::u16string(EmptyDeltaSetQuestion),
                                     {DialogButton::Ok, DialogButton::Cancel}, DialogButton::Ok);
        // Cancel takes the picture as a sheet as it is: a real sheet can fail the test (a white pixel on
        // a cell's top row).
        if (answer == DialogButton::Ok) {
            // With OK the whole picture becomes one cell, so it must fit MaxCellSide.
            if (picture.Width() > MaxCellSide || picture.Height() > MaxCellSide)
                Refuse(sourceName, "a picture of " + SizeText(picture.Width(), picture.Height()) +
                                       " pixels is too large for a cell (at most " + SizeText(MaxCellSide, MaxCellSide) +
                                       " pixels)");
            picture = MakeEmptyDeltaSet(picture, sourceName, progress);
        } else {
            declined = true;
        }
    }
    // The cell size is derived from the sheet's size; a picture below the smallest sheet gives a
    // side under 1.
    const TIntSize cell = SheetCellSize({picture.Width(), picture.Height()});
    if (cell.Width < 1 || cell.Height < 1) {
        // The smallest sheet, the one for a 1 x 1 cell, is computed only to name it in the
        // message.
        const TIntSize least = SheetSizeForCell({1, 1});
        Refuse(sourceName, "a picture of " + SizeText(picture.Width(), picture.Height()) +
                               " pixels is too small for a sheet: its cells would be " +
                               SizeText(cell.Width, cell.Height) + " pixels (a sheet is at least " +
                               SizeText(least.Width, least.Height) + " pixels" +
                               (declined ? "; OK to the question copies it into the cells of a new sheet)" : ")"));
    }
    // CutDeltaSheet runs to completion before TakeDeltaSet, so a throw from it leaves the old set
    // in place.
    TakeDeltaSet(CutDeltaSheet(std::move(picture), progress));
    Modified = true;
}

void TVehicleModel::ImportStreamImage(std::span<const uint8_t> png, bool rebuilt, const std::string& sourceName,
                                      const TWorkProgress& progress)
{
    // A huge picture is refused before it is decoded.
    if (const auto size = ProbeImageSize(png, TImageFileType::Png))
        CheckSheetLimit(size->Width, size->Height, sourceName);
    ImportSheetImage(DecodeImage(png, TImageFileType::Png, sourceName), rebuilt, sourceName, progress);
}

void TVehicleModel::importpic(const std::filesystem::path& fileName, bool rebuilt, const TWorkProgress& progress)
{
    // A picture is read as it is stored: it is never a ZLIB container, which could inflate past its budget.
    ImportStreamImage(LoadBytesFromFile(fileName, PictureFileCap), rebuilt, fileName.string(), progress);
    // This is reached only when the import did not throw, so a failed import keeps the old name.
    SheetFileName = fileName;
}

TImage32 RebuildDeltaSheet(const Cd32Sprite& sprite, const std::string& sourceName)
{
    const Cd32Slot& clean = sprite.Slots[0];
    PXB_ASSERT(clean.Used, "a sheet needs the clean image.");
    const Cd32Rect& r = clean.Rect;
    // ReadCd32 refuses a clean image that does not start at the cell's corner.
    PXB_ASSERT(r.Left == 0 && r.Top == 0, "the clean image does not start at (0, 0).");
    // This is a thrown refusal rather than an assertion, because the cell size comes from the
    // file.
    if (r.Right > MaxCellSide || r.Bottom > MaxCellSide)
        Refuse(sourceName, "block of slot 0: a cell of " + SizeText(r.Right, r.Bottom) + " pixels is larger than " +
                               SizeText(MaxCellSide, MaxCellSide));

    const TIntSize cell{r.Right, r.Bottom};
    CheckSheetBudget(cell, sourceName);
    const TIntSize size = SheetSizeForCell(cell);
    TImage32 sheet(size.Width, size.Height);
    sheet.Fill(SheetWhite);
    // Each cell first gets the clean image at its start; the slot with the same index is then laid
    // over it at its rectangle's offset. Slots at index SheetCellCount and above are not read
    // here.
    for (int i = 0; i < SheetCellCount; ++i) {
        const int x = DeltaOnImageStartX(cell.Width, i, 0), y = DeltaOnImageStartY(cell.Height, i, 0);
        PasteBlock(clean, sheet, x, y);
        const Cd32Slot& slot = sprite.Slots[size_t(i)];
        // Slot 0 was already pasted as the background, so it is skipped as an overlay.
        if (i > 0 && slot.Used) {
            PXB_ASSERT(slot.Rect.Right <= cell.Width && slot.Rect.Bottom <= cell.Height, "slot block outside its cell.");
            PasteBlock(slot, sheet, x + slot.Rect.Left, y + slot.Rect.Top);
        }
    }
    return sheet;
}

std::u16string TVehicleModel::ImportCD32(const std::filesystem::path& fileName, const TWorkProgress& progress)
{
    Tfile file = LoadSpriteFile(fileName);
    Cd32File parsed = ReadCd32(file);
    // Both warnings only inform; the load carries on.
    if (!parsed.Info.AcarTagOk) ShowMessageW(std::u16string(NotACarFileWarning));
    std::vector<Tdummy>& dummies = parsed.Sprite.Dummies;
    // All dummies are kept in memory; DummyListCount limits what is listed and saved.
    if (dummies.size() > size_t(MaxDummies))
        ShowMessageW(FormatW(u"This file has %d dummies, but only %d can be edited: the last %d will not be saved "
                             u"with the sprite.",
                             dummies.size(), MaxDummies, dummies.size() - size_t(MaxDummies)));

    // A file saved before any sheet was imported has no images: it brings only its scale and dummies.
    TDeltaSet set;
    // Without a clean image the set stays default, so loading such a file also clears any earlier
    // sheet.
    if (parsed.Sprite.Slots[0].Used)
        set = CutDeltaSheet(RebuildDeltaSheet(parsed.Sprite, fileName.string()), progress);

    // The model is touched only from here on, after the file was read, parsed and cut.
    TakeDeltaSet(std::move(set));
    Dummies = std::move(dummies);
    DummyCount = static_cast<int32_t>(Dummies.size());
    // For example, "car.cd32" proposes "car.png" beside it.
    SheetFileName = std::filesystem::path(fileName).replace_extension(".png");
    Modified = false;
    return SpriteScaleText(parsed.Sprite.InverseScale);
}

Tfile TVehicleModel::MakeDeltaFile(std::u16string_view scaleText) const
{
    Cd32Sprite sprite;
    // The scale is stored inverted in the file.
    sprite.InverseScale = InverseSpriteScale(SpriteScaleOf(scaleText));
    sprite.OpaqueBox = OpaqueBox;
    for (size_t i = 0; i < sprite.Slots.size(); ++i) {
        // Unused slots stay default in the sprite, so they are written as unused.
        if (!DeltaSlots[i].Used) continue;
        sprite.Slots[i].Used = true;
        sprite.Slots[i].Rect = DeltaSlots[i].Rect;
        sprite.Slots[i].Pixels = DeltaPixels[i];
    }
    // Only the first DummyListCount dummies are written, e.g. 40 of 45.
    sprite.Dummies.assign(Dummies.begin(), Dummies.begin() + DummyListCount());
    return WriteCd32(sprite);
}

void TVehicleModel::SaveDeltaToFile(const std::filesystem::path& fileName, std::u16string_view scaleText)
{
    // If SaveToFile throws, the next two lines are skipped and the count and Modified keep their
    // values.
    MakeDeltaFile(scaleText).SaveToFile(fileName);
    DummyCount = DummyListCount();
    Modified = false;
}

std::filesystem::path TVehicleModel::SheetExportProposal() const
{
    return SheetFileName;
}

std::u16string TVehicleModel::MapEditorSizeWarning() const
{
    // Empty when there is no clean image, or when both cell sides are powers of two.
    if (!DeltaSlots[0].Used || (IsPowerOfTwoSide(CellWidth) && IsPowerOfTwoSide(CellHeight))) return {};
    return FormatW(u"The map editor cannot load this sprite: its cells are %d x %d pixels, and it takes only sprites "
                   u"whose width and height are powers of two (16, 32, 64, 128, 256, ...). The sprite is saved; "
                   u"render the vehicle at such a cell size for the map editor.",
                   CellWidth, CellHeight);
}

void TVehicleModel::ExportDeltaSheet(const std::filesystem::path& fileName) const
{
    if (!HasSheet()) throw FileFormatError("There is no sheet to export yet: import an image or load a sprite first.");
    // The extension is forced to ".png", whatever name the dialog returned.
    SaveImageFile(DeltaSheet, std::filesystem::path(fileName).replace_extension(".png"));
}
