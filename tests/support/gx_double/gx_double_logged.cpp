// Calls that no shadow group covers yet: logged by name only.
#include "support/gx_double/gx_double.h"

using orv::test::gxd::log_call;
using orv::test::gxd::recording;

void gx_call_display_list(const void* list, uint32_t size) {
    log_call("gx_call_display_list");
    recording().display_lists.push_back({list, size});
}

void gx_set_line_width(uint8_t, uint32_t) { log_call("gx_set_line_width"); }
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
    static uint32_t next_id = 1;
    object->data = data;
    object->width = width;
    object->height = height;
    object->format = format;
    object->object_id = next_id++;
    object->mode0 = wrap_s | wrap_t << 2;
    object->tlut = 0;
    object->flags = 0;
}
void gx_release_texture_object(GXTextureObject* object) {
    if (object->object_id == 0) return;
    log_call("gx_release_texture_object");
    object->object_id = 0;
}
void gx_release_palette_object(GXPaletteObject* object) {
    if (object->object_id == 0) return;
    log_call("gx_release_palette_object");
    object->object_id = 0;
}
