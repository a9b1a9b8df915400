// The console's GX interface as the game calls it. Every call encodes its state as command
// stream bytes into the current output: the display list being recorded, else the FIFO.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/gx/api_state.h"
#include "console/gx/fifo.h"

namespace vantor::gfx {
// Declared here by name only, since this header just passes pointers to it; code that reads the
// statistics needs the full definition.
struct FrameStats;
}

using GXMtx34 = const float (*)[4]; // 3 x 4, row by row
using GXMtx44 = const float (*)[4]; // 4 x 4, row by row
using GXDrawDoneCallback = void (*)();

// One entry of the list given to gx_set_vertex_descriptors. The call takes no count, so the list
// itself must mark its end, which in GX is an entry whose attr is GX_VA_NULL.
struct GXVtxDescList {
    uint32_t attr;
    uint32_t type;
};
// One entry of the list given to gx_set_vertex_attr_formats, ended the same way as GXVtxDescList.
// For fixed-point components frac is the number of fractional bits: a raw 384 with frac 8 is read
// as 384 / 256 = 1.5.
struct GXVtxAttrFmtList {
    uint32_t attr;
    uint32_t cnt;
    uint32_t type;
    uint32_t frac;
};

// --- State, initialisation and flushing ---
GXFifoObject* gx_init(void* fifo_memory, uint32_t size);
void gx_flush_dirty_state();
void gx_write_dirty_state();
void gx_prepare_draw();
void gx_flush();
void gx_draw_done();
void gx_set_draw_done();
GXDrawDoneCallback gx_set_draw_done_callback(GXDrawDoneCallback callback);
void gx_pixel_mode_sync();
void gx_resend_indirect_mask();
// From here to gx_end_display_list the stream writers append to the caller's buffer instead of the
// FIFO, so state calls made in between are recorded in the list. Nothing is returned, so the call
// itself does not tell the caller whether recording began.
void gx_begin_display_list(void* buffer, uint32_t capacity);
uint32_t gx_end_display_list();
void gx_call_display_list(const void* list, uint32_t size);
void gx_set_cpu_fifo(GXFifoObject* fifo);
void gx_set_gp_fifo(GXFifoObject* fifo);
GXFifoObject* gx_get_cpu_fifo();
GXFifoObject* gx_get_gp_fifo();
void gx_get_fifo_pointers(GXFifoObject* fifo, void** out_read, void** out_write);
void gx_get_gp_status(uint8_t* overflow_high, uint8_t* underflow_low, uint8_t* read_idle, uint8_t* command_idle,
                      uint8_t* breakpoint);
void gx_init_fifo_base(GXFifoObject* fifo, void* base, uint32_t size);
void gx_init_fifo_pointers(GXFifoObject* fifo, void* read, void* write);
void gx_save_cpu_fifo(GXFifoObject* fifo);
void gx_copy_display(void* destination, bool clear);
void gx_set_display_copy_gamma(uint32_t gamma);
// The bounds in the parameter list are not enforced by the language: both arrays arrive as plain
// pointers, so the caller must supply twelve coordinate pairs and seven filter weights.
void gx_set_copy_filter(uint8_t aa, const uint8_t sample_pattern[12][2], bool vf, const uint8_t vfilter[7]);
void gx_set_display_copy_destination(uint16_t width, uint16_t height);
void gx_set_display_copy_frame_to_field(uint32_t mode);
void gx_set_display_copy_source(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
// The result is the number of output lines that the scaled copy produces, which the caller needs
// to size the display buffer.
uint32_t gx_set_display_copy_y_scale(float y_scale);
void gx_set_z_texture(uint32_t operation, uint32_t format, uint32_t bias);
void gx_invalidate_texture_cache();

// --- Vertex description and primitives ---
void gx_set_vertex_descriptor(uint32_t attribute, uint32_t type);
void gx_set_vertex_descriptors(const GXVtxDescList* list);
void gx_clear_vertex_descriptors();
void gx_set_vertex_attr_format(uint32_t format, uint32_t attribute, uint32_t count, uint32_t type, uint8_t fraction);
void gx_set_vertex_attr_formats(uint32_t format, const GXVtxAttrFmtList* list);
// Element i of an indexed attribute starts at data + i * stride, so with a stride of 12 index 3 is
// at byte 36. The stride is eight bits wide, which limits it to 255 bytes.
void gx_set_vertex_array(uint32_t attribute, const void* data, uint32_t size, uint8_t stride, uint8_t little_endian);
void gx_invalidate_vertex_cache();
// Starts a primitive of exactly count vertices. The caller must then write every vertex in full,
// with its attributes in GX's fixed attribute order and in the sizes set by the descriptors and
// the chosen format. The data carries no tags, so one missing or extra field shifts everything
// decoded after it.
void GXBegin(uint8_t primitive, uint8_t format, uint16_t count);
// The two counts are independent because indices let vertices be shared: two triangles with a
// common edge need four vertices and six indices. Indices are 16 bits wide, so they cannot address
// a vertex above 65535.
void GXBeginIndexed(uint8_t format, uint16_t vertex_count, const uint16_t* indices, uint32_t index_count);
void GXEnd();

// Immediate vertex writers.
inline void gx_position_3f32(float x, float y, float z) {
    gx_write_f32(x);
    gx_write_f32(y);
    gx_write_f32(z);
}
// Writes two components only; the position format must be declared with two components too, or the
// decoder would take the next field as the third.
inline void gx_position_2f32(float x, float y) {
    gx_write_f32(x);
    gx_write_f32(y);
}
// The casts keep the low eight bits, so -1 becomes 0xFF and a signed format reads it back as -1.
// Values outside -128 to 127 wrap. Single bytes have no byte order, so the three can go out as one
// block.
inline void gx_position_3s8(int32_t x, int32_t y, int32_t z) {
    uint8_t b[3] = {uint8_t(x), uint8_t(y), uint8_t(z)};
    gx_write_bytes(b, 3);
}
// Negative values survive the unsigned cast as two's complement: -2 is written as the bytes FF FE.
// Values are not clamped, so 40000 would be read back as -25536.
inline void gx_position_2s16(int32_t x, int32_t y) {
    gx_write_u16(uint16_t(x));
    gx_write_u16(uint16_t(y));
}
// Same two-field layout as the signed variant; only the declared component type tells the decoder
// how to read the bits. 65536 wraps to 0.
inline void gx_position_2u16(uint32_t x, uint32_t y) {
    gx_write_u16(uint16_t(x));
    gx_write_u16(uint16_t(y));
}
// Can share the position writer because the stream holds only values. What makes these bytes a
// normal is their place in the vertex, not the function that wrote them.
inline void gx_normal_3f32(float x, float y, float z) { gx_position_3f32(x, y, z); }
// The array fixes the byte order in the stream as red, green, blue, alpha, whatever the byte order
// of the host.
inline void gx_color_4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t c[4] = {r, g, b, a};
    gx_write_bytes(c, 4);
}
// Red belongs in the top byte. The big-endian writer turns 0x11223344 into the bytes 11 22 33 44,
// the same as gx_color_4u8(0x11, 0x22, 0x33, 0x44).
inline void gx_color_1u32(uint32_t rgba) { gx_write_u32(rgba); }
inline void gx_tex_coord_2f32(float s, float t) { gx_position_2f32(s, t); }
inline void gx_tex_coord_2s16(int32_t s, int32_t t) { gx_position_2s16(s, t); }
inline void gx_tex_coord_2u16(uint32_t s, uint32_t t) { gx_position_2u16(s, t); }
// Wraps in the same way as gx_position_3s8: only the low byte of each argument reaches the stream.
inline void gx_tex_coord_2s8(int32_t s, int32_t t) {
    uint8_t b[2] = {uint8_t(s), uint8_t(t)};
    gx_write_bytes(b, 2);
}
// Going through the signed variant loses nothing, since both conversions keep the low byte: 200
// ends up as 0xC8 either way.
inline void gx_tex_coord_2u8(uint32_t s, uint32_t t) { gx_tex_coord_2s8(int32_t(s), int32_t(t)); }
// The rest of the family, for the remaining attribute and component combinations.
inline void gx_vertex_1x8(uint32_t a) { gx_write_u8(uint8_t(a)); }
// The gx_vertex_* writers are named by component count and width instead of by attribute. They
// take unsigned arguments, yet serve signed formats as well, because the bit pattern is passed
// through unchanged.
inline void gx_vertex_2x8(uint32_t a, uint32_t b) { gx_tex_coord_2s8(int32_t(a), int32_t(b)); }
inline void gx_vertex_3x8(uint32_t a, uint32_t b, uint32_t c) { gx_position_3s8(int32_t(a), int32_t(b), int32_t(c)); }
inline void gx_vertex_1x16(uint32_t a) { gx_write_u16(uint16_t(a)); }
inline void gx_vertex_2x16(uint32_t a, uint32_t b) { gx_position_2u16(a, b); }
// Makes three separate writes because each component has to be byte-swapped on its own; swapping
// them as a block would also reverse their order.
inline void gx_vertex_3x16(uint32_t a, uint32_t b, uint32_t c) {
    gx_write_u16(uint16_t(a));
    gx_write_u16(uint16_t(b));
    gx_write_u16(uint16_t(c));
}
inline void gx_vertex_1f32(float a) { gx_write_f32(a); }
inline void gx_vertex_2f32(float a, float b) { gx_position_2f32(a, b); }
inline void gx_vertex_3f32(float a, float b, float c) { gx_position_3f32(a, b, c); }
// Built from two pairs, so the stream order stays a, b, c, d and sixteen bytes are written.
inline void gx_vertex_4f32(float a, float b, float c, float d) {
    gx_position_2f32(a, b);
    gx_position_2f32(c, d);
}
inline void gx_vertex_1u32(uint32_t a) { gx_write_u32(a); }
// Writes eight bytes whatever the host's pointer width, so the field has a fixed size. The stream
// holds the address and not the data behind it, so that memory must stay valid for as long as
// these bytes may still be decoded.
inline void gx_vertex_pointer(const void* p) { gx_write_u64(reinterpret_cast<uintptr_t>(p)); }
inline void gx_color_4f32(float r, float g, float b, float a) {
    // Truncates instead of rounding: 1.0 gives 255 and 0.5 gives 127, from 127.5. The detour
    // through int64_t makes values moderately outside 0 to 1 wrap modulo 256, since converting an
    // out-of-range float straight to uint8_t is undefined. An input of -0.5 gives -127 and so 129;
    // callers that want clamping must do it first.
    auto to_byte = [](float v) { return uint8_t(static_cast<int64_t>(double(v) * 255.0)); };
    gx_color_4u8(to_byte(r), to_byte(g), to_byte(b), to_byte(a));
}

// --- Transform, projection, viewport, culling and lighting ---
void gx_load_position_matrix(GXMtx34 matrix, uint32_t id);
// Takes a 3 x 4 matrix like the position load, but normals use only its left 3 x 3 part, as a
// translation has no meaning for a direction.
void gx_load_normal_matrix(GXMtx34 matrix, uint32_t id);
void gx_load_texture_matrix(GXMtx34 matrix, uint32_t id, uint32_t type);
// Puts an index in the stream instead of the matrix; the matrix itself is looked up in the array
// set for position matrices, so that array must be set first.
void gx_load_position_matrix_indexed(uint16_t index, uint32_t id);
void gx_load_normal_matrix_indexed(uint16_t index, uint32_t id);
void gx_set_current_matrix(uint32_t id);
void gx_set_projection(GXMtx44 matrix, uint32_t type);
// The compact form of a projection: the type first, then the six matrix entries that vary. The
// other entries follow from whether the type is perspective or orthographic.
void gx_set_projection_values(const float values[7]);
void gx_set_viewport(float left, float top, float width, float height, float near_z, float far_z);
void gx_set_viewport_jitter(float left, float top, float width, float height, float near_z, float far_z,
                            uint32_t field);
// Works from its arguments and not from loaded state. The projection uses the seven-value form of
// gx_set_projection_values, and the viewport is left, top, width, height, near, far.
void gx_project_point(float x, float y, float z, GXMtx34 matrix, const float projection[7], const float viewport[6],
                      float* out_x, float* out_y, float* out_z);
void gx_set_scissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void gx_set_scissor_box_offset(int32_t x, int32_t y);
void gx_set_cull_mode(uint32_t mode);
void GXSetClipMode(uint32_t mode);
void gx_set_coplanar(bool enable);
void gx_set_channel_count(uint8_t count);
// The light mask has one bit per light, so lights 0 and 2 together are 0x05. With lighting off,
// the channel takes its colour straight from the material source.
void gx_set_channel_control(uint32_t channel, bool lighting, uint32_t ambient_source, uint32_t material_source,
                            uint8_t light_mask, uint32_t diffuse_function, uint32_t attenuation_function);
void gx_set_channel_ambient_color(uint32_t channel, GXColor color);
void gx_set_channel_material_color(uint32_t channel, GXColor color);
// The gx_init_light_* calls only fill in the caller's object. A later change to it affects drawing
// only after gx_load_light_object is called again.
void gx_init_light_color(GXLightObject* light, GXColor color);
void gx_init_light_position(GXLightObject* light, float x, float y, float z);
void gx_init_light_direction(GXLightObject* light, float x, float y, float z);
// The a values weight the angle term a0 + a1 * cos + a2 * cos², and the k values form the divisor
// k0 + k1 * d + k2 * d². With k = (1, 0, 0.25) a point at distance 2 gets 1 / (1 + 1) = 0.5.
void gx_init_light_attenuation(GXLightObject* light, float a0, float a1, float a2, float k0, float k1, float k2);
void gx_init_light_angle_attenuation(GXLightObject* light, float a0, float a1, float a2);
void gx_init_light_distance_coefficients(GXLightObject* light, float k0, float k1, float k2);
// Derives the three k coefficients from a more intuitive pair: the fraction of brightness that
// should remain at the reference distance.
void gx_init_light_distance_attenuation(GXLightObject* light, float reference_distance, float reference_brightness,
                                        uint32_t function);
// Derives the three a coefficients from a cone angle in degrees, so it replaces any set earlier
// through gx_init_light_attenuation.
void gx_init_light_spot(GXLightObject* light, float cutoff_degrees, uint32_t function);
void gx_init_light_specular_direction(GXLightObject* light, float nx, float ny, float nz);
void gx_init_light_specular_direction_half_angle(GXLightObject* light, float nx, float ny, float nz, float hx, float hy,
                                                 float hz);
// The light is named by its mask bit and not by its number, in the same form as the mask of
// gx_set_channel_control.
void gx_load_light_object(const GXLightObject* light, uint32_t light_id);

// --- Textures, palettes and copies ---
void gx_init_texture_object(GXTextureObject* object, const void* data, uint16_t width, uint16_t height, uint32_t format,
                            uint32_t wrap_s, uint32_t wrap_t, bool mipmap);
// The object stores the name of a palette slot and not the palette, so a palette must be loaded
// under that name before drawing.
void gx_init_indexed_texture_object(GXTextureObject* object, const void* data, uint16_t width, uint16_t height,
                                    uint32_t format, uint32_t wrap_s, uint32_t wrap_t, bool mipmap,
                                    uint32_t palette_name);
void gx_set_texture_object_data(GXTextureObject* object, const void* data);
void gx_init_texture_object_lod(GXTextureObject* object, uint32_t min_filter, uint32_t mag_filter, float min_lod,
                                float max_lod, float lod_bias, bool bias_clamp, bool edge_lod, uint32_t max_anisotropy);
void gx_set_texture_object_wrap_mode(GXTextureObject* object, uint32_t s, uint32_t t);
void gx_set_texture_object_filter(GXTextureObject* object, uint32_t min_filter, uint32_t mag_filter);
void gx_set_texture_object_lod_bias(GXTextureObject* object, float bias);
void gx_set_texture_object_min_lod(GXTextureObject* object, float lod);
void gx_set_texture_object_max_lod(GXTextureObject* object, float lod);
void gx_set_texture_object_edge_lod(GXTextureObject* object, bool enable);
void gx_set_texture_object_bias_clamp(GXTextureObject* object, bool enable);
void gx_set_texture_object_max_aniso(GXTextureObject* object, uint32_t value);
void gx_set_texture_object_palette(GXTextureObject* object, uint32_t name);
void gx_set_texture_object_user_data(GXTextureObject* object, void* pointer);
uint32_t gx_get_texture_object_min_filter(const GXTextureObject* object);
uint32_t gx_get_texture_object_mag_filter(const GXTextureObject* object);
float gx_get_texture_object_min_lod(const GXTextureObject* object);
float gx_get_texture_object_max_lod(const GXTextureObject* object);
float gx_get_texture_object_lod_bias(const GXTextureObject* object);
bool gx_get_texture_object_bias_clamp(const GXTextureObject* object);
bool gx_get_texture_object_edge_lod(const GXTextureObject* object);
uint32_t gx_get_texture_object_max_aniso(const GXTextureObject* object);
bool gx_get_texture_object_mipmap(const GXTextureObject* object);
void* gx_get_texture_object_user_data(const GXTextureObject* object);
void gx_get_texture_object_lod_all(const GXTextureObject* object, uint32_t* min_filter, uint32_t* mag_filter,
                                   float* min_lod, float* max_lod, float* lod_bias, bool* bias_clamp, bool* edge_lod,
                                   uint32_t* max_anisotropy);
void gx_load_texture_object(GXTextureObject* object, uint32_t map);
void gx_send_texture_object(const GXTextureObject* object, uint32_t map);
void gx_release_texture_object(GXTextureObject* object);
void gx_invalidate_texture_data(const void* pointer);
// GX textures are stored in whole tiles, so dimensions round up. A 5 x 5 image in a 16-bit format
// with 4 x 4 tiles takes four tiles of 32 bytes, 128 in all, the same as an 8 x 8 one.
uint32_t gx_texture_buffer_size(uint16_t width, uint16_t height, uint32_t format, bool mipmap, uint8_t levels);
void gx_init_palette_object(GXPaletteObject* object, const void* data, uint32_t format, uint16_t entry_count);
void gx_set_palette_object_data(GXPaletteObject* object, const void* data);
void gx_load_palette_object(GXPaletteObject* object, uint32_t name);
void gx_send_palette_object(const GXPaletteObject* object, uint32_t name);
void gx_release_palette_object(GXPaletteObject* object);
void gx_set_tex_gen_count(uint8_t count);
void gx_set_tex_coord_gen_full(uint32_t coordinate, uint32_t type, uint32_t source, uint32_t matrix, bool normalise,
                               uint32_t post_matrix);
// The short form of gx_set_tex_coord_gen_full, for coordinates that need neither normalisation nor
// a second matrix.
void gx_set_tex_coord_gen(uint32_t coordinate, uint32_t type, uint32_t source, uint32_t matrix);
void gx_set_tex_coord_scale_manually(uint32_t coordinate, bool enable, uint16_t scale_s, uint16_t scale_t);
void gx_set_tex_coord_bias(uint32_t coordinate, bool s, bool t);
void gx_set_tex_coord_cylindrical_wrap(uint32_t coordinate, bool s, bool t);
void gx_enable_tex_offsets(uint32_t coordinate, bool line, bool point);
// These values matter to copies made with clear set, which reset the copied area afterwards, so
// set them before that copy. Depth is a 24-bit value.
void gx_set_copy_clear_values(GXColor color, uint32_t depth);
void gx_set_texture_copy_source(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void gx_set_texture_copy_destination(uint16_t width, uint16_t height, uint32_t format, bool mipmap);
// Uses the source rectangle and destination format in force at the call, so both must be set
// beforehand.
void gx_copy_efb_to_texture(void* destination, bool clear);
void gx_adjust_render_mode_for_overscan(const GXRenderMode* source, GXRenderMode* out, uint16_t horizontal,
                                        uint16_t vertical);
uint32_t gx_xfb_line_count(uint16_t efb_height, float y_scale);
// The counterpart of gx_xfb_line_count: it finds the scale that stretches the first height to the
// second.
float gx_y_scale_factor(uint16_t efb_height, uint16_t xfb_height);

// --- TEV, indirect texturing and pixel processing ---
void gx_set_tev_stage_count(uint8_t count);
void gx_set_tev_color_inputs(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void gx_set_tev_alpha_inputs(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
// The stage computes d plus or minus the blend (1 - c) * a + c * b, then applies bias and scale.
// With a = 0.2, b = 0.6, c = 0.5 and d = 0.1, adding without bias at scale 1 gives 0.1 + 0.4 =
// 0.5.
void gx_set_tev_color_op(uint32_t stage, uint32_t op, uint32_t bias, uint32_t scale, bool clamp, uint32_t out_register);
void gx_set_tev_alpha_op(uint32_t stage, uint32_t op, uint32_t bias, uint32_t scale, bool clamp, uint32_t out_register);
void gx_set_tev_preset_mode(uint32_t stage, uint32_t mode);
void gx_set_tev_stage_sources(uint32_t stage, uint32_t coordinate, uint32_t map, uint32_t channel);
void gx_set_tev_color(uint32_t reg, GXColor color);
// Components are signed and may run from -1024 to 1023, so a register can hold negative or
// over-bright values that the 8-bit form cannot express.
void gx_set_tev_color_s10(uint32_t reg, GXColorS10 color);
void gx_set_tev_konst_color(uint32_t reg, GXColor color);
void gx_set_tev_konst_color_select(uint32_t stage, uint32_t selection);
void gx_set_tev_konst_alpha_select(uint32_t stage, uint32_t selection);
void gx_set_tev_swap_mode(uint32_t stage, uint32_t rasterised_table, uint32_t texture_table);
// Defines a table that stages pick through gx_set_tev_swap_mode. Each argument names the source
// channel for that output, so naming alpha for red, green and blue shows alpha as grey.
void gx_set_tev_swap_table(uint32_t table, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
void gx_set_indirect_stage_count(uint32_t count);
void gx_set_indirect_stage_order(uint32_t stage, uint32_t coordinate, uint32_t map);
void gx_set_indirect_stage_scale(uint32_t stage, uint32_t scale_s, uint32_t scale_t);
// Every entry is multiplied by 2 to the power of scale_exponent, so 0.5 with exponent 1 acts as
// 1.0. The entries themselves must lie within -1 to 1.
void gx_set_indirect_matrix(uint32_t matrix, const float values[2][3], int8_t scale_exponent);
void gx_set_tev_indirect(uint32_t tev_stage, uint32_t indirect_stage, uint32_t format, uint32_t bias, uint32_t matrix,
                         uint32_t wrap_s, uint32_t wrap_t, bool add_previous, bool base_lod, uint32_t alpha_select);
void gx_set_tev_direct(uint32_t stage);
void gx_set_tev_indirect_bump_xyz(uint32_t stage, uint32_t indirect_stage, uint32_t matrix);
void gx_set_tev_indirect_bump_st(uint32_t stage, uint32_t indirect_stage, uint32_t matrix);
void gx_set_tev_indirect_repeat(uint32_t stage);
void gx_set_tev_indirect_warp(uint32_t stage, uint32_t indirect_stage, bool signed_offsets, bool replace_mode,
                              uint32_t matrix);
void gx_set_tev_indirect_tile(uint32_t stage, uint32_t indirect_stage, uint16_t tile_size_s, uint16_t tile_size_t,
                              uint16_t spacing_s, uint16_t spacing_t, uint32_t format, uint32_t matrix, uint32_t bias,
                              uint32_t alpha);
// The two comparisons are joined by the operation. With "greater than 0" AND "less than 200", an
// alpha of 100 passes and 220 is rejected.
void gx_set_alpha_compare(uint32_t compare0, uint8_t reference0, uint32_t operation, uint32_t compare1,
                          uint8_t reference1);
void gx_set_blend_mode(uint32_t type, uint32_t source_factor, uint32_t destination_factor, uint32_t logic_op);
void gx_set_color_update(bool enable);
void gx_set_alpha_update(bool enable);
void gx_set_dither(bool enable);
void gx_set_dst_alpha(bool enable, uint8_t alpha);
void gx_set_z_mode(bool enable, uint32_t function, bool update);
// Testing before texturing also writes depth before the alpha compare. Cut-out textures therefore
// need it after texturing, or their discarded pixels would still hide what lies behind them.
void gx_set_z_compare_location(bool before_texturing);
void GXSetPixelFmt(uint32_t pixel_format, uint32_t z_format);
void gx_set_fog(uint32_t type, float start_z, float end_z, float near_z, float far_z, GXColor color);
void gx_set_fog_color(GXColor color);
void gx_set_fog_range_adjust(bool enable, uint16_t centre, const uint16_t* table);
void gx_set_field_mask(bool first, bool second);
void gx_set_field_mode(bool field_rendering, bool half_aspect);
// Width is counted in sixths of a pixel, so 12 draws a line two pixels wide; gx_set_point_size
// uses the same unit.
void gx_set_line_width(uint8_t width, uint32_t texture_offset);
void gx_set_point_size(uint8_t size, uint32_t texture_offset);

// --- Layer extensions ---
float gx_get_frame_rate();
vantor::gfx::FrameStats* gx_get_frame_stats();
// Either pointer may be null. Both sizes come out as 0 while no size source is installed.
void gx_get_framebuffer_size(int32_t* out_width, int32_t* out_height);
void gx_request_frame_mode(int32_t mode);
void gx_begin_offscreen(uint32_t width, uint32_t height);
void gx_end_offscreen();
void gx_push_debug_group(const char* text);
void gx_pop_debug_group();
void gx_insert_debug_marker(const char* text);
void gx_set_raw_viewport(float left, float top, float width, float height, float near_z, float far_z);
void gx_set_raw_scissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void gx_load_projection_matrix(const float matrix[16]);
void gx_set_depth_bias(float constant_a, float slope_a, float constant_b, float slope_b, float clamp);
void gx_set_pipeline_priority(uint8_t flag);
// The two sizes are written only when the result is true; on failure the caller's variables keep
// their old values.
bool gx_readback_capture_color(uint64_t handle, uint64_t key, uint32_t* out_width, uint32_t* out_height);
namespace vantor::gx::readback {
struct PeekItem;
struct CopyItem;
struct ReadItem;
} // namespace vantor::gx::readback
uint64_t gx_readback_create_handle();
void gx_readback_release_handle(uint64_t handle);
bool gx_readback_peek(uint64_t handle, const vantor::gx::readback::PeekItem* items, uint32_t count);
bool gx_readback_copy(uint64_t handle, const vantor::gx::readback::CopyItem* items, uint32_t count);
bool gx_readback_read(uint64_t handle, vantor::gx::readback::ReadItem* items, uint32_t count);

namespace vantor::gx {
// Framebuffer size source for gx_get_framebuffer_size until the window layer is wired in.
using FramebufferSizeSource = void (*)(uint32_t* width, uint32_t* height);
void set_framebuffer_size_source(FramebufferSizeSource source);
} // namespace vantor::gx
