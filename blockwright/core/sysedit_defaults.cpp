// Default tiles in configuration.sqlite3 and the environment parameters' texts.
#include "sysedit_defaults.h"

#include <bit>
#include <charconv>

#include "Editor_recentfiles.h"
#include "SQLite3Wrap.h"
#include "sys_code.h"
#include "sys_format.h"

// The keys follow the order of TDefaultTileBox, so DefaultTileKeys[box] names the row of box;
// ReadDefaultTiles and StoreDefaultTiles both index it by box number.
const std::array<std::u16string_view, DefaultTileBoxCount> DefaultTileKeys = {
    u"DefaultRoad", u"DefaultField", u"DefaultWall", u"DefaultPavement", u"DefaultWater", u"DefaultFence"};

namespace {

bool HasSettingsTable(TSQLite3Database& db)
{
    // sqlite_master lists the database's schema; a row with type 'table' and name 'settings' means
    // the table exists, and any other result of the first step, no row included, reads as absent.
    auto st = db.Prepare(u"select name from sqlite_master where type = 'table' and name = 'settings';");
    return st->Step() == SQLITE_ROW;
}

}  // namespace

TDefaultTileNumbers ReadDefaultTiles(TSQLite3Database& db)
{
    // Value-initialised, so every box that no row matches stays 0.
    TDefaultTileNumbers tiles{};
    if (!HasSettingsTable(db)) {
        DebugLog(u"configuration.sqlite3 has no table settings yet: the default tiles are 0");
        return tiles;
    }
    auto st = db.Prepare(u"select * from settings;");
    while (st->Step() == SQLITE_ROW) {
        const std::u16string key = st->ColumnTextByName("key");
        // Each row is compared with all six keys; a later row with the same key overwrites the
        // earlier value, and a key that matches no box is skipped.
        for (int32_t box = 0; box < DefaultTileBoxCount; ++box)
            if (key == DefaultTileKeys[box]) tiles[box] = st->ColumnIntByName("value");
    }
    return tiles;
}

TDefaultTileNumbers LoadDefaultTiles(const std::filesystem::path& file)
{
    TSQLite3Database db;
    // A file that cannot be opened gives the same all-zero result as a database without the table.
    if (!OpenConfigurationForReading(db, file)) {
        DebugLog(u"configuration.sqlite3 not found: the default tiles are 0");
        return {};
    }
    return ReadDefaultTiles(db);
}

void StoreDefaultTiles(TSQLite3Database& db, const TDefaultTileNumbers& tiles)
{
    // The delete and the six inserts run inside one transaction, so after the rollback below a
    // failure part way leaves the earlier rows in place.
    db.Execute(u"BEGIN TRANSACTION;");
    try {
        db.Execute(u"delete from settings;");
        for (int32_t box = 0; box < DefaultTileBoxCount; ++box) {
            auto st = db.Prepare(u"insert into settings (key, value) values(?, ?)");
            st->Bind(1, std::u16string(DefaultTileKeys[box]));
            // The number is bound as decimal text, e.g. 17 as "17"; ReadDefaultTiles reads it back
            // with ColumnIntByName.
            st->Bind(2, FormatW(u"%d", tiles[box]));
            st->Step();
        }
        db.Execute(u"END TRANSACTION;");
    } catch (...) {
        try {
            // A rollback that itself fails is swallowed, so the rethrow below passes on the
            // original error and not the rollback's.
            db.Execute(u"ROLLBACK;");
        } catch (...) {
            // Closing the connection abandons the transaction all the same.
        }
        throw;
    }
}

// ---- environment parameters

namespace {

// Returns the float field a parameter edits, or nullptr for the four view-block parameters, which
// the callers then route to ViewBlockField.
float* FloatField(TMapData& d, TMapParameter p)
{
    switch (p) {
    case TMapParameter::CubeZHeight: return &d.CubeZHeight;
    case TMapParameter::ShadowOffsetX: return &d.ShadowOffsetX;
    case TMapParameter::ShadowOffsetY: return &d.ShadowOffsetY;
    case TMapParameter::ShadowDepthZ: return &d.ShadowDepthZ;
    case TMapParameter::ShadowIntensity: return &d.ShadowIntensity;
    case TMapParameter::SpriteOffsetX: return &d.SpriteOffsetX;
    case TMapParameter::SpriteOffsetY: return &d.SpriteOffsetY;
    default: return nullptr;
    }
}

// ExtraViewBlocks is stored right, left, top, bottom.
int16_t& ViewBlockField(TMapData& d, TMapParameter p)
{
    switch (p) {
    case TMapParameter::ExtraRight: return d.ExtraViewBlocks[0];
    case TMapParameter::ExtraLeft: return d.ExtraViewBlocks[1];
    case TMapParameter::ExtraTop: return d.ExtraViewBlocks[2];
    default: return d.ExtraViewBlocks[3];
    }
}

bool WriteFloat(float& field, float value)
{
    // Bits are compared rather than values: 0.0f replaced by -0.0f counts as a change although the
    // two compare equal, and a NaN written over the same NaN counts as none.
    const bool changed = std::bit_cast<uint32_t>(field) != std::bit_cast<uint32_t>(value);
    field = value;
    return changed;
}

}  // namespace

std::u16string MapParameterText(const TMapData& data, TMapParameter p)
{
    // A copy, because FloatField and ViewBlockField take a non-const TMapData.
    TMapData d = data;  // the field lookups serve reading and writing
    if (p == TMapParameter::CubeZHeight) {
        char buf[64];
        // Precision 15 in general format prints enough digits for the float to read back
        // unchanged: 0.3f gives "0.300000011920929" rather than "0.3".
        const auto r = std::to_chars(buf, buf + sizeof buf, double(d.CubeZHeight), std::chars_format::general, 15);
        return std::u16string(buf, r.ptr);
    }
    if (const float* f = FloatField(d, p)) return FormatW(u"%f", *f);
    return FormatW(u"%d", int32_t(ViewBlockField(d, p)));
}

bool SetMapParameter(TMapData& data, TMapParameter p, std::u16string_view text)
{
    if (p == TMapParameter::CubeZHeight) {
        // Its own text reads back as the same value, also for a value from outside that is no number.
        if (text == MapParameterText(data, p)) return false;
        float v = 0;
        // A text that TextToFloat32 rejects writes 0.25 here, while the other float fields below
        // fall back to 0.
        return WriteFloat(data.CubeZHeight, TextToFloat32(text, v) ? v : 0.25f);
    }
    if (text.empty()) return false;
    if (float* f = FloatField(data, p)) {
        float v = 0;
        return WriteFloat(*f, TextToFloat32(text, v) ? v : 0.0f);
    }
    const int32_t v = StrToIntQuiet(text);
    // A value outside the int16_t range leaves the field untouched and reports no change, so the
    // cast below never wraps: 40000 returns false.
    if (v < -32768 || v > 32767) return false;
    int16_t& field = ViewBlockField(data, p);
    const bool changed = field != v;
    field = int16_t(v);
    return changed;
}
