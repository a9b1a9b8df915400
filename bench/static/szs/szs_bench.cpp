// Yaz0 / Yay0 decoding speed in memory, Yaz0 streamed from a fake disc in 1 KiB refills, and
// both loaded from the fake disc through the ripper (Yay0 is read whole, then decoded).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "support/reference.h"
#include "engine_test_support.h"
#include "fake_disc.h"
#include "fixtures/szs_encoders.h"
#include "static/Qsystem/QKernel/QKRDecomp.h"
#include "static/Qsystem/QKernel/QKRDvdFile.h"
#include "static/Qsystem/QKernel/QKRDvdRipper.h"
#include "static/szs/szs.h"

namespace {

// Built on the first call and then shared, so each benchmark works on the same 4 << 20 = 4,194,304
// bytes. The callers first reach it while encoding, before their loops, which keeps the generation
// out of the measured time.
const orv::fixtures::Bytes& input() {
    static const auto bytes = orv::fixtures::compressible_bytes(7, 4 << 20);
    return bytes;
}

// Reference: memcpy of the decoded size, run alternately with the decode in every iteration so
// a change in the machine's load falls on both sides alike.
void decode_in_memory(benchmark::State& state, bool yaz0) {
    // Encoding is done once, ahead of the loop. The output buffer has exactly the decoded size,
    // and both the copy and the decoder are given that size.
    const auto block = yaz0 ? orv::fixtures::yaz0_encode(input()) : orv::fixtures::yay0_encode(input());
    std::vector<uint8_t> out(input().size());
    orv::bench::run_interleaved(
        state,
        [&] {
            // Copying as many bytes as the decode yields makes a ratio of 1.0 mean decoding at
            // memcpy speed: a 1 ms copy against a 4 ms decode gives 0.25.
            std::memcpy(out.data(), input().data(), out.size());
            benchmark::ClobberMemory();
        },
        [&] { benchmark::DoNotOptimize(szs::decode(block.data(), block.size(), out.data(), out.size())); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
void BM_Yaz0InMemory(benchmark::State& state) { decode_in_memory(state, true); }
void BM_Yay0InMemory(benchmark::State& state) { decode_in_memory(state, false); }

void BM_Yaz0StreamedFromDisc(benchmark::State& state) {
    engine_test::root(256u << 20);
    engine_test::ScopedHeap heap(16u << 20);
    // The call hands back the heap it replaces. The last line puts that one back while the scoped
    // heap still exists, so no heap stays in place after its scope has ended.
    QKRHeap* previous = QKRHeap::become_system_heap(heap.get());
    engine_test::ScopedDisc disc(
        engine_test::disc_with({{"/big.szs", orv::fixtures::yaz0_encode(input()), std::nullopt}}));
    // The disc must be in place before the file is opened on it. One open file serves all
    // iterations, so opening it is not timed, unlike in the ripper benchmarks, which pass a path
    // for each load.
    QKRDvdFile file("/big.szs");
    std::vector<uint8_t> out(input().size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(szs_disc_to_main(&file, out.data(), static_cast<uint32_t>(file.length()),
                                                  static_cast<uint32_t>(out.size()), 0, 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
    QKRHeap::become_system_heap(previous);
}

void load_through_ripper(benchmark::State& state, bool yaz0) {
    engine_test::root(256u << 20);
    engine_test::ScopedHeap heap(16u << 20);
    QKRHeap* previous = QKRHeap::become_system_heap(heap.get());
    const auto block = yaz0 ? orv::fixtures::yaz0_encode(input()) : orv::fixtures::yay0_encode(input());
    // Both formats go under the same path, so the name gives the ripper no hint of which decoder
    // the data needs.
    engine_test::ScopedDisc disc(engine_test::disc_with({{"/big.bin", block, std::nullopt}}));
    std::vector<uint8_t> out(input().size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(QKRDvdRipper::load_path_to_main("/big.bin", out.data(), QKRDvdRipper::kExpand, 0,
                                                                 heap.get(), 1, 0, nullptr));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
    QKRHeap::become_system_heap(previous);
}
void BM_Yaz0RippedFromDisc(benchmark::State& state) { load_through_ripper(state, true); }

// Yaz0 streamed from the disc through the ripper against Yay0 (read whole, then decoded)
// through the ripper, measured in the same run.
void BM_Yaz0RippedVersusYay0Ripped(benchmark::State& state) {
    engine_test::root(256u << 20);
    engine_test::ScopedHeap heap(16u << 20);
    QKRHeap* previous = QKRHeap::become_system_heap(heap.get());
    engine_test::ScopedDisc disc(
        engine_test::disc_with({{"/big.szs", orv::fixtures::yaz0_encode(input()), std::nullopt},
                                {"/big.szp", orv::fixtures::yay0_encode(input()), std::nullopt}}));
    std::vector<uint8_t> out(input().size());
    const auto load = [&](const char* path) {
        benchmark::DoNotOptimize(
            QKRDvdRipper::load_path_to_main(path, out.data(), QKRDvdRipper::kExpand, 0, heap.get(), 1, 0, nullptr));
    };
    // One untimed load and nine timed ones give the reference before the loop starts. The ratio is
    // Yay0 time over Yaz0 time: 30 ms against 20 ms gives 1.5, so above 1 the streamed Yaz0 is
    // faster.
    const double reference = orv::bench::median_seconds([&] { load("/big.szp"); }, 9);
    orv::bench::run_against(state, reference, [&] { load("/big.szs"); });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
    QKRHeap::become_system_heap(previous);
}
void BM_Yay0RippedFromDisc(benchmark::State& state) { load_through_ripper(state, false); }

BENCHMARK(BM_Yaz0InMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Yay0InMemory)->Unit(benchmark::kMillisecond);
// The disc benchmarks go by wall-clock time, because waiting for a read or work done on another
// thread would not show in this thread's CPU time.
BENCHMARK(BM_Yaz0StreamedFromDisc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Yaz0RippedFromDisc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Yay0RippedFromDisc)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Yaz0RippedVersusYay0Ripped)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
