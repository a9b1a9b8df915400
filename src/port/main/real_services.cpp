#include "port/main/real_services.h"

#include "console/core/vantor.h"
#include "console/window/window.h"
#include "port/config/settings.h"
#include "port/core/globals.h"
#include "port/input/game_editor_input.h"
#include "port/input/game_input_services.h"
#include "port/input/game_pointer.h"
#include "port/main/disc_status.h"

#include <SDL3/SDL.h>

namespace hmts {

namespace {

// What the game's input layers ask of the video side: the port's render size and factor.
class PortInputServices : public GameInputServices {
public:
    void render_size(std::int32_t* width, std::int32_t* height) override {
        if (width) *width = pc_render_width;
        if (height) *height = pc_render_height;
    }
    float widescreen_factor() override { return hmts::widescreen_factor(); }
};

// Until the pre-launch screen exists: the remembered disc from the settings, checked only when
// its last check succeeded.
PrelaunchState& remembered_disc_state() {
    static PrelaunchState state;
    static bool initialised = false;
    if (!initialised) {
        initialised = true;
        auto& backend = config::settings().backend;
        state.remembered_path = backend.discPath.get();
        if (backend.discVerification.get() == DiscVerificationState::success && !state.remembered_path.empty()) {
            disc::DiscDetails details;
            state.remembered_verified = disc::verify(state.remembered_path, details) == disc::kVerified;
        }
    }
    return state;
}

}  // namespace

Services program_services() {
    static PortInputServices input_services;
    set_game_input_services(&input_services);

    Services s = standin_services();
    s.layer_start_up = [](const VantorConfig& config) { (void)vantor_start_up(0, nullptr, &config); };
    s.layer_shut_down = [] { vantor_shut_down(); };
    s.poll_events = [] { return vantor_poll_events(); };
    s.begin_frame = [] { return vantor_begin_frame(); };
    s.end_frame = [] { vantor_end_frame(); };
    s.clock_speed = [] { return vantor_get_clock_speed(); };
    s.backend_fallbacks = [] {
        size_t count = 0;
        const VantorBackend* list = vantor_get_backend_fallbacks(&count);
        return std::vector<VantorBackend>(list, list + count);
    };
    s.set_fullscreen = [](bool on) { vantor::window::set_fullscreen(on); };
    s.set_window_size = [](int w, int h) { vantor::window::set_size(w, h); };
    s.set_vsync = [](bool on) { vantor_set_vsync(on); };
    s.set_background_input = [](bool on) { vantor_set_background_joystick_events(on); };
    s.wait_for_event = [](int ms) { SDL_WaitEventTimeout(nullptr, ms); };
    // Until the GX front end lands: the window's framebuffer size.
    s.gx_framebuffer_size = [](std::uint32_t* w, std::uint32_t* h) {
        VantorWindowSize size{};
        vantor_get_window_size(&size);
        if (w) *w = size.fbWidth;
        if (h) *h = size.fbHeight;
    };

    s.editor_init = [](std::function<void()> cb) { GameEditorInput::instance().init(std::move(cb)); };
    s.editor_shutdown = [] { GameEditorInput::instance().shutdown(); };
    s.pointer_init = [] { GamePointer::instance().init(); };
    s.pointer_shutdown = [] { GamePointer::instance().shutdown(); };
    s.pointer_update_viewport = [] { pc_game_pointer_update_viewport(); };
    s.pointer_event = [](const SDL_Event& e) { pc_game_pointer_window_event(&e); };
    s.pointer_reset = [] { GamePointer::instance().reset(); };
    s.pointer_begin_frame = [](bool active) { GamePointer::instance().set_active(active); };
    s.pointer_keyboard_used = [] { GamePointer::instance().note_keyboard_use(); };

    s.prelaunch_state = &remembered_disc_state;
    return s;
}

}  // namespace hmts
