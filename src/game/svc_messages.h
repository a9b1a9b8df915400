// What the game core uses of the messages, mail, events and villagers.
#pragma once

#include <cstdint>

struct GraphContext;
struct GfxCommand;
struct Actor;
struct PlayState;
struct message_window;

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
    message_window* (*mMsg_get_window)();
    int32_t (*mMsg_is_closed)(message_window*);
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
    // The island villager's own room for its cottage: the 256 codes of its layout (null when it
    // has none) and the fix that keeps only the furniture its givers own.
    const uint16_t* (*npc_visit_room_items)();
    void (*npc_visit_room_fix)(uint16_t* items);
    // A guest villager in a free special villager record.
    int32_t (*npc_guest_register)(uint16_t guest_code, uint16_t villager_id, uint16_t clothing);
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
    // Home-position records first .. first + count - 1 cleared (the town's 0-14, the island's 16).
    void (*npc_clear_slots)(int32_t first, int32_t count);
    void (*npc_records_from_list)(const uint8_t* list);
    void (*npc_home_positions)();
    // The town events: the current player's flag of group 0 or 2, an event's flags, whether an
    // event type is active this hour, and the events' weather of the day (kind -1: none).
    int32_t (*event_cur_player_flag_a_or_c)();
    void (*event_set_flags)(int32_t type, uint32_t flags);
    int32_t (*event_active_this_hour)(int32_t type);
    void (*event_weather_override)(int16_t* kind, int16_t* level);
    // Cut-scenes: whether the running one is of a type and belongs to an actor; a request of a
    // type for an actor with its start procedure (1 taken or accepted, 0 refused).
    int32_t (*demo_is_running)(int32_t type, Actor* actor);
    int32_t (*demo_queue_request)(int32_t type, Actor* actor, void (*start)(Actor*, PlayState*));
    // Villagers: whether one may stand on a unit of a block; a free unit of a block inside a margin.
    int32_t (*npc_can_stand_on_unit)(int32_t block_x, int32_t block_z, int32_t ux, int32_t uz);
    int32_t (*npc_find_free_spot)(int32_t* ux, int32_t* uz, int32_t block_x, int32_t block_z, int32_t margin);
    // Villager, event and letter day steps of the start and the catch-up and the trees.
    void (*npc_forget_departed_players)();
    void (*npc_move_out_check)();
    void (*event_flags_reset)();
    void (*mail_milestone_letters)();
    void (*event_close_pending_entry)();
    void (*npc_move_in_step)();
    void (*npc_homes_refresh)();
    void (*npc_spot_table_reset)();
    void (*npc_clothing_gift_step)();
    void (*event_pending_expire)();
    void (*event_records_expire)();
    void (*npc_day_update_all)();
    void (*npc_day_schedule_choose)();
    void (*npc_deliver_pending_gifts)();
    void (*npc_letters_day_step)();
    void (*npc_departed_letters_send)();
    void (*event_clear_pending)();
    void (*event_records_clear)();
    void (*event_player_flag_c_clear)();
    void (*event_player_flag_c_set)();
    uint8_t* (*npc_work_record)();
    void (*npc_work_record_settle)(uint8_t* record);
    void (*npc_new_town_setup)(int32_t flag);
    void (*event_setup_new_town)(void* record);
    void (*event_records_init)(uint8_t* block);
    void (*npc_choose_slot)(uint8_t* slot, uint8_t* records, int32_t count);
    int32_t (*mail_trimmed_length)(const uint8_t* text, int32_t length, uint8_t ch);
    int32_t (*event_changed_test)(uint32_t mask);
    int32_t (*tree_kind_of_item)(uint16_t code);
    uint16_t (*tree_growth_advance)(uint16_t code, int32_t n, int32_t ground_class);
    // The index of the 312-byte player memory whose person id equals the given one (-1: none);
    // a villager record set up for a random island villager; the current player's flags of
    // groups 0, 2 and 3.
    int32_t (*npc_find_player_memory)(const uint8_t* person_id, const uint8_t* memories, int32_t count);
    void (*villager_setup_island)(uint8_t* record);
    int32_t (*event_cur_player_flag_a_c_d)();
    // The town services' calls: event flags by number (word in the top 3 bits, bit in the low 5),
    // a player's flag of group 0 or 2, the special day (month * 256 + day, 0 none) and the kind
    // byte of the special period covering today (0 none), the villagers' letter handling, month
    // names and day ordinals, and the length of a text without its trailing run of a character.
    int32_t (*event_flag_test)(uint32_t flag);
    void (*event_flag_set)(uint32_t flag);
    void (*event_flag_clear)(uint32_t flag);
    int32_t (*event_player_flag_a_or_c)(int32_t player);
    int32_t (*event_special_day)();
    int32_t (*event_special_period_kind)();
    int32_t (*npc_letter_check)(const uint8_t* letter);
    void (*npc_receive_letter)(const uint8_t* letter);
    // Town services: a letter's score (answer: the quality flag), the town villager index of an
    // identity (-1 none), a villager's own item, names, an event flag, the day of a weekday of a
    // month, a participant of the day's event (0 none), and the three ways a letter is sent.
    int32_t (*npc_letter_score)(int32_t* score, const uint8_t* text);
    int32_t (*npc_record_index_of)(const uint8_t* id);
    uint16_t (*npc_own_item)(const uint8_t* id);
    void (*npc_name_of)(uint8_t* name, const uint8_t* id);
    void (*npc_random_name)(uint8_t* name);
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
    // The villagers' per-frame step that the environment runs.
    void (*npc_environment_step)();
};

MessageServices& message_services();
// The table the game starts with: every message, mail, event, villager and tree call.
MessageServices message_program_table();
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
message_window* mMsg_get_window(void);
int32_t mMsg_is_closed(message_window* window);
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
const uint16_t* npc_visit_room_items(void);
void npc_visit_room_fix(uint16_t* items);
int32_t npc_guest_register(uint16_t guest_code, uint16_t villager_id, uint16_t clothing);
uint16_t item_pickup_result(uint16_t item);
void string_get(uint8_t* destination, int32_t length, int32_t n);
void mMsg_set_insert_word(int32_t slot, const uint8_t* text, int32_t length);
int32_t npc_record_is_empty(const uint8_t* record);
void item_name_get(uint8_t* text, uint16_t item);
void event_set_demo_play_no(int32_t value);
void npc_work_record_clear(void);
void npc_departed_record_clear(void);
void npc_clear_slots(int32_t first, int32_t count);
void npc_records_from_list(const uint8_t* list);
void npc_home_positions(void);
int32_t event_cur_player_flag_a_or_c(void);
void event_set_flags(int32_t type, uint32_t flags);
int32_t event_active_this_hour(int32_t type);
void event_weather_override(int16_t* kind, int16_t* level);
int32_t demo_is_running(int32_t type, Actor* actor);
int32_t demo_queue_request(int32_t type, Actor* actor, void (*start)(Actor*, PlayState*));
int32_t npc_can_stand_on_unit(int32_t block_x, int32_t block_z, int32_t ux, int32_t uz);
int32_t npc_find_free_spot(int32_t* ux, int32_t* uz, int32_t block_x, int32_t block_z, int32_t margin);
void npc_forget_departed_players(void);
void npc_move_out_check(void);
void event_flags_reset(void);
void mail_milestone_letters(void);
void event_close_pending_entry(void);
void npc_move_in_step(void);
void npc_homes_refresh(void);
void npc_spot_table_reset(void);
void npc_clothing_gift_step(void);
void event_pending_expire(void);
void event_records_expire(void);
void npc_day_update_all(void);
void npc_day_schedule_choose(void);
void npc_deliver_pending_gifts(void);
void npc_letters_day_step(void);
void npc_departed_letters_send(void);
void event_clear_pending(void);
void event_records_clear(void);
void event_player_flag_c_clear(void);
void event_player_flag_c_set(void);
uint8_t* npc_work_record(void);
void npc_work_record_settle(uint8_t* record);
void npc_new_town_setup(int32_t flag);
void event_setup_new_town(void* record);
void event_records_init(uint8_t* block);
void npc_choose_slot(uint8_t* slot, uint8_t* records, int32_t count);
int32_t mail_trimmed_length(const uint8_t* text, int32_t length, uint8_t ch);
int32_t event_changed_test(uint32_t mask);
int32_t tree_kind_of_item(uint16_t code);
uint16_t tree_growth_advance(uint16_t code, int32_t n, int32_t ground_class);
int32_t npc_find_player_memory(const uint8_t* person_id, const uint8_t* memories, int32_t count);
void villager_setup_island(uint8_t* record);
int32_t event_cur_player_flag_a_c_d(void);
int32_t event_flag_test(uint32_t flag);
void event_flag_set(uint32_t flag);
void event_flag_clear(uint32_t flag);
int32_t event_player_flag_a_or_c(int32_t player);
int32_t event_special_day(void);
int32_t event_special_period_kind(void);
int32_t npc_letter_check(const uint8_t* letter);
void npc_receive_letter(const uint8_t* letter);
int32_t npc_letter_score(int32_t* score, const uint8_t* text);
int32_t npc_record_index_of(const uint8_t* id);
uint16_t npc_own_item(const uint8_t* id);
void npc_name_of(uint8_t* name, const uint8_t* id);
void npc_random_name(uint8_t* name);
int32_t event_weekday_day(int32_t month, int32_t mode, int32_t weekday);
int32_t event_random_participant(uint16_t* villager_id);
int32_t mail_send(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper, int32_t number,
                  const uint8_t* sender, int32_t header_variant, int32_t type);
int32_t mail_deliver_to_house(const uint8_t* addressee, int32_t player, uint8_t* work, uint16_t present, uint16_t paper,
                              int32_t number, const uint8_t* sender, int32_t header_variant, int32_t type);
int32_t mail_store_at_post_office(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper,
                                  int32_t number, const uint8_t* sender, int32_t header_variant, int32_t type);
void text_set_letter_word_article(int32_t index, const uint8_t* text, int32_t length, int32_t article);
void npc_environment_step(void);
