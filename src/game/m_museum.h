// Museum records and fossils: who donated which exhibit, the museum's letters (replies to mailed
// items, assessed fossils, introduction and completion), the daily burying of fossils and the
// fossil room's layout.
#pragma once

#include <cstdint>

struct PlayState;

enum : uint32_t {
    kPrMuseumState = 24,
    kPrMuseumQueue = 26,
    kPrMuseumQueueItems = 42,
    kPrMuseumBytes = 78,
    kPrLetterFlags = 9032,
};
inline constexpr int32_t kMuseumQueue = 30;
inline constexpr uint32_t kLetterMuseumComplete = 0x40;
inline constexpr uint32_t kLetterMuseumCompleteSent = 0x80;
inline constexpr uint16_t kFossilUnidentified = 0x2511;

int32_t museum_donor_15(int32_t index);
int32_t museum_donor_40a(int32_t index);
int32_t museum_donor_25(int32_t index);
int32_t museum_donor_40b(int32_t index);
int32_t museum_count_15(void);
int32_t museum_count_40a(void);
int32_t museum_count_25(void);
int32_t museum_count_40b(void);
int32_t museum_item_status(uint16_t item);
bool museum_donate(uint16_t item);
void museum_player_left(int32_t player);
void museum_check_complete(void);
void museum_receive_letter(const uint8_t* letter);
// A 21-byte person field: the cleared identity named "Museum  " and person kind 2.
void museum_identity(uint8_t* identity);
// The queue of a player record: reply code and item of entry i.
int32_t museum_queue_code(const uint8_t* record, int32_t i);
uint16_t museum_queue_item(const uint8_t* record, int32_t i);
// The daily step (reserved: 30 blocks of 16 rows of unit bits, may be null) and the catch-up's.
void museum_bury_fossils(uint32_t column_mask, int32_t count, const uint16_t (*reserved)[16], int32_t introduce);
void museum_catch_up(void);
bool museum_mark_fossil_column(uint32_t* mask, uint16_t item, int32_t column);
void museum_scene_setup(PlayState* play);
void museum_player_clear(uint8_t* record);

// Units of stored town block (column 1-5, row 1-6) that hold no item and whose ground takes items,
// and the burying of an item at a random one of them, its unit flag set (1 when placed).
int32_t field_count_free_units(int32_t column, int32_t row);
int32_t field_place_item_random(uint16_t code, int32_t column, int32_t row);
