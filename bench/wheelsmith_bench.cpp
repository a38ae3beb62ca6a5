// Wheelsmith's model on a vehicle of 256 x 256 cells: importing a sheet (cutting the cells, finding the
// changes, mirroring the doors, cropping) beside a plain copy of the sheet's pixels, and loading a
// sprite file with all 28 slots beside a plain read of its bytes, each in the same run.
#include "sys_file.h"
#include "u_wsm_model.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int Cell = 256;

uint32_t VehiclePixel(int x, int y)
{
    // Transparent around the body, never white on it.
    const int dx = x - Cell / 2, dy = y - Cell / 2;
    if (dx * dx + 4 * dy * dy > 110 * 110) return 0;
    return 0xFF000000 | (uint32_t(x * 37 + y * 101) & 0x7F7F7F);
}

// Every cell differs from the clean vehicle: a turret over the middle, door states as boxes of growing
// size on the left side (so the mirrored slots differ too), and the unassigned cells in a corner.
TImage32 MakeSheet()
{
    const TIntSize size = SheetSizeForCell({Cell, Cell});
    TImage32 sheet(size.Width, size.Height);
    sheet.Fill(SheetWhite);
    for (int i = 0; i < SheetCellCount; ++i) {
        const int x0 = DeltaOnImageStartX(Cell, i, 0), y0 = DeltaOnImageStartY(Cell, i, 0);
        for (int y = 0; y < Cell; ++y)
            for (int x = 0; x < Cell; ++x) sheet.SetPixel(x0 + x, y0 + y, VehiclePixel(x, y));
        if (i == 1) sheet.FillRect(x0 + 96, y0 + 64, 64, 128, 0xFF203040);
        else if (i >= 2 && i <= 9) sheet.FillRect(x0 + 20, y0 + 40 + i * 8, 12 + i * 4, 24, 0xFF4080C0);
        else if (i >= 10) sheet.FillRect(x0, y0, i, i, 0xFF102030);
    }
    return sheet;
}

const TImage32& Sheet()
{
    static const TImage32 sheet = MakeSheet();
    return sheet;
}

// The sprite file of the sheet, written once into a temporary folder that is removed at exit.
struct SpriteFile {
    fs::path folder;
    fs::path file;
    int64_t bytes = 0;

    SpriteFile()
    {
        std::string pattern = (fs::temp_directory_path() / "pxb-wsm-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        file = folder / "vehicle.cd32";
        TVehicleModel model;
        model.ImportSheetImage(Sheet(), false, "bench");
        for (const TDeltaSlot& slot : model.DeltaSlots)
            if (!slot.Used) std::abort();  // the load below must meet all 28 slots
        model.Dummies.resize(8);
        model.SaveDeltaToFile(file, u"2");
        bytes = int64_t(fs::file_size(file));
    }
    ~SpriteFile()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

const SpriteFile& Sprite()
{
    static const SpriteFile sprite;
    return sprite;
}

// Baseline: the sheet's pixels copied once.
void BM_PlainSheetCopy(benchmark::State& state)
{
    const TImage32& sheet = Sheet();
    TImage32 copy(sheet.Width(), sheet.Height());
    for (auto _ : state) {
        std::memcpy(copy.Bits(), sheet.Bits(), sheet.ByteSize());
        benchmark::DoNotOptimize(copy.Bits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(sheet.ByteSize()));
}
BENCHMARK(BM_PlainSheetCopy)->Unit(benchmark::kMillisecond);

// The import as the window runs it on a decoded sheet (the sheet is handed over as a copy).
void BM_ImportSheet(benchmark::State& state)
{
    const TImage32& sheet = Sheet();
    TVehicleModel model;
    for (auto _ : state) {
        model.ImportSheetImage(sheet, false, "bench");
        benchmark::DoNotOptimize(model.DeltaPixels[27].data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(sheet.ByteSize()));
}
BENCHMARK(BM_ImportSheet)->Unit(benchmark::kMillisecond);

// Baseline: the sprite file read whole into memory, nothing parsed.
void BM_PlainSpriteRead(benchmark::State& state)
{
    const SpriteFile& s = Sprite();
    for (auto _ : state) {
        Tfile file;
        file.LoadFromFile(s.file, SpriteFileCap);
        benchmark::DoNotOptimize(file.Memory());
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
}
BENCHMARK(BM_PlainSpriteRead)->Unit(benchmark::kMillisecond);

// Loading the sprite: parse, sheet rebuilt from its 28 blocks, and the import of that sheet.
void BM_ImportCD32(benchmark::State& state)
{
    const SpriteFile& s = Sprite();
    TVehicleModel model;
    for (auto _ : state) {
        model.ImportCD32(s.file);
        benchmark::DoNotOptimize(model.DeltaPixels[27].data());
    }
    state.SetBytesProcessed(state.iterations() * s.bytes);
}
BENCHMARK(BM_ImportCD32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
