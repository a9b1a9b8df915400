/*
 * Runs a toy glider as a state machine: once per move the handler for the current state eases
 * speed and pitch, and the rest of glider_move turns them into forward speed and sink, moves the
 * actor and checks the ground. A pick-up leads to held, a held button to aiming, and a stick flick
 * to glider_throw, which picks the flight state and starting values. Flight ends in the ground
 * state through landing_check or falling. The eases are scaled by the frame factor, and the stick
 * values saved at the end of one move are what the next one compares against.
 */
#include "actor/prop/ac_glider.h"

#include <cmath>

#include "assets/data_tables.h"
#include "effect/ef_effect.h"
#include "effect/ef_util.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_collision_bg.h"
#include "game/m_player_lib.h"
#include "game/m_shadow.h"
#include "game/padmgr.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

const GfxCommand* glider_model = nullptr;
// Heading offsets in 1/65536 of a turn: 2366 is about 13 degrees and the widest here, 4368, about
// 24.
const int16_t glider_weak_offsets[8] = {2366, 2002, -1092, -2366, 0, 4368, -4186, 4186};
const int16_t glider_strong_offsets[8] = {12740, 8190, -9100, -8190, -10920, 10920, 9100, 0};

namespace {

constexpr uint32_t kGroundContact = 0x1, kWallBits = 0x7C0;

Glider* glider_of(Actor* actor) { return reinterpret_cast<Glider*>(actor); }
float frame_factor(PlayState* play) { return static_cast<float>(play->state.graph->frame_factor); }
float to_degrees(int16_t angle) { return static_cast<float>(angle) * 9.58738e-5f * 57.295776f; }
// Goes through int32_t so that a heading past half a turn wraps: 270 degrees gives about 49152,
// which becomes about -16384 as an int16_t.
int16_t to_angle(float degrees) {
    return static_cast<int16_t>(static_cast<int32_t>(degrees * 0.017453292f * 10430.378f));
}

void dust(Glider* g, PlayState* play) {
    ef_request(DUST_BILLOW, &g->actor.world.pos, 2, g->actor.shape_angle.y, play, 0xFFFF, 0, 0);
}

bool on_ground(const Glider* g) { return (g->actor.bg.flags & kGroundContact) != 0; }

void landing_check(Glider* g, PlayState* play) {
    if (!on_ground(g)) return;
    // Ground contact alone does not end the flight: the speed is braked first, and the ground
    // state follows only once it is below 1.
    glider_ease(&g->glide_speed, 0.0f, 0.6f, frame_factor(play));
    if (g->glide_speed >= 1.0f) return;
    g->glide_speed = 0.0f;
    g->state = kGliderGround;
    const int32_t steps = graph_frame_steps(&play->state, &g->dust_accumulator);
    for (int32_t i = 0; i < steps; i++) {
        if (g->dust_counter > 4) {
            dust(g, play);
            g->dust_counter = 0;
        }
        g->dust_counter++;
    }
}

void wall_check(Glider* g) {
    // Called after landing_check, so a wall touched in the same move replaces the ground state
    // with the drop.
    if (g->actor.bg.flags & kWallBits) g->state = kGliderDrop;
}

void glide(Glider* g, PlayState* play) {
    const float f = frame_factor(play);
    glider_ease(&g->glide_speed, 3.0f, 0.01f, f);
    glider_ease(&g->pitch, 19.0f, 0.045f, f);
    glider_ease(&g->roll, 0.0f, 0.05f, f);
    landing_check(g, play);
    wall_check(g);
}

void falling(Glider* g, PlayState* play, float pitch, float pitch_rate, float speed) {
    const float f = frame_factor(play);
    glider_ease(&g->pitch, pitch, pitch_rate, f);
    glider_ease(&g->glide_speed, speed, 0.02f, f);
    g->actor.world.pos.y -= f * 0.15f;
    if (!on_ground(g)) return;
    dust(g, play);
    g->state = kGliderGround;
}

void drop(Glider* g, PlayState* play) { falling(g, play, 60.0f, 0.04f, 5.0f); }
void fall(Glider* g, PlayState* play) { falling(g, play, 70.0f, 0.15f, 10.0f); }

void loop(Glider* g, PlayState* play) {
    const float f = frame_factor(play);
    if (g->loop_state == 0) {
        // Negative pitch climbs. The target lies past the -87 test because an ease only approaches
        // its target and would not cross it.
        glider_ease(&g->pitch, -89.0f, 0.2f, f);
        glider_ease(&g->glide_speed, 9.0f, 0.1f, f);
        if (g->pitch < -87.0f) {
            g->loop_state = 1;
            // The pitch jumps from nearly straight up to a 60 degree dive, which the second phase
            // levels out.
            g->pitch = 60.0f;
        }
    } else {
        glider_ease(&g->pitch, 0.0f, 0.04f, f);
        glider_ease(&g->glide_speed, 10.0f, 0.1f, f);
        // Zero is also kGliderGlide, so this one assignment resets the phase and resumes gliding.
        if (std::fabs(g->pitch) < 3.0f) g->state = g->loop_state = 0;
    }
    landing_check(g, play);
    wall_check(g);
}

void aiming(Glider* g, PlayState* play) {
    const int32_t a = pad_stick_y(), p = g->last_stick_y;
    // Compares with the previous move: from -60 to -20 is a rise of 40 and throws with strength
    // 60, the stick's earlier deflection.
    if (a - p < 31) return;
    glider_throw(g, play, p < 0 ? -p : p);
}

void on_the_ground(Glider* g, PlayState* play) {
    g->glide_speed = 0.0f;
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr || !pad_is_pressed(0x8000)) return;
    const float dx = player->world.pos.x - g->actor.world.pos.x, dz = player->world.pos.z - g->actor.world.pos.z;
    if (std::sqrt(dx * dx + dz * dz) < 30.0f) g->state = kGliderHeld;
}

void held(Glider*, PlayState*) {}

using GliderProc = void (*)(Glider* g, PlayState* play);
constexpr GliderProc kStates[7] = {glide, drop, fall, loop, aiming, on_the_ground, held};

void glider_ct(Actor* actor, PlayState*) {
    Glider* g = glider_of(actor);
    m_actor_shape_init(actor, 0.0f, &shadow_circle, 6.5f, 6.5f);
    g->state = kGliderGround;
    g->glide_speed = 6.2f;
    actor->speed = 6.2f;
    g->pitch = g->roll = g->vertical_rate = 0.0f;
    g->loop_state = 0;
    g->heading = g->previous_heading = g->target_heading = to_degrees(actor->shape_angle.y);
    actor->world.pos.y = m_collision_bg_ground_height(nullptr, &actor->world.pos, -5.5f);
}

void glider_dt(Actor*, PlayState*) {}

void glider_move(Actor* actor, PlayState* play) {
    Glider* g = glider_of(actor);
    const float f = frame_factor(play);
    g->previous_heading = g->heading;
    kStates[g->state >= 0 && g->state <= 6 ? g->state : kGliderGround](g, play);
    // Runs after the state handler, so a flick is first looked for in the move after aiming
    // begins.
    if (pad_is_held(0x2000)) {
        if (g->state == kGliderHeld) {
            player_lib_request_hold(play);
            g->state = kGliderAiming;
        }
    } else if (g->state == kGliderAiming) {
        player_lib_request_4(play);
        g->state = kGliderHeld;
    }
    const float roll_target = g->state == kGliderGlide ? 0.0f : (g->previous_heading > g->heading ? 50.0f : -50.0f);
    glider_ease(&g->roll, roll_target, 0.05f, f);
    // Pitch splits the glide speed: 30 degrees at speed 3 gives about 2.6 forward and 1.5 down.
    const int16_t pitch = to_angle(g->pitch);
    actor->speed = angle_cos_f32(pitch) * g->glide_speed;
    g->vertical_rate = angle_sin_f32(pitch) * g->glide_speed;
    actor->world.pos.y -= g->vertical_rate * f;
    actor->world.angle.y = actor->shape_angle.y = to_angle(g->heading);
    m_actor_move_by_speed(actor, play);
    // Saved after the state handler, because aiming needs the previous move's stick while it runs.
    g->last_stick_x = pad_stick_x();
    g->last_stick_y = pad_stick_y();
    if (g->state <= kGliderLoop) glider_ease(&g->heading, g->target_heading, 0.07f, f);
    actor->shadow_on = g->state == kGliderAiming || g->state == kGliderHeld ? 0 : 1;
    Vec3f push{};
    const bool low = g->state == kGliderDrop || g->state == kGliderGround;
    m_collision_bg_check_actor(&push, actor, 15.0f, low ? -5.5f : 0.0f, 1, 0, 0);
}

void glider_draw(Actor* actor, PlayState* play) {
    Glider* g = glider_of(actor);
    if (g->state == kGliderAiming || g->state == kGliderHeld || glider_model == nullptr) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    // Onto the model matrix the draw walk set (position, facing and the actor's scale).
    mtxstk_rotate_x(to_angle(g->pitch), kMtxCompose);
    mtxstk_rotate_z(to_angle(g->roll), kMtxCompose);
    mtxstk_scale(50.0f, 50.0f, 50.0f, kMtxCompose);
    TwoEndArena* list = graph_list(graph, kListOpaque);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(list, kGfxCallList, gfx_addr32(glider_model), glider_model);
}

} // namespace

const ActorProfile glider_profile = {
    kGliderProfile, kPartObjects, 0x30u,  static_cast<int16_t>(0x8000), 7, sizeof(Glider), &glider_ct, &glider_dt,
    &glider_move,   &glider_draw, nullptr};

void glider_ease(float* value, float target, float k, float f) {
    *value += (1.0f - std::pow(1.0f - k, f)) * (target - *value);
}

void glider_throw(Glider* g, PlayState* play, int32_t s) {
    g->glide_speed = static_cast<float>(s) * 0.0875f + 3.0f;
    if (s < 68) {
        g->state = kGliderGlide;
    } else {
        // r is 0 to 6: the three odd values fall steeply, the four even ones loop.
        const auto r = static_cast<int32_t>(random_float01() * 7.0f);
        g->state = (r & 1) != 0 ? kGliderFall : kGliderLoop;
        g->loop_state = 0;
    }
    if (const Actor* player = player_lib_get_actor(play)) {
        g->actor.world.pos = player->world.pos;
        g->actor.world.pos.y += 25.0f;
        g->heading = to_degrees(player->shape_angle.y);
    }
    // The table switches at 50 but the state at 68, so strengths 51 to 67 glide with the strong
    // offsets.
    const int16_t* row = s <= 50 ? glider_weak_offsets : glider_strong_offsets;
    // The mask keeps the index inside the table even if the random value reached 1: 8 becomes 0.
    const int16_t offset = row[static_cast<int32_t>(random_float01() * 8.0f) & 7];
    g->target_heading = g->heading + to_degrees(offset);
    g->roll = g->vertical_rate = 0.0f;
    // Faster throws start nose up: speed 3 gives about 4 degrees down, speed 10 about 56 up.
    g->pitch = 30.0f - g->glide_speed * 8.571428f;
    player_lib_request_4(play);
}

void glider_data_tables(void) { data_table("glider_model", "ref:GfxCommand", glider_model); }
