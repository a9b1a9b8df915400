// Daily weather, its cross-fade, the wind, the rainbow and the year's countdown.
#include "game/m_weather.h"

#include "game/camera_field.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/module_entry_points.h"
#include "game/m_growth.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/svc_control.h"
#include "game/svc_messages.h"

#include <algorithm>
#include <cmath>

namespace {
// Packs six weights into 4-bit fields, so each must stay at 15 or less. For example, w(7, 0, 0, 2,
// 1, 0) gives 0x07001200.
constexpr uint32_t w(int fine, int rain_l, int rain_h, int snow_l, int snow_h, int petals_l) {
    return static_cast<uint32_t>(fine) << 24 | static_cast<uint32_t>(rain_l) << 16 |
           static_cast<uint32_t>(rain_h) << 20 | static_cast<uint32_t>(snow_l) << 8 |
           static_cast<uint32_t>(snow_h) << 12 | static_cast<uint32_t>(petals_l);
}
} // namespace

// Rows must stay in date order, because the search takes the first whose last day has not passed.
// Weights are tenths and add up to 10, except for the row ending 4/8: its zeros let weather_pick
// fall through to petals at level 3.
const WeatherChanceRow weather_chance_table[kWeatherChanceRows] = {
    {1, 7, w(10, 0, 0, 0, 0, 0)},  {2, 24, w(7, 0, 0, 2, 1, 0)},   {3, 31, w(8, 2, 0, 0, 0, 0)},
    {4, 4, w(10, 0, 0, 0, 0, 0)},  {4, 7, w(0, 0, 0, 0, 0, 10)},   {4, 8, w(0, 0, 0, 0, 0, 0)},
    {4, 19, w(8, 2, 0, 0, 0, 0)},  {4, 20, w(10, 0, 0, 0, 0, 0)},  {6, 25, w(7, 2, 1, 0, 0, 0)},
    {7, 15, w(5, 3, 2, 0, 0, 0)},  {8, 31, w(9, 0, 1, 0, 0, 0)},   {9, 30, w(6, 0, 4, 0, 0, 0)},
    {10, 30, w(8, 2, 0, 0, 0, 0)}, {10, 31, w(10, 0, 0, 0, 0, 0)}, {11, 15, w(8, 1, 0, 1, 0, 0)},
    {12, 9, w(7, 0, 0, 3, 0, 0)},  {12, 10, w(0, 0, 0, 0, 10, 0)}, {12, 23, w(4, 0, 0, 4, 2, 0)},
    {12, 30, w(0, 0, 0, 6, 4, 0)}, {12, 31, w(10, 0, 0, 0, 0, 0)},
};

// Shares are percentages. The fifth row also serves as the default for dates after the fourth.
const WindRangeRow wind_range_table[5] = {
    {1, 7, 10, 80, 10}, {4, 5, 0, 70, 30}, {8, 19, 10, 80, 10}, {9, 30, 0, 70, 30}, {12, 31, 33, 33, 34}};

WindState wind_state = {8192.0f, 8192.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 36000.0f, 0, 0.0f, 0.0f, 0.0f, 0.0f};
int16_t weather_island_kind, weather_island_level;
float env_rainbow_level;

namespace {

const RtcDateTime& now() { return game_clock().now; }
// True when the given date is t's day or later in the year; the year itself is ignored.
bool not_before(uint8_t month, uint8_t day, const RtcDateTime& t) {
    return month > t.month || (month == t.month && day >= t.day);
}
bool event_type_active(int32_t type) { return event_active_this_hour(type) != 0; }

void new_wind_target() {
    WindState& s = wind_state;
    s.change_countdown = 36000.0f;
    if (event_type_active(117)) {
        // While this event is active the wind is pinned: value and target are equal and both steps
        // are zero, so step_towards leaves them alone.
        s.direction = s.direction_target = 24576.0f;
        s.strength = s.strength_target = 1.0f;
        s.direction_step = s.strength_step = 0.0f;
        return;
    }
    // The direction drifts from where it is, by at most 2730.5 either way, while strength is drawn
    // afresh within the current range. Both steps are sized to arrive after 36000 calls.
    s.direction_target = s.direction + random_float01() * 5461.0f - 2730.5f;
    s.direction_step = (s.direction_target - s.direction) / 36000.0f;
    s.strength_target = s.low + (s.high - s.low) * random_float01();
    s.strength_step = (s.strength_target - s.strength) / 36000.0f;
}

// Moves a value by its step towards the target; the step becomes 0 once it gets there.
void step_towards(float* value, float* step, float target) {
    if (*step == 0.0f) return;
    // Turns the step round if it points away from the target, so the value cannot run off for
    // ever.
    if ((*step > 0.0f) != (target > *value)) *step = -*step;
    *value += *step;
    // The value may pass the target by less than one step and is not set back to it.
    if ((*step > 0.0f && *value >= target) || (*step < 0.0f && *value <= target)) *step = 0.0f;
}

bool rainbow_window(int32_t s, int32_t last) { return s >= 9 * 3600 && s <= last; }

bool record_is_today(const uint8_t* r) { return r[0] == now().month && r[1] == now().day; }

} // namespace

uint8_t* weather_rain_end_record(void) { return reinterpret_cast<uint8_t*>(&common_data.save) + 0x24185; }

void weather_pick(int16_t* kind, int16_t* level) {
    const RtcDateTime& t = now();
    int row = 0;
    // Stops at the last row even without a match, which keeps the index inside the table.
    while (row < kWeatherChanceRows - 1 &&
           !not_before(weather_chance_table[row].last_month, weather_chance_table[row].last_day, t))
        row++;
    const uint32_t wts = weather_chance_table[row].weights;
    const auto n = static_cast<int32_t>(random_float01() * 10.0f);
    const struct {
        int shift;
        int16_t kind, level;
    } order[] = {{24, kWeatherFine, 1}, {16, kWeatherRain, 1}, {20, kWeatherRain, 3},
                 {8, kWeatherSnow, 1},  {12, kWeatherSnow, 3}, {0, kWeatherPetals, 1}};
    int32_t sum = 0;
    for (const auto& o : order) {
        sum += static_cast<int32_t>((wts >> o.shift) & 0xF);
        // For 25 June the weights are 7, 2 and 1: n from 0 to 6 is fine, 7 and 8 are light rain,
        // and 9 is heavy rain.
        if (sum > n) {
            *kind = o.kind;
            *level = o.level;
            return;
        }
    }
    *kind = kWeatherPetals;
    *level = 3;
}

void weather_decide_today(void) {
    // A negative kind means that no event has set the weather, so only then is the table drawn.
    int16_t kind = -1, level = 3;
    event_weather_override(&kind, &level);
    if (kind < 0) weather_pick(&kind, &level);
    if (event_cur_player_flag_a_or_c() && kind == kWeatherRain) {
        kind = kWeatherFine;
        level = 0;
    }
    common_data.rt.weather_kind = kind;
    common_data.rt.weather_level = level;
    common_data.rt.weather_decided = now();
}

namespace {
uint8_t weather_byte() {
    // Kind goes in the high half and level in the low half: rain at level 3 is 0x13, or 19.
    return static_cast<uint8_t>((common_data.rt.weather_kind & 0xF) << 4 | (common_data.rt.weather_level & 0xF));
}
} // namespace

void weather_new_day(void) {
    if (clock_flag_test(0)) {
        // Must be read before the new byte is stored below, or the change from yesterday is lost.
        const uint8_t yesterday = common_data.save.weather;
        weather_decide_today();
        clock_flag_clear(0);
        const int16_t kind = common_data.rt.weather_kind;
        // 16 to 47 covers kinds 1 and 2, so snow followed by fine weather or petals is noted just
        // like rain.
        if ((kind == kWeatherFine || kind == kWeatherPetals) && yesterday >= 16 && yesterday <= 47)
            weather_note_rain_end();
        common_data.save.weather = weather_byte();
    } else {
        common_data.rt.weather_kind = static_cast<int16_t>(common_data.save.weather >> 4);
        common_data.rt.weather_level = static_cast<int16_t>(common_data.save.weather & 0xF);
        // Only the running weather is changed; the saved byte keeps the rain, so a later call
        // without this player flag restores it.
        if (event_cur_player_flag_a_or_c() && common_data.rt.weather_kind == kWeatherRain) {
            common_data.rt.weather_kind = kWeatherFine;
            common_data.rt.weather_level = 0;
        }
    }
    // With the debug register at 0 the chance is 0.2, and each unit takes off 0.1. The island's
    // weather is drawn again on every call and is not saved.
    const float rain_chance = 1.0f - (0.8f + 0.1f * static_cast<float>(debug_reg(36, 50)));
    if (random_float01() < rain_chance) {
        weather_island_kind = kWeatherRain;
        weather_island_level = 3;
    } else {
        weather_island_kind = kWeatherFine;
        weather_island_level = 0;
    }
}

void weather_save_today(void) {
    weather_decide_today();
    common_data.save.weather = weather_byte();
    // With the flag cleared, weather_new_day restores the byte just saved instead of drawing
    // again.
    if (clock_flag_test(0)) clock_flag_clear(0);
}

void weather_note_rain_end(void) {
    growth_request_hidden_items();
    uint8_t* r = weather_rain_end_record();
    r[0] = now().month;
    r[1] = now().day;
    // Marks the record as pending; the rainbow functions clear this byte once they have used it.
    r[2] = 1;
}

int16_t weather_for_demo(void) {
    switch (event_get_demo_play_no()) {
    case 1: return kWeatherPetals;
    case 2: return kWeatherRain;
    case 3:
    case 4: return kWeatherFine;
    case 5: return kWeatherSnow;
    default: break;
    }
    if (camera_field_kind() != 0) return kWeatherFine;
    return common_data.rt.weather_kind;
}

void env_blend_weather(PlayState*) {
    EnvState& st = env_state;
    if (st.weather_next == st.weather_now) {
        st.weather_blend = 0.0f;
        // Sets both together, so the day's weather appears at once and no fade starts.
        if (!weather_is_changing()) st.weather_now = st.weather_next = weather_for_demo();
        return;
    }
    st.weather_blend += math_frame_factor() / 600.0f;
    if (st.weather_blend >= 1.0f) {
        st.weather_blend = 1.0f;
        // A finished fade holds at 1 while a change is still in progress; only afterwards does the
        // next weather become the current one.
        if (!weather_is_changing()) {
            st.weather_now = st.weather_next;
            st.weather_blend = 0.0f;
        }
    }
}

int32_t env_weather_change(int32_t from, int32_t to) {
    EnvState& st = env_state;
    // Refuses a new change while a fade is running. A result of 1 means accepted, even when both
    // kinds share a set and no fade is needed.
    if (st.weather_now != st.weather_next) return 0;
    // Adding 4 before the second remainder brings negative values into 0 to 3: -1 becomes 3.
    from = ((from % 4) + 4) % 4;
    to = ((to % 4) + 4) % 4;
    if (env_weather_set_table[from] != env_weather_set_table[to]) {
        st.weather_now = static_cast<int16_t>(from);
        st.weather_next = static_cast<int16_t>(to);
        st.weather_blend = 0.0f;
    }
    return 1;
}

void weather_particle_direction(int16_t* out, int16_t spread_x, int16_t spread_z) {
    // Radians per unit of a 65536-unit turn. Both angles run from 0 to minus the spread, and with
    // zero spreads the result is (0, -100, 0).
    constexpr float kRadian = 9.58738e-5f;
    const float ax = -random_float01() * static_cast<float>(spread_x) * kRadian;
    const float az = -random_float01() * static_cast<float>(spread_z) * kRadian;
    // (0, -100, 0) turned about x, then about z.
    const float y1 = -100.0f * std::cos(ax), z1 = -100.0f * std::sin(ax);
    out[0] = static_cast<int16_t>(-y1 * std::sin(az));
    out[1] = static_cast<int16_t>(y1 * std::cos(az));
    out[2] = static_cast<int16_t>(z1);
}

void wind_pick_range(void) {
    const RtcDateTime& t = now();
    const WindRangeRow* row = &wind_range_table[4];
    for (int i = 0; i < 4; i++)
        if (not_before(wind_range_table[i].last_month, wind_range_table[i].last_day, t)) {
            row = &wind_range_table[i];
            break;
        }
    const float r = random_float01() * 100.0f;
    WindState& s = wind_state;
    // Only the range changes here. The strength follows at the next wind_init or new target, so
    // pick the range before calling wind_init.
    if (r < row->calm)
        s.low = 0.0f, s.high = 0.4f;
    else if (r < row->calm + row->moderate)
        s.low = 0.4f, s.high = 0.6f;
    else
        s.low = 0.6f, s.high = 1.0f;
}

void wind_init(void) {
    WindState& s = wind_state;
    if (event_type_active(117)) {
        s.strength = 1.0f;
        s.direction = 24576.0f;
    } else {
        s.strength = s.low + (s.high - s.low) * random_float01();
        // The inner cast to 32 bits comes first so that the value can wrap into the signed 16-bit
        // range: 49152 becomes -16384.
        s.direction = static_cast<float>(static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f)));
    }
    s.direction_target = s.direction;
    s.strength_target = s.strength;
    s.direction_step = s.strength_step = 0.0f;
    s.gust_state = 0;
    s.change_countdown = 36000.0f;
}

void wind_move(void) {
    WindState& s = wind_state;
    const float f = math_frame_factor();
    switch (s.gust_state) {
    case 0:
        step_towards(&s.direction, &s.direction_step, s.direction_target);
        step_towards(&s.strength, &s.strength_step, s.strength_target);
        // The countdown to a new target runs only here, so gusts and lulls postpone it.
        if (s.idle_countdown > 0.0f) {
            s.idle_countdown -= f;
            s.change_countdown -= f;
            if (s.change_countdown <= 0.0f) new_wind_target();
        } else {
            // State 1 is a gust and state 2 a lull. A range starting at 0 always gusts, since a
            // lull would aim below zero.
            s.gust_state = (static_cast<int32_t>(random_float01() * 100.0f) % 2 == 1 || s.low == 0.0f) ? 1 : 2;
            // Kept so that state 3 can bring the strength back to where the drift left off.
            s.saved_strength = s.strength;
            s.gust_countdown = random_float01() * 100.0f + 200.0f;
            // With low 0.6 and high 1.0, a gust aims at 1.3 to 1.4 and a lull at 0.2 to 0.3.
            s.gust_target =
                s.gust_state == 1 ? s.high + 0.3f + 0.1f * random_float01() : s.low - 0.3f - 0.1f * random_float01();
        }
        break;
    case 1:
    case 2:
        math_ease_f32(&s.strength, s.gust_target, 0.05f, 0.05f, 0.0001f);
        s.gust_countdown -= f;
        if (s.gust_countdown <= 0.0f) s.gust_state = 3;
        break;
    default:
        math_ease_f32(&s.strength, s.saved_strength, 0.032f, 0.032f, 0.000005f);
        // The exact comparison needs math_ease_f32 to end on the target itself; otherwise state 3
        // would never finish.
        if (s.strength == s.saved_strength) {
            s.gust_state = 0;
            s.idle_countdown = random_float01() * 450.0f + 150.0f;
        }
        break;
    }
}

int32_t weather_target_value(void) { return static_cast<int32_t>(wind_state.direction); }
// Gusts can exceed 1, so this clamps the blend; wind_strength returns the raw value.
float env_blend_target(void) { return std::clamp(wind_state.strength, 0.0f, 1.0f); }
float wind_strength(void) { return wind_state.strength; }

void env_rainbow_check(PlayState*) {
    if (camera_field_kind() != 0 || event_get_demo_play_no() > 0) return;
    uint8_t* r = weather_rain_end_record();
    const int32_t s = game_clock().day_seconds;
    const bool summer = game_clock().season == 1;
    if (r[2]) {
        // Between 9:00:00 and 14:59:59 the pending mark is used up whatever the season, but only
        // season 1 shows the rainbow, at full strength at once. Outside those hours today's mark
        // stays pending.
        if (record_is_today(r) && rainbow_window(s, 14 * 3600 + 3599)) {
            r[2] = 0;
            if (summer) env_rainbow_level = 1.0f;
        } else if (!record_is_today(r)) {
            r[0] = r[1] = r[2] = 0;
        }
    } else if (!(record_is_today(r) && rainbow_window(s, 15 * 3600 + 1799) && summer)) {
        // Once the mark is used, the rainbow may remain on the same day until 15:29:59 in season
        // 1; otherwise it goes out at once.
        env_rainbow_level = 0.0f;
    }
}

void env_rainbow_move(PlayState*) {
    uint8_t* r = weather_rain_end_record();
    const int32_t s = game_clock().day_seconds;
    const bool rising = r[2] && record_is_today(r) && rainbow_window(s, 14 * 3600 + 3599) && game_clock().season == 1;
    if (rising) {
        env_rainbow_level = std::min(env_rainbow_level + math_frame_factor() / 1800.0f, 1.0f);
        // Clearing the mark at full strength ends the rise, so the next call starts the fade,
        // which is sixty times slower.
        if (env_rainbow_level >= 1.0f) r[2] = 0;
    } else {
        env_rainbow_level = std::max(env_rainbow_level - math_frame_factor() / 108000.0f, 0.0f);
    }
}

void env_new_year_countdown(PlayState* play) {
    const uint8_t kind = common_data.rt.lighting_kind;
    if (kind == 2 || kind == 3 || !event_is_flagged(64, 1)) return;
    const int32_t s = game_clock().day_seconds;
    if (!event_is_flagged(64, 8) && s > 23 * 3600 + 58 * 60 + 59) {
        int32_t column = -1, row = -1;
        const bool found = camera_field_calls.find_block_of_kind(&column, &row, 0x8000) != 0;
        // From 23:59:00, being outside the 0x8000 block sets flag 8, and without that flag no
        // countdown sound is played.
        if (!found || column != play->player_block_x || row != play->player_block_z) event_set_flags(64, 8);
    }
    if (!event_is_flagged(64, 8)) return;
    // The remainder keeps n within the byte that stores it, so the comparison below can match. At
    // 23:59:50 n is 10, and once the month is no longer December it is 0.
    const int32_t n = now().month == 12 ? (86400 - s) % 256 : 0;
    // Lets each number sound once, however often this is called within the same second.
    if (n == play->env.countdown_shown) return;
    sound_system_se_start(n == 0 ? 337 : n <= 10 ? 336 : 1073);
    play->env.countdown_shown = static_cast<uint8_t>(n);
}
