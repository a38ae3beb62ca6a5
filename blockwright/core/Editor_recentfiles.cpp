/*
 * Keeps the recent-files list and stores it in an SQLite configuration database. Every list entry
 * is a normalized absolute key, newest first, capped at MaxRecentFiles. Reads go through
 * OpenConfigurationForReading, which creates nothing and opens read-only, except when a journal
 * left behind must be rolled back. Stores go through OpenConfigurationDatabase, which creates the
 * folder, the file and both tables. SaveMRUList replaces every row in one transaction, and
 * StoredMRUListWith merges a list into the stored one. ConfigurationDatabasePath chooses the file,
 * unless SetConfigurationDatabasePath has set a process-wide override.
 */
#include "Editor_recentfiles.h"


#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "SQLite3Wrap.h"
#include "sys_file.h"
#include "sys_format.h"

#include <unistd.h>

namespace {

// Empty means no override; SetConfigurationDatabasePath writes it and ConfigurationDatabasePath
// returns it before looking at the environment.
std::filesystem::path g_configOverride;

}  // namespace

std::u16string RecentFileKey(const std::u16string& name)
{
    std::error_code ec;
    std::filesystem::path p(name);
    std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    // When the absolute path cannot be made, the name as given is normalized instead, so the key
    // may stay relative.
    if (ec) absolute = p;
    return absolute.lexically_normal().u16string();
}

void AddToMruList(TRecentFiles& list, const std::u16string& name)
{
    const std::u16string key = RecentFileKey(name);
    // Every entry is compared by its key, so an earlier entry with another spelling of the same
    // file is removed too, as is every duplicate.
    std::erase_if(list, [&](const std::u16string& entry) { return RecentFileKey(entry) == key; });
    // The key, not the name as passed, is inserted, so the list holds only normalized names.
    list.insert(list.begin(), key);
    // The oldest entries past the cap are dropped.
    if (list.size() > MaxRecentFiles) list.resize(MaxRecentFiles);
}

std::filesystem::path ConfigurationDatabasePath(const std::filesystem::path& programFolder)
{
    constexpr const char* FileName = "configuration.sqlite3";
    if (!g_configOverride.empty()) return g_configOverride;
    // Each user's own settings, never a file beside the executable that every user would share.
    std::filesystem::path base;
    // XDG_CONFIG_HOME counts only when it starts with '/', and HOME only when it is not empty.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0)
        base = std::filesystem::path(home) / ".config";
    else
        return programFolder / FileName;
    return base / "Blockwright" / FileName;
}

void SetConfigurationDatabasePath(const std::filesystem::path& path)
{
    g_configOverride = path;
}

namespace {

// False when nothing is at path; ESQLite3Error when something other than a regular file is.
bool ConfigurationFileExists(const std::filesystem::path& path)
{
    std::error_code ec;
    // With the error_code overload, a status that cannot be determined reads as nothing there, so
    // such a path counts as absent.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return false;
    if (!std::filesystem::is_regular_file(status))
        throw ESQLite3Error("SQLite3 error: " + path.string() + " is not a regular file");
    return true;
}

// SQLite's rollback journal beside the file: a store was cut off (or runs in another program).
bool HasJournal(const std::filesystem::path& path)
{
    std::error_code ec;
    // The journal is the file's path with "-journal" appended; an error while checking reads as no
    // journal.
    return std::filesystem::exists(path.string() + "-journal", ec);
}

bool CanRollBack(const std::filesystem::path& path)
{
    // A rollback deletes the journal in the folder, so the folder needs write and search access as
    // well as the file being writable; a bare file name is checked against the current folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    return !IsReadOnlyFile(path) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool HasMruTable(TSQLite3Database& db)
{
    auto existing = db.Prepare(u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'mru_files'");
    // True only when the count query yields a row with a count above 0.
    return existing->Step() == SQLITE_ROW && existing->ColumnInt(0) > 0;
}

}  // namespace

bool OpenConfigurationForReading(TSQLite3Database& db, const std::filesystem::path& path)
{
    if (!ConfigurationFileExists(path)) return false;
    // A store cut off by a crash is rolled back by the first read of a connection that may write; one
    // that may not is refused. Without CREATE the opening makes nothing that was not there.
    const bool journal = HasJournal(path);
    const bool recover = journal && CanRollBack(path);
    // Neither flag includes SQLITE_OPEN_CREATE, so a missing file is never made here.
    db.Open(path.u16string(), recover ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    // No journal means a plain read-only open; a writable file with a journal is rolled back by
    // its first read.
    if (!journal || recover) return true;
    try {
        // The remaining case is a journal that cannot be rolled back: the probe makes SQLite read
        // the file now, and any step that yields no row goes to db.Check.
        auto probe = db.Prepare(u"SELECT count(*) FROM sqlite_master");
        if (const int step = probe->Step(); step != SQLITE_ROW) db.Check(step);
    } catch (const ESQLite3Error& e) {
        db.Close();
        // The connection is closed first, so a caller that catches the cut-off error holds no open
        // file.
        throw EConfigurationCutOff(e.what());
    }
    return true;
}

void OpenConfigurationDatabase(TSQLite3Database& db, const std::filesystem::path& path)
{
    // A read-only file is refused before it is opened; with a journal it reports that it was cut
    // off.
    if (IsReadOnlyFile(path)) {
        const std::string reason = "SQLite3 error: " + path.string() + " is read-only";
        if (HasJournal(path)) throw EConfigurationCutOff(reason);
        throw ESQLite3Error(reason);
    }
    if (!ConfigurationFileExists(path) && path.has_parent_path()) {
        std::error_code ec;
        // The folder is made only for a missing file; the error is ignored, so the open that
        // follows reports the failure.
        std::filesystem::create_directories(path.parent_path(), ec);  // a failure is SQLite's to report
    }
    db.Open(path.u16string());
    // A table of the wrong shape is refused before anything is written to the file.
    if (HasMruTable(db)) db.Prepare(u"SELECT file_name FROM mru_files");
    // IF NOT EXISTS keeps existing tables and their rows.
    db.Execute(u"CREATE TABLE IF NOT EXISTS mru_files (file_name TEXT);"
               u"CREATE TABLE IF NOT EXISTS settings (key TEXT, value TEXT);");
}

namespace {

TRecentFiles ReadMruRows(TSQLite3Database& db)
{
    TRecentFiles list;
    auto statement = db.Prepare(u"SELECT file_name FROM mru_files ORDER BY rowid");
    const int column = statement->ColumnIndexByName(u"file_name");
    while (statement->Step() == SQLITE_ROW) {
        // The cap counts kept names only, so rows with empty names are skipped without using up a
        // place.
        if (list.size() == MaxRecentFiles) break;
        std::u16string name = statement->ColumnText(column);
        if (!name.empty()) list.push_back(std::move(name));
    }
    return list;
}

}  // namespace

TRecentFiles LoadMRUList(const std::filesystem::path& databasePath)
{
    TSQLite3Database db;
    // A missing file or table reads as an empty list, and nothing is created on disk.
    if (!OpenConfigurationForReading(db, databasePath) || !HasMruTable(db)) return {};
    return ReadMruRows(db);
}

TRecentFiles StoredMRUListWith(const std::filesystem::path& databasePath, const TRecentFiles& list)
{
    TSQLite3Database db;
    OpenConfigurationDatabase(db, databasePath);
    TRecentFiles merged = ReadMruRows(db);
    // The list is walked oldest first so that each newer name lands on top; for example, stored
    // {c} and list {a, b} give {b, c} and then {a, b, c}.
    for (auto name = list.rbegin(); name != list.rend(); ++name) AddToMruList(merged, *name);
    return merged;
}

void SaveMRUList(const std::filesystem::path& databasePath, const TRecentFiles& list)
{
    TSQLite3Database db;
    OpenConfigurationDatabase(db, databasePath);
    // The delete and the inserts run in one transaction, so the stored list is either the old one
    // or the new one in full.
    db.Execute(u"BEGIN TRANSACTION;");
    try {
        db.Execute(u"delete from mru_files;");
        for (const std::u16string& name : list) {
            auto insert = db.Prepare(u"insert into mru_files (file_name) values(?)");
            // Each name is bound as a parameter, so quotes in a file name cannot change the
            // statement.
            insert->Bind(1, name);
            insert->Step();
        }
        db.Execute(u"END TRANSACTION;");
    } catch (...) {
        try {
            // A failing ROLLBACK is swallowed, so the error that is rethrown is the one that
            // stopped the store.
            db.Execute(u"ROLLBACK;");
        } catch (...) {
        }
        db.Close();
        throw;
    }
}
