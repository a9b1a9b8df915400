// The GX interface's shadow of the registers that several calls share, and the console's
// caller-allocated records.
#pragma once

#include <array>
#include <cstdint>

#include "console/gx/gx_render_mode.h"

struct GXFifoObject {
    uint8_t pad[128];
};

struct GXColor {
    uint8_t r, g, b, a;
};

struct GXColorS10 {
    int16_t r, g, b, a;
};

struct GXLightObject {
    GXColor color;
    float a0, a1, a2;
    float k0, k1, k2;
    float px, py, pz;
    float nx, ny, nz;
};

struct GXTextureObject {
    uint32_t mode0;
    uint32_t mode1;
    uint32_t image0;
    uint32_t image3;
    uint64_t user_data;
    const void* data;
    uint32_t width;
    uint32_t height;
    uint32_t format;
    uint32_t tlut;
    uint32_t object_id;
    uint32_t generation;
    uint8_t flags;
};

struct GXPaletteObject {
    uint32_t mode0;
    uint32_t load;
    uint16_t entry_count;
    const void* data;
    uint32_t format;
    uint32_t object_id;
    uint32_t generation;
};

namespace vantor::gx {

// Dirty groups of the shadow: written just before the next primitive, list boundary or flush.
enum : uint32_t {
    kDirtyTexCoordScales = 0x01,
    kDirtyIndirectMask = 0x02,
    kDirtyGenMode = 0x04,
    kDirtyVertexDescriptor = 0x08,
    kDirtyVertexFormats = 0x10,
};

struct ApiState {
    uint32_t vcd_low = 0, vcd_high = 0;
    std::array<uint32_t, 8> vat_a{}, vat_b{}, vat_c{};
    uint32_t line_point = 0;
    uint32_t matrix_index_a = 0, matrix_index_b = 0;
    std::array<uint32_t, 2> ambient_colors{};
    std::array<uint32_t, 2> material_colors{};
    std::array<uint32_t, 8> s_scale{};
    std::array<uint32_t, 8> t_scale{};
    uint8_t manual_scale_mask = 0;
    std::array<uint32_t, 2> scissor{};
    std::array<uint32_t, 8> tev_order{};
    uint32_t ind_ref = 0;
    uint32_t ind_mask = 0;
    std::array<uint32_t, 2> ind_scale{};
    std::array<uint32_t, 16> tev_color_env{};
    std::array<uint32_t, 16> tev_alpha_env{};
    std::array<uint32_t, 8> tev_ksel{};
    uint32_t blend_mode = 0;
    uint32_t const_alpha = 0;
    uint32_t z_mode = 0;
    uint32_t pixel_control = 0;
    uint32_t copy_control = 0;
    uint32_t alpha_read_mode = 0;
    uint32_t gen_mode = 0;
    std::array<uint32_t, 8> bound_size{};
    std::array<uint32_t, 8> bound_mode{};
    std::array<uint32_t, 16> tev_stage_map{};
    uint32_t normal_type = 0;
    uint8_t normal_present = 0, nbt_present = 0;
    uint32_t projection_type = 0;
    std::array<float, 6> projection{};
    std::array<float, 6> viewport{};
    uint8_t dirty_vertex_formats = 0;
    uint32_t dirty = 0;
};

// The current shadow (one static instance, reset by gx_init).
ApiState& api_state();

// Register writes through the stream writers.
void write_bp_image(uint32_t image);
void write_bp_reg(uint8_t id, uint32_t value);
void write_cp_reg(uint8_t id, uint32_t value);
void write_xf_reg(uint16_t address, uint32_t value);
void write_xf_header(uint16_t address, uint32_t count);
void write_vantor_header(uint16_t subcommand);

// Replaces bits [lo, lo + n) of word with value.
constexpr uint32_t set_bits(uint32_t word, unsigned lo, unsigned n, uint32_t value) {
    uint32_t mask = ((n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1)) << lo);
    return (word & ~mask) | ((value << lo) & mask);
}

// Dirty-group writers.
void gx_update_tex_coord_scales();
void gx_write_indirect_mask();
void gx_write_gen_mode();
void gx_write_vertex_descriptor();
void gx_write_vertex_formats();
void gx_scale_tex_coord_from_map(uint32_t map, uint32_t coordinate);
void gx_write_matrix_index(uint32_t n);
void gx_begin_vertex_data(uint16_t count);

// Object ids of texture and palette objects.
uint32_t next_texture_object_id();
uint32_t next_palette_object_id();
void recycle_texture_object_id(uint32_t id);
void recycle_palette_object_id(uint32_t id);
void reset_object_ids();
void set_next_object_ids_for_testing(uint32_t texture, uint32_t palette);

// Pending frame mode (-1 = none), taken by the back end at frame start.
int32_t take_requested_frame_mode();

} // namespace vantor::gx
