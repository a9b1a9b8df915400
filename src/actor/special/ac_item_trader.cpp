/*
 * Runs the item trader's talk as a small state machine: kStarts holds what happens once on
 * entering a step, kMains what runs on each call of talk_step, and set_talk_proc moves between
 * them. A trade goes from the question through hiding the window and opening the pockets to
 * offered, which takes the item and picks the ending. The item, its slot and the reward stay in
 * the trader between steps, while the record of trades sits in the event data, outside the actor.
 * Changing that record takes a load, an edit of the copy and a store.
 */
#include "actor/special/ac_item_trader.h"

#include <cstring>

#include "actor/special/special_frame.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_event_links.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"

namespace {

npc_service_table* npc_table() { return service_table_pointers().npc; }
message_window* window() { return mMsg_get_window(); }

enum class Kind { Fish, Kind8, Kind2, Other };
// The top four bits must be 2 and the next four select the kind, so 0x2301 is Fish, 0x2805 is
// Kind8 and 0x1301 is Other. Item 0 also comes out as Other, so a caller has to sort out an empty
// choice first.
Kind kind_of(uint16_t c) {
    if (c >> 12 != 2) return Kind::Other;
    switch ((c >> 8) & 0xF) {
    case 3: return Kind::Fish;
    case 8: return Kind::Kind8;
    case 2: return Kind::Kind2;
    default: return Kind::Other;
    }
}

void set_talk(item_trader* t, PlayState* play, int32_t n) { t->set_talk_proc(t, play, n); }

// ---- Talk processes --------------------------------------------------------------------------

void ask(item_trader* t, PlayState* play) {
    if (!mMsg_is_waiting_at_continue(window())) return;
    // An answer other than 0 or 1 leaves this step in place, and it looks again on the next call.
    const int32_t a = choice_selected_answer(choice_get_window());
    if (a == 0) {
        set_talk(t, play, kTraderHide);
    } else if (a == 1) {
        mMsg_set_next_message(window(), 758);
        set_talk(t, play, kTraderIdle);
    }
}

void hide_start(item_trader*, PlayState*) { mMsg_hide_keep_state(window()); }
void hide(item_trader* t, PlayState* play) {
    if (mMsg_is_suspended(window())) set_talk(t, play, kTraderPockets);
}

void pockets_start(item_trader* t, PlayState* play) {
    t->menu_seen = 0;
    if (play != nullptr) submenu_request_window(&play->submenu, 1, 6, 0);
}
void pockets(item_trader* t, PlayState* play) {
    if (play == nullptr) return;
    // The menu must have been seen open before closed counts as done. Without menu_seen, the time
    // between the request and the opening would pass for a finished choice.
    if (play->submenu.menu_open) t->menu_seen = 1;
    if (t->menu_seen && !play->submenu.menu_open) set_talk(t, play, kTraderOffered);
}

void offered_start(item_trader*, PlayState*) {
    mMsg_resume_from_suspend(window());
    mMsg_unlock_advance(window());
}
void offered(item_trader* t, PlayState* play) {
    if (!mMsg_is_not_hidden(window()) || play == nullptr) return;
    const submenu_manager& menu = play->submenu;
    const bool chosen = menu.handover_count > 0 && menu.handover_list[0].item != 0;
    const uint16_t item = chosen ? menu.handover_list[0].item : 0;
    t->taken_slot = static_cast<int8_t>(chosen ? menu.handover_list[0].slot : -1);
    // The item leaves the pockets at once, whatever its kind. The reward goes into a fish's old
    // slot, Kind2 goods come back through give_back, and the rest stay gone.
    if (chosen)
        if (uint8_t* record = player_current()) player_pocket_set(record, t->taken_slot, 0, 0);
    t->taken = static_cast<int16_t>(item);
    int32_t message = 758, next = kTraderIdle;
    if (chosen) {
        switch (kind_of(item)) {
        case Kind::Fish: message = 761, next = kTraderReward; break;
        case Kind::Kind8: message = 760; break;
        case Kind::Kind2: message = 764, next = kTraderGiveBack; break;
        case Kind::Other: message = 759; break;
        }
    }
    mMsg_set_next_message(window(), message);
    // taken and taken_slot must be set by now, because set_talk runs reward_start inside this call
    // and that start reads the slot.
    set_talk(t, play, next);
}

void reward_start(item_trader* t, PlayState*) {
    item_trade_record r = item_trade_load();
    // The pick is given the earlier rewards and how many of them are filled in: on the second
    // trade that is 1, for reward[0] alone.
    const int32_t given = r.count < 0 ? 0 : r.count > 2 ? 2 : r.count;
    uint16_t reward = 0;
    shop_pick_items(&reward, 1, r.reward, given, 4, 3, 0);
    t->reward = static_cast<int16_t>(reward);
    uint8_t* me = player_current();
    if (me != nullptr && t->taken_slot >= 0) player_pocket_set(me, t->taken_slot, reward, 0);
    // The third trade only raises the count. The record has room for two traders, and at 3
    // item_trader_has_traded turns everyone away, so a third id is not needed. Earlier trades
    // write at index count before raising it: the first fills entry 0 and leaves 1.
    if (r.count == 2) {
        r.count = 3;
    } else if (r.count >= 0 && r.count < 2) {
        if (me != nullptr) std::memcpy(r.trader[r.count], me, sizeof r.trader[0]);
        r.reward[r.count] = reward;
        r.count++;
    }
    item_trade_store(r);
}
void reward(item_trader* t, PlayState* play) {
    if (demo_board_get(4, 1) != 2) return;
    // The reward was already picked and pocketed by reward_start. The cast restores ids from
    // 0x8000 up, which are negative in the signed field.
    demo_board_set(5, 0, static_cast<uint16_t>(t->reward));
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 1);
    mMsg_set_next_message(window(), 762);
    set_talk(t, play, kTraderIdle);
}

void give_back(item_trader* t, PlayState* play) {
    if (demo_board_get(4, 1) != 2) return;
    demo_board_set(5, 0, static_cast<uint16_t>(t->taken));
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    if (uint8_t* me = player_current()) player_pocket_add(me, static_cast<uint16_t>(t->taken), 0);
    set_talk(t, play, kTraderWaitHandOver);
}

void wait_hand_over(item_trader* t, PlayState* play) {
    const handover_service_table* h = service_table_pointers().handover;
    // A missing service counts as a finished hand-over, so the talk cannot hang in this step.
    if (h == nullptr || h->giver == nullptr) set_talk(t, play, kTraderIdle);
}

using TraderStart = void (*)(item_trader* t, PlayState* play);
// Both tables are indexed by the kTrader numbers and must keep the enum's order. A null main is an
// idle step, in which talk_step only waits for the talk to close.
constexpr TraderStart kStarts[8] = {nullptr,        nullptr,       &hide_start, &pockets_start,
                                    &offered_start, &reward_start, nullptr,     nullptr};
constexpr TraderTalkProc kMains[8] = {&ask, nullptr, &hide, &pockets, &offered, &reward, &give_back, &wait_hand_over};

void set_talk_proc(item_trader* t, PlayState* play, int32_t n) {
    if (n < 0 || n >= 8) return;
    // The start runs before the new step is stored, so a start that called set_talk itself would
    // have its choice overwritten here.
    if (kStarts[n] != nullptr) kStarts[n](t, play);
    t->talk_proc = kMains[n];
}

// ---- Talk hooks ------------------------------------------------------------------------------

void greeting(Actor*, PlayState*) { demo_set_talk_message(item_trader_has_traded() ? 763 : 757); }
void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &greeting); }

int32_t talk_ready(Actor* actor, PlayState* play) {
    item_trader* t = item_trader_of(actor);
    set_talk(t, play, item_trader_has_traded() ? kTraderIdle : kTraderAsk);
    demo_set_talker_ready();
    return 1;
}

int32_t talk_step(Actor* actor) {
    item_trader* t = item_trader_of(actor);
    if (t->talk_proc != nullptr) t->talk_proc(t, reinterpret_cast<PlayState*>(game_current_state));
    if (demo_talk_partner() == actor) return 0;
    event_set_flags(kItemTraderEvent, 64);
    return 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 3, &talk_offer, &talk_ready, &talk_step};

void trader_ct(Actor* actor, PlayState* play) {
    npc_service_table* nt = npc_table();
    if (nt == nullptr || nt->ct_begin(actor, play) != 1) return;
    nt->ct(actor, play, &kRecord);
    item_trader* t = item_trader_of(actor);
    t->talk_proc = nullptr;
    t->set_talk_proc = &set_talk_proc;
    t->reward = 0;
    t->taken = 0;
    t->taken_slot = -1;
    t->menu_seen = 0;
}

void trader_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    event_slot_c_store_position(kItemTraderEvent, actor);
    if (item_trade_load().count > 2) event_reset_of_type(kItemTraderEvent);
}

} // namespace

item_trade_record item_trade_load(void) {
    item_trade_record r;
    std::memcpy(&r, event_notice_tail(), sizeof r);
    return r;
}

void item_trade_store(const item_trade_record& r) { std::memcpy(event_notice_tail(), &r, sizeof r); }

bool item_trader_has_traded(void) {
    const item_trade_record r = item_trade_load();
    if (r.count >= 3) return true;
    const uint8_t* me = player_current();
    if (me == nullptr) return false;
    // A count of 1 compares only trader[0], a count of 2 both entries, and a count of 0 or less
    // none.
    for (int32_t i = 0; i < r.count && i < 2; i++)
        if (player_id_equal_bool(r.trader[i], me) != 0) return true;
    return false;
}

const ActorProfile item_trader_profile = {kItemTraderProfile,
                                          kPartVillagers,
                                          0,
                                          static_cast<int16_t>(kItemTraderId),
                                          3,
                                          sizeof(item_trader),
                                          &trader_ct,
                                          &trader_dt,
                                          &special_profile_move,
                                          &special_draw_nothing,
                                          &special_profile_save};

void install_item_trader(void) { m_actor_register_profile(kItemTraderProfile, &item_trader_profile); }
