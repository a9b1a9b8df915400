// The assets of the ground, snow and marker effects (drops, sprays, footprints, dust clouds,
// smoke, wind, snow clumps, body prints, the young tree, the pop-up hole, steam and the
// sound-source icons) and the model lists built over them.
#pragma once

#include <cstdint>

#include "effect/ef_assets.h"
#include "effect/ef_draw.h"

// Describes the ground effects' assets once, as a macro list of type and name, and declares the
// models and frame tables made from them. Each user passes its own macro as X: this header expands
// the list into extern declarations, and the source file into definitions and registration calls.
// An entry added here therefore gets all three without further edits. Drawing code takes a list
// from effect_ground_models and, where the list reads its texture through a segment, sets that
// segment first, often from a frame table.
#define EFFECT_GROUND_ASSETS(X)                                                                                        \
    X(EffectTexture, ef_koke_suiteki01_0_int_i4)                                                                       \
    X(EffectTexture, ef_koke_suiteki01_1_int_i4)                                                                       \
    X(EffectTexture, ef_koke_suiteki01_2_int_i4)                                                                       \
    X(EffectTexture, ef_koke_suiteki01_3_int_i4)                                                                       \
    X(EffectQuad, ef_koke_suiteki01_00_v)                                                                              \
    X(EffectTexture, ef_sibuki01_1_int_i4)                                                                             \
    X(EffectTexture, ef_sibuki01_2_int_i4)                                                                             \
    X(EffectTexture, ef_sibuki01_3_int_i4)                                                                             \
    X(EffectTexture, ef_sibuki01_4_int_i4)                                                                             \
    X(EffectQuad, ef_sibuki01_00_v)                                                                                    \
    X(EffectTexture, ef_sunahane01_0_inta_ia8)                                                                         \
    X(EffectTexture, ef_sunahane01_1_inta_ia8)                                                                         \
    X(EffectTexture, ef_sunahane01_2_inta_ia8)                                                                         \
    X(EffectTexture, ef_sunahane01_3_inta_ia8)                                                                         \
    X(EffectQuad, ef_sunahane01_00_v)                                                                                  \
    X(EffectTexture, ef_footprint01_0)                                                                                 \
    X(EffectTexture, ef_footprint01_1)                                                                                 \
    X(EffectTexture, ef_footprint01_2)                                                                                 \
    X(EffectQuad, ef_footprint01_02_v)                                                                                 \
    X(EffectQuad, ef_turn_footprint_v)                                                                                 \
    X(EffectTexture, ef_bodyprint01_0)                                                                                 \
    X(EffectQuad, ef_bodyprint01_00_v)                                                                                 \
    X(EffectTexture, ef_kisha_kemuri01_0)                                                                              \
    X(EffectTexture, ef_kisha_kemuri01_1)                                                                              \
    X(EffectQuad, ef_kisha_kemuri01_00_v)                                                                              \
    X(EffectTexture, ef_kaze01_0)                                                                                      \
    X(EffectTexture, ef_kaze01_1)                                                                                      \
    X(EffectTexture, ef_kaze01_2)                                                                                      \
    X(EffectQuad, ef_kaze01_v)                                                                                         \
    X(EffectQuad, ef_kaze01_v2)                                                                                        \
    X(EffectQuad, ef_kaze01_happa_v)                                                                                   \
    X(EffectTexture, ef_koke_yuki01_0_inta_ia8)                                                                        \
    X(EffectTexture, ef_koke_yuki01_1_inta_ia8)                                                                        \
    X(EffectTexture, ef_koke_yuki01_2_inta_ia8)                                                                        \
    X(EffectTexture, ef_koke_yuki01_3_inta_ia8)                                                                        \
    X(EffectQuad, ef_koke_yuki01_00_v)                                                                                 \
    X(EffectTexture, ef_yukihane01_0_inta_ia8)                                                                         \
    X(EffectTexture, ef_yukihane01_1_inta_ia8)                                                                         \
    X(EffectTexture, ef_yukihane01_2_inta_ia8)                                                                         \
    X(EffectTexture, ef_yukihane01_3_inta_ia8)                                                                         \
    X(EffectQuad, ef_yukihane01_00_v)                                                                                  \
    X(EffectTexture, ef_daruma01_00_tex)                                                                               \
    X(EffectPalette, ef_daruma01_pal)                                                                                  \
    X(EffectQuad, ef_daruma01_00_v)                                                                                    \
    X(EffectQuad, ef_daruma01_01_v)                                                                                    \
    X(EffectQuad, ef_daruma01_02_v)                                                                                    \
    X(EffectTexture, ef_s_yungtree_tex)                                                                                \
    X(EffectQuad, ef_s_youngtree_00_v)                                                                                 \
    X(EffectTexture, ef_w_youngtree_tex)                                                                               \
    X(EffectQuad, ef_w_youngtree_00_v)                                                                                 \
    X(EffectTexture, ef_f_youngtree_tex)                                                                               \
    X(EffectQuad, ef_f_youngtree_00_v)                                                                                 \
    X(EffectTexture, ef_s_young_palm_tex)                                                                              \
    X(EffectQuad, ef_s_young_palm_v)                                                                                   \
    X(EffectTexture, ef_w_young_palm_tex)                                                                              \
    X(EffectQuad, ef_w_young_palm_v)                                                                                   \
    X(EffectTexture, ef_s_young_cedar_tex)                                                                             \
    X(EffectQuad, ef_s_young_cedar_v)                                                                                  \
    X(EffectTexture, ef_w_young_cedar_tex)                                                                             \
    X(EffectQuad, ef_w_young_cedar_v)                                                                                  \
    X(EffectTexture, ef_mitiyuge01_0_int_i4)                                                                           \
    X(EffectTexture, ef_motiyuge01_1_int_i4)                                                                           \
    X(EffectTexture, ef_motiyuge01_2_int_i4)                                                                           \
    X(EffectQuad, ef_motiyuge01_00_v)                                                                                  \
    X(EffectTexture, ut_mouth)                                                                                         \
    X(EffectPalette, utPal_mouth)                                                                                      \
    X(EffectTexture, ut_mike)                                                                                          \
    X(EffectPalette, utPal_mike)                                                                                       \
    X(EffectQuad, ef_ongen_v)                                                                                          \
    X(EffectTexture, ef_reset_hole_tex)                                                                                \
    X(EffectPalette, ef_reset_hole_pal)                                                                                \
    X(EffectQuad, ef_reset_hole_v)

// The semicolon is part of the macro because the list puts nothing between its entries.
#define EFFECT_GROUND_ASSET_DECLARE(kind, name) extern kind name;
EFFECT_GROUND_ASSETS(EFFECT_GROUND_ASSET_DECLARE)
#undef EFFECT_GROUND_ASSET_DECLARE

// Registers the storage of these assets under their names.
void effect_ground_asset_destinations(EffectAssetAdd add);

// One display list per look, filled in place by effect_ground_models_build. The lists fall into
// two groups. Those with a texture fixed at build time can be called once matrix and colours are
// set. Those reading a segment also need it set before each call, or they use whatever the segment
// last pointed to. Where a primitive colour is noted, the list sets it itself at its start, so a
// primitive colour set before the call has no effect.
struct EffectGroundModels {
    // Both colours are put in front by lead_with after the list is built. Its textures are the
    // four in effect_drop_frames.
    EffectModel drop;        // primitive (200, 255, 255, 200), environment black, texture from segment 8
    // The build puts no colour in front of this list, unlike drop. Its frame table starts with two
    // null entries, for which the call has to be skipped.
    EffectModel water_spray; // texture from segment 8
    // Fed from effect_sand_splash_frames, where each texture covers two entries.
    EffectModel sand_splash; // texture from segment 8
    // Uses ef_footprint01_2 on a quad of its own. The texture numbers do not follow the member
    // order: footprint has 0, turn_footprint 1 and this one 2.
    EffectModel step_footprint;
    // Built on the shared effect_billboard_quad and not on a quad from the list above, so a change
    // to that quad alters this print too.
    EffectModel footprint;
    // Has its own vertices, ef_turn_footprint_v, so its shape can change without touching the
    // other prints.
    EffectModel turn_footprint;
    // Texture and vertices are both fixed at build time, so no segment has to be set.
    EffectModel body_print;
    // The build passes only the vertices. The two ef_kisha_kemuri01 textures are not bound to the
    // list, so the draw has to supply them through the segments.
    EffectModel smoke;          // two cycles, segments 8 and 9
    // Index 0 uses ef_kaze01_v and index 1 uses ef_kaze01_v2. Both textures are fixed in the list;
    // segment 8 carries scroll commands here, not a texture, so pointing it at a frame texture
    // would make the list run image data as commands.
    EffectModel wind_streak[2]; // blowing away from the camera (ef_kaze01_v2), else (ef_kaze01_v); segment 8
    // Shares the ef_kaze01 texture family with the streaks but is a plain one-cycle list with no
    // scroll segment.
    EffectModel wind_leaf;
    // Its lead sets the primitive colour only, whereas drop's lead sets the environment colour as
    // well.
    EffectModel snow_clump; // primitive (100, 160, 240, 255), texture from segment 8
    // Fed from effect_snow_spray_frames, which repeats each texture once, as the sand table does.
    EffectModel snow_spray; // texture from segment 8
    // The three share one texture and one palette and differ only in their quads, so the index
    // changes the shape and not the picture.
    EffectModel snowball[3];
    // For example, [1][1] is the palm in winter, ef_w_young_palm_tex on ef_w_young_palm_v. Each of
    // the six has its own texture and quad.
    EffectModel young_tree[3][2];   // kind (broad-leaf, palm, cedar) x season (normal, winter)
    // Kept outside young_tree because only one kind has this look; the array has just two seasons,
    // so code must choose this member instead of using a season index of 2.
    EffectModel young_tree_blossom; // the broad-leaf tree in the cherry-blossom term
    // Fed from effect_steam_puff_frames, whose valid indices are 0 to 2.
    EffectModel steam_puff;         // texture from segment 8
    // Entry 2 is copied from entry 0 during the build, so a later change to entry 0 does not reach
    // it.
    EffectModel sound_icon[3];      // mouth, microphone, mouth
    // Has a texture and palette of its own; the white set at its start replaces any primitive
    // colour left by an earlier draw.
    EffectModel pop_up_hole;        // primitive (255, 255, 255, 255)
};
// Shared by all ground effects; its lists are usable only after effect_ground_models_build has
// run.
extern EffectGroundModels effect_ground_models;
// Writes each list into effect_ground_models, so it has to run before the first draw that calls
// one of them.
void effect_ground_models_build(void);

// Frame textures.
extern const EffectTexture* const effect_drop_frames[4];
// Entries 2 to 5 hold textures 1 to 4 of the ef_sibuki01 set.
extern const EffectTexture* const effect_water_spray_frames[6]; // null: nothing drawn
// Halving the index gives the texture number: entry 5 is texture 2.
extern const EffectTexture* const effect_sand_splash_frames[8];
// One entry per texture, so the index is the texture number.
extern const EffectTexture* const effect_snow_clump_frames[4];
// Paired like the sand table: entry 7 is texture 3.
extern const EffectTexture* const effect_snow_spray_frames[8];
// One entry per texture, with no repeats and no null.
extern const EffectTexture* const effect_steam_puff_frames[3];
