/*
 * Tests the exchange of block geometry templates with OBJ text. TemplateToObj writes the five
 * sides as objects named Ground, West, East, North and South, numbering vertices and texture
 * coordinates across all sides and writing one face per four vertices. ReadObjTemplate turns OBJ
 * text back into the face text that ImportObjectFromText applies to a template, lists objects with
 * other names, and throws FileFormatError naming the file and, where there is one, the line.
 * Further tests bound the import's memory use and the vertices a side may take.
 */
#include "sysedit_obj.h"

#include <gtest/gtest.h>

#include <functional>

#include "alloc_meter.h"
#include "sys_code_report.h"
#include "sys_errors.h"
#include "sysedit_templates.h"

namespace {

TGL_T2F_V3F V(float x, float y, float z, float s = 0, float t = 0)
{
    TGL_T2F_V3F v;
    v.x = x, v.y = y, v.z = z, v.s = s, v.t = t;
    return v;
}

// A template position (x, y, z) is written as "v -x z y": the second vertex (0.25, -0.5, 1) comes
// out as -0.25, 1, -0.5. Texture coordinates keep s and t, every number has four decimals, lines
// end in CR LF, each face corner gives a vertex and a texture index with the normal left empty,
// and a side without vertices still gets its object line and its "s off" line.
TEST(ObjExport, EightGroundVerticesAndEmptySides)
{
    TBlockGeometryTemplate t;
    // Only the second vertex has a position of its own; t counts up so that every texture line
    // differs.
    for (int k = 0; k < 8; ++k) t.Faces[FaceLid].Vertices.push_back(V(k == 1 ? 0.25f : 0, k == 1 ? -0.5f : 0, k == 1 ? 1 : 0, 0.5f, k));
    const std::string expected =
        "o Ground\r\n"
        "v 0.0000 0.0000 0.0000\r\n"
        "v -0.2500 1.0000 -0.5000\r\n"
        "v 0.0000 0.0000 0.0000\r\nv 0.0000 0.0000 0.0000\r\nv 0.0000 0.0000 0.0000\r\n"
        "v 0.0000 0.0000 0.0000\r\nv 0.0000 0.0000 0.0000\r\nv 0.0000 0.0000 0.0000\r\n"
        "vt 0.5000 0.0000\r\nvt 0.5000 1.0000\r\nvt 0.5000 2.0000\r\nvt 0.5000 3.0000\r\n"
        "vt 0.5000 4.0000\r\nvt 0.5000 5.0000\r\nvt 0.5000 6.0000\r\nvt 0.5000 7.0000\r\n"
        "s off\r\n"
        "f 1/1/ 2/2/ 3/3/ 4/4/\r\n"
        "f 5/5/ 6/6/ 7/7/ 8/8/\r\n"
        "o West\r\ns off\r\n"
        "o East\r\ns off\r\n"
        "o North\r\ns off\r\n"
        "o South\r\ns off\r\n";
    EXPECT_EQ(TemplateToObj(t), expected);
}

// The lid's fifth vertex is written and numbered 5 but begins no face, since a face takes four;
// South's vertices continue from 6 to 9.
TEST(ObjExport, NumbersRunAcrossSidesAndAnIncompleteGroupGetsNoFace)
{
    TBlockGeometryTemplate t;
    t.Faces[FaceLid].Vertices.resize(5);
    t.Faces[FaceSouth].Vertices.resize(4);
    const std::string obj = TemplateToObj(t);
    EXPECT_NE(obj.find("s off\r\nf 1/1/ 2/2/ 3/3/ 4/4/\r\no West"), std::string::npos);
    EXPECT_NE(obj.find("f 6/6/ 7/7/ 8/8/ 9/9/\r\n"), std::string::npos);
    EXPECT_EQ(obj.find("f 5/"), std::string::npos);
}

// Side k holds 4 * (k + 1) vertices. Written with four decimals, each value comes back within
// 5e-5, half of the last written digit.
TEST(ObjImport, RoundTripToFourDecimals)
{
    TBlockGeometryTemplate t;
    for (int side = 0; side < 5; ++side)
        for (int k = 0; k < 4 * (side + 1); ++k)
            t.Faces[side].Vertices.push_back(V(0.1f * k, -0.05f * k - side * 0.01f, 0.25f * side, 0.3f + 0.01f * k, 1 - 0.07f * k));
    DebugLogCapture log;
    const TObjImport in = ReadObjTemplate(TemplateToObj(t), u"t.obj");
    EXPECT_TRUE(in.Unrecognised.empty());
    TBlockGeometryTemplate u;
    ImportObjectFromText(u, in.FaceText);
    for (int side = 0; side < 5; ++side) {
        ASSERT_EQ(u.Faces[side].VertexCount(), t.Faces[side].VertexCount()) << side;
        for (size_t k = 0; k < t.Faces[side].Vertices.size(); ++k) {
            const TGL_T2F_V3F &a = t.Faces[side].Vertices[k], &b = u.Faces[side].Vertices[k];
            EXPECT_NEAR(a.x, b.x, 5e-5);
            EXPECT_NEAR(a.y, b.y, 5e-5);
            EXPECT_NEAR(a.z, b.z, 5e-5);
            EXPECT_NEAR(a.s, b.s, 5e-5);
            EXPECT_NEAR(a.t, b.t, 5e-5);
        }
    }
}

const char* const kQuad =
    "# made by hand\n"
    "v -0.25 1 -0.5\nv 0 0 0\nv -1 0 0\nv -1 1 -1\n"
    "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\nvt 0.7 0.8\n";

// An object named Ground.001 still fills Ground, a corner may carry a third index, and the usemtl
// line is passed over. The import undoes the export's swap: "v -0.25 1 -0.5" becomes the position
// 0.25, -0.50, 1.00, written with five decimals. Chimney's three-corner face raises no error
// because Chimney is not a side, and roof and Roof are listed only once.
TEST(ObjImport, ObjectsBySideNameAndTheRestReported)
{
    const std::string file = std::string(kQuad) +
                             "o Ground.001\nusemtl stone\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
                             "o roof\nf 1/1 2/2 3/3 4/4\no Roof\nf 1/1 2/2 3/3 4/4\no Chimney\nf 1 2 3\n";
    DebugLogCapture log;
    const TObjImport in = ReadObjTemplate(file, u"house.obj");
    EXPECT_EQ(in.FaceText,
              u"Ground\r\n4\r\n"
              u"0.25000, -0.50000, 1.00000\r\n0.10000, 0.20000\r\n"
              u"0.00000, 0.00000, 0.00000\r\n0.30000, 0.40000\r\n"
              u"1.00000, 0.00000, 0.00000\r\n0.50000, 0.60000\r\n"
              u"1.00000, -1.00000, 1.00000\r\n0.70000, 0.80000\r\n"
              u"West\r\n0\r\nEast\r\n0\r\nNorth\r\n0\r\nSouth\r\n0\r\n");
    EXPECT_EQ(in.Unrecognised, (std::vector<std::u16string>{u"Chimney", u"roof"}));
    EXPECT_TRUE(log.lines.empty());  // nothing written per face or corner
    EXPECT_EQ(UnrecognisedObjectsMessage({u"Roof"}), u"objects not recognized: Roof\r\n");
}

TEST(ObjImport, BadFilesAreRefusedWithTheLine)
{
    struct Case {
        std::string body;
        const char* message;
    };
    const Case cases[] = {
        {"o South\nf 1//1 2/2 3/3 4/4\n", "q.obj, line 11: the corner \"1//1\" names no texture coordinate of the 4 read so far"},
        {"o South\nf 3 2/2 3/3 4/4\n", "q.obj, line 11: the corner \"3\" names no texture coordinate of the 4 read so far"},
        {"o South\nf 0/1 2/2 3/3 4/4\n", "q.obj, line 11: the corner \"0/1\" names no vertex of the 4 read so far"},
        {"o South\nf 1/1 2/2 3/3 5/4\n", "q.obj, line 11: the corner \"5/4\" names no vertex of the 4 read so far"},
        {"o South\nf 1/1 2/2 3/3\n", "q.obj, line 11: a face needs four corners, this one has 3"},
        {"v 1 2\n", "q.obj, line 10: \"\" is an invalid float"},
        {"vt x 2\n", "q.obj, line 10: \"x\" is an invalid float"},
        // Numbers are checked against the lines of their own kind: one "v" line makes one vertex however
        // many "vt" lines there are, and the other way round.
        {"vt 0 0\no South\nf 5/5 5/5 5/5 5/5\n", "q.obj, line 12: the corner \"5/5\" names no vertex of the 4 read so far"},
        {"v 0 0 0\no South\nf 5/5 5/5 5/5 5/5\n",
         "q.obj, line 12: the corner \"5/5\" names no texture coordinate of the 4 read so far"},
    };
    DebugLogCapture log;
    for (const Case& c : cases) {
        try {
            ReadObjTemplate(std::string(kQuad) + c.body, u"q.obj");
            ADD_FAILURE() << c.body;
        } catch (const FileFormatError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    try {
        ReadObjTemplate("v 0 0 0\nvt 0 0 0\nvt 0 0 0\nvt 0 0 0\nvt 0 0 0\no South\nf 1/1 2/2 3/3 4/4\n", u"q.obj");
        ADD_FAILURE() << "three vertices no v line defined";
    } catch (const FileFormatError& e) {
        EXPECT_STREQ(e.what(), "q.obj, line 7: the corner \"2/2\" names no vertex of the 1 read so far");
    }
}

// A file that gives no face of a side would empty the template: refused, saying why.
TEST(ObjImport, AFileWithoutAFaceOfASideIsRefused)
{
    // An empty file, bytes of another format, a Ground object without faces, and faces only in
    // unrecognised objects all give no side anything; where objects went unrecognised, their names
    // join the message.
    struct Case {
        std::string file;
        const char* message;
    };
    const Case cases[] = {
        {"", "n.obj: no face of an object named Ground, West, East, North or South"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "n.obj: no face of an object named Ground, West, East, North or South"},
        {std::string(kQuad) + "o Ground\ns off\n", "n.obj: no face of an object named Ground, West, East, North or South"},
        {std::string(kQuad) + "o Roof\nf 1/1 2/2 3/3 4/4\no Chimney\nf 1/1 2/2 3/3 4/4\n",
         "n.obj: no face of an object named Ground, West, East, North or South; objects not recognized: Chimney Roof"},
    };
    for (const Case& c : cases) {
        try {
            ReadObjTemplate(c.file, u"n.obj");
            ADD_FAILURE() << c.file;
        } catch (const FileFormatError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// 9 MB files that once took gigabytes: faces without end for one side, and nothing but line ends. The
// peak counts the file itself, as the import holds it.
TEST(ObjImport, LargeFilesStayWithinASmallBudget)
{
    const size_t size = size_t{9} << 20;
    // Repeats line after head until the text reaches size, reserving first so that the text never
    // has to grow while it is built.
    const auto repeated = [&](std::string head, const std::string& line) {
        head.reserve(size + line.size());
        while (head.size() < size) head += line;
        return head;
    };
    struct Case {
        std::function<std::string()> file;
        const char* message;
    };
    const Case cases[] = {
        {[&] { return repeated("v 0 0 0\nvt 0 0\no Ground\n", "f 1/1 1/1 1/1 1/1\n"); },
         "big.obj, line 4100: the side Ground gets more than 16384 vertices (4096 quads), the most a face holds"},
        {[&] { return std::string(size, '\n'); }, "big.obj: no face of an object named Ground, West, East, North or South"},
        {[&] { return std::string(size, ' '); }, "big.obj: no face of an object named Ground, West, East, North or South"},
    };
    for (const Case& c : cases) {
        // Built per case, so only one 9 MiB text exists at a time.
        const std::string file = c.file();
        AllocMeter::Reset();
        try {
            ReadObjTemplate(file, u"big.obj");
            ADD_FAILURE() << "read";
        } catch (const FileFormatError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_LT(AllocMeter::PeakBytes(), size_t{64} << 20);
    }

    // A file of many vertices and one face per side is read whole, within the same budget.
    const std::string vertices = repeated("", "v 0.25 1 -0.5\nvt 0.5 0.75\n") + "o South\nf 1/1 2/2 3/3 4/4\n";
    AllocMeter::Reset();
    const TObjImport in = ReadObjTemplate(vertices, u"big.obj");
    EXPECT_LT(AllocMeter::PeakBytes(), size_t{64} << 20);
    EXPECT_NE(in.FaceText.find(u"South\r\n4\r\n-0.25000, -0.50000, 1.00000\r\n0.50000, 0.75000\r\n"), std::u16string::npos);
}

// The paste takes no side larger than a face can be.
TEST(ObjImport, AFaceTextOfTooManyVerticesIsRefused)
{
    TBlockGeometryTemplate t;
    const TBlockGeometryTemplate before = t;
    std::u16string text = u"West\r\n16388\r\n";
    for (int k = 0; k < 16388; ++k) text += u"0, 0, 0\r\n0, 0\r\n";
    try {
        ImportObjectFromText(t, text);
        ADD_FAILURE() << "pasted";
    } catch (const FileFormatError& e) {
        EXPECT_STREQ(e.what(), "The clipboard holds no face text: line 2: 16388 vertices, more than the 16384 (4096 quads) a face holds");
    }
    EXPECT_EQ(t, before);
}

}  // namespace
