/*
 * Implements an integer row whose value lives behind a getter and a setter, so the row keeps no
 * copy of the number. Left and right read the getter, step and clamp, then call the setter; typed
 * text goes through the parser and the same clamp in commit_text. Both routes therefore hand the
 * setter only values clamped to the row's range.
 */
#include "framework/ui/number_button.h"

#include <fmt/format.h>

#include <utility>

namespace nimbrel::ui {

std::optional<int32_t> parse_number_text(std::string_view text) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The bound is one above INT32_MAX so that "-2147483648" can be built as a positive
        // magnitude first; an unsigned 2147483648 is turned down after the sign is applied.
        // Testing after each digit also keeps long input from overflowing the 64-bit value.
        if (value > int64_t(INT32_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return std::nullopt;
    return int32_t(value);
}

int32_t clamp_number(int64_t value, int32_t min, int32_t max) {
    if (value > max) return max;
    if (value < min) return min;
    return int32_t(value);
}

int32_t step_number(int32_t value, int32_t step, bool up, int32_t min, int32_t max) {
    return clamp_number(up ? int64_t(value) + step : int64_t(value) - step, min, max);
}

NumberButton::NumberButton(Rml::Element* parent, Props props)
    : BaseStringButton(parent, {props.label, "number", -1, false}), getter_(std::move(props.getter)),
      setter_(std::move(props.setter)), disabled_fn_(std::move(props.disabled)),
      modified_fn_(std::move(props.modified)), min_(props.min), max_(props.max), step_(props.step),
      prefix_(std::move(props.prefix)), suffix_(std::move(props.suffix)) {}

NumberButton::~NumberButton() = default;

bool NumberButton::disabled() { return state_of(disabled_fn_, element_, "disabled"); }

bool NumberButton::modified() { return modified_fn_ ? modified_fn_() : false; }

bool NumberButton::handle_nav(NavCommand command) {
    // While text is being edited, left and right belong to the base class, not to stepping.
    if (editing() || (command != NavLeft && command != NavRight)) return BaseStringButton::handle_nav(command);
    if (!getter_ || !setter_) return true;
    const int32_t value = step_number(getter_(), step_, command == NavRight, min_, max_);
    // At a limit the clamp returns the current value, so the key is consumed without a setter call
    // or a sound.
    if (value == getter_()) return true;
    setter_(value);
    play_sound(sound::kValueStep);
    return true;
}

std::string NumberButton::value_text() { return fmt::format("{}{}{}", prefix_, getter_ ? getter_() : 0, suffix_); }

std::string NumberButton::edit_text() { return std::to_string(getter_ ? getter_() : 0); }

void NumberButton::commit_text(const std::string& text) {
    if (!setter_) return;
    // With a maximum of 100, "300" stores 100, while "12a" or empty text leaves the value as it
    // was.
    if (std::optional<int32_t> value = parse_number_text(text)) setter_(clamp_number(*value, min_, max_));
}

} // namespace nimbrel::ui
