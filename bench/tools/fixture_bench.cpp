// Cost of building synthetic disc images (test set-up time).
#include <benchmark/benchmark.h>

#include "fixtures/disc_builder.h"

static void BM_BuildEdgeCaseDisc(benchmark::State& state) {
    auto spec = orv::fixtures::edge_case_disc();
    for (auto _ : state) {
        auto img = orv::fixtures::build_disc_image(spec);
        benchmark::DoNotOptimize(img.data());
        state.SetBytesProcessed(state.bytes_processed() + int64_t(img.size()));
    }
}
BENCHMARK(BM_BuildEdgeCaseDisc);

#include "fixtures/image_writers.h"

// Writing an RVZ image whose padding spans `range(0)` sectors, each its own run, against the
// same image written with no runs listed (the reference: packing without seed lookups).
static void rvz_with_padding(benchmark::State& state, bool list_runs) {
    namespace fx = orv::fixtures;
    const uint64_t sectors = uint64_t(state.range(0));
    fx::Bytes iso = fx::build_disc_image(fx::edge_case_disc());
    const uint64_t start = (iso.size() + 0x7FFF) & ~uint64_t(0x7FFF);
    auto runs = fx::fill_junk(iso, start, sectors * 0x8000, 7);
    fx::WiaOptions options;
    options.compression = fx::Compression::none;
    if (list_runs) options.junk = runs;
    for (auto _ : state) {
        auto img = fx::write_wia(iso, options);
        benchmark::DoNotOptimize(img.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(iso.size()));
}
static void BM_WriteRvzWithPaddingRuns(benchmark::State& state) { rvz_with_padding(state, true); }
static void BM_WriteRvzWithoutRunsListed(benchmark::State& state) { rvz_with_padding(state, false); }
BENCHMARK(BM_WriteRvzWithPaddingRuns)->Arg(64)->Arg(1024);
BENCHMARK(BM_WriteRvzWithoutRunsListed)->Arg(64)->Arg(1024);
