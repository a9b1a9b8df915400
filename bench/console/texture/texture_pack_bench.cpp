// Pack scanning against a bare folder walk, the replacement key of a CMPR texture against the
// content hash the GX texture cache takes of it anyway, and one frame's processing of 100
// finished loads against making their 100 textures alone.
#include "console/texture/gpu_textures.h"
#include "console/texture/pack_scan.h"
#include "console/texture/registry.h"
#include "console/texture/texture_names.h"
#include "console/texture/workers.h"
#include "fixtures/png_files.h"
#include "support/bench_dir.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <xxhash.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using namespace vantor::texture;

// Measures three parts of texture replacement, each beside a cheaper or unavoidable reference:
// scanning a pack folder, hashing a texture for its key, and turning finished loads into textures.
// The pack of 10000 tiny files is built on first use and shared by the scan and the plain walk, so
// both see the same tree. The load benchmark registers and resolves 100 files, waits for the
// workers outside the timing, then times only the processing step. Registrations are undone after
// each iteration, so the next one starts from an empty set.
const orv::bench::BenchDir& pack_of_10000() {
    static orv::bench::BenchDir dir("texture-pack");
    static bool made = [] {
        for (int folder = 0; folder < 100; ++folder) {
            auto sub = dir / fmt::format("f{:03}", folder);
            std::filesystem::create_directories(sub);
            for (int i = 0; i < 100; ++i) {
                // The running number keeps hashes unique across folders: folder 3, file 7 gives
                // 307, written as 0000000000000133.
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
        // Unregistering stays out of the timing, but it has to happen or registrations would pile
        // up from one scan to the next.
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
            // The bool adds 0 or 1, so the 100 folders the walk also visits are not counted.
            files += entry.is_regular_file();
        }
        benchmark::DoNotOptimize(files);
    }
}
BENCHMARK(BM_FolderWalk10000)->Unit(benchmark::kMillisecond);

// A 256x256 CMPR base level is 32 KiB.
std::vector<uint8_t> cmpr_level() {
    // CMPR stores 4 bits per texel, hence the division by 2.
    std::vector<uint8_t> bytes(256 * 256 / 2);
    // Fills the level with a fixed pattern that starts 7, 138, 13 and repeats every 256 bytes, so
    // both hashes read identical input.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + 7);
    return bytes;
}

void BM_ReplacementKeyCmpr256(benchmark::State& state) {
    auto level = cmpr_level();
    for (auto _ : state) {
        // The XXH64 pass over the whole level is the real cost here; the other key fields are
        // constants.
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

// 100 PNG replacements of 16 x 16, registered and asked for once; returns when all are loaded.
std::vector<RegistrationHandle> hundred_loaded(const orv::bench::BenchDir& dir) {
    // Encoded once and reused for every file. Colour type 2 is RGB, hence 3 bytes per pixel.
    static const auto png = orv::fixtures::write_png(
        {.width = 16, .height = 16, .color_type = 2, .pixels = std::vector<uint8_t>(16 * 16 * 3, 0x40)});
    std::vector<RegistrationHandle> handles;
    for (uint64_t i = 0; i < 100; ++i) {
        auto path = dir / fmt::format("tex1_16x16_{:016x}_6.png", i + 1);
        // The caller's folder is static, so only the first call writes the files and later
        // iterations find them in place.
        if (!std::filesystem::exists(path))
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        // The key repeats what the file name says: i = 0 gives hash 1 in both.
        TextureKey key{i + 1, 0, 16, 16, 6, false};
        handles.push_back(register_file(key, path, 0));
        // Registration has to come first, since the key must be known before a load can be asked
        // for.
        resolve_for_texture(key);
    }
    while (posted_result_count() < 100) std::this_thread::sleep_for(std::chrono::microseconds(200));
    return handles;
}

void BM_ProcessCompletedLoads100(benchmark::State& state) {
    static orv::bench::BenchDir dir("texture-results");
    for (auto _ : state) {
        state.PauseTiming();
        // The wait inside counts posted results up to 100, so it relies on the previous iteration
        // having left none in the queue.
        auto handles = hundred_loaded(dir);
        state.ResumeTiming();
        FrameUploads frame = process_completed_loads();
        benchmark::DoNotOptimize(frame.uploads);
        state.PauseTiming();
        unregister_all(handles);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProcessCompletedLoads100)->Unit(benchmark::kMicrosecond);

// The reference: the 100 textures made without the queue, the registry or the loaded cache.
void BM_CreateTextures100(benchmark::State& state) {
    // Already decoded RGBA, 4 bytes per pixel or 1024 in all, so no PNG work enters the reference.
    const DecodedImage image{kFormatRGBA8, 16, 16, 1, std::vector<uint8_t>(16 * 16 * 4, 0x40)};
    for (auto _ : state) {
        // Each result is a temporary that dies at the end of its statement, so its destruction is
        // timed along with its creation.
        for (uint64_t i = 0; i < 100; ++i) benchmark::DoNotOptimize(create_gpu_texture(i + 1, "", image));
    }
}
BENCHMARK(BM_CreateTextures100)->Unit(benchmark::kMicrosecond);

} // namespace
