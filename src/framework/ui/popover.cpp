/*
 * Shows a small document beside an anchor element and keeps it there while open. The "open"
 * attribute is the state the other methods test through visible(): show() sets it and hide()
 * removes it. Each update() repositions the popover or, once the anchor is gone or hidden, closes
 * it. Presses outside, back and menu all go through close(), which leads to hide(), where the
 * close callback runs and focus returns to the anchor.
 */
#include "framework/ui/popover.h"

#include "framework/ui/window.h"

#include <algorithm>

namespace nimbrel::ui {

namespace {

const std::string& popover_markup() {
    static const std::string markup = "\n<rml>\n<head>\n"
                                      "    <link type=\"text/rcss\" href=\"res/rml/theme.rcss\" />\n"
                                      "    <link type=\"text/rcss\" href=\"res/rml/controls.rcss\" />\n"
                                      "    <link type=\"text/rcss\" href=\"res/rml/popover.rcss\" />\n"
                                      "</head>\n<body>\n    <popover id=\"popover\"/>\n</body>\n</rml>\n";
    return markup;
}

float clamp_axis(float v, float limit, float margin) {
    // When the popover is larger than the window, the margin wins. A 320 wide popover in a 300
    // wide window with margin 8 has a limit of -28, so it sits at 8 and overflows on the far side.
    const float high = std::max(limit, margin);
    if (v > high) return high;
    if (v < margin) return margin;
    return v;
}

} // namespace

Rml::Vector2f popover_place(Popover::Side side, Rml::Vector2f a, Rml::Vector2f as, Rml::Vector2f p,
                            Rml::Vector2f window, float m, std::optional<Rml::Vector2f> position) {
    float x = 0, y = 0;
    switch (side) {
    case Popover::Side::Top:
        x = a.x + (as.x - p.x) * 0.5f;
        y = a.y - p.y - m;
        break;
    case Popover::Side::Left:
        x = a.x - p.x - m;
        y = a.y + (as.y - p.y) * 0.5f;
        break;
    case Popover::Side::Right:
        x = a.x + as.x + m;
        y = a.y + (as.y - p.y) * 0.5f;
        break;
    default:
        // Bottom placement centres on the anchor: with an anchor at x 100, 50 wide, and a popover
        // 80 wide, x is 100 + (50 - 80) * 0.5 = 85.
        x = a.x + (as.x - p.x) * 0.5f;
        y = a.y + as.y + m;
        break;
    }
    // An explicit position replaces both coordinates but is still clamped to the window below.
    if (position) {
        x = position->x;
        y = position->y;
    }
    return {clamp_axis(x, window.x - p.x - m, m), clamp_axis(y, window.y - p.y - m, m)};
}

Popover::Popover(Rml::Element* anchor, Side side, const std::string& class_name)
    : Document(popover_markup(), false, style_group::kPopover),
      anchor_(anchor ? anchor->GetObserverPtr() : Rml::ObserverPtr<Rml::Element>()), side_(side) {
    if (!element()) return;
    element_ = element()->GetElementById("popover");
    if (element_ && !class_name.empty()) element_->SetClass(class_name, true);
    listen_close_transition(*this, element_);
    Rml::Context* context = element()->GetContext();
    // The listener sits on the context's root because a press outside may land in another
    // document.
    if (Rml::Element* root = context ? context->GetRootElement() : nullptr)
        listen_id(
            root, Rml::EventId::Mousedown,
            [this](Rml::Event& event) {
                if (!visible()) return;
                // Walking up from the pressed element meets the popover only if the press was
                // inside it; otherwise the walk ends at null and the popover closes.
                for (Rml::Element* e = event.GetTargetElement(); e; e = e->GetParentNode())
                    if (e == element_) return;
                close(true);
            },
            true);
}

Popover::~Popover() = default;

bool Popover::anchor_shown() const {
    Rml::Element* anchor = anchor_.get();
    return anchor && anchor->IsVisible(true);
}

void Popover::position_now() {
    Rml::Element* anchor = anchor_.get();
    if (!anchor || !element_ || !element()) return;
    Rml::Context* context = element()->GetContext();
    if (!context) return;
    // The margin is 8 density-independent pixels, so a ratio of 2 gives 16 pixels.
    const float m = 8.0f * context->GetDensityIndependentPixelRatio();
    const Rml::Vector2i dims = context->GetDimensions();
    const Rml::Vector2f place = popover_place(
        side_, anchor->GetAbsoluteOffset(Rml::BoxArea::Border), anchor->GetBox().GetSize(Rml::BoxArea::Border),
        element_->GetBox().GetSize(Rml::BoxArea::Border), Rml::Vector2f(float(dims.x), float(dims.y)), m, position_);
    element_->SetProperty("left", std::to_string(place.x) + "px");
    element_->SetProperty("top", std::to_string(place.y) + "px");
}

void Popover::show() {
    Document::show();
    position_now();
    if (element_) element_->SetAttribute("open", "");
    focus_default();
}

void Popover::hide(bool close) {
    if (on_close_) {
        // The callback is moved out and cleared before it runs, so it fires once per
        // set_on_close(), even if it leads back into hide().
        auto callback = std::move(on_close_);
        on_close_ = nullptr;
        callback();
    }
    if (anchor_shown()) anchor_.get()->Focus(true);
    if (element_) element_->RemoveAttribute("open");
    set_closing(close);
}

void Popover::close(bool restore_focus) {
    if (!visible()) return;
    // Dropping the anchor makes anchor_shown() false, so hide() leaves focus alone. The popover
    // then has no anchor for later placement either.
    if (!restore_focus) anchor_.reset();
    hide(true);
}

void Popover::update() {
    Document::update();
    if (!visible()) return;
    if (anchor_shown())
        position_now();
    else
        close(true);
}

bool Popover::focus_default() {
    // A focus handler that returns false falls back to focusing the popover element itself.
    if (focus_handler_ && focus_handler_()) return true;
    return element_ && element_->Focus(true);
}

bool Popover::visible() { return element_ && element_->HasAttribute("open"); }

bool Popover::handle_nav(Rml::Event&, NavCommand command) {
    if (command != NavBack && command != NavMenu) return false;
    close(true);
    return true;
}

} // namespace nimbrel::ui
