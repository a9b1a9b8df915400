// One GX frame through the whole layer with the real graphics services: the console GX calls
// of a copy-cleared EFB, two coloured triangles, a textured one and two EFB copies drawn in the
// next pass (one through the palette conversion) are decoded, resolved through the pipeline
// cache, recorded into the frame packet, encoded by the render worker and submitted; on
// lavapipe the EFB shows them, on the Null backend the same frames run without a validation error.
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/pipeline_cache/pipeline_cache.h"
#include "console/gfx/runtime.h"
#include "console/gfx/services/runtime_services.h"
#include "console/gx/command_processor.h"
#include "console/gx/gx.h"
#include "console/gx/register_state.h"
#include "console/gx/texture/gfx_texture_runtime.h"
#include "console/gfx/tex_palette_conv/tex_palette_conv.h"
#include "console/gpu/render_targets.h"
#include "console/vi/vi.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

using namespace orv::test::gx_frame;

namespace {

class GxFrameTest : public testing::Test {
protected:
    // Starts the layer on `backend`; false when the layer had to fall back to another one.
    bool start(VantorBackend backend, int32_t fifo_mode) {
        layer_log().clear();
        vantor::gfx::set_services(nullptr); // the start-up installs the real services
        VantorConfig config = layer_config(backend, VANTOR_SURFACE_NONE, 320, 240, fifo_mode, folder_.path().c_str());
        VantorInfo info = vantor_start_up(0, nullptr, &config);
        started_ = true;
        init_gx();
        return info.backend == backend;
    }
    void TearDown() override {
        if (started_) vantor_shut_down();
        vantor::gfx::set_services(nullptr);
    }
    // Runs `count` frames of the scene and checks what each decoded and recorded.
    void run_frames(int count) {
        for (int i = 0; i < count; ++i) {
            vantor::gx::fifo::reset_decoder_stats();
            vantor_poll_events();
            ASSERT_TRUE(vantor_begin_frame());
            draw_scene();
            draw_copies();
            vantor_end_frame();
            vantor::gfx::render_worker::sync();
            const auto& decoded = vantor::gx::fifo::decoder_stats();
            EXPECT_EQ(decoded.draws.load(), 5u);
            EXPECT_EQ(decoded.merged.load(), 1u) << "the second triangle extends the first draw";
            const vantor::gfx::FrameStats* stats = gx_get_frame_stats();
            ASSERT_NE(stats, nullptr);
            EXPECT_EQ(stats->draw_calls.load(), 5u)
                << "the copy's clear, the merged triangles, the textured one, the two copies' quads";
            EXPECT_EQ(stats->merged_draws.load(), 1u);
        }
        EXPECT_GE(vantor::gfx::pipeline_cache::registry_size(), 3u) << "one clear and two GX pipelines";
        EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
    }

    orv::test::TempDir folder_{"gx-frame"};
    bool started_ = false;
};

TEST_F(GxFrameTest, LavapipeShowsTheSceneAndItsCopiesInEveryFifoMode) {
    // gxFifoMode: 0 decodes on the FIFO processor thread, 1 at every draw, 2 at a flush.
    for (int32_t fifo_mode : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "FIFO mode " << fifo_mode);
        if (!start(VANTOR_BACKEND_VULKAN, fifo_mode)) GTEST_SKIP() << "no Vulkan adapter";
        // The first frame too: copies and conversions must run in the frame that records them.
        for (int frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            run_frames(1);
            Image efb = read_efb();
            ASSERT_GT(efb.width, 0u);
            ASSERT_EQ(efb.rgba.size(), size_t(efb.width) * efb.height * 4);
            for (const auto* probes : {&scene_probes(), &copy_probes()})
                for (const Probe& probe : *probes) {
                    Rgb got = efb.at(probe.x, probe.y);
                    EXPECT_TRUE(near(got, probe.color, 8))
                        << probe.what << ": " << to_string(got) << ", expected " << to_string(probe.color);
                }
        }
        vantor_shut_down();
        started_ = false;
    }
}

// A new render resolution between two frames maps the stored GX viewport again when the EFB
// pass opens, before the game sets it: the uniform block's target viewport follows the EFB.
TEST_F(GxFrameTest, RenderScaleChangeRemapsTheViewportForTheNextFrame) {
    if (!start(VANTOR_BACKEND_VULKAN, 0)) GTEST_SKIP() << "no Vulkan adapter";
    run_frames(1);
    const vantor::gx::RegisterState& state = vantor::gx::register_state();
    uint32_t width = vantor::gpu::render_targets.color.size.width;
    ASSERT_GT(width, 0u);
    EXPECT_FLOAT_EQ(state.target_viewport[2], float(width));

    vi_set_render_scale(2.0f);
    vantor_poll_events();
    ASSERT_TRUE(vantor_begin_frame());
    uint32_t scaled_width = vantor::gpu::render_targets.color.size.width;
    uint32_t scaled_height = vantor::gpu::render_targets.color.size.height;
    EXPECT_NE(scaled_width, width);
    EXPECT_FLOAT_EQ(state.target_viewport[2], float(scaled_width)) << "mapped before any GX call of the frame";
    EXPECT_FLOAT_EQ(state.target_viewport[3], float(scaled_height));
    EXPECT_FLOAT_EQ(state.gx_viewport[2], 640.0f);
    EXPECT_TRUE(state.dirty & 4) << "the uniform block is built again";
    draw_scene();
    draw_copies();
    vantor_end_frame();
    Image efb = read_efb();
    vi_set_render_scale(0.0f);
    ASSERT_EQ(efb.width, scaled_width);
    for (const auto* probes : {&scene_probes(), &copy_probes()})
        for (const Probe& probe : *probes) EXPECT_TRUE(near(efb.at(probe.x, probe.y), probe.color, 8)) << probe.what;
}

// Texture uploads and palette conversions go into the frame through the runtime, whose start-up
// and shut-down bring up and release the palette conversion pass.
TEST_F(GxFrameTest, StartUpConnectsTheRuntimeRoutedTextureBackEnd) {
    if (!start(VANTOR_BACKEND_NULL, 0)) GTEST_SKIP() << "no Null adapter";
    EXPECT_NE(dynamic_cast<vantor::gfx::RuntimeServices*>(&vantor::gfx::services()), nullptr);
    EXPECT_NE(dynamic_cast<vantor::gx::GfxTextureRuntime*>(&vantor::gx::texture_runtime()), nullptr);
    EXPECT_TRUE(vantor::gfx::tex_palette_conv::initialized());
    vantor_shut_down();
    started_ = false;
    EXPECT_FALSE(vantor::gfx::tex_palette_conv::initialized());
}

TEST_F(GxFrameTest, NullBackendRunsTheSameFramesWithoutErrors) {
    if (!start(VANTOR_BACKEND_NULL, 0)) GTEST_SKIP() << "no Null adapter";
    run_frames(3);
}

} // namespace
