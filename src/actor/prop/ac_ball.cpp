/*
 * Runs a ball that rolls, bounces, floats, drops into holes and can be kicked, lifted or tapped.
 * In each frame ball_move moves the ball by its speed and heading, runs the current process, then
 * checks the background, answers hits, registers the collider, turns the model and serves the
 * requests left by ball_hit_mark. The processes for air, ground and water hand over to one another
 * through set_process and choose the gravity, fall limit and target speed that the next frame's
 * movement uses. Position and kind are also kept in common_data.rt, from which a later ball_ct
 * restores the ball.
 */
#include "actor/prop/ac_ball.h"

#include <algorithm>
#include <cmath>

#include "actor/creature/ac_gyo_control.h"
#include "assets/data_tables.h"
#include "effect/ef_util.h"
#include "game/common_block.h"
#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_collision_bg.h"
#include "game/keyframe.h"
#include "game/m_errand.h"
#include "game/m_field_info.h"
#include "game/m_field_near.h"
#include "game/m_lib.h"
#include "game/m_npc_record.h"
#include "game/m_npc_spot.h"
#include "game/m_roll.h"
#include "game/m_shadow.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/geometry.h"
#include "static/gamemath/matrix.h"

const GfxCommand* ball_models[3] = {nullptr, nullptr, nullptr};

namespace {

constexpr float kDegree = 182.04445f;
constexpr float kKickCap = 11.0f;
constexpr ColliderPipeData kColliderTemplate = {0x39, 0x20, 0x01, 0x01, 13, 30, -10, 0, 0, 0};
constexpr ColliderStatusData kStatusTemplate = {0, 13, 30, -10, 100};
constexpr int16_t kSpinSteps[2] = {256, 1024};

Ball* ball_of(Actor* actor) { return reinterpret_cast<Ball*>(actor); }
float factor(PlayState* play) { return static_cast<float>(play->state.graph->frame_factor); }
uint32_t ground_attr(const Actor& a) { return (a.bg.flags >> kBgAttrShift) & 0x3Fu; }
bool on_ground(const Actor& a) { return (a.bg.flags & kBgOnGround) != 0; }
bool in_water(const Actor& a) { return (a.bg.flags & kBgInWater) != 0; }
bool water_process(const Ball* b) {
    return b->process == &ball_process_water || b->process == &ball_process_water_pinned;
}

void scare(Ball* b, int32_t kind) {
    if (fish_service_table* t = service_table_pointers().fish; t != nullptr && t->scare_fish != nullptr)
        t->scare_fish(&b->actor.world.pos, 20.0f, kind);
}

void set_process(Ball* b, BallProcess process) {
    b->process = process;
    b->actor.shadow_on = water_process(b) ? 0 : 1;
}

// A ball that has just bounced still carries the on-ground flag when its process runs next; the
// upward velocity is what keeps it in the air process.
void set_air_or_ground(Ball* b) {
    set_process(b, b->actor.velocity.y > 0.0f ? &ball_process_air : &ball_process_ground);
}

void take_off(Ball* b) {
    // Has to come before set_process, as the sound belongs only to leaving the ground process with
    // more than 20 units of drop below.
    if (b->process == &ball_process_ground &&
        b->actor.world.pos.y - m_collision_bg_ground_height(nullptr, &b->actor.world.pos, 0.0f) > 20.0f)
        sound_source_se_start(1085, &b->actor.world.pos);
    set_process(b, &ball_process_air);
}

void enter_pinned(Ball* b) {
    b->ripple_count = 0;
    b->ripple_steps = 0.0f;
    b->ripple_frames = 0;
    set_process(b, &ball_process_water_pinned);
}

void water_float_step(Ball* b, PlayState* play) {
    Actor& a = b->actor;
    const float h = m_collision_bg_water_height(&a.world.pos);
    math_decay_f32(&b->sink_offset, 0.5f, 100.0f);
    Vec3f flow{};
    m_collision_bg_water_flow(&flow, ground_attr(a));
    const auto f = static_cast<int16_t>(angle_atan2_s16(flow.z, flow.x));
    const auto diff = static_cast<int16_t>(f - a.world.angle.y);
    // A heading within 90 degrees of the flow turns by 256, any other by 1024. The step is at
    // least 1, since a small frame factor could otherwise cut it to 0 and stop the turn.
    const int16_t step = kSpinSteps[diff > -0x4000 && diff < 0x4000 ? 0 : 1];
    math_chase_angle(&a.world.angle.y, f, static_cast<int16_t>(std::max(1.0f, step * factor(play))));
    // Below the surface the limit is upward, so the ball rises; otherwise it sinks. ball_move
    // brings velocity.y to this limit in steps of the gravity set below.
    a.max_fall = h > a.world.pos.y ? 1.0f : -1.0f;
    // A run ends after 32 steps with six ripples: at steps 4, 8, 12 and 16, then at 24 and 32.
    // enter_pinned starts a new run.
    for (int32_t n = graph_frame_steps(&play->state, &b->ripple_steps); n > 0 && b->ripple_count < 32; n--) {
        b->ripple_frames++;
        if ((b->ripple_frames % 4 == 0 && b->ripple_count < 16) || b->ripple_frames % 8 == 0)
            ef_request(69, &a.world.pos, 1, a.world.angle.y, play, a.name_id, 1, 0);
        b->ripple_count++;
    }
    a.gravity = 0.1f;
    b->target_speed = 1.0f;
    b->speed_step = 0.1f;
}

// Starts at a random block and wraps round the whole grid, so it fails only when no permitted
// block has a free spot; with 5 columns and c0 = 3 the order is 3, 4, 0, 1, 2.
bool random_spot(Vec3f* out) {
    const int32_t columns = field_block_columns(), rows = field_block_rows();
    if (columns <= 0 || rows <= 0) return false;
    const auto c0 = static_cast<int32_t>(random_float01() * columns);
    const auto r0 = static_cast<int32_t>(random_float01() * rows);
    for (int32_t i = 0; i < columns; i++) {
        for (int32_t j = 0; j < rows; j++) {
            const int32_t column = (c0 + i) % columns, row = (r0 + j) % rows;
            if ((field_block_kind_flags(column, row) & 0x708023u) != 0) continue;
            int32_t ux = 0, uz = 0;
            if (!npc_free_spot(&ux, &uz, column, row, 2)) continue;
            field_unit_to_pos(out, column * 16 + ux, row * 16 + uz);
            out->x += 20.0f;
            out->z += 20.0f;
            return true;
        }
    }
    return false;
}

void ball_ct(Actor* actor, PlayState* play) {
    Ball* b = ball_of(actor);
    Vec3f& stored = common_data.rt.ball_position;
    // All zeros means that no ball is stored: a new place and kind are drawn and kept. Otherwise
    // the ball returns to where it was, with its old kind.
    if (stored.x == 0.0f && stored.y == 0.0f && stored.z == 0.0f) {
        Vec3f spot = actor->home.pos;
        if (!random_spot(&spot)) spot = actor->home.pos;
        spot.y = m_collision_bg_ground_height(nullptr, &spot, 0.0f);
        actor->world.pos = spot;
        b->kind = static_cast<int32_t>(random_float01() * 3.0f);
        stored = spot;
        common_data.rt.ball_kind = static_cast<uint8_t>(b->kind);
    } else {
        actor->world.pos = stored;
        b->kind = common_data.rt.ball_kind;
    }
    m_actor_shape_init(actor, 0.0f, &shadow_circle, 9.0f, 17.0f);
    collider_pipe_ct(play, &b->collider);
    collider_pipe_set(play, &b->collider, actor, &kColliderTemplate);
    collider_pipe_set_dims(&actor->collision, &kStatusTemplate);
    // 3 means that no bounce is left, so a newly placed ball does not bounce; the count goes back
    // to 0 when the ball leaves the ground.
    b->bounce_count = 3;
    set_air_or_ground(b);
    b->last_hitter = nullptr;
    actor->max_fall = -20.0f;
    actor->gravity = 0.3f;
    actor->speed = 0.0f;
    b->target_speed = 0.0f;
    b->speed_step = 0.06f;
    actor->scale = {0.01f, 0.01f, 0.01f};
    for (int16_t* angle : {&b->roll_angles.x, &b->roll_angles.y, &b->roll_angles.z})
        *angle = static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f));
    b->hitter_timer = 0;
    b->hitter_steps = 0.0f;
}

void ball_dt(Actor* actor, PlayState* play) {
    Ball* b = ball_of(actor);
    // A ball that has splashed, lies in a hole or finds no free unit is forgotten, so the next
    // ball_ct draws a new place.
    if ((b->state_bits & (kBallSplashed | kBallInHole)) == 0 && roll_find_free_unit(actor))
        common_data.rt.ball_position = actor->world.pos;
    else
        common_data.rt.ball_position = {0.0f, 0.0f, 0.0f};
    collider_pipe_dt(play, &b->collider);
}

void background_check(Ball* b) {
    Actor& a = b->actor;
    const BallProcess process = b->process;
    const float before_vy = a.velocity.y;
    const uint32_t attr = ground_attr(a);
    // Mode 0: dug holes are no obstacle to the ball, which drops into them.
    if (water_process(b) || attr == 11 || attr == 22) {
        m_collision_bg_check_actor(&b->push_back, &a, 12.0f, -12.0f, 0, 1, 0);
        if (on_ground(a) && (ground_attr(a) == 11 || ground_attr(a) == 22))
            a.world.pos.y += 0.1f * b->push_back.y + debug_reg(0, 0) * 0.01f;
        a.world.pos.x += 2.0f * b->push_back.x;
        a.world.pos.z += 2.0f * b->push_back.z;
    } else {
        m_collision_bg_check_actor(&b->push_back, &a, 12.0f, -12.0f, 0, 0, 0);
        roll_water_edge(&a);
    }
    // Up to three bounces follow a take-off, each with 0.7 of the landing speed: landing at -10
    // gives 7, then about 4.9, then about 3.4. In water the ball only gets 0.2.
    if ((process == &ball_process_air || process == &ball_process_water) && on_ground(a) && b->bounce_count < 3) {
        b->bounce_count++;
        a.velocity.y = in_water(a) ? 0.2f : -0.7f * before_vy;
    }
    if ((a.bg.flags & kBgWallKind0) != 0) ball_wall_reflect(b, roll_contact_angle(&a));
}

void hits(Ball* b, PlayState* play) {
    Actor& a = b->actor;
    Actor* hitter = nullptr;
    if ((b->collider.head.flags_a & 0x02) != 0) {
        b->collider.head.flags_a &= static_cast<uint8_t>(~0x02);
        hitter = b->collider.head.partner;
    }
    if (hitter != nullptr && errand_ball_matches(hitter->part, npc_actor_record(hitter))) {
        errand_object_hook_answer(hitter, npc_actor_record(hitter));
        a.speed = 0.0f;
        a.velocity = {0.0f, 0.0f, 0.0f};
        return;
    }
    const int32_t place = field_place_state();
    if (hitter != nullptr && (b->state_bits & kBallInHole) == 0 && place != 1 && place != 2) {
        // While the hitter is remembered, further contact only pushes the ball along; otherwise an
        // actor running against it would give a new kick and sound in every frame of touch.
        if (hitter == b->last_hitter) {
            const Vec3f v = {a.velocity.x + a.collision.push.x, 0.0f, a.velocity.z + a.collision.push.z};
            a.speed = std::min(kKickCap, std::sqrt(v.x * v.x + v.z * v.z));
            a.world.angle.y = static_cast<int16_t>(angle_atan2_s16(v.z, v.x));
            return;
        }
        b->last_hitter = hitter;
        b->hitter_timer = static_cast<int16_t>(30 + debug_reg(0, 1));
        b->hitter_steps = 0.0f;
        const Vec3f& p = a.world.pos;
        const Vec3f& q = hitter->world.pos;
        const auto dir = static_cast<int16_t>(angle_atan2_s16(p.z - q.z, p.x - q.x));
        const float sa = angle_sin_f32(dir), ca = angle_cos_f32(dir);
        const float along = a.velocity.x * sa + a.velocity.z * ca;
        Vec3f h = hitter->velocity;
        // The hitter's speed counts more than in proportion: 0.12 * 5 + 0.1 = 0.7, so a speed of 5
        // gives 3.5, while a speed of 2 gives 0.68.
        const float hs = 0.13333334f * 0.9f * std::sqrt(h.x * h.x + h.z * h.z) + 0.1f;
        h.x *= hs;
        h.z *= hs;
        const float u = std::fabs(h.x * sa + h.z * ca + along);
        const Vec3f n = {a.velocity.x + u * sa, 0.0f, a.velocity.z + u * ca};
        const float e = std::min(kKickCap, std::sqrt(n.x * n.x + n.z * n.z));
        // A ball at rest is lifted, more steeply the harder the hit: with e = 5.5 and r = 0 the
        // elevation is 45 degrees, which gives about 3.9 forward and 3.9 upward. Any other ball
        // gets no lift, only 0.75 of e as speed.
        if (on_ground(a) && a.speed == 0.0f) {
            const float r = random_float_centered();
            const float elevation = (e / kKickCap) * (90.0f + 35.0f * r);
            const auto angle = static_cast<int16_t>(static_cast<int32_t>(elevation * kDegree));
            a.speed = e * angle_cos_f32(angle);
            a.velocity.y = e * angle_sin_f32(angle);
        } else {
            a.speed = 0.75f * e;
        }
        a.world.angle.y = static_cast<int16_t>(angle_atan2_s16(n.z, n.x));
        a.speed *= 0.9f;
        sound_source_se_start_speed(a.speed, 37, &a.world.pos);
        b->hitter_timer = 30;
        b->hitter_steps = 0.0f;
        return;
    }
    // An ignored contact also holds the timer; it runs down only in frames without a hitter, and
    // at its end the same actor can kick again.
    if (hitter != nullptr) return;
    for (int32_t n = graph_frame_steps(&play->state, &b->hitter_steps); n > 0; n--) {
        if (b->hitter_timer <= 0) {
            b->last_hitter = nullptr;
            b->hitter_steps = 0.0f;
            break;
        }
        b->hitter_timer--;
    }
}

void spin(Ball* b, PlayState* play) {
    auto s = static_cast<int32_t>(b->actor.speed * 434.81952f * factor(play));
    if (water_process(b)) {
        // In water the roll is scaled by a sine that follows the rise: velocity.y of 1 gives sin
        // 90 = 1, 0 gives about 0.87 and -1 gives 0.5.
        const auto angle = static_cast<int16_t>(static_cast<int32_t>((60.0f + 30.0f * b->actor.velocity.y) * kDegree));
        s = static_cast<int32_t>(angle_sin_f32(angle) * static_cast<float>(s));
    }
    roll_model_rotate(&b->roll_angles, static_cast<int16_t>(s), b->actor.world.angle.y);
}

// In front means at most 60 units away on the ground plane and within 45 degrees either side of
// the player's facing; height is not looked at.
bool in_front_of(const Actor& ball, const Actor& player) {
    const float dx = ball.world.pos.x - player.world.pos.x, dz = ball.world.pos.z - player.world.pos.z;
    if (dx * dx + dz * dz > 60.0f * 60.0f) return false;
    const auto to_ball = static_cast<int16_t>(angle_atan2_s16(dz, dx));
    const auto diff = static_cast<int16_t>(to_ball - player.shape_angle.y);
    return diff >= -0x2000 && diff <= 0x2000;
}

void requests_and_splash(Ball* b, PlayState* play) {
    Actor& a = b->actor;
    const Actor* player = player_lib_get_actor(play);
    const bool near = std::fabs(a.speed) < 0.008f || (player != nullptr && in_front_of(a, *player));
    const int16_t facing = player != nullptr ? player->shape_angle.y : a.world.angle.y;
    if ((b->state_bits & kBallLiftRequest) != 0) {
        // Cleared even when the ball is out of reach, so a refused request does not wait for a
        // later frame.
        b->state_bits &= static_cast<uint16_t>(~kBallLiftRequest);
        if (near) {
            a.world.angle.y = facing;
            a.speed = 2.0f;
            a.velocity.y = 4.5f;
            if ((b->state_bits & kBallInHole) != 0) {
                // Undoes the size and weight that ball_process_ground set when the ball came to
                // rest in the hole. A tap, unlike a lift, is ignored there.
                b->collider.cylinder.radius = 13;
                b->collider.cylinder.height = 30;
                b->state_bits &= static_cast<uint16_t>(~kBallInHole);
                a.collision.weight = 100;
            }
        }
    }
    if ((b->state_bits & kBallTapRequest) != 0) {
        b->state_bits &= static_cast<uint16_t>(~kBallTapRequest);
        if ((b->state_bits & kBallInHole) == 0 && near) {
            a.world.angle.y = static_cast<int16_t>(facing + 0x2000);
            a.speed = 4.5f;
            a.velocity.y = 3.0f;
        }
    }
    // The flag lets the splash happen once and also tells ball_dt to drop the stored position.
    if ((b->state_bits & kBallSplashed) == 0 && in_water(a)) {
        sound_source_se_start(39, &a.world.pos);
        b->state_bits |= kBallSplashed;
        scare(b, 0);
        b->collider.cylinder.y_offset = 10;
        ef_request(58, &a.world.pos, 1, 0, play, a.name_id, 1, 0);
        for (int16_t arg : {0x3002, 0x3003, 0x3004, 0x3005})
            ef_request(59, &a.world.pos, 1, a.world.angle.y, play, a.name_id, 0, arg);
    }
}

void ball_move(Actor* actor, PlayState* play) {
    Ball* b = ball_of(actor);
    Actor& a = *actor;
    if (!roll_settle(actor)) {
        // Set before the delete request, the flag makes ball_dt clear the stored position and
        // keeps the splash below from playing.
        b->state_bits |= kBallSplashed;
        m_actor_delete_request(actor);
    }
    // Out of view, a floating ball or one in a hole is removed and a still one skips the frame; a
    // rolling ball goes on until it stops.
    if ((a.flags & kActorInView) == 0) {
        if (in_water(a) || (b->state_bits & kBallInHole) != 0) m_actor_delete_request(actor);
        if (a.speed == 0.0f) return;
    }
    common_data.rt.ball_position = a.world.pos;
    RotAngles slope{};
    m_collision_bg_ground_height(&slope, &a.world.pos, 0.0f);
    const float f = factor(play);
    // In the air the speed is kept: only contact with ground or water moves it toward
    // target_speed.
    if ((a.bg.flags & (kBgOnGround | kBgInWater)) != 0) math_chase_f32(&a.speed, b->target_speed, b->speed_step * f);
    if ((b->state_bits & kBallInHole) == 0) {
        roll_velocity_from_angle(&a.velocity, a.speed, a.world.angle.y);
        math_chase_f32(&a.velocity.y, a.max_fall, a.gravity * f);
        roll_position_step(actor, play, &slope);
        if (a.world.pos.z < 840.0f) a.world.pos.z = 840.0f;
    }
    const bool was_in_hole = (b->state_bits & kBallInHole) != 0;
    b->process(b, play);
    // Coming to rest in a hole ends the frame.
    if (!was_in_hole && (b->state_bits & kBallInHole) != 0) return;
    background_check(b);
    hits(b, play);
    collider_pipe_set_center(actor, &b->collider);
    collider_check_list_add(play, &play->collision_check, &b->collider.head);
    spin(b, play);
    requests_and_splash(b, play);
}

void ball_draw(Actor* actor, PlayState* play) {
    Ball* b = ball_of(actor);
    const GfxCommand* model = ball_models[b->kind >= 0 && b->kind < 3 ? b->kind : 0];
    if (model == nullptr) return;
    GraphContext* graph = play->state.graph;
    TwoEndArena* list = graph_list(graph, kListOpaque);
    mtxstk_push();
    mtxstk_translate(0.0f, b->sink_offset, 0.0f, kMtxCompose);
    mtxstk_rotate_zyx(b->roll_angles.x, b->roll_angles.y, b->roll_angles.z, kMtxCompose);
    gfx_setup_opaque(graph);
    gfx_list_append(list, kGfxPipeSync, 0, nullptr);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(list, kGfxCallList, gfx_addr32(model), model);
    mtxstk_pop();
}

} // namespace

const ActorProfile ball_profile = {
    kBallProfile, kPartObjects, 0x10u,  static_cast<int16_t>(0x8001), 3, sizeof(Ball), &ball_ct, &ball_dt,
    &ball_move,   &ball_draw,   nullptr};

void ball_process_air(Ball* b, PlayState*) {
    Actor& a = b->actor;
    // With a step of 0 the speed survives the landing frame, so a bounce by itself costs no
    // forward speed.
    b->speed_step = 0.0f;
    math_decay_f32(&b->sink_offset, 0.5f, 100.0f);
    b->roll_speed = a.speed;
    a.max_fall = -20.0f;
    a.gravity = 0.3f;
    if (on_ground(a)) {
        if (in_water(a))
            enter_pinned(b);
        else
            set_air_or_ground(b);
    } else if (in_water(a)) {
        set_process(b, &ball_process_water);
    }
}

void ball_process_ground(Ball* b, PlayState* play) {
    Actor& a = b->actor;
    Vec3f n{};
    m_collision_bg_ground_normal(&n, &a.world.pos);
    float d = 0.0f;
    int16_t direction = 0, tilt = 0;
    Vec3f pull{};
    // Within a hole's pull, that pull takes the place of the ground normal, so the slope code
    // below draws the ball in.
    if (roll_hole_pull(&a, &pull, &d, &direction, &tilt, 1.0f)) {
        n = pull;
        // The drawn ball sinks once d is under 45: d = 43 aims at -50, d = 45 or more at 0.
        math_ease_f32(&b->sink_offset, std::min(0.0f, d - 45.0f) * 25.0f, 0.5f, 200.0f, 5.0f);
        a.velocity.x *= 0.83666f;
        a.velocity.z *= 0.83666f;
        // Only a slow ball comes to rest; from here ball_move no longer moves it until a lift
        // request clears the flag.
        if (d < 1.0f && std::fabs(a.velocity.x) < 1.0f && std::fabs(a.velocity.z) < 1.0f) {
            b->state_bits |= kBallInHole;
            b->collider.cylinder.radius = 18;
            b->collider.cylinder.height = 20;
            a.speed = 0.0f;
            a.collision.weight = 254;
            return;
        }
    } else {
        roll_ledge_turn(&a, &n);
        math_decay_f32(&b->sink_offset, 0.5f, 100.0f);
    }
    if (std::fabs(n.x) < 0.008f && std::fabs(n.z) < 0.008f) {
        b->target_speed = 0.0f;
        b->speed_step = 0.06f;
    } else {
        if (vec3_normalize(&n) != 0.0f) {
            // The slope does not change the speed directly: it gives a new heading and a target of
            // at most 8, which ball_move nears in steps of 0.05.
            a.velocity.x += 1.35f * n.x;
            a.velocity.z += 1.35f * n.z;
            roll_speed_angle_from_velocity(&a.velocity, &b->target_speed, &a.world.angle.y);
            b->speed_step = 0.05f;
            b->target_speed = std::min(b->target_speed, 8.0f);
        }
    }
    b->roll_speed = a.speed;
    a.max_fall = -20.0f;
    a.gravity = 0.3f;
    if (in_water(a) || ground_attr(a) == 11) {
        if (on_ground(a)) {
            enter_pinned(b);
        } else {
            b->bounce_count = 0;
            set_process(b, &ball_process_water);
        }
    } else if (!on_ground(a)) {
        // Gives the coming fall its three bounces.
        b->bounce_count = 0;
        take_off(b);
        return;
    }
    if (graph_timer_elapsed(&play->state, &b->trail_timer, 8.0f) && ground_attr(a) == 9 && a.speed > 1.0f)
        ef_request(51, &a.world.pos, 1, a.world.angle.y, play, a.name_id, 0, a.speed > 4.0f ? 1 : 0);
}

void ball_process_water(Ball* b, PlayState* play) {
    Actor& a = b->actor;
    water_float_step(b, play);
    math_decay_f32(&b->sink_offset, 0.5f, 100.0f);
    b->roll_speed = std::max(0.0f, b->roll_speed - 0.5f);
    scare(b, 1);
    // Touching ground under water pins the ball; without the water flag it goes over to land,
    // except on attribute 11, where it stays in this process.
    if (on_ground(a)) {
        if (in_water(a))
            enter_pinned(b);
        else if (ground_attr(a) != 11)
            set_air_or_ground(b);
    } else if (!in_water(a)) {
        take_off(b);
    }
}

void ball_process_water_pinned(Ball* b, PlayState* play) {
    Actor& a = b->actor;
    const uint32_t remembered = ground_attr(a);
    water_float_step(b, play);
    b->roll_speed = a.speed;
    scare(b, 1);
    if (on_ground(a)) {
        if (!in_water(a) && remembered != 11 && remembered != 22) {
            set_air_or_ground(b);
            return;
        }
    } else if (!in_water(a)) {
        take_off(b);
    } else {
        set_process(b, &ball_process_water);
    }
    // On attributes 11 and 22 half the vertical push-back is added in each run; on 22 the ball
    // leaves the water process once that push is under 1.
    if (remembered == 11 || remembered == 22) {
        a.world.pos.y += 0.5f * b->push_back.y;
        if (remembered == 22 && std::fabs(b->push_back.y) < 1.0f) set_air_or_ground(b);
    }
}

void ball_wall_reflect(Ball* b, int16_t w) {
    Actor& a = b->actor;
    // diff is 0 when the ball heads straight at the wall: for w = 0 that is a heading of 0x8000.
    // From 90 degrees on it moves along the wall or away, and nothing is reflected.
    const auto diff = static_cast<int16_t>(a.world.angle.y - w - 0x8000);
    if (!(diff > -0x4000 && diff < 0x4000)) return;
    const float nx = angle_sin_f32(w), nz = angle_cos_f32(w);
    const float dot = a.velocity.x * nx + a.velocity.z * nz;
    const float impact = -dot;
    if (impact > 1.0f) sound_source_se_start_speed(impact, 0x8026, &a.world.pos);
    // k = 1 would only stop the motion into the wall and k = 2 would mirror it. An impact of 2
    // gives 1.34, so -2 becomes 0.68 away from the wall; the part along the wall is unchanged.
    const float k = 1.2f + 0.07f * impact;
    a.velocity.x -= k * dot * nx;
    a.velocity.z -= k * dot * nz;
    // ball_move rebuilds the velocity from speed and heading, so the reflection has to be written
    // back to them.
    roll_speed_angle_from_velocity(&a.velocity, &a.speed, &a.world.angle.y);
}

// Only leaves the request bits, which a later requests_and_splash serves. The profile check keeps
// other actors from being cast to Ball.
void ball_hit_mark(Actor* actor, int32_t bits) {
    if (actor != nullptr && actor->profile_id == kBallProfile)
        ball_of(actor)->state_bits |= static_cast<uint16_t>(bits);
}

// Makes the next ball_ct draw a new place and kind; a ball still rolling writes its position back
// in its next ball_move.
void ball_clear_stored_position(void) { common_data.rt.ball_position = {0.0f, 0.0f, 0.0f}; }

void ball_data_tables(void) { data_table("ball_models", "ref:GfxCommand", ball_models); }
