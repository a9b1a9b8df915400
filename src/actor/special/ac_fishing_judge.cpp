/*
 * Lets the player hand over a fish, measures it against the tournament's record and gives a prize
 * for a larger one. The talk is a state machine: talk_step calls the current process, and
 * processes move on through set_talk, which runs the new state's start before its process takes
 * over. Text and code meet on the demo board, where cell (4, 9) carries the signals and is cleared
 * after use. The record, its holder and the judge's place are kept in the event slot of the
 * current month's tournament, so they outlast the actor.
 */
#include "actor/special/ac_fishing_judge.h"

#include <cstdio>
#include <cstring>

#include "actor/creature/ac_turi.h"
#include "actor/special/special_frame.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_fishing.h"
#include "game/m_goods.h"
#include "game/m_message.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

namespace {

// Player number outside the four town players; its told mark has a byte in an event slot of its
// own instead of a bit in the tournament slot.
constexpr int32_t kVisitor = 4;
// The position in this list is the fish kind: it is passed to the size roll and indexes
// kNoRecordHeld, so the two lists must keep the same order.
constexpr uint16_t kTournamentFish[3] = {0x2305, 0x2306, 0x2307};

npc_service_table* npc_table() { return service_table_pointers().npc; }
message_window* window() { return mMsg_get_window(); }

int32_t tournament_type() { return fishing_tournament_type(game_clock().now.month); }
// Null while the slot has not been opened, so callers test the result. The type follows the
// clock's month on each call.
tournament_slot* slot() { return reinterpret_cast<tournament_slot*>(event_slot_data(tournament_type(), 0)); }
uint8_t* visitor_told() { return event_slot_b_data(tournament_type(), 13); }

bool night() {
    const int32_t hour = game_clock().now.hour;
    // Day runs from 6:00 to 17:59; hour 18 already counts as night.
    return hour < 6 || hour > 17;
}

// Bits 8 to 11 hold the item's category: 0x2305 shifted right by 8 is 0x23, whose low four bits
// are 3.
bool is_fish(uint16_t item) { return ((item >> 8) & 0xF) == 3; }

int32_t fish_kind(uint16_t item) {
    for (int32_t k = 0; k < 3; k++)
        if (item == kTournamentFish[k]) return k;
    return -1;
}

// Without a slot or a current player the answer is false, so callers fall back to the texts for
// someone who does not hold the record.
bool player_holds_record() {
    const tournament_slot* s = slot();
    const uint8_t* me = player_current();
    return s != nullptr && me != nullptr && player_id_equal_bool(s->holder, me) != 0;
}

bool told() {
    const int32_t p = common_data.rt.player_no;
    if (p == kVisitor) {
        const uint8_t* v = visitor_told();
        return v != nullptr && *v != 0;
    }
    // Town player p owns bit p, so player 2 is tested with the mask 4. The range check keeps the
    // shift within the four town players.
    const tournament_slot* s = slot();
    return s != nullptr && p >= 0 && p < 4 && (s->told & (1u << p)) != 0;
}

void mark_told() {
    const int32_t p = common_data.rt.player_no;
    if (p == kVisitor) {
        // With no slot open the mark is dropped and the player will be told the rules again.
        if (uint8_t* v = visitor_told()) *v = 1;
        return;
    }
    if (tournament_slot* s = slot(); s != nullptr && p >= 0 && p < 4) s->told |= 1u << p;
}

// Goes through the pointer that judge_ct stores, so no talk process may be set before construction
// is done.
void set_talk(fishing_judge* j, PlayState* play, int32_t n) { j->set_talk_proc(j, play, n); }

void record_told_message() {
    // The arguments are filled in before the message is chosen, because the text that follows
    // shows the record.
    fishing_set_message_args();
    mMsg_set_next_message(window(), player_holds_record() ? 4382 : 4336);
}

void give_back(fishing_judge* j) {
    // Relies on shown_item and shown_slot as shown() left them, and so must run before judge_catch
    // reuses shown_item for the prize.
    if (uint8_t* record = player_current()) player_pocket_set(record, j->shown_slot, j->shown_item, 0);
}

// ---- Talk processes --------------------------------------------------------------------------

void hide_start(fishing_judge*, PlayState*) { mMsg_hide_keep_state(window()); }
void hide(fishing_judge* j, PlayState* play) {
    // The menu is opened only after the window reports that it is suspended.
    if (mMsg_is_suspended(window())) set_talk(j, play, kJudgePockets);
}

void pockets_start(fishing_judge* j, PlayState* play) {
    j->menu_seen = 0;
    if (play != nullptr) submenu_set_request(&play->submenu, 1, 8, 0, nullptr, 2);
}
void pockets(fishing_judge* j, PlayState* play) {
    if (play == nullptr) return;
    // The menu is not open yet right after the request. Without menu_seen, that first closed state
    // would be taken for the player having finished choosing.
    if (play->submenu.menu_open) j->menu_seen = 1;
    if (j->menu_seen && !play->submenu.menu_open) set_talk(j, play, kJudgeShown);
}

void shown_start(fishing_judge*, PlayState*) {
    mMsg_resume_from_suspend(window());
    mMsg_unlock_advance(window());
}
void shown(fishing_judge* j, PlayState* play) {
    // The window was resumed on entry and needs time to appear; the hand-over list is read once it
    // is visible.
    if (!mMsg_is_not_hidden(window()) || play == nullptr) return;
    const submenu_manager& menu = play->submenu;
    // Leaving the menu without a choice gives an empty list or item 0; both lead to the record
    // text and back to idle.
    const bool chosen = menu.handover_count > 0 && menu.handover_list[0].item != 0;
    j->shown_item = static_cast<int16_t>(chosen ? menu.handover_list[0].item : 0);
    j->shown_slot = static_cast<uint8_t>(chosen ? menu.handover_list[0].slot : 0);
    mMsg_request_advance(window());
    if (!chosen) {
        record_told_message();
        set_talk(j, play, kJudgeIdle);
        return;
    }
    demo_board_set(4, 1, 3);
    const uint16_t item = static_cast<uint16_t>(j->shown_item);
    // Sorts by the category bits. 0x2306 gives 3 and is a tournament fish, so it goes on to be
    // measured; a fish outside the list goes to the keep-or-take question, as do items of the
    // remaining categories.
    switch ((item >> 8) & 0xF) {
    case 3: // a fish
        mMsg_set_next_message(window(), fishing_fish_message(item));
        set_talk(j, play, fish_kind(item) >= 0 ? kJudgeMeasure : kJudgeKeepOrTake);
        break;
    case 2:
        // Category 2 is returned without asking, so the item is back in its pocket slot before the
        // text explains it.
        give_back(j);
        mMsg_set_next_message(window(), 6117);
        set_talk(j, play, kJudgeHandBack);
        break;
    default:
        mMsg_set_next_message(window(), 4338);
        set_talk(j, play, kJudgeKeepOrTake);
        break;
    }
}

int32_t answer() { return choice_selected_answer(choice_get_window()); }

void greeting_choice(fishing_judge* j, PlayState* play) {
    // Signal 1 marks the answer as ready. Answer 0 leads to showing another catch, answer 1 to the
    // record text.
    if (demo_board_get(4, 9) != 1) return;
    demo_board_set(4, 9, 0);
    const int32_t a = answer();
    if (a == 0) {
        set_talk(j, play, kJudgeAgain);
    } else if (a == 1) {
        record_told_message();
        set_talk(j, play, kJudgeIdle);
    }
}

void keep_or_take(fishing_judge* j, PlayState* play) {
    if (demo_board_get(4, 9) != 3) return;
    demo_board_set(4, 9, 0);
    // Answer 0 returns the item to the pockets; another answer leaves it with the judge, as
    // nothing puts it back.
    if (answer() == 0) {
        give_back(j);
        set_talk(j, play, kJudgeHandBack);
    } else {
        set_talk(j, play, kJudgeIdle);
    }
}

void hand_back(fishing_judge* j, PlayState* play) {
    const int32_t n = mMsg_current_message_no(window());
    // Waits for one of the two hand-back messages. While a giver is registered the text is held on
    // each call; once there is none, or no hand-over service, it is released and the talk goes
    // idle.
    if (n != 4340 && n != 4368) return;
    const handover_service_table* h = service_table_pointers().handover;
    if (h == nullptr || h->giver == nullptr) {
        mMsg_unlock_advance(window());
        set_talk(j, play, kJudgeIdle);
    } else {
        mMsg_lock_advance(window());
    }
}

void prize(fishing_judge* j, PlayState* play) {
    // Waits for the text's signal, then posts the item and its two parameters for the hand-over.
    // By now shown_item holds the prize, not the fish.
    if (demo_board_get(4, 1) != 2) return;
    demo_board_set(5, 0, static_cast<uint16_t>(j->shown_item));
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    set_talk(j, play, kJudgeIdle);
}

void again(fishing_judge* j, PlayState* play) {
    if (demo_board_get(4, 9) != 2) return;
    set_talk(j, play, kJudgeHide);
    demo_board_set(4, 9, 0);
}

void measure_start(fishing_judge* j, PlayState*) {
    // Rolled once on entry, so the size put into the text is the same one that judge_catch
    // compares.
    j->size = fishing_size_roll(fish_kind(static_cast<uint16_t>(j->shown_item)));
    uint8_t text[16];
    std::memset(text, ' ', sizeof text);
    char digits[12];
    const int32_t n = std::snprintf(digits, sizeof digits, "%d", static_cast<int>(j->size));
    std::memcpy(text, digits, static_cast<size_t>(n));
    // Adds string 670 after one blank. A size of 45 fills bytes 0 and 1, byte 2 stays blank, and
    // the string gets the 13 bytes from byte 3 on.
    string_get(text + n + 1, static_cast<int32_t>(sizeof text) - n - 1, 670);
    mMsg_set_insert_word(window(), 2, text, sizeof text);
}

// Texts for a record holder whose new fish does not beat the record, indexed by fish kind.
constexpr int32_t kNoRecordHeld[3] = {4383, 4384, 4385};

void judge_catch(fishing_judge* j, PlayState* play) {
    if (demo_board_get(4, 9) != 4) return;
    demo_board_set(4, 9, 0);
    fishing_set_message_args();
    const uint16_t fish = static_cast<uint16_t>(j->shown_item);
    const bool holder = player_holds_record();
    tournament_slot* s = slot();
    // An equal size is no new record: against 50, a catch of 50 fails and 51 succeeds. A missing
    // slot ends the same way, since there is nowhere to keep a record.
    if (s == nullptr || j->size <= s->record_size) {
        const int32_t k = fish_kind(fish);
        mMsg_set_next_message(window(), holder && k >= 0 ? kNoRecordHeld[k] : fishing_fish_message(fish) + 1);
        set_talk(j, play, kJudgeIdle);
        return;
    }
    // The holder status was read before the record changes hands below, so a player who has just
    // become holder still gets the newcomer's text.
    mMsg_set_next_message(window(), holder ? 4386 : fishing_fish_message(fish) + 2);
    uint8_t* me = player_current();
    s->record_size = j->size;
    if (me != nullptr) {
        std::memcpy(s->holder, me, sizeof s->holder);
        fishing_record_store(me, j->size);
    }
    uint16_t item = 0;
    // item starts at 0, so a draw that yields nothing is caught by the test below. A random value
    // under 0.5 passes 2 as the fifth argument, others pass 0.
    shop_pick_items(&item, 1, nullptr, 0, random_float01() < 0.5f ? 2 : 0, 8, 0);
    // The prize is handed over only when it reached the pockets; the record stands either way.
    if (item == 0 || me == nullptr || player_pocket_add(me, item, 0) == 0) {
        // Clears the fish's number, so no item is left over from this catch.
        j->shown_item = 0;
        set_talk(j, play, kJudgeIdle);
        return;
    }
    // The field now carries the prize, which prize() posts when the text asks for it.
    j->shown_item = static_cast<int16_t>(item);
    special_insert_item_name(0, item);
    set_talk(j, play, kJudgePrize);
}

using JudgeStart = void (*)(fishing_judge* j, PlayState* play);
// Both tables are indexed by the kJudge numbers and must stay in their order. A null start means
// nothing to do on entry, and the null process at 0 makes the judge idle.
constexpr JudgeStart kStarts[10] = {nullptr, &hide_start, &pockets_start, &shown_start, nullptr,
                                    nullptr, nullptr,     nullptr,        nullptr,      &measure_start};
constexpr JudgeTalkProc kMains[10] = {nullptr,       &hide,      &pockets, &shown, &greeting_choice,
                                      &keep_or_take, &hand_back, &prize,   &again, &judge_catch};

void set_talk_proc(fishing_judge* j, PlayState* play, int32_t n) {
    if (n < 0 || n >= 10) return;
    // The start runs before talk_proc is replaced, so a start that switched the process itself
    // would be overruled by the next line.
    if (kStarts[n] != nullptr) kStarts[n](j, play);
    j->talk_proc = kMains[n];
}

// ---- Talk hooks ------------------------------------------------------------------------------

void greeting(Actor*, PlayState*) { demo_set_talk_message(night() ? 4334 : told() ? 4335 : 4328); }

void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &greeting); }

// Picks the process that fits the text greeting() chose from the same tests. told() is read before
// mark_told(), so the first talk in daylight goes idle after the rules and later ones wait for the
// greeting's choice.
int32_t talk_ready(Actor* actor, PlayState* play) {
    fishing_judge* j = fishing_judge_of(actor);
    if (night()) {
        set_talk(j, play, kJudgeIdle);
    } else if (told()) {
        set_talk(j, play, kJudgeGreetingChoice);
    } else {
        mark_told();
        set_talk(j, play, kJudgeIdle);
    }
    demo_set_talker_ready();
    return 1;
}

int32_t talk_step(Actor* actor) {
    fishing_judge* j = fishing_judge_of(actor);
    PlayState* play = reinterpret_cast<PlayState*>(game_current_state);
    // Runs before the check for the end of the talk, so a process gets its turn on the last call
    // too.
    if (j->talk_proc != nullptr) j->talk_proc(j, play);
    if (demo_is_running(7, actor)) {
        int16_t pose = 5;
        const handover_service_table* h = service_table_pointers().handover;
        // While the judge is the giver of an item his pose changes: 30 for something other than a
        // fish, and 39 for a fish until animation 32 is playing, after which it drops back to 5.
        if (h != nullptr && h->giver == actor && h->item != 0) {
            if (!is_fish(h->item))
                pose = 30;
            else if (j->npc.animation != 32)
                pose = 39;
        }
        j->npc.override_21 = pose;
        return 0;
    }
    // After the talk the target is 10 units along +z from where he stands, the same as at
    // construction.
    if (npc_service_table* t = npc_table()) t->set_walk_target(actor, actor->world.pos.x, actor->world.pos.z + 10.0f);
    return 1;
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw, 2, &talk_offer, &talk_ready, &talk_step};

// Both slots are opened when missing; a kept place puts the judge where he stood last.
void restore_place(Actor* actor) {
    const int32_t type = tournament_type();
    // This byte is the visitor's told mark; a newly opened one starts at 0, so a visitor hears the
    // rules first.
    if (event_slot_b_data(type, 13) == nullptr)
        if (uint8_t* b = event_slot_b_open(type, 13)) b[0] = 0;
    if (const tournament_slot* s = slot()) {
        actor->world.pos.x = s->judge_x;
        actor->world.pos.z = s->judge_z;
    } else if (auto* opened = reinterpret_cast<tournament_slot*>(event_slot_open(type, 0))) {
        // With a record of 0, the first catch of a size above 0 becomes the record. The actor
        // keeps the place it was created at.
        opened->record_size = 0;
    }
    fishing_record_update();
}

void judge_ct(Actor* actor, PlayState* play) {
    npc_service_table* t = npc_table();
    if (t == nullptr || t->ct_begin(actor, play) != 1) return;
    t->ct(actor, play, &kRecord);
    fishing_judge* j = fishing_judge_of(actor);
    j->talk_proc = nullptr;
    j->set_talk_proc = &set_talk_proc;
    j->shown_item = 0;
    j->shown_slot = 0;
    j->size = 0;
    j->menu_seen = 0;
    // Comes before the walk target is set, because that target is computed from the restored
    // position.
    restore_place(actor);
    t->set_walk_target(actor, actor->world.pos.x, actor->world.pos.z + 10.0f);
    actor->collision.weight = 254;
}

void judge_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    const int32_t type = tournament_type();
    event_slot_c_store_position(type, actor);
    if (tournament_slot* s = slot()) {
        // The place is stored in whole units: 1234.7 becomes 1234, which restore_place reads back
        // next time.
        s->judge_x = static_cast<int16_t>(actor->world.pos.x);
        s->judge_z = static_cast<int16_t>(actor->world.pos.z);
    }
}

} // namespace

int32_t fishing_tournament_type(int32_t month) { return month == 6 ? 29 : 54; }

const ActorProfile fishing_judge_profile = {kFishingJudgeProfile,
                                            kPartVillagers,
                                            0,
                                            static_cast<int16_t>(kFishingJudgeId),
                                            3,
                                            sizeof(fishing_judge),
                                            &judge_ct,
                                            &judge_dt,
                                            &special_profile_move,
                                            &special_draw_nothing,
                                            &special_profile_save};

void install_fishing_judge(void) { m_actor_register_profile(kFishingJudgeProfile, &fishing_judge_profile); }
