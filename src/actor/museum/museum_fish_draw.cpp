/*
 * Draws the whole exhibit and holds the matrix, culling and joint helpers that the fish draw
 * functions share. museum_fish_draw goes through weeds, fish, the large tank and the small tanks
 * in a fixed order, because display-list state such as lights and texture segments lasts until
 * something replaces it. Each model follows one pattern: push the matrix stack, build the
 * transform, copy it to the list with load_matrix, draw and pop. The joint callbacks run inside
 * keyframe_draw_skeleton and bend the pose through the rotations and translations they are handed.
 */
#include "actor/museum/museum_fish.h"

#include "console/widescreen/widescreen.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/m_light.h"
#include "game/play.h"
#include "game/texanim.h"
#include "game/two_end_arena.h"
#include "static/gamemath/matrix.h"

#include <cstdlib>
#include <initializer_list>

namespace {

const Vec3f kLightPoint{320.0f, 0.0f, 240.0f};
// The interpreter's texel-centring mode, switched on around the large tank.
constexpr uint32_t kTexelCentreOn = 0xD5020001u, kTexelCentreOff = 0xD5020000u;

// Allocates a fixed-point copy of the current stack matrix, so the list keeps it after the pop.
// Call it once the transform is complete; later stack changes do not reach the copy.
void load_matrix(PlayState* play, GraphList list) {
    Q64Mtx* m = mtxstk_alloc_fixed(play->state.graph);
    gfx_list_append(graph_list(play->state.graph, list), kGfxLoadModelMatrix, gfx_addr32(m), m);
}

// The kusa3 weeds bend further per joint.
float weed_bend_per_joint(const MuseumWeed* w) {
    const MuseumFishExhibit* ex = museum_fish_exhibit;
    if (ex == nullptr || w < ex->weeds || w >= ex->weeds + kMuseumWeeds) return 20.0f;
    return museum_weeds[w - ex->weeds].model == 2 ? 35.0f : 20.0f;
}

void call(PlayState* play, GraphList list, const GfxCommand* dl) {
    if (dl != nullptr) gfx_list_append(graph_list(play->state.graph, list), kGfxCallList, gfx_addr32(dl), dl);
}

// The clamp works on 32 bits before the cast, so a sum past the 16-bit range stops at the limit
// instead of flipping sign.
int16_t limit(int32_t v, int32_t m) { return static_cast<int16_t>(v > m ? m : (v < -m ? -m : v)); }

void draw_weed(MuseumWeed* w, const MuseumWeedRow& row, PlayState* play) {
    const Vec3f at{row.x, 0.0f, row.z};
    // Only the foot of the weed is tested. It may lie up to 120 below the screen edge, since the
    // weed can still reach up into view.
    if (!museum_fish_on_screen(play, &at, 0.0f, 0.0f, 120.0f)) return;
    mtxstk_push();
    mtxstk_translate(row.x, 0.0f, row.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    load_matrix(play, kListOpaque);
    keyframe_draw_skeleton(play, &w->skeleton, museum_joint_matrices(play, &w->skeleton), &museum_fish_weed_joint,
                           nullptr, w);
    mtxstk_pop();
}

void draw_lotus(MuseumFishExhibit* ex, PlayState* play) {
    mtxstk_push();
    mtxstk_translate(420.0f, 0.0f, 220.0f, 0);
    mtxstk_rotate_y(static_cast<int16_t>(0x8000), kMtxCompose);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    load_matrix(play, kListOpaque);
    keyframe_draw_skeleton(play, &ex->lotus, museum_joint_matrices(play, &ex->lotus), nullptr, nullptr, nullptr);
    mtxstk_pop();
}

void draw_small_tank(MuseumFishExhibit* ex, PlayState* play, int32_t i) {
    const Vec3f& c = museum_tanks[i].centre;
    if (!museum_fish_on_screen(play, &c, 350.0f, 20.0f, 650.0f)) return;
    mtxstk_push();
    mtxstk_translate(c.x, 0.0f, c.z, 0);
    mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
    load_matrix(play, kListTranslucent);
    load_matrix(play, kListOpaque);
    m_actor_lights_translucent(&c, play);
    call(play, kListOpaque, museum_fish_models.small_tank_body);
    call(play, kListTranslucent, museum_fish_models.small_tank_water);
    mtxstk_pop();
    if (!(ex->fish[33].flags & kFishPresent)) draw_lotus(ex, play);
}

void draw_large_tank(PlayState* play) {
    const Vec3f& c = museum_tanks[4].centre;
    if (!museum_fish_on_screen(play, &c, 215.0f, 25.0f, 0.0f)) return;
    mtxstk_push();
    // There is no translation here; the tank centre serves only for culling and lights.
    mtxstk_scale(0.0625f, 0.0625f, 0.0625f, 0);
    load_matrix(play, kListTranslucent);
    load_matrix(play, kListOpaque);
    m_actor_lights_translucent(&c, play);
    GraphContext* graph = play->state.graph;
    // The mode goes into both lists because body and water are in different ones. It is switched
    // off again below, or it would still hold for the small tanks drawn afterwards.
    for (GraphList list : {kListOpaque, kListTranslucent})
        gfx_list_append(graph_list(graph, list), kTexelCentreOn, 0, nullptr);
    call(play, kListOpaque, museum_fish_models.large_tank_body);
    call(play, kListTranslucent, museum_fish_models.large_tank_water);
    for (GraphList list : {kListOpaque, kListTranslucent})
        gfx_list_append(graph_list(graph, list), kTexelCentreOff, 0, nullptr);
    mtxstk_pop();
}

// Emits ambient light and then the lights collected for a fixed point, not for each fish. If the
// ambient record is missing, the lights already in the list stay in force.
void draw_fish_lights(PlayState* play) {
    GraphContext* graph = play->state.graph;
    LightsRecord* lights = light_emit_ambient(play->lights.ambient, graph);
    if (lights == nullptr) return;
    light_collect(lights, play->lights.list, &kLightPoint);
    light_emit(lights, graph);
}

} // namespace

// Takes one matrix per joint from the tail of the opaque list's arena, so nothing has to be freed
// here. The joint count comes from the skeleton; without one the result is null.
Q64Mtx* museum_joint_matrices(PlayState* play, const SkeletonAnime* anime) {
    if (anime->skeleton == nullptr) return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(anime->skeleton->joint_count) * sizeof(Q64Mtx);
    return static_cast<Q64Mtx*>(two_end_arena_take_tail(graph_list(play->state.graph, kListOpaque), bytes));
}

bool museum_fish_on_screen(PlayState* play, const Vec3f* point, float x_margin, float top, float bottom) {
    Vec3f s;
    // A point behind the camera (w not above 0) is never on the screen.
    if (!(math_world_to_screen_mtx(&play->view_projection[0], point, &s) > 0.0f)) return false;
    const float f = pc_widescreen_factor();
    // On a screen wider than 4:3 both sides gain room: a factor of 0.75 adds (1.333 - 1) * 160,
    // about 53, to each margin of the 320-wide space.
    if (f < 1.0f) x_margin += (1.0f / f - 1.0f) * 160.0f;
    return -x_margin < s.x && s.x < x_margin + 320.0f && -top < s.y && s.y < bottom + 240.0f;
}

// Rolls against the bend by half its size. The cut-offs join the slope without a jump: a bend of
// 7278 gives -3639 and anything above 7279 gives -3640, about 20 degrees.
int16_t museum_fish_roll(int16_t bend) {
    if (bend > 7279) return -3640;
    if (bend < -7278) return 3640;
    return static_cast<int16_t>(-(bend / 2));
}

void museum_fish_fish_matrix(const MuseumFish* f) {
    museum_fish_body_matrix(f, f->draw_offset.y, museum_fish_roll(f->bend));
}

// Transforms apply to the model from the last call to the first: scale, shift to the turning
// point, roll, pitch, then yaw. The height shifts cancel out on a level fish, but the forward ones
// do not: a pivot_offset of 10 leaves 15 - 5 = 10 units ahead.
void museum_fish_body_matrix(const MuseumFish* f, float lift, int16_t roll) {
    const MuseumFishParams& p = f->params;
    mtxstk_translate(f->position.x, f->position.y + lift, f->position.z, 0);
    mtxstk_rotate_y(f->yaw, kMtxCompose);
    mtxstk_translate(0.0f, p.half_height * 0.25f, p.pivot_offset * 1.5f, kMtxCompose);
    mtxstk_rotate_x(f->pitch, kMtxCompose);
    mtxstk_rotate_z(roll, kMtxCompose);
    mtxstk_translate(0.0f, -p.half_height * 0.25f, -p.pivot_offset * 0.5f, kMtxCompose);
    mtxstk_scale(p.scale, p.scale, p.scale, kMtxCompose);
}

// For fish that choose their own lift, roll and joint callback. museum_fish_draw_fish takes the
// lift from draw_offset.y instead, so it suits only fish that keep a height there.
void museum_fish_draw_body(MuseumFish* f, PlayState* play, float lift, int16_t roll, KeyframeJointCallback joint) {
    mtxstk_push();
    museum_fish_body_matrix(f, lift, roll);
    load_matrix(play, kListOpaque);
    keyframe_draw_skeleton(play, &f->skeleton, museum_joint_matrices(play, &f->skeleton), joint, nullptr, f);
    mtxstk_pop();
}

void museum_fish_draw_fish(MuseumFish* f, PlayState* play) {
    mtxstk_push();
    museum_fish_fish_matrix(f);
    load_matrix(play, kListOpaque);
    keyframe_draw_skeleton(play, &f->skeleton, museum_joint_matrices(play, &f->skeleton), &museum_fish_bend_joint,
                           nullptr, f);
    mtxstk_pop();
}

int32_t museum_fish_bend_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                               RotAngles* rotation, Vec3f*) {
    if (joint != 2) return 1;
    const auto* f = static_cast<const MuseumFish*>(arg);
    int32_t k = 2;
    // In tank 4 heavier fish bend less at this joint: a weight of 0.8 gives 1, 0.6 gives 2 and 0.4
    // gives 3.
    if (f->tank == 4) k = f->params.weight > 0.7f ? 1 : (f->params.weight > 0.5f ? 2 : 3);
    // With k = 2, a bend of 3000 turns a y of 100 into -5900; a bend of 6000 would give -11900 and
    // is held at -10922, about 60 degrees.
    rotation->y = limit(rotation->y - k * f->bend, 10922);
    rotation->x = limit(rotation->x - (f->bend >> 1), 4551);
    return 1;
}

int32_t museum_fish_weed_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                               RotAngles* rotation, Vec3f* translation) {
    // Joint 0 is left alone, so the foot of the weed stays put.
    if (joint < 1) return 1;
    const auto* w = static_cast<const MuseumWeed*>(arg);
    // Each joint is a quarter turn of phase further on than the one before, which makes the sway
    // travel along the stem.
    rotation->y = static_cast<int16_t>(
        rotation->y + static_cast<int32_t>(angle_sin_f32(static_cast<int16_t>(joint * 0x4000 + w->sway_a)) * 1274.0f));
    rotation->x = static_cast<int16_t>(
        rotation->x + static_cast<int32_t>(angle_sin_f32(static_cast<int16_t>(joint * 0x4000 + w->sway_b)) * 4369.0f));
    // The push grows with the joint number. In tank 2 bend.x settles at -4, so joint 3 at 20 per
    // joint moves by 240 model units, or 2.4 after the 0.01 scale.
    const float k = static_cast<float>(joint) * weed_bend_per_joint(w);
    translation->y -= k * w->bend.x;
    translation->z += k * w->bend.z;
    return 1;
}

void museum_fish_draw(Actor* actor, PlayState* play) {
    auto* ex = reinterpret_cast<MuseumFishExhibit*>(actor);
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    gfx_setup_translucent(graph);
    for (int32_t i = 0; i < kMuseumWeeds; i++) draw_weed(&ex->weeds[i], museum_weeds[i], play);
    call(play, kListOpaque, museum_fish_models.setup_list);
    const MuseumFishProcessTable& procs = museum_fish_process_table;
    for (int32_t i = 0; i < kMuseumFish; i++) {
        MuseumFish& f = ex->fish[i];
        // Fish 33 waits until draw_fish_lights has set the lights, and fish 35 is culled by its
        // position and half height instead of its pivot and radius.
        if (i == 33 || i == 35 || !(f.flags & kFishPresent)) continue;
        const float r = f.params.radius;
        if (museum_fish_on_screen(play, &f.pivot, r + 50.0f, r + 10.0f, r + 10.0f)) procs.draw[i](&f, play);
    }
    MuseumFish& jelly = ex->fish[35];
    if ((jelly.flags & kFishPresent) && museum_fish_on_screen(play, &jelly.position, jelly.params.radius + 10.0f,
                                                              jelly.params.half_height, jelly.params.half_height))
        procs.draw[35](&jelly, play);
    draw_fish_lights(play);
    // Drawn without a screen test, unlike the other fish.
    if (ex->fish[33].flags & kFishPresent) procs.draw[33](&ex->fish[33], play);
    if (museum_fish_models.large_tank_scroll != nullptr)
        texanim_set_segments(play, museum_fish_models.large_tank_scroll);
    draw_large_tank(play);
    for (int32_t i = 0; i < 4; i++) {
        // Set again for each tank, before the body and water lists that follow.
        if (museum_fish_models.small_tank_scroll != nullptr)
            texanim_set_segments(play, museum_fish_models.small_tank_scroll);
        draw_small_tank(ex, play, i);
    }
}
