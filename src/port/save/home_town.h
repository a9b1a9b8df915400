// The home town: the chain of places it is loaded from, the kept letter, design and diary
// blocks, and the guarded save of the live town.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/save/save_records.h"
#include "port/save/save_store.h"

extern "C" {

int32_t pc_save_load_town(const char* path, LoadedTownSave* result);
int32_t pc_read_town_identity(const char* path, uint8_t identity[12]);
bool pc_load_home_town(void);
int32_t pc_load_home_town_main(void);
int32_t pc_load_home_town_fallbacks(void);
bool pc_import_home_town_legacy(void);
bool pc_save_home_town(void);
bool pc_save_town_to(const char* path);
int32_t pc_load_town_into_game(const char* path);

void pc_keep_blocks_alloc(void);
void pc_keep_block_reset(int32_t index);
void pc_keep_blocks_reset_all(void);
void pc_keep_original_blank(struct keep_original* block);
void pc_keep_mail_blank(struct keep_mail* block);
void pc_keep_diary_blank(struct keep_diary* block);
bool pc_keep_block_read(void* destination, uint32_t length, int32_t index);
bool pc_keep_block_write(const void* source, uint32_t length, int32_t index);

} // extern "C"

namespace hmts::save {

// State of the home town and of the game's save request.
struct HomeState {
    int32_t home_state = 1;   // result of the last home-town load
    bool home_loaded = false; // loaded, or saved to the main path
    bool save_allowed = false;
    int32_t save_step = 0; // 0 idle, 1 started, 2 save to retry, 3 done
    int32_t start_cond = 0;
    uint8_t damage_mark = 0;
    // The town save that a home-town load ending in 2 or 3 could not use: the file that ended
    // the chain, or the main path when the town is gone. Empty otherwise.
    char unusable_path[PC_SAVE_PATH_MAX] = {};
};

HomeState& home_state();
// The kept block (0 keep_original, 1 keep_mail, 2 keep_diary), or null before allocation.
uint8_t* keep_block(int32_t index);
uint32_t keep_block_size(int32_t index);
// Returns the whole save layer to its start: home state, kept blocks, travel state, paths.
void reset_save_layer();

} // namespace hmts::save
