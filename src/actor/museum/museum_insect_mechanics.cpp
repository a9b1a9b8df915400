/*
 * Supplies the shared steps that insect behaviours call on a record: moving it, pushing it off
 * obstacles, holding it inside an area, steering it and drawing it. The movement steps work on the
 * record's position and report through its flag bits, which the push and bound functions clear
 * before setting, so a flag describes the latest call. A behaviour moves the record first and
 * corrects it afterwards. The drawing helpers append to the frame's graphics lists, where a matrix
 * has to be loaded before the model that uses it.
 */
#include "actor/museum/museum_insect_mechanics.h"

#include "game/debug_registers.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_lib.h"
#include "game/play.h"
#include "game/svc_player.h"
#include "static/gamemath/matrix.h"

#include <cmath>

const float insect_exhibit_pillars[kInsectPillars][2] = {{92, -15},  {168, 5}, {244, -15}, {316, 5},
                                                         {392, -15}, {468, 5}, {360, 245}, {165, 485}};
const float insect_exhibit_stones[kInsectStones][2] = {{225, 388.5f}, {385, 485}};

namespace {

constexpr uint32_t kEnvColourCommand = 0xFB000000u;

// Pushes the record out of a circle around each point; true when it was inside one.
bool push_out(ExhibitInsect* r, const float (*points)[2], int32_t n, float radius, float to) {
    bool pushed = false;
    // Points are handled in turn, each from the position the last push left. With radius 20 and
    // `to` 20.1, a record 10 units along +x from a point ends 20.1 units from it on the same line.
    // Dead centre gives no direction to divide by, so it goes out along +z.
    for (int32_t i = 0; i < n; i++) {
        const float dx = r->pos.x - points[i][0], dz = r->pos.z - points[i][1];
        const float d2 = dx * dx + dz * dz;
        if (d2 >= radius * radius) continue;
        const float d = std::sqrt(d2);
        if (d > 0.0f) {
            r->pos.x = points[i][0] + dx / d * to;
            r->pos.z = points[i][1] + dz / d * to;
        } else {
            r->pos.z = points[i][1] + to;
        }
        pushed = true;
    }
    return pushed;
}

// Only adds flags, so callers clear them first. A value exactly on a limit raises none.
void clamp_axis(float* v, float low, float high, ExhibitInsect* r, uint16_t low_bit, uint16_t high_bit) {
    if (*v < low) {
        *v = low;
        r->flags |= low_bit;
    } else if (*v > high) {
        *v = high;
        r->flags |= high_bit;
    }
}

// Out of a bed x 115..445 by z z0..z1 by the shorter way.
void leave_bed(ExhibitInsect* r, float z0, float z1) {
    constexpr float x0 = 115.0f, x1 = 445.0f;
    Vec3f& p = r->pos;
    if (!(p.x > x0 && p.x < x1 && p.z > z0 && p.z < z1)) return;
    // The nearest edge wins, and x wins a tie. At x 130, z 200 in the bed from z 115 to 285, to_x0
    // is 15 and the nearer z edge is 85 away, so x becomes 115.
    const float to_x0 = p.x - x0, to_x1 = x1 - p.x, to_z0 = p.z - z0, to_z1 = z1 - p.z;
    const float dx = std::fmin(to_x0, to_x1), dz = std::fmin(to_z0, to_z1);
    if (dx <= dz) {
        if (to_x1 < to_x0) {
            p.x = x1;
            r->flags |= kInsectHighX;
        } else {
            p.x = x0;
            r->flags |= kInsectLowX;
        }
    } else if (to_z1 < to_z0) {
        p.z = z1;
        r->flags |= kInsectHighZ;
    } else {
        p.z = z0;
        r->flags |= kInsectLowZ;
    }
}

} // namespace

// Gives 0 while the registers are not set up, so tuning terms built on it drop out.
int16_t insect_reg(int32_t n) {
    if (debug_registers == nullptr) return 0;
    return debug_reg(n / kDebugRegistersPerGroup, n % kDebugRegistersPerGroup);
}

int32_t insect_random(float n) { return static_cast<int32_t>(random_float01() * n); }
// Goes through 32 bits because the product can exceed the 16-bit range: 0.75 gives 49152, which
// wraps to -16384, the same direction.
int16_t insect_random_angle(void) { return static_cast<int16_t>(static_cast<int32_t>(random_float01() * 65536.0f)); }
int16_t insect_heading_near(int32_t base, float degrees) {
    return static_cast<int16_t>(base + static_cast<int32_t>(random_float_centered() * 2.0f * degrees * kInsectDegree));
}

// Overwrites vel.x and vel.z from the heading on each call, so only vel.y carries over; gravity is
// left to the caller.
void insect_exhibit_walk(ExhibitInsect* r) {
    r->vel.x = angle_sin_f32(r->rot.y) * r->speed;
    r->vel.z = angle_cos_f32(r->rot.y) * r->speed;
    r->pos.x += r->vel.x;
    r->pos.y += r->vel.y;
    r->pos.z += r->vel.z;
}

void insect_exhibit_push_pillars(ExhibitInsect* r) {
    r->flags &= ~kInsectPillarPush;
    if (push_out(r, insect_exhibit_pillars, kInsectPillars, 20.0f, 20.1f)) r->flags |= kInsectPillarPush;
}

void insect_exhibit_push_stones(ExhibitInsect* r) {
    r->flags &= ~kInsectStonePush;
    if (push_out(r, insect_exhibit_stones, kInsectStones, 22.0f, 22.0f)) r->flags |= kInsectStonePush;
}

void insect_exhibit_bound_wide(ExhibitInsect* r, float z_high, float z_low) {
    r->flags &= ~kInsectBounds;
    clamp_axis(&r->pos.x, 50.0f, 510.0f, r, kInsectLowX, kInsectHighX);
    if (r->pos.z < z_low) r->flags |= kInsectLowZ;
    if (r->pos.z > z_high) r->flags |= kInsectHighZ;
}

void insect_exhibit_bound_ground(ExhibitInsect* r, float z_high, float z_low) {
    r->flags &= ~(kInsectBounds | kInsectFloor);
    clamp_axis(&r->pos.x, 130.0f, 430.0f, r, kInsectLowX, kInsectHighX);
    clamp_axis(&r->pos.z, z_low, z_high, r, kInsectLowZ, kInsectHighZ);
    if (r->pos.y < 45.0f) {
        r->pos.y = 45.0f;
        r->flags |= kInsectFloor;
    }
}

void insect_exhibit_bound_room(ExhibitInsect* r) {
    r->flags &= ~(kInsectBounds | kInsectFloor);
    clamp_axis(&r->pos.x, 45.0f, 515.0f, r, kInsectLowX, kInsectHighX);
    clamp_axis(&r->pos.z, 45.0f, 595.0f, r, kInsectLowZ, kInsectHighZ);
    if (r->pos.y < 40.0f) {
        r->pos.y = 40.0f;
        r->flags |= kInsectFloor;
    }
    // The beds lie inside the walls and 70 units apart, so leaving one cannot put the record
    // beyond a wall or inside the other.
    leave_bed(r, 115.0f, 285.0f);
    leave_bed(r, 355.0f, 525.0f);
}

// Takes the first flagged side and picks a heading at most 90 degrees from the inward one, in
// steps of 0x1000, or 22.5 degrees. Facing the side squarely, it goes along it either way a
// quarter of the time each, else inward within 67.5 degrees. Otherwise half the draws run along
// the side and half spread from 90 degrees on one hand to 67.5 on the other. Without a flag the
// heading stays.
void insect_exhibit_turn_from_wall(ExhibitInsect* r) {
    static constexpr uint16_t kBits[4] = {kInsectLowX, kInsectHighX, kInsectLowZ, kInsectHighZ};
    static constexpr int32_t kInward[4] = {0x4000, 0xC000, 0, 0x8000};
    int32_t hit = -1;
    for (int32_t i = 0; i < 4 && hit < 0; i++)
        if (r->flags & kBits[i]) hit = i;
    if (hit < 0) return;
    const auto a = static_cast<int16_t>(kInward[hit]);
    int32_t heading;
    if (r->rot.y == static_cast<int16_t>(a - 0x8000)) {
        const float pick = random_float01();
        if (pick >= 0.5f)
            heading = a + static_cast<int32_t>(random_float_centered() * 8.0f) * 0x1000;
        else
            heading = pick < 0.25f ? a - 0x4000 : a + 0x4000;
    } else {
        const bool s = a >= r->rot.y;
        if (random_float01() >= 0.5f) {
            const int32_t k = insect_random(8.0f);
            heading = s ? a + 0x4000 - k * 0x1000 : a - 0x4000 + k * 0x1000;
        } else {
            heading = s ? a - 0x4000 : a + 0x4000;
        }
    }
    r->rot.y = static_cast<int16_t>(heading);
}

// Adds 0 to 7 a call, growing with distance: with radius 60, a player at 30 adds 4 and one closer
// than 7.5 adds nothing. Lowering and capping the counter is left to the caller.
void insect_exhibit_scare(const ExhibitInsect* r, PlayState* play, float radius, int16_t* counter) {
    const Actor* player = player_lib_get_actor(play);
    if (player == nullptr || !(player->speed > 1.4f)) return;
    const float d = vec3_distance(&player->world.pos, &r->pos);
    if (d >= radius) return;
    *counter = static_cast<int16_t>(*counter + static_cast<int32_t>(d / radius * 8.0f));
}

// Steps through the table from high index to low, so entry 0 is the last target. On arrival there
// the index stays at 0, and a caller that wants a repeat has to raise it; restarting at 7 costs
// one idle call. A negative index does nothing, which keeps the table read in range.
bool insect_exhibit_chase_table(int16_t* index, float* value, float step, const float table[7]) {
    if (*index > 6) {
        (*index)--;
        return false;
    }
    if (*index < 0) return false;
    if (!math_chase_f32(value, table[*index], step)) return false;
    if (*index == 0) return true;
    (*index)--;
    return false;
}

float insect_exhibit_ground_height(float x, float z) {
    if (z > -40.0f && z < 40.0f) return 46.0f;
    // These raised areas are 5 units smaller on each side than the ones leave_bed clears.
    if (x > 120.0f && x < 440.0f && ((z > 120.0f && z < 280.0f) || (z > 360.0f && z < 520.0f))) return 45.0f;
    return 40.0f;
}

uint8_t insect_exhibit_shadow_alpha(float y, float ground, PlayState* play) {
    const float gain = static_cast<float>(insect_reg(3499)) * 0.1f + 1.0f;
    // With the registers at 0, an insect on the ground gets 140 and one 40 units up gets 100. A
    // shadow strength of 128 then halves these to 70 and 50.
    const int32_t base =
        static_cast<int32_t>((100.0f - (y - ground)) * gain + 40.0f + static_cast<float>(insect_reg(3500))) & 0xFF;
    return static_cast<uint8_t>(base * play->env.shadow_strength / 256);
}

// Stores the current top of the matrix stack, so call it after the transforms and before the
// model; later changes to the stack need another call.
void insect_draw_matrix(PlayState* play, int32_t list) {
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    gfx_list_append(graph_list(play->state.graph, static_cast<GraphList>(list)), kGfxLoadModelMatrix, gfx_addr32(m), m);
}

void insect_draw_env_colour(PlayState* play, int32_t list, uint32_t rgba) {
    gfx_list_append(graph_list(play->state.graph, static_cast<GraphList>(list)), kEnvColourCommand, rgba, nullptr);
}

bool insect_exhibit_has_frame(int32_t kind, int32_t n) {
    return kind >= 0 && kind < kExhibitKinds && n >= 0 && n < insect_exhibit_frame_counts[kind];
}

const GfxCommand* insect_exhibit_model_frame(int32_t kind, int32_t n) {
    if (!insect_exhibit_has_frame(kind, n)) return nullptr;
    const GfxCommand* const* frames = insect_exhibit_models.frames[kind];
    if (frames == nullptr) return nullptr;
    // A null entry ends the kind's frames, so nothing beyond it is read. The caller then gets
    // null, which insect_draw_list skips.
    for (int32_t i = 0; i < n; i++)
        if (frames[i] == nullptr) return nullptr;
    return frames[n];
}

void insect_draw_list(PlayState* play, int32_t list, const GfxCommand* dl) {
    if (dl != nullptr)
        gfx_list_append(graph_list(play->state.graph, static_cast<GraphList>(list)), kGfxCallList, gfx_addr32(dl), dl);
}

void insect_draw_frame(PlayState* play, int32_t list, int32_t kind, int32_t frame) {
    insect_draw_list(play, list, insect_exhibit_model_frame(kind, frame));
}

void insect_exhibit_draw_shadow(const ExhibitInsect* r, PlayState* play) {
    const float size = insect_exhibit_shadow_sizes[r->kind];
    // The shadow lies at the ground height under the insect, not at its own height; height only
    // changes the alpha. With the register at 0, a size of 20 gives a scale of 0.1.
    const float g = insect_exhibit_ground_height(r->pos.x, r->pos.z);
    const float s = (0.005f + static_cast<float>(insect_reg(3496)) * 0.001f) * size;
    mtxstk_push();
    mtxstk_translate(r->pos.x, g, r->pos.z, 0);
    mtxstk_scale(s, s, s, kMtxCompose);
    TwoEndArena* list = graph_list(play->state.graph, kListShadow);
    gfx_list_append(list, 0xFA0000FFu, insect_exhibit_shadow_alpha(r->pos.y, g, play), nullptr);
    insect_draw_matrix(play, kListShadow);
    insect_draw_list(play, kListShadow, insect_exhibit_models.shadow);
    mtxstk_pop();
}
