// The rules of the tile animation window over the map's TileAnimations: list entries, new and deleted
// animations, the speed and frame texts, frame commands and the frame picker's cell geometry.
//
// Every edit that drops or changes an animation's first frame gives that tile its own picture back in
// TileRemap, so the view stops showing the old animation at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Game_Map.h"

// "Texture base - <frame 0>", or "No texture base" for an animation without frames.
std::u16string AnimationEntryText(const Tanimation& anim);

// The list entry of an animation just made, until its frames change.
inline constexpr std::u16string_view NewAnimationEntryText = u"Texture base - 0";
// Appends an animation with cycle time 0, current frame 0 and no frames; returns its index.
int32_t AddAnimation(TPlexburyCubeMap& map);
// Deletes animation k; returns the animation to select then (the one that followed k, else k - 1, else
// -1 for none). A k outside the list changes nothing and returns k as it was, or -1.
int32_t DeleteAnimation(TPlexburyCubeMap& map, int32_t k);

// The speed field of animation k: an integer 0 to 65535 becomes the cycle time; any other text (the
// empty text too) leaves it. A speed of 0 stops the animation where it is: its first frame shows its
// own tile again. True when the cycle time changed.
bool SetAnimationSpeed(TPlexburyCubeMap& map, int32_t k, std::u16string_view text);

// One decimal tile number per frame, lines separated by "\n".
std::u16string FrameLinesText(const Tanimation& anim);
// The frame memo's text applied to animation k: current frame 0, one frame per line (SplitLines: a final
// line break starts no line), frames kept from the start and new ones 0; a line that is empty without
// its blanks keeps its frame, one that is not an integer from 0 to 65535 gives 0. True when the frames
// changed.
bool ApplyFrameLines(TPlexburyCubeMap& map, int32_t k, std::u16string_view text);

// Frame commands on animation k (false and nothing changed for a k or column outside the lists).
// "Add Frame": appends tile 1.
bool AddAnimationFrame(TPlexburyCubeMap& map, int32_t k);
// "Remove": deletes frame column.
bool RemoveAnimationFrame(TPlexburyCubeMap& map, int32_t k, int32_t column);
// "Set selected": frame column := tile (a tile above 65535 or below 0 changes nothing).
bool SetAnimationFrame(TPlexburyCubeMap& map, int32_t k, int32_t column, int32_t tile);

// The frame picker: R rows of 64-pixel cells for a picker height (at least 1), enough columns for
// tileCount tiles, cell (c, r) is tile c * R + r and back.
int32_t FramePickerRows(int32_t height) noexcept;
int32_t FramePickerColumns(int32_t tileCount, int32_t rows) noexcept;
int32_t FramePickerTile(int32_t column, int32_t row, int32_t rows) noexcept;
struct TPickerCell {
    int32_t column = 0, row = 0;
    friend bool operator==(const TPickerCell&, const TPickerCell&) = default;
};
TPickerCell FramePickerCell(int32_t tile, int32_t rows) noexcept;
// The picker cell that a frame's tile follows to: tile 0's cell when the tile is past the pack's last.
TPickerCell FollowFrameCell(int32_t tile, int32_t tileCount, int32_t rows) noexcept;

