/*
 * Gives the game core plain functions for messages, letters, events, demos, villagers and trees,
 * each of which forwards to an entry of one replaceable table. message_program_table has the
 * separate modules fill in their own groups of entries, and message_services returns the table in
 * use. A call fetches that table, jumps through the matching entry with the arguments in the same
 * order, and hands back the result unchanged. No state is kept and no argument is checked in the
 * forwarding functions, so the rules on ranges, buffers and call order rest with the callers and
 * the entries.
 */
#include "game/svc_messages.h"
#include "actor/npc/npc_procs.h"
#include "game/svc_table.h"
#include "game/m_letter_template.h"
#include "game/m_mail.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_message.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_string.h"
#include "game/m_npc_schedule.h"
#include "game/m_tree_chain.h"
#include "game/module_entry_points.h"

#include <cstring>

MessageServices message_program_table() {
    // All entries start out null, and the module calls below fill them in. A new entry in
    // MessageServices must be set by one of those calls or here, otherwise its plain function
    // would call through a null pointer.
    MessageServices s{};
    message_window_services(s);
    string_services(s);
    letter_template_services(s);
    mail_services(s);
    npc_record_services(s);
    // Set by hand with npc_bind_record, not with the plain npc_record_binder, which reads this
    // same entry and would call itself forever. The statements run from top to bottom, so an entry
    // written twice keeps the later value; keep that in mind when moving this line.
    s.npc_record_binder = &npc_bind_record;
    npc_memory_services(s);
    npc_life_services(s);
    demo_services(s);
    event_services(s);
    tree_chain_services(s);
    return s;
}

MessageServices& message_services() { return service_table<MessageServices, message_program_table>(); }
// Copies the complete table over the current one, so entries left null in the argument replace
// working ones. Changing a single call means copying a full table, altering that entry and
// installing the result.
void install_message_services(const MessageServices& table) { message_services() = table; }

void mMsg_aram_init2(void) { message_services().mMsg_aram_init2(); }
void text_archives_init(void) { message_services().text_archives_init(); }
int32_t item_icon_kind(uint16_t item) { return message_services().item_icon_kind(item); }
void mail_clear_all(uint8_t* letters, int32_t count) { message_services().mail_clear_all(letters, count); }
void mail_kept_letter_clear(uint8_t* heading) { message_services().mail_kept_letter_clear(heading); }
void npc_id_clear(uint8_t* id) { message_services().npc_id_clear(id); }
void npc_memory_ref_clear(uint8_t* ref) { message_services().npc_memory_ref_clear(ref); }
int32_t event_get_demo_play_no(void) { return message_services().event_get_demo_play_no(); }
// The getter above and this setter are separate entries. A replacement table that keeps its own
// value has to supply both, or a value set through one will not be read back through the other.
void event_set_demo_play_no(int32_t value) { message_services().event_set_demo_play_no(value); }
void npc_work_record_clear(void) { message_services().npc_work_record_clear(); }
void npc_departed_record_clear(void) { message_services().npc_departed_record_clear(); }
void npc_clear_slots(int32_t first, int32_t count) { message_services().npc_clear_slots(first, count); }
void npc_records_from_list(const uint8_t* list) { message_services().npc_records_from_list(list); }
void npc_home_positions(void) { message_services().npc_home_positions(); }
int32_t event_cur_player_flag_a_or_c(void) { return message_services().event_cur_player_flag_a_or_c(); }
int32_t event_is_flagged(int32_t type, uint32_t flags) { return message_services().event_is_flagged(type, flags); }
void event_set_flags(int32_t type, uint32_t flags) { message_services().event_set_flags(type, flags); }
int32_t event_active_this_hour(int32_t type) { return message_services().event_active_this_hour(type); }
// Both pointers go to the entry as they are and nothing is stored in them here, so the caller
// should give kind and level their starting values before the call.
void event_weather_override(int16_t* kind, int16_t* level) { message_services().event_weather_override(kind, level); }
void font_list_prepare(GraphContext* graph) { message_services().font_list_prepare(graph); }
int32_t event_player_flag_b(void) { return message_services().event_player_flag_b(); }
// The pointer returned is writable, so a change made through it reaches the storage the entry
// handed out and not a copy made here.
uint8_t* event_slot_data(int32_t type, int32_t kind) { return message_services().event_slot_data(type, kind); }
void npc_record_binder(Actor* actor, int32_t slot) { message_services().npc_record_binder(actor, slot); }
int32_t event_player_flag_a(void) { return message_services().event_player_flag_a(); }
void mMsg_play_init(void) { message_services().mMsg_play_init(); }
void mMsg_play_cleanup(void) { message_services().mMsg_play_cleanup(); }
void mMsg_frame(PlayState* play) { message_services().mMsg_frame(play); }
void mMsg_draw(PlayState* play) { message_services().mMsg_draw(play); }
message_window* mMsg_get_window(void) { return message_services().mMsg_get_window(); }
int32_t mMsg_is_closed(message_window* window) { return message_services().mMsg_is_closed(window); }
void demo_reset(void) { message_services().demo_reset(); }
void demo_frame(void) { message_services().demo_frame(); }
void demo_request_count_clear(void) { message_services().demo_request_count_clear(); }
int32_t demo_is_active(void) { return message_services().demo_is_active(); }
void event_setup_start(void* record) { message_services().event_setup_start(record); }
void event_manager_frame(void* record) { message_services().event_manager_frame(record); }
void event_item_sweep(void) { message_services().event_item_sweep(); }
void npc_event_slots_clear(void) { message_services().npc_event_slots_clear(); }
void npc_special_slots_clear(void) { message_services().npc_special_slots_clear(); }
void mail_clear(uint8_t* letter) { message_services().mail_clear(letter); }
int32_t mail_find_empty(const uint8_t* letters, int32_t count) {
    return message_services().mail_find_empty(letters, count);
}
// The destination comes first, as with memcpy. When both letters are writable the compiler accepts
// them in either order, so a swap would go unnoticed.
void mail_copy(uint8_t* dest, const uint8_t* src) { message_services().mail_copy(dest, src); }
void mail_set_person(uint8_t* field, const uint8_t* id) { message_services().mail_set_person(field, id); }
void mail_set_sender_npc(uint8_t* letter, const uint8_t* npc_id) {
    message_services().mail_set_sender_npc(letter, npc_id);
}
// The length travels beside the text, and nothing here looks for a terminating zero; pass the
// count of bytes that belong to the word.
void text_set_letter_word(int32_t index, const uint8_t* text, int32_t length) {
    message_services().text_set_letter_word(index, text, length);
}
// Four byte pointers follow one another as header, header_position, footer and body. They all have
// the same type, so only their order tells them apart.
void text_fill_letter(uint8_t* header, uint8_t* header_position, uint8_t* footer, uint8_t* body, int32_t number) {
    message_services().text_fill_letter(header, header_position, footer, body, number);
}
// Has the same parameter list as text_fill_letter, so calling one in place of the other compiles
// without a warning.
void text_fill_letter_wide(uint8_t* header, uint8_t* header_position, uint8_t* footer, uint8_t* body, int32_t number) {
    message_services().text_fill_letter_wide(header, header_position, footer, body, number);
}
// The id is 16 bits wide and unsigned. A caller's int of -1 arrives as 65535, so a negative value
// cannot be used to mean no id.
int32_t npc_kind_of_id(uint16_t id) { return message_services().npc_kind_of_id(id); }
void npc_name_from_resource(uint8_t* out, uint8_t index) { message_services().npc_name_from_resource(out, index); }
int32_t shop_random_paper(void) { return message_services().shop_random_paper(); }
int32_t event_player_flag_c(void) { return message_services().event_player_flag_c(); }
// layout_index is an untyped pointer, so the compiler does not check what it points at.
// npc_refresh_layouts below takes the same pair of arguments.
void npc_room_setup(const void* layout_index, uint16_t first) {
    message_services().npc_room_setup(layout_index, first);
}
void npc_refresh_layouts(const void* layout_index, uint16_t first) {
    message_services().npc_refresh_layouts(layout_index, first);
}
const uint16_t* npc_visit_room_items(void) { return message_services().npc_visit_room_items(); }
// Takes a writable array, while npc_visit_room_items above returns a const pointer. That result
// therefore cannot be passed here without a cast.
void npc_visit_room_fix(uint16_t* items) { message_services().npc_visit_room_fix(items); }
int32_t npc_room_layout_no(uint16_t villager_id, int32_t n) {
    return message_services().npc_room_layout_no(villager_id, n);
}
// Three 16-bit values in a row: guest code, villager id, clothing. Exchanging any two still
// compiles.
int32_t npc_guest_register(uint16_t guest_code, uint16_t villager_id, uint16_t clothing) {
    return message_services().npc_guest_register(guest_code, villager_id, clothing);
}
// The item is passed by value, so the caller's own copy stays as it was and the returned code has
// to be stored by the caller.
uint16_t item_pickup_result(uint16_t item) { return message_services().item_pickup_result(item); }
// The length comes before the string's number: string_get(text, 16, 5) passes a length of 16 and
// an n of 5. Both are int32_t, so the reverse order also compiles.
void string_get(uint8_t* destination, int32_t length, int32_t n) {
    message_services().string_get(destination, length, n);
}
void mMsg_set_insert_word(int32_t slot, const uint8_t* text, int32_t length) {
    message_services().mMsg_set_insert_word(slot, text, length);
}
int32_t npc_record_is_empty(const uint8_t* record) { return message_services().npc_record_is_empty(record); }
// No buffer size is passed, so text must have room for everything the entry writes. The same holds
// for the villager name calls.
void item_name_get(uint8_t* text, uint16_t item) { message_services().item_name_get(text, item); }
int32_t demo_is_running(int32_t type, Actor* actor) { return message_services().demo_is_running(type, actor); }
// start is only handed on here, neither called nor kept. It must have exactly the form taking an
// Actor and a PlayState, so a function with other parameters needs a small wrapper.
int32_t demo_queue_request(int32_t type, Actor* actor, void (*start)(Actor*, PlayState*)) {
    return message_services().demo_queue_request(type, actor, start);
}
// The block comes first and the unit second: arguments 1, 2, 3, 4 mean block (1, 2) and unit (3,
// 4).
int32_t npc_can_stand_on_unit(int32_t block_x, int32_t block_z, int32_t ux, int32_t uz) {
    return message_services().npc_can_stand_on_unit(block_x, block_z, ux, uz);
}
// The order is the reverse of npc_can_stand_on_unit, with the unit pair first. Here the pair are
// pointers, so mixing up the two calls does not compile.
int32_t npc_find_free_spot(int32_t* ux, int32_t* uz, int32_t block_x, int32_t block_z, int32_t margin) {
    return message_services().npc_find_free_spot(ux, uz, block_x, block_z, margin);
}
void npc_forget_departed_players(void) { message_services().npc_forget_departed_players(); }
void npc_move_out_check(void) { message_services().npc_move_out_check(); }
void event_flags_reset(void) { message_services().event_flags_reset(); }
void mail_milestone_letters(void) { message_services().mail_milestone_letters(); }
void event_close_pending_entry(void) { message_services().event_close_pending_entry(); }
void npc_move_in_step(void) { message_services().npc_move_in_step(); }
void npc_homes_refresh(void) { message_services().npc_homes_refresh(); }
void npc_spot_table_reset(void) { message_services().npc_spot_table_reset(); }
void npc_clothing_gift_step(void) { message_services().npc_clothing_gift_step(); }
void event_pending_expire(void) { message_services().event_pending_expire(); }
void event_records_expire(void) { message_services().event_records_expire(); }
void npc_day_update_all(void) { message_services().npc_day_update_all(); }
void npc_day_schedule_choose(void) { message_services().npc_day_schedule_choose(); }
void npc_deliver_pending_gifts(void) { message_services().npc_deliver_pending_gifts(); }
void npc_letters_day_step(void) { message_services().npc_letters_day_step(); }
void npc_departed_letters_send(void) { message_services().npc_departed_letters_send(); }
void event_clear_pending(void) { message_services().event_clear_pending(); }
void event_records_clear(void) { message_services().event_records_clear(); }
void event_player_flag_c_clear(void) { message_services().event_player_flag_c_clear(); }
void event_player_flag_c_set(void) { message_services().event_player_flag_c_set(); }
uint8_t* npc_work_record(void) { return message_services().npc_work_record(); }
void npc_work_record_settle(uint8_t* record) { message_services().npc_work_record_settle(record); }
void npc_new_town_setup(int32_t flag) { message_services().npc_new_town_setup(flag); }
void event_setup_new_town(void* record) { message_services().event_setup_new_town(record); }
void event_records_init(uint8_t* block) { message_services().event_records_init(block); }
void npc_choose_slot(uint8_t* slot, uint8_t* records, int32_t count) {
    message_services().npc_choose_slot(slot, records, count);
}
// ch is one byte, and a wider value is cut down on the way in: 0x120 arrives as 0x20.
int32_t mail_trimmed_length(const uint8_t* text, int32_t length, uint8_t ch) {
    return message_services().mail_trimmed_length(text, length, ch);
}
int32_t event_changed_test(uint32_t mask) { return message_services().event_changed_test(mask); }
int32_t tree_kind_of_item(uint16_t code) { return message_services().tree_kind_of_item(code); }
// The new code comes back as the result while code itself is passed by value, so growth takes
// effect only once the caller writes the result back.
uint16_t tree_growth_advance(uint16_t code, int32_t n, int32_t ground_class) {
    return message_services().tree_growth_advance(code, n, ground_class);
}
int32_t npc_find_player_memory(const uint8_t* person_id, const uint8_t* memories, int32_t count) {
    return message_services().npc_find_player_memory(person_id, memories, count);
}
void villager_setup_island(uint8_t* record) { message_services().villager_setup_island(record); }
int32_t event_cur_player_flag_a_c_d(void) { return message_services().event_cur_player_flag_a_c_d(); }
int32_t event_flag_test(uint32_t flag) { return message_services().event_flag_test(flag); }
// Setting, testing and clearing use three separate entries that take the same kind of flag value.
// Replace them together if the replacement keeps flags of its own.
void event_flag_set(uint32_t flag) { message_services().event_flag_set(flag); }
void event_flag_clear(uint32_t flag) { message_services().event_flag_clear(flag); }
// Takes the player explicitly, unlike event_cur_player_flag_a_or_c, which has no argument.
int32_t event_player_flag_a_or_c(int32_t player) { return message_services().event_player_flag_a_or_c(player); }
int32_t event_special_day(void) { return message_services().event_special_day(); }
int32_t event_special_period_kind(void) { return message_services().event_special_period_kind(); }
int32_t npc_letter_check(const uint8_t* letter) { return message_services().npc_letter_check(letter); }
void npc_receive_letter(const uint8_t* letter) { message_services().npc_receive_letter(letter); }

// Two values can come back, one through score and one as the return value; the forwarding keeps
// them separate. The text is passed without a length.
int32_t npc_letter_score(int32_t* score, const uint8_t* text) {
    return message_services().npc_letter_score(score, text);
}
int32_t npc_record_index_of(const uint8_t* id) { return message_services().npc_record_index_of(id); }
uint16_t npc_own_item(const uint8_t* id) { return message_services().npc_own_item(id); }
void npc_name_of(uint8_t* name, const uint8_t* id) { message_services().npc_name_of(name, id); }
void npc_random_name(uint8_t* name) { message_services().npc_random_name(name); }
int32_t event_weekday_day(int32_t month, int32_t mode, int32_t weekday) {
    return message_services().event_weekday_day(month, mode, weekday);
}
int32_t event_random_participant(uint16_t* villager_id) {
    return message_services().event_random_participant(villager_id);
}
// The neighbours present and paper share a type, as do header_variant and type, so a swap within
// either pair compiles. Check the order against this list when adding a call.
int32_t mail_send(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper, int32_t number,
                  const uint8_t* sender, int32_t header_variant, int32_t type) {
    return message_services().mail_send(addressee, player, present, paper, number, sender, header_variant, type);
}
// The extra work pointer sits third, which moves present to fourth place and every later argument
// along by one compared with mail_send.
int32_t mail_deliver_to_house(const uint8_t* addressee, int32_t player, uint8_t* work, uint16_t present, uint16_t paper,
                              int32_t number, const uint8_t* sender, int32_t header_variant, int32_t type) {
    return message_services().mail_deliver_to_house(addressee, player, work, present, paper, number, sender,
                                                    header_variant, type);
}
// Its parameters match mail_send exactly, so only the function's name decides which entry receives
// the letter.
int32_t mail_store_at_post_office(const uint8_t* addressee, int32_t player, uint16_t present, uint16_t paper,
                                  int32_t number, const uint8_t* sender, int32_t header_variant, int32_t type) {
    return message_services().mail_store_at_post_office(addressee, player, present, paper, number, sender,
                                                        header_variant, type);
}
// The first three arguments are those of text_set_letter_word, and article is added at the end. It
// has its own entry, so replacing the plain word call does not affect this one.
void text_set_letter_word_article(int32_t index, const uint8_t* text, int32_t length, int32_t article) {
    message_services().text_set_letter_word_article(index, text, length, article);
}
void npc_environment_step(void) { message_services().npc_environment_step(); }
