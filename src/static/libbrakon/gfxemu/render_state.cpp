// The render-state part of the state writer: TEV colour registers, fog, the combiner, depth,
// blending, alpha compare and culling, each written only when its inputs changed.
#include "console/gx/gx.h"
#include "static/libbrakon/gfxemu/combiner.h"

namespace {

// Texture-edge alpha compares for anti-aliased coverage-as-alpha draws that are not translucent
// and keep clamped coverage.
constexpr uint32_t kEdgeAlphaValue = CVG_X_ALPHA | ALPHA_CVG_SEL | AA_EN;
constexpr uint32_t kEdgeAlphaMask = kEdgeAlphaValue | ZMODE_XLU | CVG_DST_WRAP | CVG_DST_FULL;
// Bits 4 to 6 of the geometry mode. The lower two choose the decal depth function and the third is
// the special flag.
constexpr uint32_t kDecalBits = 0x70;
constexpr uint32_t kGxLess = 1, kGxEqual = 2, kGxLequal = 3, kGxGequal = 6, kGxAlways = 7;
constexpr uint32_t kBlendNone = 0, kBlendBlend = 1;
constexpr uint32_t kFactorZero = 0, kFactorOne = 1, kFactorSrcAlpha = 4, kFactorInvSrcAlpha = 5;
constexpr uint32_t kFactorDstAlpha = 6, kFactorInvDstAlpha = 7;
constexpr uint32_t kFogPerspectiveLinear = 2;

GXColor rgba(uint32_t c) {
    return GXColor{static_cast<uint8_t>(c >> 24), static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                   static_cast<uint8_t>(c)};
}

bool decal_mode(const GfxEmuState* s) { return (s->othermode_l & ZMODE_MASK) == ZMODE_DEC; }

// Eye depth of a clip depth under the stored projection.
float eye_depth(const GfxEmuState* s, float clip) {
    const float m22 = s->projection[2][2], m23 = s->projection[2][3];
    // Solves the projection for depth. In perspective clip = (m22 * z + m23) / -z, hence z = -m23
    // / (m22 + clip). With the orthographic row -0.01 and -1.1, clip -1 gives -10. Results in
    // front of the eye are negative, so the fog code negates them.
    return s->projection_is_ortho ? (clip - m23) / m22 : -m23 / (m22 + clip);
}

} // namespace

void gfxemu_write_render_state(GfxEmuState* s) {
    if (s->dirty.prim_color) {
        gx_set_tev_color(2, rgba(s->prim_color));
        s->dirty.prim_color = 0;
    }
    if (s->dirty.env_color) {
        gx_set_tev_color(3, rgba(s->env_color));
        s->dirty.env_color = 0;
    }
    // Fog also reads othermode_l, the geometry mode and the projection, so a change there reaches
    // GX only when dirty.fog is raised with it.
    if (s->dirty.fog) {
        gfxemu_apply_fog(s);
        s->dirty.fog = 0;
    }
    // Both inputs end up in the same TEV register, so a change of either rewrites it whole.
    if (s->dirty.fill_color || s->dirty.lod_fraction) {
        gx_set_tev_color(1, GXColor{s->fill_rgba[0], s->fill_rgba[1], s->fill_rgba[2], s->fill_rgba[3]});
        s->dirty.fill_color = 0;
        s->dirty.lod_fraction = 0;
    }
    if (s->dirty.combine || s->dirty.othermode_h) {
        gfxemu_apply_combiner(s);
        s->dirty.combine = 0;
        s->dirty.othermode_h = 0;
    }
    // Depth and blending read both othermode_l and the geometry mode, so either flag rewrites
    // them. Alpha compare does not use the geometry mode, and culling uses nothing else.
    if (s->dirty.alpha_depth || s->dirty.geometry) {
        gfxemu_apply_depth_mode(s);
        gfxemu_apply_blend_mode(s);
        if (s->dirty.alpha_depth) gfxemu_apply_alpha_compare(s);
        if (s->dirty.geometry) gfxemu_apply_cull_mode(s);
        s->dirty.alpha_depth = 0;
        s->dirty.geometry = 0;
    }
}

void gfxemu_apply_cull_mode(GfxEmuState* s) {
    // GX takes the opposite winding as front, so culling back faces gives 1, its front value, and
    // culling front faces gives 2. Both together give 3, which drops every triangle.
    const uint32_t mode = ((s->geometry_mode & G_CULL_BACK) ? 1 : 0) + ((s->geometry_mode & G_CULL_FRONT) ? 2 : 0);
    gx_set_cull_mode(mode);
}

void gfxemu_apply_alpha_compare(GfxEmuState* s) {
    const bool threshold = (s->othermode_l & 3) == 1;
    const bool edge = (s->othermode_l & kEdgeAlphaMask) == kEdgeAlphaValue;
    // The two tests are joined by AND, and an unused one is set to always pass. The first compares
    // with the blend colour's alpha, the second with the texture-edge value.
    gx_set_alpha_compare(threshold ? kGxGequal : kGxAlways, static_cast<uint8_t>(s->blend_color), 0,
                         edge ? kGxGequal : kGxAlways, s->texture_edge_alpha);
    // When alpha can reject a pixel, depth is tested after texturing; otherwise the transparent
    // parts would still write depth and hide what is drawn behind them.
    gx_set_z_compare_location(!(threshold || edge));
}

void gfxemu_apply_blend_mode(GfxEmuState* s) {
    const uint32_t decal = s->geometry_mode & kDecalBits;
    // The first pass of a special decal stores its alpha unblended; the pass with G_DECAL_SPECIAL
    // alone then blends by that stored alpha, so it shows only where the first pass marked the
    // frame.
    if (decal_mode(s) && decal == (G_DECAL_SPECIAL | G_DECAL_GEQUAL)) {
        gx_set_blend_mode(kBlendNone, kFactorOne, kFactorZero, 0);
    } else if (decal_mode(s) && decal == G_DECAL_SPECIAL) {
        gx_set_blend_mode(kBlendBlend, kFactorDstAlpha, kFactorInvDstAlpha, 0);
    } else if ((s->othermode_l & (FORCE_BL | IM_RD)) == (FORCE_BL | IM_RD)) {
        gx_set_blend_mode(kBlendBlend, kFactorSrcAlpha, kFactorInvSrcAlpha, 0);
    } else {
        gx_set_blend_mode(kBlendNone, kFactorOne, kFactorZero, 0);
    }
}

void gfxemu_apply_depth_mode(GfxEmuState* s) {
    const bool update = (s->othermode_l & Z_UPD) != 0;
    if (!(s->othermode_l & Z_CMP)) {
        // GX writes depth only while its depth test is enabled, so an update without a compare
        // uses a test that always passes.
        gx_set_z_mode(update, kGxAlways, update);
        return;
    }
    if (!decal_mode(s)) {
        gx_set_z_mode(true, kGxLess, update);
        return;
    }
    static const uint32_t kDecalFunction[4] = {kGxLequal, kGxGequal, kGxEqual, kGxAlways};
    // Bits 4 and 5 index the table: 0x20 gives entry 2, equal.
    gx_set_z_mode(true, kDecalFunction[(s->geometry_mode >> 4) & 3], update);
    const bool special = (s->geometry_mode & kDecalBits) == (G_DECAL_SPECIAL | G_DECAL_GEQUAL);
    // The marking pass writes alpha alone and leaves the picture's colour untouched; other decals
    // write colour alone.
    gx_set_color_update(!special);
    gx_set_alpha_update(special);
}

void gfxemu_apply_fog(GfxEmuState* s) {
    const int32_t m = s->fog_multiplier;
    // Fog is off unless the top blender field is 3 and G_FOG is set. A zero multiplier also ends
    // here, before the divisions below.
    if ((s->othermode_l >> 30) != 3 || !(s->geometry_mode & G_FOG) || m == 0) {
        gx_set_fog(0, 0.0f, 0.0f, s->near_z, s->far_z, rgba(s->fog_color));
        return;
    }
    // Recovers the fog start on the 0 to 1000 scale from the multiplier and offset. Multiplier
    // 1280 and offset -1024 give 500 + 400 = 900.
    const int32_t o = 500 - (s->fog_offset * 500) / m;
    const float start = -eye_depth(s, static_cast<float>(o - 1000) / 1064.0f);
    // 128000 / m is the width of the fog range: 1280 gives 100, so fog that starts at 900 ends at
    // 1000, clip depth 0, the far end.
    const float end = -eye_depth(s, static_cast<float>(128000 / m + o - 1000) / 1016.0f);
    gx_set_fog(kFogPerspectiveLinear, start, end, s->near_z, s->far_z, rgba(s->fog_color));
}
