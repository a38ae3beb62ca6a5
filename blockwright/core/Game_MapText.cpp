/*
 * Writes a block map as CRLF-separated text in four sections, MAP, ZONE, ROAD and OBJS, and reads
 * back only the cell records of MAP blocks into a new grid. Each section is a keyword line, a
 * count line and that many records. A cell record is a B line followed by one S part per face.
 * Export walks the grid column by column and reports progress every 16 columns. Import pulls lines
 * through one lambda that counts lines and reports progress by byte position, while TTextMapReader
 * tokenizes each line and builds error messages that name the file and line.
 */
#include "Game_MapText.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "sys_calc.h"
#include "sys_code.h"
#include "sys_format.h"
#include "sys_lines.h"
#include "textparser.h"

namespace {

constexpr std::string_view CRLF = "\r\n";

template <class Out>
void Put(Out& out, std::string_view s)
{
    out.insert(out.end(), s.begin(), s.end());
}

template <class Out>
void PutInt(Out& out, int32_t v)
{
    // Sixteen chars hold any int32_t: at most ten digits and a sign, so to_chars always has room.
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.insert(out.end(), buf, r.ptr);
}

// Text of the map as the file's 8-bit text. Strings go between quotes unescaped, but no control character
// may end up inside them: a CR or LF would start a line of its own and could read as cells.
std::string FileText(std::u16string_view s)
{
    return UTF16ToWin1252(s);
}

// Every UTF-16 unit below 32, tab included, becomes a space, so a name "a\nb" is written as "a b".
std::u16string Quotable(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        if (c < 32) c = u' ';
    return out;
}

// Writes "B x y z shape pedestrian solidity count", then an "S face tile mirror rotation" part for
// each face whose tile is nonzero, each part starting with a bare CR; callers add the final line
// end. The reader takes the same fields as tokens 1 to 7 and 1 to 4.
template <class Out>
void AppendBlockText(Out& out, const Tblock& cell, int32_t x, int32_t y, int32_t z)
{
    Put(out, "B ");
    for (int32_t v : {x, y, z, cell.ShapeIndex(), int32_t(cell.Pedestrian()), cell.Solidity()}) {
        PutInt(out, v);
        out.push_back(' ');
    }
    PutInt(out, BlockFaceCount(cell));
    for (int32_t face = 0; face < 5; ++face) {
        const uint16_t word = cell.Faces[face];
        if (FaceTile(word) == 0) continue;
        Put(out, "\rS ");
        for (int32_t v : {face, FaceTile(word), int32_t(FaceMirror(word))}) {
            PutInt(out, v);
            out.push_back(' ');
        }
        PutInt(out, FaceRotation(word));
    }
}

template <class Out>
void PutLine(Out& out, std::string_view s)
{
    Put(out, s);
    Put(out, CRLF);
}

template <class Out>
void PutLine(Out& out, std::u16string_view s)
{
    PutLine(out, std::string_view(FileText(s)));
}

template <class Out>
void PutCountLine(Out& out, int64_t n)
{
    // Twenty-four chars cover any int64_t: up to 19 digits and a sign.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.insert(out.end(), buf, r.ptr);
    Put(out, CRLF);
}

std::u16string NameText(const TNameField& field)
{
    return Quotable(NameFieldToString(field));
}

// ---- reading

class TTextMapReader {
public:
    // text_ only views the bytes, so they must outlive the reader; the file name is kept as UTF-8
    // for error messages.
    TTextMapReader(std::span<const uint8_t> bytes, const std::u16string& fileName)
        : text_(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file_(UTF16ToUTF8(fileName))
    {
    }

    [[noreturn]] void Fail(const std::string& problem) const { throw FileFormatError(file_ + ": " + problem); }
    // When the file ends early, callers pass one past the last line read, the line that was
    // expected.
    [[noreturn]] void FailAt(int64_t lineNumber, const std::string& problem) const
    {
        throw FileFormatError(file_ + ", line " + std::to_string(lineNumber) + ": " + problem);
    }

    // Tokenizes a line. Only ASCII can form a keyword or a number, so the bytes are widened as they are.
    void Parse(std::string_view line)
    {
        wide_.assign(line.begin(), line.end());
        parser_.Parse(wide_);
    }
    int32_t WholeLineInt(std::string_view line)
    {
        wide_.assign(line.begin(), line.end());
        return StrToIntQuiet(wide_);
    }
    bool FirstTokenIs(std::u16string_view word) const
    {
        return parser_.Count() > 0 && parser_.Tokens()[0] == word;
    }
    // Reads token n of the line last given to Parse; token 0 is the keyword, so x, y and z of a B
    // record are tokens 1 to 3.
    int32_t Int(int32_t n) const { return parser_.GetTokenInt(n); }

    std::string_view Text() const { return text_; }

private:
    std::string_view text_;
    std::string file_;
    std::u16string wide_;
    TXParser parser_;
};

}  // namespace

// ---- text forms

std::string BlockToText(const Tblock& cell, int32_t x, int32_t y, int32_t z)
{
    std::string out;
    // Cells without faces give an empty string, as the export skips them too.
    if (BlockFaceCount(cell) != 0) AppendBlockText(out, cell, x, y, z);
    return out;
}

std::string ZoneAreaToText(const TMapZoneArea& area)
{
    // Written as MinZ, MaxZ and vertex count, then each vertex with five decimals, e.g. "0 3 2
    // 1.00000 2.50000 4.00000 0.00000" for two vertices.
    std::u16string s = FormatW(u"%d %d %d", area.MinZ, area.MaxZ, int64_t(area.Vertices.size()));
    for (const TMapZoneVertex& v : area.Vertices) s += FormatW(u" %0.5f %0.5f", v.x, v.y);
    return FileText(s);
}

std::string RoadVertexToText(TRoadVertex& node)
{
    // CompactRoadLinks changes the node itself before its links are listed, which is why node is
    // not const.
    CompactRoadLinks(node);
    std::u16string s = FormatW(u"%d %s %d %d %d", node.NetworkType, vectortostr5(node.Position), node.LightInterval,
                               node.SemaphoreSide, 5);
    for (int32_t link : node.Links) s += FormatW(u" %d", link);
    return FileText(s);
}

std::string StaticObjectToText(const TMapStaticObject& object)
{
    return FileText(FormatW(u"%s \"%s\" %0.5f \"%s\" %d \"%s\"", vectortostr5(object.Position), NameText(object.TypeName),
                            object.Rotation, NameText(object.Pickup), object.Amount, NameText(object.ThirdName)));
}

// ---- export

std::vector<uint8_t> TextMapBytes(TPlexburyCubeMap& map, const TTextMapProgress& progress)
{
    std::vector<uint8_t> out;
    // A first pass counts the nonempty cells and their faces for the reserve below: 1000 records
    // with 3000 faces give 20000 + 42000 + 4096 = 66096 bytes, the 4096 left for headers and the
    // other sections.
    int64_t records = 0, faces = 0;
    for (const Tblock& cell : map.Grid) {
        const int32_t n = BlockFaceCount(cell);
        records += n != 0 ? 1 : 0;
        faces += n;
    }
    // About 20 bytes per B line and 14 per S line: one allocation for the cells.
    out.reserve(size_t(records * 20 + faces * 14) + 4096);

    PutLine(out, FormatW(u"MAP %d %d %d", map.MapMaxX, map.MapMaxY, map.MapMaxZ));
    PutCountLine(out, records);
    // Order is x up, then y up, then z from the top down.
    for (int32_t x = 0; x <= map.MapMaxX; ++x) {
        for (int32_t y = 0; y <= map.MapMaxY; ++y)
            for (int32_t z = map.MapMaxZ; z >= 0; --z) {
                const Tblock& cell = map.Grid[size_t(map.LookupBlock2Index3D(z, y, x))];
                if (BlockFaceCount(cell) == 0) continue;
                AppendBlockText(out, cell, x, y, z);
                Put(out, CRLF);
            }
        // Reports after columns 15, 31, ...; with MapMaxX 255 that gives 16/256, 32/256, up to
        // 256/256.
        if (progress && (x & 15) == 15) progress(x + 1, int64_t(map.MapMaxX) + 1);
    }

    PutLine(out, std::string_view("ZONE"));
    PutCountLine(out, int64_t(map.MapZones.size()));
    for (const TMapZone& zone : map.MapZones) {
        // Zone names and texts pass through Quotable so that no control character lands between
        // the quotes.
        PutLine(out, FormatW(u"Zone %d \"%s\" \"%s\" \"%s\" %d", zone.ZoneType, Quotable(zone.Name), Quotable(zone.Text),
                             Quotable(zone.Audio), int64_t(zone.Areas.size())));
        const TMapZoneSetupData& d = zone.Setup;
        PutLine(out, FormatW(u"ZoneData %0.5f %0.5f %s %0.5f %0.5f %0.5f %d ", d.VehicleQueueBias, d.Transparency,
                             vectortostr5(d.PusherVector), d.TrafficDensity, d.Reserved1, d.Reserved2, d.Shown));
        for (const TMapZoneArea& area : zone.Areas) PutLine(out, "ZoneArea " + ZoneAreaToText(area));
    }

    PutLine(out, std::string_view("ROAD"));
    PutCountLine(out, int64_t(map.RoadNetwork.size()));
    // Each road point carries its index in RoadNetwork.
    for (size_t i = 0; i < map.RoadNetwork.size(); ++i)
        PutLine(out, "Road Point " + std::to_string(i) + " " + RoadVertexToText(map.RoadNetwork[i]));

    PutLine(out, std::string_view("OBJS"));
    PutCountLine(out, int64_t(map.StaticObjects.size()));
    for (size_t i = 0; i < map.StaticObjects.size(); ++i)
        PutLine(out, "Object " + std::to_string(i) + " " + StaticObjectToText(map.StaticObjects[i]));
    return out;
}

// ---- import

TCityMapGrid ReadTextMapCells(std::span<const uint8_t> bytes, const std::u16string& fileName,
                              const TPlexburyCubeMap& map, const TTextMapProgress& progress)
{
    // The reader is built first because Fail needs its file name.
    TTextMapReader r(bytes, fileName);
    if (bytes.empty()) r.Fail("the file is empty");
    // The grid must hold (MapMaxX+1)(MapMaxY+1)(MapMaxZ+1) cells, e.g. 256 * 256 * 8 = 524288 for
    // maxima 255, 255 and 7; the returned grid has that same size.
    PXB_ASSERT(int64_t(map.Grid.size()) == (int64_t(map.MapMaxX) + 1) * (int64_t(map.MapMaxY) + 1) * (int64_t(map.MapMaxZ) + 1),
               "the grid does not match the map's size");
    TCityMapGrid grid(map.Grid.size());
    // Coordinates outside the map are clamped onto its edge: x = -5 goes to 0 and x = MapMaxX + 3
    // to MapMaxX, so no record can index past the grid.
    auto cellAt = [&](int32_t x, int32_t y, int32_t z) -> Tblock& {
        x = std::clamp(x, 0, map.MapMaxX);
        y = std::clamp(y, 0, map.MapMaxY);
        z = std::clamp(z, 0, map.MapMaxZ);
        return grid[size_t(map.CellIndex(x, y, z))];
    };

    // Lines are taken one at a time: a file of nothing but line ends must not cost a view per line.
    const std::string_view text = r.Text();
    size_t pos = 0;
    int64_t lineNo = 0;  // lines read so far
    std::string_view line;
    // Starting at 0 makes the first line report; after that a report comes once pos passes each
    // further 1 MiB (1 << 20 bytes).
    size_t nextReport = 0;
    // Every line is read here, the cell records of a MAP block too: progress follows them all.
    const auto next = [&] {
        if (!NextLine(text, pos, line)) return false;
        ++lineNo;
        if (progress && pos >= nextReport) {
            progress(int64_t(pos), int64_t(text.size()));
            nextReport = pos + (size_t(1) << 20);
        }
        return true;
    };

    bool sawMap = false;
    // Lines outside MAP blocks, the ZONE, ROAD and OBJS sections among them, are tokenized and
    // skipped. Several MAP blocks all write into the same grid.
    while (next()) {
        r.Parse(line);
        if (!r.FirstTokenIs(u"MAP")) continue;
        sawMap = true;
        const int64_t mapLine = lineNo;
        if (!next()) r.FailAt(lineNo + 1, "the MAP line has no count line after it, the file ends there");
        // Counts come from the file: records are read as lines remain, never allocated ahead.
        const int32_t count = r.WholeLineInt(line);
        // A count of zero or less reads no records.
        for (int32_t i = 0; i < count; ++i) {
            if (!next())
                r.FailAt(lineNo + 1, "the MAP block of line " + std::to_string(mapLine) + " announces " +
                                         std::to_string(count) + " cell records, the file ends after " + std::to_string(i));
            const int64_t recordLine = lineNo;
            r.Parse(line);
            // Two records for the same cell: the later one overwrites the earlier.
            Tblock& cell = cellAt(r.Int(1), r.Int(2), r.Int(3));
            // Shape index is cut to 13 bits and solidity to 2, e.g. 8200 & 0x1FFF = 8.
            cell.Shape = PackFaceWordEx(uint16_t(r.Int(4) & 0x1FFF), r.Int(5), uint16_t(r.Int(6) & 3));
            const int32_t faces = r.Int(7);
            for (int32_t f = 0; f < faces; ++f) {
                if (!next())
                    r.FailAt(lineNo + 1, "the cell record of line " + std::to_string(recordLine) + " announces " +
                                             std::to_string(faces) + " faces, the file ends after " + std::to_string(f));
                r.Parse(line);
                const int32_t face = r.Int(1);
                // Faces are numbered 0 to 4, the same five the writer loops over; any other number
                // would index outside the cell's faces.
                if (face < 0 || face > 4) r.FailAt(lineNo, "face number " + std::to_string(face) + " is outside 0 to 4");
                cell.Faces[face] = PackFaceWordEx(uint16_t(r.Int(2) & 0x1FFF), r.Int(3), uint16_t(r.Int(4) & 3));
            }
        }
    }
    // A file without any MAP line is rejected instead of giving back an empty grid.
    if (!sawMap) r.Fail("no line starts with MAP, so the file holds no cells (is it a text map?)");
    // A last report of size over size, since the report by byte position may have come well before
    // the end.
    if (progress) progress(int64_t(text.size()), int64_t(text.size()));
    return grid;
}

TCityMapGrid ReadTextMapFile(const std::filesystem::path& file, const TPlexburyCubeMap& map,
                             const TTextMapProgress& progress)
{
    // The path's UTF-16 form becomes the file name in error messages; the bytes are read with
    // TextMapFileCap as the limit.
    return ReadTextMapCells(LoadBytesFromFile(file, TextMapFileCap), file.u16string(), map, progress);
}
