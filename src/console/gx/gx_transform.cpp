// GX interface: matrices, projection, viewport, rasteriser settings and lighting.
#include <cmath>

#include "console/gx/command_stream.h"
#include "console/gx/gx.h"

using namespace vantor::gx;

namespace {

// Sends the matrix row by row. The header announces rows * columns words, so exactly that many
// floats must follow. With three columns the translation column is left out.
void write_matrix_rows(uint16_t address, GXMtx34 m, int rows, int columns) {
    write_xf_header(address, static_cast<uint32_t>(rows * columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) gx_write_f32(m[r][c]);
    }
}

uint32_t pack_color(GXColor c) { return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a; }

// Seven words go out: six floats from the shared state, then the type as an integer. Both
// projection setters store their values there before calling this.
void write_projection() {
    const ApiState& s = api_state();
    write_xf_header(0x1020, 7);
    for (float p : s.projection) gx_write_f32(p);
    gx_write_u32(s.projection_type);
}

// Packs the settings of one channel into a single XF word, written to 0x100E + c.
void channel_control_one(uint32_t c, bool lighting, uint32_t ambient_source, uint32_t material_source,
                         uint8_t light_mask, uint32_t diffuse_function, uint32_t attenuation_function) {
    uint32_t v = 0;
    v = set_bits(v, 0, 1, material_source);
    v = set_bits(v, 1, 1, lighting);
    // The eight-bit light mask is split: lights 0 to 3 go to bits 2 to 5, lights 4 to 7 to bits 11
    // to 14. A mask of 0x81 sets bits 2 and 14.
    v = set_bits(v, 2, 4, light_mask & 0xF);
    v = set_bits(v, 6, 1, ambient_source);
    // Attenuation function 0 forces the diffuse function to 0, whatever the caller passed.
    v = set_bits(v, 7, 2, attenuation_function == 0 ? 0 : diffuse_function);
    // The attenuation choice becomes two bits: function 0 sets only bit 9, function 1 sets both,
    // and function 2 sets only bit 10 clear along with bit 9 handled here.
    v = set_bits(v, 9, 1, attenuation_function != 2);
    v = set_bits(v, 10, 1, attenuation_function != 0);
    v = set_bits(v, 11, 4, light_mask >> 4);
    write_xf_reg(static_cast<uint16_t>(0x100E + c), v);
}

// Even channel numbers up to 4 use entry 0 and the base register, odd ones up to 5 use entry 1 and
// the next register. The shadow array is updated with each write to keep it equal to what was
// sent.
void channel_color(uint32_t channel, GXColor color, uint16_t base, std::array<uint32_t, 2>& shadow) {
    uint32_t packed = pack_color(color);
    auto one = [&](uint32_t pair) {
        shadow[pair] = packed;
        write_xf_reg(static_cast<uint16_t>(base + pair), packed);
    };
    switch (channel) {
    case 0:
    case 2: one(0); break;
    case 1:
    case 3: one(1); break;
    case 4:
        one(0);
        one(0);
        break;
    case 5:
        one(1);
        one(1);
        break;
    default: break;
    }
}

} // namespace

// The id counts rows of four floats, not matrices. A matrix takes three rows, so neighbouring
// matrices have ids three apart: id 3 starts at address 12.
void gx_load_position_matrix(GXMtx34 matrix, uint32_t id) {
    write_matrix_rows(static_cast<uint16_t>(4 * id), matrix, 3, 4);
}

// Normal matrices have their own area from 0x400 with three floats per row, so id 3 starts at
// 0x409. Only the left 3 by 3 part of the matrix is sent.
void gx_load_normal_matrix(GXMtx34 matrix, uint32_t id) {
    write_matrix_rows(static_cast<uint16_t>(0x400 + 3 * id), matrix, 3, 3);
}

void gx_load_texture_matrix(GXMtx34 matrix, uint32_t id, uint32_t type) {
    // Ids below 64 share the area of the position matrices; from 64 on they go to the
    // post-transform area, where id 64 lands at 0x500.
    uint16_t address = static_cast<uint16_t>(id < 64 ? 4 * id : 0x400 + 4 * id);
    write_matrix_rows(address, matrix, type == 1 ? 2 : 3, 4);
}

void gx_load_position_matrix_indexed(uint16_t index, uint32_t id) {
    gx_write_u8(GX_CMD_XF_INDEXED_A);
    gx_write_u16(index);
    // The top four bits hold the word count minus one, 11 for a 3 by 4 matrix, and the low twelve
    // the address: id 3 gives 0xB00C.
    gx_write_u16(static_cast<uint16_t>(0xB000 | ((4 * id) & 0xFFF)));
}

void gx_load_normal_matrix_indexed(uint16_t index, uint32_t id) {
    gx_write_u8(GX_CMD_XF_INDEXED_B);
    gx_write_u16(index);
    // Nine words here, hence 8 in the top bits: id 3 gives 0x8409.
    gx_write_u16(static_cast<uint16_t>(0x8000 | ((0x400 + 3 * id) & 0xFFF)));
}

void gx_set_current_matrix(uint32_t id) {
    ApiState& s = api_state();
    // The position matrix occupies the lowest six bits of word A; the texture coordinate indices
    // above it are kept.
    s.matrix_index_a = set_bits(s.matrix_index_a, 0, 6, id);
    gx_write_matrix_index(0);
}

void gx_set_projection(GXMtx44 m, uint32_t type) {
    ApiState& s = api_state();
    s.projection_type = type;
    bool ortho = type == 1;
    // Only six elements can be nonzero in a usable projection. The offsets come from column 3 when
    // orthographic and from column 2 when perspective, where they are multiplied by eye z.
    s.projection = {m[0][0], ortho ? m[0][3] : m[0][2], m[1][1], ortho ? m[1][3] : m[1][2], m[2][2], m[2][3]};
    write_projection();
}

void gx_set_projection_values(const float values[7]) {
    ApiState& s = api_state();
    // values[0] is the type and the next six are the packed elements, the layout gx_project_point
    // reads. Any nonzero type, NaN included, counts as orthographic.
    s.projection_type = values[0] != 0 || std::isnan(values[0]) ? 1 : 0;
    for (int i = 0; i < 6; ++i) s.projection[i] = values[i + 1];
    write_projection();
}

void gx_set_viewport(float left, float top, float width, float height, float near_z, float far_z) {
    gx_set_viewport_jitter(left, top, width, height, near_z, far_z, 1);
}

void gx_set_viewport_jitter(float left, float top, float width, float height, float near_z, float far_z,
                            uint32_t field) {
    // Field 0 moves the image up by half a line, and the shifted top is also what the state
    // remembers. gx_set_viewport passes field 1 to avoid the shift.
    if (field == 0) top -= 0.5f;
    api_state().viewport = {left, top, width, height, near_z, far_z};
    write_xf_header(0x101A, 6);
    gx_write_f32(width * 0.5f);
    // Negative because clip-space y points up while screen lines count down. A height of 480 gives
    // -240.
    gx_write_f32(-height * 0.5f);
    // Depth is scaled to the 24-bit range, whose largest value is 16777215.
    gx_write_f32(far_z * 16777215.f - near_z * 16777215.f);
    gx_write_f32(left + width * 0.5f + 340.f);
    gx_write_f32(top + height * 0.5f + 340.f);
    gx_write_f32(far_z * 16777215.f);
}

// Does on the CPU what the matrix, projection and viewport settings describe, without reading the
// shared state. The matrix takes the point to eye space, p holds the type and six projection
// values, and v holds left, top, width, height, near and far.
void gx_project_point(float x, float y, float z, GXMtx34 m, const float p[7], const float v[6], float* out_x,
                      float* out_y, float* out_z) {
    float ex = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
    float ey = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
    float ez = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
    float cx, cy, w;
    if (p[0] == 0) {
        cx = ex * p[1] + ez * p[2];
        cy = ey * p[3] + ez * p[4];
        // The eye looks along negative z, so the divisor is -ez. In perspective the eye z must not
        // be 0.
        w = 1.f / -ez;
    } else {
        cx = ex * p[1] + p[2];
        cy = ey * p[3] + p[4];
        w = 1.f;
    }
    float cz = ez * p[5] + p[6];
    *out_x = v[0] + v[2] * 0.5f + v[2] * cx * 0.5f * w;
    *out_y = v[1] + v[3] * 0.5f - v[3] * cy * 0.5f * w;
    *out_z = v[5] + (v[5] - v[4]) * cz * w;
}

void gx_set_scissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
    ApiState& s = api_state();
    s.scissor[0] = set_bits(s.scissor[0], 0, 11, top + 342);
    s.scissor[0] = set_bits(s.scissor[0], 12, 11, left + 342);
    // The lower right corner is inclusive, hence 341 instead of 342. A 640 by 480 box at the
    // origin stores 342 and 342, then 821 and 981.
    s.scissor[1] = set_bits(s.scissor[1], 0, 11, top + height + 341);
    s.scissor[1] = set_bits(s.scissor[1], 12, 11, left + width + 341);
    write_bp_image(s.scissor[0]);
    write_bp_image(s.scissor[1]);
}

void gx_set_scissor_box_offset(int32_t x, int32_t y) {
    uint32_t v = static_cast<uint32_t>(((x - 342) >> 1) & 0x3FF) | static_cast<uint32_t>(((y - 342) >> 1) & 0x3FF)
                                                                       << 10;
    write_bp_reg(0x59, v);
}

void gx_set_cull_mode(uint32_t mode) {
    // Modes 1 and 2 swap places in the register encoding, while 0 and 3 stay the same.
    static constexpr uint32_t kEncoding[4] = {0, 2, 1, 3};
    ApiState& s = api_state();
    s.gen_mode = set_bits(s.gen_mode, 14, 2, kEncoding[mode & 3]);
    s.dirty |= kDirtyGenMode;
}

void GXSetClipMode(uint32_t mode) { write_xf_reg(0x1005, mode); }

void gx_set_coplanar(bool enable) {
    ApiState& s = api_state();
    s.gen_mode = set_bits(s.gen_mode, 19, 1, enable);
    // Register 0xFE is the BP write mask, and 0x080000 lets only bit 19 of the next write through.
    // It must directly precede the gen_mode write, so that other fields of that word are not
    // changed by it.
    write_bp_reg(0xFE, 0x080000);
    write_bp_image(s.gen_mode);
}

void gx_set_channel_count(uint8_t count) {
    ApiState& s = api_state();
    s.gen_mode = set_bits(s.gen_mode, 4, 3, count);
    write_xf_reg(0x1009, count);
    s.dirty |= kDirtyGenMode;
}

// Channels 4 and 5 stand for a colour and alpha pair: 4 sets controls 0 and 2, and 5 sets 1 and 3.
// Numbers above 5 write nothing.
void gx_set_channel_control(uint32_t channel, bool lighting, uint32_t ambient_source, uint32_t material_source,
                            uint8_t light_mask, uint32_t diffuse_function, uint32_t attenuation_function) {
    auto one = [&](uint32_t c) {
        channel_control_one(c, lighting, ambient_source, material_source, light_mask, diffuse_function,
                            attenuation_function);
    };
    if (channel == 4) {
        one(0);
        one(2);
    } else if (channel == 5) {
        one(1);
        one(3);
    } else if (channel < 4) {
        one(channel);
    }
}

void gx_set_channel_ambient_color(uint32_t channel, GXColor color) {
    channel_color(channel, color, 0x100A, api_state().ambient_colors);
}

void gx_set_channel_material_color(uint32_t channel, GXColor color) {
    channel_color(channel, color, 0x100C, api_state().material_colors);
}

void gx_init_light_color(GXLightObject* light, GXColor color) { light->color = color; }

void gx_init_light_position(GXLightObject* light, float x, float y, float z) {
    light->px = x;
    light->py = y;
    light->pz = z;
}

// The direction is stored negated, so code that fills nx, ny and nz directly must supply the
// opposite of the way the light points.
void gx_init_light_direction(GXLightObject* light, float x, float y, float z) {
    light->nx = -x;
    light->ny = -y;
    light->nz = -z;
}

void gx_init_light_attenuation(GXLightObject* light, float a0, float a1, float a2, float k0, float k1, float k2) {
    gx_init_light_angle_attenuation(light, a0, a1, a2);
    gx_init_light_distance_coefficients(light, k0, k1, k2);
}

void gx_init_light_angle_attenuation(GXLightObject* light, float a0, float a1, float a2) {
    light->a0 = a0;
    light->a1 = a1;
    light->a2 = a2;
}

void gx_init_light_distance_coefficients(GXLightObject* light, float k0, float k1, float k2) {
    light->k0 = k0;
    light->k1 = k1;
    light->k2 = k2;
}

// Picks k values so that 1 / (k0 + k1 d + k2 d^2) equals b at distance d. For d = 10 and b = 0.5,
// function 1 gives k1 = 0.1, function 2 gives 0.05 and 0.005, and function 3 gives k2 = 0.01; the
// divisor is 2 each time.
void gx_init_light_distance_attenuation(GXLightObject* light, float d, float b, uint32_t function) {
    float k0 = 1, k1 = 0, k2 = 0;
    if (!(d < 0 || b < 0 || b >= 1) && function >= 1 && function <= 3) {
        float r = 1 - b;
        switch (function) {
        case 1: k1 = r / (b * d); break;
        case 2:
            k1 = 0.5f * r / (b * d);
            k2 = 0.5f * r / (b * d * d);
            break;
        default: k2 = r / (b * d * d); break;
        }
    }
    gx_init_light_distance_coefficients(light, k0, k1, k2);
}

void gx_init_light_spot(GXLightObject* light, float cutoff, uint32_t function) {
    // These defaults make the angle factor a constant 1, so an unknown function or a cut-off
    // outside the range gives no cone.
    float a0 = 1, a1 = 0, a2 = 0;
    if (cutoff > 0 && cutoff <= 90 && function >= 1 && function <= 6) {
        // The polynomial takes x, the cosine of the angle to the light's axis, so the cut-off in
        // degrees becomes a cosine too. At 60 degrees c = 0.5, e = 0.5 and q = 0.25.
        float c = std::cos(cutoff * 3.1415927f / 180.f);
        float e = 1 - c;
        float q = e * e;
        switch (function) {
        case 1:
            a0 = -1000 * c;
            a1 = 1000;
            a2 = 0;
            break;
        case 2:
            // This is (x - c) / (1 - c). With a cut-off of 60 degrees a0 = -1 and a1 = 2, giving 0
            // at x = 0.5 and 1 at x = 1.
            a0 = -c / e;
            a1 = 1 / e;
            a2 = 0;
            break;
        case 3:
            a0 = 0;
            a1 = -c / e;
            a2 = 1 / e;
            break;
        case 4:
            // Sharp: a0 + a1 x + a2 x^2 is 0 at the cut-off and 1 at x = 1, as for the other shapes.
            a0 = c * (c - 2) / q;
            a1 = 2 / q;
            a2 = -1 / q;
            break;
        case 5:
            // Ring 1: a0 = -4c/q makes the ring 0 at both the cut-off and x = 1.
            a0 = -4 * c / q;
            a1 = 4 * (1 + c) / q;
            a2 = -4 / q;
            break;
        default:
            // Equals 1 - 2 (x - c)^2 / q, which peaks at 1 on the cut-off itself.
            a0 = 1 - 2 * c * c / q;
            a1 = 4 * c / q;
            a2 = -2 / q;
            break;
        }
    }
    gx_init_light_angle_attenuation(light, a0, a1, a2);
}

// Models a light at infinity by placing it 1048576 units against the direction. The stored vector
// is the normalised half angle between the reversed direction and the +z view axis: direction (0,
// 0, -1) gives (0, 0, 1).
void gx_init_light_specular_direction(GXLightObject* light, float nx, float ny, float nz) {
    gx_init_light_position(light, nx * -1048576.f, ny * -1048576.f, nz * -1048576.f);
    float hx = -nx, hy = -ny, hz = 1 - nz;
    float dot = hx * hx + hy * hy + hz * hz;
    // Happens for direction (0, 0, 1), where the two vectors cancel and have no half angle; the
    // zero vector avoids dividing by zero.
    if (dot == 0) {
        light->nx = light->ny = light->nz = 0;
    } else {
        float inv = 1.f / std::sqrt(dot);
        light->nx = hx * inv;
        light->ny = hy * inv;
        light->nz = hz * inv;
    }
}

void gx_init_light_specular_direction_half_angle(GXLightObject* light, float nx, float ny, float nz, float hx, float hy,
                                                 float hz) {
    gx_init_light_position(light, nx * -1048576.f, ny * -1048576.f, nz * -1048576.f);
    // Stored exactly as passed, without normalising.
    light->nx = hx;
    light->ny = hy;
    light->nz = hz;
}

void gx_load_light_object(const GXLightObject* light, uint32_t light_id) {
    // light_id is a bit mask, and its highest set bit selects the slot: 0x08 gives slot 3 at
    // address 0x630. Zero is handled apart because __builtin_clz(0) is undefined.
    uint32_t slot = light_id == 0 ? 0 : 31 - static_cast<uint32_t>(__builtin_clz(light_id));
    slot &= 7;
    write_xf_header(static_cast<uint16_t>(0x600 + 16 * slot), 16);
    // Three zero words, the colour and twelve floats make up the 16 words announced in the header.
    gx_write_u32(0);
    gx_write_u32(0);
    gx_write_u32(0);
    gx_write_u32(pack_color(light->color));
    for (float f : {light->a0, light->a1, light->a2, light->k0, light->k1, light->k2, light->px, light->py, light->pz,
                    light->nx, light->ny, light->nz}) {
        gx_write_f32(f);
    }
}
