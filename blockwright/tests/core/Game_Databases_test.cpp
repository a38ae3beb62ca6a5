#include "Game_Databases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../foundation/tests/core/support/cd32_fixtures.h"
#include "Game_DeltaStorage.h"
#include "SQLite3Wrap.h"
#include "sys_file.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct Row {
    std::u16string id, sprite;
    std::optional<std::u16string> isObject;  // nullopt: SQL NULL
};

void MakeDatabase(const fs::path& file, const std::vector<Row>& vehicles,
                  const std::vector<std::pair<std::u16string, std::u16string>>& weapons,
                  const std::u16string& vehiclesTable = u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT, is_object TEXT);")
{
    TSQLite3Database db;
    db.Open(file.u16string());
    db.Execute(vehiclesTable);
    for (const Row& r : vehicles) {
        auto insert = db.Prepare(u"INSERT INTO vehicles (internal_id, sprite_filename, is_object) VALUES (?, ?, ?)");
        insert->Bind(1, r.id);
        insert->Bind(2, r.sprite);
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

void SaveSprite(const fs::path& p, int w = 4, int h = 8)
{
    fs::create_directories(p.parent_path());
    WriteCd32(CleanSprite(w, h)).SaveToFile(p);
}

// Records the textures asked for instead of making them.
class CountingMaker : public DeltaTextureMaker {
public:
    uint32_t MakeCleanTexture(const std::u16string& name, const Cd32Slot&) override
    {
        names.push_back(name);
        return static_cast<uint32_t>(names.size());
    }
    std::vector<std::u16string> names;
};

class GameDatabases : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadSQLiteLibrary());
        fs::create_directories(b);
        SaveBytesToFile(map, std::vector<uint8_t>{0});
    }
    TempFolder tmp;
    fs::path a = tmp.path() / "a";
    fs::path b = a / "b";
    fs::path map = b / "city.cmp";
    TDeltaStorage deltas;
    CountingMaker maker;
};

TEST_F(GameDatabases, NearestFirstTypesFromAllWeaponsFromTheFarthest)
{
    MakeDatabase(b / "game.sqlite3", {{u"taxi", u"taxi", u"0"}, {u"bin", u"Bin", u"yes"}}, {{u"7", u"Rocket"}});
    MakeDatabase(a / "game.sqlite3", {{u"12", u"bus", {}}}, {{u"1", u"Pistol"}, {u"2", u"Uzi"}});
    SaveSprite(b / "cars" / "taxi.cd32");
    SaveSprite(b / "objects" / "bin.cd32");  // letter case forgiven
    SaveSprite(a / "cars" / "bus.cd32", 2, 4);
    const auto before = LoadBytesFromFile(b / "game.sqlite3");

    const auto folders = GameDatabaseFolders(map);
    ASSERT_GE(folders.size(), 2u);  // what lies above the temporary folder is not ours
    EXPECT_EQ(folders[0], b);
    EXPECT_EQ(folders[1], a);

    TGameData data;
    for (const fs::path& f : {b, a}) Loadsqlite(f, f / "game.sqlite3", deltas, &maker, data);
    EXPECT_TRUE(data.Failures.empty()) << (data.Failures.empty() ? "" : std::string(data.Failures[0].Reason.begin(), data.Failures[0].Reason.end()));
    ASSERT_EQ(data.ObjectTypeList.size(), 3u);
    EXPECT_EQ(ObjectTypeItemText(data.ObjectTypeList[0]), u"taxi - taxi");
    EXPECT_EQ(ObjectTypeItemText(data.ObjectTypeList[1]), u"bin - Bin");
    EXPECT_EQ(ObjectTypeItemText(data.ObjectTypeList[2]), u"12 - bus");
    EXPECT_EQ(data.ObjectTypeList[2].DeltaIndex, 2);
    EXPECT_EQ(deltas[2].CleanRect.Right, 2);
    EXPECT_EQ(data.ObjectTypeList[2].SpriteTexture, 3u);
    EXPECT_EQ(data.CratePickupList, (TCratePickupList{{u"None", u"-1"}, {u"Pistol", u"1"}, {u"Uzi", u"2"}}));
    EXPECT_EQ(LoadBytesFromFile(b / "game.sqlite3"), before);

    TNameField field = NameFieldFromString(u"12");
    EXPECT_EQ(FindObjectTypeIndex(data.ObjectTypeList, field), 2);
    EXPECT_EQ(FindObjectTypeIndex(data.ObjectTypeList, NameFieldFromString(u"nothing")), -1);
}

TEST_F(GameDatabases, IsObjectPicksTheFolder)
{
    const std::vector<std::pair<std::optional<std::u16string>, bool>> cases = {
        {u"yes", true}, {u"1", true}, {u"TRUE", true}, {u"0", false}, {u"", false}, {std::nullopt, false}, {u"no", false}};
    std::vector<Row> rows;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::u16string name = u"s" + std::u16string(1, char16_t(u'0' + i));
        rows.push_back({name, name, cases[i].first});
        SaveSprite(b / (cases[i].second ? "objects" : "cars") / (std::string(name.begin(), name.end()) + ".cd32"));
    }
    MakeDatabase(b / "game.sqlite3", rows, {});
    TGameData data;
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
    SaveBytesToFile(b / "cars" / "broken.cd32", std::vector<uint8_t>{'A', 'C', 'A', 'R', 9, 9});
    SaveSprite(tmp.path() / "evil.cd32");
    MakeDatabase(b / "game.sqlite3",
                 {{u"e1", u"../evil", u"0"}, {u"e2", u"/etc/passwd", u"0"}, {u"e3", u"a/b", u"0"}, {u"e4", u"", u"0"},
                  {u"missing", u"missing", u"0"}, {u"broken", u"broken", u"0"}, {u"good", u"good", u"0"}},
                 {{u"3", u"Flamer"}});
    TGameData data;
    Loadsqlite(b, b / "game.sqlite3", deltas, &maker, data);
    ASSERT_EQ(data.ObjectTypeList.size(), 7u);  // a row whose sprite fails still names a type
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data.ObjectTypeList[size_t(i)].DeltaIndex, -1) << i;
    EXPECT_EQ(data.ObjectTypeList[6].DeltaIndex, 0);
    EXPECT_EQ(maker.names.size(), 1u);
    ASSERT_EQ(data.Failures.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(data.Failures[size_t(i)].Row, i + 1);
    EXPECT_NE(GameDataFailureText(data.Failures[0]).find(u"row 1: "), std::u16string::npos);
    EXPECT_NE(data.Failures[4].File.find(u"missing.cd32"), std::u16string::npos);
    EXPECT_EQ(data.CratePickupList.size(), 2u);

    // Whole databases that fail: each listed with its file, the others read.
    const std::vector<std::pair<std::u16string, std::string>> broken = {
        {u"CREATE TABLE cars (x TEXT);", "vehicles"},
        {u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT);", "Cannot find column 'is_object'"}};
    for (const auto& [table, reason] : broken) {
        fs::remove(a / "game.sqlite3");
        MakeDatabase(a / "game.sqlite3", {}, {}, table);
        TGameData d;
        d.CratePickupList.push_back({u"Old", u"9"});
        Loadsqlite(a, a / "game.sqlite3", deltas, nullptr, d);
        ASSERT_EQ(d.Failures.size(), 2u) << reason;  // the vehicles and the weapons table
        EXPECT_THAT(std::string(d.Failures[0].Reason.begin(), d.Failures[0].Reason.end()), HasSubstr(reason));
        EXPECT_EQ(d.Failures[0].File, (a / "game.sqlite3").u16string());
        EXPECT_EQ(d.CratePickupList.size(), 2u);  // a weapons table that does not prepare replaces nothing
    }
    SaveBytesToFile(a / "game.sqlite3", std::vector<uint8_t>(2048, 0x5A));
    TGameData d;
    Loadsqlite(a, a / "game.sqlite3", deltas, nullptr, d);
    EXPECT_FALSE(d.Failures.empty());
    EXPECT_TRUE(d.ObjectTypeList.empty());
    EXPECT_EQ(LoadBytesFromFile(a / "game.sqlite3"), std::vector<uint8_t>(2048, 0x5A));
}

TEST_F(GameDatabases, OnlyRegularFilesCount)
{
    fs::create_directories(a / "game.sqlite3");  // a folder of that name
    MakeDatabase(b / "game.sqlite3", {}, {{u"5", u"Mine"}});
    const TGameData data = ReadGameDatabases(map, deltas, nullptr);
    EXPECT_TRUE(data.Failures.empty());
    EXPECT_EQ(data.CratePickupList.back().Name, u"Mine");
    const auto folders = GameDatabaseFolders(map);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), a), 0);
}

}  // namespace
