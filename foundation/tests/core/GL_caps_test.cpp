/*
 * Checks the helpers that turn a GL context's strings and numbers into capability facts: extension
 * lookup, texture-size limits, version parsing, entry-point binding and the requirement report.
 * The binding tests drive BindGLProcs with FakeResolve, which shares g_unknown and g_asked with
 * them, so each test resets those globals before it binds. MissingNamesAreReportedInTableOrder
 * also fills the global GLMissingProcs and reads the report through a DebugLogCapture, so it
 * clears that list first.
 */
#include "GL_caps.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "sys_code_report.h"

// Unlike GLHasExtension, a known name found anywhere in the string counts, even as the start of a
// longer name. The match is case-sensitive, so the lowercased name is rejected and an empty string
// gives false.
TEST(GLCaps, S3TCIsAPlainSubstringTest)
{
    struct Case {
        const char* extensions;
        bool s3tc;
    } cases[] = {
        {"GL_ARB_multitexture GL_EXT_texture_compression_s3tc GL_EXT_bgra", true},
        {"GL_EXT_texture_compression_s3tc_srgb", true},  // prefix of a longer name counts
        {"GL_S3_s3tc", true},
        {"GL_EXT_texture_compression_rgtc GL_ARB_texture_compression", false},
        {"gl_ext_texture_compression_s3tc", false},  // case-sensitive
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(S3TCFromExtensions(c.extensions), c.s3tc) << c.extensions;
}

// Matching is by whole space-separated name. GL_EXT_bgra must not match inside GL_EXT_bgra_x,
// GL_ARB_compat must not match as a prefix of GL_ARB_compatibility, and an empty name never
// matches.
TEST(GLCaps, ExtensionNamesMatchWhole)
{
    const char* ext = "GL_EXT_bgra_x GL_ARB_compatibility GL_EXT_abgr";
    EXPECT_TRUE(GLHasExtension(ext, "GL_ARB_compatibility"));
    EXPECT_TRUE(GLHasExtension(ext, "GL_EXT_abgr"));
    EXPECT_FALSE(GLHasExtension(ext, "GL_EXT_bgra"));
    EXPECT_FALSE(GLHasExtension(ext, "GL_ARB_compat"));
    EXPECT_FALSE(GLHasExtension(ext, ""));
}

TEST(GLCaps, TextureSizeLimits)
{
    // Sizes above 4096 are clamped down to 4096, and smaller ones pass through unchanged.
    EXPECT_EQ(ClampMaxTextureSize(16384), 4096);
    EXPECT_EQ(ClampMaxTextureSize(4096), 4096);
    EXPECT_EQ(ClampMaxTextureSize(2048), 2048);

    // Zero is accepted as a side, while every negative value, INT32_MIN included, is rejected.
    for (int32_t n : {0, 1, 2, 64, 4096, 32768, 1 << 30}) EXPECT_TRUE(IsPowerOfTwoSide(n)) << n;
    for (int32_t n : {3, 48, 65535, -1, -2, INT32_MIN}) EXPECT_FALSE(IsPowerOfTwoSide(n)) << n;

    // A side is capped at the limit, so 8192 with a limit of 4096 gives 4096. A limit of 0 leaves
    // the side as it is.
    EXPECT_EQ(FitTextureSide(8192, 4096), 4096);
    EXPECT_EQ(FitTextureSide(32768, 2048), 2048);
    EXPECT_EQ(FitTextureSide(64, 4096), 64);
    EXPECT_EQ(FitTextureSide(64, 0), 64);  // limit not known yet
}

// Only a leading "major.minor" is read, so "1.2.1" yields 1.2. Text that starts otherwise, such as
// an ES string, or a lone major number gives {0, 0}.
TEST(GLCaps, VersionStrings)
{
    struct Case {
        const char* text;
        int major, minor;
    } cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5},
        {"2.1 Mesa 7.0", 2, 1},
        {"1.2.1", 1, 2},
        {"OpenGL ES 3.2 Mesa 22.3.6", 0, 0},
        {"4", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        GLVersion v = ParseGLVersion(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
    }
    // Major is compared first and then minor, so 2.0 passes a 1.3 check even though its minor is
    // lower.
    EXPECT_TRUE((GLVersion{1, 3}.AtLeast(1, 3)));
    EXPECT_TRUE((GLVersion{2, 0}.AtLeast(1, 3)));
    EXPECT_FALSE((GLVersion{1, 2}.AtLeast(1, 3)));
}

namespace {

// A resolver that knows every name except the ones listed, and records what it was asked.
std::set<std::string> g_unknown;
std::vector<std::string> g_asked;
int g_dummy;

// Every call is recorded in g_asked, so tests can check which names were tried and in what order.
// Names in g_unknown resolve to null, and all others resolve to g_dummy's address.
void* FakeResolve(const char* name)
{
    g_asked.push_back(name);
    return g_unknown.count(name) ? nullptr : &g_dummy;
}

// Each entry lists candidate names with a minimum version. The EXT forms carry the extension that
// must be advertised. Slot i of the result matches entry i of this table.
const GLProcSpec kFramebufferSpecs[] = {
    {"glBindFramebuffer", false, {{"glBindFramebuffer", 3, 0}, {"glBindFramebufferEXT", 0, 0, "GL_EXT_framebuffer_object"}}},
    {"glFramebufferTexture", false, {{"glFramebufferTexture", 3, 2}}},
    {"glGenFramebuffers", false, {{"glGenFramebuffers", 3, 0}, {"glGenFramebuffersEXT", 0, 0, "GL_EXT_framebuffer_object"}}},
    {"glCheckFramebufferStatus", false, {{"glCheckFramebufferStatus", 3, 0}}},
};

}  // namespace

// At 4.5 with no extensions, the two unknown core names resolve to null, so slots 0 and 2 stay
// empty and both names are collected in table order.
TEST(GLCaps, MissingNamesAreReportedInTableOrder)
{
    g_unknown = {"glBindFramebuffer", "glGenFramebuffers"};
    g_asked.clear();
    std::vector<void*> slots(std::size(kFramebufferSpecs));
    GLMissingProcs.clear();
    BindGLProcs(kFramebufferSpecs, slots, FakeResolve, {4, 5}, "", GLMissingProcs);
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots[1], &g_dummy);
    EXPECT_EQ(slots[3], &g_dummy);

    DebugLogCapture log;
    // The report is one log line that joins the missing names with commas inside parentheses,
    // prefixed by the caller's name.
    ReportMissingGLProcs(u"GLExtInit");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], u"GLExtInit could not load extensions: (glBindFramebuffer,glGenFramebuffers)");
    EXPECT_EQ(GLMissingProcs.size(), 2u);  // the report leaves the list

    // Nothing missing: no line.
    GLMissingProcs.clear();
    g_unknown.clear();
    BindGLProcs(kFramebufferSpecs, slots, FakeResolve, {4, 5}, "", GLMissingProcs);
    // The history is reset first, so an unchanged line count can only come from the empty list and
    // not from a repeated line being held back.
    ResetDebugLogHistory();
    ReportMissingGLProcs(u"GLExtInit");
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(GLCaps, AvailabilityComesFromVersionAndExtensionsNotFromTheResolver)
{
    // The resolver answers every name, as GLX does; an older context still lacks what it does not offer.
    g_unknown.clear();
    g_asked.clear();
    std::vector<void*> slots(std::size(kFramebufferSpecs));
    std::vector<std::u16string> missing;
    // At 2.1 the core names need 3.0 or 3.2, so they are never asked for, and the EXT forms are
    // used because the extension is listed. glFramebufferTexture and glCheckFramebufferStatus have
    // no EXT form, so they are reported missing even though the resolver would answer them.
    BindGLProcs(kFramebufferSpecs, slots, FakeResolve, {2, 1}, "GL_EXT_framebuffer_object", missing);
    EXPECT_EQ(g_asked, (std::vector<std::string>{"glBindFramebufferEXT", "glGenFramebuffersEXT"}));
    EXPECT_EQ(missing, (std::vector<std::u16string>{u"glFramebufferTexture", u"glCheckFramebufferStatus"}));
    EXPECT_EQ(slots[0], &g_dummy);
    EXPECT_EQ(slots[1], nullptr);

    // A core version picks the core name before the extension's.
    g_asked.clear();
    missing.clear();
    // At 3.0, glBindFramebuffer qualifies and is tried first, but glFramebufferTexture still needs
    // 3.2.
    BindGLProcs(kFramebufferSpecs, slots, FakeResolve, {3, 0}, "GL_EXT_framebuffer_object", missing);
    EXPECT_EQ(g_asked.front(), "glBindFramebuffer");
    EXPECT_EQ(missing, (std::vector<std::u16string>{u"glFramebufferTexture"}));
}

TEST(GLCaps, RequirementProblems)
{
    GLContextFacts good;
    good.version = {4, 5};
    good.compatibility = true;
    good.depthBits = 24;
    good.stencilBits = 8;
    EXPECT_EQ(GLRequirementProblems(good), u"");

    GLContextFacts old = good;
    old.version = {1, 1};
    // BGRA support comes from OpenGL 1.2 or GL_EXT_bgra, so 1.1 alone fails until the extension is
    // listed.
    EXPECT_EQ(GLRequirementProblems(old), u"OpenGL 1.2 or GL_EXT_bgra is needed; the driver offers OpenGL 1.1.");
    old.extensions = "GL_EXT_bgra";
    EXPECT_EQ(GLRequirementProblems(old), u"");

    GLContextFacts bad = good;
    bad.version = {};
    bad.compatibility = false;
    bad.depthBits = 0;
    bad.stencilBits = 0;
    bad.missingRequired = {u"glBegin", u"glPushAttrib"};
    // Each problem gets its own sentence, and the sentences are joined by CRLF in a fixed order:
    // version, profile, depth, stencil, then missing entry points.
    EXPECT_EQ(GLRequirementProblems(bad),
              u"The OpenGL version could not be read (a desktop OpenGL context is needed).\r\n"
              u"A compatibility-profile OpenGL context is needed.\r\n"
              u"A depth buffer of 16 bits or more is needed; the context has 0.\r\n"
              u"An 8-bit stencil buffer is needed; the context has 0 bits.\r\n"
              u"Missing OpenGL entry points: glBegin,glPushAttrib.");
}
