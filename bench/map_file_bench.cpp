// Saving and loading a full map (256 x 256 x 8 cells all filled, 8192 templates with four-vertex faces,
// a few hundred zones, road nodes and objects), each figure beside a baseline on the same bytes in the
// same run: a plain write of the same bytes, a plain read of the file, and a plain read of the compressed
// file plus zlib's inflate of its container.
// The editor's open (the map with a game database of 200 rows whose sprites are 256 x 128 cd32 files)
// stands beside the map's load plus LoadDelta of the same files; its compressed Save beside
// MakeZlibContainer of the map's bytes plus a plain atomic write. The open of the same map under a folder
// whose game.sqlite3 is a cross join of a 10-row table 12 times (a query without end) stands beside the
// map's load alone. The memory a process holds after loading a 60 MiB map and then a tiny one stands
// beside what it holds after loading the tiny one alone (each in a fresh process).
#include "Editor_mapfiles.h"
#include "Game_Databases.h"
#include "Game_DeltaStorage.h"
#include "Game_Map.h"
#include "Game_MapViewState.h"
#include "SQLite3Wrap.h"
#include "cd32_format.h"
#include "sys_file.h"
#include "sys_zlib.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace {

void FillFullMap(TPlexburyCubeMap& map)
{
    std::mt19937 rng(2024);
    map.MapMaxX = 255;
    map.MapMaxY = 255;
    map.MapMaxZ = 7;
    map.Grid.resize(256 * 256 * 8);
    for (Tblock& cell : map.Grid) {
        cell.Shape = PackFaceWord(uint16_t(rng() % 8192), rng() % 2 == 0, int32_t(rng() % 4));
        for (uint16_t& face : cell.Faces) face = PackFaceWord(uint16_t(1 + rng() % 8000), rng() % 2 == 0, int32_t(rng() % 4));
    }
    map.GeometryTemplates.assign(BlockTemplateCount, TBlockGeometryTemplate{});
    for (size_t i = 0; i < map.GeometryTemplates.size(); ++i) {
        TBlockGeometryTemplate& t = map.GeometryTemplates[i];
        t.Name = u"shape " + std::u16string(1, char16_t(u'A' + i % 26));
        t.Flags[0] = uint8_t(i);
        for (T3DFace& face : t.Faces) {
            face.SetVertexCount(4);
            for (TGL_T2F_V3F& v : face.Vertices) v = {float(rng() % 2), float(rng() % 2), 0, 0.5f, 0.5f, float(rng() % 3) / 2};
        }
    }
    for (size_t i = 0; i < map.TileInfo.size(); ++i) map.TileInfo[i] = {int32_t(i % 11), u"tile description"};
    for (int i = 0; i < 300; ++i) {
        TMapZone zone;
        zone.ZoneType = uint8_t(i % 6);
        zone.Name = u"zone";
        zone.Areas.resize(2);
        for (TMapZoneArea& area : zone.Areas) {
            const float x = float(rng() % 250), y = float(rng() % 250);
            area.Vertices = {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}};
        }
        UpdateZoneBounds(zone);
        map.MapZones.push_back(zone);
        TRoadVertex node;
        for (int32_t& link : node.Links) link = int32_t(rng() % 300);
        node.Position = {float(rng() % 256), float(rng() % 256), 0};
        map.RoadNetwork.push_back(node);
        map.CreateStaticMapObject(u"crate", {float(i), float(i), 0}, 90, u"3", 5);
    }
    for (int i = 0; i < 100; ++i) map.TileAnimations.push_back({100, 0, {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)}});
}

struct Fixture {
    TPlexburyCubeMap map;
    TMapViewState view;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> container;
    std::filesystem::path dir, plainFile, zlibFile, outFile;

    Fixture()
    {
        FillFullMap(map);
        bytes = map.SaveToBytes(view);
        container = MakeZlibContainer(bytes, 9);
        char pattern[] = "/tmp/map_file_bench_XXXXXX";
        dir = mkdtemp(pattern);
        plainFile = dir / "full.cmp";
        zlibFile = dir / "packed.cmp";
        outFile = dir / "out.cmp";
        SaveBytesToFile(plainFile, bytes);
        SaveBytesToFile(zlibFile, container);
        WriteGameDatabase();
        WriteHostileDatabase();
    }

    // <hostileDir>/game.sqlite3 whose vehicles table is a view without end, above <hostileDir>/town/full.cmp.
    std::filesystem::path hostileDir, hostileFile;
    void WriteHostileDatabase()
    {
        char pattern[] = "/tmp/map_file_bench_hostile_XXXXXX";
        hostileDir = mkdtemp(pattern);
        std::filesystem::create_directories(hostileDir / "town");
        hostileFile = hostileDir / "town" / "full.cmp";
        SaveBytesToFile(hostileFile, bytes);
        if (!LoadSQLiteLibrary()) return;
        TSQLite3Database db;
        db.Open((hostileDir / "game.sqlite3").u16string());
        db.Execute(u"CREATE TABLE t (x); INSERT INTO t VALUES (1), (2), (3), (4), (5), (6), (7), (8), (9), (10);"
                   u"CREATE VIEW vehicles AS SELECT a.x AS internal_id, 'car' AS sprite_filename, '0' AS is_object "
                   u"FROM t a, t b, t c, t d, t e, t f, t g, t h, t i, t j, t k, t l;"
                   u"CREATE VIEW weapons AS SELECT a.x AS id, b.x AS name FROM t a, t b, t c, t d, t e, t f, t g, t h;");
    }

    // game.sqlite3 beside the map with 200 vehicles, each with a 256 x 128 sprite in cars/.
    static constexpr int SpriteCount = 200;
    std::vector<std::filesystem::path> sprites;
    void WriteGameDatabase()
    {
        if (!LoadSQLiteLibrary()) return;
        std::filesystem::create_directories(dir / "cars");
        TSQLite3Database db;
        db.Open((dir / "game.sqlite3").u16string());
        db.Execute(u"CREATE TABLE vehicles (internal_id TEXT, sprite_filename TEXT, is_object TEXT);"
                   u"CREATE TABLE weapons (id TEXT, name TEXT); INSERT INTO weapons VALUES ('1', 'Pistol');"
                   u"BEGIN;");
        for (int i = 0; i < SpriteCount; ++i) {
            const std::u16string name = u"car" + std::u16string(1, char16_t(u'a' + i / 26)) +
                                        std::u16string(1, char16_t(u'a' + i % 26));
            Cd32Sprite sprite;
            sprite.InverseScale = 1;
            sprite.Slots[0].Used = true;
            sprite.Slots[0].Rect = {0, 0, 256, 128};
            sprite.Slots[0].Pixels.assign(256 * 128 * 4, uint8_t(i));
            sprites.push_back(dir / "cars" / (std::filesystem::path(name).string() + ".cd32"));
            WriteCd32(sprite).SaveToFile(sprites.back());
            auto insert = db.Prepare(u"INSERT INTO vehicles VALUES (?, ?, '0')");
            insert->Bind(1, name);
            insert->Bind(2, name);
            insert->Step();
        }
        db.Execute(u"COMMIT;");
    }
    ~Fixture()
    {
        std::filesystem::remove_all(dir);
        std::filesystem::remove_all(hostileDir);
    }
};

Fixture& Data()
{
    static Fixture f;
    return f;
}

void Bytes(benchmark::State& state, size_t n)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// ---- save

void BM_SaveToFile(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) f.map.SaveToFile(f.outFile.u16string(), f.view);
    Bytes(state, f.bytes.size());
}
void BM_Baseline_WriteFile(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) SaveBytesToFile(f.outFile, f.bytes);
    Bytes(state, f.bytes.size());
}

// ---- load

void BM_LoadPlainFile(benchmark::State& state)
{
    Fixture& f = Data();
    TPlexburyCubeMap map;
    TMapViewState view;
    for (auto _ : state) map.LoadFromFile(f.plainFile.u16string(), view);
    Bytes(state, f.bytes.size());
}
void BM_Baseline_ReadPlainFile(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        Tfile file;
        benchmark::DoNotOptimize(file.LoadFromFile(f.plainFile, MapFileCap));
    }
    Bytes(state, f.bytes.size());
}
void BM_LoadZlibFile(benchmark::State& state)
{
    Fixture& f = Data();
    TPlexburyCubeMap map;
    TMapViewState view;
    for (auto _ : state) map.LoadFromFile(f.zlibFile.u16string(), view);
    Bytes(state, f.bytes.size());
}
void BM_Baseline_ReadAndInflateContainer(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        // What any reader of the container does: the file, then one inflate into the size it states.
        const std::vector<uint8_t> container = LoadBytesFromFile(f.zlibFile, AnyFileCap);
        int32_t stated;
        std::memcpy(&stated, container.data() + 4, 4);
        std::vector<uint8_t> plain(static_cast<size_t>(stated));
        uLongf produced = plain.size();
        if (uncompress(plain.data(), &produced, container.data() + 8, container.size() - 8) != Z_OK ||
            produced != plain.size())
            state.SkipWithError("the container does not inflate");
        benchmark::DoNotOptimize(plain.data());
    }
    Bytes(state, f.bytes.size());
}

// ---- memory held after loads

// Run as "<this program> --resident-after <map>...": loads the maps one after another into one map and
// prints the process's resident memory in bytes.
constexpr char ResidentAfter[] = "--resident-after";

int PrintResidentAfterLoading(int count, char** files)
{
    TPlexburyCubeMap map;
    TMapViewState view;
    for (int i = 0; i < count; ++i) map.LoadFromFile(std::filesystem::path(files[i]).u16string(), view);
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    std::printf("%ld\n", resident * ::sysconf(_SC_PAGESIZE));
    return resident > 0 ? 0 : 1;
}

struct ResidentFixture {
    std::filesystem::path dir, large, tiny;
    ResidentFixture()
    {
        char pattern[] = "/tmp/map_file_bench_resident_XXXXXX";
        dir = mkdtemp(pattern);
        large = dir / "large.cmp";
        tiny = dir / "tiny.cmp";
        TPlexburyCubeMap map;
        TMapViewState view;
        map.GeometryTemplates.assign(BlockTemplateCount, TBlockGeometryTemplate{});
        map.MapMaxX = map.MapMaxY = 1;
        map.MapMaxZ = 0;
        map.Grid.assign(4, Tblock{});
        map.SaveToFile(tiny.u16string(), view);
        // 1024 x 640 x 8 cells of 12 bytes: 60 MiB.
        map.MapMaxX = 1023;
        map.MapMaxY = 639;
        map.MapMaxZ = 7;
        map.Grid.assign(1024 * 640 * 8, Tblock{1, {2, 3, 4, 5, 6}});
        map.SaveToFile(large.u16string(), view);
    }
    ~ResidentFixture() { std::filesystem::remove_all(dir); }
};

// Resident memory, in MiB, of a fresh process that loaded these maps in order.
double ResidentMiBAfter(const std::vector<std::filesystem::path>& maps)
{
    std::string command = std::filesystem::read_symlink("/proc/self/exe").string() + " " + ResidentAfter;
    for (const auto& m : maps) command += " '" + m.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (!child) return 0;
    long long bytes = 0;
    if (std::fscanf(child, "%lld", &bytes) != 1) bytes = 0;
    ::pclose(child);
    return double(bytes) / double(1 << 20);
}

void Resident(benchmark::State& state, const std::vector<std::filesystem::path>& maps)
{
    double resident = 0;
    for (auto _ : state) resident = ResidentMiBAfter(maps);
    if (resident <= 0) state.SkipWithError("the loading process failed");
    state.counters["resident_MiB"] = resident;
}
void BM_ResidentAfterLargeThenTiny(benchmark::State& state)
{
    static ResidentFixture f;
    Resident(state, {f.large, f.tiny});
}
void BM_Baseline_ResidentAfterTiny(benchmark::State& state)
{
    static ResidentFixture f;
    Resident(state, {f.tiny});
}

// ---- the editor's open and compressed save

void BM_OpenWithGameData(benchmark::State& state)
{
    Fixture& f = Data();
    TPlexburyCubeMap map;
    TMapViewState view;
    TDeltaStorage deltas;
    for (auto _ : state) {
        map.LoadFromFile(f.plainFile.u16string(), view);
        deltas.Clear();
        const TGameData data = ReadGameDatabases(f.plainFile, deltas, nullptr);
        if (data.ObjectTypeList.size() != size_t(Fixture::SpriteCount)) state.SkipWithError("game data not read");
    }
}
void BM_Baseline_LoadAndLoadDelta(benchmark::State& state)
{
    Fixture& f = Data();
    TPlexburyCubeMap map;
    TMapViewState view;
    TDeltaStorage deltas;
    for (auto _ : state) {
        map.LoadFromFile(f.plainFile.u16string(), view);
        deltas.Clear();
        for (const auto& sprite : f.sprites) deltas.LoadDelta(sprite, false);
    }
}
void BM_OpenWithHostileGameData(benchmark::State& state)
{
    Fixture& f = Data();
    TPlexburyCubeMap map;
    TMapViewState view;
    TDeltaStorage deltas;
    for (auto _ : state) {
        map.LoadFromFile(f.hostileFile.u16string(), view);
        deltas.Clear();
        const TGameData data = ReadGameDatabases(f.hostileFile, deltas, nullptr);
        if (data.Failures.empty()) state.SkipWithError("the hostile database was not refused");
    }
}
void BM_SaveCompressed(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) SaveMapFile(f.map, f.view, f.outFile.u16string(), true);
    Bytes(state, f.bytes.size());
}
void BM_Baseline_ContainerAndWrite(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) SaveBytesToFile(f.outFile, MakeZlibContainer(f.bytes, 9));
    Bytes(state, f.bytes.size());
}

}  // namespace

BENCHMARK(BM_OpenWithGameData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_LoadAndLoadDelta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWithHostileGameData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCompressed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Baseline_ContainerAndWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_WriteFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlainFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ReadPlainFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadZlibFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ReadAndInflateContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResidentAfterLargeThenTiny)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Baseline_ResidentAfterTiny)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], ResidentAfter) == 0) return PrintResidentAfterLoading(argc - 2, argv + 2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
