// A texture pack on lavapipe: the GX scene's textured triangle samples a 4 x 4 RGB565 texture;
// a DDS file named after its key in the pack replaces it, first with its small levels (the
// preview), then with the full image once a worker has loaded it and the frame has uploaded it.
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/texture/pack_scan.h"
#include "console/texture/registry.h"
#include "console/texture/replacement_hook.h"
#include "console/texture/workers.h"
#include "fixtures/dds_files.h"
#include "support/wait_for.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <xxhash.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace orv::test::gx_frame;

namespace {

constexpr Rgb kFullColor{0x20, 0x80, 0xF0}, kPreviewColor{0xE0, 0x40, 0x80};

// 128 x 16 RGBA8 with all eight levels: level 0 in the full colour, the others (the preview, all
// within 64 texels) in the preview colour.
std::vector<uint8_t> pack_image() {
    std::vector<uint8_t> file =
        orv::fixtures::write_dds({.width = 128, .height = 16, .mip_count = 8, .fourcc = "", .data_bytes = 0});
    for (uint32_t level = 0; level < 8; ++level) {
        const Rgb& c = level == 0 ? kFullColor : kPreviewColor;
        const uint32_t texels = std::max(1u, 128u >> level) * std::max(1u, 16u >> level);
        for (uint32_t i = 0; i < texels; ++i) file.insert(file.end(), {c[0], c[1], c[2], 0xFF});
    }
    return file;
}

using orv::test::wait_for;

class PackScene : public HeadlessVulkanTest {
protected:
    PackScene() : HeadlessVulkanTest("pack-scene") {}
    void TearDown() override {
        HeadlessVulkanTest::TearDown();
        vantor::texture::uninstall_replacement();
        vantor::texture::set_worker_count(0);
    }
    Rgb frame() {
        vantor_poll_events();
        EXPECT_TRUE(vantor_begin_frame());
        draw_scene();
        vantor_end_frame();
        vantor::gfx::render_worker::sync();
        return read_efb().at(300, 300);
    }
};

TEST_F(PackScene, ConsoleTextureThenPreviewThenFullImage) {
    vantor::texture::shutdown();
    vantor::texture::set_worker_count(1);
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    vantor::texture::install_replacement();
    const Rgb console = frame();
    EXPECT_TRUE(near(console, kTextureColor, 8)) << "no pack yet: the console texture " << to_string(console);

    // The scene's texels: RGB565 0xFFE0, big-endian, 4 x 4.
    std::vector<uint8_t> texels;
    for (int i = 0; i < 16; ++i) texels.insert(texels.end(), {0xFF, 0xE0});
    const uint64_t hash = XXH64(texels.data(), texels.size(), 0);
    const auto pack = folder_.path() / "pack";
    std::filesystem::create_directories(pack / "sub");
    const auto image = pack_image();
    std::ofstream(pack / "sub" / fmt::format("tex1_4x4_{:016x}_4.dds", hash), std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    auto handles = vantor::texture::scan_pack(pack, 0);
    ASSERT_EQ(handles.size(), 1u);
    const auto key = handles[0].key;
    ASSERT_TRUE(wait_for([&] {
        auto reg = vantor::texture::selected_registration(key);
        return reg && reg->preview;
    }));
    vantor::texture::set_paused(true); // hold the full load until the preview has been drawn

    const Rgb preview = frame();
    EXPECT_TRUE(near(preview, kPreviewColor, 2)) << to_string(preview);
    vantor::texture::set_paused(false);
    ASSERT_TRUE(wait_for([] { return vantor::texture::posted_result_count() == 1; }));
    Rgb full = frame();
    for (int i = 0; i < 3 && !near(full, kFullColor, 2); ++i) full = frame();
    EXPECT_TRUE(near(full, kFullColor, 2)) << to_string(full);
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
}

} // namespace
