#include <benchmark/benchmark.h>

#include <array>
#include <mutex>
#include <string>

#include "framework/log/log.h"
#include "support/reference.h"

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

// One accepted record against the reference: the same text formatted into a fixed ring of
// strings under a lock.
void BM_AcceptedRecordVersusLockedRing(benchmark::State& state) {
    init_quiet();
    set_default_level(Level::info);
    std::mutex mutex;
    std::array<std::string, 1024> ring;
    size_t next = 0;
    const auto reference_once = [&] {
        for (int i = 0; i < 1000; ++i) {
            std::lock_guard lock(mutex);
            std::string& slot = ring[next++ % ring.size()];
            slot.clear();
            fmt::format_to(std::back_inserter(slot), "value {} {}", 42, "text");
        }
    };
    const double reference = orv::bench::median_seconds(reference_once) / 1000;
    orv::bench::run_against(state, reference, [] { log("bench", Level::info, "value {} {}", 42, "text"); });
}
BENCHMARK(BM_AcceptedRecordVersusLockedRing);

} // namespace
