#include "console/imgui/glue.h"
#include "console/imgui/layer_hooks.h"
#include "console/input/router.h"
#include "console/pad/input_file.h"
#include "console/pad/pad.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "console/pad/store.h"
#include "port/core/globals.h"
#include "port/core/services.h"
#include "port/main/debug_overlay.h"
#include "support/test_paths.h"

#include <SDL3/SDL_scancode.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace {

class Overlay : public testing::Test {
protected:
    void SetUp() override {
        hmts::reset_globals();
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 720);
        io.IniFilename = nullptr;
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        hmts::imgui_ready(nullptr);
        hmts::Services s = hmts::standin_services();
        s.gx_frame_rate = [] { return 60.0f; };
        s.audio_buffered_samples = [] { return std::uint32_t{512}; };
        s.audio_active = [] { return true; };
        hmts::install_services(std::move(s));
    }
    void TearDown() override {
        ImGui::DestroyContext();
        hmts::install_services(hmts::standin_services());
    }
    void frame(bool press_f3) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        if (press_f3) io.AddKeyEvent(ImGuiKey_F3, true);
        ImGui::NewFrame();
        hmts::debug_overlay();
        ImGui::Render();
        if (press_f3) io.AddKeyEvent(ImGuiKey_F3, false);
    }
};

TEST_F(Overlay, F3TogglesAndPerformanceSamples) {
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
    hmts::debug_overlay(); // outside a Dear ImGui frame: nothing
    std::uint32_t index = hmts::debug_fps_index;
    frame(false);
    EXPECT_EQ(hmts::debug_overlay_visible, 0);
    EXPECT_EQ(hmts::debug_fps_index, index); // hidden: no samples
    frame(true);
    EXPECT_EQ(hmts::debug_overlay_visible, 1);
    EXPECT_EQ(hmts::debug_fps_index, (index + 1) % 180);
    EXPECT_EQ(hmts::debug_fps_history[index], 60.0f);
    frame(false);
    EXPECT_EQ(hmts::debug_overlay_visible, 1);
    hmts::debug_show_performance = false; // hidden window: sampling stops
    frame(false);
    EXPECT_EQ(hmts::debug_fps_index, (index + 2) % 180);
    hmts::debug_show_performance = true;
    frame(true);
    EXPECT_EQ(hmts::debug_overlay_visible, 0);
}

// With the overlay shown, as the profile option starts it, its windows appear and one of them has
// Dear ImGui's focus, yet the keys reach the game's pad through the input router: Return (Start)
// and a walk key (the main stick to the left), the same frame they are pressed.
TEST_F(Overlay, KeysReachThePadWhileTheOverlayShows) {
    namespace vi = vantor::input;
    namespace pad = vantor::pad;
    orv::test::TempDir profiles{"overlay-keys"};
    vi::reset_router();
    pad::detail::reset_store_for_testing();
    pad::detail::reset_pad_for_testing();
    ASSERT_TRUE(pad::pad_load_profiles(profiles.path()));
    PADInit();
    std::vector<pad::Binding> keys(2);
    keys[0].input.control = vantor::binding::KeyInput{SDL_SCANCODE_RETURN};
    keys[0].action = pad::pad_action_for_button(0x1000);
    keys[1].input.control = vantor::binding::KeyInput{SDL_SCANCODE_A};
    keys[1].action = pad::pad_action_ids()[pad::AxisLeftX];
    keys[1].scale = -1.0f;
    pad::pad_set_port_bindings(0, keys);
    vantor::imgui::add_input_layer();

    hmts::debug_overlay_visible = 1;
    for (int i = 0; i < 3; ++i) frame(false);
    ASSERT_NE(ImGui::GetCurrentContext()->NavWindow, nullptr) << "an overlay window has the focus";
    for (int scancode : {SDL_SCANCODE_RETURN, SDL_SCANCODE_A}) {
        vi::Event key;
        key.source = vi::keyboard_source();
        key.payload = vi::KeyEvent{scancode, 0, 0, true, false};
        vi::post_event(key);
    }
    frame(false);
    PADStatusRecord status[4] = {};
    PADRead(status);
    EXPECT_EQ(status[0].buttons & 0x1000, 0x1000) << "Return is Start";
    EXPECT_EQ(status[0].stick_x, -127) << "A walks left";

    vantor::imgui::remove_input_layer();
    vi::reset_router();
    pad::detail::reset_pad_for_testing();
    pad::detail::reset_store_for_testing();
}

TEST(OverlayHelpers, NamesAndBars) {
    EXPECT_STREQ(hmts::widescreen_mode_name(0), "hor+");
    EXPECT_STREQ(hmts::widescreen_mode_name(1), "fullscreen stretch");
    EXPECT_STREQ(hmts::widescreen_mode_name(2), "4:3 UI");
    EXPECT_STREQ(hmts::widescreen_mode_name(7), "unknown");
    EXPECT_FLOAT_EQ(hmts::axis_fraction(-128), 0.0f);
    EXPECT_FLOAT_EQ(hmts::axis_fraction(0), 0.5f);
    EXPECT_FLOAT_EQ(hmts::axis_fraction(127), 1.0f);
}

// The layer's Dear ImGui glue makes the context it hands to the ready hook.
TEST(ImGuiGlue, TheReadyHookStylesTheContextTheLayerMade) {
    ASSERT_EQ(ImGui::GetCurrentContext(), nullptr);
    vantor::imgui::initialize();
    ASSERT_TRUE(vantor::imgui::is_initialized());
    hmts::imgui_ready(nullptr);
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard);
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr) << "nothing is written to the working folder";
    vantor::imgui::shutdown();
    EXPECT_FALSE(vantor::imgui::is_initialized());
}

} // namespace
