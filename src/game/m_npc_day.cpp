// The villagers' start of the day: ten steps that the game core's catch-up calls between its own;
// their set-up when a field is built; and the game core's table entries that name them.
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/module_entry_points.h"
#include "game/m_npc_event.h"
#include "game/m_npc_island.h"
#include "game/m_npc_pop.h"
#include "game/m_npc_schedule.h"
#include "game/m_npc_spot.h"
#include "game/m_field_make.h"
#include "game/svc_messages.h"

void npc_day_schedules(void) { npc_schedule_attach_all(); }

void npc_day_start(void) {
    npc_forget_departed();
    npc_daily_departure();
    npc_daily_arrival();
    npc_place_houses();
    npc_day_home_positions();
    npc_wear_presents();
    npc_day_schedules();
    npc_walkers_start();
    npc_send_replies();
    npc_send_code_replies();
}

void npc_day_setup(int32_t scene) {
    if (scene == kFieldTownScene)
        npc_home_heights();
    else
        npc_house_owner_setup(scene);
}

void npc_schedule_services(MessageServices& s) {
    s.npc_clear_slots = [](int32_t first, int32_t count) {
        if (first >= 0 && count > 0 && first + count <= kNpcHomePositions)
            npc_clear_home_slots(&npc_runtime().homes[first], count);
    };
    s.npc_home_positions = npc_fill_home_positions;
    s.npc_spot_table_reset = npc_request_counter_clear_all;
    s.npc_clothing_gift_step = npc_wear_presents;
    s.npc_day_update_all = npc_day_schedules;
    s.npc_day_schedule_choose = npc_walkers_start;
    s.npc_deliver_pending_gifts = npc_send_replies;
    s.npc_letters_day_step = npc_send_code_replies;
    s.npc_event_slots_clear = npc_event_slots_clear_all;
    s.npc_special_slots_clear = npc_guest_slots_clear;
    s.npc_guest_register = npc_guest_register_in;
    s.npc_own_item = npc_display_item_of;
    s.npc_room_layout_no = npc_home_room_layout;
    s.npc_room_setup = npc_room_setup_real;
    s.npc_environment_step = npc_frame_step;
}

// Every villager-life entry point of the game core's table.
void npc_life_services(MessageServices& s) {
    npc_population_services(s);
    npc_schedule_services(s);
    npc_island_services(s);
    npc_event_services(s);
    npc_spot_services(s);
}
