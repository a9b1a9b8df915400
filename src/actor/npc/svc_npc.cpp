#include "actor/npc/svc_npc.h"

#include "actor/control/ac_npc_request_control.h"
#include "actor/npc/npc_behaviour.h"
#include "actor/structure/ac_house.h"
#include "bg_item/bg_item_service.h"
#include "game/least_forms.h"
#include "game/m_field_info.h"
#include "game/m_melody.h"
#include "game/player_records.h"
#include "game/service_tables.h"

// The animated figure's held flag: the figure that sets it and the player's code that clears it
// keep no such flag, so the least form counts its call and answers never held (0).
namespace least {
int32_t figure_held_flag() {
    LEAST_FORM_REACHED();
    return 0;
}
} // namespace least
LEAST_FORM_SLOT(22, figure_held_flag);

NpcNeighbours npc_neighbours_program_table(void) {
    NpcNeighbours s{};
    s.player_greeting = &::player_greeting;
    s.figure_held_flag = &least::figure_held_flag;
    s.npc_think = &npc_think;
    s.npc_apply_demo_orders = &npc_apply_demo_orders;
    s.npc_start_talk_process = &npc_start_talk_process;
    s.npc_request_talk = &npc_request_talk;
    s.npc_talk_process_main = &npc_talk_process_main;
    s.npc_player_talk_check = &npc_player_talk_check;
    s.npc_town_talk_end = &npc_town_talk_end;
    s.npc_action = &npc_action;
    s.house_door_request = &house_door_request;
    // A trampled flower grows back as its trampled form (code + 25), the item animation of kind
    // 4 sinks the unit's item; both through the field item layer when there is one.
    s.field_item_trample = [](uint16_t item, int32_t ux, int32_t uz, uint16_t name_id) -> int32_t {
        field_item_service_table* f = service_table_pointers().field_item_service;
        if (f == nullptr || f->grow_item == nullptr) return 0;
        return f->grow_item(item, ux, uz, static_cast<int16_t>(name_id));
    };
    s.field_item_animate = [](int32_t ux, int32_t uz, int32_t kind) {
        field_item_service_table* f = service_table_pointers().field_item_service;
        const uint16_t* unit = field_item_ptr_at_unit(ux, uz);
        if (f == nullptr || unit == nullptr || kind != 4 || f->sink_item == nullptr) return;
        f->sink_item(*unit, ux, uz, 0);
    };
    s.score_play_npc_melody = [](Actor* actor) { score_play_npc_melody(actor); };
    s.request_talk_errand = &request_talk_errand;
    s.request_talk_hand_in = &request_talk_hand_in;
    s.request_talk_chat_b = &request_talk_chat_b;
    s.request_talk_chat_a = &request_talk_chat_a;
    s.player_house_look_kept = &::player_house_look_kept;
    return s;
}

NpcNeighbours npc_neighbours = npc_neighbours_program_table();
