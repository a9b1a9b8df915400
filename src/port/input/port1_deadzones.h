// The dead zones of the profile that drives port 1: its controller's profile when one is
// assigned, else the port's keyboard profile.
#pragma once

#include <optional>

#include "console/pad/pad_types.h"
#include "port/core/services.h"

namespace hmts::input {

vantor::pad::ProfileTarget port1_target();
// None when the pad layer has no profile for port 1.
std::optional<PadDeadzones> port1_deadzones();
// False when there is no profile or the pad layer refuses the values.
bool set_port1_deadzones(const PadDeadzones& zones);

} // namespace hmts::input
