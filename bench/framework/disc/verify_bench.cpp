// Verification throughput on a full-size (1.4 GB) synthetic image against the obvious
// references measured in the same run (warm: reading and hashing alone, as `xxhsum -H2`; cold:
// reading alone, as `cat > /dev/null`), the same disc as RVZ against the plain image, and how
// long a cancel request takes to end a running verification.
#include "framework/disc/verify.h"

#include "fixtures/disc_builder.h"
#include "fixtures/image_writers.h"
#include "support/reference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <unistd.h>
#include <xxh_x86dispatch.h>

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

const ExpectedImages& any_disc() {
    static AcceptedImage accepted[1] = {{"QHWE01", 0, 0, {}}};
    static ExpectedImages expected{accepted, {}};
    return expected;
}

// Asks the kernel to drop the file's cached pages (clean pages go without privileges).
void drop_cached(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Reads the whole file with read() in verification-sized pieces, hashing them when asked.
void read_file(const std::filesystem::path& path, bool hash) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    std::vector<uint8_t> buffer(kVerifyChunk);
    XXH3_state_t* state = XXH3_createState();
    XXH3_128bits_reset(state);
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        if (hash) XXH3_128bits_update(state, buffer.data(), size_t(n));
    }
    benchmark::DoNotOptimize(XXH3_128bits_digest(state));
    XXH3_freeState(state);
    ::close(fd);
}

// Warm: the image is in the page cache; the reference reads and hashes it on one thread. Each
// iteration runs the reference and the verification one after the other.
void BM_VerifyWarmVersusReadAndHash(benchmark::State& state) {
    read_file(image().path, false);
    orv::bench::run_interleaved(
        state, [] { read_file(image().path, true); },
        [] { benchmark::DoNotOptimize(verify_image(image().path.string(), any_disc(), nullptr).status); });
    state.SetBytesProcessed(int64_t(state.iterations() * kImageSize));
}
BENCHMARK(BM_VerifyWarmVersusReadAndHash)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

// Cold: the file's pages are dropped before each run of either side; the reference only reads.
void BM_VerifyColdVersusPlainRead(benchmark::State& state) {
    orv::bench::run_interleaved(
        state, [] { read_file(image().path, false); },
        [] { benchmark::DoNotOptimize(verify_image(image().path.string(), any_disc(), nullptr).status); },
        [] { drop_cached(image().path); });
    state.SetBytesProcessed(int64_t(state.iterations() * kImageSize));
}
BENCHMARK(BM_VerifyColdVersusPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// A 256 MiB disc of incompressible and repetitive files written plain and as RVZ (zstd).
struct DiscPair {
    std::filesystem::path plain, rvz;
    DiscPair() {
        const char* tmp = std::getenv("TMPDIR");
        std::filesystem::path dir(tmp ? tmp : "/var/tmp");
        std::string stem = "orv-verify-bench-" + std::to_string(::getpid());
        plain = dir / (stem + "-pair.iso");
        rvz = dir / (stem + "-pair.rvz");
        orv::fixtures::DiscSpec spec;
        spec.image_size = 256ull << 20;
        uint64_t at = 0x100000;
        for (int i = 0; i < 60; ++i) {
            orv::fixtures::Bytes data = orv::fixtures::pattern_bytes(uint32_t(i), 4u << 20);
            if (i % 2) {
                for (size_t k = 0; k < data.size(); ++k)
                    data[k] = uint8_t("repeated record text "[k % 21] + (k >> 14) % 5);
            }
            spec.files.push_back({"/f" + std::to_string(i) + ".bin", data, at});
            at += data.size();
        }
        orv::fixtures::Bytes iso = orv::fixtures::build_disc_image(spec);
        write(plain, iso);
        write(rvz, orv::fixtures::write_wia(iso, {}));
    }
    ~DiscPair() {
        std::filesystem::remove(plain);
        std::filesystem::remove(rvz);
    }
    static void write(const std::filesystem::path& path, const orv::fixtures::Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

void BM_VerifyRvzVersusPlain(benchmark::State& state) {
    static DiscPair pair;
    const auto verify = [](const std::filesystem::path& path) {
        benchmark::DoNotOptimize(verify_image(path.string(), any_disc(), nullptr).status);
    };
    verify(pair.plain);
    // The processor time of the RVZ side over every thread: what the parallel decode costs
    // beyond its wall time.
    const auto process_seconds = [] { return double(std::clock()) / CLOCKS_PER_SEC; };
    double cpu = 0;
    orv::bench::run_interleaved(
        state, [&] { verify(pair.plain); },
        [&] {
            const double before = process_seconds();
            verify(pair.rvz);
            cpu += process_seconds() - before;
        });
    state.counters["rvz_cpu_ms"] = cpu / double(state.iterations()) * 1e3;
    state.counters["threads"] = std::thread::hardware_concurrency();
}
BENCHMARK(BM_VerifyRvzVersusPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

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
