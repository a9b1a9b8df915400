/*
 * Forwards the command processor's texture calls to the texture cache, and follows render size
 * changes with the GX viewport and scissor. A draw binds its textures into the register state
 * first and then asks for their bind group, which is 0 here unless a derived back end makes one.
 */
#include "console/gx/texture/texture_draw_backend.h"

#include <array>

#include "console/gx/gfx_recorder.h"
#include "console/gx/register_state.h"
#include "console/gx/texture/texture_cache.h"

namespace vantor::gx {

// The gx:: prefix matters in these forwarders: without it the member name hides the cache function
// and the call would recurse.
uint64_t TextureDrawBackend::texture_generation() { return gx::texture_generation(); }

uint64_t TextureDrawBackend::bind_textures(const PipelineBuild& build) {
    // Maps used by indirect stages need binding too, so masks 0b0001 and 0b0100 bind maps 0 and 2.
    // This precedes the bind group, which is built from the bound textures.
    bind_draw_textures(build.sampled_textures | build.indirect_textures);
    return texture_bind_group(build);
}

uint64_t TextureDrawBackend::texture_bind_group(const PipelineBuild&) { return 0; }
void TextureDrawBackend::note_texture_data_changed() { gx::note_texture_data_changed(); }
void TextureDrawBackend::release_texture_object(uint32_t id) { gx::release_texture_object(id); }
void TextureDrawBackend::release_palette_object(uint32_t id) { gx::release_palette_object(id); }
void TextureDrawBackend::invalidate_textures_from(uint64_t address) { gx::invalidate_textures_from(address); }

std::shared_ptr<void> TextureDrawBackend::copy_destination_texture(uint64_t destination, uint32_t width,
                                                                   uint32_t height, uint32_t format) {
    return gx::copy_destination_texture({destination, width, height, format}).texture;
}

bool remap_viewport_on_resize() {
    // Kept between calls and starting as zeros, so the first call with any non-zero size re-maps.
    static std::array<uint32_t, 4> last{};
    std::array<uint32_t, 4> now{};
    backend().target_size(now[0], now[1]);
    gfx().current_pass_size(now[2], now[3]);
    if (now == last) return false;
    last = now;
    RegisterState& s = register_state();
    backend().set_gx_viewport(s.gx_viewport);
    backend().set_gx_scissor(s.gx_scissor);
    return true;
}

} // namespace vantor::gx
