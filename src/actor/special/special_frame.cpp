/*
 * Shared steps of the special characters, most of them calls through the villager function table,
 * which are skipped while that table is null. A self-driven character changes process through
 * special_set_process, which leaves the new main in its special_state. A framework-driven one is
 * entered with a mode instead: mode 0 begins a think process or action, and later modes carry it
 * on from the pointers stored on the actor or in its state. The message routines all work on the
 * one message window, and a number remembered there is later compared by special_message_waits.
 */
#include "actor/special/special_frame.h"

#include <cstring>

#include "game/common_block.h"
#include "game/module_entry_points.h"
#include "game/m_demo.h"
#include "game/m_melody.h"
#include "game/m_npc_schedule.h"
#include "game/m_message.h"
#include "game/m_string.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"

namespace {

// Looked up again on every call and possibly null, so callers test the result before using it.
npc_service_table* npc_table() { return service_table_pointers().npc; }

} // namespace

void special_set_process(Actor* actor, PlayState* play, special_state* state, const special_process_table* table,
                         int32_t n) {
    if (n < 0 || n >= table->count) return;
    // The number and main are stored before init runs, so an init that calls special_set_process
    // itself has the last word. A null villager table skips the animation but not the init.
    state->process = n;
    state->main = table->main[n];
    if (npc_service_table* t = npc_table())
        t->set_animation(actor, table->animation[n].index, table->animation[n].mode);
    if (table->init[n] != nullptr) table->init[n](actor, play);
}

bool special_framework_ct(Actor* actor, PlayState* play, const npc_ct_record* record, void* own_talk) {
    npc_service_table* t = npc_table();
    if (t == nullptr || t->ct_begin(actor, play) != 1) return false;
    // The own talk dispatcher is stored before ct, so it is already in place while the villager
    // part is being built.
    npc_of(actor)->own_talk = own_talk;
    t->ct(actor, play, record);
    return true;
}

void special_self_ct(Actor* actor, PlayState* play, const npc_ct_record* record) {
    if (npc_service_table* t = npc_table()) t->ct(actor, play, record);
}

SpecialOwnNumbers special_own_numbers(bool indoor_controller) {
    return indoor_controller ? SpecialOwnNumbers{6, 16} : SpecialOwnNumbers{9, 22};
}

void special_own_think_mode(Actor* actor, PlayState* play, int32_t mode, void* own_think, int32_t own_think_no) {
    npc_service_table* t = npc_table();
    if (t == nullptr) return;
    if (mode == 0) {
        // The dispatcher has to be on the actor before think starts the process that uses it.
        // own_think and own_think_no matter only in this mode.
        npc_of(actor)->own_think = own_think;
        t->think(actor, play, own_think_no, 0);
        return;
    }
    // A nonzero result of the phase 1 call means the common checks took the frame, and phase 2 is
    // then skipped.
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

void special_own_talk(Actor* actor, PlayState* play, int32_t mode, void* own_think, int32_t own_think_no) {
    if (npc_table() == nullptr) return;
    if (mode == 0) npc_of(actor)->requested_hidden = 0;
    special_own_think_mode(actor, play, mode, own_think, own_think_no);
}

void special_own_action(Actor* actor, PlayState* play, int32_t mode, const special_state* step, SpecialProc start) {
    switch (mode) {
    case 0:
        if (start != nullptr) start(actor, play);
        break;
    case 1: npc_of(actor)->target_kind = 1; break;
    default:
        if (step->main != nullptr) step->main(actor, play);
        break;
    }
}

int32_t special_msg_no(const special_msg_blocks& blocks, int32_t n) {
    if (n < 0) return blocks.negative;
    // The base is added to the whole number, not to its remainder within the block. With the shop
    // owner's blocks 250 falls in block 2 and gives 250 + 11750 = 12000, while 300 and 450 both
    // use base 15570.
    const int32_t block = n < 300 ? n / 100 : 3;
    return n + blocks.base[block];
}

void special_remember_next_message(int32_t* remembered, int32_t archive_no) {
    mMsg_set_next_message(mMsg_get_window(), archive_no);
    *remembered = archive_no;
}

void special_change_message_now(int32_t* remembered, int32_t archive_no) {
    mMsg_change_message_now(mMsg_get_window(), archive_no);
    *remembered = archive_no;
}

bool special_message_waits(int32_t remembered) {
    message_window* w = mMsg_get_window();
    // The number is compared too, so a different message waiting at its own continue point does
    // not count.
    return mMsg_current_message_no(w) == remembered && mMsg_is_waiting_at_continue(w);
}

void special_insert_item_name(int32_t slot, uint16_t item) {
    uint8_t name[16];
    item_name_get(name, item);
    mMsg_set_insert_item_with_article(mMsg_get_window(), slot, name, 16, item_name_article(item));
}

void special_insert_number(int32_t slot, int32_t value) {
    uint8_t text[16];
    std::memset(text, ' ', sizeof text);
    char digits[16];
    int32_t n = 0;
    // Negating as unsigned keeps the lowest int32_t value defined. For -305 the digits are
    // collected as 5, 0, 3, then written backwards after the sign, giving "-305" and twelve
    // spaces.
    uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 15);
    int32_t length = 0;
    if (value < 0 && n < 16) text[length++] = '-';
    while (n > 0 && length < 16) text[length++] = static_cast<uint8_t>(digits[--n]);
    mMsg_set_insert_word(slot, text, 16);
}

void special_talker_ready(Actor* actor) {
    score_play_npc_melody(actor);
    demo_set_talker_ready();
}

void special_demo_orders(Actor* actor) {
    if (!demo_is_running(7, actor) && !demo_is_running(8, actor)) return;
    if (npc_service_table* t = npc_table()) t->apply_demo_orders(actor);
}

void special_count_monthly_visit(uint8_t* record, int32_t month) {
    if (record == nullptr) return;
    if (record[kPrMonthlyMonth] == month) {
        // The count stops at 255 because one more would wrap the byte to 0. With month 6 and count
        // 3 stored, a call for month 6 gives 4 and a call for month 7 gives 1.
        if (record[kPrMonthlyCount] < 255) record[kPrMonthlyCount]++;
    } else {
        record[kPrMonthlyMonth] = static_cast<uint8_t>(month);
        record[kPrMonthlyCount] = 1;
    }
}

void special_profile_dt(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->dt(actor, play);
}
void special_profile_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->move(actor, play);
}
void special_profile_save(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->save(actor, play);
}
void special_main_move(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->main_move(actor, play);
}
void special_store_position_save(Actor* actor, PlayState*) { npc_actor_store_position(actor, nullptr); }
void special_main_draw(Actor* actor, PlayState* play) {
    if (npc_service_table* t = npc_table()) t->main_draw(actor, play);
}
void special_draw_nothing(Actor*, PlayState*) {}
