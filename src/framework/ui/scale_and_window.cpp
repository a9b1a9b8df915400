/*
 * Computes the interface scale and the safe-area insets from the window, and forwards sound ids to
 * a callback. The chosen percentage is kept in the shared stack state, and ui_scale() combines it
 * with the display's scale and applies it. It runs again when the percentage is set or the display
 * scale changes.
 */
#include "console/rmlui/backend.h"
#include "console/rmlui/layer_hooks.h"
#include "console/rmlui/platform.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/stack_state.h"

#include <SDL3/SDL_video.h>

#include <algorithm>

namespace nimbrel::ui {

float effective_ui_scale(int percent, float display_scale) {
    if (percent <= 0) return 0;
    // The negated test also catches NaN. With a valid scale, 150 percent on a display scale of 2
    // gives 3.
    if (!(display_scale > 0)) display_scale = 1.0f;
    return float(percent) / 100.0f * display_scale;
}

void set_ui_scale_percent(int percent) {
    detail::stack_state().ui_scale_percent = std::max(percent, 0);
    ui_scale();
}

int ui_scale_percent() { return detail::stack_state().ui_scale_percent; }

void ui_scale() {
    const int percent = detail::stack_state().ui_scale_percent;
    const float display = percent > 0 ? vantor::rmlui::layer_window_size().scale : 1.0f;
    vantor::rmlui::set_ui_scale(effective_ui_scale(percent, display));
}

void handle_layer_event(const SDL_Event& event) {
    if (vantor::rmlui::is_initialized() && event.type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED) ui_scale();
}

// Converts window units to context units. For a 1000 wide window, a safe area at x 50 that is 900
// wide and a 2000 wide context, left and right are each 50 * 2000 / 1000 = 100. A safe area
// reaching past an edge gives 0 there.
Insets safe_area_insets(int x, int y, int w, int h, int w_width, int w_height, float c_width, float c_height) {
    if (w_width <= 0 || w_height <= 0) return {};
    const float W = float(w_width), H = float(w_height);
    Insets insets;
    insets.top = float(std::max(y, 0)) * c_height / H;
    insets.right = float(std::max(w_width - (x + w), 0)) * c_width / W;
    insets.bottom = float(std::max(w_height - (y + h), 0)) * c_height / H;
    insets.left = float(std::max(x, 0)) * c_width / W;
    return insets;
}

Insets safe_area(Rml::Context* context) {
    if (!context) return {};
    SDL_Window* window = vantor::rmlui::layer_window();
    if (!window) return {};
    int width = 0, height = 0;
    if (!SDL_GetWindowSize(window, &width, &height) || width == 0 || height == 0) return {};
    SDL_Rect rect;
    if (!SDL_GetWindowSafeArea(window, &rect)) return {};
    const Rml::Vector2i dims = context->GetDimensions();
    return safe_area_insets(rect.x, rect.y, rect.w, rect.h, width, height, float(dims.x), float(dims.y));
}

void set_sound_callback(void (*callback)(int)) { detail::stack_state().sound = callback; }

void play_sound(int id) {
    // Id 0 means no sound, and without a callback the request is dropped.
    if (auto* hook = detail::stack_state().sound; hook && id != 0) hook(id);
}

} // namespace nimbrel::ui
