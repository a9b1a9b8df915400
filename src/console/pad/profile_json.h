// The json form of bindings, identities, settings and profiles. Decoding is strict: the first
// problem throws (std::runtime_error with the codec's message, or the json library's error).
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "console/pad/pad_types.h"

namespace vantor::pad {

using Json = nlohmann::json;

Json scancode_to_json(std::uint32_t scancode);
Binding binding_from_json(const Json& object);
Json binding_to_json(const Binding& binding);
ControllerIdentity identity_from_json(const Json& object);
Json identity_to_json(const ControllerIdentity& identity);
ControllerProfile profile_from_json(const Json& object, const ProfileTarget& target);
Json profile_to_json(const ControllerProfile& profile);

// A profile for an identity: default settings, trigger emulation off for the console's
// adapter and the console-style controller.
ControllerProfile default_profile_for(const ControllerIdentity& identity);

} // namespace vantor::pad
