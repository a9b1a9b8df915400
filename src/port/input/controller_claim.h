// Controller auto-claim: the port feeds one player, and while port 1 has no controller the
// first button press on any gamepad claims that gamepad for it.
#pragma once

#include <cstdint>

#include "console/input/event.h"

namespace hmts::input {

extern std::uint64_t claim_layer;
extern std::uint64_t port1_device;

bool setup_controller_claim();
void remove_controller_claim();
void refresh_controllers();
void release_ports();
std::int32_t claim_on_button_press(const vantor::input::Event* event, void* user_data = nullptr);
// False when the pad layer refused the device (nothing changes then).
bool assign_port1(std::uint64_t device);
bool auto_assign_effective();
bool enable_auto_assign();
bool assign_and_enable_auto(std::uint64_t device);
bool disable_auto_assign();

} // namespace hmts::input
