// The settings window's stored values: the six default tiles of the block tools, kept in the table
// settings of configuration.sqlite3, and the text rules of the environment parameter edits (MapData).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "Game_Map.h"

class TSQLite3Database;

// The six default-tile boxes in their order on the page.
enum TDefaultTileBox : int32_t { BoxRoad, BoxField, BoxWall, BoxPavement, BoxWater, BoxFence };
inline constexpr int32_t DefaultTileBoxCount = 6;
// The keys of the table settings, in box order.
extern const std::array<std::u16string_view, DefaultTileBoxCount> DefaultTileKeys;

using TDefaultTileNumbers = std::array<int32_t, DefaultTileBoxCount>;

// The stored default tiles: "select * from settings;", keys compared exactly, the last row of a key
// winning, other keys ignored; 0 for a key without a row. A database without the table reads as zeros
// (a fresh installation; a line goes to the debug log). Any other failure raises ESQLite3Error.
TDefaultTileNumbers ReadDefaultTiles(TSQLite3Database& db);
// The same from the database file, opened read-only (OpenConfigurationForReading): zeros when there is
// no file. Nothing is created or written; ESQLite3Error when the file cannot be read.
TDefaultTileNumbers LoadDefaultTiles(const std::filesystem::path& file);

// Replaces the rows of settings by one row per box, in one transaction: on failure it is rolled back,
// the table keeps its previous rows and ESQLite3Error is raised again. The table must exist (the
// configuration database's opening creates it).
void StoreDefaultTiles(TSQLite3Database& db, const TDefaultTileNumbers& tiles);

// ---- environment parameters

// The eleven edits of the page "Environment parameters", each bound to one field of MapData.
enum class TMapParameter : int32_t {
    CubeZHeight,
    ShadowOffsetX,
    ShadowOffsetY,
    ShadowDepthZ,
    ShadowIntensity,
    SpriteOffsetX,
    SpriteOffsetY,
    ExtraTop,     // adt: ExtraViewBlocks[2]
    ExtraLeft,    // adl: ExtraViewBlocks[1]
    ExtraRight,   // adr: ExtraViewBlocks[0]
    ExtraBottom,  // adb: ExtraViewBlocks[3]
};

// The text an edit shows for its field: CubeZHeight with up to 15 significant digits (0.3f shows
// "0.300000011920929", which reads back to the same float), the floats with two decimals ("0.50"),
// the view blocks as decimal integers.
std::u16string MapParameterText(const TMapData& data, TMapParameter p);

// Writes the edit's text into its field alone; true when the field's bits changed.
// CubeZHeight: the number, 0.25 when the text is not one (the empty text included).
// The other floats: the number, 0 when not a number; an empty text leaves the field.
// The view blocks: the integer, 0 when not an integer; an empty text or one outside -32768..32767
// leaves the field.
bool SetMapParameter(TMapData& data, TMapParameter p, std::u16string_view text);
