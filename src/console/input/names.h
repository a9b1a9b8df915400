#pragma once
// Short English display names of physical inputs.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/input/binding.h"

struct SDL_Gamepad;

namespace vantor::input::names {

std::string display_name(const binding::PhysicalInput& input, SDL_Gamepad* gamepad);
std::string mouse_button(std::uint8_t button);
std::string_view gamepad_button(SDL_Gamepad* gamepad, std::int32_t button);
std::string_view axis(SDL_Gamepad* gamepad, std::int32_t axis);
std::int32_t gamepad_type(SDL_Gamepad* gamepad);

// The same names for a known gamepad type and printed label (0 = none), without a handle.
std::string_view gamepad_button_for(std::int32_t type, std::int32_t label, std::int32_t button);
std::string_view axis_for(std::int32_t type, std::int32_t axis);

} // namespace vantor::input::names
