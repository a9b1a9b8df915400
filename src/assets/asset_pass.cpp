/*
 * Runs the asset pass: obtain the program images, parse the optional rows file, run the table's
 * rows, walk the steps in array order, read the game data file and release the images. The setters
 * fill file-level state that assets_load_all reads later, so they must be called before it. While
 * the steps run, g_running_rows lets an installed procedure call back through
 * assets_run_step_loaders for the rows of a step. The images have to outlast both the rows and the
 * game data, which copy from them.
 */
#include "assets/asset_pass.h"

#include "assets/actable.h"
#include "assets/asset_read.h"
#include "assets/asset_rows.h"
#include "assets/data_file.h"
#include "assets/destinations.h"
#include "assets/program_images.h"
#include "framework/log/log.h"
#include "port/core/globals.h"

#include <cstdio>
#include <cstring>
#include <string>

// The position in this array is the step number kept in AssetLoader::step, and the rows parser
// refuses loaders that go backwards in it. Reordering the names therefore changes both the run
// order and which rows files are accepted.
const char* const kAssetPassSteps[kAssetPassStepCount] = {
    "island_transfer_load_assets", "lotus_load_assets",        "mbg_load_assets",
    "link_client_load_assets",     "object_loaders",           "coin_effect_load_assets",
    "message_window_load_assets",  "sponge_tool_load_assets",  "boot_window1_load_assets",
    "boot_window2_load_assets",    "boot_window3_load_assets", "bootscreen_register_assets",
    "terrain_palette_loaders",     "boot_voice_load",          "choice_window_load_assets",
    "boot_logo_load_assets",       "system_font_load",
};

namespace {

constexpr const char* kLog = "hmts::assets";

AssetStepProc g_step_procs[kAssetPassStepCount] = {};
std::string g_rows_path;
bool g_rows_path_set = false;
std::string g_data_path;
// Points at a local of assets_load_all, so it has to be null again before that function returns.
const AssetRows* g_running_rows = nullptr; // the file's rows while the pass runs

// A null or unknown name gives kAssetPassStepCount, one past the last valid index, which callers
// test for.
uint32_t step_index(const char* name) {
    if (name == nullptr) return kAssetPassStepCount;
    for (uint32_t i = 0; i < kAssetPassStepCount; ++i)
        if (std::strcmp(name, kAssetPassSteps[i]) == 0) return i;
    return kAssetPassStepCount;
}

void run_loaders(uint32_t step) {
    if (g_running_rows == nullptr) return;
    const AssetRows& rows = *g_running_rows;
    for (const AssetLoader& loader : rows.loaders) {
        // Several loaders may share a step; they run in file order. A loader with first_row 10 and
        // row_count 3 runs rows 10, 11 and 12.
        if (loader.step != step) continue;
        for (uint32_t i = 0; i < loader.row_count; ++i) asset_row_run(rows, rows.rows[loader.first_row + i]);
    }
}

// The game data file, read while the images are held so that its records can take their bytes
// from them.
void load_game_data() {
    if (g_data_path.empty()) return;
    DataFileError error;
    DataFileSummary summary;
    // A refusal is logged and goes no further: assets_load_all still returns 1.
    if (data_file_load(g_data_path.c_str(), &error, &summary)) {
        nimbrel::log::log(kLog, nimbrel::log::Level::info, "Game data {}: {} records, {} tables filled", g_data_path,
                          summary.records, summary.tables);
    } else if (error.line != 0) {
        nimbrel::log::log(kLog, nimbrel::log::Level::error,
                          "Game data {} refused at line {}: {}; the game's tables stay empty", g_data_path, error.line,
                          error.reason);
    } else {
        nimbrel::log::log(kLog, nimbrel::log::Level::error, "Game data {} refused: {}; the game's tables stay empty",
                          g_data_path, error.reason);
    }
}

void release_images() {
    assets_free_rel_image();
    assets_free_dol_image();
}

} // namespace

int assets_set_step(const char* name, AssetStepProc proc) {
    const uint32_t i = step_index(name);
    if (i == kAssetPassStepCount) return 0;
    g_step_procs[i] = proc;
    return 1;
}

void assets_run_step_loaders(const char* name) {
    const uint32_t i = step_index(name);
    if (i != kAssetPassStepCount) run_loaders(i);
}

void assets_set_data_path(const char* path) { g_data_path = path ? path : ""; }

void assets_set_rows_path(const char* path) {
    // Kept apart from the path because an empty string counts as a path that was set and must
    // open, while null means no rows at all.
    g_rows_path_set = path != nullptr;
    g_rows_path = path ? path : "";
}

int assets_load_all(void) {
    if (!assets_obtain_program_images()) return 0;

    // Without a rows path this stays empty: no table row or loader runs, but installed step
    // procedures still do.
    AssetRows rows;
    if (g_rows_path_set) {
        AssetRowsError error;
        if (!asset_rows_load(g_rows_path.c_str(), kAssetPassSteps, kAssetPassStepCount, &rows, &error)) {
            if (error.line != 0)
                nimbrel::log::log(kLog, nimbrel::log::Level::error, "Asset rows {} refused at line {}: {}", g_rows_path,
                                  error.line, error.reason);
            else
                nimbrel::log::log(kLog, nimbrel::log::Level::error, "Asset rows {} refused: {}", g_rows_path,
                                  error.reason);
            release_images();
            return 0;
        }
    }

    // Starts the count afresh, so the closing log line speaks of this pass alone.
    asset_reset_missing_count();
    g_running_rows = &rows;
    for (uint32_t i = 0; i < rows.table_rows; ++i) asset_row_run(rows, rows.rows[i]);
    for (uint32_t step = 0; step < kAssetPassStepCount; ++step) {
        // An installed procedure replaces the step's loaders; they run then only if it asks for
        // them with assets_run_step_loaders.
        if (g_step_procs[step] != nullptr)
            g_step_procs[step]();
        else
            run_loaders(step);
    }
    g_running_rows = nullptr;
    load_game_data();
    release_images();

    if (pc_verbose) {
        // Counts the table's rows alone, while the log line below counts the loaders' rows too.
        std::printf("[PC] Assets: %d loaded (%s)\n", static_cast<int>(rows.table_rows), "ROM-direct");
        std::fflush(stdout);
    }
    const uint32_t missing = asset_missing_count();
    nimbrel::log::log(kLog, missing ? nimbrel::log::Level::warning : nimbrel::log::Level::info,
                      "Asset pass done: {} rows, {} missing", rows.rows.size(), missing);
    return 1;
}

void assets_reset_for_testing(void) {
    release_images();
    for (auto& proc : g_step_procs) proc = nullptr;
    assets_set_rows_path(nullptr);
    assets_set_data_path(nullptr);
    data_file_unload();
    asset_reset_missing_count();
    asset_clear_destinations();
    actable_reset_for_testing();
}
