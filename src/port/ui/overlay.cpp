/*
 * Builds a small status pill and keeps it in step with the text editor. The constructor parses the
 * generated markup and looks up the pill and its state text once; either pointer may stay null, so
 * later uses are guarded. Every update then polls the context size and the editor bridge, and
 * writes to the elements only where a value differs from the cached one. Showing the document does
 * not open the pill: the "open" attribute follows the editor alone.
 */
#include "port/ui/overlay.h"

#include "framework/ui/document_stack.h"
#include "port/ui/catalog.h"
#include "port/ui/editor_bridge.h"

#include <algorithm>
#include <cmath>

namespace hmts::ui {

namespace {

// Maps the bridge's typing state to a translation key. States without a case, such as 0, read as
// off.
const char* state_key(std::int32_t state) {
    switch (state) {
    case 2: return "overlay.typing_suspended";
    case 3: return "common.on";
    case 4: return "overlay.typing_unavailable";
    default: return "common.off";
    }
}

// Writes a px property when the value changed (a NaN on either side counts as changed).
void set_px(Rml::Element* element, const char* name, float value, float& last) {
    if (value == last) return;
    element->SetProperty(name, std::to_string(value) + "px");
    last = value;
}

} // namespace

std::string overlay_markup() {
    using nimbrel::ui::escape_rml;
    // Translated text is escaped because it is spliced into markup.
    return "\n<rml>\n<head>\n"
           "    <link type=\"text/rcss\" href=\"res/rml/theme.rcss\" />\n"
           "    <link type=\"text/rcss\" href=\"res/rml/controls.rcss\" />\n"
           "    <link type=\"text/rcss\" href=\"res/rml/overlay.rcss\" />\n"
           "</head>\n<body>\n"
           "    <typing-status id=\"typing-status\">\n"
           "        <label>" +
           escape_rml(translate("overlay.keyboard_typing")) +
           "</label>\n"
           "        <key>Tab</key>\n"
           "        <state id=\"typing-state\">" +
           escape_rml(translate("common.off")) +
           "</state>\n"
           "    </typing-status>\n"
           "</body>\n</rml>\n";
}

Overlay::Overlay() : Document(overlay_markup(), true, 17) {
    if (Rml::ElementDocument* root = element()) {
        status_element_ = root->GetElementById("typing-status");
        state_element_ = root->GetElementById("typing-state");
    }
}

void Overlay::show() {
    if (Rml::ElementDocument* root = element())
        root->Show(Rml::ModalFlag::None, Rml::FocusFlag::None, Rml::ScrollFlag::None);
}

void Overlay::update() {
    Rml::ElementDocument* root = element();
    Rml::Context* context = root ? root->GetContext() : nullptr;
    if (root && status_element_ && context) {
        const Rml::Vector2i size = context->GetDimensions();
        const float ratio = context->GetDensityIndependentPixelRatio();
        if (size.x > 0 && size.y > 0 && ratio > 0) {
            const nimbrel::ui::Insets insets = nimbrel::ui::safe_area(context);
            const float top = std::round(std::max(insets.top, 20.0f * ratio));
            // Centres the pill between the side insets: 1280 px wide with a left inset of 40 and a
            // 200 px pill gives 660 - 100 = 560. It is recomputed on each update because a new
            // state text can change the pill's width.
            const float left =
                (float(size.x) + insets.left - insets.right) * 0.5f - status_element_->GetOffsetWidth() * 0.5f;
            set_px(status_element_, "top", top, last_top_);
            set_px(status_element_, "left", left, last_left_);
        }
    }
    const EditorBridge& editor = editor_bridge();
    const bool open = editor.open();
    const std::int32_t state = editor.typing_state();
    if (status_element_ && open != open_) {
        if (open)
            status_element_->SetAttribute("open", std::string());
        else
            status_element_->RemoveAttribute("open");
        open_ = open;
    }
    // The cached state starts at 0 and the markup starts with the off text, so an initial state of
    // 0 needs no write.
    if (status_element_ && state != typing_state_) {
        if (state == 3)
            status_element_->SetAttribute("active", std::string());
        else
            status_element_->RemoveAttribute("active");
        if (state_element_) state_element_->SetInnerRML(nimbrel::ui::escape_rml(translate(state_key(state))));
        typing_state_ = state;
    }
}

} // namespace hmts::ui
