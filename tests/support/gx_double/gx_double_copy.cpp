// The double's offscreen passes, copies and frame statistics.
#include "console/gfx/types.h"
#include "support/gx_double/gx_double.h"

using orv::test::gxd::log_call;
using orv::test::gxd::recording;

namespace orv::test::gxd {
// One object shared with gx_get_frame_stats, so a test sets figures here and the code under test
// reads them. It lies outside the recording: reset() leaves it alone, and values last until
// overwritten.
vantor::gfx::FrameStats& frame_stats() {
    static vantor::gfx::FrameStats stats;
    return stats;
}
} // namespace orv::test::gxd

vantor::gfx::FrameStats* gx_get_frame_stats() { return &orv::test::gxd::frame_stats(); }

void gx_begin_offscreen(uint32_t width, uint32_t height) {
    log_call("gx_begin_offscreen");
    // Only the latest size is kept, and ending the pass does not clear it.
    recording().offscreen = {width, height};
}
void gx_end_offscreen() { log_call("gx_end_offscreen"); }
// Display-list recording: the double records nothing and reports a list of one 32-byte block.
void gx_begin_display_list(void*, uint32_t) { log_call("gx_begin_display_list"); }
uint32_t gx_end_display_list() {
    log_call("gx_end_display_list");
    // The size is fixed whatever was drawn; primitives issued between begin and end are still
    // recorded as ordinary ones.
    return 32;
}
void gx_set_texture_copy_source(uint16_t, uint16_t, uint16_t, uint16_t) { log_call("gx_set_texture_copy_source"); }
void gx_set_texture_copy_destination(uint16_t, uint16_t, uint32_t, bool) {
    log_call("gx_set_texture_copy_destination");
}
void gx_copy_efb_to_texture(void* destination, bool) {
    log_call("gx_copy_efb_to_texture");
    // Only the address is logged, with nothing written to it; repeated copies to one destination
    // give repeated entries.
    recording().copies.push_back(destination);
}
void gx_invalidate_texture_data(const void* pointer) {
    log_call("gx_invalidate_texture_data");
    recording().invalidated.push_back(pointer);
}
void gx_set_tev_swap_mode(uint32_t, uint32_t, uint32_t) { log_call("gx_set_tev_swap_mode"); }
void gx_set_tev_preset_mode(uint32_t, uint32_t) { log_call("gx_set_tev_preset_mode"); }
void gx_set_tev_direct(uint32_t) { log_call("gx_set_tev_direct"); }
