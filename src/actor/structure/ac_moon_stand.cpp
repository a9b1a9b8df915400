// The moon-viewing stand (profile 130, items 0x582F and 0x5830): stands on its raised home unit
// while the player is within a block of it, its skeleton's animation running as a loop; joint 7
// is drawn into the shadow list.
#include "actor/structure/event_structures.h"

#include "assets/data_file.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/m_collision_bg.h"
#include "game/m_field_info.h"
#include "game/play.h"

namespace {

// Runs an animated stand that comes in two kinds, chosen by the item it was placed as. The
// constructor stores the kind and palette that the drawing code reads back later, and starts the
// animation that the move step advances. Drawing walks the skeleton with two callbacks that work
// as a pair on this joint: the first takes it out of the normal pass, the second draws it into the
// shadow list.
constexpr int32_t kSeparateJoint = 7;

StructureActor* stand(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

int32_t stand_kind(StructureActor* s) {
    const int32_t kind = moon_stand_kind(s);
    // The kind indexes two-entry data, so a stored value other than 0 or 1 falls back to 0.
    return kind >= 0 && kind < 2 ? kind : 0;
}

void stand_ct(Actor* actor, PlayState*) {
    StructureActor* s = stand(actor);
    moon_stand_kind(s) = actor->name_id - kMoonStandFirstItem;
    // Item 0x582F gives kind 0 and palette 71, item 0x5830 kind 1 and palette 72. Both must be
    // stored before stand_kind reads the kind below.
    moon_stand_palette(s) = actor->name_id - 0x57E8;
    const EventStructureData& data = event_structure_data[kMemberMoonStand];
    const int32_t kind = stand_kind(s);
    keyframe_skeleton_ct(&s->anime, data.skeleton[kind], nullptr, s->joints, s->morph);
    m_collision_bg_raise_unit(&actor->home.pos, 6, 100);
    // With no animation data the frame control is still set up over the same frames, 1 to 271 at
    // 0.5, so keyframe_play has a valid range.
    if (data.animation[kind] != nullptr)
        keyframe_set_animation_full(&s->anime, data.skeleton[kind], data.animation[kind], 1.0f, 271.0f, 1.0f, 0.5f,
                                    0.0f, 1, nullptr);
    else
        keyframe_frame_set(&s->anime.frame, 1.0f, 271.0f, 271.0f, 1.0f, 0.5f, 1);
    keyframe_play(&s->anime);
}

void stand_dt(Actor* actor, PlayState*) { keyframe_skeleton_dt(&stand(actor)->anime); }

void stand_move(Actor* actor, PlayState* play) {
    // When the player is not near, the animation holds its current frame.
    if (!event_structure_near(actor, play)) return;
    keyframe_play(&stand(actor)->anime);
}

void stand_first_move(Actor* actor, PlayState* play) {
    structure_first_move(stand(actor), play, kMoonStandMarker, &stand_move);
}

int32_t stand_before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void*,
                           RotAngles*, Vec3f*) {
    // Clearing the list keeps the joint out of the skeleton's own pass; stand_after_joint draws
    // its model instead.
    if (joint == kSeparateJoint) *list = nullptr;
    return 1;
}

int32_t stand_after_joint(PlayState* play, SkeletonAnime*, int32_t joint, const GfxCommand**, uint8_t*, void* arg,
                          RotAngles*, Vec3f*) {
    if (joint != kSeparateJoint) return 1;
    StructureActor* s = static_cast<StructureActor*>(arg);
    Q64Mtx* matrix = structure_light_matrix(play);
    if (matrix == nullptr) return 1;
    GraphContext* graph = play->state.graph;
    gfx_setup_shadow(graph);
    TwoEndArena* shadow = graph_list(graph, kListShadow);
    structure_service_table* table = service_table_pointers().structure;
    // The shadow list needs its own segment 8 palette, set before the model is called. If there is
    // no service table or palette, only this command is left out.
    if (const void* palette = table != nullptr ? table->model_of(static_cast<int16_t>(moon_stand_palette(s))) : nullptr)
        gfx_list_append(shadow, gfx_segment(8, palette, data_file_bytes_at(palette), GfxShows::data));
    gfx_list_append(shadow, kGfxLoadModelMatrix, gfx_addr32(matrix), matrix);
    event_structure_call(shadow, event_structure_data[kMemberMoonStand].lists[stand_kind(s)][0]);
    return 1;
}

void stand_draw(Actor* actor, PlayState* play) {
    StructureActor* s = stand(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    if (matrices == nullptr) return;
    gfx_setup_opaque_prim(play->state.graph);
    structure_set_palette(play, static_cast<int16_t>(moon_stand_palette(s)));
    // The last argument comes back as arg in stand_after_joint, which casts it to StructureActor,
    // so it has to stay s.
    keyframe_draw_skeleton(play, &s->anime, matrices, &stand_before_joint, &stand_after_joint, s);
    event_structure_shadow(play, event_structure_data[kMemberMoonStand].shadow[stand_kind(s)], 0);
}

} // namespace

const ActorProfile moon_stand_profile = {
    kMoonStandProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kMoonStandFirstItem),
    3,
    kBuildingInstanceBytes,
    &stand_ct,
    &stand_dt,
    &stand_first_move,
    &stand_draw,
    nullptr,
};
