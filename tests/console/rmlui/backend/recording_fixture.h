// The render interface on Dawn's null device with the recording runtime fake installed: a
// 320 × 240 interface target, a 640 × 480 backdrop and a red 10 × 10 quad.
#pragma once

#include "console/gpu/context.h"
#include "console/rmlui/render_interface.h"
#include "fakes/rmlui_recorder.h"
#include "support/wgpu_device.h"

#include <gtest/gtest.h>

#include <memory>

namespace orv::test {

using namespace vantor::rmlui;
using orv::fakes::RecordedPass;
using orv::fakes::RmlUiRecorder;

// Kept as uint32_t, the type the recorder's load ops are compared in, so expected lists need no
// enum casts.
inline constexpr uint32_t kLoad = WGPULoadOp_Load, kClear = WGPULoadOp_Clear;

// The usage flags let one texture be both drawn into and sampled. The returned object owns texture
// and view; its size is filled in by hand and must match the descriptor.
inline vantor::gpu::TextureWithView make_target(uint32_t w, uint32_t h) {
    WGPUTextureDescriptor desc{};
    desc.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_TextureBinding;
    desc.dimension = WGPUTextureDimension_2D;
    desc.size = {w, h, 1};
    desc.format = WGPUTextureFormat_BGRA8Unorm;
    desc.mipLevelCount = 1;
    desc.sampleCount = 1;
    vantor::gpu::TextureWithView t;
    t.texture.reset(wgpuDeviceCreateTexture(vantor::gpu::device.get(), &desc));
    t.view.reset(wgpuTextureCreateView(t.texture.get(), nullptr));
    t.size = {w, h, 1};
    return t;
}

// SetUp publishes the null device globally before it builds the interface, and each test then
// scripts frames through begin(), draws and end_ui_frame() and reads the results from rec.
class RenderRecording : public testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp early, but GoogleTest still runs TearDown, which therefore checks
        // ui for null.
        if (!device_) GTEST_SKIP() << "no null device: " << device_.error;
        // The global holder takes over one reference, so one is added for it and device_ keeps its
        // own.
        wgpuDeviceAddRef(device_.device);
        vantor::gpu::device.reset(device_.device);
        ui = std::make_unique<WebGPURenderInterface>();
        ui->target_format = WGPUTextureFormat_BGRA8Unorm;
        ui->viewport_width = 320;
        ui->viewport_height = 240;
        ui->apply_target_format();
        target = make_target(320, 240);
        backdrop = make_target(640, 480);
        quad = ui->CompileGeometry(quad_vertices, quad_indices);
    }
    void TearDown() override {
        // The quad is released through the interface, so this comes before ui.reset(); the device
        // goes last, after the textures made from it.
        if (ui) ui->ReleaseGeometry(quad);
        ui.reset();
        target = {};
        backdrop = {};
        vantor::gpu::device.reset();
    }
    void begin(bool seed) { ui->begin_ui_frame(target, backdrop.view.get(), seed); }
    const PipelineConfig& config_of(const DrawCommand& d) { return rec.config(d.pipeline); }

    orv::test::TestDevice device_{WGPUBackendType_Null};
    RmlUiRecorder rec;
    std::unique_ptr<WebGPURenderInterface> ui;
    vantor::gpu::TextureWithView target, backdrop;
    // Corners run top left, top right, bottom right, bottom left; the indices split them along the
    // 0–2 diagonal.
    Rml::Vertex quad_vertices[4] = {{{0, 0}, {255, 0, 0, 255}, {0, 0}},
                                    {{10, 0}, {255, 0, 0, 255}, {1, 0}},
                                    {{10, 10}, {255, 0, 0, 255}, {1, 1}},
                                    {{0, 10}, {255, 0, 0, 255}, {0, 1}}};
    int quad_indices[6] = {0, 1, 2, 0, 2, 3};
    Rml::CompiledGeometryHandle quad = 0;
};

} // namespace orv::test
