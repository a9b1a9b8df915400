// Reads through the console disc interface: sequential MB/s, 4 KiB random-read latency against
// the same reads straight from the backing, a small read queued behind a 16 MiB read, 10,000
// tiny reads on the worker versus inline, and the file-table build with 10,000 path lookups.
#include <benchmark/benchmark.h>

#include "console/dvd/dvd.h"
#include "console/dvd/module.h"
#include "console/dvd/read_worker.h"
#include "fixtures/disc_builder.h"
#include "fixtures/image_writers.h"
#include "support/reference.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace {

namespace fx = orv::fixtures;
using fx::Bytes;

constexpr uint32_t kBigSize = 16u << 20;

// A 40 MiB disc: one 16 MiB file, a 1 MiB file and 2,000 small files in 40 folders.
fx::DiscSpec make_spec() {
    fx::DiscSpec spec;
    spec.file_alignment = 0x20;
    spec.files.push_back({"/big.bin", fx::pattern_bytes(1, kBigSize), std::nullopt});
    spec.files.push_back({"/small.bin", fx::pattern_bytes(2, 1u << 20), std::nullopt});
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 50; ++f)
            spec.files.push_back({"/dir" + std::to_string(d) + "/file" + std::to_string(f) + ".dat",
                                  fx::pattern_bytes(uint32_t(d * 50 + f), 64), std::nullopt});
    return spec;
}

std::string image_path(const std::string& kind) {
    static std::map<std::string, std::string> paths;
    if (auto it = paths.find(kind); it != paths.end()) return it->second;
    static const Bytes iso = fx::build_disc_image(make_spec());
    Bytes image = iso;
    if (kind == "rvz") image = fx::write_wia(iso, {});
    auto path = (std::filesystem::temp_directory_path() / ("orv-dvd-bench." + kind)).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    return paths[kind] = path;
}

const char* kKinds[] = {"iso", "rvz"};

struct OpenDisc {
    explicit OpenDisc(const std::string& kind) {
        if (!vantor_dvd_open_disc(image_path(kind).c_str())) std::abort();
    }
    ~OpenDisc() { vantor_dvd_close_disc(); }
};

struct OpenFile {
    explicit OpenFile(const char* path) {
        if (dvd_open(path, &file) != 1) std::abort();
    }
    ~OpenFile() { dvd_close(&file); }
    DVDFileObject file{};
};

// Completion counter for asynchronous reads.
struct Counter {
    std::mutex mutex;
    std::condition_variable cv;
    int done = 0;
    static Counter* current;
    static void on_file(int32_t, DVDFileObject*) {
        std::lock_guard lock(current->mutex);
        ++current->done;
        current->cv.notify_all();
    }
    void wait(int n) {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return done >= n; });
    }
};
Counter* Counter::current = nullptr;

// Synchronous 256 KiB reads through the worker over the whole 16 MiB file.
void BM_Sequential(benchmark::State& state) {
    std::string kind = kKinds[state.range(0)];
    state.SetLabel(kind);
    OpenDisc disc(kind);
    OpenFile f("/big.bin");
    Bytes buf(256 << 10);
    for (auto _ : state)
        for (uint32_t off = 0; off < kBigSize; off += uint32_t(buf.size()))
            benchmark::DoNotOptimize(dvd_read(&f.file, buf.data(), uint32_t(buf.size()), off, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * kBigSize);
}
BENCHMARK(BM_Sequential)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Synchronous 4 KiB reads at random offsets through the disc interface against the same reads
// straight from the file's backing, measured in the same run.
void BM_Random4K(benchmark::State& state) {
    std::string kind = kKinds[state.range(0)];
    state.SetLabel(kind);
    OpenDisc disc(kind);
    OpenFile f("/big.bin");
    Bytes buf(4096);
    constexpr int kBatch = 256;
    uint32_t rng = 7;
    auto next = [&] { return (rng = rng * 1664525u + 1013904223u) % (kBigSize - 4096); };
    const double reference = orv::bench::median_seconds([&] {
                                 for (int i = 0; i < kBatch; ++i)
                                     benchmark::DoNotOptimize(vantor::dvd::read_at(f.file.backing, buf.data(), 4096,
                                                                                   int32_t(next()), nullptr));
                             }) /
                             kBatch;
    orv::bench::run_against(state, reference,
                            [&] { benchmark::DoNotOptimize(dvd_read(&f.file, buf.data(), 4096, next(), 0)); });
}
BENCHMARK(BM_Random4K)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A 4 KiB read submitted right after a 16 MiB read: time until the small one completes.
void BM_SmallBehindBig(benchmark::State& state) {
    std::string kind = kKinds[state.range(0)];
    state.SetLabel(kind);
    OpenDisc disc(kind);
    OpenFile big("/big.bin"), small("/small.bin");
    Bytes big_buf(kBigSize), small_buf(4096);
    Counter counter;
    Counter::current = &counter;
    for (auto _ : state) {
        counter.done = 0;
        dvd_read_async(&big.file, big_buf.data(), kBigSize, 0, &Counter::on_file, 0);
        dvd_read_async(&small.file, small_buf.data(), 4096, 0, &Counter::on_file, 0);
        counter.wait(2);
    }
}
BENCHMARK(BM_SmallBehindBig)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 asynchronous 32-byte reads on 16 files: queued on the worker, or inline after the
// disc was closed (the files keep their handles).
void BM_TinyReads(benchmark::State& state) {
    bool worker = state.range(0) == 0;
    state.SetLabel(worker ? "worker" : "inline");
    OpenDisc disc("iso");
    std::vector<OpenFile*> files;
    for (int i = 0; i < 16; ++i) files.push_back(new OpenFile(("/dir0/file" + std::to_string(i) + ".dat").c_str()));
    if (!worker) vantor_dvd_close_disc();
    Bytes buf(16 * 32);
    Counter counter;
    Counter::current = &counter;
    for (auto _ : state) {
        counter.done = 0;
        for (int i = 0; i < 10000; ++i) {
            auto& f = files[size_t(i % 16)]->file;
            // A file's block takes one request at a time: wait for the previous round.
            if (i >= 16 && i % 16 == 0) counter.wait(i);
            dvd_read_async(&f, buf.data() + (i % 16) * 32, 32, uint32_t(i % 32), &Counter::on_file, 0);
        }
        counter.wait(10000);
    }
    for (auto* f : files) delete f;
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_TinyReads)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Rebuilds the file table (2,000 files in 40 folders) and resolves 10,000 paths.
void BM_TableBuildAndLookups(benchmark::State& state) {
    OpenDisc disc("iso");
    std::vector<std::string> paths;
    for (int i = 0; i < 10000; ++i)
        paths.push_back("/DIR" + std::to_string((i * 7) % 40) + "/file" + std::to_string((i * 13) % 50) + ".dat");
    for (auto _ : state) {
        vantor::dvd::build_file_table();
        int32_t sum = 0;
        for (const auto& p : paths) sum += dvd_path_to_entry(p.c_str());
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TableBuildAndLookups)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
