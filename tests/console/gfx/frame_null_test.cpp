// Whole frame cycles on Dawn's Null backend with validation on: any validation error ends the
// process (the layer's error callback is fatal once the device is ready).
#include "gpu_fixture.h"

#include "console/gfx/caches.h"
#include "console/gfx/present.h"
#include "console/gfx/recorder.h"
#include "console/gfx/render_worker.h"
#include "console/gfx/runtime.h"
#include "console/gpu/context.h"
#include "console/gpu/render_targets.h"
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
    // A layout of one sampled texture, and bind groups of it naming one texture each.
    void make_texture_layout() {
        WGPUBindGroupLayoutEntry entry{};
        entry.binding = 0;
        entry.visibility = WGPUShaderStage_Fragment;
        entry.texture.sampleType = WGPUTextureSampleType_Float;
        entry.texture.viewDimension = WGPUTextureViewDimension_2D;
        WGPUBindGroupLayoutDescriptor desc{};
        desc.entryCount = 1;
        desc.entries = &entry;
        texture_layout_.reset(wgpuDeviceCreateBindGroupLayout(gpu::device.get(), &desc));
    }
    uint64_t texture_group(const TextureRef& texture) {
        WGPUBindGroupEntry entry{};
        entry.binding = 0;
        entry.textureView = texture.view.get();
        WGPUBindGroupDescriptor desc{};
        desc.layout = texture_layout_.get();
        desc.entryCount = 1;
        desc.entries = &entry;
        return bind_group_cache_get(desc);
    }
    bool cached(uint64_t key) {
        gpu::Handle<WGPUBindGroup> group(bind_group_cache_find(key));
        return bool(group);
    }
    void TearDown() override {
        texture_layout_.reset();
        set_bind_group_cache_limit(kBindGroupCacheLimit);
        GpuRuntimeTest::TearDown();
    }
    gpu::Handle<WGPUBindGroupLayout> texture_layout_;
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

TEST_F(NullFrameTest, TextureBindGroupIsReusedAcrossFramesAndGoesWithItsTexture) {
    make_texture_layout();
    auto texture = make_texture(4, 4, WGPUTextureFormat_RGBA8Unorm);
    const size_t before = bind_group_cache_size();
    uint64_t key = 0;
    frame([&] { key = texture_group(*texture); });
    ASSERT_NE(key, 0u);
    // Later frames binding the same texture get the same bind group; nothing new is made.
    for (int f = 0; f < 3; ++f) frame([&] { EXPECT_EQ(texture_group(*texture), key); });
    EXPECT_EQ(bind_group_cache_size(), before + 1);

    // Released while a draw of the frame being recorded names it: the frame can still bind it.
    ASSERT_TRUE(begin_frame());
    EXPECT_EQ(texture_group(*texture), key);
    texture.reset();
    EXPECT_TRUE(cached(key));
    finish();
    end_frame(&submit);
    wait_idle();
    // Once that frame is encoded the bind group is gone with its texture: no stale group is
    // found under its key, and the cache holds no more than before.
    EXPECT_FALSE(cached(key));
    EXPECT_EQ(bind_group_cache_size(), before);

    // A texture released between frames: gone after the next frame.
    auto second = make_texture(4, 4, WGPUTextureFormat_RGBA8Unorm);
    uint64_t second_key = 0;
    frame([&] { second_key = texture_group(*second); });
    second.reset();
    EXPECT_TRUE(cached(second_key));
    frame([] {});
    EXPECT_FALSE(cached(second_key));
    EXPECT_EQ(bind_group_cache_size(), before);
}

TEST_F(NullFrameTest, BindGroupCacheIsBoundedAndEvictsTheLeastRecentlyAskedFor) {
    make_texture_layout();
    set_bind_group_cache_limit(4);
    clear_bind_group_cache();
    std::vector<std::shared_ptr<TextureRef>> textures;
    for (int i = 0; i < 7; ++i) textures.push_back(make_texture(4, 4, WGPUTextureFormat_RGBA8Unorm));
    uint64_t k[7] = {};
    // Frame 0 asks for A and B, frame 1 for C, D and E: five entries over a bound of four. Once
    // frame 1 is encoded the oldest go, down to three quarters of the bound: A and B.
    frame([&] {
        k[0] = texture_group(*textures[0]);
        k[1] = texture_group(*textures[1]);
    });
    EXPECT_EQ(bind_group_cache_size(), 2u);
    frame([&] {
        for (int i = 2; i < 5; ++i) k[i] = texture_group(*textures[i]);
    });
    EXPECT_EQ(bind_group_cache_size(), 3u);
    EXPECT_FALSE(cached(k[0]));
    EXPECT_FALSE(cached(k[1]));
    for (int i = 2; i < 5; ++i) EXPECT_TRUE(cached(k[i])) << i;

    // Frame 2 asks for F and G while frame 1's end is handled: entries asked for in frame 2 are
    // kept (its draws are not encoded yet), two of frame 1's go.
    ASSERT_TRUE(begin_frame());
    EXPECT_EQ(current_frame(), 2u);
    k[5] = texture_group(*textures[5]);
    k[6] = texture_group(*textures[6]);
    trim_bind_groups(1);
    EXPECT_EQ(bind_group_cache_size(), 3u);
    EXPECT_TRUE(cached(k[5]));
    EXPECT_TRUE(cached(k[6]));
    int from_frame_1 = 0;
    for (int i = 2; i < 5; ++i) from_frame_1 += cached(k[i]) ? 1 : 0;
    EXPECT_EQ(from_frame_1, 1);
    finish();
    end_frame(&submit);
    wait_idle();
    EXPECT_EQ(bind_group_cache_size(), 3u);
}

TEST_F(NullFrameTest, PresentKeepsACopyGroupPerImageAndReplacesTheLeastRecentlyUsed) {
    present::TargetState state;
    std::vector<gpu::TextureWithView> images;
    for (int i = 0; i < 5; ++i) images.push_back(gpu::create_render_texture(8, 8, false));
    auto holds = [&](const gpu::TextureWithView& image) {
        for (const auto& kept : state.copy_groups)
            if (kept.group && kept.view == image.view.get()) return true;
        return false;
    };
    // The resampled picture alternates between two images: each keeps its bind group.
    const WGPUBindGroup first = present::copy_group_for(state, images[0]);
    const WGPUBindGroup second = present::copy_group_for(state, images[1]);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(present::copy_group_for(state, images[0]), first);
        EXPECT_EQ(present::copy_group_for(state, images[1]), second);
    }
    // Four are kept: a fifth image takes the place of the one used longest ago (the first).
    present::copy_group_for(state, images[2]);
    present::copy_group_for(state, images[3]);
    present::copy_group_for(state, images[4]);
    EXPECT_FALSE(holds(images[0]));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(holds(images[i])) << i;
    EXPECT_EQ(present::copy_group_for(state, images[1]), second);
}

TEST_F(NullFrameTest, PresentReleasesTheCopyGroupOfAnImageNoLongerPresented) {
    present::TargetState state;
    std::vector<gpu::TextureWithView> images;
    for (int i = 0; i < 3; ++i) images.push_back(gpu::create_render_texture(8, 8, false));
    auto holds = [&](const gpu::TextureWithView& image) {
        for (const auto& kept : state.copy_groups)
            if (kept.group && kept.view == image.view.get()) return true;
        return false;
    };
    // Presents 1 and 2 copy from A and B; then B and C alternate (the picture moved to new images).
    present::copy_group_for(state, images[0]);
    present::copy_group_for(state, images[1]);
    for (int i = 0; i < 3; ++i) {
        present::copy_group_for(state, images[2]);
        present::copy_group_for(state, images[1]);
    }
    // Present 9: A was last used 8 presents ago and is kept; present 10 is the ninth without it.
    present::copy_group_for(state, images[2]);
    EXPECT_TRUE(holds(images[0]));
    present::copy_group_for(state, images[1]);
    EXPECT_FALSE(holds(images[0]));
    EXPECT_TRUE(holds(images[1]));
    EXPECT_TRUE(holds(images[2]));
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
