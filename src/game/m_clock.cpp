/*
 * Advances the date-time record kept in the common block, either from the real-time clock or by
 * adding own time, and derives the clock values from it. An update must advance the time first,
 * then work out the seconds of the day, then the hands, since the hour hand is computed from those
 * seconds. A changed day brings the turnip week up to date, and a date other than the saved
 * last-played one raises the new-day flags. The season term is looked up and stored by separate
 * calls, and the debug switches and flags live in module state outside the common block.
 */
#include "game/m_clock.h"
#include "game/padmgr.h"

#include "game/debug_registers.h"
#include "game/game.h"
#include "game/graph.h"
#include "game/module_entry_points.h"
#include "game/m_field_near.h"
#include "game/m_time.h"
#include "game/m_turnip.h"
#include "game/svc_engine.h"

#include <cstring>

// Rows run in date order and each gives the last day of its term: 20 February passes the rows
// ending on the 3rd and the 17th and lands on the one ending on the 24th, index 2. The final row
// ends on 31 December, so the search finds a row for any real date.
const SeasonTerm season_term_table[kSeasonTerms] = {
    {2, 3, 3, 80},  {2, 17, 3, 80}, {2, 24, 3, 80}, {3, 31, 0, 1},   {4, 8, 0, 79},   {5, 25, 0, 1},
    {7, 22, 1, 1},  {8, 31, 1, 1},  {9, 15, 1, 1},  {9, 30, 2, 1},   {10, 15, 2, 1},  {10, 29, 2, 1},
    {11, 12, 2, 1}, {11, 28, 2, 1}, {12, 9, 2, 1},  {12, 17, 3, 81}, {12, 25, 3, 81}, {12, 31, 3, 80},
};

namespace {

struct ClockModule {
    uint8_t new_day_flags;
    uint8_t debug_switch;
    uint8_t draw_switch;
    int32_t speed_index;
} module;

// Pressed buttons of the second pad in the running state (0 outside a state).
uint16_t second_pad_pressed() { return game_current_state != nullptr ? game_current_state->pads[1].on.buttons : 0; }

// Own time advances; the real-time clock is read otherwise.
void advance_now(GameClock& clock) {
    // Debug stepping forces own time even when the source is the real-time clock.
    if (clock.source != 1 || clock.stepping == 1) {
        // Sixtieths left over are carried to the next call: a fraction of 50 plus a step of 120
        // makes 170, which adds 2 seconds and keeps 50.
        const int32_t f = clock.frame_fraction + clock.step;
        if (f >= 60) rtc_add_seconds(&clock.now, f / 60);
        clock.now.weekday = static_cast<uint8_t>(rtc_weekday(clock.now.year, clock.now.month, clock.now.day));
        clock.frame_fraction = static_cast<uint8_t>(f % 60);
    } else {
        rtc_now(&clock.now);
    }
}

void derive(GameClock& clock) {
    const RtcDateTime& t = clock.now;
    clock.day_seconds = t.hour * 3600 + t.min * 60 + t.sec;
}

void set_hands(GameClock& clock) {
    const RtcDateTime& t = clock.now;
    const float minute = static_cast<float>(t.min * 60 + t.sec) / 3600.0f * 65536.0f;
    // One turn is 12 hours, so 15:00 gives 1.25 turns or 81920, and the narrowing to 16 bits drops
    // the whole turn and leaves 16384.
    const float hour = static_cast<float>(clock.day_seconds) / 43200.0f * 65536.0f;
    clock.minute_hand = static_cast<uint16_t>(static_cast<int32_t>(minute));
    clock.hour_hand = static_cast<uint16_t>(static_cast<int32_t>(hour));
}

} // namespace

GameClock& game_clock(void) { return *reinterpret_cast<GameClock*>(common_data.rt.game_clock); }

void clock_module_reset(void) { module = {}; }

int32_t clock_interface_minutes(void) {
    const GameClock& clock = game_clock();
    if (clock.now.year == 0 || clock.source != 1 || clock.stepping != 0) return -1;
    RtcDateTime now{};
    rtc_now(&now);
    return now.hour * 60 + now.min;
}

void clock_update(void) {
    GameClock& clock = game_clock();
    // Kept before the advance, which overwrites it, so that a change of day can be seen
    // afterwards.
    const uint8_t day = clock.now.day;
    clock_debug_fast_forward();
    advance_now(clock);
    if (zazivuve_flag != 0 && (second_pad_pressed() & kPadA)) module.debug_switch ^= 1;
    if (module.debug_switch) clock_debug_draw();
    derive(clock);
    if (clock.now.day != day) turnip_week_update();
    set_hands(clock);
    clock_check_new_day();
}

// A day that began since the last clock step (between scenes) brings the turnip week up to it.
void clock_init(void) {
    GameClock& clock = game_clock();
    const uint8_t day = clock.now.day;
    advance_now(clock);
    derive(clock);
    if (clock.now.day != day) turnip_week_update();
    set_hands(clock);
}

int32_t clock_season_term(void) {
    if (field_place_flag() == 1) return 7;
    const RtcDateTime& t = game_clock().now;
    for (int32_t i = 0; i < kSeasonTerms; i++) {
        const SeasonTerm& row = season_term_table[i];
        // Both years are passed as 0, so only month and day decide.
        if (date_compare(0, row.last_month, row.last_day, 0, t.month, t.day) >= 0) return i;
    }
    return -1;
}

void clock_set_term(int32_t index) {
    // An index of -1 from a failed search leaves the previous term and season in place.
    if (index < 0 || index >= kSeasonTerms) return;
    GameClock& clock = game_clock();
    clock.term = index;
    clock.season = season_term_table[index].season;
    clock.field_layer_profile = season_term_table[index].field_layer_profile;
}

void clock_update_term(void) { clock_set_term(clock_season_term()); }

void clock_check_new_day(void) {
    const RtcDateTime& t = game_clock().now;
    PackedDate& last = common_data.save.last_played;
    if (t.year == 0) return;
    if (last.year == t.year && last.month == t.month && last.day == t.day) return;
    // Storing the date makes further calls on the same day return early, so flags already cleared
    // by their owners are not raised again.
    date_from_datetime(&last, &t);
    // The roach startle of the day, kept in the save, is due again.
    common_data.save.roach_day_flag = 0;
    clock_flags_set();
}

int32_t clock_flag_test(int32_t n) { return n >= 0 && n < 8 && (module.new_day_flags >> n) & 1; }

void clock_flag_clear(int32_t n) {
    if (n >= 0 && n < 8) module.new_day_flags = static_cast<uint8_t>(module.new_day_flags & ~(1u << n));
}

void clock_flags_set(void) { module.new_day_flags = 0xFF; }
void clock_flags_clear(void) { module.new_day_flags = 0; }

void play_time_commit(void) { common_data.rt.play_time = game_clock().now; }

// Only the year is brought into 2001 to 2999; the time is written back even if the year was
// already in range.
void clock_clamp_rtc_year(void) {
    RtcDateTime t;
    rtc_now(&t);
    if (t.year >= 3000) {
        t.year = 2999;
    } else if (t.year <= 2000) {
        t.year = 2001;
    }
    rtc_set_now(&t);
}

// Each press of R takes the next speed from the table; the press after the fourth speed ends the
// stepping.
int32_t clock_debug_fast_forward(void) {
    GameClock& clock = game_clock();
    if (zazivuve_flag >= 2 && module.debug_switch && (second_pad_pressed() & kPadR)) {
        if (module.speed_index < 4) {
            clock.stepping = 1;
            clock.step = kClockSpeedSteps[module.speed_index];
            module.speed_index++;
            debug_reg(1, 3) = static_cast<int16_t>(clock.step - 1 < 10 ? clock.step - 1 : 10);
        } else {
            clock.stepping = 0;
            // Stores the stepped time in the real-time clock, so that a clock reading that source
            // goes on from there instead of jumping back.
            rtc_set_now(&clock.now);
            module.speed_index = 0;
            debug_reg(1, 3) = 0;
        }
    }
    return clock.stepping;
}

void clock_debug_draw(void) {
    GameClock& clock = game_clock();
    if (zazivuve_flag != 0 && (second_pad_pressed() & kPadA)) {
        // The press that turns the debug switch on in clock_update is still seen here, so it flips
        // the line as well.
        module.draw_switch ^= 1;
        clock.debug_line_shown = module.draw_switch;
    }
    if (clock.debug_line_shown != 1) return;
    if (game_current_state == nullptr || game_current_state->graph == nullptr) return;
    TwoEndArena* list = graph_list(game_current_state->graph, kListOpaque);
    const RtcDateTime& t = clock.now;
    gfxprint printer{};
    gfxprint_setup(&printer);
    gfxprint_open(&printer, gfx_list_cursor(list));
    gfxprint_set_rgba(&printer, 255, 255, 255, 255);
    const struct {
        int32_t column;
        const char* format;
        int32_t value;
    } cells[] = {{3, "%04d", t.year},   {8, "%02d/", t.month}, {11, "%02d", t.day},
                 {14, "%02d:", t.hour}, {17, "%02d", t.min},   {20, "%02d", t.sec}};
    for (const auto& cell : cells) {
        gfxprint_move_to_cell(&printer, cell.column, 3);
        gfxprint_format(&printer, cell.format, cell.value);
    }
    // The printer wrote straight into the list from its cursor, so the head must move past that
    // output before anything else is appended.
    list->head = reinterpret_cast<uint8_t*>(gfxprint_finish(&printer));
}
