#include <benchmark/benchmark.h>

#include "framework/log/log.h"

namespace {

using namespace nimbrel::log;

void init_quiet() {
    static bool done = [] {
        Config config;
        config.console = false;
        config.memory_capacity = 1024;
        init(config);
        return true;
    }();
    (void)done;
}

// A record below the level: two atomic loads, no formatting, no lock.
void BM_RefusedRecord(benchmark::State& state) {
    init_quiet();
    set_default_level(Level::info);
    for (auto _ : state) {
        log("bench", Level::debug, "value {} {}", 42, "text");
    }
}
BENCHMARK(BM_RefusedRecord);

void BM_RefusedRecordWithOverrides(benchmark::State& state) {
    init_quiet();
    set_default_level(Level::info);
    set_category_level("other", Level::warning);
    for (auto _ : state) {
        log("bench", Level::debug, "value {} {}", 42, "text");
    }
    clear_category_levels();
}
BENCHMARK(BM_RefusedRecordWithOverrides);

// Accepted records into the ring, from several threads (no console, no file).
void BM_AcceptedRecords(benchmark::State& state) {
    init_quiet();
    if (state.thread_index() == 0) set_default_level(Level::info);
    for (auto _ : state) {
        log("bench", Level::info, "value {} {}", 42, "text");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AcceptedRecords)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
