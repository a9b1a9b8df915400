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

// The overlay over the input router as the program has it: the layer "vantor.imgui" above the
// pads, port 0 bound to Return (Start) and A (the main stick to the left).
class OverlayKeys : public Overlay {
protected:
    void SetUp() override {
        Overlay::SetUp();
        namespace pad = vantor::pad;
        vantor::input::reset_router();
        pad::detail::reset_store_for_testing();
        pad::detail::reset_pad_for_testing();
        ASSERT_TRUE(pad::pad_load_profiles(profiles_.path()));
        PADInit();
        std::vector<pad::Binding> keys(2);
        keys[0].input.control = vantor::binding::KeyInput{SDL_SCANCODE_RETURN};
        keys[0].action = pad::pad_action_for_button(0x1000);
        keys[1].input.control = vantor::binding::KeyInput{SDL_SCANCODE_A};
        keys[1].action = pad::pad_action_ids()[pad::AxisLeftX];
        keys[1].scale = -1.0f;
        pad::pad_set_port_bindings(0, keys);
        vantor::imgui::add_input_layer();
    }
    void TearDown() override {
        vantor::imgui::remove_input_layer();
        vantor::input::reset_router();
        vantor::pad::detail::reset_pad_for_testing();
        vantor::pad::detail::reset_store_for_testing();
        Overlay::TearDown();
    }
    // A key through the router, which hands Dear ImGui every key event as the window's events do.
    static void key(int scancode, ImGuiKey imgui_key, bool down) {
        namespace vi = vantor::input;
        vi::Event event;
        event.source = vi::keyboard_source();
        event.payload = vi::KeyEvent{scancode, 0, 0, down, false};
        vi::post_event(event);
        ImGui::GetIO().AddKeyEvent(imgui_key, down);
    }
    // Return and A pressed for one frame: what port 0 read meanwhile.
    PADStatusRecord press_return_and_a() {
        key(SDL_SCANCODE_RETURN, ImGuiKey_Enter, true);
        key(SDL_SCANCODE_A, ImGuiKey_A, true);
        frame(false);
        PADStatusRecord status[4] = {};
        PADRead(status);
        key(SDL_SCANCODE_RETURN, ImGuiKey_Enter, false);
        key(SDL_SCANCODE_A, ImGuiKey_A, false);
        frame(false);
        return status[0];
    }
    void click(float x, float y) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(x, y);
        io.AddMouseButtonEvent(0, true);
        frame(false);
        io.AddMouseButtonEvent(0, false);
        // Settled: the drag the press began is over.
        for (int i = 0; i < 3; ++i) frame(false);
    }
    static ImGuiWindow* focused() { return ImGui::GetCurrentContext()->NavWindow; }

private:
    orv::test::TempDir profiles_{"overlay-keys"};
};

// Shown as the profile option starts it, or by F3 over the game, the overlay takes no focus, and
// the keys reach the game's pad (the same frame they are pressed) and not the overlay.
TEST_F(OverlayKeys, KeysReachThePadWhileTheOverlayShowsUnfocused) {
    for (const bool by_f3 : {false, true}) {
        if (by_f3) {
            hmts::debug_overlay_visible = 0;
            frame(false);
            frame(true);
        } else {
            hmts::debug_overlay_visible = 1;
        }
        for (int i = 0; i < 3; ++i) frame(false);
        ASSERT_EQ(hmts::debug_overlay_visible, 1);
        EXPECT_EQ(focused(), nullptr) << "the overlay took the focus when it appeared (by F3: " << by_f3 << ")";
        const PADStatusRecord pad = press_return_and_a();
        EXPECT_EQ(pad.buttons & 0x1000, 0x1000) << "Return is Start";
        EXPECT_EQ(pad.stick_x, -127) << "A walks left";
        EXPECT_EQ(focused(), nullptr) << "keys for the game moved the overlay's focus";
    }
}

// One key goes to one place: once a click focuses the overlay, its navigation takes the keys (Return
// chooses the menu item under the navigation, Escape leaves) and the pad sees none of them;
// Escape out of the overlay hands the keyboard back to the game.
TEST_F(OverlayKeys, AFocusedOverlayTakesTheKeysItNavigatesAndThePadNone) {
    hmts::debug_overlay_visible = 1;
    for (int i = 0; i < 3; ++i) frame(false);
    // A click on the Input window's title focuses it.
    click(100.0f, 225.0f);
    ASSERT_NE(focused(), nullptr);
    EXPECT_STREQ(focused()->Name, "Input");
    PADStatusRecord pad = press_return_and_a();
    EXPECT_EQ(pad.buttons, 0) << "Return reached the pad as well";
    EXPECT_EQ(pad.stick_x, 0) << "A reached the pad as well";

    // The Debug menu opened by a click, on its first item (Performance); Down to the next
    // (Renderer), Return chooses it.
    click(20.0f, 8.0f);
    ASSERT_NE(focused(), nullptr);
    ASSERT_TRUE(focused()->Flags & ImGuiWindowFlags_Popup) << focused()->Name;
    ASSERT_TRUE(hmts::debug_show_performance && hmts::debug_show_renderer);
    key(SDL_SCANCODE_DOWN, ImGuiKey_DownArrow, true);
    frame(false);
    key(SDL_SCANCODE_DOWN, ImGuiKey_DownArrow, false);
    frame(false);
    pad = press_return_and_a();
    EXPECT_FALSE(hmts::debug_show_renderer) << "Return did not choose the menu item";
    EXPECT_TRUE(hmts::debug_show_performance);
    EXPECT_EQ(pad.buttons, 0) << "Return reached the pad as well";
    hmts::debug_show_renderer = true;

    // Escape until the overlay lets go of the keyboard; then Return is the game's again.
    for (int i = 0; i < 3 && focused() != nullptr; ++i) {
        key(SDL_SCANCODE_ESCAPE, ImGuiKey_Escape, true);
        frame(false);
        key(SDL_SCANCODE_ESCAPE, ImGuiKey_Escape, false);
        frame(false);
    }
    EXPECT_EQ(focused(), nullptr) << "Escape left the focus in the overlay";
    pad = press_return_and_a();
    EXPECT_EQ(pad.buttons & 0x1000, 0x1000) << "Return is Start again";
    EXPECT_EQ(pad.stick_x, -127);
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
