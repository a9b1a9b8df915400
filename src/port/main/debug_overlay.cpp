/*
 * Draws diagnostic windows over the game while leaving the keyboard to the game until the player
 * clicks into one. imgui_ready sets up navigation in the current ImGui context, and debug_overlay
 * then runs each frame: it handles F3, draws the menu bar and calls the window functions whose
 * debug_show flags are set. The menu items and the windows' close buttons change the same flags.
 * The figures are fetched while drawing; just the frame rates are kept, in a ring of 180 samples.
 */
#include "port/main/debug_overlay.h"

#include "port/core/globals.h"
#include "port/core/services.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace hmts {

bool debug_show_performance = true;
bool debug_show_renderer = true;
bool debug_show_input = true;
std::array<float, 180> debug_fps_history{};
std::uint32_t debug_fps_index = 0;

namespace {

// Dear ImGui sets WithinFrameScope in NewFrame and clears it in EndFrame; drawing windows outside
// that span is an error.
bool in_imgui_frame() {
    ImGuiContext* ctx = ImGui::GetCurrentContext();
    return ctx != nullptr && ctx->WithinFrameScope;
}

void axis_row(const char* label, int value) {
    ImGui::Text("%s", label);
    ImGui::SameLine(80.0f);
    // The empty overlay text replaces the percentage that ProgressBar prints by default.
    ImGui::ProgressBar(axis_fraction(value), ImVec2(150.0f, 0.0f), "");
    ImGui::SameLine();
    ImGui::Text("%4d", value);
}

void performance_window() {
    float rate = services().gx_frame_rate();
    debug_fps_history[debug_fps_index] = rate;
    // After the step the index rests on the oldest sample, and PlotLines takes it as the offset at
    // which the graph starts, so time runs from left to right. The ring moves only while this
    // window is enabled, so hidden periods leave no gap in the graph.
    debug_fps_index = (debug_fps_index + 1) % debug_fps_history.size();
    ImGui::SetNextWindowPos(ImVec2(10, 40), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(340, 165), ImGuiCond_Appearing);
    if (ImGui::Begin("Performance", &debug_show_performance)) {
        // 60 FPS shows as 16.67 ms; a rate of 0 shows 0.00 ms instead of being divided by.
        ImGui::Text("Vantor: %.1f FPS (%.2f ms)", rate, rate > 0.0f ? 1000.0f / rate : 0.0f);
        ImGui::PlotLines("##fps", debug_fps_history.data(), static_cast<int>(debug_fps_history.size()),
                         static_cast<int>(debug_fps_index), nullptr, 0.0f, 75.0f, ImVec2(320, 70), sizeof(float));
        ImGui::Text("Audio buffer: %d", static_cast<int>(services().audio_buffered_samples()));
        ImGui::Text("Audio active: %s", services().audio_active() ? "yes" : "no");
    }
    // Dear ImGui needs End after each Begin, even when Begin returns false for a collapsed window.
    ImGui::End();
}

void renderer_window() {
    ImGui::SetNextWindowPos(ImVec2(360, 40), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(440, 280), ImGuiCond_Appearing);
    if (ImGui::Begin("Renderer", &debug_show_renderer)) {
        const FrameCounters& c = frame_counters;
        ImGui::Text("Render size: %d x %d", pc_render_width, pc_render_height);
        ImGui::Text("Aspect factor: %.4f", widescreen_factor());
        ImGui::Text("Widescreen mode: %d (%s)", hmts_widescreen_mode, widescreen_mode_name(hmts_widescreen_mode));
        ImGui::Separator();
        RendererStats s = services().gx_frame_stats();
        ImGui::Text("Draw calls: %u", s.draw_calls);
        ImGui::Text("Merged draws: %u", s.merged_draws);
        ImGui::Text("Pipelines: %u queued, %u created", s.pipelines_queued, s.pipelines_created);
        // Shifting by 10 divides by 1024 and rounds down, so 1535 bytes show as 1 KB.
        ImGui::Text("Uploads: vertices %u KB, indices %u KB, uniforms %u KB", s.vertex_bytes >> 10, s.index_bytes >> 10,
                    s.uniform_bytes >> 10);
        ImGui::Text("Textures: %u KB", s.texture_bytes >> 10);
        ImGui::Separator();
        ImGui::Text("gfxemu commands: %d", c.commands);
        ImGui::Text("Triangles: %d  Vertices: %d  Display lists: %d", c.triangles, c.vertices, c.display_lists);
        ImGui::Text("Cull visible/rejected: %d / %d", c.cull_visible, c.cull_rejected);
    }
    ImGui::End();
}

void input_window() {
    PadStatus pads[4] = {};
    services().pad_copy_status(pads);
    const PadStatus& p = pads[0];
    ImGui::SetNextWindowPos(ImVec2(10, 215), ImGuiCond_Appearing);
    ImGui::SetNextWindowSize(ImVec2(340, 285), ImGuiCond_Appearing);
    if (ImGui::Begin("Input", &debug_show_input)) {
        ImGui::Text("Port 0   status %d", p.err);
        ImGui::Text("Buttons 0x%04X", p.buttons);
        axis_row("Stick X", p.stick_x);
        axis_row("Stick Y", p.stick_y);
        axis_row("C-stick X", p.substick_x);
        axis_row("C-stick Y", p.substick_y);
        ImGui::Text("Triggers L/R: %3u / %3u", p.trigger_l, p.trigger_r);
        ImGui::TextDisabled("F3 hides the debug UI");
    }
    ImGui::End();
}

} // namespace

float axis_fraction(int value) {
    // Each side has its own divisor because a signed byte reaches -128 but only 127: with 128 for
    // both, a full positive push would end near 0.996. For example, -64 gives -0.5 and then a
    // fraction of 0.25.
    float v = value < 0 ? static_cast<float>(value) / 128.0f : static_cast<float>(value) / 127.0f;
    return (v + 1.0f) / 2.0f;
}

const char* widescreen_mode_name(int mode) {
    switch (mode) {
    case 0: return "hor+";
    case 1: return "fullscreen stretch";
    case 2: return "4:3 UI";
    default: return "unknown";
    }
}

void imgui_ready(const VantorWindowSize*) {
    ImGui::StyleColorsDark(&ImGui::GetStyle());
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // One key goes to one place: while an overlay window has the focus (a click gave it) the
    // overlay takes the whole keyboard, and the pads see none of it; Escape or a click on the
    // game gives the keyboard back. No key moves the focus into the overlay (Ctrl+Tab would
    // reach the game as well), and the overlay takes no focus when it appears.
    io.ConfigNavCaptureKeyboard = true;
    io.ConfigNavEscapeClearFocusWindow = true;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // These two keys belong to the internal context, not to ImGuiIO, hence the use of
    // imgui_internal.h.
    g.ConfigNavWindowingKeyNext = ImGuiKey_None;
    g.ConfigNavWindowingKeyPrev = ImGuiKey_None;
}

void debug_overlay() {
    if (!in_imgui_frame()) return;
    // Dear ImGui's implicit window takes the focus in the first frame; it holds nothing.
    if (const ImGuiWindow* focused = ImGui::GetCurrentContext()->NavWindow; focused && focused->IsFallbackWindow)
        ImGui::FocusWindow(nullptr);
    // Tested before the visibility check, so that F3 can also bring the overlay back. The false
    // turns key repeat off: holding the key toggles once.
    if (ImGui::IsKeyPressed(ImGuiKey_F3, false)) debug_overlay_visible = debug_overlay_visible ? 0 : 1;
    if (!debug_overlay_visible) return;
    bool shown_now = false;
    if (ImGui::BeginMainMenuBar()) {
        // Must be read while the menu bar is the current window. Appearing is true in the first
        // frame after the overlay was hidden.
        shown_now = ImGui::GetCurrentWindow()->Appearing;
        if (ImGui::BeginMenu("Debug", true)) {
            ImGui::MenuItem("Performance", nullptr, &debug_show_performance);
            ImGui::MenuItem("Renderer", nullptr, &debug_show_renderer);
            ImGui::MenuItem("Input", nullptr, &debug_show_input);
            ImGui::Separator();
            // The windows below are still drawn in this frame; the hiding takes effect in the next
            // one.
            if (ImGui::MenuItem("Hide (F3)")) debug_overlay_visible = 0;
            ImGui::EndMenu();
        }
        ImGui::EndMainMenuBar();
    }
    if (debug_show_performance) performance_window();
    if (debug_show_renderer) renderer_window();
    if (debug_show_input) input_window();
    // The windows that appeared with the overlay took the focus: the game keeps the keyboard.
    if (shown_now) ImGui::FocusWindow(nullptr);
}

} // namespace hmts
