// The geometry-template editor's rules: flag bits, side names, the memo lines of a face, the face text
// of copy and paste, and the geometry and texture-coordinate commands, on GeometryTemplates.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Game_Map.h"

// ---- flags

// Bit numbers in Flags (bits 8 to 11 are bits 0 to 3 of the second byte).
enum TTemplateFlagBit : int32_t {
    FlagWestAI = 0,
    FlagEastAI = 1,
    FlagNorthAI = 2,
    FlagSouthAI = 3,
    FlagLidUnderSprites = 4,
    FlagWestAIIdentical = 8,
    FlagEastAIIdentical = 9,
    FlagNorthAIIdentical = 10,
    FlagSouthAIIdentical = 11,
};
bool TemplateFlag(const TBlockGeometryTemplate& t, int32_t bit) noexcept;
void SetTemplateFlag(TBlockGeometryTemplate& t, int32_t bit, bool on) noexcept;  // other bits kept

// ---- sides

// "Ground", "West", "East", "North", "South": face indices 0 to 4.
extern const std::array<std::u16string_view, 5> TileSideNames;
// The side of that name, ASCII letters compared without regard to case; -1 when none.
int32_t FindTileSide(std::u16string_view name) noexcept;

// ---- the memos

// "%0.3f, %0.3f, %0.3f" of x, y, z and "%0.4f , %0.4f" of s, t: one line per vertex.
std::u16string FacePositionLine(const TGL_T2F_V3F& v);
std::u16string FaceTexCoordLine(const TGL_T2F_V3F& v);
// The memo texts of a face, lines joined by "\n".
std::u16string FacePositionsText(const T3DFace& face);
std::u16string FaceTexCoordsText(const T3DFace& face);

// The vertex memo: vertex count := line count (leading vertices kept, new ones zero), positions by
// strtovector; s, t and r stay.
void ApplyVertexLines(T3DFace& face, const std::vector<std::u16string_view>& lines);
// The texture memo: s, t by strtovector2, stopping at the first missing line; the count stays.
void ApplyTexCoordLines(T3DFace& face, const std::vector<std::u16string_view>& lines);

inline constexpr int32_t MaxTemplateQuads = 4096;
// The quad field: 4q vertices, q from the text, or the current count div 4 when it is not an integer.
// A negative q or one above MaxTemplateQuads changes nothing. True when the count changed.
bool ApplyQuadText(T3DFace& face, std::u16string_view text);

// ---- the remembered texture mapping

// Texture coordinates of one vertex index of a face.
struct TRememberedTexCoord {
    float s = 0, t = 0, r = 0;
};

// Templates have no undo, and every keystroke in the vertex memo resizes the face, so a retyping passes
// through shorter faces. For as long as a map is open this remembers, for every face of every template,
// the texture coordinates of each vertex index the face has held and of each line typed into its UV memo;
// a vertex that typed or pasted vertex lines or the quad field bring back takes those of its index. Only
// typed texture lines and the commands that set a mapping change them: showing faces, focus and windows
// do not.
class TTemplateMappings {
public:
    // Another map was opened: nothing of the one before applies.
    void Forget() noexcept;
    // The template as it is shown, or as it is before a change: vertex indices not remembered yet are
    // noted as its faces hold them.
    void Seen(int32_t index, const TBlockGeometryTemplate& t);
    // The vertex memo's lines into the face (ApplyVertexLines); every vertex takes the remembered s, t and
    // r of its index.
    void VertexLinesTyped(int32_t index, int32_t side, T3DFace& face, const std::vector<std::u16string_view>& lines);
    // The quad field into the face (ApplyQuadText): the vertices it adds lie at 0, 0, 0 and take the
    // remembered s, t and r of their index, as typed vertex lines do. True when the count changed.
    bool QuadTextTyped(int32_t index, int32_t side, T3DFace& face, std::u16string_view text);
    // The UV memo's lines into the face (ApplyTexCoordLines), and each line remembered for its index, also
    // the lines beyond the face's vertices (up to 4 * MaxTemplateQuads of them).
    void TexCoordLinesTyped(int32_t index, int32_t side, T3DFace& face, const std::vector<std::u16string_view>& lines);
    // A command changed the template (paste, OBJ import, the geometry and UV commands): each face that
    // differs from before is remembered as it is now; indices beyond its vertices stay remembered.
    void MappingSet(int32_t index, const TBlockGeometryTemplate& before, const TBlockGeometryTemplate& after);
    // "Rotate && Swap Faces around": what each side remembers moves with its face.
    void SidesTurned(int32_t index);

private:
    using TFaceMemory = std::vector<TRememberedTexCoord>;
    static void Note(TFaceMemory& memory, const T3DFace& face);
    // Resizes the face through resize, then gives every vertex the remembered mapping of its index.
    template <class Resize>
    void Resized(int32_t index, int32_t side, T3DFace& face, Resize resize);
    std::map<int32_t, std::array<TFaceMemory, 5>> templates_;  // only the templates the editor touched
};

// ---- face text

// Appends the face text of one side: its name, its vertex count, then a position and a texture line per
// vertex (the memo lines), each line ending with CR LF.
void AppendFaceText(std::u16string& out, int32_t side, const T3DFace& face);
// The face text of all five sides.
std::u16string TemplateFaceText(const TBlockGeometryTemplate& t);

// One side of a parsed face text: the positions and texture lines to apply.
struct TFaceTextSide {
    int32_t Side = 0;
    std::vector<std::u16string_view> Positions;
    std::vector<std::u16string_view> TexCoords;
};
// Parses a whole face text (views into text): at most five sides, an unknown name meaning Ground, blank
// lines at the end ignored. FileFormatError ("The clipboard holds no face text: line N ...") when a count
// is not a non-negative integer or the text ends before the lines it announces.
std::vector<TFaceTextSide> ParseFaceText(std::u16string_view text);
// Parses the text whole, then pastes each side into the face it names (the paste of "Paste Block/Face"
// and of the OBJ import). Nothing changes when the text is refused.
void ImportObjectFromText(TBlockGeometryTemplate& t, std::u16string_view text);

// ---- commands

// "Mark underslope rendering": bit 4 of every template := one of the (at most four) first ground
// vertices lies below z 1; cleared for a template without ground vertices.
void MarkUnderslope(std::vector<TBlockGeometryTemplate>& templates);
// "Move UV".
void MoveUV(T3DFace& face, float ds, float dt);
// "Rotate Shape": positions of every face turned by angle degrees about (cx, cy); the ground face's
// texture coordinates turned by uvAngle degrees about (0.5, 0.5). Quarter turns are exact.
void RotateShape(TBlockGeometryTemplate& t, float cx, float cy, float angle, float uvAngle);
// "Rotate && Swap Faces around": west := north, north := east, east := south, south := west (whole
// faces, empty ones too); the ground face stays.
void RotateAndSwapFaces(TBlockGeometryTemplate& t);
// "Change Quad Vertex orientation": each group of four turned by one place (the last vertex first);
// a shorter last group within itself.
void ChangeQuadOrientation(T3DFace& face);
// "Trim shape" over every face.
void TrimShape(TBlockGeometryTemplate& t, float west, float east, float north, float south);
// "Project UV from correct side" for the face of that side.
void ProjectUV(T3DFace& face, int32_t side);
// "Project ALL UV".
void ProjectAllUV(TBlockGeometryTemplate& t);
// "Rotate UV": s, t turned by angle degrees about (0.5, 0.5).
void RotateUV(T3DFace& face, float angle);
// "Mirror UV" and "Flip UV": s := 0.5 - (s - 0.5).
void MirrorUV(T3DFace& face);

// The text of an amount edit as a float, 0 when it is not a number.
float AmountFromText(std::u16string_view text) noexcept;
