/*
 * Reads the game databases found from a map's folder upwards and turns them into object types,
 * crate pickups and a list of failures. ReadGameDatabases passes one TGameData through Loadsqlite
 * for each folder, nearest first, so every database appends its object types and a later weapons
 * table that reads through replaces the crate list. Loadsqlite opens the file read-only and sets a
 * step budget. It checks that each table is a plain one and reads at most MaxGameDataRows rows of
 * it. SpriteOf loads each row's sprite once per file and counts its bytes against the pixel
 * budget. Errors become TGameDataFailure entries rather than escaping, and GameDataWarningText
 * turns them into the warning text.
 */
#include "Game_Databases.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include "Game_DeltaStorage.h"
#include "Map_render.h"
#include "SQLite3Wrap.h"
#include "sys_format.h"
#include "sys_limits.h"

namespace {

std::u16string ReasonOf(const std::exception& e)
{
    // e.what() is taken to be UTF-8 text.
    return UTF8ToUTF16(e.what());
}

bool IsRegularFile(const std::filesystem::path& p)
{
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    return std::filesystem::is_regular_file(p, ec);
}

std::u16string NumberText(int64_t n)
{
    return UTF8ToUTF16(std::to_string(n));
}

// A view or a virtual table can make any amount of work out of a few bytes; only a plain table is read.
void CheckRealTable(TSQLite3Database& db, const std::u16string& table)
{
    // The name is matched without regard to case, as SQLite matches table names. A name that is
    // neither a table nor a view gives "no such table".
    auto kind = db.Prepare(
        u"SELECT type, sql FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND type IN ('table', 'view')");
    kind->Bind(1, table);
    if (kind->Step() != SQLITE_ROW) throw ESQLite3Error("SQLite3 error: no such table: " + UTF16ToUTF8(table));
    std::u16string sql = kind->ColumnText(1);
    // Only ASCII letters are raised, which is enough for the prefix test below to catch any
    // spelling such as "Create Virtual Table t USING fts5".
    for (char16_t& c : sql)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    if (kind->ColumnText(0) != u"table" || sql.rfind(u"CREATE VIRTUAL", 0) == 0)
        throw ESQLite3Error(UTF16ToUTF8(table) + " is not a plain table");
}

// Rows of a real table, counted up to cap by a scan that the step budget bounds (a plain count(*) runs
// in one instruction that the budget cannot interrupt); -1 when even that did not finish.
int64_t CountRows(TSQLite3Database& db, const std::u16string& table, int64_t cap)
{
    try {
        // A placeholder cannot name a table, so the name goes into the SQL text; the callers here
        // pass fixed names only.
        auto count = db.Prepare(u"SELECT count(*) FROM (SELECT 1 FROM " + table + u" LIMIT ?1)");
        count->Bind(1, cap);
        return count->Step() == SQLITE_ROW ? count->ColumnInt(0) : 0;
    } catch (const std::exception&) {
        return -1;
    }
}

void NoteRowsNotRead(TSQLite3Database& db, const std::u16string& dbName, const std::u16string& table,
                     TGameData& data)
{
    // Counts up to MaxGameDataRows + 1,000,000 = 1,004,096 rows. A table of 5000 rows gives "904
    // more", a count that reaches the cap gives "at least 1000000 more", and a failed count (-1)
    // gives just "more".
    constexpr int64_t counted = 1'000'000;
    const int64_t rows = CountRows(db, table, MaxGameDataRows + counted);
    const std::u16string more = rows < 0                              ? u"more"
                                : rows >= MaxGameDataRows + counted ? u"at least " + NumberText(counted) + u" more"
                                                                     : NumberText(rows - MaxGameDataRows) + u" more";
    data.Failures.push_back({dbName, -1, table + u": only the first " + NumberText(MaxGameDataRows) +
                                             u" rows read; ... and " + more + u" rows not read"});
}

// The sprite of a row: loaded on its first use, within the budget of the open.
TLoadedSprite SpriteOf(const std::filesystem::path& file, const TSpriteSource& sprites, TGameData& data)
{
    // A sprite that failed was reported with the first row that named it.
    if (const auto found = data.Sprites.find(file); found != data.Sprites.end()) return found->second;
    // The empty entry (DeltaIndex -1, texture 0) goes in first. If the budget check or Load
    // throws, later rows naming the same file get that entry back without a second failure.
    data.Sprites[file] = TLoadedSprite{};  // a failure below is not tried again
    std::error_code ec;
    // When the size cannot be read, ec is set: the budget check is skipped and nothing is added to
    // SpriteBytes.
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // A sprite holds its pixels as stored, so its file's size bounds what it makes us allocate.
    if (!ec && (size > MaxPackPixelBytes || data.SpriteBytes + size > MaxPackPixelBytes))
        throw ESQLite3Error("the sprites of this map together exceed the pixel budget of 1 GiB");
    TLoadedSprite sprite;
    sprite.DeltaIndex = sprites.Load(file);
    if (!ec) data.SpriteBytes += size;
    // MakeTexture is optional; without it the sprite keeps texture 0.
    if (sprites.MakeTexture) sprite.SpriteTexture = sprites.MakeTexture(sprite.DeltaIndex);
    data.Sprites[file] = sprite;
    return sprite;
}

}  // namespace

TCratePickupList NoCratePickups()
{
    // Every crate list starts with this entry, which is why the weapons loop below tests size() >
    // MaxGameDataRows.
    return {TCratePickup{u"None", u"-1"}};
}

std::vector<std::filesystem::path> GameDatabaseFolders(const std::filesystem::path& mapFile)
{
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    // lexically_normal removes "." and ".." parts, so parent_path is the folder that really holds
    // the map file.
    std::filesystem::path folder = std::filesystem::absolute(mapFile, ec).lexically_normal().parent_path();
    while (!folder.empty()) {
        if (IsRegularFile(folder / GameDatabaseFileName)) folders.push_back(folder);
        const std::filesystem::path parent = folder.parent_path();
        // At the root, parent_path returns the same path, which ends the walk.
        if (parent == folder) break;
        folder = parent;
    }
    return folders;
}

TSpriteSource DeltaSpriteSource(TDeltaStorage& deltas, DeltaTextureMaker* maker)
{
    TSpriteSource source;
    // deltas is captured by reference, so the returned source must not outlive it.
    source.Load = [&deltas](const std::filesystem::path& file) { return deltas.LoadDelta(file, false); };
    if (maker != nullptr)
        source.MakeTexture = [&deltas, maker](int32_t index) -> uint32_t {
            // An entry without a usable clean image gets texture 0.
            const Cd32SlotView* clean = CleanImage(deltas[index]);
            return clean != nullptr ? maker->MakeCleanTexture(deltas[index].Name, *clean) : 0;
        };
    return source;
}

void Loadsqlite(const std::filesystem::path& folder, const std::filesystem::path& databaseFile,
                const TSpriteSource& sprites, TGameData& data, const TGameDataProgress& progress)
{
    const std::u16string dbName = databaseFile.u16string();
    TSQLite3Database db;
    try {
        // The file type is checked before opening, so that a folder or a device is refused up
        // front.
        if (!IsRegularFile(databaseFile)) throw ESQLite3Error("not a regular file");
        db.Open(dbName, SQLITE_OPEN_READONLY);
        db.Execute(u"PRAGMA trusted_schema=OFF;");
    } catch (const std::exception& e) {
        data.Failures.push_back({dbName, -1, ReasonOf(e)});
        return;
    }

    try {
        // The budget covers every later statement on this connection, including CheckRealTable,
        // the counts and the weapons read.
        db.SetStepBudget(GameDatabaseStepBudget, GameDatabaseMaxLength);
        CheckRealTable(db, u"vehicles");
        auto vehicles = db.Prepare(u"SELECT * FROM vehicles LIMIT ?1");
        // One row more than the cap is asked for, so that the loop can tell a table with exactly
        // MaxGameDataRows rows from a longer one.
        vehicles->Bind(1, int64_t{MaxGameDataRows} + 1);
        const int idColumn = vehicles->ColumnIndexByName(u"internal_id");
        const int spriteColumn = vehicles->ColumnIndexByName(u"sprite_filename");
        const int objectColumn = vehicles->ColumnIndexByName(u"is_object");
        // The row count is only used for progress. A failed count (-1) becomes 0, which means
        // "unknown".
        const int64_t total = std::max<int64_t>(CountRows(db, u"vehicles", MaxGameDataRows), 0);
        int32_t row = 0;
        while (vehicles->Step() == SQLITE_ROW) {
            // Reached when the 4097th row has been stepped: 4096 types are kept and the rest is
            // only counted.
            if (row == MaxGameDataRows) {
                NoteRowsNotRead(db, dbName, u"vehicles", data);
                break;
            }
            // The counter rises before the row is read, so failures carry 1-based row numbers.
            ++row;
            TObjectType type;
            type.InternalId = vehicles->ColumnText(idColumn);
            type.SpriteFileName = vehicles->ColumnText(spriteColumn);
            const bool isObject = vehicles->ColumnBool(objectColumn);
            std::filesystem::path spriteFile;
            try {
                spriteFile = FindFileIgnoringCase(SpriteFilePath(folder, isObject, type.SpriteFileName));
                const TLoadedSprite sprite = SpriteOf(spriteFile, sprites, data);
                type.DeltaIndex = sprite.DeltaIndex;
                type.SpriteTexture = sprite.SpriteTexture;
            } catch (const std::exception& e) {
                // The type stays, without a picture: objects of it keep their name and draw as unknown.
                data.Failures.push_back({spriteFile.empty() ? dbName : spriteFile.u16string(), row, ReasonOf(e)});
            }
            data.ObjectTypeList.push_back(std::move(type));
            // std::max keeps the reported total from falling below the rows already done when the
            // count was unknown or short.
            if (progress) progress(row, std::max<int64_t>(total, row));
        }
    } catch (const std::exception& e) {
        // Types pushed before the error stay in the list.
        data.Failures.push_back({dbName, -1, ReasonOf(e)});
    }

    // The weapons table is tried even when the vehicles read failed, on the same open connection.
    try {
        CheckRealTable(db, u"weapons");
        auto weapons = db.Prepare(u"select * from weapons LIMIT ?1;");
        weapons->Bind(1, int64_t{MaxGameDataRows} + 1);
        const int idColumn = weapons->ColumnIndexByName(u"id");
        const int nameColumn = weapons->ColumnIndexByName(u"name");
        TCratePickupList list = NoCratePickups();
        while (weapons->Step() == SQLITE_ROW) {
            if (list.size() > size_t(MaxGameDataRows)) {
                NoteRowsNotRead(db, dbName, u"weapons", data);
                break;
            }
            list.push_back({weapons->ColumnText(nameColumn), weapons->ColumnText(idColumn)});
        }
        // The list is replaced only after the loop ends without an exception. A failure keeps the
        // list that was there before: the default one, or one from an earlier database.
        data.CratePickupList = std::move(list);
    } catch (const std::exception& e) {
        data.Failures.push_back({dbName, -1, ReasonOf(e)});
    }
}

TGameData ReadGameDatabases(const std::filesystem::path& mapFile, TDeltaStorage& deltas, DeltaTextureMaker* maker,
                            const TGameDataProgress& progress)
{
    TGameData data;
    for (const auto& folder : GameDatabaseFolders(mapFile))
        Loadsqlite(folder, folder / GameDatabaseFileName, deltas, maker, data, progress);
    return data;
}

std::u16string ObjectTypeItemText(const TObjectType& type)
{
    return type.InternalId + u" - " + type.SpriteFileName;
}

int32_t FindObjectTypeIndex(const std::vector<TObjectType>& types, const TNameField& typeName)
{
    for (size_t i = 0; i < types.size(); ++i) {
        // Each id goes through the same Win-1252 name field as the objects. Its length ends at the
        // first zero byte, or at the full field when there is none.
        const TNameField id = NameFieldFromString(types[i].InternalId);
        size_t n = 0;
        while (n < id.size() && id[n] != 0) ++n;
        if (ObjectTypeNameMatches(typeName, std::string_view(reinterpret_cast<const char*>(id.data()), n)))
            return static_cast<int32_t>(i);
    }
    return -1;
}

std::u16string GameDataFailureText(const TGameDataFailure& failure)
{
    std::u16string text = failure.File;
    // A failure with Row -1 concerns the whole file and shows no row.
    if (failure.Row >= 0) text += u", row " + NumberText(failure.Row);
    return text + u": " + failure.Reason;
}

std::u16string GameDataWarningText(const std::vector<TGameDataFailure>& failures)
{
    if (failures.empty()) return {};
    std::u16string text = u"Some of the game data could not be read:";
    const size_t shown = std::min(failures.size(), GameDataFailuresShown);
    for (size_t i = 0; i < shown; ++i) text += u"\r" + GameDataFailureText(failures[i]);
    // With 25 failures, 20 lines are shown followed by "... and 5 more".
    if (failures.size() > shown) text += u"\r... and " + NumberText(int64_t(failures.size() - shown)) + u" more";
    return text;
}
