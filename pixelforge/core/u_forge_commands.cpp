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

std::vector<std::filesystem::path> ExportAllImages(TForgePack& pack, const std::filesystem::path& folder,
                                                   const TPackProgress& progress)
{
    const std::filesystem::path dir = (folder / "x").parent_path();  // without a trailing separator
    std::vector<std::filesystem::path> written;
    std::set<std::string> used;
    const int count = pack.ImageCount();
    for (int i = 0; i < count; ++i) {
        TTeximagepack& image = pack.Images[i];
        if (image.name.empty()) image.name = "unnamed texture " + std::to_string(i + 1);
        const std::string base = SafeExportName(image.name);
        std::string fileName = base + ".png";
        for (int n = 2; used.count(fileName) != 0; ++n) fileName = base + " (" + std::to_string(n) + ").png";
        used.insert(fileName);
        const std::filesystem::path target = dir / fileName;
        PXB_ASSERT(target.parent_path() == dir && target.filename() == fileName,
                   "an exported image must stay in its folder");
        image.ExportToFile(target);
        written.push_back(target);
        if (progress) progress(i, count);
    }
    return written;
}
