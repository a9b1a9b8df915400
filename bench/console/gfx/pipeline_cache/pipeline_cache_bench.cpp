// Pipeline cache: start-up with seeded databases, time until every registered configuration
// is compiled, and find_compiled while other threads resolve.
#include "console/config/layer_config.h"
#include "console/gfx/pipeline_cache/compile_scheduler.h"
#include "console/gfx/pipeline_cache/pipeline_cache.h"
#include "console/gpu/blob_cache.h"
#include "fixtures/pipeline_cache_db.h"

#include "support/bench_dir.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <xxhash.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace vantor::gfx;
using namespace vantor::gfx::pipeline_cache;

namespace {

using orv::bench::BenchDir;

// Compiles by hashing the configuration a few times (a stand-in for pipeline creation).
class HashingHost : public Host {
public:
    // BM_TimeUntilReady depends on this being true: its wait loop only yields, so another thread
    // has to drain the queue.
    bool thread = true;
    CompiledPipeline compile(const ConfigRecord& config, const TargetLayout&) override {
        uint64_t h = 0;
        // Each round's hash seeds the next, so the eight passes form a chain and cannot run as
        // independent work. The cost of a compile therefore grows with the size of the
        // configuration.
        for (int i = 0; i < 8; ++i) h = XXH3_64bits_withSeed(config.bytes.data(), config.bytes.size(), h);
        benchmark::DoNotOptimize(h);
        return {};
    }
    TargetLayout efb_layout() override {
        // The hash is computed last, once the target count and the first target are filled in.
        TargetLayout l;
        l.color_count = 1;
        l.colors[0] = {0, 18};
        l.compute_hash();
        return l;
    }
    uint32_t current_frame() override { return 0; }
    bool use_compile_thread() override { return thread; }
};

// Members are initialised in declaration order, so dir has to stay above the two paths derived
// from it.
struct Folders {
    BenchDir dir{"pcbench"};
    std::string cache = (dir / "cache").string();
    std::string res = (dir / "res").string();
    Folders(uint32_t seed_rows, uint32_t user_rows) {
        std::filesystem::create_directories(cache);
        std::filesystem::create_directories(res);
        std::vector<orv::fixtures::PipelineRow> seed, user;
        for (uint32_t i = 0; i < seed_rows; ++i) seed.push_back(orv::fixtures::pipeline_row(1, 13, i, i));
        // The offset makes the two sets overlap by half. With 2,000 rows each, the third argument
        // runs from 0 to 1999 for the seed and from 1000 to 2999 here. With no seed rows the
        // offset is 0.
        for (uint32_t i = 0; i < user_rows; ++i)
            user.push_back(orv::fixtures::pipeline_row(1, 13, i + seed_rows / 2, i));
        // A count of zero writes no file at all, which is how BM_TimeUntilReady runs without a
        // seed database.
        if (seed_rows)
            orv::fixtures::write_pipeline_cache_db(std::filesystem::path(res) / "initial_pipeline_cache.db", seed);
        if (user_rows) orv::fixtures::write_pipeline_cache_db(std::filesystem::path(cache) / "pipeline_cache.db", user);
        VantorConfig config{};
        // The configuration holds raw pointers into cache and res, so the benchmarks keep Folders
        // alive until after both shutdown calls.
        config.cacheDirectory = cache.c_str();
        config.resourceDirectory = res.c_str();
        config.minimumLogLevel = VANTOR_LOG_ERROR;
        vantor::install_config(config);
    }
};

// Start-up (open, seed merge, prune, load, precompile queued) and the wait until the compile
// thread has built every registered configuration.
void BM_TimeUntilReady(benchmark::State& state) {
    Folders folders(0, uint32_t(state.range(0)));
    HashingHost host;
    set_host(&host);
    for (auto _ : state) {
        initialize();
        while (queued_pipelines() != 0) std::this_thread::yield();
        // Teardown is left out of the measurement. It closes the pipeline cache before the blob
        // cache, and the next iteration then initialises again on the same folders.
        state.PauseTiming();
        shutdown();
        vantor::gpu::cache::shutdown();
        state.ResumeTiming();
    }
    // The host is a local object, so its registered pointer is cleared before it goes out of
    // scope.
    set_host(nullptr);
}
BENCHMARK(BM_TimeUntilReady)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// initialize() alone with a 2,000-row seed merged into a 2,000-row user database.
void BM_StartUpWithSeed(benchmark::State& state) {
    HashingHost host;
    host.thread = true;
    set_host(&host);
    for (auto _ : state) {
        state.PauseTiming();
        // Built anew in each iteration because initialize() merges the seed into the user
        // database; a reused folder would already hold the merged rows.
        Folders folders(2000, 2000);
        state.ResumeTiming();
        initialize();
        state.PauseTiming();
        shutdown();
        vantor::gpu::cache::shutdown();
        state.ResumeTiming();
    }
    set_host(nullptr);
}
// The count is fixed because each iteration also writes two databases with timing paused, work
// that an automatically chosen count would not take into account.
BENCHMARK(BM_StartUpWithSeed)->Unit(benchmark::kMillisecond)->Iterations(5);

struct Usable {
    int pipeline_count() const { return 1; }
    bool usable() const { return true; }
};

// find_compiled on the render worker while `range(0)` threads resolve new and known keys.
void BM_FindCompiledUnderResolves(benchmark::State& state) {
    CompileScheduler<Usable> s;
    s.start(true, {});
    for (uint64_t k = 0; k < 2000; ++k)
        s.lookup_or_compile(
            k, [] { return Usable{}; }, RequestPriority::Normal);
    std::atomic<bool> stop{false};
    std::vector<std::thread> resolvers;
    for (int t = 0; t < state.range(0); ++t) {
        resolvers.emplace_back([&, t] {
            uint64_t k = 100000 * uint64_t(t + 1);
            // Relaxed order is enough: the flag publishes no other data, and join() synchronises
            // with the end of each thread.
            while (!stop.load(std::memory_order_relaxed)) {
                // The keys wrap within 0 to 3999. The lower half was requested before the threads
                // started, while 2000 to 3999 are new until a resolver first reaches them.
                s.lookup_or_compile(
                    k++ % 4000, [] { return Usable{}; }, RequestPriority::Normal);
            }
        });
    }
    Usable out;
    uint64_t key = 0;
    for (auto _ : state) {
        // Since 7 and 2,000 share no factor, every preloaded key is visited once before any
        // repeats: 7, 14, up to 1995, then 2.
        key = (key + 7) % 2000;
        benchmark::DoNotOptimize(s.find_compiled(key, out));
    }
    stop = true;
    // The resolvers use s and stop by reference, so they are joined before the scheduler stops and
    // both objects are destroyed.
    for (auto& th : resolvers) th.join();
    s.stop();
}
BENCHMARK(BM_FindCompiledUnderResolves)->Arg(0)->Arg(1)->Arg(3)->UseRealTime();

} // namespace
