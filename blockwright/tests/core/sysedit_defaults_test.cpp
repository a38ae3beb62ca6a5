/*
 * Checks two pieces of the editor's settings code. The first keeps six default tile numbers as key
 * and value rows of a settings table in a SQLite configuration file, reading them by exact key and
 * storing them as a full replacement. The second sets the map parameters of a TMapData from text
 * and shows them as text. The fixture gives each test a new temporary folder, and each of its
 * helpers opens its own connection to the database there to run SQL, read the defaults back or
 * list the rows.
 */
#include "sysedit_defaults.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "Editor_recentfiles.h"
#include "SQLite3Wrap.h"
#include "temp_folder.h"

namespace {

class DefaultTileStore : public ::testing::Test {
protected:
    // Every test needs the SQLite library, so a failed load stops the test here.
    void SetUp() override { ASSERT_TRUE(LoadSQLiteLibrary()); }

    std::u16string File() const { return (folder_ / "configuration.sqlite3").u16string(); }
    void Exec(const std::u16string& sql)
    {
        TSQLite3Database db;
        db.Open(File());
        db.Execute(sql);
    }
    // ReadDefaultTiles works on an open database, while LoadDefaultTiles below takes a file name.
    TDefaultTileNumbers Read()
    {
        TSQLite3Database db;
        db.Open(File());
        return ReadDefaultTiles(db);
    }
    // The rows of settings as "key=value" in table order.
    std::vector<std::u16string> Rows()
    {
        TSQLite3Database db;
        db.Open(File());
        std::vector<std::u16string> rows;
        auto st = db.Prepare(u"select key, value from settings;");
        while (st->Step() == SQLITE_ROW) rows.push_back(st->ColumnText(0) + u"=" + st->ColumnText(1));
        return rows;
    }

    TempFolder folder_;
};

// Only the exact spelling of a key counts, a later row of a key replaces an earlier one, values
// such as 300 and -1 are taken as stored, and other keys are ignored.
TEST_F(DefaultTileStore, ReadsExactKeysTheLastRowWinningAndZeroForMissing)
{
    Exec(u"CREATE TABLE settings (key TEXT, value TEXT);"
         u"insert into settings values('DefaultRoad', '7');"
         u"insert into settings values('defaultroad', '99');"  // other case: not a key
         u"insert into settings values('DefaultField', '3');"
         u"insert into settings values('DefaultField', '4');"  // the last row wins
         u"insert into settings values('DefaultPavement', '300');"
         u"insert into settings values('DefaultWater', '-1');"
         u"insert into settings values('DefaultFence', '12');"
         u"insert into settings values('Unrelated', '5');");
    // The fields run Road, Field, Wall, Pavement, Water, Fence, the order in which the store
    // writes its rows.
    EXPECT_EQ(Read(), (TDefaultTileNumbers{7, 4, 0, 300, -1, 12}));  // no DefaultWall row: 0
}

// A database without a settings table reads as all zeros, and only OpenConfigurationDatabase makes
// that table; after it has run, the store writes one row per field.
TEST_F(DefaultTileStore, AMissingDatabaseOrTableReadsAsZerosAndOnlyTheOpeningCreatesTheTable)
{
    // Loading creates neither the file nor a table.
    EXPECT_EQ(LoadDefaultTiles(File()), TDefaultTileNumbers{});
    EXPECT_FALSE(std::filesystem::exists(File()));
    Exec(u"CREATE TABLE other (x TEXT);");
    EXPECT_EQ(LoadDefaultTiles(File()), TDefaultTileNumbers{});
    {
        TSQLite3Database db;
        db.Open(File());
        auto st = db.Prepare(u"select count(*) from sqlite_master;");
        ASSERT_EQ(st->Step(), SQLITE_ROW);
        // The one table is the unrelated one, so the second load added none.
        EXPECT_EQ(st->ColumnInt(0), 1);
        // The store does not make the table either.
        EXPECT_THROW(StoreDefaultTiles(db, {1, 1, 1, 1, 1, 1}), ESQLite3Error);
    }

    TSQLite3Database db;
    OpenConfigurationDatabase(db, File());
    StoreDefaultTiles(db, {1, 2, 3, 300, 5, -1});
    // Closed first, because Read and Rows open connections of their own.
    db.Close();
    EXPECT_EQ(Read(), (TDefaultTileNumbers{1, 2, 3, 300, 5, -1}));
    // One row per field, in field order, with the numbers as decimal text, 300 and -1 included.
    EXPECT_EQ(Rows(), (std::vector<std::u16string>{u"DefaultRoad=1", u"DefaultField=2", u"DefaultWall=3",
                                                    u"DefaultPavement=300", u"DefaultWater=5", u"DefaultFence=-1"}));
}

// The store replaces the table's whole content: the lower-case key, which no read uses, goes along
// with the old DefaultRoad row.
TEST_F(DefaultTileStore, TheStoreReplacesEveryRowUnknownKeysIncluded)
{
    Exec(u"CREATE TABLE settings (key TEXT, value TEXT);"
         u"insert into settings values('defaultroad', '99');"
         u"insert into settings values('DefaultRoad', '8');");
    TSQLite3Database db;
    db.Open(File());
    StoreDefaultTiles(db, {0, 0, 0, 0, 0, 6});
    db.Close();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], u"DefaultRoad=0");
    EXPECT_EQ(rows[5], u"DefaultFence=6");
}

// While another connection holds an exclusive transaction, the store throws ESQLite3Error and the
// old row stays; after the rollback, the same connection stores normally.
TEST_F(DefaultTileStore, AFailedStoreKeepsTheOldRowsAndSaysWhy)
{
    Exec(u"CREATE TABLE settings (key TEXT, value TEXT);"
         u"insert into settings values('DefaultRoad', '8');");
    TSQLite3Database locker;
    locker.Open(File());
    locker.Execute(u"BEGIN EXCLUSIVE;");

    TSQLite3Database db;
    db.Open(File());
    EXPECT_THROW(StoreDefaultTiles(db, {1, 1, 1, 1, 1, 1}), ESQLite3Error);
    // The lock is released before Rows opens its own connection.
    locker.Execute(u"ROLLBACK;");
    locker.Close();
    EXPECT_EQ(Rows(), std::vector<std::u16string>{u"DefaultRoad=8"});
    // The same connection works again: no transaction was left open on it.
    StoreDefaultTiles(db, {2, 2, 2, 2, 2, 2});
    db.Close();
    EXPECT_EQ(Read(), (TDefaultTileNumbers{2, 2, 2, 2, 2, 2}));
}

// Each case applies one text to a copy of start and expects true only when the data changed. An
// empty or non-numeric text gives CubeZHeight 0.25; on the other fields a non-numeric text gives 0
// and an empty one changes nothing. An extra view field takes -32768 and 32767 but refuses 40000,
// "-1e1" reads as -10, and "$10" reads as 16.
TEST(MapParameters, TextsFollowTheirRules)
{
    using P = TMapParameter;
    const TMapData start{1.5f, 0.125f, -2, 3, 0.5f, {11, 22, 33, 44}, 0.75f, -0.25f, {1, 2, 3, 4, 5, 6, 7, 8}};
    struct Case {
        P param;
        const char16_t* text;
        bool changed;
        TMapData expected;
    };
    const auto with = [&](auto change) {
        TMapData d = start;
        change(d);
        return d;
    };
    const Case cases[] = {
        {P::CubeZHeight, u"", true, with([](TMapData& d) { d.CubeZHeight = 0.25f; })},
        {P::CubeZHeight, u"abc", true, with([](TMapData& d) { d.CubeZHeight = 0.25f; })},
        {P::CubeZHeight, u"2.5", true, with([](TMapData& d) { d.CubeZHeight = 2.5f; })},
        {P::CubeZHeight, u"1.5", false, start},
        {P::ShadowOffsetX, u"abc", true, with([](TMapData& d) { d.ShadowOffsetX = 0; })},
        {P::ShadowOffsetX, u"", false, start},
        {P::ShadowIntensity, u"0.3", true, with([](TMapData& d) { d.ShadowIntensity = 0.3f; })},
        {P::SpriteOffsetY, u"-1e1", true, with([](TMapData& d) { d.SpriteOffsetY = -10; })},
        {P::ShadowDepthZ, u"3.00", false, start},
        {P::ExtraTop, u"40000", false, start},
        {P::ExtraTop, u"-32768", true, with([](TMapData& d) { d.ExtraViewBlocks[2] = -32768; })},
        {P::ExtraLeft, u"32767", true, with([](TMapData& d) { d.ExtraViewBlocks[1] = 32767; })},
        {P::ExtraRight, u"abc", true, with([](TMapData& d) { d.ExtraViewBlocks[0] = 0; })},
        {P::ExtraBottom, u"", false, start},
        {P::ExtraBottom, u"$10", true, with([](TMapData& d) { d.ExtraViewBlocks[3] = 16; })},
    };
    for (const Case& c : cases) {
        TMapData d = start;
        EXPECT_EQ(SetMapParameter(d, c.param, c.text), c.changed) << int(c.param) << " " << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        // Bit for bit: one edit never rounds another field (0.125 stays 0.125).
        EXPECT_EQ(std::memcmp(&d, &c.expected, sizeof d), 0) << int(c.param);
    }
}

// Floats show as "0.25" or "0.50", and extra view fields as plain integers. For 0.3f, a float that
// is not exactly 0.3, CubeZHeight shows "0.300000011920929", and setting that shown text back
// reports no change and keeps the same bits.
TEST(MapParameters, ShownTextsReadBackWithoutChange)
{
    TMapData d{};
    d.CubeZHeight = 0.25f;
    d.ShadowIntensity = 0.5f;
    d.ShadowOffsetX = 0.125f;
    d.ExtraViewBlocks[2] = -7;
    EXPECT_EQ(MapParameterText(d, TMapParameter::CubeZHeight), u"0.25");
    EXPECT_EQ(MapParameterText(d, TMapParameter::ShadowIntensity), u"0.50");
    EXPECT_EQ(MapParameterText(d, TMapParameter::ShadowOffsetX), u"0.13");  // shown rounded, stored exactly
    EXPECT_EQ(MapParameterText(d, TMapParameter::ExtraTop), u"-7");
    EXPECT_EQ(MapParameterText(d, TMapParameter::ExtraRight), u"0");

    d.CubeZHeight = 0.3f;
    const std::u16string shown = MapParameterText(d, TMapParameter::CubeZHeight);
    EXPECT_EQ(shown, u"0.300000011920929");
    EXPECT_FALSE(SetMapParameter(d, TMapParameter::CubeZHeight, shown));  // reads back to the same float
    EXPECT_EQ(std::bit_cast<uint32_t>(d.CubeZHeight), std::bit_cast<uint32_t>(0.3f));

    // A map from outside may hold a value that is no number: showing it still changes nothing.
    d.CubeZHeight = std::bit_cast<float>(0x7FC00001u);
    EXPECT_FALSE(SetMapParameter(d, TMapParameter::CubeZHeight, MapParameterText(d, TMapParameter::CubeZHeight)));
    EXPECT_EQ(std::bit_cast<uint32_t>(d.CubeZHeight), 0x7FC00001u);
}

}  // namespace
