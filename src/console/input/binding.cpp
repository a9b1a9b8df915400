/*
 * Reduces physical inputs and incoming events to small kind and number pairs that can be compared,
 * and reads the present level of an input out of an InputState. Binding::matches and
 * BindingSet::matches use the pairs to tell whether a device, or one control on it, can affect a
 * binding, while read_input serves the value side and sends axis readings through apply_direction.
 * The kind numbers written in code_of and event_code have to agree, because a match compares just
 * those pairs and the device id.
 */
#include "console/input/binding.h"

namespace vantor::binding {

// The direction of an axis is left out, so its positive and negative halves share one code. An
// axis event carries one signed value and can change the reading of either half.
InputCode code_of(const PhysicalInput& input) {
    return std::visit(
        [](const auto& c) -> InputCode {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, KeyInput>) {
                return {1, static_cast<std::uint32_t>(c.scancode)};
            } else if constexpr (std::is_same_v<T, MouseButtonInput>) {
                return {2, c.button};
            } else if constexpr (std::is_same_v<T, GamepadButtonInput>) {
                return {3, static_cast<std::uint32_t>(c.button)};
            } else {
                return {4, static_cast<std::uint32_t>(c.axis)};
            }
        },
        input.control);
}

InputCode event_code(const input::Event& event) {
    return std::visit(
        [&](const auto& p) -> InputCode {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, input::KeyEvent>) {
                return {1, static_cast<std::uint32_t>(p.scancode)};
            } else if constexpr (std::is_same_v<T, input::GamepadButtonEvent>) {
                return {3, p.button};
            } else if constexpr (std::is_same_v<T, input::GamepadAxisEvent>) {
                return {4, p.axis};
            } else if constexpr (std::is_same_v<T, input::PointerEvent>) {
                // Only a mouse press or release names a button. Motion, touch and button 0 give
                // kind 0, which input_matches treats as a wildcard.
                if (event.source.kind == input::InputSourceKind::Mouse && p.button != 0 &&
                    (p.action == input::Down || p.action == input::Up)) {
                    return {2, p.button};
                }
                return {};
            } else {
                return {};
            }
        },
        event.payload);
}

namespace {
bool input_matches(const PhysicalInput& input, std::uint64_t device, InputCode code) {
    if (input.device != device) return false;
    // Kind 0 accepts every control on the device; BindingSet::matches relies on this to ask about
    // the device alone.
    return code.kind == 0 || code_of(input) == code;
}
} // namespace

bool Binding::matches(std::uint64_t device, InputCode code) const {
    if (input_matches(input, device, code)) return true;
    // Held conditions count as well, because releasing one can silence the binding in
    // binding_value while the main input stays still.
    for (const HeldCondition& condition : held) {
        if (input_matches(condition.input, device, code)) return true;
    }
    return false;
}

bool BindingSet::matches(std::uint64_t device) const {
    for (const Binding& binding : bindings) {
        if (binding.matches(device, InputCode{})) return true;
    }
    return false;
}

bool same_control(const PhysicalInput& a, const PhysicalInput& b) {
    // Equal indices are what make the std::get below valid for the type being visited.
    if (a.control.index() != b.control.index()) {
        // Raise the same error as a visit would for a control without a value.
        if (a.control.valueless_by_exception() || b.control.valueless_by_exception()) {
            throw std::bad_variant_access();
        }
        return false;
    }
    return std::visit(
        [&](const auto& ca) -> bool {
            using T = std::decay_t<decltype(ca)>;
            const T& cb = std::get<T>(b.control);
            if constexpr (std::is_same_v<T, KeyInput>) {
                return ca.scancode == cb.scancode;
            } else if constexpr (std::is_same_v<T, MouseButtonInput> || std::is_same_v<T, GamepadButtonInput>) {
                return ca.button == cb.button;
            } else {
                // A full axis overlaps both halves, so the relation is not transitive: positive
                // and negative each match full but not each other.
                return ca.axis == cb.axis && (ca.direction == cb.direction || ca.direction == AxisDirection::full ||
                                              cb.direction == AxisDirection::full);
            }
        },
        a.control);
}

float apply_direction(float value, AxisDirection direction) {
    switch (direction) {
    case AxisDirection::positive: return value > 0 ? value : 0.0f;
    // The negative half is flipped to a positive strength: -0.7 reads as 0.7 here and as 0 under
    // positive.
    case AxisDirection::negative: return value < 0 ? -value : 0.0f;
    default: return value;
    }
}

float read_input(const input::InputState& state, const PhysicalInput& input) {
    return std::visit(
        [&](const auto& c) -> float {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, KeyInput>) {
                return state.key_down(c.scancode) ? 1.0f : 0.0f;
            } else if constexpr (std::is_same_v<T, MouseButtonInput>) {
                // Buttons count from 1 and sit at bit button - 1, so button 1 is bit 0. Button 0
                // would make the shift count negative.
                if (c.button < 1 || c.button > 32) return 0.0f;
                return (state.mouse_buttons >> (c.button - 1)) & 1u ? 1.0f : 0.0f;
            } else if constexpr (std::is_same_v<T, GamepadButtonInput>) {
                // The unsigned cast turns a negative number into a huge one, so the single upper
                // bound rejects both ends. The axis index below uses the same trick.
                const auto b = static_cast<std::uint32_t>(c.button);
                if (b > 25) return 0.0f;
                return (state.gamepad_buttons >> b) & 1u ? 1.0f : 0.0f;
            } else {
                const auto a = static_cast<std::uint32_t>(c.axis);
                const float v = a <= 5 ? state.axes[a] : 0.0f;
                return apply_direction(v, c.direction);
            }
        },
        input.control);
}

} // namespace vantor::binding
