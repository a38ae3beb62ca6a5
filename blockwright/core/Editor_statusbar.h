// The texts of the main window's status bar, and the probe for the slice cache files of the region
// under the selection start, remembered until that region changes or the probe is refreshed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Editor_undo.h"

class TEditorView;
class TPlexburyCubeMap;

// The folder the status bar looks in: "cache" inside the map file's folder.
std::filesystem::path StatusCacheFolder(const TPlexburyCubeMap& map);

// The names (SliceCacheFileName, without folder and base name) of the slice cache files that exist for
// the region of column (x, y), kinds 0 to 2 and levels 0 to MapMaxZ; kept per map file and region until
// Refresh.
class TStatusCacheProbe {
public:
    explicit TStatusCacheProbe(TFileProbe exists = IsRegularCacheFile) : exists_(std::move(exists)) {}
    const std::vector<std::u16string>& Names(const TPlexburyCubeMap& map, int32_t x, int32_t y);
    // The files are looked for again at the next Names (after an undo step, a frame-rate tick, an open).
    void Refresh() noexcept { known_ = false; }

private:
    TFileProbe exists_;
    bool known_ = false;
    std::u16string key_;
    std::vector<std::u16string> names_;
};

// Panel texts; Clipboard is empty while nothing was copied (the panel keeps its text).
struct TStatusBarTexts {
    std::u16string Camera;      // panel 0
    std::u16string SelStart;    // panel 1
    std::u16string SelEnd;      // panel 2
    std::optional<std::u16string> Clipboard;  // panel 4
    std::u16string MouseWorld;  // panel 5
    std::u16string CacheFiles;  // panel 6: each name followed by " | "
};
TStatusBarTexts StatusBarTexts(const TEditorView& editor, std::optional<uint64_t> clipboardBytes,
                               const std::vector<std::u16string>& cacheNames);
