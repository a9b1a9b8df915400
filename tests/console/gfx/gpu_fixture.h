// The runtime on a real device (Null or lavapipe): the layer's device with validation on,
// graphics services that compile clear and GX pipelines inline, a small GX stand-in whose
// pipelines draw one full-screen triangle, and read-back helpers.
#pragma once

#include "console/gfx/readback/readback.h"
#include "console/gfx/recorder.h"
#include "console/gfx/runtime.h"
#include "console/gfx/services.h"
#include "console/gx/runtime_hooks.h"
#include "console/gpu/handle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orv::test {

// What the GX stand-in draws: a full-screen triangle at depth `z` in `color`, with GX blending.
struct TestGxConfig {
    uint32_t version = 13, marker = 1; // as in a GX configuration: its stored form reads back
    float color[4] = {1, 1, 1, 1};
    float z = 0.5f;
    uint32_t blend_mode = 0; // GX_BM_NONE / GX_BM_BLEND
    uint32_t src_factor = 1, dst_factor = 0;
    uint32_t dst_alpha = 0xFFFFFFFF;
    bool color_update = true, alpha_update = true, depth_update = true;
};
inline const vantor::gx::PipelineConfig& as_config(const TestGxConfig& c) {
    return reinterpret_cast<const vantor::gx::PipelineConfig&>(c);
}

struct TestGx : vantor::gx::RuntimeHooks {
    std::array<float, 4> clear_color{0.25f, 0.5f, 0.75f, 1.0f};
    std::array<float, 6> viewport{0, 0, 32, 32, 0, 1};
    std::array<uint32_t, 4> scissor{0, 0, 32, 32};
    std::vector<uint8_t> modes; // shader modes built
    uint8_t priority = 0;       // pipeline priority of the draws (1: compile before returning)
    uint8_t pipeline_priority() override { return priority; }
    std::array<float, 4> copy_clear_color() override { return clear_color; }
    uint32_t copy_clear_depth() override { return 0; }
    std::array<float, 6> current_viewport() override { return viewport; }
    std::array<uint32_t, 4> current_scissor() override { return scissor; }
    vantor::gx::BlendInputs blend_inputs(const vantor::gx::PipelineConfig& config) override;
    WGPUShaderModule create_shader_module(const vantor::gx::PipelineConfig&, const vantor::gfx::RenderTargetLayout&,
                                          uint8_t mode) override;
    WGPURenderPipeline create_pipeline(const vantor::gx::PipelineConfig&, const vantor::gfx::RenderTargetLayout&,
                                       const vantor::gx::PipelineVariant&, WGPUShaderModule, const char*) override;
};

struct TestServices : vantor::gfx::Services {
    std::map<uint64_t, vantor::gfx::CompiledPipeline> compiled;
    int blits = 0, conversions = 0, readbacks = 0;
    uint64_t resolve_pipeline(const vantor::gfx::clear::PipelineConfig& config, const vantor::gfx::RenderTargetLayout&,
                              uint8_t) override;
    uint64_t resolve_pipeline(const vantor::gx::PipelineConfig& config, const vantor::gfx::RenderTargetLayout&,
                              uint8_t) override;
    bool find_compiled(uint64_t key, vantor::gfx::CompiledPipeline& out) override;
    uint64_t hash_gx_config(const vantor::gx::PipelineConfig& config, uint64_t seed) override;
    void encode_copy_blit(WGPUCommandEncoder, const vantor::gfx::EfbCopyRequest&) override { ++blits; }
    void encode_copy_for_format(WGPUCommandEncoder, const vantor::gfx::EfbCopyRequest&) override { ++conversions; }
    void readback_encode_job(WGPUCommandEncoder, vantor::gfx::detail::FramePacket&,
                             const std::shared_ptr<vantor::gfx::readback::Job>&) override {
        ++readbacks;
    }
};

class GpuRuntimeTest : public testing::Test {
protected:
    // Starts the layer's device on `backend` and the runtime on it; false when unavailable.
    bool start(int32_t backend, uint32_t width = 32, uint32_t height = 32);
    void TearDown() override;
    // Records one frame: `record` runs between the begin and the end of the frame.
    template <typename Record>
    void frame(Record record) {
        ASSERT_TRUE(vantor::gfx::begin_frame());
        record();
        vantor::gfx::finish();
        vantor::gfx::end_frame(&submit);
        wait_idle();
    }
    static void submit(WGPUCommandEncoder encoder, vantor::gfx::CompletionCallbacks callbacks);
    void wait_idle();
    // RGBA8 texels of a texture, row by row.
    std::vector<uint8_t> read_rgba8(WGPUTexture texture, uint32_t width, uint32_t height);
    std::vector<float> read_depth(WGPUTexture texture, uint32_t width, uint32_t height);
    std::shared_ptr<vantor::gfx::TextureRef> make_texture(uint32_t width, uint32_t height, WGPUTextureFormat format);

    TestGx gx_;
    TestServices services_;
    // Set before start(): the EFB sample count, the services the runtime starts with (the
    // recording TestServices when null) and the layer's cache folder.
    uint32_t samples_ = 1;
    vantor::gfx::Services* installed_services_ = nullptr;
    std::string cache_dir_;
    bool started_ = false;
    int errors_ = 0;
};

std::vector<std::string>& gpu_log();

} // namespace orv::test
