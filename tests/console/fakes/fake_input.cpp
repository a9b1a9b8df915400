/*
 * Records the input layer's lifecycle, gamepad and focus calls, with the device id in the text
 * where there is one. Two parts do more: the gamepad functions start and stop the real SDL
 * subsystems, and host keeps the installed hooks so they can be read back. Functions with empty
 * bodies leave no entry in the list.
 */
#include "console/input/layer_hooks.h"
#include "fakes/calls.h"

#include <SDL3/SDL.h>

#include <string>

using orv::fakes::record;

namespace vantor::input {
namespace gamepad {
void init() {
    record("input::gamepad::init");
    // SDL counts subsystem initialisations, so each init needs the matching quit in shutdown, with
    // the same flags.
    SDL_InitSubSystem(SDL_INIT_GAMEPAD | SDL_INIT_JOYSTICK);
}
int32_t added(int32_t id) {
    record("input::gamepad::added " + std::to_string(id));
    // The answer does not depend on the id; it is 3 unless the test changes added_result.
    return orv::fakes::input().added_result;
}
void removed(int32_t id) { record("input::gamepad::removed " + std::to_string(id)); }
void shutdown() {
    record("input::gamepad::shutdown");
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD | SDL_INIT_JOYSTICK);
}
} // namespace gamepad
namespace sdl {
bool is_input_event(const SDL_Event& e) {
    // Only these three types count as input here; a mouse button or wheel event gives false.
    return e.type == SDL_EVENT_KEY_DOWN || e.type == SDL_EVENT_KEY_UP || e.type == SDL_EVENT_MOUSE_MOTION;
}
void translate_event(const SDL_Event&) { record("input::sdl::translate_event"); }
SourceIdentity gamepad_added(int32_t id) {
    record("input::sdl::gamepad_added " + std::to_string(id));
    return {};
}
void gamepad_removed(int32_t id) { record("input::sdl::gamepad_removed " + std::to_string(id)); }
void gamepad_remapped(int32_t) {}
void window_created() { record("input::sdl::window_created"); }
} // namespace sdl
namespace detail {
void focus_gained() { record("input::focus_gained"); }
void focus_lost() { record("input::focus_lost"); }
void text_window_destroyed() { record("input::text_window_destroyed"); }
} // namespace detail
namespace host {
namespace {
Hooks g_hooks;
}
void install(const Hooks& hooks) {
    record("input::host::install");
    // Stored by assignment, so a second install replaces the first; hooks() returns a reference to
    // this one object, which fakes::reset does not touch.
    g_hooks = hooks;
}
const Hooks& hooks() { return g_hooks; }
} // namespace host
void set_frame_wheel(float, float) {}
void refresh() {}
void apply_cursor() {}
} // namespace vantor::input
