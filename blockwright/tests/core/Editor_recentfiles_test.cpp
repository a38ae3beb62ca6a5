#include "Editor_recentfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "SQLite3Wrap.h"
#include "support/config_fixtures.h"
#include "sysedit_defaults.h"
#include "sys_file.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

class RecentFiles : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadSQLiteLibrary()); }
    TempFolder tmp;
    fs::path db = tmp.path() / "configuration.sqlite3";
};

// Everything in the folder, in name order.
std::vector<fs::path> Listed(const fs::path& folder)
{
    std::vector<fs::path> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::u16string Abs(const std::u16string& name)
{
    return (fs::current_path() / fs::path(name)).lexically_normal().u16string();
}

TEST_F(RecentFiles, AddMovesToTheTopAndKeepsTen)
{
    TRecentFiles list;
    for (int i = 0; i < 10; ++i) AddToMruList(list, u"m" + std::u16string(1, char16_t(u'0' + i)) + u".cmp");
    EXPECT_EQ(list.front(), Abs(u"m9.cmp"));
    EXPECT_EQ(list.back(), Abs(u"m0.cmp"));

    AddToMruList(list, u"./x/../m3.cmp");  // the same file under another spelling moves to the top
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), Abs(u"m3.cmp"));
    EXPECT_EQ(std::count(list.begin(), list.end(), Abs(u"m3.cmp")), 1);

    AddToMruList(list, u"eleventh.cmp");  // the oldest goes
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), Abs(u"eleventh.cmp"));
    EXPECT_EQ(std::find(list.begin(), list.end(), Abs(u"m0.cmp")), list.end());

    AddToMruList(list, u"M3.cmp");  // letter case makes another file
    EXPECT_EQ(list[0], Abs(u"M3.cmp"));
    EXPECT_EQ(list[2], Abs(u"m3.cmp"));
}

TEST_F(RecentFiles, StoredInOrderWithAnyCharactersAndReadBack)
{
    const TRecentFiles names{u"/maps/it's.cmp", u"/maps/a & b.cmp", u"/maps/Straße/Ærø.cmp", u"/maps/x');drop table mru_files;--"};
    SaveMRUList(db, names);  // the database and its tables are created
    EXPECT_EQ(LoadMRUList(db), names);

    TSQLite3Database check;
    check.Open(db.u16string(), SQLITE_OPEN_READONLY);
    auto rows = check.Prepare(u"SELECT file_name FROM mru_files ORDER BY rowid");
    TRecentFiles stored;
    while (rows->Step() == SQLITE_ROW) stored.push_back(rows->ColumnText(0));
    EXPECT_EQ(stored, names);
    auto settings = check.Prepare(u"SELECT key, value FROM settings");  // the settings window's table exists
    EXPECT_EQ(settings->Step(), SQLITE_DONE);

    SaveMRUList(db, {u"/only.cmp"});
    EXPECT_EQ(LoadMRUList(db), TRecentFiles{u"/only.cmp"});
}

TEST_F(RecentFiles, AMissingTableIsCreated)
{
    {
        TSQLite3Database d;
        d.Open(db.u16string());
        d.Execute(u"CREATE TABLE other (a TEXT);");
    }
    EXPECT_TRUE(LoadMRUList(db).empty());
    SaveMRUList(db, {u"/a.cmp"});
    EXPECT_EQ(LoadMRUList(db), TRecentFiles{u"/a.cmp"});
}

TEST_F(RecentFiles, ADamagedFileIsReportedAndLeftAsItWas)
{
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 131 + 7);
    SaveBytesToFile(db, noise);
    EXPECT_THROW(LoadMRUList(db), std::exception);
    EXPECT_THROW(SaveMRUList(db, {u"/a.cmp"}), std::exception);
    EXPECT_EQ(LoadBytesFromFile(db, AnyFileCap), noise);

    const fs::path wrong = tmp.path() / "wrong.sqlite3";
    {
        TSQLite3Database d;
        d.Open(wrong.u16string());
        d.Execute(u"CREATE TABLE mru_files (name INTEGER);");
    }
    const auto before = LoadBytesFromFile(wrong, AnyFileCap);
    EXPECT_THROW(LoadMRUList(wrong), std::exception);
    EXPECT_THROW(SaveMRUList(wrong, {u"/a.cmp"}), std::exception);
    EXPECT_EQ(LoadBytesFromFile(wrong, AnyFileCap), before);

    fs::create_directory(tmp.path() / "folder.sqlite3");
    EXPECT_THROW(LoadMRUList(tmp.path() / "folder.sqlite3"), ESQLite3Error);
}

// Reading, at start-up, makes nothing: no folder, no file. The first store makes both.
TEST_F(RecentFiles, ReadingMakesNothingAndTheFirstStoreMakesTheFileAndItsFolder)
{
    const fs::path folder = tmp.path() / "config" / "Blockwright";
    const fs::path file = folder / "configuration.sqlite3";
    EXPECT_TRUE(LoadMRUList(file).empty());
    EXPECT_EQ(LoadDefaultTiles(file), TDefaultTileNumbers{});
    EXPECT_FALSE(fs::exists(tmp.path() / "config"));

    SaveMRUList(file, {u"/a.cmp"});
    EXPECT_EQ(LoadMRUList(file), TRecentFiles{u"/a.cmp"});
    EXPECT_EQ(Listed(folder), std::vector<fs::path>{file});  // and no journal left beside it
}

// A store cut off by a crash leaves its journal, which only a connection that may write rolls back. A
// read at start does so when the file can be written, making nothing else: the list and the tiles read
// as they were before the store.
TEST_F(RecentFiles, ReadingAFileWhoseStoreWasCutOffRollsItBack)
{
    const fs::path journal = db.string() + "-journal";
    const std::pair<const char*, std::function<void()>> firstReads[] = {
        {"the recent files", [&] { EXPECT_EQ(LoadMRUList(db), TRecentFiles{u"/kept.cmp"}); }},
        {"the default tiles", [&] { EXPECT_EQ(LoadDefaultTiles(db)[BoxRoad], 7); }},
    };
    for (const auto& [name, read] : firstReads) {
        SCOPED_TRACE(name);
        fs::remove(db);
        fs::remove(journal);
        WriteConfigurationCutOffInAStore(db);
        read();
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_EQ(Listed(tmp.path()), std::vector<fs::path>{db});  // nothing made beside it
        EXPECT_EQ(LoadMRUList(db), TRecentFiles{u"/kept.cmp"});
        EXPECT_EQ(LoadDefaultTiles(db)[BoxRoad], 7);
    }
}

// One that cannot be written is refused by reads and stores alike, and left as it is; once it can be
// written, the store's opening rolls it back and the run's names go on top of the stored list.
TEST_F(RecentFiles, AFileWhoseStoreWasCutOffIsLeftAloneUntilItCanBeWritten)
{
    const fs::path journal = db.string() + "-journal";
    WriteConfigurationCutOffInAStore(db);
    fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto fileBefore = LoadBytesFromFile(db, AnyFileCap);
    const auto journalBefore = LoadBytesFromFile(journal, AnyFileCap);

    EXPECT_THROW(LoadMRUList(db), EConfigurationCutOff);
    EXPECT_THROW(LoadDefaultTiles(db), EConfigurationCutOff);
    EXPECT_THROW(StoredMRUListWith(db, {u"/new.cmp"}), EConfigurationCutOff);
    EXPECT_THROW(SaveMRUList(db, {u"/new.cmp"}), EConfigurationCutOff);
    EXPECT_TRUE(LoadBytesFromFile(db, AnyFileCap) == fileBefore);
    ASSERT_TRUE(fs::exists(journal));
    EXPECT_TRUE(LoadBytesFromFile(journal, AnyFileCap) == journalBefore);

    fs::permissions(db, fs::perms::owner_write, fs::perm_options::add);
    const TRecentFiles recovered = StoredMRUListWith(db, {u"/b.cmp", u"/a.cmp"});
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(recovered, (TRecentFiles{u"/b.cmp", u"/a.cmp", u"/kept.cmp"}));
    SaveMRUList(db, recovered);
    EXPECT_EQ(LoadMRUList(db), recovered);
    EXPECT_EQ(LoadDefaultTiles(db)[BoxRoad], 7);
}

// The settings are the user's: never beside the program, even where the program's folder can be written.
TEST_F(RecentFiles, ConfigurationPathIsTheUsersOwn)
{
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const char* xdgWas = std::getenv("XDG_CONFIG_HOME");
    const std::string xdg = xdgWas != nullptr ? xdgWas : "";
    const fs::path program = tmp.path() / "program";
    fs::create_directories(program);  // writable, as a build folder or /usr/bin is for root
    const fs::path file = "configuration.sqlite3";

    setenv("XDG_CONFIG_HOME", (tmp.path() / "xdg").c_str(), 1);
    setenv("HOME", (tmp.path() / "home").c_str(), 1);
    EXPECT_EQ(ConfigurationDatabasePath(program), tmp.path() / "xdg" / "Blockwright" / file);
    EXPECT_FALSE(fs::exists(tmp.path() / "xdg"));  // naming the place makes nothing
    for (const char* unusable : {"", "relative/path"}) {
        setenv("XDG_CONFIG_HOME", unusable, 1);
        EXPECT_EQ(ConfigurationDatabasePath(program), tmp.path() / "home" / ".config" / "Blockwright" / file) << unusable;
    }
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ConfigurationDatabasePath(program), tmp.path() / "home" / ".config" / "Blockwright" / file);
    unsetenv("HOME");
    EXPECT_EQ(ConfigurationDatabasePath(program), program / file);  // nobody's folder is known

    SetConfigurationDatabasePath(tmp.path() / "mine.sqlite3");
    EXPECT_EQ(ConfigurationDatabasePath("/nowhere"), tmp.path() / "mine.sqlite3");
    SetConfigurationDatabasePath({});
    if (!home.empty()) setenv("HOME", home.c_str(), 1);
    if (xdgWas != nullptr) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
}

}  // namespace
