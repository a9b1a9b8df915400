/*
 * Decides whether bindings and settings hold values in range for the kind of profile they are
 * meant for. The target's kind selects which input types are accepted, and the binding check
 * builds on that input check. Nothing is corrected or clamped: one bad value refuses the whole
 * binding or settings object.
 */
#include "console/pad/validation.h"

#include <cmath>

namespace vantor::pad {

namespace {
bool unit(float v) { return std::isfinite(v) && v >= 0.0f && v <= 1.0f; }
// Excludes 1 itself, so a dead zone of 1.0 is refused while a threshold of 1.0 passes through
// unit.
bool below_one(float v) { return std::isfinite(v) && v >= 0.0f && v < 1.0f; }
} // namespace

bool pad_input_valid(const ProfileTarget& target, const binding::PhysicalInput& input) {
    using namespace binding;
    const Control& c = input.control;
    if (target.kind == TargetKeyboard) {
        if (const auto* k = std::get_if<KeyInput>(&c)) return k->scancode >= 1 && k->scancode <= 511;
        if (const auto* m = std::get_if<MouseButtonInput>(&c)) return m->button >= 1 && m->button <= 32;
        return false;
    }
    if (target.kind != TargetController) return false;
    if (const auto* b = std::get_if<GamepadButtonInput>(&c)) return b->button >= 0 && b->button <= 25;
    if (const auto* a = std::get_if<GamepadAxisInput>(&c)) {
        const auto d = static_cast<std::int32_t>(a->direction);
        return a->axis >= 0 && a->axis <= 5 && d >= 0 && d <= 2;
    }
    return false;
}

bool pad_binding_input_valid(const ProfileTarget& target, const Binding& binding) {
    return pad_input_valid(target, binding.input);
}

// Held conditions must use the same kind of device as the main input: a keyboard binding held by a
// gamepad button is refused. An empty held list passes.
bool pad_binding_valid(const ProfileTarget& target, const Binding& binding) {
    if (!pad_input_valid(target, binding.input)) return false;
    if (!std::isfinite(binding.scale) || !below_one(binding.dead_zone) || !unit(binding.threshold)) return false;
    for (const binding::HeldCondition& held : binding.held) {
        if (!pad_input_valid(target, held.input) || !unit(held.threshold)) return false;
    }
    return true;
}

bool pad_settings_valid(const ProfileSettings& s) {
    return s.wpadExtension >= 0 && s.wpadExtension <= 2 && below_one(s.leftStickDeadZone) &&
           below_one(s.rightStickDeadZone) && unit(s.leftTriggerThreshold) && unit(s.rightTriggerThreshold) &&
           unit(s.rumbleIntensityLow) && unit(s.rumbleIntensityHigh);
}

} // namespace vantor::pad
