/*
 * Wraps one element and keeps its state in the element's own pseudo-classes, so style rules and
 * code read the same source. Updates and focus requests go from a component down to its children
 * in the order they were added. Listeners and the tooltip hang off elements, and the destructor
 * releases them before the children.
 */
#include "framework/ui/component.h"

#include <utility>

namespace nimbrel::ui {

Component::~Component() {
    tooltip_.reset();
    for (ScopedEventListener* listener : listeners_) delete listener;
    listeners_.clear();
    children_.clear();
}

void Component::update() {
    if (tooltip_) tooltip_->update();
    // The size is read again on each pass, so a child added during an update is reached in the
    // same round. Indexing also stays valid when the vector reallocates, where an iterator would
    // not.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->update();
}

bool Component::focus() {
    // A disabled component refuses focus for its whole subtree, so its children are not tried
    // either.
    if (disabled()) return false;
    if (element_ && element_->Focus(true)) {
        element_->ScrollIntoView(Rml::ScrollIntoViewOptions(Rml::ScrollAlignment::Center, Rml::ScrollAlignment::Center,
                                                            Rml::ScrollBehavior::Smooth,
                                                            Rml::ScrollParentage::Closest));
        return true;
    }
    // The component's own element did not take focus, so the first child that accepts it wins.
    for (auto& child : children_)
        if (child->focus()) return true;
    return false;
}

bool Component::selected() { return element_ && element_->IsPseudoClassSet("selected"); }

void Component::set_selected(bool selected) {
    if (element_ && element_->IsPseudoClassSet("selected") != selected) element_->SetPseudoClass("selected", selected);
}

bool Component::disabled() { return element_ && element_->IsPseudoClassSet("disabled"); }

// Disabling the focused element remembers its parent in `refocus_`; enabling takes focus back only
// if it still rests on that parent. If the user has moved on to another row in the meantime, focus
// stays there.
void Component::set_disabled(bool disabled) {
    if (!element_ || element_->IsPseudoClassSet("disabled") == disabled) return;
    Rml::Context* context = element_->GetContext();
    if (disabled) {
        // Must run before `Blur`, after which the context no longer reports this element as
        // focused.
        if (context && context->GetFocusElement() == element_) refocus_ = element_->GetParentNode();
        element_->SetAttribute("disabled", std::string());
        element_->SetPseudoClass("disabled", true);
        element_->Blur();
        return;
    }
    const bool take_back = refocus_ && context && context->GetFocusElement() == refocus_;
    element_->RemoveAttribute("disabled");
    element_->SetPseudoClass("disabled", false);
    refocus_ = nullptr;
    // Runs after the pseudo-class is cleared, because `focus` refuses while `disabled` reports
    // true.
    if (take_back) focus();
}

// Empty text removes the tooltip. A new one is created only when the element is in a document with
// a context; otherwise the text is not kept, and the call has to be repeated later.
void Component::set_tooltip(const std::string& text) {
    if (text.empty()) {
        tooltip_.reset();
        return;
    }
    if (tooltip_)
        tooltip_->set_text(text);
    else if (element_ && element_->GetOwnerDocument() && element_->GetContext())
        tooltip_ = std::make_unique<Tooltip>(element_, text);
}

// The component's own element counts as contained; null does not.
bool Component::contains(Rml::Element* element) const {
    for (Rml::Element* e = element; e; e = e->GetParentNode())
        if (e == element_) return true;
    return false;
}

// A null `element` means the component's own. The listener lives until the component is destroyed,
// even if it was attached to some other element.
void Component::listen(Rml::Element* element, std::string event, EventCallback callback, bool capture) {
    if (!element) element = element_;
    if (!element) return;
    listeners_.push_back(new ScopedEventListener(element, std::move(event), std::move(callback), capture));
}

void Component::listen_id(Rml::Element* element, Rml::EventId id, EventCallback callback, bool capture) {
    if (!element) element = element_;
    if (!element) return;
    listeners_.push_back(new ScopedEventListener(element, id, std::move(callback), capture));
}

} // namespace nimbrel::ui
