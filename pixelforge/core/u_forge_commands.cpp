/*
 * Keeps the editor's export and drop decisions apart from any window: the export button's click
 * timing, what a file drop does, file names for export and save, and Export All. Export All runs
 * in steps the caller must take in order. PlanExportAll names one file per image and classifies
 * each target. ExportAllReplaceQuestion words the question from those counts. ExportAllImages
 * writes according to the plan and the answer, and ExportAllFailureReport describes what failed.
 * The plan's files and targets stay index-aligned with the pack's images, which ExportAllImages
 * asserts.
 */
#include "u_forge_commands.h"

#include "sys_errors.h"
#include "sys_format.h"

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

TExportClick::Action TExportClick::Click(int64_t nowMs)
{
    // ExportClickState is 0 when idle, 1 while waiting after a first click, and 2 after a double
    // click. A second click less than WaitMs after the first exports; a later click, or any click
    // in state 0 or 2, starts a new wait.
    if (ExportClickState == 1 && nowMs - waitStart_ < WaitMs) {
        ExportClickState = 2;
        return Action::ExportPNG;
    }
    ExportClickState = 1;
    waitStart_ = nowMs;
    return Action::StartWait;
}

TExportClick::Action TExportClick::WaitEnded()
{
    const bool waiting = ExportClickState == 1;
    // A wait that ends with no second click opens the menu; after a double click the state is 2,
    // and the timer's end only resets it.
    ExportClickState = 0;
    return waiting ? Action::PopUpMenu : Action::None;
}

TDropPlan PlanDrop(const std::vector<std::filesystem::path>& names)
{
    TDropPlan plan;
    if (names.empty()) return plan;
    // Only the first name's extension decides, ignoring case: dropping a.GL2D together with b.png
    // loads a.GL2D alone and ignores b.png.
    std::string ext = names.front().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".gl2d") {
        plan.kind = TDropPlan::Kind::LoadPack;
        plan.files = {names.front()};
    } else {
        plan.kind = names.size() == 1 ? TDropPlan::Kind::ImportIntoSelected : TDropPlan::Kind::ImportIntoCopies;
        plan.files = names;
    }
    return plan;
}

std::filesystem::path ExportFileName(const std::filesystem::path& chosen)
{
    // An extension the user typed is kept: "pic" becomes "pic.png", and "pic.bmp" stays as it is.
    if (chosen.has_extension()) return chosen;
    std::filesystem::path name = chosen;
    name += ".png";
    return name;
}

std::filesystem::path SaveAsFileName(const std::filesystem::path& chosen)
{
    std::filesystem::path name = chosen;
    // Any extension is replaced: "pack.png" becomes "pack.gl2d", and "pack" becomes "pack.gl2d".
    name.replace_extension(".gl2d");
    return name;
}

std::string SafeExportName(const std::string& storedName)
{
    std::u16string name = Win1252ToUTF16(storedName);
    for (char16_t& c : name)
        if (c == u'/' || c == u'\\' || c < 32) c = u'_';
    // Example: ".." becomes "__". An empty name also passes this test, but the fill changes
    // nothing, so the next line catches it.
    if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u'.'; }))
        std::fill(name.begin(), name.end(), u'_');  // "", ".", ".." would name the folder or its parent
    if (name.empty()) name = u"_";
    return UTF16ToUTF8(name);
}

namespace {

std::string ExportNameOf(const TTeximagepack& image, int index)
{
    // The number counts from 1, so image 0 without a name becomes "unnamed texture 1".
    return image.name.empty() ? "unnamed texture " + std::to_string(index + 1) : image.name;
}

// The letter case that FAT, exFAT and SMB shares ignore, over the characters an image name can hold
// (Windows-1252).
std::u16string CaseFolded(std::u16string name)
{
    // A–Z, and À–Þ except ×, move up by 32; Š, Œ and Ž have their lower case one code above; Ÿ
    // maps to ÿ.
    for (char16_t& c : name) {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = char16_t(c + 32);
        else if (c == 0x160 || c == 0x152 || c == 0x17D)
            c = char16_t(c + 1);
        else if (c == 0x178)
            c = 0xFF;
    }
    return name;
}

}  // namespace

std::vector<std::filesystem::path> ExportAllFileNames(const TForgePack& pack, const std::filesystem::path& folder)
{
    // Example: "/out/" / "x" is "/out/x", whose parent is "/out".
    const std::filesystem::path dir = (folder / "x").parent_path();  // without a trailing separator
    std::vector<std::filesystem::path> files;
    std::set<std::u16string> used;
    for (int i = 0; i < pack.ImageCount(); ++i) {
        const std::string base = SafeExportName(ExportNameOf(pack.Images[i], i));
        std::string fileName = base + ".png";
        // Names are compared case-folded, so images "Grass" and "grass" export as "Grass.png" and
        // "grass (2).png"; the suffix grows until a free name is found.
        for (int n = 2; !used.insert(CaseFolded(UTF8ToUTF16(fileName))).second; ++n)
            fileName = base + " (" + std::to_string(n) + ").png";
        files.push_back(dir / fileName);
        // SafeExportName replaced every separator, so each file must land directly in dir.
        PXB_ASSERT(files.back().parent_path() == dir && files.back().filename() == fileName,
                   "an exported image must stay in its folder");
    }
    return files;
}

std::optional<std::u16string> ExportAllFolderRefusal(const std::filesystem::path& folder)
{
    std::string reason;
    struct stat st {};
    // stat follows links, so a link to a folder is accepted; errno is read right after the failing
    // call. A folder with no write bit for anyone is reported as read-only before access checks
    // the current user's rights.
    if (::stat(folder.c_str(), &st) != 0)
        reason = std::generic_category().message(errno);
    else if (!S_ISDIR(st.st_mode))
        reason = "not a folder";
    else if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        reason = "the folder is read-only";
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
        reason = std::generic_category().message(errno);
    if (reason.empty()) return std::nullopt;
    return u"Cannot export to \"" + folder.u16string() + u"\": " + UTF8ToUTF16(reason);
}

TExportTarget ExportTargetOf(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status looks at the link itself, and status looks at what it points to. A missing
    // name is Missing; a folder or a device is InTheWay.
    const fs::file_type own = fs::symlink_status(file, ec).type();
    if (own == fs::file_type::not_found) return TExportTarget::Missing;
    const fs::file_type target = fs::status(file, ec).type();
    // A dangling link is replaced by the picture; a link to a file is written through.
    if (target == fs::file_type::regular || (own == fs::file_type::symlink && target == fs::file_type::not_found))
        return TExportTarget::File;
    return TExportTarget::InTheWay;
}

int TExportAllPlan::Count(TExportTarget target) const
{
    return int(std::count(targets.begin(), targets.end(), target));
}

TExportAllPlan PlanExportAll(const TForgePack& pack, const std::filesystem::path& folder)
{
    TExportAllPlan plan;
    plan.files = ExportAllFileNames(pack, folder);
    // Targets are taken once, here; ExportAllImages acts on them without looking again.
    for (const auto& file : plan.files) plan.targets.push_back(ExportTargetOf(file));
    return plan;
}

TExportAllQuestion ExportAllReplaceQuestion(int existing, int count, const std::filesystem::path& folder, int inTheWay)
{
    const auto num = [](int n) { return UTF8ToUTF16(std::to_string(n)); };
    const bool one = existing == 1;
    // Example: 5 images, 2 existing and 1 in the way leave 2 missing, so Keep existing is offered
    // and promises those 2.
    const int missing = count - existing - inTheWay;
    TExportAllQuestion q;
    q.text = num(existing) + u" of the " + num(count) + u" files to export already " + (one ? u"exists" : u"exist") +
             u" in \"" + folder.u16string() + u"\".\r";
    // Known before the answer, so no answer promises those images.
    if (inTheWay == 1)
        q.text += u"1 other name is taken by a folder or something else that is not a file: its image cannot be "
                  u"written.\r";
    else if (inTheWay > 1)
        q.text += num(inTheWay) + u" other names are taken by folders or other things that are not files: their "
                                  u"images cannot be written.\r";
    q.text += inTheWay > 0 ? u"\rReplace: every other image is written, " : u"\rReplace: every image is written, ";
    q.text += one ? u"the existing file replaced.\r" : u"the existing files replaced.\r";
    q.choices.push_back({DialogButton::Yes, u"Replace"});
    // With every file there, keeping them would be Cancel by another name.
    if (missing > 0) {
        q.text += one ? u"Keep existing: the existing file stays as it is; only "
                      : u"Keep existing: the existing files stay as they are; only ";
        q.text += missing == 1 ? u"the missing one is written.\r" : u"the " + num(missing) + u" missing ones are written.\r";
        q.choices.push_back({DialogButton::No, u"Keep existing"});
    }
    q.text += u"Cancel: nothing is written.";
    q.choices.push_back({DialogButton::Cancel, u"Cancel"});
    return q;
}

TExportAllResult ExportAllImages(TForgePack& pack, const TExportAllPlan& plan, TExistingExports existing,
                                 const TPackProgress& progress)
{
    // The plan must come from PlanExportAll for this same pack.
    PXB_ASSERT(int(plan.files.size()) == pack.ImageCount() && plan.targets.size() == plan.files.size(),
               "an export plan for another pack");
    TExportAllResult result;
    const int count = pack.ImageCount();
    for (int i = 0; i < count; ++i) {
        TTeximagepack& image = pack.Images[i];
        // The pack changes here: an unnamed image takes its export name, which the failure report
        // later shows.
        image.name = ExportNameOf(image, i);
        const std::filesystem::path& file = plan.files[i];
        // A target in the way is never written. A file counts as kept only under Keep. Everything
        // else, whether missing or replaced, is written.
        if (plan.targets[i] == TExportTarget::InTheWay) {
            // The folder is checked again only to word the reason.
            const bool folder = std::filesystem::is_directory(file);
            result.failures.push_back({i, "\"" + file.string() + "\" is " + (folder ? "a folder" : "not a file")});
        } else if (existing == TExistingExports::Keep && plan.targets[i] == TExportTarget::File) {
            ++result.kept;
        } else {
            // A failure of one image is recorded, and the loop goes on to the next image.
            try {
                image.ExportToFile(file);
                result.written.push_back(file);
            } catch (const FileIOError& e) {
                result.failures.push_back({i, e.what()});
            } catch (const FileFormatError& e) {
                result.failures.push_back({i, e.what()});
            }
        }
        // progress receives the zero-based index of the image just handled and the total.
        if (progress) progress(i, count);
    }
    return result;
}

TExportAllReport ExportAllFailureReport(const TForgePack& pack, const TExportAllResult& result,
                                        const std::filesystem::path& folder)
{
    TExportAllReport report;
    // With no failures, both the summary and the details stay empty.
    if (result.failures.empty()) return report;
    const auto num = [](size_t n) { return UTF8ToUTF16(std::to_string(n)); };
    // Example: 3 of 5 written, with 1 kept and 1 failure, reads "3 of the 5 images written to "…",
    // 1 existing file kept; this one could not be:".
    report.summary = num(result.written.size()) + u" of the " + num(size_t(pack.ImageCount())) +
                     u" images written to \"" + folder.u16string() + u"\"";
    if (result.kept > 0)
        report.summary +=
            u", " + num(size_t(result.kept)) + (result.kept == 1 ? u" existing file kept" : u" existing files kept");
    report.summary += result.failures.size() == 1 ? u"; this one could not be:" : u"; these could not be:";
    for (const auto& f : result.failures) {
        // Details are joined by "\r". Each one gives the zero-based image index, the name
        // ExportAllImages gave that image, and the reason.
        if (!report.details.empty()) report.details += u"\r";
        // The index as the list shows it: repeated names are told apart.
        report.details += num(size_t(f.image)) + u": \"" + Win1252ToUTF16(pack.Images[f.image].name) + u"\": " +
                          UTF8ToUTF16(f.reason);
    }
    return report;
}
