// Texture conversion of a 64 x 64 16-bit tile: the first conversion against a cache hit, and
// against the plain texel conversion alone; palette loads of 16 and 256 entries.
#include <benchmark/benchmark.h>

#include <vector>

#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_builders.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/textures.h"
#include "support/gx_double/gx_double.h"

namespace {

using namespace orv::test::gfxemu;

alignas(32) uint8_t g_texels[64 * 64 * 2];

GfxEmuTextureRegion tile_region() { return {reinterpret_cast<uintptr_t>(g_texels), 64, 0, 2, 64, 64, 0}; }

void BM_ConvertTexels(benchmark::State& state) {
    for (size_t i = 0; i < sizeof g_texels; ++i) g_texels[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> out(gfxemu_converted_size(64, 64, 2));
    for (auto _ : state) {
        gfxemu_convert_texels(tile_region(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ConvertTexels);

void BM_FirstConversion(benchmark::State& state) {
    for (auto _ : state) {
        gfxemu_clear_texture_cache();
        benchmark::DoNotOptimize(gfxemu_convert_texture(tile_region()));
    }
}
BENCHMARK(BM_FirstConversion);

void BM_CacheHit(benchmark::State& state) {
    gfxemu_clear_texture_cache();
    gfxemu_convert_texture(tile_region());
    for (auto _ : state) benchmark::DoNotOptimize(gfxemu_convert_texture(tile_region()));
}
BENCHMARK(BM_CacheHit);

// Palette loads into fresh frames: each load is staged and converted (new frame, same data).
void BM_PaletteLoad(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    alignas(32) static uint8_t palette[512];
    orv::test::gxd::reset();
    orv::test::gxd::recording().quiet = true;
    pc_verbose = 0;
    std::vector<GfxCommand> list = {cmd(0xFD, 2u << 19, 0, palette), cmd(0xF5, 0, 7u << 24),
                                    cmd(0xF0, 0, 7u << 24 | (count - 1) << 14), end_dl()};
    for (auto _ : state) {
        gfxemu_begin_frame();
        gfxemu_reset_palette_staging();
        gfxemu_run_list(gfxemu_state(), list.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_PaletteLoad)->Arg(16)->Arg(256);

// The same palette again in one frame: found unchanged and not loaded.
void BM_PaletteUnchanged(benchmark::State& state) {
    alignas(32) static uint8_t palette[512];
    orv::test::gxd::reset();
    orv::test::gxd::recording().quiet = true;
    std::vector<GfxCommand> list = {cmd(0xFD, 2u << 19, 0, palette), cmd(0xF5, 0, 7u << 24),
                                    cmd(0xF0, 0, 7u << 24 | 255u << 14), end_dl()};
    gfxemu_begin_frame();
    gfxemu_run_list(gfxemu_state(), list.data());
    for (auto _ : state) gfxemu_run_list(gfxemu_state(), list.data());
}
BENCHMARK(BM_PaletteUnchanged);

} // namespace
