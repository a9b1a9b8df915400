// The recursive joint draw of a skeleton: one matrix slot and one call per drawn joint.
#include "game/keyframe.h"

#include "game/play.h"
#include "static/gamemath/matrix.h"

namespace {

// The joints' lists go to `opaque`, or to `translucent` for a joint whose flags ask for it.
void draw_joint(PlayState* play, SkeletonAnime* anime, int32_t* joint, KeyframeJointCallback before,
                KeyframeJointCallback after, void* arg, Q64Mtx** slot, TwoEndArena* opaque, TwoEndArena* translucent) {
    const int32_t index = *joint;
    const SkeletonJoint& sj = anime->skeleton->joints[index];
    Vec3f translation;
    RotAngles rotation;
    // Entry 0 of the frame data holds the root's position and entry 1 its rotation.
    if (index == 0) {
        const RotAngles& root = anime->joints[0];
        translation = {static_cast<float>(root.x), static_cast<float>(root.y), static_cast<float>(root.z)};
        // Each flag replaces only its own axes: with kRootMoveXZ alone, the height still comes
        // from the animation.
        if (anime->root_flags & kRootMoveXZ) {
            translation.x = anime->root_override.x;
            translation.z = anime->root_override.z;
        }
        if (anime->root_flags & kRootMoveY) translation.y = anime->root_override.y;
        rotation = anime->joints[1];
        // Only x is overridden here; y and z come from root_angles.
        if (anime->root_flags & kRootMoveAngle)
            rotation = {anime->root_override_angles.x, anime->root_angles.y, anime->root_angles.z};
    } else {
        translation = {static_cast<float>(sj.x), static_cast<float>(sj.y), static_cast<float>(sj.z)};
        // Entry 0 is the root's position, so rotations sit one place later: joint 1 reads entry 2.
        rotation = anime->joints[1 + index];
    }
    mtxstk_push();
    const GfxCommand* list = sj.list;
    uint8_t flags = sj.flags;
    // The callback gets local copies, so it can swap the list, flags or pose for this draw without
    // changing the skeleton. A return of 0 skips the joint's own transform and list, but its
    // children are still visited.
    const bool shown =
        before == nullptr || before(play, anime, index, &list, &flags, arg, &rotation, &translation) != 0;
    if (shown) {
        mtxstk_translate_rotate_zyx(&translation, &rotation);
        // A list nulled by the callback still takes a slot and loads its matrix, so the slots
        // after it keep their places.
        if (list != nullptr || sj.list != nullptr) {
            mtxstk_to_fixed(*slot);
            TwoEndArena* target = list != nullptr && (flags & 1) ? translucent : opaque;
            gfx_list_append(target, kGfxLoadModelMatrix, gfx_addr32(*slot), *slot);
            if (list != nullptr) gfx_list_append(target, kGfxCallList, gfx_addr32(list), list);
            ++*slot;
        }
    }
    // Runs for hidden joints too, before any child is drawn.
    if (after != nullptr) after(play, anime, index, &list, &flags, arg, &rotation, &translation);
    // The shared counter numbers joints depth first, parent before children. It must advance for
    // hidden joints too, or their children would read the wrong entries.
    ++*joint;
    for (int c = 0; c < sj.child_count; ++c)
        draw_joint(play, anime, joint, before, after, arg, slot, opaque, translucent);
    mtxstk_pop();
}

bool drawable(const SkeletonAnime* anime, const Q64Mtx* matrices) {
    return matrices != nullptr && anime != nullptr && anime->skeleton != nullptr && anime->joints != nullptr;
}

// The joints' lists of the game data file load their matrices through segment 13.
void lend_matrices(const SkeletonAnime* anime, Q64Mtx* matrices) {
    // Each joint takes at most one slot, so the buffer must hold joint_count matrices.
    gfx_lend_data(matrices, uint64_t{anime->skeleton->joint_count} * sizeof(Q64Mtx));
}

} // namespace

// Checks no pointers and sets no segment 13, which is left to the caller; joint and slot come back
// advanced past the subtree.
void keyframe_draw_joint(PlayState* play, SkeletonAnime* anime, int32_t* joint, KeyframeJointCallback before,
                         KeyframeJointCallback after, void* arg, Q64Mtx** slot) {
    GraphContext* graph = play->state.graph;
    draw_joint(play, anime, joint, before, after, arg, slot, graph_list(graph, kListOpaque),
               graph_list(graph, kListTranslucent));
}

void keyframe_draw_skeleton(PlayState* play, SkeletonAnime* anime, Q64Mtx* matrices, KeyframeJointCallback before,
                            KeyframeJointCallback after, void* arg) {
    if (!drawable(anime, matrices)) return;
    GraphContext* graph = play->state.graph;
    lend_matrices(anime, matrices);
    // Both lists need the segment, since a joint's list may land in either.
    gfx_list_append(graph_list(graph, kListOpaque), kGfxSegment13, gfx_addr32(matrices), matrices);
    gfx_list_append(graph_list(graph, kListTranslucent), kGfxSegment13, gfx_addr32(matrices), matrices);
    int32_t joint = 0;
    Q64Mtx* slot = matrices;
    keyframe_draw_joint(play, anime, &joint, before, after, arg, &slot);
}

void keyframe_draw_skeleton_into(PlayState* play, SkeletonAnime* anime, Q64Mtx* matrices, KeyframeJointCallback before,
                                 KeyframeJointCallback after, void* arg, TwoEndArena* list) {
    if (list == nullptr || !drawable(anime, matrices)) return;
    lend_matrices(anime, matrices);
    gfx_list_append(list, kGfxSegment13, gfx_addr32(matrices), matrices);
    int32_t joint = 0;
    Q64Mtx* slot = matrices;
    // One list passed for both targets makes the translucent flag irrelevant and keeps the joints
    // in visiting order.
    draw_joint(play, anime, &joint, before, after, arg, &slot, list, list);
}
