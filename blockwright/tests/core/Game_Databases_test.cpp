/*
 * Checks how game databases beside a map are found and read. GameDatabaseFolders lists the map's
 * folder and then the folders above it. Loadsqlite reads one game.sqlite3 into a shared TGameData:
 * it appends object types from the vehicles table, takes the crate pickup list from the weapons
 * table, and lists each problem as a failure with its row and file. Helpers write real SQLite
 * databases and clean sprite files under a temporary tree, and a counting maker records the
 * textures asked for. The tests cover sprite lookup, hostile rows and schemas, row and allocation
 * limits, warning text and the pixel budget.
 */
#include "Game_Databases.h"

#include <ctime>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../foundation/tests/core/support/cd32_fixtures.h"
#include "Game_DeltaStorage.h"
#include "SQLite3Wrap.h"
#include "alloc_meter.h"
#include "sys_file.h"
#include "sys_format.h"
#include "sys_limits.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// One vehicles row as the tests insert it; id and sprite are bound as text to internal_id and
// sprite_filename.
struct Row {
    std::u16string id, sprite;
    std::optional<std::u16string> isObject;  // nullopt: SQL NULL
};

// Creates a database at file with the given vehicles schema and rows; tests pass another schema to
// get a table the loader must refuse. The weapons table is made only when weapons is non-empty, so
// an empty list gives a database whose missing weapons table the loader reports.
void MakeDatabase(const fs::path& file, const std::vector<Row>& vehicles,
                  const std::vector<std::pair<std::u16string, std::u16string>>& weapons,
                  const std::u16string& vehiclesTable = u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT, is_object TEXT);")
{
    TSQLite3Database db;
    db.Open(file.u16string());
    db.Execute(vehiclesTable);
    for (const Row& r : vehicles) {
        // Each row gets its own prepared statement, bound and stepped once.
        auto insert = db.Prepare(u"INSERT INTO vehicles (internal_id, sprite_filename, is_object) VALUES (?, ?, ?)");
        insert->Bind(1, r.id);
        insert->Bind(2, r.sprite);
        // Leaving parameter 3 unbound makes SQLite store NULL, which is how nullopt reaches
        // is_object.
        if (r.isObject) insert->Bind(3, *r.isObject);
        insert->Step();
    }
    if (!weapons.empty()) db.Execute(u"CREATE TABLE weapons (id TEXT, name TEXT);");
    for (const auto& [id, name] : weapons) {
        auto insert = db.Prepare(u"INSERT INTO weapons (id, name) VALUES (?, ?)");
        insert->Bind(1, id);
        insert->Bind(2, name);
        insert->Step();
    }
}

// Writes a clean w by h sprite, 4 by 8 unless given, after creating the folders above it.
void SaveSprite(const fs::path& p, int w = 4, int h = 8)
{
    fs::create_directories(p.parent_path());
    WriteCd32(CleanSprite(w, h)).SaveToFile(p);
}

// Records the textures asked for instead of making them.
class CountingMaker : public DeltaTextureMaker {
public:
    // Returns the count after recording, so the nth texture asked for gets id n: the third name
    // gives 3, as the first test expects of the bus.
    uint32_t MakeCleanTexture(const std::u16string& name, const Cd32SlotView&) override
    {
        names.push_back(name);
        return static_cast<uint32_t>(names.size());
    }
    std::vector<std::u16string> names;
};

// Each test starts with tmp/a/b created, SQLite loaded and a one-byte file at b/city.cmp, whose
// path the folder search starts from.
class GameDatabases : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the SQLite library no database here can be opened, so the test stops at once.
        ASSERT_TRUE(LoadSQLiteLibrary());
        fs::create_directories(b);
        SaveBytesToFile(map, std::vector<uint8_t>{0});
    }
    TempFolder tmp;
    // b sits inside a, so from the map in b the folders run b, then a, then whatever lies above
    // tmp.
    fs::path a = tmp.path() / "a";
    fs::path b = a / "b";
    fs::path map = b / "city.cmp";
    TDeltaStorage deltas;
    CountingMaker maker;
};

TEST_F(GameDatabases, NearestFirstTypesFromAllWeaponsFromTheFarthest)
{
    // taxi has is_object "0" and lives in cars; bin says "yes" and lives in objects, named Bin in
    // the row but bin.cd32 on disk. In a, the bus has NULL is_object and goes to cars.
    MakeDatabase(b / "game.sqlite3", {{u"taxi", u"taxi", u"0"}, {u"bin", u"Bin", u"yes"}}, {{u"7", u"Rocket"}});
    MakeDatabase(a / "game.sqlite3", {{u"12", u"bus", {}}}, {{u"1", u"Pistol"}, {u"2", u"Uzi"}});
    SaveSprite(b / "cars" / "taxi.cd32");
    SaveSprite(b / "objects" / "bin.cd32");  // letter case forgiven
    // The bus sprite is 2 by 4, so its delta is the only one with CleanRect.Right 2; this ties
    // delta index 2 to a's sprite.
    SaveSprite(a / "cars" / "bus.cd32", 2, 4);
    // Kept to show that reading leaves the database file byte for byte unchanged.
    const auto before = LoadBytesFromFile(b / "game.sqlite3", AnyFileCap);

    const auto folders = GameDatabaseFolders(map);
    ASSERT_GE(folders.size(), 2u);  // what lies above the temporary folder is not ours
    EXPECT_EQ(folders[0], b);
    EXPECT_EQ(folders[1], a);

    TGameData data;
    // Folders are loaded nearest first into one TGameData and one delta store, so types and deltas
    // are numbered b's rows first, then a's: taxi 0, bin 1, bus 2.
    for (const fs::path& f : {b, a}) Loadsqlite(f, f / "game.sqlite3", deltas, &maker, data);
    EXPECT_TRUE(data.Failures.empty()) << (data.Failures.empty() ? "" : std::string(data.Failures[0].Reason.begin(), data.Failures[0].Reason.end()));
    ASSERT_EQ(data.ObjectTypeList.size(), 3u);
    EXPECT_EQ(ObjectTypeItemText(data.ObjectTypeList[0]), u"taxi - taxi");
    EXPECT_EQ(ObjectTypeItemText(data.ObjectTypeList[1]), u"bin - Bin");
    EXPECT_EQ(ObjectTypeItemText(data.ObjectTypeList[2]), u"12 - bus");
    EXPECT_EQ(data.ObjectTypeList[2].DeltaIndex, 2);
    EXPECT_EQ(deltas[2].CleanRect.Right, 2);
    EXPECT_EQ(data.ObjectTypeList[2].SpriteTexture, 3u);
    // a was read last and its weapons replaced b's Rocket: the list is a's Pistol and Uzi behind a
    // None entry with id -1.
    EXPECT_EQ(data.CratePickupList, (TCratePickupList{{u"None", u"-1"}, {u"Pistol", u"1"}, {u"Uzi", u"2"}}));
    EXPECT_EQ(LoadBytesFromFile(b / "game.sqlite3", AnyFileCap), before);

    TNameField field = NameFieldFromString(u"12");
    // Lookup goes by the type's internal id: "12" is a's bus at index 2, and an unknown id gives
    // -1.
    EXPECT_EQ(FindObjectTypeIndex(data.ObjectTypeList, field), 2);
    EXPECT_EQ(FindObjectTypeIndex(data.ObjectTypeList, NameFieldFromString(u"nothing")), -1);
}

TEST_F(GameDatabases, IsObjectPicksTheFolder)
{
    // Each is_object value and whether it counts as an object: yes, 1 and TRUE do; 0, empty, NULL
    // and no do not.
    const std::vector<std::pair<std::optional<std::u16string>, bool>> cases = {
        {u"yes", true}, {u"1", true}, {u"TRUE", true}, {u"0", false}, {u"", false}, {std::nullopt, false}, {u"no", false}};
    std::vector<Row> rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Names s0 to s6, one digit each since there are seven cases.
        const std::u16string name = u"s" + std::u16string(1, char16_t(u'0' + i));
        rows.push_back({name, name, cases[i].first});
        // Each sprite is saved only in the folder its case expects, so a non-negative DeltaIndex
        // shows that the loader looked in that folder.
        SaveSprite(b / (cases[i].second ? "objects" : "cars") / (std::string(name.begin(), name.end()) + ".cd32"));
    }
    MakeDatabase(b / "game.sqlite3", rows, {});
    TGameData data;
    // With no texture maker the sprites are still loaded into deltas.
    Loadsqlite(b, b / "game.sqlite3", deltas, nullptr, data);
    ASSERT_EQ(data.ObjectTypeList.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_GE(data.ObjectTypeList[i].DeltaIndex, 0) << i;
    ASSERT_EQ(data.Failures.size(), 1u);  // only the missing weapons table
    EXPECT_EQ(data.Failures[0].Row, -1);
}

TEST_F(GameDatabases, HostileAndDamagedInputIsListedAndTheRestRead)
{
    SaveSprite(b / "cars" / "good.cd32");
    fs::create_directories(a / "cars");
    // Six bytes that do not make a whole sprite, to be listed as damaged.
    SaveBytesToFile(b / "cars" / "broken.cd32", std::vector<uint8_t>{'A', 'C', 'A', 'R', 9, 9});
    // A valid sprite outside b's cars folder.
    SaveSprite(tmp.path() / "evil.cd32");
    // Rows 1 to 4 name sprites by a parent path, an absolute path, a subfolder and nothing. Rows 5
    // and 6 name a missing file and a damaged one. Only row 7, good, loads.
    MakeDatabase(b / "game.sqlite3",
                 {{u"e1", u"../evil", u"0"}, {u"e2", u"/etc/passwd", u"0"}, {u"e3", u"a/b", u"0"}, {u"e4", u"", u"0"},
                  {u"missing", u"missing", u"0"}, {u"broken", u"broken", u"0"}, {u"good", u"good", u"0"}},
                 {{u"3", u"Flamer"}});
    TGameData data;
    Loadsqlite(b, b / "game.sqlite3", deltas, &maker, data);
    ASSERT_EQ(data.ObjectTypeList.size(), 7u);  // a row whose sprite fails still names a type
    // Only good, the one sprite loaded, gets a delta, 0, and the maker's single call.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data.ObjectTypeList[size_t(i)].DeltaIndex, -1) << i;
    EXPECT_EQ(data.ObjectTypeList[6].DeltaIndex, 0);
    EXPECT_EQ(maker.names.size(), 1u);
    ASSERT_EQ(data.Failures.size(), 6u);
    // Failure rows are one-based rows of the vehicles table, so failures 0 to 5 carry rows 1 to 6.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data.Failures[size_t(i)].Row, i + 1);
    EXPECT_NE(GameDataFailureText(data.Failures[0]).find(u"row 1: "), std::u16string::npos);
    // The missing sprite's failure names the file looked for.
    EXPECT_NE(data.Failures[4].File.find(u"missing.cd32"), std::u16string::npos);
    // None and Flamer.
    EXPECT_EQ(data.CratePickupList.size(), 2u);

    // Whole databases that fail: each listed with its file, the others read.
    const std::vector<std::pair<std::u16string, std::string>> broken = {
        {u"CREATE TABLE cars (x TEXT);", "vehicles"},
        {u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT);", "Cannot find column 'is_object'"}};
    for (const auto& [table, reason] : broken) {
        fs::remove(a / "game.sqlite3");
        // No rows and no weapons table, so each case has just the vehicles failure and the weapons
        // failure.
        MakeDatabase(a / "game.sqlite3", {}, {}, table);
        TGameData d;
        // A list filled before the load, to see what a failed weapons read does to it.
        d.CratePickupList.push_back({u"Old", u"9"});
        Loadsqlite(a, a / "game.sqlite3", deltas, nullptr, d);
        ASSERT_EQ(d.Failures.size(), 2u) << reason;  // the vehicles and the weapons table
        EXPECT_THAT(std::string(d.Failures[0].Reason.begin(), d.Failures[0].Reason.end()), HasSubstr(reason));
        EXPECT_EQ(d.Failures[0].File, (a / "game.sqlite3").u16string());
        EXPECT_EQ(d.CratePickupList.size(), 2u);  // a weapons table that does not prepare replaces nothing
    }
    // 2048 bytes of one value, not a SQLite database: the load must list a failure, read no types
    // and leave the file as it was.
    SaveBytesToFile(a / "game.sqlite3", std::vector<uint8_t>(2048, 0x5A));
    TGameData d;
    Loadsqlite(a, a / "game.sqlite3", deltas, nullptr, d);
    EXPECT_FALSE(d.Failures.empty());
    EXPECT_TRUE(d.ObjectTypeList.empty());
    EXPECT_EQ(LoadBytesFromFile(a / "game.sqlite3", AnyFileCap), std::vector<uint8_t>(2048, 0x5A));
}

TEST_F(GameDatabases, OnlyRegularFilesCount)
{
    // A folder named like the database sits in a, on the search path.
    fs::create_directories(a / "game.sqlite3");  // a folder of that name
    MakeDatabase(b / "game.sqlite3", {}, {{u"5", u"Mine"}});
    // ReadGameDatabases reads along the folders from the map. The folder in a is not taken for a
    // database, so nothing fails and b's Mine ends the list.
    const TGameData data = ReadGameDatabases(map, deltas, nullptr);
    EXPECT_TRUE(data.Failures.empty());
    EXPECT_EQ(data.CratePickupList.back().Name, u"Mine");
    const auto folders = GameDatabaseFolders(map);
    // a is left out of the folder list, since its game.sqlite3 is a folder.
    EXPECT_EQ(std::count(folders.begin(), folders.end(), a), 0);
}

// CPU time used by the process, in seconds, from CLOCK_PROCESS_CPUTIME_ID; time spent waiting is
// not counted.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A UTF-8 copy for gtest messages and HasSubstr, which take narrow strings.
std::string Utf8(const std::u16string& s)
{
    return UTF16ToUTF8(s);
}

// Databases made to hold an open for ever or to make it allocate without end: each is refused where it
// tries (a view, rows past the limit) and says so, stays within 512 MiB, loads each sprite it names once,
// and leaves the weapons it could read. The time taken is only a guard against a hang.
TEST_F(GameDatabases, HostileDatabasesAreReadWithinBounds)
{
    constexpr char16_t kTable[] = u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT, is_object TEXT);";
    // Creates table t holding 1 to 10; the twelve-copy joins in the cross-join views would make
    // 10^12 rows.
    constexpr char16_t kTen[] = u"CREATE TABLE t (x); WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                                u"WHERE n < 10) INSERT INTO t SELECT n FROM c;";
    struct Case {
        const char* name;
        std::u16string schema;
        size_t types;  // object types read
        int sprites;  // sprite files loaded
        std::string failure;  // in the first failure; "" for none
    };
    // Views of any kind are refused as not plain tables. The 100,000-row table is read up to
    // MaxGameDataRows, 4096, and the other 95904 are counted in the failure. All rows of a case
    // name one sprite, one or big.
    const std::vector<Case> cases = {
        {"view", u"CREATE TABLE v (internal_id, sprite_filename, is_object); CREATE VIEW vehicles AS SELECT * FROM v;",
         0, 0, "vehicles is not a plain table"},
        {"cross-join view",
         std::u16string(kTen) + u"CREATE VIEW vehicles AS SELECT a.x AS internal_id, 'one' AS sprite_filename, "
                                u"'0' AS is_object FROM t a, t b, t c, t d, t e, t f, t g, t h, t i, t j, t k, t l;",
         0, 0, "vehicles is not a plain table"},
        {"recursive view",
         u"CREATE VIEW vehicles AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
         u"SELECT n AS internal_id, 'one' AS sprite_filename, '0' AS is_object FROM r;",
         0, 0, "vehicles is not a plain table"},
        {"100,000 rows",
         std::u16string(kTable) + u"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 100000) "
                                  u"INSERT INTO vehicles SELECT n, 'one', '0' FROM c;",
         size_t(MaxGameDataRows), 1, "only the first 4096 rows read; ... and 95904 more rows not read"},
        {"1000 rows naming one sprite",
         std::u16string(kTable) + u"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 1000) "
                                  u"INSERT INTO vehicles SELECT n, 'big', '0' FROM c;",
         1000, 1, ""},
        {"trigger",
         std::u16string(kTable) + kTen + u"INSERT INTO vehicles VALUES ('a', 'one', '0');"
                                         u"CREATE TRIGGER grow AFTER INSERT ON vehicles BEGIN INSERT INTO t SELECT * FROM t; END;",
         1, 1, ""},
        {"weapons as a cross-join view",
         std::u16string(kTable) + kTen + u"CREATE VIEW weapons AS SELECT a.x AS id, b.x AS name FROM t a, t b, t c, t d, "
                                         u"t e, t f, t g, t h, t i, t j, t k, t l;",
         0, 0, "weapons is not a plain table"},
    };
    SaveSprite(b / "cars" / "one.cd32");
    // big.cd32 is 256 by 256 and is named by all 1000 rows of its case.
    SaveSprite(b / "cars" / "big.cd32", 256, 256);
    const fs::path file = b / "game.sqlite3";
    for (const Case& c : cases) {
        fs::remove(file);
        {
            TSQLite3Database db;
            db.Open(file.u16string());
            db.Execute(c.schema);
            // Unless the schema makes its own weapons, a one-row weapons table holding Gun is
            // added, so each case also checks that Gun is read.
            if (c.schema.find(u"weapons") == std::u16string::npos)
                db.Execute(u"CREATE TABLE weapons (id TEXT, name TEXT); INSERT INTO weapons VALUES ('4', 'Gun');");
        }
        // A fresh delta store per case, so Count gives this case's sprite loads alone.
        TDeltaStorage sprites;
        TGameData data;
        // Peak allocation is measured from here, over the load only.
        AllocMeter::Reset();
        const double start = CpuSeconds();
        Loadsqlite(b, file, sprites, &maker, data);
        // A bound of 60 CPU seconds, far beyond what reading these small tables needs.
        EXPECT_LT(CpuSeconds() - start, 60.0) << c.name << ": hangs";
        // 512 MiB, written as 512 shifted left by 20.
        EXPECT_LT(AllocMeter::PeakBytes(), size_t{512} << 20) << c.name;
        EXPECT_EQ(data.ObjectTypeList.size(), c.types) << c.name;
        EXPECT_EQ(sprites.Count(), c.sprites) << c.name << ": a sprite file is loaded once";
        // All rows name the same sprite, so every type shares delta 0.
        for (const TObjectType& t : data.ObjectTypeList) EXPECT_EQ(t.DeltaIndex, 0) << c.name;
        if (c.failure.empty()) {
            EXPECT_TRUE(data.Failures.empty()) << c.name << ": " << Utf8(GameDataWarningText(data.Failures));
        } else {
            ASSERT_FALSE(data.Failures.empty()) << c.name;
            EXPECT_THAT(Utf8(data.Failures[0].Reason), HasSubstr(c.failure)) << c.name;
            // The failure of a whole table carries row -1.
            EXPECT_EQ(data.Failures[0].Row, -1) << c.name;
        }
        if (c.schema.find(u"weapons") == std::u16string::npos)
            EXPECT_EQ(data.CratePickupList.back().Name, u"Gun") << c.name;
    }
}

TEST_F(GameDatabases, AMissingSpriteIsReportedOnceAndTheWarningShowsTwentyLines)
{
    std::vector<Row> rows;
    // Thirty rows name gone0 to gone24 by i mod 25, so rows 26 to 30 repeat the sprites of rows 1
    // to 5.
    for (int i = 0; i < 30; ++i) rows.push_back({u"r", u"gone" + UTF8ToUTF16(std::to_string(i % 25)), u"0"});
    MakeDatabase(b / "game.sqlite3", rows, {{u"1", u"Pistol"}});
    TGameData data;
    Loadsqlite(b, b / "game.sqlite3", deltas, nullptr, data);
    ASSERT_EQ(data.Failures.size(), 25u);  // rows 26 to 30 name sprites already reported
    const std::u16string text = GameDataWarningText(data.Failures);
    // 21 carriage returns: the text lists rows 1 to 20 and ends on a line counting the 5 left out
    // of 25.
    EXPECT_EQ(std::count(text.begin(), text.end(), u'\r'), 21);
    EXPECT_THAT(Utf8(text), HasSubstr("row 20: "));
    EXPECT_THAT(Utf8(text), ::testing::Not(HasSubstr("row 21: ")));
    EXPECT_THAT(Utf8(text), ::testing::EndsWith("\r... and 5 more"));
    // No failures give an empty text.
    EXPECT_EQ(GameDataWarningText({}), u"");
}

TEST_F(GameDatabases, TheSpritesOfAnOpenStayWithinThePixelBudget)
{
    // Sprite files as large as the budget allows are stood in for by a source that does not load them.
    MakeDatabase(b / "game.sqlite3", {{u"a", u"a", u"0"}, {u"b", u"b", u"0"}, {u"c", u"c", u"0"}}, {});
    // Each empty file is stretched to two fifths of MaxPackPixelBytes. The first two come to four
    // fifths; the third would bring the total to six fifths, past the budget.
    for (const char* n : {"a", "b", "c"}) {
        fs::create_directories(b / "cars");
        std::ofstream(b / "cars" / (std::string(n) + ".cd32")).close();
        fs::resize_file(b / "cars" / (std::string(n) + ".cd32"), (MaxPackPixelBytes / 5) * 2);
    }
    int loads = 0;
    TSpriteSource source;
    // Counts the loads and returns 0, then 1, as the loaded sprites' values.
    source.Load = [&loads](const fs::path&) { return loads++; };
    TGameData data;
    // This overload reads sprites through the given source.
    Loadsqlite(b, b / "game.sqlite3", source, data);
    EXPECT_EQ(loads, 2);
    ASSERT_EQ(data.Failures.size(), 2u);  // the third sprite, and the missing weapons table
    // The refused sprite is the third row's.
    EXPECT_EQ(data.Failures[0].Row, 3);
    EXPECT_THAT(Utf8(data.Failures[0].Reason), HasSubstr("pixel budget"));
}

}  // namespace
