/*
 * Folds events into a snapshot of what one input source holds. apply_event picks the update by
 * payload type, and out-of-range codes are dropped, so such an event leaves the state unchanged.
 * Payloads without a branch, such as wheel and text, change nothing.
 */
#include "console/input/input_state.h"

#include <variant>

namespace vantor::input {

void InputState::set_key(std::int32_t scancode, bool down) {
    if (scancode < 1 || scancode > 511) return;
    // Scancode 70 lands in word 1 (70 / 64) at bit 6 (70 % 64); key_down reads it back with the
    // same split.
    const std::uint64_t bit = std::uint64_t{1} << (scancode % 64);
    auto& word = keys[static_cast<unsigned>(scancode) / 64];
    word = down ? (word | bit) : (word & ~bit);
}

void InputState::set_gamepad_button(std::uint32_t button, bool down) {
    if (button > 25) return;
    const std::uint32_t bit = 1u << button;
    gamepad_buttons = down ? (gamepad_buttons | bit) : (gamepad_buttons & ~bit);
}

void InputState::set_axis(std::uint32_t axis, float value) {
    if (axis > 5) return;
    axes[axis] = value;
}

void InputState::set_mouse_button(std::uint8_t button, bool down) {
    // Buttons count from 1, so button 1 becomes bit 0. Button 0 wraps to 255 in the 8-bit cast and
    // fails the range check.
    const std::uint8_t b = static_cast<std::uint8_t>(button - 1);
    if (b > 31) return;
    const std::uint32_t bit = 1u << b;
    mouse_buttons = down ? (mouse_buttons | bit) : (mouse_buttons & ~bit);
}

void apply_event(InputState& state, const Event& event) {
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, KeyEvent>) {
                if (!p.repeat) state.set_key(p.scancode, p.down);
            } else if constexpr (std::is_same_v<T, GamepadButtonEvent>) {
                state.set_gamepad_button(p.button, p.down);
            } else if constexpr (std::is_same_v<T, GamepadAxisEvent>) {
                state.set_axis(p.axis, p.value);
            } else if constexpr (std::is_same_v<T, PointerEvent>) {
                // Motion, cancel and touch pointers leave the button mask alone.
                if (event.source.kind == InputSourceKind::Mouse && (p.action == Down || p.action == Up)) {
                    state.set_mouse_button(p.button, p.action == Down);
                }
            } else if constexpr (std::is_same_v<T, ResetEvent>) {
                state = InputState{};
            } else if constexpr (std::is_same_v<T, SensorEvent>) {
                // sensors has six slots, so a higher index would write past the array.
                if (p.sensor < 6) {
                    SensorReading reading;
                    for (int i = 0; i < 3; ++i) reading.values[i] = p.values[i];
                    reading.timestamp = p.sensor_timestamp;
                    state.sensors[p.sensor] = reading;
                }
            }
        },
        event.payload);
}

Event copy_event(const Event& event) { return event; }

} // namespace vantor::input
