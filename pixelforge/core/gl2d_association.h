// Opening .gl2d files with Pixelforge, per user in the XDG form: a shared-mime-info package for the
// type application/x-gl2d, a desktop entry that opens it, and the two icons, all under one data folder
// ($XDG_DATA_HOME or ~/.local/share), followed by the tools that refresh the caches.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

// Runs a program with an argument list (no shell); a missing tool is no failure.
using TToolRunner = std::function<void(const std::string& program, const std::vector<std::string>& args)>;

class TGl2dAssociation {
public:
    // The PNG bytes of the program's icon and of the pack files' icon.
    TGl2dAssociation(std::filesystem::path dataHome, TToolRunner runner, std::vector<uint8_t> programIcon = {},
                     std::vector<uint8_t> packIcon = {});

    // Both files are there and the desktop entry opens files with program.
    bool IsAssociated(const std::filesystem::path& program) const;
    // Writes our four files (each atomically), then refreshes the caches. A failure removes what this
    // call wrote and throws FileIOError "Cannot set associations: " + the file and the system's reason.
    void Associate(const std::filesystem::path& program);
    // Removes the files Associate writes, nothing else, then refreshes the caches.
    void RemoveAssociation();

    std::filesystem::path MimePackageFile() const;
    std::filesystem::path DesktopFile() const;
    std::filesystem::path ProgramIconFile() const;
    std::filesystem::path PackIconFile() const;

    // The desktop entry's Exec line for program: its absolute path quoted for both escaping layers of
    // the format, then " %f".
    static std::string ExecLine(const std::filesystem::path& program);
    static std::string MimePackage();
    static std::string DesktopEntry(const std::filesystem::path& program);

private:
    void RefreshCaches() const;

    std::filesystem::path dataHome_;
    TToolRunner runner_;
    std::vector<uint8_t> programIcon_;
    std::vector<uint8_t> packIcon_;
};
