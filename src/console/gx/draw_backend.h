// What the command processor needs of the GX shader and texture back end, viewport mapping and
// readback. The back end installs its implementation at start-up; the default one keeps the
// state the front end owns and performs no GPU work.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "console/gx/gfx_recorder.h"

namespace vantor {
class Reader;
}

namespace vantor::gx {

// Result of building the pipeline configuration and shader information of a draw and
// resolving its pipeline.
struct PipelineBuild {
    uint64_t pipeline = 0;
    uint32_t sampled_textures = 0;  // bit n: texture map n is sampled
    uint32_t indirect_textures = 0; // bit n: texture map n is read by an indirect stage
    bool range_fog = false;
    bool skip = false; // the draw has no visible effect (both faces culled) and is dropped
};

class DrawBackend {
public:
    virtual ~DrawBackend() = default;
    virtual PipelineBuild build_pipeline(uint8_t primitive, uint8_t vertex_format);
    virtual uint64_t texture_generation();
    // Binds the draw's texture maps and returns the runtime's cache key of their bind group
    // (0 = none), which the draw record carries.
    virtual uint64_t bind_textures(const PipelineBuild& build);
    virtual BufferRange build_uniform(const PipelineBuild& build);

    // Viewport and scissor: the XF/BP forms in EFB units, and the raw forms in target pixels.
    virtual void set_gx_viewport(const std::array<float, 6>& viewport);
    virtual void set_gx_scissor(const std::array<uint32_t, 4>& scissor);
    virtual void store_mapped_viewport(const std::array<float, 6>& viewport);
    virtual void store_mapped_scissor(const std::array<uint32_t, 4>& scissor);
    virtual std::array<uint32_t, 4> scissor_to_target(const std::array<uint32_t, 4>& rect);
    virtual void target_size(uint32_t& width, uint32_t& height);

    // Texture cache.
    virtual void note_texture_data_changed();
    virtual void release_texture_object(uint32_t id);
    virtual void release_palette_object(uint32_t id);
    virtual void invalidate_textures_from(uint64_t address);
    virtual std::shared_ptr<void> copy_destination_texture(uint64_t destination, uint32_t width, uint32_t height,
                                                           uint32_t format);

    // Readback requests; each reads its own payload from the reader (by default executed by the
    // readback interface on its installed runtime).
    virtual void capture_efb(Reader& reader);
    virtual void copy_readback(Reader& reader);
};

DrawBackend* set_draw_backend(DrawBackend* backend);
DrawBackend& backend();

} // namespace vantor::gx
