// End to end on lavapipe in a real X11 window: the layer starts with its interface backends, a
// document of coloured boxes and a Dear ImGui window are drawn over real frames, and the window's
// own pixels show the boxes at their layout positions inside the letter-boxed picture and the
// Dear ImGui window where it was placed. A screenshot of each check goes to the test output.
#include "gx_frame.h"

#include "console/core/vantor.h"
#include "console/gfx/layer_hooks.h"
#include "console/gfx/render_worker.h"
#include "console/gpu/viewport.h"
#include "console/imgui/glue.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/pipeline.h"
#include "console/window/window.h"
#include "support/test_paths.h"
#include "ui_window_support.h"
#include "x11_window_pixels.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <png.h>
#include <xxhash.h>

#include <cmath>
#include <filesystem>

using namespace orv::test::gx_frame;

namespace {

// Starts the whole layer in a window, draws a document and an overlay over the same few frames,
// then reads the window back and probes single pixels. Box positions come from the document's
// layout and are mapped through the viewport that fits the context into the window, while the
// overlay is placed in window coordinates directly. Colours differ between boxes, overlay and
// uploaded image, so a probe tells which of them it hit. Probes beside the picture and beside the
// overlay make sure that neither spills over.
constexpr uint32_t kWidth = 800, kHeight = 480;

class UiWindowTest : public UiWindowFixture {
protected:
    UiWindowTest() : UiWindowFixture("ui-window") {}
};

// The id and colour repeat a div of the document in the test, so the two have to change together.
struct Box {
    const char* id;
    Rgb color;
};

TEST_F(UiWindowTest, BoxesAndTheOverlayShowInTheWindow) {
    VantorConfig config =
        layer_config(VANTOR_BACKEND_VULKAN, VANTOR_SURFACE_SDL_WINDOW, kWidth, kHeight, 0, folder_.path().c_str());
    VantorInfo info = vantor_start_up(0, nullptr, &config);
    // Set before the skip below, so that TearDown shuts the layer down even when the backend is
    // not Vulkan.
    started_ = true;
    if (info.backend != VANTOR_BACKEND_VULKAN) GTEST_SKIP() << "no Vulkan adapter";
    ASSERT_NE(info.window, nullptr);
    ASSERT_TRUE(vantor::rmlui::is_initialized()) << "start-up brings the interface up";
    ASSERT_NE(ImGui::GetCurrentContext(), nullptr) << "and Dear ImGui";
    // Opaque magenta is used by none of the boxes, and without a border the window is this colour
    // up to its edge.
    ImGui::GetStyle().Colors[ImGuiCol_WindowBg] = ImVec4(1, 0, 1, 1);
    ImGui::GetStyle().WindowBorderSize = 0;
    init_gx();
    // A 4:3 picture 480 high is 640 wide, which leaves a bar of 80 pixels on either side of the
    // 800 wide window.
    vantor::window::set_aspect_flag(true); // the 4:3 picture is pillar-boxed in the 5:3 window

    Rml::Context* context = vantor::rmlui::get_context();
    Rml::ElementDocument* document = context->LoadDocumentFromMemory(R"(<rml><head><style>
        body { width: 100%; height: 100%; margin: 0; }
        div { position: absolute; width: 120px; height: 90px; }
        #red { left: 40px; top: 40px; background-color: #ff0000; }
        #green { left: 240px; top: 40px; background-color: #00ff00; }
        #blue { left: 40px; top: 200px; background-color: #0000ff; }
        </style></head><body><div id="red"/><div id="green"/><div id="blue"/></body></rml>)");
    ASSERT_NE(document, nullptr);
    document->Show();

    // A texture of the overlay's own, uploaded on the render worker.
    std::vector<uint8_t> cyan(8 * 8 * 4);
    for (size_t i = 0; i < cyan.size(); i += 4) cyan[i] = 0, cyan[i + 1] = 255, cyan[i + 2] = 255, cyan[i + 3] = 255;
    void* image = vantor_imgui_add_texture(8, 8, cyan.data());
    ASSERT_NE(image, nullptr);
    // The overlay covers x 600 to 720 and y 330 to 410, clear of the three boxes.
    const ImVec2 overlay_at(600, 330), overlay_size(120, 80);
    ImVec2 image_min, image_max;
    for (int frame = 0; frame < 4; ++frame) {
        vantor_poll_events();
        ASSERT_TRUE(vantor_begin_frame()) << "frame " << frame;
        draw_scene();
        ImGui::SetNextWindowPos(overlay_at);
        ImGui::SetNextWindowSize(overlay_size);
        ImGui::Begin("overlay", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::Text("Orvelan");
        ImGui::Image(ImTextureRef(ImTextureID(reinterpret_cast<uintptr_t>(image))), ImVec2(30, 30));
        // Dear ImGui reports the rectangle of the last item, so these two calls must directly
        // follow Image. The values of the last frame are the ones probed.
        image_min = ImGui::GetItemRectMin();
        image_max = ImGui::GetItemRectMax();
        ImGui::End();
        vantor_end_frame();
    }
    // Drawing goes through the render worker, so it is synchronised before the error log and the
    // window are read.
    vantor::gfx::render_worker::sync();
    EXPECT_TRUE(layer_errors().empty()) << layer_errors().front();

    orv::test::WindowPixels shown = take_screenshot(info.window, "ui_window_boxes.png");
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.height, kHeight);

    // The context covers the render size fitted into the window; boxes sit at their layout
    // positions inside that rectangle.
    const VantorWindowSize size = vantor::window::get_window_size();
    const Rml::Vector2i dims = context->GetDimensions();
    const vantor::gpu::Viewport fit =
        vantor::gpu::fit_viewport(size.nativeFbWidth, size.nativeFbHeight, uint32_t(dims.x), uint32_t(dims.y));
    // Equal widths mean that the picture is shown at a scale of one.
    EXPECT_EQ(dims.x, int(std::lround(fit.width)));
    EXPECT_GT(fit.x, 0) << "a letter-boxed picture: " << size.fbWidth << "x" << size.fbHeight;
    auto pixel = [&](float x, float y) {
        const size_t at = (size_t(y) * shown.width + size_t(x)) * 3;
        return Rgb{shown.rgb[at], shown.rgb[at + 1], shown.rgb[at + 2]};
    };
    const Box boxes[] = {{"red", {255, 0, 0}}, {"green", {0, 255, 0}}, {"blue", {0, 0, 255}}};
    for (const Box& b : boxes) {
        Rml::Element* e = document->GetElementById(b.id);
        ASSERT_NE(e, nullptr);
        const Rml::Vector2f at = e->GetAbsoluteOffset(Rml::BoxArea::Border);
        // Half of the 120 × 90 given to the divs in the style sheet, so the probe hits the middle
        // of the box.
        const float cx = at.x + 60, cy = at.y + 45;
        // From context to window coordinates: with the picture starting at 80 and a scale of one,
        // the red box's centre at 100 lands on 180.
        const float wx = fit.x + cx * fit.width / float(dims.x);
        const float wy = fit.y + cy * fit.height / float(dims.y);
        // The index in pixel is not checked, so a position outside the picture ends the test
        // before the read.
        ASSERT_GE(wx, fit.x);
        ASSERT_LT(wx, fit.x + fit.width);
        const Rgb got = pixel(wx, wy);
        EXPECT_TRUE(near(got, b.color, 10)) << b.id << " at " << wx << "," << wy << ": " << to_string(got);
    }
    // That is (700, 390), 20 pixels inside the bottom-right corner and away from the text and the
    // image, so just the background shows.
    const Rgb overlay = pixel(overlay_at.x + 100, overlay_at.y + 60);
    EXPECT_TRUE(near(overlay, {255, 0, 255}, 10)) << "the overlay window: " << to_string(overlay);
    const Rgb uploaded = pixel((image_min.x + image_max.x) / 2, (image_min.y + image_max.y) / 2);
    EXPECT_TRUE(near(uploaded, {0, 255, 255}, 10)) << "the uploaded texture: " << to_string(uploaded);
    // Halfway across the left bar, at the height of the red and green boxes' centres (40 + 45 =
    // 85), where a box drawn without the offset or stretched over the bar would show.
    const Rgb bar = pixel(fit.x / 2, fit.y + 85);
    for (const Box& b : boxes) EXPECT_FALSE(near(bar, b.color, 10)) << "the bar left of the picture";
    // Ten pixels left of the overlay, at the same height as the probe inside it.
    const Rgb beside = pixel(overlay_at.x - 10, overlay_at.y + 60);
    EXPECT_FALSE(near(beside, {255, 0, 255}, 10)) << "left of the overlay window";
}

} // namespace
