/*
 * Edits the map's TileAnimations for the animation window and converts frame-picker cells to and
 * from tile numbers. Every edit first checks the animation index with ValidAnimation. Edits that
 * can change the frame list note the first frame (Base) beforehand; BaseMayHaveChanged then resets
 * that tile's TileRemap entry to itself when the first frame differs afterwards. Deleting an
 * animation, or setting its speed to 0, resets the entry directly. Speed and frame texts go
 * through Word, which reads decimal or "$"-prefixed hexadecimal integers from 0 to 65535.
 */
#include "u_anim_edit.h"

#include <optional>

#include "sys_lines.h"

namespace {

// Only space and tab count as blanks; any other character, a line break included, counts as a
// non-digit.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string_view Trimmed(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

int DigitValue(char16_t c, int base)
{
    // 99 is never below base 10 or 16, so every non-digit gives -1; 'a' in base 10 gives 10, which
    // is not below 10, so it also gives -1.
    int v = 99;
    if (c >= u'0' && c <= u'9') v = c - u'0';
    else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
    return v < base ? v : -1;
}

// A tile number or cycle time as the integer conversion reads it (leading blanks, a sign, decimal
// digits or "$" and hexadecimal digits, nothing after them); nothing when the text is not such an
// integer or lies outside 0 to 65535.
std::optional<uint16_t> Word(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == u'$') {
        base = 16;
        s.remove_prefix(1);
    }
    // Empty text, or a sign or "$" with nothing after it, is refused; trailing blanks are also
    // refused, since a blank is not a digit.
    if (s.empty()) return std::nullopt;
    int64_t value = 0;
    for (char16_t c : s) {
        const int d = DigitValue(c, base);
        if (d < 0) return std::nullopt;
        value = value * base + d;
        // Checking after each digit keeps the int64 from growing on a long string: "65536" fails
        // at its last digit, and "$1F" reads as 31.
        if (value > 65535) return std::nullopt;
    }
    // "-0" reads as 0; any other negative number is refused.
    if (negative && value != 0) return std::nullopt;
    return static_cast<uint16_t>(value);
}

bool ValidAnimation(const TPlexburyCubeMap& map, int32_t k)
{
    return k >= 0 && size_t(k) < map.TileAnimations.size();
}

// The first frame of an animation that no longer plays shows its own tile again.
void RestoreTile(TPlexburyCubeMap& map, std::optional<uint16_t> oldBase)
{
    // A first frame past the end of TileRemap is ignored.
    if (oldBase && *oldBase < map.TileRemap.size()) map.TileRemap[*oldBase] = *oldBase;
}

std::optional<uint16_t> Base(const Tanimation& anim)
{
    if (anim.Frames.empty()) return std::nullopt;
    return anim.Frames[0];
}

// After an edit of animation k whose first frame was oldBase.
void BaseMayHaveChanged(TPlexburyCubeMap& map, int32_t k, std::optional<uint16_t> oldBase)
{
    // Comparing the optionals treats losing every frame as a change, which restores the old tile;
    // gaining a first frame has no old base, so nothing is restored.
    if (Base(map.TileAnimations[size_t(k)]) != oldBase) RestoreTile(map, oldBase);
}

}  // namespace

std::u16string AnimationEntryText(const Tanimation& anim)
{
    if (anim.Frames.empty()) return u"No texture base";
    const std::string digits = std::to_string(anim.Frames[0]);
    return u"Texture base - " + std::u16string(digits.begin(), digits.end());
}

int32_t AddAnimation(TPlexburyCubeMap& map)
{
    map.TileAnimations.push_back(Tanimation{});
    return static_cast<int32_t>(map.TileAnimations.size() - 1);
}

int32_t DeleteAnimation(TPlexburyCubeMap& map, int32_t k)
{
    // For an empty list this returns -1; otherwise it returns k unchanged.
    if (!ValidAnimation(map, k)) return map.TileAnimations.empty() ? -1 : k;
    // The tile is restored before the erase, because Base reads the element that is about to go.
    RestoreTile(map, Base(map.TileAnimations[size_t(k)]));
    map.TileAnimations.erase(map.TileAnimations.begin() + k);
    // With three animations, deleting k = 0 returns 0, which is now the one that followed;
    // deleting k = 2 returns 1; deleting the only one returns -1.
    return k < int32_t(map.TileAnimations.size()) ? k : k - 1;
}

bool SetAnimationSpeed(TPlexburyCubeMap& map, int32_t k, std::u16string_view text)
{
    if (!ValidAnimation(map, k)) return false;
    Tanimation& anim = map.TileAnimations[size_t(k)];
    const std::optional<uint16_t> v = Word(text);
    // An unchanged value returns false and touches nothing.
    if (!v || *v == anim.CycleTime) return false;
    anim.CycleTime = *v;
    if (anim.CycleTime == 0) RestoreTile(map, Base(anim));
    return true;
}

std::u16string FrameLinesText(const Tanimation& anim)
{
    std::u16string s;
    for (size_t i = 0; i < anim.Frames.size(); ++i) {
        if (i > 0) s += u'\n';
        const std::string digits = std::to_string(anim.Frames[i]);
        s.append(digits.begin(), digits.end());
    }
    return s;
}

bool ApplyFrameLines(TPlexburyCubeMap& map, int32_t k, std::u16string_view text)
{
    if (!ValidAnimation(map, k)) return false;
    Tanimation& anim = map.TileAnimations[size_t(k)];
    const std::optional<uint16_t> oldBase = Base(anim);
    const std::vector<uint16_t> before = anim.Frames;
    const std::vector<std::u16string_view> lines = SplitLines(text);
    // The current frame goes back to 0 for any applied text, even when the frames stay the same.
    anim.CurrentFrame = 0;
    // With frames {5, 6} and the lines "7", "", "x", the result is {7, 6, 0}: the empty line keeps
    // 6, and the non-integer gives 0.
    anim.Frames.resize(lines.size(), 0);
    for (size_t j = 0; j < lines.size(); ++j) {
        const std::u16string_view line = Trimmed(lines[j]);
        if (!line.empty()) anim.Frames[j] = Word(line).value_or(0);
    }
    BaseMayHaveChanged(map, k, oldBase);
    // The result compares the frames only, so resetting the current frame alone does not count as
    // a change.
    return anim.Frames != before;
}

bool AddAnimationFrame(TPlexburyCubeMap& map, int32_t k)
{
    if (!ValidAnimation(map, k)) return false;
    // No restore is needed here, since appending never changes an existing first frame.
    map.TileAnimations[size_t(k)].Frames.push_back(1);
    return true;
}

bool RemoveAnimationFrame(TPlexburyCubeMap& map, int32_t k, int32_t column)
{
    if (!ValidAnimation(map, k)) return false;
    Tanimation& anim = map.TileAnimations[size_t(k)];
    if (column < 0 || size_t(column) >= anim.Frames.size()) return false;
    const std::optional<uint16_t> oldBase = Base(anim);
    anim.Frames.erase(anim.Frames.begin() + column);
    anim.CurrentFrame = 0;
    BaseMayHaveChanged(map, k, oldBase);
    return true;
}

bool SetAnimationFrame(TPlexburyCubeMap& map, int32_t k, int32_t column, int32_t tile)
{
    if (!ValidAnimation(map, k) || tile < 0 || tile > 65535) return false;
    Tanimation& anim = map.TileAnimations[size_t(k)];
    if (column < 0 || size_t(column) >= anim.Frames.size() || anim.Frames[size_t(column)] == tile) return false;
    const std::optional<uint16_t> oldBase = Base(anim);
    anim.Frames[size_t(column)] = static_cast<uint16_t>(tile);
    BaseMayHaveChanged(map, k, oldBase);
    return true;
}

int32_t FramePickerRows(int32_t height) noexcept
{
    // 20 pixels are subtracted before dividing: a height of 300 gives 280 / 64 = 4 rows, and any
    // height below 84 gives 1.
    const int32_t rows = (height - 20) / 64;
    return rows >= 1 ? rows : 1;
}

int32_t FramePickerColumns(int32_t tileCount, int32_t rows) noexcept
{
    if (tileCount <= 0) return 0;
    rows = rows >= 1 ? rows : 1;
    // Rounds up: 10 tiles in 4 rows need 3 columns.
    return (tileCount + rows - 1) / rows;
}

int32_t FramePickerTile(int32_t column, int32_t row, int32_t rows) noexcept
{
    // Tiles run down each column first: column 2, row 1 with 4 rows is tile 9.
    return column * rows + row;
}

TPickerCell FramePickerCell(int32_t tile, int32_t rows) noexcept
{
    rows = rows >= 1 ? rows : 1;
    const int32_t column = tile / rows;
    // The inverse of FramePickerTile: tile 9 with 4 rows gives column 2, row 1.
    return {column, tile - column * rows};
}

TPickerCell FollowFrameCell(int32_t tile, int32_t tileCount, int32_t rows) noexcept
{
    // A tile at or past tileCount maps to cell (0, 0).
    return FramePickerCell(tile >= tileCount ? 0 : tile, rows);
}
