// Wheelsmith's "Calculate Shape" and "Generate Doors" on fully opaque cells, each beside a baseline of the
// same run on the same data: std::sort of the shape's points alone; one 4x mask reduced to the cell and
// the import of the sheet the generator makes.
#include "img_image32.h"
#include "u_wsm_doorgen.h"
#include "u_wsm_hull.h"
#include "u_wsm_model.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// A w by h cell in which every pixel has the same colour with full alpha (0xFF in the top byte).
TImage32 OpaqueCell(int w, int h)
{
    TImage32 cell(w, h);
    cell.Fill(0xFF804020);
    return cell;
}

// A model imported from a sheet sized for side by side cells, each cell filled edge to edge with
// that opaque colour over the white background; the sheet is moved in because nothing uses it
// afterwards.
TVehicleModel Vehicle(int side)
{
    const TIntSize size = SheetSizeForCell({side, side});
    TImage32 sheet(size.Width, size.Height);
    sheet.Fill(SheetWhite);
    for (int i = 0; i < SheetCellCount; ++i)
        sheet.FillRect(DeltaOnImageStartX(side, i, 0), DeltaOnImageStartY(side, i, 0), side, side, 0xFF804020);
    TVehicleModel m;
    m.ImportSheetImage(std::move(sheet), true, "bench.png");
    return m;
}

TDoorGenInput Door(int side)
{
    TDoorGenInput in;
    const int a = side, b = 3 * side;  // view pixels: the middle half of the cell
    in.DoorMask = {DoorPointText(a, a), DoorPointText(b, a), DoorPointText(b, b), DoorPointText(a, b)};
    // The pivot sits on the mask's left edge halfway down: for side 256 the mask spans 256..768 on
    // both axes and the pivot is (256, 512).
    in.Pivot = {DoorPointText(a, 2 * side)};
    return in;
}

void BM_SortShapePoints(benchmark::State& state)
{
    const TImage32 cell = OpaqueCell(int(state.range(0)), int(state.range(1)));
    TShapePointArray points;
    OpaquePixelsToPoints(cell, points);
    for (auto _ : state) {
        // The copy is made inside the loop so that every sort starts from the same unsorted order
        // rather than from the previous sort's output; the copy's time is counted too.
        TShapePointArray copy = points;
        std::sort(copy.begin(), copy.end(), [](const Vector2& a, const Vector2& b) { return ComparePoints(a, b) < 0; });
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SortShapePoints)->Args({256, 128})->Args({512, 512})->Unit(benchmark::kMillisecond);

void BM_CalcShapes(benchmark::State& state)
{
    const TImage32 cell = OpaqueCell(int(state.range(0)), int(state.range(1)));
    std::vector<Tdummy> dummies(1);
    dummies[0].Type = DummyPhysicsShape;
    for (auto _ : state) {
        CalcShapes(dummies, 1, cell, 1, state.range(2) != 0);
        benchmark::DoNotOptimize(dummies[0].Points.data());
    }
}
// Each size runs once with the last flag set and once with it clear, so the two timings for one
// size differ only in that argument.
BENCHMARK(BM_CalcShapes)
    ->Args({256, 128, 1})
    ->Args({256, 128, 0})
    ->Args({512, 512, 1})
    ->Args({512, 512, 0})
    ->Unit(benchmark::kMillisecond);

void BM_ReduceOneMask(benchmark::State& state)
{
    const int side = int(state.range(0));
    // The mask is four times the cell on each side and is reduced to the cell on every iteration,
    // e.g. 1024 x 1024 down to 256 x 256 for side 256.
    TImage32 big(4 * side, 4 * side);
    big.Fill(0xFF000000);
    for (auto _ : state) benchmark::DoNotOptimize(ResizeBicubic(big, side, side).Bits());
}
BENCHMARK(BM_ReduceOneMask)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_ImportGeneratedSheet(benchmark::State& state)
{
    const int side = int(state.range(0));
    TVehicleModel m = Vehicle(side);
    // The sheet is generated once outside the loop, so this timing is the import alone;
    // BM_GenerateDoors below also times the generator.
    const TImage32 sheet = GenerateDoorSheet(m, Door(side));
    for (auto _ : state) {
        m.ImportSheetImage(sheet, true, "bench.png");
        benchmark::DoNotOptimize(m.DeltaPixels);
    }
}
BENCHMARK(BM_ImportGeneratedSheet)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_GenerateDoors(benchmark::State& state)
{
    const int side = int(state.range(0));
    TVehicleModel m = Vehicle(side);
    const TDoorGenInput in = Door(side);
    for (auto _ : state) {
        TImage32 sheet = GenerateDoorSheet(m, in);
        m.ImportSheetImage(std::move(sheet), true, "bench.png");
        benchmark::DoNotOptimize(m.DeltaPixels);
    }
}
BENCHMARK(BM_GenerateDoors)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
