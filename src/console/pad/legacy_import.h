// One-time import of the binding files that came before input.json: "controller_ports.dat",
// "keyboard_bindings.dat" and one ".controller" file per remembered controller.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "console/pad/pad_types.h"

namespace vantor::pad {

struct LegacyButtonEntry {
    std::int32_t sdl_button = -1;
    std::uint16_t bit = 0;
};

struct LegacyAxisEntry {
    std::int32_t sdl_axis = -1;
    std::int32_t direction = 1; // -1 negative, anything else positive
    std::int32_t sdl_button = -1;
    std::uint16_t index = 0;
};

using LegacyButtons = std::array<LegacyButtonEntry, 12>;
using LegacyAxes = std::array<LegacyAxisEntry, 10>;

// The default button table in the files' order A, B, X, Y, Start, Z, L, R, Up, Down, Left,
// Right, and the default axis table.
LegacyButtons legacy_default_buttons();
LegacyAxes legacy_default_axes();

// Reads the files found in `dir`, fills the store and the legacy port state and lists the files
// it took something from. Errors of the folder listing reach the caller as
// std::filesystem::filesystem_error.
void pad_import_legacy_bindings(const std::filesystem::path& dir, std::vector<std::filesystem::path>& imported,
                                LegacyPortState& legacy);

void pad_convert_legacy_mapping(ControllerProfile& profile, const LegacyButtons& buttons, const LegacyAxes& axes,
                                bool keep_empty);
void pad_profile_add_binding(ControllerProfile& profile, input::ActionId action,
                             const std::optional<binding::PhysicalInput>& input, float scale);
std::optional<binding::PhysicalInput> pad_legacy_key_binding(std::int32_t code);

} // namespace vantor::pad
