/*
 * Shows a text bubble beside an anchor element and places it anew on each update while shown.
 * Listeners on the context's root switch between pointer mode, set by mouse movement or presses,
 * and focus mode, set by navigation commands; update reads the mode to decide whether the tip is
 * wanted. Both elements are held through observers, so update does nothing once either has gone.
 */
#include "framework/ui/tooltip.h"

#include "framework/ui/document_stack.h"

#include <algorithm>

namespace nimbrel::ui {

namespace {
Rml::Element* root_of(Rml::Element* anchor) { return anchor->GetContext()->GetRootElement(); }

Rml::ObserverPtr<Rml::Element> observe(Rml::Element* element) {
    return element ? element->GetObserverPtr() : Rml::ObserverPtr<Rml::Element>();
}

bool visible_with_ancestors(Rml::Element* element) {
    for (Rml::Element* e = element; e; e = e->GetParentNode())
        if (!e->IsVisible()) return false;
    return true;
}
} // namespace

Tooltip::Tooltip(Rml::Element* anchor, const std::string& text)
    : anchor_(anchor->GetObserverPtr()), tip_(observe(append_element(anchor->GetOwnerDocument(), "ui-tooltip"))),
      focus_mode_(anchor->GetContext()->GetHoverElement() == nullptr),
      on_mouse_move_(
          root_of(anchor), "mousemove", [this](Rml::Event&) { focus_mode_ = false; }, true),
      on_mouse_down_(
          root_of(anchor), "mousedown", [this](Rml::Event&) { focus_mode_ = false; }, true),
      on_nav_(
          root_of(anchor), "navcommand",
          [this](Rml::Event& event) {
              if (nav_command_of(event) != NavNone) focus_mode_ = true;
          },
          true) {
    append_text(tip_.get(), text);
}

Tooltip::~Tooltip() {
    if (Rml::Element* tip = tip_.get())
        if (Rml::Element* parent = tip->GetParentNode()) parent->RemoveChild(tip);
    tip_.reset();
}

void Tooltip::set_text(const std::string& text) { set_element_text(tip_.get(), text); }

void Tooltip::update() {
    Rml::Element* tip = tip_.get();
    Rml::Element* anchor = anchor_.get();
    if (!tip || !anchor) return;
    Rml::Context* context = anchor->GetContext();
    if (!context) return;
    bool wanted = false;
    if (focus_mode_) {
        // Focus on a descendant counts as well, so the search climbs from the focused element to
        // the anchor.
        for (Rml::Element* e = context->GetFocusElement(); e; e = e->GetParentNode())
            if (e == anchor) {
                wanted = true;
                break;
            }
    } else {
        wanted = anchor->IsPseudoClassSet("hover");
    }
    const bool shown = wanted && !anchor->IsPseudoClassSet("disabled") && visible_with_ancestors(anchor);
    const bool appearing = shown && !tip->IsClassSet("visible");
    if (tip->IsClassSet("visible") != shown) tip->SetClass("visible", shown);
    if (!shown) return;
    // A tip that has just become visible needs a layout pass first, or the size read below could
    // be out of date.
    if (appearing)
        if (Rml::ElementDocument* owner = tip->GetOwnerDocument()) owner->UpdateDocument();

    const float m = 8.0f * context->GetDensityIndependentPixelRatio();
    const float W = float(context->GetDimensions().x), H = float(context->GetDimensions().y);
    const Rml::Vector2f at = anchor->GetAbsoluteOffset(Rml::BoxArea::Border);
    const Rml::Vector2f size = anchor->GetBox().GetSize(Rml::BoxArea::Border);
    const Rml::Vector2f tip_size = tip->GetBox().GetSize(Rml::BoxArea::Border);
    float left = at.x + (size.x - tip_size.x) / 2;
    float top = at.y + size.y + m;
    // Below the anchor by default, above when the bottom margin would be crossed: anchor y 680,
    // height 30, tip height 20, m 8 and H 720 give 718 + 20 > 712, so top becomes 652.
    if (top + tip_size.y > H - m) top = at.y - tip_size.y - m;
    // The inner max keeps the upper bound from dropping under m when the tip is larger than the
    // context; std::clamp requires ordered bounds.
    top = std::clamp(top, m, std::max(m, H - tip_size.y - m));
    left = std::clamp(left, m, std::max(m, W - tip_size.x - m));
    tip->SetProperty("left", std::to_string(left) + "px");
    tip->SetProperty("top", std::to_string(top) + "px");
}

} // namespace nimbrel::ui
