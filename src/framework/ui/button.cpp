/*
 * Builds a labelled element and maps the activate command to a callback. The controlled variant
 * polls its callbacks in `update` and pushes the results onto the element, so its look follows
 * outside state only while `update` keeps being called.
 */
#include "framework/ui/button.h"

#include <utility>

namespace nimbrel::ui {

Button::Button(Rml::Element* parent, const std::string& label, const std::string& tag)
    : FluentComponent<Button>(append_element(parent, tag)) {
    set_label(label);
}

Button::~Button() = default;

void Button::set_label(const std::string& text) {
    // `label_` starts empty, so constructing with an empty label leaves the new element without
    // text, and repeated calls with the same text do not touch the element.
    if (text == label_) return;
    set_element_text(element_, text);
    label_ = text;
}

Button& Button::on_pressed(std::function<void()> callback) {
    // An empty callback registers nothing, which keeps the handler below from calling an empty
    // function.
    if (!callback) return *this;
    return on_nav_command([callback = std::move(callback)](Rml::Event&, NavCommand command) {
        if (command != NavActivate) return false;
        callback();
        return true;
    });
}

ControlledButton::ControlledButton(Rml::Element* parent, Props props, const std::string& tag)
    : Button(parent, props.label, tag), selected_fn_(std::move(props.selected)),
      disabled_fn_(std::move(props.disabled)) {}

ControlledButton::~ControlledButton() = default;

void ControlledButton::update() {
    // A state without a callback is left alone, so a value set by hand through `set_disabled` or
    // `set_selected` survives updates.
    if (disabled_fn_) set_disabled(disabled_fn_());
    if (selected_fn_) set_selected(selected_fn_());
    Component::update();
}

bool ControlledButton::selected() { return state_of(selected_fn_, element_, "selected"); }

bool ControlledButton::disabled() { return state_of(disabled_fn_, element_, "disabled"); }

} // namespace nimbrel::ui
