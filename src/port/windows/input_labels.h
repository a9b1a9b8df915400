// Physical inputs and the layers' English input names in the player's language.
#pragma once

#include "console/input/binding.h"

#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Gamepad;

namespace hmts::ui {

// The translated name of an English name of the input layers, or the name itself.
std::string label_from_english_name(std::string_view name);
// A stick half (or whole axis) of axis 0 to 3: direction 0 whole, 1 positive, 2 negative.
std::string stick_direction_label(SDL_Gamepad* gamepad, std::int32_t axis, std::int32_t direction);
std::string input_label(const vantor::binding::PhysicalInput& input, SDL_Gamepad* gamepad);

// Where the SDL gamepad type comes from (the input layer's by default); null restores it.
void set_gamepad_type_source(std::int32_t (*source)(SDL_Gamepad* gamepad));

// SDL's type of the console's own controller.
inline constexpr std::int32_t kConsoleGamepadType = 11;

} // namespace hmts::ui
