// Copy-texture slots: the held item captured from an offscreen pass and drawn at the pointer.
#include "static/libbrakon/gfxemu/copy_slots.h"

#include <cstring>
#include <vector>

#include "console/gfx/types.h"
#include "console/gx/gx.h"
#include "console/widescreen/widescreen.h"
#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/gfxemu_state.h"
#include "static/libbrakon/gfxemu/gx_values.h"

namespace {

constexpr uint32_t kGxRgba8 = 6, kGxLinear = 1;
constexpr uint32_t kPixelRgba6Z24 = 1, kZFormatLinear = 0;
constexpr uint32_t kGxAlways = 7, kGxGreater = 4, kGxAnd = 0;

// The texture object refers to the memory of `pixels`, so it has to be set up again whenever that
// buffer moves. `valid` means a capture exists; `complete` means no pipeline was still queued when
// it was made.
struct CopySlot {
    std::vector<uint8_t> pixels;
    GXTextureObject texture;
    uint8_t valid, complete;
};

CopySlot g_slots[kCopySlotCount];
// Agrees with the starting height of 480: copy_slot_side_for_height gives 64 for it, raised to the
// minimum of 128.
uint16_t g_side = 128;
int32_t g_render_width = 640, g_render_height = 480;
float g_offset_x = 0.0f, g_offset_y = 0.0f;

// Until another service is installed, no pointer is reported and copy_slot_draw draws nothing.
bool no_pointer(float*, float*) { return false; }
void no_offset(float* x, float* y) { *x = *y = 0.0f; }

bool in_range(int32_t slot) { return slot >= 0 && slot < kCopySlotCount; }

const float kIdentity34[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

void hook_setup(GfxEmuState*) { copy_slot_begin(); }
void hook_copy(GfxEmuState*, int32_t slot) { copy_slot_capture(slot); }
void hook_draw(GfxEmuState* s, int32_t slot) {
    copy_slot_draw(slot);
    // The draw replaced the interpreter's state: write it again before its next primitive.
    std::memset(&s->dirty, 1, sizeof s->dirty);
}

} // namespace

CopySlotServices copy_slot_services{no_pointer, no_offset};
GfxEmuCopySlotHooks gfxemu_copy_slot_hooks{hook_setup, hook_copy, hook_draw};

uint16_t copy_slot_side_for_height(int32_t height) {
    // Scales 64 units of a 480-line picture to the real height, rounding up, then up again to a
    // multiple of 4. A height of 1000 gives 134, then 136. Both limits below are multiples of 4
    // too.
    int32_t side = ((height * 64 + 479) / 480 + 3) & ~3;
    if (side > 1020) side = 1020;
    if (side < 128) side = 128;
    return static_cast<uint16_t>(side);
}

// Also the place where a changed render size is noticed, so call it before copy_slot_begin;
// otherwise the pass uses the old side. The size check precedes the range check and so runs for
// any slot number.
int32_t copy_slot_needs_update(int32_t slot) {
    if (pc_render_width != g_render_width || pc_render_height != g_render_height) {
        copy_slots_invalidate();
        g_render_width = pc_render_width;
        g_render_height = pc_render_height;
        g_side = copy_slot_side_for_height(g_render_height);
    }
    if (!in_range(slot)) return 0;
    // A valid but incomplete slot still asks for an update, while copy_slot_draw already accepts
    // it.
    return g_slots[slot].valid && g_slots[slot].complete ? 0 : 1;
}

uint16_t copy_slot_side() { return g_side; }

void copy_slots_invalidate() {
    // Only the flags are cleared. The buffers stay, and a later capture of the same size reuses
    // them.
    for (CopySlot& s : g_slots) s.valid = s.complete = 0;
}

void copy_slot_begin() {
    gx_begin_offscreen(g_side, g_side);
    GXSetPixelFmt(kPixelRgba6Z24, kZFormatLinear);
    gx_set_color_update(true);
    // The capture needs alpha, since copy_slot_draw blends and tests with it. copy_slot_capture
    // turns alpha writes off again after the copy.
    gx_set_alpha_update(true);
    gx_set_dst_alpha(false, 0);
}

void copy_slot_capture(int32_t n) {
    if (!in_range(n)) return;
    CopySlot& slot = g_slots[n];
    const size_t bytes = size_t{g_side} * g_side * 4;
    if (slot.pixels.size() != bytes) {
        // Must come before the assign, which may move the buffer: the old address is the one to
        // drop. An empty buffer has none.
        if (!slot.pixels.empty()) gx_invalidate_texture_data(slot.pixels.data());
        slot.pixels.assign(bytes, 0);
    }
    gx_set_texture_copy_source(0, 0, g_side, g_side);
    gx_set_texture_copy_destination(g_side, g_side, kGxRgba8, false);
    gx_set_copy_filter(0, nullptr, false, nullptr);
    gx_copy_efb_to_texture(slot.pixels.data(), false);
    gx_pixel_mode_sync();
    // Ends the pass opened by copy_slot_begin, and only after the copy has taken its pixels.
    gx_end_offscreen();
    gx_set_alpha_update(false);
    gx_release_texture_object(&slot.texture);
    gx_init_texture_object(&slot.texture, slot.pixels.data(), g_side, g_side, kGxRgba8, kGxClamp, kGxClamp, false);
    gx_init_texture_object_lod(&slot.texture, kGxLinear, kGxLinear, 0.0f, 0.0f, 0.0f, false, false, 0);
    // The offset is read at capture time and kept in one pair shared by all slots; drawing adds it
    // to the pointer position.
    copy_slot_services.image_offset(&g_offset_x, &g_offset_y);
    gx_draw_done();
    slot.valid = 1;
    const vantor::gfx::FrameStats* stats = gx_get_frame_stats();
    // Pipelines still queued may mean that parts of the picture were not drawn, so the slot is
    // marked incomplete and copy_slot_needs_update keeps asking. Without statistics it counts as
    // complete.
    slot.complete = stats == nullptr || stats->pipelines_queued.load() == 0 ? 1 : 0;
}

void copy_slot_draw(int32_t n) {
    float px = 0.0f, py = 0.0f;
    // The pointer service is asked last, only for a slot that holds a picture.
    if (!in_range(n) || !g_slots[n].valid || !copy_slot_services.pointer_shown(&px, &py)) return;
    gx_set_viewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    gx_set_scissor(0, 0, 640, 480);
    // Maps x from 0 to 640 onto -1 to 1 and y from 0 to 480 onto 1 to -1, so y grows downwards.
    const float ortho[4][4] = {
        {1.0f / 320.0f, 0, 0, -1.0f}, {0, -1.0f / 240.0f, 0, 1.0f}, {0, 0, -1.0f, 0}, {0, 0, 0, 1.0f}};
    gx_set_projection(ortho, 1);
    gx_load_position_matrix(kIdentity34, 0);
    gx_set_current_matrix(0);
    gx_clear_vertex_descriptors();
    // Position and one texture coordinate are given directly per vertex; the calls between GXBegin
    // and GXEnd must follow this layout.
    gx_set_vertex_descriptor(9, 1);
    gx_set_vertex_descriptor(13, 1);
    gx_set_vertex_attr_format(0, 9, 0, 4, 0);
    gx_set_vertex_attr_format(0, 13, 1, 4, 0);
    gx_set_channel_count(0);
    gx_set_tex_gen_count(1);
    gx_set_tex_coord_gen_full(0, kGxTexMtx2x4, kGxTexCoord0, kGxIdentity, false, kGxPostIdentity);
    gx_set_indirect_stage_count(0);
    gx_set_tev_stage_count(1);
    gx_set_tev_direct(0);
    gx_set_tev_stage_sources(0, 0, 0, 255);
    gx_set_tev_swap_mode(0, 0, 0);
    gx_set_tev_preset_mode(0, 3);
    gx_set_fog(0, 0.0f, 0.0f, 0.0f, 0.0f, GXColor{0, 0, 0, 0});
    gx_set_cull_mode(0);
    gx_set_z_mode(false, kGxAlways, false);
    gx_set_z_compare_location(true);
    gx_set_color_update(true);
    gx_set_alpha_update(false);
    gx_set_dst_alpha(false, 0);
    gx_set_blend_mode(1, 4, 5, 0);
    gx_set_alpha_compare(kGxGreater, 0, kGxAnd, kGxAlways, 0);
    gx_load_texture_object(&g_slots[n].texture, 0);

    const float b = pc_widescreen_factor();
    const float x = px + g_offset_x, y = py + g_offset_y;
    // Pointer units are doubled to 640 x 480, and x is squeezed about the centre by b. With x =
    // 160 and b = 0.75, left is 216 + 80 = 296 and right 344, still centred on 320.
    const float left = (x - 16.0f) * 2.0f * b + (1.0f - b) * 320.0f, top = (y - 16.0f) * 2.0f;
    const float right = left + 64.0f * b, bottom = top + 64.0f;
    GXBegin(0x80, 0, 4);
    gx_position_2f32(left, top);
    gx_tex_coord_2f32(0.0f, 0.0f);
    gx_position_2f32(right, top);
    gx_tex_coord_2f32(1.0f, 0.0f);
    gx_position_2f32(right, bottom);
    gx_tex_coord_2f32(1.0f, 1.0f);
    gx_position_2f32(left, bottom);
    gx_tex_coord_2f32(0.0f, 1.0f);
    GXEnd();
}

void copy_slot_tex_coord_gen(uint32_t generator, uint32_t type, uint32_t source, uint32_t matrix) {
    gx_set_tex_coord_gen_full(generator, type, source, matrix, false, kGxPostIdentity);
}

CopySlotView copy_slot_view(int32_t n) {
    if (!in_range(n)) return {};
    const CopySlot& s = g_slots[n];
    // The address is that of the slot's own buffer, so a later capture at another size can make it
    // stale.
    return {s.valid != 0, s.complete != 0, s.pixels.data(), static_cast<uint32_t>(s.pixels.size())};
}
