// OBJ export and import of a geometry template.
#include "sysedit_obj.h"

#include <algorithm>

#include "sys_code.h"
#include "sys_format.h"
#include "sys_lines.h"
#include "sysedit_templates.h"

std::string TemplateToObj(const TBlockGeometryTemplate& t)
{
    // The text is built in UTF-16 and converted to Windows-1252 at the end.
    std::u16string out;
    // OBJ vertex numbers are 1-based and run across the whole file, so base is the number of the
    // current side's first vertex: a first side of 8 vertices writes faces starting at 1 and 5,
    // and the next side starts at 9.
    int32_t base = 1;
    for (int32_t side = 0; side < 5; ++side) {
        const T3DFace& face = t.Faces[side];
        out += FormatW(u"o %s\r\n", TileSideNames[side]);
        // The axes are exchanged on the way out: the file's x is the template's -x, its y the
        // template's z and its z the template's y; ReadObjTemplate undoes this.
        for (const TGL_T2F_V3F& v : face.Vertices) out += FormatW(u"v %0.4f %0.4f %0.4f\r\n", -v.x, v.z, v.y);
        for (const TGL_T2F_V3F& v : face.Vertices) out += FormatW(u"vt %0.4f %0.4f\r\n", v.s, v.t);
        out += u"s off\r\n";
        // Only complete quads get an "f" line; vertices left over from a count not divisible by 4
        // are still written as "v" and "vt" lines and counted in base.
        for (int32_t q = 0; q < face.VertexCount() / 4; ++q) {
            const int32_t a = base + 4 * q;
            // Each corner names its vertex and its texture coordinate by the same number, because
            // both lists are written in the same order.
            out += FormatW(u"f %d/%d/ %d/%d/ %d/%d/ %d/%d/\r\n", a, a, a + 1, a + 1, a + 2, a + 2, a + 3, a + 3);
        }
        base += face.VertexCount();
    }
    return UTF16ToWin1252(out);
}

namespace {

bool LessNoCase(const std::u16string& a, const std::u16string& b)
{
    // Lowers ASCII letters only, so all other characters compare by their code units.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return lower(x) < lower(y); });
}

// The first tokens of a line split at blank, ";", "," and tab, and how many there are in all: a line
// of any length costs no allocation.
struct TObjTokens {
    // Only the first six tokens are kept; a face line needs five, the "f" and four corners.
    std::array<std::string_view, 6> first{};
    // Counts every token, including those past first, so a face of six corners shows as count 7
    // and is refused.
    size_t count = 0;
    // An index past the kept or present tokens gives an empty view, so a short "v" line reads
    // empty fields instead of running off the array.
    std::string_view operator[](size_t n) const { return n < first.size() && n < count ? first[n] : std::string_view(); }
};

TObjTokens Tokenize(std::string_view line)
{
    const auto separator = [](char c) { return c == ' ' || c == ';' || c == ',' || c == '\t'; };
    TObjTokens t;
    size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && separator(line[k])) ++k;
        if (k == line.size()) break;
        const size_t start = k;
        while (k < line.size() && !separator(line[k])) ++k;
        if (t.count < t.first.size()) t.first[t.count] = line.substr(start, k - start);
        ++t.count;
    }
    return t;
}

float Number(std::string_view token)
{
    // ReadObjTemplate catches a ConversionError raised while reading these numbers and reports it
    // together with the line number.
    return StrToFloat32(Win1252ToUTF16(token));
}

// The fields of a corner split at "/" by position: vertex, texture, normal (empty when absent).
std::array<std::string_view, 3> CornerFields(std::string_view corner)
{
    std::array<std::string_view, 3> f{};
    // "3/7/2" gives {"3", "7", "2"}, "3//2" gives {"3", "", "2"} and "3" gives {"3", "", ""}; the
    // loop stops at the first field with no slash after it.
    for (size_t k = 0; k < 3; ++k) {
        const size_t slash = corner.find('/');
        f[k] = corner.substr(0, slash);
        if (slash == std::string_view::npos) break;
        corner.remove_prefix(slash + 1);
    }
    return f;
}

// A 1-based number of a corner field as a 0-based index, -1 when it is none.
int64_t CornerIndex(std::string_view field)
{
    // "7" gives 6; the callers refuse any result below 0 or past the records read so far.
    return int64_t(StrToIntQuiet(Win1252ToUTF16(field))) - 1;
}

constexpr size_t MaxSideVertices = size_t(MaxTemplateQuads) * 4;

}  // namespace

TObjImport ReadObjTemplate(std::string_view bytes, const std::u16string& fileName)
{
    // The k-th "v" line and the k-th "vt" line make vertex record k; corners are kept as numbers and
    // formatted once at the end, so a file costs what its records and one template's faces take.
    struct TPosition {
        float x, y, z;
    };
    struct TTexCoord {
        float s, t;
    };
    struct TCorner {
        uint32_t v, w;
    };
    // positions and texcoords grow with every "v" and "vt" line of the file, whatever object it
    // belongs to; corners holds, per side, the index pairs its faces name.
    std::vector<TPosition> positions;
    std::vector<TTexCoord> texcoords;
    std::array<std::vector<TCorner>, 5> corners;
    std::u16string objectName;
    TObjImport result;

    size_t pos = 0;
    int64_t lineNo = 0;
    std::string_view line;
    while (NextLine(bytes, pos, line)) {
        ++lineNo;
        // Captures lineNo by reference, so each message names the line being read.
        const auto refuse = [&](const std::u16string& why) {
            throw FileFormatError(UTF16ToUTF8(FormatW(u"%s, line %d: %s", fileName, lineNo, why)));
        };
        const TObjTokens tokens = Tokenize(line);
        const std::string_view kind = tokens[0];
        try {
            if (kind == "o") {
                objectName = Win1252ToUTF16(tokens[1]);
            } else if (kind == "v") {
                const float x = Number(tokens[1]), y = Number(tokens[2]), z = Number(tokens[3]);
                // Undoes TemplateToObj's exchange: the file's x, y, z become the template's -x, z,
                // y.
                positions.push_back({-x, z, y});
            } else if (kind == "vt") {
                const float s = Number(tokens[1]), t = Number(tokens[2]);
                texcoords.push_back({s, t});
            }
        } catch (const ConversionError& e) {
            refuse(UTF8ToUTF16(e.what()));
        }
        if (kind != "f") continue;

        // An object name such as "West.001" is cut to "West" before the side is looked up; cutting
        // again on later faces changes nothing.
        if (const size_t dot = objectName.find(u'.'); dot != std::u16string::npos) objectName.resize(dot);
        const int32_t side = FindTileSide(objectName);
        if (side < 0) {
            // Names are kept sorted and unique regardless of case: "Roof" and "ROOF" are listed
            // once, under the spelling seen first. An "f" line before any "o" line adds the empty
            // name.
            const auto at = std::lower_bound(result.Unrecognised.begin(), result.Unrecognised.end(), objectName, LessNoCase);
            if (at == result.Unrecognised.end() || LessNoCase(objectName, *at))
                result.Unrecognised.insert(at, objectName);
            continue;
        }
        // tokens.count includes the "f" itself, so four corners give 5.
        if (tokens.count != 5) refuse(FormatW(u"a face needs four corners, this one has %d", int64_t(tokens.count) - 1));
        // Checked before the four corners are appended, so a side never grows past
        // MaxSideVertices.
        if (corners[side].size() + 4 > MaxSideVertices)
            refuse(FormatW(u"the side %s gets more than %d vertices (%d quads), the most a face holds", TileSideNames[side],
                           int64_t(MaxSideVertices), int64_t(MaxTemplateQuads)));
        for (size_t c = 1; c < 5; ++c) {
            const auto f = CornerFields(tokens[c]);
            const int64_t v = CornerIndex(f[0]);
            const int64_t w = CornerIndex(f[1]);
            const std::u16string corner = Win1252ToUTF16(tokens[c]);
            // Corners may only name records already read: an "f" line that refers forward to a
            // later "v" line is refused.
            if (v < 0 || v >= int64_t(positions.size()))
                refuse(FormatW(u"the corner \"%s\" names no vertex of the %d read so far", corner, int64_t(positions.size())));
            if (w < 0 || w >= int64_t(texcoords.size()))
                refuse(FormatW(u"the corner \"%s\" names no texture coordinate of the %d read so far", corner,
                               int64_t(texcoords.size())));
            corners[side].push_back({uint32_t(v), uint32_t(w)});
        }
    }

    // A file that gives no face would empty every side of the template: refused instead.
    if (std::all_of(corners.begin(), corners.end(), [](const auto& c) { return c.empty(); })) {
        std::u16string why = FormatW(u"%s: no face of an object named Ground, West, East, North or South", fileName);
        if (!result.Unrecognised.empty()) {
            why += u"; objects not recognized:";
            for (const std::u16string& name : result.Unrecognised) why += u" " + name;
        }
        throw FileFormatError(UTF16ToUTF8(why));
    }

    // Every side is written, one without faces as a count of 0, so importing FaceText empties
    // those sides.
    for (int32_t side = 0; side < 5; ++side) {
        result.FaceText += TileSideNames[side];
        result.FaceText += FormatW(u"\r\n%d\r\n", int64_t(corners[side].size()));
        for (const TCorner& c : corners[side]) {
            const TPosition& p = positions[c.v];
            const TTexCoord& t = texcoords[c.w];
            result.FaceText += FormatW(u"%0.5f, %0.5f, %0.5f\r\n%0.5f, %0.5f\r\n", p.x, p.y, p.z, t.s, t.t);
        }
    }
    return result;
}

TObjImport ReadObjTemplateFile(const std::filesystem::path& file)
{
    const std::vector<uint8_t> bytes = LoadBytesFromFile(file, ObjFileCap);
    // Only the file's name without its folder goes into the messages.
    return ReadObjTemplate({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, file.filename().u16string());
}

std::u16string UnrecognisedObjectsMessage(const std::vector<std::u16string>& names)
{
    std::u16string list;
    for (const std::u16string& name : names) list += name + u"\r\n";
    return FormatW(u"objects not recognized: %s", list);
}
