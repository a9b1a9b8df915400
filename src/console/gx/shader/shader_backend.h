// The GX back end behind the command processor's draw seam: pipeline configurations, shader
// information, uniform blocks, texture bind groups and viewport mapping.
#pragma once

#include "console/gx/draw_backend.h"
#include "console/gx/shader/config.h"
#include "console/gx/shader/shader_info.h"

namespace vantor::gx {

class ShaderBackend : public DrawBackend {
public:
    PipelineBuild build_pipeline(uint8_t primitive, uint8_t vertex_format) override;
    uint64_t bind_textures(const PipelineBuild& build) override;
    BufferRange build_uniform(const PipelineBuild& build) override;
    void set_gx_viewport(const std::array<float, 6>& viewport) override;
    void set_gx_scissor(const std::array<uint32_t, 4>& scissor) override;
    void store_mapped_viewport(const std::array<float, 6>& viewport) override;
    void store_mapped_scissor(const std::array<uint32_t, 4>& scissor) override;
    std::array<uint32_t, 4> scissor_to_target(const std::array<uint32_t, 4>& rect) override;
    void target_size(uint32_t& width, uint32_t& height) override;

    const PipelineConfig& config() const { return config_; }
    const ShaderInfo& info() const { return info_; }

private:
    PipelineConfig config_{};
    ShaderInfo info_{};
};

} // namespace vantor::gx
