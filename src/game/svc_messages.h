// What the game core uses of the messages, mail, events and villagers.
#pragma once

#include <cstdint>

struct GraphContext;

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
    // The message system's text drawing prepared in the font list, once per frame.
    void (*font_list_prepare)(GraphContext* graph);
    // The current player's event flag of group 1.
    int32_t (*event_player_flag_b)();
    // The 44-byte data area of the event save slot of a type and kind, or null.
    uint8_t* (*event_slot_data)(int32_t type, int32_t kind);
    // Sets the play mode value (above 0: the title demo being played).
    void (*event_set_demo_play_no)(int32_t value);
    // The villagers' work and departed records, cleared by the title.
    void (*npc_work_record_clear)();
    void (*npc_departed_record_clear)();
    // A title demo's villagers: the fifteen slots cleared, filled from the demo's list, homes placed.
    void (*npc_clear_slots)();
    void (*npc_records_from_list)(const uint8_t* list);
    void (*npc_home_positions)();
    // The town events: the current player's flag of group 0 or 2, an event's flags, whether an
    // event type is active this hour, and the events' weather of the day (kind -1: none).
    int32_t (*event_cur_player_flag_a_or_c)();
    int32_t (*event_is_flagged)(int32_t type, uint32_t flags);
    void (*event_set_flags)(int32_t type, uint32_t flags);
    int32_t (*event_active_this_hour)(int32_t type);
    void (*event_weather_override)(int16_t* kind, int16_t* level);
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
void font_list_prepare(GraphContext* graph);
int32_t event_player_flag_b(void);
uint8_t* event_slot_data(int32_t type, int32_t kind);
void event_set_demo_play_no(int32_t value);
void npc_work_record_clear(void);
void npc_departed_record_clear(void);
void npc_clear_slots(void);
void npc_records_from_list(const uint8_t* list);
void npc_home_positions(void);
int32_t event_cur_player_flag_a_or_c(void);
int32_t event_is_flagged(int32_t type, uint32_t flags);
void event_set_flags(int32_t type, uint32_t flags);
int32_t event_active_this_hour(int32_t type);
void event_weather_override(int16_t* kind, int16_t* level);
