/*
 * Puts a pair of clickable arrows around a row's value and turns a click on one into a direction
 * command. A mouse release stores the arrow it hit in `pressed`, map_command() uses it up on the
 * next command, and update() drops it if no command came. The on/off row builds on the same arrows
 * and adds translated value texts.
 */
#include "port/ui/controls.h"

#include "port/ui/catalog.h"

#include <utility>

namespace hmts::ui {

namespace {

bool inside(Rml::Element* element, Rml::Element* ancestor) {
    for (; element; element = element->GetParentNode())
        if (element == ancestor) return true;
    return false;
}

Rml::Element* make_arrow(Rml::Element* parent, const char* glyph) {
    Rml::ElementDocument* owner = parent->GetOwnerDocument();
    if (!owner) return nullptr;
    Rml::Element* arrow = parent->AppendChild(owner->CreateElement("span"));
    arrow->SetClass("adjust-arrow", true);
    arrow->SetInnerRML(glyph);
    return arrow;
}

void set_arrow(Rml::Element* arrow, bool available, bool modified, bool shown) {
    if (!arrow) return;
    arrow->SetClass("unavailable", !available);
    arrow->SetClass("modified", modified);
    if (shown)
        arrow->RemoveProperty("display");
    else
        arrow->SetProperty("display", "none");
}

} // namespace

// Without an element, target, parent or document the arrows stay null, which the other methods
// accept.
AdjustArrows::AdjustArrows(nimbrel::ui::Component& owner, Rml::Element* value) : target(value) {
    Rml::Element* element = owner.element();
    if (!element || !target || !target->GetParentNode() || !element->GetOwnerDocument()) return;
    element->SetClass("adjustable", true);
    Rml::Element* parent = target->GetParentNode();
    Rml::Element* frame = parent->InsertBefore(element->GetOwnerDocument()->CreateElement("adjust-value"), target);
    left_arrow = make_arrow(frame, "&#xe5de;");
    // RemoveChild() hands over ownership of the value, which goes straight into the frame; doing
    // it between the two make_arrow() calls gives the order left, value, right.
    frame->AppendChild(parent->RemoveChild(target));
    right_arrow = make_arrow(frame, "&#xe5df;");
    // The listener keeps `this`, so the object must not move while the owner can still receive
    // events.
    owner.listen(element, "mouseup", [this](Rml::Event& event) { on_mouse_up(event); });
}

void AdjustArrows::on_mouse_up(Rml::Event& event) {
    pressed = nullptr;
    Rml::Element* hit = event.GetTargetElement();
    // The hit element may be a child of the arrow, so inside() walks up the parents from it.
    for (Rml::Element* arrow : {left_arrow, right_arrow})
        if (arrow && inside(hit, arrow)) pressed = arrow;
}

nimbrel::ui::NavCommand AdjustArrows::map_command(nimbrel::ui::NavCommand command) {
    Rml::Element* arrow = std::exchange(pressed, nullptr);
    if (command != nimbrel::ui::NavActivate || !arrow) return command;
    if (arrow->IsClassSet("unavailable")) return nimbrel::ui::NavNone;
    return arrow == left_arrow ? nimbrel::ui::NavLeft : nimbrel::ui::NavRight;
}

void AdjustArrows::update(bool left_available, bool right_available, bool shown) {
    pressed = nullptr;
    const bool modified = target && target->IsClassSet("modified");
    set_arrow(left_arrow, left_available, modified, shown);
    set_arrow(right_arrow, right_available, modified, shown);
}

nimbrel::ui::BoolButton::Props localized(nimbrel::ui::BoolButton::Props props) {
    // The getter is copied because it also stays in the props for the row, whereas the old text
    // function is moved into the new one. An empty own text counts as none, and a missing getter
    // reads as off.
    props.text = [getter = props.getter, text = std::move(props.text)] {
        if (text) {
            std::string own = text();
            if (!own.empty()) return own;
        }
        return translate(getter && getter() ? "common.on" : "common.off");
    };
    return props;
}

BoolButton::BoolButton(Rml::Element* parent, nimbrel::ui::BoolButton::Props props)
    : nimbrel::ui::BoolButton(parent, localized(std::move(props))), arrows(*this, value_element()) {}

BoolButton::~BoolButton() = default;

void BoolButton::update() {
    nimbrel::ui::BoolButton::update();
    arrows.update(true, true, true);
}

} // namespace hmts::ui
