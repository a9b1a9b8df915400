// The interpreter on a synthetic 20,000-command frame (GX calls into the quiet recording double),
// with the triangle-batch cache and with it declined; and the cache's look-up paths against
// decoding the same run directly.
#include <benchmark/benchmark.h>

#include <vector>

#include "static/libbrakon/gfxemu/gfxemu_builders.h"
#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/tri_batch_cache.h"
#include "static/libbrakon/gfxemu/tri_run.h"
#include "support/gx_double/gx_double.h"

namespace {

using namespace orv::test::gfxemu;

// Measures the display-list interpreter on whole frames, then the triangle-batch cache on single
// runs. Frame builds a list of exactly kFrameCommands commands, and run_frame replays it with
// geometry flags that either let the cache work or make it decline. The remaining benchmarks time
// a direct decode, the two kinds of cache hit, a miss, and a miss with eviction. The cache is
// global, so each benchmark that uses it resets it first.
constexpr size_t kFrameCommands = 20000;

// Corners over a 32-vertex strip: many triangles per distinct vertex, as in the game's models.
std::vector<int> strip(int triangles, int offset) {
    std::vector<int> c;
    for (int t = 0; t < triangles; ++t) {
        // a runs from 0 to 29, so a + 2 never passes 31, the last of the 32 vertices. With offset
        // 0, triangle 30 wraps round to 0, 1, 2.
        const int a = (t + offset) % 30;
        c.insert(c.end(), {a, a + 1, a + 2});
    }
    return c;
}

// The commands hold raw pointers into vertices, matrices and shared, so those vectors must not
// grow after the first pointer is taken. A copied Frame would still point into the original.
struct Frame {
    std::vector<GfxVertex> vertices;
    std::vector<Q64Mtx> matrices;
    std::vector<GfxCommand> shared; // a list every block calls
    std::vector<GfxCommand> master;

    explicit Frame(bool cached) {
        vertices.resize(32);
        for (int i = 0; i < 32; ++i) vertices[i] = vertex(int16_t(i * 3), int16_t(i % 5 * 7), int16_t(-i));
        // Gives 667 matrices. A block takes 31 commands, so the loop below uses 644 of them and
        // never needs the vector to grow.
        matrices.resize(kFrameCommands / 30 + 1);
        shared = {vertices_cmd()};
        for (int i = 0; i < 5; ++i) shared.push_back(two_triangles(i, i + 1, i + 2, i + 2, i + 1, i + 3));
        shared.push_back(end_dl());
        master.reserve(kFrameCommands);
        master.push_back(geometry(0xFFFFFF, cached ? G_ZBUFFER : G_ZBUFFER | G_TEXTURE_GEN));
        // Starts with 1 command and adds 31 per block until the size reaches 19,965. Filler then
        // brings it to 19,999, and the end command makes 20,000.
        for (size_t block = 0; master.size() + 40 < kFrameCommands; ++block) {
            matrices[block] = q64_translate(float(block % 17), 1, -float(block % 5));
            master.push_back(matrix(&matrices[block], 2)); // push and load
            master.push_back(cmd(0xFA, 0x40, 0x80808080u + uint32_t(block)));
            master.push_back(cmd(0xFB, 0, 0x10203040));
            master.push_back(vertices_cmd());
            // The offset cycles through 0, 1 and 2, so the frame holds only three different runs,
            // repeated at many addresses.
            const auto run = triangle_run(strip(40, int(block % 3)), true);
            master.insert(master.end(), run.begin(), run.end());
            for (int i = 0; i < 10; ++i) master.push_back(two_triangles(i, i + 1, i + 2, i + 3, i + 2, i + 1));
            master.push_back(display_list(0, shared.data()));
            // Balances the push at the top of the block, so the matrix stack does not deepen from
            // block to block.
            master.push_back(cmd(0xD8, 0, 64)); // pop
            master.push_back(cmd(0xE7, 0));
        }
        while (master.size() + 1 < kFrameCommands) master.push_back(cmd(0x00, 0x0B0000));
        master.push_back(end_dl());
    }
    GfxCommand vertices_cmd() const { return orv::test::gfxemu::vertices(vertices.data(), 32, 0); }
};

// The cache is emptied once before the loop and not between frames, so frames after the first can
// find entries that earlier ones left. Quiet recording is set before the first frame.
void run_frame(benchmark::State& state, bool cached) {
    orv::test::gxd::reset();
    orv::test::gxd::recording().quiet = true;
    tri_batch_cache_reset();
    const Frame frame(cached);
    for (auto _ : state) {
        hmts::frame_counters = {};
        gfxemu_begin_frame();
        benchmark::DoNotOptimize(gfxemu_process_list(frame.master.data()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(frame.master.size()));
    // The rate flag divides the command count by the elapsed time and the invert flag turns that
    // over, giving time per command: 2 ms for a 20,000-command frame comes out as 100 ns.
    state.counters["ns_per_command"] = benchmark::Counter(double(state.iterations()) * double(frame.master.size()),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["primitives_per_frame"] =
        double(orv::test::gxd::recording().primitive_count) / double(state.iterations() + 1);
}
void BM_FrameWithCache(benchmark::State& state) { run_frame(state, true); }
void BM_FrameCacheDeclined(benchmark::State& state) { run_frame(state, false); }
BENCHMARK(BM_FrameWithCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameCacheDeclined)->Unit(benchmark::kMicrosecond);

// A 40-triangle 7-bit run (14 commands).
std::vector<GfxCommand> sample_run() { return triangle_run(strip(40, 0), true); }

void BM_DecodeRunDirectly(benchmark::State& state) {
    const auto run = sample_run();
    uint8_t out[kGfxRunIndexCapacity];
    uint32_t used = 0;
    for (auto _ : state) benchmark::DoNotOptimize(gfx_decode_triangle_run(run.data(), false, 0, out, &used));
}

// Looks up the same run at the same address each time. Only the first call has to decode it. The
// 120 is the index count of 40 triangles.
void BM_CacheFrontHit(benchmark::State& state) {
    tri_batch_cache_reset();
    const auto run = sample_run();
    for (auto _ : state) benchmark::DoNotOptimize(tri_batch_cache_lookup(run.data(), uint32_t(run.size()), 120));
}

void BM_CacheHashHit(benchmark::State& state) {
    tri_batch_cache_reset();
    // Two copies of the run 32 KiB apart share a front slot, so each look-up finds the other's.
    std::vector<GfxCommand> memory(4096 + 64);
    const auto run = sample_run();
    std::copy(run.begin(), run.end(), memory.begin());
    std::copy(run.begin(), run.end(), memory.begin() + 2048);
    const GfxCommand* a = memory.data();
    // 2,048 commands of 16 bytes make the 32 KiB. The words are equal, so the two addresses share
    // one cached batch and only the front slot changes hands.
    const GfxCommand* b = memory.data() + 2048;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tri_batch_cache_lookup(a, uint32_t(run.size()), 120));
        benchmark::DoNotOptimize(tri_batch_cache_lookup(b, uint32_t(run.size()), 120));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}

// Each look-up meets new words: hash, decode, build and insert.
void BM_CacheMiss(benchmark::State& state) {
    tri_batch_cache_reset();
    auto run = sample_run();
    uint32_t n = 0;
    for (auto _ : state) {
        // The low 13 bits of n go into w1 and the next 8 into w0, so the words repeat only after
        // 2,097,152 look-ups. For example, n = 8193 puts 1 in both fields.
        run.back().w1 = (run.back().w1 & 0xFFFF) | (++n << 16 & 0x1FFF0000u);
        run.back().w0 = (run.back().w0 & 0xFFFFF00Fu) | (n >> 13 & 0xFF) << 4;
        // Empties the cache one entry below its limit with the timer paused, so no timed miss has
        // to evict.
        if (tri_batch_cache_stats().entries >= kTriBatchMaxEntries - 1) {
            state.PauseTiming();
            tri_batch_cache_reset();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(tri_batch_cache_lookup(run.data(), uint32_t(run.size()), 120));
    }
}

// A full cache: every miss evicts the least recently used entry first.
void BM_CacheMissWithEviction(benchmark::State& state) {
    tri_batch_cache_reset();
    std::vector<GfxCommand> one(1);
    uint32_t n = 0;
    auto next = [&] {
        ++n;
        // Spreads n over three indices in base 128: n = 300 gives 44, 2, 0.
        one[0] = triangle(int(n % 128), int(n / 128 % 128), int(n / 16384 % 128));
        one[0].w1 = n; // words differ even when the indices repeat
        return tri_batch_cache_lookup(one.data(), 1, 3);
    };
    while (tri_batch_cache_stats().entries < kTriBatchMaxEntries) next();
    // Read after the cache has been filled, so the counter covers only evictions made by the timed
    // loop.
    const uint64_t before = tri_batch_cache_stats().evictions;
    for (auto _ : state) benchmark::DoNotOptimize(next());
    state.counters["evictions"] = double(tri_batch_cache_stats().evictions - before);
}

BENCHMARK(BM_DecodeRunDirectly);
BENCHMARK(BM_CacheFrontHit);
BENCHMARK(BM_CacheHashHit);
BENCHMARK(BM_CacheMiss);
BENCHMARK(BM_CacheMissWithEviction);

} // namespace
