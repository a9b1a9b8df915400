// What the town event manager uses of the calendar, the town layout, the villagers and the player
// beyond their modules' own calls: the event keep bits and the manager's saved words, the tests
// that decide whether events may run, the house-plot list, and the neighbour calls, each of which
// forwards to its slot in event_link_hooks (the program's table: the real calls and, where nothing
// gives more, the owning module's registered least form; tests put their fakes there).
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/save/save_records.h"

struct PlayState;

// The head of the town's event data area (0x20498 of the common block): the special day's
// notice (its date with the event's start hour, and its kind 0-5), then the kind's own record
// (the tail), which the day's visitor keeps as its record. The save layer converts the tail by
// the kind.
struct EventNoticeRecord {
    uint16_t zero;
    uint8_t start_hour;
    uint8_t day;
    uint8_t spare;
    uint8_t month;
    uint16_t year;
    uint32_t kind;
    uint8_t data[0x48];
};
static_assert(offsetof(EventNoticeRecord, year) == 6 && offsetof(EventNoticeRecord, kind) == 8);
inline constexpr uint32_t kEventNoticeTail = offsetof(EventNoticeRecord, data);
static_assert(kEventNoticeTail == 0x0C);
// Kind 0, the shop's event day: its start and end, the goods named in the notice and the
// layout variant of the shop's event floor.
struct EventShopDayTail {
    RtcDateTime start;
    RtcDateTime end;
    uint16_t goods[5];
    uint8_t spare[2];
    int32_t variant;
};
static_assert(kEventNoticeTail + offsetof(EventShopDayTail, end) == 0x14);
static_assert(kEventNoticeTail + offsetof(EventShopDayTail, goods) == 0x1C);
static_assert(kEventNoticeTail + offsetof(EventShopDayTail, variant) == 0x28);

// The manager's saved words (0x241A8 of the common block).
struct EventManagerWords {
    uint8_t keep[16];      // one keep bit per event type
    uint32_t check_stamp;  // the stamp of the last daily check
    uint32_t letter_stamp; // the scheduled letters of 14 February (0 none)
    uint16_t save_date;    // month x 256 + day of the last save
    uint8_t spare_1a;
    uint8_t pending_event; // 1: clear the pending-event record at the daily check
    uint8_t spare_1c[4];
    uint8_t river_counter; // the river visitor's index, bit 7 on the last block
    uint8_t spare_21[7];
    uint8_t guest_choice;
    uint8_t spare_29;
    uint8_t hold; // the calendar's hold byte
    uint8_t spare_2b;
};
static_assert(sizeof(EventManagerWords) <= 0x80);
// The save layer converts the multi-byte words at these offsets.
static_assert(offsetof(EventManagerWords, check_stamp) == 0x10 && offsetof(EventManagerWords, letter_stamp) == 0x14);
static_assert(offsetof(EventManagerWords, save_date) == 0x18 && offsetof(EventManagerWords, guest_choice) == 0x28);
EventManagerWords& event_manager_words(void);
EventNoticeRecord& event_notice_record(void);
// The notice's tail: the day's visitor's own record.
uint8_t* event_notice_tail(void);
// Clears the tail for a new visit period, so that no visitor finds the last one's record.
void event_visitor_record_clear(void);

// The calendar's group word: the last grouped landmark event placed (types 12-16), -1 none. The
// ceremony word the calendar reads is this word.
extern int32_t event_last_group;
int32_t ceremony_word(void);

// Keep bits, one per event type (0-127).
int32_t event_keep_test(int32_t type);
void event_keep_set(int32_t type);
void event_keep_clear(int32_t type);

// The type is active with flag 2 clear and a non-empty hour mask.
int32_t event_is_scheduled(int32_t type);
// Events may run for player p: normal play, the hold byte clear and p's group bits clear.
int32_t event_manager_allowed(int32_t p);
// The scene's control actor is profile 198, or the second director record is of kind 3.
int32_t event_manager_blocked(PlayState* play);
// The calendar's forced refresh: an event actor has just stored its position.
int32_t event_forced_refresh(void);
// Clears the calendar's pending event-type word.
void event_pending_types_clear(void);

// One house-plot unit of the field (items 0x5810-0x5824).
struct EventHouseUnit {
    uint8_t unused;
    uint8_t column, row;
    uint8_t unit_x, unit_z;
};
static_assert(sizeof(EventHouseUnit) == 5);
inline bool event_is_house_plot(uint16_t item) { return item >= 0x5810 && item <= 0x5824; }

// The neighbour calls.
void event_player_flags_advance(void);
int32_t field_block_is_excluded(int32_t column, int32_t row);
int32_t field_is_entry_unit(int32_t column, int32_t row, int32_t unit_x, int32_t unit_z);
int32_t field_random_unit_of_ground(int32_t* unit_x, int32_t* unit_z, int32_t column, int32_t row);
int32_t fieldgen_exit_unit(int32_t* unit_x, int32_t* unit_z, int32_t column, int32_t row, int32_t unit);
int32_t player_lib_free_for_event(PlayState* play);
int32_t player_lib_action_keeps_place(PlayState* play);
void player_lib_mark_event_scene(void);
// Leaving the event scene: the event-scene byte becomes 2, which the next scene's init releases
// together with the growth hold.
void player_lib_mark_event_scene_left(void);
int32_t town_dated_condition(void);
int32_t event_guest_day(void);
int32_t event_guest_due(void);
int32_t event_guest_present(void);
int32_t event_snow_season(void);
// The calendar chooses the next visit at once; its new-period byte asks the manager to prepare
// the day.
void event_calendar_refresh(void);
// The villager id (0 none) and clothing byte the design commenter is registered with.
uint16_t event_guest_record(uint8_t* clothing);
// The special villager slots, which are the guest slots: the slot of a name id (-1 none), a
// villager registered under a name id (its clothing its record's), and a first-set record filled
// for a type.
int32_t npc_special_slot_by_id(uint16_t name_id);
int32_t npc_special_register(uint16_t name_id, uint16_t villager_id);
void npc_birthday_letters(int32_t player);
void npc_year_end_letter(int32_t player);
void npc_feb14_letters(void);

struct EventLinkHooks {
    int32_t (*event_is_scheduled)(int32_t type);
    void (*event_player_flags_advance)();
    int32_t (*field_block_is_excluded)(int32_t column, int32_t row);
    int32_t (*field_is_entry_unit)(int32_t column, int32_t row, int32_t unit_x, int32_t unit_z);
    int32_t (*field_random_unit_of_ground)(int32_t* unit_x, int32_t* unit_z, int32_t column, int32_t row);
    int32_t (*fieldgen_exit_unit)(int32_t* unit_x, int32_t* unit_z, int32_t column, int32_t row, int32_t unit);
    int32_t (*player_lib_free_for_event)(PlayState* play);
    int32_t (*player_lib_action_keeps_place)(PlayState* play);
    int32_t (*town_dated_condition)();
    int32_t (*event_guest_day)();
    int32_t (*event_guest_due)();
    int32_t (*event_guest_present)();
    int32_t (*event_snow_season)();
    void (*event_calendar_refresh)();
    uint16_t (*event_guest_record)(uint8_t* clothing);
    int32_t (*npc_special_slot_by_id)(uint16_t name_id);
    int32_t (*npc_special_register)(uint16_t name_id, uint16_t villager_id);
    void (*npc_birthday_letters)(int32_t player);
    void (*npc_year_end_letter)(int32_t player);
    void (*npc_feb14_letters)();
};
extern EventLinkHooks event_link_hooks;
EventLinkHooks event_link_program_hooks(void);
