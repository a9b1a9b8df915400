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
    s.event_player_flag_a = []() -> int32_t { return 0; };
    s.event_player_flag_b = []() -> int32_t { return 0; };
    s.event_player_flag_c = []() -> int32_t { return 0; };
    s.npc_room_setup = [](const void*, uint16_t) {};
    s.npc_refresh_layouts = [](const void*, uint16_t) {};
    s.npc_room_layout_no = [](uint16_t, int32_t) -> int32_t { return -1; };
    s.npc_guest_register = [](uint16_t, uint16_t, uint16_t) {};
    s.item_pickup_result = [](uint16_t item) { return item; };
    s.string_get = [](uint8_t* destination, int32_t length, int32_t) {
        for (int32_t i = 0; i < length; i++) destination[i] = ' ';
    };
    s.mMsg_set_insert_word = [](int32_t, const uint8_t*, int32_t) {};
    s.item_name_get = [](uint8_t* text, uint16_t) {
        for (int i = 0; i < 16; i++) text[i] = ' ';
    };
    s.npc_record_is_empty = [](const uint8_t* record) -> int32_t { return record[0] == 0 && record[1] == 0; };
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
int32_t event_player_flag_a(void) { return message_services().event_player_flag_a(); }
int32_t event_player_flag_b(void) { return message_services().event_player_flag_b(); }
int32_t event_player_flag_c(void) { return message_services().event_player_flag_c(); }
void npc_room_setup(const void* layout_index, uint16_t first) {
    message_services().npc_room_setup(layout_index, first);
}
void npc_refresh_layouts(const void* layout_index, uint16_t first) {
    message_services().npc_refresh_layouts(layout_index, first);
}
int32_t npc_room_layout_no(uint16_t villager_id, int32_t n) {
    return message_services().npc_room_layout_no(villager_id, n);
}
void npc_guest_register(uint16_t guest_code, uint16_t villager_id, uint16_t clothing) {
    message_services().npc_guest_register(guest_code, villager_id, clothing);
}
uint16_t item_pickup_result(uint16_t item) { return message_services().item_pickup_result(item); }
void string_get(uint8_t* destination, int32_t length, int32_t n) {
    message_services().string_get(destination, length, n);
}
void mMsg_set_insert_word(int32_t slot, const uint8_t* text, int32_t length) {
    message_services().mMsg_set_insert_word(slot, text, length);
}
int32_t npc_record_is_empty(const uint8_t* record) { return message_services().npc_record_is_empty(record); }
void item_name_get(uint8_t* text, uint16_t item) { message_services().item_name_get(text, item); }
