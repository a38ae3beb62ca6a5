// The one vehicle Wheelsmith edits: the sheet, the 28 delta slots cut from it, the clean image's
// opaque box and the dummies, with sheet import and the cd32 sprite file (see cd32_format.h).
//
// Every load is all or nothing: it builds a fresh delta set and replaces the model's only when the
// whole file was usable; otherwise the model (and SheetFileName) stay as they were and the error is
// thrown (FileIOError when the system refused, FileFormatError naming the file and the bad value).
// Saves are atomic. Questions and warnings go through CurrentDialogs().
#pragma once

#include "cd32_format.h"
#include "u_wsm_scale.h"
#include "u_wsm_sheet.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// The slot names the sheet view shows.
inline constexpr const auto& DeltaSlotNames = Cd32SlotNames;
// The dummy list holds at most this many dummies, and a save writes at most this many.
inline constexpr int32_t MaxDummies = 40;

// The question asked before a picture that is not a sheet is turned into one.
inline constexpr std::u16string_view EmptyDeltaSetQuestion = u"Should an empty delta set will be created from this image?";
inline constexpr std::u16string_view NotACarFileWarning =
    u"This does not look like a car file, but i will load the file anyway, if it crashes, blame it on yourself.";

// What a dropped file or a file named on the command line is.
enum class TWheelsmithFile { Other, Sheet, Sprite };
// ".png" is a sheet, ".cd32" a sprite file (ASCII letters in any case); anything else is neither.
TWheelsmithFile WheelsmithFileKind(const std::filesystem::path& name);

class TVehicleModel : public TDeltaSet {
public:
    // Resized by the dummy editor; a file may bring more than MaxDummies (only the first are saved).
    // A new vehicle has one all-zero dummy, as the count edit's "1" says.
    std::vector<Tdummy> Dummies = std::vector<Tdummy>(1);
    // The number of dummies last read from or written to a file.
    int32_t DummyCount = 0;
    // The sheet PNG last opened, or the PNG name that belongs to the sprite file last opened; the
    // proposal of "Export image".
    std::filesystem::path SheetFileName;
    // Work not yet saved: set by every sheet import and by the window's edits, cleared by a sprite
    // load and a save.
    bool Modified = false;

    bool HasSheet() const noexcept { return !DeltaSheet.Empty(); }
    // The items of the dummy list: the dummies up to MaxDummies.
    int32_t DummyListCount() const noexcept;

    // Imports a picture as the new sheet (the dummies stay). A picture that is not a sheet leads to
    // EmptyDeltaSetQuestion (OK/Cancel): OK copies it into all 20 cells of a new sheet; Cancel takes it
    // as a sheet as it is. A picture the program built itself (rebuilt) is used as a sheet without
    // asking. A picture whose cells would be smaller than 1 x 1 or larger than MaxCellSide, or whose
    // sheet would be beyond the picture budget, is refused (FileFormatError naming sourceName and why)
    // with the model unchanged.
    void ImportSheetImage(TImage32 picture, bool rebuilt, const std::string& sourceName,
                          const TWorkProgress& progress = {});
    // The same for a PNG held in memory; a picture larger than MaxSheetSize is refused before decoding.
    void ImportStreamImage(std::span<const uint8_t> png, bool rebuilt, const std::string& sourceName,
                           const TWorkProgress& progress = {});
    // The same for a PNG file; on success SheetFileName becomes fileName.
    void importpic(const std::filesystem::path& fileName, bool rebuilt, const TWorkProgress& progress = {});

    // Reads a sprite file: its images are painted back into a sheet that is imported as one (so every
    // slot, the mirrored doors 20 to 27 and the opaque box are found anew; blocks of slots 20 to 27
    // are not used), then Dummies and DummyCount become the file's and SheetFileName the file's name
    // with ".png". A file without image blocks leaves every slot unused. Returns the text of the
    // sprite scale edit (SpriteScaleText). A first tag other than "ACAR" is warned about
    // (NotACarFileWarning) and the load goes on; so is a file with more than MaxDummies dummies.
    std::u16string ImportCD32(const std::filesystem::path& fileName, const TWorkProgress& progress = {});

    // The sprite file of the model: 1 / the scale of scaleText (1 when it is no usable scale, as the edit
    // then shows), OpaqueBox, the used slots, and the first DummyListCount() dummies. AssertionFailure
    // "empty delta cannot be written." for a used slot without pixels.
    Tfile MakeDeltaFile(std::u16string_view scaleText) const;
    // Writes MakeDeltaFile atomically to exactly fileName; DummyCount becomes the number written. A
    // refused or failed save leaves the old file and the model as they were.
    void SaveDeltaToFile(const std::filesystem::path& fileName, std::u16string_view scaleText);

    // The proposal of "Export image": SheetFileName with its folder, so that the dialog opens beside
    // the sheet (or beside the sprite whose sheet it is); empty before any was opened.
    std::filesystem::path SheetExportProposal() const;
    // The warning Save Sprite shows when the map editor will refuse the sprite: its loader takes only
    // cells whose sides are powers of two. Empty when it will load it (or there are no images).
    std::u16string MapEditorSizeWarning() const;
    // Saves DeltaSheet (with its white gaps) as PNG under fileName with the extension ".png",
    // atomically. FileFormatError before any sheet was imported.
    void ExportDeltaSheet(const std::filesystem::path& fileName) const;

private:
    void TakeDeltaSet(TDeltaSet&& set) noexcept;
};

// The sheet that a sprite file's images make: slot 0 in all 20 cells, each used slot 1 to 19 at its
// rectangle within its own cell, gaps white. FileFormatError (naming sourceName) when slot 0 is not at
// the cell's corner or the cell is larger than MaxCellSide; slot 0 must be used.
TImage32 RebuildDeltaSheet(const Cd32Sprite& sprite, const std::string& sourceName);
