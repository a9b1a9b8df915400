// The texture half of the command processor's back end: texture binding, the cache's
// generation, releases, invalidations and EFB-copy destinations go to the texture cache. The
// shader back end derives from it and supplies the bind group of the bound textures.
#pragma once

#include "console/gx/draw_backend.h"

namespace vantor::gx {

class TextureDrawBackend : public DrawBackend {
public:
    uint64_t texture_generation() override;
    uint64_t bind_textures(const PipelineBuild& build) override;
    void note_texture_data_changed() override;
    void release_texture_object(uint32_t id) override;
    void release_palette_object(uint32_t id) override;
    void invalidate_textures_from(uint64_t address) override;
    std::shared_ptr<void> copy_destination_texture(uint64_t destination, uint32_t width, uint32_t height,
                                                   uint32_t format) override;

    // The bind group of RegisterState::bound_textures (0 = none); made by the shader back end.
    virtual uint64_t texture_bind_group(const PipelineBuild& build);
};

// Maps the stored GX viewport and scissor again when the render size or the pass size differs
// from the last call, so that everything derived from the mapped values (the uniform block's
// viewport sizes, the fog range centre, the mip bias) follows a change of render resolution.
// Returns whether it re-mapped. Called once per frame after the EFB pass is open.
bool remap_viewport_on_resize();

} // namespace vantor::gx
