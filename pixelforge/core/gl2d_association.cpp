/*
 * Installs and removes the per-user file association for .gl2d packs. All four paths hang off the
 * data folder given to the constructor. MimePackage and DesktopEntry build the two text files, and
 * Associate writes them together with the two icon byte vectors before running the cache tools
 * through the runner. IsAssociated reads the desktop entry back and compares its Exec line with
 * the one ExecLine would write now, so a program that has moved reports false. RemoveAssociation
 * deletes the same four paths.
 */
#include "gl2d_association.h"

#include "sys_errors.h"
#include "sys_file.h"

#include <sstream>

namespace {

// Reading the desktop entry for IsAssociated is capped at 65536 bytes, far above what DesktopEntry
// writes.
constexpr FileCap DesktopFileCap{64 * 1024, "a desktop entry"};

std::span<const uint8_t> BytesOf(const std::string& s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

[[noreturn]] void Fail(const std::string& what)
{
    throw FileIOError("Cannot set associations: " + what);
}

}  // namespace

TGl2dAssociation::TGl2dAssociation(std::filesystem::path dataHome, TToolRunner runner,
                                   std::vector<uint8_t> programIcon, std::vector<uint8_t> packIcon)
    : dataHome_(std::move(dataHome)), runner_(std::move(runner)), programIcon_(std::move(programIcon)),
      packIcon_(std::move(packIcon))
{
}

std::filesystem::path TGl2dAssociation::MimePackageFile() const
{
    return dataHome_ / "mime" / "packages" / "pixelforge-gl2d.xml";
}

std::filesystem::path TGl2dAssociation::DesktopFile() const
{
    return dataHome_ / "applications" / "pixelforge.desktop";
}

std::filesystem::path TGl2dAssociation::ProgramIconFile() const
{
    return dataHome_ / "icons" / "hicolor" / "64x64" / "apps" / "pixelforge.png";
}

std::filesystem::path TGl2dAssociation::PackIconFile() const
{
    return dataHome_ / "icons" / "hicolor" / "64x64" / "mimetypes" / "application-x-gl2d.png";
}

std::string TGl2dAssociation::ExecLine(const std::filesystem::path& program)
{
    // absolute resolves a relative path against the current folder, and lexically_normal drops "."
    // and ".." parts, so one program yields one line; links are not resolved.
    const std::string path = std::filesystem::absolute(program).lexically_normal().string();
    // Inside a quoted argument ", `, $ and \ take a backslash; a literal % is doubled.
    std::string quoted = "\"";
    for (const char c : path) {
        // A control character such as a line break would split the entry's line, so it is refused
        // rather than escaped.
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            throw FileIOError("Cannot set associations: the program's path \"" + path + "\" holds a control character");
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The value as a whole is a string value, whose own escape is a doubled backslash.
    std::string value;
    // Example: /opt/a$b becomes "/opt/a\$b" after the first loop and "/opt/a\\$b" after this one,
    // giving Exec="/opt/a\\$b" %f.
    for (const char c : quoted) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return "Exec=" + value + " %f";
}

std::string TGl2dAssociation::MimePackage()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-gl2d\">\n"
           "    <comment>Plexbury texture pack</comment>\n"
           "    <icon name=\"application-x-gl2d\"/>\n"
           "    <glob pattern=\"*.gl2d\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string TGl2dAssociation::DesktopEntry(const std::filesystem::path& program)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pixelforge\n"
           "Comment=Texture packs of Plexbury\n" +
           ExecLine(program) +
           "\n"
           "Icon=pixelforge\n"
           "MimeType=application/x-gl2d;\n"
           "Terminal=false\n"
           "NoDisplay=true\n";
}

bool TGl2dAssociation::IsAssociated(const std::filesystem::path& program) const
{
    std::error_code ec;
    // Only the package's existence is checked, not its content; the desktop entry decides the
    // rest.
    if (!std::filesystem::is_regular_file(MimePackageFile(), ec)) return false;
    std::vector<uint8_t> bytes;
    std::string expected;
    // A FileIOError from reading the entry, or from ExecLine refusing the path, counts as not
    // associated.
    try {
        bytes = LoadBytesFromFile(DesktopFile(), DesktopFileCap);
        expected = ExecLine(program);
    } catch (const FileIOError&) {
        return false;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    // Only the first line starting with Exec= counts; an entry with none is not associated.
    while (std::getline(in, line))
        if (line.rfind("Exec=", 0) == 0) return line == expected;
    return false;
}

void TGl2dAssociation::Associate(const std::filesystem::path& program)
{
    // Both texts are built before anything is written, so a path that ExecLine refuses throws with
    // no file touched.
    const std::string desktop = DesktopEntry(program);
    const std::string mime = MimePackage();
    const std::pair<std::filesystem::path, std::span<const uint8_t>> files[] = {
        {MimePackageFile(), BytesOf(mime)},
        {DesktopFile(), BytesOf(desktop)},
        {ProgramIconFile(), programIcon_},
        {PackIconFile(), packIcon_},
    };
    std::vector<std::filesystem::path> written;
    try {
        for (const auto& [name, bytes] : files) {
            // An icon left empty by the constructor is skipped, so it is neither written nor
            // rolled back here.
            if (bytes.empty()) continue;
            std::error_code ec;
            // Folders created here stay after a failure; only files are rolled back.
            std::filesystem::create_directories(name.parent_path(), ec);
            if (ec) Fail("\"" + name.parent_path().string() + "\": " + ec.message());
            try {
                SaveBytesToFile(name, bytes);
            } catch (const FileIOError& e) {
                Fail(e.what());
            }
            // A file whose save threw never enters this list.
            written.push_back(name);
        }
    } catch (...) {
        // Removal errors are ignored so that the original exception, rethrown below, is what the
        // caller sees.
        std::error_code ignored;
        for (const auto& name : written) std::filesystem::remove(name, ignored);
        throw;
    }
    // The caches are refreshed only once every file is in place.
    RefreshCaches();
}

void TGl2dAssociation::RemoveAssociation()
{
    std::error_code ignored;
    // Missing files and removal errors are ignored, so removing twice, or without an earlier
    // Associate, still succeeds.
    for (const auto& name : {MimePackageFile(), DesktopFile(), ProgramIconFile(), PackIconFile()})
        std::filesystem::remove(name, ignored);
    RefreshCaches();
}

void TGl2dAssociation::RefreshCaches() const
{
    // With no runner the files still change, but the caches are left as they are.
    if (!runner_) return;
    runner_("update-mime-database", {(dataHome_ / "mime").string()});
    runner_("update-desktop-database", {(dataHome_ / "applications").string()});
}
