/*
 * Runs the start-up talk as a numbered state machine in which every state has a main and a few
 * have an init. talk_start enters state 4, and startup_host_talk_end then calls the current main,
 * which reads the board value and the chosen answer, picks the next message and switches state.
 * States 23 to 26 save and, once the talk's demo has ended, raise leave; host_move sees that and
 * has startup_host_leave request the scene change. State 27 is the way out for failures and starts
 * play over. The states share the fields of startup_host, the board word and the current player
 * held in common_data.
 */
#include "actor/special/ac_startup_host.h"

#include <algorithm>
#include <cstring>

#include "actor/control/ac_guest_director.h"
#include "actor/control/ac_lecture_director.h"
#include "actor/npc/npc_event_file.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/camera.h"
#include "game/common_block.h"
#include "game/m_bgm.h"
#include "game/m_clock.h"
#include "game/m_clock_setting.h"
#include "game/m_demo.h"
#include "game/m_errand.h"
#include "game/m_event_talk.h"
#include "game/m_event.h"
#include "game/m_house.h"
#include "game/m_message.h"
#include "game/m_player.h"
#include "game/m_player_lib.h"
#include "game/m_scene.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_menus.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "port/save/travel.h"

namespace {

// One base per villager kind, 40 numbers apart, with ten numbers per kind in the negative table.
// Kind 1 with n = 25 gives 5146 + 25 = 5171.
constexpr int32_t kMessageBases[6] = {5106, 5146, 5186, 5226, 5266, 5306};
constexpr int32_t kNegativeBases[6] = {14830, 14840, 14850, 14860, 14870, 14880};
constexpr uint8_t kImNew[16] = {'I', '\'', 'm', ' ', 'n', 'e', 'w', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// startup_host_leave copies entrance[0] to the exit's direction, entrance[1] to its exit kind and
// entrance[2] to its argument.
struct ExitRecord {
    int32_t scene;
    uint8_t entrance[3];
    int16_t x, z;
};
// Indexed by state - 23, so the row order must follow the save states. Row 0's position and
// direction are only the fallback for a player without a house index of 0 to 3.
constexpr ExitRecord kExits[4] = {
    {7, {0, 1, 1}, 2240, 2240},
    {7, {0, 0, 0}, 1979, 760},
    {7, {0, 0, 0}, 1979, 760},
    {16, {4, 0, 0}, 120, 340},
};
// The three house tables run in parallel, one entry per house index.
constexpr int16_t kHouseX[4] = {2128, 2352, 2128, 2352};
constexpr int16_t kHouseZ[4] = {1488, 1488, 1768, 1768};
constexpr uint8_t kHouseFacing[4] = {1, 7, 1, 7};
// Also indexed by state - 23: state 23 saves with kind 1, 24 and 25 with kind 3, and 26 with kind
// 2.
constexpr int32_t kSaveKinds[4] = {1, 3, 3, 2};

message_window* window() { return mMsg_get_window(); }
int32_t answer() { return choice_selected_answer(choice_get_window()); }
bool waits() { return mMsg_is_waiting_at_continue(window()) != 0; }
// Zero means that nothing waits to be handled. A state clears the word when it takes an answer, so
// one posted value is not acted on twice.
uint16_t board() { return demo_board_get(4, 9); }
void board_clear() { demo_board_set(4, 9, 0); }

void next(startup_host* host, int32_t n) { mMsg_set_next_message(window(), startup_message_no(host, n)); }

void insert_string(int32_t slot, int32_t string_no) {
    uint8_t text[16];
    string_get(text, 16, string_no);
    mMsg_set_insert_word(slot, text, 16);
}

// A missing record and a record with an empty id both count as no player.
bool player_exists(int32_t p) {
    const uint8_t* r = player_record(p);
    return r != nullptr && !player_id_is_empty(r);
}

// The record index of the n-th existing player (-1: none).
int32_t nth_player(int32_t n) {
    // n is counted down only for existing players, because the && skips n-- on the others. With
    // players in records 0 and 2, n = 1 passes over record 0 and returns 2.
    for (int32_t p = 0; p < 4; p++)
        if (player_exists(p) && n-- == 0) return p;
    return -1;
}

// The record is read without a null test, so p must be the index of a record that is there.
bool in_town(int32_t p) { return player_record(p)[kPrInTown] == 1; }

// The index and the pointer are set together, so that both name the same player.
void make_current(int32_t p) {
    common_data.rt.player_no = static_cast<uint8_t>(p);
    common_data.rt.player_record = player_record(p);
}

// The player rule of states 9, 11 and 12 on the n-th existing player: 1 found, 0 away.
int32_t player_rule(startup_host* host, int32_t n) {
    // n is an answer number, not a record index; the two differ as soon as an earlier record is
    // empty.
    const int32_t p = nth_player(n);
    if (p < 0) return 0;
    // The name is inserted before the town test, so it is in place for the reply to either result.
    mMsg_set_insert_word(1, player_record(p), 8);
    if (!in_town(p)) return 0;
    host->chosen_player = p;
    make_current(p);
    return 1;
}

// The travel player rule: 3 stop, 1 a visitor, 2 a player in town, 0 a player away.
int32_t travel_player_rule(startup_host* host) {
    uint8_t name[8];
    // A name that can't be read ends the rule with 3 before any insert word or player is changed.
    if (!startup_card_calls.travel_player_name(name, host->travel_player)) return 3;
    mMsg_set_insert_word(2, name, 8);
    const int32_t slot = startup_card_calls.travel_player_slot(host->travel_player);
    if (slot < 0) return 3;
    // Slots 0 to 3 are this town's records. A higher slot is a visitor, for whom chosen_player and
    // the current player stay as they were.
    if (slot > 3) return 1;
    host->chosen_player = slot;
    make_current(slot);
    // The player has already been made current here, even when the result is 0.
    return in_town(slot) ? 2 : 0;
}

// Results 0 and 1 go straight to a save state, 2 asks first in state 22, and 3 ends in state 27.
void after_travel_rule(startup_host* host, PlayState* play, int32_t r) {
    switch (r) {
    case 0: next(host, 22), startup_set_state(host, play, 24); break;
    case 1: next(host, 24), startup_set_state(host, play, 25); break;
    case 2: next(host, 35), startup_set_state(host, play, 22); break;
    case 3: next(host, 38), startup_set_state(host, play, 27); break;
    default: break;
    }
}

void set_answers(const uint8_t* const* texts, int32_t n) {
    // Answers past n stay null with length 0, and texts past the sixth are ignored.
    const uint8_t* t[6] = {};
    int32_t len[6] = {};
    for (int32_t i = 0; i < n && i < 6; i++) t[i] = texts[i], len[i] = 16;
    choice_set_answers(choice_get_window(), t[0], len[0], t[1], len[1], t[2], len[2], t[3], len[3], t[4], len[4], t[5],
                       len[5]);
}

// The player choice: the existing players' names, then "I'm new" (asking who plays) or choice
// text 41 (deleting) as answer [player count]; four players give their four names alone.
void fill_player_choice(startup_host* host, bool who_plays) {
    uint8_t names[5][16];
    const uint8_t* texts[5];
    int32_t n = 0;
    for (int32_t p = 0; p < 4 && n < 4; p++) {
        if (!player_exists(p)) continue;
        // Names are 8 bytes and answers 16, so the rest of the buffer is filled with blanks first.
        std::memset(names[n], ' ', 16);
        std::memcpy(names[n], player_record(p), 8);
        texts[n] = names[n];
        n++;
    }
    // The extra entry lands at index player_count, which s9 and s19 rely on to tell it from a
    // name. With two players, answers 0 and 1 are names and 2 is the extra entry.
    if (host->player_count < 4) {
        if (who_plays)
            std::memcpy(names[n], kImNew, 16);
        else
            choice_load_answer_text(choice_get_window(), names[n], 41, npc_base(&host->npc));
        texts[n] = names[n];
        n++;
    }
    set_answers(texts, n);
}

// The two-page deletion choice: two names from the first (page 0) or the third record on, then
// choice texts 441 and 41.
void fill_two_page_choice(startup_host* host, int32_t page) {
    uint8_t names[4][16];
    const uint8_t* texts[4];
    for (int32_t i = 0; i < 2; i++) {
        std::memset(names[i], ' ', 16);
        // Page 1 starts at the third existing player (1 * 2 + 0 = 2). If there is no such player
        // the entry stays blank.
        const int32_t p = nth_player(page * 2 + i);
        if (p >= 0) std::memcpy(names[i], player_record(p), 8);
        texts[i] = names[i];
    }
    choice_load_answer_text(choice_get_window(), names[2], 441, npc_base(&host->npc));
    choice_load_answer_text(choice_get_window(), names[3], 41, npc_base(&host->npc));
    texts[2] = names[2];
    texts[3] = names[3];
    set_answers(texts, 4);
}

bool host_demo_runs(startup_host* host) { return demo_is_running(8, npc_base(&host->npc)) != 0; }

// ---- States ---------------------------------------------------------------------------------

void option_state(startup_host* host, PlayState* play, void (*apply)(int32_t), int32_t then) {
    // Only the board is tested here; unlike menu_answer, this does not wait for a continue point.
    if (board() == 0) return;
    apply(answer());
    board_clear();
    startup_set_state(host, play, then);
}
void s0(startup_host* h, PlayState* p) { option_state(h, p, &startup_apply_rumble_option, 4); }
// Sound leads to voice and voice to state 3, where the player either returns to state 4 or starts
// again at sound.
void s1(startup_host* h, PlayState* p) { option_state(h, p, &startup_apply_sound_option, 2); }
void s2(startup_host* h, PlayState* p) { option_state(h, p, &startup_apply_voice_option, 3); }

void s3(startup_host* h, PlayState* p) {
    if (!waits()) return;
    if (answer() == 0) startup_set_state(h, p, 4);
    if (answer() == 1) startup_set_state(h, p, 1);
}

void s4(startup_host* h, PlayState* p) {
    if (board() == 0 || !waits()) return;
    // The board is cleared before the answer is looked at, so an answer other than 0 or 1 leaves
    // state 4 waiting for a new board value.
    board_clear();
    const int32_t a = answer();
    if (a == 1) {
        next(h, 3);
        startup_set_state(h, p, 5);
        return;
    }
    if (a != 0) return;
    // A negative index means there is no travel town, and the choice is then made among this
    // town's players in state 19.
    h->travel_town = startup_card_calls.travel_town_index();
    if (h->travel_town < 0) {
        h->travel_player = -1;
        next(h, 17);
        startup_set_state(h, p, 19);
        return;
    }
    // Town index 1 inserts string 1742.
    insert_string(3, 1741 + h->travel_town);
    // A pending check comes before any traveller is listed: state 13 asks, and state 14 clears it
    // if the answer is 1.
    if (startup_card_calls.travel_check_pending() == 1) {
        next(h, -2);
        startup_set_state(h, p, 13);
        return;
    }
    // No traveller is treated as an error, a single one is taken without asking, and more than one
    // opens the list of state 20.
    h->travel_count = startup_card_calls.travel_player_count();
    if (h->travel_count <= 0) {
        next(h, 38);
        startup_set_state(h, p, 27);
    } else if (h->travel_count == 1) {
        h->travel_player = 0;
        after_travel_rule(h, p, travel_player_rule(h));
    } else {
        // list_start and travel_count must be set before state 20 is entered, because s20_init
        // builds the list from them at once.
        h->list_start = 0;
        next(h, 17);
        startup_set_state(h, p, 20);
    }
}

// A menu state: on board `value` (0: any) at a continue point, the answer picks the next state.
bool menu_answer(int32_t value, int32_t* a) {
    const uint16_t b = board();
    // When a test fails the board is left untouched, so the same value is tried again on the next
    // call. *a is written only when the result is true.
    if (b == 0 || (value != 0 && b != value) || !waits()) return false;
    board_clear();
    *a = answer();
    return true;
}

void s5(startup_host* h, PlayState* p) {
    int32_t a;
    if (!menu_answer(3, &a)) return;
    // Answer 0 goes to the sound option, 1 to rumble, 2 to the menu of state 6 and 3 back to state
    // 4.
    constexpr int32_t kTo[4] = {1, 0, 6, 4};
    if (a >= 0 && a <= 3) startup_set_state(h, p, kTo[a]);
}

void s6(startup_host* h, PlayState* p) {
    int32_t a;
    if (!menu_answer(3, &a)) return;
    switch (a) {
    case 0:
        // A lone player gets message 25 and is not offered for deletion. Four players are spread
        // over two pages in states 11 and 12, and any other count uses the single list of state 9.
        if (h->player_count == 1) {
            const int32_t only = nth_player(0);
            if (only >= 0) make_current(only);
            next(h, 25);
            startup_set_state(h, p, 4);
        } else if (h->player_count == 4) {
            // The answers are filled in before the state changes, because states 9, 11 and 12 have
            // no init to do it.
            fill_two_page_choice(h, 0);
            next(h, 7);
            startup_set_state(h, p, 11);
        } else {
            fill_player_choice(h, false);
            next(h, 7);
            startup_set_state(h, p, 9);
        }
        break;
    case 1: next(h, 13), startup_set_state(h, p, 7); break;
    // This starts the chain 16, 17, 18, which puts the message window away, opens the clock menu
    // and comes back to state 4.
    case 2: startup_set_state(h, p, 16); break;
    case 3: startup_set_state(h, p, 4); break;
    default: break;
    }
}

void s7(startup_host* h, PlayState* p) {
    int32_t a;
    if (!menu_answer(2, &a)) return;
    if (a == 0) startup_set_state(h, p, 4);
    // Answer 1 goes on to the card check; answer 0 backs out without touching the card.
    if (a == 1) startup_set_state(h, p, 8);
}

// The first half of the card states: board 1 turns into 2 with the advance locked. True while
// the card step is to run (board 2).
bool card_phase(void) {
    const uint16_t b = board();
    if (b == 1) {
        // The step itself starts on the next call, which finds the 2 written here. The lock holds
        // the message while the step is repeated over several calls.
        demo_board_set(4, 9, 2);
        mMsg_lock_advance(window());
        return false;
    }
    return b == 2;
}
// Undoes the lock made in card_phase. Each result that leaves a card state must come through here,
// or the window would stay locked.
void card_done(void) {
    mMsg_unlock_advance(window());
    board_clear();
}

void s8(startup_host* h, PlayState* p) {
    if (!card_phase()) return;
    int32_t out = 0;
    const int32_t r = startup_card_calls.check(&out);
    // 25 means the check is still going: the board stays at 2 and the check is called again next
    // time.
    if (r == 25) return;
    // Whatever the result, the talk ends in state 27; only the message differs: 15 for 0, 38 for
    // 22 and 33 for the rest.
    next(h, r == 0 ? 15 : r == 22 ? 38 : 33);
    card_done();
    startup_set_state(h, p, 27);
}

void s9(startup_host* h, PlayState* p) {
    int32_t a;
    if (!menu_answer(4, &a)) return;
    // Answers below player_count are names, and the one after them is the way back to state 4.
    // With three players, answer 3 takes the second branch.
    if (h->player_count == 4 || a < h->player_count) {
        // A player who is away can't be deleted: message 9 is shown and the talk returns to state
        // 4 without the question of state 10.
        if (player_rule(h, a))
            next(h, 8), startup_set_state(h, p, 10);
        else
            next(h, 9), startup_set_state(h, p, 4);
    } else {
        next(h, 12);
        startup_set_state(h, p, 4);
    }
}

void s10(startup_host* h, PlayState* p) {
    int32_t a;
    if (!menu_answer(5, &a)) return;
    if (a == 0) startup_set_state(h, p, 4);
    // Entering state 15 already deletes the player through its init, so this answer is the last
    // point at which the deletion can be declined.
    if (a == 1) startup_set_state(h, p, 15);
}

void two_page(startup_host* h, PlayState* p, int32_t page) {
    int32_t a;
    if (!menu_answer(4, &a)) return;
    if (a == 0 || a == 1) {
        // The page offset turns the answer into a player number: on page 1, answer 1 is 1 + 2 = 3,
        // the fourth existing player.
        if (player_rule(h, a + page * 2))
            next(h, 8), startup_set_state(h, p, 10);
        else
            next(h, 9), startup_set_state(h, p, 4);
    } else if (a == 2) {
        // The choice is refilled for the other page before switching to the state that reads it,
        // so names and page agree.
        fill_two_page_choice(h, 1 - page);
        next(h, 34);
        startup_set_state(h, p, page == 0 ? 12 : 11);
    } else if (a == 3) {
        next(h, 12);
        startup_set_state(h, p, 4);
    }
}
void s11(startup_host* h, PlayState* p) { two_page(h, p, 0); }
void s12(startup_host* h, PlayState* p) { two_page(h, p, 1); }

void s13(startup_host* h, PlayState* p) {
    // As in option_state, the answer is taken without waiting for a continue point.
    if (board() == 0) return;
    const int32_t a = answer();
    board_clear();
    if (a == 0) startup_set_state(h, p, 4);
    if (a == 1) startup_set_state(h, p, 14);
}

void s14(startup_host* h, PlayState* p) {
    if (!card_phase()) return;
    // -1 ends the talk in state 27 and 1 returns to state 4. With other results the board stays at
    // 2, so the call is made again.
    const int32_t r = startup_card_calls.travel_clear();
    if (r == -1) {
        card_done();
        next(h, -4);
        startup_set_state(h, p, 27);
    } else if (r == 1) {
        card_done();
        next(h, -6);
        startup_set_state(h, p, 4);
    }
}

// Runs once, on entry, before s15 drives the card's delete step over the following calls.
void s15_init(startup_host* h, PlayState*) { startup_delete_player(h->chosen_player); }
void s15(startup_host* h, PlayState* p) {
    if (!card_phase()) return;
    int32_t out = 0;
    const int32_t r = startup_card_calls.delete_step(&out);
    if (r == 0) {
        card_done();
        // Lowered only once the card step has succeeded. The count must match the existing
        // records, since the choices use it as the index of their extra entry.
        h->player_count--;
        startup_set_state(h, p, 4);
    } else if (r == 2 || r == 22) {
        card_done();
        insert_string(4, 1741 + r);
        next(h, r == 2 ? 33 : 38);
        startup_set_state(h, p, 27);
    }
}

void s16(startup_host* h, PlayState* p) {
    if (waits()) startup_set_state(h, p, 17);
}
// The window is hidden but keeps its state, so the same talk can go on after the clock menu.
void s17_init(startup_host*, PlayState*) { mMsg_hide_keep_state(window()); }
void s17(startup_host* h, PlayState* p) {
    // The menu must not be requested until the window has really been suspended.
    if (mMsg_is_suspended(window())) startup_set_state(h, p, 18);
}
void s18_init(startup_host*, PlayState* p) {
    submenu_request_window(&p->submenu, kSubmenuClock, 0, 0);
    // The resume is requested straight away, and s18 then waits for both the menu to close and the
    // window to show again.
    mMsg_resume_from_suspend(window());
}
void s18(startup_host* h, PlayState* p) {
    // Both conditions are needed: the advance is to reach a visible window, with no menu over it.
    if (p->submenu.menu_open || !mMsg_is_not_hidden(window())) return;
    mMsg_request_advance(window());
    startup_set_state(h, p, 4);
}

// Refilled on each entry, so coming back from state 21 shows the names again.
void s19_init(startup_host* h, PlayState*) { fill_player_choice(h, true); }
void s19(startup_host* h, PlayState* p) {
    int32_t a;
    if (!menu_answer(6, &a)) return;
    // The entry after the names is the new player, who gets the first empty record. With records 0
    // and 2 in use, answer 2 picks record 1.
    if (a == h->player_count) {
        for (int32_t q = 0; q < 4; q++)
            if (!player_exists(q)) {
                h->chosen_player = q;
                break;
            }
        next(h, 19);
        startup_set_state(h, p, 26);
        return;
    }
    const int32_t q = nth_player(a);
    // An answer without a player changes nothing; the state waits for the next board value.
    if (q < 0) return;
    h->chosen_player = q;
    make_current(q);
    // A player in town goes on to the save of state 23; one who is away is asked in state 21
    // first.
    if (in_town(q))
        next(h, 18), startup_set_state(h, p, 23);
    else
        next(h, 29), startup_set_state(h, p, 21);
}

void s20_init(startup_host* h, PlayState* p) {
    uint8_t names[4][16];
    const uint8_t* texts[4];
    const bool paged = h->travel_count > 4;
    // Up to four travellers fit on one page. Above that, each page holds three names at most plus
    // the paging entry: seven travellers give pages of 3, 3 and 1.
    const int32_t shown = paged ? std::min(3, h->travel_count - h->list_start) : h->travel_count;
    int32_t n = 0;
    for (; n < shown; n++) {
        std::memset(names[n], ' ', 16);
        if (!startup_card_calls.travel_player_name(names[n], h->list_start + n)) {
            next(h, 38);
            // This changes state from inside an init. It holds because startup_set_state stores
            // state 20 before it runs the init, so 27 is written last.
            startup_set_state(h, p, 27);
            return;
        }
        texts[n] = names[n];
    }
    // Reset on each entry, so that an unpaged list doesn't keep the paging index of an earlier
    // one.
    h->more_answer = -1;
    if (paged) {
        choice_load_answer_text(choice_get_window(), names[n], 441, npc_base(&h->npc));
        texts[n] = names[n];
        // Remembers the index of the paging entry and then counts it as an answer: after three
        // names it is 3, and n becomes 4.
        h->more_answer = n++;
    }
    set_answers(texts, n);
}
void s20(startup_host* h, PlayState* p) {
    int32_t a;
    if (!menu_answer(6, &a)) return;
    if (a == h->more_answer) {
        // Moves on by a page and wraps to the start: with seven travellers the start goes 0, 3, 6,
        // then 9 is past the end and becomes 0.
        h->list_start += 3;
        if (h->list_start >= h->travel_count) h->list_start = 0;
        next(h, -1);
        // Entering the same state again is deliberate: it reruns s20_init, which builds the new
        // page.
        startup_set_state(h, p, 20);
        return;
    }
    // The answer counts within the page, so answer 1 on the page starting at 3 is traveller 4.
    h->travel_player = h->list_start + a;
    after_travel_rule(h, p, travel_player_rule(h));
}

void s21(startup_host* h, PlayState* p) {
    int32_t a;
    if (!menu_answer(7, &a)) return;
    if (a == 0) startup_set_state(h, p, 23);
    // Going back to state 19 runs its init, which fills the player choice anew.
    if (a == 1) startup_set_state(h, p, 19);
}
void s22(startup_host* h, PlayState* p) {
    int32_t a;
    if (!menu_answer(1, &a)) return;
    if (a == 0) startup_set_state(h, p, 24);
    if (a == 1) startup_set_state(h, p, 4);
}

// A pending clock change: the chosen time moved on by the time of day passed since it was
// chosen becomes the game's time.
void apply_pending_clock(void) {
    clock_pending_setting& pending = clock_setting_pending();
    if (!pending.pending) return;
    RtcDateTime now;
    rtc_now(&now);
    RtcDateTime elapsed = now;
    // Subtracting the time of choosing from the present leaves the time passed. For 10:00:00
    // chosen at 14:05:10 and applied at 14:07:40, that is 0:02:30, and the clock is set to
    // 10:02:30.
    rtc_sub_seconds(&elapsed, pending.chosen_at.sec);
    rtc_sub_minutes(&elapsed, pending.chosen_at.min);
    rtc_sub_hours(&elapsed, pending.chosen_at.hour);
    // Only the time of day is carried over, so the date is dropped before elapsed is added to the
    // chosen date and time.
    elapsed.day = 0;
    elapsed.month = 0;
    elapsed.year = 0;
    RtcDateTime set = pending.chosen;
    rtc_add(&set, &elapsed);
    rtc_set_now(&set);
    // Noted when the new time lies before the one the clock showed until now.
    if (rtc_later(now, set)) common_data.rt.clock_moved_back[1] = 1;
    clock_update();
}

void save_state(startup_host* h, PlayState* p) {
    const uint16_t b = board();
    // The preparation runs once: the board is moved to 2 here, and later calls go to the save
    // step.
    if (b == 1) {
        demo_board_set(4, 9, 2);
        mMsg_lock_advance(window());
        RtcDateTime now;
        rtc_now(&now);
        // A last save later than the present time means that the clock was moved back since then.
        if (rtc_later(common_data.save.header.save_time, now)) {
            common_data.rt.clock_moved_back[0] = 1;
            common_data.rt.clock_moved_back[1] = 1;
        }
        // Applied before the birthday rule and the save step, so that any time they read is the
        // new one.
        apply_pending_clock();
        // Only state 23 settles the birthday bit. It is cleared as well as set, so a bit from an
        // earlier start does not linger.
        if (h->state == 23) {
            uint8_t* record = player_record(h->chosen_player);
            uint32_t flags;
            // The record is a byte array, so the word is copied out and back rather than read
            // through a cast pointer.
            std::memcpy(&flags, record + kPrFlagsWord, 4);
            flags = startup_birthday_due(h->chosen_player) ? (flags | kPrBirthdayDue) : (flags & ~kPrBirthdayDue);
            std::memcpy(record + kPrFlagsWord, &flags, 4);
        }
    } else if (b == 2) {
        int32_t out = 0;
        const int32_t r =
            startup_card_calls.save_step(h->chosen_player, h->travel_player, kSaveKinds[h->state - 23], &out);
        // The save layer ends a request with 0 and its outcome in the out word (2 refused); 2 is
        // a save that failed, told as a card error rather than written again every frame.
        if (r == 0 && out == 0) {
            // Success does not change state: startup_host_leave needs the number 23 to 26 to
            // choose the exit.
            card_done();
        } else if (r == 0 || r == 7) {
            card_done();
            next(h, -7);
            startup_set_state(h, p, 27);
            return;
        } else if (r == 2 || r == 22) {
            card_done();
            next(h, 33);
            startup_set_state(h, p, 27);
            return;
        }
    }
    // Leaving waits until the talk's demo has ended. The failure branches return above, so they
    // never raise leave.
    if (!host_demo_runs(h)) h->leave = 1;
}

void s27(startup_host* h, PlayState* p) {
    // The closing message is allowed to finish first. Moving to state 28 afterwards makes sure
    // play is started over just once.
    if (host_demo_runs(h)) return;
    startup_play_over(p);
    startup_set_state(h, p, 28);
}

// Indexed by state number, so the order matters. States 23 to 26 share save_state, and 28 has no
// main, which startup_host_talk_end tests for.
constexpr StartupStateProc kMain[29] = {&s0,         &s1,         &s2,         &s3,  &s4,    &s5,  &s6,  &s7,
                                        &s8,         &s9,         &s10,        &s11, &s12,   &s13, &s14, &s15,
                                        &s16,        &s17,        &s18,        &s19, &s20,   &s21, &s22, &save_state,
                                        &save_state, &save_state, &save_state, &s27, nullptr};

// States not named here have no init; their choices must be ready before they are entered.
StartupStateProc init_of(int32_t n) {
    switch (n) {
    case 15: return &s15_init;
    case 17: return &s17_init;
    case 18: return &s18_init;
    case 19: return &s19_init;
    case 20: return &s20_init;
    default: return nullptr;
    }
}

// ---- Procedures -------------------------------------------------------------------------------

void write_request(Actor* actor) { special_write_request(actor, 4, 0, 0, 0, 0, 0); }

void talk_request_start(Actor*, PlayState*);
void talk_request(Actor* actor, PlayState*) { demo_queue_request(8, actor, &talk_request_start); }
void talk_request_start(Actor* actor, PlayState*) {
    // Message 0 is the base number itself, for example 5106 for kind 0.
    demo_set_talk_message(startup_message_no(startup_host_of(actor), 0));
    demo_set_talk_camera(1);
}

int32_t talk_start(Actor* actor, PlayState* play) {
    startup_host* h = startup_host_of(actor);
    startup_set_state(h, play, 4);
    demo_set_talker_ready();
    h->talk_over = 0;
    // The request is dropped once the talk has begun; own_think sets it again only while talk_over
    // is 0.
    h->npc.talk_request = nullptr;
    demo_set_talk_end_mode(1);
    insert_string(4, pc_is_travel_arrival() ? 1742 : 1741);
    return 1;
}

void own_think(Actor* actor, PlayState*, int32_t mode) {
    startup_host* h = startup_host_of(actor);
    if (mode == 0) {
        write_request(actor);
        return;
    }
    // talk_over, set when the conversation ends, keeps the host from asking for a second talk
    // while the scene change is on its way.
    if (h->npc.action_state == 255 && !h->talk_over) h->npc.talk_request = &talk_request;
}

void own_talk(Actor* actor, PlayState* play, int32_t mode) {
    npc_service_table* t = service_table_pointers().npc;
    if (t == nullptr) return;
    if (mode == 0) {
        // own_think is installed before the first think call.
        npc_of(actor)->own_think = reinterpret_cast<void*>(&own_think);
        t->think(actor, play, 6, 0);
        return;
    }
    // The second think mode runs only when the first returns 0.
    if (t->think(actor, play, -1, 1) == 0) t->think(actor, play, -1, 2);
}

void host_move(Actor* actor, PlayState* play) {
    startup_host* h = startup_host_of(actor);
    if (npc_service_table* t = service_table_pointers().npc) t->main_move(actor, play);
    // leave is cleared only when the exit was accepted; otherwise the request is made again on the
    // next move.
    if (h->leave == 1 && startup_host_leave(h, play)) h->leave = 0;
    event_talk_player_wait(play);
}

const npc_ct_record kRecord = {&host_move,  &special_main_draw,    5, &special_draw_nothing,
                               &talk_start, &startup_host_talk_end};

void host_ct(Actor* actor, PlayState* play) {
    // If the framework refuses the actor, nothing below is set up.
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_talk))) return;
    startup_host* h = startup_host_of(actor);
    actor->collision.weight = 255;
    h->player_count = 0;
    for (int32_t p = 0; p < 4; p++)
        if (player_exists(p)) h->player_count++;
    startup_hold_player(play);
    startup_fixed_camera(play);
    startup_restore_sound_options();
    // Shown at once: the framework takes the requested flag over each frame.
    h->npc.hidden = h->npc.requested_hidden = 0;
    h->npc.flags = 0x1000;
    const int32_t kind = npc_actor_kind(&h->npc);
    // A kind outside 0 to 5 falls back to kind 0 for both bases, the same rule as in
    // startup_kind_message_no.
    h->message_base = kMessageBases[(kind >= 0 && kind <= 5) ? kind : 0];
    h->negative_base = kNegativeBases[(kind >= 0 && kind <= 5) ? kind : 0];
    h->leave = 0;
    // -1 stands for no travel player, and save_step is given it as such when a town player starts.
    h->travel_player = -1;
    h->travel_town = -1;
    h->more_answer = -1;
}

} // namespace

int32_t startup_message_no(const startup_host* host, int32_t n) {
    // The negative table starts at n = -1: for kind 2, -1 gives 14850 and -7 gives 14850 + 7 - 1 =
    // 14856.
    return n >= 0 ? host->message_base + n : host->negative_base - n - 1;
}

int32_t startup_kind_message_no(int32_t kind, int32_t n) {
    const int32_t k = kind >= 0 && kind <= 5 ? kind : 0;
    return n >= 0 ? kMessageBases[k] + n : kNegativeBases[k] - n - 1;
}

void startup_set_state(startup_host* host, PlayState* play, int32_t n) {
    // A number outside the table is ignored and the present state goes on.
    if (n < 0 || n > 28) return;
    host->state = n;
    host->state_main = kMain[n];
    // The init comes last because it may itself switch state, as s20_init does; storing afterwards
    // would undo that.
    if (StartupStateProc init = init_of(n)) init(host, play);
}

void startup_play_over(PlayState* play) {
    play->transition_type = 4;
    // Closed with the wipe, play goes to the title once the music is quiet.
    play->transition_request = 5;
    player_lib_request_service_2(play);
    m_actor_save_all(play);
}

int32_t startup_host_talk_end(Actor* actor) {
    startup_host* h = startup_host_of(actor);
    // The main runs before the demo test on purpose: on the call that finds the demo ended,
    // save_state still gets to raise leave and s27 to start play over.
    if (h->state_main != nullptr) h->state_main(h, play_running);
    if (host_demo_runs(h)) return 0;
    write_request(actor);
    h->talk_over = 1;
    return 1;
}

bool startup_host_leave(startup_host* host, PlayState* play) {
    // Only the four save states have an exit; the result is used as the row in the exit tables.
    if (host->state < 23 || host->state > 26) return false;
    const int32_t exit = host->state - 23;
    const ExitRecord& r = kExits[exit];
    SceneExit e{};
    e.scene = r.scene;
    e.direction = r.entrance[0];
    e.exit_kind = r.entrance[1];
    e.argument = r.entrance[2];
    e.x = r.x;
    e.z = r.z;
    e.transition = 3;
    uint8_t* record = player_record(host->chosen_player);
    RtcDateTime now;
    rtc_now(&now);
    if (exit == 0) {
        const int32_t house = house_of_player(host->chosen_player);
        // Without a house index in range, the position and direction from kExits stay.
        if (house >= 0 && house <= 3) {
            e.x = kHouseX[house];
            e.z = kHouseZ[house];
            e.direction = kHouseFacing[house];
            e.door_name = static_cast<uint16_t>(0x5800 + house);
        }
        common_data.rt.scene_entry_kind = 1;
        // Cleared first, so that no earlier villager id is left when there is no birthday or no
        // friend is found.
        std::memset(record + kPrVillagerId, 0, 2);
        uint32_t flags;
        std::memcpy(&flags, record + kPrFlagsWord, 4);
        // At most one extra actor is chosen, in the order birthday, unsaved quit, gift visit.
        if (flags & kPrBirthdayDue) {
            common_data.rt.pending_extra_actor[1] = kGuestDirectorProfile;
            const int32_t v = startup_best_friend_villager(host->chosen_player);
            if (v >= 0) std::memcpy(record + kPrVillagerId, common_data.save.villagers[v], 2);
            // Records the year of this birthday visit in the player's record.
            std::memcpy(record + kPrLastBirthdayYear, &now.year, 2);
        } else if (common_data.rt.player.unsaved_quit_visit_due == 1) {
            common_data.rt.pending_extra_actor[1] = kLectureDirectorProfile;
        } else if (startup_visit_gift_due(host->chosen_player)) {
            common_data.rt.pending_extra_actor[1] = kGuestDirectorProfile;
        }
    } else if (exit == 1 || exit == 2) {
        common_data.rt.entry_word = 23;
        if (common_data.rt.player.unsaved_quit_visit_due == 1)
            common_data.rt.pending_extra_actor[1] = kLectureDirectorProfile;
        common_data.rt.scene_entry_kind = 4;
    } else {
        common_data.rt.scene_entry_kind = 3;
        event_clear_pending();
    }
    // A refused request returns false and host_move tries again, repeating the writes above. The
    // music and the flags below wait until the change is accepted.
    if (scene_request_change(play, &e, 1) != 1) return false;
    bgm_start_kind1(4546);
    switch (exit) {
    case 0: common_data.rt.after_start = startup_after_start_allowed() ? 1 : 0; break;
    case 1:
        common_data.rt.after_start = 1;
        common_data.rt.arrival = 1;
        break;
    case 2:
        common_data.rt.arrival = 1;
        // A traveller gets the after-start flag only if the current town is found in the record's
        // town list.
        common_data.rt.after_start = player_town_find_current(record + kPrTowns, 8) >= 0 ? 1 : 0;
        break;
    default: break;
    }
    return true;
}

bool startup_after_start_allowed(void) {
    if (!event_player_flag_a()) return true;
    // The search answers an empty slot when no delivery is active.
    const uint8_t* errand = quest_find_active();
    // The state is tested before the type, so the kinds below block only while the errand is a
    // delivery.
    if (errand == nullptr || errand_state(errand) != kErrandDelivery) return true;
    switch (errand_type(errand)) {
    case 3:
    case 4:
    case 5:
    case 12:
    case 14: return false;
    default: return true;
    }
}

bool startup_visit_gift_due(int32_t player) {
    if (event_special_period_kind() != 0) return false;
    const uint8_t* record = player_record(player);
    // The flag number is 14 plus the player within the group in the upper bits: player 2 tests
    // 0x20000010. When set, it settles the matter without the pocket and list tests.
    if (event_flag_test((1u << 29) | (14u + static_cast<uint32_t>(player)))) return true;
    if (player_pocket_find(record, 0) < 0) return false;
    // Either completed list is enough, as long as its own event, 31 for list A or 28 for list B,
    // has not been told yet.
    return (player_list_a_complete() && !player_event_told(31)) || (player_list_b_complete() && !player_event_told(28));
}

void startup_hold_player(PlayState* play) {
    player_lib_request_74(play, 0, nullptr);
    // The player list may be empty, in which case there is no actor to flag.
    if (Actor* player = play->actors.lists[kPartPlayer].head) player->flags |= 0x80;
}

void startup_fixed_camera(PlayState* play) {
    camera_set_request_priority(play, 0);
    const Vec3f eye{100.0f, 60.0f, 60.0f};
    const Vec3f look{100.0f, 130.0f, 210.0f};
    camera_request_kind6(play, &eye, &look, 40.0f, 0, 100.0f, 400.0f, 5);
}

void startup_restore_sound_options(void) {
    const uint8_t sound = common_data.save.options[kOptionSound];
    const uint8_t voice = common_data.save.options[kOptionVoice];
    // The saved bytes are used only within 0 to 2; a larger value falls back to 0.
    sound_set_output_mode(sound <= 2 ? sound : 0);
    sound_environment_level(voice <= 2 ? voice : 0);
}

// The instance size is that of startup_host, not npc_actor, because host_ct and the states write
// the fields that follow npc.
const ActorProfile startup_host_profile = {kStartupHostProfile,
                                           kPartVillagers,
                                           0,
                                           static_cast<int16_t>(kStartupHostId),
                                           3,
                                           sizeof(startup_host),
                                           &host_ct,
                                           &special_profile_dt,
                                           &special_profile_move,
                                           &special_draw_nothing,
                                           &special_profile_save};
