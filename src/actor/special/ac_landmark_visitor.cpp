/*
 * Walks one visitor back and forth in front of the town landmark, stopping on each side to watch.
 * Row 0 looks the landmark up once; after that rows 1 to 8 repeat as two halves of turn, walk,
 * turn and stay. landmark_visitor_set_row fills in the row's step, start and talk data and runs
 * the start, and own_think calls the step, which moves to the next row when its action is done.
 * The target point is chosen in the turning rows and used again by the row after.
 */
#include "actor/special/ac_landmark_visitor.h"

#include <algorithm>

#include "actor/npc/npc_event_file.h"
#include "actor/special/special_frame.h"
#include "actor/special/special_think.h"
#include "game/m_collision_bg.h"
#include "game/m_demo.h"
#include "game/m_field_info.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/gamemath.h"

namespace {

constexpr int32_t kRows = 9;
constexpr int32_t kPoseSound = 47;
constexpr int32_t kSoundPose = 67;

npc_service_table* npc_table() { return service_table_pointers().npc; }
Actor* base(landmark_visitor* v) { return npc_base(&v->npc); }

void request(landmark_visitor* v, uint8_t kind, uint8_t value) {
    special_write_request(base(v), 4, kind, value, 0, v->target_x, v->target_z);
}

// ---- Row steps ---------------------------------------------------------------------------------

void find_landmark(landmark_visitor* v, PlayState* play) {
    int16_t at[3];
    if (!field_find_landmark_front(at)) return;
    v->landmark_x = at[0];
    v->landmark_z = at[1];
    landmark_visitor_set_row(v, play, 1);
}

void turned(landmark_visitor* v, PlayState* play) {
    // own_think calls the steps whatever the state of the action, so the end of the turn has to be
    // tested here.
    if (v->npc.action_kind == 3 && v->npc.action_state == 255) landmark_visitor_set_row(v, play, v->row + 1);
}

void walked(landmark_visitor* v, PlayState* play) {
    if (v->npc.action_kind == 1 && v->npc.action_state == 255)
        landmark_visitor_set_row(v, play, v->row + 1);
    else if (v->npc.goal_x != static_cast<float>(v->target_x) || v->npc.goal_z != static_cast<float>(v->target_z))
        landmark_visitor_set_row(v, play, v->row - 1);
}

void stay(landmark_visitor* v, PlayState* play) {
    // The time is set by walk_to_point and not on entering this row. A talk leads back to the
    // turning row before this one, so he stays only for the time that was left.
    if (v->stay <= 0) {
        landmark_visitor_set_row(v, play, v->row + 1);
        return;
    }
    v->stay--;
    // The sound goes with animation 67 alone and is asked for again on each call while that pose
    // lasts.
    if (v->npc.animation == kSoundPose) sound_source_level_start(v, kPoseSound, &base(v)->world.pos);
}

// ---- Row starts --------------------------------------------------------------------------------

void stand(landmark_visitor* v, PlayState*) { request(v, 0, 0); }

void turn_to_point(landmark_visitor* v, PlayState*) {
    // The row number picks the point, and the target is stored for the walking row that may
    // follow.
    landmark_visitor_point(v, v->row, &v->target_x, &v->target_z);
    request(v, 3, 3);
}

void walk_to_point(landmark_visitor* v, PlayState*) {
    v->stay = kLandmarkStayFrames;
    request(v, 1, 3);
}

void pose(landmark_visitor* v, PlayState* play) {
    v->npc.action_kind = 0;
    stand(v, play);
    // Either pose is equally likely, so about half of the stays are silent.
    if (npc_service_table* t = npc_table()) t->set_animation(base(v), random_float01() < 0.5f ? 66 : 67, 0);
}

void talk_offer(Actor* actor, PlayState*) {
    landmark_visitor* v = landmark_visitor_of(actor);
    // landmark_visitor_set_row sets the flag, and the first offer after a row change only clears
    // it.
    if (v->skip) {
        v->skip = 0;
        return;
    }
    demo_queue_request(7, actor, &landmark_visitor_greeting_start);
}

struct Row {
    LandmarkProc step;
    LandmarkProc start;
    NpcActorProc offer;
    uint8_t talk;
    uint8_t next;
};
// A talk in a turning row starts that row again; one in a walking or staying row goes back to the
// turn before it, so he faces the right way before going on.
constexpr Row kRowTable[kRows] = {
    {&find_landmark, &stand, &special_no_talk, 0, 0},
    {&turned, &turn_to_point, &talk_offer, 0, 1},
    {&walked, &walk_to_point, &talk_offer, 1, 1},
    {&turned, &turn_to_point, &talk_offer, 2, 3},
    {&stay, &pose, &talk_offer, 3, 3},
    {&turned, &turn_to_point, &talk_offer, 4, 5},
    {&walked, &walk_to_point, &talk_offer, 5, 5},
    {&turned, &turn_to_point, &talk_offer, 6, 7},
    {&stay, &pose, &talk_offer, 7, 7},
};

void own_think(Actor* actor, PlayState* play, int32_t phase) {
    landmark_visitor* v = landmark_visitor_of(actor);
    if (phase == 0) {
        actor->collision.weight = 254;
        // Phase 0 only sets him up and enters row 0; the steps begin with the later phases.
        v->npc.requested_hidden = 0;
        v->npc.flags = 23;
        landmark_visitor_set_row(v, play, 0);
        return;
    }
    if (demo_is_running(7, actor)) return;
    if (v->npc.action_state == 255) v->npc.flags = 23;
    if (v->think_step != nullptr) v->think_step(v, play);
}

void own_mode(Actor* actor, PlayState* play, int32_t phase) {
    special_own_think_mode(actor, play, phase, reinterpret_cast<void*>(&own_think), 9);
}

const npc_ct_record kRecord = {&special_main_move, &special_main_draw,        5,
                               &special_no_talk,   &special_talk_ready_quiet, &landmark_visitor_talk_end};

void visitor_ct(Actor* actor, PlayState* play) {
    if (!special_framework_ct(actor, play, &kRecord, reinterpret_cast<void*>(&own_mode))) return;
    landmark_visitor* v = landmark_visitor_of(actor);
    v->npc.chat_cooldown = -1.0f;
    v->skip = 0;
    actor->world.pos.y = m_collision_bg_ground_height_flat(&actor->world.pos, 0.0f);
    actor->speed = 0.0f;
    actor->velocity.y = 0.0f;
}

constexpr int32_t kKindMessages[6] = {7781, 7793, 7769, 7805, 7817, 7829};

} // namespace

void landmark_visitor_point(const landmark_visitor* v, int32_t row, int16_t* x, int16_t* z) {
    static constexpr int16_t kOffsets[4][2] = {{80, 160}, {200, 40}, {-40, 160}, {-160, 40}};
    // Rows 1, 3, 5 and 7 give points 0, 1, 2 and 3. He walks to points 0 and 2 and only turns
    // towards 1 and 3, whose offsets are those of the places the landmark pair use.
    const int32_t point = std::clamp((row - 1) / 2, 0, 3);
    *x = static_cast<int16_t>(v->landmark_x + kOffsets[point][0]);
    *z = static_cast<int16_t>(v->landmark_z + kOffsets[point][1]);
}

void landmark_visitor_set_row(landmark_visitor* v, PlayState* play, int32_t n) {
    // Row 8 asks for row 9, which does not exist, and this closes the loop at row 1. Row 0 is left
    // out, so the landmark is not looked up again.
    if (n < 0 || n >= kRows) n = 1;
    const Row& row = kRowTable[n];
    v->row = static_cast<uint8_t>(n);
    v->think_step = row.step;
    v->npc.talk_request = row.offer;
    v->talk_index = row.talk;
    v->next_row = row.next;
    row.start(v, play);
    // Set after the start, so the new row's first talk offer is passed over.
    v->skip = 1;
}

void landmark_visitor_greeting_start(Actor* actor, PlayState*) {
    landmark_visitor* v = landmark_visitor_of(actor);
    const int32_t kind = std::clamp(npc_actor_kind(&v->npc), 0, 5);
    // Kind 2 has the base 7769 and speaks one of the lines from there on. The landmark pair use
    // the same bases with offsets from 3 up, which keeps their lines apart from these.
    demo_set_talk_message(kKindMessages[kind] + static_cast<int32_t>(random_float01() * 3.0f));
    demo_set_talk_turn_param(1);
    demo_set_talk_camera(3);
    v->talk_proc = nullptr;
}

int32_t landmark_visitor_talk_end(Actor* actor) {
    landmark_visitor* v = landmark_visitor_of(actor);
    if (v->talk_proc != nullptr) v->talk_proc(v, play_running);
    // While either request is still running the talk is not over and the row stays as it is. Only
    // then is the follow-up row entered, through its start.
    if (demo_is_running(8, actor) || demo_is_running(7, actor)) return 0;
    landmark_visitor_set_row(v, play_running, v->next_row);
    return 1;
}

const ActorProfile landmark_visitor_profile = {kLandmarkVisitorProfile,
                                               kPartVillagers,
                                               0,
                                               static_cast<int16_t>(kLandmarkVisitorId),
                                               3,
                                               sizeof(landmark_visitor),
                                               &visitor_ct,
                                               &special_profile_dt,
                                               &special_profile_move,
                                               &special_draw_nothing,
                                               &special_store_position_save};

void install_landmark_visitor(void) { m_actor_register_profile(kLandmarkVisitorProfile, &landmark_visitor_profile); }
