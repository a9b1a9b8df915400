/*
 * Starts and stops the interface backend around each test on a windowless platform: a null window,
 * a fixed 800 × 600 size and a clock that tests move by hand.
 */
#include "ui_fixture.h"

namespace orv_test {

float g_display_scale = 1.0f;
double g_now = 0;

namespace {
SDL_Window* no_window() { return nullptr; }
VantorWindowSize window_size() { return {800, 600, 800, 600, 800, 600, g_display_scale}; }
double fake_clock() { return g_now; }
} // namespace

void UiTest::SetUp() {
    g_display_scale = 1.0f;
    g_now = 0;
    previous_ = vantor::rmlui::set_platform({&no_window, &window_size});
    vantor::rmlui::initialize(window_size());
    ASSERT_TRUE(vantor::rmlui::is_initialized());
    nimbrel::ui::set_nav_clock(&fake_clock);
    nimbrel::ui::set_global_style_sheet("");
}

void UiTest::TearDown() {
    // Documents go first, while the backend that their elements belong to is still running.
    nimbrel::ui::destroy_documents();
    nimbrel::ui::set_sound_callback(nullptr);
    nimbrel::ui::set_global_style_sheet("res/rml/global.rcss");
    nimbrel::ui::set_nav_clock(nullptr);
    vantor::rmlui::shutdown();
    vantor::rmlui::set_platform(previous_);
}

} // namespace orv_test
