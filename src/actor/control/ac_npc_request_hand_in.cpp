// The hand-in talk (talk kind 1): the player carries out a delivery errand that points at the
// talking villager, picks the item in the pocket window (or shows the letter) and the errand is
// settled; the other answers lead to chat B or a goodbye.
#include <cstring>

#include "actor/control/ac_npc_request_control.h"
#include "game/common_block.h"
#include "game/m_clock.h"
#include "game/m_errand.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/menu_runtime.h"
#include "game/native_fields.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

namespace {

// Runs the talk in which the player hands over a delivery to the villager it is meant for.
// request_talk_hand_in carries out one step per call and leaves the next step and wait_kind in the
// control, which also keeps the chosen entry between calls. Step 0 looks for a matching errand and
// goes to step 1 without one or step 2 with one; handing over then leads through 3, 4 and 6. From
// there an item is settled in step 7, while types 8 and 11 go through 5, 8, 9, 10 and 12 to show a
// letter. c->message has to be set before next_message passes it to the window.
constexpr int32_t kQuestion = 678, kGoodbye = 9546, kNothingGiven = 1195;
constexpr int32_t kHourGreeting[4] = {62, 63, 64, 64};
constexpr int32_t kErrandAnswer = 104, kPlainAnswer = 47;

message_window* window() { return mMsg_get_window(); }

void next_message(npc_request_control* c) {
    if (message_window* w = window()) mMsg_set_next_message(w, c->message);
}

int32_t kind_of_requester() { return request_actor_kind(npc_request_data().requester); }

// Message index n of the copy's type record, plus 2 per villager kind.
void resolve_vary2(npc_request_control* c, int32_t index) {
    const int32_t base = c->copy.type_record != nullptr ? c->copy.type_record->messages[index] : 0;
    c->message = request_msg_vary2(base, kind_of_requester());
    c->message_index = kRequestMessageNone;
    c->message_base = 0;
}

void say(npc_request_control* c, int32_t base) {
    c->message_base = base;
    c->setup_proc(c, kSetupResolveMessage);
}

void goodbye(npc_request_control* c) {
    say(c, kGoodbye);
    next_message(c);
    if (message_window* w = window()) mMsg_request_advance(w);
}

// Null for -1, which step_start and step_picked store when no errand is in hand; settle then does
// nothing.
errand_work_entry* entry(npc_request_control* c) {
    return c->current_entry >= 0 && c->current_entry < kErrandWorkEntries ? &c->entries[c->current_entry] : nullptr;
}

// Only the large records carry the item (byte 40) and pocket byte (42) the hand-in reads.
int32_t find_errand(npc_request_control* c) {
    const uint8_t* record = request_actor_record(npc_request_data().requester);
    const uint8_t* player = common_data.rt.player_record;
    if (record == nullptr || player == nullptr) return -1;
    for (int32_t i = 0; i < kErrandWorkEntries; i++) {
        errand_work_entry& e = c->entries[i];
        if (e.errand == nullptr || errand_state(e.errand) != kErrandDelivery) continue;
        // The errand has to name the talking villager as id B and have reached step 2.
        if (!npc_id_equal(e.id_b, record) || errand_step(e.errand) < 2) continue;
        const uint16_t item = u16_at(e.errand + kDeliveryGiver);
        // An errand without an item is accepted at once, with no pocket search and its slot byte
        // left alone.
        if (item == 0) return i;
        const int32_t slot = player_pocket_find_cond(player, item, 2);
        if (slot < 0) continue;
        // The low five bits take the pocket slot and the top three are kept: 0x62 with slot 7
        // becomes 0x67.
        e.errand[kDeliverySlotKind] = static_cast<uint8_t>((e.errand[kDeliverySlotKind] & 0xE0) | (slot & 0x1F));
        return i;
    }
    return -1;
}

// Writes the errand's state, type and deadline flag back unchanged with 0 as the last field, then
// clears id A. It works on current_entry, so that has to be still set.
void settle(npc_request_control* c) {
    errand_work_entry* e = entry(c);
    if (e == nullptr || e->errand == nullptr) return;
    errand_set_fields(e->errand, errand_state(e->errand), errand_type(e->errand), errand_has_deadline(e->errand), 0);
    npc_id_clear(e->errand + kErrandIdA);
}

void step_start(npc_request_control* c) {
    c->letter_source = nullptr;
    message_window* w = window();
    if (w != nullptr) mMsg_unlock_advance(w);
    const int32_t found = find_errand(c);
    const int32_t greeting = kHourGreeting[request_hour_class(game_clock().now.hour) & 3];
    // found is tested first, which keeps a negative index away from entries. An errand of type 6
    // is handled as if none had been found.
    const bool plain = found < 0 || errand_type(c->entries[found].errand) == 6;
    if (plain) {
        c->answers[0] = greeting;
        c->answers[1] = kPlainAnswer;
        c->step = 1;
        c->current_entry = -1;
    } else {
        // The later steps read the answers by index, so the order matters: here 0 hands over and 1
        // leads to chat B, while in the plain list both 0 and 1 lead to chat B.
        c->answers[0] = kErrandAnswer;
        c->answers[1] = greeting;
        c->step = 2;
        // Set before the two setup calls, which are given only the control and the action.
        c->current_entry = found;
        c->setup_proc(c, kSetupSelectEntry);
        c->setup_proc(c, kSetupEntryPocketSlot);
    }
    c->answers[2] = 362 + random_below(5);
    c->answer_count = 3;
    c->chosen = -1;
    c->message_base = kQuestion;
    if (choice_window* choice = choice_get_window()) choice_clear_answer(choice);
    c->setup_proc(c, kSetupResolveMessage);
    c->setup_proc(c, kSetupSetAnswers);
    c->wait_kind = 0;
    next_message(c);
}

void step_plain(npc_request_control* c, int32_t answer) {
    // The third answer says goodbye, and so does -1, the value when there is no choice window.
    if (answer == 0 || answer == 1)
        c->setup_proc(c, kSetupSwitchToChatB);
    else
        goodbye(c);
    c->wait_kind = 0;
}

void step_errand_answer(npc_request_control* c, int32_t answer) {
    if (answer == 0) {
        if (message_window* w = window()) mMsg_hide_then_wait(w);
        resolve_vary2(c, 4);
        c->wait_kind = 1;
        c->step = 3;
    } else if (answer == 1) {
        c->setup_proc(c, kSetupSwitchToChatB);
        c->wait_kind = 0;
    } else {
        goodbye(c);
    }
    c->chosen = -1;
    next_message(c);
}

void step_open_pocket(npc_request_control* c) {
    if (c->submenu != nullptr) submenu_set_request(c->submenu, kSubmenuPocket, 4, c->copy.pocket_slot, nullptr, 1);
    c->wait_kind = 4;
    c->step = 4;
}

void step_picked(npc_request_control* c) {
    // A given_item of 0 counts as nothing handed over. The entry and the errand pointer are then
    // dropped, and the errand itself is left unsettled.
    if (c->given_item != 0) {
        resolve_vary2(c, 4);
        c->step = 6;
        errand_insert_item_slot(c->given_item, 0);
        c->wait_kind = 2;
    } else {
        c->current_entry = -1;
        c->copy.errand = nullptr;
        say(c, kNothingGiven);
        c->wait_kind = 0;
    }
    if (message_window* w = window()) {
        mMsg_change_message_now(w, c->message);
        mMsg_resume_from_suspend(w);
        mMsg_unlock_advance(w);
        mMsg_request_advance(w);
    }
    next_message(c);
}

void step_settle_item(npc_request_control* c) {
    settle(c);
    // The slot takes copy.item in condition 0, replacing what it held. Without a slot or a player
    // record the errand is settled all the same.
    if (c->copy.pocket_slot >= 0 && common_data.rt.player_record != nullptr)
        player_pocket_set(common_data.rt.player_record, c->copy.pocket_slot, c->copy.item, 0);
    resolve_vary2(c, 5);
    c->setup_proc(c, kSetupGiveItem);
    c->wait_kind = 0;
    next_message(c);
}

void step_show_letter(npc_request_control* c) {
    // Cleared first, so without a memory or a record the view is given an all-zero letter.
    std::memset(c->letter, 0, sizeof c->letter);
    const uint8_t* memory = npc_request_data().memory;
    const uint8_t* record = request_actor_record(npc_request_data().requester);
    if (memory != nullptr && record != nullptr) {
        mail_clear(c->letter);
        npc_memory_letter_to_mail(c->letter, memory, memory + kPmPerson, record);
    }
    if (c->submenu != nullptr) submenu_set_request(c->submenu, kSubmenuLetterView, 1, 0, c->letter, 0);
    c->wait_kind = 4;
    c->step = 10;
    next_message(c);
}

void step_settle_letter(npc_request_control* c) {
    settle(c);
    resolve_vary2(c, 5);
    c->step = 12;
    if (message_window* w = window()) {
        mMsg_resume_from_suspend(w);
        mMsg_change_message_now(w, c->message);
        mMsg_request_advance(w);
        mMsg_unlock_advance(w);
    }
    c->wait_kind = 0;
    next_message(c);
}

} // namespace

// The answer is fetched and cleared before the step runs, so it serves for one call only. A step
// without a case, such as 11, changes nothing in the control.
void request_talk_hand_in(npc_request_control* c) {
    int32_t answer = -1;
    if (choice_window* choice = choice_get_window()) {
        answer = choice_selected_answer(choice);
        choice_clear_answer(choice);
    }
    switch (c->step) {
    case 0: step_start(c); break;
    case 1: step_plain(c, answer); break;
    case 2: step_errand_answer(c, answer); break;
    case 3: step_open_pocket(c); break;
    case 4: step_picked(c); break;
    case 5:
        c->wait_kind = 3;
        c->step = 8;
        next_message(c);
        break;
    case 6: {
        // The type sits in bits 2 to 7 of the header: 0x2C >> 2 = 11 goes to step 5 and the
        // letter, 0x1C >> 2 = 7 goes to step 7.
        const int32_t type = (c->copy.header >> 2) & 0x3F;
        c->step = type == 8 || type == 11 ? 5 : 7;
        c->wait_kind = 9;
        next_message(c);
        break;
    }
    case 7: step_settle_item(c); break;
    case 8:
        // The window is hidden and locked before step 9 opens the letter; step_settle_letter
        // resumes and unlocks it.
        if (message_window* w = window()) {
            mMsg_hide_then_wait(w);
            mMsg_lock_advance(w);
        }
        c->wait_kind = 1;
        c->step = 9;
        next_message(c);
        break;
    case 9: step_show_letter(c); break;
    case 10: step_settle_letter(c); break;
    case 12:
        next_message(c);
        c->setup_proc(c, kSetupReset);
        break;
    default: break;
    }
}
