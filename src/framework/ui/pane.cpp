/*
 * Runs a column of child controls, moving focus up and down and, in the selectable type, keeping
 * at most one row selected. Navigation and submit events are mapped from their target element to a
 * child index, and selection changes go through select_index. Controls registered with a detail
 * pane rebuild that pane's content on hover and focus.
 */
#include "framework/ui/pane.h"

#include <utility>

namespace nimbrel::ui {

Pane::Pane(Rml::Element* parent, Type type) : FluentComponent<Pane>(append_element(parent, "pane")), type_(type) {
    Component::listen(nullptr, "navcommand", [this](Rml::Event& event) { handle_nav(event); });
    if (type_ == Type::Selectable)
        Component::listen_id(nullptr, Rml::EventId::Submit, [this](Rml::Event& event) { handle_submit(event); });
}

Pane::~Pane() = default;

int Pane::item_containing(Rml::Element* target, bool last) const {
    int found = -1;
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->contains(target)) {
            found = int(i);
            if (!last) break;
        }
    return found;
}

void Pane::handle_nav(Rml::Event& event) {
    const NavCommand command = nav_command_of(event);
    if (type_ == Type::Selectable && command == NavRight) {
        // The event is not stopped here, so after selecting the row it can still reach listeners
        // on ancestors.
        if (int i = item_containing(event.GetTargetElement(), false); i >= 0) select_index(i);
        return;
    }
    int step = 0;
    if (command == NavDown)
        step = 1;
    else if (command == NavUp)
        step = -1;
    else
        return;
    const int i = item_containing(event.GetTargetElement(), false);
    if (i < 0) return;
    // Items that refuse focus are skipped. There is no wrap: past either end the event keeps
    // propagating, so an enclosing element can act on it.
    for (int j = i + step; j >= 0 && j < int(children_.size()); j += step)
        if (children_[size_t(j)]->focus_from(command)) {
            play_sound(sound::kFocusMove);
            event.StopPropagation();
            return;
        }
}

void Pane::handle_submit(Rml::Event& event) {
    int b = item_containing(event.GetTargetElement(), true);
    // Submitting the selected row turns the index into -1, which deselects it. A submit from
    // outside the items also gives -1 and clears the selection.
    if (b >= 0 && children_[size_t(b)]->selected()) b = -1;
    select_index(b);
    if (event.GetParameter<bool>("handled", false)) event.StopPropagation();
}

bool Pane::focus() {
    // A selected row gets focus first, so returning to the pane lands on it; otherwise the first
    // item that accepts focus wins.
    for (auto& item : children_)
        if (item->selected() && item->focus()) return true;
    for (auto& item : children_)
        if (item->focus()) return true;
    return false;
}

bool Pane::focus_last() {
    for (size_t i = children_.size(); i-- > 0;)
        if (children_[i]->focus()) return true;
    return false;
}

void Pane::select_index(int index) {
    if (type_ != Type::Selectable) return;
    // An index that matches no row, such as -1, deselects them all.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->set_selected(int(i) == index);
}

bool Pane::any_selected() {
    for (auto& item : children_)
        if (item->selected()) return true;
    return false;
}

Component& Pane::register_control(Component& control, Pane& detail, std::function<void(Pane&)> describe) {
    // Both handlers keep references to the control, the detail pane and this pane, so these must
    // outlive the listeners. Hover does nothing while a row is selected, so a passing pointer
    // cannot replace the selected row's description.
    control.listen_id(nullptr, Rml::EventId::Mouseover, [this, &control, &detail, describe](Rml::Event&) {
        if (control.disabled() || any_selected()) return;
        detail.clear();
        if (describe) describe(detail);
    });
    control.listen_id(nullptr, Rml::EventId::Focus, [this, &control, &detail, describe](Rml::Event&) {
        if (control.disabled()) return;
        detail.clear();
        // Focus, unlike hover, drops the selection before describing the newly focused control.
        if (any_selected()) select_index(-1);
        if (describe) describe(detail);
    });
    return control;
}

void Pane::clear() {
    // Child components go first, then whatever elements remain, including text and headings that
    // have no component.
    children_.clear();
    if (!element_) return;
    while (Rml::Element* child = element_->GetFirstChild()) element_->RemoveChild(child);
}

Rml::Element* Pane::add_text(const std::string& text) { return append_element_with_text(element_, "div", text); }

Rml::Element* Pane::add_section_heading(const std::string& text) {
    return append_element_with_text(element_, "section-heading", text);
}

Rml::Element* Pane::add_rml(const std::string& markup) {
    Rml::Element* div = append_element(element_, "div");
    if (div) div->SetInnerRML(markup);
    return div;
}

} // namespace nimbrel::ui
