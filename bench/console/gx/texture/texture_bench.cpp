// Texture conversion throughput per format and size, one level and full mip chains, native host
// formats versus their CPU fallback, against a plain XXH3-128 over the same bytes; and the
// first-use cost of a 1024 x 1024 CMPR texture with mips through the texture cache.
#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "console/gpu/context.h"
#include "console/gx/register_state.h"
#include "console/gfx/texture/convert.h"
#include "console/gx/texture/formats.h"
#include "console/gx/texture/texture_cache.h"
#include "console/gx/texture/texture_codes.h"
#include "console/gx/texture/texture_runtime.h"
#include "fixtures/gx_textures.h"
#include "support/reference.h"

namespace {

using namespace vantor;
using namespace vantor::gx;

uint32_t levels(benchmark::State& state, uint32_t size) { return state.range(1) ? max_mip_count(size, size) : 1; }

void convert_bench(benchmark::State& state, uint32_t code, bool native) {
    uint32_t size = static_cast<uint32_t>(state.range(0));
    uint32_t n = levels(state, size);
    gpu::capabilities.textureCompressionBC = native;
    auto data = orv::fixtures::noise_bytes(texture_source_size(code, size, size, n), code);
    for (auto _ : state) {
        gfx::ConvertedTexture t = gfx::convert_texture(code, size, size, n, data);
        benchmark::DoNotOptimize(t.data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    gpu::capabilities.textureCompressionBC = false;
}

void hash_floor(benchmark::State& state, uint32_t code) {
    uint32_t size = static_cast<uint32_t>(state.range(0));
    auto data = orv::fixtures::noise_bytes(texture_source_size(code, size, size, levels(state, size)), code);
    for (auto _ : state) benchmark::DoNotOptimize(XXH3_128bits(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void indexed_bench(benchmark::State& state) {
    uint32_t size = static_cast<uint32_t>(state.range(0));
    uint32_t n = levels(state, size);
    auto data = orv::fixtures::noise_bytes(texture_source_size(GX_TF_C8, size, size, n), 9);
    auto palette = orv::fixtures::noise_bytes(512, 3);
    for (auto _ : state) {
        auto t = gfx::convert_indexed_texture(GX_TF_C8, size, size, n, data, GX_TL_RGB5A3, 256, palette);
        benchmark::DoNotOptimize(t.data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : {32, 256, 1024})
        for (int64_t chain : {0, 1}) b->Args({size, chain});
    b->ArgNames({"size", "mips"});
}

#define CONVERT(name, code, native)                                                                                    \
    void name(benchmark::State& s) { convert_bench(s, code, native); }                                                 \
    BENCHMARK(name)->Apply(sizes)
CONVERT(BM_Convert_I4, GX_TF_I4, false);
CONVERT(BM_Convert_I8, GX_TF_I8, false);
CONVERT(BM_Convert_IA8, GX_TF_IA8, false);
CONVERT(BM_Convert_RGB565, GX_TF_RGB565, false);
CONVERT(BM_Convert_RGB5A3, GX_TF_RGB5A3, false);
CONVERT(BM_Convert_RGBA8, GX_TF_RGBA8, false);
CONVERT(BM_Convert_CMPR, GX_TF_CMPR, false);
CONVERT(BM_Convert_C8_indices, GX_TF_C8, false);
CONVERT(BM_Convert_BC1_native, GX_TF_BC1_PC, true);
CONVERT(BM_Convert_BC1_fallback, GX_TF_BC1_PC, false);
CONVERT(BM_Convert_R8_fallback, GX_TF_R8_PC, false);
CONVERT(BM_Convert_RGBA8_PC_native, GX_TF_RGBA8_PC, false);
void BM_Convert_C8_through_palette(benchmark::State& s) { indexed_bench(s); }
BENCHMARK(BM_Convert_C8_through_palette)->Apply(sizes);
void BM_Hash_XXH3_128_CMPR_bytes(benchmark::State& s) { hash_floor(s, GX_TF_CMPR); }
BENCHMARK(BM_Hash_XXH3_128_CMPR_bytes)->Apply(sizes);
void BM_Hash_XXH3_128_RGBA8_bytes(benchmark::State& s) { hash_floor(s, GX_TF_RGBA8); }
BENCHMARK(BM_Hash_XXH3_128_RGBA8_bytes)->Apply(sizes);

// Plain 32-byte stores over the buffer where the CPU has AVX2 (else memset): glibc's memset takes
// non-temporal stores for large sizes, which on some machines are slower than stores through the
// cache.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void store_ymm(uint8_t* out, size_t size) {
    const __m256i v = _mm256_set1_epi8(0x5A);
    size_t i = 0;
    for (; i + 32 <= size; i += 32) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    std::memset(out + i, 0x5A, size - i);
}
#endif
void store_vectors(uint8_t* out, size_t size) {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) return store_ymm(out, size);
#endif
    std::memset(out, 0x5A, size);
}

// The time to store `size` bytes alone: the faster of memset and plain vector stores, each the
// median of repeated runs.
double store_floor_seconds(size_t size) {
    std::vector<uint8_t> output(size);
    return std::min(orv::bench::median_seconds([&] {
                        std::memset(output.data(), 0x5A, output.size());
                        benchmark::ClobberMemory();
                    }),
                    orv::bench::median_seconds([&] {
                        store_vectors(output.data(), output.size());
                        benchmark::ClobberMemory();
                    }));
}

// The decoder paths by argument: 0 per texel, 1 the 128-bit kernels, 2 the 256-bit ones, 3 the
// 512-bit ones (each falls back to the one below where the CPU lacks it).
void select_path(int64_t path) {
    gfx::set_simd_texture_decode(path >= 1);
    gfx::set_wide_texture_decode(path >= 2);
    gfx::set_widest_texture_decode(path >= 3);
}

// 1024 x 1024, one level, against a memcpy measured in the same run, the two in turn: of the 4 MiB
// output for RGBA8 and CMPR, of the source for the others. The argument picks the decoder path.
// Beside it, the time to store the output alone (2 or 4 bytes a texel; the faster of memset and
// plain vector stores), the floor of a format whose output is larger than its source: "best_ratio"
// is the reference over that floor (the most any conversion could reach) and "of_floor" the floor
// over the conversion's time.
void against_memcpy(benchmark::State& state, uint32_t code, bool of_output) {
    const uint32_t size = 1024;
    auto data = orv::fixtures::noise_bytes(texture_source_size(code, size, size, 1), code);
    const size_t copied = of_output ? size_t{size} * size * 4 : data.size();
    std::vector<uint8_t> from(copied, 1), to(copied);
    const double floor = store_floor_seconds(gfx::convert_texture(code, size, size, 1, data).data.size());
    select_path(state.range(0));
    orv::bench::run_interleaved(
        state,
        [&] {
            std::memcpy(to.data(), from.data(), copied);
            benchmark::ClobberMemory();
        },
        [&] {
            gfx::ConvertedTexture t = gfx::convert_texture(code, size, size, 1, data);
            benchmark::DoNotOptimize(t.data.data());
        });
    select_path(3);
    const double reference = state.counters["reference_ms"] / 1e3, own = state.counters["own_ms"] / 1e3;
    state.counters["output_store_ms"] = floor * 1e3;
    state.counters["best_ratio"] = floor > 0 ? reference / floor : 0;
    state.counters["of_floor"] = own > 0 ? floor / own : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

#define AGAINST_MEMCPY(name, code, of_output)                                                                          \
    void name(benchmark::State& s) { against_memcpy(s, code, of_output); }                                             \
    BENCHMARK(name)->ArgName("path")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond)
AGAINST_MEMCPY(BM_RGBA8_1024_VersusMemcpyOfOutput, GX_TF_RGBA8, true);
AGAINST_MEMCPY(BM_CMPR_1024_VersusMemcpyOfOutput, GX_TF_CMPR, true);
AGAINST_MEMCPY(BM_RGB5A3_1024_VersusMemcpyOfSource, GX_TF_RGB5A3, false);
AGAINST_MEMCPY(BM_I8_1024_VersusMemcpyOfSource, GX_TF_I8, false);
AGAINST_MEMCPY(BM_IA8_1024_VersusMemcpyOfSource, GX_TF_IA8, false);
AGAINST_MEMCPY(BM_RGB565_1024_VersusMemcpyOfSource, GX_TF_RGB565, false);
AGAINST_MEMCPY(BM_I4_1024_VersusMemcpyOfSource, GX_TF_I4, false);
AGAINST_MEMCPY(BM_C8_1024_VersusMemcpyOfSource, GX_TF_C8, false);
AGAINST_MEMCPY(BM_C14X2_1024_VersusMemcpyOfSource, GX_TF_C14X2, false);
AGAINST_MEMCPY(BM_C4_1024_VersusMemcpyOfSource, GX_TF_C4, false);

// A full I8 chain of a plain down-sampled image (the mip test runs to the end) against one
// level's conversion x 1.33, the chain's share of texels, measured in the same run, on the decoder
// path of the argument (as for the memcpy comparisons above). Beside it, the chain's decode without
// the mip test ("decode_only_ms") and the reference over that ("best_ratio"), the most the chain
// could reach.
void BM_I8_1024_MipChainVersusOneLevel(benchmark::State& state) {
    const uint32_t size = 1024, n = max_mip_count(size, size);
    select_path(state.range(0));
    // Each level is the box filter of the one above, so the chain is not arbitrary.
    std::vector<uint8_t> data;
    std::vector<uint8_t> level(size_t{size} * size);
    for (size_t i = 0; i < level.size(); ++i) level[i] = uint8_t((i % size + i / size) / 8);
    for (uint32_t w = size; data.size() < texture_source_size(GX_TF_I8, size, size, n); w /= 2) {
        auto tiles = orv::fixtures::tile_level(w, w, 8, 4, 8, [&](uint32_t x, uint32_t y) { return level[y * w + x]; });
        data.insert(data.end(), tiles.begin(), tiles.end());
        std::vector<uint8_t> next(size_t{w / 2} * (w / 2));
        for (uint32_t y = 0; y < w / 2; ++y)
            for (uint32_t x = 0; x < w / 2; ++x)
                next[y * (w / 2) + x] =
                    uint8_t((level[2 * y * w + 2 * x] + level[2 * y * w + 2 * x + 1] + level[(2 * y + 1) * w + 2 * x] +
                             level[(2 * y + 1) * w + 2 * x + 1] + 2) >>
                            2);
        level.swap(next);
        if (w == 1) break;
    }
    bool arbitrary = false;
    orv::bench::run_interleaved(
        state,
        [&] {
            gfx::ConvertedTexture t = gfx::convert_texture(GX_TF_I8, size, size, 1, data);
            benchmark::DoNotOptimize(t.data.data());
        },
        [&] {
            gfx::ConvertedTexture t = gfx::convert_texture(GX_TF_I8, size, size, n, data);
            arbitrary = t.hasArbitraryMips;
            benchmark::DoNotOptimize(t.data.data());
        });
    // The chain's decode alone, without the mip test: the floor of the chain's time (measured
    // after the comparison, so its texel buffers do not change the comparison's).
    const double decode_floor = orv::bench::median_seconds([&] {
        gfx::TexelBuffer t = gfx::decode_i8(data.data(), size, size, n);
        benchmark::DoNotOptimize(t.data());
    });
    // The reference is one level's conversion x 1.33.
    state.counters["reference_ms"] = state.counters["reference_ms"] * 4.0 / 3.0;
    state.counters["ratio"] = state.counters["ratio"] * 4.0 / 3.0;
    state.counters["arbitrary"] = arbitrary;
    state.counters["decode_only_ms"] = decode_floor * 1e3;
    state.counters["best_ratio"] = decode_floor > 0 ? state.counters["reference_ms"] / 1e3 / decode_floor : 0;
    select_path(3);
}
BENCHMARK(BM_I8_1024_MipChainVersusOneLevel)->ArgName("path")->DenseRange(1, 3)->Unit(benchmark::kMicrosecond);

// Staging copies what the runtime would copy into its upload area.
struct StagingRuntime : TextureRuntime {
    std::vector<uint8_t> staging;
    WGPUDevice device() override { return nullptr; }
    void push_texture_data(const void* data, uint32_t bpr, uint32_t rows, const gfx::TextureHandle&, uint32_t, uint32_t,
                           uint32_t) override {
        size_t at = staging.size();
        staging.resize(at + size_t{bpr} * rows);
        std::memcpy(staging.data() + at, data, size_t{bpr} * rows);
    }
};

void BM_FirstUse_CMPR_1024_mips(benchmark::State& state) {
    StagingRuntime runtime;
    set_texture_runtime(&runtime);
    uint32_t n = max_mip_count(1024, 1024);
    auto data = orv::fixtures::noise_bytes(texture_source_size(GX_TF_CMPR, 1024, 1024, n), 14);
    reset_register_state();
    TextureMap& m = register_state().texture_maps[0];
    m.data = reinterpret_cast<uint64_t>(data.data());
    m.width = m.height = 1024;
    m.format = GX_TF_CMPR;
    m.flags = 1;
    m.mode1 = 0xFF << 8;
    for (auto _ : state) {
        reset_texture_cache();
        runtime.staging.clear();
        bind_draw_textures(1); // hash, decode every level, mip test, staged upload
        benchmark::DoNotOptimize(register_state().bound_textures[0].texture.get());
    }
    state.counters["levels"] = n;
    reset_texture_cache();
    reset_register_state();
    set_texture_runtime(nullptr);
}
BENCHMARK(BM_FirstUse_CMPR_1024_mips)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
