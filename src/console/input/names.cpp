/*
 * Turns physical inputs into short display names. display_name dispatches on the control type; for
 * gamepads it goes through the handle-based lookups, which read type and label from SDL and pass
 * them to the handle-free gamepad_button_for and axis_for. Those map the numeric type to a family
 * of controllers and choose the wording by family, with generic names as the fallback.
 */
#include "console/input/names.h"

#include <SDL3/SDL.h>

#include <fmt/format.h>

namespace vantor::input::names {
namespace {

// Indexed by button number, 0 to 25, the same numbers that family_button switches on; a new entry
// needs the range checks on b widened too.
constexpr std::string_view kButtonDefaults[26] = {
    "South",          "East",          "West",        "North",         "Back",           "Guide",
    "Start",          "Left Stick",    "Right Stick", "Left Shoulder", "Right Shoulder", "D-Pad Up",
    "D-Pad Down",     "D-Pad Left",    "D-Pad Right", "Misc Button 1", "Right Paddle 1", "Left Paddle 1",
    "Right Paddle 2", "Left Paddle 2", "Touchpad",    "Misc Button 2", "Misc Button 3",  "Misc Button 4",
    "Misc Button 5",  "Misc Button 6",
};

// Indexed by the printed label. Entry 0 stands for no label and is not read, since
// gamepad_button_for accepts only 1 to 8 here.
constexpr std::string_view kLabels[9] = {"", "A", "B", "X", "Y", "Cross", "Circle", "Square", "Triangle"};

// The order matters: each value is the column index into the name tables of family_button, so a
// reordered or inserted family shifts every table.
enum Family { Generic, Xbox360, XboxOne, Ps3, Ps4, Ps5, Switch, Console };

Family family(std::int32_t t) {
    switch (t) {
    case 2: return Xbox360;
    case 3: return XboxOne;
    case 4: return Ps3;
    case 5: return Ps4;
    case 6: return Ps5;
    case 7:
    case 8:
    case 9:
    case 10: return Switch;
    case 11: return Console;
    default: return Generic;
    }
}

// An empty result means the family has no name of its own for this button, and the caller then
// takes kButtonDefaults. Each table needs one entry per Family value.
std::string_view family_button(Family f, std::int32_t b) {
    switch (b) {
    case 4: {
        constexpr std::string_view n[] = {"", "Back", "View", "Select", "Share", "Create", "Minus", ""};
        return n[f];
    }
    case 6: {
        constexpr std::string_view n[] = {"", "Start", "Menu", "Start", "Options", "Options", "Plus", "Start/Pause"};
        return n[f];
    }
    case 7: {
        constexpr std::string_view n[] = {"", "", "", "L3", "L3", "L3", "", "Control Stick"};
        return n[f];
    }
    case 8: {
        constexpr std::string_view n[] = {"", "", "", "R3", "R3", "R3", "", "C Stick"};
        return n[f];
    }
    case 9: {
        constexpr std::string_view n[] = {"", "LB", "LB", "L1", "L1", "L1", "L", ""};
        return n[f];
    }
    case 10: {
        constexpr std::string_view n[] = {"", "RB", "RB", "R1", "R1", "R1", "R", "Z"};
        return n[f];
    }
    case 22: return f == Console ? "L" : "";
    case 23: return f == Console ? "R" : "";
    default: return "";
    }
}

} // namespace

std::int32_t gamepad_type(SDL_Gamepad* gamepad) {
    // A null handle gives type 0, which family() maps to Generic, so names still resolve without a
    // gamepad.
    return gamepad ? static_cast<std::int32_t>(SDL_GetGamepadType(gamepad)) : 0;
}

std::string_view gamepad_button_for(std::int32_t type, std::int32_t label, std::int32_t b) {
    if (b < 0 || b > 25) return "Unbound";
    // A known label wins over the family table: label 5 gives "Cross" whatever the type.
    if (label >= 1 && label <= 8) return kLabels[label];
    const std::string_view special = family_button(family(type), b);
    // With no label, type 5 and button 4 give "Share" from the Ps4 column, while button 0 has no
    // family name and gives "South".
    return special.empty() ? kButtonDefaults[b] : special;
}

std::string_view axis_for(std::int32_t t, std::int32_t a) {
    if (a < 0 || a > 5) return "Unknown Control";
    // Axes 0 to 3 are the sticks; 4 and 5 are the left and right triggers, handled below.
    if (a <= 3) {
        constexpr std::string_view console[] = {"Control Stick X", "Control Stick Y", "C Stick X", "C Stick Y"};
        constexpr std::string_view other[] = {"Left Stick X", "Left Stick Y", "Right Stick X", "Right Stick Y"};
        return t == 11 ? console[a] : other[a];
    }
    const bool left = a == 4;
    switch (family(t)) {
    case Xbox360:
    case XboxOne: return left ? "LT" : "RT";
    case Ps3:
    case Ps4:
    case Ps5: return left ? "L2" : "R2";
    case Switch: return left ? "ZL" : "ZR";
    case Console: return left ? "L" : "R";
    default: return left ? "Left Trigger" : "Right Trigger";
    }
}

std::string_view gamepad_button(SDL_Gamepad* gamepad, std::int32_t b) {
    // Checked before the cast, so SDL is not asked about a button outside the table.
    if (b < 0 || b > 25) return "Unbound";
    const std::int32_t label =
        gamepad ? static_cast<std::int32_t>(SDL_GetGamepadButtonLabel(gamepad, static_cast<SDL_GamepadButton>(b))) : 0;
    return gamepad_button_for(gamepad_type(gamepad), label, b);
}

std::string_view axis(SDL_Gamepad* gamepad, std::int32_t a) { return axis_for(gamepad_type(gamepad), a); }

std::string mouse_button(std::uint8_t b) {
    constexpr std::string_view n[] = {"Unbound", "Mouse Left", "Mouse Middle", "Mouse Right", "Mouse X1", "Mouse X2"};
    // Button 3 gives "Mouse Right" from the table; button 7 is past its end and gives "Mouse 7".
    if (b <= 5) return std::string(n[b]);
    return fmt::format("Mouse {}", b);
}

std::string display_name(const binding::PhysicalInput& input, SDL_Gamepad* gamepad) {
    return std::visit(
        [&](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, binding::KeyInput>) {
                const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(c.scancode));
                return name ? name : "";
            } else if constexpr (std::is_same_v<T, binding::MouseButtonInput>) {
                return mouse_button(c.button);
            } else if constexpr (std::is_same_v<T, binding::GamepadButtonInput>) {
                return std::string(gamepad_button(gamepad, c.button));
            } else {
                std::string name(axis(gamepad, c.axis));
                // Only stick axes get a direction sign, as in "Left Stick X+"; a trigger name
                // stays bare whatever its direction.
                if (c.axis >= 0 && c.axis <= 3) {
                    if (c.direction == binding::AxisDirection::positive) name += '+';
                    if (c.direction == binding::AxisDirection::negative) name += '-';
                }
                return name;
            }
        },
        input.control);
}

} // namespace vantor::input::names
