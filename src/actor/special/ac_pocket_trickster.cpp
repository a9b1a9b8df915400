/*
 * Runs a talk in which the player may hand over a pocket item and is then tricked: a pocket item
 * is swapped for another, or the player's clothing is changed. The talk is a chain of small
 * processes; talk_step runs the current one, which returns early until the message window, the
 * pocket menu, the hand-over or a demo board cell is ready, then selects the next. One particular
 * item leads to a wrapped reward instead of the trick. An event slot remembers the block of the
 * last talk, so talking again there gives only a short line.
 */
#include "actor/special/ac_pocket_trickster.h"

#include "actor/special/special_frame.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kProcesses = 16;
constexpr uint16_t kWrapped = 0x251C;

npc_service_table* npc_table() { return service_table_pointers().npc; }
message_window* window() { return mMsg_get_window(); }
// Scales a draw and drops the fraction, so 0.49 with a count of 12 gives 5.
int32_t draw_of(int32_t count) { return static_cast<int32_t>(random_float01() * static_cast<float>(count)); }

bool hand_over_runs() {
    const handover_service_table* h = service_table_pointers().handover;
    return h != nullptr && h->giver != nullptr;
}

// Shows message m at once from a suspended or locked window.
void say(int32_t m) {
    // The window is resumed before the message changes, and the lock that open_pockets placed is
    // released last.
    message_window* w = window();
    mMsg_resume_from_suspend(w);
    mMsg_change_message_now(w, m);
    mMsg_request_advance(w);
    mMsg_unlock_advance(w);
}

void set_hand_over(uint16_t item, uint16_t value) {
    demo_board_set(5, 0, item);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, value);
}

void ask(pocket_trickster* t, PlayState*) {
    mMsg_set_next_message(window(), 2485);
    trickster_set_process(t, 1);
}

// Answer 0 leads to the pocket menu; any other goes straight to the trick, so declining doesn't
// avoid it.
void answer(pocket_trickster* t, PlayState*) {
    message_window* w = window();
    if (demo_board_get(4, 9) == 0 || !mMsg_is_waiting_at_continue(w)) return;
    if (choice_selected_answer(choice_get_window()) == 0) {
        mMsg_hide_keep_state(w);
        trickster_set_process(t, 2);
    } else {
        trickster_set_process(t, 7);
    }
    // The trick process waits on this same cell. Left set, it would let a declined talk run the
    // trick at the next step.
    demo_board_set(4, 9, 0);
}

void open_pockets(pocket_trickster* t, PlayState* play) {
    // The hide requested by answer has to reach the suspended state before the menu may open.
    if (!mMsg_is_suspended(window()) || play == nullptr) return;
    submenu_request_window(&play->submenu, kSubmenuPocket, 6, 0);
    mMsg_lock_advance(window());
    trickster_set_process(t, 3);
}

void take_item(pocket_trickster* t, uint16_t item, int32_t slot) {
    uint8_t* record = player_current();
    if (item == kTricksterRewarded) {
        // Of twelve outcomes, 0 and 1 give the two fixed items and the other ten take a shop pick.
        // The result waits in t->reward until give_reward.
        const int32_t pick = draw_of(12);
        if (pick == 0) {
            t->reward = 0x2611;
        } else if (pick == 1) {
            t->reward = 0x2711;
        } else {
            uint16_t reward = 0;
            shop_pick_items(&reward, 1, nullptr, 0, 0, 6, 0);
            t->reward = reward;
        }
        say(2489);
        if (record != nullptr) player_pocket_set(record, slot, 0, 0);
        trickster_set_process(t, 10);
        return;
    }
    demo_board_set(4, 1, 3);
    // A refused item stays in its pocket slot although the hand-over shows it leaving. That is why
    // hand_back only shows the return and adds nothing to the pockets.
    if (!trickster_refuses(item) && record != nullptr) player_pocket_set(record, slot, 0, 0);
    trickster_set_process(t, 4);
}

void choose(pocket_trickster* t, PlayState* play) {
    if (play == nullptr) return;
    const submenu_manager& menu = play->submenu;
    // Both must be zero, so a menu that is still requested or still open holds the talk here and
    // the list is not read early.
    if (menu.process_state != 0 || menu.requested_kind != 0) return;
    const bool chosen = menu.handover_count > 0 && menu.handover_list[0].item != 0;
    t->chosen = chosen ? menu.handover_list[0].item : 0;
    if (!chosen) {
        say(2486);
        trickster_set_process(t, 7);
        return;
    }
    take_item(t, t->chosen, menu.handover_list[0].slot);
}

void taken(pocket_trickster* t, PlayState*) {
    if (hand_over_runs()) return;
    // Must give the same answer as the test in take_item, since that one decided whether the slot
    // was emptied.
    if (trickster_refuses(t->chosen)) {
        demo_board_set(4, 1, 0);
        say(2491);
        trickster_set_process(t, 5);
    } else {
        say(2488);
        trickster_set_process(t, 7);
    }
}

void hand_back(pocket_trickster* t, PlayState*) {
    if (demo_board_get(4, 1) != 2) return;
    set_hand_over(t->chosen, 1);
    mMsg_lock_advance(window());
    trickster_set_process(t, 6);
}

// The cell was 2 when hand_back moved on, so this step can't pass until it is back at 0 and the
// hand-over has no giver.
void handed_back(pocket_trickster* t, PlayState*) {
    if (demo_board_get(4, 1) != 0 || hand_over_runs()) return;
    mMsg_unlock_advance(window());
    trickster_set_process(t, 7);
}

void trick(pocket_trickster* t, PlayState*) {
    if (demo_board_get(4, 9) == 0) return;
    const bool swapped = trickster_pocket_trick();
    mMsg_lock_advance(window());
    // Process 14 waits out the pocket swap; process 8 changes the clothing when no swap took
    // place.
    trickster_set_process(t, swapped ? 14 : 8);
    demo_board_set(4, 9, 0);
}

// Repeats the request on each step until the player's action is 101; dressed then waits for that
// action to end.
void dress(pocket_trickster* t, PlayState* play) {
    if (player_lib_action(play) == 101)
        trickster_set_process(t, 9);
    else
        player_lib_request_27(play, kTricksterClothing, 17, 0);
}

void after_trick() {
    message_window* w = window();
    mMsg_unlock_advance(w);
    mMsg_request_advance(w);
    mMsg_change_message_now(w, 2487);
}

void dressed(pocket_trickster* t, PlayState* play) {
    if (player_lib_action(play) == 101) return;
    after_trick();
    trickster_set_process(t, 15);
}

void rewarded_taken(pocket_trickster* t, PlayState*) {
    if (demo_board_get(4, 1) != 3 || !hand_over_runs()) return;
    mMsg_lock_advance(window());
    trickster_set_process(t, 11);
}

void rewarded_kept(pocket_trickster* t, PlayState*) {
    if (hand_over_runs()) return;
    mMsg_unlock_advance(window());
    trickster_set_process(t, 12);
}

void give_reward(pocket_trickster* t, PlayState*) {
    // The reward goes into the pockets once, however long the hand-over takes to start.
    if (demo_board_get(4, 1) == 2 && t->reward != 0) {
        // The hand-over shows the wrapped item while the pockets receive the real reward. Zeroing
        // t->reward afterwards keeps later steps from adding it again.
        set_hand_over(kWrapped, 1);
        mMsg_lock_advance(window());
        if (uint8_t* record = player_current()) player_pocket_add(record, t->reward, 1);
        t->reward = 0;
    }
    if (hand_over_runs()) trickster_set_process(t, 13);
}

void reward_given(pocket_trickster* t, PlayState*) {
    if (hand_over_runs()) return;
    mMsg_unlock_advance(window());
    mMsg_set_next_message(window(), 2490);
    trickster_set_process(t, 15);
}

void swapped(pocket_trickster* t, PlayState*) {
    // trickster_pocket_trick put 253 in this cell; the closing message waits until it reads 0
    // again.
    if (demo_board_get(0, 0) != 0) return;
    after_trick();
    trickster_set_process(t, 15);
}

// The index is the process number. A plain item runs 0-4 and then 7, a refused one passes through
// 5 and 6 before 7, and the rewarded one goes from 3 to 10-13. Entry 15 is null, so nothing more
// runs while the last message finishes.
constexpr TricksterProc kTalkProcs[kProcesses] = {
    &ask,   &answer,  &open_pockets,   &choose,        &taken,       &hand_back,    &handed_back, &trick,
    &dress, &dressed, &rewarded_taken, &rewarded_kept, &give_reward, &reward_given, &swapped,     nullptr,
};

void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &trickster_talk_start); }

int32_t talk_ready(Actor*, PlayState*) {
    demo_set_talker_ready();
    return 1;
}

// The process runs before the end test. Talk types 8 and 7 must both be over for this actor before
// it returns to talk process 4 and reports 1.
int32_t talk_step(Actor* actor) {
    pocket_trickster* t = trickster_of(actor);
    if (t->talk_proc != nullptr) t->talk_proc(t, play_running);
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    if (npc_service_table* n = npc_table()) n->start_talk_process(actor, play_running, 4);
    return 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 3, &talk_offer, &talk_ready, &talk_step};

void trickster_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, nullptr)) return;
    pocket_trickster* t = trickster_of(actor);
    t->npc.chat_cooldown = -1.0f;
    t->talk_proc = nullptr;
    t->reward = 0;
    t->chosen = 0;
    t->slot = event_slot_b_data(kTricksterEvent, 0);
    // The slot is opened only if it has no data yet, which keeps the block stored by an earlier
    // instance.
    if (t->slot == nullptr) t->slot = event_slot_b_open(kTricksterEvent, 0);
}

void trickster_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    event_slot_c_store_position(kTricksterEvent, actor);
}

} // namespace

void trickster_set_process(pocket_trickster* t, int32_t n) {
    if (n >= 0 && n < kProcesses) t->talk_proc = kTalkProcs[n];
}

bool trickster_in_process(const pocket_trickster* t, int32_t n) {
    return n >= 0 && n < kProcesses && t->talk_proc == kTalkProcs[n];
}

bool trickster_refuses(uint16_t item) {
    return (item >= 0x2200 && item <= 0x2203) || (item >= 0x2239 && item <= 0x223C);
}

// A pocket qualifies when condition bit 2 is clear and the item's top digit is 1, 2 or 3, with
// exceptions. Under 2 the second digit must not be 2, so 0x2411 passes and 0x2203 doesn't; an
// empty pocket, item 0, falls to the default.
bool trickster_swappable(const uint8_t* record, int32_t slot) {
    if ((player_pocket_condition(record, slot) & 2) != 0) return false;
    const uint16_t item = player_pocket_item(record, slot);
    switch (item >> 12) {
    case 1:
    case 3: {
        const int32_t index = ftr_item_to_index(item);
        return index != 295 && index != 305;
    }
    case 2: return ((item >> 8) & 0xF) != 2;
    default: return false;
    }
}

bool trickster_pocket_trick(void) {
    uint8_t* record = player_current();
    if (record == nullptr) return false;
    int32_t candidates[kPockets];
    int32_t count = 0;
    for (int32_t slot = 0; slot < kPockets; slot++)
        if (trickster_swappable(record, slot)) candidates[count++] = slot;
    // With a candidate present the swap happens about half the time. False sends the caller to the
    // clothing change.
    if (count == 0 || random_float01() >= 0.5f) return false;
    uint16_t item = 0;
    shop_pick_items(&item, 1, nullptr, 0, 0, 11, 0);
    int32_t pick = draw_of(count);
    // Keeps the index inside the candidates even if the draw reaches 1.0.
    if (pick >= count) pick = count - 1;
    player_pocket_set(record, candidates[pick], item, 0);
    demo_board_set(0, 0, 253);
    return true;
}

void trickster_talk_start(Actor* actor, PlayState* play) {
    pocket_trickster* t = trickster_of(actor);
    event_set_flags(kTricksterEvent, 64);
    const int8_t column = play != nullptr ? play->block_view.column : -1;
    const int8_t row = play != nullptr ? play->block_view.row : -1;
    uint8_t* slot = t->slot;
    // Slot bytes are unsigned, so the signed block numbers are cast before comparing; -1, used
    // without a play state, is stored as 255. After a talk at column 2, row 3, another there picks
    // one of 2492-2497, while a different block starts the full talk.
    if (slot != nullptr && slot[0] == static_cast<uint8_t>(column) && slot[1] == static_cast<uint8_t>(row)) {
        demo_set_talk_message(2492 + draw_of(6));
        trickster_set_process(t, 15);
    } else {
        demo_set_talk_message(2442);
        trickster_set_process(t, 0);
    }
    // The block is stored when the talk starts, so a declined offer counts as a visit too.
    if (slot != nullptr) {
        slot[0] = static_cast<uint8_t>(column);
        slot[1] = static_cast<uint8_t>(row);
    }
}

const ActorProfile trickster_profile = {kTricksterProfile,
                                        kPartVillagers,
                                        0,
                                        0,
                                        3,
                                        sizeof(pocket_trickster),
                                        &trickster_ct,
                                        &trickster_dt,
                                        &special_profile_move,
                                        &special_draw_nothing,
                                        &special_profile_save};

void install_pocket_trickster(void) { m_actor_register_profile(kTricksterProfile, &trickster_profile); }
