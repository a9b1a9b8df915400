// The port's interface shell on lavapipe in a real X11 window: the host starts with the bundled
// fonts, the typing pill and the on-screen touch controls are drawn over real frames, and the
// window's own pixels show the style sheets' colours in the controls' boxes from the layout and
// glyph ink in their label and icon boxes. A screenshot goes to the test output.
#include "gx_frame.h"
#include "ui_window_support.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/render_worker.h"
#include "console/gpu/viewport.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/window/window.h"
#include "port/config/settings.h"
#include "port/ui/editor_bridge.h"
#include "port/ui/host.h"
#include "port/ui/menu_bar.h"
#include "port/ui/port_resources.h"
#include "support/test_paths.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

using namespace orv::test::gx_frame;

namespace {

namespace fs = std::filesystem;
constexpr uint32_t kWidth = 960, kHeight = 540;

// The fonts the build copies beside the program, when the dependency cache has them (else the
// DejaVu stand-ins, and icon glyphs cannot be checked).
bool copy_resources(const fs::path& to) {
    const bool real = fs::is_regular_file(fs::path(ORV_FONTS_DIR) / "MaterialSymbolsRounded-Regular.ttf");
    orv_test::copy_port_resources(to, real ? ORV_FONTS_DIR : "");
    return real;
}

int distance(const Rgb& a, const Rgb& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

class ShellWindowTest : public UiWindowFixture {
protected:
    ShellWindowTest() : UiWindowFixture("shell-window") {}
    void TearDown() override {
        if (host_started_) hmts::ui::shutdown_host();
        hmts::ui::set_editor_bridge({});
        hmts::ui::set_host_documents(hmts::ui::default_host_documents());
        UiWindowFixture::TearDown();
    }
    // Starts the layer on lavapipe and the host, with or without the touch controls; false
    // (skipped) without a Vulkan adapter.
    bool start_shell(bool touch_controls) {
        real_fonts_ = copy_resources(folder_.path());
        resources_ = folder_.path().string() + "/";
        VantorConfig config =
            layer_config(VANTOR_BACKEND_VULKAN, VANTOR_SURFACE_SDL_WINDOW, kWidth, kHeight, 0, folder_.path().c_str());
        config.resourceDirectory = resources_.c_str();
        info_ = vantor_start_up(0, nullptr, &config);
        started_ = true;
        if (info_.backend != VANTOR_BACKEND_VULKAN) return false;
        EXPECT_NE(info_.window, nullptr);
        EXPECT_TRUE(vantor::rmlui::is_initialized());
        init_gx();
        hmts::config::settings().input.touchControls.set(touch_controls, true);
        hmts::config::settings().input.touchHaptics.set(false, true);
        hmts::ui::set_editor_bridge({[] { return true; }, [] { return std::int32_t(3); }, [] {}});
        host_started_ = hmts::ui::init_host();
        EXPECT_TRUE(host_started_);
        return host_started_;
    }
    // Frames until the fades and slides (0.2 s) have ended, then the window's pixels.
    orv::test::WindowPixels run_frames(const char* screenshot_name) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
        for (int frame = 0; frame < 8 || std::chrono::steady_clock::now() < until; ++frame) {
            vantor_poll_events();
            EXPECT_TRUE(vantor_begin_frame()) << "frame " << frame;
            draw_scene();
            hmts::ui::update_host();
            vantor_end_frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        vantor::gfx::render_worker::sync();
        EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
        orv::test::WindowPixels shown = take_screenshot(info_.window, screenshot_name);
        EXPECT_EQ(shown.width, kWidth);
        EXPECT_EQ(shown.height, kHeight);
        shown_ = shown;
        Rml::Context* context = vantor::rmlui::get_context();
        const VantorWindowSize size = vantor::window::get_window_size();
        dims_ = context->GetDimensions();
        fit_ = vantor::gpu::fit_viewport(size.nativeFbWidth, size.nativeFbHeight, uint32_t(dims_.x), uint32_t(dims_.y));
        return shown;
    }
    // The window's pixel at a point in context pixels.
    Rgb pixel(float cx, float cy) const {
        const size_t x = size_t(fit_.x + cx * fit_.width / float(dims_.x));
        const size_t y = size_t(fit_.y + cy * fit_.height / float(dims_.y));
        const size_t at = (y * shown_.width + x) * 3;
        return Rgb{shown_.rgb[at], shown_.rgb[at + 1], shown_.rgb[at + 2]};
    }
    // Pixels of a box that differ from its background by more than 60 in a channel.
    int ink(Rml::Element* e, const Rgb& background) const {
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        int count = 0;
        for (float y = at.y; y < at.y + e->GetOffsetHeight(); y += 1)
            for (float x = at.x; x < at.x + e->GetOffsetWidth(); x += 1)
                count += distance(pixel(x, y), background) > 60;
        return count;
    }

    bool host_started_ = false;
    bool real_fonts_ = false;
    std::string resources_;
    VantorInfo info_{};
    orv::test::WindowPixels shown_;
    Rml::Vector2i dims_;
    vantor::gpu::Viewport fit_{};
};

TEST_F(ShellWindowTest, TouchControlsAndTypingPillShowInTheWindow) {
    if (!start_shell(true)) GTEST_SKIP() << "no Vulkan adapter";
    const orv::test::WindowPixels shown = run_frames("ui_shell_touch_controls.png");
    ASSERT_EQ(shown.width, kWidth);
    Rml::Context* context = vantor::rmlui::get_context();
    const Rml::Vector2i dims = dims_;

    // The host's two overlays: the typing pill's document and the touch controls'.
    Rml::ElementDocument* touch = nullptr;
    Rml::ElementDocument* overlay = nullptr;
    for (int i = 0; i < context->GetNumDocuments(); ++i) {
        Rml::ElementDocument* d = context->GetDocument(i);
        if (d->GetElementById("typing-status")) overlay = d;
        if (d->GetElementById("button-a")) touch = d;
    }
    ASSERT_NE(overlay, nullptr);
    ASSERT_NE(touch, nullptr);
    ASSERT_TRUE(touch->IsVisible());

    struct Face {
        const char* id;
        Rgb colour;
    };
    for (const Face& f : {Face{"button-a", {0x2f, 0x9e, 0x5a}}, Face{"button-b", {0xd9, 0x53, 0x4f}},
                          Face{"button-x", {0x4a, 0x7b, 0xd0}}, Face{"button-y", {0xd8, 0xa5, 0x2c}},
                          Face{"trigger-l", {0x2a, 0x31, 0x42}}, Face{"button-menu", {0x2a, 0x31, 0x42}}}) {
        Rml::Element* e = touch->GetElementById(f.id);
        ASSERT_NE(e, nullptr);
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        // Left of the label, at mid height: inside the round shape, clear of the text.
        const Rgb got = pixel(at.x + e->GetOffsetWidth() * 0.18f, at.y + e->GetOffsetHeight() * 0.5f);
        EXPECT_LE(distance(got, f.colour), 12) << f.id << ": " << to_string(got);
        // The label's box holds glyph ink.
        Rml::Element* label = e->GetChild(0);
        EXPECT_GT(ink(label, f.colour), 4) << f.id << " label";
    }
    if (real_fonts_) {
        Rml::Element* menu_glyph = touch->GetElementById("button-menu")->GetChild(0);
        EXPECT_GT(ink(menu_glyph, {0x2a, 0x31, 0x42}), 20) << "the menu icon";
        Rml::Element* up = touch->GetElementById("dpad-up")->GetChild(0);
        EXPECT_GT(ink(up, {0x2a, 0x31, 0x42}), 10) << "the d-pad arrow";
    } else {
        std::printf("bundled fonts missing from the dependency cache: icon glyphs not checked\n");
    }

    // The typing pill, open and active, centred at the top of the safe area.
    Rml::Element* pill = overlay->GetElementById("typing-status");
    ASSERT_TRUE(pill->HasAttribute("open"));
    ASSERT_TRUE(pill->HasAttribute("active"));
    const Rml::Vector2f pill_at = pill->GetAbsoluteOffset(Rml::BoxArea::Border);
    EXPECT_NEAR(pill_at.x + pill->GetOffsetWidth() * 0.5f, dims.x * 0.5f, 1.0f);
    EXPECT_NEAR(pill_at.y, std::round(20 * context->GetDensityIndependentPixelRatio()), 0.5f);
    const Rgb pill_colour = pixel(pill_at.x + 5, pill_at.y + pill->GetOffsetHeight() * 0.5f);
    EXPECT_LE(distance(pill_colour, {0x1e, 0x24, 0x30}), 12) << to_string(pill_colour);
    EXPECT_GT(ink(overlay->GetElementById("typing-state"), {0x1e, 0x24, 0x30}), 4);
}

TEST_F(ShellWindowTest, EscapeOpensTheMenuBarOverTheGame) {
    hmts::ui::HostDocuments documents = hmts::ui::default_host_documents();
    hmts::ui::MenuBar* bar = nullptr;
    documents.menu_bar = [&bar] {
        auto made = std::make_unique<hmts::ui::MenuBar>();
        bar = made.get();
        return made;
    };
    hmts::ui::set_host_documents(documents);
    if (!start_shell(false)) GTEST_SKIP() << "no Vulkan adapter";
    ASSERT_NE(bar, nullptr);
    vantor::input::Event escape;
    escape.source = {1, vantor::input::InputSourceKind::Keyboard};
    escape.payload = vantor::input::KeyEvent{41, 0, 0, true, false};
    ASSERT_TRUE(hmts::ui::menu_input_handler(escape));
    const orv::test::WindowPixels shown = run_frames("ui_shell_menu_bar.png");
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_TRUE(bar->visible());

    // The bar's surface from the left edge to the right, beside the entries; each entry's box
    // holds its label's ink.
    const Rgb surface{0x26, 0x2e, 0x3d};
    Rml::Element* popup = bar->popup();
    const Rml::Vector2f at = popup->GetAbsoluteOffset(Rml::BoxArea::Border);
    EXPECT_NEAR(at.y, 0.0f, 0.5f) << "slid in to the top";
    ASSERT_GT(popup->GetOffsetHeight(), 8.0f);
    for (float x : {2.0f, dims_.x * 0.75f}) {
        const Rgb got = pixel(x, at.y + popup->GetOffsetHeight() * 0.5f);
        EXPECT_LE(distance(got, surface), 12) << x << ": " << to_string(got);
    }
    ASSERT_EQ(bar->tab_bar()->tabs().size(), 3u);
    for (const auto& tab : bar->tab_bar()->tabs()) EXPECT_GT(ink(tab.button->element(), surface), 20) << tab.label;
}

} // namespace
