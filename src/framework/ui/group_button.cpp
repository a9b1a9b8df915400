/*
 * Each update pulls the selected and disabled states from callbacks and applies them to the row,
 * so the owner of the choice never has to notify the buttons.
 */
#include "framework/ui/group_button.h"

#include <utility>

namespace nimbrel::ui {

GroupButton::GroupButton(Rml::Element* parent, Props props)
    : SelectButton(parent, {props.label, {}, {}, false, true}), selected_fn_(std::move(props.selected)),
      disabled_fn_(std::move(props.disabled)) {
    if (element_) element_->SetClass("group-button", true);
}

GroupButton::~GroupButton() = default;

void GroupButton::update() {
    set_selected(selected());
    set_disabled(disabled());
    Component::update();
}

// Without a callback the element's current pseudo-class is read back, which leaves its state as it
// was.
bool GroupButton::selected() { return state_of(selected_fn_, element_, "selected"); }

bool GroupButton::disabled() { return state_of(disabled_fn_, element_, "disabled"); }

} // namespace nimbrel::ui
