// The port's game buttons: the pad actions under their names with a default keyboard key each,
// port 1's default keyboard bindings, and the binding edits of the controls window.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/pad/pad_types.h"

namespace hmts::input {

struct GameButton {
    std::string_view name;
    vantor::input::ActionId action = 0;
    std::int32_t default_key = 0;
    float scale = 1.0f;
};

// The 22 rows; "L" and "R" each appear twice (digital button and analog trigger).
const std::vector<GameButton>& game_buttons();

// Installs the default keyboard bindings of port 1.
void default_bindings();
// Bindings of one row: direction 0 for a button, +1 or -1 for a half of a stick.
std::vector<vantor::binding::Binding> bindings_for_direction(const vantor::pad::ProfileTarget& target,
                                                             vantor::input::ActionId action, std::int32_t direction);
// Replaces the row's bindings of its direction by the captured input (device cleared, scale -1
// for direction -1, else +1); unless conflicts are allowed the input leaves the other actions.
bool edit_binding(const vantor::pad::ProfileTarget& target, vantor::input::ActionId action, std::int32_t direction,
                  vantor::binding::PhysicalInput captured, bool allow_conflicts);
// Saves the profiles; logs the failure.
bool save_profiles();

} // namespace hmts::input
