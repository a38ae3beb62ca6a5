// Geometry templates: flag bits, face texts and the editing commands.
#include "sysedit_templates.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "sys_calc.h"
#include "sys_format.h"
#include "sys_lines.h"

// ---- flags

bool TemplateFlag(const TBlockGeometryTemplate& t, int32_t bit) noexcept
{
    // Bit n lives in byte n / 8 at position n % 8: bit 10 is bit 2 of Flags[1].
    return (t.Flags[bit / 8] >> (bit % 8) & 1) != 0;
}

void SetTemplateFlag(TBlockGeometryTemplate& t, int32_t bit, bool on) noexcept
{
    const auto mask = uint8_t(1u << (bit % 8));
    // Only the chosen bit changes; the byte's other seven bits are kept.
    t.Flags[bit / 8] = on ? uint8_t(t.Flags[bit / 8] | mask) : uint8_t(t.Flags[bit / 8] & ~mask);
}

// ---- sides

const std::array<std::u16string_view, 5> TileSideNames = {u"Ground", u"West", u"East", u"North", u"South"};

namespace {

char16_t AsciiLower(char16_t c) noexcept
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Strips from both ends every character up to and including the space, so tabs, CR and other
// control characters go as well.
std::u16string_view Trimmed(std::u16string_view s) noexcept
{
    while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() <= u' ') s.remove_suffix(1);
    return s;
}

// A decimal integer, optionally signed, and nothing else.
bool StrictInt(std::u16string_view s, int32_t& out) noexcept
{
    // A non-ASCII character rejects the text at once, so from_chars only ever sees ASCII.
    std::string ascii;
    for (char16_t c : s) {
        if (c > 127) return false;
        ascii += char(c);
    }
    const char* first = ascii.data();
    // from_chars accepts no leading "+", so it is skipped here; "+" alone then leaves nothing and
    // is refused.
    if (!ascii.empty() && ascii[0] == '+') ++first;
    const char* last = ascii.data() + ascii.size();
    if (first == last) return false;
    const auto r = std::from_chars(first, last, out);
    // Trailing characters, as in "12a", and values outside int32_t fail here.
    return r.ec == std::errc() && r.ptr == last;
}

// Sine and cosine of a whole number of quarter turns exactly, other angles in double.
void SinCosDegrees(double degrees, double& s, double& c) noexcept
{
    const double quarters = degrees / 90.0;
    // A whole number of quarter turns comes from the table, so 90 gives sin exactly 1 and cos
    // exactly 0 with no rounding residue; the 1e9 bound keeps the cast to int64_t in range.
    if (std::isfinite(quarters) && quarters == std::floor(quarters) && std::fabs(quarters) < 1e9) {
        static constexpr double kSin[4] = {0, 1, 0, -1};
        static constexpr double kCos[4] = {1, 0, -1, 0};
        const auto k = int64_t(quarters) % 4;
        // The remainder of a negative count is negative: -90 gives k = -1, which becomes index 3,
        // sin -1 and cos 0.
        const auto i = size_t(k < 0 ? k + 4 : k);
        s = kSin[i];
        c = kCos[i];
        return;
    }
    const double rad = degrees * std::numbers::pi / 180.0;
    s = std::sin(rad);
    c = std::cos(rad);
}

// West := north, north := east, east := south, south := west; the ground stays.
template <class Side>
void TurnSides(std::array<Side, 5>& sides)
{
    // The west face is held aside while the other three walls each shift one place, and then it
    // lands on south.
    Side west = std::move(sides[FaceWest]);
    sides[FaceWest] = std::move(sides[FaceNorth]);
    sides[FaceNorth] = std::move(sides[FaceEast]);
    sides[FaceEast] = std::move(sides[FaceSouth]);
    sides[FaceSouth] = std::move(west);
}

void TurnTexCoord(TGL_T2F_V3F& v, double sn, double cs) noexcept
{
    // Rotates about the texture centre (0.5, 0.5): at 90 degrees (sn 1, cs 0) the point (1, 0.5)
    // moves to (0.5, 1).
    const double ds = double(v.s) - 0.5, dt = double(v.t) - 0.5;
    v.s = float(cs * ds - sn * dt + 0.5);
    v.t = float(sn * ds + cs * dt + 0.5);
}

float Clamp01(float v) noexcept
{
    return v < 0 ? 0.0f : (v > 1 ? 1.0f : v);
}

}  // namespace

int32_t FindTileSide(std::u16string_view name) noexcept
{
    for (int32_t side = 0; side < int32_t(TileSideNames.size()); ++side) {
        const std::u16string_view n = TileSideNames[side];
        // Same length and ASCII case-insensitive equality: "west" and "WEST" both give 1, and
        // "Wes" gives -1.
        if (n.size() == name.size() &&
            std::equal(n.begin(), n.end(), name.begin(), [](char16_t a, char16_t b) { return AsciiLower(a) == AsciiLower(b); }))
            return side;
    }
    return -1;
}

// ---- the memos

std::u16string FacePositionLine(const TGL_T2F_V3F& v)
{
    return vectortostr(Vector{v.x, v.y, v.z});
}

std::u16string FaceTexCoordLine(const TGL_T2F_V3F& v)
{
    return FormatW(u"%0.4f , %0.4f", v.s, v.t);
}

namespace {

template <class Line>
std::u16string JoinedLines(const T3DFace& face, Line line)
{
    std::u16string out;
    for (size_t j = 0; j < face.Vertices.size(); ++j) {
        // Lines are joined by a single LF with none after the last, so an empty face gives the
        // empty text.
        if (j > 0) out += u'\n';
        out += line(face.Vertices[j]);
    }
    return out;
}

}  // namespace

std::u16string FacePositionsText(const T3DFace& face)
{
    return JoinedLines(face, FacePositionLine);
}

std::u16string FaceTexCoordsText(const T3DFace& face)
{
    return JoinedLines(face, FaceTexCoordLine);
}

void ApplyVertexLines(T3DFace& face, const std::vector<std::u16string_view>& lines)
{
    // The face takes as many vertices as there are lines; only positions are written here, and
    // texture coordinates are left to ApplyTexCoordLines or the mapping memory.
    face.SetVertexCount(int32_t(lines.size()));
    for (size_t j = 0; j < lines.size(); ++j) {
        TGL_T2F_V3F& v = face.Vertices[j];
        const Vector p = strtovector(lines[j]);
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    }
}

void ApplyTexCoordLines(T3DFace& face, const std::vector<std::u16string_view>& lines)
{
    // Texture lines beyond the vertex count are ignored, and vertices beyond the line count keep
    // their coordinates.
    const size_t n = std::min(lines.size(), face.Vertices.size());
    for (size_t j = 0; j < n; ++j) {
        const Vector2 st = strtovector2(lines[j]);
        face.Vertices[j].s = st.x;
        face.Vertices[j].t = st.y;
    }
}

bool ApplyQuadText(T3DFace& face, std::u16string_view text)
{
    int32_t q = 0;
    // A text that is not a strict integer keeps the current number of complete quads: for a face
    // of 6 vertices q is 1, and because 4 differs from 6 the face is cut to 4 and true is
    // returned.
    if (!StrictInt(Trimmed(text), q)) q = face.VertexCount() / 4;
    // Counts below 0 or above MaxTemplateQuads, and a count equal to the present one, change
    // nothing and return false.
    if (q < 0 || q > MaxTemplateQuads || 4 * q == face.VertexCount()) return false;
    face.SetVertexCount(4 * q);
    return true;
}

// ---- the remembered texture mapping

void TTemplateMappings::Forget() noexcept
{
    templates_.clear();
}

void TTemplateMappings::Note(TFaceMemory& memory, const T3DFace& face)
{
    // Only indices the memory has never held are added, so each index keeps the first coordinates
    // seen for it through later edits that pass through Note.
    for (size_t j = memory.size(); j < face.Vertices.size(); ++j) {
        const TGL_T2F_V3F& v = face.Vertices[j];
        memory.push_back({v.s, v.t, v.r});
    }
}

void TTemplateMappings::Seen(int32_t index, const TBlockGeometryTemplate& t)
{
    auto& faces = templates_[index];
    for (size_t side = 0; side < faces.size(); ++side) Note(faces[side], t.Faces[side]);
}

template <class Resize>
void TTemplateMappings::Resized(int32_t index, int32_t side, T3DFace& face, Resize resize)
{
    TFaceMemory& memory = templates_[index][size_t(side)];
    // Noting both before and after the resize makes memory cover every index the face holds on
    // either side of the change.
    Note(memory, face);
    resize(face);
    Note(memory, face);  // indices never held before keep the zeros they came with
    // All vertices take their coordinates from memory: a face cut from 8 to 4 vertices and then
    // grown back to 8 gets the texture coordinates of vertices 4 to 7 back.
    for (size_t j = 0; j < face.Vertices.size(); ++j) {
        face.Vertices[j].s = memory[j].s;
        face.Vertices[j].t = memory[j].t;
        face.Vertices[j].r = memory[j].r;
    }
}

void TTemplateMappings::VertexLinesTyped(int32_t index, int32_t side, T3DFace& face,
                                         const std::vector<std::u16string_view>& lines)
{
    Resized(index, side, face, [&](T3DFace& f) { ApplyVertexLines(f, lines); });
}

bool TTemplateMappings::QuadTextTyped(int32_t index, int32_t side, T3DFace& face, std::u16string_view text)
{
    bool changed = false;
    Resized(index, side, face, [&](T3DFace& f) { changed = ApplyQuadText(f, text); });
    return changed;
}

void TTemplateMappings::TexCoordLinesTyped(int32_t index, int32_t side, T3DFace& face,
                                           const std::vector<std::u16string_view>& lines)
{
    TFaceMemory& memory = templates_[index][size_t(side)];
    Note(memory, face);
    ApplyTexCoordLines(face, lines);
    // Lines typed ahead of the vertices are kept for the vertices still to come, within what a face holds.
    const size_t typed = std::min(lines.size(), std::max(face.Vertices.size(), size_t(4 * MaxTemplateQuads)));
    // The memory grows to hold the typed lines and takes s and t from each of them; r is left as
    // it was.
    if (memory.size() < typed) memory.resize(typed);
    for (size_t j = 0; j < typed; ++j) {
        const Vector2 st = strtovector2(lines[j]);
        memory[j].s = st.x;
        memory[j].t = st.y;
    }
}

void TTemplateMappings::MappingSet(int32_t index, const TBlockGeometryTemplate& before, const TBlockGeometryTemplate& after)
{
    auto& faces = templates_[index];
    for (size_t side = 0; side < faces.size(); ++side) {
        // Unchanged sides keep their memory; a changed side overwrites its memory up to the new
        // face's size, and entries beyond that keep their older values.
        if (after.Faces[side] == before.Faces[side]) continue;
        TFaceMemory& memory = faces[side];
        const auto& v = after.Faces[side].Vertices;
        if (memory.size() < v.size()) memory.resize(v.size());
        for (size_t j = 0; j < v.size(); ++j) memory[j] = {v[j].s, v[j].t, v[j].r};
    }
}

void TTemplateMappings::SidesTurned(int32_t index)
{
    // Keeps the remembered walls in step with RotateAndSwapFaces, which turns the template's faces
    // the same way.
    TurnSides(templates_[index]);
}

// ---- face text

void AppendFaceText(std::u16string& out, int32_t side, const T3DFace& face)
{
    out += TileSideNames[side];
    out += u"\r\n";
    // This is the format ParseFaceText reads: side name, vertex count, then for each vertex a
    // position line and a texture line, every line ending in CR LF.
    out += FormatW(u"%d\r\n", face.VertexCount());
    for (const TGL_T2F_V3F& v : face.Vertices) {
        out += FacePositionLine(v);
        out += u"\r\n";
        out += FaceTexCoordLine(v);
        out += u"\r\n";
    }
}

std::u16string TemplateFaceText(const TBlockGeometryTemplate& t)
{
    std::u16string out;
    for (int32_t side = 0; side < 5; ++side) AppendFaceText(out, side, t.Faces[side]);
    return out;
}

std::vector<TFaceTextSide> ParseFaceText(std::u16string_view text)
{
    // Blank lines at the end are no side; lines are taken one at a time, so a large text costs nothing
    // beyond the five sides it can give.
    while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
    size_t pos = 0;
    int64_t lineNo = 0;  // lines read so far; the messages count from 1
    std::u16string_view line;
    const auto next = [&] {
        if (!NextLine(text, pos, line)) return false;
        ++lineNo;
        return true;
    };
    const auto refuse = [](int64_t at, const std::u16string& why) {
        throw FileFormatError(UTF16ToUTF8(FormatW(u"The clipboard holds no face text: line %d: %s", at, why)));
    };
    std::vector<TFaceTextSide> sides;
    // At most five sides are read, and any text after the fifth is ignored.
    while (sides.size() < 5 && next()) {
        TFaceTextSide side;
        // A name that is no side, an empty line included, becomes side 0 (Ground).
        side.Side = std::max(0, FindTileSide(Trimmed(line)));
        // The missing count line is reported as the line after the name.
        if (!next()) refuse(lineNo + 1, u"the text ends before the vertex count");
        int32_t n = 0;
        if (!StrictInt(Trimmed(line), n) || n < 0) refuse(lineNo, FormatW(u"\"%s\" is not a vertex count", Trimmed(line)));
        if (n > MaxTemplateQuads * 4)
            refuse(lineNo, FormatW(u"%d vertices, more than the %d (%d quads) a face holds", n, MaxTemplateQuads * 4,
                                   MaxTemplateQuads));
        const int64_t countLine = lineNo;
        // 2n lines follow the count, alternating position and texture; a count of 2, for example,
        // takes four lines.
        for (int32_t j = 0; j < 2 * n; ++j) {
            // Reported at the count line, together with how many lines the text had.
            if (!next()) refuse(countLine, FormatW(u"%d vertices announced, the text ends after %d lines", n, lineNo));
            (j % 2 == 0 ? side.Positions : side.TexCoords).push_back(line);
        }
        sides.push_back(std::move(side));
    }
    return sides;
}

void ImportObjectFromText(TBlockGeometryTemplate& t, std::u16string_view text)
{
    // The whole text is parsed before any face is written, so a refused text leaves the template
    // as it was; a side named twice ends with its later lines.
    for (const TFaceTextSide& side : ParseFaceText(text)) {
        T3DFace& face = t.Faces[side.Side];
        ApplyVertexLines(face, side.Positions);
        ApplyTexCoordLines(face, side.TexCoords);
    }
}

// ---- commands

void MarkUnderslope(std::vector<TBlockGeometryTemplate>& templates)
{
    for (TBlockGeometryTemplate& t : templates) {
        const auto& v = t.Faces[FaceLid].Vertices;
        // Only the first four lid vertices are checked; a lid with fewer checks those it has, and
        // an empty lid clears the flag.
        const bool under = std::any_of(v.begin(), v.begin() + std::min<ptrdiff_t>(4, ptrdiff_t(v.size())),
                                       [](const TGL_T2F_V3F& p) { return p.z < 1.0f; });
        // The flag is set when any checked vertex lies below height 1 and cleared otherwise, even
        // if it was set before.
        SetTemplateFlag(t, FlagLidUnderSprites, under);
    }
}

void MoveUV(T3DFace& face, float ds, float dt)
{
    for (TGL_T2F_V3F& v : face.Vertices) {
        v.s += ds;
        v.t += dt;
    }
}

void RotateShape(TBlockGeometryTemplate& t, float cx, float cy, float angle, float uvAngle)
{
    double sn = 0, cs = 1, usn = 0, ucs = 1;
    SinCosDegrees(angle, sn, cs);
    SinCosDegrees(uvAngle, usn, ucs);
    for (int32_t f = 0; f < 5; ++f) {
        for (TGL_T2F_V3F& v : t.Faces[f].Vertices) {
            // Rotates about (cx, cy) in the plane, heights unchanged: at 90 degrees the point (1,
            // -0.5) about (0.5, -0.5) goes to (0.5, 0).
            const double dx = double(v.x) - cx, dy = double(v.y) - cy;
            v.x = float(cs * dx - sn * dy + cx);
            v.y = float(sn * dx + cs * dy + cy);
            // Only the lid's texture coordinates turn, by uvAngle about their centre; the walls
            // keep theirs.
            if (f == FaceLid) TurnTexCoord(v, usn, ucs);
        }
    }
}

void RotateAndSwapFaces(TBlockGeometryTemplate& t)
{
    TurnSides(t.Faces);
}

void ChangeQuadOrientation(T3DFace& face)
{
    auto& v = face.Vertices;
    for (size_t first = 0; first < v.size(); first += 4) {
        const size_t last = std::min(first + 4, v.size());
        // Each group of four moves its last vertex to the front, so a, b, c, d becomes d, a, b, c;
        // a shorter trailing group turns the same way.
        std::rotate(v.begin() + ptrdiff_t(first), v.begin() + ptrdiff_t(last - 1), v.begin() + ptrdiff_t(last));
    }
}

void TrimShape(TBlockGeometryTemplate& t, float west, float east, float north, float south)
{
    for (T3DFace& face : t.Faces) {
        for (TGL_T2F_V3F& v : face.Vertices) {
            // A coordinate exactly on a centre line (x 0.5, y -0.5) is left by the test for that
            // axis.
            if (v.x < 0.5f) v.x += west;
            if (v.x > 0.5f) v.x -= east;
            if (v.y > -0.5f) v.y -= north;
            if (v.y < -0.5f) v.y += south;
        }
    }
}

void ProjectUV(T3DFace& face, int32_t side)
{
    for (TGL_T2F_V3F& v : face.Vertices) {
        // Heights 0.5 to 1 map to 0 to 1 and other heights are clamped: z 0.75 gives 0.5 and z
        // 0.25 gives 0.
        const float height = Clamp01((v.z - 0.5f) / 0.5f);
        switch (side) {
        // Lid: s comes from x, and t from y + 1 clamped, so y -0.25 gives 0.75.
        case FaceLid: v.s = v.x; v.t = Clamp01(v.y + 1); break;
        case FaceWest: v.s = -v.y; v.t = height; break;
        case FaceEast: v.s = v.y + 1; v.t = height; break;
        case FaceNorth: v.s = 1 - v.x; v.t = height; break;
        // Any side not named above, south included, takes s from x.
        default: v.s = v.x; v.t = height; break;
        }
    }
}

void ProjectAllUV(TBlockGeometryTemplate& t)
{
    for (int32_t side = 0; side < 5; ++side) ProjectUV(t.Faces[side], side);
}

void RotateUV(T3DFace& face, float angle)
{
    double sn = 0, cs = 1;
    SinCosDegrees(angle, sn, cs);
    for (TGL_T2F_V3F& v : face.Vertices) TurnTexCoord(v, sn, cs);
}

void MirrorUV(T3DFace& face)
{
    // Mirrors s about 0.5, so 0.2 becomes 0.8; t stays.
    for (TGL_T2F_V3F& v : face.Vertices) v.s = 0.5f - (v.s - 0.5f);
}

float AmountFromText(std::u16string_view text) noexcept
{
    float v = 0;
    // A text that is no number gives 0.
    return TextToFloat32(text, v) ? v : 0.0f;
}
