/*
 * Sells a fortune: takes a fee, fills in a saying, draws a result and stores it in the player's
 * record, or repeats the one already stored. fortune_talk_ready starts with the offer or the
 * repeat depending on that stored state, and talk_step calls the current process. Processes change
 * through fortune_set_process, which runs the start belonging to the new number. The fortune
 * belongs to the player's record, while the told mark is kept in this actor and is reset when it
 * is constructed.
 */
#include "actor/special/ac_fortune_teller.h"

#include <algorithm>

#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/game.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_goods.h"
#include "game/m_lib.h"
#include "game/m_message.h"
#include "game/player_records.h"
#include "game/svc_messages.h"
#include "static/gamemath/gamemath.h"

#include <cstring>

namespace {

constexpr int32_t kTentEvent = 77;
// The four word groups of the saying (first strings of 32), in insert order.
constexpr int32_t kWordGroups[4] = {420, 452, 388, 356};
constexpr int32_t kResultMessages[6] = {2420, 2421, 2422, 2423, 2424, 2425};
// Indexed by the stored state; entry 0 is a filler, because proc_repeat looks up only states 1 to
// 5.
constexpr int32_t kRepeatMessages[6] = {0, 2428, 2429, 2430, 2431, 2432};

fortune_teller* teller(Actor* actor) { return fortune_teller_of(actor); }
message_window* window() { return mMsg_get_window(); }

int32_t wallet() {
    const uint8_t* record = player_current();
    int32_t v = 0;
    // Copied byte by byte because the record is a plain byte array with no promise of alignment.
    // Without a player the wallet reads as 0.
    if (record != nullptr) std::memcpy(&v, record + kPrWallet, 4);
    return v;
}
void set_wallet(int32_t v) {
    if (uint8_t* record = player_current()) std::memcpy(record + kPrWallet, &v, 4);
}
void set_fortune(uint8_t state) {
    if (uint8_t* record = player_current()) record[kPrFortune] = state;
}

// 1: the offer.
void proc_offer(fortune_teller* t, PlayState* play) {
    // The answer is valid only once the text has stopped at its prompt; until then the process
    // tries again on the next call.
    if (!mMsg_is_waiting_at_continue(window())) return;
    const int32_t answer = choice_selected_answer(choice_get_window());
    if (answer == 1) {
        mMsg_set_next_message(window(), 2417);
        fortune_set_process(t, play, 0);
    } else if (answer == 0) {
        // The wallet alone pays: bags in the pockets do not count.
        const bool can_pay = wallet() >= kFortuneFee;
        mMsg_set_next_message(window(), can_pay ? 2419 : 2418);
        // Entering process 2 takes the fee at once, so the wallet must have been checked by this
        // point.
        fortune_set_process(t, play, can_pay ? 2 : 0);
    }
}

// 2, start: the fee and the saying's four words.
void start_payment(fortune_teller* t, PlayState*) {
    // Does no check of its own and depends on proc_offer having found the fee in the wallet.
    set_wallet(wallet() - kFortuneFee);
    for (int32_t i = 0; i < 4; i++) {
        uint8_t word[16];
        // A draw of 0.5 gives 16, so the first word would be string 436, in the group from 420 to
        // 451.
        string_get(word, 16, kWordGroups[i] + static_cast<int32_t>(random_float01() * 32.0f));
        mMsg_set_insert_item(window(), i, word, 16);
    }
    t->told = 1;
}

// 2: the draw on the text's signal.
void proc_draw(fortune_teller* t, PlayState* play) {
    // Nothing is drawn until the text signals; clearing the cell then makes the signal count once.
    if (demo_board_get(4, 9) == 0) return;
    demo_board_set(4, 9, 0);
    const int32_t result = fortune_result_of(random_float01());
    // Stored before the result text is chosen, so later talks find it through fortune_state().
    set_fortune(static_cast<uint8_t>(result));
    mMsg_set_next_message(window(), kResultMessages[result]);
    fortune_set_process(t, play, 0);
}

// 3: the fortune told again.
void proc_repeat(fortune_teller* t, PlayState* play) {
    if (demo_board_get(4, 9) == 0) return;
    demo_board_set(4, 9, 0);
    const uint8_t state = fortune_state();
    if (state >= 1 && state <= 5) mMsg_set_next_message(window(), kRepeatMessages[state]);
    fortune_set_process(t, play, 0);
}

using Proc = void (*)(fortune_teller* t, PlayState* play);
// Both tables are indexed by the process number: 0 idle, 1 offer, 2 payment and draw, 3 repeat.
// Only process 2 has work to do on entry.
constexpr Proc kStarts[4] = {nullptr, nullptr, &start_payment, nullptr};
constexpr Proc kSteps[4] = {nullptr, &proc_offer, &proc_draw, &proc_repeat};

void talk_offer(Actor* actor, PlayState*) { demo_queue_request(7, actor, &fortune_talk_start); }

int32_t talk_step(Actor* actor) {
    fortune_teller* t = teller(actor);
    if (t->talk_proc != nullptr) t->talk_proc(t, reinterpret_cast<PlayState*>(game_current_state));
    return demo_is_running(7, actor) ? 0 : 1;
}

void teller_move(Actor* actor, PlayState* play) {
    special_main_move(actor, play);
    if (demo_is_running(7, actor)) return;
    // Outside a talk he turns back towards angle 0. The step is 1024 per unit of frame factor, so
    // 512 at a factor of 0.5, and at least 1 so that a very small factor still moves him.
    const auto step = static_cast<int16_t>(std::max(1.0f, 1024.0f * math_frame_factor()));
    math_chase_angle(&actor->shape_angle.y, 0, step);
    actor->world.angle.y = actor->shape_angle.y;
}

const npc_ct_record kRecord = {&teller_move, &special_main_draw, 2, &talk_offer, &fortune_talk_ready, &talk_step};

void teller_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, nullptr)) return;
    fortune_teller* t = teller(actor);
    actor->talk_range = 80.0f;
    actor->collision.weight = 255;
    t->set_process = &fortune_set_process;
    t->process = 0;
    t->talk_proc = nullptr;
    t->told = 0;
    actor->world.pos.x += 20.0f;
}

void teller_dt(Actor* actor, PlayState* play) {
    special_profile_dt(actor, play);
    // Records where the actor stood under the tent's event before it is gone.
    event_slot_c_store_position(kTentEvent, actor);
}

} // namespace

const ActorProfile fortune_teller_profile = {kFortuneTellerProfile,
                                             kPartVillagers,
                                             0,
                                             static_cast<int16_t>(kFortuneTellerId),
                                             3,
                                             sizeof(fortune_teller),
                                             &teller_ct,
                                             &teller_dt,
                                             &special_profile_move,
                                             &special_draw_nothing,
                                             &special_profile_save};

void install_fortune_teller(void) { m_actor_register_profile(kFortuneTellerProfile, &fortune_teller_profile); }

void fortune_set_process(fortune_teller* t, PlayState* play, int32_t n) {
    // Numbers outside the tables are ignored and the current process goes on.
    if (n < 0 || n > 3) return;
    t->process = n;
    // The step is installed before the start runs, so the process is fully set when the start is
    // called.
    t->talk_proc = kSteps[n];
    if (kStarts[n] != nullptr) kStarts[n](t, play);
}

uint8_t fortune_state(void) {
    const uint8_t* record = player_current();
    return record != nullptr ? record[kPrFortune] : 0;
}

// Values below 0.5 give 0: 0.49 becomes 4, and 4 - 4 is 0. Above that, each tenth is a result of
// its own: 0.5 gives 1 and 0.95 gives 5. With r below 1 the result stays within kResultMessages.
int32_t fortune_result_of(float r) { return std::max(static_cast<int32_t>(r * 10.0f), 4) - 4; }

void fortune_talk_start(Actor* actor, PlayState*) {
    // The told mark is tested first, so a player who has paid this teller gets 2434 whatever
    // fortune is stored.
    if (teller(actor)->told == 1)
        demo_set_talk_message(2434);
    else
        demo_set_talk_message(fortune_state() != 0 ? 2427 : 2416);
}

int32_t fortune_talk_ready(Actor* actor, PlayState* play) {
    // A stored fortune leads to the repeat, so the player is not charged again; state 0 leads to
    // the offer.
    fortune_set_process(teller(actor), play, fortune_state() != 0 ? 3 : 1);
    demo_set_talker_ready();
    return 1;
}
