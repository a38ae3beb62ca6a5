/*
 * Fills the global gl function table from a resolver in two passes. LoadOpenGL binds the core
 * entries. GLExtInit then reuses the resolver kept by LoadOpenGL to bind the extension entries,
 * record those that are missing and read the texture size limit. CurrentGLContextFacts gathers
 * version, profile, buffer depths and missing required calls from the bound table, and
 * CheckGLCapabilities passes these facts on for a verdict. The spec tables and the assignments
 * expand the same macro lists, so their orders match.
 */
#include "GL_Lib.h"

#include <array>

#include "sys_code_report.h"
#include "sys_dialogs.h"

GL_Lib gl;

namespace {

// Kept by LoadOpenGL for GLExtInit, which takes no resolver of its own; GLExtInit therefore has to
// run after LoadOpenGL.
GLProcResolver g_resolve = nullptr;

#define PXB_GL_CORE_SPEC(name) GLProcSpec{#name, true, {{#name, 1, 1, nullptr}}},
#define PXB_GL_EXT_SPEC(name, type, required, ...) GLProcSpec{#name, required, {__VA_ARGS__}},
const GLProcSpec kCoreSpecs[] = {PXB_GL_CORE_PROCS(PXB_GL_CORE_SPEC)};
const GLProcSpec kExtSpecs[] = {PXB_GL_EXT_PROCS(PXB_GL_EXT_SPEC)};
#undef PXB_GL_CORE_SPEC
#undef PXB_GL_EXT_SPEC

#define PXB_GL_COUNT(...) +1
// Each list entry expands to +1, so three entries give 0 +1 +1 +1 = 3; the static_assert ties the
// spec tables to these counts.
constexpr size_t kCoreCount = 0 PXB_GL_CORE_PROCS(PXB_GL_COUNT);
constexpr size_t kExtCount = 0 PXB_GL_EXT_PROCS(PXB_GL_COUNT);
#undef PXB_GL_COUNT
static_assert(std::size(kCoreSpecs) == kCoreCount && std::size(kExtSpecs) == kExtCount);

std::string_view GLText(GLenum name)
{
    // A null function or a null string gives an empty view, so version parsing and extension
    // checks see empty text before anything is loaded.
    const GLubyte* s = gl.glGetString ? gl.glGetString(name) : nullptr;
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

GLint GLInteger(GLenum name)
{
    GLint v = 0;
    if (gl.glGetIntegerv) gl.glGetIntegerv(name, &v);
    return v;
}

}  // namespace

std::span<const GLProcSpec> GLCoreProcSpecs()
{
    return kCoreSpecs;
}

std::span<const GLProcSpec> GLExtProcSpecs()
{
    return kExtSpecs;
}

void LoadOpenGL(GLProcResolver resolve)
{
    g_resolve = resolve;
    // The version string says what the context offers; glGetString itself is in every version.
    gl.glGetString = resolve ? reinterpret_cast<decltype(gl.glGetString)>(resolve("glGetString")) : nullptr;
    GLVersion version = ParseGLVersion(GLText(GL_VERSION));

    // BindGLProcs fills the slots in spec order, and the assignment below walks the same list with
    // i, so slot k lands in the k-th member the list names.
    std::array<void*, kCoreCount> slots{};
    std::vector<std::u16string> unused;
    BindGLProcs(kCoreSpecs, slots, resolve, version, {}, unused);
    size_t i = 0;
#define PXB_GL_ASSIGN(name) gl.name = reinterpret_cast<decltype(gl.name)>(slots[i++]);
    PXB_GL_CORE_PROCS(PXB_GL_ASSIGN)
#undef PXB_GL_ASSIGN
}

void GLExtInit()
{
    GLMissingProcs.clear();
    DebugLog(u"Loading Extensions");

    std::array<void*, kExtCount> slots{};
    BindGLProcs(kExtSpecs, slots, g_resolve, ParseGLVersion(GLText(GL_VERSION)), GLText(GL_EXTENSIONS),
                GLMissingProcs);
    size_t i = 0;
#define PXB_GL_ASSIGN(name, ...) gl.name = reinterpret_cast<decltype(gl.name)>(slots[i++]);
    PXB_GL_EXT_PROCS(PXB_GL_ASSIGN)
#undef PXB_GL_ASSIGN

    GLMaxTextureSize = ClampMaxTextureSize(GLInteger(GL_MAX_TEXTURE_SIZE));
    ReportMissingGLProcs(u"GLExtInit");
}

GLContextFacts CurrentGLContextFacts()
{
    GLContextFacts f;
    f.version = ParseGLVersion(GLText(GL_VERSION));
    f.extensions = std::string(GLText(GL_EXTENSIONS));
    // Legacy calls were removed from core profiles from 3.1 on; a 3.1 context keeps them only with
    // ARB_compatibility, a later one says so in its profile mask.
    f.compatibility = !f.version.AtLeast(3, 1) || GLHasExtension(f.extensions, "GL_ARB_compatibility") ||
                      (f.version.AtLeast(3, 2) && (GLInteger(GL_CONTEXT_PROFILE_MASK) & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT));
    f.depthBits = GLInteger(GL_DEPTH_BITS);
    f.stencilBits = GLInteger(GL_STENCIL_BITS);

#define PXB_GL_CHECK_CORE(name) \
    if (!gl.name) f.missingRequired.push_back(u## #name);
#define PXB_GL_CHECK_EXT(name, type, required, ...) \
    if (required && !gl.name) f.missingRequired.push_back(u## #name);
    PXB_GL_CORE_PROCS(PXB_GL_CHECK_CORE)
    PXB_GL_EXT_PROCS(PXB_GL_CHECK_EXT)
#undef PXB_GL_CHECK_CORE
#undef PXB_GL_CHECK_EXT
    return f;
}

bool CheckGLCapabilities(bool report)
{
    S3TCSupported = S3TCFromExtensions(GLText(GL_EXTENSIONS)) && gl.glCompressedTexImage2DARB != nullptr;

    std::u16string problems = GLRequirementProblems(CurrentGLContextFacts());
    if (problems.empty()) return true;
    DebugLog(u"CheckGLCapabilities: " + problems);
    if (report) ShowMessageW(u"This computer's OpenGL cannot show the view:\r\n" + problems);
    return false;
}
