/*
 * Builds a popover of buttons from a list of items, and opens such popovers from mouse presses. A
 * press is matched to an element, the provider supplies the items for it, and the finished menu is
 * handed to the document stack. The binding keeps only a borrowed pointer to the open menu, which
 * the close callback clears. Choosing an item closes the menu first and then runs its action.
 */
#include "framework/ui/context_menu.h"

#include "framework/ui/icon_button.h"

#include <utility>

namespace nimbrel::ui {

ContextMenu::ContextMenu(Rml::Element* anchor, std::vector<Item> items, std::optional<Rml::Vector2f> position)
    : Popover(anchor, Side::Bottom, "context-menu") {
    Rml::Element* box = popover_element();
    // Without a box there is no group; `focus_default` checks for that and falls back to the
    // popover's behaviour.
    if (!box) return;
    group_ = std::make_unique<NavGroup>(box, NavGroup::Props{1, 1, 1, 1});
    if (position) set_position(position);
    for (Item& item : items) {
        // The separator goes above its item and is skipped while the box is empty, so a menu does
        // not start with a line.
        if (item.separator && box->GetNumChildren() > 0) append_element(box, "menu-separator");
        auto* button = static_cast<Button*>(group_->add(std::make_unique<Button>(box, "", "button")));
        append_element_with_text(button->element(), "icon", icon_glyph(item.icon));
        append_element_with_text(button->element(), "span", item.label);
        button->element()->SetClass("danger", item.danger);
        // An item without an action is disabled even when marked enabled. This test has to come
        // before the action is moved into the press handler below.
        button->set_disabled(!(item.enabled && item.action));
        button->set_selected(item.checked);
        // The first checked item that can take focus becomes the starting point. `disabled()` is
        // meaningful here only because the state was set just above.
        if (item.checked && !initial_ && !button->disabled()) initial_ = button;
        button->on_pressed([this, action = std::move(item.action)] {
            // Ignores a press that arrives once the menu is hidden or closing, so an action is not
            // run again by a second press.
            if (!visible() || !active()) return;
            close(true);
            if (action) action();
        });
    }
}

// Destroys the buttons and their listeners before the base classes close the document their
// elements belong to.
ContextMenu::~ContextMenu() { group_.reset(); }

bool ContextMenu::focus_default() {
    Component* first = initial_;
    // Used for one attempt only; later calls let the group choose.
    initial_ = nullptr;
    if (first && first->focus()) return true;
    if (group_ && group_->focus()) return true;
    return Popover::focus_default();
}

// The handler captures `this`, `document` and `element`, so the document and the element must
// outlive the binding.
ContextMenu::Binding::Binding(Document& document, Rml::Element* element, std::string selector, Provider provider)
    : listener_(
          element, Rml::EventId::Mousedown,
          [this, &document, element, selector = std::move(selector),
           provider = std::move(provider)](Rml::Event& event) {
              if (event.GetParameter<int>("button", -1) != 1 || !document.active()) return;
              Rml::Element* target = event.GetTargetElement();
              Rml::Element* match = target ? target->Closest(selector) : nullptr;
              if (!match) return;
              bool inside = false;
              // `Closest` can climb past the bound element, so the match is accepted only if it is
              // that element or lies below it.
              for (Rml::Element* e = match; e && !inside; e = e->GetParentNode()) inside = e == element;
              if (!inside || !provider) return;
              std::vector<Item> items = provider(match);
              // Nothing to show: a menu that is already open stays open and the event travels on.
              if (items.empty()) return;
              close_current();
              const Rml::Vector2f at(event.GetParameter<float>("mouse_x", 0.0f),
                                     event.GetParameter<float>("mouse_y", 0.0f));
              auto menu = std::make_unique<ContextMenu>(match, std::move(items), at);
              // The pointer is taken before ownership moves to the stack, and the close callback
              // is in place before the push.
              current_ = menu.get();
              current_->set_on_close([this] { current_ = nullptr; });
              push_document(std::move(menu), true, false);
              event.StopPropagation();
          },
          false) {}

ContextMenu::Binding::~Binding() { close_current(); }

void ContextMenu::Binding::close_current() {
    if (!current_) return;
    ContextMenu* menu = current_;
    // The pointer and the callback are cleared before closing, so the close cannot call back into
    // a binding that is being destroyed or is about to store a new menu.
    current_ = nullptr;
    menu->set_on_close(nullptr);
    menu->close(true);
}

} // namespace nimbrel::ui
