// The town event manager: the day's active events, the hourly update, the visit period, the
// weekly day rule, the frame and the scene start.
#include "game/m_event.h"

#include "game/module_entry_points.h"
#include "game/m_event_links.h"
#include "game/m_demo_player.h"
#include "game/m_calendar.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event_local.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_lighthouse.h"
#include "game/m_time.h"
#include "game/m_town_eval.h"
#include "game/play.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/debug/gfxprint.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

// Keeps the table of the day's active events and switches each one on or off by the clock hour. A
// scene start clears the table, may choose the next visit period, applies the weekly day rule,
// builds the day's entries and runs the hourly update. The frame step then compares the clock with
// the time noted in the manager record and repeats the daily or hourly part when it differs.
// Lookups go from an event type through a map to its entry, while periods and weekly days live in
// the save area. The record pointer in the shared state is set by the init and frame calls.
EventState event_state;

// What the events ask of the town, the travelling visitor and the play state: each forwards to its
// slot in event_neighbour_hooks.
int32_t town_in_exception_state(void) { return event_neighbour_hooks.town_in_exception_state(); }
void visitor_data_clear(void) { event_neighbour_hooks.visitor_data_clear(); }
int32_t play_scene_entry_flag(void) { return event_neighbour_hooks.play_scene_entry_flag(); }

// This is a view laid over the save bytes, so every write through the reference changes the save
// data at once.
EventSaveArea& event_save_area(void) { return *reinterpret_cast<EventSaveArea*>(common_data.save.event_manager); }
int16_t& event_visit_year(void) {
    return *reinterpret_cast<int16_t*>(common_data.save.town_dates + (0x21398 - 0x21322));
}
uint16_t& event_new_period_word(void) {
    return *reinterpret_cast<uint16_t*>(common_data.save.post_office + (0x20EC6 - 0x20694));
}
EventBridgePlan& event_bridge_plan(void) { return *reinterpret_cast<EventBridgePlan*>(common_data.save.event_words); }
uint8_t* event_sunday_list(void) { return common_data.save.control_events + (0x204EC - 0x20498); }

int32_t event_scene_entering(void) { return static_cast<int32_t>(common_data.save.header.scene); }

// The frame step returns early in these scenes, and a play start in one of them leaves the event
// table empty.
bool event_scene_is_special(int32_t scene) {
    switch (scene) {
    case 15:
    case 16:
    case 19:
    case 27:
    case 28:
    case 34:
    case 49: return true;
    default: return false;
    }
}

namespace {

// The record pointer can still be null before the first init, in which case the change goes
// uncounted.
void count_change() {
    if (event_state.record != nullptr) event_state.record->change_count++;
}

// Without a running play state, the scene stored in the save header stands in for the current one.
int32_t current_scene() { return play_running != nullptr ? play_running->scene : event_scene_entering(); }

} // namespace

// Looks for a used C slot of this type and kind 81 in the block last noted for the player.
// event_update_hour asks this so that an event whose hours have ended stays on while the player is
// in its block.
bool event_player_in_place(int32_t type) {
    const EventRuntime& rt = common_data.rt.events;
    if (event_state.record == nullptr) return false;
    for (int i = 0; i < 10; i++) {
        if (!((rt.c_used >> i) & 1)) continue;
        const EventSlotC& s = rt.c[i];
        if (s.type != type || s.kind != 81) continue;
        if (static_cast<int32_t>(s.place.block_x) == event_state.record->block_x &&
            static_cast<int32_t>(s.place.block_z) == event_state.record->block_z)
            return true;
    }
    return false;
}

// Map value 255 means the type has no entry, so callers must handle null; out-of-range types give
// null as well.
active_event* event_entry(int32_t type) {
    if (type < 0 || type >= kEventTypes || event_state.map[type] == 255) return nullptr;
    return &event_state.entries[event_state.map[type]];
}

int32_t event_active_count(void) { return event_state.count; }

void event_clear_active(void) {
    for (active_event& e : event_state.entries) e = active_event{-1, 0, 0, 0, 0};
    std::memset(event_state.map, 255, sizeof event_state.map);
    event_state.count = 0;
    event_state.chosen = -1;
    event_state.prep_count = 0;
}

// Flag 32 hides the other flags: an entry with flags 33 answers 0 to a query for 1 and yes only to
// a query for exactly 32.
int32_t event_is_flagged_real(int32_t type, uint32_t f) {
    const active_event* e = event_entry(type);
    if (e == nullptr) return 0;
    if ((e->flags & 32) && f != 32) return 0;
    return (e->flags & f) != 0;
}

void event_set_flags_real(int32_t type, uint32_t f) {
    active_event* e = event_entry(type);
    if (e == nullptr) return;
    // Setting exactly 32 drops all earlier flags, including the on flag 1.
    if (f == 32) e->flags = 0;
    e->flags |= static_cast<uint16_t>(f);
    // The bits are noted even if the flag was already set, and last until the next frame or init
    // clears them.
    event_state.change_bits |= f;
}

void event_clear_flags(int32_t type, uint32_t f) {
    if (active_event* e = event_entry(type)) e->flags &= static_cast<uint16_t>(~f);
}

// Tests the schedule, not the on flag 1: at 18:30 it looks at bit 18 of the hour word. Flag 2 or
// the held mark makes the answer 0 even within the hours.
int32_t event_is_on_this_hour_real(int32_t type) {
    const active_event* e = event_entry(type);
    if (e == nullptr) return 0;
    return !(e->flags & 2) && !(e->hour_word & kHourHeld) && ((e->hour_word >> game_clock().now.hour) & 1);
}

int32_t event_scheduled_unplaced(int32_t type) {
    const active_event* e = event_entry(type);
    return e != nullptr && !(e->flags & 2) && e->hour_word != 0;
}

// Scans down from 23, so hours 18 to 20 give 20. No entry and no hour bits both give -1.
int32_t event_last_hour(int32_t type) {
    const active_event* e = event_entry(type);
    if (e == nullptr) return -1;
    for (int32_t h = 23; h >= 0; h--)
        if ((e->hour_word >> h) & 1) return h;
    return -1;
}

// Only leaves a mark in the hour word; the event comes on when event_update_hour next runs and
// uses the mark up.
int32_t event_force_on(int32_t type) {
    active_event* e = event_entry(type);
    if (e == nullptr) return 0;
    e->hour_word |= kHourSwitchOn;
    return 1;
}

// Returns 1 only when the flag really went from off to on, which lets event_update_hour count
// changes without counting an event that was already running.
int32_t event_switch_on(int32_t type) {
    active_event* e = event_entry(type);
    if (e == nullptr || (e->flags & 1)) return 0;
    e->flags |= 1;
    event_state.change_bits |= 1;
    return 1;
}

// Returns the flag's former state, so a caller can tell a real switch-off from a repeat. Unlike
// switching on, this leaves the change bits alone.
int32_t event_switch_off(int32_t type) {
    active_event* e = event_entry(type);
    if (e == nullptr) return 0;
    const int32_t was = e->flags & 1;
    e->flags &= static_cast<uint16_t>(~1u);
    return was;
}

void event_reset_of_type(int32_t type) {
    for (active_event& e : event_state.entries) {
        if (e.type != type || (e.flags & 32)) continue;
        e.flags &= static_cast<uint16_t>(~1u);
        count_change();
        // Replaces the whole hour word, so the day's hours are lost; the next hourly update turns
        // the mark into 0 unless flag 16 keeps it.
        e.hour_word = kHourExpired;
    }
}

int32_t event_any_changed_real(uint32_t bits) { return event_state.change_bits & bits; }
int32_t event_countdown(void) { return event_state.countdown; }

void event_update_hour(void) {
    const int32_t hour = game_clock().now.hour;
    EventSaveArea& save = event_save_area();
    for (active_event& e : event_state.entries) {
        // Free entries have type -1, and entries with flag 32 are left out of the hourly switching
        // altogether.
        if (e.type == -1 || (e.flags & 32)) continue;
        const int32_t type = e.type;
        if (type == 16 && ceremony_word() != 16) {
            // Held off until its ceremony runs.
            if (event_switch_off(type)) count_change();
            continue;
        }
        if (e.hour_word & kHourSwitchOn) {
            // Forced on for this update; a later hour decides by the hour bits again.
            if (event_switch_on(type)) count_change();
            e.hour_word &= ~kHourSwitchOn;
            continue;
        }
        // A visitor event named for closing goes off whatever its hours say, and the request is
        // zeroed so that it acts once.
        if (type >= 74 && type <= 79 && static_cast<uint32_t>(type) == save.visitor_to_close) {
            event_switch_off(type);
            save.visitor_to_close = 0;
            e.hour_word = kHourExpired;
        }
        if ((e.hour_word >> hour) & 1) {
            // While any ceremony is set, types 12, 14 and 15 are kept off even within their hours.
            if (ceremony_word() != -1 && (type == 12 || type == 14 || type == 15)) {
                if (event_switch_off(type)) count_change();
            } else if (type == event_state.chosen) {
                // The chosen event is marked held instead of being switched on, and
                // event_is_on_this_hour_real then reports it as not on.
                e.hour_word |= kHourHeld;
            } else if (event_switch_on(type)) {
                count_change();
            }
        } else if (type == event_state.chosen) {
            // Outside its hours the chosen event is released; this pass does not touch its on
            // flag, so a later update treats it like the others.
            event_state.chosen = -1;
        } else if (!event_player_in_place(type)) {
            if (event_switch_off(type)) count_change();
        }
        // An expired entry loses its remaining word here, except that flag 16 preserves it.
        if ((e.hour_word & kHourExpired) && !(e.flags & 16)) e.hour_word = 0;
    }
    // The list is rebuilt from nothing on each update and holds indices into
    // event_preparation_types, not event types. Entries with flag 32 do not count, because the
    // flag query hides them.
    event_state.prep_count = 0;
    for (int i = 0; i < 25; i++)
        if (event_is_flagged_real(event_preparation_types[i], 1)) event_state.prep_on[event_state.prep_count++] = i;
}

int32_t event_random_on_preparation(void) {
    if (event_state.prep_count == 0) return 0;
    const int32_t pick = static_cast<int32_t>(random_float01() * event_state.prep_count);
    // The clamp covers a draw that rounds up to the full count. The high bits keep index 0 apart
    // from the "none" result: index 7 gives 0x60000007 and index 0 gives 0x60000000.
    return event_state.prep_on[pick < event_state.prep_count ? pick : event_state.prep_count - 1] | 0x60000000;
}

// This hour applies on the last date of the stored period, which for every visitor but 78 is the
// day after the visit date.
int32_t event_visit_end_hour(int32_t visitor) {
    switch (visitor) {
    case 75: return 17;
    case 77: return 20;
    case 78: return 23;
    case 74:
    case 76:
    case 79: return 5;
    default: return 0;
    }
}

namespace {

// Compares whole dates only, so it still holds after the visitor's end hour on the last day, when
// now_in_stored_period already says no.
bool in_visit_period() {
    const EventSaveArea& save = event_save_area();
    return save.visitor != 0 && event_date_within(event_today(), save.dates[3], save.dates[5]);
}

// Now within the stored period: its start at hour 0 .. its end at the visitor's end hour.
bool now_in_stored_period() {
    const EventSaveArea& save = event_save_area();
    if (save.visitor == 0 || save.dates[3] == 0) return false;
    const RtcDateTime& now = game_clock().now;
    const int32_t year = now.year % 100;
    const int32_t start_year = event_visit_year() % 100;
    const uint16_t start = save.dates[3], end = save.dates[5];
    int32_t end_year = start_year;
    // An end date below the start date means the period crosses New Year: 0x0C1E to 0x0102
    // starting in year 24 ends in year 25.
    if (end < start) end_year = start_year + 1;
    // Year, month, day and hour are packed from high to low, so one integer comparison orders the
    // times. The date takes 16 bits above the hour's 8.
    const int64_t now_key = (static_cast<int64_t>(year) << 24) | (static_cast<int64_t>(event_today()) << 8) | now.hour;
    const int64_t start_key = static_cast<int64_t>(start_year) << 24 | static_cast<int64_t>(start) << 8;
    const int64_t end_key =
        (static_cast<int64_t>(end_year) << 24) | (static_cast<int64_t>(end) << 8) | event_visit_end_hour(save.visitor);
    // The end hour itself is included, so visitor 75 with end hour 17 counts as present until
    // 17:59.
    return now_key >= start_key && now_key <= end_key;
}

bool last_day_of_month(uint16_t date) { return (date & 0xFF) == event_days_in_month(date >> 8); }

} // namespace

int32_t event_visitor(void) { return in_visit_period() ? event_save_area().visitor : 0; }
int32_t event_visit_date(void) { return in_visit_period() ? event_save_area().dates[4] : 0; }
// Does not check the period, so it gives the stored date of visitor 78 even outside it.
int32_t event_visit_date_if_78(void) { return event_save_area().visitor == 78 ? event_save_area().dates[4] : 0; }

// The announced event is the travelling visitor of the current visit period.
int32_t event_notice_kind(void) { return event_visitor(); }
uint16_t event_notice_date(void) { return static_cast<uint16_t>(event_visit_date()); }
// Gives 0 without a visitor, 3 while the visitor's event is on, 1 on the days before the visit
// date, and 2 from that date on while the event is off.
int32_t event_notice_state(void) {
    const int32_t kind = event_notice_kind();
    if (kind == 0) return 0;
    if (event_is_flagged_real(kind, 1)) return 3;
    const EventSaveArea& save = event_save_area();
    const uint16_t today = event_today();
    if (today != save.dates[4] && event_date_within(today, save.dates[3], save.dates[4])) return 1;
    return 2;
}

// Chooses the next visit; 1 when a period was chosen.
static int32_t next_visit(int32_t forced) {
    EventSaveArea& save = event_save_area();
    const int32_t entering = event_scene_entering();
    const int32_t scene = current_scene();
    // These scene checks come before the forced test, so even a forced call leaves the period
    // alone in them.
    if ((entering == 12 || entering == 18) && !play_scene_entry_flag()) return 0;
    if (scene == 12 || scene == 18) return 0;
    if (save.visitor == 78 && (scene == 9 || (scene >= 23 && scene <= 25) || scene == 29)) return 0;
    // Forcing bypasses only this test; otherwise a period still running is never replaced.
    if (!forced && now_in_stored_period()) return 0;

    visitor_data_clear();
    const RtcDateTime& now = game_clock().now;
    const uint16_t today = event_today();
    // The day after the fourth Thursday of November, for example 29 November in 2024. The loop
    // below reserves it for visitor 75.
    const uint16_t avoid = event_date_add(event_make_date(11, rtc_nth_weekday(now.year, 11, 4, 4)), 1);
    uint16_t person = 0;
    if (const uint8_t* player = common_data.rt.player_record) std::memcpy(&person, player + 0x10, 2);
    // The rotation's starting point depends on the date and on two bytes of the player record;
    // without a player those count as 0.
    int32_t v = now.year + person + now.weekday + now.day - now.month + 1;
    const int32_t previous = save.visitor;
    uint8_t visitor = 0;
    uint16_t date = 0;
    int32_t start_hour = 6;
    // Each rejected candidate moves one step along the rotation, and the bound stops the search
    // from running forever. The double modulo keeps the index within 0 to 5 even for a negative
    // sum.
    for (int guard = 0; guard < 64; guard++) {
        visitor = event_visitor_rotation[((v % 6) + 6) % 6];
        v++;
        if (visitor == previous) continue;
        town_eval_update();
        const int32_t rank = town_eval_rank();
        // A higher rank shortens the wait, and it must stay below 7 because it reduces the
        // divisor. With rank 0, second 20 on 3 May gives 103 % 7 = 5.
        const int32_t d = (now.sec * now.month + now.day) % (7 - rank);
        // The result is never tomorrow: d = 0 gives 3 days ahead, d = 1 gives 2 and d = 5 gives 6.
        date = event_date_add(today, d + 1 + (d == 0 ? 2 : 0));
        // If the reserved November day falls between today and the drawn date, it takes over both
        // date and visitor, even when the previous visitor was also 75.
        if (event_date_within(avoid, today, date)) {
            date = avoid;
            visitor = 75;
        }
        if (visitor == 75) {
            // Dates hold the month in the high byte and the day in the low byte, so this is 4
            // July; the search moves on to the next visitor.
            if (date == 0x0704) continue;
            start_hour = 18;
        } else if (visitor == 77) {
            // 31 December is refused for this visitor.
            if (date == 0x0C1F) continue;
            start_hour = 21;
        } else if (visitor == 78) {
            // Besides the flag, this visitor avoids the last day of any month and 2 and 3 January.
            if (last_day_of_month(date) || date == 0x0102 || date == 0x0103 || event_flag_test_real(0x20000000))
                continue;
            // Draws below 1 give a start hour from 12 to 19.
            start_hour = 12 + static_cast<int32_t>(random_float01() * 8);
        } else {
            start_hour = 6;
        }
        break;
    }
    // Entries 3, 4 and 5 are the period's start, the visit date and the period's end. Visitor 78
    // ends on the visit date itself, the others a day later.
    save.dates[3] = today;
    save.dates[4] = date;
    save.dates[5] = visitor == 78 ? date : event_date_add(date, 1);
    // Only the low byte carries the start hour; the high byte belongs to something else and is
    // kept.
    save.dates[7] = static_cast<uint16_t>((save.dates[7] & 0xFF00) | (start_hour & 0xFF));
    save.visitor = visitor;
    // The dates carry no year, so now_in_stored_period needs this one to place them.
    event_visit_year() = static_cast<int16_t>(now.year);
    event_new_period_word() = 15;
    // Every new period asks the event manager to prepare its special day, also one chosen at a
    // scene start after the last period ran out unplayed.
    save.new_period = 1;
    return 1;
}

void event_next_visit(int32_t forced) { next_visit(forced); }

// Activates the matching schedule rows straight away, so the new visitor's events do not have to
// wait for the next daily build.
void event_force_new_visit(void) {
    if (!next_visit(1)) return;
    const EventSaveArea& save = event_save_area();
    const uint16_t today = event_today();
    for (const EventScheduleRow& row : event_schedule) {
        if (row.type < 72 || row.type > 79) continue;
        // Type 72 accompanies visitor 75 and type 73 accompanies visitor 78; types 74 to 79 are
        // each kept only for the visitor of the same number.
        const bool kept = row.type == 72   ? save.visitor == 75
                          : row.type == 73 ? save.visitor == 78
                                           : save.visitor == row.type;
        if (!kept) continue;
        const uint16_t begin = event_decode_spec(row.begin), end = event_decode_spec(row.end);
        if (event_date_within(today, begin, end)) event_activate(today, &row);
    }
}

void event_weekly_days(void) {
    EventSaveArea& save = event_save_area();
    const RtcDateTime& now = game_clock().now;
    const uint16_t today = event_today();
    const int32_t weekday = now.weekday;
    int32_t kind = 0;
    if (weekday == 0) {
        // The stored date marks this Sunday as done, so the list is wiped once and not again on
        // later scene starts the same day.
        if (save.dates[6] != today) {
            std::memset(event_sunday_list(), 0, 5 * 20);
            save.dates[6] = today;
            save.day_letter = 69;
            kind = 1;
        }
    } else if (weekday == 6) {
        if (save.dates[6] != today) {
            save.dates[6] = today;
            save.day_letter = 71;
            kind = 1;
        }
    } else {
        const uint16_t monday = event_date_add(today, 1 - weekday);
        const uint16_t friday = event_date_add(today, 5 - weekday);
        // A new day is drawn only when the stored one lies outside this Monday to Friday, which
        // keeps the choice fixed for the week.
        if (save.dates[6] == 0 || !event_date_within(save.dates[6], monday, friday)) {
            // The remainder 0 to 4 stands for Monday to Friday, turned into an offset from today.
            // On a Wednesday, remainder 4 gives 4 - 3 + 1 = 2, so Friday, while remainder 0 gives
            // Monday, already past.
            const int32_t offset = (today + now.hour) % 5 - weekday + 1;
            save.dates[6] = event_date_add(today, offset);
            save.day_letter = 68;
            save.weekday_cleared = 0;
        }
        kind = save.dates[6] == today ? 68 : 0;
    }
    const bool event_day = weekday >= 1 && weekday <= 5 && save.dates[6] == today;
    // Sunday never qualifies, nor does the weekday picked above.
    const bool candidate = weekday == 6 || (weekday >= 1 && weekday <= 5 && !event_day);
    if (candidate && common_data.rt.player_no <= 3 && common_data.save.header.event_code[0] >= 15 &&
        !(event_bridge_plan().flags & kBridgeBuilt) && !event_window_today()) {
        kind = 113;
        // The date check counts each day once, however often this function runs.
        if (save.kind113_last != today) {
            save.kind113_last = today;
            save.kind113_count++;
        }
    } else if (kind != 68 && (event_pending_running() || event_timer_running())) {
        kind = 115;
    }
    save.day_kind = static_cast<uint8_t>(kind);

    const uint16_t low = event_date_add(today, -7), high = event_date_add(today, 4);
    // The drawn day is 2 to 4 days ahead and is kept until it is more than 7 days old or more than
    // 4 days ahead, as after a clock change.
    if (save.roaming_day == 0 || !event_date_within(save.roaming_day, low, high))
        save.roaming_day = event_date_add(today, 2 + static_cast<int32_t>(random_float01() * 3));
    // A roaming day on the 13th gives 114 from the 13th to the 20th and 119 before it; on the 21st
    // a new day is drawn.
    save.roaming_kind = event_date_within(save.roaming_day, low, today) ? 114 : 119;
}

namespace {

bool may_run() {
    PlayState* play = play_running;
    return !town_in_exception_state() && event_player_may_see_events(common_data.rt.player_no) &&
           (play == nullptr || demo_player_lib_can_be_controlled(play));
}

void note_player_block(EventManagerRecord* r) {
    int32_t x = 0, z = 0;
    // If the player's block cannot be read, the last known one stays in the record.
    if (field_player_block(&x, &z)) {
        r->block_x = x;
        r->block_z = z;
    }
}

// These fields are the time up to which events were handled; the frame step compares the clock
// with them.
void note_time(EventManagerRecord* r) {
    const RtcDateTime& now = game_clock().now;
    r->day = now.day;
    r->hour = now.hour;
    r->month = now.month;
}

} // namespace

// Frees the type-35 entry that waited for the day's end.
void event_close_pending_35(void) {
    active_event* e = event_entry(35);
    if (e == nullptr) return;
    // The map must let go of the type together with the entry, or event_entry would still return
    // the freed entry.
    event_state.map[35] = 255;
    e->type = -1;
    event_state.count--;
}

// The weather of the events on this hour: kind 0 for types 109 and 111, 2 for type 110, -1 none.
void event_weather_override_real(int16_t* kind, int16_t* level) {
    *level = 3;
    // The order decides when several are on: 109 wins over 110, and 110 over 111.
    if (event_is_on_this_hour_real(109))
        *kind = 0;
    else if (event_is_on_this_hour_real(110))
        *kind = 2;
    else if (event_is_on_this_hour_real(111))
        *kind = 0;
    else
        *kind = -1;
}

void event_init(EventManagerRecord* record, int32_t mode) {
    std::memset(record, 0, sizeof *record);
    // The pointer is kept, so the record must outlive its use by the event functions.
    event_state.record = record;
    note_player_block(record);
    // Noting the time here keeps the first frame from taking the zeroed record for a change of
    // day.
    note_time(record);
    event_state.countdown = 0;
    event_state.position_stored = 0;
    event_state.change_bits = 0;
    event_clear_active();
    // Any other mode ends with an empty table, so every lookup by type finds nothing.
    if (mode != 1 && mode != 2) return;
    event_month_weekdays();
    if (clock_flag_test(1)) event_move_c_to_d();
    // The visit period has to be settled before the day's entries are built, and the hourly update
    // needs those entries in place.
    event_next_visit(0);
    event_weekly_days();
    if (event_player_may_see_events(common_data.rt.player_no) && !town_in_exception_state()) {
        event_build_today();
        event_update_hour();
        event_slots_validate();
    }
}

void event_init_play_real(void* record) {
    const int32_t mode = event_scene_is_special(event_scene_entering()) || event_get_demo_play_no_real() != 0 ? 0 : 1;
    event_init(static_cast<EventManagerRecord*>(record), mode);
}

void event_init_title_real(void* record) {
    event_init(static_cast<EventManagerRecord*>(record), event_get_demo_play_no_real() == 0 ? 2 : 0);
}

void event_frame_real(void* raw) {
    auto* r = static_cast<EventManagerRecord*>(raw);
    event_state.record = r;
    // Change bits therefore live for one frame, and code that asks about changes must do so before
    // the next one starts.
    event_state.change_bits = 0;
    if (event_get_demo_play_no_real() != 0 || event_scene_is_special(current_scene())) return;
    const int32_t place = field_place_state();
    // The player's block is refreshed only in place state 1; in other states the last one
    // continues to serve.
    if (place == 1) note_player_block(r);
    if (!demo_is_active_real() && may_run()) {
        const RtcDateTime& now = game_clock().now;
        // The year is not compared, so a clock moved by exactly one year does not count as a new
        // day.
        const bool new_day = now.day != r->day || now.month != r->month;
        if (new_day) {
            r->change_kind = 2;
            if (clock_flag_test(1)) event_move_c_to_d();
            for (active_event& e : event_state.entries) {
                e.flags &= static_cast<uint16_t>(~0x80u);
                // Yesterday's hours must go before event_build_today runs, or they would carry
                // over into the new day.
                if (e.type != -1) e.hour_word = 0;
            }
            event_weekly_days();
            event_build_today();
            event_update_hour();
            event_close_pending_35();
            calendar_mark_today();
        } else if (now.hour != r->hour || place == 3) {
            r->change_kind = 1;
            event_update_hour();
        }
        // Reached only when events may run, so an hour or day that changes during a demo is still
        // noticed and handled afterwards.
        note_time(r);
    }
    // Slots are checked once after a position was stored, even while a demo blocks the hourly
    // work.
    if (event_state.position_stored) {
        event_slots_validate();
        event_state.position_stored = 0;
    }
    // Only values 1 to 5 count down, one per frame; anything else falls to 0.
    if (event_state.countdown >= 1 && event_state.countdown <= 5)
        event_state.countdown--;
    else
        event_state.countdown = 0;
}

void event_init_play(void* record) { event_init_play_real(record); }
void event_init_title(void* record) { event_init_title_real(record); }
void event_frame(void* record) { event_frame_real(record); }

void event_debug_print(gfxprint* printer) {
    const EventSaveArea& save = event_save_area();
    gfxprint_set_rgba(printer, 245, 200, 170, 255);
    gfxprint_move_to_cell(printer, 3, 11);
    gfxprint_format(printer, "%3d %02d-%02d-%02d", save.visitor, save.dates[3] & 0xFF, save.dates[4] & 0xFF,
                    save.dates[5] & 0xFF);
    const int32_t p = common_data.rt.player_no;
    const bool a = event_player_flag_a_real();
    const bool c = event_flag_test_real(event_flag_no(1, 10 + p)) && p <= 3;
    const bool d = event_flag_test_real(event_flag_no(1, 14 + p)) && p <= 3;
    // A dot means the condition is off. R stands for flag a or c, and A also lights for d.
    const char letters[8] = {
        event_get_demo_play_no_real() != 0 ? 'T' : '.',
        event_player_flag_b_real() ? 'F' : '.',
        event_player_flag_e() ? 'G' : '.',
        (a || c) ? 'R' : '.',
        (a || c || d) ? 'A' : '.',
        demo_is_active_real() ? 'D' : '.',
        play_running != nullptr && !demo_player_lib_can_be_controlled(play_running) ? 'P' : '.',
        !event_player_may_see_events(p) ? 'L' : '.',
    };
    gfxprint_move_to_cell(printer, 30, 11);
    gfxprint_format(printer, "%c%c%c%c%c%c%c%c", letters[0], letters[1], letters[2], letters[3], letters[4], letters[5],
                    letters[6], letters[7]);
}

void event_debug_print_active(gfxprint* printer) {
    int32_t shown = 0;
    const active_event* last = nullptr;
    for (const active_event& e : event_state.entries) {
        if (e.type == -1 || !(e.flags & 1)) continue;
        last = &e;
        if (shown < 9) {
            gfxprint_set_rgba(printer, 255, 255, 255, 255);
            gfxprint_move_to_cell(printer, 3 + 3 * shown, 5);
            gfxprint_format(printer, "%3d", e.type);
        }
        shown++;
    }
    // Nine numbers fit in the row; a further active event shows as a plus sign coloured by the
    // last one's flags, red for 32 and green for 16.
    if (shown > 9 && last != nullptr) {
        if (last->flags & 32)
            gfxprint_set_rgba(printer, 255, 80, 80, 255);
        else if (last->flags & 16)
            gfxprint_set_rgba(printer, 80, 255, 80, 255);
        else
            gfxprint_set_rgba(printer, 255, 255, 255, 255);
        gfxprint_move_to_cell(printer, 3 + 3 * 9, 5);
        gfxprint_format(printer, "+");
    }
}

// Fills the service table with this module's functions, so callers reach them through the table's
// slots.
void event_services(MessageServices& s) {
    s.event_get_demo_play_no = event_get_demo_play_no_real;
    s.event_set_demo_play_no = event_set_demo_play_no_real;
    s.event_flag_test = event_flag_test_real;
    s.event_flag_set = event_flag_set_real;
    s.event_flag_clear = event_flag_clear_real;
    s.event_flags_reset = event_flags_reset_real;
    s.event_player_flag_a = event_player_flag_a_real;
    s.event_player_flag_b = event_player_flag_b_real;
    // The slots named c take the functions named e, here and in the next two lines.
    s.event_player_flag_c = event_player_flag_e_real;
    s.event_player_flag_c_set = event_player_e_set_real;
    s.event_player_flag_c_clear = event_player_e_clear_real;
    s.event_player_flag_a_or_c = event_player_flag_a_or_c_real;
    s.event_cur_player_flag_a_or_c = event_cur_player_flag_a_or_c_real;
    s.event_cur_player_flag_a_c_d = event_cur_player_flag_a_c_d_real;
    s.event_slot_data = event_slot_data_real;
    s.event_is_flagged = event_is_flagged_real;
    s.event_set_flags = event_set_flags_real;
    s.event_active_this_hour = event_is_on_this_hour_real;
    s.event_changed_test = event_any_changed_real;
    s.event_weekday_day = event_weekday_rule_day_real;
    s.event_clear_pending = event_clear_pending_real;
    s.event_pending_expire = event_pending_expire_real;
    s.event_setup_start = event_init_title_real;
    s.event_setup_new_town = event_init_play_real;
    s.event_manager_frame = event_frame_real;
    s.event_item_sweep = event_town_items_refresh_real;
    s.event_weather_override = event_weather_override_real;
    s.event_close_pending_entry = event_close_pending_35;
    s.event_records_init = event_records_init_real;
    s.event_records_clear = event_records_clear_real;
    s.event_records_expire = event_timer_expire;
    s.event_special_day = event_visit_date_if_78;
    s.event_special_period_kind = event_visitor;
}

int32_t event_any_changed(uint32_t bits) { return event_any_changed_real(bits); }
int32_t event_is_on_this_hour(int32_t type) { return event_is_on_this_hour_real(type); }

void event_attendance_record(int32_t year, int32_t month, int32_t day, int32_t kind) {
    // Player number 4 gets no calendar mark.
    if (common_data.rt.player_no == 4) return;
    calendar_mark(year, month, day, kind);
}

void event_signup_add(void) { lighthouse_week_begin(); }
int32_t event_signup_active(void) { return lighthouse_week_taken(); }

int32_t event_guest_weekday(void) {
    const int32_t weekday = game_clock().now.weekday;
    // Weekday 0 is Sunday, so the answer is 1 on Tuesday, Thursday and Saturday.
    return weekday == 2 || weekday == 4 || weekday >= 6 ? 1 : 0;
}

namespace least {
void event_player_flags_advance(void) { LEAST_FORM_REACHED(); }
uint16_t event_guest_record(uint8_t* clothing) {
    LEAST_FORM_REACHED();
    *clothing = 0;
    return 0;
}
} // namespace least
LEAST_FORM_SLOT(15, event_player_flags_advance);
LEAST_FORM_SLOT(15, event_guest_record);
