// The decoded GX register state: written by the register handlers on the decoding thread,
// read by the draw path and the back end.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>

namespace vantor::gfx {
struct TextureRef;
}

namespace vantor::gx {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    bool operator==(const Vec4&) const = default;
};
using Mat3x4 = std::array<std::array<float, 4>, 3>;

struct PosNrmMatrix {
    Mat3x4 pos{};
    Mat3x4 nrm{}; // 3 x 3, rows padded to 4
};

struct AlphaCompare {
    uint32_t comp0 = 7, ref0 = 0, op = 0, comp1 = 7, ref1 = 0;
};

struct ChannelControl {
    uint32_t mat_src = 0, amb_src = 0, diff_fn = 0, attn_fn = 2;
    bool enabled = false;
};

struct ChannelColors {
    Vec4 material;
    Vec4 ambient;
    uint8_t light_mask = 0;
};

struct Light {
    Vec4 pos, dir, color, cos_att, dist_att;
};

struct TevStage {
    uint32_t color_a = 15, color_b = 15, color_c = 15, color_d = 15;
    uint32_t alpha_a = 7, alpha_b = 7, alpha_c = 7, alpha_d = 7;
    uint32_t color_op = 0, color_bias = 0, color_scale = 0, color_out = 0;
    bool color_clamp = true;
    uint32_t alpha_op = 0, alpha_bias = 0, alpha_scale = 0, alpha_out = 0;
    bool alpha_clamp = true;
    uint32_t k_color_sel = 0, k_alpha_sel = 0;
    uint32_t tex_coord = 255, tex_map = 255, channel = 255;
    uint32_t ras_swap = 0, tex_swap = 0;
    uint32_t ind_stage = 0, ind_format = 0, ind_bias = 0, ind_alpha = 0, ind_matrix = 0, ind_wrap_s = 0, ind_wrap_t = 0;
    bool ind_lod_unmodified = false, ind_add_prev = false;
};

struct TextureMap {
    uint32_t mode0 = 0, mode1 = 0, image0 = 0xFFFFFFFF, image3 = 0;
    uint64_t data = 0;
    uint32_t width = 0, height = 0, format = 0xFFFFFFFF, tlut = 0, object_id = 0, generation = 0;
    uint8_t flags = 0; // bit 0 mipmap; bit 7 released while bound
};

struct Palette {
    uint32_t load_address = 0;
    uint16_t entry_count = 0;
    uint64_t data = 0;
    uint32_t format = 0, object_id = 0, generation = 0;
    uint8_t flags = 0; // bit 7 released
};

struct TexGen {
    uint32_t type = 1, source = 21, matrix = 60, post_matrix = 125;
    uint8_t normalize = 0, emboss_source = 0;
};

struct TexCoordScale {
    uint16_t scale_s = 0, scale_t = 0;
    uint8_t bias_s = 0, bias_t = 0, cyl_wrap_s = 0, cyl_wrap_t = 0, line_offset = 0, point_offset = 0;
};

struct VertexAttrFormat {
    uint32_t count = 0, type = 0, frac = 0;
};

struct SwapTable {
    uint32_t red = 0, green = 1, blue = 2, alpha = 3;
};

struct IndStage {
    uint32_t tex_coord = 0, tex_map = 0, scale_s = 0, scale_t = 0;
};

struct IndMatrix {
    std::array<float, 6> m{}; // by column: m00, m10, m01, m11, m02, m12
    int8_t scale_exp = 0;
    uint8_t raw_scale = 0;
};

struct StorageRange {
    uint32_t offset = 0, size = 0;
};

struct VertexArray {
    uint64_t data = 0;
    uint32_t size = 0;
    uint8_t stride = 0;
    uint8_t little_endian = 1;
    StorageRange storage;
};

// Destination of EFB copies: the copy key names the copy texture (address, its size scaled to
// the render target, copy format).
struct CopyKey {
    uint64_t address = 0;
    uint32_t width = 0, height = 0, format = 0;
    bool operator==(const CopyKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const CopyKey& k) {
        return H::combine(std::move(h), k.address, k.width, k.height, k.format);
    }
};

// Texture made by an EFB copy, keyed by its destination address; `sequence` counts the copies
// into the texture. The EFB-copy command writes the copy's console size and pixel format.
struct CopyDestination {
    std::shared_ptr<gfx::TextureRef> texture;
    uint32_t sequence = 0;
    CopyKey key;
    uint32_t width = 0, height = 0, pixel_format = 0;
};
using CopyTexture = CopyDestination;

// The texture bound to a texture map: its handle (may be empty), the map's record as bound
// (format = the code of the texture actually bound) and the texture-cache generation then.
struct BoundTexture {
    std::shared_ptr<gfx::TextureRef> texture;
    TextureMap record;
    uint64_t generation = 0;
};

struct VertexSizeCache {
    uint16_t size = 0;
    int32_t format = 8; // 8 = none
};

struct RegisterState {
    std::array<PosNrmMatrix, 10> pos_nrm_matrices{};
    uint32_t pos_matrix_index = 0;
    std::array<float, 16> projection{};
    uint32_t projection_type = 0;
    uint8_t fog_type = 0;
    float fog_a = 0, fog_b = 0.5f, fog_c = 0;
    Vec4 fog_color;
    std::array<uint16_t, 10> fog_range_values{};
    int16_t fog_range_center = 0;
    uint8_t fog_range_enabled = 0;
    uint32_t fog_a_raw = 0, fog_b_magnitude = 0, fog_b_shift = 0;
    uint32_t cull_mode = 2;
    uint8_t line_width = 0, point_size = 0;
    uint32_t line_tex_offset = 0, point_tex_offset = 0;
    uint8_t half_aspect = 0;
    uint32_t blend_mode = 0, blend_src = 4, blend_dst = 5, logic_op = 0;
    uint32_t z_compare = 3;
    Vec4 clear_color{0, 0, 0, 1};
    uint32_t clear_z = 0xFFFFFF;
    uint32_t pixel_format = 0;
    uint32_t z_format = 0;
    uint8_t z_compare_before_texture = 0;
    int32_t dst_alpha = 0;
    AlphaCompare alpha_compare;
    std::array<Vec4, 4> tev_colors{};
    std::array<Vec4, 4> tev_konst{};
    std::array<ChannelControl, 4> channels{};
    std::array<ChannelColors, 4> channel_colors{};
    std::array<Light, 8> lights{};
    std::array<TevStage, 16> tev_stages{};
    std::array<TextureMap, 8> texture_maps{};
    std::array<Palette, 20> tluts{};
    std::array<Mat3x4, 10> texture_matrices{};
    std::array<Mat3x4, 20> post_matrices{};
    std::array<TexGen, 8> tex_gens{};
    std::array<TexCoordScale, 8> tex_coord_scales{};
    std::array<uint32_t, 26> vertex_descriptor{};
    std::array<std::array<VertexAttrFormat, 26>, 8> vertex_formats{};
    std::array<SwapTable, 4> swap_tables{SwapTable{0, 1, 2, 3}, SwapTable{0, 0, 0, 3}, SwapTable{1, 1, 1, 3},
                                         SwapTable{2, 2, 2, 3}};
    std::array<IndStage, 4> ind_stages{};
    std::array<IndMatrix, 3> ind_matrices{};
    std::array<VertexArray, 26> arrays{};
    uint8_t z_enable = 1, z_update = 1, color_update = 1, alpha_update = 1;
    uint8_t num_channels = 0, num_tev_stages = 0, num_ind_stages = 0, num_tex_gens = 0;
    std::array<float, 5> depth_bias{};
    uint32_t frame_mode = 0;
    std::array<float, 6> gx_viewport{0, 0, 640, 480, 0, 1};
    std::array<float, 6> target_viewport{0, 0, 640, 480, 0, 1};
    std::array<uint32_t, 4> gx_scissor{0, 0, 640, 480};
    std::array<uint32_t, 4> target_scissor{0, 0, 640, 480};
    std::array<uint32_t, 4> copy_source{};
    uint32_t copy_format = 0, copy_width = 0, copy_height = 0;
    uint8_t copy_destination_set = 0;
    uint64_t copy_destination = 0;
    std::unordered_map<uint64_t, CopyDestination> copy_textures;
    std::array<BoundTexture, 8> bound_textures{};
    uint8_t pipeline_priority = 0;
    VertexSizeCache vertex_size_cache;
    uint8_t dirty = 15;
    std::array<uint32_t, 256> bp{};
    std::bitset<256> bp_written;
    std::array<uint32_t, 256> cp{};
    std::bitset<256> cp_written;
    std::array<uint32_t, 88> xf{};
    std::bitset<88> xf_written;

    RegisterState();
};

// The one process-wide instance.
RegisterState& register_state();
// Puts the state back to its initial values (start-up and tests).
void reset_register_state();

} // namespace vantor::gx
