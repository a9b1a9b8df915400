// The assets of the character marks (the signs shown over a character's head) and the model
// lists authored over them.
#pragma once

#include <cstdint>

#include "effect/ef_draw.h"

// (kind, name) of every mark asset.
#define EFFECT_MARK_ASSETS(X)                                                                                          \
    X(EffectTexture, ef_gimonhu01_0)                                                                                   \
    X(EffectQuad, ef_gimonhu01_00_v)                                                                                   \
    X(EffectTexture, ef_kantanhu01_0)                                                                                  \
    X(EffectQuad, ef_kantanhu01_00_v)                                                                                  \
    X(EffectTexture, ef_ha01_0)                                                                                        \
    X(EffectQuad, ef_ha01_00_v)                                                                                        \
    X(EffectTexture, ef_hirameki01_0)                                                                                  \
    X(EffectQuad, ef_hirameki01_den_v)                                                                                 \
    X(EffectTexture, ef_hirameki01_1)                                                                                  \
    X(EffectQuad, ef_hirameki01_hikari_v)                                                                              \
    X(EffectTexture, ef_think_l)                                                                                       \
    X(EffectQuad, ef_think_l_v)                                                                                        \
    X(EffectTexture, ef_think_s)                                                                                       \
    X(EffectQuad, ef_think_s_v)                                                                                        \
    X(EffectTexture, ef_pun01_0_int_i4)                                                                                \
    X(EffectTexture, ef_pun01_1_int_i4)                                                                                \
    X(EffectTexture, ef_pun01_2_int_i4)                                                                                \
    X(EffectTexture, ef_pun01_3_int_i4)                                                                                \
    X(EffectTexture, ef_pun01_4_int_i4)                                                                                \
    X(EffectTexture, ef_pun01_5_int_i4)                                                                                \
    X(EffectQuad, ef_pun01_00_v)                                                                                       \
    X(EffectQuad, ef_pun01_01_v)                                                                                       \
    X(EffectTexture, ef_onpu01_0)                                                                                      \
    X(EffectTexture, ef_onpu01_1)                                                                                      \
    X(EffectTexture, ef_onpu01_2)                                                                                      \
    X(EffectQuad, ef_onpu01_00_v)                                                                                      \
    X(EffectQuad, ef_onpu01_01_v)                                                                                      \
    X(EffectQuad, ef_onpu01_02_v)                                                                                      \
    X(EffectTexture, ef_lovelove01_0)                                                                                  \
    X(EffectQuad, ef_lovelove01_00_v)                                                                                  \
    X(EffectTexture, ef_lovelove02_0)                                                                                  \
    X(EffectQuad, ef_lovelove02_00_v)                                                                                  \
    X(EffectTexture, ef_siawase01_0)                                                                                   \
    X(EffectTexture, ef_siawase01_1)                                                                                   \
    X(EffectTexture, ef_siawase01_2_int_i4)                                                                            \
    X(EffectQuad, ef_siawase01_00_v)                                                                                   \
    X(EffectQuad, ef_siawase01_01_v)                                                                                   \
    X(EffectTexture, ef_situren01_0)                                                                                   \
    X(EffectTexture, ef_situren01_1)                                                                                   \
    X(EffectQuad, ef_situren01_00_v)                                                                                   \
    X(EffectQuad, ef_situren01_01_v)                                                                                   \
    X(EffectQuad, ef_situren01_02_v)                                                                                   \
    X(EffectTexture, ef_shock01_0)                                                                                     \
    X(EffectQuad, ef_shock01_00_v)                                                                                     \
    X(EffectTexture, ef_muka)                                                                                          \
    X(EffectQuad, ef_muka01_00_v)                                                                                      \
    X(EffectTexture, ef_doyon01_00)                                                                                    \
    X(EffectQuad, ef_doyon01_00_v)                                                                                     \
    X(EffectTexture, ef_otikomi_us1_int_i4)                                                                            \
    X(EffectTexture, ef_otikomi_us2_int_i4)                                                                            \
    X(EffectQuad, ef_otikomi_us2_v)                                                                                    \
    X(EffectTexture, ef_namida01_0)                                                                                    \
    X(EffectQuad, ef_namida01_v)                                                                                       \
    X(EffectTexture, ef_sleep_z)                                                                                       \
    X(EffectQuad, ef_sleep01_v)                                                                                        \
    X(EffectTexture, ef_awa01_0)                                                                                       \
    X(EffectQuad, ef_neboke_awa01_v)                                                                                   \
    X(EffectTexture, ef_ase01_0)                                                                                       \
    X(EffectQuad, ef_ase01_00_v)                                                                                       \
    X(EffectQuad, ef_ase02_00_v)                                                                                       \
    X(EffectQuad, ef_ase02_01_v)                                                                                       \
    X(EffectQuad, ef_ase02_02_v)                                                                                       \
    X(EffectQuad, ef_ase02_03_v)                                                                                       \
    X(EffectTexture, ef_buruburu01_0)                                                                                  \
    X(EffectTexture, ef_buruburu01_1)                                                                                  \
    X(EffectQuad, ef_buruburu01_00_v)                                                                                  \
    X(EffectTexture, ef_peke01_00)                                                                                     \
    X(EffectQuad, ef_peke01_00_v)                                                                                      \
    X(EffectTexture, ef_warau01us)                                                                                     \
    X(EffectQuad, ef_warau01_00_v)                                                                                     \
    X(EffectQuad, ef_warau01_01_v)                                                                                     \
    X(EffectQuad, ef_warau01_02_v)                                                                                     \
    X(EffectQuad, ef_warau01_03_v)                                                                                     \
    X(EffectTexture, ef_taberu01_0)                                                                                    \
    X(EffectQuad, ef_taberu01_00_v)                                                                                    \
    X(EffectQuad, ef_taberu01_01_v)                                                                                    \
    X(EffectQuad, ef_taberu01_02_v)                                                                                    \
    X(EffectQuad, ef_taberu01_03_v)                                                                                    \
    X(EffectTexture, ef_takurami01_0us)                                                                                \
    X(EffectTexture, ef_takurami01_1)                                                                                  \
    X(EffectQuad, ef_takurami01_yoko_v)                                                                                \
    X(EffectQuad, ef_takurami01_yoko_v2)                                                                               \
    X(EffectQuad, ef_takurami01_kira_v)                                                                                \
    X(EffectTexture, ef_uranai01_0)                                                                                    \
    X(EffectTexture, ef_uranai01_1_int_i4)                                                                             \
    X(EffectQuad, ef_uranai01_00_v)                                                                                    \
    X(EffectTexture, ef_kore_tex)                                                                                      \
    X(EffectQuad, ef_kore_v)

// The source file defines the assets from the same list, so a declaration and its definition
// cannot differ in kind or name.
#define EFFECT_ASSET_DECLARE(kind, name) extern kind name;
// Declares all the assets as plain globals, so their names must be unique across the program. An
// entry of a new kind needs a type that can be default-constructed, since the definitions give no
// initial value.
EFFECT_MARK_ASSETS(EFFECT_ASSET_DECLARE)
#undef EFFECT_ASSET_DECLARE

void effect_mark_asset_destinations(void (*add)(const char* name, void* data, uint32_t size));

// Holds one prepared list per mark shape, with arrays where a mark has several shapes. The lists
// differ in which colours they carry. A model without its own primitive or environment colour
// takes the one in force when it is called, so its draw procedure must set it first. A new member
// also needs a line in effect_mark_models_build, or it keeps its initial zeros.
struct EffectMarkModels {
    // Carries the environment blue (0, 0, 200) that exclamation, side and both scheme models share
    // through one constant, so editing that constant recolours all five.
    EffectModel question;
    // Leaves the primitive colour open, which lets mark_pop_draw fade it through alpha.
    EffectModel exclamation;
    EffectModel side;
    // Has no colour of its own, unlike the glow that goes with it, so a draw has to set both
    // colours.
    EffectModel idea_bulb;
    // Has its own texture, quad and dark yellow environment colour (50, 50, 0), so it can be drawn
    // apart from the bulb.
    EffectModel idea_glow;
    // Shares the violet environment colour (90, 50, 160) with think_small. The colour is written
    // out separately for the two, so a change must be made twice.
    EffectModel think_large;
    // Uses its own texture and quad and is not a scaled copy of think_large.
    EffectModel think_small;
    // Both segments must be bound before the call, as mark_puff_draw does, because the list names
    // no texture.
    EffectModel puff; // two cycles over segments 8 and 9 (anger puff, huff steam)
    // Index i selects texture i together with quad i, so valid indices are 0 to 2. No colour is
    // fixed, which lets one shape be drawn in different tints.
    EffectModel note[3];
    // Environment colour (255, 0, 50), slightly redder than love_heart, with its own texture and
    // quad.
    EffectModel floating_heart;
    // The pink (255, 0, 100) is fixed here, while the draw supplies white with a falling alpha, so
    // tint and fade are changed in different places.
    EffectModel love_heart;
    // Combines two textures and has a yellow environment colour with alpha 230, where the other
    // lists that set an environment colour use 255.
    EffectModel joy_glow;
    // A single texture without colours, so the yellow of joy_glow does not carry over from this
    // list's own settings.
    EffectModel joy_spark;
    // Entries 0 and 1 show one texture through different quads, and entry 2 uses the other
    // texture. All three take their environment colour from one constant, so the pieces match.
    EffectModel heartbreak[3];
    EffectModel shock;
    // Sets neither colour, so both must be in place before the call.
    EffectModel anger;
    // Uses the puff texture numbered 5, which is not among the five in effect_puff_textures, so it
    // takes no part in the puff animation.
    EffectModel huff_flash;
    // Shares its texture with gloom_cloud, so new artwork changes both marks.
    EffectModel gloom_lines;
    // The first tile is the texture numbered us2 and the second is us1, the reverse of their
    // numbering. Swapping them would change which one acts as the base.
    EffectModel gloom_shade;
    // The list sets a cyan primitive colour with alpha 155, so the tear's translucency is fixed
    // here and not by the draw.
    EffectModel tear;
    // Environment violet (120, 50, 255); the primitive colour stays with the draw, so alpha can
    // vary.
    EffectModel sleep_z;
    // Both colours are fixed: opaque white primitive and pale yellow environment (255, 255, 150).
    EffectModel sleep_bubble;
    // Shares its texture with the four cold_sweat models but, unlike them, sets no primitive
    // colour.
    EffectModel sweat_drop;
    // Four quads over one texture, all with a white primitive colour. Entries 1 to 3 set a blue
    // environment colour; entry 0 does not, so it depends on the one already in force.
    EffectModel cold_sweat[4];
    // Its texture is read through segment 8, so that segment must be bound before the call.
    EffectModel shiver;
    EffectModel cross;
    // Its quad is not a mark asset, so it does not pass through effect_mark_asset_destinations.
    EffectModel gloom_cloud;
    // Four quads over one texture with no fixed colours, so valid indices are 0 to 3.
    EffectModel laugh[4];
    // Laid out like laugh, but both colours are fixed: mid grey (128, 128, 128) and brown (75, 50,
    // 0).
    EffectModel eating[4];
    // The two entries differ in their quad alone; texture and blue are the same.
    EffectModel scheme[2];
    // Separate from the scheme pair, with its own texture and an opaque yellow environment colour.
    EffectModel scheme_sparkle;
    // Combines two textures and fixes no colour, so the draw decides the tint.
    EffectModel fortune;
    EffectModel spot;
};
// Draw procedures pass addresses inside this one object to effect_call, so it must be built before
// the first mark is drawn.
extern EffectMarkModels effect_mark_models;
// Fills all the members in one pass and returns nothing, so a caller gets no sign of failure.
void effect_mark_models_build(void);
// The five textures of the puff animation (anger puff, huff steam).
extern const EffectTexture* const effect_puff_textures[5];
