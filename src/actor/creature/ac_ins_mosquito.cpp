// The mosquito (kind 39): circles in its block, homes in on the player in the same block at
// about its height, hovers at the player for three seconds, bites, and flies off; it leaves at
// once while a director runs.
#include <cmath>

#include "actor/creature/ac_ins_lib.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"

namespace {

// Steps the mosquito through the six numbered actions of mosquito_actions: 0 and 1 leave, 2
// circles, 3 approaches, 4 hovers and 5 bites. insect_mosquito_init is the record's first
// behaviour call; it picks the starting action and installs dispatch for the frames after it.
// dispatch bobs the insect, then runs the current move, which may switch action through
// set_action. Height is worked out here, since insect_common_move leaves velocity.y alone for this
// kind.
struct MosquitoWork {
    float bite;
    int16_t bob;
    float amplitude;
    float drift;
};
MosquitoWork& W(InsectRecord* r) { return insect_work<MosquitoWork>(r); }

extern const InsectAction mosquito_actions[6];
void set_action(InsectRecord* r, PlayState* play, int32_t action) {
    insect_set_action(r, play, mosquito_actions, action);
}

void bob(InsectRecord* r) {
    Actor& a = r->actor;
    MosquitoWork& w = W(r);
    const int16_t before = w.bob;
    const float old_amplitude = w.amplitude;
    w.bob = static_cast<int16_t>(w.bob + ins_step(384.0f));
    // The phase turns negative as it passes the half turn, where the sine is near zero, so a new
    // amplitude of 10 to 20 can be drawn there without a jump in height.
    if (before >= 0 && w.bob < 0) w.amplitude = 10.0f + 10.0f * random_float01();
    math_chase_f32(&w.drift, a.max_fall, a.gravity * 0.5f * ins_factor());
    // The velocity is the change in sine height since the last call, so the steps add up to the
    // sine itself: from phase 0 to 0x4000 at amplitude 10 they total 10, and drift alone shifts
    // the mean height.
    a.velocity.y = angle_sin_f32(w.bob) * w.amplitude - angle_sin_f32(before) * old_amplitude + w.drift;
}

// Without a player distance_to_player sets the height difference to 0, which would pass the height
// test, so the player list is checked first.
bool near_player(InsectRecord* r, PlayState* play) {
    const Actor& a = r->actor;
    return play->actors.lists[kPartPlayer].head != nullptr && a.block_x == play->player_block_x &&
           a.block_z == play->player_block_z && std::fabs(a.player_height_diff) < 60.0f;
}

void turn_to_player(InsectRecord* r, float step) {
    Actor& a = r->actor;
    ins_turn_toward(&a.shape_angle.y, a.angle_to_player, step);
    a.world.angle.y = a.shape_angle.y;
}

// True means the action has already changed to leaving, so the caller must return at once.
bool director_test(InsectRecord* r, PlayState* play) {
    const ServiceTablePointers& s = service_table_pointers();
    if (s.director_35 == nullptr && s.director_12 == nullptr) return false;
    set_action(r, play, 0);
    return true;
}

void leaving_setup(InsectRecord* r, PlayState* play) {
    W(r).drift = r->actor.velocity.y;
    ins_fly_away(r, play);
}

void leaving_move(InsectRecord* r, PlayState*) { ins_climb(r); }

void circling_setup(InsectRecord* r, PlayState*) { r->actor.speed = 1.2f; }

void circling_move(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    if ((a.bg.flags & ((1u << 0) | (1u << 2) | (1u << 7))) != 0)
        ins_face(r, static_cast<int16_t>(a.world.angle.y + 0x8000));
    if (director_test(r, play)) return;
    if (near_player(r, play)) {
        set_action(r, play, 3);
        return;
    }
    a.shape_angle.y = static_cast<int16_t>(a.shape_angle.y + ins_step(128.0f));
    a.world.angle.y = a.shape_angle.y;
}

void approaching_move(InsectRecord* r, PlayState* play) {
    if (director_test(r, play)) return;
    if (!near_player(r, play)) {
        set_action(r, play, 2);
        return;
    }
    if (r->actor.player_dist_xz <= 20.0f) {
        set_action(r, play, 4);
        return;
    }
    turn_to_player(r, r->actor.player_dist_xz <= 40.0f ? 256.0f : 512.0f);
}

void hovering_setup(InsectRecord* r, PlayState*) { W(r).bite = 0.0f; }

void hovering_move(InsectRecord* r, PlayState* play) {
    MosquitoWork& w = W(r);
    if (director_test(r, play)) return;
    if (!near_player(r, play)) {
        set_action(r, play, 2);
        return;
    }
    if (r->actor.player_dist_xz > 20.0f) {
        set_action(r, play, 3);
        return;
    }
    turn_to_player(r, 1536.0f);
    w.bite += ins_factor();
    if (w.bite <= 180.0f) return;
    if (ins_is_bitten_by(play, r)) {
        set_action(r, play, 5);
        return;
    }
    ins_request_bitten(play, r);
    // Held at 180, the count passes the test again on the next call, which looks for the answer to
    // this request and asks again if there is none.
    w.bite = 180.0f;
}

void biting_setup(InsectRecord* r, PlayState*) {
    Actor& a = r->actor;
    a.speed = 0.0f;
    r->speed_step = 0.0f;
    r->target_speed = 0.0f;
    // bob is skipped during the bite, so a vertical speed left here would go on moving the insect.
    a.velocity.y = 0.0f;
    sound_source_se_start(106, &a.world.pos);
}

void biting_move(InsectRecord* r, PlayState* play) {
    if (!ins_is_bitten_by(play, r)) set_action(r, play, 0);
}

const InsectAction mosquito_actions[6] = {
    {&leaving_setup, &leaving_move}, {&leaving_setup, &leaving_move},   {&circling_setup, &circling_move},
    {nullptr, &approaching_move},    {&hovering_setup, &hovering_move}, {&biting_setup, &biting_move},
};

void dispatch(InsectRecord* r, PlayState* play) {
    if (ins_player_action(play) == 48 || r->action == 5) {
        r->anime_frame = 0.0f;
    } else {
        ins_animate(r, 0.2f);
        bob(r);
    }
    if (!ins_is_net_catch(r, play)) {
        if (r->action != 5) sound_source_level_start(r, 207, &r->actor.world.pos);
        // Action 1 is let through after the life is over; otherwise it would be set up afresh each
        // frame and its move would not run.
        if (!ins_life_over_in_block(r) || r->action == 1) {
            r->action_proc(r, play);
            return;
        }
    }
    set_action(r, play, 1);
}

} // namespace

void insect_mosquito_init(InsectRecord* r, PlayState* play) {
    Actor& a = r->actor;
    r->collision_radius = 6.0f;
    r->collision_height = -14.0f;
    r->collision_mode = 1;
    r->item = 0x2D27;
    r->behaviour = &dispatch;
    if (a.argument != 0) {
        set_action(r, play, 1);
        return;
    }
    a.world.pos.y = m_collision_bg_ground_height_corner(&a.world.pos, 30.0f);
    set_action(r, play, 2);
}
