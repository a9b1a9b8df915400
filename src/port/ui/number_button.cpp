/*
 * Adds limit-aware arrows to the framework's number row. handle_nav() first lets the arrows turn a
 * click into left or right, then passes what remains to the framework's row; update() sets
 * availability from the current value and hides the arrows during text editing.
 */
#include "port/ui/number_button.h"

#include "port/ui/host.h"

namespace hmts::ui {

NumberButton::NumberButton(Rml::Element* parent, nimbrel::ui::NumberButton::Props props)
    : nimbrel::ui::NumberButton(parent, props), value_getter(props.getter), min(props.min), max(props.max),
      adjustable(props.setter && props.step > 0), arrows(*this, value_element()) {}

NumberButton::~NumberButton() = default;

void NumberButton::update() {
    nimbrel::ui::NumberButton::update();
    const bool shown = !editing();
    if (!adjustable) {
        arrows.update(false, false, shown);
        return;
    }
    // With min 0 and max 10, a value of 10 leaves only the left arrow available; without a getter
    // the value counts as min.
    const int value = value_getter ? value_getter() : min;
    arrows.update(min < value, value < max, shown);
}

bool NumberButton::handle_nav(nimbrel::ui::NavCommand command) {
    command = arrows.map_command(command);
    if (command == nimbrel::ui::NavNone) return true;
    if (command == nimbrel::ui::NavActivate && !editing() && last_menu_input_from_gamepad()) return true;
    return nimbrel::ui::NumberButton::handle_nav(command);
}

} // namespace hmts::ui
