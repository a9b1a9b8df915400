// GX interface: TEV stages, indirect texturing and the pixel engine.
#include <cmath>

#include "console/gx/command_stream.h"
#include "console/gx/gx.h"
#include "console/gx/log.h"

using namespace vantor::gx;

namespace {

// Packs TEV, indirect texture, blend, depth, fog and line settings into BP register values.
// Registers shared by several setters have an image in ApiState: a setter replaces its own bit
// field and sends the whole image, so the other fields survive. Registers filled completely by one
// call are built on the spot and not shadowed. Stage counts and texture pairings also mark dirty
// groups, because the general mode, coordinate scales and indirect mask are worked out at the next
// flush. The images need the register ids that gx_init places in them.
void color_op(uint32_t& image, uint32_t op, uint32_t bias, uint32_t scale, bool clamp, uint32_t out) {
    image = set_bits(image, 18, 1, op & 1);
    // Operations above 1 are comparisons: bias becomes 3 as the marker, and bits 1-2 of op take
    // the place of scale, so the caller's bias and scale are ignored. Op 13 gives bit 18 = 1 and a
    // scale field of 2.
    if (op > 1) {
        image = set_bits(image, 16, 2, 3);
        image = set_bits(image, 20, 2, (op >> 1) & 3);
    } else {
        image = set_bits(image, 16, 2, bias);
        image = set_bits(image, 20, 2, scale);
    }
    image = set_bits(image, 19, 1, clamp);
    image = set_bits(image, 22, 2, out);
    write_bp_image(image);
}

// Splits a colour over two registers, red with alpha and blue with green; reg 1 uses 0xE2 and
// 0xE3. Constant colours share these ids with the ordinary TEV registers and are told apart by bit
// 23, which stays free because an 11-bit component shifted by 12 ends at bit 22.
void tev_register_pair(uint32_t reg, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool konst, uint32_t mask) {
    uint32_t k = konst ? 1u << 23 : 0;
    write_bp_reg(static_cast<uint8_t>(0xE0 + 2 * reg), (r & mask) | (a & mask) << 12 | k);
    write_bp_reg(static_cast<uint8_t>(0xE1 + 2 * reg), (b & mask) | (g & mask) << 12 | k);
}

// One image serves two stages, with separate positions for the even and the odd one. Its low four
// bits belong to gx_set_tev_swap_table and are kept.
void konst_select(uint32_t stage, uint32_t selection, unsigned even_lo, unsigned odd_lo) {
    uint32_t& image = api_state().tev_ksel[(stage / 2) & 7];
    image = set_bits(image, (stage & 1) ? odd_lo : even_lo, 5, selection);
    write_bp_image(image);
}

// Each doubling of the tile size lowers the code by one, from 5 at 16 to 1 at 256. Other sizes,
// zero included, give 6.
uint32_t tile_wrap(uint16_t size) {
    switch (size) {
    case 16: return 5;
    case 32: return 4;
    case 64: return 3;
    case 128: return 2;
    case 256: return 1;
    default: return 6;
    }
}

} // namespace

// The field stores count minus one in four bits, so 1 to 16 is the valid range; 0 would wrap round
// to 15.
void gx_set_tev_stage_count(uint8_t count) {
    ApiState& s = api_state();
    s.gen_mode = set_bits(s.gen_mode, 10, 4, count - 1u);
    s.dirty |= kDirtyGenMode;
}

// The fields run in reverse, with d lowest and a highest. Inputs 15, 8, 10, 15 pack to 0xF8AF.
// Bits 16-23 hold the operation from gx_set_tev_color_op and stay as they are.
void gx_set_tev_color_inputs(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t& image = api_state().tev_color_env[stage & 15];
    image = set_bits(image, 0, 4, d);
    image = set_bits(image, 4, 4, c);
    image = set_bits(image, 8, 4, b);
    image = set_bits(image, 12, 4, a);
    write_bp_image(image);
}

// Inputs are three bits wide here and start at bit 4, since bits 0-3 hold the swap selections of
// gx_set_tev_swap_mode.
void gx_set_tev_alpha_inputs(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t& image = api_state().tev_alpha_env[stage & 15];
    image = set_bits(image, 4, 3, d);
    image = set_bits(image, 7, 3, c);
    image = set_bits(image, 10, 3, b);
    image = set_bits(image, 13, 3, a);
    write_bp_image(image);
}

void gx_set_tev_color_op(uint32_t stage, uint32_t op, uint32_t bias, uint32_t scale, bool clamp, uint32_t out) {
    color_op(api_state().tev_color_env[stage & 15], op, bias, scale, clamp, out);
}

// Colour and alpha images have the same layout from bit 16 up, which is why color_op serves both.
void gx_set_tev_alpha_op(uint32_t stage, uint32_t op, uint32_t bias, uint32_t scale, bool clamp, uint32_t out) {
    color_op(api_state().tev_alpha_env[stage & 15], op, bias, scale, clamp, out);
}

// Sets inputs for one of five presets, then resets both operations to op 0, no bias or scale,
// clamped, output 0. An unknown mode leaves the inputs alone but still resets the operations.
void gx_set_tev_preset_mode(uint32_t stage, uint32_t mode) {
    // Stage 0 has no earlier stage to take a result from, so it uses selectors 10 and 5 where
    // later stages use 0.
    uint32_t p = stage == 0 ? 10 : 0;
    uint32_t q = stage == 0 ? 5 : 0;
    switch (mode) {
    case 0:
        gx_set_tev_color_inputs(stage, 15, 8, p, 15);
        gx_set_tev_alpha_inputs(stage, 7, 4, q, 7);
        break;
    case 1:
        gx_set_tev_color_inputs(stage, p, 8, 9, 15);
        gx_set_tev_alpha_inputs(stage, 7, 7, 7, q);
        break;
    case 2:
        gx_set_tev_color_inputs(stage, p, 12, 8, 15);
        gx_set_tev_alpha_inputs(stage, 7, 4, q, 7);
        break;
    case 3:
        gx_set_tev_color_inputs(stage, 15, 15, 15, 8);
        gx_set_tev_alpha_inputs(stage, 7, 7, 7, 4);
        break;
    case 4:
        gx_set_tev_color_inputs(stage, 15, 15, 15, p);
        gx_set_tev_alpha_inputs(stage, 7, 7, 7, q);
        break;
    default: break;
    }
    gx_set_tev_color_op(stage, 0, 0, 0, true, 0);
    gx_set_tev_alpha_op(stage, 0, 0, 0, true, 0);
}

// Binds a coordinate, map and channel to a stage. Bit 0x100 in map keeps the map number but turns
// the lookup off: 0x103 stores map 3 with the enable bit clear. 255 means no map. Coordinates of 8
// or more are stored as 0.
void gx_set_tev_stage_sources(uint32_t stage, uint32_t coordinate, uint32_t map, uint32_t channel) {
    static constexpr uint32_t kChannel[9] = {0, 1, 0, 1, 0, 1, 7, 5, 6};
    ApiState& s = api_state();
    stage &= 15;
    // The unmasked value is kept because the order image cannot tell "no map" from map 0 with its
    // lookup off; gx_update_tex_coord_scales needs that difference.
    s.tev_stage_map[stage] = map;
    bool readable = map < 8 || (map >= 0x100 && map <= 0x107);
    uint32_t map_field = readable ? map & 7 : 0;
    uint32_t coord_field = coordinate < 8 ? coordinate : 0;
    bool enable = map != 255 && !(map & 0x100);
    // Channel 255 becomes 7, listed channels go through the table (4 gives 0, 5 gives 1), and
    // others fall back to 0.
    uint32_t channel_field = channel == 255 ? 7 : channel < 9 ? kChannel[channel] : 0;
    uint32_t lo = (stage & 1) ? 12 : 0;
    uint32_t& image = s.tev_order[stage / 2];
    image = set_bits(image, lo, 3, map_field);
    image = set_bits(image, lo + 3, 3, coord_field);
    image = set_bits(image, lo + 6, 1, enable);
    image = set_bits(image, lo + 7, 3, channel_field);
    write_bp_image(image);
    // A new pairing can change which texture size a coordinate must be scaled by.
    s.dirty |= kDirtyTexCoordScales;
}

void gx_set_tev_color(uint32_t reg, GXColor c) { tev_register_pair(reg, c.r, c.g, c.b, c.a, false, 0x7FF); }

// Negative components survive as 11-bit two's complement, because the mask is applied after the
// cast: -1 becomes 0x7FF.
void gx_set_tev_color_s10(uint32_t reg, GXColorS10 c) {
    tev_register_pair(reg, static_cast<uint32_t>(c.r), static_cast<uint32_t>(c.g), static_cast<uint32_t>(c.b),
                      static_cast<uint32_t>(c.a), false, 0x7FF);
}

// Constant colours are limited to eight bits per component, and the flag routes them to the
// constant bank.
void gx_set_tev_konst_color(uint32_t reg, GXColor c) { tev_register_pair(reg, c.r, c.g, c.b, c.a, true, 0xFF); }

void gx_set_tev_konst_color_select(uint32_t stage, uint32_t selection) { konst_select(stage, selection, 4, 14); }
void gx_set_tev_konst_alpha_select(uint32_t stage, uint32_t selection) { konst_select(stage, selection, 9, 19); }

// Shares the alpha image with the alpha inputs and operation, so only bits 0-3 change.
void gx_set_tev_swap_mode(uint32_t stage, uint32_t rasterised_table, uint32_t texture_table) {
    uint32_t& image = api_state().tev_alpha_env[stage & 15];
    image = set_bits(image, 0, 2, rasterised_table);
    image = set_bits(image, 2, 2, texture_table);
    write_bp_image(image);
}

// A table is spread over two konst images, red and green in the first, blue and alpha in the
// second; table 1 uses entries 2 and 3. Both must be sent for the table to be complete. The konst
// selections above bit 3 are preserved.
void gx_set_tev_swap_table(uint32_t table, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    ApiState& s = api_state();
    table &= 3;
    uint32_t& first = s.tev_ksel[2 * table];
    uint32_t& second = s.tev_ksel[2 * table + 1];
    first = set_bits(first, 0, 2, red);
    first = set_bits(first, 2, 2, green);
    second = set_bits(second, 0, 2, blue);
    second = set_bits(second, 2, 2, alpha);
    write_bp_image(first);
    write_bp_image(second);
}

void gx_set_indirect_stage_count(uint32_t count) {
    ApiState& s = api_state();
    s.gen_mode = set_bits(s.gen_mode, 16, 3, count);
    // The mask covers only active stages, so a new count makes it stale as well as the general
    // mode.
    s.dirty |= kDirtyIndirectMask | kDirtyGenMode;
}

// Each stage takes six bits, map below coordinate. Stage 1 with coordinate 3 and map 2 adds (2 | 3
// << 3) << 6 = 0x680. The reference is sent at once, while the scales and mask derived from it
// wait for the flush.
void gx_set_indirect_stage_order(uint32_t stage, uint32_t coordinate, uint32_t map) {
    ApiState& s = api_state();
    stage &= 3;
    s.ind_ref = set_bits(s.ind_ref, 6 * stage, 3, map);
    s.ind_ref = set_bits(s.ind_ref, 6 * stage + 3, 3, coordinate);
    write_bp_image(s.ind_ref);
    s.dirty |= kDirtyTexCoordScales | kDirtyIndirectMask;
}

// Stages 0 and 1 share the first image, 2 and 3 the second, with eight bits per stage.
void gx_set_indirect_stage_scale(uint32_t stage, uint32_t scale_s, uint32_t scale_t) {
    ApiState& s = api_state();
    stage &= 3;
    uint32_t& image = s.ind_scale[stage / 2];
    uint32_t lo = (stage & 1) ? 8 : 0;
    image = set_bits(image, lo, 4, scale_s);
    image = set_bits(image, lo + 4, 4, scale_t);
    write_bp_image(image);
}

// Writes a 2x3 matrix one column per register. Coefficients are 11-bit signed with ten fraction
// bits, so they must lie from -1 to just under 1: 0.5 becomes 512 and -0.5 becomes 0x600, while
// 1.0 would wrap to -1. Matrix 1 starts at register 6.
void gx_set_indirect_matrix(uint32_t matrix, const float values[2][3], int8_t scale_exponent) {
    // The biased exponent is sent in two-bit pieces, lowest first, at the top of the three
    // registers. Exponent 0 gives 17, split into 1, 0 and 1.
    uint32_t e = static_cast<uint32_t>(scale_exponent + 17);
    auto fixed = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 1024.f)) & 0x7FF; };
    uint32_t base = 3 * matrix + 3;
    for (uint32_t c = 0; c < 3; ++c) {
        uint32_t v = fixed(values[0][c]) | fixed(values[1][c]) << 11 | ((e >> (2 * c)) & 3) << 22;
        write_bp_reg(static_cast<uint8_t>(base + c), v);
    }
}

// A call fills the whole register, so no shadow is needed and nothing from an earlier call
// remains. Stages wrap at 16.
void gx_set_tev_indirect(uint32_t tev_stage, uint32_t indirect_stage, uint32_t format, uint32_t bias, uint32_t matrix,
                         uint32_t wrap_s, uint32_t wrap_t, bool add_previous, bool base_lod, uint32_t alpha_select) {
    uint32_t v = 0;
    v = set_bits(v, 0, 2, indirect_stage);
    v = set_bits(v, 2, 2, format);
    v = set_bits(v, 4, 3, bias);
    v = set_bits(v, 7, 2, alpha_select);
    v = set_bits(v, 9, 4, matrix);
    v = set_bits(v, 13, 3, wrap_s);
    v = set_bits(v, 16, 3, wrap_t);
    v = set_bits(v, 19, 1, base_lod);
    v = set_bits(v, 20, 1, add_previous);
    write_bp_reg(static_cast<uint8_t>(0x10 + (tev_stage & 15)), v);
}

// All fields zero turns indirect offsets off for the stage.
void gx_set_tev_direct(uint32_t stage) { gx_set_tev_indirect(stage, 0, 0, 0, 0, 0, 0, false, false, 0); }

void gx_set_tev_indirect_bump_xyz(uint32_t stage, uint32_t ind, uint32_t matrix) {
    gx_set_tev_indirect(stage, ind, 0, 7, matrix, 0, 0, false, false, 0);
}

// Occupies three consecutive stages: the first two apply the S and T variants of the matrix, and
// the third adds the accumulated result without a matrix. Matrix 2 becomes 6 and 10; a value
// outside 1-3 uses 0 for both. The stage must be at most 13, or the later ones wrap to stage 0.
void gx_set_tev_indirect_bump_st(uint32_t stage, uint32_t ind, uint32_t matrix) {
    uint32_t sm = 0, tm = 0;
    if (matrix >= 1 && matrix <= 3) {
        sm = 4 + matrix;
        tm = 8 + matrix;
    }
    gx_set_tev_indirect(stage, ind, 0, 7, sm, 6, 6, false, false, 0);
    gx_set_tev_indirect(stage + 1, ind, 0, 7, tm, 6, 6, true, false, 0);
    gx_set_tev_indirect(stage + 2, ind, 0, 0, 0, 0, 0, true, false, 0);
}

void gx_set_tev_indirect_repeat(uint32_t stage) { gx_set_tev_indirect(stage, 0, 0, 0, 0, 6, 6, true, false, 0); }

void gx_set_tev_indirect_warp(uint32_t stage, uint32_t ind, bool signed_offsets, bool replace_mode, uint32_t matrix) {
    uint32_t wrap = replace_mode ? 6 : 0;
    gx_set_tev_indirect(stage, ind, 0, signed_offsets ? 7 : 0, matrix, wrap, wrap, false, false, 0);
}

// Also overwrites the given indirect matrix, so other stages using it are affected.
void gx_set_tev_indirect_tile(uint32_t stage, uint32_t ind, uint16_t tile_size_s, uint16_t tile_size_t,
                              uint16_t spacing_s, uint16_t spacing_t, uint32_t format, uint32_t matrix, uint32_t bias,
                              uint32_t alpha) {
    // Dividing by 1024 cancels the fixed-point factor in gx_set_indirect_matrix, so a spacing of
    // 16 is stored as 16. Spacings must stay below 1024 to fit the signed field.
    const float values[2][3] = {{float(spacing_s) / 1024.f, 0, 0}, {0, float(spacing_t) / 1024.f, 0}};
    gx_set_indirect_matrix(matrix, values, 10);
    gx_set_tev_indirect(stage, ind, format, bias, matrix, tile_wrap(tile_size_s), tile_wrap(tile_size_t), false, true,
                        alpha);
}

// Both references and comparisons fit in one register. The call in gx_init, with both comparisons
// 7 and the rest 0, writes 0x3F0000.
void gx_set_alpha_compare(uint32_t compare0, uint8_t reference0, uint32_t operation, uint32_t compare1,
                          uint8_t reference1) {
    uint32_t v = reference0 | uint32_t{reference1} << 8;
    v = set_bits(v, 16, 3, compare0);
    v = set_bits(v, 19, 3, compare1);
    v = set_bits(v, 22, 2, operation);
    write_bp_reg(0xF3, v);
}

// Type 3 sets the blend enable and also bit 11; type 2 sets only the logic bit; other types except
// 1 leave all three clear. Bits 2-4 are left for the dither and update flags. Type 0 with factors
// 4 and 5 gives 0x4A0.
void gx_set_blend_mode(uint32_t type, uint32_t source_factor, uint32_t destination_factor, uint32_t logic_op) {
    uint32_t& image = api_state().blend_mode;
    image = set_bits(image, 0, 1, type == 1 || type == 3);
    image = set_bits(image, 1, 1, type == 2);
    image = set_bits(image, 11, 1, type == 3);
    image = set_bits(image, 8, 3, source_factor);
    image = set_bits(image, 5, 3, destination_factor);
    image = set_bits(image, 12, 4, logic_op);
    write_bp_image(image);
}

namespace {
void set_blend_flag(unsigned bit, bool enable) {
    uint32_t& image = api_state().blend_mode;
    image = set_bits(image, bit, 1, enable);
    write_bp_image(image);
}
} // namespace

void gx_set_color_update(bool enable) { set_blend_flag(3, enable); }
void gx_set_alpha_update(bool enable) { set_blend_flag(4, enable); }
void gx_set_dither(bool enable) { set_blend_flag(2, enable); }

// Bits 9-10 of this image belong to GXSetPixelFmt and are kept.
void gx_set_dst_alpha(bool enable, uint8_t alpha) {
    uint32_t& image = api_state().const_alpha;
    image = set_bits(image, 0, 8, alpha);
    image = set_bits(image, 8, 1, enable);
    write_bp_image(image);
}

void gx_set_z_mode(bool enable, uint32_t function, bool update) {
    uint32_t& image = api_state().z_mode;
    image = set_bits(image, 0, 1, enable);
    image = set_bits(image, 1, 3, function);
    image = set_bits(image, 4, 1, update);
    write_bp_image(image);
}

// Bit 6 sits above the two format fields that GXSetPixelFmt keeps in the same image.
void gx_set_z_compare_location(bool before_texturing) {
    uint32_t& image = api_state().pixel_control;
    image = set_bits(image, 6, 1, before_texturing);
    write_bp_image(image);
}

// Formats 0-3 are their own code, 7 becomes 5, and 4, 5 and 6 share code 4. Nothing is sent for
// pixel control when neither field changes.
void GXSetPixelFmt(uint32_t pixel_format, uint32_t z_format) {
    if (pixel_format > 7) log_fatal(kModuleGx, "GXSetPixelFmt: unsupported pixel format {}", pixel_format);
    ApiState& s = api_state();
    uint32_t code = pixel_format <= 3 ? pixel_format : pixel_format == 7 ? 5 : 4;
    uint32_t image = set_bits(set_bits(s.pixel_control, 0, 3, code), 3, 3, z_format);
    if (image != s.pixel_control) {
        s.pixel_control = image;
        write_bp_image(image);
        // Bit 9 of the general mode is set for format 2 alone, and waits for the flush.
        s.gen_mode = set_bits(s.gen_mode, 9, 1, pixel_format == 2);
        s.dirty |= kDirtyGenMode;
    }
    // Formats 4-6 are told apart only by this field, as 0, 1 and 2. It is written outside the
    // check above because going from 4 to 5 leaves pixel control the same.
    if (code == 4) {
        s.const_alpha = set_bits(s.const_alpha, 9, 2, pixel_format & 3);
        write_bp_image(s.const_alpha);
    }
}

// Derives the fog coefficients from the fog range s to e and the depth range n to f. Bit 3 of type
// selects the orthographic form, which leaves the b terms at zero; the low three bits pass through
// as the curve. Type 10 is therefore orthographic with curve 2.
void gx_set_fog(uint32_t type, float s, float e, float n, float f, GXColor color) {
    bool ortho = (type >> 3) & 1;
    float a, c;
    int64_t b_magnitude = 0;
    int32_t b_shift = 0;
    if (ortho) {
        if (f == n || e == s) {
            a = 0;
            c = 0;
        } else {
            a = (f - n) / (e - s);
            c = (s - n) / (e - s);
        }
    } else {
        float m;
        // An empty range would divide by zero, so fixed coefficients replace the quotients.
        if (f == n || e == s) {
            a = 0;
            c = 0;
            m = 0.5f;
        } else {
            m = f / (f - n);
            a = n * f / ((e - s) * (f - n));
            c = s / (e - s);
        }
        // Brings m to between 0.5 and 1 and counts the halvings in x. With the gx_init values n =
        // 0.1 and f = 1, m is 1.111, one halving gives 0.556, and the shift becomes 2.
        int32_t x = 0;
        while (m > 1) {
            m /= 2;
            ++x;
        }
        while (m > 0 && m < 0.5f) {
            m *= 2;
            --x;
        }
        b_shift = x + 1;
        b_magnitude = static_cast<int64_t>(double(m) * 8388638.0);
        // Scales a by the same power of two as b, keeping their ratio: 0.111 becomes 0.0278 for a
        // shift of 2.
        a = std::ldexp(a, -(x + 1));
    }
    uint32_t a_bits, c_bits;
    std::memcpy(&a_bits, &a, 4);
    std::memcpy(&c_bits, &c, 4);
    // Dropping 12 low bits leaves a 20-bit float: sign, eight exponent bits and eleven mantissa
    // bits.
    write_bp_reg(0xEE, a_bits >> 12);
    write_bp_reg(0xEF, static_cast<uint32_t>(b_magnitude) & 0xFFFFFF);
    write_bp_reg(0xF0, static_cast<uint32_t>(b_shift) & 0x1F);
    write_bp_reg(0xF1, (c_bits >> 12) | uint32_t{ortho} << 20 | (type & 7) << 21);
    gx_set_fog_color(color);
}

void gx_set_fog_color(GXColor color) { write_bp_reg(0xF2, uint32_t{color.r} << 16 | uint32_t{color.g} << 8 | color.b); }

// The table must hold ten entries, packed two per register at 12 bits each. When disabled or given
// null, the table registers keep their contents and only the control register is written. The
// centre is offset by 342 and wraps at 1024, so 320 becomes 662.
void gx_set_fog_range_adjust(bool enable, uint16_t centre, const uint16_t* table) {
    if (enable && table != nullptr) {
        for (uint32_t k = 0; k < 5; ++k) {
            write_bp_reg(static_cast<uint8_t>(0xE9 + k), (table[2 * k] & 0xFFFu) | (table[2 * k + 1] & 0xFFFu) << 12);
        }
    }
    write_bp_reg(0xE8, ((centre + 342u) & 0x3FF) | uint32_t{enable} << 10);
}

void gx_set_field_mask(bool first, bool second) { write_bp_reg(0x44, uint32_t{first} << 1 | uint32_t{second}); }

// The aspect bit shares line_point with widths and sizes. The write to 0x68 stands between two
// resends of the stored indirect mask, whose value does not change.
void gx_set_field_mode(bool field_rendering, bool half_aspect) {
    ApiState& s = api_state();
    s.line_point = set_bits(s.line_point, 22, 1, half_aspect);
    write_bp_image(s.line_point);
    gx_resend_indirect_mask();
    write_bp_reg(0x68, field_rendering ? 1 : 0);
    gx_resend_indirect_mask();
}

// Width uses bits 0-7 and its offset bits 16-18; gx_set_point_size uses bits 8-15 and 19-21 of the
// same image. After gx_init sets both to 6, the image is 0x22000606.
void gx_set_line_width(uint8_t width, uint32_t texture_offset) {
    ApiState& s = api_state();
    s.line_point = set_bits(s.line_point, 0, 8, width);
    s.line_point = set_bits(s.line_point, 16, 3, texture_offset);
    write_bp_image(s.line_point);
}

void gx_set_point_size(uint8_t size, uint32_t texture_offset) {
    ApiState& s = api_state();
    s.line_point = set_bits(s.line_point, 8, 8, size);
    s.line_point = set_bits(s.line_point, 19, 3, texture_offset);
    write_bp_image(s.line_point);
}
