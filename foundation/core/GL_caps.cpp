/*
 * Holds what the OpenGL loading leaves behind and the rules it decides by, as plain functions of
 * strings and numbers. ParseGLVersion and the extension string feed ChooseGLProcName, which
 * BindGLProcs calls for each slot before asking the resolver, collecting the names left unbound.
 * GLRequirementProblems turns a context's facts into the lines that say why it cannot be used.
 */
#include "GL_caps.h"

#include <charconv>

#include "sys_code_report.h"
#include "sys_format.h"

std::vector<std::u16string> GLMissingProcs;
int32_t GLMaxTextureSize = 0;
bool S3TCSupported = false;

bool GLExtensionsContain(std::string_view extensions, std::string_view text)
{
    return extensions.find(text) != std::string_view::npos;
}

bool GLHasExtension(std::string_view extensions, std::string_view name)
{
    if (name.empty()) return false;
    size_t at = 0;
    // A hit counts only when bounded by the string's ends or by spaces. Example: looking for
    // GL_foo in "GL_foo_bar GL_foo", the hit at 0 is followed by '_', so the search resumes at 6;
    // the hit at 11 ends the string, giving true.
    while ((at = extensions.find(name, at)) != std::string_view::npos) {
        size_t end = at + name.size();
        bool startsName = at == 0 || extensions[at - 1] == ' ';
        bool endsName = end == extensions.size() || extensions[end] == ' ';
        if (startsName && endsName) return true;
        at = end;
    }
    return false;
}

bool S3TCFromExtensions(std::string_view extensions)
{
    return GLExtensionsContain(extensions, "GL_EXT_texture_compression_s3tc") ||
           GLExtensionsContain(extensions, "GL_S3_s3tc");
}

int32_t ClampMaxTextureSize(int32_t reported)
{
    return reported > GLTextureSizeCap ? GLTextureSizeCap : reported;
}

bool IsPowerOfTwoSide(int32_t n)
{
    // The cast makes n - 1 wrap for n = 0: 0xFFFFFFFF & 0 is 0, so 0 passes; 6 gives 5 & 6 = 4 and
    // fails.
    auto u = static_cast<uint32_t>(n);
    return n >= 0 && ((u - 1) & u) == 0;
}

int32_t FitTextureSide(int32_t side, int32_t maxSize)
{
    // Example: 4096 with a maximum of 1024 halves twice to 1024; a side not a power of two can end
    // well below it, 3000 giving 750.
    if (maxSize < 1) return side;
    while (side > maxSize) side /= 2;
    return side;
}

static std::u16string JoinNames(const std::vector<std::u16string>& names)
{
    std::u16string s;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) s += u',';
        s += names[i];
    }
    return s;
}

std::u16string MissingGLProcsLogLine(std::u16string_view who, const std::vector<std::u16string>& names)
{
    // No names, no line, so ReportMissingGLProcs then writes nothing.
    if (names.empty()) return {};
    return std::u16string(who) + u" could not load extensions: (" + JoinNames(names) + u")";
}

void ReportMissingGLProcs(const std::u16string& who)
{
    if (!GLMissingProcs.empty()) DebugLog(MissingGLProcsLogLine(who, GLMissingProcs));
}

GLVersion ParseGLVersion(std::string_view s)
{
    GLVersion v;
    int major = 0;
    int minor = 0;
    const char* p = s.data();
    const char* end = s.data() + s.size();
    // from_chars takes no sign or leading space, so "OpenGL ES 3.2" fails here and gives 0.0. "4.5
    // (Compatibility Profile)" reads 4, then 5 after the dot; a bare "4" gives 0.0.
    auto r = std::from_chars(p, end, major);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != '.') return v;
    r = std::from_chars(r.ptr + 1, end, minor);
    if (r.ec != std::errc()) return v;
    v.major = major;
    v.minor = minor;
    return v;
}

const char* ChooseGLProcName(const GLProcSpec& proc, GLVersion version, std::string_view extensions)
{
    for (const GLProcSource& src : proc.sources) {
        // Unused entries of the three-source array have a null name, so the first one ends the
        // list. A source with an extension is judged by that extension alone, not by version.
        if (!src.name) break;
        bool offered = src.extension ? GLHasExtension(extensions, src.extension)
                                     : version.AtLeast(src.major, src.minor);
        if (offered) return src.name;
    }
    return nullptr;
}

void BindGLProcs(std::span<const GLProcSpec> specs, std::span<void*> slots, GLProcResolver resolve,
                 GLVersion version, std::string_view extensions, std::vector<std::u16string>& missing)
{
    for (size_t i = 0; i < specs.size() && i < slots.size(); ++i) {
        const char* name = ChooseGLProcName(specs[i], version, extensions);
        // The resolver is asked only for a name the context offers, since its answer alone proves
        // nothing; a null resolver leaves every slot null.
        slots[i] = name && resolve ? resolve(name) : nullptr;
        // Names are appended, never cleared here, so the caller decides when the list starts over.
        if (!slots[i]) missing.push_back(UTF8ToUTF16(specs[i].slot));
    }
}

std::u16string GLRequirementProblems(const GLContextFacts& f)
{
    std::u16string out;
    auto line = [&out](const std::u16string& s) {
        if (!out.empty()) out += u"\r\n";
        out += s;
    };
    const GLVersion& v = f.version;
    // Version 0 means ParseGLVersion found no leading version; otherwise 1.2 or GL_EXT_bgra is
    // required. Lines are joined with CRLF.
    if (v.major == 0)
        line(u"The OpenGL version could not be read (a desktop OpenGL context is needed).");
    else if (!v.AtLeast(1, 2) && !GLHasExtension(f.extensions, "GL_EXT_bgra"))
        line(FormatW(u"OpenGL 1.2 or GL_EXT_bgra is needed; the driver offers OpenGL %d.%d.", v.major, v.minor));
    if (!f.compatibility) line(u"A compatibility-profile OpenGL context is needed.");
    if (f.depthBits < 16) line(FormatW(u"A depth buffer of 16 bits or more is needed; the context has %d.", f.depthBits));
    if (f.stencilBits < 8) line(FormatW(u"An 8-bit stencil buffer is needed; the context has %d bits.", f.stencilBits));
    if (!f.missingRequired.empty())
        line(u"Missing OpenGL entry points: " + JoinNames(f.missingRequired) + u".");
    return out;
}
