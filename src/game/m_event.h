// The town event manager: the event flag words with their per-player groups, the day's active
// events built from the schedule table and switched on and off by the hour, the three sets of
// event slots, the travelling visitor's period, the weekly day rule and the play mode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/common_block.h"

struct Actor;
struct PlayState;
struct MessageServices;

// Flag numbers: word in the top three bits, bit in the low five.
inline constexpr uint32_t event_flag_no(uint32_t word, uint32_t bit) { return word << 29 | bit; }

// One slot of set A (saved, 52 bytes).
struct event_slot {
    uint8_t type;
    uint8_t kind;
    uint16_t year;
    uint8_t begin_day, begin_month, end_day, end_month;
    uint8_t data[44];
};
static_assert(sizeof(event_slot) == 52);

// The saved event area at 0x20550 of the common block.
struct EventSaveArea {
    uint32_t flags1;
    uint8_t visitor;
    uint8_t new_period;
    uint8_t day_letter;
    uint8_t day_kind;
    uint16_t dates[8];
    uint32_t slot_a_used;
    event_slot slot_a[5];
    uint8_t spare_20670[4];
    uint32_t visitor_to_close;
    uint8_t spare_20678[8];
    uint16_t roaming_day;
    uint16_t kind113_last;
    uint8_t kind113_count;
    uint8_t roaming_kind;
    uint8_t last_89_101;
    uint8_t weekday_cleared;
};
static_assert(sizeof(EventSaveArea) == sizeof(SaveArea::event_manager));
#define EVENT_AT(field, offset) static_assert(0x20550 + offsetof(EventSaveArea, field) == (offset), #field)
EVENT_AT(flags1, 0x20550);
EVENT_AT(visitor, 0x20554);
EVENT_AT(new_period, 0x20555);
EVENT_AT(day_letter, 0x20556);
EVENT_AT(day_kind, 0x20557);
EVENT_AT(dates, 0x20558);
EVENT_AT(slot_a_used, 0x20568);
EVENT_AT(slot_a, 0x2056C);
EVENT_AT(visitor_to_close, 0x20674);
EVENT_AT(roaming_day, 0x20680);
EVENT_AT(kind113_last, 0x20682);
EVENT_AT(kind113_count, 0x20684);
EVENT_AT(roaming_kind, 0x20685);
EVENT_AT(last_89_101, 0x20686);
EVENT_AT(weekday_cleared, 0x20687);
#undef EVENT_AT
EventSaveArea& event_save_area(void);
// The visit period's year (0x21398), the new-period word (0x20EC6) and the five-entry list cleared
// on Sundays (0x204EC).
int16_t& event_visit_year(void);
uint16_t& event_new_period_word(void);
uint8_t* event_sunday_list(void);

// The planned bridge (0x213F0): the river block the bridge planner stood in (column 1-5, row 1-6),
// the town flag byte (bit 0 the bridge built, bit 1 planned) and the day it is built on. The
// planner writes it, the marker build and the town map read it, the calendar lists the marker
// build (type 112) and the river visitor's days (113) by it.
inline constexpr uint8_t kBridgeBuilt = 1, kBridgePlanned = 2;
struct EventBridgePlan {
    uint8_t column, row;
    uint8_t flags;
    uint8_t spare;
    PackedDate date;
};
static_assert(sizeof(EventBridgePlan) == 8);
EventBridgePlan& event_bridge_plan(void);

// An active event of today.
struct active_event {
    int32_t type;
    uint32_t hour_word;
    uint16_t begin_date;
    uint16_t end_date;
    uint16_t flags;
};
inline constexpr int kActiveEvents = 16;
inline constexpr int kEventTypes = 120;
inline constexpr uint32_t kHourSwitchOn = 1u << 28;
inline constexpr uint32_t kHourExpired = 1u << 29;
inline constexpr uint32_t kHourHeld = 1u << 30;

// The manager's record inside the play state.
struct EventManagerRecord {
    uint8_t day, hour, month;
    uint8_t change_kind; // 1 hour, 2 day
    int32_t change_count;
    int32_t block_x, block_z;
};
static_assert(sizeof(EventManagerRecord) <= 0x40);

// Schedule rows: begin spec, end spec ({month byte, day byte, hour byte}), type.
struct EventScheduleRow {
    uint8_t begin[3];
    uint8_t end[3];
    uint8_t type;
};
inline constexpr int kScheduleRows = 134;
extern const EventScheduleRow event_schedule[kScheduleRows];
extern const uint8_t event_visitor_rotation[6];
extern const uint8_t event_preparation_types[25];
extern const uint16_t event_structure_items[22];

// Flags.
int32_t event_flag_test(uint32_t n);
void event_flag_set(uint32_t n);
void event_flag_clear(uint32_t n);
void event_flags_reset(void);
int32_t event_player_flag_a(void);
int32_t event_player_flag_b(void);
int32_t event_player_flag_a_or_c(int32_t p);
int32_t event_cur_player_flag_a_or_c(void);
int32_t event_cur_player_flag_a_c_d(void);
int32_t event_player_flag_e(void);
void event_player_a_set(void);
void event_player_a_to_c(void);
void event_player_b_set(void);
void event_player_b_clear(void);
// The move-in: a new player arrives to move in and work at the shop (groups A and B set), has
// moved into a house (group B cleared), and has finished the shop's work (group A moved to C).
void event_player_move_in_begin(void);
void event_player_moved_in(void);
void event_player_move_in_done(void);
void event_player_e_set(void);
void event_player_e_clear(void);
void event_player_groups_clear(int32_t p);
void event_move_c_to_d(void);
int32_t event_player_may_see_events(int32_t p);
int32_t event_bit_test(int32_t n);
void event_bit_set(int32_t n);
void event_bit_clear(int32_t n);
void event_runtime_clear(void);
// The event visitors' bytes of the day (the events' flag byte and the play-mode byte a given
// present leaves), dropped at the calendar's first build of a new day and when the town is left.
void event_visitor_bytes_clear(void);

// Play mode.
int32_t event_get_demo_play_no(void);
void event_set_demo_play_no(int32_t value);

// Dates.
int32_t event_days_in_month(int32_t month);
uint16_t event_date_add(uint16_t date, int32_t n);
int32_t event_date_within(uint16_t d, uint16_t b, uint16_t e);
int32_t event_weekday_rule_day(int32_t month, int32_t week, int32_t weekday);
int32_t event_days_to_weekday(int32_t weekday);
void event_month_weekdays(void);
uint16_t event_decode_spec(const uint8_t* spec);

// Active events.
active_event* event_entry(int32_t type);
int32_t event_is_flagged(int32_t type, uint32_t f);
void event_set_flags(int32_t type, uint32_t f);
void event_clear_flags(int32_t type, uint32_t f);
int32_t event_is_on_this_hour(int32_t type);
int32_t event_scheduled_unplaced(int32_t type);
int32_t event_last_hour(int32_t type);
int32_t event_force_on(int32_t type);
int32_t event_switch_on(int32_t type);
int32_t event_switch_off(int32_t type);
void event_reset_of_type(int32_t type);
int32_t event_any_changed(uint32_t bits);
int32_t event_active_count(void);
void event_clear_active(void);
void event_activate(uint16_t today, const EventScheduleRow* row);
void event_build_today(void);
void event_update_hour(void);
int32_t event_random_on_preparation(void);
int32_t event_countdown(void);

// Slots.
uint8_t* event_slot_open(int32_t type, int32_t kind);
uint8_t* event_slot_data(int32_t type, int32_t kind);
int32_t event_slot_release(int32_t type, int32_t kind);
void event_slots_validate(void);
uint8_t* event_slot_b_open(int32_t type, int32_t kind);
uint8_t* event_slot_b_data(int32_t type, int32_t kind);
int32_t event_slot_b_release(int32_t type, int32_t kind);
EventPlace* event_slot_c_open(int32_t type, int32_t kind);
EventPlace* event_slot_c_data(int32_t type, int32_t kind);
int32_t event_slot_c_release(int32_t type, int32_t kind);
void event_slot_c_store_position(int32_t type, Actor* actor);
// A town player's attendance of the event of `kind` on the date: the calendar rolled to that
// date and the day (or the kind's yearly bit) marked. The visiting player (4) keeps none.
void event_attendance_record(int32_t year, int32_t month, int32_t day, int32_t kind);
// The sign-up for the event a week on (the lighthouse week's record): a new record of today with
// the current player; whether a town player is signed up, at most 17 days back.
void event_signup_add(void);
int32_t event_signup_active(void);
int32_t event_slot_c_place_taken(int32_t type, int32_t block_x, int32_t block_z);
int32_t event_place(int32_t type, int32_t* block_x, int32_t* block_z);
// The place of an event: the column number and the row of its block (town_map_block_name names
// it); 0 while the event holds no place.
int32_t event_place_of(int32_t type, int32_t* number, int32_t* row);
void event_town_items_refresh(void);
void event_slot_c_restore_items(void);

// Visitor, weekly days.
int32_t event_visit_end_hour(int32_t visitor);
int32_t event_visitor(void);
int32_t event_visit_date(void);
int32_t event_visit_date_if_78(void);
void event_next_visit(int32_t forced);
void event_force_new_visit(void);
void event_weekly_days(void);
// The announced town event, the travelling visitor of the current visit period: its state (0
// none, 1 its day still ahead, 2 its day come or gone while it is not on, 3 on now), its type
// (74-79, 0 none) and its day (month << 8 | day, 0 none).
int32_t event_notice_state(void);
int32_t event_notice_kind(void);
uint16_t event_notice_date(void);

// Timed records: the pending record, the event record at 0x23F20 (the train design's record: the
// commenter's talk count at 0x222 runs the timer, the byte at 0x221 survives a clear, the start
// date at 0x224) and the control actors' event data block with its five player identities at 0x54.
inline constexpr int32_t kEventRecordKept = 0x221;
inline constexpr int32_t kEventRecordDayCount = 0x222;
inline constexpr int32_t kEventRecordDate = 0x224;
inline constexpr int32_t kEventBlockPlayers = 0x54;
void event_clear_pending(void);
int32_t event_pending_running(void);
// The pending record's whole days from its date to today (0 without a date or for a later date)
// and the mark of a player who has met its villager.
int32_t event_pending_days(void);
void event_pending_mark_player(int32_t player);
// The pending record's villager (0 none), and whether it comes to the current player: the record
// is 7 days old or more and that player has not met it yet.
uint16_t event_pending_villager(void);
int32_t event_pending_guest_due(void);
void event_pending_expire(void);
int32_t event_timer_running(void);
void event_timer_expire(void);

// Lifecycle.
void event_init(EventManagerRecord* record, int32_t mode);
void event_init_play(void* record);
void event_init_title(void* record);
void event_frame(void* record);

// Debug.
struct gfxprint;
void event_debug_print(gfxprint* printer);
void event_debug_print_active(gfxprint* printer);
// The debug displays under the game core's names.
inline void event_debug_display(gfxprint* printer) { event_debug_print_active(printer); }
inline void event_debug_status_display(gfxprint* printer) { event_debug_print(printer); }

// The message table's entries under the game core's names.
void event_services(MessageServices& s);

// The guest day: today's weekday is 2, 4, or 6 and above.
int32_t event_guest_weekday(void);
// Least forms of the calendar's calls that no record gives: the per-player step of flag word 1
// (nothing), and the design commenter's villager and clothing byte, which the train design's
// record does not name (no villager).
namespace least {
void event_player_flags_advance(void);
uint16_t event_guest_record(uint8_t* clothing);
} // namespace least
