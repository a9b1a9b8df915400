// The debug check of the saved part of the common block against the ranges its fields may hold,
// with its ten-entry error table and displays; the save header's set-up before a save, the
// 16-bit checksum helper of the save layer and one shared int.
#pragma once

#include <cstdint>

struct CommonHeader;
struct gfxprint;

inline constexpr int32_t kSaveErrorEntries = 10;
inline constexpr int32_t kSaveErrorFree = 7;

struct SaveError {
    int32_t check;
    int32_t code;
};
extern SaveError save_errors[kSaveErrorEntries];

void save_check_run(void);
void save_error_add(int32_t code);
int32_t save_error_count(void);
void save_error_clear(void);
void save_error_draw(gfxprint* printer);
void save_flag_draw(gfxprint* printer);

int32_t save_validate_all(void);
int32_t save_check_none(void);
int32_t save_check_town(void);
int32_t save_check_players(void);
int32_t save_check_misc(void);
int32_t save_check_player_items(void);
int32_t save_check_player_quick(void);

uint16_t save_sum16(const void* data, uint32_t length);
uint16_t save_checksum_fill(const void* data, uint32_t length, uint16_t target);
void common_block_header_set(CommonHeader* header);
int32_t save_shared_int_get(void);
void save_shared_int_set(int32_t value);
