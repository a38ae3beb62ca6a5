/*
 * Tests the SQLite wrapper end to end. A TSQLite3Database opens a file, runs SQL and prepares
 * statements, and the tests check the results of Step, Bind and the Column accessors along with
 * the exact ESQLite3Error texts. The fixture is created anew for each test, so each test gets its
 * own TempFolder, and SetUp loads the library first. One test loads a bad library on purpose;
 * until the default library loads again, Open reports "not loaded" and Execute reports "not
 * connected". Other tests cover column lookup by name, boolean text, read-only opens, locks,
 * statements that outlive their database, UTF-8 names, bound parameters and the step budget.
 */
#include "SQLite3Wrap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "answering_dialogs.h"
#include "sys_format.h"
#include "temp_folder.h"

namespace {

class SQLite3WrapTest : public ::testing::Test {
protected:
    // The library is loaded again in every SetUp, so a test that leaves a bad library loaded
    // cannot affect the next one; the ASSERT stops the test when loading fails.
    void SetUp() override { ASSERT_TRUE(LoadSQLiteLibrary()); }

    // Open takes a char16_t path, so the path joined inside the temporary folder is converted from
    // UTF-8 to UTF-16.
    std::u16string DbPath(const std::string& name) const { return UTF8ToUTF16((dir / name).string()); }

    // Runs f and returns the message of the exception of type E it raises ("" when none).
    template <class E, class F>
    static std::string MessageOf(F&& f)
    {
        try {
            f();
        } catch (const E& e) {
            return e.what();
        }
        // An exception of any type other than E is not caught here and fails the test, so "" means
        // that f raised nothing at all.
        return "";
    }

    // This is a fixture member, so it lives exactly as long as one test; DbPath names files inside
    // it.
    TempFolder dir;
};

}  // namespace

TEST_F(SQLite3WrapTest, ColumnsByNameAndBooleanText)
{
    TSQLite3Database db;
    db.Open(DbPath("game.sqlite3"));
    db.Execute(u"CREATE TABLE vehicles(internal_id INTEGER, sprite_filename TEXT, is_object);");
    db.Execute(u"BEGIN TRANSACTION;");
    const char16_t* flags[] = {u"'1'", u"'true'", u"'TRUE'", u"'Yes'", u"'yes'",
                               u"'0'", u"'no'", u"'y'", u"' 1'", u"''", u"NULL"};
    int id = 0;
    // The ids run from 0 to 10 in insertion order, so after ORDER BY internal_id each row's id
    // equals got.size() at the moment it is read.
    for (const char16_t* f : flags)
        db.Execute(u"INSERT INTO vehicles VALUES(" + UTF8ToUTF16(std::to_string(id++)) + u", 'car', " + f + u");");
    db.Execute(u"END TRANSACTION;");

    auto st = db.Prepare(u"SELECT internal_id, sprite_filename, is_object FROM vehicles ORDER BY internal_id");
    EXPECT_EQ(st->ColumnCount(), 3);
    EXPECT_EQ(st->ColumnName(1), u"sprite_filename");
    std::vector<bool> got;
    while (st->Step() == SQLITE_ROW) {
        EXPECT_EQ(st->ColumnIntByName("internal_id"), int(got.size()));
        EXPECT_EQ(st->ColumnTextByName("sprite_filename"), u"car");
        got.push_back(st->ColumnBool(st->ColumnIndexByName(u"is_object")));
    }
    EXPECT_EQ(got, (std::vector<bool>{true, true, true, true, true, false, false, false, false, false, false}));
    // Once Step has returned something other than SQLITE_ROW, reading a column gives empty text
    // instead of raising.
    EXPECT_EQ(st->ColumnText(2), u"");  // past the last row

    // Exact and case-sensitive; the standard exception, not a SQLite error.
    for (const char16_t* name : {u"Internal_ID", u"missing"}) {
        // The ESQLite3Error clause comes first, so a SQLite-style error is reported as a failure
        // before the broader runtime_error clause could accept it.
        try {
            st->ColumnIndexByName(name);
            ADD_FAILURE() << "no exception";
        } catch (const ESQLite3Error&) {
            ADD_FAILURE() << "ESQLite3Error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "Cannot find column '" + UTF16ToUTF8(name) + "' in resultset.");
        }
    }
}

TEST_F(SQLite3WrapTest, ErrorTexts)
{
    TSQLite3Database db;
    // Without Open, both Execute and Prepare raise the not-connected text.
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { db.Execute(u"SELECT 1;"); }), "SQLite3 error: database is not connected.");
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { db.Prepare(u"SELECT 1"); }), "SQLite3 error: database is not connected.");

    db.Open(DbPath("a.sqlite3"));
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { db.Prepare(u"SELECT * FROM t"); }), "SQLite3 error: no such table: t");
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { db.Execute(u"DROP TABLE t;"); }), "SQLite3 error: no such table: t");
    // One Execute call runs several statements separated by semicolons.
    db.Execute(u"CREATE TABLE t(x INTEGER UNIQUE); INSERT INTO t VALUES(1);");
    auto dup = db.Prepare(u"INSERT INTO t VALUES(1)");
    // Preparing the duplicate insert succeeds; the constraint fails only when Step runs it, and
    // Step raises instead of returning an error code.
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { dup->Step(); }), "SQLite3 error: UNIQUE constraint failed: t.x");

    // Databases from outside are opened read-only: no file is created, nothing is written.
    TSQLite3Database ro;
    // A read-only open of a missing file fails, leaves the object unconnected and creates no file,
    // as the next two checks show.
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { ro.Open(DbPath("none.sqlite3"), SQLITE_OPEN_READONLY); }),
              "SQLite3 error: unable to open database file");
    EXPECT_FALSE(ro.Connected());
    EXPECT_FALSE(std::filesystem::exists(dir / "none.sqlite3"));
    db.Close();
    ro.Open(DbPath("a.sqlite3"), SQLITE_OPEN_READONLY);
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { ro.Execute(u"INSERT INTO t VALUES(2);"); }),
              "SQLite3 error: attempt to write a readonly database");
}

TEST_F(SQLite3WrapTest, StepRaisesOnALockedDatabase)
{
    TSQLite3Database writer, reader;
    writer.Open(DbPath("locked.sqlite3"));
    writer.Execute(u"CREATE TABLE mru(name TEXT); INSERT INTO mru VALUES('a');");
    reader.Open(DbPath("locked.sqlite3"));
    // While the writer holds an exclusive transaction, the reader's Step must raise "database is
    // locked". If it returned a non-row code instead, the loop would end as if the table were
    // empty.
    writer.Execute(u"BEGIN EXCLUSIVE TRANSACTION;");
    // A locked settings database must not read as an empty list.
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] {
                  auto st = reader.Prepare(u"SELECT name FROM mru");
                  while (st->Step() == SQLITE_ROW) {
                  }
              }),
              "SQLite3 error: database is locked");
    writer.Execute(u"END TRANSACTION;");
    // After the writer ends its transaction, a freshly prepared statement reads the single row and
    // then reports SQLITE_DONE.
    auto st = reader.Prepare(u"SELECT name FROM mru");
    EXPECT_EQ(st->Step(), SQLITE_ROW);
    EXPECT_EQ(st->Step(), SQLITE_DONE);
}

TEST_F(SQLite3WrapTest, StatementsAfterTheirDatabaseCloses)
{
    auto db = std::make_unique<TSQLite3Database>();
    db->Open(DbPath("b.sqlite3"));
    db->Execute(u"CREATE TABLE t(x); INSERT INTO t VALUES(7);");
    auto freedFirst = db->Prepare(u"SELECT x FROM t");
    auto a = db->Prepare(u"SELECT x FROM t");
    auto b = db->Prepare(u"SELECT x FROM t");
    freedFirst.reset();  // not finalized again when the database closes
    // a is stepped once before Close, so it is in the middle of a query when its connection goes
    // away.
    ASSERT_EQ(a->Step(), SQLITE_ROW);

    // After Close, every statement call tried here (Step, a column read, Bind) raises
    // not-connected, including on b, which was never stepped.
    db->Close();
    const std::string notConnected = "SQLite3 error: database is not connected.";
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { a->Step(); }), notConnected);
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { a->ColumnInt(0); }), notConnected);
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { b->Bind(1, int64_t(1)); }), notConnected);
    a.reset();

    // Opening again closes first: statements of the old connection are finalized.
    db->Open(DbPath("b.sqlite3"));
    auto c = db->Prepare(u"SELECT x FROM t");
    db->Open(DbPath("b.sqlite3"));
    // c was prepared on the first reopened connection, so the second Open has finalized it, even
    // though c itself is still alive.
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { c->Step(); }), notConnected);
    auto d = db->Prepare(u"SELECT x FROM t");
    db.reset();  // the database goes first; its statements outlive it harmlessly
    // Even after the TSQLite3Database object is destroyed, d still answers with the not-connected
    // error.
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { d->ColumnCount(); }), notConnected);
}

TEST_F(SQLite3WrapTest, Utf8FileNamesAndTextRoundTrip)
{
    const std::string fileName = "donn\xC3\xA9" "es \xE6\x97\xA5\xE6\x9C\xAC.sqlite3";
    // The text includes a character above U+FFFF, which takes a surrogate pair in UTF-16, so the
    // round trip covers more than single code units.
    const std::u16string text = u"Stra\u00DFe \u2013 \u65E5\u672C \U0001F697";
    {
        TSQLite3Database db;
        // The braces close this connection before the file is reopened read-only below.
        db.Open(DbPath(fileName));  // flags 0 creates the file
        db.Execute(u"CREATE TABLE t(s TEXT); INSERT INTO t VALUES('" + text + u"');");
    }
    ASSERT_TRUE(std::filesystem::exists(dir / fileName));
    TSQLite3Database db;
    db.Open(DbPath(fileName), SQLITE_OPEN_READONLY);
    auto st = db.Prepare(u"SELECT s AS \u00FC FROM t");
    ASSERT_EQ(st->Step(), SQLITE_ROW);
    EXPECT_EQ(st->ColumnText(0), text);
    // ColumnBytes counts the UTF-8 bytes of the stored text, not the UTF-16 units that ColumnText
    // returns.
    EXPECT_EQ(st->ColumnBytes(0), int(UTF16ToUTF8(text).size()));
    EXPECT_EQ(st->ColumnTextByName("\xC3\xBC"), text);
}

TEST_F(SQLite3WrapTest, BoundParametersCarryAnyText)
{
    TSQLite3Database db;
    db.Open(DbPath("c.sqlite3"));
    db.Execute(u"CREATE TABLE mru(pos INTEGER, name TEXT);");
    // The name holds quotes and SQL text. Because it is bound as a parameter, it is stored
    // verbatim and the DROP inside it never runs.
    const std::u16string name = u"/maps/O'Brien's \"city\"'); DROP TABLE mru;--.cmp";
    auto ins = db.Prepare(u"INSERT INTO mru(pos, name) VALUES(?, ?)");
    ins->Bind(1, int64_t(1) << 40);
    ins->Bind(2, name);
    // There are only two placeholders, so index 3 raises. The earlier binds stay in place, because
    // the Step that follows still inserts the row.
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { ins->Bind(3, int64_t(0)); }), "SQLite3 error: column index out of range");
    EXPECT_EQ(ins->Step(), SQLITE_DONE);

    auto sel = db.Prepare(u"SELECT pos, name FROM mru WHERE name = ?");
    sel->Bind(1, name);
    ASSERT_EQ(sel->Step(), SQLITE_ROW);
    EXPECT_EQ(sel->ColumnText(0), u"1099511627776");
    EXPECT_EQ(sel->ColumnTextByName("name"), name);
    EXPECT_EQ(sel->Step(), SQLITE_DONE);
}

TEST_F(SQLite3WrapTest, EveryCallFailsCleanlyWithoutTheLibrary)
{
    {
        // The helper answers Ignore. The failed load must show exactly one box, captioned "fail",
        // that names the library and offers Abort, Retry and Ignore.
        AnsweringDialogs dialogs{DialogButton::Ignore};
        EXPECT_FALSE(LoadSQLiteLibrary(u"libpxb-no-such-sqlite.so.0"));
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].caption, u"fail");
        EXPECT_NE(dialogs.shown[0].text.find(u"libpxb-no-such-sqlite.so.0"), std::u16string::npos);
        EXPECT_EQ(dialogs.shown[0].buttons,
                  (std::vector<DialogButton>{DialogButton::Abort, DialogButton::Retry, DialogButton::Ignore}));
    }
    const std::string notLoaded = "SQLite3 error: the SQLite library is not loaded.";
    TSQLite3Database db;
    // With no library loaded, Open raises not-loaded before any file is created. The database
    // stays unconnected, so Execute then reports not connected.
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { db.Open(DbPath("x.sqlite3")); }), notLoaded);
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { db.Execute(u"SELECT 1;"); }), "SQLite3 error: database is not connected.");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.sqlite3"));

    // A library that loads but lacks the entry points counts as not loaded (no box: it did load).
    {
        AnsweringDialogs dialogs{};
        // The library named here loads but lacks the SQLite entry points, so loading fails without
        // showing a dialog.
        EXPECT_FALSE(LoadSQLiteLibrary(u"libz.so.1"));
        EXPECT_TRUE(dialogs.shown.empty());
    }
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { db.Open(DbPath("x.sqlite3"), SQLITE_OPEN_READONLY); }), notLoaded);

    // Loading the default library again restores normal operation on the same database object.
    ASSERT_TRUE(LoadSQLiteLibrary());
    db.Open(DbPath("x.sqlite3"));
    EXPECT_TRUE(db.Connected());
}

TEST_F(SQLite3WrapTest, TheStepBudgetEndsAQueryWithoutEnd)
{
    TSQLite3Database db;
    db.Open(DbPath("budget.sqlite3"));
    const std::u16string endless = u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r";
    // The recursive query never produces a row. Once the budget set here runs out, Step raises
    // instead of running forever.
    db.SetStepBudget(1'000'000, 1000);
    auto q = db.Prepare(endless);
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { q->Step(); }), "SQLite3 error: the query ran past its step budget");
    // The budget is shared by the statements that follow; the length limit holds.
    auto again = db.Prepare(endless);
    EXPECT_EQ(MessageOf<ESQLite3Error>([&] { again->Step(); }), "SQLite3 error: the query ran past its step budget");
    // big is prepared before the budget is set again. Its 2000-byte blob is above the second
    // argument of 1000, so Step raises; only the fact that some error occurs is checked, not its
    // text.
    auto big = db.Prepare(u"SELECT zeroblob(2000)");
    db.SetStepBudget(1'000'000, 1000);
    EXPECT_NE(MessageOf<ESQLite3Error>([&] { big->Step(); }), "");
    // A budget within which the work fits changes nothing.
    db.SetStepBudget(1'000'000, 0);
    auto small = db.Prepare(u"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 1000) SELECT count(*) FROM r");
    ASSERT_EQ(small->Step(), SQLITE_ROW);
    EXPECT_EQ(small->ColumnInt(0), 1000);
}
