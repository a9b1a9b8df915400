// The engine's overlays on lavapipe through the real GX front end: console text on its
// background, a half-faded fader and a process bar.
#include "gx_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/gx/gx.h"
#include "engine_test_support.h"
#include "fixtures/font_builder.h"
#include "static/Qsystem/QDraw/ProcessBars.h"
#include "static/Qsystem/QDraw/Q2DGraph.h"
#include "static/Qsystem/QDraw/QUTConsole.h"
#include "static/Qsystem/QDraw/QUTFader.h"
#include "static/Qsystem/QDraw/QUTFont.h"
#include "support/test_paths.h"

using namespace orv::test::gx_frame;

namespace {

constexpr uint8_t kGrey = 0x80;

class OverlayImage : public HeadlessVulkanTest {
protected:
    OverlayImage() : HeadlessVulkanTest("overlay-image") {}
};

TEST_F(OverlayImage, ConsoleFaderAndProcessBar) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    engine_test::ScopedHeap heap(256 * 1024);
    // A font whose one I8 page is all white: every glyph is a white cell; "A" to "Z" are glyphs
    // 0 to 25, all on that page.
    orv::fixtures::FontGlyphPages pages{0, 63, 16, 20, 1, 4, 3, 64, 64, 4096, 1, 0xFF};
    // GX textures start on 32 bytes: an INF1 block padded to 32 bytes puts the page at 96 of
    // a 32-byte aligned copy.
    orv::fixtures::Bytes info(24);
    const uint16_t fields[6] = {0, 14, 6, 12, 22, 0};
    for (size_t i = 0; i < 6; ++i) orv::fixtures::put_be16(info, i * 2, fields[i]);
    const orv::fixtures::Bytes built =
        orv::fixtures::FontBuilder().block("INF1", info).glyphs(pages).map(0, 0x41, 0x5A, {}).build();
    alignas(32) static uint8_t resource[8192];
    ASSERT_LE(built.size(), sizeof resource);
    std::copy(built.begin(), built.end(), resource);
    font_resource_swap(resource, uint32_t(built.size()));
    QUTResFont font;
    ASSERT_TRUE(font.initialise(resource, heap.get(), uint32_t(built.size())));

    static std::vector<uint8_t> console_memory(4096);
    QUTConsole* console = QUTConsole::create_in_place(20, console_memory.data(), uint32_t(console_memory.size()));
    ASSERT_NE(console, nullptr);
    console->set_font(&font);
    console->set_position(40, 60);
    console->set_visible_lines(3);
    console->print("AAAA\nBB");

    QUTFader fader(320, 240, 320, 240, {255, 255, 255, 255});
    ASSERT_TRUE(fader.fade_to_clear(2));
    ProcessBars bars;
    bars.show_heap_bar(false);
    bars.record(1).duration = 16666; // one frame period: 160 pixels at scale 8
    GXRenderMode ntsc{};
    ntsc.xfbHeight = 480;

    vantor_poll_events();
    ASSERT_TRUE(vantor_begin_frame());
    gx_set_pipeline_priority(1);
    static uint8_t copy_destination[64];
    gx_set_copy_clear_values({kGrey, kGrey, kGrey, 0xFF}, 0xFFFFFF);
    gx_set_texture_copy_source(0, 0, 640, 480);
    gx_set_texture_copy_destination(640, 480, 0x6, false);
    gx_copy_efb_to_texture(copy_destination, true);
    console->draw(QUTConsole::kActive);
    Q2DOrthoGraph screen(0, 0, 640, 480, -1, 1);
    screen.apply_viewport();
    fader.frame_step(); // step 1 of 2: opacity 128
    screen.apply_viewport();
    bars.draw(&ntsc);
    vantor_end_frame();
    vantor::gfx::render_worker::sync();
    const Image image = read_efb();
    ASSERT_GT(image.width, 0u);

    const uint8_t faded = uint8_t(kGrey + (255 - kGrey) * 128 / 255);
    const uint8_t dimmed = uint8_t(kGrey * 25 / 255); // behind (0, 0, 0, 230)
    const std::vector<Probe> probes = {
        {"first glyph of the first line", 46, 56, {255, 255, 255}},
        {"second line's glyph", 46, 80, {255, 255, 255}},
        {"console background", 200, 90, {dimmed, dimmed, dimmed}},
        {"outside the console", 400, 100, {kGrey, kGrey, kGrey}},
        {"half-faded fader", 480, 300, {faded, faded, faded}},
        {"process bar's first row", 100, 444, {80, 255, 80}},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(image.at(p.x, p.y), p.color, 12))
            << p.what << ": " << to_string(image.at(p.x, p.y)) << ", expected " << to_string(p.color);

    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
    console->~QUTConsole();
}

} // namespace
