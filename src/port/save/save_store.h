// Town saves kept as files in the data folder: the save folders, loading with recovery
// copies, crash-safe writing with three rotated backups, imports of older saves and the walk
// over the town saves of the two card folders.
#pragma once

#include <cstdint>
#include <cstdio>

#include "port/save/save_records.h"

extern "C" {

enum { PC_SAVE_PATH_MAX = 1024 };

typedef int32_t (*PcSaveEnumerateCallback)(const char* path, void* user);

bool pc_save_prepare_paths(void);
void pc_save_make_dirs(void);
// "save", "save/card_a", "save/card_b", the home town's main path and the earlier version's
// home-town path, each resolved under the data folder; empty until prepared.
const char* pc_save_root_path(void);
const char* pc_save_card_path(int32_t card);
const char* pc_save_main_path(void);
const char* pc_save_legacy_path(void);

int32_t pc_save_combine_results(int32_t a, int32_t b);
int32_t pc_save_load_with_recovery(const char* path, LoadedTownSave* result);
// `save` is a whole save area (kSlotSize bytes), stored whole in both slots.
bool pc_save_write_image(const char* path, const Save_t* save, const struct keep_mail* mail,
                         const struct keep_original* original, const struct keep_diary* diary);

bool pc_is_legacy_save(const char* source);
bool pc_import_legacy_save(const char* source, const char* target);
bool pc_import_legacy_save_set(const char* source, const char* target);
void pc_import_legacy_sidecars(const char* source, const char* target);

int32_t pc_card_enumerate_saves(int32_t card, int32_t with_legacy, PcSaveEnumerateCallback callback, void* user);

FILE* pc_fopen(const char* path, const char* mode);
bool pc_path_with_suffix(char* buffer, const char* path, const char* suffix);
bool pc_remove_if_present(const char* path);
bool pc_move_if_vacant(const char* source, const char* target);
bool pc_save_move_suffix(const char* path, int32_t from_level, int32_t to_level);
bool pc_save_rotate_backups(const char* path);
bool pc_save_restore_backups(const char* path, int32_t level);
bool pc_save_clear_stale_write(const char* path);

} // extern "C"

namespace hmts::save {

// Forgets the resolved paths (the next use resolves them again).
void reset_save_paths();

} // namespace hmts::save
