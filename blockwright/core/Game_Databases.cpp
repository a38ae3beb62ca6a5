#include "Game_Databases.h"

#include <exception>
#include <system_error>

#include "Game_DeltaStorage.h"
#include "Map_render.h"
#include "SQLite3Wrap.h"
#include "sys_format.h"

namespace {

std::u16string ReasonOf(const std::exception& e)
{
    return UTF8ToUTF16(e.what());
}

bool IsRegularFile(const std::filesystem::path& p)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

int64_t CountRows(TSQLite3Database& db)
{
    try {
        auto count = db.Prepare(u"SELECT count(*) FROM vehicles");
        return count->Step() == SQLITE_ROW ? count->ColumnInt(0) : 0;
    } catch (const std::exception&) {
        return 0;  // the vehicles statement itself reports the fault
    }
}

}  // namespace

TCratePickupList NoCratePickups()
{
    return {TCratePickup{u"None", u"-1"}};
}

std::vector<std::filesystem::path> GameDatabaseFolders(const std::filesystem::path& mapFile)
{
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(mapFile, ec).lexically_normal().parent_path();
    while (!folder.empty()) {
        if (IsRegularFile(folder / GameDatabaseFileName)) folders.push_back(folder);
        const std::filesystem::path parent = folder.parent_path();
        if (parent == folder) break;
        folder = parent;
    }
    return folders;
}

TSpriteSource DeltaSpriteSource(TDeltaStorage& deltas, DeltaTextureMaker* maker)
{
    TSpriteSource source;
    source.Load = [&deltas](const std::filesystem::path& file) { return deltas.LoadDelta(file, false); };
    if (maker != nullptr)
        source.MakeTexture = [&deltas, maker](int32_t index) -> uint32_t {
            const Cd32Slot* clean = CleanImage(deltas[index]);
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
        if (!IsRegularFile(databaseFile)) throw ESQLite3Error("not a regular file");
        db.Open(dbName, SQLITE_OPEN_READONLY);
        db.Execute(u"PRAGMA trusted_schema=OFF;");
    } catch (const std::exception& e) {
        data.Failures.push_back({dbName, -1, ReasonOf(e)});
        return;
    }

    try {
        const int64_t total = CountRows(db);
        auto vehicles = db.Prepare(u"SELECT * FROM vehicles");
        const int idColumn = vehicles->ColumnIndexByName(u"internal_id");
        const int spriteColumn = vehicles->ColumnIndexByName(u"sprite_filename");
        const int objectColumn = vehicles->ColumnIndexByName(u"is_object");
        int32_t row = 0;
        while (vehicles->Step() == SQLITE_ROW) {
            ++row;
            TObjectType type;
            type.InternalId = vehicles->ColumnText(idColumn);
            type.SpriteFileName = vehicles->ColumnText(spriteColumn);
            const bool isObject = vehicles->ColumnBool(objectColumn);
            std::filesystem::path spriteFile;
            try {
                spriteFile = FindFileIgnoringCase(SpriteFilePath(folder, isObject, type.SpriteFileName));
                type.DeltaIndex = sprites.Load(spriteFile);
                if (sprites.MakeTexture) type.SpriteTexture = sprites.MakeTexture(type.DeltaIndex);
            } catch (const std::exception& e) {
                // The type stays, without a picture: objects of it keep their name and draw as unknown.
                data.Failures.push_back({spriteFile.empty() ? dbName : spriteFile.u16string(), row, ReasonOf(e)});
            }
            data.ObjectTypeList.push_back(std::move(type));
            if (progress) progress(row, total);
        }
    } catch (const std::exception& e) {
        data.Failures.push_back({dbName, -1, ReasonOf(e)});
    }

    try {
        auto weapons = db.Prepare(u"select * from weapons;");
        const int idColumn = weapons->ColumnIndexByName(u"id");
        const int nameColumn = weapons->ColumnIndexByName(u"name");
        TCratePickupList list = NoCratePickups();
        while (weapons->Step() == SQLITE_ROW)
            list.push_back({weapons->ColumnText(nameColumn), weapons->ColumnText(idColumn)});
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
    if (failure.Row >= 0) text += u", row " + UTF8ToUTF16(std::to_string(failure.Row));
    return text + u": " + failure.Reason;
}
