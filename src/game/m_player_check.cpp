// The player's remaining checks and counters: the catch messages, the
// gesture place, the sun level of the current player's record, the body glow's repeat timer and
// the small tables that the actions read.
#include "game/m_player_check.h"

#include <cmath>

#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_frame.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_neighbours.h"
#include "game/m_time.h"
#include "game/play.h"

namespace {} // namespace

// ---- Catch messages ---------------------------------------------------------------------------
// A negative creature number is taken as "nothing caught" instead of reaching below the table.
int32_t m_player_net_catch_message(int32_t id) {
    if (id < 0) return 2604;
    // The messages lie in two separate runs: 31 gives 2635, the end of the first, and 32 gives
    // 12225, the start of the second.
    return id < 32 ? 2604 + id : 12193 + id;
}

int32_t m_player_fish_catch_message(int32_t kind) {
    if (kind < 0) return 4903;
    // Numbers above 40 use a third run: 40 gives 12241 by the last line, while 41 gives 6592 here.
    if (kind > 40) return kind + 6551;
    return kind < 32 ? 4903 + kind : 12201 + kind;
}

// ---- Gesture place ---------------------------------------------------------------------------
int32_t m_player_gesture_place_real(PlayerActor* p) {
    // While either event flag is set, only standing in the block of kind 4 counts, and the
    // furniture song is not asked for.
    const bool flagged = event_is_flagged(35, 16) || event_is_flagged(13, 16);
    if (flagged) {
        int32_t column, row, own_column, own_row;
        // The order matters: the block numbers are compared only after both lookups have succeeded
        // and filled them in.
        return field_find_block_of_kind(&column, &row, 4) &&
                       field_pos_to_block(&own_column, &own_row, &p->actor.world.pos) && column == own_column &&
                       row == own_row
                   ? 1
                   : 0;
    }
    return common_data.rt.place_kind != 0 && player_neighbours.furniture_song_is_27() ? 1 : 0;
}

bool m_player_gesture_place(PlayerActor* p) { return player_frame_hooks.gesture_place(p) != 0; }

// ---- Sun level --------------------------------------------------------------------------------
namespace {
uint8_t* sun_record() { return common_data.rt.player_record; }
PackedDate today() {
    PackedDate d;
    date_from_datetime(&d, &game_clock().now);
    return d;
}
PackedDate stored_date(const uint8_t* r) { return act_get<PackedDate>(r, kPrSunDate); }
// Returns a reference into the record, so assigning to it changes the stored byte. The signed type
// lets callers test for values at or below zero.
int8_t& level_of(uint8_t* r) { return reinterpret_cast<int8_t&>(r[kPrSunLevel]); }
int8_t& grace_of(uint8_t* r) { return reinterpret_cast<int8_t&>(r[kPrSunGraceDays]); }
} // namespace

void m_player_sun_fix_date(void) {
    uint8_t* r = sun_record();
    if (r == nullptr || level_of(r) <= 0) return;
    const PackedDate now = today(), stored = stored_date(r);
    // The operands are the reverse of those in the two functions below, so a positive result means
    // the stored date lies ahead of today, as after the clock was set back. It is then pulled back
    // to today.
    if (date_days_diff(&now, &stored) > 0) act_put(r, kPrSunDate, now);
}

void m_player_sun_grace(void) {
    uint8_t* r = sun_record();
    if (r == nullptr || level_of(r) <= 0 || grace_of(r) <= 0) return;
    const PackedDate now = today();
    PackedDate stored = stored_date(r);
    const int32_t days = date_days_diff(&stored, &now);
    if (days <= 0) return;
    // The date moves by one day however many have passed, and only while more than one grace day
    // is left. With 3 grace days and a date 3 days old, the date becomes 2 days old and the grace
    // drops by 2 to 1.
    if (grace_of(r) > 1) {
        RtcDateTime t;
        date_from_ymd(&t, &stored);
        rtc_add_days(&t, 1);
        date_from_datetime(&stored, &t);
        act_put(r, kPrSunDate, stored);
    }
    const int32_t drop = days > 1 ? 2 : 1;
    grace_of(r) = static_cast<int8_t>(grace_of(r) > drop ? grace_of(r) - drop : 0);
}

// Only a raised level can fade: with level 0 a stale date would otherwise hold the counting off.
void m_player_sun_fade_check(PlayerActor* p) {
    uint8_t* r = sun_record();
    if (r == nullptr || level_of(r) <= 0) return;
    const PackedDate now = today(), stored = stored_date(r);
    // The comparison is strict: with 2 grace days, a date 2 days old holds the level and one 3
    // days old starts the fade.
    if (date_days_diff(&stored, &now) > grace_of(r)) p->sun_fade_pending = 1;
}

void m_player_sun_count(PlayerActor* p) {
    uint8_t* r = sun_record();
    if (r == nullptr || common_data.rt.place_kind != 0 || act_demo_playback()) return;
    // The title demo's fixed weather applies only during its playback, excluded above.
    if (p->sun_reached || event_player_flag_b()) return;
    if (tool_is_umbrella(p->tool_kind_set)) return;
    const RtcDateTime& now = game_clock().now;
    // Both hours are included, so counting runs from 10:00 to 16:59.
    if (now.hour < 10 || now.hour > 16) return;
    const bool special = field_is_special_area();
    if (!special) {
        // Month and day form one comparable number: 16 July is 716 and 15 September is 915, both
        // included. The special area skips this season test and the grace test.
        const int32_t md = now.month * 100 + now.day;
        if (md < 716 || md > 915) return;
        if (level_of(r) > 0 && grace_of(r) >= 2) return;
    }
    if (p->sun_fade_pending) return;
    // Tested before the steps are added, so the flag is set on the call after the counter reaches
    // its limit. From then on the early return stops the counting, which keeps the 16-bit counter
    // from wrapping past 65535.
    if (sun_counter >= (special ? 18000 : 54000)) p->sun_reached = 1;
    GameState* state = game_current_state;
    const int32_t steps = state != nullptr ? graph_frame_steps(state, &p->sun_step_fraction) : 1;
    sun_counter = static_cast<uint16_t>(sun_counter + steps);
}

// ---- Repeat timer -----------------------------------------------------------------------------
void m_player_repeat_timer(PlayerActor* p, PlayState*) {
    if (!p->glow_request) {
        p->glow_active = 0;
        return;
    }
    // The request lasts for one call and has to be set again before the next, otherwise the glow
    // ends. The first call with a request only starts the timer at zero.
    p->glow_request = 0;
    if (!p->glow_active) {
        p->glow_active = 1;
        p->glow_timer = 0.0f;
        return;
    }
    p->glow_timer += act_frame_factor();
    if (p->glow_timer >= 79.68f) p->glow_timer = 0.0f;
}

// ---- Small tables -----------------------------------------------------------------------------
int32_t m_player_bed_anime(int32_t action, uint16_t angle, int32_t side) {
    struct Pair {
        uint16_t angle;
        int32_t side;
    };
    static constexpr Pair kIn[4] = {{0, 1}, {0x4000, 3}, {0x8000, 2}, {0xC000, 4}};
    static constexpr Pair kTurn[4] = {{0, 2}, {0x4000, 4}, {0x8000, 1}, {0xC000, 3}};
    // Action 26 has its own pairs and the other actions share kTurn. For angle 0x4000, side 3
    // gives 40 in action 26, while action 28 needs side 4 to give 46. An angle that is not an
    // exact quarter turn takes the second animation.
    const Pair* pairs = action == 26 ? kIn : kTurn;
    bool first = false;
    for (int32_t i = 0; i < 4; ++i)
        if (pairs[i].angle == angle && pairs[i].side == side) first = true;
    switch (action) {
    case 26: return first ? 40 : 41;
    case 28: return first ? 46 : 47;
    default: return first ? 48 : 49;
    }
}

uint16_t m_player_direction_angle(int32_t index) {
    static constexpr uint16_t kAngles[4] = {16384, 49152, 32768, 0};
    // An index outside 1 to 4 gives 0, the same angle as index 4, so callers cannot tell the two
    // apart.
    return act_in_range(index, 1, 4) ? kAngles[index - 1] : 0;
}

uint16_t m_player_direction_angle_b(int32_t index) {
    static constexpr uint16_t kAngles[4] = {32768, 49152, 0, 16384};
    return act_in_range(index, 0, 3) ? kAngles[index] : 0;
}

// The inverse of m_player_direction_angle for exact quarter turns; an angle between them, such as
// 0x2000, gives 0 for no direction.
int32_t m_player_angle_direction(int16_t angle) {
    switch (angle) {
    case 0: return 4;
    case -0x8000: return 3;
    case -0x4000: return 2;
    case 0x4000: return 1;
    default: return 0;
    }
}

// The inverse of m_player_direction_angle_b. Here 0 is a real direction, the half turn, and it is
// also the result for an angle between the quarter turns.
int32_t m_player_angle_direction_b(int16_t angle) {
    switch (angle) {
    case 0: return 2;
    case 0x4000: return 3;
    case -0x4000: return 1;
    default: return 0;
    }
}

int32_t m_player_pitfall_anime(bool stuck, int32_t tool_kind) {
    const bool umbrella = tool_is_umbrella(tool_kind);
    if (stuck) return umbrella ? 124 : 115;
    return umbrella ? 123 : 112;
}
