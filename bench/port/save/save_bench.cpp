// Town-save load and save (with its backups, commits and folder syncs) on a disk folder and
// on tmpfs, and listing 64 towns of the second card.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/fake_game.h"
#include "fixtures/save_image.h"
#include "port/save/home_town.h"
#include "port/save/save_store.h"
#include "port/save/town_image.h"
#include "port/save/travel.h"

namespace {

namespace fs = std::filesystem;

// Benchmark folders: a disk-backed one (TMPDIR, else /var/tmp) and tmpfs.
std::string folder_for(int64_t kind) {
    // getenv returns null when TMPDIR is not set, which selects /var/tmp. Kind 0 is the disk
    // folder and any other value goes to /dev/shm.
    const char* tmp = std::getenv("TMPDIR");
    const fs::path root = kind == 0 ? fs::path(tmp ? tmp : "/var/tmp") : fs::path("/dev/shm");
    // The process id keeps two simultaneous runs apart, and the kind keeps the disk and tmpfs
    // folders apart.
    return (root / ("orv-save-bench-" + std::to_string(::getpid()) + "-" + std::to_string(kind))).string();
}

// Creates missing parent folders first, since ofstream does not, and replaces an existing file.
// The temporary stream is closed when the statement ends, so callers can read the file at once.
void write_file(const std::string& path, const orv::fixtures::Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// path must stay declared before host, because members are initialised in that order and host is
// built from path. The constructor clears leftovers before it makes the save folders, and the
// destructor deletes the whole tree.
struct Folder {
    std::string path;
    orv::test::FakeHost host;
    explicit Folder(int64_t kind) : path(folder_for(kind)), host(path) {
        fs::remove_all(path);
        pc_save_make_dirs();
    }
    ~Folder() { fs::remove_all(path); }
};

// The save is written once, before the loop, so an iteration covers one load and its release. The
// load reports success as 0.
void BM_LoadTown(benchmark::State& state) {
    Folder folder(state.range(0));
    const std::string p = pc_save_main_path();
    write_file(p, orv::fixtures::build_town_save({}));
    for (auto _ : state) {
        LoadedTownSave loaded{};
        if (pc_save_load_with_recovery(p.c_str(), &loaded) != 0) state.SkipWithError("load failed");
        // Pairs with the load in the same iteration; otherwise what the loads hold would pile up
        // over the run.
        pc_save_release_loaded(&loaded);
    }
    state.SetLabel(state.range(0) == 0 ? "disk" : "tmpfs");
}
BENCHMARK(BM_LoadTown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaveTown(benchmark::State& state) {
    Folder folder(state.range(0));
    const std::string p = pc_save_main_path();
    // The source goes beside the main save under another name, so the first timed save finds no
    // file at p, while later ones replace the save before them.
    write_file(p + ".src", orv::fixtures::build_town_save({}));
    LoadedTownSave loaded{};
    pc_save_load_image((p + ".src").c_str(), &loaded);
    for (auto _ : state) {
        // Returns nonzero on success, the opposite of the load call. The parts passed here belong
        // to loaded, so it is released only after the loop.
        if (!pc_save_write_image(p.c_str(), loaded.save, loaded.keep_mail, loaded.keep_original, loaded.keep_diary))
            state.SkipWithError("save failed");
    }
    pc_save_release_loaded(&loaded);
    state.SetLabel(state.range(0) == 0 ? "disk" : "tmpfs");
}
BENCHMARK(BM_SaveTown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ListCardB64(benchmark::State& state) {
    Folder folder(state.range(0));
    orv::test::FakeGame game;
    // The running town has a different id and name from the one stored in the card files.
    game.make_town(0x3041, "Mossby");
    orv::fixtures::TownSaveSpec spec;
    spec.land_id = 0x3052;
    spec.town_name = "Ferncl";
    const auto image = orv::fixtures::build_town_save(spec);
    // One image is written 64 times under the names QHW-00.tsi to QHW-63.tsi, so the files differ
    // only in name. The count checked in the loop must match this bound.
    for (int i = 0; i < 64; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "QHW-%02d.tsi", i);
        write_file(std::string(pc_save_card_path(1)) + "/" + name, image);
    }
    for (auto _ : state) {
        if (pc_card_b_count_towns() != 64) state.SkipWithError("listing failed");
    }
    state.SetLabel(state.range(0) == 0 ? "disk" : "tmpfs");
}
BENCHMARK(BM_ListCardB64)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
