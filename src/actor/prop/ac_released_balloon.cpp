/*
 * Flies a balloon up from a given point until it is far above the player. Callers store the
 * starting values and a request, and the next move takes the request up, sets the model and
 * motion, and then floats the balloon frame by frame. Height ends the flight through another
 * request, so action changes only inside balloon_move. While idle the balloon is not drawn and
 * keeps to the player's position.
 */
#include "actor/prop/ac_released_balloon.h"

#include <cmath>

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/m_player_anime.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

namespace {

ReleasedBalloon* balloon_of(Actor* actor) { return reinterpret_cast<ReleasedBalloon*>(actor); }

// Null when the model table has no entry, which balloon_start must check.
const Skeleton* balloon_skeleton(int32_t kind) {
    return static_cast<const Skeleton*>(m_player_item_model_table[balloon_model_of_kind(kind)]);
}
const KeyAnimation* balloon_sway(int32_t entry) {
    return static_cast<const KeyAnimation*>(m_player_item_model_table[entry]);
}

void balloon_start(ReleasedBalloon* b) {
    b->action = kBalloonFloating;
    // A start_value of 1 or more begins with sway B, a smaller one with sway A; balloon_show
    // passes -1 and so gets A.
    const KeyAnimation* first = balloon_sway(b->start_value >= 1.0f ? kBalloonSwayB : kBalloonSwayA);
    // Without its model (game data) the balloon still flies, unseen.
    if (const Skeleton* skeleton = balloon_skeleton(b->kind)) {
        keyframe_skeleton_ct(&b->anime, skeleton, nullptr, b->joint_table, b->morph_table);
        if (first != nullptr) {
            // The first sway is set at start_value and played one step before the loop of sway A
            // replaces it. The loop has to be set last, as it is the animation balloon_float goes
            // on playing.
            keyframe_set_animation(&b->anime, first, nullptr, b->start_value, 0.0f, 0.0f, 1);
            keyframe_play(&b->anime);
        }
        if (const KeyAnimation* sway = balloon_sway(kBalloonSwayA))
            keyframe_set_animation_loop_ex(&b->anime, sway, nullptr, 1.0f, 0.5f, -5.0f);
    } else {
        // Cleared so that balloon_float and balloon_draw skip the model, even if an earlier flight
        // had one.
        b->anime.skeleton = nullptr;
    }
    Actor& a = b->actor;
    a.shape_angle = b->start_angles;
    a.max_fall = b->speed_limit;
    a.world.pos = b->start_position;
    a.velocity.y = 0.0f;
    // Gravity is positive here, so the balloon gathers speed upwards from rest.
    a.gravity = 0.2f;
    // The request is used up here; left standing, it would restart the flight on each move.
    b->requested = kBalloonNoRequest;
}

void balloon_float(ReleasedBalloon* b, PlayState* play) {
    if (b->anime.skeleton != nullptr && b->anime.animation != nullptr) keyframe_play(&b->anime);
    // About 0.293. Two steps of this fraction leave half of an angle, since the square root of 0.5
    // squared is 0.5. The lean taken over from the start thus fades while the heading in y is
    // kept.
    const float fraction = 1.0f - std::sqrt(0.5f);
    math_ease_angle(&b->actor.shape_angle.x, 0, fraction, 50, 5);
    math_ease_angle(&b->actor.shape_angle.z, 0, fraction, 50, 5);
    math_ease_angle(&b->tilt, 0, fraction, 50, 5);
    m_actor_move_by_speed(&b->actor, play);
    const Actor* player = player_lib_get_actor(play);
    // Ends the flight more than 200 above the player. The request takes effect on the next move,
    // so the balloon is still drawn in this frame.
    if (player != nullptr && b->actor.world.pos.y - player->world.pos.y > 200.0f) b->requested = kBalloonIdle;
}

void balloon_ct(Actor* actor, PlayState*) { balloon_of(actor)->requested = kBalloonIdle; }
void balloon_dt(Actor*, PlayState*) {}

// Requests come before the action, so a balloon that starts now also makes its first floating step
// in the same move.
void balloon_move(Actor* actor, PlayState* play) {
    ReleasedBalloon* b = balloon_of(actor);
    if (b->requested == kBalloonIdle) {
        b->action = kBalloonIdle;
        b->requested = kBalloonNoRequest;
    } else if (b->requested == kBalloonFloating) {
        balloon_start(b);
    }
    if (b->action == kBalloonFloating) {
        balloon_float(b, play);
    } else if (const Actor* player = player_lib_get_actor(play)) {
        b->actor.world.pos = player->world.pos;
    }
}

// Joints 1-3 are drawn with the interpreter's mode 80, the others with 144.
void balloon_mode(PlayState* play, uint32_t mode) {
    TwoEndArena* list = graph_list(play->state.graph, kListOpaque);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    gfx_list_append(list, 0xCE000000u, mode, nullptr);
}
int32_t balloon_before_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void*,
                             RotAngles*, Vec3f*) {
    if (joint >= 1 && joint <= 3) balloon_mode(play, 80);
    return 1;
}
int32_t balloon_after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void*,
                            RotAngles*, Vec3f*) {
    // Must cover the same joints as balloon_before_joint, or mode 80 would carry over to the
    // joints drawn after them.
    if (joint >= 1 && joint <= 3) balloon_mode(play, 144);
    return 1;
}

void balloon_draw(Actor* actor, PlayState* play) {
    ReleasedBalloon* b = balloon_of(actor);
    // Leaves before the matrix push, so push and pop stay paired.
    if (b->action == kBalloonIdle || b->anime.skeleton == nullptr) return;
    GraphContext* graph = play->state.graph;
    const Actor& a = b->actor;
    mtxstk_push();
    mtxstk_translate(a.world.pos.x, a.world.pos.y, a.world.pos.z, 0);
    mtxstk_rotate_y(a.shape_angle.y, kMtxCompose);
    // The quarter turns of 0x4000 in x and z set the model upright for the heading, and tilt is
    // applied inside them. The cast wraps the angle: -0x6000 less 0x4000 becomes 0x6000.
    mtxstk_rotate_x(static_cast<int16_t>(a.shape_angle.x - 0x4000), kMtxCompose);
    mtxstk_rotate_z(0x4000, kMtxCompose);
    mtxstk_rotate_x(b->tilt, kMtxCompose);
    mtxstk_scale(a.scale.x, a.scale.y, a.scale.z, kMtxCompose);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph))
        gfx_list_append(graph_list(graph, kListOpaque), kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_setup_opaque(graph);
    m_actor_lights_opaque(&a.world.pos, play);
    keyframe_draw_skeleton(play, &b->anime, b->matrices[play->frame_counter & 1], &balloon_before_joint,
                           &balloon_after_joint, b);
    mtxstk_pop();
}

} // namespace

const ActorProfile released_balloon_profile = {
    kReleasedBalloonProfile, kPartObjects,  0x30u,  0x2244, 3, sizeof(ReleasedBalloon), &balloon_ct, &balloon_dt,
    &balloon_move,           &balloon_draw, nullptr};

// Kinds 0 to 7 pick consecutive models; anything else, such as -1 or 8, falls back to the first.
int32_t balloon_model_of_kind(int32_t kind) { return kBalloonModelFirst + (kind >= 0 && kind <= 7 ? kind : 0); }

// Only stores the values; the flight begins on the next balloon_move, and a second call before
// then replaces the first. Angles and position are copied, so the caller's need not outlive the
// call, but they must not be null.
void balloon_start_action(Actor* actor, PlayState*, int32_t kind, const RotAngles* angles, int16_t tilt,
                          const Vec3f* position, float start_value, float speed_limit) {
    if (actor == nullptr) return;
    ReleasedBalloon* b = balloon_of(actor);
    b->requested = kBalloonFloating;
    b->kind = kind;
    b->start_angles = *angles;
    b->tilt = tilt;
    b->start_position = *position;
    b->start_value = start_value;
    b->speed_limit = speed_limit;
}

void balloon_let_go(Actor* balloon, int32_t kind, const RotAngles* angles, int16_t tilt, const Vec3f* hand,
                    float start_value, float speed_limit) {
    balloon_start_action(balloon, play_running, kind, angles, tilt, hand, start_value, speed_limit);
}

// Shows a balloon with no tilt and a fixed speed limit of 7; balloon_shown_done then tells when it
// is over.
void balloon_show(Actor* balloon, int32_t kind, const Vec3f* point, const RotAngles* angles) {
    balloon_start_action(balloon, play_running, kind, angles, 0, point, -1.0f, 7.0f);
}

int32_t balloon_shown_done(Actor* balloon) {
    if (balloon == nullptr) return 1;
    const ReleasedBalloon* b = balloon_of(balloon);
    // The action alone is not enough: right after balloon_show it is still idle until the next
    // move, and the pending request keeps the answer at 0. A null balloon counts as done, so a
    // waiting caller is not held up.
    return b->action == kBalloonIdle && b->requested != kBalloonFloating ? 1 : 0;
}
