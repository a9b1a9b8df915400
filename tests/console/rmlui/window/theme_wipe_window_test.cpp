// The day-and-night wipe end to end on lavapipe in a real X11 window: a full-window document in
// the night look wiping to day at 06:00, held at progress 0.5 on a fake clock. The document's
// mask runs from the bottom-right corner (transparent) to the top-left (opaque), so the new
// look's background shows near the bottom-right and the old one near the top-left.
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/render_worker.h"
#include "console/gpu/viewport.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/window/window.h"
#include "port/ui_theme/theme.h"
#include "support/test_paths.h"
#include "ui_window_support.h"
#include "x11_window_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace orv::test::gx_frame;

namespace {

namespace ui = hmts::ui;
// Drives a theme change by hand and checks the picture halfway through it. The hooks feed the
// theme a clock and a time of day held in the fixture, and a document takes its background from
// the theme's variable. The test shows the night look, moves the time to 06:00, steps the clock
// and then stops it, so that further frames repeat the same state until the window is read. Hooks
// and theme.rcss must be in place before the layer starts, which SetUp sees to.
constexpr uint32_t kWidth = 640, kHeight = 480;
// The same colours stand as hex values in the theme.rcss that SetUp writes; change both together.
const Rgb kDay{0x20, 0xc0, 0x40}, kNight{0x20, 0x40, 0xc0};

class ThemeWipeWindow : public UiWindowFixture {
protected:
    ThemeWipeWindow() : UiWindowFixture("theme-wipe-window") {}
    void SetUp() override {
        UiWindowFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        ui::reset_theme();
        ui::ThemeHooks hooks;
        hooks.ticks_ms = [this] { return now_; };
        hooks.setting = [] { return hmts::InterfaceTheme::dynamic; };
        hooks.game_minutes = [this] { return std::optional<int>(minutes_); };
        hooks.any_document_shown = [] { return true; };
        ui::set_theme_hooks(hooks);
        // The looks' backgrounds in the resource folder's theme.rcss.
        std::filesystem::create_directories(folder_.path() / "res" / "rml");
        std::ofstream(folder_.path() / "res" / "rml" / "theme.rcss")
            << ".theme-day { --color-background: #20c040; } .theme-night { --color-background: #2040c0; }";
    }
    void TearDown() override {
        ui::reset_theme();
        // The hooks capture this, so they are replaced before the fixture they point to is gone.
        ui::set_theme_hooks({});
        UiWindowFixture::TearDown();
    }
    // A failed ASSERT in here leaves Frame but not the test that called it.
    void Frame() {
        vantor_poll_events();
        ASSERT_TRUE(vantor_begin_frame());
        draw_scene();
        ui::tick_theme();
        vantor_end_frame();
    }

    // Hides the base fixture's member of the same name; theme.rcss and the base path of the layer
    // both use this folder.
    orv::test::TempDir folder_{"theme-wipe-window"};
    std::uint64_t now_ = 1000;
    int minutes_ = 5 * 60 + 59;
};

TEST_F(ThemeWipeWindow, HalfwayTheNewLookShowsAtTheBottomRightAndTheOldAtTheTopLeft) {
    const std::string base = folder_.path().string() + "/";
    VantorConfig config =
        layer_config(VANTOR_BACKEND_VULKAN, VANTOR_SURFACE_SDL_WINDOW, kWidth, kHeight, 0, base.c_str());
    VantorInfo info = vantor_start_up(0, nullptr, &config);
    started_ = true;
    if (info.backend != VANTOR_BACKEND_VULKAN) GTEST_SKIP() << "no Vulkan adapter";
    ASSERT_TRUE(vantor::rmlui::is_initialized());
    init_gx();
    Rml::Context* context = vantor::rmlui::get_context();
    ui::bind_theme(context);
    ASSERT_TRUE(ui::theme_is_night()) << "05:59";
    Rml::ElementDocument* document = context->LoadDocumentFromMemory(R"(<rml><head><style>
        body { display: block; position: absolute; left: 0; top: 0; width: 100%; height: 100%; margin: 0;
               background-color: var(--color-background); }
        </style></head><body/></rml>)");
    ASSERT_NE(document, nullptr);
    document->Show();
    // Shows the night look once, so that there is an old look to wipe from.
    Frame();
    minutes_ = 6 * 60;
    // The first pass sees 06:00 with the clock at 1000 and the last runs at 8500. The increment
    // after it would make 8750, which the line below the loop takes back.
    for (int step = 0; step <= 30; ++step) {
        Frame();
        now_ += 250; // 30 steps of 250 ms: 7.5 s
    }
    now_ -= 250;
    Frame();
    // Stops the test when no wipe is running, before the value is dereferenced.
    ASSERT_TRUE(ui::theme_wipe_progress());
    EXPECT_NEAR(*ui::theme_wipe_progress(), 0.5f, 1e-3);
    for (int i = 0; i < 3; ++i) Frame();
    vantor::gfx::render_worker::sync();
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();

    orv::test::WindowPixels shown = take_screenshot(info.window, "theme_wipe_half.png");
    ASSERT_EQ(shown.width, kWidth);

    const VantorWindowSize size = vantor::window::get_window_size();
    const Rml::Vector2i dims = context->GetDimensions();
    const vantor::gpu::Viewport fit =
        vantor::gpu::fit_viewport(size.nativeFbWidth, size.nativeFbHeight, uint32_t(dims.x), uint32_t(dims.y));
    // Takes fractions of the picture, not of the window, so bars around the picture would not
    // shift the probes. Each pixel has three bytes.
    auto pixel = [&](float fx, float fy) {
        const size_t x = size_t(fit.x + fx * fit.width), y = size_t(fit.y + fy * fit.height);
        const size_t at = (y * shown.width + x) * 3;
        return Rgb{shown.rgb[at], shown.rgb[at + 1], shown.rgb[at + 2]};
    };
    // Both points lie close to the ends of the mask's diagonal, where just one look should be left
    // at half progress.
    const Rgb bottom_right = pixel(0.95f, 0.95f), top_left = pixel(0.05f, 0.05f);
    EXPECT_TRUE(near(bottom_right, kDay, 12)) << "the new look: " << to_string(bottom_right);
    EXPECT_TRUE(near(top_left, kNight, 12)) << "the old look: " << to_string(top_left);
}

} // namespace
