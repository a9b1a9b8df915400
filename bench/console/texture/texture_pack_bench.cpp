// Pack scanning against a bare folder walk, and the replacement key of a CMPR texture against the
// content hash the GX texture cache takes of it anyway.
#include "console/texture/pack_scan.h"
#include "console/texture/texture_names.h"
#include "support/bench_dir.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <xxhash.h>

#include <fstream>
#include <vector>

namespace {

using namespace vantor::texture;

const orv::bench::BenchDir& pack_of_10000() {
    static orv::bench::BenchDir dir("texture-pack");
    static bool made = [] {
        for (int folder = 0; folder < 100; ++folder) {
            auto sub = dir / fmt::format("f{:03}", folder);
            std::filesystem::create_directories(sub);
            for (int i = 0; i < 100; ++i) {
                std::ofstream(sub / fmt::format("tex1_64x64_{:016x}_5.png", folder * 100 + i)) << "x";
            }
        }
        return true;
    }();
    (void)made;
    return dir;
}

void BM_ScanPack10000(benchmark::State& state) {
    const auto& dir = pack_of_10000();
    for (auto _ : state) {
        auto handles = scan_pack(dir.path, 0);
        benchmark::DoNotOptimize(handles.data());
        state.PauseTiming();
        unregister_all(handles);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScanPack10000)->Unit(benchmark::kMillisecond);

void BM_FolderWalk10000(benchmark::State& state) {
    const auto& dir = pack_of_10000();
    for (auto _ : state) {
        size_t files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path)) {
            files += entry.is_regular_file();
        }
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_FolderWalk10000)->Unit(benchmark::kMillisecond);

// A 256x256 CMPR base level is 32 KiB.
std::vector<uint8_t> cmpr_level() {
    std::vector<uint8_t> bytes(256 * 256 / 2);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + 7);
    return bytes;
}

void BM_ReplacementKeyCmpr256(benchmark::State& state) {
    auto level = cmpr_level();
    for (auto _ : state) {
        TextureKey key{XXH64(level.data(), level.size(), 0), 0, 256, 256, 14, false};
        benchmark::DoNotOptimize(key);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(level.size()));
}
BENCHMARK(BM_ReplacementKeyCmpr256);

void BM_ContentHashCmpr256(benchmark::State& state) {
    auto level = cmpr_level();
    for (auto _ : state) benchmark::DoNotOptimize(XXH3_128bits(level.data(), level.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(level.size()));
}
BENCHMARK(BM_ContentHashCmpr256);

} // namespace
