// Range checks of bindings and profile settings against the profile they are stored in.
#pragma once

#include "console/pad/pad_types.h"

namespace vantor::pad {

bool pad_input_valid(const ProfileTarget& target, const binding::PhysicalInput& input);
bool pad_binding_input_valid(const ProfileTarget& target, const Binding& binding);
bool pad_binding_valid(const ProfileTarget& target, const Binding& binding);
bool pad_settings_valid(const ProfileSettings& settings);

} // namespace vantor::pad
