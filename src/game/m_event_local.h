// The event manager's procedures that the message table carries under the game core's names;
// the table's defaults are these, installed by event_services.
#pragma once

#include <cstdint>

#include "game/svc_port.h"
#include "port/config/observers.h"

// A month and day packed as the event tables keep them.
inline uint16_t event_make_date(int32_t month, int32_t day) {
    return static_cast<uint16_t>((month & 0xFF) << 8 | (day & 0xFF));
}

struct PlayState;

int32_t event_flag_test_real(uint32_t n);
void event_flag_set_real(uint32_t n);
void event_flag_clear_real(uint32_t n);
void event_flags_reset_real(void);
int32_t event_player_flag_a_real(void);
int32_t event_player_flag_b_real(void);
int32_t event_player_flag_a_or_c_real(int32_t p);
int32_t event_cur_player_flag_a_or_c_real(void);
int32_t event_cur_player_flag_a_c_d_real(void);
int32_t event_player_flag_e_real(void);
void event_player_e_set_real(void);
void event_player_e_clear_real(void);
int32_t event_get_demo_play_no_real(void);
void event_set_demo_play_no_real(int32_t value);
uint8_t* event_slot_data_real(int32_t type, int32_t kind);
int32_t event_is_flagged_real(int32_t type, uint32_t f);
void event_set_flags_real(int32_t type, uint32_t f);
int32_t event_is_on_this_hour_real(int32_t type);
int32_t event_any_changed_real(uint32_t bits);
int32_t event_weekday_rule_day_real(int32_t month, int32_t week, int32_t weekday);
void event_clear_pending_real(void);
void event_pending_expire_real(void);
void event_close_pending_35(void);
void event_weather_override_real(int16_t* kind, int16_t* level);
void event_records_init_real(uint8_t* block);
void event_records_clear_real(void);
void event_init_play_real(void* record);
void event_init_title_real(void* record);
void event_frame_real(void* record);
void event_town_items_refresh_real(void);

// The player library's border mode is the port's wide-view word; its hold is the port's block.
inline int& border_mode = wide_view_flag;
inline int32_t borderless_acres_setting() {
    return pc_settings.borderless_acres == 1 && pc_wide_view_blocked == 0 ? 1 : 0;
}

#include "game/m_event.h"

// The manager's runtime state of the scene (cleared at scene start).
struct EventState {
    active_event entries[kActiveEvents];
    uint8_t map[kEventTypes];
    int32_t count;
    int32_t chosen;          // the chosen event held past its end (-1 none)
    uint32_t change_bits;    // the frame's change bits
    int32_t countdown;       // set when an event actor reports its position
    int32_t position_stored; // an event actor stored its position in this frame
    int32_t prep_on[25];     // indices of the preparation types that are on
    int32_t prep_count;
    uint8_t month_weekday[13]; // weekday of day 1 of months 1-12
    EventManagerRecord* record;
};
extern EventState event_state;

// Today's clock values.
uint16_t event_today(void);
int32_t event_year(void);
// The scene being entered and the current scene.
int32_t event_scene_entering(void);
bool event_scene_is_special(int32_t scene);
// The current player's block and a set-C kind-81 place of an event that holds the player.
bool event_player_in_place(int32_t type);
