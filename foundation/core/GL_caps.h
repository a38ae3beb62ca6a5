// What the OpenGL loading learns about the driver, and the rules by which it decides, kept free of GL
// headers so that they can be tested without a context.
//
// On Linux the resolver (glXGetProcAddress behind QOpenGLContext::getProcAddress) hands out an address
// for any name, known or not, so a non-null answer proves nothing: an entry point counts as present only
// when the context's version or extension string offers it, and the resolver is asked only then.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Asks the current context for an entry point; null when it has none.
using GLProcResolver = void* (*)(const char* name);

// The names that could not be bound since the start of the last GLExtInit, in table order.
extern std::vector<std::u16string> GLMissingProcs;
// GL_MAX_TEXTURE_SIZE of the context, at most GLTextureSizeCap; 0 until GLExtInit ran.
extern int32_t GLMaxTextureSize;
// The driver decodes S3TC (DXT1/DXT3) textures itself; set by CheckGLCapabilities.
extern bool S3TCSupported;

inline constexpr int32_t GLTextureSizeCap = 4096;

// Plain case-sensitive substring test, as the S3TC check has always been made (so an extension whose
// name merely starts with the text counts too).
bool GLExtensionsContain(std::string_view extensions, std::string_view text);
// True when name is one of the blank-separated names of the extension string.
bool GLHasExtension(std::string_view extensions, std::string_view name);
// "GL_EXT_texture_compression_s3tc", or else "GL_S3_s3tc", appears in the extension string.
bool S3TCFromExtensions(std::string_view extensions);
// The reported maximum texture size, lowered to GLTextureSizeCap.
int32_t ClampMaxTextureSize(int32_t reported);

// The texture side test of the texture code: (n - 1) AND n is zero, so 0 and 1 pass; negative fails.
bool IsPowerOfTwoSide(int32_t n);
// A power-of-two side halved until it is at most maxSize (maxSize below 1 leaves it as it is).
int32_t FitTextureSide(int32_t side, int32_t maxSize);

// who + " could not load extensions: (" + names joined by "," + ")"; empty when names is empty.
std::u16string MissingGLProcsLogLine(std::u16string_view who, const std::vector<std::u16string>& names);
// Writes MissingGLProcsLogLine(who, GLMissingProcs) to DebugLog when a name is missing; the list stays.
void ReportMissingGLProcs(const std::u16string& who);

struct GLVersion {
    int major = 0;
    int minor = 0;
    bool AtLeast(int ma, int mi) const { return major > ma || (major == ma && minor >= mi); }
};
// The leading "major.minor" of a GL_VERSION string ("4.5 (Compatibility Profile) Mesa 22.3.6");
// 0.0 for OpenGL ES and anything that does not start with a version.
GLVersion ParseGLVersion(std::string_view versionString);

// One way a context can offer an entry point: under `name`, in core from version major.minor on, or,
// when extension is set, wherever that extension is listed.
struct GLProcSource {
    const char* name = nullptr;
    int major = 0;
    int minor = 0;
    const char* extension = nullptr;
};

// One slot of the function table: its name (the one reported when missing), the ways to fill it in
// order of preference, and whether the programs cannot run without it.
struct GLProcSpec {
    const char* slot = nullptr;
    bool required = false;
    GLProcSource sources[3] = {};
};

// The name to ask the resolver for: the first source the context offers; null when none is offered.
const char* ChooseGLProcName(const GLProcSpec& proc, GLVersion version, std::string_view extensions);

// Fills slots[i] for specs[i] (same length): the address of the chosen name, or null. Each slot left
// null is appended to missing under its slot name.
void BindGLProcs(std::span<const GLProcSpec> specs, std::span<void*> slots, GLProcResolver resolve,
                 GLVersion version, std::string_view extensions, std::vector<std::u16string>& missing);

// What the programs need of a context, as found when it was made current.
struct GLContextFacts {
    GLVersion version;
    std::string extensions;
    bool compatibility = false;  // legacy calls (immediate mode, client arrays, attribute stack) work
    int depthBits = 0;
    int stencilBits = 0;
    std::vector<std::u16string> missingRequired;  // required slots that stayed null
};

// The reasons, one a line, why the programs cannot draw with this context; empty when it will do.
std::u16string GLRequirementProblems(const GLContextFacts& facts);
