// The pack editor's rules that need no window: the Export button's click, dropped files, the file
// names of import, export and Save as, and "Export all".
#pragma once

#include "sys_dialogs.h"
#include "u_forge_pack.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The Export button tells a double click from a single one: a second click within the wait runs
// Export PNG; a wait that ends without one pops up the export menu.
class TExportClick {
public:
    enum class Action { None, StartWait, ExportPNG, PopUpMenu };
    static constexpr int64_t WaitMs = 300;

    // 0 idle, 1 waiting for a second click, 2 an export command ran.
    int ExportClickState = 0;

    Action Click(int64_t nowMs);
    // The wait that the last StartWait began has ended.
    Action WaitEnded();
    // Export PNG or Export all ran (by the menu or a double click): a pending wait ends quietly.
    void ExportRan() { ExportClickState = 2; }

private:
    int64_t waitStart_ = 0;
};

// What dropped files do: a first name ending in ".gl2d" (any letter case) loads that pack alone; one
// other file is imported into the selected image; several each go into a copy of the selected image.
struct TDropPlan {
    enum class Kind { Nothing, LoadPack, ImportIntoSelected, ImportIntoCopies };
    Kind kind = Kind::Nothing;
    std::vector<std::filesystem::path> files;
};
TDropPlan PlanDrop(const std::vector<std::filesystem::path>& names);

// Export PNG: ".png" appended to a name without extension.
std::filesystem::path ExportFileName(const std::filesystem::path& chosen);
// Save as: the extension replaced by ".gl2d".
std::filesystem::path SaveAsFileName(const std::filesystem::path& chosen);

// The file name (without folder and ".png") Export all gives a stored image name: one path component,
// "/", "\" and control characters replaced by "_", a name of dots defused.
std::string SafeExportName(const std::string& storedName);

// The files "Export all" writes into folder, in image order: each image's name (an unnamed image's being
// "unnamed texture " + its 1-based position) made safe, + ".png"; a name already used in this run gets
// " (2)", " (3)" ..., also when it differs only in letter case (one file on a volume that folds case).
std::vector<std::filesystem::path> ExportAllFileNames(const TForgePack& pack, const std::filesystem::path& folder);

// What lies at an export file's name: nothing, a file (or a link) that a picture replaces, or something
// that a picture cannot replace (a folder, a device...).
enum class TExportTarget { Missing, File, InTheWay };
TExportTarget ExportTargetOf(const std::filesystem::path& file);

// Export all refuses a folder that is missing or cannot be written before it tries any image: the one line
// that says so, naming the folder and the reason ("Cannot export to \"folder\": reason"); nothing when
// it can be written. A folder without any write permission bit counts as read-only, also for root.
std::optional<std::u16string> ExportAllFolderRefusal(const std::filesystem::path& folder);

// Export all's files and what lay at each when they were looked at (before the question is asked).
struct TExportAllPlan {
    std::vector<std::filesystem::path> files;
    std::vector<TExportTarget> targets;
    int Count(TExportTarget target) const;
};
TExportAllPlan PlanExportAll(const TForgePack& pack, const std::filesystem::path& folder);

// What Export all does with files of its names that are in the folder already.
enum class TExistingExports { Replace, Keep };
// The question before Export all when `existing` of its `count` files are in folder already and `inTheWay`
// names are taken by what a picture cannot replace: a text that tells what each answer does, and its buttons
// "Replace" (Yes), "Keep existing" (No; offered only while some files are missing) and "Cancel".
struct TExportAllQuestion {
    std::u16string text;
    std::vector<DialogChoice> choices;
};
TExportAllQuestion ExportAllReplaceQuestion(int existing, int count, const std::filesystem::path& folder,
                                            int inTheWay = 0);

struct TExportAllResult {
    std::vector<std::filesystem::path> written;  // in image order
    int kept = 0;
    struct Failure {
        int image;
        std::string reason;  // names the file
    };
    std::vector<Failure> failures;
};

// "Export all" by plan: every image as PNG to its file (an unnamed image first takes its name, without
// setting Modified). Keep spares exactly the files the plan found. An image that cannot be written (a folder
// in the way, a write that fails) is noted and the others are still written.
TExportAllResult ExportAllImages(TForgePack& pack, const TExportAllPlan& plan,
                                 TExistingExports existing = TExistingExports::Replace,
                                 const TPackProgress& progress = {});
// The message after an Export all that could not write every image: a summary (the number written and
// kept) and, as its details, each image not written (index and name) with the reason, a line each. Empty
// when nothing failed.
struct TExportAllReport {
    std::u16string summary;
    std::u16string details;
};
TExportAllReport ExportAllFailureReport(const TForgePack& pack, const TExportAllResult& result,
                                        const std::filesystem::path& folder);
