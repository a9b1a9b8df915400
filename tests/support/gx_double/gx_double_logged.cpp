// Calls that no shadow group covers yet: logged by name only; and the pixel-state group.
#include "support/gx_double/gx_double.h"

using orv::test::gxd::log_call;
using orv::test::gxd::recording;

// Only the address and size are recorded; the bytes behind the pointer are not read, so the
// commands inside a list leave no trace in the shadow state.
void gx_call_display_list(const void* list, uint32_t size) {
    log_call("gx_call_display_list");
    recording().display_lists.push_back({list, size});
}

void gx_set_line_width(uint8_t width, uint32_t texture_offset) {
    log_call("gx_set_line_width");
    orv::test::gxd::shadow().line_width = width;
    orv::test::gxd::shadow().line_texture_offset = texture_offset;
}
// Unnamed parameters mean the values are dropped: a test can see that such a call came, not what
// it was given.
void gx_set_point_size(uint8_t, uint32_t) { log_call("gx_set_point_size"); }
void gx_set_tev_konst_alpha_select(uint32_t, uint32_t) { log_call("gx_set_tev_konst_alpha_select"); }
void gx_set_tev_swap_table(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { log_call("gx_set_tev_swap_table"); }
void gx_set_indirect_stage_count(uint32_t) { log_call("gx_set_indirect_stage_count"); }
void gx_set_dither(bool) { log_call("gx_set_dither"); }
void gx_set_dst_alpha(bool, uint8_t) { log_call("gx_set_dst_alpha"); }
void GXSetPixelFmt(uint32_t, uint32_t) { log_call("GXSetPixelFmt"); }
void gx_init_texture_object(GXTextureObject* object, const void* data, uint16_t width, uint16_t height, uint32_t format,
                            uint32_t wrap_s, uint32_t wrap_t, bool) {
    log_call("gx_init_texture_object");
    // Ids start at 1 because 0 marks a released object. The counter lives as long as the process,
    // so an id depends on what ran before: compare ids with each other, not with fixed numbers.
    static uint32_t next_id = 1;
    object->data = data;
    object->width = width;
    object->height = height;
    object->format = format;
    object->object_id = next_id++;
    // Wrap S starts at bit 0 and wrap T at bit 2, as the shift binds tighter than the or: S = 1
    // and T = 2 give 1 | 8 = 9.
    object->mode0 = wrap_s | wrap_t << 2;
    // Cleared so that an object set up again does not keep the palette or the flags of its earlier
    // use. Whoever adds these must do so after this call.
    object->tlut = 0;
    object->flags = 0;
}
// Keeps the object's id. A slot filled earlier by gx_load_texture_object holds its own copy, so it
// shows the old pointer until the object is loaded again.
void gx_set_texture_object_data(GXTextureObject* object, const void* data) {
    log_call("gx_set_texture_object_data");
    object->data = data;
}
void gx_release_texture_object(GXTextureObject* object) {
    // Returning before the log call means that a second release leaves no entry.
    if (object->object_id == 0) return;
    log_call("gx_release_texture_object");
    object->object_id = 0;
}
void gx_release_palette_object(GXPaletteObject* object) {
    if (object->object_id == 0) return;
    log_call("gx_release_palette_object");
    object->object_id = 0;
}

// Copies, flushes and draw-done: logged; the draw-done callback runs at each draw-done.
namespace {
GXDrawDoneCallback g_draw_done_callback = nullptr;
}
void gx_pixel_mode_sync() { log_call("gx_pixel_mode_sync"); }
void gx_set_display_copy_gamma(uint32_t) { log_call("gx_set_display_copy_gamma"); }
void gx_copy_display(void*, bool) { log_call("gx_copy_display"); }
void gx_set_copy_clear_values(GXColor, uint32_t) { log_call("gx_set_copy_clear_values"); }
void gx_set_display_copy_frame_to_field(uint32_t) { log_call("gx_set_display_copy_frame_to_field"); }
void gx_set_z_texture(uint32_t, uint32_t, uint32_t) { log_call("gx_set_z_texture"); }
void gx_set_display_copy_source(uint16_t, uint16_t, uint16_t, uint16_t) { log_call("gx_set_display_copy_source"); }
void gx_set_display_copy_destination(uint16_t, uint16_t) { log_call("gx_set_display_copy_destination"); }
uint32_t gx_set_display_copy_y_scale(float) {
    log_call("gx_set_display_copy_y_scale");
    return 0;
}
void gx_set_copy_filter(uint8_t, const uint8_t[12][2], bool, const uint8_t[7]) { log_call("gx_set_copy_filter"); }
// The callback runs inside this call, after the log entry, so whatever it logs comes after
// "gx_draw_done".
void gx_draw_done() {
    log_call("gx_draw_done");
    if (g_draw_done_callback != nullptr) g_draw_done_callback();
}
void gx_flush() { log_call("gx_flush"); }
void gx_flush_dirty_state() { log_call("gx_flush_dirty_state"); }
void gx_invalidate_texture_cache() { log_call("gx_invalidate_texture_cache"); }
void gx_set_draw_done() { log_call("gx_set_draw_done"); }

// FIFO set-up: logged; the processor always reports idle.
namespace {
GXFifoObject g_fifo_object;
}
GXFifoObject* gx_init(void*, uint32_t) {
    log_call("gx_init");
    return &g_fifo_object;
}
void gx_init_fifo_base(GXFifoObject*, void*, uint32_t) { log_call("gx_init_fifo_base"); }
void gx_init_fifo_pointers(GXFifoObject*, void*, void*) { log_call("gx_init_fifo_pointers"); }
void gx_save_cpu_fifo(GXFifoObject*) { log_call("gx_save_cpu_fifo"); }
// Any pointer may be null, for a caller that wants only some of the flags. With both idle flags at
// 1, a loop that polls for idle ends on its first pass.
void gx_get_gp_status(uint8_t* overflow_high, uint8_t* underflow_low, uint8_t* read_idle, uint8_t* command_idle,
                      uint8_t* breakpoint) {
    log_call("gx_get_gp_status");
    for (uint8_t* flag : {overflow_high, underflow_low, breakpoint})
        if (flag != nullptr) *flag = 0;
    if (read_idle != nullptr) *read_idle = 1;
    if (command_idle != nullptr) *command_idle = 1;
}

// Hands back the callback it replaces so that a caller can restore it later; null switches the
// callback off.
GXDrawDoneCallback gx_set_draw_done_callback(GXDrawDoneCallback callback) {
    log_call("gx_set_draw_done_callback");
    GXDrawDoneCallback old = g_draw_done_callback;
    g_draw_done_callback = callback;
    return old;
}
