/*
 * Describes which control on which device drives an action, and computes the action's value from
 * it. A Binding has one main input and a list of further inputs that must be held; binding_value
 * tests those first, then shapes the main reading with the dead zone and either the scale or the
 * threshold. The reading function comes from the caller, so the same arithmetic serves any source
 * of input levels.
 */
#pragma once
// Physical inputs, bindings of inputs to actions, and binding sets.

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "console/input/action.h"
#include "console/input/event.h"
#include "console/input/input_state.h"

namespace vantor::binding {

enum class AxisDirection : std::int32_t { full = 0, positive = 1, negative = 2 };

struct KeyInput {
    std::int32_t scancode = 0;
};
struct MouseButtonInput {
    std::uint8_t button = 0;
};
struct GamepadButtonInput {
    std::int32_t button = 0;
};
struct GamepadAxisInput {
    std::int32_t axis = 0;
    AxisDirection direction = AxisDirection::full;
};

using Control = std::variant<KeyInput, MouseButtonInput, GamepadButtonInput, GamepadAxisInput>;

struct PhysicalInput {
    std::uint64_t device = 0;
    Control control;
};

struct InputCode {
    std::uint32_t kind = 0; // 0 none, 1 key, 2 mouse button, 3 gamepad button, 4 gamepad axis
    std::uint32_t code = 0;
    friend bool operator==(const InputCode&, const InputCode&) = default;
};

struct HeldCondition {
    PhysicalInput input;
    float threshold = 0.0f;
};

struct Binding {
    PhysicalInput input;
    input::ActionId action = 0;
    std::vector<HeldCondition> held;
    float dead_zone = 0.0f;
    // Applies to axis actions only; the threshold below applies to the other kinds.
    float scale = 1.0f;
    float threshold = 0.5f;

    bool matches(std::uint64_t device, InputCode code) const;
};

struct BindingSet {
    std::vector<Binding> bindings;

    bool matches(std::uint64_t device) const;
};

InputCode code_of(const PhysicalInput& input);
InputCode event_code(const input::Event& event);
bool same_control(const PhysicalInput& a, const PhysicalInput& b);
float read_input(const input::InputState& state, const PhysicalInput& input);
float apply_direction(float value, AxisDirection direction);

// Value of one binding; read(input) gives the reading of any physical input.
template <typename Read>
float binding_value(const Binding& binding, Read&& read) {
    if (binding.action == 0) return 0.0f;
    for (const HeldCondition& condition : binding.held) {
        // A reading equal to the threshold counts as held, and one failed condition silences the
        // whole binding.
        if (condition.threshold > read(condition.input)) return 0.0f;
    }
    float v = read(binding.input);
    // The dead zone includes its edge and does not stretch the rest: with 0.2, a reading of 0.2
    // becomes 0 but 0.3 stays 0.3.
    if (binding.dead_zone >= (v < 0 ? -v : v)) v = 0.0f;
    if (input::action_kind(binding.action) == input::ActionKind::axis) {
        const float scaled = v * binding.scale;
        return scaled > 1.0f ? 1.0f : (scaled < -1.0f ? -1.0f : scaled);
    }
    // The test against zero keeps a threshold of 0 from reporting an input at rest as pressed.
    return (v >= binding.threshold && v != 0.0f) ? 1.0f : 0.0f;
}

} // namespace vantor::binding
