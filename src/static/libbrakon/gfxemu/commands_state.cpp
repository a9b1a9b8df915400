// Commands that only store render state and mark it for the state writer.
#include "console/gx/gx.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"

namespace {

// Stores `value` and reports whether it changed.
template <typename T>
bool store(T& field, T value) {
    // Callers raise dirty flags only on a true result, so a repeated value costs no state write.
    if (field == value) return false;
    field = value;
    return true;
}

// Replaces one field of an other-mode word; a field reaching outside the word is refused.
bool set_othermode_field(GfxEmuState* s, uint32_t& word) {
    const uint32_t w0 = s->cmd.w0;
    // The low byte of w0 is the field length less one, and the next byte counts the bits above the
    // field. Bytes 1 and 10 give length 2 and shift 31 - 10 - 1 = 20, the mask 0x300000.
    const int length = static_cast<int>(w0 & 0xFF) + 1;
    const int shift = 31 - static_cast<int>((w0 >> 8) & 0xFF) - static_cast<int>(w0 & 0xFF);
    if (shift < 0 || shift + length > 32) {
        gfxemu_error(s);
        return false;
    }
    // Built in 64 bits because a field may be the full 32 bits long, and shifting a 32-bit one by
    // 32 is undefined.
    const uint64_t mask = ((uint64_t{1} << length) - 1) << shift;
    // w1 is merged as it is, so the new value must already sit at the field's position.
    return store(word, static_cast<uint32_t>((word & ~mask) | s->cmd.w1));
}

} // namespace

void gfxemu_cmd_nothing(GfxEmuState*) {}

void gfxemu_cmd_texture_edge_alpha(GfxEmuState* s) {
    s->texture_edge_alpha = static_cast<uint8_t>(s->cmd.w1);
    s->dirty.alpha_depth = 1;
}

void gfxemu_cmd_texel_centre(GfxEmuState* s) {
    // Other values in this byte leave the mode unchanged.
    if (((s->cmd.w0 >> 16) & 0xFF) == 2) s->texel_centre_mode = static_cast<uint8_t>(s->cmd.w0);
}

void gfxemu_cmd_texture(GfxEmuState* s) {
    s->texture_word = uint64_t{s->cmd.w0} << 32 | s->cmd.w1;
    const uint32_t scale_s = s->cmd.w1 >> 16, scale_t = s->cmd.w1 & 0xFFFF;
    // The divisor is a 16-bit scale: 0x8000 gives 64. Zero can't be divided by and gives 32, the
    // same as a scale of 65536 would.
    s->texture_scale_s = scale_s != 0 ? 2097152.0f / static_cast<float>(scale_s) : 32.0f;
    s->texture_scale_t = scale_t != 0 ? 2097152.0f / static_cast<float>(scale_t) : 32.0f;
    s->dirty.texture = 1;
}

void gfxemu_cmd_geometry_mode(GfxEmuState* s) {
    const uint32_t old = s->geometry_mode;
    // The low 24 bits of w0 say which old bits survive, then w1 adds bits. A bit missing from both
    // is cleared.
    const uint32_t mode = (s->cmd.w1 | ((s->cmd.w0 & 0xFFFFFF) & old)) & 0xFFFFFF;
    if (mode == old) return;
    s->geometry_mode = mode;
    const uint32_t changed = mode ^ old;
    if (changed & (G_LIGHTING | G_LIGHTING_POSITIONAL)) s->dirty.channels = 1;
    if (changed & G_FOG) s->dirty.fog = 1;
    // Texture generation affects the setup of each tile, so all the tile flags are raised.
    if (changed & G_TEXTURE_GEN)
        for (uint8_t& t : s->dirty.tile) t = 1;
    s->dirty.geometry = 1;
}

void gfxemu_cmd_othermode_l(GfxEmuState* s) {
    if (!set_othermode_field(s, s->othermode_l)) return;
    s->dirty.fog = 1;
    s->dirty.alpha_depth = 1;
}

void gfxemu_cmd_othermode_h(GfxEmuState* s) {
    if (!set_othermode_field(s, s->othermode_h)) return;
    s->dirty.othermode_h = 1;
    // The combiner reads the cycle type from othermode_h, so the same combine word can need
    // different stages after this change.
    s->dirty.combine = 1;
}

// The two halves are compared separately, so changing one doesn't mark the state that depends on
// the other.
void gfxemu_cmd_set_othermode(GfxEmuState* s) {
    if (store(s->othermode_h, s->cmd.w0 & 0xFFFFFF)) {
        s->dirty.othermode_h = 1;
        s->dirty.combine = 1;
    }
    if (store(s->othermode_l, s->cmd.w1)) {
        s->dirty.fog = 1;
        s->dirty.alpha_depth = 1;
    }
}

// The lower-right corner goes to GX as the size, as the console did.
void gfxemu_cmd_scissor(GfxEmuState* s) {
    const uint32_t w0 = s->cmd.w0, w1 = s->cmd.w1;
    // Coordinates carry two fraction bits, which the shifts drop: 80 is stored as 320 and comes
    // out as 80. This goes to GX at once, without a dirty flag.
    gx_set_scissor((w0 >> 14) & 0x3FF, (w0 >> 2) & 0x3FF, (w1 >> 14) & 0x3FF, (w1 >> 2) & 0x3FF);
}

void gfxemu_cmd_prim_depth(GfxEmuState* s) { s->prim_depth = s->cmd.w1; }

void gfxemu_cmd_fill_color(GfxEmuState* s) {
    if (!store(s->fill_color, s->cmd.w1)) return;
    const uint32_t c = s->cmd.w1;
    // Widens three 5-bit channels by placing them in the top bits of a byte, so the maximum is
    // 248. Entry 3 isn't touched, because gfxemu_cmd_prim_color keeps the LOD fraction there.
    s->fill_rgba[0] = static_cast<uint8_t>((c >> 8) & 0xF8);
    s->fill_rgba[1] = static_cast<uint8_t>((c >> 3) & 0xF8);
    s->fill_rgba[2] = static_cast<uint8_t>((c << 2) & 0xF8);
    s->dirty.fill_color = 1;
}

void gfxemu_cmd_fog_color(GfxEmuState* s) {
    if (store(s->fog_color, s->cmd.w1)) s->dirty.fog = 1;
}

void gfxemu_cmd_blend_color(GfxEmuState* s) { s->blend_color = s->cmd.w1; }

void gfxemu_cmd_prim_color(GfxEmuState* s) {
    if (store(s->prim_color, s->cmd.w1)) s->dirty.prim_color = 1;
    if (store(s->fill_rgba[3], static_cast<uint8_t>(s->cmd.w0))) s->dirty.lod_fraction = 1;
}

void gfxemu_cmd_env_color(GfxEmuState* s) {
    if (store(s->env_color, s->cmd.w1)) s->dirty.env_color = 1;
}

void gfxemu_cmd_modify_vertex(GfxEmuState* s) { gfxemu_unsupported(s, "gsSPModifyVertexはサポートされていません\n"); }

void gfxemu_cmd_line3d(GfxEmuState* s) { gfxemu_unsupported(s, "gsSPLine3Dはサポートされていません"); }
