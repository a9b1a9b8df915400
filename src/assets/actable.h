// The six action tables of 24-byte records, copied unconverted by the asset rows and turned
// to host order once, field by field, by the game's boot sequence.
#pragma once

#include <cstdint>

// Big-endian in the image; bytes 2-3, 12-15 and 18-19 are single bytes and stay as stored.
struct ActableRecord {
    uint16_t word0; // 0xFFFF marks the end record
    uint8_t bytes2[2];
    uint32_t word4;
    uint32_t word8;
    uint8_t bytes12[4];
    uint16_t word16;
    uint8_t bytes18[2];
    uint32_t word20;
};
static_assert(sizeof(ActableRecord) == 24);

inline constexpr uint16_t kActableEnd = 0xFFFF;

// Converts records in place up to the end record, and never more than `max_records`.
void actable_swap(ActableRecord* table, uint32_t max_records);
// Converts the six tables, found by their registered names ("museum_entrance_actable",
// "museum_fish_actable", "museum_fossil_actable", "museum_insect_actable",
// "museum_picture_actable", "needlework_actable"), each within its registered size and its
// room (3, 2, 2, 2, 2 and 4 records). Runs once per process (a second run would turn them
// back to big-endian); later calls do nothing.
void actable_swap_all(void);
// Lets actable_swap_all run again (tests).
void actable_reset_for_testing(void);
