/*
 * Turns physical inputs into labels in the player's language. The input layers supply English
 * names that may depend on the gamepad, and a table maps those names to catalog keys; a name that
 * is not in the table is shown as it came. Sticks and mouse buttons skip the English names and are
 * labelled from their numbers. input_label() chooses the route by the kind of input and falls back
 * to the layer's display name.
 */
#include "port/windows/input_labels.h"

#include "console/input/names.h"
#include "port/ui/catalog.h"

#include <array>
#include <variant>

namespace hmts::ui {

namespace {

// A number of 0 means the key is translated as it is; another value is inserted into the
// translated text, so that numbered inputs can share one key.
struct NameRow {
    std::string_view english;
    const char* key;
    int number;
};

// Names are matched exactly, including case and hyphens. The array size must equal the number of
// rows: a missing row would leave an entry with an empty name and a null key, which an empty input
// name would match.
constexpr std::array<NameRow, 44> kNames{{
    {"Unbound", "controller.binding.not_bound", 0},
    {"Cross", "controller.input.cross", 0},
    {"Circle", "controller.input.circle", 0},
    {"Square", "controller.input.square", 0},
    {"Triangle", "controller.input.triangle", 0},
    {"Back", "controller.input.back", 0},
    {"Guide", "controller.input.guide", 0},
    {"Start", "controller.input.start", 0},
    {"Select", "controller.input.select", 0},
    {"Options", "controller.input.options", 0},
    {"Share", "controller.input.share", 0},
    {"Create", "controller.input.create", 0},
    {"Menu", "controller.input.menu", 0},
    {"View", "controller.input.view", 0},
    {"Plus", "controller.input.plus", 0},
    {"Minus", "controller.input.minus", 0},
    {"Start/Pause", "controller.input.start_pause", 0},
    {"Left Stick", "controller.input.left_stick", 0},
    {"Right Stick", "controller.input.right_stick", 0},
    {"Control Stick", "controller.input.control_stick", 0},
    {"C Stick", "controller.input.c_stick", 0},
    {"Left Shoulder", "controller.input.left_shoulder", 0},
    {"Right Shoulder", "controller.input.right_shoulder", 0},
    {"Left Trigger", "controller.input.left_trigger", 0},
    {"Right Trigger", "controller.input.right_trigger", 0},
    {"D-Pad Up", "controller.input.d_pad_up", 0},
    {"D-Pad Down", "controller.input.d_pad_down", 0},
    {"D-Pad Left", "controller.input.d_pad_left", 0},
    {"D-Pad Right", "controller.input.d_pad_right", 0},
    {"Touchpad", "controller.input.touchpad", 0},
    {"Left Paddle 1", "controller.input.left_paddle", 1},
    {"Left Paddle 2", "controller.input.left_paddle", 2},
    {"Right Paddle 1", "controller.input.right_paddle", 1},
    {"Right Paddle 2", "controller.input.right_paddle", 2},
    {"Misc Button 1", "controller.input.misc_button", 1},
    {"Misc Button 2", "controller.input.misc_button", 2},
    {"Misc Button 3", "controller.input.misc_button", 3},
    {"Misc Button 4", "controller.input.misc_button", 4},
    {"Misc Button 5", "controller.input.misc_button", 5},
    {"Misc Button 6", "controller.input.misc_button", 6},
    {"Up", "controller.input.up", 0},
    {"Down", "controller.input.down", 0},
    {"Left", "controller.input.left", 0},
    {"Right", "controller.input.right", 0},
}};

// Ordered by SDL's mouse button numbers, which start at 1, so button 3 (right) is found at index
// 2.
constexpr std::array<const char*, 5> kMouseKeys{"controller.input.mouse_left", "controller.input.mouse_middle",
                                                "controller.input.mouse_right", "controller.input.mouse_x1",
                                                "controller.input.mouse_x2"};

std::int32_t layer_gamepad_type(SDL_Gamepad* gamepad) { return vantor::input::names::gamepad_type(gamepad); }

// This is never null, since the setter puts the default back in place of null, and so it is called
// without a check.
std::int32_t (*g_type_source)(SDL_Gamepad*) = &layer_gamepad_type;

} // namespace

void set_gamepad_type_source(std::int32_t (*source)(SDL_Gamepad*)) {
    g_type_source = source ? source : &layer_gamepad_type;
}

// "Misc Button 3" finds the shared misc_button key and is formatted with 3, while a name without a
// row, such as "A", comes back unchanged.
std::string label_from_english_name(std::string_view name) {
    for (const NameRow& row : kNames) {
        if (row.english != name) continue;
        return row.number == 0 ? translate(row.key) : translate_format(row.key, row.number);
    }
    return std::string(name);
}

// Axes 0 and 1 are the left stick's X and Y, 2 and 3 the right stick's. SDL's Y axes grow
// downwards, so the positive half of a vertical axis is down: axis 3 with direction 2 on an
// ordinary gamepad gives the right stick and up. A whole axis gets the plain letter X or Y.
std::string stick_direction_label(SDL_Gamepad* gamepad, std::int32_t axis, std::int32_t direction) {
    const bool right = axis >= 2;
    // Without a gamepad the type is not queried, and the stick gets its ordinary left or right
    // name.
    const bool console = gamepad && g_type_source(gamepad) == kConsoleGamepadType;
    const char* stick = console ? (right ? "controller.input.c_stick" : "controller.input.control_stick")
                                : (right ? "controller.input.right_stick" : "controller.input.left_stick");
    const bool vertical = axis == 1 || axis == 3;
    std::string word;
    if (direction == 1)
        word = translate(vertical ? "controller.input.down" : "controller.input.right");
    else if (direction == 2)
        word = translate(vertical ? "controller.input.up" : "controller.input.left");
    else
        word = vertical ? "Y" : "X";
    return translate_format("controller.input.stick_direction", translate(stick), word);
}

std::string input_label(const vantor::binding::PhysicalInput& input, SDL_Gamepad* gamepad) {
    using namespace vantor::binding;
    if (const auto* mouse = std::get_if<MouseButtonInput>(&input.control)) {
        // A button outside 1 to 5 has no key and falls through to the display name at the end, as
        // do a negative axis and the remaining kinds of input.
        if (mouse->button >= 1 && mouse->button <= 5) return translate(kMouseKeys[size_t(mouse->button - 1)]);
    } else if (const auto* button = std::get_if<GamepadButtonInput>(&input.control)) {
        return label_from_english_name(vantor::input::names::gamepad_button(gamepad, button->button));
    } else if (const auto* axis = std::get_if<GamepadAxisInput>(&input.control)) {
        // Axes from 4 up are not sticks; SDL's triggers are 4 and 5. They are labelled by name
        // alone, without a direction.
        if (axis->axis >= 4) return label_from_english_name(vantor::input::names::axis(gamepad, axis->axis));
        if (axis->axis >= 0)
            return stick_direction_label(gamepad, axis->axis, static_cast<std::int32_t>(axis->direction));
    }
    return vantor::input::names::display_name(input, gamepad);
}

} // namespace hmts::ui
