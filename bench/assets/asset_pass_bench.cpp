// The start-up asset pass on a synthetic disc with a 14 MB module: the whole pass (disc
// read, expansion, rows file, every row) and its two halves, each beside its obvious
// reference: the expansion against a plain copy of the expanded size, the rows against bare
// copies of the same ranges (no file, no lookup, no swap).
#include <benchmark/benchmark.h>

#include "assets/asset_pass.h"
#include "assets/asset_rows.h"
#include "assets/destinations.h"
#include "assets/program_images.h"
#include "console/dvd/dvd.h"
#include "fixtures/disc_builder.h"
#include "fixtures/szs_encoders.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orv::fixtures::Bytes;

constexpr uint32_t kModuleSize = 14403360; // the reach of the game's rows into the module
constexpr uint32_t kDolSize = 825920;
constexpr uint32_t kTableRows = 14495;
constexpr uint32_t kLoaders = 754;
constexpr uint32_t kLoaderRows = 1781;

struct Range {
    uint32_t offset, size;
    uint32_t swap;
    uint8_t* destination;
};

// The synthetic game: a disc, a rows file shaped like the game's (row count, sizes, swap
// kinds) and registered storage for every row.
struct Game {
    std::filesystem::path folder;
    std::string disc, rows;
    Bytes module, compressed;
    std::vector<uint8_t> storage;
    std::deque<std::string> names;
    std::vector<Range> ranges;

    Game() {
        folder = std::filesystem::temp_directory_path() / ("orv-asset-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        module = orv::fixtures::compressible_bytes(11, kModuleSize);
        compressed = orv::fixtures::yaz0_encode(module);

        orv::fixtures::DolSpec dol;
        dol.text.push_back({0x80003100, orv::fixtures::pattern_bytes(4, kDolSize)});
        orv::fixtures::DiscSpec spec;
        spec.dol = orv::fixtures::build_dol(dol);
        spec.files.push_back({"/brakona.rel.szs", compressed});
        const Bytes image = orv::fixtures::build_disc_image(spec);
        disc = (folder / "game.iso").string();
        std::ofstream(disc, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

        // Sizes 32 to 1,024 bytes, one row in five swapped as 16-bit words, one in seven as
        // vertex records, laid end to end over the module's last 7 MB.
        std::string text = "orvelan-asset-rows 1\ntable " + std::to_string(kTableRows) + "\n";
        const uint32_t total = kTableRows + kLoaderRows;
        uint32_t offset = kModuleSize - (7u << 20);
        std::vector<uint32_t> sizes;
        uint64_t bytes = 0;
        for (uint32_t i = 0; i < total; ++i) {
            sizes.push_back(32u << (i % 6));
            bytes += sizes.back();
        }
        storage.resize(bytes);
        uint64_t at = 0;
        uint32_t loader = 0;
        for (uint32_t i = 0; i < total; ++i) {
            if (i >= kTableRows && (i - kTableRows) % ((kLoaderRows + kLoaders - 1) / kLoaders) == 0 &&
                loader < kLoaders) {
                const uint32_t left = total - i;
                const uint32_t count = std::min<uint32_t>(left, (kLoaderRows + kLoaders - 1) / kLoaders);
                text += "loader object_loaders obj" + std::to_string(loader++) + " " + std::to_string(count) + "\n";
            }
            const uint32_t size = sizes[i];
            if (offset + size > kModuleSize) offset = kModuleSize - (7u << 20);
            const uint32_t swap = i % 5 == 0 ? 1 : i % 7 == 0 ? 2 : 0;
            names.push_back("asset_" + std::to_string(i));
            asset_register(names.back().c_str(), storage.data() + at, size);
            ranges.push_back({offset, size, swap, storage.data() + at});
            text += "assets/" + names.back() + ".bin " + names.back() + " " + std::to_string(size) + " " +
                    std::to_string(offset) + " 0 " + std::to_string(swap) + "\n";
            offset += size;
            at += size;
        }
        rows = (folder / "asset_rows.txt").string();
        std::ofstream(rows, std::ios::binary) << text << "end\n";
    }
    ~Game() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

Game& game() {
    static Game g;
    return g;
}

void BM_WholePass(benchmark::State& state) {
    Game& g = game();
    if (!vantor_dvd_open_disc(g.disc.c_str())) {
        state.SkipWithError("the synthetic disc did not open");
        return;
    }
    assets_set_rows_path(g.rows.c_str());
    for (auto _ : state) benchmark::DoNotOptimize(assets_load_all());
    vantor_dvd_close_disc();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kModuleSize);
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * g.ranges.size(), benchmark::Counter::kIsRate);
}

void BM_ModuleExpansion(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        uint32_t size = 0;
        void* out = yaz0_decode_alloc(g.compressed.data(), static_cast<uint32_t>(g.compressed.size()), &size);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kModuleSize);
}

// Reference: a plain copy of the expanded size into a fresh buffer.
void BM_ModuleCopyReference(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        void* out = std::malloc(kModuleSize);
        std::memcpy(out, g.module.data(), kModuleSize);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kModuleSize);
}

// The rows half: the file parsed and every row run while the module image is held.
void BM_RowsFromFile(benchmark::State& state) {
    Game& g = game();
    g_rel_image = {g.module.data(), kModuleSize, PROGRAM_IMAGE_NONE}; // borrowed, never freed
    for (auto _ : state) {
        AssetRows rows;
        if (!asset_rows_load(g.rows.c_str(), kAssetPassSteps, kAssetPassStepCount, &rows, nullptr)) {
            state.SkipWithError("the rows file was refused");
            break;
        }
        for (const AssetRecord& row : rows.rows) asset_row_run(rows, row);
    }
    g_rel_image = {nullptr, 0, PROGRAM_IMAGE_NONE};
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * g.ranges.size(), benchmark::Counter::kIsRate);
}

// Reference: the same ranges copied straight from the module, nothing else.
void BM_RowsCopyReference(benchmark::State& state) {
    Game& g = game();
    for (auto _ : state) {
        for (const Range& r : g.ranges) std::memcpy(r.destination, g.module.data() + r.offset, r.size);
        benchmark::ClobberMemory();
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * g.ranges.size(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_WholePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleExpansion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleCopyReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowsCopyReference)->Unit(benchmark::kMillisecond);

} // namespace
