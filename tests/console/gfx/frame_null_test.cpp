// Whole frame cycles on Dawn's Null backend with validation on: any validation error ends the
// process (the layer's error callback is fatal once the device is ready).
#include "gpu_fixture.h"

#include "console/gfx/caches.h"
#include "console/gfx/recorder.h"
#include "console/gfx/render_worker.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/log/log.h"

#include <vector>

using namespace vantor;
using namespace vantor::gfx;
using orv::test::as_config;
using orv::test::TestGxConfig;

namespace {

class NullFrameTest : public orv::test::GpuRuntimeTest {
protected:
    void SetUp() override {
        if (!start(VANTOR_BACKEND_NULL, 64, 48)) GTEST_SKIP() << "no Null adapter";
    }
    void draw(const TestGxConfig& config) {
        const uint8_t vertices[36] = {};
        const uint16_t indices[3] = {0, 1, 2};
        const uint8_t uniforms[64] = {};
        GxDraw d;
        d.pipeline = resolve_gx_pipeline(as_config(config));
        d.vertex_range = push_verts(vertices, sizeof(vertices), 4);
        d.index_range = push_indices(indices, sizeof(indices), 4);
        d.uniform_range = push_uniform(uniforms, sizeof(uniforms));
        push_storage(uniforms, 16);
        d.vertex_count = 3;
        d.index_count = 3;
        d.dst_alpha = config.dst_alpha;
        push_gx_draw(d);
    }
};

} // namespace

TEST_F(NullFrameTest, FullFrameCyclesRecordEncodeSubmitAndRecycle) {
    EXPECT_EQ(current_frame(), 0u);
    uint64_t serial = next_packet_serial();
    TestGxConfig opaque;
    TestGxConfig blended;
    blended.blend_mode = 1;
    blended.src_factor = 4;
    blended.dst_factor = 5;
    blended.dst_alpha = 0x80;
    auto copy_full = make_texture(64, 48, WGPUTextureFormat_RGBA8Unorm);
    auto copy_part = make_texture(16, 16, WGPUTextureFormat_RGBA8Unorm);
    auto copy_small = make_texture(8, 8, WGPUTextureFormat_RGBA8Unorm);
    auto large = make_texture(4096, 1600, WGPUTextureFormat_RGBA8Unorm); // 25 MiB of rows: overflow buffer
    std::vector<uint8_t> rows(size_t(4096) * 4 * 1600, 0x5A);
    for (int f = 0; f < 4; ++f) {
        frame([&] {
            draw(opaque);
            draw(blended);
            // Full, partial and negative EFB copies with their clears.
            push_efb_copy(copy_full, 0, 0, 64, 48, true, true, true, {0, 0, 0, 1}, 1.0f, 6, 1);
            draw(opaque);
            push_efb_copy(copy_part, 8, 8, 16, 16, true, false, true, {1, 0, 0, 1}, 0.5f, 6, 1);
            push_efb_copy(copy_small, -4, -4, 8, 8, false, true, false, {0, 0, 0, 0}, 0.0f, 6, 0);
            // An offscreen pair: the first is copied, the second drawn but unused.
            begin_offscreen(32, 16);
            draw(opaque);
            push_efb_copy(copy_part, 0, 0, 16, 16, false, false, false, {0, 0, 0, 0}, 0, 6, 1);
            begin_offscreen(8, 8);
            draw(opaque);
            end_offscreen();
            // A capture of the EFB and a texture upload beyond the staging region.
            EXPECT_TRUE(prepare_capture(std::make_shared<readback::Job>(), true));
            TexelCopyTexture dst;
            dst.texture = large->texture;
            push_texture_data(rows.data(), 4096 * 4, 1600, std::move(dst), WGPUExtent3D{4096, 1600, 1});
            draw(opaque);
            ResolveResult resolved;
            EXPECT_TRUE(resolve_pass(ResolveRequest{1, 1, 0}, resolved));
            EXPECT_TRUE(resolved.color_texture);
        });
    }
    EXPECT_EQ(current_frame(), 4u);
    EXPECT_EQ(next_packet_serial(), serial + 4);
    EXPECT_EQ(services_.readbacks, 4);
    EXPECT_EQ(services_.blits, 4); // the alpha-less copy of every frame; the others copy directly
    FrameStats& stats = shared_resources().stats;
    EXPECT_EQ(stats.draw_calls.load(), 6u + 2u); // the two partial clears are draws too
    EXPECT_EQ(stats.texture_bytes.load(), 0u);   // the upload went through its own buffer
    EXPECT_GT(stats.uniform_bytes.load(), kUniformBindingSize);
    for (const std::string& line : orv::test::gpu_log())
        EXPECT_EQ(line.find("WebGPU error"), std::string::npos) << line;
    EXPECT_EQ(staging_state(0), StagingState::Mapped);
}

TEST_F(NullFrameTest, FrameWithoutSubmitCallbackStillRecycles) {
    for (int f = 0; f < 6; ++f) {
        ASSERT_TRUE(begin_frame());
        finish();
        end_frame(nullptr);
    }
    render_worker::sync();
    EXPECT_EQ(current_frame(), 6u);
}

TEST_F(NullFrameTest, BindGroupsAreCachedAndFailedOnesAreNot) {
    WGPUBindGroupEntry entry{};
    entry.binding = 0;
    entry.buffer = shared_resources().uniform_buffer.get();
    entry.size = 256;
    WGPUBindGroupDescriptor desc{};
    desc.layout = shared_resources().uniform_layout.get();
    desc.entryCount = 1;
    desc.entries = &entry;
    size_t before = bind_group_cache_size();
    uint64_t key = bind_group_cache_get(desc);
    EXPECT_NE(key, 0u);
    EXPECT_EQ(bind_group_cache_get(desc), key);
    EXPECT_EQ(bind_group_cache_size(), before + 1);
    WGPUBindGroup found = bind_group_cache_find(key);
    ASSERT_NE(found, nullptr);
    wgpuBindGroupRelease(found);
    // A binding the layout does not have: the device refuses it, and nothing is cached.
    entry.binding = 5;
    EXPECT_EQ(bind_group_cache_get(desc), 0u);
    EXPECT_EQ(bind_group_cache_size(), before + 1);
    WGPUSamplerDescriptor sampler{};
    sampler.maxAnisotropy = 1;
    sampler.lodMaxClamp = 32;
    WGPUSampler a = sampler_cache_get(sampler);
    sampler.label = gpu::string_view("other label");
    WGPUSampler b = sampler_cache_get(sampler);
    EXPECT_EQ(a, b);
    wgpuSamplerRelease(a);
    wgpuSamplerRelease(b);
    clear_caches();
    EXPECT_EQ(bind_group_cache_size(), 0u);
}

TEST_F(NullFrameTest, ShutdownResetsCountersAndASecondStartWorks) {
    frame([] {});
    uint64_t serial = next_packet_serial();
    vantor::gfx::shutdown();
    EXPECT_EQ(current_frame(), 0xFFFFFFFFu);
    vantor::gfx::initialize();
    EXPECT_EQ(current_frame(), 0u);
    frame([] {});
    EXPECT_EQ(next_packet_serial(), serial + 1); // the packet serial keeps counting
}
