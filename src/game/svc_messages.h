// What the game core uses of the messages, mail, events and villagers.
#pragma once

#include <cstdint>

struct GraphContext;
struct Actor;
struct PlayState;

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
    void (*npc_record_binder)(Actor*, int32_t);
    int32_t (*event_player_flag_a)();
    void (*mMsg_play_init)();
    void (*mMsg_play_cleanup)();
    void (*mMsg_frame)(PlayState*);
    void (*mMsg_draw)(PlayState*);
    void* (*mMsg_get_window)();
    int32_t (*mMsg_is_closed)(void*);
    void (*demo_reset)();
    void (*demo_frame)();
    void (*demo_request_count_clear)();
    int32_t (*demo_is_active)();
    void (*event_setup_start)(void*);
    void (*event_manager_frame)(void*);
    void (*event_item_sweep)();
    void (*npc_event_slots_clear)();
    void (*npc_special_slots_clear)();
    void (*mail_clear)(uint8_t*);
    int32_t (*mail_find_empty)(const uint8_t*, int32_t);
    void (*mail_copy)(uint8_t*, const uint8_t*);
    void (*mail_set_person)(uint8_t*, const uint8_t*);
    void (*mail_set_sender_npc)(uint8_t*, const uint8_t*);
    void (*text_set_letter_word)(int32_t, const uint8_t*, int32_t);
    void (*text_fill_letter)(uint8_t*, uint8_t*, uint8_t*, uint8_t*, int32_t);
    void (*text_fill_letter_wide)(uint8_t*, uint8_t*, uint8_t*, uint8_t*, int32_t);
    int32_t (*npc_kind_of_id)(uint16_t);
    void (*npc_name_from_resource)(uint8_t*, uint8_t);
    int32_t (*shop_random_paper)();
    int32_t (*event_is_flagged)(int32_t, uint32_t);
    // The current player's per-player event flags of groups 0, 1 and 2.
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
    void (*event_set_flags)(int32_t type, uint32_t flags);
    int32_t (*event_active_this_hour)(int32_t type);
    void (*event_weather_override)(int16_t* kind, int16_t* level);
    // Town services: a letter's score (answer: the quality flag), the town villager index of an
    // identity (-1 none), a villager's own item, names, an event flag, the day of a weekday of a
    // month, a participant of the day's event (0 none), and the three ways a letter is sent.
    int32_t (*npc_letter_score)(int32_t* score, const uint8_t* text);
    int32_t (*npc_record_index_of)(const uint8_t* id);
    uint16_t (*npc_own_item)(const uint8_t* id);
    void (*npc_name_of)(uint8_t* name, const uint8_t* id);
    void (*npc_random_name)(uint8_t* name);
    void (*event_flag_set)(uint32_t flag);
    int32_t (*event_weekday_day)(int32_t month, int32_t mode, int32_t weekday);
    int32_t (*event_random_participant)(uint16_t* villager_id);
    int32_t (*mail_send)(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper, int32_t number,
                         const uint8_t* sender, int32_t header_variant, int32_t type);
    int32_t (*mail_deliver_to_house)(const uint8_t* addressee, int32_t player, uint8_t* work, uint16_t present,
                                     uint16_t paper, int32_t number, const uint8_t* sender, int32_t header_variant,
                                     int32_t type);
    int32_t (*mail_store_at_post_office)(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper,
                                         int32_t number, const uint8_t* sender, int32_t header_variant, int32_t type);
    void (*text_set_letter_word_article)(int32_t index, const uint8_t* text, int32_t length, int32_t article);
    // A month's name (1-12) and a day's ordinal (1-31) into a buffer; their lengths.
    int32_t (*string_month_name)(uint8_t* buffer, int32_t month);
    int32_t (*string_day_ordinal)(uint8_t* buffer, int32_t day);
    // The current player's event flags of groups a, c or d (no house rating while one holds).
    int32_t (*event_cur_player_flag_a_c_d)();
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
void npc_record_binder(Actor* actor, int32_t slot);
int32_t event_player_flag_a(void);
void mMsg_play_init(void);
void mMsg_play_cleanup(void);
void mMsg_frame(PlayState* play);
void mMsg_draw(PlayState* play);
void* mMsg_get_window(void);
int32_t mMsg_is_closed(void* window);
void demo_reset(void);
void demo_frame(void);
void demo_request_count_clear(void);
int32_t demo_is_active(void);
void event_setup_start(void* record);
void event_manager_frame(void* record);
void event_item_sweep(void);
void npc_event_slots_clear(void);
void npc_special_slots_clear(void);
void mail_clear(uint8_t* letter);
int32_t mail_find_empty(const uint8_t* letters, int32_t count);
void mail_copy(uint8_t* dest, const uint8_t* src);
void mail_set_person(uint8_t* field, const uint8_t* id);
void mail_set_sender_npc(uint8_t* letter, const uint8_t* npc_id);
void text_set_letter_word(int32_t index, const uint8_t* text, int32_t length);
void text_fill_letter(uint8_t* header, uint8_t* header_position, uint8_t* footer, uint8_t* body, int32_t number);
void text_fill_letter_wide(uint8_t* header, uint8_t* header_position, uint8_t* footer, uint8_t* body, int32_t number);
int32_t npc_kind_of_id(uint16_t id);
void npc_name_from_resource(uint8_t* out, uint8_t index);
int32_t shop_random_paper(void);
int32_t event_is_flagged(int32_t type, uint32_t bits);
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
void event_set_demo_play_no(int32_t value);
void npc_work_record_clear(void);
void npc_departed_record_clear(void);
void npc_clear_slots(void);
void npc_records_from_list(const uint8_t* list);
void npc_home_positions(void);
int32_t event_cur_player_flag_a_or_c(void);
void event_set_flags(int32_t type, uint32_t flags);
int32_t event_active_this_hour(int32_t type);
void event_weather_override(int16_t* kind, int16_t* level);
int32_t npc_letter_score(int32_t* score, const uint8_t* text);
int32_t npc_record_index_of(const uint8_t* id);
uint16_t npc_own_item(const uint8_t* id);
void npc_name_of(uint8_t* name, const uint8_t* id);
void npc_random_name(uint8_t* name);
void event_flag_set(uint32_t flag);
int32_t event_weekday_day(int32_t month, int32_t mode, int32_t weekday);
int32_t event_random_participant(uint16_t* villager_id);
int32_t mail_send(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper, int32_t number,
                  const uint8_t* sender, int32_t header_variant, int32_t type);
int32_t mail_deliver_to_house(const uint8_t* addressee, int32_t player, uint8_t* work, uint16_t present, uint16_t paper,
                              int32_t number, const uint8_t* sender, int32_t header_variant, int32_t type);
int32_t mail_store_at_post_office(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper,
                                  int32_t number, const uint8_t* sender, int32_t header_variant, int32_t type);
void text_set_letter_word_article(int32_t index, const uint8_t* text, int32_t length, int32_t article);
int32_t string_month_name(uint8_t* buffer, int32_t month);
int32_t string_day_ordinal(uint8_t* buffer, int32_t day);
int32_t event_cur_player_flag_a_c_d(void);
