// Profile and port operations of the pad layer: profile lookup and creation, binding edits,
// default bindings, port assignments, gamepad assignment and binding-set building.
// Every operation loads input.json on first use. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/pad/pad_types.h"

namespace vantor::pad {

void pad_ensure_loaded();

ControllerProfile* pad_find_profile(const ProfileTarget& target);
std::uint64_t pad_get_port_profile(std::uint32_t port);
inline std::uint64_t pad_get_port_device(std::uint32_t port) { return pad_get_port_profile(port); }
PortAssignment pad_get_port(std::uint32_t port);
bool pad_assign_controller(std::uint32_t port, std::uint64_t source);
void pad_clear_port(std::uint32_t port);
inline void pad_reset_port(std::uint32_t port) { pad_clear_port(port); }
void pad_set_port_auto(std::uint32_t port);
void pad_set_port_assignment(std::uint32_t port, const PortAssignment& assignment);

std::vector<Binding> pad_bindings_for_action(const ProfileTarget& target, ActionId action);
bool pad_set_action_bindings(const ProfileTarget& target, ActionId action, std::vector<Binding> list);
bool pad_set_action_bindings_by_id(const ProfileTarget& target, const std::string& id, std::vector<Binding> list);
bool pad_bind_input(const ProfileTarget& target, ActionId action, Binding binding, bool keep_other_actions);
bool pad_bind_input_default(const ProfileTarget& target, ActionId action, const binding::PhysicalInput& input,
                            bool keep_other_actions);
void pad_restore_default_bindings(const ProfileTarget& target);
void pad_unbind_all(const ProfileTarget& target);
// Every action of the target's default bindings becomes explicitly unbound.
void pad_reset_profile_bindings(const ProfileTarget& target);
bool pad_set_profile_settings(const ProfileTarget& target, const ProfileSettings& settings);
void pad_set_port_bindings(std::uint32_t port, std::vector<Binding> list);
void pad_set_controller_default_bindings(std::vector<Binding> list);
const LegacyPortState* pad_legacy_port_assignments();
void pad_append_profile(const ControllerProfile& profile);

// Defaults and the merge with stored lists.
BindingMap pad_effective_bindings(const ProfileTarget& target, const ControllerProfile& profile);
std::vector<Binding> pad_default_bindings(const ProfileTarget& target);
std::vector<Binding> pad_controller_default_bindings(std::uint64_t source);
// SDL gamepad button for each console button (A, B, X, Y, Start, Z, L, R, Up, Down, Left,
// Right), -1 for none, chosen by SDL gamepad type and product id.
std::array<std::int32_t, 12> pad_default_button_table(std::int32_t sdl_type, std::uint16_t product);
std::string pad_action_group(ActionId action);

// Gamepad assignment and binding sets.
void pad_assign_gamepads();
std::uint64_t pad_generation();
void pad_collect_bindings(std::vector<Binding>& out, const ProfileTarget& target);
std::shared_ptr<binding::BindingSet> pad_profile_binding_set(std::uint64_t source);
std::shared_ptr<binding::BindingSet> pad_port_binding_set(std::uint32_t port);
std::shared_ptr<binding::BindingSet> pad_gamepad_bindings(std::uint64_t source);

} // namespace vantor::pad
