/*
 * Shows the current choice on a row and opens a context menu to change it. The value is not stored
 * here: the getter is asked whenever it is needed, and picking a menu item calls the setter. The
 * document stack owns the open menu, while menu_ only borrows it and is cleared by the menu's
 * close callback.
 */
#include "framework/ui/dropdown_button.h"

#include "framework/ui/context_menu.h"
#include "framework/ui/icon_button.h"

#include <algorithm>
#include <utility>

namespace nimbrel::ui {

// The base is initialised first and copies the label, so moving it into label_ afterwards is fine.
DropdownButton::DropdownButton(Rml::Element* parent, Props props)
    : BaseControlledSelectButton(parent, SelectButton::Props{props.label, "", "", false, false}),
      label_(std::move(props.label)), options_(std::move(props.options)), getter_(std::move(props.getter)),
      setter_(std::move(props.setter)), disabled_fn_(std::move(props.disabled)),
      modified_fn_(std::move(props.modified)) {
    if (element_) {
        element_->SetClass("dropdown-button", true);
        element_->SetClass("has-key", !label_.empty());
        append_text(append_element(element_, "dropdown-indicator"), icon_glyph("expand_more"));
    }
    update();
}

DropdownButton::~DropdownButton() {
    if (!menu_) return;
    ContextMenu* menu = menu_;
    menu_ = nullptr;
    // The close callback captures this button, so it is removed before closing; otherwise the
    // menu, which can outlive the button, would write to a destroyed object.
    menu->set_on_close(nullptr);
    menu->close(false);
}

std::string DropdownButton::value_text() {
    const int index = getter_ ? getter_() : -1;
    // An index outside the list gives an empty text: with three options, both -1 and 3 do.
    return index >= 0 && index < int(options_.size()) ? options_[size_t(index)].label : std::string();
}

bool DropdownButton::disabled() {
    if (!setter_) return true;
    // An empty option list also counts as having no enabled option, which disables the row.
    if (std::none_of(options_.begin(), options_.end(), [](const Option& o) { return o.enabled; })) return true;
    return state_of(disabled_fn_, element_, "disabled");
}

bool DropdownButton::modified() { return modified_fn_ && modified_fn_(); }

bool DropdownButton::handle_nav(NavCommand command) {
    if (command != NavActivate) return false;
    toggle_menu();
    return true;
}

void DropdownButton::update() {
    BaseControlledSelectButton::update();
    // An open menu must not outlast its row's usability, so it closes once the row is disabled or
    // hidden, including through a hidden ancestor.
    if (menu_ && (disabled() || !element_ || !element_->IsVisible(true))) close_menu();
}

void DropdownButton::close_menu() {
    if (menu_) menu_->close(true);
}

void DropdownButton::toggle_menu() {
    if (menu_) {
        close_menu();
        return;
    }
    const int current = getter_ ? getter_() : -1;
    std::vector<ContextMenu::Item> items;
    for (size_t i = 0; i < options_.size(); ++i) {
        const int index = int(i);
        const bool is_current = index == current;
        // The action holds copies of the callbacks and the index, so it does not reach back into
        // the button. Picking the value already set makes no sound and no setter call.
        items.push_back(ContextMenu::Item{options_[i].label, is_current ? "check" : "",
                                          [getter = getter_, setter = setter_, index] {
                                              if (getter && getter() == index) return;
                                              play_sound(sound::kValueStep);
                                              if (setter) setter(index);
                                          },
                                          options_[i].enabled, false, false, is_current});
    }
    auto menu = std::make_unique<ContextMenu>(element_, std::move(items), std::nullopt);
    if (Rml::Element* box = menu->popover_element()) {
        box->SetClass("dropdown-menu", true);
        box->SetProperty("min-width", std::to_string(element_->GetBox().GetSize(Rml::BoxArea::Border).x) + "px");
    }
    // The pointer and the close callback are set before the push, because the push shows the menu.
    menu_ = menu.get();
    element_->SetClass("expanded", true);
    menu_->set_on_close([this] {
        menu_ = nullptr;
        if (element_) element_->SetClass("expanded", false);
    });
    push_document(std::move(menu), true, false);
}

void DropdownButton::set_options(std::vector<Option> options) {
    // The menu goes first, since its items carry indices into the old list.
    close_menu();
    options_ = std::move(options);
    update();
}

} // namespace nimbrel::ui
