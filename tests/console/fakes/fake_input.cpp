#include "console/input/layer_hooks.h"
#include "fakes/calls.h"

#include <SDL3/SDL.h>

#include <string>

using orv::fakes::record;

namespace vantor::input {
namespace gamepad {
void init() {
    record("input::gamepad::init");
    SDL_InitSubSystem(SDL_INIT_GAMEPAD | SDL_INIT_JOYSTICK);
}
int32_t added(SDL_JoystickID id) {
    record("input::gamepad::added " + std::to_string(id));
    return orv::fakes::input().added_result;
}
void removed(SDL_JoystickID id) { record("input::gamepad::removed " + std::to_string(id)); }
void shutdown() {
    record("input::gamepad::shutdown");
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD | SDL_INIT_JOYSTICK);
}
}  // namespace gamepad
namespace sdl {
bool is_input_event(const SDL_Event& e) {
    return e.type == SDL_EVENT_KEY_DOWN || e.type == SDL_EVENT_KEY_UP || e.type == SDL_EVENT_MOUSE_MOTION;
}
void translate_event(const SDL_Event&) { record("input::sdl::translate_event"); }
void gamepad_added(SDL_JoystickID id) { record("input::sdl::gamepad_added " + std::to_string(id)); }
void gamepad_removed(SDL_JoystickID id) { record("input::sdl::gamepad_removed " + std::to_string(id)); }
void gamepad_remapped(SDL_JoystickID) {}
void window_created() { record("input::sdl::window_created"); }
}  // namespace sdl
namespace detail {
void focus_gained() { record("input::focus_gained"); }
void focus_lost() { record("input::focus_lost"); }
void text_window_destroyed() { record("input::text_window_destroyed"); }
}  // namespace detail
void refresh() {}
void apply_cursor() {}
}  // namespace vantor::input
