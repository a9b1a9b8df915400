// Blob store latency: store and load of 4 KiB to 1 MiB values in a temporary database.
#include "console/gpu/cache/blob_store.h"

#include "support/bench_dir.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <random>
#include <vector>

namespace {

using orv::bench::BenchDir;

// Half random, half runs: compresses about two to one, like pipeline blobs.
std::vector<uint8_t> value_of(size_t size) {
    std::vector<uint8_t> v(size);
    // The fixed seed gives the same bytes in every run, so results for one size stay comparable.
    std::mt19937 rng(7);
    // Blocks of 64 bytes alternate between a constant and random data. Byte 300 lies in block 4,
    // an even one, and gets 300 / 256 = 1; bytes 320 to 383 are random.
    for (size_t i = 0; i < size; ++i) v[i] = (i / 64) % 2 ? uint8_t(rng()) : uint8_t(i / 256);
    return v;
}

void BM_BlobStore(benchmark::State& state) {
    BenchDir dir("blobbench");
    vantor::gpu::cache::BlobStore store(dir / "dawn_cache.db");
    auto value = value_of(size_t(state.range(0)));
    uint64_t key = 0;
    for (auto _ : state) {
        // A new key each time makes every store an insert instead of an overwrite, so the database
        // grows as the run goes on.
        ++key;
        store.store(&key, sizeof key, value.data(), value.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_BlobLoad(benchmark::State& state) {
    BenchDir dir("blobbench");
    vantor::gpu::cache::BlobStore store(dir / "dawn_cache.db");
    auto value = value_of(size_t(state.range(0)));
    for (uint64_t key = 0; key < 16; ++key) store.store(&key, sizeof key, value.data(), value.size());
    std::vector<uint8_t> out(value.size());
    uint64_t key = 0;
    for (auto _ : state) {
        // Cycles through the 16 keys stored above, starting at 1 and wrapping from 15 to 0, so
        // each load asks for a key that was written.
        key = (key + 1) % 16;
        benchmark::DoNotOptimize(store.load(&key, sizeof key, out.data(), out.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Gives five sizes: 4, 16, 64 and 256 KiB, and 1 MiB.
BENCHMARK(BM_BlobStore)->RangeMultiplier(4)->Range(4 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlobLoad)->RangeMultiplier(4)->Range(4 << 10, 1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
