// Talk and item exchange: the talk actions with their message gestures, receiving and giving
// an item through the hand-over service, the reactions and the moves before a talk.
#include <cmath>
#include <initializer_list>

#include "game/m_demo.h"
#include "game/module_entry_points.h"
#include "game/m_lib.h"
#include "game/m_player.h"
#include "game/m_player_act.h"
#include "game/m_player_anime.h"
#include "game/m_player_item.h"
#include "game/m_player_lib.h"
#include "game/m_player_move.h"
#include "game/m_player_neighbours.h"
#include "game/play.h"

namespace {

// ---- Gestures and turning of the talks (65, 74) ------------------------------------------------
// The effect handle and the animation that follows a gesture played once, at the given offsets.
void gesture_step(PlayerActor* p, PlayState* play, uint32_t handle_at, uint32_t follow_at) {
    // The event is cleared as soon as it is read, so a gesture starts once and does not restart on
    // the next frame. Values without a case below are used up without effect.
    const uint16_t event = demo_board_get(0, 0);
    if (event != 0) demo_board_set(0, 0, 0);
    switch (event) {
    case 2:
        act_pose(p, play, 110, -5.0f, false);
        // 111 waits in the work until animation 110, played once, has ended; talk_frame then
        // starts it.
        act_put(p->action_work, follow_at, 111);
        break;
    case 254:
        act_pose(p, play, 118, -5.0f, false);
        // Animation 0 is a real follow-up here, which is why an empty slot holds -1 and talk_frame
        // tests for 0 or more.
        act_put(p->action_work, follow_at, 0);
        break;
    // Event 255 undoes both of the others: it ends the effect that 253 made and drops a follow-up
    // still waiting from 2 or 254. Without the -1 that follow-up would replace animation 0 at the
    // end of its run.
    case 255: {
        const int32_t handle = act_get<int32_t>(p->action_work, handle_at);
        if (handle != 0) player_neighbours.effect_kill(103, handle);
        act_put(p->action_work, handle_at, 0);
        act_put(p->action_work, follow_at, -1);
        act_pose(p, play, 0, -5.0f);
        break;
    }
    case 253:
        // The handle is kept because it is the way back to this effect: event 255 kills it during
        // the talk, end_effect when the action is left.
        act_put(p->action_work, handle_at,
                player_neighbours.effect_make(103, &p->head_position, 1, p->actor.shape_angle.y, play, -1, 0, 0));
        break;
    default: break;
    }
}

// Turns the player while cell 5 of the board is set, toward the angle in cell 6, by at most 2500 a
// frame. The request is ended on the exact angle, so the turn goes on over as many frames as it
// needs.
void talk_turn(PlayerActor* p) {
    if (demo_board_get(0, 5) == 0) return;
    const auto angle = static_cast<int16_t>(demo_board_get(0, 6));
    math_ease_angle(&p->actor.shape_angle.y, angle, kActTurnFraction, 2500, 50);
    p->actor.world.angle.y = p->actor.shape_angle.y;
    if (p->actor.shape_angle.y == angle) m_player_board_set_cell_5(0);
}

// The held conversation's turn: without the turn value the talk demo has the player ready at
// once; with it the player turns to face its partner and is ready once within 4999 units.
void hold_turn(PlayerActor* p) {
    // The slot at 8 holds the value that setup_talk_hold took from the request; 0 means that no
    // turn is waited for.
    if (act_get<int32_t>(p->action_work, 8) == 0) {
        demo_set_player_ready();
        return;
    }
    const auto partner = act_get<Actor*>(p->action_work, 0);
    if (partner == nullptr) return;
    // 0x8000 is half a turn, so the target is opposite to the partner's own facing. The cast wraps
    // the result to 16 bits: a partner at 0x2000 gives -0x6000, which is the same direction as
    // 0xA000.
    const auto target = static_cast<int16_t>(partner->shape_angle.y - 0x8000);
    const auto rest =
        static_cast<int16_t>(math_ease_angle(&p->actor.shape_angle.y, target, kActTurnFraction, 2500, 50));
    p->actor.world.angle.y = p->actor.shape_angle.y;
    // 4999 is about 27 degrees, so the talk can go on before the turn is complete, while the
    // easing above still runs to the end. The ready test keeps the report from being repeated on
    // each later frame.
    if (rest >= -4999 && rest <= 4999 && !demo_is_player_ready()) demo_set_player_ready();
}

// The shared frame of 65 and 74. Their work layouts differ, so each passes the offsets of its own
// effect handle and follow-up. The gesture step comes before the animation step, so a pose chosen
// by an event is already advanced in the same frame.
void talk_frame(PlayerActor* p, PlayState* play, uint32_t handle_at, uint32_t follow_at) {
    act_brake(p, kPlayerDecelerate);
    if (p->action == 65)
        hold_turn(p);
    else
        talk_turn(p);
    gesture_step(p, play, handle_at, follow_at);
    if (act_plain_frame(p, play)) {
        // A true result means that the animation has ended. The follow-up is taken out of its slot
        // when it starts, so its own end does not start it again.
        const int32_t follow = act_get<int32_t>(p->action_work, follow_at);
        if (follow >= 0) act_pose(p, play, follow, -5.0f);
        act_put(p->action_work, follow_at, -1);
    }
}

// Run on leaving either talk, so that an effect begun by event 253 does not outlive the
// conversation. A handle of 0 means that there is none to kill.
void end_effect(PlayerActor* p, uint32_t handle_at) {
    const int32_t handle = act_get<int32_t>(p->action_work, handle_at);
    if (handle != 0) player_neighbours.effect_kill(103, handle);
    act_put(p->action_work, handle_at, 0);
}

// 74 work: effect handle at 0, partner at 8, follow-up animation at 16. Request: i32 value, partner at 8.
void setup_talk(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    if (act_get<int32_t>(d, 0) != 0) p->tool_hidden = 1;
    // 0 stands for no effect and -1 for no follow-up. Both must be in place before the first
    // talk_frame, which would otherwise act on whatever an earlier action left in the work.
    act_put(p->action_work, 0, 0);
    act_put(p->action_work, 8, act_get<void*>(d, 8));
    act_put(p->action_work, 16, -1);
    act_pose(p, play, 0, -5.0f);
    m_player_change_action(p, play);
}

// Adds one thing to the shared frame: a 1 in cell 1 of the board sends the player walking to the
// demo position. The walk is requested at 19, the priority that the talks of this file are
// requested at too.
void main_talk(PlayerActor* p, PlayState* play) {
    talk_frame(p, play, 0, 16);
    if (demo_board_get(0, 1) == 1) {
        float x, z, ratio;
        player_lib_demo_position(&x, &z, &ratio);
        m_player_request_demo_walk(play, x, z, ratio, player_lib_board_8(), 19);
    }
}

void leave_talk(PlayerActor* p, PlayState*) { end_effect(p, 0); }

// 65 request: partner, i32 value at 8, f32 morph at 12, i32 hidden at 16.
// Work: partner, value at 8, effect handle at 12, follow-up animation at 16.
void setup_talk_hold(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    act_put(p->action_work, 0, act_get<Actor*>(d, 0));
    act_put(p->action_work, 8, act_get<int32_t>(d, 8));
    act_put(p->action_work, 12, 0);
    act_put(p->action_work, 16, -1);
    if (act_get<int32_t>(d, 16) != 0) p->tool_hidden = 1;
    // The sign of the requested morph is dropped, so 5 and -5 both give -5, the negative form that
    // the other poses here use.
    act_pose(p, play, 0, -std::fabs(act_get<float>(d, 12)));
    m_player_change_action(p, play);
}

// The handle sits at 12, not at 0 as in 74, because the partner and the value take the first
// slots.
void main_talk_hold(PlayerActor* p, PlayState* play) { talk_frame(p, play, 12, 16); }
void leave_talk_hold(PlayerActor* p, PlayState*) { end_effect(p, 12); }

// Back to the held conversation with its partner, or a fresh talk.
void back_to_talk(PlayerActor* p, PlayState* play, float morph) {
    // The partner, the value and the return action are read from offsets 0, 8 and 12 of the work.
    // An action may end here only if its setup copied at least the first 16 bytes of such a
    // request, as setup_exchange, setup_reaction and setup_go_and_talk do.
    const auto partner = act_get<Actor*>(p->action_work, 0);
    const int32_t value = act_get<int32_t>(p->action_work, 8);
    m_player_lower_priority(p);
    // Only 65 gets its partner and value back. Any other return action leads to a fresh talk
    // without a partner, and the morph is then unused.
    if (act_get<int32_t>(p->action_work, 12) == 65)
        m_player_request_talk_hold(play, partner, value, morph, 0, 19);
    else
        m_player_request_talk(play, 0, nullptr, 19);
}

// ---- Exchange (66-71) --------------------------------------------------------------------------
// Request and work: partner, i32 value at 8, return action at 12, u16 item at 16, flag at 20.
void setup_exchange(PlayerActor* p, PlayState* play, int32_t special, int32_t flagged, int32_t plain, bool loop) {
    const uint8_t* d = p->request_data.bytes;
    // The first 20 bytes have the same layout in each request of 66 to 71. The flag is left out of
    // the copy because its place differs: 70 carries it at 28, since 20 and 24 hold values for the
    // start of the hand-over. In the work it is put at 20 for all.
    std::memcpy(p->action_work, d, 20);
    const int32_t flag = p->requested_action == 70 ? act_get<int32_t>(d, 28) : act_get<int32_t>(d, 20);
    act_put(p->action_work, 20, flag);
    const auto item = act_get<uint16_t>(d, 16);
    // A special item wins over the flag. For 67 a special item gives 91 whatever the flag is, an
    // ordinary one gives 106 with the flag and 10 without.
    const int32_t animation = m_player_special_handover_item(item) ? special : (flag != 0 ? flagged : plain);
    act_pose(p, play, animation, -5.0f, loop);
}

// Hands the work on as the next request. 24 bytes reach just past the flag at 20, so partner,
// value, return action, item and flag pass unchanged along 66, 67, 68, 69 and along 70, 71. A new
// field in the work would need a larger size here.
void next_exchange(PlayerActor* p, PlayState* play, int32_t action) {
    m_player_lower_priority(p);
    act_request(play, action, 19, p->action_work, 24);
}

void setup_exchange_wait(PlayerActor* p, PlayState* play) {
    // All three animations are 0, so item and flag make no difference to the waiting pose. It
    // loops because the wait has no fixed length.
    setup_exchange(p, play, 0, 0, 0, true);
    m_player_change_action(p, play);
}

void main_exchange_wait(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    act_plain_frame(p, play);
    // The wait is ended by the hand-over service, not by the animation: state 2 or 10 starts the
    // reach.
    const int32_t state = player_act_neighbours.handover_state();
    if (state == 2 || state == 10) next_exchange(p, play, 67);
}

void setup_reach(PlayerActor* p, PlayState* play) {
    setup_exchange(p, play, 91, 106, 10, false);
    m_player_change_action(p, play);
}

// The reach depends on its animation alone; the hand-over state is not asked again until 68.
void main_reach(PlayerActor* p, PlayState* play) {
    if (act_plain_frame(p, play)) next_exchange(p, play, 68);
}

void setup_take(PlayerActor* p, PlayState* play) {
    setup_exchange(p, play, 92, 107, 21, false);
    // The service is moved on to 4 only when the swap succeeded. After a failed swap the state
    // stays as it was, while the animation still plays.
    if (player_act_neighbours.handover_swap(&p->actor)) player_act_neighbours.handover_advance(&p->actor, 4);
    m_player_change_action(p, play);
    // 68 has no leave handler, so the attachment set here carries over into 69, whose leave_hand
    // clears it.
    m_player_handover_attach_set(p);
}

void main_take(PlayerActor* p, PlayState* play) {
    // Two things must agree: the taking animation has ended and the service has come to state 7.
    // An ended animation alone keeps the player in 68.
    if (act_plain_frame(p, play) && player_act_neighbours.handover_state() == 7) next_exchange(p, play, 69);
}

void setup_store(PlayerActor* p, PlayState* play) {
    setup_exchange(p, play, 93, 108, 12, false);
    player_act_neighbours.handover_set_state(&p->actor, 7);
    m_player_change_action(p, play);
    m_player_handover_attach_set(p);
}

// The last step of receiving. The work still holds the return action that came in with the first
// request, so the player goes back to the kind of talk it left.
void main_store(PlayerActor* p, PlayState* play) {
    if (act_plain_frame(p, play)) back_to_talk(p, play, -12.0f);
}

void leave_hand(PlayerActor* p, PlayState*) { p->handover_attach = 0; }

void setup_give(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    // This runs with 70 as the requested action, so the flag is taken from 28. The values at 20
    // and 24 go straight to handover_begin and are not kept in the work.
    setup_exchange(p, play, 95, 90, 16, false);
    // State 1 is set only for a hand-over that really began; a refused one leaves the service's
    // state alone.
    if (player_act_neighbours.handover_begin(&p->actor, act_get<uint16_t>(d, 16), act_get<int32_t>(d, 20),
                                             act_get<int32_t>(d, 24)))
        player_act_neighbours.handover_set_state(&p->actor, 1);
    m_player_change_action(p, play);
    m_player_handover_attach_set(p);
}

void main_give(PlayerActor* p, PlayState* play) {
    // 71 receives the flag at 20, where setup_exchange put it, and so can read its request like
    // the other steps.
    if (act_plain_frame(p, play)) next_exchange(p, play, 71);
}

void setup_withdraw(PlayerActor* p, PlayState* play) {
    setup_exchange(p, play, 94, 0, 15, false);
    player_act_neighbours.handover_set_state(&p->actor, 2);
    m_player_change_action(p, play);
    // With the flag set the attachment is not made here. leave_withdraw tests the same flag, so
    // the two must be changed together.
    m_player_handover_attach_unless_flag(p);
}

// After its animation the player also waits until the service no longer holds it; going back to
// the talk sooner would leave a hand-over that still counts on the player.
void main_withdraw(PlayerActor* p, PlayState* play) {
    if (act_plain_frame(p, play) && !player_act_neighbours.handover_keeps_player(&p->actor))
        back_to_talk(p, play, -12.0f);
}

void leave_withdraw(PlayerActor* p, PlayState*) {
    // Clears the attachment only in the case where setup_withdraw made it. With the flag set,
    // handover_attach is left as it is.
    if (act_get<int32_t>(p->action_work, 20) == 0) p->handover_attach = 0;
}

// ---- Reaction (101) and the moves before a talk (78, 86) ---------------------------------------
// 101 request: partner, value at 8, return action at 12, u16 values at 16 and 18 (the clothing
// and the pattern that the cue puts on), flag at 20; the work keeps all but the flag.
void setup_reaction(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    std::memcpy(p->action_work, d, 20);
    // The flag is needed during the setup alone, so it stays a local. It chooses between animation
    // 73 without an effect and animation 125 with one.
    const int32_t flag = act_get<int32_t>(d, 20);
    if (flag != 0) {
        m_player_anime_set_pair(p, play, 73, 73, 1.0f, 1.0f, 1.0f, -5.0f, 0, 0);
    } else {
        act_pose(p, play, 125, -5.0f, false);
    }
    m_player_change_action(p, play);
    // The handle is not kept, so nothing in this action can end the effect early; 101 has no leave
    // handler either.
    if (flag == 0) player_neighbours.effect_make(103, &p->head_position, 1, p->actor.shape_angle.y, play, -1, 0, 0);
}

void main_reaction(PlayerActor* p, PlayState* play) {
    act_brake(p, kPlayerDecelerate);
    if (act_plain_frame(p, play)) back_to_talk(p, play, -12.0f);
}

// 86 request: partner, value at 8, return action at 12, point at 16, s16 facing at 28.
void setup_go_and_talk(PlayerActor* p, PlayState* play) {
    const uint8_t* d = p->request_data.bytes;
    // 16 bytes cover just what back_to_talk reads: partner, value and return action. The point and
    // the facing go to the path at once and need no place in the work.
    std::memcpy(p->action_work, d, 16);
    const Vec3f point = act_get<Vec3f>(d, 16);
    const auto facing = act_get<int16_t>(d, 28);
    act_path_setup(p, play, 103, -5.0f, &point, facing, 5.0f, kRootMoveXZAngle);
}

void main_go_and_talk(PlayerActor* p, PlayState* play) {
    // The walk counts as done when act_path_frame returns true; until then the talk is not
    // requested.
    if (act_path_frame(p, play)) back_to_talk(p, play, -5.0f);
}

// 78 request: s16 facing, point at 4.
void setup_demo_go_and_talk(PlayerActor* p, PlayState* play) {
    const auto facing = act_get<int16_t>(p->request_data.bytes, 0);
    const Vec3f point = act_get<Vec3f>(p->request_data.bytes, 4);
    // The player is turned to the facing at once, without easing, and both angles are set so that
    // the drawn and the moving direction agree from the first frame.
    p->actor.shape_angle.y = p->actor.world.angle.y = facing;
    act_pose(p, play, 50, -5.0f, false);
    act_path_start(p, &point, facing, 5.0f, kRootMoveXZAngle);
    m_player_change_action(p, play);
}

// Leads to a fresh talk at the end of the path, as this request carries no partner to return to.
void main_demo_go_and_talk(PlayerActor* p, PlayState* play) {
    if (!act_path_frame(p, play)) return;
    m_player_lower_priority(p);
    m_player_request_talk(play, 0, nullptr, 19);
    // Only a 3 is cleared from cell 1. Another command there must stay, such as the 1 that
    // main_talk answers with a demo walk.
    if (demo_board_get(0, 1) == 3) m_player_board_set_cell_1(0);
}

} // namespace

// Each row gives an action number with its setup, frame and leave functions; nullptr means that
// nothing is to be undone. The two actions that follow a path need act_leave_path, and 65, 69, 71
// and 74 clear what they or the step before them set.
void m_player_act_talk_install(void) {
    act_install({
        {74, &setup_talk, &main_talk, &leave_talk},
        {65, &setup_talk_hold, &main_talk_hold, &leave_talk_hold},
        {66, &setup_exchange_wait, &main_exchange_wait, nullptr},
        {67, &setup_reach, &main_reach, nullptr},
        {68, &setup_take, &main_take, nullptr},
        {69, &setup_store, &main_store, &leave_hand},
        {70, &setup_give, &main_give, nullptr},
        {71, &setup_withdraw, &main_withdraw, &leave_withdraw},
        {101, &setup_reaction, &main_reaction, nullptr},
        {86, &setup_go_and_talk, &main_go_and_talk, &act_leave_path},
        {78, &setup_demo_go_and_talk, &main_demo_go_and_talk, &act_leave_path},
    });
}
