/*
 * Sways a lotus on the water and shakes it when a fishing float touches it. Each move plays the
 * animation, runs the calm or shaking action and then enters the collider for the next check, so
 * the actions react to contact found earlier. The collider is one shared object that the
 * constructor ties to its actor. The calendar sets the look: the term picks the palette once at
 * construction, while the flower is decided again at each drawing.
 */
#include "actor/structure/ac_lotus.h"

#include "actor/creature/ac_uki.h"
#include "assets/asset_read.h"
#include "assets/data_tables.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/keyframe.h"
#include "game/m_clock.h"
#include "game/m_collision_bg.h"
#include "game/m_lib.h"
#include "game/m_player_lib.h"
#include "game/play.h"

#include <cstdio>

uint16_t lotus_palettes[kLotusPalettes][16];
// Indexed by the clock's term, 0 to 17. Term 3 gives palette 0 and term 9 palette 3, while the
// terms at both ends of the year share palette 8.
const int8_t lotus_term_palette[18] = {8, 8, 8, 0, 1, 1, 1, 2, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8};
// Indexed by month less one, so the ones stand for May, June and July. lotus_flower_shown trims
// May and adds part of August.
const uint8_t lotus_flower_months[12] = {0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
// A single collider serves this module, so the lotus constructed last is the one it is bound to.
ColliderPipe lotus_collider;
ColliderPipeData lotus_collider_data{};
ColliderStatusData lotus_status_data{};

void lotus_data_tables(void) {
    // The collision module's shape records, field by field as it declares them.
    data_type<ColliderPipeData>("ColliderPipeData", "u8 u8 u8 u8 i16 i16 i16 i16 i16 i16");
    data_type<ColliderStatusData>("ColliderStatusData", "u8 i16 i16 i16 u8");
    data_table("lotus_collider_data", "ColliderPipeData", lotus_collider_data);
    data_table("lotus_status_data", "ColliderStatusData", lotus_status_data);
}

namespace {

constexpr float kLotusSwayFirst = 1.0f, kLotusSwayLast = 129.0f;

LotusActor* lotus_of(Actor* actor) { return reinterpret_cast<LotusActor*>(actor); }

void lotus_calm(StructureActor* s, PlayState* play);
void lotus_shaking(StructureActor* s, PlayState* play);

// Both actions call this, so a raised speed falls back toward the normal sway by itself, even
// while the state is still shaking.
void lotus_ease_sway(StructureActor* s) { math_ease_f32(&s->anime.frame.speed, kLotusSwaySpeed, 0.1f, 0.03f, 0.0f); }

// Only the start action sets the animation. Changing between calm and shaking swaps the procedure
// and leaves the current frame alone, so the sway goes on without a jump.
void lotus_set_action(StructureActor* s, int32_t action) {
    if (action == kLotusStart) {
        // Without an animation the frame control is still given its range of 1 to 129 and its
        // speed, because keyframe_play runs on each move either way.
        const StructureModels* models = structure_models_of(s);
        const KeyAnimation* sway = models != nullptr ? models->animation[0][0] : nullptr;
        if (sway != nullptr)
            keyframe_set_animation_full(&s->anime, s->anime.skeleton, sway, kLotusSwayFirst, kLotusSwayLast,
                                        kLotusSwayFirst, kLotusSwaySpeed, 0.0f, 1, nullptr);
        else
            keyframe_frame_set(&s->anime.frame, kLotusSwayFirst, kLotusSwayLast, kLotusSwayLast, kLotusSwayFirst,
                               kLotusSwaySpeed, 1);
    }
    // The start action has no procedure of its own and runs the calm one.
    s->action_proc = action == kLotusShaking ? &lotus_shaking : &lotus_calm;
    s->action = action;
}

void lotus_calm(StructureActor* s, PlayState*) {
    const ColliderHead& head = lotus_collider.head;
    // A shake needs contact, a partner and that partner being the float, while the rod is not in
    // state 6. The partner is tested for null before its profile is read.
    if (!player_lib_rod_in_state_6() && (head.flags_a & 0x02) != 0 && head.partner != nullptr &&
        head.partner->profile_id == kFloatProfile) {
        // The speed jumps once, on entering the state, and is eased down from there.
        s->anime.frame.speed = kLotusShakeSpeed;
        lotus_set_action(s, kLotusShaking);
        return;
    }
    lotus_ease_sway(s);
}

void lotus_shaking(StructureActor* s, PlayState*) {
    // The state is left only when the rod reaches state 6. Until then a float that keeps touching
    // the lotus does not raise the speed again.
    if (player_lib_rod_in_state_6()) {
        lotus_set_action(s, kLotusCalm);
        return;
    }
    lotus_ease_sway(s);
}

} // namespace

const ActorProfile lotus_profile = {
    kLotusProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kLotusItem),
    3,
    kBuildingInstanceBytes,
    &lotus_ct,
    &lotus_dt,
    &lotus_first_move,
    &lotus_draw,
    nullptr,
};

void lotus_ct(Actor* actor, PlayState* play) {
    LotusActor* l = lotus_of(actor);
    StructureActor* s = &l->structure;
    // The lotus is lifted to the water's surface before the collider is set up from the actor.
    actor->world.pos.y = m_collision_bg_water_height(&actor->world.pos);
    const StructureModels* models = structure_models_of(s);
    keyframe_skeleton_ct(&s->anime, models != nullptr ? models->skeleton[0] : nullptr, nullptr, s->joints, s->morph);
    collider_pipe_ct(play, &lotus_collider);
    collider_pipe_set(play, &lotus_collider, actor, &lotus_collider_data);
    collider_pipe_set_dims(&actor->collision, &lotus_status_data);
    const int32_t term = game_clock().term;
    // A term outside the table gives -1, for which lotus_draw draws nothing.
    l->palette = term >= 0 && term < 18 ? lotus_term_palette[term] : -1;
    lotus_set_action(s, kLotusStart);
    s->anime_result = keyframe_play(&s->anime);
}

void lotus_dt(Actor* actor, PlayState*) { keyframe_skeleton_dt(&lotus_of(actor)->structure.anime); }

void lotus_first_move(Actor* actor, PlayState* play) {
    structure_first_move(&lotus_of(actor)->structure, play, kLotusMarker, &lotus_move);
}

void lotus_move(Actor* actor, PlayState* play) {
    StructureActor* s = &lotus_of(actor)->structure;
    s->anime_result = keyframe_play(&s->anime);
    if (s->action_proc != nullptr) s->action_proc(s, play);
    // The action above has already read the last contact. The collider is now moved to the actor
    // and entered into the list for the coming check.
    collider_pipe_set_center(actor, &lotus_collider);
    collider_check_list_add(play, &play->collision_check, &lotus_collider.head);
}

bool lotus_flower_shown(int32_t month, int32_t day) {
    // Checked first, since the month less one is the table index below.
    if (month < 1 || month > 12) return false;
    if (month == 5 && day < 26) return false;
    // August up to the 25th shows the flower although its table entry is 0; other months follow
    // the table. The flower is thus out from May 26 to August 25: May 25 is stopped above, and
    // August 26 falls back to the 0.
    return !((month != 8 || day > 25) && lotus_flower_months[month - 1] == 0);
}

int32_t lotus_before_joint(PlayState*, SkeletonAnime*, int32_t joint, const GfxCommand** list, uint8_t*, void*,
                           RotAngles*, Vec3f*) {
    if (joint == kLotusFlowerJoint) {
        const RtcDateTime& now = game_clock().now;
        // Clearing the list hides the flower alone; the other joints are drawn as usual.
        if (!lotus_flower_shown(now.month, now.day)) *list = nullptr;
    }
    return 1;
}

void lotus_draw(Actor* actor, PlayState* play) {
    LotusActor* l = lotus_of(actor);
    // Guards the palette table and also hides a lotus whose term was out of range.
    if (l->palette < 0 || l->palette >= kLotusPalettes) return;
    Q64Mtx* matrices = structure_joint_matrices(play, &l->structure.anime);
    if (matrices == nullptr) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque(graph);
    const uint16_t* palette = lotus_palettes[l->palette];
    // Segment 8 is filled before the skeleton is added, whose commands come later in the same
    // list.
    gfx_list_append(graph_list(graph, kListOpaque), gfx_segment(8, palette, sizeof lotus_palettes[0], GfxShows::data));
    keyframe_draw_skeleton(play, &l->structure.anime, matrices, &lotus_before_joint, nullptr, actor);
}

void lotus_load_assets(void) {
    constexpr uint32_t kRelImage = 0, kFirstOffset = 3495968;
    for (int i = 0; i < kLotusPalettes; i++) {
        // The file numbers start at 1 while the index starts at 0, so index 1 reads the file
        // numbered 02. The first palette has a name of a different form.
        char path[48];
        if (i == 0)
            std::snprintf(path, sizeof path, "assets/aLOT_obj_01_lotus_pal.bin");
        else
            std::snprintf(path, sizeof path, "assets/obj_%02d_lotus_pal.bin", i + 1);
        // Each palette is 16 colours of 2 bytes, hence the step of 32 between offsets: index 2
        // lies at 3495968 + 64 = 3496032. The colours are swapped as 16-bit values.
        asset_read(path, lotus_palettes[i], sizeof lotus_palettes[i], kFirstOffset + 32u * static_cast<uint32_t>(i),
                   kRelImage, ASSET_SWAP_16);
    }
}
