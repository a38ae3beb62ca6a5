/*
 * Checks TGl2dAssociation, which registers a program for .gl2d files by writing a desktop entry, a
 * MIME package and two icons under a data folder, and then runs the MIME and desktop database
 * tools through a runner it is given. A Recorder stands in for that runner so that each tool call
 * can be compared, and ReadText reads back what was written. The tests cover the exact files and
 * calls, a removal that leaves other programs' files alone, an entry whose Exec line names another
 * program, a failed write that takes back what it wrote, and the size cap on reading the entry.
 */
#include "gl2d_association.h"

#include "capped_reads.h"
#include "sys_errors.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so icon bytes such as 1, 2, 3 compare byte for byte.
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each call is kept as one vector: the program first, then its arguments in order. The runner
// captures this, so the Recorder must outlive the association that holds the runner.
struct Recorder {
    std::vector<std::vector<std::string>> calls;
    TToolRunner Runner()
    {
        return [this](const std::string& program, const std::vector<std::string>& args) {
            std::vector<std::string> call{program};
            call.insert(call.end(), args.begin(), args.end());
            calls.push_back(call);
        };
    }
};

// The path holds a space, double quotes, a dollar sign and a percent sign, and the desktop entry's
// Exec line has to escape each of them.
const fs::path Program = "/opt/my tools/\"quoted\" $HOME 100%/pixelforge";

TEST(Gl2dAssociation, WritesOurFilesWithAQuotedPath)
{
    TempFolder data;
    Recorder tools;
    // The first byte list becomes the program icon under apps and the second becomes the MIME icon
    // under mimetypes, as the reads below show.
    TGl2dAssociation association(data.path(), tools.Runner(), {1, 2, 3}, {4, 5});
    EXPECT_FALSE(association.IsAssociated(Program));
    association.Associate(Program);

    // In the Exec line the path sits in double quotes, each quote and the dollar sign get two
    // backslashes before them, the percent sign is doubled, and the %f field follows.
    EXPECT_EQ(ReadText(data / "applications/pixelforge.desktop"),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Pixelforge\n"
              "Comment=Texture packs of Plexbury\n"
              "Exec=\"/opt/my tools/\\\\\"quoted\\\\\" \\\\$HOME 100%%/pixelforge\" %f\n"
              "Icon=pixelforge\n"
              "MimeType=application/x-gl2d;\n"
              "Terminal=false\n"
              "NoDisplay=true\n");
    const std::string mime = ReadText(data / "mime/packages/pixelforge-gl2d.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-gl2d\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.gl2d\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<icon name=\"application-x-gl2d\"/>"), std::string::npos);
    EXPECT_EQ(ReadText(data / "icons/hicolor/64x64/apps/pixelforge.png"), std::string("\1\2\3"));
    EXPECT_EQ(ReadText(data / "icons/hicolor/64x64/mimetypes/application-x-gl2d.png"), std::string("\4\5"));
    // Associating runs the MIME database tool on the mime folder first, then the desktop database
    // tool on the applications folder.
    EXPECT_EQ(tools.calls, (std::vector<std::vector<std::string>>{
                               {"update-mime-database", (data / "mime").string()},
                               {"update-desktop-database", (data / "applications").string()}}));

    EXPECT_TRUE(association.IsAssociated(Program));
    // Only the exact path counts: another folder, or the same name without the odd characters, is
    // not associated.
    EXPECT_FALSE(association.IsAssociated("/opt/other/pixelforge"));
    EXPECT_FALSE(association.IsAssociated("/opt/my tools/pixelforge"));
}

TEST(Gl2dAssociation, RemoveTakesOnlyOurFiles)
{
    TempFolder data;
    Recorder tools;
    TGl2dAssociation association(data.path(), tools.Runner(), {1}, {2});
    association.Associate(Program);
    // Files of other programs in the same folders, which the removal must leave in place.
    std::ofstream(data / "applications/other.desktop") << "[Desktop Entry]\n";
    std::ofstream(data / "mime/packages/other.xml") << "<x/>";
    // Cleared so that only the calls RemoveAssociation makes are counted, two of them.
    tools.calls.clear();

    association.RemoveAssociation();
    EXPECT_FALSE(association.IsAssociated(Program));
    EXPECT_FALSE(fs::exists(data / "applications/pixelforge.desktop"));
    EXPECT_FALSE(fs::exists(data / "mime/packages/pixelforge-gl2d.xml"));
    EXPECT_FALSE(fs::exists(data / "icons/hicolor/64x64/apps/pixelforge.png"));
    EXPECT_TRUE(fs::exists(data / "applications/other.desktop"));
    EXPECT_TRUE(fs::exists(data / "mime/packages/other.xml"));
    EXPECT_EQ(tools.calls.size(), 2u);
}

TEST(Gl2dAssociation, ADesktopFileOfAnotherProgramDoesNotCount)
{
    TempFolder data;
    // Built with only a folder and an empty runner, since only the Exec check matters here.
    TGl2dAssociation association(data.path(), {});
    association.Associate(Program);
    // Overwriting the entry with another Exec line makes IsAssociated answer no, so it reads the
    // Exec line and does not just check that the file exists.
    std::ofstream(data / "applications/pixelforge.desktop") << "[Desktop Entry]\nExec=/usr/bin/else %f\n";
    EXPECT_FALSE(association.IsAssociated(Program));
}

TEST(Gl2dAssociation, AFailedWriteLeavesNothingAndSaysWhy)
{
    TempFolder outer;
    const fs::path data = outer / "share";
    // A regular file where the data folder belongs makes the first write fail.
    std::ofstream(data) << "a regular file where the data folder should be";
    Recorder tools;
    TGl2dAssociation association(data, tools.Runner(), {1}, {2});
    try {
        association.Associate(Program);
        FAIL() << "no failure";
    } catch (const FileIOError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Cannot set associations: ", 0), 0u) << message;
        EXPECT_NE(message.find(data.string()), std::string::npos) << message;
    }
    // The blocking file is left as it was, nothing counts as associated, and no tool was run.
    EXPECT_TRUE(fs::is_regular_file(data));
    EXPECT_FALSE(association.IsAssociated(Program));
    EXPECT_TRUE(tools.calls.empty());

    // A later file that fails takes back the ones written before it.
    TempFolder second;
    fs::create_directories(second / "icons/hicolor/64x64");
    // A file named apps blocks the icon folder, so the failure comes after the files written
    // before the icons.
    std::ofstream(second / "icons/hicolor/64x64/apps") << "in the way";
    TGl2dAssociation partial(second.path(), {}, {1}, {2});
    EXPECT_THROW(partial.Associate(Program), FileIOError);
    EXPECT_FALSE(fs::exists(second / "applications/pixelforge.desktop"));
    EXPECT_FALSE(fs::exists(second / "mime/packages/pixelforge-gl2d.xml"));
}

// The desktop entry is read within a cap of its own: one that goes on past it is not ours, and is not
// read to its end. The growing file begins with our own entry, Exec line and all, so that a reader that
// took the part within the cap would answer "associated"; /proc/self/pagemap cannot hold the entry, so
// there only what is read and held counts.
TEST(Gl2dAssociation, ADesktopEntryIsReadWithinItsCap)
{
    TempFolder data;
    TGl2dAssociation association(data.path(), {});
    association.Associate(Program);
    ASSERT_TRUE(association.IsAssociated(Program));
    // The same text Associate writes for Program; it is copied over the start of each file so that
    // only the cap can make the answer no.
    const std::string entry = TGl2dAssociation::DesktopEntry(Program);
    const auto refusal = [&](const fs::path& file) -> std::string {
        // symlink_status keeps a link from counting as the regular file it points to, so only a
        // real regular file is written into.
        if (fs::is_regular_file(fs::symlink_status(file))) {
            std::fstream head(file, std::ios::in | std::ios::out | std::ios::binary);  // keeps its length
            head.write(entry.data(), std::streamsize(entry.size()));
            EXPECT_TRUE(head.good());
        }
        // The old entry is removed first because create_symlink fails when its link path already
        // exists; the entry is then read through the link.
        fs::remove(association.DesktopFile());
        fs::create_symlink(file, association.DesktopFile());
        // Returns an empty string when the entry reads as associated, and a reason otherwise.
        return association.IsAssociated(Program) ? "" : "not associated";
    };
    // Desktop entries get a cap of 64 KiB, named a desktop entry in messages.
    ExpectEachReaderStopsAtItsCap({{".desktop", FileCap{64 * 1024, "a desktop entry"}, refusal, false, false}});
}

}  // namespace
