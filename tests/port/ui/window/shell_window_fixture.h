// The port's interface shell started on lavapipe in a real X11 window: the layer, the GX scene
// and the interface host with the bundled fonts and the day-and-night theme in a chosen look;
// frames run until transitions end, then the window's pixels are read at points given in context
// pixels.
#pragma once

#include "gx_frame.h"
#include "ui_window_support.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/render_worker.h"
#include "console/gpu/viewport.h"
#include "console/input/router.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/window/window.h"
#include "port/config/settings.h"
#include "port/ui/editor_bridge.h"
#include "port/ui/host.h"
#include "port/ui/port_resources.h"
#include "port/ui_theme/theme.h"
#include "support/test_paths.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace orv::test::gx_frame {

constexpr uint32_t kWidth = 960, kHeight = 540;

// The fonts the build copies beside the program, when the dependency cache has them (else the
// DejaVu stand-ins, and icon glyphs cannot be checked).
inline bool copy_resources(const std::filesystem::path& to) {
    const bool real =
        std::filesystem::is_regular_file(std::filesystem::path(ORV_FONTS_DIR) / "MaterialSymbolsRounded-Regular.ttf");
    orv_test::copy_port_resources(to, real ? ORV_FONTS_DIR : "");
    return real;
}

inline int distance(const Rgb& a, const Rgb& b) {
    int d = 0;
    for (int i = 0; i < 3; ++i) d = std::max(d, std::abs(int(a[i]) - int(b[i])));
    return d;
}

class ShellWindowFixture : public UiWindowFixture {
protected:
    explicit ShellWindowFixture(const char* folder) : UiWindowFixture(folder) {}
    void TearDown() override {
        if (host_started_) hmts::ui::shutdown_host();
        hmts::ui::set_host_theme_calls({});
        hmts::ui::reset_theme();
        hmts::ui::set_editor_bridge({});
        hmts::ui::set_host_documents(hmts::ui::default_host_documents());
        UiWindowFixture::TearDown();
    }
    // Starts the layer on lavapipe and the host, with or without the touch controls, the theme
    // set to `look`; false (skipped) without a Vulkan adapter.
    bool start_shell(bool touch_controls, hmts::InterfaceTheme look = hmts::InterfaceTheme::night) {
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
        hmts::config::settings().video.theme.set(look, true);
        hmts::ui::set_host_theme_calls({&hmts::ui::bind_theme, &hmts::ui::unbind_theme, &hmts::ui::tick_theme});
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
        keep(shown);
        return shown;
    }
    // One frame of the shell: the input read, the scene and the interface drawn and shown.
    void frame() {
        vantor_poll_events();
        EXPECT_TRUE(vantor_begin_frame());
        draw_scene();
        hmts::ui::update_host();
        vantor_end_frame();
        vantor::gfx::render_worker::sync();
    }
    // Frames until `seen` holds on the window's pixels, kept as the test's picture; false when it
    // has not come within a bound far beyond any transition (30 s).
    template <typename Seen>
    bool frames_until(const char* screenshot_name, Seen seen) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            frame();
            keep(orv::test::read_x11_window(info_.window));
            const bool done = seen();
            if (done || std::chrono::steady_clock::now() > limit) {
                take_screenshot(info_.window, screenshot_name);
                EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();
                return done;
            }
        }
    }
    // One frame, its picture kept, and the pointer moved off the interface's controls (to the
    // window's bottom left corner).
    void pointer_aside() {
        frame();
        keep(orv::test::read_x11_window(info_.window));
        point_at(2.0f, float(dims_.y) - 2.0f);
    }
    // A key pressed and released through the input router.
    static void tap_key(int scancode) {
        for (const bool down : {true, false}) {
            vantor::input::Event e;
            e.source = vantor::input::keyboard_source();
            e.payload = vantor::input::KeyEvent{scancode, 0, 0, down, false};
            vantor::input::post_event(e);
        }
    }
    // The system pointer moved over a point in context pixels.
    void point_at(float cx, float cy) const {
        SDL_WarpMouseInWindow(info_.window, fit_.x + cx * fit_.width / float(dims_.x),
                              fit_.y + cy * fit_.height / float(dims_.y));
    }
    // Where a control's focus shows: 1 density-independent pixel left of its left edge at mid
    // height, in the ring, and inside its box 4 such pixels from that edge, beside its label.
    Rgb ring_of(Rml::Element* e) const {
        const float dp = vantor::rmlui::get_context()->GetDensityIndependentPixelRatio();
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        return pixel(at.x - dp, at.y + e->GetOffsetHeight() * 0.5f);
    }
    Rgb face_of(Rml::Element* e) const {
        const float dp = vantor::rmlui::get_context()->GetDensityIndependentPixelRatio();
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        return pixel(at.x + 4.0f * dp, at.y + e->GetOffsetHeight() * 0.5f);
    }
    // The pointer over the middle of an element.
    void point_at(Rml::Element* e) const {
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        point_at(at.x + e->GetOffsetWidth() * 0.5f, at.y + e->GetOffsetHeight() * 0.5f);
    }
    void keep(const orv::test::WindowPixels& shown) {
        shown_ = shown;
        Rml::Context* context = vantor::rmlui::get_context();
        const VantorWindowSize size = vantor::window::get_window_size();
        dims_ = context->GetDimensions();
        fit_ = vantor::gpu::fit_viewport(size.nativeFbWidth, size.nativeFbHeight, uint32_t(dims_.x), uint32_t(dims_.y));
    }
    // The window's pixel at a point in context pixels.
    Rgb pixel(float cx, float cy) const {
        // Points beyond the window's edges read the edge.
        const auto clamp = [](float v, uint32_t size) { return size_t(std::clamp(v, 0.0f, float(size) - 1.0f)); };
        const size_t x = clamp(fit_.x + cx * fit_.width / float(dims_.x), shown_.width);
        const size_t y = clamp(fit_.y + cy * fit_.height / float(dims_.y), shown_.height);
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

} // namespace orv::test::gx_frame
