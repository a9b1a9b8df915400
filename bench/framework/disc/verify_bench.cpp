// Verification throughput on a full-size (1.4 GB) synthetic image, and how long a cancel
// request takes to end a running verification.
#include "framework/disc/verify.h"

#include "fixtures/disc_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

using namespace nimbrel::disc;

constexpr uint64_t kImageSize = 1459978240; // a full console disc

struct Image {
    std::filesystem::path path;
    Digest digest{};
    Image() {
        const char* tmp = std::getenv("TMPDIR");
        path =
            std::filesystem::path(tmp ? tmp : "/var/tmp") / ("orv-verify-bench-" + std::to_string(::getpid()) + ".iso");
        orv::fixtures::DiscSpec spec;
        orv::fixtures::Bytes head = orv::fixtures::build_disc_image(spec);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        orv::fixtures::Bytes chunk = orv::fixtures::pattern_bytes(3, 1 << 20);
        for (uint64_t at = head.size(); at < kImageSize;) {
            uint64_t n = std::min<uint64_t>(chunk.size(), kImageSize - at);
            chunk[0] = uint8_t(at >> 20); // no two chunks alike
            out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(n));
            at += n;
        }
    }
    ~Image() { std::filesystem::remove(path); }
};

Image& image() {
    static Image i;
    return i;
}

void BM_VerifyFullImage(benchmark::State& state) {
    AcceptedImage accepted[1] = {{"QHWE01", 0, 0, {}}};
    ExpectedImages expected{accepted, {}};
    for (auto _ : state) {
        VerifyResult r = verify_image(image().path.string(), expected, nullptr);
        if (r.status != VerifyStatus::hash_mismatch) state.SkipWithError(r.message.c_str());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kImageSize));
}
BENCHMARK(BM_VerifyFullImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HashOnly(benchmark::State& state) {
    orv::fixtures::Bytes chunk = orv::fixtures::pattern_bytes(5, kVerifyChunk);
    for (auto _ : state) benchmark::DoNotOptimize(digest_of(chunk.data(), chunk.size()));
    state.SetBytesProcessed(int64_t(state.iterations() * chunk.size()));
}
BENCHMARK(BM_HashOnly);

// Time from the cancel request to the verifier's return, and the bytes it read meanwhile.
void BM_CancelLatency(benchmark::State& state) {
    AcceptedImage accepted[1] = {{"QHWE01", 0, 0, {}}};
    ExpectedImages expected{accepted, {}};
    double worst_bytes = 0;
    for (auto _ : state) {
        VerifyProgress progress;
        std::chrono::steady_clock::time_point asked;
        uint64_t done_at_ask = 0;
        std::thread canceller([&] {
            while (progress.bytes_done < (uint64_t(200) << 20)) std::this_thread::yield();
            done_at_ask = progress.bytes_done;
            asked = std::chrono::steady_clock::now();
            progress.cancel_requested = true;
        });
        VerifyResult r = verify_image(image().path.string(), expected, &progress);
        auto ended = std::chrono::steady_clock::now();
        canceller.join();
        if (r.status != VerifyStatus::canceled) state.SkipWithError("not canceled");
        state.SetIterationTime(std::chrono::duration<double>(ended - asked).count());
        worst_bytes = std::max(worst_bytes, double(progress.bytes_done - done_at_ask));
    }
    state.counters["bytes_after_cancel_max"] = worst_bytes;
}
BENCHMARK(BM_CancelLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

} // namespace
