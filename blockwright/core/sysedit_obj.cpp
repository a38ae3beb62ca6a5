// OBJ export and import of a geometry template.
#include "sysedit_obj.h"

#include <algorithm>

#include "sys_code.h"
#include "sys_format.h"
#include "sys_lines.h"
#include "sysedit_templates.h"
#include "textparser.h"

std::string TemplateToObj(const TBlockGeometryTemplate& t)
{
    std::u16string out;
    int32_t base = 1;
    for (int32_t side = 0; side < 5; ++side) {
        const T3DFace& face = t.Faces[side];
        out += FormatW(u"o %s\r\n", TileSideNames[side]);
        for (const TGL_T2F_V3F& v : face.Vertices) out += FormatW(u"v %0.4f %0.4f %0.4f\r\n", -v.x, v.z, v.y);
        for (const TGL_T2F_V3F& v : face.Vertices) out += FormatW(u"vt %0.4f %0.4f\r\n", v.s, v.t);
        out += u"s off\r\n";
        for (int32_t q = 0; q < face.VertexCount() / 4; ++q) {
            const int32_t a = base + 4 * q;
            out += FormatW(u"f %d/%d/ %d/%d/ %d/%d/ %d/%d/\r\n", a, a, a + 1, a + 1, a + 2, a + 2, a + 3, a + 3);
        }
        base += face.VertexCount();
    }
    return UTF16ToWin1252(out);
}

namespace {

bool LessNoCase(const std::u16string& a, const std::u16string& b)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char16_t x, char16_t y) { return lower(x) < lower(y); });
}

// The fields of a corner split at "/" by position: vertex, texture, normal (empty when absent).
std::array<std::u16string_view, 3> CornerFields(std::u16string_view corner)
{
    std::array<std::u16string_view, 3> f{};
    for (size_t k = 0; k < 3; ++k) {
        const size_t slash = corner.find(u'/');
        f[k] = corner.substr(0, slash);
        if (slash == std::u16string_view::npos) break;
        corner.remove_prefix(slash + 1);
    }
    return f;
}

}  // namespace

TObjImport ReadObjTemplate(std::string_view bytes, const std::u16string& fileName)
{
    const std::u16string text = Win1252ToUTF16(bytes);
    std::vector<TGL_T2F_V3F> records;
    size_t pv = 0, tv = 0;
    std::u16string objectName;
    std::array<std::vector<std::u16string>, 5> positions, texcoords;
    TObjImport result;
    TXParser parser;

    const std::vector<std::u16string_view> lines = SplitLines(std::u16string_view(text));
    for (size_t n = 0; n < lines.size(); ++n) {
        const auto refuse = [&](const std::u16string& why) {
            throw FileFormatError(UTF16ToUTF8(FormatW(u"%s, line %d: %s", fileName, int64_t(n + 1), why)));
        };
        parser.Parse(lines[n]);
        const std::u16string kind = parser.GetToken(0);
        try {
            if (kind == u"o") {
                objectName = parser.GetToken(1);
            } else if (kind == u"v") {
                if (records.size() < pv + 1) records.resize(pv + 1);
                records[pv].x = -parser.GetTokenFloat(1);
                records[pv].y = parser.GetTokenFloat(3);
                records[pv].z = parser.GetTokenFloat(2);
                ++pv;
            } else if (kind == u"vt") {
                if (records.size() < tv + 1) records.resize(tv + 1);
                records[tv].s = parser.GetTokenFloat(1);
                records[tv].t = parser.GetTokenFloat(2);
                records[tv].r = 0;
                ++tv;
            }
        } catch (const ConversionError& e) {
            refuse(UTF8ToUTF16(e.what()));
        }
        if (kind != u"f") continue;

        DebugLog(FormatW(u"original name is %s", objectName));
        if (const size_t dot = objectName.find(u'.'); dot != std::u16string::npos) objectName.resize(dot);
        const int32_t side = FindTileSide(objectName);
        if (side < 0) {
            const auto at = std::lower_bound(result.Unrecognised.begin(), result.Unrecognised.end(), objectName, LessNoCase);
            if (at == result.Unrecognised.end() || LessNoCase(objectName, *at))
                result.Unrecognised.insert(at, objectName);
            continue;
        }
        DebugLog(FormatW(u"%d", int64_t(n)));
        if (parser.Count() != 5) refuse(FormatW(u"a face needs four corners, this one has %d", parser.Count() - 1));
        for (int32_t c = 1; c < parser.Count(); ++c) {
            const std::u16string& corner = parser.Tokens()[size_t(c)];
            DebugLog(FormatW(u"parsed vertex data: %s", corner));
            const auto f = CornerFields(corner);
            const int64_t v = int64_t(StrToIntQuiet(f[0])) - 1;
            const int64_t w = int64_t(StrToIntQuiet(f[1])) - 1;
            DebugLog(FormatW(u"slidec pieces: vertex %s uv %s normal %s, vertexindex is %d , max %d ", f[0], f[1], f[2], v,
                             int64_t(records.size()) - 1));
            if (v < 0 || v >= int64_t(records.size()))
                refuse(FormatW(u"the corner \"%s\" names no vertex of the %d read so far", corner, int64_t(records.size())));
            if (w < 0 || w >= int64_t(records.size()))
                refuse(FormatW(u"the corner \"%s\" names no texture coordinate of the %d read so far", corner,
                               int64_t(records.size())));
            const TGL_T2F_V3F& pos = records[size_t(v)];
            const TGL_T2F_V3F& tex = records[size_t(w)];
            positions[side].push_back(FormatW(u"%0.5f, %0.5f, %0.5f", pos.x, pos.y, pos.z));
            texcoords[side].push_back(FormatW(u"%0.5f, %0.5f", tex.s, tex.t));
        }
    }

    for (int32_t side = 0; side < 5; ++side) {
        result.FaceText += TileSideNames[side];
        result.FaceText += FormatW(u"\r\n%d\r\n", int64_t(positions[side].size()));
        for (size_t j = 0; j < positions[side].size(); ++j) {
            result.FaceText += positions[side][j] + u"\r\n";
            result.FaceText += texcoords[side][j] + u"\r\n";
        }
    }
    return result;
}

std::u16string UnrecognisedObjectsMessage(const std::vector<std::u16string>& names)
{
    std::u16string list;
    for (const std::u16string& name : names) list += name + u"\r\n";
    return FormatW(u"objects not recognized: %s", list);
}
