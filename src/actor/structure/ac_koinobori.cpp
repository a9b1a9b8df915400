// The carp streamer: a looping skeleton with its own two palettes and a continuous sound.
#include "actor/structure/ac_seasonal.h"

#include "assets/data_file.h"
#include "game/gfx_list.h"
#include "game/gfx_setup.h"
#include "game/graph.h"
#include "game/m_sound.h"
#include "game/play.h"
#include "port/core/globals.h"

namespace {

StructureActor* streamer_of(Actor* actor) { return reinterpret_cast<StructureActor*>(actor); }

void streamer_action_none(StructureActor*, PlayState*) {}

// A palette of the streamers' models: its record of the file bounds what the file's lists read.
void streamer_segment(TwoEndArena* list, uint32_t n, const void* data) {
    // A null palette adds no command, so the segment keeps what it held before.
    if (data != nullptr) gfx_list_append(list, gfx_segment(n, data, data_file_bytes_at(data), GfxShows::data));
}

} // namespace

const ActorProfile carp_streamer_profile = {
    kCarpStreamerProfile,
    kPartStructures,
    kActorDrawMode,
    static_cast<int16_t>(kCarpStreamerItem),
    3,
    kSeasonalInstanceBytes,
    &carp_streamer_ct,
    &carp_streamer_dt,
    &carp_streamer_first_move,
    &carp_streamer_draw,
    nullptr,
};

void carp_streamer_ct(Actor* actor, PlayState*) {
    StructureActor* s = streamer_of(actor);
    // The streamer's own culling limits are set only without the wide view; with it the actor
    // keeps the limits it already has.
    if (!pc_wide_view) {
        actor->cull_down = 830.0f;
        actor->cull_up = 480.0f;
    }
    // Prepares the skeleton with the joint and morph buffers inside the actor. It must come before
    // the animation is set, which works on the same record.
    keyframe_skeleton_ct(&s->anime, seasonal_models.carp_skeleton, nullptr, s->joints, s->morph);
    // From frame 1 with the end at frame 1: the repeat runs over the whole animation.
    if (seasonal_models.carp_animation != nullptr)
        keyframe_set_animation_full(&s->anime, seasonal_models.carp_skeleton, seasonal_models.carp_animation, 1.0f,
                                    1.0f, 1.0f, 0.5f, 0.0f, 1, nullptr);
    s->action_proc = &streamer_action_none;
    s->action = 0;
    // Played once here so that the joints hold a pose even if the streamer is drawn before its
    // first move.
    s->anime_result = keyframe_play(&s->anime);
}

// Undoes the skeleton set up in the constructor.
void carp_streamer_dt(Actor* actor, PlayState*) { keyframe_skeleton_dt(&streamer_of(actor)->anime); }

void carp_streamer_first_move(Actor* actor, PlayState* play) {
    seasonal_first_move(actor, play, kCarpStreamerMarker, &carp_streamer_move);
}

void carp_streamer_move(Actor* actor, PlayState* play) {
    StructureActor* s = streamer_of(actor);
    // The animation goes first, so the action sees this frame's result.
    s->anime_result = keyframe_play(&s->anime);
    if (s->action_proc != nullptr) s->action_proc(s, play);
    // Asked for on each move with the actor's current position, as a level sound lasts only while
    // it keeps being requested.
    sound_source_level_start(actor, kCarpStreamerSound, &actor->world.pos);
}

void carp_streamer_draw(Actor* actor, PlayState* play) {
    StructureActor* s = streamer_of(actor);
    Q64Mtx* matrices = structure_joint_matrices(play, &s->anime);
    // Without joint matrices neither the streamer nor its shadow is drawn.
    if (matrices == nullptr) return;
    GraphContext* graph = play->state.graph;
    gfx_setup_opaque_prim(graph);
    structure_set_palette(play, kCarpStreamerPalette);
    TwoEndArena* opaque = graph_list(graph, kListOpaque);
    // Segments 9 and 10 carry the streamer's own palettes. Both must be in the list before the
    // skeleton, whose commands follow them.
    streamer_segment(opaque, 9, seasonal_models.carp_palettes[0]);
    streamer_segment(opaque, 10, seasonal_models.carp_palettes[1]);
    // No joint needs special treatment, so both callbacks and their argument are null.
    keyframe_draw_skeleton(play, &s->anime, matrices, nullptr, nullptr, nullptr);
    seasonal_draw_shadow(play, seasonal_models.carp_shadow, 0);
}
