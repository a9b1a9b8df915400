/*
 * Runs a paid fortune reading as a chain of talk steps held in process and talk_proc. talk_ready
 * starts the offer, talk_step calls the current step until the talk ends, and the steps pick their
 * successor through letter_teller_set_process. The result is drawn once, when the reading step
 * starts, and is used again for the message, the fortune value and the letter, so it must not
 * change in between. Demo board entry (4, 9) paces the last two steps: each waits for a 1 there
 * and clears it.
 */
#include "actor/special/ac_letter_fortune_teller.h"

#include <cstdlib>
#include <cstring>

#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_goods.h"
#include "game/m_letter_template.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/mail_letter.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"

namespace {

constexpr int32_t kEventType = 1;
constexpr int32_t kLetters = 10;
// Widest angle to either side that counts as standing before him: 6144 of the 65536 units in a
// full turn, or 33.75 degrees. The limit itself is already outside.
constexpr int16_t kFacingReach = 6144;

struct Result {
    uint8_t fortune;
    int32_t reading;
    int32_t word;
};
// Indexed by the drawn result. Result 2, for example, sets fortune 4, shows message 6419 and puts
// string 706 into the letter.
constexpr Result kResults[4] = {{0, 6417, 707}, {3, 6418, 708}, {4, 6419, 706}, {5, 6420, 705}};
// First string of each group of 16 the letter draws from: 689 covers 689 to 704, 673 covers 673 to
// 688. The result words 705 to 708 lie outside the four groups.
constexpr int32_t kWordGroups[4] = {689, 673, 730, 714};

npc_service_table* npc_table() { return service_table_pointers().npc; }
// Truncates, so a random value of 0.6 with a count of 4 gives 2.4 and then 2.
int32_t draw_of(int32_t count) { return static_cast<int32_t>(random_float01() * static_cast<float>(count)); }

uint8_t* letters_of(uint8_t* record) { return record + kPrLetters; }
int32_t free_letter(uint8_t* record) { return record != nullptr ? mail_find_empty(letters_of(record), kLetters) : -1; }

void offer(letter_teller* t, PlayState*) {
    message_window* w = mMsg_get_window();
    if (!mMsg_is_waiting_at_continue(w)) return;
    switch (choice_selected_answer(choice_get_window())) {
    case 0:
        // Room for the letter is checked before the money, so a player lacking both gets 6415.
        // Nothing has been drawn or paid at this point.
        if (free_letter(player_current()) < 0) {
            mMsg_set_next_message(w, 6415);
            letter_teller_set_process(t, 0);
        } else if (player_can_afford(kLetterTellerFee)) {
            letter_teller_set_process(t, 2);
        } else {
            mMsg_set_next_message(w, 6414);
            letter_teller_set_process(t, 0);
        }
        break;
    case 1: letter_teller_set_process(t, 0); break;
    default: break;
    }
}

void draw_result(letter_teller* t, PlayState*) { t->result = draw_of(4); }

void reading(letter_teller* t, PlayState*) {
    message_window* w = mMsg_get_window();
    if (!mMsg_is_waiting_at_continue(w) || demo_board_get(4, 9) != 1) return;
    // Cleared so that the letter step waits for a fresh 1 instead of running on this one.
    demo_board_set(4, 9, 0);
    mMsg_set_next_message(w, letter_teller_reading(t->result));
    letter_teller_set_process(t, 3);
    // Process 3 has no start function, so the result drawn for this reading is still in place
    // here.
    if (uint8_t* record = player_current()) record[kPrFortune] = static_cast<uint8_t>(letter_teller_fortune(t->result));
    player_pay(kLetterTellerFee);
}

void letter(letter_teller* t, PlayState*) {
    if (demo_board_get(4, 9) != 1) return;
    demo_board_set(4, 9, 0);
    demo_board_set(4, 1, 2);
    demo_board_set(5, 0, kLetterTellerItem);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    // Dropping the step keeps the hand-over from repeating on the next call. Process 0 has no
    // start either, so the result survives for the letter.
    letter_teller_set_process(t, 0);
    letter_teller_write_letter(t->result);
}

struct Process {
    LetterTellerProc start;
    LetterTellerProc per_frame;
};
constexpr Process kProcesses[4] = {{nullptr, nullptr}, {nullptr, &offer}, {&draw_result, &reading}, {nullptr, &letter}};

void talk_offer(Actor* actor, PlayState*) {
    if (npc_of(actor)->action_kind == 0) demo_queue_request(7, actor, &letter_teller_greeting);
}

int32_t talk_ready(Actor* actor, PlayState*) {
    letter_teller_set_process(letter_teller_of(actor), 1);
    demo_set_talker_ready();
    return 1;
}

void turn_back(Actor* actor) {
    const float x = actor->world.pos.x + 10.0f, z = actor->world.pos.z + 10.0f;
    if (npc_service_table* n = npc_table()) n->set_walk_target(actor, x, z);
    special_write_request(actor, 4, 3, 3, 0, static_cast<int16_t>(x), static_cast<int16_t>(z));
}

int32_t talk_step(Actor* actor) {
    letter_teller* t = letter_teller_of(actor);
    // Runs before the end check, so the current step still gets its turn on the call that finds
    // the talk over. Process 0 leaves the pointer null.
    if (t->talk_proc != nullptr) t->talk_proc(t, play_running);
    if (demo_is_running(7, actor)) return 0;
    turn_back(actor);
    return 1;
}

void teller_move(Actor* actor, PlayState* play) {
    // The cast to 16 bits wraps the difference across the half-turn seam: 30000 minus -30000 is
    // 60000, which becomes -5536 and counts as before him.
    const auto off = static_cast<int16_t>(actor->angle_to_player - actor->shape_angle.y);
    letter_teller_of(actor)->facing_check = std::abs(static_cast<int32_t>(off)) < kFacingReach ? 1 : 0;
    if (npc_service_table* n = npc_table()) n->main_move(actor, play);
}

const npc_ct_record kRecord = {&teller_move, &special_main_draw, 2, &talk_offer, &talk_ready, &talk_step};

void teller_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, nullptr)) return;
    npc_actor* npc = npc_of(actor);
    npc->requested_hidden = 0;
    npc->chat_cooldown = -1.0f;
    actor->collision.weight = 255;
    npc->ground_check_mode = 0;
    // He is put on the ground once here; with zero gravity, fall limit and vertical velocity he
    // has no fall of his own afterwards.
    actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, 0.0f);
    actor->velocity.y = 0.0f;
    actor->gravity = 0.0f;
    actor->max_fall = 0.0f;
    actor->talk_range = 78.0f;
    if (npc_service_table* n = npc_table())
        n->set_walk_target(actor, actor->world.pos.x + 10.0f, actor->world.pos.z + 10.0f);
}

void teller_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    event_slot_c_store_position(kEventType, actor);
}

} // namespace

void letter_teller_set_process(letter_teller* t, int32_t n) {
    // Numbers out of range leave the current process as it is.
    if (n < 0 || n > 3) return;
    t->process = n;
    t->talk_proc = kProcesses[n].per_frame;
    if (kProcesses[n].start != nullptr) kProcesses[n].start(t, play_running);
}

// An unknown result gives fortune 0, which matches row 0, the one the reading message and the
// letter fall back to.
int32_t letter_teller_fortune(int32_t result) { return result >= 0 && result < 4 ? kResults[result].fortune : 0; }
int32_t letter_teller_reading(int32_t result) { return kResults[result >= 0 && result < 4 ? result : 0].reading; }

bool letter_teller_write_letter(int32_t result) {
    uint8_t letter[kMailLetterBytes];
    mail_clear(letter);
    uint8_t word[16];
    for (int32_t i = 0; i < 4; i++) {
        string_get(word, 16, kWordGroups[i] + draw_of(16));
        text_set_letter_word(i, word, 16);
    }
    // The result's own word takes slot 4, after the four random ones. The five slots are filled
    // before text_fill_letter builds the letter from template 114, 115 or 116.
    string_get(word, 16, kResults[result >= 0 && result < 4 ? result : 0].word);
    text_set_letter_word(4, word, 16);
    uint8_t position = 0;
    text_fill_letter(letter + kMailHeader, &position, letter + kMailFooter, letter + kMailBody, 114 + draw_of(3));
    letter[kMailHeaderPosition] = position;
    letter[kMailStatus] = 0;
    letter[kMailType] = 5;
    uint8_t* record = player_current();
    if (record == nullptr) return false;
    mail_set_person(letter + kMailAddressee, record);
    const int32_t slot = free_letter(record);
    // The letter is built in a local buffer and copied only once a slot is found, so full letters
    // or a missing record leave the stored ones as they were.
    if (slot < 0) return false;
    letter[kMailPaper] = 25;
    mail_copy(letters_of(record) + slot * kMailLetterBytes, letter);
    return true;
}

void letter_teller_greeting(Actor* actor, PlayState*) {
    demo_set_talk_message(letter_teller_of(actor)->facing_check == 1 ? 6412 : 6422);
}

const ActorProfile letter_teller_profile = {kLetterTellerProfile,
                                            kPartVillagers,
                                            0x10,
                                            static_cast<int16_t>(kLetterTellerId),
                                            3,
                                            sizeof(letter_teller),
                                            &teller_ct,
                                            &teller_dt,
                                            &special_profile_move,
                                            &special_draw_nothing,
                                            &special_profile_save};

void install_letter_teller(void) { m_actor_register_profile(kLetterTellerProfile, &letter_teller_profile); }
