/*
 * Turns navigation commands into flips of a boolean that lives outside the row and is reached
 * through callbacks. The value is not stored here: each flip and each text query calls the getter
 * again, so a change made elsewhere shows up at the next query.
 */
#include "framework/ui/bool_button.h"

#include <utility>

namespace nimbrel::ui {

BoolButton::BoolButton(Rml::Element* parent, Props props)
    : BaseControlledSelectButton(parent, {props.label, {}, props.icon, false, true}), getter_(std::move(props.getter)),
      setter_(std::move(props.setter)), disabled_fn_(std::move(props.disabled)),
      modified_fn_(std::move(props.modified)), text_fn_(std::move(props.text)) {}

BoolButton::~BoolButton() = default;

bool BoolButton::disabled() { return state_of(disabled_fn_, element_, "disabled"); }

bool BoolButton::modified() { return modified_fn_ ? modified_fn_() : props_.modified; }

// Left and right are not directional; each of them inverts the value just as activate does. Other
// commands return false, which reports them as not handled.
bool BoolButton::handle_nav(NavCommand command) {
    if (command != NavLeft && command != NavRight && command != NavActivate) return false;
    // The old value is read once, before the setter runs, and decides both the new value and the
    // sound. If the getter gives true, the setter receives false and the toggle-off sound plays.
    const bool old_value = getter_ && getter_();
    if (setter_) setter_(!old_value);
    play_sound(old_value ? sound::kToggleOff : sound::kToggleOn);
    return true;
}

std::string BoolButton::value_text() {
    if (text_fn_) {
        std::string text = text_fn_();
        // An empty custom text falls through to the On or Off wording.
        if (!text.empty()) return text;
    }
    return getter_ && getter_() ? "On" : "Off";
}

} // namespace nimbrel::ui
