// What the game core uses of the messages, mail, events and villagers.
#pragma once

#include <cstdint>

struct MessageServices {
    void (*mMsg_aram_init2)();
    void (*text_archives_init)();
    // The icon kind of an item code (9: money).
    int32_t (*item_icon_kind)(uint16_t item);
    // Letters and villager identities inside a player record.
    void (*mail_clear_all)(uint8_t* letters, int32_t count);
    void (*mail_kept_letter_clear)(uint8_t* heading);
    void (*npc_id_clear)(uint8_t* id);
    void (*npc_memory_ref_clear)(uint8_t* ref);
    // Above 0 while a recorded title demo plays.
    int32_t (*event_get_demo_play_no)();
    // The current player's per-player event flags of groups 0, 1 and 2.
    int32_t (*event_player_flag_a)();
    int32_t (*event_player_flag_b)();
    int32_t (*event_player_flag_c)();
    // Villager rooms: the set-up of every present villager's room from a layout index, the
    // refresh of the villagers' room layouts, and a villager's room layout number (n 0 or 1; -1
    // for none).
    void (*npc_room_setup)(const void* layout_index, uint16_t first);
    void (*npc_refresh_layouts)(const void* layout_index, uint16_t first);
    int32_t (*npc_room_layout_no)(uint16_t villager_id, int32_t n);
    // A guest villager in a free special villager record.
    void (*npc_guest_register)(uint16_t guest_code, uint16_t villager_id, uint16_t clothing);
    // The item a picked-up field item becomes.
    uint16_t (*item_pickup_result)(uint16_t item);
    // String n of the string archive into a space-padded field of the given length.
    void (*string_get)(uint8_t* destination, int32_t length, int32_t n);
    // Insert word `slot` of the message window.
    void (*mMsg_set_insert_word)(int32_t slot, const uint8_t* text, int32_t length);
    // A villager record (or identity slot) that holds no villager.
    int32_t (*npc_record_is_empty)(const uint8_t* record);
    // The 16-character name of an item.
    void (*item_name_get)(uint8_t* text, uint16_t item);
};

MessageServices& message_services();
MessageServices message_standins();
void install_message_services(const MessageServices& table);

void mMsg_aram_init2(void);
void text_archives_init(void);
int32_t item_icon_kind(uint16_t item);
void mail_clear_all(uint8_t* letters, int32_t count);
void mail_kept_letter_clear(uint8_t* heading);
void npc_id_clear(uint8_t* id);
void npc_memory_ref_clear(uint8_t* ref);
int32_t event_get_demo_play_no(void);
int32_t event_player_flag_a(void);
int32_t event_player_flag_b(void);
int32_t event_player_flag_c(void);
void npc_room_setup(const void* layout_index, uint16_t first);
void npc_refresh_layouts(const void* layout_index, uint16_t first);
int32_t npc_room_layout_no(uint16_t villager_id, int32_t n);
void npc_guest_register(uint16_t guest_code, uint16_t villager_id, uint16_t clothing);
uint16_t item_pickup_result(uint16_t item);
void string_get(uint8_t* destination, int32_t length, int32_t n);
void mMsg_set_insert_word(int32_t slot, const uint8_t* text, int32_t length);
int32_t npc_record_is_empty(const uint8_t* record);
void item_name_get(uint8_t* text, uint16_t item);
