// The recent map files and the configuration database that keeps them.
//
// configuration.sqlite3 holds the tables mru_files (file_name TEXT: one recent file per row, in display
// order) and settings (key TEXT, value TEXT; the settings window's). Only OpenConfigurationDatabase, the
// opening of a store, creates the folder, the file or the tables: reading opens the file read-only
// (writing only to roll back a store that a crash cut off) and reads a missing one as empty. A damaged
// or foreign file is reported, never replaced; nor is one the user made read-only.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "SQLite3Wrap.h"

inline constexpr size_t MaxRecentFiles = 10;

// Recent map files, newest first.
using TRecentFiles = std::vector<std::u16string>;

// The name as the list keeps and compares it: absolute and lexically normal ("./x/../a.cmp" is
// "<cwd>/a.cmp"). Letter case is kept: Linux file names differ by it.
std::u16string RecentFileKey(const std::u16string& name);
// Puts name at the top; an entry for the same file moves there, and the list keeps the newest
// MaxRecentFiles names.
void AddToMruList(TRecentFiles& list, const std::u16string& name);

// Where configuration.sqlite3 lives: the override when one is set; else in $XDG_CONFIG_HOME/Blockwright
// (~/.config/Blockwright when that is unset or not absolute); in programFolder only when neither
// XDG_CONFIG_HOME nor HOME is known. Nothing is made here.
std::filesystem::path ConfigurationDatabasePath(const std::filesystem::path& programFolder);
// Tests and tools point the configuration elsewhere (an empty path removes the override).
void SetConfigurationDatabasePath(const std::filesystem::path& path);

// A store of the file was cut off and the file cannot be written: its journal, which only a writing
// connection rolls back, stays, and the file cannot be read or stored until it can be written.
class EConfigurationCutOff : public ESQLite3Error {
public:
    using ESQLite3Error::ESQLite3Error;
};

// Opens the database read-write, making its folder, the file and the two tables when they are absent.
// ESQLite3Error (with SQLite's reason) for a damaged or locked file, a path that is not a regular file,
// a file made read-only (EConfigurationCutOff when it has a journal), or a missing library.
void OpenConfigurationDatabase(TSQLite3Database& db, const std::filesystem::path& path);
// Opens the database for a read; false, with nothing opened or made, when there is no file. Read-only,
// unless a store cut off by a crash left its journal and the file can be written: then the opening may
// write, so that the first read rolls the journal back. ESQLite3Error as above; EConfigurationCutOff
// when such a file cannot be written.
bool OpenConfigurationForReading(TSQLite3Database& db, const std::filesystem::path& path);

// The list as stored, in rowid order; empty without the file or its table. ESQLite3Error or
// std::runtime_error (a table of the wrong shape) when it cannot be read.
TRecentFiles LoadMRUList(const std::filesystem::path& databasePath);
// For the first store after a read that was refused: the stored list, read through the store's
// opening, with the names of list on top in their order. ESQLite3Error or std::runtime_error as for
// the store.
TRecentFiles StoredMRUListWith(const std::filesystem::path& databasePath, const TRecentFiles& list);
// Replaces the stored list in one transaction, every name a bound parameter. On an error the
// transaction is rolled back, the database closed, and the error thrown on.
void SaveMRUList(const std::filesystem::path& databasePath, const TRecentFiles& list);
