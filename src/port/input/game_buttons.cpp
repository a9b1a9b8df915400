/*
 * Ties button names to pad actions and edits the bindings behind them. The table from game_buttons
 * supplies default_bindings with a key, an action and a scale per row; a stick axis is one action
 * with two rows, told apart by the sign of the scale. edit_binding relies on
 * bindings_for_direction to split full-axis bindings, so that one half can be replaced and the
 * other kept. Edits go to the pad layer, and save_profiles has to be called to store them.
 */
#include "port/input/game_buttons.h"

#include <algorithm>

#include "console/pad/input_file.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "framework/log/log.h"

namespace hmts::input {

using vantor::binding::Binding;

const std::vector<GameButton>& game_buttons() {
    // Row order differs from the pad's table: Start, at ids[5], stands before Z, at ids[4], so the
    // indexes must not be renumbered to follow the rows. Opposite stick rows share an action: key
    // 7 drives AxisLeftX with scale 1, key 4 with -1. Keys 20 and 8 each occur twice, so one key
    // gives both the digital button and the analog trigger.
    static const std::vector<GameButton> table = [] {
        const auto& ids = vantor::pad::pad_action_ids();
        using vantor::pad::PadAxis;
        // Button actions by position in the pad's table: A B X Y Z Start L R Up Down Left Right.
        return std::vector<GameButton>{
            {"A", ids[0], 44, 1.0f},
            {"B", ids[1], 225, 1.0f},
            {"X", ids[2], 27, 1.0f},
            {"Y", ids[3], 28, 1.0f},
            {"Start", ids[5], 40, 1.0f},
            {"Z", ids[4], 29, 1.0f},
            {"L", ids[6], 20, 1.0f},
            {"R", ids[7], 8, 1.0f},
            {"DPad_Up", ids[8], 12, 1.0f},
            {"DPad_Down", ids[9], 14, 1.0f},
            {"DPad_Left", ids[10], 13, 1.0f},
            {"DPad_Right", ids[11], 15, 1.0f},
            {"Stick_Right", ids[PadAxis::AxisLeftX], 7, 1.0f},
            {"Stick_Left", ids[PadAxis::AxisLeftX], 4, -1.0f},
            {"Stick_Up", ids[PadAxis::AxisLeftY], 26, 1.0f},
            {"Stick_Down", ids[PadAxis::AxisLeftY], 22, -1.0f},
            {"CStick_Right", ids[PadAxis::AxisRightX], 79, 1.0f},
            {"CStick_Left", ids[PadAxis::AxisRightX], 80, -1.0f},
            {"CStick_Up", ids[PadAxis::AxisRightY], 82, 1.0f},
            {"CStick_Down", ids[PadAxis::AxisRightY], 81, -1.0f},
            {"L", ids[PadAxis::AxisTriggerL], 20, 1.0f},
            {"R", ids[PadAxis::AxisTriggerR], 8, 1.0f},
        };
    }();
    return table;
}

void default_bindings() {
    std::vector<Binding> list;
    for (const GameButton& row : game_buttons()) {
        Binding b;
        b.input.control = vantor::binding::KeyInput{row.default_key};
        b.action = row.action;
        b.scale = row.scale;
        list.push_back(std::move(b));
    }
    vantor::pad::pad_set_port_bindings(0, std::move(list));
}

std::vector<Binding> bindings_for_direction(const vantor::pad::ProfileTarget& target, vantor::input::ActionId action,
                                            std::int32_t direction) {
    std::vector<Binding> list = vantor::pad::pad_bindings_for_action(target, action);
    if (direction == 0) return list;
    std::vector<Binding> out;
    for (const Binding& b : list) {
        const auto* axis = std::get_if<vantor::binding::GamepadAxisInput>(&b.input.control);
        if (!axis || axis->direction != vantor::binding::AxisDirection::full) {
            // Keys, buttons and half axes pass unchanged; the sign of their scale already tells
            // which direction they serve.
            out.push_back(b);
            continue;
        }
        // A full axis serves both directions, so it becomes two half-axis bindings, the negative
        // one with its scale reversed. Scale 1 gives halves of 1 and -1; an inverted axis of scale
        // -1 gives -1 and 1 and stays inverted.
        Binding positive = b;
        std::get<vantor::binding::GamepadAxisInput>(positive.input.control).direction =
            vantor::binding::AxisDirection::positive;
        Binding negative = b;
        std::get<vantor::binding::GamepadAxisInput>(negative.input.control).direction =
            vantor::binding::AxisDirection::negative;
        negative.scale = -negative.scale;
        out.push_back(std::move(positive));
        out.push_back(std::move(negative));
    }
    return out;
}

bool edit_binding(const vantor::pad::ProfileTarget& target, vantor::input::ActionId action, std::int32_t direction,
                  vantor::binding::PhysicalInput captured, bool allow_conflicts) {
    std::vector<Binding> list = bindings_for_direction(target, action, direction);
    captured.device = 0;
    const bool negative = direction < 0;
    // Direction 0 drops all the bindings. Otherwise those of the edited sign go: with direction
    // -1, a key of scale -1 is erased and one of scale 1 stays. A scale of 0 counts as positive.
    std::erase_if(list, [&](const Binding& b) { return direction == 0 || (b.scale < 0.0f) == negative; });
    Binding created;
    created.input = captured;
    created.action = action;
    created.scale = negative ? -1.0f : 1.0f;
    // This call can refuse the input, so it comes before the list is stored. The list set
    // afterwards holds the kept direction as well as the new binding, and an axis that was split
    // above is stored as halves from then on.
    if (!vantor::pad::pad_bind_input(target, action, created, allow_conflicts)) return false;
    list.push_back(std::move(created));
    return vantor::pad::pad_set_action_bindings(target, action, std::move(list));
}

bool save_profiles() {
    if (vantor::pad::pad_save_profiles()) return true;
    nimbrel::log::log("hmts::input", nimbrel::log::Level::error,
                      "Could not save input profiles; changes will be lost on restart");
    return false;
}

} // namespace hmts::input
