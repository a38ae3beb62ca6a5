// The text map (*.textmap): the whole map written as lines of 8-bit text (Windows-1252) for ordinary
// text tools, and the cells read back from such a file.
//
// A cell record is one "B" line whose "S" face lines are joined to it by lone CRs; every entry of the
// file ends with CR LF. A reader that splits at CR, LF and CR LF sees each part as a line of its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Game_Map.h"

// How far long work is (done of total); called now and then, never required.
using TTextMapProgress = std::function<void(int64_t done, int64_t total)>;

// The model's text forms. BlockToText is empty for a cell without a textured face.
std::string BlockToText(const Tblock& cell, int32_t x, int32_t y, int32_t z);
std::string ZoneAreaToText(const TMapZoneArea& area);
// Compacts the node's links first (in the map: the node is changed).
std::string RoadVertexToText(TRoadVertex& node);
std::string StaticObjectToText(const TMapStaticObject& object);

// The export: the file's bytes. The map changes only in that its road links are compacted.
std::vector<uint8_t> TextMapBytes(TPlexburyCubeMap& map, const TTextMapProgress& progress = {});

// The import parse: a fresh grid of the map's size made of cleared cells, with the cell records of every
// MAP block of the text written into it (coordinates clamped into the map, values cut to their bit
// widths); nothing else of the file is read and the map is not touched. A file without a MAP line, a
// block that runs past the end of the file or a face number outside 0 to 4 throws FileFormatError
// naming fileName, the line and the bad value.
TCityMapGrid ReadTextMapCells(std::span<const uint8_t> bytes, const std::u16string& fileName,
                              const TPlexburyCubeMap& map, const TTextMapProgress& progress = {});

// The largest text map read: as large as a map file may be. A textured cell takes about 100 bytes of
// text against 12 in a map file, so this holds the cells of some 3.5 million of them, six times the
// largest real map, though not those of a map at the edge of the budget.
inline constexpr FileCap TextMapFileCap{MaxMapFileBytes, "a text map"};
// ReadTextMapCells of the file, read whole within TextMapFileCap; FileIOError when it cannot be read or
// is larger.
TCityMapGrid ReadTextMapFile(const std::filesystem::path& file, const TPlexburyCubeMap& map,
                             const TTextMapProgress& progress = {});
