/*
 * Decodes BP, CP and XF register writes into the shared RegisterState. The write functions compare
 * a value with the stored raw word, skip repeats except where the table or a special case says
 * otherwise, collect dirty bits and call the register's handler. Matrices and lights go through
 * write_xf_block, which marks uniforms dirty only when stored values change. Scissor, viewport and
 * EFB copies are passed straight on. Some fields can be set from two register files, so those
 * handlers clear the other side's written bit; otherwise its next write could be skipped as a
 * repeat.
 */
#include "console/gx/register_handlers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "console/gx/command_stream.h"
#include "console/gx/draw_backend.h"
#include "console/gx/log.h"
#include "console/gx/register_state.h"

namespace vantor::gx::fifo {
namespace {

RegisterState& S() { return register_state(); }

// Takes n bits starting at lo; n must stay below 32 for the shift to be defined. bits(0xAB0, 4, 8)
// is 0xAB.
constexpr uint32_t bits(uint32_t v, unsigned lo, unsigned n) { return (v >> lo) & ((1u << n) - 1); }
// Two's complement of n bits: the 11-bit field 0x7FF has its top bit set and becomes 2047 - 2048 =
// -1.
constexpr int32_t sbits(uint32_t v, unsigned lo, unsigned n) {
    int32_t x = static_cast<int32_t>(bits(v, lo, n));
    return (x & (1 << (n - 1))) ? x - (1 << n) : x;
}

// Red is the top byte and alpha the lowest, so 0xFF000080 gives red 1, green and blue 0, and alpha
// about 0.5.
Vec4 rgba_from_u32(uint32_t c) {
    return {float(c >> 24) / 255.f, float((c >> 16) & 0xFF) / 255.f, float((c >> 8) & 0xFF) / 255.f,
            float(c & 0xFF) / 255.f};
}

// --- BP handlers ---------------------------------------------------------------------------

void bp_gen_mode(uint8_t, uint32_t v) {
    RegisterState& s = S();
    // Counts are clamped to the arrays they index.
    s.num_tex_gens = static_cast<uint8_t>(std::min<uint32_t>(bits(v, 0, 4), 8));
    s.num_channels = static_cast<uint8_t>(std::min<uint32_t>(bits(v, 4, 3), 2));
    // The field holds the count less one, so 0 means one stage and 15 means sixteen.
    s.num_tev_stages = static_cast<uint8_t>(bits(v, 10, 4) + 1);
    // Field values 1 and 2 trade places in the stored mode; 0 and 3 stay.
    static constexpr uint32_t kCull[4] = {0, 2, 1, 3};
    s.cull_mode = kCull[bits(v, 14, 2)];
    s.num_ind_stages = static_cast<uint8_t>(std::min<uint32_t>(bits(v, 16, 3), 4));
    // XF registers 0x09 and 0x3F set the same channel and tex gen counts. If XF wrote 2, this
    // register then 3 and XF 2 again, the last write would look like a repeat and the count would
    // stay 3 without these resets.
    s.xf_written.reset(0x09);
    s.xf_written.reset(0x3F);
}

// Three registers fill one matrix, each giving a column of two values. Id 0x0A is matrix 1, column
// 1, and writes m[2] and m[3].
void bp_ind_matrix(uint8_t id, uint32_t v) {
    IndMatrix& m = S().ind_matrices[(id - 6) / 3];
    unsigned c = (id - 6) % 3;
    // Signed 11-bit values with 10 fraction bits: 512 is 0.5 and 0x400 is -1.
    m.m[2 * c] = float(sbits(v, 0, 11)) / 1024.f;
    m.m[2 * c + 1] = float(sbits(v, 11, 11)) / 1024.f;
    uint8_t raw = m.raw_scale;
    // The 5-bit scale is spread over the three registers: bits 0-1 from the first, 2-3 from the
    // second and bit 4 from the third. Each write replaces its own part and keeps the rest.
    if (c == 2) {
        raw = static_cast<uint8_t>((raw & ~0x10u) | (bits(v, 22, 1) << 4));
    } else {
        raw = static_cast<uint8_t>((raw & ~(3u << (2 * c))) | (bits(v, 22, 2) << (2 * c)));
    }
    m.raw_scale = raw;
    // Recomputed on every write, so it mixes old and new parts until all three registers are in. A
    // raw value of 17 means exponent 0 and 18 means 1.
    m.scale_exp = static_cast<int8_t>(int(raw) - 17);
}

void bp_tev_indirect(uint8_t id, uint32_t v) {
    TevStage& t = S().tev_stages[id - 0x10];
    t.ind_stage = bits(v, 0, 2);
    t.ind_format = bits(v, 2, 2);
    t.ind_bias = bits(v, 4, 3);
    t.ind_alpha = bits(v, 7, 2);
    t.ind_matrix = bits(v, 9, 4);
    t.ind_wrap_s = bits(v, 13, 3);
    t.ind_wrap_t = bits(v, 16, 3);
    t.ind_lod_unmodified = bits(v, 19, 1);
    t.ind_add_prev = bits(v, 20, 1);
}

// Serves three registers and ignores its arguments, reading all three raw words instead. This
// relies on write_bp storing the new word before it calls the handler.
void bp_scissor(uint8_t, uint32_t) {
    RegisterState& s = S();
    uint32_t tl = s.bp[0x20], br = s.bp[0x21], off = s.bp[0x59];
    // The offset is signed and counts in steps of two pixels. A left edge of 342 with an offset
    // field of -171 lands on 0.
    int32_t left = int32_t(bits(tl, 12, 11)) + 2 * sbits(off, 0, 9);
    int32_t top = int32_t(bits(tl, 0, 11)) + 2 * sbits(off, 10, 9);
    // Both corners are inclusive, hence the 1: columns 342 to 981 are 640 pixels wide.
    int32_t width = int32_t(bits(br, 12, 11)) - int32_t(bits(tl, 12, 11)) + 1;
    int32_t height = int32_t(bits(br, 0, 11)) - int32_t(bits(tl, 0, 11)) + 1;
    // Negative values are raised to 0 first, as the cast to unsigned would turn them into huge
    // ones.
    backend().set_gx_scissor({static_cast<uint32_t>(std::max(left, 0)), static_cast<uint32_t>(std::max(top, 0)),
                              static_cast<uint32_t>(std::max(width, 0)), static_cast<uint32_t>(std::max(height, 0))});
}

void bp_line_point(uint8_t, uint32_t v) {
    RegisterState& s = S();
    s.line_width = static_cast<uint8_t>(bits(v, 0, 8));
    s.point_size = static_cast<uint8_t>(bits(v, 8, 8));
    s.line_tex_offset = bits(v, 16, 3);
    s.point_tex_offset = bits(v, 19, 3);
    s.half_aspect = static_cast<uint8_t>(bits(v, 22, 1));
}

void bp_ind_scale(uint8_t id, uint32_t v) {
    auto& stages = S().ind_stages;
    // Id 0x25 covers stages 0 and 1, id 0x26 stages 2 and 3.
    unsigned first = 2 * (id - 0x25);
    stages[first].scale_s = bits(v, 0, 4);
    stages[first].scale_t = bits(v, 4, 4);
    stages[first + 1].scale_s = bits(v, 8, 4);
    stages[first + 1].scale_t = bits(v, 12, 4);
}

void bp_ind_order(uint8_t, uint32_t v) {
    auto& stages = S().ind_stages;
    // Six bits per stage, map first and coordinate above it; stage 2 starts at bit 12.
    for (unsigned n = 0; n < 4; ++n) {
        stages[n].tex_map = bits(v, 6 * n, 3);
        stages[n].tex_coord = bits(v, 6 * n + 3, 3);
    }
}

// One register describes two neighbouring stages, 12 bits apart. Id 0x29 sets stages 2 and 3.
void bp_tev_order(uint8_t id, uint32_t v) {
    static constexpr uint32_t kChannel[8] = {4, 5, 4, 5, 4, 7, 8, 6};
    auto& stages = S().tev_stages;
    unsigned k = id - 0x28;
    for (unsigned half = 0; half < 2; ++half) {
        TevStage& t = stages[2 * k + half];
        unsigned lo = half * 12;
        t.tex_coord = bits(v, lo + 3, 3);
        // 255 lies outside the 3-bit map range and stands for a stage whose texture enable bit is
        // clear.
        t.tex_map = bits(v, lo + 6, 1) ? bits(v, lo, 3) : 255;
        t.channel = kChannel[bits(v, lo + 7, 3)];
    }
}

// Even ids carry the S half and odd ids the T half, so 0x33 is the T half of coordinate 1. The
// line and point offset flags come with S alone.
void bp_tex_coord_scale(uint8_t id, uint32_t v) {
    TexCoordScale& c = S().tex_coord_scales[(id - 0x30) / 2];
    if ((id & 1) == 0) {
        c.scale_s = static_cast<uint16_t>(bits(v, 0, 16));
        c.bias_s = static_cast<uint8_t>(bits(v, 16, 1));
        c.cyl_wrap_s = static_cast<uint8_t>(bits(v, 17, 1));
        c.line_offset = static_cast<uint8_t>(bits(v, 18, 1));
        c.point_offset = static_cast<uint8_t>(bits(v, 19, 1));
    } else {
        c.scale_t = static_cast<uint16_t>(bits(v, 0, 16));
        c.bias_t = static_cast<uint8_t>(bits(v, 16, 1));
        c.cyl_wrap_t = static_cast<uint8_t>(bits(v, 17, 1));
    }
}

void bp_z_mode(uint8_t, uint32_t v) {
    RegisterState& s = S();
    s.z_enable = static_cast<uint8_t>(bits(v, 0, 1));
    s.z_compare = bits(v, 1, 3);
    s.z_update = static_cast<uint8_t>(bits(v, 4, 1));
}

void bp_blend_mode(uint8_t, uint32_t v) {
    RegisterState& s = S();
    s.color_update = static_cast<uint8_t>(bits(v, 3, 1));
    s.alpha_update = static_cast<uint8_t>(bits(v, 4, 1));
    s.blend_dst = bits(v, 5, 3);
    s.blend_src = bits(v, 8, 3);
    s.logic_op = bits(v, 12, 4);
    // Bit 11 wins over the other two, then bit 0, then bit 1. With bits 0 and 1 both set, the mode
    // is 1.
    s.blend_mode = bits(v, 11, 1) ? 3 : bits(v, 0, 1) ? 1 : bits(v, 1, 1) ? 2 : 0;
}

// The format is split over registers 0x43 (main format) and 0x42 (subtype). Both handlers call
// this, and it reads the stored raw words, so the two may be written in either order.
void update_pixel_format() {
    RegisterState& s = S();
    uint32_t f = bits(s.bp[0x43], 0, 3);
    uint32_t t = bits(s.bp[0x42], 9, 2);
    switch (f) {
    case 0:
    case 1:
    case 2:
    case 3: s.pixel_format = f; break;
    case 4:
        // Subtypes 0 to 2 become formats 4 to 6. Subtype 3 would give 7, which already belongs to
        // main format 5, so it falls back to 4.
        if (t == 3) {
            log_at(kModuleFifo, kWarning, "command_processor: unsupported cmode1 pixel subtype {}", t);
            s.pixel_format = 4;
        } else {
            s.pixel_format = 4 + t;
        }
        break;
    case 5: s.pixel_format = 7; break;
    default:
        log_at(kModuleFifo, kWarning, "command_processor: unsupported PE pixel format {}", f);
        s.pixel_format = 0;
        break;
    }
}

void bp_const_alpha(uint8_t, uint32_t v) {
    // -1 means the constant alpha is off, which keeps it apart from a real 0. 0x180 gives 128,
    // while 0x080 lacks the enable bit and gives -1.
    S().dst_alpha = bits(v, 8, 1) ? static_cast<int32_t>(bits(v, 0, 8)) : -1;
    update_pixel_format();
}

void bp_pe_control(uint8_t, uint32_t v) {
    RegisterState& s = S();
    update_pixel_format();
    s.z_format = bits(v, 3, 3);
    s.z_compare_before_texture = static_cast<uint8_t>(bits(v, 6, 1));
}

// Red is in the low byte and alpha above it. The next register supplies blue and green, so a new
// colour is complete after both writes.
void bp_clear_ar(uint8_t, uint32_t v) {
    S().clear_color.x = float(bits(v, 0, 8)) / 255.f;
    S().clear_color.w = float(bits(v, 8, 8)) / 255.f;
}
void bp_clear_gb(uint8_t, uint32_t v) {
    S().clear_color.z = float(bits(v, 0, 8)) / 255.f;
    S().clear_color.y = float(bits(v, 8, 8)) / 255.f;
}
void bp_clear_z(uint8_t, uint32_t v) { S().clear_z = bits(v, 0, 24); }

// The write itself is the command. The table marks it always_call, so writing the same value twice
// copies twice.
void bp_copy_execute(uint8_t, uint32_t v) {
    if (bits(v, 14, 1)) {
        log_at(kModuleFifo, kWarning, "STUB: display copy is not implemented");
        return;
    }
    gx_execute_efb_copy(S().copy_destination, bits(v, 11, 1) != 0);
}

// Takes the load address from raw register 0x64, which therefore has to be written before this
// one. It is marked always_call because the address may have changed while this value has not.
void bp_load_tlut(uint8_t, uint32_t v) {
    RegisterState& s = S();
    uint32_t n = bits(v, 0, 10);
    // The 10-bit index can exceed the table, and such a load is ignored.
    if (n >= s.tluts.size()) return;
    s.tluts[n].load_address = s.bp[0x64];
    // Stored less one: a field of 255 means 256 entries.
    s.tluts[n].entry_count = static_cast<uint16_t>(bits(v, 10, 10) + 1);
}

// The low two bits choose within a group of four, and bit 5 selects the upper group. Id 0x81 is
// map 1 and 0xA1 is map 5.
unsigned tex_map_of(uint8_t id) { return (id & 3) + ((id & 0x20) ? 4 : 0); }

void bp_tex_mode0(uint8_t id, uint32_t v) { S().texture_maps[tex_map_of(id)].mode0 = v; }
void bp_tex_mode1(uint8_t id, uint32_t v) { S().texture_maps[tex_map_of(id)].mode1 = v; }
void bp_tex_image0(uint8_t id, uint32_t v) {
    TextureMap& m = S().texture_maps[tex_map_of(id)];
    m.image0 = v;
    // The size and format kept beside the raw word belong to the previous image, so they are reset
    // along with it.
    m.width = 0;
    m.height = 0;
    m.format = 0xFFFFFFFF;
}
void bp_tex_image3(uint8_t id, uint32_t v) { S().texture_maps[tex_map_of(id)].image3 = v; }

// Even ids hold the colour half of a stage and odd ids the alpha half; 0xC5 is the alpha half of
// stage 2.
void bp_tev_combiner(uint8_t id, uint32_t v) {
    TevStage& t = S().tev_stages[(id - 0xC0) / 2];
    bool alpha = id & 1;
    uint32_t op, bias, scale;
    // A bias field of 3 selects a compare operation. The scale bits then become part of the
    // operation number: scale field 2 with bit 18 set gives 8 + 4 + 1 = 13, and bias and scale are
    // stored as 0.
    if (bits(v, 16, 2) == 3) {
        op = 8 + 2 * bits(v, 20, 2) + bits(v, 18, 1);
        bias = 0;
        scale = 0;
    } else {
        op = bits(v, 18, 1);
        bias = bits(v, 16, 2);
        scale = bits(v, 20, 2);
    }
    if (!alpha) {
        t.color_d = bits(v, 0, 4);
        t.color_c = bits(v, 4, 4);
        t.color_b = bits(v, 8, 4);
        t.color_a = bits(v, 12, 4);
        t.color_op = op;
        t.color_bias = bias;
        t.color_scale = scale;
        t.color_clamp = bits(v, 19, 1);
        t.color_out = bits(v, 22, 2);
    } else {
        t.ras_swap = bits(v, 0, 2);
        t.tex_swap = bits(v, 2, 2);
        t.alpha_d = bits(v, 4, 3);
        t.alpha_c = bits(v, 7, 3);
        t.alpha_b = bits(v, 10, 3);
        t.alpha_a = bits(v, 13, 3);
        t.alpha_op = op;
        t.alpha_bias = bias;
        t.alpha_scale = scale;
        t.alpha_clamp = bits(v, 19, 1);
        t.alpha_out = bits(v, 22, 2);
    }
}

// Bit 23 decides whether the write goes to a konst colour or a working colour. Even ids carry x
// and w, odd ids z and y, so one colour takes two writes.
void bp_tev_register(uint8_t id, uint32_t v) {
    RegisterState& s = S();
    unsigned r = (id - 0xE0) / 2;
    bool odd = id & 1;
    if (bits(v, 23, 1)) {
        Vec4& k = s.tev_konst[r];
        float lo = float(bits(v, 0, 8)) / 255.f, hi = float(bits(v, 12, 8)) / 255.f;
        if (!odd) {
            k.x = lo;
            k.w = hi;
        } else {
            k.z = lo;
            k.y = hi;
        }
    } else {
        Vec4& c = s.tev_colors[r];
        // Unlike the unsigned 8-bit konst values, these are signed 11-bit ones and may leave the 0
        // to 1 range: -1024 gives about -4.02 and 1023 about 4.01.
        float lo = float(sbits(v, 0, 11)) / 255.f, hi = float(sbits(v, 12, 11)) / 255.f;
        if (!odd) {
            c.x = lo;
            c.w = hi;
        } else {
            c.z = lo;
            c.y = hi;
        }
    }
}

void bp_fog_range(uint8_t, uint32_t v) {
    RegisterState& s = S();
    s.fog_range_center = static_cast<int16_t>(int32_t(bits(v, 0, 10)) - 342);
    uint8_t enabled = static_cast<uint8_t>(bits(v, 10, 1));
    // Compared before the flag is overwritten, so that the pipeline bit is added here when the
    // flag flips and not when just the centre moves.
    if (enabled != s.fog_range_enabled) s.dirty |= kDirtyPipeline;
    s.fog_range_enabled = enabled;
}

void bp_fog_range_values(uint8_t id, uint32_t v) {
    // Five registers hold two values each; id 0xEB fills entries 4 and 5.
    unsigned k = id - 0xE9;
    S().fog_range_values[2 * k] = static_cast<uint16_t>(bits(v, 0, 12));
    S().fog_range_values[2 * k + 1] = static_cast<uint16_t>(bits(v, 12, 12));
}

// Fog A and B depend on fields from several registers, so each of their handlers stores its raw
// part and calls this. The result is right whichever of them is written last.
void recompute_fog() {
    RegisterState& s = S();
    // The low 20 bits are the top of an IEEE single, and the shift puts them in place: 0x3F800
    // becomes 0x3F800000, which is 1.0. Higher bits fall off.
    float x = std::bit_cast<float>(s.fog_a_raw << 12);
    uint32_t shift = s.fog_b_shift & 31;
    // Types with bit 3 set use A as it stands; the others multiply it by 2 to the power of the
    // shift.
    s.fog_a = (s.fog_type & 8) ? x : std::ldexp(x, int(shift));
    // Worked in double and narrowed at the end. A magnitude of 8388638 with shift 1 gives exactly
    // 1, and shift 2 doubles it.
    s.fog_b = float(double(s.fog_b_magnitude & 0xFFFFFF) / 8388638.0 * std::ldexp(1.0, int(shift) - 1));
}

void bp_fog_a(uint8_t, uint32_t v) {
    S().fog_a_raw = bits(v, 0, 24);
    recompute_fog();
}
void bp_fog_b_magnitude(uint8_t, uint32_t v) {
    S().fog_b_magnitude = bits(v, 0, 24);
    recompute_fog();
}
void bp_fog_b_shift(uint8_t, uint32_t v) {
    S().fog_b_shift = bits(v, 0, 24);
    recompute_fog();
}
void bp_fog_c_type(uint8_t, uint32_t v) {
    RegisterState& s = S();
    // Bit 20 is moved to bit 3 of the type, above the 3-bit field; recompute_fog tests it there.
    s.fog_type = static_cast<uint8_t>((bits(v, 20, 1) ? 8 : 0) + bits(v, 21, 3));
    // Same 20-bit float as A. The shift also drops the type bits and the register id in the top
    // byte.
    s.fog_c = std::bit_cast<float>(v << 12);
    // Needed although A and B were not written, because the type decides whether A is scaled.
    recompute_fog();
}
void bp_fog_color(uint8_t, uint32_t v) {
    S().fog_color = {float(bits(v, 16, 8)) / 255.f, float(bits(v, 8, 8)) / 255.f, float(bits(v, 0, 8)) / 255.f, 1.f};
}

void bp_alpha_compare(uint8_t, uint32_t v) {
    AlphaCompare& a = S().alpha_compare;
    a.ref0 = bits(v, 0, 8);
    a.ref1 = bits(v, 8, 8);
    a.comp0 = bits(v, 16, 3);
    a.comp1 = bits(v, 19, 3);
    a.op = bits(v, 22, 2);
}

// Besides the konst selectors of two stages, each register carries half a swap table. Id 0xF9 sets
// stages 6 and 7 and the blue and alpha entries of table 1.
void bp_konst_select(uint8_t id, uint32_t v) {
    RegisterState& s = S();
    unsigned c = id - 0xF6;
    s.tev_stages[2 * c].k_color_sel = bits(v, 4, 5);
    s.tev_stages[2 * c].k_alpha_sel = bits(v, 9, 5);
    s.tev_stages[2 * c + 1].k_color_sel = bits(v, 14, 5);
    s.tev_stages[2 * c + 1].k_alpha_sel = bits(v, 19, 5);
    SwapTable& t = s.swap_tables[c / 2];
    if ((c & 1) == 0) {
        t.red = bits(v, 0, 2);
        t.green = bits(v, 2, 2);
    } else {
        t.blue = bits(v, 0, 2);
        t.alpha = bits(v, 2, 2);
    }
}

// --- CP handlers ---------------------------------------------------------------------------

void cp_matrix_index_a(uint8_t, uint32_t v) {
    // The field counts matrix rows and a matrix has three, so 6 selects matrix 2.
    S().pos_matrix_index = bits(v, 0, 6) / 3;
    // XF register 0x18 sets the same index, so its next write must not be taken for a repeat.
    S().xf_written.reset(0x18);
}

void cp_vcd_low(uint8_t, uint32_t v) {
    RegisterState& s = S();
    s.vertex_descriptor[0] = bits(v, 0, 1);
    // Bits 0 to 8 are single flags; the attributes from bit 9 up take two bits each.
    for (unsigned a = 1; a <= 8; ++a) s.vertex_descriptor[a] = bits(v, a, 1);
    s.vertex_descriptor[GX_VA_POS] = bits(v, 9, 2);
    s.vertex_descriptor[GX_VA_NRM] = bits(v, 11, 2);
    s.vertex_descriptor[GX_VA_CLR0] = bits(v, 13, 2);
    s.vertex_descriptor[GX_VA_CLR1] = bits(v, 15, 2);
    // Formats run from 0 to 7, so 8 matches none of them and marks the cached vertex size as
    // stale. The other layout handlers do the same.
    s.vertex_size_cache.format = 8;
}

void cp_vcd_high(uint8_t, uint32_t v) {
    RegisterState& s = S();
    for (unsigned n = 0; n < 8; ++n) s.vertex_descriptor[GX_VA_TEX0 + n] = bits(v, 2 * n, 2);
    s.vertex_size_cache.format = 8;
}

// A negative `frac` means this register has no such field, and the stored value is left alone.
void set_fmt(VertexAttrFormat& f, uint32_t v, unsigned cnt, unsigned type, int frac) {
    f.count = bits(v, cnt, 1);
    f.type = bits(v, type, 3);
    if (frac >= 0) f.frac = bits(v, unsigned(frac), 5);
}

void cp_vat_a(uint8_t id, uint32_t v) {
    RegisterState& s = S();
    auto& f = s.vertex_formats[id - 0x70];
    set_fmt(f[GX_VA_POS], v, 0, 1, 4);
    VertexAttrFormat& n = f[GX_VA_NRM];
    // Bit 31 overrides the ordinary count bit.
    n.count = bits(v, 31, 1) ? GX_NRM_NBT3 : bits(v, 9, 1);
    n.type = bits(v, 10, 3);
    // Normals have no fraction field; the type implies it. With types 0 and 1 the value 64 stands
    // for 1.0, with types 2 and 3 it is 16384.
    n.frac = n.type <= 1 ? 6 : n.type <= 3 ? 14 : 0;
    set_fmt(f[GX_VA_CLR0], v, 13, 14, -1);
    f[GX_VA_CLR0].frac = 0;
    set_fmt(f[GX_VA_CLR1], v, 17, 18, -1);
    f[GX_VA_CLR1].frac = 0;
    set_fmt(f[GX_VA_TEX0], v, 21, 22, 25);
    s.vertex_size_cache.format = 8;
}

void cp_vat_b(uint8_t id, uint32_t v) {
    RegisterState& s = S();
    auto& f = s.vertex_formats[id - 0x80];
    set_fmt(f[GX_VA_TEX0 + 1], v, 0, 1, 4);
    set_fmt(f[GX_VA_TEX0 + 2], v, 9, 10, 13);
    set_fmt(f[GX_VA_TEX0 + 3], v, 18, 19, 22);
    // The fraction of texture coordinate 4 did not fit here and arrives with cp_vat_c, so changing
    // that format may take both registers.
    set_fmt(f[GX_VA_TEX0 + 4], v, 27, 28, -1);
    s.vertex_size_cache.format = 8;
}

void cp_vat_c(uint8_t id, uint32_t v) {
    RegisterState& s = S();
    auto& f = s.vertex_formats[id - 0x90];
    f[GX_VA_TEX0 + 4].frac = bits(v, 0, 5);
    set_fmt(f[GX_VA_TEX0 + 5], v, 5, 6, 9);
    set_fmt(f[GX_VA_TEX0 + 6], v, 14, 15, 18);
    set_fmt(f[GX_VA_TEX0 + 7], v, 23, 24, 27);
    s.vertex_size_cache.format = 8;
}

// Marked always_call, so each write is reported, including repeats.
void cp_array_base(uint8_t, uint32_t) {
    log_at(kModuleFifo, kError, "CP_REG_ARRAYBASE_ID is not supported. Use GX_VANTOR_LOAD_ARRAYBASE instead.");
}

void cp_array_stride(uint8_t id, uint32_t v) {
    // Indexed arrays start at 9, so id 0xB2 is array 11. Ids that run past the array list are
    // ignored.
    unsigned array = 9 + (id - 0xB0);
    if (array < S().arrays.size()) S().arrays[array].stride = static_cast<uint8_t>(bits(v, 0, 8));
}

// --- XF handlers ---------------------------------------------------------------------------

void xf_clip_mode(uint8_t, uint32_t v) {
    static std::atomic<bool> logged{false};
    // The exchange lets one caller through, so the message appears once however often the register
    // changes.
    if (v != 0 && !logged.exchange(true)) {
        log_at(kModuleFifo, kDebug, "STUB: GXSetClipMode(GX_CLIP_DISABLE) is not implemented (value 0x{:08X})", v);
    }
}

void xf_num_channels(uint8_t, uint32_t v) {
    S().num_channels = static_cast<uint8_t>(std::min<uint32_t>(v, 2));
    // BP register 0x00 holds this count too. Clearing its bit makes the next write there take
    // effect even if its raw word is unchanged.
    S().bp_written.reset(0x00);
}

// There are two ambient registers but four channel controls, so each colour goes to slots n and n
// + 2. xf_material does the same.
void xf_ambient(uint8_t reg, uint32_t v) {
    unsigned n = reg - 0x0A;
    S().channel_colors[n].ambient = rgba_from_u32(v);
    S().channel_colors[n + 2].ambient = rgba_from_u32(v);
}

void xf_material(uint8_t reg, uint32_t v) {
    unsigned n = reg - 0x0C;
    S().channel_colors[n].material = rgba_from_u32(v);
    S().channel_colors[n + 2].material = rgba_from_u32(v);
}

void xf_channel_control(uint8_t reg, uint32_t v) {
    unsigned c = reg - 0x0E;
    ChannelControl& ch = S().channels[c];
    ch.mat_src = bits(v, 0, 1);
    ch.enabled = bits(v, 1, 1);
    ch.amb_src = bits(v, 6, 1);
    ch.diff_fn = bits(v, 7, 2);
    // Bit 10 turns attenuation on and bit 9 picks the kind: off is 0, both bits set is 1, bit 10
    // alone is 2.
    ch.attn_fn = !bits(v, 10, 1) ? 0 : bits(v, 9, 1) ? 1 : 2;
    // The light mask comes in two groups of four bits, lights 0-3 from bit 2 and lights 4-7 from
    // bit 11. Bit 11 alone gives 0x10.
    S().channel_colors[c].light_mask = static_cast<uint8_t>(bits(v, 2, 4) | (bits(v, 11, 4) << 4));
}

// One register packs several matrix indices, so a write may leave this one as it was. The pipeline
// bit is added just for a real change.
void set_gen_matrix(unsigned gen, uint32_t matrix) {
    TexGen& g = S().tex_gens[gen];
    if (g.matrix != matrix) {
        g.matrix = matrix;
        S().dirty |= kDirtyPipeline;
    }
}

void xf_matrix_index_a(uint8_t, uint32_t v) {
    S().pos_matrix_index = bits(v, 0, 6) / 3;
    // Generators 0 to 3 follow the position index in 6-bit fields, so generator 2 starts at bit
    // 18. Register 0x19 holds 4 to 7.
    for (unsigned n = 0; n < 4; ++n) set_gen_matrix(n, bits(v, 6 + 6 * n, 6));
    // CP register 0x30 sets the position matrix index as well, and its next write has to go
    // through.
    S().cp_written.reset(0x30);
}

void xf_matrix_index_b(uint8_t, uint32_t v) {
    for (unsigned n = 0; n < 4; ++n) set_gen_matrix(4 + n, bits(v, 6 * n, 6));
}

void xf_num_tex_gens(uint8_t, uint32_t v) {
    S().num_tex_gens = static_cast<uint8_t>(std::min<uint32_t>(v, 8));
    // As with the channel count, BP register 0x00 holds this value too.
    S().bp_written.reset(0x00);
}

// Bits 4-6 choose the kind. Kind 0 gives type 0 or 1, kind 1 gives type 2 plus a 3-bit number, and
// kinds 2 and 3 share type 10 and differ in source.
void xf_tex_gen(uint8_t reg, uint32_t v) {
    TexGen& g = S().tex_gens[reg - 0x40];
    uint32_t kind = bits(v, 4, 3);
    switch (kind) {
    case 0: g.type = bits(v, 1, 1) ? 0 : 1; break;
    case 1: g.type = 2 + bits(v, 15, 3); break;
    case 2:
    case 3:
        g.type = 10;
        g.source = kind == 2 ? 19 : 20;
        break;
    default: break;
    }
    g.emboss_source = static_cast<uint8_t>(bits(v, 12, 3));
    // Kinds 2 and 3 have already fixed their source, so the row field must not overwrite it. Rows
    // 5 to 12 map to sources 4 to 11, row 7 to source 6; a row of 13 or more leaves the old
    // source.
    if (kind != 2 && kind != 3) {
        uint32_t row = bits(v, 7, 5);
        static constexpr uint32_t kSource[5] = {0, 1, 19, 2, 3};
        if (row < 5)
            g.source = kSource[row];
        else if (row < 13)
            g.source = 4 + (row - 5);
    }
}

void xf_post_tex_gen(uint8_t reg, uint32_t v) {
    TexGen& g = S().tex_gens[reg - 0x50];
    // Post matrices are numbered from 64, which keeps them apart from the 6-bit indices 0 to 63
    // used for `matrix`.
    g.post_matrix = 64 + bits(v, 0, 6);
    g.normalize = static_cast<uint8_t>(bits(v, 8, 1));
}

// --- Tables --------------------------------------------------------------------------------

struct Tables {
    std::array<RegisterHandler, 256> bp{};
    std::array<RegisterHandler, 256> cp{};
    // 88 entries cover registers 0x00 to 0x57, matching the upper limit 0x1057 that write_xf
    // applies before it indexes here.
    std::array<RegisterHandler, 88> xf{};

    Tables() {
        // `mask` is added to the dirty bits before the handler runs. `always` is for registers
        // where the write is an action, so an equal value still has to reach the handler.
        auto set = [](RegisterHandler& e, void (*h)(uint8_t, uint32_t), uint8_t mask, uint8_t always = 0) {
            e = {h, mask, always};
        };
        set(bp[0x00], bp_gen_mode, 1);
        for (int id = 0x06; id <= 0x0E; ++id) set(bp[id], bp_ind_matrix, 4);
        for (int id = 0x10; id <= 0x1F; ++id) set(bp[id], bp_tev_indirect, 1);
        set(bp[0x20], bp_scissor, 0);
        set(bp[0x21], bp_scissor, 0);
        set(bp[0x59], bp_scissor, 0);
        set(bp[0x22], bp_line_point, 4);
        set(bp[0x25], bp_ind_scale, 1);
        set(bp[0x26], bp_ind_scale, 1);
        set(bp[0x27], bp_ind_order, 1);
        for (int id = 0x28; id <= 0x2F; ++id) set(bp[id], bp_tev_order, 1);
        for (int id = 0x30; id <= 0x3F; ++id) set(bp[id], bp_tex_coord_scale, 4);
        set(bp[0x40], bp_z_mode, 1);
        set(bp[0x41], bp_blend_mode, 1);
        set(bp[0x42], bp_const_alpha, 1);
        set(bp[0x43], bp_pe_control, 1);
        set(bp[0x4F], bp_clear_ar, 0);
        set(bp[0x50], bp_clear_gb, 0);
        set(bp[0x51], bp_clear_z, 0);
        set(bp[kBpCopyExecute], bp_copy_execute, 0, 1);
        set(bp[kBpLoadTlut], bp_load_tlut, 2, 1);
        // The two blocks serve maps 0-3 and 4-7. tex_map_of depends on them being 0x20 apart.
        for (int base : {0x80, 0xA0}) {
            for (int m = 0; m < 4; ++m) {
                set(bp[base + m], bp_tex_mode0, 2);
                set(bp[base + 4 + m], bp_tex_mode1, 2);
                set(bp[base + 8 + m], bp_tex_image0, 2);
                set(bp[base + 0x14 + m], bp_tex_image3, 2);
            }
        }
        for (int id = 0xC0; id <= 0xDF; ++id) set(bp[id], bp_tev_combiner, 1);
        for (int id = 0xE0; id <= 0xE7; ++id) set(bp[id], bp_tev_register, 4);
        set(bp[0xE8], bp_fog_range, 4);
        for (int id = 0xE9; id <= 0xED; ++id) set(bp[id], bp_fog_range_values, 4);
        set(bp[0xEE], bp_fog_a, 4);
        set(bp[0xEF], bp_fog_b_magnitude, 4);
        set(bp[0xF0], bp_fog_b_shift, 4);
        set(bp[0xF1], bp_fog_c_type, 5);
        set(bp[0xF2], bp_fog_color, 4);
        set(bp[0xF3], bp_alpha_compare, 1);
        for (int id = 0xF6; id <= 0xFD; ++id) set(bp[id], bp_konst_select, 1);

        set(cp[0x30], cp_matrix_index_a, 8);
        set(cp[0x50], cp_vcd_low, 1);
        set(cp[0x60], cp_vcd_high, 1);
        for (int f = 0; f < 8; ++f) {
            set(cp[0x70 + f], cp_vat_a, 1);
            set(cp[0x80 + f], cp_vat_b, 1);
            set(cp[0x90 + f], cp_vat_c, 1);
        }
        for (int id = 0xA0; id <= 0xAF; ++id) set(cp[id], cp_array_base, 0, 1);
        for (int id = 0xB0; id <= 0xBF; ++id) set(cp[id], cp_array_stride, 1);

        set(xf[0x05], xf_clip_mode, 0);
        set(xf[0x09], xf_num_channels, 0);
        set(xf[0x0A], xf_ambient, 4);
        set(xf[0x0B], xf_ambient, 4);
        set(xf[0x0C], xf_material, 4);
        set(xf[0x0D], xf_material, 4);
        for (int r = 0x0E; r <= 0x11; ++r) set(xf[r], xf_channel_control, 5);
        set(xf[0x18], xf_matrix_index_a, 8);
        set(xf[0x19], xf_matrix_index_b, 1);
        set(xf[0x3F], xf_num_tex_gens, 1);
        for (int r = 0x40; r <= 0x47; ++r) set(xf[r], xf_tex_gen, 1);
        for (int r = 0x50; r <= 0x57; ++r) set(xf[r], xf_post_tex_gen, 1);
    }
};

const Tables& tables() {
    // Built on first use, and C++ guarantees that concurrent first callers see one finished table.
    static const Tables t;
    return t;
}

uint32_t load_word(const uint8_t* p, bool byte_swap) {
    uint32_t w;
    // Copied bytewise because stream data need not be aligned to 4.
    std::memcpy(&w, p, 4);
    return byte_swap ? __builtin_bswap32(w) : w;
}

// Stores words into a matrix of `length` floats, starting at `first`, never past its end.
bool store_floats(float* matrix, uint32_t length, uint32_t first, const uint8_t* words, uint32_t count, bool byte_swap,
                  uint32_t row_stride = 0, uint32_t row_length = 0) {
    bool changed = false;
    for (uint32_t i = 0; i < count && first + i < length; ++i) {
        uint32_t index = first + i;
        // With a row stride, tightly packed rows are spread over wider ones. For 3-float rows in a
        // stride of 4, source index 4 lands at 1 * 4 + 1 = 5 and the fourth column is left alone.
        float* slot = row_stride ? &matrix[(index / row_length) * row_stride + index % row_length] : &matrix[index];
        float value = std::bit_cast<float>(load_word(words + 4 * i, byte_swap));
        // Compared as bits: an unchanged NaN does not count as a change, while 0 replaced by -0
        // does.
        if (std::bit_cast<uint32_t>(*slot) != std::bit_cast<uint32_t>(value)) {
            *slot = value;
            changed = true;
        }
    }
    return changed;
}

bool is_identity(const uint8_t* words, uint32_t count, bool byte_swap) {
    for (uint32_t i = 0; i < count; ++i) {
        float v = std::bit_cast<float>(load_word(words + 4 * i, byte_swap));
        // In rows of four floats the diagonal falls on 0, 5 and 10, which are the multiples of 5.
        if (v != (i % 5 == 0 ? 1.f : 0.f)) return false;
    }
    return true;
}

bool store_light(uint32_t address, const uint8_t* words, uint32_t count, bool byte_swap) {
    // Each light takes 16 words: address 0x623 is light 2, word 3.
    Light& light = S().lights[(address - 0x600) / 16];
    bool changed = false;
    auto set = [&](float& slot, float value) {
        if (std::bit_cast<uint32_t>(slot) != std::bit_cast<uint32_t>(value)) {
            slot = value;
            changed = true;
        }
    };
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t w = (address & 0xF) + i;
        uint32_t raw = load_word(words + 4 * i, byte_swap);
        float f = std::bit_cast<float>(raw);
        // Words 0 to 2 are ignored, and words past 15 are dropped rather than carried into the
        // next light.
        if (w < 3 || w > 15) continue;
        if (w == 3) {
            // The colour is one packed word, unlike the float vectors after it.
            Vec4 c = rgba_from_u32(raw);
            if (!(c == light.color)) {
                light.color = c;
                changed = true;
            }
        } else if (w <= 6) {
            set((&light.cos_att.x)[w - 4], f);
        } else if (w <= 9) {
            set((&light.dist_att.x)[w - 7], f);
        } else if (w <= 12) {
            set((&light.pos.x)[w - 10], f);
        } else {
            set((&light.dir.x)[w - 13], f);
        }
    }
    return changed;
}

void apply_viewport(const uint8_t* words) {
    float sx = std::bit_cast<float>(load_word(words, true));
    float sy = std::bit_cast<float>(load_word(words + 4, true));
    float sz = std::bit_cast<float>(load_word(words + 8, true));
    float ox = std::bit_cast<float>(load_word(words + 12, true));
    float oy = std::bit_cast<float>(load_word(words + 16, true));
    float oz = std::bit_cast<float>(load_word(words + 20, true));
    float width = 2 * sx;
    // The vertical scale arrives negated. For 640x480 at the origin the words are sx 320, sy -240,
    // ox 660 and oy 580, so x is 660 - 340 - 320 = 0 and y is 580 - 340 - 240 = 0.
    float height = -2 * sy;
    backend().set_gx_viewport(
        {ox - 340 - width / 2, oy - 340 - height / 2, width, height, (oz - sz) / 16777215.f, oz / 16777215.f});
}

// Expands six parameters and a type word into a 4x4 matrix, written row by row. Type 1 is
// orthographic: p[1] and p[3] are offsets in the last column and w stays 1. Any other type is
// treated as perspective, where they move to the third column and w becomes -z.
void apply_projection(const uint8_t* words) {
    RegisterState& s = S();
    float p[6];
    for (int i = 0; i < 6; ++i) p[i] = std::bit_cast<float>(load_word(words + 4 * i, true));
    uint32_t type = load_word(words + 24, true);
    if (type == 1) {
        s.projection = {p[0], 0, 0, p[1], 0, p[2], 0, p[3], 0, 0, p[4], p[5], 0, 0, 0, 1};
        s.projection_type = 1;
    } else {
        s.projection = {p[0], 0, p[1], 0, 0, p[2], p[3], 0, 0, 0, p[4], p[5], 0, 0, -1, 0};
        s.projection_type = 0;
    }
    s.dirty |= kDirtyUniforms;
}

} // namespace

const RegisterHandler& bp_handler(uint8_t reg) { return tables().bp[reg]; }
const RegisterHandler& cp_handler(uint8_t reg) { return tables().cp[reg]; }
// Unlike the 256-entry tables, this one does not cover every uint8_t, so `reg` must be below 88.
const RegisterHandler& xf_handler(uint8_t reg) { return tables().xf[reg]; }

void write_bp(uint32_t value) {
    RegisterState& s = S();
    uint8_t id = static_cast<uint8_t>(value >> 24);
    // The mask applies to the next write alone. It is stored without a handler call and put back
    // to all ones as soon as another register uses it.
    if (id == kBpWriteMask) {
        s.bp[kBpWriteMask] = value & 0xFFFFFF;
        return;
    }
    uint32_t mask = s.bp[kBpWriteMask];
    s.bp[kBpWriteMask] = 0xFFFFFF;
    uint32_t old = s.bp[id];
    // Bits outside the mask keep their old value. With mask 0x0000FF, old 0x123456 and new
    // 0xABCDEF the result is 0x1234EF, with the id in the top byte.
    uint32_t updated = (uint32_t{id} << 24) | (value & mask & 0xFFFFFF) | (old & ~mask & 0xFFFFFF);
    const RegisterHandler& entry = tables().bp[id];
    // The written bit matters for a first write that equals the initial contents, and for handlers
    // that cleared it to force the next write through.
    if (s.bp_written[id] && updated == old && !entry.always_call) return;
    s.bp_written.set(id);
    // Stored before the handler runs, because bp_scissor and update_pixel_format read the raw
    // array.
    s.bp[id] = updated;
    s.dirty |= entry.dirty_mask;
    if (entry.handler) entry.handler(id, updated);
}

void write_cp(uint8_t reg, uint32_t value) {
    RegisterState& s = S();
    const RegisterHandler& entry = tables().cp[reg];
    // Registers marked always_call are neither compared nor stored, so s.cp does not reflect
    // writes to them.
    if (!entry.always_call) {
        if (s.cp_written[reg] && s.cp[reg] == value) return;
        s.cp_written.set(reg);
        s.cp[reg] = value;
    }
    s.dirty |= entry.dirty_mask;
    if (entry.handler) entry.handler(reg, value);
}

void write_xf(uint16_t address, std::span<const uint8_t> words) {
    // Bytes after the last whole word are ignored.
    uint32_t n = static_cast<uint32_t>(words.size() / 4);
    // Matrix and light memory is tried first. Addresses below 0x1000 that the block writer refuses
    // are dropped instead of being taken for registers.
    if (write_xf_block(address, words.data(), n, true) || address < 0x1000) return;
    RegisterState& s = S();
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t r = uint32_t{address} + i;
        const uint8_t* w = words.data() + 4 * i;
        // The viewport is applied as a unit and needs all six words. It is not compared with
        // earlier values, so each full write reaches the backend. The loop's own increment
        // accounts for the sixth word.
        if (r == 0x101A && n - i >= 6) {
            apply_viewport(w);
            i += 5;
            continue;
        }
        if (r == 0x1020 && n - i >= 7) {
            bool differed = false;
            // All seven words are compared and stored before the matrix is built, so the
            // projection is rebuilt once, and just when something differed.
            for (uint32_t k = 0; k < 7; ++k) {
                uint32_t v = load_word(w + 4 * k, true);
                if (!s.xf_written[0x20 + k] || s.xf[0x20 + k] != v) differed = true;
                s.xf[0x20 + k] = v;
                s.xf_written.set(0x20 + k);
            }
            if (differed) apply_projection(w);
            i += 6;
            continue;
        }
        // Viewport or projection words arriving without their full group are skipped here, as are
        // registers beyond the table.
        if ((r >= 0x101A && r <= 0x1026) || r > 0x1057) continue;
        uint32_t reg = r - 0x1000;
        uint32_t value = load_word(w, true);
        if (s.xf_written[reg] && s.xf[reg] == value) continue;
        s.xf[reg] = value;
        s.xf_written.set(reg);
        const RegisterHandler& entry = tables().xf[reg];
        s.dirty |= entry.dirty_mask;
        if (entry.handler) entry.handler(static_cast<uint8_t>(reg), value);
    }
}

// The result tells whether the address was accepted, not whether anything changed; write_xf uses
// it to decide whether to go on to the registers.
bool write_xf_block(uint32_t address, const uint8_t* words, uint32_t count, bool byte_swap) {
    RegisterState& s = S();
    bool changed = false;
    if (address <= 0x077) {
        // Twelve floats per matrix: address 0x0E is matrix 1, float 2. Words beyond the end of
        // that matrix are dropped, not carried into the next one.
        changed = store_floats(&s.pos_nrm_matrices[address / 12].pos[0][0], 12, address % 12, words, count, byte_swap);
    } else if (address <= 0x0EF) {
        uint32_t rel = address - 0x78;
        changed = store_floats(&s.texture_matrices[rel / 12][0][0], 12, rel % 12, words, count, byte_swap);
    } else if (address == 0x0F0) {
        // Nothing is stored for this slot. The write is accepted if it holds an identity of two or
        // three rows, and refused otherwise.
        return (count == 8 || count == 12) && is_identity(words, count, byte_swap);
    } else if (address >= 0x400 && address <= 0x459) {
        uint32_t rel = address - 0x400;
        // Normal matrices arrive as 9 packed floats but are stored in rows of four, hence the
        // stride. Address 0x40D is matrix 1, float 4.
        changed = store_floats(&s.pos_nrm_matrices[rel / 9].nrm[0][0], 9, rel % 9, words, count, byte_swap, 4, 3);
    } else if (address >= 0x500 && address <= 0x5EF) {
        uint32_t rel = address - 0x500;
        changed = store_floats(&s.post_matrices[rel / 12][0][0], 12, rel % 12, words, count, byte_swap);
    } else if (address == 0x5F4) {
        return count == 12 && is_identity(words, count, byte_swap);
    } else if (address >= 0x600 && address <= 0x67F) {
        changed = store_light(address, words, count, byte_swap);
    } else {
        return false;
    }
    // Rewriting the same matrix or light leaves the uniforms clean, which spares an upload when
    // nothing has changed.
    if (changed) s.dirty |= kDirtyUniforms;
    return true;
}

} // namespace vantor::gx::fifo
