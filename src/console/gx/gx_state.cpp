// GX interface shadow state, gx_init, dirty groups, flushing, display lists and FIFO objects.
#include <cstring>

#include "console/gx/command_stream.h"
#include "console/gx/gx.h"
#include "console/gx/log.h"
#include "console/gx/readback.h"

namespace vantor::gx {
namespace {

// Keeps a shadow copy of the graphics registers and turns it into command-stream writes. Each BP
// image carries its register id in its top byte, so gx_init has to seed the ids before a setter
// patches fields and sends the image. Settings that depend on several setters are not sent at
// once: the setter marks a group in the dirty mask, and the flush before a draw, display list or
// draw-done token derives and writes it. Recording a display list borrows the same shadow, which
// is saved at the start and put back at the end.
ApiState g_state;
ApiState g_saved_state; // shadow saved while a display list is recorded
// gx_init registers this one object as both the CPU and the GP FIFO and returns its address.
GXFifoObject g_fifo_object;
GXFifoObject* g_cpu_fifo = nullptr;
GXFifoObject* g_gp_fifo = nullptr;

// Only gx_init reads this, to derive the default viewport, scissor, field mode and copy settings.
constexpr GXRenderMode kDefaultRenderMode = {
    0,
    640,
    480,
    480,
    40,
    0,
    640,
    480,
    1,
    0,
    0,
    {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}},
    {8, 8, 10, 12, 10, 8, 8}};

constexpr float kIdentity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

} // namespace

ApiState& api_state() { return g_state; }

// The image is a complete register write: id in bits 24-31, value in bits 0-23.
void write_bp_image(uint32_t image) {
    gx_write_u8(GX_CMD_BP_LOAD_WRITTEN);
    gx_write_u32(image);
}
// Masking to 24 bits keeps an oversized value from spilling into the id. Id 0x58 with value 0xF
// becomes 0x5800000F.
void write_bp_reg(uint8_t id, uint32_t value) { write_bp_image(uint32_t{id} << 24 | (value & 0xFFFFFF)); }
// Unlike BP writes, the id travels as its own byte, so all 32 bits of the value are usable; the
// vertex formats rely on this for bit 31.
void write_cp_reg(uint8_t id, uint32_t value) {
    gx_write_u8(GX_CMD_CP_LOAD);
    gx_write_u8(id);
    gx_write_u32(value);
}
// The length field holds count minus one, so count must be at least 1, and exactly that many words
// must follow. Twelve words at address 0 give 0x000B0000.
void write_xf_header(uint16_t address, uint32_t count) {
    gx_write_u8(GX_CMD_XF_LOAD);
    gx_write_u32((count - 1) << 16 | address);
}
void write_xf_reg(uint16_t address, uint32_t value) {
    write_xf_header(address, 1);
    gx_write_u32(value);
}
// Writes the opcode and subcommand only; the caller must append whatever payload the subcommand
// takes.
void write_vantor_header(uint16_t subcommand) {
    gx_write_u8(GX_CMD_VANTOR);
    gx_write_u16(subcommand);
}

// Copies the size of the texture bound to a map into the scale registers of a coordinate. The low
// ten bits of the size go to S and the next ten to T. Bit 16 is set on an axis whose two-bit wrap
// mode equals 1. Both indices are masked to 0-7.
void gx_scale_tex_coord_from_map(uint32_t map, uint32_t coordinate) {
    ApiState& s = g_state;
    uint32_t size = s.bound_size[map & 7];
    uint32_t mode = s.bound_mode[map & 7];
    coordinate &= 7;
    s.s_scale[coordinate] = set_bits(s.s_scale[coordinate], 0, 16, size & 0x3FF);
    s.t_scale[coordinate] = set_bits(s.t_scale[coordinate], 0, 16, (size >> 10) & 0x3FF);
    s.s_scale[coordinate] = set_bits(s.s_scale[coordinate], 16, 1, (mode & 3) == 1);
    s.t_scale[coordinate] = set_bits(s.t_scale[coordinate], 16, 1, ((mode >> 2) & 3) == 1);
    write_bp_image(s.s_scale[coordinate]);
    write_bp_image(s.t_scale[coordinate]);
}

namespace {
// Indirect stages in use, clamped to the four the hardware has.
uint32_t indirect_stage_count() { return std::min<uint32_t>((g_state.gen_mode >> 16) & 7, 4); }
} // namespace

// Rescales the coordinates in use from the maps they are paired with, leaving out those in
// manual_scale_mask. Indirect stages go first, so when a TEV stage shares a coordinate with one,
// the TEV stage's scale is written last and stands.
void gx_update_tex_coord_scales() {
    ApiState& s = g_state;
    if (s.manual_scale_mask == 0xFF) return;
    for (uint32_t i = 0; i < indirect_stage_count(); ++i) {
        uint32_t map = (s.ind_ref >> (6 * i)) & 7;
        uint32_t coordinate = (s.ind_ref >> (6 * i + 3)) & 7;
        if (!(s.manual_scale_mask & (1u << coordinate))) gx_scale_tex_coord_from_map(map, coordinate);
    }
    // The stage count is stored minus one, as gx_set_tev_stage_count writes it.
    uint32_t stages = ((s.gen_mode >> 10) & 0xF) + 1;
    for (uint32_t stage = 0; stage < stages; ++stage) {
        // Dropping the 0x100 flag keeps a stage whose lookup is disabled in the pass: 0x103 still
        // scales its coordinate from map 3. 255 means the stage has no map.
        uint32_t map = s.tev_stage_map[stage] & ~0x100u;
        if (map == 255) continue;
        uint32_t order = s.tev_order[stage / 2];
        // Two stages share an order image, the odd one 12 bits higher, hence shifts of 3 and 15.
        uint32_t coordinate = (stage & 1) ? (order >> 15) & 7 : (order >> 3) & 7;
        if (!(s.manual_scale_mask & (1u << coordinate))) gx_scale_tex_coord_from_map(map, coordinate);
    }
}

// Builds a bit mask of the maps read by active indirect stages and sends it only when it differs
// from the shadow. Stages using maps 2 and 5 give 0x24. gx_init seeds the mask with 0xFF, so the
// first flush with no indirect stages still writes 0.
void gx_write_indirect_mask() {
    ApiState& s = g_state;
    uint32_t mask = 0;
    for (uint32_t i = 0; i < indirect_stage_count(); ++i) mask |= 1u << ((s.ind_ref >> (6 * i)) & 7);
    if (mask == (s.ind_mask & 0xFF)) return;
    s.ind_mask = set_bits(s.ind_mask, 0, 8, mask);
    write_bp_image(s.ind_mask);
}

void gx_write_gen_mode() { write_bp_image(g_state.gen_mode); }

// The descriptor goes to CP, while XF gets a summary of how many colours, normals and coordinates
// each vertex carries. The two must agree, so they are written together. One colour, a plain
// normal and two coordinates give 1 | 1 << 2 | 2 << 4 = 0x25.
void gx_write_vertex_descriptor() {
    ApiState& s = g_state;
    write_cp_reg(0x50, s.vcd_low);
    write_cp_reg(0x60, s.vcd_high);
    uint32_t colors = ((s.vcd_low >> 13) & 3 ? 1 : 0) + ((s.vcd_low >> 15) & 3 ? 1 : 0);
    // A normal with its two tangent vectors takes precedence and is coded 2; a plain normal is 1.
    uint32_t normals = s.nbt_present ? 2 : s.normal_present ? 1 : 0;
    uint32_t coords = 0;
    for (int n = 0; n < 8; ++n) coords += (s.vcd_high >> (2 * n)) & 3 ? 1 : 0;
    write_xf_reg(0x1008, colors | normals << 2 | coords << 4);
}

// Sends the three attribute words of just the formats flagged in dirty_vertex_formats, then clears
// the flags. The per-format mask is consulted only when kDirtyVertexFormats is set too.
void gx_write_vertex_formats() {
    ApiState& s = g_state;
    for (uint32_t f = 0; f < 8; ++f) {
        if (!(s.dirty_vertex_formats & (1u << f))) continue;
        write_cp_reg(static_cast<uint8_t>(0x70 + f), s.vat_a[f]);
        write_cp_reg(static_cast<uint8_t>(0x80 + f), s.vat_b[f]);
        write_cp_reg(static_cast<uint8_t>(0x90 + f), s.vat_c[f]);
    }
    s.dirty_vertex_formats = 0;
}

// CP and XF each hold a copy of the matrix indices, so both are written with the same value.
// Values of n up to 4 select the first word, larger ones the second.
void gx_write_matrix_index(uint32_t n) {
    if (n <= 4) {
        write_cp_reg(0x30, g_state.matrix_index_a);
        write_xf_reg(0x1018, g_state.matrix_index_a);
    } else {
        write_cp_reg(0x40, g_state.matrix_index_b);
        write_xf_reg(0x1019, g_state.matrix_index_b);
    }
}

} // namespace vantor::gx

using namespace vantor::gx;

// Writes each marked group, then clears the whole mask at once. Scales and the indirect mask are
// derived here from the shadow as it stands, so setters may run in whatever order before the
// flush.
void gx_write_dirty_state() {
    ApiState& s = api_state();
    if (s.dirty & kDirtyTexCoordScales) gx_update_tex_coord_scales();
    if (s.dirty & kDirtyIndirectMask) gx_write_indirect_mask();
    if (s.dirty & kDirtyGenMode) gx_write_gen_mode();
    if (s.dirty & kDirtyVertexDescriptor) gx_write_vertex_descriptor();
    if (s.dirty & kDirtyVertexFormats) gx_write_vertex_formats();
    s.dirty = 0;
}

void gx_flush_dirty_state() {
    if (api_state().dirty != 0) gx_write_dirty_state();
}

void gx_prepare_draw() { gx_flush_dirty_state(); }

void gx_flush() {
    gx_flush_dirty_state();
    fifo::flush();
}

// Pending state is flushed first so that it precedes the token in the stream. gx_set_draw_done
// queues the same token but ends with fifo::publish instead of fifo::flush.
void gx_draw_done() {
    gx_flush_dirty_state();
    write_bp_reg(kBpDrawDone, 2);
    fifo::flush();
}

void gx_set_draw_done() {
    gx_flush_dirty_state();
    write_bp_reg(kBpDrawDone, 2);
    fifo::publish();
}

GXDrawDoneCallback gx_set_draw_done_callback(GXDrawDoneCallback callback) { return fifo::set_stop_callback(callback); }

void gx_pixel_mode_sync() { write_bp_image(api_state().pixel_control); }
void gx_resend_indirect_mask() { write_bp_image(api_state().ind_mask); }

void gx_begin_display_list(void* buffer, uint32_t capacity) {
    if (fifo::in_display_list()) {
        log_at(kModuleGx, kWarning, "gx_begin_display_list: a display list is already being recorded; ignored");
        return;
    }
    // Flushing before the copy puts earlier changes in the main stream rather than in the list,
    // and leaves the saved shadow with no dirty groups.
    gx_flush_dirty_state();
    g_saved_state = g_state;
    fifo::begin_display_list(buffer, capacity);
}

uint32_t gx_end_display_list() {
    if (!fifo::in_display_list()) {
        log_at(kModuleGx, kWarning, "gx_end_display_list: no display list is being recorded");
        return 0;
    }
    // Changes still pending belong to the recording, so they must be written before the list is
    // closed.
    gx_flush_dirty_state();
    uint32_t size = fifo::end_display_list();
    // Setters called while recording altered the shadow but not the main stream, so the earlier
    // copy is restored. Returning early above avoids restoring a stale copy when nothing was
    // recorded.
    g_state = g_saved_state;
    return size;
}

// Pending state goes ahead of the list's bytes so that its draws see it. The shadow is not updated
// from registers the list sets.
void gx_call_display_list(const void* list, uint32_t size) {
    gx_flush_dirty_state();
    gx_write_bytes(list, size);
    fifo::publish();
}

// Only the pointer is kept, so the object must outlive its registration.
void gx_set_cpu_fifo(GXFifoObject* fifo) { g_cpu_fifo = fifo; }
void gx_set_gp_fifo(GXFifoObject* fifo) { g_gp_fifo = fifo; }
GXFifoObject* gx_get_cpu_fifo() { return g_cpu_fifo; }
GXFifoObject* gx_get_gp_fifo() { return g_gp_fifo; }

void gx_get_fifo_pointers(GXFifoObject*, void** out_read, void** out_write) {
    if (out_read) *out_read = nullptr;
    if (out_write) *out_write = nullptr;
}

// Reports fixed values, and skips each output whose pointer is null.
void gx_get_gp_status(uint8_t* overflow_high, uint8_t* underflow_low, uint8_t* read_idle, uint8_t* command_idle,
                      uint8_t* breakpoint) {
    if (overflow_high) *overflow_high = 0;
    if (underflow_low) *underflow_low = 0;
    if (read_idle) *read_idle = 1;
    if (command_idle) *command_idle = 0;
    if (breakpoint) *breakpoint = 0;
}

void gx_init_fifo_base(GXFifoObject*, void*, uint32_t) {}
void gx_init_fifo_pointers(GXFifoObject*, void*, void*) {}
void gx_save_cpu_fifo(GXFifoObject*) {}
void gx_copy_display(void*, bool) {}
void gx_set_display_copy_gamma(uint32_t) {}
void gx_set_copy_filter(uint8_t, const uint8_t[12][2], bool, const uint8_t[7]) {}
void gx_set_display_copy_destination(uint16_t, uint16_t) {}
void gx_set_display_copy_frame_to_field(uint32_t) {}
void gx_set_display_copy_source(uint16_t, uint16_t, uint16_t, uint16_t) {}
uint32_t gx_set_display_copy_y_scale(float) { return 0; }
void gx_set_z_texture(uint32_t, uint32_t, uint32_t) {}
void gx_invalidate_texture_cache() {}

GXFifoObject* gx_init(void* fifo_memory, uint32_t size) {
    ApiState& s = api_state();
    // Starts from a fresh shadow, dropping earlier settings and pending groups.
    s = ApiState{};
    gx_init_fifo_base(&g_fifo_object, fifo_memory, size);
    gx_set_cpu_fifo(&g_fifo_object);
    gx_set_gp_fifo(&g_fifo_object);

    // Register ids of the images.
    s.gen_mode = 0x00u << 24;
    s.ind_mask = 0x0Fu << 24 | 0xFF;
    s.line_point = 0x22u << 24;
    for (uint32_t stage = 0; stage < 16; ++stage) {
        // Colour and alpha registers alternate, so stage 3 uses 0xC6 and 0xC7. Order and konst
        // images are shared by two stages, and the second pass of a pair stores the same id again.
        s.tev_color_env[stage] = (0xC0 + 2 * stage) << 24;
        s.tev_alpha_env[stage] = (0xC1 + 2 * stage) << 24;
        s.tev_order[stage / 2] = (0x28 + stage / 2) << 24;
        s.tev_ksel[stage / 2] = (0xF6 + stage / 2) << 24;
        s.tev_stage_map[stage] = 255;
    }
    s.ind_ref = 0x27u << 24;
    for (uint32_t n = 0; n < 8; ++n) {
        s.s_scale[n] = (0x30 + 2 * n) << 24;
        s.t_scale[n] = (0x31 + 2 * n) << 24;
    }
    s.scissor = {0x20u << 24, 0x21u << 24};
    s.blend_mode = 0x41u << 24;
    s.const_alpha = 0x42u << 24;
    s.z_mode = 0x40u << 24;
    s.pixel_control = 0x43u << 24;
    s.copy_control &= ~(3u << 7);
    s.ind_scale = {0x25u << 24, 0x26u << 24};
    // Setters below may mark groups again, for example gx_set_tev_stage_count; those go out with
    // the next flush.
    s.dirty = 0;
    s.dirty_vertex_formats = 0;

    for (uint32_t f = 0; f < 8; ++f) {
        // Bits 30 and 31 join the shadow so that later format writes carry them too. Only the
        // second word is sent here.
        s.vat_a[f] |= 1u << 30;
        s.vat_b[f] |= 1u << 31;
        write_cp_reg(static_cast<uint8_t>(0x80 + f), s.vat_b[f]);
    }
    write_xf_reg(0x1000, 0x3F);
    write_xf_reg(0x1012, 1);
    write_bp_reg(0x58, 0x00000F);

    gx_set_copy_clear_values({0x40, 0x40, 0x40, 0xFF}, 0xFFFFFF);
    // Matrix ids 60 and 125 are the ones loaded with the identity further down.
    for (uint32_t n = 0; n < 8; ++n) gx_set_tex_coord_gen_full(n, 1, 4 + n, 60, false, 125);
    gx_set_tex_gen_count(1);
    gx_clear_vertex_descriptors();
    gx_invalidate_vertex_cache();

    gx_set_line_width(6, 0);
    gx_set_point_size(6, 0);
    for (uint32_t n = 0; n < 8; ++n) gx_enable_tex_offsets(n, false, false);

    gx_load_position_matrix(kIdentity, 0);
    gx_load_normal_matrix(kIdentity, 0);
    gx_set_current_matrix(0);
    gx_load_texture_matrix(kIdentity, 60, 0);
    gx_load_texture_matrix(kIdentity, 125, 0);

    const GXRenderMode& rm = kDefaultRenderMode;
    gx_set_viewport(0, 0, rm.fbWidth, rm.xfbHeight, 0, 1);
    gx_set_coplanar(false);
    gx_set_cull_mode(2);
    GXSetClipMode(0);
    gx_set_scissor(0, 0, rm.fbWidth, rm.efbHeight);
    gx_set_scissor_box_offset(0, 0);

    gx_set_channel_count(0);
    for (uint32_t channel : {4u, 5u}) {
        gx_set_channel_control(channel, false, 0, 1, 0, 0, 2);
        gx_set_channel_ambient_color(channel, {0, 0, 0, 0});
        gx_set_channel_material_color(channel, {255, 255, 255, 255});
    }
    gx_invalidate_texture_cache();

    // The first eight stages pair coordinate n with map n; the other eight get no texture and
    // channel code 7.
    for (uint32_t stage = 0; stage < 8; ++stage) gx_set_tev_stage_sources(stage, stage, stage, 4);
    for (uint32_t stage = 8; stage < 16; ++stage) gx_set_tev_stage_sources(stage, 255, 255, 255);
    gx_set_tev_stage_count(1);
    gx_set_tev_preset_mode(0, 3);

    gx_set_alpha_compare(7, 0, 0, 7, 0);
    gx_set_z_texture(0, 0x11, 0);

    for (uint32_t stage = 0; stage < 16; ++stage) {
        gx_set_tev_konst_color_select(stage, 6);
        gx_set_tev_konst_alpha_select(stage, 0);
        gx_set_tev_swap_mode(stage, 0, 0);
    }
    gx_set_tev_swap_table(0, 0, 1, 2, 3);
    gx_set_tev_swap_table(1, 0, 0, 0, 3);
    gx_set_tev_swap_table(2, 1, 1, 1, 3);
    gx_set_tev_swap_table(3, 2, 2, 2, 3);

    for (uint32_t stage = 0; stage < 16; ++stage) gx_set_tev_direct(stage);
    gx_set_indirect_stage_count(0);
    for (uint32_t i = 0; i < 4; ++i) gx_set_indirect_stage_scale(i, 0, 0);

    gx_set_fog(0, 0.0f, 1.0f, 0.1f, 1.0f, {0, 0, 0, 0});
    gx_set_fog_range_adjust(false, 0, nullptr);

    gx_set_blend_mode(0, 4, 5, 0);
    gx_set_color_update(true);
    gx_set_alpha_update(true);
    gx_set_z_mode(true, 3, true);
    gx_set_z_compare_location(true);
    gx_set_dither(true);
    gx_set_dst_alpha(false, 0);
    // With both formats 0 the pixel control image is unchanged, so this sends nothing; the
    // gx_set_z_compare_location call above has already written it.
    GXSetPixelFmt(0, 0);

    gx_set_field_mask(true, true);
    // The second argument is false for the default mode, as 480 is not twice 480.
    gx_set_field_mode(rm.field_rendering != 0, rm.viHeight == 2 * rm.xfbHeight);

    gx_set_display_copy_source(0, 0, rm.fbWidth, rm.efbHeight);
    gx_set_display_copy_destination(rm.fbWidth, rm.xfbHeight);
    gx_set_display_copy_y_scale(float(rm.xfbHeight) / float(rm.efbHeight));
    gx_set_copy_filter(rm.aa, rm.sample_pattern, true, rm.vfilter);
    gx_set_display_copy_frame_to_field(0);

    readback::set_alpha_read_mode(1); // GX_READ_FF
    return &g_fifo_object;
}
