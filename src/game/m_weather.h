// The day's weather: its choice from a table of chances by date, the saved byte, the cross-fade
// of the shown weather, the island's weather, the wind, the rainbow after rain and the
// countdown sounds at the end of the year.
#pragma once

#include <cstdint>

struct PlayState;

enum WeatherKind : int16_t { kWeatherFine = 0, kWeatherRain = 1, kWeatherSnow = 2, kWeatherPetals = 3 };

struct WeatherChanceRow {
    uint8_t last_month, last_day;
    uint32_t
        weights; // fine 24-27, rain light 16-19, rain heavy 20-23, snow light 8-11, snow heavy 12-15, petals light 0-3
};
inline constexpr int kWeatherChanceRows = 20;
extern const WeatherChanceRow weather_chance_table[kWeatherChanceRows];

struct WindRangeRow {
    uint8_t last_month, last_day;
    uint8_t calm, moderate, strong;
};
extern const WindRangeRow wind_range_table[5];

struct WindState {
    float direction_target, direction;
    float direction_step;
    float high, low;
    float strength_target, strength;
    float strength_step;
    float change_countdown;
    int32_t gust_state;
    float idle_countdown;
    float gust_countdown;
    float gust_target;
    float saved_strength;
};
extern WindState wind_state;

extern int16_t weather_island_kind, weather_island_level;
extern float env_rainbow_level;

// The rain-end record in the save area: month, day, pending.
uint8_t* weather_rain_end_record(void);

void weather_new_day(void);
void weather_save_today(void);
void weather_decide_today(void);
void weather_pick(int16_t* kind, int16_t* level);
void env_blend_weather(PlayState* play);
int32_t env_weather_change(int32_t from, int32_t to);
int16_t weather_for_demo(void);
void weather_particle_direction(int16_t* out, int16_t spread_x, int16_t spread_z);
void wind_pick_range(void);
void wind_init(void);
void wind_move(void);
int32_t weather_target_value(void);
float env_blend_target(void);
float wind_strength(void);
void weather_note_rain_end(void);
void env_rainbow_check(PlayState* play);
void env_rainbow_move(PlayState* play);
void env_new_year_countdown(PlayState* play);
