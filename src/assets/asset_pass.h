// The asset pass run once at start-up, before the game's boot: obtain the program images,
// run every row of the asset table, run each step of the pass in its fixed order, release
// the images. A step is a procedure installed by the subsystem that owns it; a step with
// none installed runs the data file's loaders of that step.
#pragma once

#include <cstdint>

typedef void (*AssetStepProc)(void);

// The steps after the asset table, in pass order. "object_loaders" and
// "terrain_palette_loaders" are the runs of per-object loaders; the others name the
// procedure of their owner.
inline constexpr uint32_t kAssetPassStepCount = 17;
extern const char* const kAssetPassSteps[kAssetPassStepCount];

// Installs `proc` for the named step (null: back to the data file's loaders). 1 when the
// name is a step of the pass, else 0.
int assets_set_step(const char* name, AssetStepProc proc);
// Runs the data file's loaders of the named step; only while the pass runs.
void assets_run_step_loaders(const char* name);

// The data file of asset rows read by the pass; null: no rows.
void assets_set_rows_path(const char* path);
// The game data file (data_file.h) the pass reads after its steps, while the program images are
// still held; null: none. A file that is missing or refused is logged and leaves the tables empty.
void assets_set_data_path(const char* path);

// 1 when the program images were obtained and every step ran (missing assets included);
// 0 when there are no images (nothing read) or the rows file is refused.
int assets_load_all(void);

// Back to the start-up state: no images, no steps, no rows or data path, no registrations (tests).
void assets_reset_for_testing(void);
