/*
 * Small helpers that build and change interface elements, read navigation commands from events and
 * form resource paths. The element helpers accept a null element and do nothing, so calls can be
 * chained without checks in between.
 */
#include "framework/ui/document_stack.h"

#include <utility>

namespace nimbrel::ui {

// The parent takes ownership of the new element and the result is a borrowed pointer. It is null
// if the parent belongs to no document, since the document creates the element.
Rml::Element* append_element(Rml::Element* parent, const std::string& tag) {
    if (!parent) return nullptr;
    Rml::ElementDocument* owner = parent->GetOwnerDocument();
    if (!owner) return nullptr;
    return parent->AppendChild(owner->CreateElement(tag));
}

Rml::Element* append_text(Rml::Element* parent, const std::string& text) {
    if (!parent) return nullptr;
    Rml::ElementDocument* owner = parent->GetOwnerDocument();
    if (!owner) return nullptr;
    return parent->AppendChild(owner->CreateTextNode(text));
}

Rml::Element* append_element_with_text(Rml::Element* parent, const std::string& tag, const std::string& text) {
    Rml::Element* element = append_element(parent, tag);
    append_text(element, text);
    return element;
}

void set_element_text(Rml::Element* element, const std::string& text) {
    if (!element) return;
    // A single text child is reused and written only when the text differs, so calling this every
    // frame with the same text leaves the element untouched. Other content is replaced.
    if (!text.empty() && element->GetNumChildren(true) == 1) {
        if (auto* node = dynamic_cast<Rml::ElementText*>(element->GetFirstChild())) {
            if (node->GetText() != text) node->SetText(text);
            return;
        }
    }
    clear_children(element);
    if (!text.empty()) append_text(element, text);
}

// RemoveChild returns ownership of the child and the result is dropped here, so pointers to former
// children must not be used afterwards.
void clear_children(Rml::Element* element) {
    if (!element) return;
    while (Rml::Element* child = element->GetFirstChild()) element->RemoveChild(child);
}

void set_display(Rml::Element* element, const std::string& display) {
    if (!element) return;
    // Only the element's own property is compared, not one from a style sheet, so the first call
    // still writes the override.
    if (const Rml::Property* local = element->GetLocalProperty("display"); local && local->ToString() == display)
        return;
    element->SetProperty("display", display);
}

NavCommand nav_command_of(const Rml::Event& event) {
    if (event.GetType() != "navcommand") return NavNone;
    const int value = event.GetParameter<int>("command", 0);
    // The number comes from an event parameter, so it is range-checked before the cast to the
    // enumeration.
    return value >= NavUp && value <= NavMenu ? NavCommand(value) : NavNone;
}

std::string resource_path(const std::string& relative) { return relative.empty() ? "res" : "res/" + relative; }

bool load_font_face(const std::string& relative, bool fallback) {
    return Rml::LoadFontFace(resource_path(relative), fallback, Rml::Style::FontWeight::Auto, 0);
}

} // namespace nimbrel::ui
