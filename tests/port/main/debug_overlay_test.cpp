#include "console/imgui/layer_hooks.h"
#include "port/core/globals.h"
#include "port/core/services.h"
#include "port/main/debug_overlay.h"

#include <gtest/gtest.h>
#include <imgui.h>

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

TEST(OverlayHelpers, NamesAndBars) {
    EXPECT_STREQ(hmts::widescreen_mode_name(0), "hor+");
    EXPECT_STREQ(hmts::widescreen_mode_name(1), "fullscreen stretch");
    EXPECT_STREQ(hmts::widescreen_mode_name(2), "4:3 UI");
    EXPECT_STREQ(hmts::widescreen_mode_name(7), "unknown");
    EXPECT_FLOAT_EQ(hmts::axis_fraction(-128), 0.0f);
    EXPECT_FLOAT_EQ(hmts::axis_fraction(0), 0.5f);
    EXPECT_FLOAT_EQ(hmts::axis_fraction(127), 1.0f);
}

// Until the Dear ImGui glue lands, the layer's stand-in still makes the context it hands to the
// ready hook.
TEST(LayerStandIns, TheReadyHookStylesTheContextTheLayerMade) {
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
