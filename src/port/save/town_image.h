// The town-save image: the card directory entry, block checksums, reading and validating an
// image into memory and assembling one from the live records.
#pragma once

#include <cstdint>
#include <cstdio>

#include "port/save/save_records.h"

extern "C" {

// Start value minus the 16-bit sum of the big-endian words; an odd last byte is ignored.
uint16_t pc_save_checksum(const void* data, uint32_t length, uint16_t start);

void pc_save_build_header(CardDirEntry* entry, const char* file_name, uint32_t size, uint32_t image_offset,
                          uint16_t icon_format, uint16_t icon_speed, uint32_t comment_offset);
bool pc_card_entry_is_game_file(const CardDirEntry* entry, const char* name);
// Body offset just past the banner and icon images.
bool pc_card_entry_image_end(const CardDirEntry* entry, uint32_t* result);

bool pc_save_read_entry(const char* path, CardDirEntry* entry);
bool pc_save_is_town_file(const char* path);

// The slot (main, then embedded backup) that passes the slot tests, or null.
uint8_t* pc_save_select_slot(uint8_t* body);
// Offsets of keep_original, keep_mail and keep_diary for the first block order that passes.
bool pc_save_check_aux_blocks(const uint8_t* body, uint16_t land_id, uint32_t offsets[3]);

// 0 loaded, 1 missing, 2 not a valid town save, 3 I/O error.
int32_t pc_save_load_image(const char* path, LoadedTownSave* result);
void pc_save_release_loaded(LoadedTownSave* loaded);

// Assembles the entry and a newly allocated body (free with std::free) from native records.
// `save` is a whole save area (kSlotSize bytes): the Save_t and the bytes after it.
uint8_t* pc_save_assemble_image(CardDirEntry* entry, const Save_t* save, const struct keep_mail* mail,
                                const struct keep_original* original, const struct keep_diary* diary);

} // extern "C"

namespace hmts::save {

enum : int32_t { kResultOk = 0, kResultMissing = 1, kResultInvalid = 2, kResultIo = 3 };

struct LoadOptions {
    // Accept an auxiliary area whose letter or design block is all zero (a last resort when
    // no copy without that damage exists).
    bool accept_zero_aux = false;
};

struct LoadInfo {
    // The image was refused only because an auxiliary block was all zero.
    bool zero_aux = false;
};

int32_t load_image(const char* path, LoadedTownSave* result, const LoadOptions& options, LoadInfo* info);
// The same from an open stream (read from its position; not closed).
int32_t load_image_stream(std::FILE* file, LoadedTownSave* result, const LoadOptions& options, LoadInfo* info);

// Runs the loader's slot, block and byte-order checks over an assembled body, without
// reports: kResultOk when the image would load (an all-zero letter or design block is
// accepted, as recovery's last resort does), else kResultInvalid.
int32_t check_assembled_body(const uint8_t* body);

} // namespace hmts::save
