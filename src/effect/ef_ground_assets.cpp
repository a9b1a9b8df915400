/*
 * Defines the storage for the ground effects' assets, hands each asset to a registration callback,
 * and builds the display lists that draw them. One macro list drives both definition and
 * registration, so the two cannot drift apart. The frame tables hold textures for models that read
 * theirs through segment 8, while other models have their texture fixed at build time. Some lists
 * then get colour commands put in front of them.
 */
#include "effect/ef_ground_assets.h"

#include <cstring>
#include <initializer_list>

#define EFFECT_GROUND_ASSET_DEFINE(kind, name) kind name;
EFFECT_GROUND_ASSETS(EFFECT_GROUND_ASSET_DEFINE)
#undef EFFECT_GROUND_ASSET_DEFINE

EffectGroundModels effect_ground_models;

const EffectTexture* const effect_drop_frames[4] = {&ef_koke_suiteki01_0_int_i4, &ef_koke_suiteki01_1_int_i4,
                                                    &ef_koke_suiteki01_2_int_i4, &ef_koke_suiteki01_3_int_i4};
// The first two steps have no texture, so code that indexes this table must test for null.
const EffectTexture* const effect_water_spray_frames[6] = {
    nullptr, nullptr, &ef_sibuki01_1_int_i4, &ef_sibuki01_2_int_i4, &ef_sibuki01_3_int_i4, &ef_sibuki01_4_int_i4};
// Each texture fills two neighbouring entries, so it lasts two steps: entries 4 and 5 both show
// texture 2.
const EffectTexture* const effect_sand_splash_frames[8] = {
    &ef_sunahane01_0_inta_ia8, &ef_sunahane01_0_inta_ia8, &ef_sunahane01_1_inta_ia8, &ef_sunahane01_1_inta_ia8,
    &ef_sunahane01_2_inta_ia8, &ef_sunahane01_2_inta_ia8, &ef_sunahane01_3_inta_ia8, &ef_sunahane01_3_inta_ia8};
const EffectTexture* const effect_snow_clump_frames[4] = {&ef_koke_yuki01_0_inta_ia8, &ef_koke_yuki01_1_inta_ia8,
                                                          &ef_koke_yuki01_2_inta_ia8, &ef_koke_yuki01_3_inta_ia8};
const EffectTexture* const effect_snow_spray_frames[8] = {
    &ef_yukihane01_0_inta_ia8, &ef_yukihane01_0_inta_ia8, &ef_yukihane01_1_inta_ia8, &ef_yukihane01_1_inta_ia8,
    &ef_yukihane01_2_inta_ia8, &ef_yukihane01_2_inta_ia8, &ef_yukihane01_3_inta_ia8, &ef_yukihane01_3_inta_ia8};
const EffectTexture* const effect_steam_puff_frames[3] = {&ef_mitiyuge01_0_int_i4, &ef_motiyuge01_1_int_i4,
                                                          &ef_motiyuge01_2_int_i4};

void effect_ground_asset_destinations(EffectAssetAdd add) {
// The asset's identifier becomes its registered name through #name, so renaming a variable also
// changes the name passed to add.
#define EFFECT_GROUND_ASSET_ADD(kind, name) add(#name, &name, sizeof name);
    EFFECT_GROUND_ASSETS(EFFECT_GROUND_ASSET_ADD)
#undef EFFECT_GROUND_ASSET_ADD
}

namespace {

// Commands a model list sets itself before its first command.
void lead_with(EffectModel* model, std::initializer_list<GfxCommand> lead) {
    const auto n = static_cast<int32_t>(lead.size());
    // Shifts the finished list up by n to free the front; the ranges overlap, hence memmove. With
    // two lead commands, old entry 0 moves to 2 and the last two slots drop off, so the model
    // needs at least n spare slots at its end.
    std::memmove(model->list + n, model->list, sizeof(GfxCommand) * (kEffectModelCommands - n));
    int32_t i = 0;
    for (const GfxCommand& c : lead) model->list[i++] = c;
    // The shift may have pushed the end command out or left stale data in the last slot; writing
    // it here guarantees that the list stops inside the array.
    model->list[kEffectModelCommands - 1] = gfx_command(kGfxEndList, 0, nullptr);
}

GfxCommand prim(uint32_t rgba) { return gfx_command(kGfxPrimColour | 0xFF, rgba, nullptr); }

// Names no texture, only the segment, so one list can show different frames; segment 8 must point
// to a texture before the list is called.
constexpr EffectTextureSource kSegment8{nullptr, kEffectSegment8, nullptr};

} // namespace

void effect_ground_models_build(void) {
    EffectGroundModels& m = effect_ground_models;
    const GfxVertex* quad = effect_billboard_quad.v;
    effect_model_one_cycle(&m.drop, kSegment8, ef_koke_suiteki01_00_v.v);
    // lead_with works on a finished list, so it must follow the model call. The second command
    // sets the environment colour to opaque black.
    lead_with(&m.drop, {prim(effect_rgba(200, 255, 255, 200)), gfx_command(0xFB000000u, 0x000000FFu, nullptr)});
    effect_model_one_cycle(&m.water_spray, kSegment8, ef_sibuki01_00_v.v);
    effect_model_one_cycle(&m.sand_splash, kSegment8, ef_sunahane01_00_v.v);
    effect_model_one_cycle(&m.step_footprint, {&ef_footprint01_2, 0, nullptr}, ef_footprint01_02_v.v);
    effect_model_one_cycle(&m.footprint, {&ef_footprint01_0, 0, nullptr}, quad);
    effect_model_one_cycle(&m.turn_footprint, {&ef_footprint01_1, 0, nullptr}, ef_turn_footprint_v.v);
    effect_model_one_cycle(&m.body_print, {&ef_bodyprint01_0, 0, nullptr}, ef_bodyprint01_00_v.v);
    effect_model_two_cycle(&m.smoke, ef_kisha_kemuri01_00_v.v);
    // Both streaks blend their two textures; the draw scrolls the streak through segment 8.
    const EffectQuad* streak_quads[2] = {&ef_kaze01_v, &ef_kaze01_v2};
    for (int i = 0; i < 2; i++) {
        // The two streaks differ only in their vertices.
        EffectModelSpec streak{};
        streak.tile0 = {&ef_kaze01_0, 0, nullptr};
        streak.tile1 = {&ef_kaze01_1, 0, nullptr};
        streak.call_segment = 8;
        effect_model_build(&m.wind_streak[i], streak, streak_quads[i]->v);
    }
    effect_model_one_cycle(&m.wind_leaf, {&ef_kaze01_2, 0, nullptr}, ef_kaze01_happa_v.v);
    effect_model_one_cycle(&m.snow_clump, kSegment8, ef_koke_yuki01_00_v.v);
    lead_with(&m.snow_clump, {prim(effect_rgba(100, 160, 240, 255))});
    effect_model_one_cycle(&m.snow_spray, kSegment8, ef_yukihane01_00_v.v);
    const EffectQuad* stages[3] = {&ef_daruma01_00_v, &ef_daruma01_01_v, &ef_daruma01_02_v};
    for (int i = 0; i < 3; i++)
        effect_model_one_cycle(&m.snowball[i], {&ef_daruma01_00_tex, 0, &ef_daruma01_pal}, stages[i]->v);
    // Rows are the tree kind and columns the season, in the same order as the young_tree indices.
    const struct {
        const EffectTexture* texture;
        const EffectQuad* vertices;
    } trees[3][2] = {
        {{&ef_s_yungtree_tex, &ef_s_youngtree_00_v}, {&ef_w_youngtree_tex, &ef_w_youngtree_00_v}},
        {{&ef_s_young_palm_tex, &ef_s_young_palm_v}, {&ef_w_young_palm_tex, &ef_w_young_palm_v}},
        {{&ef_s_young_cedar_tex, &ef_s_young_cedar_v}, {&ef_w_young_cedar_tex, &ef_w_young_cedar_v}},
    };
    for (int k = 0; k < 3; k++)
        for (int l = 0; l < 2; l++)
            effect_model_one_cycle(&m.young_tree[k][l], {trees[k][l].texture, 0, nullptr}, trees[k][l].vertices->v);
    effect_model_one_cycle(&m.young_tree_blossom, {&ef_f_youngtree_tex, 0, nullptr}, ef_f_youngtree_00_v.v);
    effect_model_one_cycle(&m.steam_puff, kSegment8, ef_motiyuge01_00_v.v);
    effect_model_one_cycle(&m.sound_icon[0], {&ut_mouth, 0, &utPal_mouth}, ef_ongen_v.v);
    effect_model_one_cycle(&m.sound_icon[1], {&ut_mike, 0, &utPal_mike}, ef_ongen_v.v);
    // A copy of the finished mouth icon, so it must come after sound_icon[0] is built.
    m.sound_icon[2] = m.sound_icon[0];
    effect_model_one_cycle(&m.pop_up_hole, {&ef_reset_hole_tex, 0, &ef_reset_hole_pal}, ef_reset_hole_v.v);
    lead_with(&m.pop_up_hole, {prim(effect_rgba(255, 255, 255, 255))});
}
