// The game-database reader on arbitrary bytes, as the editor's open feeds it: each input becomes the
// game.sqlite3 of a private folder. Nothing may crash, and every sprite the reader asks for must lie
// in that folder's cars/ or objects/.
#include "Game_Databases.h"
#include "SQLite3Wrap.h"
#include "sys_code_report.h"
#include "sys_dialogs.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path g_folder;

bool InsideSpriteFolder(const std::filesystem::path& file)
{
    const std::filesystem::path normal = file.lexically_normal();
    const std::filesystem::path parent = normal.parent_path();
    return !normal.filename().empty() && (parent == g_folder / "cars" || parent == g_folder / "objects");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static DefaultAnswerDialogs dialogs(false);
    SetDialogs(&dialogs);
    SetDebugLogSink({});
    if (!LoadSQLiteLibrary()) std::abort();
    std::string pattern = (std::filesystem::temp_directory_path() / "gamedb-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    g_folder = std::filesystem::path(pattern).lexically_normal();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path database = g_folder / "game.sqlite3";
    std::error_code ec;
    std::filesystem::remove(g_folder / "game.sqlite3-journal", ec);
    {
        // A plain write: the atomic save's flush to disk would dominate every run.
        std::ofstream out(database, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }

    TSpriteSource sprites;
    int32_t loaded = 0;
    sprites.Load = [&](const std::filesystem::path& file) {
        if (!InsideSpriteFolder(file)) std::abort();
        return loaded++;
    };
    TGameData result;
    Loadsqlite(g_folder, database, sprites, result);
    if (result.CratePickupList.empty() || result.CratePickupList[0].Id != u"-1") std::abort();
    return 0;
}
