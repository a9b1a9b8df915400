// The trader: it comes out at a house door, chases the player while the player is in its block,
// calls out, takes an item from the pockets and may swap one of the player's items for a shop item.
#include "actor/npc/ac_npc_trader.h"

#include "actor/npc/npc_behaviour.h"
#include "actor/npc/npc_event_file.h"
#include "actor/npc/npc_procs.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/m_npc_record.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/menu_player.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

#include <cmath>

namespace {

// Message numbers run in groups of six per kind, starting at 2443. Kind 2, for example, uses 2455
// to 2460. Six such groups end at 2478, just below the ordinary talk at 2479, which has one
// message per kind.
constexpr int32_t kCallOut = 2442;
constexpr int32_t kOrdinaryTalk = 2479;

// The kind of the villager the trader's slot shows; without a slot it speaks as kind 0.
int32_t kind_of(const NpcEventActor* e) { return e->npc.event_slot != nullptr ? npc_actor_kind(&e->npc) : 0; }

// Both ranges are inclusive, four items each. In the trade these items keep their pocket slot and
// take the branch through states 5 and 6.
bool tool_item(uint16_t item) { return (item >= 0x2200 && item <= 0x2203) || (item >= 0x2239 && item <= 0x223C); }

// A missing service counts as no handover, so the states that wait for an end move on, while state
// 10, which waits for a start, stays put.
bool handover_running(void) {
    const handover_service_table* s = service_table_pointers().handover;
    return s != nullptr && s->giver != nullptr;
}

// Brings the hidden window back with a new message. It also lifts the advance lock set when the
// menu was requested in state 2, so a path that leaves the menu without calling this has to unlock
// by itself.
void say(int32_t message) {
    message_window* w = mMsg_get_window();
    mMsg_resume_from_suspend(w);
    mMsg_change_message_now(w, message);
    mMsg_request_advance(w);
    mMsg_unlock_advance(w);
}

// A slot of -1 means nothing was chosen, and the pockets are left alone.
void empty_slot(const NpcEventActor* e) {
    if (e->offered_slot >= 0) menu_pocket_write(e->offered_slot, 0, 0);
}

// Setting state 0 starts the trade. The ordinary talk sets 13 instead, which has no case in the
// trade step, so the same talk_end serves both conversations.
void start_call_out(Actor* actor, PlayState*) {
    demo_set_talk_message(kCallOut);
    demo_set_talk_turn_param(1);
    npc_event_of(actor)->trade_state = 0;
}
void start_ordinary(Actor* actor, PlayState*) {
    NpcEventActor* e = npc_event_of(actor);
    demo_set_talk_message(kOrdinaryTalk + kind_of(e));
    e->trade_state = 13;
}

void call_out(Actor* actor, PlayState* play) {
    if (npc_trader_may_call_out(actor, player_lib_get_actor(play), play)) demo_queue_request(8, actor, &start_call_out);
}
void ordinary_talk(Actor* actor, PlayState*) { demo_queue_request(7, actor, &start_ordinary); }

// The trade advances here, one step per call, before the check for the end of the talk. Once
// neither request 8 nor 7 runs, step 1 of the schedule is marked done and later talks use the
// ordinary message.
int32_t talk_end(Actor* actor) {
    NpcEventActor* e = npc_event_of(actor);
    npc_trader_trade_step(e, reinterpret_cast<PlayState*>(game_current_state));
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    if (e->npc.schedule_step == 1) e->npc.think_done = 1;
    e->npc.talk_request = &ordinary_talk;
    return 1;
}

// A null actor or a position that belongs to no block counts as being elsewhere.
bool in_block(const Actor* actor, const Actor* other) {
    int32_t bx, bz, ox, oz;
    return other != nullptr && field_pos_to_block(&bx, &bz, &actor->world.pos) &&
           field_pos_to_block(&ox, &oz, &other->world.pos) && bx == ox && bz == oz;
}

npc_request_argument to_player(void) {
    npc_request_argument a{};
    a.target_kind = 1;
    a.value = 70;
    return a;
}

// The two entries of the own think: 0 chase, 1 wait.
void select_entry(NpcEventActor* e, uint8_t entry) {
    Actor* a = npc_base(&e->npc);
    e->step = entry;
    const npc_request_argument arg = to_player();
    // The talk request changes together with the action: running allows the call-out, standing
    // replaces it with a request that does nothing. Changing one without the other would let a
    // waiting trader call out.
    if (entry == 0) {
        e->npc.talk_request = &call_out;
        npc_set_request(a, 4, kNpcActRun, 2, &arg);
    } else {
        e->npc.talk_request = &npc_event_nothing;
        npc_set_request(a, 4, kNpcActStand, 2, &arg);
    }
}

// The trader's own conversation does not count as somebody else's, so it does not push a chasing
// trader into the waiting entry.
bool nobody_else_talks(const Actor* trader) {
    const Actor* partner = demo_talk_partner();
    return partner == nullptr || partner == trader;
}

void own_think(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    if (mode == 0) {
        e->npc.requested_hidden = 0;
        e->npc.think_flags = 12;
        e->npc.flags = 2;
        select_entry(e, 0);
        return;
    }
    const bool player_here = in_block(actor, player_lib_get_actor(play));
    const bool ended = e->npc.action_state == kNpcNone;
    // A chase is dropped at once when the player leaves the block or talks to another actor, and
    // is renewed only after its action has ended. Going back from waiting is stricter: there must
    // be no talk partner at all, not even the trader.
    if (e->step == 0) {
        if (nobody_else_talks(actor) && player_here) {
            if (ended) select_entry(e, 0);
        } else {
            select_entry(e, 1);
        }
    } else if (demo_talk_partner() == nullptr && player_here) {
        select_entry(e, 0);
    } else if (ended) {
        select_entry(e, 1);
    }
}

// Indexed by schedule_step, which starts at 0 or 1 and stays at 2 once it gets there.
constexpr int32_t kStepThinks[3] = {5, 9, 1};

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    NpcEventActor* e = npc_event_of(actor);
    npc_actor* npc = &e->npc;
    if (mode == 0) {
        npc->own_think = reinterpret_cast<void*>(&own_think);
        const uint8_t* shown = npc_town_record_by_id(npc->villager_id);
        // Step 0 is used only when the town record exists and its actor flag is 1; otherwise the
        // schedule starts at step 1.
        npc->schedule_step = shown != nullptr && shown[kVrActorFlag] == 1 ? 0 : 1;
        npc_think(actor, play, kStepThinks[npc->schedule_step], 0);
        return;
    }
    if (npc->think_done) {
        if (npc->schedule_step < 2) npc->schedule_step++;
        npc_think(actor, play, kStepThinks[npc->schedule_step], 0);
        return;
    }
    // A nonzero answer holds the schedule. This is asked before checks_held is looked at, so the
    // hold lasts until the answer is zero and the current action has ended; then the think of the
    // same step is started afresh.
    if (npc_think(actor, play, 0, 1) != 0) {
        e->checks_held = 1;
        npc->request_priority = 4;
        return;
    }
    if (e->checks_held) {
        if (npc->action_state != kNpcNone) return;
        e->checks_held = 0;
        npc_think(actor, play, kStepThinks[npc->schedule_step], 0);
        return;
    }
    npc_think(actor, play, 0, 2);
}

const npc_ct_record kRecord = {&npc_event_move, &npc_event_draw, 5, &call_out, &npc_event_talk_start, &talk_end};

void construct(Actor* actor, PlayState* play) {
    // When the common construction fails, the fields below must stay untouched.
    if (!npc_event_construct(actor, play, &kRecord, &own_talk)) return;
    npc_event_of(actor)->npc.chat_cooldown = -1.0f;
    npc_event_of(actor)->offered_slot = -1;
}

// Furniture is decided completely in its own branch, where two indices are excluded. Other items
// need class 2 with a sub-class other than 2. Condition bit 2 rules out either sort.
bool swappable(uint16_t item, uint32_t condition) {
    if (condition & 2) return false;
    if (item_code_furniture(item)) {
        const int32_t index = ftr_item_to_index(item);
        return index != 295 && index != 305;
    }
    return item_code_class(item) == 2 && item_code_sub_class(item) != 2;
}

} // namespace

bool npc_trader_may_call_out(const Actor* trader, const Actor* player, PlayState*) {
    if (player == nullptr) return false;
    // Comparing squares avoids a root, and the limit itself is outside: offsets of 42 and 56 give
    // 1764 + 3136 = 4900, which fails, while 42 and 55 give 4789, which passes.
    const float dx = player->world.pos.x - trader->world.pos.x, dz = player->world.pos.z - trader->world.pos.z;
    return dx * dx + dz * dz < 70.0f * 70.0f && std::fabs(player->world.pos.y - trader->world.pos.y) < 20.0f &&
           in_block(trader, player);
}

bool npc_trader_swap(void) {
    int32_t slots[kPockets];
    int32_t n = 0;
    for (int32_t i = 0; i < kPockets; i++) {
        const uint16_t item = menu_pocket(i);
        if (item != 0 && swappable(item, menu_pocket_condition(i))) slots[n++] = i;
    }
    // With no candidate the function returns before drawing a random number. Otherwise about half
    // of the attempts go on.
    if (n == 0 || random_float01() >= 0.5f) return false;
    uint16_t item = 0;
    shop_pick_items(&item, 1, nullptr, 0, 0, 11, 0);
    // The item was preset to 0, so a pick that yields nothing is noticed here, before a pocket is
    // overwritten.
    if (item == 0 || common_data.rt.player_record == nullptr) return false;
    player_pocket_set(common_data.rt.player_record, slots[random_below(n)], item, 0);
    demo_board_set(0, 0, 253);
    return true;
}

// Runs at most one state per call. Usual path: 0 asks, 1 reads the answer, 2 and 3 handle the
// menu, 4 waits for the handover, 7 draws the swap, then 12 or 8 and 9 lead to the closing message
// and 13. Tools pass through 5 and 6 before 7; item 0x2806 goes through 10 and 11 and skips the
// swap.
void npc_trader_trade_step(NpcEventActor* e, PlayState* play) {
    message_window* w = mMsg_get_window();
    const int32_t k6 = 6 * kind_of(e);
    switch (e->trade_state) {
    case 0:
        mMsg_set_next_message(w, 2443 + k6);
        e->trade_state = 1;
        break;
    case 1:
        if (demo_board_get(4, 9) == 0 || !mMsg_is_waiting_at_continue(w)) break;
        if (choice_selected_answer(choice_get_window()) != 0) {
            e->trade_state = 7;
        } else {
            mMsg_hide_keep_state(w);
            e->trade_state = 2;
        }
        // State 7 waits for this same board cell, so leaving it set would let that state run
        // before its own message has signalled.
        demo_board_set(4, 9, 0);
        break;
    case 2:
        if (!mMsg_is_suspended(w) || play == nullptr) break;
        submenu_request_window(&play->submenu, 1, 6, 0);
        mMsg_lock_advance(w);
        e->menu_seen = 0;
        e->trade_state = 3;
        break;
    case 3: {
        if (play == nullptr) break;
        // The menu may not be open yet on the frames after the request. Without this latch, a menu
        // still closed would be read as one closed without a choice.
        if (play->submenu.menu_open) e->menu_seen = 1;
        if (!e->menu_seen || play->submenu.menu_open) break;
        const submenu_handover& chosen = play->submenu.handover_list[0];
        const uint16_t item = play->submenu.handover_count > 0 ? chosen.item : 0;
        e->offered_item = item;
        e->offered_slot = static_cast<int8_t>(item != 0 ? chosen.slot : -1);
        if (item == 0) {
            say(2444 + k6);
            e->trade_state = 7;
        } else if (tool_item(item)) {
            demo_board_set(4, 1, 3);
            e->trade_state = 4;
        } else if (item == 0x2806) {
            say(2447 + k6);
            empty_slot(e);
            e->trade_state = 10;
        } else {
            demo_board_set(4, 1, 3);
            empty_slot(e);
            e->trade_state = 4;
        }
        break;
    }
    case 4:
        if (handover_running()) break;
        // The test is repeated on the remembered item, since the menu's list is not consulted
        // after state 3.
        if (tool_item(e->offered_item)) {
            demo_board_set(4, 1, 0);
            say(2448 + k6);
            e->trade_state = 5;
        } else {
            say(2446 + k6);
            e->trade_state = 7;
        }
        break;
    case 5:
        if (demo_board_get(4, 1) != 2) break;
        demo_board_set(5, 0, e->offered_item);
        demo_board_set(5, 1, 7);
        demo_board_set(5, 2, 0);
        mMsg_lock_advance(w);
        e->trade_state = 6;
        break;
    case 6:
        // Both conditions are needed: the board cell has to be back at 0 and the handover has to
        // be over before the text may advance.
        if (demo_board_get(4, 1) != 0 || handover_running()) break;
        mMsg_unlock_advance(w);
        e->trade_state = 7;
        break;
    case 7:
        if (demo_board_get(4, 9) == 0) break;
        // The draw happens once, because either result leaves this state. The lock set next holds
        // the text until state 9 or 12 releases it.
        e->trade_state = npc_trader_swap() ? 12 : 8;
        mMsg_lock_advance(w);
        demo_board_set(4, 9, 0);
        break;
    case 8:
        if (play == nullptr) break;
        // The request is repeated each frame until the player's action reads 101; state 9 then
        // waits for that action to end.
        if (player_lib_action(play) == 101)
            e->trade_state = 9;
        else
            player_lib_request_27(play, 9233, 17, 0);
        break;
    case 9:
    case 12:
        // State 9 waits for the player's action, state 12 for the board cell that the swap set to
        // 253 to return to 0. Both end with the same message.
        if (e->trade_state == 9 ? (play == nullptr || player_lib_action(play) == 101) : demo_board_get(0, 0) != 0)
            break;
        mMsg_unlock_advance(w);
        mMsg_request_advance(w);
        mMsg_change_message_now(w, 2445 + k6);
        e->trade_state = 13;
        break;
    case 10:
        // The start of the handover is awaited first. Going straight to state 11 could find no
        // handover running yet and unlock the text too early.
        if (demo_board_get(4, 1) != 3 || !handover_running()) break;
        mMsg_lock_advance(w);
        e->trade_state = 11;
        break;
    case 11:
        if (handover_running()) break;
        mMsg_unlock_advance(w);
        e->trade_state = 13;
        break;
    default: break;
    }
}

const ActorProfile npc_trader_profile = npc_event_profile(21, &construct);
