// Per-call cost of the matrix library's hot members.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/mtx/mtx.h"

namespace {

void BM_MtxConcat(benchmark::State& state) {
    Mtx34f a, b, ab;
    mtx_rotate_radians(a, 'y', 0.3f);
    mtx_translate(b, 1.0f, 2.0f, 3.0f);
    for (auto _ : state) {
        // Makes the compiler assume that a may have changed, so the product cannot be computed
        // once and moved out of the loop.
        benchmark::DoNotOptimize(a);
        mtx_concat(a, b, ab);
        benchmark::DoNotOptimize(ab);
    }
}
BENCHMARK(BM_MtxConcat);

void BM_MtxConcatInPlace(benchmark::State& state) {
    Mtx34f a, b;
    mtx_rotate_radians(a, 'y', 0.3f);
    mtx_identity(b);
    for (auto _ : state) {
        // The result overwrites the second operand, so each pass feeds the next. Starting from the
        // identity, b is a rotation of 0.3 radians after one pass and 3.0 after ten; apart from
        // rounding, its entries do not grow.
        mtx_concat(a, b, b);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_MtxConcatInPlace);

void BM_MtxMultiplyVecArray(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    Mtx34f m;
    mtx_rotate_radians(m, 'x', 0.7f);
    // Adds a translation along x, so the transform is more than a pure rotation.
    m[0][3] = 4.0f;
    std::vector<Vec3f> src(count, Vec3f{1.0f, 2.0f, 3.0f}), dst(count);
    for (auto _ : state) {
        mtx_multiply_vec_array(m, src.data(), dst.data(), count);
        benchmark::DoNotOptimize(dst.data());
    }
    // Counts vectors rather than calls, which makes the throughput of the different array lengths
    // comparable.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MtxMultiplyVecArray)->Arg(1)->Arg(64)->Arg(1024);

void BM_MtxReorderedMultiplyVecArray(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    Mtx34f m;
    mtx_rotate_radians(m, 'x', 0.7f);
    Mtx43f r;
    // The reordering is done once outside the loop, so the figure covers the multiplication alone.
    mtx_reorder(m, r);
    std::vector<Vec3f> src(count, Vec3f{1.0f, 2.0f, 3.0f}), dst(count);
    for (auto _ : state) {
        mtx_reordered_multiply_vec_array(r, src.data(), dst.data(), count);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MtxReorderedMultiplyVecArray)->Arg(1024);

void BM_VecNormalizeEstimated(benchmark::State& state) {
    Vec3f v{0.3f, -1.2f, 2.5f}, out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        vec_normalize_estimated(&v, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_VecNormalizeEstimated);

} // namespace
