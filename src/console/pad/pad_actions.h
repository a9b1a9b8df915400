// The pad's named actions and their ties to console buttons and extension buttons.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/input/action.h"

namespace vantor::pad {

inline constexpr std::size_t kButtonCount = 12;
inline constexpr std::size_t kAxisCount = 6;
inline constexpr std::size_t kExtensionCount = 15;
inline constexpr std::size_t kPadActionCount = kButtonCount + kAxisCount + kExtensionCount;

// Positions of the axis actions in PadActionIds.
enum PadAxis : std::size_t { AxisLeftX = 12, AxisLeftY, AxisRightX, AxisRightY, AxisTriggerL, AxisTriggerR };

// Registered action numbers: 12 buttons, 6 axes, 15 extension buttons.
struct PadActionIds {
    std::array<input::ActionId, kPadActionCount> ids{};

    input::ActionId button(std::size_t i) const { return ids[i]; }
    input::ActionId axis(std::size_t i) const { return ids[kButtonCount + i]; }
    input::ActionId extension(std::size_t i) const { return ids[kButtonCount + kAxisCount + i]; }
    input::ActionId operator[](std::size_t i) const { return ids[i]; }
};

struct PadButton {
    std::string_view id;
    std::uint16_t bit;
    std::string_view label;
};

struct PadExtension {
    std::string_view id;
    std::int32_t sdl_button;
    std::uint32_t bit;
};

// Console buttons in the order A, B, X, Y, Z, Start, L, R, Up, Down, Left, Right.
extern const std::array<PadButton, kButtonCount> kPadButtons;
extern const std::array<std::string_view, kAxisCount> kPadAxisIds;
extern const std::array<PadExtension, kExtensionCount> kPadExtensions;

inline constexpr std::string_view kPadPrefix = "vantor.pad.";
inline constexpr std::string_view kClassicPrefix = "vantor.wpad.cl.";

const PadActionIds& pad_action_ids();
input::ActionId pad_action_for_button(std::uint16_t bit);
input::ActionId pad_action_for_extension_button(std::uint32_t bit);

// Action and scale of an axis-direction index 0..9 of the older binding files; 0 and 0.0 for
// any other index.
struct AxisDirectionAction {
    input::ActionId action = 0;
    float scale = 0.0f;
};
AxisDirectionAction pad_axis_direction_action(std::uint16_t index);

const char* pad_button_label(std::uint16_t bit);
const char* pad_axis_label(std::int32_t index);
const char* pad_axis_direction_word(std::int32_t index);

} // namespace vantor::pad
