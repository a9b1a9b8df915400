/*
 * Runs the clerk's conversation as a machine of thirty numbered processes, each with an optional
 * start function and an optional step. The talk opens in process 0, whose step turns the player's
 * answer into a branch: letters, loan, savings or letter keeping. Each later step waits for the
 * message window, a submenu, the handover table or a cell of the demo board before it switches on.
 * Several processes share functions and find their successor in next_process or awaited, so the
 * code before them must fill those fields first. Menu flags are recomputed along the way, which
 * also refreshes the loan words shown in the messages.
 */
#include "actor/special/ac_post_clerk.h"

#include "actor/special/ac_lost_keeper.h"
#include "actor/special/ac_mail_carrier.h"
#include "actor/special/ac_police_officer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bg_item/bg_police_item.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_house.h"
#include "game/m_land.h"
#include "game/m_loan_window.h"
#include "game/m_mail.h"
#include "game/m_message.h"
#include "game/m_post_office.h"
#include "game/menu_runtime.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"

// Indexed by the three menu flag bits: flags 3, many letters and a loan, gives 2221. A loan and
// the house offer exclude each other, so entries 6 and 7 only repeat 2 and 3.
const int32_t kPostClerkGreeting[8] = {12755, 12753, 2225, 2221, 2257, 2255, 2225, 2221};
const int32_t kPostClerkAfterBusiness[8] = {12759, 12757, 2267, 2265, 2271, 2269, 2267, 2265};

namespace {

constexpr int32_t kLetterStorageSlots = 10;
constexpr int32_t kLoanWindow = 7, kBankWindow = 22, kPocketWindow = 1;
constexpr int32_t kLetterDisplayProfile = 82;
// The letter results' lines and the process that follows each.
constexpr int32_t kResultLine[5] = {2275, 2233, 2273, 2229, 7127};
// Result 0 resumes the window and goes on to 23, result 1 waits for the clerk to take the letter,
// and results 2 to 4 start the hand-back at process 6.
constexpr int32_t kResultProcess[5] = {2, 3, 6, 6, 6};
// The hand-back reminder by returned-letter reason 1-3.
constexpr int32_t kReminder[4] = {0, 2273, 2229, 7127};
constexpr uint32_t kSavingsOffset = 0x122C;

post_clerk_actor* clerk_of(Actor* actor) { return post_clerk_of(actor); }
Actor* base(post_clerk_actor* c) { return npc_base(&c->npc); }
message_window* window() { return mMsg_get_window(); }
uint8_t* current_record() { return common_data.rt.player_record; }

// Copies the bytes, so the offset need not be aligned; without a record the value is 0.
int32_t s32_at(const uint8_t* record, uint32_t offset) {
    int32_t v = 0;
    if (record != nullptr) std::memcpy(&v, record + offset, sizeof v);
    return v;
}

// Sets the line that follows the current one, while show replaces the line at once and asks the
// window to advance. Both add the clerk's offset, so callers pass the first clerk's numbers.
void say(const post_clerk_actor* c, int32_t m) { mMsg_set_next_message(window(), m + c->message_offset); }
void show(const post_clerk_actor* c, int32_t m) {
    mMsg_change_message_now(window(), m + c->message_offset);
    mMsg_request_advance(window());
}
bool shows(const post_clerk_actor* c, int32_t m) { return mMsg_current_message_no(window()) == m + c->message_offset; }
bool at_continue() { return mMsg_is_waiting_at_continue(window()) != 0; }
// The board cell keeps its value until cleared, so processes that wait here clear it in their
// start function; otherwise a mark left by an earlier line would count for the new one.
bool at_mark() { return at_continue() && demo_board_get(4, 9) != 0; }
int32_t answer() { return window()->choice.chosen_answer; }
// The window picks up again where it was suspended, on a new page.
void resume_if_suspended() {
    if (mMsg_is_suspended(window())) mMsg_resume(window(), 1);
}
uint8_t handover_state() {
    const handover_service_table* h = service_table_pointers().handover;
    return h != nullptr ? h->state : 0;
}
bool menu_closed(PlayState* play) { return play->submenu.menu_open == 0; }

// Goes through the pointer that clerk_ct stores in the actor, so no process can be set before the
// constructor has run.
void set_process(post_clerk_actor* c, PlayState* play, int32_t n) { c->set_talk_proc(c, play, n); }
void to(Actor* actor, PlayState* play, int32_t n) { set_process(clerk_of(actor), play, n); }

// The word is a fixed sixteen bytes padded with spaces and has no terminator; longer text is cut.
void insert_text(int32_t slot, const char* text) {
    uint8_t word[16];
    std::memset(word, ' ', sizeof word);
    const size_t n = std::min(std::strlen(text), sizeof word);
    std::memcpy(word, text, n);
    mMsg_set_insert_word(slot, word, static_cast<int32_t>(sizeof word));
}

// The return line: many letters end the talk, else the clerk offers more.
void return_line(post_clerk_actor* c, PlayState* play) {
    // The flags are taken afresh because the letter just stored may have raised the count above
    // four.
    c->menu_flags = post_clerk_menu_flags(c);
    if (c->menu_flags & kClerkManyLetters) {
        c->many_letters = 1;
        say(c, 2235);
        set_process(c, play, 1);
    } else {
        say(c, 2237);
        set_process(c, play, 29);
    }
}

void menu(post_clerk_actor* c, PlayState* play) {
    c->menu_flags = post_clerk_menu_flags(c);
    int32_t a = answer();
    // Without a loan or a house offer the middle choice is missing, so the second answer has to
    // count as the third. With flags 0, answer 1 becomes 2 and leads to 16 for a visitor or 17 for
    // a resident.
    if ((c->menu_flags & (kClerkOwesLoan | kClerkHouseOffer)) == 0 && a > 0) a++;
    int32_t next = 1;
    switch (a) {
    case 0:
        if (c->menu_flags & kClerkManyLetters) {
            c->many_letters = 1;
            // Process 1 has neither start nor step: the clerk does nothing more and the talk runs
            // out with the messages.
            next = 1;
        } else {
            next = 21;
        }
        break;
    case 1: next = c->menu_flags & kClerkHouseOffer ? 24 : 11; break;
    case 2: next = mLd_player_is_visitor() ? 16 : 17; break;
    default: next = 1; break;
    }
    demo_board_set(4, 9, 0);
    set_process(c, play, next);
}

// ---- Processes ------------------------------------------------------------------------------

void start_0(Actor*, PlayState*) { demo_board_set(4, 9, 0); }
void step_0(Actor* a, PlayState* play) {
    if (at_mark()) menu(clerk_of(a), play);
}
void start_2(Actor*, PlayState*) { resume_if_suspended(); }
// Shared by processes 2, 14 and 27. Once the window is back in view the advance is unlocked and
// next_process decides where to go, so it must be set before any of the three is entered.
void step_2(Actor* a, PlayState* play) {
    if (!mMsg_is_not_hidden(window())) return;
    mMsg_unlock_advance(window());
    to(a, play, clerk_of(a)->next_process);
}
// Entered after an accepted letter and also after a loan payment. next_process, 5 or 15
// respectively, tells the two apart when process 2 is reached.
void step_3(Actor* a, PlayState* play) {
    if (handover_state() != 2) return;
    demo_board_set(4, 1, 8);
    to(a, play, 4);
}
void step_4(Actor* a, PlayState* play) {
    post_clerk_actor* c = clerk_of(a);
    if (c->npc.action_kind != 5) return;
    // The display is looked up once at construction and may be absent; the talk then goes on
    // without the count being marked.
    if (c->display != nullptr) reinterpret_cast<letter_display*>(c->display)->count_pending = 1;
    set_process(c, play, 2);
}
void step_5(Actor* a, PlayState* play) {
    if (at_continue()) return_line(clerk_of(a), play);
}
// A refused letter runs through 6, 7, 2, 8, 9 and 10 before the clerk offers more. This first step
// waits for handover state 2, and process 7 then puts 9 on the board where an accepted letter puts
// 8.
void step_6(Actor* a, PlayState* play) {
    if (handover_state() == 2) to(a, play, 7);
}
void start_7(Actor* a, PlayState*) {
    clerk_of(a)->npc.override_21 = 44; // his talk animation while the letter is handed over
    demo_board_set(4, 1, 9);
}
void step_7(Actor* a, PlayState* play) {
    post_clerk_actor* c = clerk_of(a);
    // Waits for action kind 13 to end, then passes through process 2 so that the suspended window
    // is visible again before the reminder is shown.
    if (c->npc.action_kind == 13) return;
    c->next_process = 8;
    set_process(c, play, 2);
}
void start_8(Actor* a, PlayState*) {
    post_clerk_actor* c = clerk_of(a);
    const int32_t r = c->returned_reason;
    // Reasons 1 to 3 repeat the line step_22 showed for the same refusal: reason 2 gives 2229, as
    // result 3 did.
    if (r >= 1 && r <= 3) show(c, kReminder[r]);
    mMsg_unlock_advance(window());
    // Ends the animation override that start_7 set.
    c->npc.override_21 = -1;
}
void step_8(Actor* a, PlayState* play) {
    if (demo_board_get(4, 1) == 13) to(a, play, 9);
}
// Holds the player on the current line until the handover table has no giver left. step_9 lifts
// the lock after it has changed the message.
void start_9(Actor*, PlayState*) { mMsg_lock_advance(window()); }
void step_9(Actor* a, PlayState* play) {
    const handover_service_table* h = service_table_pointers().handover;
    if (h != nullptr && h->giver != nullptr) return;
    post_clerk_actor* c = clerk_of(a);
    const int32_t r = c->returned_reason;
    show(c, r == 2 ? 11738 : r == 3 ? 11742 : 11740);
    // Process 10 clears the board mark here, before the advance is unlocked, so the mark it waits
    // for has to come from the line just shown.
    set_process(c, play, 10);
    mMsg_unlock_advance(window());
}
void start_10(Actor*, PlayState*) { demo_board_set(4, 9, 0); }
void step_10(Actor* a, PlayState* play) {
    if (at_mark()) return_line(clerk_of(a), play);
}
void step_11(Actor* a, PlayState* play) {
    if (shows(clerk_of(a), 2259) && at_continue()) to(a, play, 12);
}
void start_hide(Actor*, PlayState*) { mMsg_hide_then_wait(window()); }
// Serves processes 12, 18, 21 and 25 and steps to the next number, so each must stay directly in
// front of the process that opens its window: 13, 19, 22 and 26.
void step_hide(Actor* a, PlayState* play) {
    if (mMsg_is_suspended(window())) to(a, play, clerk_of(a)->talk_process + 1);
}
void start_13(Actor* a, PlayState* play) {
    submenu_request_window(&play->submenu, kLoanWindow, 0, 0);
    // Kept so that post_clerk_loan_line can tell a payment from a window closed without one.
    clerk_of(a)->loan_at_window = loan_of(current_record());
}
void step_13(Actor* a, PlayState* play) {
    if (!menu_closed(play)) return;
    post_clerk_actor* c = clerk_of(a);
    set_process(c, play, post_clerk_loan_line(c));
}
void start_14(Actor* a, PlayState*) {
    clerk_of(a)->next_process = 15;
    resume_if_suspended();
}
// Used by 15 and by 28 after the bank window. The flags are recomputed because the business may
// have changed the loan, and the line must match the choices that menu will read.
void start_after_business(Actor* a, PlayState*) {
    post_clerk_actor* c = clerk_of(a);
    c->menu_flags = post_clerk_menu_flags(c);
    say(c, kPostClerkAfterBusiness[c->menu_flags & 7]);
}
void step_to_menu(Actor* a, PlayState* play) {
    if (at_continue()) to(a, play, 0);
}
void start_16(Actor* a, PlayState*) {
    say(clerk_of(a), 7123);
    clerk_of(a)->awaited = 7123;
}
// Compares with awaited, which start_16 sets for process 16 and step_19 for process 20.
void step_awaited(Actor* a, PlayState* play) {
    if (shows(clerk_of(a), clerk_of(a)->awaited)) to(a, play, 15);
}
void start_17(Actor* a, PlayState*) {
    say(clerk_of(a), 7143);
    clerk_of(a)->awaited = 7143;
}
void step_17(Actor* a, PlayState* play) {
    if (shows(clerk_of(a), clerk_of(a)->awaited) && at_continue()) to(a, play, 18);
}
void start_19(Actor*, PlayState* play) {
    submenu_request_window(&play->submenu, kPocketWindow, 14, 0);
    mail_clear(play->submenu.menu_letter);
}
void step_19(Actor* a, PlayState* play) {
    if (!menu_closed(play)) return;
    post_clerk_actor* c = clerk_of(a);
    show(c, 2281);
    c->awaited = 2281;
    c->next_process = 20;
    set_process(c, play, 2);
}
void start_22(Actor*, PlayState* play) {
    submenu_request_window(&play->submenu, kPocketWindow, 7, 0);
    // The buffer is emptied as the window opens, so a letter found in it at closing was chosen
    // this time. An empty one gives result 0.
    mail_clear(play->submenu.menu_letter);
}
void step_22(Actor* a, PlayState* play) {
    if (!menu_closed(play)) return;
    post_clerk_actor* c = clerk_of(a);
    // The check comes before show because it fills insert word 0 with the addressee's name. It
    // sets next_process itself for an accepted letter; only result 0 needs it set here.
    const int32_t r = post_clerk_check_letter(c, play);
    if (r == 0) c->next_process = 23;
    show(c, kResultLine[r]);
    set_process(c, play, kResultProcess[r]);
}
void step_23(Actor* a, PlayState* play) {
    // After closing the window with no letter, the first answer opens the pockets again and any
    // other ends the business.
    if (at_continue()) to(a, play, answer() == 0 ? 21 : 1);
}
void step_24(Actor* a, PlayState* play) {
    if (shows(clerk_of(a), 11744) && at_continue()) to(a, play, 25);
}
void start_26(Actor*, PlayState* play) { submenu_request_window(&play->submenu, kBankWindow, 0, 0); }
void step_26(Actor* a, PlayState* play) {
    if (!menu_closed(play)) return;
    post_clerk_actor* c = clerk_of(a);
    say(c, 11746);
    mMsg_request_advance(window());
    char digits[16];
    // Right-aligned in eleven places and limited to the last nine digits: 1234567 becomes four
    // spaces and the seven digits. The word is written while the window is still suspended, before
    // process 27 brings it back.
    std::snprintf(digits, sizeof digits, "%11d", s32_at(current_record(), kSavingsOffset) % 1000000000);
    insert_text(3, digits);
    c->next_process = 28;
    set_process(c, play, 27);
}
void start_27(Actor* a, PlayState*) {
    clerk_of(a)->next_process = 28;
    resume_if_suspended();
}
void start_29(Actor*, PlayState*) {
    demo_board_set(4, 1, 0);
    demo_board_set(4, 9, 0);
}
void step_29(Actor* a, PlayState* play) {
    if (!at_mark()) return;
    post_clerk_actor* c = clerk_of(a);
    // The first answer leads to another letter by way of the pocket window; any other sets the
    // closing line and leaves the rest to process 1.
    if (answer() == 0) {
        set_process(c, play, 21);
    } else {
        say(c, 2227);
        set_process(c, play, 1);
    }
    demo_board_set(4, 9, 0);
}

// Both tables are indexed by process number and must keep the same order. A null start is skipped
// by post_clerk_set_talk_proc and a null step by talk_step.
constexpr SpecialProc kStarts[kPostClerkProcesses] = {
    &start_0,
    nullptr,
    &start_2,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &start_7,
    &start_8,
    &start_9,
    &start_10,
    nullptr,
    &start_hide,
    &start_13,
    &start_14,
    &start_after_business,
    &start_16,
    &start_17,
    &start_hide,
    &start_19,
    nullptr,
    &start_hide,
    &start_22,
    nullptr,
    nullptr,
    &start_hide,
    &start_26,
    &start_27,
    &start_after_business,
    &start_29,
};
constexpr SpecialProc kSteps[kPostClerkProcesses] = {
    &step_0,       nullptr,    &step_2,    &step_3,  &step_4,       &step_5,    &step_6,  &step_7,
    &step_8,       &step_9,    &step_10,   &step_11, &step_hide,    &step_13,   &step_2,  &step_to_menu,
    &step_awaited, &step_17,   &step_hide, &step_19, &step_awaited, &step_hide, &step_22, &step_23,
    &step_24,      &step_hide, &step_26,   &step_2,  &step_to_menu, &step_29,
};

// ---- Talk hooks -----------------------------------------------------------------------------

void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &post_clerk_greeting); }

int32_t talk_ready(Actor* actor, PlayState* play) {
    post_clerk_set_talk_proc(clerk_of(actor), play, 0);
    demo_set_talker_ready();
    return 1;
}

// Runs one step for each call and reports 1, the end of the talk, once the demo's talk partner is
// no longer this clerk.
int32_t talk_step(Actor* actor) {
    post_clerk_actor* c = clerk_of(actor);
    PlayState* play = reinterpret_cast<PlayState*>(game_current_state);
    if (c->talk_proc != nullptr) c->talk_proc(actor, play);
    return demo_talk_partner() != actor ? 1 : 0;
}

const npc_ct_record kClerkRecord = {&special_main_move, &special_main_draw, 2, &talk_offer, &talk_ready, &talk_step};

Actor* find_display(PlayState* play) {
    for (Actor* a = play->actors.lists[kPartStructures].head; a != nullptr; a = a->next)
        if (a->profile_id == kLetterDisplayProfile) return a;
    return nullptr;
}

// Needs a resident without a loan whose house size, the low three bits, is above 2 and whose
// change bit is clear. clerk_ct asks once, so a loan paid off at this counter does not bring the
// offer up in the same visit.
bool offers_house(void) {
    if (mLd_player_is_visitor() || loan_of(current_record()) != 0) return false;
    const uint8_t* house = house_record(house_of_player(common_data.rt.player_no));
    return house != nullptr && (house[kHouseSize] & 7) > 2 && (house[kHouseChange] & 1) == 0;
}

void clerk_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kClerkRecord, nullptr)) return;
    post_clerk_actor* c = clerk_of(actor);
    actor->world.pos.x -= 20.0f;
    actor->talk_range = 85.0f;
    // Added to every message number passed to say, show and shows.
    c->message_offset = actor->name_id == kPostClerkId ? 0 : 1;
    c->set_talk_proc = &post_clerk_set_talk_proc;
    c->display = find_display(play);
    c->house_offer = offers_house() ? 1 : 0;
}

} // namespace

// Splits the loan at the millions: 1005000 gives "1," and " 005000", while 45000 gives an empty
// first word and "  45000". The second word is seven characters, which with the terminator fills
// its eight bytes.
void post_clerk_loan_words(int32_t loan, char word1[16], char word2[8]) {
    std::snprintf(word2, 8, "%7d", loan % 1000000);
    // Six digits: the zeros of the thousands' part are kept.
    if (loan >= 1000000) std::snprintf(word2, 8, " %06d", loan % 1000000);
    if (loan < 1000000)
        word1[0] = '\0';
    else
        std::snprintf(word1, 16, "%d,", loan / 1000000);
}

uint8_t post_clerk_menu_flags(post_clerk_actor* c) {
    uint8_t flags = 0;
    // Five waiting letters are enough to set the flag.
    if (post_office_count() > 4) flags |= kClerkManyLetters;
    const int32_t loan = loan_of(current_record());
    if (loan == 0) {
        if (c->house_offer == 1) flags |= kClerkHouseOffer;
    } else if (!event_player_flag_a()) {
        flags |= kClerkOwesLoan;
        char word1[16], word2[8];
        post_clerk_loan_words(loan, word1, word2);
        insert_text(1, word1);
        insert_text(2, word2);
    }
    return flags;
}

int32_t post_clerk_loan_line(post_clerk_actor* c) {
    c->menu_flags = post_clerk_menu_flags(c);
    int32_t line, after;
    if (loan_of(current_record()) == c->loan_at_window) {
        line = 2277;
        after = 14;
    } else {
        if (c->menu_flags & kClerkOwesLoan) {
            line = 2261;
        } else {
            line = 2263;
            // Paid off: the player leaves the next door with the music pose.
            common_data.rt.player.player_special_state = 2;
        }
        after = 3;
    }
    show(c, line);
    c->next_process = 15;
    return after;
}

int32_t post_clerk_check_letter(post_clerk_actor* c, PlayState* play) {
    uint8_t* letter = play->submenu.menu_letter;
    if (mail_is_empty(letter)) return 0;
    uint8_t name[8];
    std::memcpy(name, letter + kMailAddressee + kPersonName, sizeof name);
    mMsg_set_insert_word(0, name, static_cast<int32_t>(sizeof name));
    int32_t reason = 0;
    const uint8_t kind = letter[kMailAddresseeKind];
    const int32_t house = mail_addressee_house(letter);
    // The order matters: an addressee without a house is caught here, so the mailbox and letter
    // counts below are not asked about a negative house number. Villagers skip both of those
    // tests.
    if ((kind == kMailKindVillager && npc_record_index_of(letter + kMailAddressee) < 0) ||
        (kind == kMailKindPlayer && house < 0))
        reason = 1;
    else if (kind == kMailKindPlayer && mail_find_empty(house_mailbox(house), kHouseMailboxLetters) < 0)
        reason = 2;
    else if (kind == kMailKindPlayer && post_office_letters_for_house(house) >= 10)
        reason = 3;
    // Storing is tried only when no reason was found. On success the buffer is cleared, since the
    // post office now has the letter.
    if (reason == 0 && post_office_store(letter, 0)) {
        c->next_process = 5;
        mail_clear(letter);
        return 1;
    }
    // Refused (or the post office had no room): back into the storage slot it came from.
    if (reason == 0) reason = 2;
    const int32_t slot = play->submenu.handover_list[0].slot;
    uint8_t* record = current_record();
    if (record != nullptr && slot >= 0 && slot < kLetterStorageSlots) {
        // The letter is marked as written again before it is copied back; a slot outside 0 to 9 is
        // not written to.
        letter[kMailStatus] = kMailStatusWritten;
        mail_copy(record + kPrLetters + slot * kMailLetterBytes, letter);
    }
    c->returned_reason = static_cast<uint8_t>(reason);
    mail_clear(letter);
    // Shifted by one because result 1 means accepted: a full mailbox, reason 2, returns 3.
    return reason + 1;
}

// A number outside the table leaves the current process running. The start function runs at once,
// inside the caller, while the new step waits for the next talk_step.
void post_clerk_set_talk_proc(post_clerk_actor* c, PlayState* play, int32_t n) {
    if (n < 0 || n >= kPostClerkProcesses) return;
    c->talk_process = n;
    c->talk_proc = kSteps[n];
    if (kStarts[n] != nullptr) kStarts[n](base(c), play);
}

void post_clerk_greeting(Actor* actor, PlayState*) {
    post_clerk_actor* c = clerk_of(actor);
    c->menu_flags = post_clerk_menu_flags(c);
    const first_meeting_service_table* meet = service_table_pointers().first_meeting;
    // At a first meeting the service supplies the whole message number, so neither the table nor
    // the clerk's offset is used.
    if (meet != nullptr && meet->seen(actor->name_id) == 0) {
        demo_set_talk_message(meet->message(actor->name_id, 1));
        return;
    }
    demo_set_talk_message(kPostClerkGreeting[c->menu_flags & 7] + c->message_offset);
}

void post_clerk_dt(Actor* actor, PlayState* play) {
    // The forced delivery is requested when the clerk is removed, not during the talk, and only if
    // the talk reached the many-letters branch.
    if (clerk_of(actor)->many_letters == 1) post_office_delivery_forced = 1;
    special_profile_dt(actor, play);
}

const ActorProfile post_clerk_profile = {kPostClerkProfile,
                                         kPartVillagers,
                                         0,
                                         static_cast<int16_t>(kPostClerkId),
                                         3,
                                         sizeof(post_clerk_actor),
                                         &clerk_ct,
                                         &post_clerk_dt,
                                         &special_profile_move,
                                         &special_draw_nothing,
                                         &special_profile_save};

void install_post_actors(void) {
    m_actor_register_profile(kPostClerkProfile, &post_clerk_profile);
    m_actor_register_profile(kMailCarrierProfile, &mail_carrier_profile);
    m_actor_register_profile(kPoliceOfficerProfile, &police_officer_profile);
    m_actor_register_profile(kLostKeeperProfile, &lost_keeper_profile);
}
