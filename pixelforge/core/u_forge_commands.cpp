#include "u_forge_commands.h"

#include "sys_errors.h"
#include "sys_format.h"

#include <algorithm>
#include <set>

TExportClick::Action TExportClick::Click(int64_t nowMs)
{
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
    ExportClickState = 0;
    return waiting ? Action::PopUpMenu : Action::None;
}

TDropPlan PlanDrop(const std::vector<std::filesystem::path>& names)
{
    TDropPlan plan;
    if (names.empty()) return plan;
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
    if (chosen.has_extension()) return chosen;
    std::filesystem::path name = chosen;
    name += ".png";
    return name;
}

std::filesystem::path SaveAsFileName(const std::filesystem::path& chosen)
{
    std::filesystem::path name = chosen;
    name.replace_extension(".gl2d");
    return name;
}

std::string SafeExportName(const std::string& storedName)
{
    std::u16string name = Win1252ToUTF16(storedName);
    for (char16_t& c : name)
        if (c == u'/' || c == u'\\' || c < 32) c = u'_';
    if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u'.'; }))
        std::fill(name.begin(), name.end(), u'_');  // "", ".", ".." would name the folder or its parent
    if (name.empty()) name = u"_";
    return UTF16ToUTF8(name);
}

namespace {

std::string ExportNameOf(const TTeximagepack& image, int index)
{
    return image.name.empty() ? "unnamed texture " + std::to_string(index + 1) : image.name;
}

}  // namespace

std::vector<std::filesystem::path> ExportAllFileNames(const TForgePack& pack, const std::filesystem::path& folder)
{
    const std::filesystem::path dir = (folder / "x").parent_path();  // without a trailing separator
    std::vector<std::filesystem::path> files;
    std::set<std::string> used;
    for (int i = 0; i < pack.ImageCount(); ++i) {
        const std::string base = SafeExportName(ExportNameOf(pack.Images[i], i));
        std::string fileName = base + ".png";
        for (int n = 2; used.count(fileName) != 0; ++n) fileName = base + " (" + std::to_string(n) + ").png";
        used.insert(fileName);
        files.push_back(dir / fileName);
        PXB_ASSERT(files.back().parent_path() == dir && files.back().filename() == fileName,
                   "an exported image must stay in its folder");
    }
    return files;
}

namespace {

bool Exists(const std::filesystem::path& file)
{
    std::error_code ec;
    return std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace

int ExistingFileCount(const std::vector<std::filesystem::path>& files)
{
    return int(std::count_if(files.begin(), files.end(), Exists));
}

TExportAllQuestion ExportAllReplaceQuestion(int existing, int count, const std::filesystem::path& folder)
{
    const auto num = [](int n) { return UTF8ToUTF16(std::to_string(n)); };
    const bool one = existing == 1;
    const int missing = count - existing;
    TExportAllQuestion q;
    q.text = num(existing) + u" of the " + num(count) + u" files to export already " + (one ? u"exists" : u"exist") +
             u" in \"" + folder.u16string() + u"\".\r\r";
    q.text += one ? u"Replace: every image is written, the existing file replaced.\r"
                  : u"Replace: every image is written, the existing files replaced.\r";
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

std::vector<std::filesystem::path> ExportAllImages(TForgePack& pack, const std::filesystem::path& folder,
                                                   TExistingExports existing, const TPackProgress& progress)
{
    const std::vector<std::filesystem::path> files = ExportAllFileNames(pack, folder);
    std::vector<std::filesystem::path> written;
    const int count = pack.ImageCount();
    for (int i = 0; i < count; ++i) {
        TTeximagepack& image = pack.Images[i];
        image.name = ExportNameOf(image, i);
        if (existing == TExistingExports::Replace || !Exists(files[i])) {
            image.ExportToFile(files[i]);
            written.push_back(files[i]);
        }
        if (progress) progress(i, count);
    }
    return written;
}
