/*
 * Turns the wanted cursor mode into SDL calls and connects SDL text input to the platform-neutral
 * layer. Router wishes, direct mode changes and mouse activity update one shared CursorState, and
 * a common step compares it with what SDL was last told. Auto-hiding has no timer of its own: the
 * cursor disappears on the first apply after the delay, so apply_cursor has to keep running.
 */
#include <SDL3/SDL.h>

#include "console/input/host.h"
#include "console/input/router_impl.h"
#include "console/input/sdl_backend.h"

namespace vantor::input {
namespace {

constexpr std::uint64_t kAutoHideNs = 2'000'000'000;

// Without a window the mode stays stored and a later call applies it. Relative mode also hides the
// cursor, as want_visible is then false.
void apply_at(std::uint64_t now) {
    SDL_Window* window = host::window();
    if (!window) return;
    sdl::CursorState& c = sdl::cursor_state();
    const bool want_relative = c.mode == CursorRelative;
    // With the last activity at 5 s, the cursor shows until just before 7 s and hides from 7 s on.
    const bool want_visible =
        c.mode == CursorVisible || (c.mode == CursorAutoHide && now < c.last_mouse_time + kAutoHideNs);
    if (want_relative != c.relative) {
        SDL_SetWindowRelativeMouseMode(window, want_relative);
        c.relative = want_relative;
    }
    if (want_visible != c.visible) {
        if (want_visible) {
            SDL_ShowCursor();
        } else {
            SDL_HideCursor();
        }
        c.visible = want_visible;
        host::lock_mouse_cursor(!want_visible);
    }
}

sdl::SdlTextInputBackend g_text_backend;

} // namespace

void apply_cursor() {
    const std::uint64_t now = now_ns();
    // Replaces any mode left by set_cursor_mode, which therefore lasts only until this runs.
    sdl::cursor_state().mode = cursor_wish();
    apply_at(now);
}

// The timestamp must share now_ns's clock, since both are compared with last_mouse_time.
void set_cursor_mode(std::int32_t mode, std::uint64_t timestamp) {
    sdl::cursor_state().mode = mode;
    apply_at(timestamp);
}

namespace sdl {

CursorState& cursor_state() {
    static CursorState state;
    return state;
}

void note_mouse_activity(std::uint64_t timestamp) {
    CursorState& c = cursor_state();
    c.last_mouse_time = timestamp;
    // Shows a hidden cursor at once; other modes only record the time.
    if (c.mode == CursorAutoHide) apply_at(timestamp);
}

void install_text_input() {
    detail::set_text_input_backend(&g_text_backend);
    SDL_Window* window = host::window();
    // Reads the current focus from the window, as it may have been gained before this backend was
    // installed.
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS)) {
        detail::focus_gained();
    } else {
        detail::focus_lost();
    }
}

void window_created() { install_text_input(); }

bool SdlTextInputBackend::start(const TextInputOptions* options) {
    SDL_Window* window = host::window();
    if (!window || !options) return false;
    const SDL_PropertiesID props = SDL_CreateProperties();
    if (props == 0) return false;
    const Sint64 type = options->kind == 1 ? SDL_TEXTINPUT_TYPE_NUMBER : SDL_TEXTINPUT_TYPE_TEXT;
    const bool ok = SDL_SetNumberProperty(props, SDL_PROP_TEXTINPUT_TYPE_NUMBER, type) &&
                    SDL_SetBooleanProperty(props, SDL_PROP_TEXTINPUT_MULTILINE_BOOLEAN, options->multiline) &&
                    SDL_StartTextInputWithProperties(window, props);
    // Reached on success and failure alike, so the property set is not leaked.
    SDL_DestroyProperties(props);
    return ok;
}

void SdlTextInputBackend::stop() { SDL_StopTextInput(host::window()); }

void SdlTextInputBackend::clear_composition() { SDL_ClearComposition(host::window()); }

void SdlTextInputBackend::set_area(const std::optional<TextInputArea>* area) {
    // A null pointer and an empty optional both clear the area.
    if (area && area->has_value()) {
        const TextInputArea& a = **area;
        const SDL_Rect rect{a.x, a.y, a.width, a.height};
        SDL_SetTextInputArea(host::window(), &rect, a.cursor);
    } else {
        SDL_SetTextInputArea(host::window(), nullptr, 0);
    }
}

} // namespace sdl
} // namespace vantor::input
