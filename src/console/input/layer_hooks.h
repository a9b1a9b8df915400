// What the console-interface layer calls of input routing: gamepads, the SDL input backend,
// the router's focus, refresh and cursor calls, and the host hooks it installs.
// The signatures are those of the input library; layer tests link a recording fake instead.
#pragma once

#include <SDL3/SDL_events.h>

#include <cstdint>

#include "console/input/event.h"
#include "console/input/host.h"

namespace vantor::input {

namespace gamepad {
void init();
std::int32_t added(std::int32_t instance_id);
void removed(std::int32_t instance_id);
void shutdown();
} // namespace gamepad

namespace sdl {
bool is_input_event(const SDL_Event& event);
void translate_event(const SDL_Event& event);
SourceIdentity gamepad_added(std::int32_t instance_id);
void gamepad_removed(std::int32_t instance_id);
void gamepad_remapped(std::int32_t instance_id);
void window_created();
} // namespace sdl

namespace detail {
void focus_gained();
void focus_lost();
void text_window_destroyed();
} // namespace detail

void set_frame_wheel(float x, float y);
void refresh();
void apply_cursor();

} // namespace vantor::input
