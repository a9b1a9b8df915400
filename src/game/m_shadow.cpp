// Actor ground shadows.
#include "game/m_shadow.h"
#include "assets/data_tables.h"

#include "game/camera_field.h"
#include "game/common_block.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/module_entry_points.h"
#include "game/m_collision_bg.h"
#include "game/m_clock.h"
#include "game/m_environment.h"
#include "game/play.h"
#include "static/gamemath/matrix.h"

#include <algorithm>
#include <cmath>

// Both pointers can stay null. shadow_build tests the one it needs just before the call, so a
// missing model drops the shape while the matrix and colour commands are still appended.
const GfxCommand* shadow_plain_model;
const GfxCommand* shadow_textured_model;

void shadow_data_tables(void) {
    data_table("shadow_plain_model", "ref:GfxCommand", shadow_plain_model);
    data_table("shadow_textured_model", "ref:GfxCommand", shadow_textured_model);
}
ShadowState shadow_last;

namespace {

constexpr uint8_t kMtxSet = 0, kMtxCompose = 1;

// Bit 0 of shadow_pos_mode marks a pinned shadow, which uses the flat height query. shadow_draw
// must therefore clear the mode only after its last ground lookup.
float ground_y_by_mode(const Actor* actor, const Vec3f* p) {
    return (actor->shadow_pos_mode & 1) ? shadow_ground_y_flat(p) : shadow_ground_y(p);
}

// Height added above the ground so that the flat model does not lie in the ground's own plane.
// Scenes not listed get the largest lift, 2.0.
float lift_for_scene(uint32_t scene) {
    switch (scene) {
    case 19:
    case 27:
    case 28:
    case 34: return 0.5f;
    case 15:
    case 16:
    case 49: return 0.6f;
    default: return 2.0f;
    }
}

// Turns the computed state into display commands: matrix, colour, then a model. Mode 1 is the
// oval, scaled separately in x and z and not shrunk with height; a pinned shadow skips the
// shrinking and the tilt too, but still fades.
void shadow_build(Actor* actor, PlayState* play, const ShadowState& st, int32_t mode, const Vec3f* offset) {
    GraphContext* graph = play->state.graph;
    const float s = st.size_factor * st.scale_x * actor->shadow_size_scale;
    float alpha = st.light_alpha * st.alpha_factor * actor->shadow_alpha_scale * 0.75f;
    if (st.indoors) alpha *= 0.7f;
    // The fraction is cut off: light 100, height factor 0.5 and actor scale 1 give 37.5, so 37, or
    // 26 indoors after the further 0.7.
    const auto a = static_cast<uint32_t>(static_cast<int32_t>(alpha)) & 0xFF;
    const float lift = lift_for_scene(common_data.save.header.scene);
    const bool pinned = (actor->shadow_pos_mode & 1) != 0;
    const Vec3f p =
        pinned && actor->shadow_pos != nullptr ? *actor->shadow_pos : Vec3f{st.position.x, st.ground_y, st.position.z};
    mtxstk_push();
    // This call sets the matrix and the later ones compose onto it, so a model point is scaled
    // first, then turned by the light angle, tilted and finally moved into place.
    mtxstk_translate(offset->x + p.x, p.y + lift + offset->y, offset->z + p.z, kMtxSet);
    mtxstk_rotate_z(pinned ? 0 : st.ground_angle.z, kMtxCompose);
    mtxstk_rotate_x(pinned ? 0 : st.ground_angle.x, kMtxCompose);
    if (!st.indoors && mode == 0) mtxstk_rotate_y(st.light_angle, kMtxCompose);
    if (mode == 1)
        mtxstk_scale(st.scale_x, st.scale_x, st.scale_z, kMtxCompose);
    else if (pinned)
        mtxstk_scale(st.scale_x, st.scale_x, st.scale_x, kMtxCompose);
    else
        mtxstk_scale(s, s, s, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    // The pop comes before the null test so that the matrix stack stays balanced when no fixed
    // matrix could be allocated.
    mtxstk_pop();
    if (m == nullptr) return;
    TwoEndArena* list = graph_list(graph, kListShadow);
    gfx_list_append(list, 0xDA380003u, gfx_addr32(m), m);
    uint8_t r, g, b;
    env_shadow_colour(play, &r, &g, &b);
    gfx_list_append(list, 0xFA0000FFu,
                    static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | a,
                    nullptr);
    if (mode == 1 || st.indoors) {
        if (shadow_plain_model != nullptr)
            gfx_list_append(list, kGfxCallList, gfx_addr32(shadow_plain_model), shadow_plain_model);
        return;
    }
    int32_t& t = actor->shadow_texture_offset;
    // The offset lives in the actor and moves at most 13 per draw, clamped at the target: from 0
    // towards 28 it goes 13, 26, 28.
    if (t < st.texture_target)
        t = std::min(t + 13, st.texture_target);
    else if (t > st.texture_target)
        t = std::max(t - 13, st.texture_target);
    GfxCommand* tiles = gfx_two_tile_sizes(graph, 0, 0, 0, 32, 16, 1, t, 0, 32, 16);
    if (tiles == nullptr) return;
    // Segment 8 must point at the new tile sizes before the textured model is called, since the
    // list runs in order.
    gfx_list_append(list, gfx_segment(8, tiles, kGfxTwoTileSizesCommands * sizeof(GfxCommand), GfxShows::list));
    if (shadow_textured_model != nullptr)
        gfx_list_append(list, kGfxCallList, gfx_addr32(shadow_textured_model), shadow_textured_model);
}

} // namespace

// Takes seconds since midnight and sweeps from 8192 to -8192 (45 to -45 degrees) between 4:00 and
// 20:00, then again overnight. The night half is split at midnight, where both formulas give t =
// 0.5 and angle 0, the same as at noon.
int16_t shadow_light_angle(int32_t s) {
    float t;
    if (s < 14400)
        t = static_cast<float>(s) / 28800.0f + 0.5f;
    else if (s > 71999)
        t = static_cast<float>(s - 72000) / 28800.0f;
    else
        t = static_cast<float>(s - 14400) / 57600.0f;
    return static_cast<int16_t>(8192 - static_cast<int32_t>(t * 16384.0f));
}

float shadow_ground_y(const Vec3f* position) { return m_collision_bg_ground_height(nullptr, position, 0.0f); }
float shadow_ground_y_flat(const Vec3f* position) { return m_collision_bg_ground_height_flat(position, 0.0f); }

// Keeps the pointer, not a copy, so the position must outlive the draw. The pin serves one draw:
// shadow_draw clears the mode and shadow_draw_common puts the pointer back.
void shadow_set_position(Actor* actor, Vec3f* position) {
    actor->shadow_pos_mode = 1;
    actor->shadow_pos = position;
}

void shadow_reset_position(Actor* actor) {
    actor->shadow_pos_mode = 0;
    actor->shadow_pos = &actor->world.pos;
}

void shadow_none(Actor*, PlayState*, int32_t, const Vec3f*, float) {}

void shadow_draw(Actor* actor, PlayState* play, int32_t mode, const Vec3f* offset, float range) {
    ShadowState st{};
    st.indoors = (camera_field_calls.current_id() & 0xF000) != 0 ? 1 : 0;
    st.position = actor->shadow_pos != nullptr ? *actor->shadow_pos : actor->world.pos;
    actor->shadow_size_scale = std::clamp(actor->shadow_size_scale, 0.0f, 1.0f);
    actor->shadow_alpha_scale = std::clamp(actor->shadow_alpha_scale, 0.0f, 1.0f);
    st.ground_y = ground_y_by_mode(actor, &st.position);
    st.light_alpha = play->env.shadow_strength;
    st.light_angle = shadow_light_angle(game_clock().day_seconds);
    // Tilt is the mean of four ground samples 10 units out diagonally, which softens edges under
    // the actor. The sums are 32-bit because four 16-bit angles can overflow 16 bits.
    int32_t sum[3] = {};
    const float corners[4][2] = {{10.0f, 10.0f}, {10.0f, -10.0f}, {-10.0f, 10.0f}, {-10.0f, -10.0f}};
    for (const auto& c : corners) {
        const Vec3f q{st.position.x + c[0], st.position.y, st.position.z + c[1]};
        RotAngles tilt{};
        m_collision_bg_ground_height(&tilt, &q, 0.0f);
        sum[0] += tilt.x;
        sum[1] += tilt.y;
        sum[2] += tilt.z;
    }
    st.ground_angle = {static_cast<int16_t>(sum[0] / 4), static_cast<int16_t>(sum[1] / 4),
                       static_cast<int16_t>(sum[2] / 4)};
    // Size and opacity fall linearly with the distance from the ground. With range 1 the limit is
    // 101: at 50.5 away r is 0.5, giving size 0.8 and alpha 0.5; beyond 101 the alpha is 0.
    const float a = std::fabs(st.position.y - st.ground_y), b = range + 100.0f;
    if (a > b) {
        st.size_factor = 0.6f;
        st.alpha_factor = 0.0f;
    } else {
        const float r = (b - a) / b;
        st.size_factor = 0.6f + 0.4f * r;
        st.alpha_factor = r;
    }
    if (mode == 0) {
        st.scale_x = std::max(std::fabs(actor->shadow_size_x), std::fabs(actor->shadow_size_z)) / 19.0f * 0.018f;
        st.scale_z = 0.01f;
    } else {
        st.scale_x = actor->shadow_size_x / 19.0f * 0.018f;
        st.scale_z = actor->shadow_size_z / 19.0f * 0.018f;
    }
    if (!st.indoors) {
        const float ang = static_cast<float>(st.light_angle) * (3.14159265f / 32768.0f);
        // Probes the ground 40 units away along the light angle. A drop of more than 20 there
        // selects texture offset 28, otherwise 0.
        const Vec3f toward{st.position.x - 40.0f * std::sin(ang), st.position.y, st.position.z - 40.0f * std::cos(ang)};
        st.texture_target = st.position.y - ground_y_by_mode(actor, &toward) > 20.0f ? 28 : 0;
    }
    shadow_build(actor, play, st, mode, offset);
    shadow_last = st;
    actor->shadow_pos_mode = 0;
}

void shadow_draw_common(Actor* actor, PlayState* play, int32_t mode, const Vec3f* offset, float range) {
    // Profile 74 loses any pinned position before drawing, so its shadow follows the actor's world
    // position.
    if (actor->profile_id == 74) shadow_reset_position(actor);
    if (actor->shadow_on & 1)
        shadow_draw(actor, play, mode, offset, range);
    else
        shadow_none(actor, play, mode, offset, range);
    actor->shadow_pos = &actor->world.pos;
}

void shadow_circle(Actor* actor, void*, PlayState* play) {
    const Vec3f zero{0.0f, 0.0f, 0.0f};
    shadow_draw_common(actor, play, 0, &zero, 1.0f);
}

void shadow_circle_p121(Actor* actor, void*, PlayState* play) {
    const Vec3f offset{0.0f, actor->profile_id == 121 ? 1.0f : 0.0f, 0.0f};
    shadow_draw_common(actor, play, 0, &offset, 1.0f);
}

void shadow_circle_range(Actor* actor, PlayState* play, float range) {
    const Vec3f zero{0.0f, 0.0f, 0.0f};
    shadow_draw_common(actor, play, 0, &zero, range);
}

void shadow_oval_at(Actor* actor, PlayState* play, const Vec3f* offset) {
    shadow_draw_common(actor, play, 1, offset, 1.0f);
}
