// The engine library end to end on a synthetic disc: start-up, both archives mounted into ARAM,
// frames opened and closed through frame hooks over the layer, debug text printed into a
// display list and run through the interpreter and the real GX front end, a fade to cover, the
// image read back from lavapipe, and a shut-down after which the system heap verifies.
#include "gx_frame.h"
#include "engine_test_support.h"
#include "pad_fake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "console/config/layer_config.h"
#include "console/core/vantor.h"
#include "console/dvd/dvd.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/runtime.h"
#include "console/gx/gx.h"
#include "fixtures/disc_builder.h"
#include "fixtures/rarc_builder.h"
#include "static/Qsystem/QFrame/qc_interface.h"
#include "static/Qsystem/QFrame/qw_system.h"
#include "static/Qsystem/QKernel/QKRExpHeap.h"
#include "static/Qsystem/QKernel/dvd_disc_port.h"
#include "static/Qsystem/qw_archives.h"
#include "static/compat/compat.h"
#include "static/debug/gfxprint.h"
#include "static/libbrakon/gfxemu/gfxemu.h"

using namespace orv::test::gx_frame;

namespace {

using orv::fixtures::Bytes;

class EngineFrameImage : public HeadlessVulkanTest {
protected:
    EngineFrameImage() : HeadlessVulkanTest("engine-frame-image") {}
};

// The brightest channel value in a rectangle of console pixels.
int brightest(const Image& image, int x0, int y0, int x1, int y1) {
    int best = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = image.at(float(x), float(y));
            best = std::max({best, int(c[0]), int(c[1]), int(c[2])});
        }
    return best;
}

TEST_F(EngineFrameImage, StartUpArchivesTextAndFadeReachTheImage) {
    if (!start()) GTEST_SKIP() << "no Vulkan adapter";
    const orv::fixtures::ResourceArchives archives = engine_test::data_resource_archives();
    orv::fixtures::DiscSpec spec;
    spec.files = {{"/brakon_1st.arc", archives.first}, {"/brakon_2nd.arc", archives.second}};
    const Bytes disc = orv::fixtures::build_disc_image(spec);
    orv::test::TempDir temp{"engine_frame"};
    const auto path = temp / "disc.iso";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(disc.data()), std::streamsize(disc.size()));
    ASSERT_TRUE(vantor_dvd_open_disc(path.string().c_str()));
    qkr_set_disc_port(qkr_dvd_disc_port());

    vantor::layer_config().mainMemorySize = 96u << 20;
    vantor::layer_config().mem2Size = 16u << 20;
    QWFrameHooks hooks;
    hooks.begin = [] {
        vantor_poll_events();
        return vantor_begin_frame();
    };
    hooks.end = [] { vantor_end_frame(); };
    qw_set_frame_hooks(hooks);
    QW_InitSystem();
    QW_Init2();
    QW_Init3();
    EXPECT_EQ(QW_DataResourceSize(23), 32u + 23u);
    EXPECT_EQ(QW_DataResourceSize(75), 32u + 75u);
    EXPECT_NE(QW_DataResourceAram(24), 0u);

    // A grey screen with white text at game position (40, 40). The fader, covered at start-up,
    // clears in the first frame; the third frame shows the grey in full (the display's copies
    // carry the clear colour a frame behind); the fourth starts a fade to cover over 4 frames.
    QC_QFWDisplay_setClearColor(128, 128, 128);
    QFWDisplay* display = QC_QFWDisplay_instance();
    ASSERT_NE(display, nullptr);
    static GfxCommand list[256];
    gfxprint printer{};
    gfxprint_setup(&printer);
    gfxprint_open(&printer, list);
    gfxprint_set_rgba(&printer, 255, 255, 255, 255);
    gfxprint_locate(&printer, 40, 40);
    EXPECT_EQ(gfxprint_format(&printer, "HHHH"), 4);
    GfxCommand* end = gfxprint_finish(&printer);
    *end = GfxCommand{0xDF000000u, 0, 0};

    const GfxEmuUcode table[2] = {{1, ucode_main_text()}, {3, ucode_2d_text()}};
    int background[4] = {}, text[4] = {}, elsewhere[4] = {};
    for (int frame = 0; frame < 4; ++frame) {
        if (frame == 0) EXPECT_EQ(QC_QFWDisplay_fadeToClear(display, 1), 1);
        if (frame == 3) EXPECT_EQ(QC_QFWDisplay_fadeToCover(display, 4), 1);
        QW_BeginFrame();
        gx_set_pipeline_priority(1);
        gfxemu_begin_frame();
        gfxemu_set_ucode_table(2, table);
        gfxemu_select_ucode(table[0].ucode);
        gfxemu_process_list(list);
        gfxemu_reset_gx_state();
        QW_EndFrame();
        vantor::gfx::render_worker::sync();
        const Image image = read_efb();
        ASSERT_GT(image.width, 0u);
        background[frame] = brightest(image, 200, 150, 220, 170);
        text[frame] = brightest(image, 36, 36, 80, 52);
        elsewhere[frame] = brightest(image, 100, 60, 300, 200);
    }
    // The text stands out of the grey; the grey dims once the fade starts, without going black.
    EXPECT_NEAR(background[2], 128, 4);
    EXPECT_EQ(elsewhere[2], background[2]);
    EXPECT_GT(text[2], background[2] + 20);
    EXPECT_NEAR(background[3], 128 * (255 - 63) / 255, 4); // a quarter of the way to black
    EXPECT_GT(text[3], background[3] + 20);
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();

    QW_Shutdown();
    EXPECT_TRUE(QKRHeap::system_heap->verify());
    qkr_set_disc_port(nullptr);
}

} // namespace
