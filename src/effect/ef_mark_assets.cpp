/*
 * Gives the mark assets their storage, reports where each one lives, and turns them into model
 * lists. The definitions and the reporting both expand EFFECT_MARK_ASSETS, so an asset added there
 * gets both without further edits here. effect_mark_models_build pairs textures with quads, adds
 * fixed colours where a mark has them, and writes the results into the shared effect_mark_models.
 * Colours not fixed here are left to the draw procedures.
 */
#include "effect/ef_mark_assets.h"

#include "effect/ef_assets.h"

#define EFFECT_ASSET_DEFINE(kind, name) kind name;
// These are globals, so an asset holds zeros until something writes to it.
EFFECT_MARK_ASSETS(EFFECT_ASSET_DEFINE)
#undef EFFECT_ASSET_DEFINE

EffectMarkModels effect_mark_models;

// The order matters: kPuffPairs in ef_mark_util.cpp holds indices 0 to 4 into this array.
const EffectTexture* const effect_puff_textures[5] = {&ef_pun01_0_int_i4, &ef_pun01_1_int_i4, &ef_pun01_2_int_i4,
                                                      &ef_pun01_3_int_i4, &ef_pun01_4_int_i4};

// Calls add for each list entry without testing it, so it must not be null. The name passed is the
// identifier's exact spelling, and the size is that of the whole object.
void effect_mark_asset_destinations(void (*add)(const char* name, void* data, uint32_t size)) {
#define EFFECT_ASSET_ADD(kind, name) add(#name, &name, sizeof name);
    EFFECT_MARK_ASSETS(EFFECT_ASSET_ADD)
#undef EFFECT_ASSET_ADD
}

namespace {

// Red goes in the top byte and alpha in the lowest, so rgba(0, 0, 200, 255) gives 0x0000C8FF.
// Nothing is masked, so a channel above 255 would spill into its neighbour.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r << 24 | g << 16 | b << 8 | a; }

// Stores the texture's address and copies no texels here.
EffectTextureSource tex(const EffectTexture& t) { return {&t, 0, nullptr}; }
// The null texture leaves the segment number as the source, so the image can be chosen at draw
// time.
EffectTextureSource segment(uint32_t s) { return {nullptr, s, nullptr}; }

// One texture; the list's own environment colour when given.
void one(EffectModel* m, const EffectTexture& t, const EffectQuad& q, bool has_env = false, uint32_t env = 0) {
    // has_prim is left unset, so the primitive colour comes from the draw, which is how love_heart
    // fades through its alpha.
    EffectModelSpec spec{};
    spec.tile0 = tex(t);
    spec.has_env = has_env;
    spec.env = env;
    effect_model_build(m, spec, q.v);
}

// One texture with the list's own primitive colour (and environment colour when given).
void lit(EffectModel* m, const EffectTexture& t, const EffectQuad& q, uint32_t prim, bool has_env, uint32_t env) {
    // Having the primitive colour in the list means one set just before the call gives way to it.
    EffectModelSpec spec{};
    spec.tile0 = tex(t);
    spec.has_prim = true;
    spec.prim = prim;
    spec.has_env = has_env;
    spec.env = env;
    effect_model_build(m, spec, q.v);
}

} // namespace

void effect_mark_models_build(void) {
    EffectMarkModels& m = effect_mark_models;
    const uint32_t mark_blue = rgba(0, 0, 200, 255);
    one(&m.question, ef_gimonhu01_0, ef_gimonhu01_00_v, true, mark_blue);
    one(&m.exclamation, ef_kantanhu01_0, ef_kantanhu01_00_v, true, mark_blue);
    one(&m.side, ef_ha01_0, ef_ha01_00_v, true, mark_blue);
    one(&m.idea_bulb, ef_hirameki01_0, ef_hirameki01_den_v);
    one(&m.idea_glow, ef_hirameki01_1, ef_hirameki01_hikari_v, true, rgba(50, 50, 0, 255));
    one(&m.think_large, ef_think_l, ef_think_l_v, true, rgba(90, 50, 160, 255));
    one(&m.think_small, ef_think_s, ef_think_s_v, true, rgba(90, 50, 160, 255));
    // Takes vertices alone, because the puff's textures change while it plays.
    effect_model_two_cycle(&m.puff, ef_pun01_00_v.v);
    const EffectTexture* notes[3] = {&ef_onpu01_0, &ef_onpu01_1, &ef_onpu01_2};
    const EffectQuad* note_quads[3] = {&ef_onpu01_00_v, &ef_onpu01_01_v, &ef_onpu01_02_v};
    for (int i = 0; i < 3; i++) one(&m.note[i], *notes[i], *note_quads[i]);

    one(&m.floating_heart, ef_lovelove01_0, ef_lovelove01_00_v, true, rgba(255, 0, 50, 255));
    one(&m.love_heart, ef_lovelove02_0, ef_lovelove02_00_v, true, rgba(255, 0, 100, 255));
    EffectModelSpec glow{};
    glow.tile0 = tex(ef_siawase01_1);
    glow.tile1 = tex(ef_siawase01_2_int_i4);
    glow.call_segment = 8;
    glow.has_env = true;
    glow.env = rgba(255, 255, 0, 230);
    effect_model_build(&m.joy_glow, glow, ef_siawase01_00_v.v);
    one(&m.joy_spark, ef_siawase01_0, ef_siawase01_01_v);
    const uint32_t broken = rgba(255, 0, 100, 255);
    // The quad numbers run against the index: entry 0 uses quad 02 and entry 2 uses quad 00.
    one(&m.heartbreak[0], ef_situren01_1, ef_situren01_02_v, true, broken);
    one(&m.heartbreak[1], ef_situren01_1, ef_situren01_01_v, true, broken);
    one(&m.heartbreak[2], ef_situren01_0, ef_situren01_00_v, true, broken);

    one(&m.shock, ef_shock01_0, ef_shock01_00_v);
    one(&m.anger, ef_muka, ef_muka01_00_v);
    one(&m.huff_flash, ef_pun01_5_int_i4, ef_pun01_01_v, true, rgba(255, 100, 100, 255));
    one(&m.gloom_lines, ef_doyon01_00, ef_doyon01_00_v);
    EffectModelSpec shade{};
    shade.tile0 = tex(ef_otikomi_us2_int_i4);
    shade.tile1 = tex(ef_otikomi_us1_int_i4);
    shade.call_segment = 9;
    effect_model_build(&m.gloom_shade, shade, ef_otikomi_us2_v.v);

    lit(&m.tear, ef_namida01_0, ef_namida01_v, rgba(0, 255, 255, 155), true, rgba(255, 255, 255, 255));
    one(&m.sleep_z, ef_sleep_z, ef_sleep01_v, true, rgba(120, 50, 255, 255));
    lit(&m.sleep_bubble, ef_awa01_0, ef_neboke_awa01_v, rgba(255, 255, 255, 255), true, rgba(255, 255, 150, 255));

    one(&m.sweat_drop, ef_ase01_0, ef_ase01_00_v);
    const EffectQuad* cold[4] = {&ef_ase02_00_v, &ef_ase02_01_v, &ef_ase02_02_v, &ef_ase02_03_v};
    // The blue is passed for i = 0 as well, but has_env is false there, so the first model does
    // not set it.
    for (int i = 0; i < 4; i++)
        lit(&m.cold_sweat[i], ef_ase01_0, *cold[i], rgba(255, 255, 255, 255), i != 0, rgba(0, 0, 255, 255));
    EffectModelSpec shiver{};
    // Neither buruburu texture is named here; the list reads whatever segment 8 holds when it is
    // called.
    shiver.tile0 = segment(kEffectSegment8);
    effect_model_build(&m.shiver, shiver, ef_buruburu01_00_v.v);
    one(&m.cross, ef_peke01_00, ef_peke01_00_v);
    // Borrows the texture of gloom_lines and puts it on the common billboard quad, so no quad of
    // its own is needed.
    one(&m.gloom_cloud, ef_doyon01_00, effect_billboard_quad);

    const EffectQuad* laugh[4] = {&ef_warau01_00_v, &ef_warau01_01_v, &ef_warau01_02_v, &ef_warau01_03_v};
    const EffectQuad* eating[4] = {&ef_taberu01_00_v, &ef_taberu01_01_v, &ef_taberu01_02_v, &ef_taberu01_03_v};
    for (int i = 0; i < 4; i++) {
        one(&m.laugh[i], ef_warau01us, *laugh[i]);
        lit(&m.eating[i], ef_taberu01_0, *eating[i], rgba(128, 128, 128, 255), true, rgba(75, 50, 0, 255));
    }
    one(&m.scheme[0], ef_takurami01_0us, ef_takurami01_yoko_v, true, mark_blue);
    one(&m.scheme[1], ef_takurami01_0us, ef_takurami01_yoko_v2, true, mark_blue);
    EffectModelSpec sparkle{};
    sparkle.tile0 = tex(ef_takurami01_1);
    sparkle.call_segment = 8;
    sparkle.has_env = true;
    sparkle.env = rgba(255, 255, 0, 255);
    effect_model_build(&m.scheme_sparkle, sparkle, ef_takurami01_kira_v.v);
    EffectModelSpec fortune{};
    fortune.tile0 = tex(ef_uranai01_0);
    fortune.tile1 = tex(ef_uranai01_1_int_i4);
    fortune.call_segment = 8;
    effect_model_build(&m.fortune, fortune, ef_uranai01_00_v.v);
    one(&m.spot, ef_kore_tex, ef_kore_v);
}
