/*
 * Drives a night visitor who calls to the player, becomes visible once met, takes certain pocket
 * items when their values add up to five or more, and grants one of three rewards before he spins
 * away. His behaviour is a table of rows: night_collector_set_row installs a row's step, talk
 * offer and following row, think_step runs the step, and talk_step runs the current talk process
 * and enters the following row when the talk ends. Event slots hold who has met him, the day's
 * request and whether the reward was given, so these outlast the actor. The move callback adds the
 * leaving hour and the fade.
 */
#include "actor/special/ac_night_collector.h"

#include <cstdlib>
#include <cstring>

#include "actor/npc/svc_npc.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/common_block.h"
#include "game/game.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_clock.h"
#include "game/m_demo.h"
#include "game/m_event.h"
#include "game/m_field_info.h"
#include "game/m_field_item.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_message.h"
#include "game/m_player_lib.h"
#include "game/m_room.h"
#include "game/m_sound.h"
#include "game/m_time.h"
#include "game/play.h"
#include "game/player_records.h"
#include "game/service_tables.h"
#include "game/svc_messages.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kTownPlayers = 4;
// Shares the slot's seen word with the bits of players 0-3. clear_seen leaves it alone, so it
// stands until renew_slot zeroes the word on a new day.
constexpr uint16_t kSeenRewarded = 0x8000;
constexpr uint16_t kSecondMet = 0x4000;
constexpr uint16_t kCollectedFirst = 0x2D28;
constexpr int32_t kCollectedKinds = 5;
constexpr int32_t kPocketSlots = 15;
constexpr uint16_t kWeedFirst = 8, kWeedLast = 10;
constexpr int32_t kStandAnimation = 126;
constexpr uint8_t kSeenAlpha = 140, kTalkAlpha = 190, kWalkAlpha = 80;
constexpr int32_t kWeedsClearOffset = 0x21395;

npc_service_table* npc_table() { return service_table_pointers().npc; }
message_window* window() { return mMsg_get_window(); }
Actor* base(night_collector* n) { return npc_base(&n->npc); }
int32_t answer() { return choice_selected_answer(choice_get_window()); }
// Without a handover table the result is false, so collect goes on instead of waiting for a giver.
bool handover_runs() {
    const handover_service_table* h = service_table_pointers().handover;
    return h != nullptr && h->giver != nullptr;
}
// offer_wait queues request 7 and offer_call queues 8, so both are tested to learn whether he is
// talking.
bool his_talk_runs(Actor* actor) { return demo_is_running(7, actor) || demo_is_running(8, actor); }

night_slot* slot() { return reinterpret_cast<night_slot*>(event_slot_data(kNightHuntEvent, kNightSlotKind)); }
uint8_t* second_flags() {
    uint8_t* b = event_slot_b_data(kNightHuntEvent, kNightSecondKind);
    return b != nullptr ? b + kNightSecondFlags : nullptr;
}
// Copies the bytes, so the flags may lie at an odd offset in the event data.
uint16_t u16_at(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void put_u16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

int32_t player_no() { return common_data.rt.player_no; }

// Players 0-3 own one bit each in the slot, so player 2 sets 0x0004; any other number uses bit 0
// of the second flags. kSecondMet is set in both cases, and clear_seen does not take it back.
void mark_seen() {
    const int32_t p = player_no();
    if (p >= 0 && p < kTownPlayers) {
        if (night_slot* s = slot()) s->seen |= static_cast<uint16_t>(1u << p);
    } else if (uint8_t* f = second_flags()) {
        put_u16(f, static_cast<uint16_t>(u16_at(f) | 1u));
    }
    if (uint8_t* f = second_flags()) put_u16(f, static_cast<uint16_t>(u16_at(f) | kSecondMet));
}

void clear_seen() {
    const int32_t p = player_no();
    if (p >= 0 && p < kTownPlayers) {
        if (night_slot* s = slot()) s->seen &= static_cast<uint16_t>(~(1u << p));
    } else if (uint8_t* f = second_flags()) {
        put_u16(f, static_cast<uint16_t>(u16_at(f) & ~1u));
    }
}

// Passes on the player's position cut to whole units, or 0, 0 when there is no play state or
// player.
void request(night_collector* n, uint8_t kind, uint8_t value, int16_t param) {
    const Actor* player = play_running != nullptr ? player_lib_get_actor(play_running) : nullptr;
    const int16_t x = player != nullptr ? static_cast<int16_t>(player->world.pos.x) : 0;
    const int16_t z = player != nullptr ? static_cast<int16_t>(player->world.pos.z) : 0;
    special_write_request(base(n), 4, kind, value, param, x, z);
}

// ---- Row steps -------------------------------------------------------------------------------

void approach_check(night_collector* n, PlayState* play) {
    // He comes near below 200 but leaves again above 220 in leave_check. The gap of 20 keeps him
    // from flipping between rows while the player stands at the limit.
    if (base(n)->player_dist_xz < 200.0f) night_collector_set_row(n, play, kNightNear);
}

void leave_check(night_collector* n, PlayState* play) {
    if (base(n)->player_dist_xz > 220.0f) night_collector_set_row(n, play, kNightCallAgain);
}

// Also false when there is no player or the position lies in no block, so the callers then treat
// the player as gone.
bool player_in_his_block(night_collector* n, PlayState* play) {
    const Actor* player = play != nullptr ? player_lib_get_actor(play) : nullptr;
    if (player == nullptr) return false;
    int32_t column, row;
    if (!field_pos_to_block(&column, &row, &player->world.pos)) return false;
    return column == base(n)->block_x && row == base(n)->block_z;
}

void block_check(night_collector* n, PlayState* play) {
    if (his_talk_runs(base(n))) return;
    if (!player_in_his_block(n, play)) night_collector_set_row(n, play, kNightVanishing);
}

void spin_and_shrink(night_collector* n, PlayState* play) {
    Actor* a = base(n);
    // The end hangs on alpha alone, which update_alpha lowers once fade_delay has run out; spin
    // and size have no say in it.
    if (n->alpha == 0) {
        m_actor_delete_request(a);
        return;
    }
    const int32_t steps = play != nullptr ? graph_frame_steps(&play->state, &n->spin_fraction) : 1;
    for (int32_t i = 0; i < steps; i++) {
        if (n->spin_delay > 0) {
            if (--n->spin_delay == 0) sound_system_se_start(364);
        } else {
            // From -1000 the speed gains 60 a step, so he turns backwards for 16 steps and
            // forwards from the 17th, when it reaches 20. The cap of 30000 keeps the sum within
            // int16_t.
            const int32_t speed = n->spin_speed + 60;
            n->spin_speed = static_cast<int16_t>(speed > 30000 ? 30000 : speed);
            a->shape_angle.y = static_cast<int16_t>(a->shape_angle.y + n->spin_speed);
            a->world.angle.y = a->shape_angle.y;
            n->npc.target_facing = a->shape_angle.y;
            n->npc.turn_speed = 0;
        }
        if (n->shrink_delay > 0) {
            n->shrink_delay--;
        } else {
            a->scale.x -= 0.00004f;
            a->scale.z -= 0.00004f;
        }
    }
}

// ---- Row starts ------------------------------------------------------------------------------

void stand(night_collector* n, PlayState*) {
    if (npc_service_table* t = npc_table()) t->set_animation(base(n), kStandAnimation, 0);
    n->npc.anime[0].frame.mode = 1;
    n->npc.action_kind = 0;
    request(n, 0, 0, 0);
}

// The range is read by offer_call and the base by call_start. The bases 11987, 11992, 11997, 12002
// and 12007 lie five apart because call_start adds 0-4; a closer base would run into the next
// one's messages.
void reach(night_collector* n, PlayState* play, float range, int32_t talk_base) {
    base(n)->talk_range = range;
    n->talk_base = talk_base;
    stand(n, play);
}
void reach_first(night_collector* n, PlayState* play) { reach(n, play, 200.0f, 11987); }
void reach_again(night_collector* n, PlayState* play) { reach(n, play, 280.0f, 11992); }
void reach_near(night_collector* n, PlayState* play) { reach(n, play, 80.0f, 12002); }

void wait_start(night_collector* n, PlayState* play) {
    base(n)->talk_range = 55.0f;
    n->talk_base = 12007;
    // Talk process 5 belongs to the waiting row: collector_move starts process 6 and restores
    // weight 255 as soon as it finds 5 in another row.
    if (npc_service_table* t = npc_table()) t->start_talk_process(base(n), play, 5);
    base(n)->collision.weight = 80;
}

void vanish_start(night_collector* n, PlayState* play) {
    // Needed for the fade, since update_alpha lowers alpha towards 0 just while he counts as
    // unseen. The delays below are in steps: the spin waits 25, the fade 43 and the shrinking 48.
    // From alpha 140 the fade then takes 35 steps of 4.
    clear_seen();
    n->spin_speed = -1000;
    n->spin_delay = 25;
    n->shrink_delay = 48;
    n->fade_delay = 43;
    n->spin_fraction = 0.0f;
    stand(n, play);
    n->npc.look_fixed = 1;
}

// ---- Talks -----------------------------------------------------------------------------------

void insert_request_word(night_collector*) {
    uint8_t text[16];
    const night_slot* s = slot();
    // Requests run from 0 to 31, which gives strings 1582-1613; without a slot the first one is
    // used.
    string_get(text, sizeof text, 1582 + (s != nullptr ? s->request : 0));
    mMsg_set_insert_item(window(), 1, text, sizeof text);
}

int32_t five_way() { return static_cast<int32_t>(random_float01() * 5.0f); }

void call_start(Actor* actor, PlayState*) {
    night_collector* n = night_collector_of(actor);
    insert_request_word(n);
    demo_set_talk_message(n->talk_base + five_way());
    switch (n->talk_base) {
    case 11997:
        demo_set_talk_turn_param(1);
        demo_set_talk_camera(1);
        break;
    case 12002:
        demo_set_talk_turn_param(1);
        demo_set_talk_camera(3);
        // The near talk is where he first shows himself. The mark also guards the sound, so a
        // repeat of this talk plays nothing, and from here on update_alpha raises his alpha.
        if (!night_collector_seen()) {
            sound_system_se_start(107);
            mark_seen();
        }
        break;
    default:
        demo_set_talk_turn_param(0);
        demo_set_talk_camera(1);
        break;
    }
    // Replaces the process value that came with the row, so a call runs no talk process.
    n->process = kNightTalkNone;
}

void waiting_start(Actor* actor, PlayState*) {
    night_collector* n = night_collector_of(actor);
    insert_request_word(n);
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    n->process = kNightTalkNone;
    // A sum of 1-4 selects messages 12012-12015, and 5 or more starts the collecting. Items 0x2D29
    // and 0x2D2A, worth 2 and 3, are enough together.
    const int32_t s = night_collected_sum(player_current());
    if (s == 0) {
        demo_set_talk_message(12007 + five_way());
    } else if (s < 5) {
        demo_set_talk_message(12011 + s);
    } else {
        n->process = kNightTalkCollect;
        event_save_area().roaming_day = 0;
        demo_set_talk_message(12016);
    }
}

// skip_offer is set on every change of row and cleared here, so a new row holds back its first
// offer. The height limit of 60 is lifted for the farewell, which must reach the player from
// wherever he stands in the block.
void offer_call(Actor* actor, PlayState*) {
    night_collector* n = night_collector_of(actor);
    if (!n->skip_offer && actor->player_dist_xz < actor->talk_range) {
        if (n->farewell || std::abs(actor->player_height_diff) < 60.0f) demo_queue_request(8, actor, &call_start);
    } else {
        n->skip_offer = 0;
    }
}

void offer_wait(Actor* actor, PlayState*) {
    night_collector* n = night_collector_of(actor);
    if (n->skip_offer) {
        n->skip_offer = 0;
        return;
    }
    demo_queue_request(7, actor, &waiting_start);
}

// Works across several calls through board value 4, 9. On 1 it starts the handover, locks the
// window and empties the pockets, then writes 2. Later calls wait until the handover has no giver,
// unlock the window and pass on to reward_choice; without the unlock the message could not
// advance.
void collect(night_collector* n, PlayState* play) {
    const uint16_t signal = demo_board_get(4, 9);
    if (signal == 1) {
        player_lib_request_70(play, kCollectedFirst, 7, 0, 0);
        demo_board_set(4, 9, 2);
        mMsg_lock_advance(window());
        demo_board_set(4, 1, 3);
        if (uint8_t* me = player_current()) {
            // Takes all matching items with condition 0, even beyond a sum of five. The test must
            // stay the same as in night_collected_sum, or he would count items he does not take.
            for (int32_t s = 0; s < kPocketSlots; s++) {
                const uint16_t item = player_pocket_item(me, s);
                if (item >= kCollectedFirst && item < kCollectedFirst + kCollectedKinds &&
                    player_pocket_condition(me, s) == 0)
                    player_pocket_set(me, s, 0, 0);
            }
        }
    } else if (signal == 2 && !handover_runs()) {
        mMsg_unlock_advance(window());
        demo_board_set(4, 9, 0);
        n->process = kNightTalkReward;
    }
}

// A count on a limit belongs to the higher group: 49 gives 12017 and 50 gives 12018.
int32_t clearing_message(int32_t c) {
    if (c < 50) return 12017;
    if (c < 150) return 12018;
    if (c < 450) return 12019;
    if (c < 900) return 12020;
    return 12021;
}

void reward_choice(night_collector* n, PlayState*) {
    // Waits for both the talk's signal and the window's stop at continue, so that the answer is
    // not read too early.
    if (demo_board_get(4, 9) != 1 || !mMsg_is_waiting_at_continue(window())) return;
    // From here the talk leads to the vanishing row instead of back to waiting. The rewarded bit
    // makes collector_ct delete him for the rest of the day, whichever answer was given.
    n->after_row = kNightVanishing;
    if (night_slot* s = slot()) s->seen |= kSeenRewarded;
    demo_board_set(4, 9, 0);
    switch (answer()) {
    case 0:
        mMsg_set_next_message(window(), clearing_message(field_count_codes_in_range(kWeedFirst, kWeedLast)));
        n->process = kNightTalkClearing;
        break;
    case 1:
        n->process = kNightTalkLook;
        n->look = 0;
        break;
    case 2:
        n->process = kNightTalkGift;
        n->gift = night_catalogue_gift(random_float01());
        special_insert_item_name(0, n->gift);
        break;
    default: break;
    }
}

// Does nothing for a player number outside 0-3 or without a house record. The current look is
// written in any other case, while the kept look stays as it is when player_house_look_kept says
// so.
void set_house_look(int32_t look) {
    const int32_t p = player_no();
    if (p < 0 || p >= kTownPlayers) return;
    uint8_t* house = house_record(house_of_player(p));
    if (house == nullptr) return;
    house[kHouseLookCurrent] = static_cast<uint8_t>(look);
    if (!npc_neighbours.player_house_look_kept()) house[kHouseLookKept] = static_cast<uint8_t>(look);
}

void look_choice(night_collector* n, PlayState*) {
    if (demo_board_get(4, 9) != 1 || !mMsg_is_waiting_at_continue(window())) return;
    demo_board_set(4, 9, 0);
    const int32_t a = answer();
    // look holds the first look of the page on show. Answer 3 turns the page through 0, 3, 6, 9
    // and back to 0, and the process stays on for the next signal. Answers 0-2 pick within the
    // page, so answer 1 on the page at 6 sets look 7, and the looks run from 0 to 11.
    if (a >= 0 && a < 3) {
        n->look = static_cast<int8_t>(n->look + a);
        set_house_look(n->look);
        n->process = kNightTalkNone;
    } else if (a == 3) {
        const int8_t old = n->look;
        n->look = old < -3 || old > 8 ? 0 : static_cast<int8_t>(old + 3);
    }
}

void gift(night_collector* n, PlayState*) {
    if (demo_board_get(4, 1) != 2) return;
    demo_board_set(5, 0, n->gift);
    demo_board_set(5, 1, 7);
    demo_board_set(5, 2, 0);
    // The item was drawn in reward_choice so that the message could name it, but it enters the
    // pockets here, at the handing over. Dropping the process afterwards keeps the next call from
    // adding it again.
    if (uint8_t* me = player_current()) player_pocket_add(me, n->gift, 0);
    n->process = kNightTalkNone;
}

// Indexed by n->process, so the order must follow the kNightTalk constants. A null entry is a talk
// that needs no work per call.
constexpr NightProc kTalkProcs[] = {nullptr, &collect, &reward_choice, &look_choice, &gift, nullptr};
constexpr int32_t kTalkProcCount = sizeof kTalkProcs / sizeof kTalkProcs[0];

int32_t talk_ready(Actor* actor, PlayState* play) {
    // Stops further offers while he talks; the row change at the end of talk_step installs an
    // offer again.
    npc_of(actor)->talk_request = &special_no_talk;
    demo_set_talker_ready();
    demo_noop_callback(actor, play);
    return 1;
}

int32_t talk_step(Actor* actor) {
    night_collector* n = night_collector_of(actor);
    PlayState* play = play_running;
    if (n->process < kTalkProcCount && kTalkProcs[n->process] != nullptr) kTalkProcs[n->process](n, play);
    if (his_talk_runs(actor)) return 0;
    // Must come before the row change, which overwrites the process. The save byte is thus set
    // when the talk is over, not when the answer is chosen.
    if (n->process == kNightTalkClearing) reinterpret_cast<uint8_t*>(&common_data.save)[kWeedsClearOffset] = 1;
    night_collector_set_row(n, play, n->after_row);
    if (n->saved_melody != 0) n->npc.voice[0] = n->saved_melody;
    return 1;
}

// ---- Rows ------------------------------------------------------------------------------------

struct Row {
    NightProc step;
    NightProc start;
    NpcActorProc offer;
    uint8_t process;
    uint8_t after;
};
// Indexed by the row constants, so a moved entry would give a row another's behaviour. A step can
// leave its row early by distance or block; the last column is where talk_step goes when a talk
// ends, unless reward_choice has changed it.
constexpr Row kRows[7] = {
    {&approach_check, &stand, &special_no_talk, 0, kNightFar},
    {&spin_and_shrink, &vanish_start, &special_no_talk, 0, kNightVanishing},
    {nullptr, &reach_first, &offer_call, 0, kNightNear},
    {&approach_check, &reach_again, &offer_call, 1, kNightFar},
    {&leave_check, &reach_near, &offer_call, 2, kNightWaiting},
    {&block_check, &stand, &offer_call, 3, kNightVanishing},
    {nullptr, &wait_start, &offer_wait, 0, kNightWaiting},
};

// ---- Thinking --------------------------------------------------------------------------------

void think_start(night_collector* n, PlayState* play) {
    // vanish_start and collector_move set this mark so that a restart of his thinking keeps the
    // row and alpha he has. It works once and is then cleared.
    if (n->npc.look_fixed) {
        n->npc.look_fixed = 0;
        return;
    }
    // A player who has met him finds him visible and waiting; for anyone else he begins at alpha 0
    // with the first call.
    const bool seen = night_collector_seen();
    n->alpha = seen ? kSeenAlpha : 0;
    base(n)->collision.weight = 255;
    n->npc.requested_hidden = 0;
    n->npc.hidden = 0;
    night_collector_set_row(n, play, seen ? kNightWaiting : kNightFirstCall);
    n->npc.flags = 0x5B00;
}

void think_step(night_collector* n, PlayState* play) {
    if (n->step != nullptr) n->step(n, play);
    if (n->npc.action_state != 255) return;
    const Actor* a = base(n);
    // The cast to int16_t wraps the difference to the shorter way round: 0x7000 against 0x9000
    // gives -0x2000. From 0x3000, which is 67.5 degrees, he asks for action kind 4 instead of 0.
    const int16_t off = static_cast<int16_t>(a->shape_angle.y - a->angle_to_player);
    request(n, std::abs(static_cast<int32_t>(off)) >= 0x3000 ? 4 : 0, 2, 1);
}

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    night_collector* n = night_collector_of(actor);
    if (phase == 0)
        think_start(n, play);
    else
        think_step(n, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_think_mode(actor, play, phase, reinterpret_cast<void*>(&own_think), 9);
}

// ---- Frame -----------------------------------------------------------------------------------

void leave_test(night_collector* n, PlayState* play) {
    Actor* a = base(n);
    // 14400 seconds are four hours, so he stays until 4:00, and a running talk is allowed to
    // finish first.
    if (his_talk_runs(a) || game_clock().day_seconds <= 14400) return;
    if (!player_in_his_block(n, play)) {
        night_collector_set_row(n, play, kNightVanishing);
        return;
    }
    // Before the near talk he is still at alpha 0, so he can be deleted at once without a visible
    // jump. After it he says farewell first, and the rows not listed are already on their way out.
    switch (n->row) {
    case kNightFar:
    case kNightFirstCall:
    case kNightCallAgain:
    case kNightNear: m_actor_delete_request(a); break;
    case kNightWaiting:
        night_collector_set_row(n, play, kNightFarewell);
        // No row start sets this base, so the farewell's messages and its reach of 1000 are given
        // here, after the row change.
        n->talk_base = 11997;
        a->talk_range = 1000.0f;
        n->farewell = 1;
        break;
    default: break;
    }
}

void update_alpha(night_collector* n) {
    Actor* a = base(n);
    int32_t steps = n->steps;
    if (night_collector_seen()) {
        int32_t target;
        if (his_talk_runs(a)) {
            target = kTalkAlpha;
            n->npc.has_fixed_play_speed = 0;
            n->npc.fixed_play_speed = 0.5f;
        } else {
            target = a->speed > 0.1f ? kWalkAlpha : kSeenAlpha;
            n->npc.has_fixed_play_speed = 1;
            n->npc.fixed_play_speed = 0.25f;
        }
        // Up to alpha 140 he changes by 1 a call, so he appears slowly; above it the frame's step
        // count applies. A difference smaller than the step goes straight to the target, which
        // prevents swinging around it.
        if (n->alpha <= kSeenAlpha) steps = 1;
        const int32_t now = n->alpha;
        if (std::abs(target - now) < steps)
            n->alpha = static_cast<uint8_t>(target);
        else
            n->alpha = static_cast<uint8_t>(now + (target > now ? steps : -steps));
        return;
    }
    // Unseen, he loses 4 a step once the delay has run out. The test against 4 stops the value at
    // 0, where the unsigned alpha would otherwise wrap round to a high one.
    for (int32_t i = 0; i < steps; i++) {
        if (n->fade_delay > 0)
            n->fade_delay--;
        else
            n->alpha = static_cast<uint8_t>(n->alpha > 4 ? n->alpha - 4 : 0);
    }
}

void collector_move(Actor* actor, PlayState* play) {
    night_collector* n = night_collector_of(actor);
    n->steps = play != nullptr ? graph_frame_steps(&play->state, &n->step_fraction) : 1;
    actor->argument = night_collector_seen() ? 1 : 0;
    special_main_move(actor, play);
    leave_test(n, play);
    // Comes after the main move and leave_test, as either may have taken him out of the waiting
    // row in this frame. look_fixed is set first so that think_start does not put him back at the
    // beginning.
    if (n->npc.talk_process == 5 && n->row != kNightWaiting) {
        n->npc.look_fixed = 1;
        if (npc_service_table* t = npc_table()) t->start_talk_process(actor, play, 6);
        actor->collision.weight = 255;
    }
    update_alpha(n);
    actor->shadow_pos_mode = 0;
}

void collector_draw(Actor* actor, PlayState* play) {
    const night_collector* n = night_collector_of(actor);
    if (play != nullptr) {
        TwoEndArena* list = graph_list(play->state.graph, kListOpaque);
        gfx_list_append(list, kGfxPipeSync, 0, nullptr);
        // White fills the upper three bytes and his alpha the lowest. The command must precede
        // special_main_draw, so that it is in force when his model is drawn.
        gfx_list_append(list, 0xFB000000u, 0xFFFFFF00u | n->alpha, nullptr);
    }
    special_main_draw(actor, play);
}

const npc_ct_record kRecord = {&collector_move, &collector_draw, 5, &special_no_talk, &talk_ready, &talk_step};

// A new day renews the slot: nobody has seen him and a new request is drawn.
void renew_slot(night_slot* s) {
    const RtcDateTime& now = game_clock().now;
    if (s->year == now.year && s->month == now.month && s->day == now.day) return;
    s->seen = 0;
    s->request = static_cast<uint16_t>(random_float01() * 32.0f);
    PackedDate today;
    date_from_datetime(&today, &now);
    s->year = today.year;
    s->month = today.month;
    s->day = today.day;
}

void collector_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    night_collector* n = night_collector_of(actor);
    n->npc.chat_cooldown = -1.0f;
    n->skip_offer = 0;
    n->saved_melody = 0;
    n->npc.voice[0] = 0;
    n->step = nullptr;
    n->talk_base = 0;
    n->gift = 0;
    n->spin_speed = 0;
    n->spin_delay = n->shrink_delay = n->fade_delay = 0;
    n->row = kNightFar;
    n->after_row = kNightFar;
    n->process = kNightTalkNone;
    n->step_fraction = n->spin_fraction = 0.0f;
    n->steps = 0;
    night_slot* s = slot();
    if (s == nullptr) {
        s = reinterpret_cast<night_slot*>(event_slot_open(kNightHuntEvent, kNightSlotKind));
        // A zeroed slot carries no valid date, so renew_slot takes it for an old day and draws the
        // first request.
        if (s != nullptr) std::memset(s, 0, sizeof *s);
    }
    if (s != nullptr) {
        renew_slot(s);
        // The deletions in this method are requests and do not return, so the remaining fields are
        // still set up.
        if (s->seen & kSeenRewarded) m_actor_delete_request(actor);
    }
    if (player_no() >= kTownPlayers) m_actor_delete_request(actor);
    n->farewell = 0;
    n->npc.override_21 = kStandAnimation;
    n->look = 0;
    if (night_collector_seen()) {
        n->alpha = kSeenAlpha;
    } else {
        // He comes to a player who has not met him just when the town holds at least 8 items with
        // codes 8-10. Once met, the count no longer matters, so removing them does not send him
        // away.
        if (field_town_count_codes_in_range(kWeedFirst, kWeedLast) < 8) m_actor_delete_request(actor);
        n->alpha = 0;
    }
}

void collector_dt(Actor* actor, PlayState* play) {
    event_slot_c_store_position(kNightHuntEvent, actor);
    special_profile_dt(actor, play);
}

// The gift lists: the shop's lists by goods kind and list type, then the file's own two runs.
struct GiftList {
    int32_t kind, type;
};
constexpr GiftList kShopLists[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 5}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {4, 0},
                                   {4, 1}, {4, 2}, {4, 3}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {1, 0}, {1, 1}, {1, 2}};
constexpr int32_t kShopListCount = sizeof kShopLists / sizeof kShopLists[0];

template <int N>
struct CodeRun {
    // The extra element holds the closing 0 at which night_gift_pick stops reading.
    uint16_t codes[N + 1];
    constexpr CodeRun(uint16_t first, int step) : codes{} {
        for (int i = 0; i < N; i++) codes[i] = static_cast<uint16_t>(first + i * step);
        codes[N] = 0;
    }
};
// Covers 0x15B0, 0x15B4 and so on up to 0x17A8; the run below has no gaps and ends at 0x2223.
constexpr CodeRun<127> kRunFurniture{0x15B0, 4};
constexpr CodeRun<32> kRunTools{0x2204, 1};

} // namespace

// A missing slot or missing flags count as not seen.
bool night_collector_seen(void) {
    const int32_t p = player_no();
    if (p >= 0 && p < kTownPlayers) {
        const night_slot* s = slot();
        return s != nullptr && (s->seen >> p & 1) != 0;
    }
    const uint8_t* f = second_flags();
    return f != nullptr && (u16_at(f) & 1) != 0;
}

// Adds 1 for 0x2D28 up to 5 for 0x2D2C, so a single 0x2D2C is already enough for waiting_start.
// Items with another condition than 0 are passed over, and a null record gives 0.
int32_t night_collected_sum(const uint8_t* record) {
    if (record == nullptr) return 0;
    int32_t sum = 0;
    for (int32_t s = 0; s < kPocketSlots; s++) {
        const uint16_t item = player_pocket_item(record, s);
        if (item >= kCollectedFirst && item < kCollectedFirst + kCollectedKinds &&
            player_pocket_condition(record, s) == 0)
            sum += item - kCollectedFirst + 1;
    }
    return sum;
}

// Counts first and then walks the lists again to the chosen place. Items missing from the
// catalogue take precedence: with 3 missing out of 40, r = 0.5 gives k = 1, the second missing
// one. With none missing, all items take part. An item found in two lists counts twice and is that
// much more likely.
uint16_t night_gift_pick(const uint16_t* const* lists, int32_t count, float r) {
    int32_t missing = 0, all = 0;
    for (int32_t l = 0; l < count; l++)
        for (const uint16_t* c = lists[l]; c != nullptr && *c != 0; c++) {
            all++;
            if (!shop_item_in_catalog(*c)) missing++;
        }
    if (all == 0) return item_to_catalog_code(0x2800);
    const bool from_missing = missing > 0;
    int32_t k = static_cast<int32_t>(r * static_cast<float>(from_missing ? missing : all));
    for (int32_t l = 0; l < count; l++)
        for (const uint16_t* c = lists[l]; c != nullptr && *c != 0; c++) {
            // Must skip exactly what the first pass left out of missing, or k would run past the
            // end and give the fallback 0x2803.
            if (from_missing && shop_item_in_catalog(*c)) continue;
            if (k-- == 0) return item_to_catalog_code(*c);
        }
    return item_to_catalog_code(0x2803);
}

uint16_t night_catalogue_gift(float r) {
    // The two places beyond the shop lists are for the file's own runs, so night_gift_pick treats
    // them alike.
    const uint16_t* lists[kShopListCount + 2];
    for (int32_t i = 0; i < kShopListCount; i++) lists[i] = goods_list(kShopLists[i].kind, kShopLists[i].type);
    lists[kShopListCount] = kRunFurniture.codes;
    lists[kShopListCount + 1] = kRunTools.codes;
    return night_gift_pick(lists, kShopListCount + 2, r);
}

// The single way to change rows; a number outside 0-6 leaves everything as it is. The row's values
// are installed before its start runs, and the start then adds what differs, such as the range and
// the message base. Callers that need another base or range set them after this returns.
void night_collector_set_row(night_collector* n, PlayState* play, int32_t r) {
    if (r < 0 || r >= 7) return;
    const Row& row = kRows[r];
    n->row = static_cast<uint8_t>(r);
    n->step = row.step;
    n->npc.talk_request = row.offer;
    n->process = row.process;
    n->after_row = row.after;
    row.start(n, play);
    n->skip_offer = 1;
}

const ActorProfile night_collector_profile = {kNightCollectorProfile,
                                              kPartVillagers,
                                              0,
                                              static_cast<int16_t>(kNightCollectorId),
                                              3,
                                              sizeof(night_collector),
                                              &collector_ct,
                                              &collector_dt,
                                              &special_profile_move,
                                              &special_draw_nothing,
                                              &special_store_position_save};

void install_night_collector(void) { m_actor_register_profile(kNightCollectorProfile, &night_collector_profile); }
