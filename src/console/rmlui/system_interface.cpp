/*
 * Serves the interface engine's requests for time, logging, cursor, clipboard and text input.
 * Cursor and clipboard calls go to an SDL helper that exists only if there was a window at
 * construction. Text input is held as one session: ActivateKeyboard maps the caret to window
 * coordinates and opens or updates the session, while DeactivateKeyboard, a change of layer and
 * the destructor end it. A session_ of 0 means that none is held.
 */
#include "console/rmlui/system_interface.h"

#include "console/gpu/viewport.h"
#include "console/log/log.h"
#include "console/rmlui/backend.h"
#include "console/rmlui/platform.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vantor::rmlui {

namespace {

// The areas are compared only when both requests have one; a missing area on one side alone counts
// as a difference.
bool same_request(const input::TextInputOptions& a, const input::TextInputOptions& b) {
    if (a.kind != b.kind || a.multiline != b.multiline) return false;
    if (a.area.has_value() != b.area.has_value()) return false;
    return !a.area || *a.area == *b.area;
}
} // namespace

// Maps the caret from context units through the fitted viewport to framebuffer pixels, then to
// window units. With a 1280x720 context and window, and a viewport filling a 2560x1440
// framebuffer, sy is 2 and fy is 0.5, so a caret at (100, 200) with line height 20 gives x 100,
// height 20 and y 220, one line below the caret's y.
std::optional<input::TextInputArea> caret_area(const CaretGeometry& g, float caret_x, float caret_y,
                                               float line_height) {
    if (!g.window_width || !g.window_height || !g.fb_width || !g.fb_height || !g.render_width || !g.render_height)
        return std::nullopt;
    // Without a context size, the render size stands in for it.
    int32_t cw = g.context_width > 0 ? g.context_width : int32_t(g.render_width);
    int32_t ch = g.context_height > 0 ? g.context_height : int32_t(g.render_height);
    if (cw < 1 || ch < 1) return std::nullopt;
    gpu::Viewport r = gpu::fit_viewport(g.fb_width, g.fb_height, uint32_t(cw), uint32_t(ch));
    if (!(r.width > 0) || !(r.height > 0)) return std::nullopt;
    const float sy = r.height / float(ch);
    const float fx = float(g.window_width) / float(g.fb_width);
    const float fy = float(g.window_height) / float(g.fb_height);
    const float h = std::max(1.0f, line_height * sy * fy);
    const float x = (caret_x * r.width / float(cw) + r.x) * fx;
    const float y = (caret_y * sy + r.y) * fy;
    input::TextInputArea area;
    area.x = int32_t(std::lround(x));
    area.y = int32_t(std::lround(y + h));
    area.width = 1;
    area.height = int32_t(std::lround(h));
    area.cursor = 0;
    return area;
}

SystemInterface_Vantor::SystemInterface_Vantor() {
    if (SDL_Window* window = layer_window()) sdl_ = std::make_unique<SystemInterface_SDL>(window);
}

SystemInterface_Vantor::~SystemInterface_Vantor() {
    input::end_text(session_);
    session_ = 0;
}

double SystemInterface_Vantor::GetElapsedTime() {
    // Set on the first call and shared by all instances, so time counts from that call. Ticks are
    // subtracted as integers before the conversion to keep precision.
    static const uint64_t start = SDL_GetPerformanceCounter();
    return double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
}

// An engine assertion is logged as an error and the program goes on: a broken interface state is
// no reason to end a game session.
bool SystemInterface_Vantor::LogMessage(Rml::Log::Type type, const Rml::String& message) {
    int32_t level = VANTOR_LOG_INFO;
    bool result = true;
    switch (type) {
    case Rml::Log::LT_ERROR:
        level = VANTOR_LOG_ERROR;
        result = false;
        break;
    case Rml::Log::LT_ASSERT:
        level = VANTOR_LOG_ERROR;
        result = false;
        break;
    case Rml::Log::LT_WARNING: level = VANTOR_LOG_WARNING; break;
    case Rml::Log::LT_DEBUG: level = VANTOR_LOG_DEBUG; break;
    default: break;
    }
    log_at(modules::rmlui, level, "{}", message);
    return result;
}

void SystemInterface_Vantor::SetMouseCursor(const Rml::String& cursor_name) {
    // The window is checked on each call because sdl_ stays set even if layer_window() later
    // returns null.
    if (sdl_ && layer_window()) sdl_->SetMouseCursor(cursor_name);
}

void SystemInterface_Vantor::SetClipboardText(const Rml::String& text) {
    if (sdl_ && layer_window()) sdl_->SetClipboardText(text);
}

void SystemInterface_Vantor::GetClipboardText(Rml::String& text) {
    if (sdl_ && layer_window())
        sdl_->GetClipboardText(text);
    else
        text.clear();
}

void SystemInterface_Vantor::ActivateKeyboard(Rml::Vector2f caret, float line_height) {
    if (!layer_window()) return;
    VantorWindowSize size = layer_window_size();
    CaretGeometry g{size.width, size.height, size.nativeFbWidth, size.nativeFbHeight, size.fbWidth, size.fbHeight};
    Rml::Context* context = get_context();
    if (context) {
        g.context_width = context->GetDimensions().x;
        g.context_height = context->GetDimensions().y;
        // Stops here because caret_area would take a size below 1 as absent and use the render
        // size instead.
        if (g.context_width < 1 || g.context_height < 1) return;
    }
    std::optional<input::TextInputArea> area = caret_area(g, caret.x, caret.y, line_height);
    if (!area) return;
    input::TextInputOptions request;
    request.kind = numeric_;
    Rml::Element* focus = context ? context->GetFocusElement() : nullptr;
    request.multiline = focus && focus->GetTagName() == "textarea";
    request.area = area;
    // TextNone also covers a held session that is no longer active; its old handle is then ended
    // once the new one has been stored.
    if (input::text_state(session_) == input::TextNone) {
        uint64_t previous = session_;
        session_ = input::begin_text(layer_, request);
        if (previous) input::end_text(previous);
    } else if (!same_request(request, last_request_)) {
        input::update_text(session_, request);
    }
    // Kept after both paths, so that repeated calls with an unchanged caret send no update.
    last_request_ = request;
}

void SystemInterface_Vantor::DeactivateKeyboard() {
    input::end_text(session_);
    session_ = 0;
}

void SystemInterface_Vantor::set_input_layer(uint64_t layer) {
    if (layer == layer_) return;
    // A session belongs to the layer it was begun on, so it cannot carry over; the next
    // ActivateKeyboard opens one on the new layer.
    input::end_text(session_);
    session_ = 0;
    layer_ = layer;
}

} // namespace vantor::rmlui
