// The lighthouse week: one town-wide record of a seven-night task with its start date, the
// nights lit, who took part and who was rewarded.
#pragma once

#include <cstdint>

struct RtcDateTime;

// The 8-byte record in the save area: u16 start year, start month, start day (0: none), nights
// lit, takers and lighters, players rewarded, spare.
uint8_t* lighthouse_week(void);

int32_t lighthouse_week_status(const RtcDateTime* date);
int32_t lighthouse_night_index(const RtcDateTime* date_time);
int32_t event_window_today(void);
int32_t lighthouse_week_may_start(void);
void lighthouse_week_begin(void);
int32_t lighthouse_week_taken(void);
int32_t lighthouse_can_light(void);
int32_t lighthouse_is_lit(void);
void lighthouse_light(void);
int32_t lighthouse_result(int32_t player);
void lighthouse_result_taken(int32_t player);
void lighthouse_forget_player(int32_t player);
uint16_t lighthouse_prize(void);
void lighthouse_week_clear(void);
