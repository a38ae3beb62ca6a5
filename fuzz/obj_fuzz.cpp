// The template editor's two text readers on arbitrary bytes. The first byte chooses: odd, the face text
// of "Paste Block/Face"; even, an OBJ file. A refused text is fine; an accepted one gives a template whose
// OBJ, read back and written again, must keep giving the same text (the first writing may still drop an
// incomplete last group of four, which has no face line).
#include "Game_Map.h"
#include "sys_code_report.h"
#include "sys_errors.h"
#include "sys_format.h"
#include "sysedit_obj.h"
#include "sysedit_templates.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetDebugLogSink({});  // the OBJ reader's trace lines; nobody reads them here
    return 0;
}

namespace {

// The OBJ of what the OBJ text gives when it is read and pasted into an empty template.
std::string Reread(const std::string& obj)
{
    TBlockGeometryTemplate t;
    ImportObjectFromText(t, ReadObjTemplate(obj, u"fuzz.obj").FaceText);
    return TemplateToObj(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
    TBlockGeometryTemplate t;
    try {
        if ((data[0] & 1) != 0)
            ImportObjectFromText(t, Win1252ToUTF16(body));
        else
            ImportObjectFromText(t, ReadObjTemplate(body, u"fuzz.obj").FaceText);
    } catch (const FileFormatError&) {
        return 0;
    }

    // A template without one whole group of four writes an OBJ without a face line, which the reader
    // refuses rather than empty a template: nothing to read back then.
    const std::string obj = TemplateToObj(t);
    if (obj.find("\nf ") == std::string::npos) return 0;
    // Anything else thrown from here on escapes and is reported as a crash.
    const std::string once = Reread(obj);
    if (Reread(once) != once) std::abort();
    return 0;
}
