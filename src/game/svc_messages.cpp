#include "game/svc_messages.h"
#include "game/svc_table.h"

MessageServices message_standins() {
    MessageServices s{};
    s.mMsg_aram_init2 = [] {};
    s.text_archives_init = [] {};
    s.item_icon_kind = [](uint16_t) -> int32_t { return 0; };
    s.mail_clear_all = [](uint8_t*, int32_t) {};
    s.mail_kept_letter_clear = [](uint8_t*) {};
    s.npc_id_clear = [](uint8_t*) {};
    s.npc_memory_ref_clear = [](uint8_t*) {};
    s.event_get_demo_play_no = []() -> int32_t { return 0; };
    s.event_set_demo_play_no = [](int32_t value) {};
    s.npc_work_record_clear = []() {};
    s.npc_departed_record_clear = []() {};
    s.npc_clear_slots = []() {};
    s.npc_records_from_list = [](const uint8_t* list) {};
    s.npc_home_positions = []() {};
    s.event_cur_player_flag_a_or_c = []() -> int32_t { return 0; };
    s.event_is_flagged = [](int32_t, uint32_t) -> int32_t { return 0; };
    s.event_set_flags = [](int32_t, uint32_t) {};
    s.event_active_this_hour = [](int32_t) -> int32_t { return 0; };
    s.event_weather_override = [](int16_t* kind, int16_t* level) {
        *kind = -1;
        *level = 3;
    };
    s.font_list_prepare = [](GraphContext*) {};
    s.event_player_flag_b = []() -> int32_t { return 0; };
    s.event_slot_data = [](int32_t, int32_t) -> uint8_t* { return nullptr; };
    return s;
}

MessageServices& message_services() { return service_table<MessageServices, message_standins>(); }
void install_message_services(const MessageServices& table) { message_services() = table; }

void mMsg_aram_init2(void) { message_services().mMsg_aram_init2(); }
void text_archives_init(void) { message_services().text_archives_init(); }
int32_t item_icon_kind(uint16_t item) { return message_services().item_icon_kind(item); }
void mail_clear_all(uint8_t* letters, int32_t count) { message_services().mail_clear_all(letters, count); }
void mail_kept_letter_clear(uint8_t* heading) { message_services().mail_kept_letter_clear(heading); }
void npc_id_clear(uint8_t* id) { message_services().npc_id_clear(id); }
void npc_memory_ref_clear(uint8_t* ref) { message_services().npc_memory_ref_clear(ref); }
int32_t event_get_demo_play_no(void) { return message_services().event_get_demo_play_no(); }
void event_set_demo_play_no(int32_t value) { message_services().event_set_demo_play_no(value); }
void npc_work_record_clear(void) { message_services().npc_work_record_clear(); }
void npc_departed_record_clear(void) { message_services().npc_departed_record_clear(); }
void npc_clear_slots(void) { message_services().npc_clear_slots(); }
void npc_records_from_list(const uint8_t* list) { message_services().npc_records_from_list(list); }
void npc_home_positions(void) { message_services().npc_home_positions(); }
int32_t event_cur_player_flag_a_or_c(void) { return message_services().event_cur_player_flag_a_or_c(); }
int32_t event_is_flagged(int32_t type, uint32_t flags) { return message_services().event_is_flagged(type, flags); }
void event_set_flags(int32_t type, uint32_t flags) { message_services().event_set_flags(type, flags); }
int32_t event_active_this_hour(int32_t type) { return message_services().event_active_this_hour(type); }
void event_weather_override(int16_t* kind, int16_t* level) { message_services().event_weather_override(kind, level); }
void font_list_prepare(GraphContext* graph) { message_services().font_list_prepare(graph); }
int32_t event_player_flag_b(void) { return message_services().event_player_flag_b(); }
uint8_t* event_slot_data(int32_t type, int32_t kind) { return message_services().event_slot_data(type, kind); }
