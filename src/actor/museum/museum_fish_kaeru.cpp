/*
 * Runs the frog and the lotus it sits on as one unit. The move step plays both animations, counts
 * loops to switch between rest and croak, and lets a croak start a chain of counters that shake
 * the leaves. The draw step passes the lotus through two joint callbacks: one shifts the leaves,
 * the other writes the frog's position from its leaf, so the lotus has to be drawn before the
 * frog. Leaf state lives in the shared exhibit, which may be absent.
 */
#include "actor/museum/museum_fish_kaeru.h"

#include "actor/museum/museum_fish_aroana.h"
#include "actor/museum/museum_fish_mechanics.h"
#include "effect/ef_service.h"
#include "game/gfx_list.h"
#include "game/graph.h"
#include "game/m_lib.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "game/service_tables.h"
#include "static/gamemath/matrix.h"

#include <cmath>

namespace {

float random01() { return random_float01(); }
// Gives 1 to 8 while the random value stays below 1, since the cast drops the fraction: 0.99 * 8 =
// 7.92 becomes 7, plus 1.
int16_t loops_pick() { return static_cast<int16_t>(1 + static_cast<int32_t>(random01() * 8.0f)); }

// Leaf k (1-3): its lotus joint, its ring's offset from the lotus and the ring's param_b.
struct LeafRow {
    int32_t joint;
    float dx, dz;
    int16_t param_b;
};
// Row k - 1 belongs to leaf k, so the order matters. The third row's joint, 9, is also written out
// in lotus_frog_seat, and the two must change together.
constexpr LeafRow kLeaves[kMuseumLotusLeaves] = {
    {7, -7.7f, -32.3f, 10}, {4, -2.3f, -13.7f, 35}, {9, -32.6f, -26.6f, 60}};

MuseumFishExhibit* exhibit() { return museum_fish_exhibit; }
// Leaves are numbered from 1, so k must lie between 1 and kMuseumLotusLeaves. The result is null
// without an exhibit, which callers have to test.
MuseumLotusLeaf* leaf(int32_t k) { return exhibit() != nullptr ? &exhibit()->lotus_leaves[k - 1] : nullptr; }
SkeletonAnime* lotus_of(MuseumFish* f) { return static_cast<SkeletonAnime*>(f->group_b); }

void strike(int32_t k) {
    if (MuseumLotusLeaf* l = leaf(k)) {
        // At half a circle the sine is zero and about to go negative, so a struck leaf starts
        // level and dips before it rises.
        l->phase = static_cast<int16_t>(0x8000);
        l->amplitude = 30.0f;
    }
}

// One ripple counter: advances while running; at `hit` its leaf is struck (and `pass` may start the
// next ripple), at `end` it stops; both raise a ring.
void ripple(PlayState* play, int16_t& counter, int32_t k, int16_t hit, int16_t end, int16_t* pass) {
    // Zero means idle, and writing 1 starts the counter. The tests below are for equality and work
    // because it rises by one a step; `hit` must be smaller than `end`, since with equal values
    // the reset would never be reached.
    if (counter <= 0) return;
    counter = static_cast<int16_t>(counter + 1);
    if (counter == hit) {
        strike(k);
        kaeru_leaf_ring(play, k);
        if (pass != nullptr && random01() < 0.6f) *pass = 1;
    } else if (counter == end) {
        counter = 0;
        kaeru_leaf_ring(play, k);
    }
}

} // namespace

void kaeru_leaf_ring(PlayState* play, int32_t k) {
    effect_service_table* effects = service_table_pointers().effect_service;
    if (effects == nullptr) return;
    const LeafRow& row = kLeaves[k - 1];
    // The ring lies at height 115, one unit below the frog's resting height.
    const Vec3f at{kLotusPosition.x + row.dx - 1.0f, 116.0f - 1.0f, kLotusPosition.z + row.dz - 4.0f};
    effects->make(69, &at, 2, 0, play, 0xFFFF, 6, row.param_b);
}

void kaeru_init(MuseumFish* f, PlayState*) {
    if (f->model != nullptr) {
        keyframe_skeleton_ct(&f->skeleton, f->model, f->animation, f->joints, f->morph);
        if (f->animation != nullptr) keyframe_set_animation_loop_speed(&f->skeleton, f->animation, nullptr, 1.0f, 0.0f);
    }
    MuseumFishExhibit* ex = exhibit();
    if (ex != nullptr) {
        // The lotus belongs to the exhibit; the frog only borrows the pointer, and move and draw
        // reach the lotus through it.
        f->group_b = &ex->lotus;
        if (museum_fish_models.lotus_skeleton != nullptr) {
            keyframe_skeleton_ct(&ex->lotus, museum_fish_models.lotus_skeleton, museum_fish_models.lotus_animation,
                                 ex->lotus_joints, ex->lotus_morph);
            if (museum_fish_models.lotus_animation != nullptr)
                keyframe_set_animation_loop_speed(&ex->lotus, museum_fish_models.lotus_animation, nullptr, 1.0f, 0.0f);
        }
    }
    f->position = {453.9f, 116.0f, 250.4f};
    f->draw_offset = {-1.5f, 0.0f, -2.0f};
    f->timer = 0;
    kaeru_ripple_a(f) = kaeru_ripple_b(f) = kaeru_ripple_c(f) = 0;
    f->pitch = f->yaw_target = f->aux_angle = 0;
    kaeru_anim_index(f) = 0;
    f->yaw = 0x6000;
    f->swim_kind = 4;
    kaeru_loops_left(f) = loops_pick();
}

void kaeru_move(MuseumFish* f, PlayState* play) {
    museum_fish_animate(f);
    SkeletonAnime* lotus = lotus_of(f);
    if (lotus != nullptr && lotus->skeleton != nullptr) keyframe_play(lotus);
    for (int32_t k = 1; k <= kMuseumLotusLeaves; k++)
        if (MuseumLotusLeaf* l = leaf(k)) {
            // Five degrees a step makes a full bob last 72 steps, while the amplitude dies away
            // from 30.
            l->phase = static_cast<int16_t>(l->phase + museum_fish_degrees(5.0f));
            math_decay_f32(&l->amplitude, 0.2f, 0.5f);
        }
    const FrameControl& frame = f->skeleton.frame;
    // A loop counts as finished when the frame is within 0.008 of the last one, as floats need not
    // match exactly.
    if (f->skeleton.skeleton != nullptr && std::fabs(frame.current - frame.end) < 0.008f) {
        int16_t& loops = kaeru_loops_left(f);
        loops = static_cast<int16_t>(loops - 1);
        if (loops <= 0) {
            int16_t& index = kaeru_anim_index(f);
            index = static_cast<int16_t>(index ^ 1);
            loops = loops_pick();
            // The index has flipped even if there is no animation to switch to; the old one then
            // plays on, and the croak below still follows the index.
            const KeyAnimation* next = index == 1 ? museum_fish_models.frog_croak : f->animation;
            if (next != nullptr) keyframe_set_animation_loop_morph(&f->skeleton, next, nullptr, 0.0f);
        }
        // Tested after the switch, so the croak sounds once per loop. With 3 loops drawn it sounds
        // at the switch and at the ends of loops 1 and 2; the end of loop 3 flips the index back
        // to rest first.
        if (kaeru_anim_index(f) == 1) {
            sound_source_se_start(kFrogCroakSound, &f->position);
            kaeru_ripple_a(f) = 1;
        }
    }
    // The call order follows the chain a, c, b, so a ripple started by the one before it already
    // advances in the same step. Counted from the croak's step as 1, leaf 3 is struck in step 14,
    // leaf 1 in step 35 and leaf 2 in step 46. Each link passes on with a chance of 0.6, so leaf 2
    // is reached in about 36 of 100 croaks.
    ripple(play, kaeru_ripple_a(f), 3, 15, 25, &kaeru_ripple_c(f));
    ripple(play, kaeru_ripple_c(f), 1, 23, 33, &kaeru_ripple_b(f));
    ripple(play, kaeru_ripple_b(f), 2, 13, 23, nullptr);
}

int32_t lotus_leaf_bob(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void*, RotAngles*,
                       Vec3f* translation) {
    for (int32_t k = 1; k <= kMuseumLotusLeaves; k++)
        if (kLeaves[k - 1].joint == joint)
            if (const MuseumLotusLeaf* l = leaf(k)) translation->z += angle_sin_f32(l->phase) * l->amplitude;
    return 1;
}

int32_t lotus_frog_seat(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg, RotAngles*,
                        Vec3f*) {
    if (joint != 9) return 1;
    auto* f = static_cast<MuseumFish*>(arg);
    // Takes the frog's place from the matrix of its leaf, then replaces the height with the seat
    // height plus the bob. The bob is in model units, hence the scale: -30 at a scale of 0.01
    // lowers the frog from 116 to 115.7.
    mtxstk_translation(&f->position);
    const MuseumLotusLeaf* l = leaf(3);
    const float bob = l != nullptr ? angle_sin_f32(l->phase) * l->amplitude : 0.0f;
    f->position.y = bob * f->params.scale + 116.0f;
    return 1;
}

void kaeru_draw(MuseumFish* f, PlayState* play) {
    GraphContext* graph = play->state.graph;
    SkeletonAnime* lotus = lotus_of(f);
    if (lotus != nullptr && lotus->skeleton != nullptr) {
        mtxstk_push();
        mtxstk_translate(kLotusPosition.x, kLotusPosition.y, kLotusPosition.z, 0);
        mtxstk_rotate_y(static_cast<int16_t>(0x8000), kMtxCompose);
        mtxstk_scale(0.01f, 0.01f, 0.01f, kMtxCompose);
        Q64Mtx* m = mtxstk_alloc_fixed(graph);
        gfx_list_append(graph_list(graph, kListOpaque), kGfxLoadModelMatrix, gfx_addr32(m), m);
        // Passing the frog as the argument lets the seat callback update its position, which
        // kaeru_matrix reads below. Without a lotus skeleton the frog is drawn at the position it
        // last had.
        keyframe_draw_skeleton(play, lotus, museum_joint_matrices(play, lotus), &lotus_leaf_bob, &lotus_frog_seat, f);
        mtxstk_pop();
    }
    mtxstk_push();
    kaeru_matrix(f);
    museum_fish_draw_skeleton_here(f, play, nullptr);
    mtxstk_pop();
}

void kaeru_matrix(const MuseumFish* f) {
    mtxstk_translate(f->position.x - 1.5f, f->position.y, f->position.z - 2.0f, 0);
    mtxstk_rotate_zyx(f->pitch, f->yaw, f->aux_angle, kMtxCompose);
    // Applied after the rotation and before the scale, so the pivot offset runs along the frog's
    // own z axis and is not scaled.
    mtxstk_translate(0.0f, 0.0f, f->params.pivot_offset, kMtxCompose);
    mtxstk_scale(f->params.scale, f->params.scale, f->params.scale, kMtxCompose);
}
