// configuration.sqlite3 in the states that the editor's reads and stores must survive.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "SQLite3Wrap.h"

// file as a crash in the middle of a store leaves it: the file holds pages the store had written, its
// journal (file + "-journal") the pages they replaced. Before the store, the file held the recent file
// /kept.cmp and the default road tile 7; the store had deleted the recent files.
inline void WriteConfigurationCutOffInAStore(const std::filesystem::path& file)
{
    namespace fs = std::filesystem;
    const fs::path live = file.string() + ".live";
    ASSERT_TRUE(LoadSQLiteLibrary());
    {
        TSQLite3Database writer;
        writer.Open(live.u16string());
        writer.Execute(u"PRAGMA cache_size = 1;"
                       u"CREATE TABLE mru_files (file_name TEXT); INSERT INTO mru_files VALUES ('/kept.cmp');"
                       u"CREATE TABLE settings (key TEXT, value TEXT); INSERT INTO settings VALUES ('DefaultRoad', '7');");
        // A transaction too large for the cache writes pages into the file, its old pages in the journal.
        writer.Execute(u"BEGIN; DELETE FROM mru_files; CREATE TABLE filler (x BLOB);"
                       u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                       u" INSERT INTO filler SELECT randomblob(500) FROM n;");
        // The files as a crash at this moment leaves them.
        ASSERT_TRUE(fs::exists(live.string() + "-journal"));
        fs::copy_file(live, file);
        fs::copy_file(live.string() + "-journal", file.string() + "-journal");
        writer.Execute(u"ROLLBACK;");
    }
    fs::remove(live);
}
