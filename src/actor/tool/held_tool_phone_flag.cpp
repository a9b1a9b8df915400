// The phone (a three-joint skeleton scaled in and out along its taking-out and putting-away
// animations) and the flag (its cloth's four outer vertices swung behind the moving pole tip).
#include "actor/tool/held_tool.h"

#include <cstring>
#include <initializer_list>

#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/play.h"
#include "game/two_end_arena.h"
#include "static/gamemath/gamemath.h"

namespace {

// ---- Phone ---------------------------------------------------------------------------------------
struct PhoneRow {
    // Index into phone_animation, and into kPhoneFrames when there is no animation data.
    int32_t animation;
    float start, end;
};
// One row per state: appearing and held use animation 0, putting away and removal animation 1, and
// idle stays on frame 1 because its start and end are equal.
constexpr PhoneRow kPhoneRows[kToolStates] = {{0, 1, 1}, {0, 1, 68}, {1, 1, 61}, {1, 1, 61}, {0, 1, 68}};
// Lengths of the two animations, needed only when the animation data is absent.
constexpr float kPhoneFrames[2] = {68.0f, 61.0f};
constexpr int32_t kPhoneDrawnJoints = 2;

PhoneToolActor* phone_of(HeldToolActor* tool) { return reinterpret_cast<PhoneToolActor*>(tool); }

void set_scale(HeldToolActor* tool, float s) {
    Actor& a = tool->head.actor;
    a.scale.x = a.scale.y = a.scale.z = s;
}
void scale_in(HeldToolActor* tool, PlayState*) {
    set_scale(tool, phone_scale_at(0, phone_of(tool)->anime.frame.current));
}
void scale_out(HeldToolActor* tool, PlayState*) {
    set_scale(tool, phone_scale_at(1, phone_of(tool)->anime.frame.current));
}
// Overrides the step made just before in the same move, so a phone entering the held state skips
// the taking-out animation and has full scale at once.
void shown(HeldToolActor* tool, PlayState*) {
    FrameControl& f = phone_of(tool)->anime.frame;
    f.current = f.end;
    set_scale(tool, 1.0f);
}

// ---- Flag ----------------------------------------------------------------------------------------
constexpr uint32_t kFlagVertexBytes = kFlagVertices * sizeof(GfxVertex);

} // namespace

const HeldToolStateProc phone_state_table[kToolStates] = {held_tool_nothing, scale_in, scale_out, held_tool_remove,
                                                          shown};

// Linear between two frames and constant outside them. Curve 0 at frame 15 gives 0 + 1 * 5 / 10 =
// 0.5; curve 1 at frame 37 gives 1 - 4 / 8 = 0.5.
float phone_scale_at(int32_t curve, float frame) {
    const float f0 = curve == 0 ? 10.0f : 33.0f, f1 = curve == 0 ? 20.0f : 41.0f;
    const float s0 = curve == 0 ? 0.0f : 1.0f, s1 = curve == 0 ? 1.0f : 0.0f;
    if (frame <= f0) return s0;
    if (frame >= f1) return s1;
    return s0 + (s1 - s0) * (frame - f0) / (f1 - f0);
}

void held_tool_phone_ct(Actor* actor, PlayState* play) {
    PhoneToolActor* phone = reinterpret_cast<PhoneToolActor*>(actor);
    // The skeleton must be set up before held_tool_ct, which enters the first state and through
    // held_tool_phone_enter starts an animation on it.
    keyframe_skeleton_ct(&phone->anime, held_tool_models().phone_skeleton, nullptr, phone->joints, phone->morph);
    held_tool_ct(actor, play);
}

// Each row plays from its first frame at half speed and stops at its end.
void held_tool_phone_enter(HeldToolActor* tool, int32_t state) {
    PhoneToolActor* phone = phone_of(tool);
    const PhoneRow& row = kPhoneRows[state];
    const HeldToolModels& models = held_tool_models();
    const KeyAnimation* animation = models.phone_animation[row.animation];
    // Without animation data the frame counter alone is set to the same range and speed, so the
    // scale curves still run.
    if (animation != nullptr)
        keyframe_set_animation_full(&phone->anime, models.phone_skeleton, animation, row.start, row.end, row.start,
                                    0.5f, 0.0f, 0, nullptr);
    else
        keyframe_frame_set(&phone->anime.frame, row.start, row.end, kPhoneFrames[row.animation], row.start, 0.5f, 0);
}

void held_tool_phone_step(HeldToolActor* tool) {
    PhoneToolActor* phone = phone_of(tool);
    // Mirrors the choice made on entry: with no skeleton or animation only the counter advances.
    if (phone->anime.skeleton != nullptr && phone->anime.animation != nullptr)
        keyframe_play(&phone->anime);
    else
        keyframe_frame_step(&phone->anime.frame);
}

void held_tool_phone_draw(Actor* actor, PlayState* play) {
    PhoneToolActor* phone = reinterpret_cast<PhoneToolActor*>(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    auto* matrices = static_cast<Q64Mtx*>(
        two_end_arena_take_tail(opaque, kPhoneDrawnJoints * static_cast<uint32_t>(sizeof(Q64Mtx))));
    // Returning before held_tool_take_hand leaves the hand matrix unconsumed.
    if (matrices == nullptr) return;
    if (!held_tool_take_hand(&phone->tool, false)) held_tool_world_matrix(&phone->tool);
    gfx_setup_opaque_prim(graph);
    // Composed after the hand matrix, so the phone shrinks around the hand's origin.
    mtxstk_scale(actor->scale.x, actor->scale.y, actor->scale.z, kMtxCompose);
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(opaque, kGfxLoadModelMatrix, gfx_addr32(m), m);
    if (phone->anime.skeleton != nullptr)
        keyframe_draw_skeleton(play, &phone->anime, matrices, nullptr, nullptr, nullptr);
}

void flag_swing_step(FlagToolActor* flag, int16_t target) {
    int32_t speed = flag->swing_speed;
    // The speed changes by a fixed amount whatever the distance, so the angle overshoots and
    // swings around the target. From rest with target -100 the speed and angle become 480; the
    // next step, now above the target, gives speed -480 and angle 0. The sum is kept in 32 bits
    // until it is clamped to 2500 either way.
    speed += target < flag->swing_angle ? -960 : 480;
    speed = speed < -2500 ? -2500 : (speed > 2500 ? 2500 : speed);
    flag->swing_speed = static_cast<int16_t>(speed);
    flag->swing_angle = static_cast<int16_t>(flag->swing_angle + speed);
}

void held_tool_flag_draw(Actor* actor, PlayState* play) {
    FlagToolActor* flag = reinterpret_cast<FlagToolActor*>(actor);
    GraphContext* graph = play->state.graph;
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    const HeldToolModels& models = held_tool_models();
    auto* vertices = static_cast<GfxVertex*>(two_end_arena_take_tail(opaque, kFlagVertexBytes));
    const GfxVertex* cloth = models.flag_vertices;
    if (vertices != nullptr) {
        int16_t target = 0;
        // The flag is tested here but cleared only by held_tool_take_hand further down, so the
        // swing must be worked out before that call.
        if (flag->tool.matrix_written == 1) {
            Vec3f tip;
            mtxstk_load(&flag->tool.hand);
            // Moves 48.1 along the hand's own z axis to reach the pole's tip.
            mtxstk_translate(0.0f, 0.0f, 48.1f, kMtxCompose);
            mtxstk_translation(&tip);
            // The first tip has no earlier one to compare with, so it is only stored and the
            // target stays 0.
            if (flag->tip_valid == 0) {
                flag->tip_valid = 1;
            } else {
                // The target is the angle of the tip's movement in x and y since the last stored
                // tip.
                target = static_cast<int16_t>(angle_atan2_s16(tip.y - flag->tip.y, -(tip.x - flag->tip.x)));
            }
            flag->tip = tip;
        }
        if (cloth != nullptr)
            std::memcpy(vertices, cloth, kFlagVertexBytes);
        else
            std::memset(vertices, 0, kFlagVertexBytes);
        // Runs without a hand matrix too, with target 0, so the cloth keeps swinging.
        flag_swing_step(flag, target);
        const float c = angle_cos_f32(flag->swing_angle), s = angle_sin_f32(flag->swing_angle);
        // Both rest distances are read before the loops, which overwrite the x of vertices 9 and
        // 10. Each pair shares one distance: at a quarter turn x becomes 0 and y the full
        // distance.
        const float x9 = vertices[9].x, x10 = vertices[10].x;
        for (int32_t v : {9, 12}) {
            vertices[v].x = static_cast<int16_t>(c * x9);
            vertices[v].y = static_cast<int16_t>(s * x9);
        }
        for (int32_t v : {10, 11}) {
            vertices[v].x = static_cast<int16_t>(c * x10);
            vertices[v].y = static_cast<int16_t>(s * x10);
        }
        // The swung copy replaces the rest vertices for the segment below; if the frame memory ran
        // out, cloth still points to the rest shape.
        cloth = vertices;
    }
    // Finding the tip moved the current matrix, so the hand matrix has to be loaded afresh here.
    if (!held_tool_take_hand(&flag->tool, false)) held_tool_world_matrix(&flag->tool);
    held_tool_append(play, models.model[45]);
    if (models.flag_texanim != nullptr) texanim_set_segments(play, models.flag_texanim);
    gfx_setup_translucent(graph);
    TwoEndArena* translucent = graph_list(graph, kListTranslucent);
    // The pole went to the opaque list; the cloth is drawn from the translucent one, which needs
    // its own matrix load.
    Q64Mtx* m = mtxstk_alloc_fixed(graph);
    gfx_list_append(translucent, kGfxLoadModelMatrix, gfx_addr32(m), m);
    gfx_list_append(translucent, gfx_segment(10, cloth, kFlagVertexBytes, GfxShows::data));
    if (models.flag_cloth != nullptr)
        gfx_list_append(translucent, kGfxCallList, gfx_addr32(models.flag_cloth), models.flag_cloth);
}
