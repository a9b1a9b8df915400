/*
 * Builds a row with a label, an icon and a value, and redraws only the parts that change. props_
 * holds what is currently shown, so each setter compares against it before touching an element.
 * Activation becomes a Submit event, which on_pressed() listens for. The controlled variants pull
 * their value and state from functions on every update().
 */
#include "framework/ui/select_button.h"

#include <sstream>
#include <utility>

namespace nimbrel::ui {

std::string select_value_text(const std::string& value, bool modified) {
    return modified ? "\xE2\x80\xA2\xC2\xA0" + value : value;
}

SelectButton::SelectButton(Rml::Element* parent, Props props)
    : FluentComponent<SelectButton>(append_element(parent, "select-button")) {
    key_element_ = append_element(element_, "key");
    icon_element_ = append_element(element_, "icon");
    value_element_ = append_element(element_, "value");
    // The three elements must exist by now, because set_props() writes into them. Only properties
    // that differ from the defaults are written.
    set_props(std::move(props));
    on_nav_command([this](Rml::Event&, NavCommand command) { return handle_nav(command); });
}

SelectButton::~SelectButton() = default;

void SelectButton::set_props(Props props) {
    if (props.label != props_.label) set_element_text(key_element_, props.label);
    if (props.icon != props_.icon && icon_element_) {
        // All classes on the icon element are removed, not just the old icon's, so a class added
        // there for another purpose is lost when the icon changes.
        std::istringstream names(icon_element_->GetClassNames());
        for (std::string name; std::getline(names, name, ' ');)
            if (!name.empty()) icon_element_->SetClass(name, false);
        if (!props.icon.empty()) icon_element_->SetClass(props.icon, true);
        if (element_) element_->SetClass("has-icon", !props.icon.empty());
    }
    // Both setters compare with props_ and update it, so they must run before the move below. If
    // props_ were replaced first, they would see no change and leave the old text on screen.
    set_value(props.value);
    set_modified(props.modified);
    props_ = std::move(props);
}

void SelectButton::set_label(const std::string& text) {
    if (text == props_.label) return;
    set_element_text(key_element_, text);
    props_.label = text;
}

void SelectButton::set_value(const std::string& value) {
    if (value == props_.value) return;
    // The text is built with the current modified flag, while props_.value keeps the plain value
    // so that comparisons ignore the marker.
    set_element_text(value_element_, select_value_text(value, props_.modified));
    props_.value = value;
}

void SelectButton::set_modified(bool modified) {
    if (modified == props_.modified) return;
    if (value_element_) value_element_->SetClass("modified", modified);
    set_element_text(value_element_, select_value_text(props_.value, modified));
    props_.modified = modified;
}

bool SelectButton::handle_nav(NavCommand command) {
    // Returning false leaves the command unhandled, as when the row was set up not to submit on
    // activation.
    if (command != NavActivate || !props_.submit_on_activate || !element_) return false;
    element_->DispatchEvent(Rml::EventId::Submit, {});
    return true;
}

SelectButton& SelectButton::on_pressed(std::function<void()> callback) {
    if (!callback) return *this;
    listen_id(nullptr, Rml::EventId::Submit, [this, callback = std::move(callback)](Rml::Event& event) {
        // A Submit bubbling up from a nested element is not a press of this row. These early
        // returns leave the event running, whereas a handled press is stopped, so a selectable
        // pane above does not toggle its selection.
        if (disabled() || event.GetTargetElement() != element_) return;
        callback();
        event.StopPropagation();
    });
    return *this;
}

void BaseControlledSelectButton::update() {
    set_disabled(disabled());
    // Polling every update is cheap for the text, since unchanged values return early.
    set_value(value_text());
    set_modified(modified());
    Component::update();
}

ControlledSelectButton::ControlledSelectButton(Rml::Element* parent, Props props)
    : BaseControlledSelectButton(parent, {props.label, {}, {}, false, props.submit_on_activate}),
      value_fn_(std::move(props.value)), disabled_fn_(std::move(props.disabled)),
      modified_fn_(std::move(props.modified)) {}

ControlledSelectButton::~ControlledSelectButton() = default;

bool ControlledSelectButton::disabled() { return state_of(disabled_fn_, element_, "disabled"); }

// Without a function the current flag is returned, so update() leaves a flag set through
// set_modified() in place.
bool ControlledSelectButton::modified() { return modified_fn_ ? modified_fn_() : props_.modified; }

std::string ControlledSelectButton::value_text() { return value_fn_ ? value_fn_() : std::string(); }

} // namespace nimbrel::ui
