/*
 * Tests the editing commands on block geometry templates and the text forms they are edited in.
 * The commands move, trim, turn and project the vertices and texture coordinates of single faces
 * or whole templates, and set the template's flag bits. The memos show a face's positions and
 * texture coordinates as lines, and face text carries all five sides to and from the clipboard.
 * TTemplateMappings keeps each template's texture coordinates and r while vertex lines are
 * retyped, so a face that shrinks during typing gets its old mapping back. The window calls Seen
 * for the shown template before each typed text, quad field change or command.
 */
#include "sysedit_templates.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "sys_errors.h"
#include "sys_format.h"
#include "sys_lines.h"

namespace {

TGL_T2F_V3F V(float x, float y, float z, float s = 0, float t = 0)
{
    TGL_T2F_V3F v;
    v.x = x, v.y = y, v.z = z, v.s = s, v.t = t;
    return v;
}

T3DFace Face(std::vector<TGL_T2F_V3F> v)
{
    T3DFace f;
    f.Vertices = std::move(v);
    return f;
}

// The unit lid: x 0 or 1, y -1 or 0, at height 1.
T3DFace UnitLid()
{
    // The texture coordinates follow the position: s is x and t is y + 1.
    return Face({V(0, 0, 1, 0, 1), V(1, 0, 1, 1, 1), V(1, -1, 1, 1, 0), V(0, -1, 1, 0, 0)});
}

// TrimShape moves vertices by the four amounts: with 0.25 each, the lid corner at x 0, y 0 goes to
// 0.25, -0.25 and the corner at 1, -1 goes to 0.75, -0.75, while the texture coordinates stay the
// same.
TEST(TemplateCommands, TrimShape)
{
    TBlockGeometryTemplate t;
    t.Faces[FaceLid] = UnitLid();
    TrimShape(t, 0.25f, 0.25f, 0.25f, 0.25f);
    const auto& v = t.Faces[FaceLid].Vertices;
    EXPECT_EQ(v[0], V(0.25f, -0.25f, 1, 0, 1));
    EXPECT_EQ(v[2], V(0.75f, -0.75f, 1, 1, 0));

    // Each test sees what the step before left: 0.2 moves east to 0.7, then back west to 0.2.
    TBlockGeometryTemplate u;
    u.Faces[FaceWest] = Face({V(0.2f, -0.5f, 0)});
    TrimShape(u, 0.5f, 0.5f, 0.5f, 0.5f);
    // Compared with a tolerance, because 0.2 + 0.5 - 0.5 in floats need not give back the same
    // float.
    EXPECT_FLOAT_EQ(u.Faces[FaceWest].Vertices[0].x, 0.2f);
    // y -0.5 lies in the middle, so neither y step moves it.
    EXPECT_EQ(u.Faces[FaceWest].Vertices[0].y, -0.5f);
}

// ProjectUV overwrites s and t from the position according to the side: the south vertex at x 0.3,
// z 0.75 gets s 0.3 and t 0.5, and its old 9, 9 are gone. As the west and ground cases show, t is
// clamped to 0..1 and s is not; ProjectAllUV projects each side by that side's own rule.
TEST(TemplateCommands, ProjectUVBySide)
{
    T3DFace south = Face({V(0.3f, -1, 0.75f, 9, 9)});
    ProjectUV(south, FaceSouth);
    EXPECT_FLOAT_EQ(south.Vertices[0].s, 0.3f);
    EXPECT_FLOAT_EQ(south.Vertices[0].t, 0.5f);

    T3DFace west = Face({V(0, -0.25f, 0.2f)});
    ProjectUV(west, FaceWest);
    EXPECT_FLOAT_EQ(west.Vertices[0].s, 0.25f);
    EXPECT_EQ(west.Vertices[0].t, 0.0f);  // clamped

    T3DFace ground = Face({V(1.5f, 0.5f, 0)});
    ProjectUV(ground, FaceLid);
    EXPECT_EQ(ground.Vertices[0].s, 1.5f);  // s is not clamped
    EXPECT_EQ(ground.Vertices[0].t, 1.0f);

    TBlockGeometryTemplate t;
    t.Faces[FaceNorth] = Face({V(0.25f, 0, 1.5f)});
    t.Faces[FaceEast] = Face({V(1, -0.75f, 0.75f)});
    ProjectAllUV(t);
    EXPECT_EQ(t.Faces[FaceNorth].Vertices[0].s, 0.75f);
    EXPECT_EQ(t.Faces[FaceNorth].Vertices[0].t, 1.0f);
    EXPECT_EQ(t.Faces[FaceEast].Vertices[0].s, 0.25f);
    EXPECT_EQ(t.Faces[FaceEast].Vertices[0].t, 0.5f);
}

// RotateShape turns positions about x 0.5, y -0.5. The east vertex at 1, -0.5 goes to 0.5, 0, and
// the corner at 1, -1 goes to 1, 0, so the east side ends on the north edge. The lid vertex at 0,
// 0 goes to 0, -1, and its texture coordinate 0.25, 0 turns about 0.5, 0.5 the same way to 1,
// 0.25. The comparisons are exact, so a quarter turn may leave no rounding.
TEST(TemplateCommands, RotateShapeTakesEastToNorthExactly)
{
    TBlockGeometryTemplate t;
    t.Faces[FaceEast] = Face({V(1, -0.5f, 0.3f, 0.2f, 0.1f), V(1, -1, 1)});
    t.Faces[FaceLid] = Face({V(0, 0, 1, 0.25f, 0)});
    RotateShape(t, 0.5f, -0.5f, 90, 90);
    EXPECT_EQ(t.Faces[FaceEast].Vertices[0], V(0.5f, 0, 0.3f, 0.2f, 0.1f));  // texture of a side face kept
    EXPECT_EQ(t.Faces[FaceEast].Vertices[1], V(1, 0, 1));
    // Ground: position turned, texture coordinate turned about (0.5, 0.5).
    EXPECT_EQ(t.Faces[FaceLid].Vertices[0], V(0, -1, 1, 1, 0.25f));

    // Four quarter turns give the template back exactly.
    TBlockGeometryTemplate u;
    u.Faces[FaceLid] = Face({V(0.125f, -0.375f, 1, 0.75f, 0.0625f)});
    const TBlockGeometryTemplate before = u;
    for (int k = 0; k < 4; ++k) RotateShape(u, 0.5f, -0.5f, 90, 90);
    EXPECT_EQ(u, before);
}

// RotateAndSwapFaces moves whole faces, Flag included, from north to west, east to north, south to
// east and west to south, empty faces as well, and leaves the lid in place.
TEST(TemplateCommands, RotateAndSwapMovesWholeFacesAlsoEmptyOnes)
{
    TBlockGeometryTemplate t;
    t.Faces[FaceLid] = Face({V(0, 0, 1)});
    t.Faces[FaceNorth] = Face({V(0, 0, 0), V(1, 0, 0)});
    t.Faces[FaceNorth].Flag = 1;
    t.Faces[FaceSouth] = Face({V(0, -1, 0)});
    const TBlockGeometryTemplate before = t;
    RotateAndSwapFaces(t);
    EXPECT_EQ(t.Faces[FaceWest], before.Faces[FaceNorth]);
    EXPECT_EQ(t.Faces[FaceNorth], before.Faces[FaceEast]);  // empty
    EXPECT_EQ(t.Faces[FaceEast], before.Faces[FaceSouth]);
    EXPECT_EQ(t.Faces[FaceSouth], before.Faces[FaceWest]);  // empty
    EXPECT_EQ(t.Faces[FaceLid], before.Faces[FaceLid]);
}

// Each group of four vertices turns by one place, and a short last group turns within itself
// instead of being filled up or dropped.
TEST(TemplateCommands, QuadOrientationTurnsWithinEachQuad)
{
    // Vertices A..H told apart by x; then a short last group of two.
    T3DFace f = Face({V(1, 0, 0), V(2, 0, 0), V(3, 0, 0), V(4, 0, 0), V(5, 0, 0), V(6, 0, 0), V(7, 0, 0), V(8, 0, 0),
                      V(9, 0, 0), V(10, 0, 0)});
    ChangeQuadOrientation(f);
    std::vector<float> xs;
    for (const auto& v : f.Vertices) xs.push_back(v.x);
    EXPECT_EQ(xs, (std::vector<float>{4, 1, 2, 3, 8, 5, 6, 7, 10, 9}));  // D A B C H E F G, then J I
}

// MirrorUV takes s to 1 - s, so 0.2 becomes 0.8, and leaves t alone; MoveUV then adds 0.5 and -1,
// giving 1.3 and -0.7. RotateUV turns about 0.5, 0.5, taking s 1, t 0.5 to 0.5, 1. AmountFromText
// reads a non-number as 0 and passes over a leading space.
TEST(TemplateCommands, UVCommands)
{
    T3DFace f = Face({V(0, 0, 0, 0.2f, 0.3f)});
    MirrorUV(f);  // "Mirror UV" and "Flip UV" alike
    EXPECT_FLOAT_EQ(f.Vertices[0].s, 0.8f);
    EXPECT_EQ(f.Vertices[0].t, 0.3f);
    MoveUV(f, 0.5f, -1);
    EXPECT_FLOAT_EQ(f.Vertices[0].s, 1.3f);
    EXPECT_FLOAT_EQ(f.Vertices[0].t, -0.7f);

    T3DFace g = Face({V(0, 0, 0, 1, 0.5f)});
    RotateUV(g, 90);
    EXPECT_EQ(g.Vertices[0].s, 0.5f);
    EXPECT_EQ(g.Vertices[0].t, 1.0f);
    EXPECT_EQ(AmountFromText(u"abc"), 0.0f);
    EXPECT_EQ(AmountFromText(u" 0.5"), 0.5f);
}

// MarkUnderslope sets FlagLidUnderSprites on a template whose lid has a vertex lower than 1 among
// its first four vertices. It clears the flag on every other template, including one whose lid has
// no vertices, so the bit is written both ways.
TEST(TemplateCommands, MarkUnderslopeGoesThroughEveryTemplate)
{
    std::vector<TBlockGeometryTemplate> ts(4);
    ts[0].Faces[FaceLid] = UnitLid();                                        // 4 vertices at z 1: cleared
    SetTemplateFlag(ts[0], FlagLidUnderSprites, true);
    ts[1].Faces[FaceLid] = Face({V(0, 0, 1), V(0, 0, 0.5f)});                // 2 vertices, one low: set
    SetTemplateFlag(ts[2], FlagLidUnderSprites, true);                       // none: cleared
    ts[3].Faces[FaceLid] = Face({V(0, 0, 1), V(0, 0, 1), V(0, 0, 1), V(0, 0, 1), V(0, 0, 0)});  // fifth not looked at
    ts[3].Flags[0] = 0xEF;
    MarkUnderslope(ts);
    EXPECT_FALSE(TemplateFlag(ts[0], FlagLidUnderSprites));
    EXPECT_TRUE(TemplateFlag(ts[1], FlagLidUnderSprites));
    EXPECT_FALSE(TemplateFlag(ts[2], FlagLidUnderSprites));
    EXPECT_EQ(ts[3].Flags[0], 0xEF);
}

// FlagWestAI is bit 0x01 of the first byte and FlagNorthAIIdentical is bit 0x04 of the second, so
// 0xA0 becomes 0xA1 and 0xF0 becomes 0xF4; setting or clearing one bit leaves every other bit and
// the third byte as they were.
TEST(TemplateFlags, EachBitAloneTheOthersKept)
{
    TBlockGeometryTemplate t;
    t.Flags = {0xA0, 0xF0, 0x55};
    SetTemplateFlag(t, FlagNorthAIIdentical, true);
    SetTemplateFlag(t, FlagWestAI, true);
    EXPECT_EQ(t.Flags[0], 0xA1);
    EXPECT_EQ(t.Flags[1], 0xF4);
    EXPECT_EQ(t.Flags[2], 0x55);
    EXPECT_TRUE(TemplateFlag(t, FlagNorthAIIdentical));
    SetTemplateFlag(t, FlagNorthAIIdentical, false);
    EXPECT_EQ(t.Flags[1], 0xF0);
}

// FacePositionsText writes x, y, z with three decimals and FaceTexCoordsText writes s and t with
// four, one line per vertex, joined by "\n" with none after the last line.
TEST(TemplateMemos, LinesAndQuads)
{
    T3DFace f = Face({V(1, 2, 3, 0.5f, 0.25f), V(4, 5, 6)});
    f.Vertices[0].r = 7;
    EXPECT_EQ(FacePositionsText(f), u"1.000, 2.000, 3.000\n4.000, 5.000, 6.000");
    EXPECT_EQ(FaceTexCoordsText(f), u"0.5000 , 0.2500\n0.0000 , 0.0000");

    // A final line break adds no vertex; s, t and r of kept vertices stay.
    const std::u16string memo = u"0.5, -0.5, 1\n\n";
    ApplyVertexLines(f, SplitLines(memo));
    ASSERT_EQ(f.VertexCount(), 2);
    EXPECT_EQ(f.Vertices[0].x, 0.5f);
    EXPECT_EQ(f.Vertices[0].s, 0.5f);
    EXPECT_EQ(f.Vertices[0].r, 7.0f);
    // The empty second line gives a vertex at 0, 0, 0.
    EXPECT_EQ(f.Vertices[1], V(0, 0, 0));

    // Within one edit, the keystrokes pass through shorter texts: every vertex the final text still has
    // keeps the texture coordinates it had at the start, and one new at the end gets zero.
    {
        TBlockGeometryTemplate t;
        T3DFace& quad = t.Faces[FaceLid];
        quad = Face({V(0, 0, 1, 0.1f, 0.9f), V(1, 0, 1, 0.2f, 0.8f), V(1, -1, 1, 0.3f, 0.7f), V(0, -1, 1, 0.4f, 0.6f)});
        quad.Vertices[3].r = 5;
        TTemplateMappings mappings;
        // Seen records template 0's faces, which is where the mapping of the vertices that the
        // shorter texts cut off comes back from.
        mappings.Seen(0, t);
        for (const std::u16string& typed : {std::u16string(u"2"), std::u16string(u"2, 0, 1\n1"),
                                            std::u16string(u"2, 0, 1\n1, 0, 1\n1, -1, 1\n0, -1, 1\n0, 0, 0")})
            mappings.VertexLinesTyped(0, FaceLid, quad, SplitLines(typed));
        ASSERT_EQ(quad.VertexCount(), 5);
        EXPECT_EQ(quad.Vertices[0], V(2, 0, 1, 0.1f, 0.9f));
        EXPECT_EQ(quad.Vertices[2], V(1, -1, 1, 0.3f, 0.7f));
        EXPECT_EQ(quad.Vertices[3].r, 5.0f);
        EXPECT_EQ(quad.Vertices[4], V(0, 0, 0));
    }

    // The texture memo stops at its last line and never changes the count.
    const std::u16string tex = u"0.1 , 0.2";
    ApplyTexCoordLines(f, SplitLines(tex));
    EXPECT_EQ(f.Vertices[0].s, 0.1f);
    EXPECT_EQ(f.Vertices[1].s, 0.0f);
    EXPECT_EQ(f.VertexCount(), 2);

    struct Case {
        const char16_t* text;
        int32_t before, after;
    };
    // ApplyQuadText sets four vertices per quad, so "3" gives 12 and "4096" gives 16384. "abc"
    // takes six vertices to four, while a negative count, 4097 quads or a number too large for the
    // count leave the face alone; kept vertices keep their positions.
    for (const Case& c : {Case{u"abc", 6, 4}, Case{u"3", 6, 12}, Case{u" 2 ", 8, 8}, Case{u"-1", 8, 8},
                          Case{u"4097", 8, 8}, Case{u"4096", 0, 16384}, Case{u"99999999999", 8, 8}}) {
        T3DFace q;
        q.SetVertexCount(c.before);
        if (c.before > 0) q.Vertices[0].x = 9;
        ApplyQuadText(q, c.text);
        EXPECT_EQ(q.VertexCount(), c.after) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        if (c.before > 0 && c.after > 0) EXPECT_EQ(q.Vertices[0].x, 9.0f);
    }
}

// TemplateFaceText writes each side as its name, its vertex count and two lines per vertex, in the
// memos' precision and with CR LF. Pasting the text sets every side of the target, so West's stray
// vertex goes and the memos of both templates then match.
TEST(FaceText, CopyAllThenPasteGivesTheSameMemos)
{
    TBlockGeometryTemplate t;
    t.Faces[FaceLid] = UnitLid();
    t.Faces[FaceSouth] = Face({V(0.125f, -1, 0.5f, 0.3f, 0.6f)});
    const std::u16string text = TemplateFaceText(t);
    EXPECT_EQ(text.substr(0, 52), u"Ground\r\n4\r\n0.000, 0.000, 1.000\r\n0.0000 , 1.0000\r\n1.0");

    TBlockGeometryTemplate u;
    u.Faces[FaceWest] = Face({V(5, 5, 5)});
    ImportObjectFromText(u, text);
    for (int side = 0; side < 5; ++side) {
        EXPECT_EQ(FacePositionsText(u.Faces[side]), FacePositionsText(t.Faces[side])) << side;
        EXPECT_EQ(FaceTexCoordsText(u.Faces[side]), FaceTexCoordsText(t.Faces[side])) << side;
    }
}

// Side names match without regard to case, blank lines at the end are passed over, and a side that
// is not named keeps its face.
TEST(FaceText, EachSideLandsWhereItsNameSays)
{
    TBlockGeometryTemplate t;
    t.Faces[FaceNorth] = Face({V(1, 1, 1)});
    ImportObjectFromText(t, u"west\n1\n0.5, -0.25, 1\n0.25 , 0.75\n\n  \n");  // blank lines at the end
    EXPECT_EQ(t.Faces[FaceWest].Vertices, std::vector{V(0.5f, -0.25f, 1, 0.25f, 0.75f)});
    EXPECT_EQ(t.Faces[FaceNorth].Vertices, std::vector{V(1, 1, 1)});  // only named sides change

    // In face text, Roof names the lid, and a count of 0 empties it.
    ImportObjectFromText(t, u"Roof\r\n0\r\n");
    EXPECT_TRUE(t.Faces[FaceLid].Vertices.empty());
}

TEST(FaceText, ACutOffOrBadTextChangesNothing)
{
    TBlockGeometryTemplate t;
    t.Faces[FaceLid] = UnitLid();
    t.Faces[FaceEast] = Face({V(1, 1, 1)});
    const TBlockGeometryTemplate before = t;
    struct Case {
        const char16_t* text;
        const char* message;
    };
    for (const Case& c : {
             Case{u"East\r\n0\r\nGround\r\n2\r\n0, 0, 0\r\n0 , 0\r\n1, 1, 1\r\n",
                  "The clipboard holds no face text: line 4: 2 vertices announced, the text ends after 7 lines"},
             Case{u"East\r\nmany\r\n", "The clipboard holds no face text: line 2: \"many\" is not a vertex count"},
             Case{u"East\r\n-1\r\n", "The clipboard holds no face text: line 2: \"-1\" is not a vertex count"},
             Case{u"East", "The clipboard holds no face text: line 2: the text ends before the vertex count"},
         }) {
        try {
            ImportObjectFromText(t, c.text);
            ADD_FAILURE() << c.message;
        } catch (const FileFormatError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(t, before);
    }
}

// A template whose five faces are quads with texture coordinates (and r) of their own, different again
// for every base: a mapping taken from the wrong face or template shows.
TBlockGeometryTemplate MappedCube(float base)
{
    // Positions form a unit square at height 0 on even sides and height 1 on odd ones. s, t and r
    // are built from base, side and corner in steps of 1/8, 1/16, 1/64 and 1/128, which floats
    // hold exactly, so the equality checks need no tolerance.
    TBlockGeometryTemplate t;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, -1}, {0, -1}};
    for (int side = 0; side < 5; ++side)
        for (int j = 0; j < 4; ++j) {
            TGL_T2F_V3F v = V(corners[j][0], corners[j][1], float(side % 2), base + side / 8.0f + j / 64.0f,
                              base + 0.5f - side / 16.0f - j / 128.0f);
            v.r = base + float(side * 4 + j);
            t.Faces[size_t(side)].Vertices.push_back(v);
        }
    return t;
}

// What the editor remembers of the faces' mappings, driven as the window drives it: the template shown,
// the memos' texts as they change keystroke by keystroke, the quad field, the commands. Every case runs
// on each of the five sides.
TEST(TemplateMappings, NoRetypingOfTheVertexLinesLosesAFacesMapping)
{
    // Plays the window. t holds an empty template and two mapped cubes with different bases, and
    // original keeps their first state for building expected faces. Every helper calls Seen on the
    // template it touches before acting, as the window does when it shows that template.
    struct Editor {
        TTemplateMappings m;
        std::array<TBlockGeometryTemplate, 3> t{TBlockGeometryTemplate{}, MappedCube(0.25f), MappedCube(3)};
        std::array<TBlockGeometryTemplate, 3> original = t;

        void Show(int32_t index) { m.Seen(index, t[size_t(index)]); }
        void Type(int32_t index, int32_t side, const std::u16string& text)
        {
            m.Seen(index, t[size_t(index)]);
            m.VertexLinesTyped(index, side, t[size_t(index)].Faces[size_t(side)], SplitLines(text));
        }
        // The face's lines retyped as a user does: all replaced by its first line, then the others typed.
        void Retype(int32_t index, int32_t side, const std::function<void()>& between = {})
        {
            const std::u16string all = FacePositionsText(original[size_t(index)].Faces[size_t(side)]);
            const size_t first = all.find(u'\n');
            Type(index, side, all.substr(0, first));
            // The case's own steps run while the face holds only its first vertex.
            if (between) between();
            // Then each longer prefix ending before a line break, so a four-line face is typed as
            // one, two and three lines and finally all four.
            for (size_t end = all.find(u'\n', first + 1); end != std::u16string::npos; end = all.find(u'\n', end + 1))
                Type(index, side, all.substr(0, end));
            Type(index, side, all);
        }
        void TypeTexCoords(int32_t index, int32_t side, const std::u16string& text)
        {
            m.Seen(index, t[size_t(index)]);
            m.TexCoordLinesTyped(index, side, t[size_t(index)].Faces[size_t(side)], SplitLines(text));
        }
        bool Quads(int32_t index, int32_t side, const std::u16string& text)
        {
            m.Seen(index, t[size_t(index)]);
            return m.QuadTextTyped(index, side, t[size_t(index)].Faces[size_t(side)], text);
        }
        // A command through a copy, as the window runs one.
        void Command(int32_t index, const std::function<void(TBlockGeometryTemplate&)>& command)
        {
            m.Seen(index, t[size_t(index)]);
            TBlockGeometryTemplate changed = t[size_t(index)];
            command(changed);
            // MappingSet needs the template both before and after the command, so it runs before
            // the changed copy is stored over t.
            m.MappingSet(index, t[size_t(index)], changed);
            t[size_t(index)] = changed;
        }
    };
    // Sets s and t of the first vertices, one pair each, leaving later vertices and r alone.
    const auto withTexCoords = [](T3DFace face, std::initializer_list<std::array<float, 2>> st) {
        size_t j = 0;
        for (const auto& [s, t] : st) {
            face.Vertices[j].s = s;
            face.Vertices[j++].t = t;
        }
        return face;
    };
    // Positions at zero with s, t and r kept, which is how vertices added through the quad field
    // look while a mapping is remembered.
    const auto atZero = [](T3DFace face) {
        for (TGL_T2F_V3F& v : face.Vertices) v.x = v.y = v.z = 0;
        return face;
    };
    struct Case {
        const char* name;
        std::function<void(Editor&, int32_t side)> steps;
        // The face of template 1 on the side checked, from the untouched templates.
        std::function<T3DFace(const Editor&, int32_t side)> expected;
    };
    const auto own = [](const Editor& e, int32_t side) { return e.original[1].Faces[size_t(side)]; };
    // The face's own four lines and four more.
    const auto eightLines = [](const Editor& e, int32_t side) {
        return FaceTexCoordsText(e.original[1].Faces[size_t(side)]) + u"\n0.5 , 0.5\n0.625 , 0.25\n0.75, 0\n1 , 0.125";
    };
    // Each case gives the steps on template 1 and the face the side must end with.
    const Case cases[] = {
        {"keystroke by keystroke", [](Editor& e, int32_t side) { e.Retype(1, side); }, own},
        {"another side and another template shown between",
         [](Editor& e, int32_t side) {
             e.Show(1);
             e.Retype(1, side, [&] {
                 e.Show(2);
                 e.Show(1);
             });
         },
         own},
        {"another template retyped between: each keeps its own",
         [](Editor& e, int32_t side) {
             // Template 2's retyping in the middle must neither disturb template 1 nor leave
             // template 2 changed.
             e.Retype(1, side, [&] { e.Retype(2, side); });
             EXPECT_EQ(e.t[2], e.original[2]);
         },
         own},
        {"Quads adds vertices between: at zero, with the remembered mapping",
         [&](Editor& e, int32_t side) {
             e.Retype(1, side, [&] {
                 // The quad field set to 1 gives four vertices while only one line is typed; the
                 // fourth stands at zero with the mapping remembered from the start.
                 ASSERT_TRUE(e.Quads(1, side, u"1"));
                 EXPECT_EQ(e.t[1].Faces[size_t(side)].Vertices[3], atZero(e.original[1].Faces[size_t(side)]).Vertices[3]);
                 e.Show(1);
             });
         },
         own},
        {"Quads takes every vertex away between",
         [](Editor& e, int32_t side) {
             e.Show(1);
             // Zero quads leave no vertex, yet the memory keeps the mapping for the retyping.
             ASSERT_TRUE(e.Quads(1, side, u"0"));
             e.Show(1);
             e.Retype(1, side);
         },
         own},
        {"Quads down and up: the face holds the remembered mapping at once",
         [](Editor& e, int32_t side) {
             // Without any typing, going to no quads and back to one gives four vertices at zero
             // that carry the remembered mapping.
             ASSERT_TRUE(e.Quads(1, side, u"0"));
             ASSERT_TRUE(e.Quads(1, side, u"1"));
         },
         [&](const Editor& e, int32_t side) { return atZero(own(e, side)); }},
        {"eight texture lines typed, then Quads 2: the four new vertices take lines 5 to 8",
         [&](Editor& e, int32_t side) {
             // Eight texture lines on a face of four vertices: the four lines beyond the face are
             // kept until vertices exist for them.
             e.TypeTexCoords(1, side, eightLines(e, side));
             ASSERT_TRUE(e.Quads(1, side, u"2"));
         },
         [&](const Editor& e, int32_t side) {
             T3DFace f = own(e, side);
             // The expected face is built with the plain functions: eight vertices, then the eight
             // lines applied, the last of which gives s 1.
             f.SetVertexCount(8);
             const std::u16string typed = eightLines(e, side);
             ApplyTexCoordLines(f, SplitLines(typed));
             EXPECT_EQ(f.Vertices[7].s, 1.0f);
             return f;
         }},
        {"texture lines typed ahead of the vertex lines",
         [](Editor& e, int32_t side) {
             // Texture lines typed while the face has one vertex still reach the vertices that the
             // later vertex lines bring back.
             e.Retype(1, side, [&] { e.TypeTexCoords(1, side, u"0.5 , 0.5\n0.625 , 0.25\n0.75, 0\n1 , 0.125"); });
         },
         [&](const Editor& e, int32_t side) {
             return withTexCoords(own(e, side), {{0.5f, 0.5f}, {0.625f, 0.25f}, {0.75f, 0}, {1, 0.125f}});
         }},
        {"a texture line typed earlier",
         [](Editor& e, int32_t side) {
             // The expected face carries both lines' values in vertices 0 and 1.
             e.TypeTexCoords(1, side, u"0.5 , 0.5\n0.625 , 0.25");
             e.TypeTexCoords(1, side, u"0.5 , 0.5");  // a shorter text forgets nothing
             e.Retype(1, side);
         },
         [&](const Editor& e, int32_t side) { return withTexCoords(own(e, side), {{0.5f, 0.5f}, {0.625f, 0.25f}}); }},
        {"a command sets the mapping",
         [](Editor& e, int32_t side) {
             // The command's new mapping replaces the remembered one, so the retyping brings back
             // the moved coordinates rather than the original ones.
             e.Command(1, [&](TBlockGeometryTemplate& t) { MoveUV(t.Faces[size_t(side)], 1, 2); });
             e.Retype(1, side);
         },
         [&](const Editor& e, int32_t side) {
             T3DFace f = own(e, side);
             MoveUV(f, 1, 2);
             return f;
         }},
        {"a face of one vertex pasted before the retyping: the indices beyond it stay remembered",
         [](Editor& e, int32_t side) {
             e.Show(1);
             // The paste leaves the side with one vertex mapped to 0.875, 0.75; as the lines come
             // back, vertex 0 keeps the pasted mapping and vertices 1 to 3 get their remembered
             // ones.
             e.Command(1, [&](TBlockGeometryTemplate& t) {
                 ImportObjectFromText(t, std::u16string(TileSideNames[size_t(side)]) + u"\n1\n1, -1, 1\n0.875 , 0.75\n");
             });
             e.Retype(1, side);
         },
         [&](const Editor& e, int32_t side) { return withTexCoords(own(e, side), {{0.875f, 0.75f}}); }},
        {"Rotate & Swap between: the sides' memories move with their faces",
         [](Editor& e, int32_t side) {
             // The face that the turn brings to this side, cut to its first line before the turn.
             static constexpr int32_t kFrom[5] = {FaceLid, FaceNorth, FaceSouth, FaceEast, FaceWest};
             const std::u16string from = FacePositionsText(e.original[1].Faces[size_t(kFrom[side])]);
             // The face that the turn brings here is cut to one vertex, so only the memory holds
             // the mapping of its other three vertices through the turn.
             e.Type(1, kFrom[side], from.substr(0, from.find(u'\n')));
             e.Command(1, [&](TBlockGeometryTemplate& t) {
                 RotateAndSwapFaces(t);
                 // SidesTurned moves the memories of template 1's sides the way RotateAndSwapFaces
                 // moves the faces, and it runs inside the command, before MappingSet sees the
                 // result.
                 e.m.SidesTurned(1);
             });
             // Given the whole text at once, the three vertices cut off before the turn return
             // with the mappings they had on their old side.
             e.Type(1, side, from);
         },
         [](const Editor& e, int32_t side) {
             TBlockGeometryTemplate turned = e.original[1];
             RotateAndSwapFaces(turned);
             return turned.Faces[size_t(side)];
         }},
        {"another map opened",
         [](Editor& e, int32_t side) {
             // An extra texture line is typed for a fifth vertex, then Forget drops all memory and
             // the templates start over; the fifth vertex that the retyping adds must get zeros,
             // not the forgotten line.
             e.TypeTexCoords(1, side, FaceTexCoordsText(e.t[1].Faces[size_t(side)]) + u"\n0.5 , 0.5");
             e.m.Forget();
             e.t = e.original;
             e.original[1].Faces[size_t(side)].Vertices.push_back(V(0, 0, 0));
             e.Retype(1, side);
         },
         own},
    };
    // Every case runs on each side with a fresh Editor, and SCOPED_TRACE names the case and the
    // side in any failure.
    for (const Case& c : cases)
        for (int32_t side = 0; side < 5; ++side) {
            SCOPED_TRACE(std::string(c.name) + ", side " + UTF16ToUTF8(std::u16string(TileSideNames[size_t(side)])));
            Editor e;
            c.steps(e, side);
            const T3DFace expected = c.expected(e, side);
            const T3DFace& face = e.t[1].Faces[size_t(side)];
            // The texture lines are compared as text first, so that a failure shows readable
            // numbers.
            EXPECT_EQ(UTF16ToUTF8(FaceTexCoordsText(face)), UTF16ToUTF8(FaceTexCoordsText(expected)));
            EXPECT_EQ(face, expected);  // r and the positions too
        }

    // Lines typed ahead are kept only as far as a face can reach.
    TTemplateMappings m;
    T3DFace empty;
    std::u16string many;
    for (int j = 0; j <= 4 * MaxTemplateQuads; ++j) many += u"1 , 1\n";
    // 4 * MaxTemplateQuads + 1 texture lines on a face with no vertices, all of them typed ahead
    // of any vertex.
    m.TexCoordLinesTyped(0, FaceLid, empty, SplitLines(many));
    std::u16string vertices;
    for (int j = 0; j <= 4 * MaxTemplateQuads; ++j) vertices += u"0, 0, 0\n";
    m.VertexLinesTyped(0, FaceLid, empty, SplitLines(vertices));
    // The vertex lines are not capped here: the face takes one vertex per line.
    ASSERT_EQ(empty.VertexCount(), 4 * MaxTemplateQuads + 1);
    // The last vertex a face can reach got its typed line, and the vertex beyond it got zero, so
    // the line for that vertex was not kept.
    EXPECT_EQ(empty.Vertices[4 * MaxTemplateQuads - 1].s, 1.0f);
    EXPECT_EQ(empty.Vertices[4 * MaxTemplateQuads].s, 0.0f);
}

}  // namespace
