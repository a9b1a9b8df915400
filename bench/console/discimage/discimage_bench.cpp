// Read speed through the disc-image layer: sequential MB/s and 4 KiB random-read latency
// for a plain image and RVZ (zstd, LZMA), with a cold and a warm group cache.
#include <benchmark/benchmark.h>

#include "console/discimage/nod.h"
#include "console/discimage/sdl_stream.h"
#include "fixtures/disc_builder.h"
#include "fixtures/image_writers.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using orv::fixtures::Bytes;
namespace fx = orv::fixtures;

constexpr uint64_t kDiscSize = 64ull << 20;

// 64 MiB, four times the group cache at 128 KiB groups: incompressible files, repetitive
// (compressible) files and generated padding.
struct Disc {
    Bytes iso;
    std::vector<fx::JunkRun> junk;
};

Disc make_disc() {
    fx::DiscSpec spec;
    spec.image_size = kDiscSize;
    uint64_t at = 0x100000;
    for (int i = 0; i < 12; ++i) {
        Bytes data = fx::pattern_bytes(uint32_t(i), 0x100000 + i * 0x3333);
        if (i % 2) {
            for (size_t k = 0; k < data.size(); ++k) data[k] = uint8_t("sample text block "[k % 18] + (k >> 12) % 3);
        }
        spec.files.push_back({"/f" + std::to_string(i) + ".bin", data, at});
        at = fx::align_up(at + data.size(), 0x8000);
    }
    Disc d{fx::build_disc_image(spec), {}};
    d.junk = fx::fill_junk(d.iso, at, kDiscSize - at, 9);
    return d;
}

// Images are written once per process into the temporary folder.
std::string image_path(const std::string& kind) {
    static std::map<std::string, std::string> paths;
    auto it = paths.find(kind);
    if (it != paths.end()) return it->second;
    static const Disc disc = make_disc();
    const Bytes& iso = disc.iso;
    Bytes img = iso;
    if (kind != "iso") {
        fx::WiaOptions o;
        o.compression = kind == "rvz_zstd" ? fx::Compression::zstd : fx::Compression::lzma;
        o.level = kind == "rvz_zstd" ? 5 : 3;
        o.junk = disc.junk;
        img = fx::write_wia(iso, o);
    }
    std::string path = (std::filesystem::temp_directory_path() / ("orv-discimage-bench." + kind)).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), std::streamsize(img.size()));
    return paths[kind] = path;
}

NodHandle* open_disc(const std::string& kind) {
    NodDiscStream s = nod_sdl_stream(SDL_IOFromFile(image_path(kind).c_str(), "rb"));
    NodHandle* disc = nullptr;
    if (nod_disc_open_stream(&s, nullptr, &disc) != NOD_RESULT_OK) std::fprintf(stderr, "%s\n", nod_error_message());
    return disc;
}

const char* kKinds[] = {"iso", "rvz_zstd", "rvz_lzma"};

// Sequential: a fresh handle (empty cache) reads the whole disc in 1 MiB pieces.
void BM_Sequential(benchmark::State& state) {
    std::string kind = kKinds[state.range(0)];
    state.SetLabel(kind);
    image_path(kind);
    Bytes buf(1 << 20);
    for (auto _ : state) {
        NodHandle* disc = open_disc(kind);
        while (nod_read(disc, buf.data(), buf.size()) > 0) {}
        nod_free(disc);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * kDiscSize));
}
BENCHMARK(BM_Sequential)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Random 4 KiB reads. Cold: anywhere on the disc, so nearly every read decodes a group.
// Warm: within 1 MiB that was read before, so every read is a cache hit.
void random_reads(benchmark::State& state, bool warm) {
    std::string kind = kKinds[state.range(0)];
    state.SetLabel(kind);
    NodHandle* disc = open_disc(kind);
    uint64_t span = warm ? (1u << 20) : kDiscSize - 4096;
    uint64_t base = 0x200000;
    Bytes buf(4096);
    if (warm) nod_read_at(disc, base, Bytes(span + 4096).data(), span + 4096);
    uint32_t rng = 7;
    for (auto _ : state) {
        rng = rng * 1664525u + 1013904223u;
        uint64_t off = warm ? base + rng % span : rng % span;
        benchmark::DoNotOptimize(nod_read_at(disc, off, buf.data(), buf.size()));
    }
    nod_free(disc);
}
void BM_Random4KCold(benchmark::State& state) { random_reads(state, false); }
void BM_Random4KWarm(benchmark::State& state) { random_reads(state, true); }
BENCHMARK(BM_Random4KCold)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Random4KWarm)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
