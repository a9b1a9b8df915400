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
