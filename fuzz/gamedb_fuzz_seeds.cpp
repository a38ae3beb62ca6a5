// Writes the starting corpus of gamedb_fuzz: well-formed game databases whose sprite names try to
// leave their folder, beside plain ones, and databases made to hold the read for long: views in the
// tables' places, one of them a cross join, and tables of many rows.
#include "SQLite3Wrap.h"
#include "sys_file.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Takes exactly one argument, the corpus folder; anything else prints the usage and exits with
    // 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: gamedb_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    // Without the SQLite library nothing is written and the program exits with 1.
    if (!LoadSQLiteLibrary()) return 1;
    const std::filesystem::path corpus = argv[1];
    std::filesystem::create_directories(corpus);
    // Each inner list is the sprite_filename column of one database's vehicles rows: plain names,
    // then names with parent steps, absolute paths, both separators and an empty name.
    const std::vector<std::vector<std::u16string>> seeds = {
        {u"taxi", u"bus"},
        {u"../evil", u"/etc/passwd", u"a/b", u"", u"..", u"a\\b"},
        {u"ok", u"..\\..\\x", u"objects/../../y"},
    };
    int n = 0;
    for (const auto& sprites : seeds) {
        const std::filesystem::path file = corpus / ("seed-" + std::to_string(n++) + ".sqlite3");
        // Removes any earlier file so Open starts an empty database and the CREATE TABLE
        // statements do not meet existing tables.
        std::filesystem::remove(file);
        {
            TSQLite3Database db;
            db.Open(file.u16string());
            db.Execute(u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT, is_object TEXT);"
                       u"CREATE TABLE weapons (id TEXT, name TEXT);"
                       u"INSERT INTO weapons VALUES ('1', 'Pistol'), ('2', 'Uzi');");
            int row = 0;
            for (const std::u16string& sprite : sprites) {
                auto insert = db.Prepare(u"INSERT INTO vehicles VALUES (?, ?, ?)");
                // Ids are "id0", "id1" and so on; a single digit is enough since no list has more
                // than six names.
                insert->Bind(1, u"id" + std::u16string(1, char16_t(u'0' + row)));
                insert->Bind(2, sprite);
                // is_object alternates "yes" on even rows and "0" on odd rows, so both spellings
                // reach the reader.
                insert->Bind(3, row++ % 2 == 0 ? std::u16string(u"yes") : std::u16string(u"0"));
                insert->Step();
            }
        }
    }
    // Schemas that only the read's bounds keep short.
    const std::vector<std::u16string> hostile = {
        u"CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3), (4), (5), (6), (7), (8), (9), (10);"
        u"CREATE VIEW vehicles AS SELECT a.x AS internal_id, 'taxi' AS sprite_filename, '0' AS is_object "
        u"FROM t a, t b, t c, t d, t e, t f, t g, t h, t i, t j, t k, t l;"
        u"CREATE VIEW weapons AS SELECT a.x AS id, b.x AS name FROM t a, t b, t c, t d, t e, t f, t g, t h;",
        u"CREATE VIEW vehicles AS WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
        u"SELECT n AS internal_id, 'taxi' AS sprite_filename, '0' AS is_object FROM r;",
        u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT, is_object TEXT);"
        u"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 20000) "
        u"INSERT INTO vehicles SELECT n, 'taxi', '0' FROM c;"
        u"CREATE TABLE weapons (id TEXT, name TEXT);"
        u"WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 5000) "
        u"INSERT INTO weapons SELECT n, 'w' || n FROM c;",
    };
    // These continue the numbering as seed-3 to seed-5: a cross join of twelve 10-row copies
    // (10^12 vehicle rows, 10^8 weapon rows), a recursive view with no end, and real tables of
    // 20000 vehicles and 5000 weapons.
    for (const std::u16string& schema : hostile) {
        const std::filesystem::path file = corpus / ("seed-" + std::to_string(n++) + ".sqlite3");
        std::filesystem::remove(file);
        TSQLite3Database db;
        db.Open(file.u16string());
        db.Execute(schema);
    }
    return 0;
}
