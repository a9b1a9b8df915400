/*
 * Drives each visitor of the pair through an eleven-row table, where a row names its step, its
 * start, its talk offer and the row to take up after a talk. landmark_pair_set_row enters a row
 * and runs its start; landmark_pair_think then calls the step until that changes the row. The
 * usual round is 2, 3, 4, 5, 6, 8, then 9 three times, 10 and back to 2, with row 7 entered only
 * after a talk in row 6 or 7's own follow-up. The count raised in row 6 is used up in row 9 and
 * also drives the second tool.
 */
#include "actor/special/ac_landmark_pair.h"

#include <algorithm>

#include "actor/npc/npc_event_file.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "actor/tool/held_tool.h"
#include "effect/ef_service.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_actor.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

namespace {

// Each visitor tests and changes only its own bit, so one at work does not hold up the other.
uint8_t busy = 0;

constexpr int32_t kKindMessages[6] = {7781, 7793, 7769, 7805, 7817, 7829};
// Animation frames at which the count goes from 0 to 1, from 1 to 2 and from 2 to 3. The count is
// the index, so there must be kCycle entries in rising order.
constexpr float kWorkFrames[3] = {15.0f, 27.0f, 39.0f};
constexpr float kEffectFrame = 15.0f;
constexpr uint8_t kCycle = 3;

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(landmark_pair* v) { return npc_base(&v->npc); }
bool right_side(landmark_pair* v) { return (base(v)->name_id & 2) != 0; }
FrameControl* frame(landmark_pair* v) { return &v->npc.anime[0].frame; }

void request(landmark_pair* v, uint8_t kind, uint8_t value, int16_t x, int16_t z) {
    special_write_request(base(v), 4, kind, value, 0, x, z);
}

void play_animation(landmark_pair* v, int32_t animation) {
    if (npc_service_table* t = npc_table()) t->set_animation(base(v), animation, 0);
}

// The countdown falls once per whole frame step; true once it is 0 or less.
bool wait_over(landmark_pair* v, PlayState* play) {
    v->wait = static_cast<int16_t>(v->wait - graph_frame_steps(&play->state, &v->step_clock));
    return v->wait <= 0;
}

void next_row(landmark_pair* v, PlayState* play) { landmark_pair_set_row(v, play, v->row + 1); }

// ---- Row steps ---------------------------------------------------------------------------------

// Without the landmark's marker there is no place to stand by: the visitor stays in row 0.
void find_place(landmark_pair* v, PlayState* play) {
    int16_t at[3];
    if (!field_find_landmark_front(at)) return;
    // With the marker's x at 1000 the two places lie at 1200 and 840, both 40 further along z.
    v->place_x = static_cast<int16_t>(right_side(v) ? at[0] + 200 : at[0] - 160);
    v->place_z = static_cast<int16_t>(at[1] + 40);
    landmark_pair_set_row(v, play, 2);
}

void wait(landmark_pair* v, PlayState* play) {
    if (wait_over(v, play)) next_row(v, play);
}

void turned(landmark_pair* v, PlayState* play) {
    // The kind alone is enough to test, because landmark_pair_think calls this step only once the
    // action has ended or its kind is 0. Row 7 passes over row 8, which only waits out the work
    // animation.
    if (v->npc.action_kind == 3) landmark_pair_set_row(v, play, v->row == 7 ? 9 : v->row + 1);
}

void walking(landmark_pair* v, PlayState* play) {
    // Row 5 follows when the walk has ended, and also when the goal is no longer this spot, which
    // means another request has replaced the walk.
    const bool ended = v->npc.action_kind == 2 && v->npc.action_state == 255;
    if (ended || v->npc.goal_x != static_cast<float>(v->spot_x) || v->npc.goal_z != static_cast<float>(v->spot_z)) {
        landmark_pair_set_row(v, play, 5);
        return;
    }
    // Any unblocked call puts the wait back to 20, so only about 20 frame steps of unbroken
    // blocking end the walk. He then carries on from where he stands.
    if (v->npc.blocked == 0) {
        v->wait = 20;
        return;
    }
    if (wait_over(v, play)) landmark_pair_set_row(v, play, 5);
}

void work(landmark_pair* v, PlayState* play) {
    // The count is tested first because it is also the index: at 3 there is no entry left to read.
    if (v->count < kCycle && keyframe_frame_passed(frame(v), kWorkFrames[v->count])) v->count++;
    if (v->count >= kCycle) landmark_pair_set_row(v, play, 8);
}

void one_shot_ended(landmark_pair* v, PlayState* play) {
    if (keyframe_frame_stop(frame(v))) next_row(v, play);
}

void finishing(landmark_pair* v, PlayState* play) {
    // The flag limits each motion to one effect. It is cleared even without an effect service, so
    // the tool's state moves on either way.
    if (v->effect_pending == 1 && keyframe_frame_passed(frame(v), kEffectFrame)) {
        if (effect_service_table* e = service_table_pointers().effect_service) {
            // The angle lies between 12288 and about 15288.
            const auto angle = static_cast<int16_t>(0x3000 + static_cast<int32_t>(random_float01() * 3000.0f));
            e->make(kLandmarkPairEffect, &v->npc.handover_position, 1, base(v)->shape_angle.y, play, base(v)->name_id,
                    right_side(v) ? 1 : 0, angle);
        }
        v->effect_pending = 0;
    }
    // Entering row 9 again runs start_finishing, which takes one off the count. From a full count
    // of 3 the motions play with 2, 1 and 0 left, and the third leads to row 10.
    if (keyframe_frame_stop(frame(v))) landmark_pair_set_row(v, play, v->count != 0 ? 9 : 10);
}

void wait_and_look(landmark_pair* v, PlayState* play) {
    if (wait_over(v, play)) {
        landmark_pair_set_row(v, play, 2);
        return;
    }
    // The look target is given again on each call while he rests: the place itself, 80 above his
    // own height.
    const Vec3f point = {static_cast<float>(v->place_x), base(v)->world.pos.y + 80.0f, static_cast<float>(v->place_z)};
    if (npc_service_table* t = npc_table()) t->set_target(base(v), 3, 2, nullptr, &point);
}

// ---- Row starts --------------------------------------------------------------------------------

void stand(landmark_pair* v, PlayState*) { request(v, 0, 0, 0, 0); }

void stand_and_wait(landmark_pair* v, PlayState* play) {
    stand(v, play);
    v->wait = 10;
}

void loop_and_wait(landmark_pair* v, PlayState*) {
    play_animation(v, 50);
    frame(v)->mode = 1;
    v->wait = 124;
}

// A spot 70-90 units from the place, 2000-3500 angle units to either side of the visitor's line.
void pick_spot(landmark_pair* v, PlayState*) {
    const Vec3f place = {static_cast<float>(v->place_x), 0.0f, static_cast<float>(v->place_z)};
    const int16_t a = vec3_angle_y_to(&base(v)->world.pos, &place);
    const auto spread = static_cast<int32_t>(2000.0f + random_float01() * 1500.0f);
    const int32_t d = random_float01() < 0.5f ? spread : -spread;
    // The spread of 2000 to 3500 units is about 11 to 19 degrees. With a = 16384, d = 2000 and a
    // length of 80, e is -14384, or about -79 degrees, and the spot lies roughly 78 below the
    // place in x and 15 above it in z.
    const auto e = static_cast<int16_t>(d - a);
    const float length = 70.0f + random_float01() * 20.0f;
    v->spot_x = static_cast<int16_t>(place.x + angle_sin_f32(e) * length);
    v->spot_z = static_cast<int16_t>(place.z + angle_cos_f32(e) * length);
    request(v, 3, 3, v->spot_x, v->spot_z);
    // This wait is for row 4, whose start does not set it: it is the blocking allowance that
    // walking counts down.
    v->wait = 20;
}

void walk_to_spot(landmark_pair* v, PlayState*) {
    request(v, 2, 3, v->spot_x, v->spot_z);
    // Undoes the look_fixed that landmark_pair_set_row has set just before calling this start.
    v->npc.look_fixed = 0;
}

void start_or_give_up(landmark_pair* v, PlayState* play) {
    const uint8_t own = landmark_pair_busy_bit(base(v)->name_id);
    // About one try in five is given up by chance. Row 1 is then entered from inside this start,
    // and the visitor goes round again to a new spot.
    if ((busy & own) != 0 || random_float01() >= 0.8f) {
        landmark_pair_set_row(v, play, 1);
        return;
    }
    stand_and_wait(v, play);
    // The bit stays set through rows 6 to 9 and is cleared by the start of row 10. A new way out
    // of those rows must clear it too, or this test will send him back to row 1 each time.
    busy |= own;
}

void start_work(landmark_pair* v, PlayState*) { play_animation(v, 113); }

void resume(landmark_pair* v, PlayState* play) {
    // Taken up after a talk has broken into the work. With a count of 1 or 2 he turns to the place
    // and goes on to finish that many motions; with 0 the work starts over in row 6.
    if (v->count != 0)
        request(v, 3, 3, v->place_x, v->place_z);
    else
        landmark_pair_set_row(v, play, 6);
}

void turn_to_place(landmark_pair* v, PlayState*) {
    const Vec3f place = {static_cast<float>(v->place_x), 0.0f, static_cast<float>(v->place_z)};
    // Facing and turn speed are written directly, with no request and no new animation, because
    // row 8 is waiting for the work animation to stop.
    v->npc.target_facing = vec3_angle_y_to(&base(v)->world.pos, &place);
    v->npc.turn_speed = 4096;
}

void start_finishing(landmark_pair* v, PlayState*) {
    play_animation(v, 114);
    // The test keeps the unsigned count from wrapping from 0 to 255.
    if (v->count > 0) v->count--;
    v->effect_pending = 1;
}

void rest(landmark_pair* v, PlayState*) {
    play_animation(v, 5);
    v->wait = 120;
    busy = static_cast<uint8_t>(busy & ~landmark_pair_busy_bit(base(v)->name_id));
}

void talk_offer(Actor* actor, PlayState*) {
    landmark_pair* v = landmark_pair_of(actor);
    // The first call after a row change only clears the flag, so a talk is offered from the second
    // call on.
    if (v->skip) {
        v->skip = 0;
        return;
    }
    demo_queue_request(7, actor, &landmark_pair_greeting_start);
}

struct Row {
    LandmarkPairProc step;
    LandmarkPairProc start;
    NpcActorProc offer;
    uint8_t talk;
    uint8_t next;
};
// The steps and starts name their target rows by number, so adding or moving a row means changing
// those numbers as well as the next column.
constexpr Row kRowTable[kLandmarkPairRows] = {
    {&find_place, &stand, &special_no_talk, 0, 0},
    {&wait, &stand_and_wait, &talk_offer, 0, 1},
    {&wait, &loop_and_wait, &talk_offer, 1, 2},
    {&turned, &pick_spot, &special_no_talk, 0, 3},
    {&walking, &walk_to_spot, &talk_offer, 2, 3},
    {&wait, &start_or_give_up, &special_no_talk, 0, 5},
    {&work, &start_work, &talk_offer, 3, 7},
    {&turned, &resume, &special_no_talk, 0, 7},
    {&one_shot_ended, &turn_to_place, &talk_offer, 4, 9},
    {&finishing, &start_finishing, &special_no_talk, 0, 9},
    {&wait_and_look, &rest, &talk_offer, 5, 2},
};

// The talk line of each talk index: the message offset past the kind's base.
constexpr int32_t kTalkOffset[6] = {3, 3, 3, 6, 6, 9};

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    landmark_pair* v = landmark_pair_of(actor);
    // Phase 0 sets the visitor up and enters row 0; other phases run the think step.
    if (phase == 0) {
        actor->collision.weight = 254;
        v->npc.requested_hidden = 0;
        landmark_pair_set_row(v, play, 0);
        v->npc.think_timer = 0.0f;
        v->npc.flags = 23;
        return;
    }
    landmark_pair_think(v, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_think_mode(actor, play, phase, reinterpret_cast<void*>(&own_think), 9);
}

void pair_move(Actor* actor, PlayState* play) {
    landmark_pair_tools(landmark_pair_of(actor), play);
    special_main_move(actor, play);
}

constexpr int32_t kOtherHandJoint = 20;

// True when the villager draw has just recorded the other hand: the visitor shown, in the game's
// view, with a skeleton that reaches the hand.
bool hand_recorded(const landmark_pair* v) {
    const Skeleton* s = v->npc.anime[0].skeleton;
    return !v->npc.hidden && m_actor_in_game_view(npc_base(&v->npc)) && s != nullptr &&
           s->joint_count > kOtherHandJoint;
}

// The villager draw, then the basket in the other hand from the one that throws: the basket reads
// only where the hand is and sets its own turn from the visitor's facing.
void pair_draw(Actor* actor, PlayState* play) {
    // The villager draw must come first, since it records the hand position read below.
    special_main_draw(actor, play);
    landmark_pair* v = landmark_pair_of(actor);
    if (v->second_tool == nullptr || !hand_recorded(v)) return;
    const Vec3f& hand = v->npc.umbrella_position;
    Matrix4f at;
    mtxstk_push();
    // The matrix is stored before the pop, which leaves the stack as it was found.
    mtxstk_translate(hand.x, hand.y, hand.z, 0);
    mtxstk_store(&at);
    mtxstk_pop();
    held_tool_take_matrix(v->second_tool, &at);
}

const npc_ct_record kRecord = {
    &pair_move, &pair_draw, 5, &special_no_talk, &special_talk_ready_quiet, &landmark_pair_talk_end};

void pair_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    landmark_pair* v = landmark_pair_of(actor);
    v->npc.chat_cooldown = -1.0f;
    v->skip = 0;
    v->effect_pending = 0;
    // The clamp keeps the index inside the table: a kind below 0 uses the first base, one above 5
    // the last.
    v->base_message = kKindMessages[std::clamp(npc_actor_kind(&v->npc), 0, 5)];
    v->npc.ground_check_mode = 0;
    actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, 0.0f);
    actor->speed = 0.0f;
    actor->velocity.y = 0.0f;
    busy = 0;
    v->npc.shadow_size = 35.0f;
    actor->talk_range = 73.0f;
}

void pair_dt(Actor* actor, PlayState* play) {
    landmark_pair* v = landmark_pair_of(actor);
    // The second tool is held in this struct and not in npc_actor, so its removal is asked for
    // here, before the common teardown.
    if (v->second_tool != nullptr) m_actor_delete_request(v->second_tool);
    v->second_tool = nullptr;
    special_profile_dt(actor, play);
}

} // namespace

uint8_t& landmark_pair_busy(void) { return busy; }
// Id 0xD054 gives 1 and 0xD056 gives 2.
uint8_t landmark_pair_busy_bit(uint16_t name_id) { return (name_id & 2) != 0 ? 2 : 1; }

void landmark_pair_set_row(landmark_pair* v, PlayState* play, int32_t n) {
    if (n < 0 || n >= kLandmarkPairRows) return;
    const Row& row = kRowTable[n];
    // The fields are stored before the start runs because the starts of rows 5 and 7 may enter
    // another row themselves. The inner call's values then stand, and nothing but skip is written
    // after it.
    v->row = static_cast<uint8_t>(n);
    v->think_step = row.step;
    v->npc.talk_request = row.offer;
    v->talk_index = row.talk;
    v->next_row = row.next;
    v->npc.look_fixed = 1;
    row.start(v, play);
    v->skip = 1;
}

void landmark_pair_think(landmark_pair* v, PlayState* play) {
    if (demo_is_running(7, base(v))) return;
    if (v->npc.action_state == 255) v->npc.flags = 23;
    // Most rows wait for the current action to end before their step runs. Row 4 runs on every
    // call, as it has to notice blocking and a changed goal while the walk is still going on.
    if (v->row == 4 || v->npc.action_state == 255 || v->npc.action_kind == 0)
        if (v->think_step != nullptr) v->think_step(v, play);
}

void landmark_pair_tools(landmark_pair* v, PlayState* play) {
    tool_service_table* t = service_table_pointers().tool;
    if (t == nullptr) return;
    Actor* self = base(v);
    const int32_t side = right_side(v) ? 1 : 0;
    // The ball shows while an effect is pending, the basket the count; both as the ball-toss
    // tools' texture variant as well as their state.
    if (v->npc.held_tool_actor == nullptr) {
        // Side 0 uses tools 48 and 50, side 1 uses 49 and 51. A tool gets its state from the next
        // call on, and one that could not be made is tried again then.
        v->npc.held_tool_actor = t->make_tool(48 + side, 1, self, play, -1, nullptr);
    } else {
        t->set_tool_state(self, v->npc.held_tool_actor, v->effect_pending);
        held_tool_set_variant(v->npc.held_tool_actor, v->effect_pending);
    }
    if (v->second_tool == nullptr) {
        v->second_tool = t->make_tool(50 + side, 1, self, play, -1, nullptr);
    } else {
        t->set_tool_state(self, v->second_tool, v->count);
        held_tool_set_variant(v->second_tool, v->count);
    }
}

void landmark_pair_greeting_start(Actor* actor, PlayState*) {
    landmark_pair* v = landmark_pair_of(actor);
    const int32_t offset = kTalkOffset[std::min<int32_t>(v->talk_index, 5)];
    // A visitor of kind 0 at work has talk index 3, so the base 7781 plus 6 gives one of the lines
    // from 7787 on.
    demo_set_talk_message(v->base_message + offset + static_cast<int32_t>(random_float01() * 3.0f));
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    v->talk_proc = nullptr;
}

int32_t landmark_pair_talk_end(Actor* actor) {
    landmark_pair* v = landmark_pair_of(actor);
    if (v->talk_proc != nullptr) v->talk_proc(v, play_running);
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    // The row is entered afresh through its start, since the talk has broken off the old action: a
    // talk during the walk of row 4 leads to row 3 and a new spot.
    landmark_pair_set_row(v, play_running, v->next_row);
    return 1;
}

const ActorProfile landmark_pair_profile = {kLandmarkPairProfile,
                                            kPartVillagers,
                                            0,
                                            static_cast<int16_t>(kLandmarkPairId),
                                            3,
                                            sizeof(landmark_pair),
                                            &pair_ct,
                                            &pair_dt,
                                            &special_profile_move,
                                            &special_draw_nothing,
                                            &special_store_position_save};

void install_landmark_pair(void) { m_actor_register_profile(kLandmarkPairProfile, &landmark_pair_profile); }
