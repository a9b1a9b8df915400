/*
 * Runs a visitor's trade of one carpet and a fee for another carpet. The talk is a chain of small
 * processes: talk_ready starts the offer, talk_step calls the current main, and set_talk_proc
 * selects the next process and runs its start. A trade passes through offer, choice, pocket menu,
 * hand-over, payment and the new carpet; an item of another sort takes the give-back processes and
 * then rejoins at the advance step. The actor holds the fee, the offered item and the chosen slot,
 * while the exchange count sits in the save's event data and sets the next fee.
 */
#include "actor/special/ac_carpet_exchanger.h"

#include <cstring>

#include "actor/special/special_frame.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"

namespace {

// The count's place in the event data area: the u32 after the date and the layout kind.
constexpr uint32_t kCountOffset = 0x0C;
// Bounds both the stored count and the fee: 3,000 shifted left by 4 gives 48,000, the highest
// price.
constexpr int32_t kMaxDoublings = 4;
constexpr int32_t kPocketSlots = 15;
constexpr uint16_t kMoneyBag = 0x2101;

npc_service_table* npc_table() { return service_table_pointers().npc; }
handover_service_table* handover() { return service_table_pointers().handover; }
message_window* window() { return mMsg_get_window(); }
int32_t answer() { return choice_selected_answer(choice_get_window()); }
// A set giver marks a hand-over in progress. Without the table nothing counts as running.
bool handover_runs() {
    const handover_service_table* h = handover();
    return h != nullptr && h->giver != nullptr;
}

void set_talk(carpet_exchanger* c, PlayState* play, int32_t n) { c->set_talk_proc(c, play, n); }
void board_hand(uint16_t item) {
    demo_board_set(5, 0, item);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
}

// choose asks this before it looks at the fee, so a player with neither carpet nor money gets
// message 1166, not 1165.
bool pockets_hold_carpet() {
    const uint8_t* me = player_current();
    if (me == nullptr) return false;
    for (int32_t s = 0; s < kPocketSlots; s++)
        if (carpet_item(player_pocket_item(me, s))) return true;
    return false;
}

// ---- Talk processes --------------------------------------------------------------------------

void resume_start(carpet_exchanger*, PlayState*) { mMsg_resume_from_suspend(window()); }
// Shared by several paths. The process to go on with must be in after_wait before this one is
// selected, or the talk would follow the previous path.
void resume(carpet_exchanger* c, PlayState* play) {
    if (mMsg_is_not_hidden(window())) set_talk(c, play, c->after_wait);
}

// Used twice in a completed trade: before the player's carpet (after_wait is kCarpetExchange) and
// before the payment (kCarpetTaken).
void handover_ready(carpet_exchanger* c, PlayState* play) {
    const handover_service_table* h = handover();
    if (h == nullptr || h->state != 2) return;
    demo_board_set(4, 1, 3);
    set_talk(c, play, c->after_wait);
}

// Fixes the fee for the whole talk. The message, the check in choose and the payment use c->fee,
// so raising the count in exchange_start cannot change the price already named.
void offer_start(carpet_exchanger* c, PlayState*) {
    c->fee = carpet_exchange_fee();
    special_insert_number(0, c->fee);
    uint16_t carpet = 0;
    shop_pick_items(&carpet, 1, nullptr, 0, 3, 3, 0);
    c->offered = carpet;
    special_insert_item_name(0, carpet);
}
void offer(carpet_exchanger* c, PlayState* play) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    const int32_t a = answer();
    if (a == 0)
        set_talk(c, play, kCarpetChoose);
    else if (a == 1)
        set_talk(c, play, kCarpetIdle);
}

// The refusals keep next at idle; a carpet and enough money lead on to the pocket menu through
// kCarpetAdvance. An answer other than 0 or 1 leaves message and process alone, and the check
// repeats.
void choose(carpet_exchanger* c, PlayState* play) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    const int32_t a = answer();
    int32_t message, next = kCarpetIdle;
    if (a == 1) {
        message = 1163;
    } else if (a == 0) {
        if (!pockets_hold_carpet()) {
            message = 1166;
        } else if (player_can_afford(c->fee)) {
            message = 1167;
            next = kCarpetAdvance;
        } else {
            message = 1165;
        }
    } else {
        return;
    }
    mMsg_set_next_message(window(), message);
    mMsg_request_advance(window());
    set_talk(c, play, next);
}

void advance_start(carpet_exchanger*, PlayState*) { mMsg_request_advance(window()); }
// Needs both the go-ahead in board cell (4, 9) and a waiting window. The cell is cleared on use,
// so another round after a give-back waits for a new go-ahead.
void advance(carpet_exchanger* c, PlayState* play) {
    if (demo_board_get(4, 9) == 0 || !mMsg_is_waiting_at_continue(window())) return;
    demo_board_set(4, 9, 0);
    set_talk(c, play, kCarpetHide);
}

void hide_start(carpet_exchanger*, PlayState*) { mMsg_hide_keep_state(window()); }
void hide(carpet_exchanger* c, PlayState* play) {
    if (mMsg_is_suspended(window())) set_talk(c, play, kCarpetPockets);
}

void pockets_start(carpet_exchanger* c, PlayState* play) {
    // A give-back can bring the talk here again; a leftover 1 would make the menu look finished
    // before it has opened.
    c->menu_seen = 0;
    if (play != nullptr) submenu_request_window(&play->submenu, 1, 8, 0);
    mMsg_lock_advance(window());
}
void pockets(carpet_exchanger* c, PlayState* play) {
    if (play == nullptr) return;
    const submenu_manager& menu = play->submenu;
    // The choice is read when the menu has been seen open and is closed again, since a closed menu
    // alone may just not have opened yet.
    if (menu.menu_open) c->menu_seen = 1;
    if (!c->menu_seen || menu.menu_open) return;
    // Reads the first list entry alone; item 0 there means the same as an empty list. No choice is
    // kept as item 0 with slot -1.
    const bool chosen = menu.handover_count > 0 && menu.handover_list[0].item != 0;
    c->chosen = chosen ? menu.handover_list[0].item : 0;
    c->chosen_slot = static_cast<int8_t>(chosen ? menu.handover_list[0].slot : -1);
    if (chosen) {
        c->after_wait = kCarpetExchange;
        set_talk(c, play, kCarpetHandOverReady);
        return;
    }
    c->after_wait = kCarpetIdle;
    mMsg_set_next_message(window(), 1168);
    set_talk(c, play, kCarpetResume);
    // Releases the lock from pockets_start, because this path ends the talk without passing
    // through given, which releases it after a trade.
    mMsg_unlock_advance(window());
}

// Settles the trade in one step, before the new carpet is shown: the count goes up, the offered
// carpet takes the chosen slot and the fee is paid. An item that is no carpet returns early, so it
// costs nothing and leaves the next fee as it was.
void exchange_start(carpet_exchanger* c, PlayState*) {
    if (!carpet_item(c->chosen)) return;
    carpet_exchange_set_count(carpet_exchange_count() + 1);
    if (uint8_t* me = player_current(); me != nullptr && c->chosen_slot >= 0)
        player_pocket_set(me, c->chosen_slot, c->offered, 0);
    player_pay(c->fee);
}
// Once the hand-over has ended, a carpet leads to the payment and any other item to the give-back.
void check_handed(carpet_exchanger* c, PlayState* play) {
    if (handover_runs()) return;
    const handover_service_table* h = handover();
    // Without a hand-over table the chosen item is the one handed.
    const uint16_t item = h != nullptr ? h->item : c->chosen;
    if (carpet_item(item)) {
        c->npc.handover_item = c->offered;
        player_lib_request_70(play, kMoneyBag, 7, 0, 0);
        c->after_wait = kCarpetTaken;
        mMsg_set_next_message(window(), 1169);
        set_talk(c, play, kCarpetHandOverReady);
    } else {
        c->returned = item;
        if (h != nullptr) c->npc.handover_bytes[1] = h->value;
        c->after_wait = kCarpetGiveBack;
        mMsg_set_next_message(window(), 1171);
        set_talk(c, play, kCarpetResume);
    }
}

void taken(carpet_exchanger* c, PlayState* play) {
    if (handover_runs()) return;
    c->after_wait = kCarpetGive;
    set_talk(c, play, kCarpetResume);
}

void give(carpet_exchanger* c, PlayState* play) {
    if (demo_board_get(4, 1) != 2) return;
    board_hand(c->offered);
    set_talk(c, play, kCarpetGiving);
}

void giving_start(carpet_exchanger*, PlayState*) { mMsg_lock_advance(window()); }
// Waits for the exchanger to become the giver, which shows that his hand-over has begun. Testing
// for the end alone could pass before the start.
void giving(carpet_exchanger* c, PlayState* play) {
    const handover_service_table* h = handover();
    if (h != nullptr && h->giver == &c->npc.head.actor) set_talk(c, play, kCarpetGiven);
}

void given(carpet_exchanger* c, PlayState* play) {
    if (c->npc.action_kind != 17 || handover_runs()) return;
    mMsg_unlock_advance(window());
    set_talk(c, play, kCarpetIdle);
}

// Swaps the two ends of the hand-over, so the former receiver becomes the giver of the returned
// item.
void give_back_start(carpet_exchanger*, PlayState*) {
    if (handover_service_table* h = handover()) {
        Actor* giver = h->giver;
        h->giver = h->receiver;
        h->receiver = giver;
    }
}
void give_back(carpet_exchanger* c, PlayState* play) {
    if (demo_board_get(4, 1) != 2) return;
    board_hand(c->returned);
    if (uint8_t* me = player_current()) player_pocket_add(me, c->returned, 0);
    set_talk(c, play, kCarpetGivenBack);
}

// Goes to kCarpetAdvance rather than kCarpetOffer, so the player chooses again for the same carpet
// and the same fee.
void given_back(carpet_exchanger* c, PlayState* play) {
    if (handover_runs() || !mMsg_is_waiting_at_continue(window())) return;
    set_talk(c, play, kCarpetAdvance);
}

using CarpetStart = void (*)(carpet_exchanger* c, PlayState* play);
constexpr int32_t kProcesses = 15;
// Both tables are indexed by the kCarpet process numbers and must keep their order. A null start
// has nothing to prepare, and the null main of kCarpetIdle makes talk_step do no work.
constexpr CarpetStart kStarts[kProcesses] = {nullptr,        &resume_start, nullptr,        &offer_start,     nullptr,
                                             &advance_start, &hide_start,   &pockets_start, &exchange_start,  nullptr,
                                             nullptr,        &giving_start, nullptr,        &give_back_start, nullptr};
constexpr CarpetTalkProc kMains[kProcesses] = {nullptr,  &resume, &handover_ready, &offer,        &choose,
                                               &advance, &hide,   &pockets,        &check_handed, &taken,
                                               &give,    &giving, &given,          &give_back,    &given_back};

// The start runs at once, after the new main is in place; the main itself first runs on the next
// talk_step. Numbers outside 0-14 change nothing.
void set_talk_proc(carpet_exchanger* c, PlayState* play, int32_t n) {
    if (n < 0 || n >= kProcesses) return;
    c->process = static_cast<uint8_t>(n);
    c->talk_proc = kMains[n];
    if (kStarts[n] != nullptr) kStarts[n](c, play);
}

// ---- Talk hooks ------------------------------------------------------------------------------

void greeting(Actor*, PlayState*) { demo_set_talk_message(1162); }
void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &greeting); }

int32_t talk_ready(Actor* actor, PlayState* play) {
    set_talk(carpet_exchanger_of(actor), play, kCarpetOffer);
    demo_set_talker_ready();
    return 1;
}

int32_t talk_step(Actor* actor) {
    carpet_exchanger* c = carpet_exchanger_of(actor);
    if (c->talk_proc != nullptr) c->talk_proc(c, reinterpret_cast<PlayState*>(game_current_state));
    if (demo_is_running(7, actor)) return 0;
    event_set_flags(kCarpetExchangeEvent, 64);
    return 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 3, &talk_offer, &talk_ready, &talk_step};

void exchanger_ct(Actor* actor, PlayState* play) {
    npc_service_table* t = npc_table();
    if (t == nullptr || t->ct_begin(actor, play) != 1) return;
    t->ct(actor, play, &kRecord);
    carpet_exchanger* c = carpet_exchanger_of(actor);
    c->talk_proc = nullptr;
    // set_talk calls through this pointer, so it must be set before the first talk.
    c->set_talk_proc = &set_talk_proc;
    c->fee = 0;
    c->offered = 0;
    c->returned = 0;
    c->after_wait = kCarpetIdle;
    c->process = kCarpetIdle;
    c->menu_seen = 0;
    c->chosen = 0;
    c->chosen_slot = -1;
}

void exchanger_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    event_slot_c_store_position(kCarpetExchangeEvent, actor);
}

} // namespace

int32_t carpet_exchange_count(void) {
    int32_t n;
    std::memcpy(&n, common_data.save.control_events + kCountOffset, sizeof n);
    return n;
}

// Clamps to 0-4: a fifth exchange asks for 5 and stores 4, so the fee stays at 48,000.
void carpet_exchange_set_count(int32_t count) {
    const int32_t n = count < 0 ? 0 : count > kMaxDoublings ? kMaxDoublings : count;
    std::memcpy(common_data.save.control_events + kCountOffset, &n, sizeof n);
}

int32_t carpet_exchange_fee(void) {
    const int32_t n = carpet_exchange_count();
    return 3000 << (n < 0 ? 0 : n > kMaxDoublings ? kMaxDoublings : n);
}

// The top hex digit must be 2 and the next 6: 0x2643 passes, while 0x2101 has 1 in second place
// and fails.
bool carpet_item(uint16_t item) { return item >> 12 == 2 && ((item >> 8) & 0xF) == 6; }

const ActorProfile carpet_exchanger_profile = {kCarpetExchangerProfile,
                                               kPartVillagers,
                                               0,
                                               static_cast<int16_t>(kCarpetExchangerId),
                                               3,
                                               sizeof(carpet_exchanger),
                                               &exchanger_ct,
                                               &exchanger_dt,
                                               &special_profile_move,
                                               &special_draw_nothing,
                                               &special_profile_save};

void install_carpet_exchanger(void) { m_actor_register_profile(kCarpetExchangerProfile, &carpet_exchanger_profile); }
