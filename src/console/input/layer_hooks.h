// What the console-interface layer calls of input routing: gamepads, the SDL input backend
// and the router's focus, refresh and cursor calls.
#pragma once

#include <SDL3/SDL_events.h>

#include <cstdint>

namespace vantor::input {

namespace gamepad {
void init();
int32_t added(SDL_JoystickID id);
void removed(SDL_JoystickID id);
void shutdown();
}  // namespace gamepad

namespace sdl {
bool is_input_event(const SDL_Event& event);
void translate_event(const SDL_Event& event);
void gamepad_added(SDL_JoystickID id);
void gamepad_removed(SDL_JoystickID id);
void gamepad_remapped(SDL_JoystickID id);
void window_created();
}  // namespace sdl

namespace detail {
void focus_gained();
void focus_lost();
void text_window_destroyed();
}  // namespace detail

void refresh();
void apply_cursor();

}  // namespace vantor::input
