// The game databases: game.sqlite3 in the map's folder and the folders above it. Their vehicles tables
// name the object types that static objects refer to (each with its cd32 sprite), their weapons tables
// what a crate can hold.
//
// The databases come from outside: they are opened read-only with trusted_schema off, only fixed SQL is
// run on them, and a sprite name cannot leave its cars/ or objects/ folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Game_Map.h"

class DeltaTextureMaker;
class TDeltaStorage;

inline constexpr const char* GameDatabaseFileName = "game.sqlite3";

// One row of a vehicles table.
struct TObjectType {
    std::u16string InternalId;
    std::u16string SpriteFileName;
    int32_t DeltaIndex = -1;     // entry of the sprite table; -1 when the sprite could not be loaded
    uint32_t SpriteTexture = 0;  // OpenGL name of the sprite's clean image; 0 for none
};

// A weapon a crate can hold: its name and its id as text. The list starts with "None" = "-1".
struct TCratePickup {
    std::u16string Name;
    std::u16string Id;
    friend bool operator==(const TCratePickup&, const TCratePickup&) = default;
};
using TCratePickupList = std::vector<TCratePickup>;
TCratePickupList NoCratePickups();  // just "None" = "-1"

// What went wrong with one database or one of its rows; the rest was read.
struct TGameDataFailure {
    std::u16string File;  // the database, or the sprite file
    int32_t Row = -1;     // 1-based row of the vehicles table; -1 for the database as a whole
    std::u16string Reason;
};

// Bounds of the read of one database from outside, so that no database can hold an open for long or
// make it allocate much: rows read from each table, virtual-machine instructions of all its statements
// together, the longest text or blob.
inline constexpr int32_t MaxGameDataRows = 4096;
inline constexpr int64_t GameDatabaseStepBudget = 20'000'000;
inline constexpr int32_t GameDatabaseMaxLength = 1 << 20;
// Failures the warning lists before "... and N more".
inline constexpr size_t GameDataFailuresShown = 20;

// A sprite file loaded for one read: its entry and texture, shared by every row that names it.
struct TLoadedSprite {
    int32_t DeltaIndex = -1;
    uint32_t SpriteTexture = 0;
};

struct TGameData {
    std::vector<TObjectType> ObjectTypeList;
    TCratePickupList CratePickupList = NoCratePickups();
    std::vector<TGameDataFailure> Failures;
    // Sprites loaded so far, by file; a failed one is not tried again.
    std::map<std::filesystem::path, TLoadedSprite> Sprites;
    // Bytes of the sprite files loaded so far: the sprites of one open stay within the pack budget.
    uint64_t SpriteBytes = 0;
};

// The map's folder and every folder above it up to the root that holds a regular game.sqlite3,
// nearest first.
std::vector<std::filesystem::path> GameDatabaseFolders(const std::filesystem::path& mapFile);

// Progress of a read: sprites done so far and the rows expected in all (0 while unknown).
using TGameDataProgress = std::function<void(int64_t done, int64_t total)>;

// Where the sprites of the rows go: Load reads a sprite file and returns its entry's index (throwing
// what the reader throws); MakeTexture, when set, makes the texture of an entry (0 for none).
struct TSpriteSource {
    std::function<int32_t(const std::filesystem::path& file)> Load;
    std::function<uint32_t(int32_t deltaIndex)> MakeTexture;
};
// The sprite table with its LoadDelta; textures by maker (none when null) from usable clean images.
TSpriteSource DeltaSpriteSource(TDeltaStorage& deltas, DeltaTextureMaker* maker);

// Reads one database: every vehicles row becomes an object type (its sprite, found below folder's cars/
// or objects/, given to sprites); a weapons table that prepares replaces CratePickupList. Only real
// tables are read, at most MaxGameDataRows rows of each, within the step budget. Nothing is thrown:
// failures are appended to data.Failures.
void Loadsqlite(const std::filesystem::path& folder, const std::filesystem::path& databaseFile,
                const TSpriteSource& sprites, TGameData& data, const TGameDataProgress& progress = {});
inline void Loadsqlite(const std::filesystem::path& folder, const std::filesystem::path& databaseFile,
                       TDeltaStorage& deltas, DeltaTextureMaker* maker, TGameData& data,
                       const TGameDataProgress& progress = {})
{
    Loadsqlite(folder, databaseFile, DeltaSpriteSource(deltas, maker), data, progress);
}
// Loadsqlite over GameDatabaseFolders(mapFile), nearest first.
TGameData ReadGameDatabases(const std::filesystem::path& mapFile, TDeltaStorage& deltas, DeltaTextureMaker* maker,
                            const TGameDataProgress& progress = {});

// The object list's item text: InternalId + " - " + SpriteFileName.
std::u16string ObjectTypeItemText(const TObjectType& type);
// The first object type whose id matches the name field (ObjectTypeNameMatches); -1 when none does.
int32_t FindObjectTypeIndex(const std::vector<TObjectType>& types, const TNameField& typeName);
// One failure as a line of the warning: "file, row n: reason".
std::u16string GameDataFailureText(const TGameDataFailure& failure);
// The warning after an open: a heading and the first GameDataFailuresShown failures, one a line (lines
// separated by '\r'), then "... and N more". Empty when nothing failed.
std::u16string GameDataWarningText(const std::vector<TGameDataFailure>& failures);
