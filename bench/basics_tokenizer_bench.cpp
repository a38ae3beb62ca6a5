// Tokenizing text-map lines (cell records "B x y z shape ped sol faces" and face lines
// "S face tile mirror rotation") beside a plain character scan of the same lines, which is the
// least any tokenizer has to do.
#include "textparser.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::u16string>& Lines()
{
    static const std::vector<std::u16string> lines = [] {
        std::vector<std::u16string> out;
        std::mt19937 rng(1);
        auto num = [&](uint32_t n) {
            const std::string s = std::to_string(rng() % n);
            return std::u16string(s.begin(), s.end());
        };
        while (out.size() < 300000) {
            out.push_back(u"B " + num(256) + u" " + num(256) + u" " + num(8) + u" " + num(8192) + u" " + num(2) +
                          u" " + num(4) + u" 5");
            for (int f = 0; f < 5; ++f)
                out.push_back(u"S " + num(5) + u" " + num(8192) + u" " + num(2) + u" " + num(4));
        }
        return out;
    }();
    return lines;
}

void BM_Baseline_CharScan(benchmark::State& state)
{
    const auto& lines = Lines();
    for (auto _ : state) {
        size_t tokens = 0;
        for (const auto& line : lines) {
            bool inToken = false;
            for (char16_t c : line) {
                const bool sep = c == u' ' || c == u';' || c == u',' || c == u'\t';
                tokens += !sep && !inToken;
                inToken = !sep;
            }
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_Baseline_CharScan)->Unit(benchmark::kMillisecond);

void BM_TXParser_Parse(benchmark::State& state)
{
    const auto& lines = Lines();
    TXParser parser;
    for (auto _ : state) {
        int64_t tokens = 0;
        for (const auto& line : lines) {
            parser.Parse(line, true);
            tokens += parser.Count();
        }
        benchmark::DoNotOptimize(tokens);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_TXParser_Parse)->Unit(benchmark::kMillisecond);

// What the text-map import does with each line: tokenize, then read every field as an integer.
void BM_TXParser_ParseAndReadInts(benchmark::State& state)
{
    const auto& lines = Lines();
    TXParser parser;
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& line : lines) {
            parser.Parse(line, true);
            for (int32_t k = 1; k < parser.Count(); ++k) sum += parser.GetTokenInt(k);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_TXParser_ParseAndReadInts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
