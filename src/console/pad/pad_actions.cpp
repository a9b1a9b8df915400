/*
 * Ties console button bits, axes and extension bits to numbered input actions. Three constant
 * tables are registered in one pass, and the resulting numbers are stored in the same order, so a
 * table index is also the index for the matching PadActionIds accessor. The lookups search a table
 * for a bit and use the position found to fetch the action number, with 0 standing for no match.
 * Axis-direction indices 0 to 9 are translated by small local tables that share one order.
 */
#include "console/pad/pad_actions.h"

#include <string>

namespace vantor::pad {

// Row i is the button that PadActionIds::button(i) refers to, so moving a row moves its action
// number too. Each row has a single distinct bit.
const std::array<PadButton, kButtonCount> kPadButtons = {{
    {"vantor.pad.a", 0x0100, "A"},
    {"vantor.pad.b", 0x0200, "B"},
    {"vantor.pad.x", 0x0400, "X"},
    {"vantor.pad.y", 0x0800, "Y"},
    {"vantor.pad.z", 0x0010, "Z"},
    {"vantor.pad.start", 0x1000, "Start"},
    {"vantor.pad.l", 0x0040, "L"},
    {"vantor.pad.r", 0x0020, "R"},
    {"vantor.pad.up", 0x0008, "Up"},
    {"vantor.pad.down", 0x0004, "Down"},
    {"vantor.pad.left", 0x0001, "Left"},
    {"vantor.pad.right", 0x0002, "Right"},
}};

// The order has to follow the PadAxis enum: left_x is registered thirteenth, which is position 12,
// AxisLeftX.
const std::array<std::string_view, kAxisCount> kPadAxisIds = {
    "vantor.pad.left_x",  "vantor.pad.left_y",    "vantor.pad.right_x",
    "vantor.pad.right_y", "vantor.pad.trigger_l", "vantor.pad.trigger_r",
};

// These bits start at 0x2000, just above Start at 0x1000, and overlap no bit in kPadButtons. From
// misc2 on they no longer fit in 16 bits, which is why they need a 32-bit mask.
const std::array<PadExtension, kExtensionCount> kPadExtensions = {{
    {"vantor.pad.ext.back", 4, 0x2000},
    {"vantor.pad.ext.guide", 5, 0x4000},
    {"vantor.pad.ext.misc1", 15, 0x8000},
    {"vantor.pad.ext.misc2", 21, 0x10000},
    {"vantor.pad.ext.misc3", 22, 0x20000},
    {"vantor.pad.ext.misc4", 23, 0x40000},
    {"vantor.pad.ext.misc5", 24, 0x80000},
    {"vantor.pad.ext.misc6", 25, 0x100000},
    {"vantor.pad.ext.right_paddle1", 16, 0x200000},
    {"vantor.pad.ext.left_paddle1", 17, 0x400000},
    {"vantor.pad.ext.right_paddle2", 18, 0x800000},
    {"vantor.pad.ext.left_paddle2", 19, 0x1000000},
    {"vantor.pad.ext.right_stick", 8, 0x2000000},
    {"vantor.pad.ext.left_stick", 7, 0x4000000},
    {"vantor.pad.ext.touchpad", 20, 0x8000000},
}};

namespace {

PadActionIds register_pad_actions() {
    PadActionIds out;
    std::size_t n = 0;
    auto add = [&](std::string_view id, input::ActionKind kind) {
        out.ids[n++] = input::register_action({std::string(id), kind, ""});
    };
    // The order of these three loops is what the offsets in PadActionIds rely on: buttons at 0 to
    // 11, axes at 12 to 17, extensions at 18 to 32.
    for (const PadButton& b : kPadButtons) add(b.id, input::ActionKind::button);
    for (std::string_view id : kPadAxisIds) add(id, input::ActionKind::axis);
    for (const PadExtension& e : kPadExtensions) add(e.id, input::ActionKind::button);
    return out;
}

} // namespace

const PadActionIds& pad_action_ids() {
    // The function-local static registers the actions on the first call only; later calls return
    // the same object, so the reference can be kept.
    static const PadActionIds ids = register_pad_actions();
    return ids;
}

input::ActionId pad_action_for_button(std::uint16_t bit) {
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        // The whole value must match, not just one bit: 0x0010 finds Z at index 4, while A and B
        // together, 0x0300, match no row and give 0.
        if (kPadButtons[i].bit == bit) return pad_action_ids().button(i);
    }
    return 0;
}

input::ActionId pad_action_for_extension_button(std::uint32_t bit) {
    for (std::size_t i = 0; i < kExtensionCount; ++i) {
        if (kPadExtensions[i].bit == bit) return pad_action_ids().extension(i);
    }
    return 0;
}

AxisDirectionAction pad_axis_direction_action(std::uint16_t index) {
    // This guard also keeps the read of axis_of within its ten entries.
    if (index > 9) return {};
    static constexpr std::size_t axis_of[10] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 5};
    // Odd indices below 8 are the negative halves of the sticks: 3 gives axis 1, left_y, with
    // scale -1. Index 9 is odd as well but means the right trigger, which has no negative half,
    // hence the limit of 8.
    const float scale = (index < 8 && index % 2 == 1) ? -1.0f : 1.0f;
    return {pad_action_ids().axis(axis_of[index]), scale};
}

const char* pad_button_label(std::uint16_t bit) {
    for (const PadButton& b : kPadButtons) {
        // Handing out data() as a C string works only because the labels are string literals,
        // which end in a null. A label cut from a longer string would run on past its end.
        if (b.bit == bit) return b.label.data();
    }
    return nullptr;
}

const char* pad_axis_label(std::int32_t index) {
    static const char* const labels[10] = {"Left X+",  "Left X-",  "Left Y+",  "Left Y-",   "Right X+",
                                           "Right X-", "Right Y+", "Right Y-", "Trigger L", "Trigger R"};
    return index >= 0 && index < 10 ? labels[index] : nullptr;
}

const char* pad_axis_direction_word(std::int32_t index) {
    // Triggers answer "N/A", so a null result means only that the index is out of range.
    static const char* const words[10] = {"Right", "Left", "Up", "Down", "Right", "Left", "Up", "Down", "N/A", "N/A"};
    return index >= 0 && index < 10 ? words[index] : nullptr;
}

} // namespace vantor::pad
