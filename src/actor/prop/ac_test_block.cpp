/*
 * Swings a box along x on a sine while it turns, and registers it together with five profiles that
 * do nothing. The collision object is given the addresses of the actor's position and angle, so
 * the move step just writes those fields. The constructor must store the home point before the
 * first move, since each position is computed from it. The vertices have to be loaded before the
 * box is drawn, because the display list refers to their array directly.
 */
#include "actor/prop/ac_test_block.h"

#include <cmath>

#include "assets/asset_read.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/play.h"
#include "static/gamemath/gamemath.h"
#include "static/gamemath/matrix.h"

GfxVertex test_block_vertices[8];

namespace {

// Two triangles a command over the box's corners: its four sides and its top.
constexpr uint32_t tri2_w1(uint32_t d, uint32_t e, uint32_t f) { return d * 2 << 16 | e * 2 << 8 | f * 2; }
// Each corner index is doubled and put in its own byte. Corners 0, 1, 5 give 0x0600020A, and the
// second triangle 0, 5, 4 gives 0x00000A08 in the other word.
constexpr uint32_t tri2_w0(uint32_t a, uint32_t b, uint32_t c) {
    return 0x06000000u | a * 2 << 16 | b * 2 << 8 | c * 2;
}

TestBlock* block_of(Actor* actor) { return reinterpret_cast<TestBlock*>(actor); }

void block_ct(Actor* actor, PlayState*) {
    TestBlock* b = block_of(actor);
    b->home = actor->world.pos;
    b->phase = 0.0f;
    // A full turn is 65536 units, so the box starts at about 60 degrees.
    actor->shape_angle.y = 10922;
    b->slot = m_collision_bg_move_add(&b->collision, &actor->world.pos, &actor->last_pos, &actor->shape_angle.y, 40.0f,
                                      nullptr, nullptr, nullptr, nullptr, 0, 7, 80.0f);
}

void block_dt(Actor* actor, PlayState*) {
    TestBlock* b = block_of(actor);
    // A negative slot means there is nothing to remove. Setting it to -1 afterwards keeps a second
    // call from removing a slot that may belong to another object.
    if (b->slot >= 0) m_collision_bg_move_remove(b->slot);
    b->slot = -1;
}

void block_move(Actor* actor, PlayState*) {
    TestBlock* b = block_of(actor);
    // The sine is taken before the phase advances, so the first move leaves x at home. At 2
    // degrees a call a swing takes 180 calls; phase 90 puts x at home + 60 and phase 270 at home -
    // 60.
    const float s = std::sin(b->phase * 0.017453292f);
    b->phase += 2.0f;
    while (b->phase > 360.0f) b->phase -= 360.0f;
    actor->shape_angle.y = static_cast<int16_t>(actor->shape_angle.y + 47);
    actor->world.pos.x = b->home.x + s * 60.0f;
}

void block_draw(Actor* actor, PlayState* play) {
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    mtxstk_translate(actor->world.pos.x, actor->world.pos.y, actor->world.pos.z, 0);
    // Composing the turn after the translation makes the box spin about its own origin instead of
    // circling the world's.
    mtxstk_rotate_y(actor->shape_angle.y, kMtxCompose);
    TwoEndArena* list = graph_list(graph, kListOpaque);
    if (Q64Mtx* m = mtxstk_alloc_fixed(graph)) gfx_list_append(list, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(list, kGfxCallList, gfx_addr32(test_block_list), test_block_list);
}

void none(Actor*, PlayState*) {}

// The size is passed as a number because these objects have no struct here to measure.
constexpr ActorProfile empty_profile(int16_t id, uint32_t flags, int16_t name, uint64_t size) {
    return {id, kPartObjects, flags, name, 3, size, &none, &none, &none, &none, nullptr};
}

} // namespace

// The corners in the order the vertex file keeps them: the bottom square, then the top square.
const GfxCommand test_block_list[9] = {
    {0xFA000000u, 0xFFFF00FFu, 0},
    gfx_command(0x01008010u, 0, test_block_vertices),
    {tri2_w0(0, 1, 5), tri2_w1(0, 5, 4), 0},
    {tri2_w0(1, 2, 6), tri2_w1(1, 6, 5), 0},
    {tri2_w0(2, 3, 7), tri2_w1(2, 7, 6), 0},
    {tri2_w0(3, 0, 4), tri2_w1(3, 4, 7), 0},
    {tri2_w0(4, 5, 6), tri2_w1(4, 6, 7), 0},
    {kGfxEndList, 0, 0},
    {kGfxEndList, 0, 0},
};

const ActorProfile test_block_profile = {kTestBlockProfile,
                                         kPartStructures,
                                         0u,
                                         static_cast<int16_t>(0x8003),
                                         3,
                                         sizeof(TestBlock),
                                         &block_ct,
                                         &block_dt,
                                         &block_move,
                                         &block_draw,
                                         nullptr};

const ActorProfile empty_object_profiles[5] = {
    empty_profile(3, 0, 0, 448),
    empty_profile(14, 0x30, static_cast<int16_t>(0x8005), 568),
    empty_profile(15, 0, 0, 712),
    empty_profile(16, 0x30, static_cast<int16_t>(0x8004), 440),
    empty_profile(18, 0x30, static_cast<int16_t>(0x8007), 696),
};

void mbg_load_assets(void) {
    constexpr uint32_t kRelImage = 0;
    asset_read("assets/mbg_v.bin", test_block_vertices, sizeof test_block_vertices, 3230192, kRelImage,
               ASSET_SWAP_VERTEX);
}

void install_test_block_actors(void) {
    m_actor_register_profile(test_block_profile.id, &test_block_profile);
    // The loop variable must stay a reference: the address registered is then that of the static
    // array element, not of a copy that ends with the loop.
    for (const ActorProfile& p : empty_object_profiles) m_actor_register_profile(p.id, &p);
}
