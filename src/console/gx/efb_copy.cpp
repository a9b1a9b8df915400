// Back half of an EFB-to-texture copy, run where the command processor runs.
#include <cmath>

#include "console/gx/draw_backend.h"
#include "console/gx/register_handlers.h"
#include "console/gx/register_state.h"

namespace vantor::gx::fifo {
namespace {

// Rounds to nearest and never returns 0: pass 1280, target 640 and value 320 give 640, while pass
// 1, target 640 and value 100 round to 0 and become 1.
uint32_t scale_dimension(uint32_t pass, uint32_t target, uint32_t value) {
    long scaled = std::lroundf(float(pass) / float(target) * float(value));
    return scaled <= 0 ? 1u : static_cast<uint32_t>(scaled);
}

} // namespace

// Copy destinations follow the render target's scale unless frame mode 2 keeps console sizes.
void gx_scale_copy_size(uint32_t& width, uint32_t& height) {
    if (register_state().frame_mode == 2) return;
    uint32_t tw = 0, th = 0, pw = 0, ph = 0;
    backend().target_size(tw, th);
    gfx().current_pass_size(pw, ph);
    // With a size unknown, the caller's dimensions stay as they are; a zero target would otherwise
    // be a divisor.
    if (tw == 0 || th == 0 || pw == 0 || ph == 0) return;
    width = scale_dimension(pw, tw, width);
    height = scale_dimension(ph, th, height);
}

void gx_execute_efb_copy(uint64_t destination, bool clear) {
    RegisterState& s = register_state();
    EfbCopyRecord copy;
    copy.rect = backend().scissor_to_target(s.copy_source);
    uint32_t width = s.copy_width, height = s.copy_height;
    gx_scale_copy_size(width, height);
    copy.texture = backend().copy_destination_texture(destination, width, height, s.copy_format);
    // A second copy to the same destination reuses this entry. It keeps the unscaled size,
    // although the texture was requested at the scaled one.
    CopyDestination& entry = s.copy_textures[destination];
    entry.width = s.copy_width;
    entry.height = s.copy_height;
    entry.pixel_format = s.pixel_format;
    entry.key.format = s.copy_format; // what a readback of the copy packs
    entry.texture = std::static_pointer_cast<gfx::TextureRef>(copy.texture);
    copy.clear_color = clear && s.color_update;
    // Alpha is cleared only for pixel format 1, even when alpha updates are on.
    copy.clear_alpha = clear && s.alpha_update && s.pixel_format == 1;
    copy.clear_depth = clear && s.z_update;
    copy.clear_color_value = {s.clear_color.x, s.clear_color.y, s.clear_color.z, s.clear_color.w};
    // Depth is inverted: a clear_z of 16777215 gives 0.0 and 0 gives 1.0.
    copy.clear_depth_value = 1.f - float(s.clear_z) / 16777215.f;
    copy.copy_format = s.copy_format;
    copy.pixel_format = s.pixel_format;
    gfx().record_efb_copy(copy);
}

} // namespace vantor::gx::fifo
