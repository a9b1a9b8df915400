// The interpreter's frames on lavapipe through the whole layer: fill rectangles in fill cycle,
// and a vertex-coloured mesh drawn once through the triangle-batch cache and once directly.
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/gx/gx.h"
#include "gfxemu_scene.h"
#include "port/core/globals.h"
#include "static/libbrakon/gfxemu/gfxemu.h"
#include "static/libbrakon/gfxemu/tri_batch_cache.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

using namespace orv::test::gx_frame;
using orv::test::gfxemu_scene::Scene;

namespace {

class GfxEmuImage : public testing::Test {
protected:
    bool start() {
        started_ = true;
        return start_headless_vulkan(folder_.path().c_str());
    }
    void TearDown() override {
        if (started_) vantor_shut_down();
        vantor::gfx::set_services(nullptr);
    }
    // One frame: the fill list, then the mesh with TEV stage 0 passing the rasterised colour.
    Image frame(const Scene& scene) {
        vantor_poll_events();
        EXPECT_TRUE(vantor_begin_frame());
        gx_set_pipeline_priority(1); // compile pipelines at once
        gfxemu_begin_frame();
        EXPECT_EQ(gfxemu_process_list(scene.fills()), 0);
        gx_set_tev_stage_count(1);
        gx_set_tev_stage_sources(0, 255, 255, 4);
        gx_set_tev_color_inputs(0, 15, 15, 15, 10);
        gx_set_tev_alpha_inputs(0, 7, 7, 7, 5);
        gx_set_z_mode(false, 7, false);
        EXPECT_EQ(gfxemu_process_list(scene.mesh()), 0);
        gfxemu_reset_gx_state();
        vantor_end_frame();
        vantor::gfx::render_worker::sync();
        return read_efb();
    }

    orv::test::TempDir folder_{"gfxemu-image"};
    bool started_ = false;
};

TEST_F(GfxEmuImage, FillRectanglesAndAMeshWithAndWithoutTheCache) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    tri_batch_cache_reset();
    const Scene cached(true), direct(false);
    Image with_cache = frame(cached);
    const TriBatchStats after_cached = tri_batch_cache_stats();
    Image without = frame(direct);
    const TriBatchStats after_direct = tri_batch_cache_stats();
    EXPECT_EQ(after_cached.entries, 1u) << "the mesh's run went through the cache";
    EXPECT_EQ(after_direct.misses + after_direct.front_hits + after_direct.hash_hits,
              after_cached.misses + after_cached.front_hits + after_cached.hash_hits)
        << "with texture generation on the cache is not asked";
    ASSERT_GT(with_cache.width, 0u);

    // Fill colours expand 5-5-5-1 without bit replication: 0xF801 is (0xF8, 0, 0), 0x003F (0, 0, 0xF8).
    // In fill cycle the rectangles cover one more pixel right and below (a 640 x 480 EFB here, so
    // the extra pixel is one texel).
    const std::vector<Probe> probes = {
        {"background", 500, 100, {0, 0, 0}},
        {"red rectangle", 100, 100, {0xF8, 0, 0}},
        {"red rectangle's extra column", 200.5f, 100, {0xF8, 0, 0}},
        {"right of the extra column", 201.5f, 100, {0, 0, 0}},
        {"red rectangle's extra row", 100, 160.5f, {0xF8, 0, 0}},
        {"below the extra row", 100, 161.5f, {0, 0, 0}},
        {"blue rectangle", 300, 150, {0, 0, 0xF8}},
        // Mesh quads: corners (40 i, 60 j, 200); the centre of a quad averages its four corners.
        {"first mesh quad", 363, 285, {20, 30, 200}},
        {"last mesh quad", 597, 435, {220, 210, 200}},
    };
    for (const Probe& p : probes) {
        EXPECT_TRUE(near(with_cache.at(p.x, p.y), p.color, 10))
            << p.what << ": " << to_string(with_cache.at(p.x, p.y)) << ", expected " << to_string(p.color);
    }
    ASSERT_EQ(without.rgba.size(), with_cache.rgba.size());
    size_t differing = 0;
    for (size_t i = 0; i < with_cache.rgba.size(); ++i) differing += with_cache.rgba[i] != without.rgba[i];
    EXPECT_EQ(differing, 0u) << "the indexed draw and the plain triangles give the same pixels";
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

} // namespace
