// The three snowman records of the town (two ball sizes and a score each) and the snowman items
// 0xA008-0xA010 (record i at melting stage s is 0xA008 + 3 i + s), which melt a stage a day in
// winter and vanish at other seasons.
#pragma once

#include <cstdint>

struct Vec3f;

inline constexpr uint16_t kSnowmanFirst = 0xA008;
inline constexpr uint16_t kSnowmanLast = 0xA010;

// The talk variant (0-2) drawn at each start of day.
extern int32_t snowman_talk_variant;

uint8_t* snowman_record(int32_t i);
void snowman_records_clear(void);
void snowman_pick_variant(void);
int32_t snowman_free_record(void);
void snowman_register(const Vec3f* position, const uint8_t* record);
// The date and hour the last snowman was built: year modulo 100, month, day, hour.
uint8_t* snowman_built_date(void);
// New snowballs may come: the game clock does not lie from the built date and hour up to hour 5
// of the next day (of the same day when built by hour 5), both ends included.
bool event_snowball_date_ok(void);
int32_t snowman_record_clear_for_item(uint16_t* code);
void snowman_clear(uint16_t* code, int32_t i);
int32_t snowman_survives(const uint16_t* code, int32_t days);
int32_t snowman_day_step(uint16_t* code, int32_t days);
