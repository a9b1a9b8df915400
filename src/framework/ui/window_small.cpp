/*
 * Generates the markup for a frame with one dialog element and keeps raw pointers to both, which
 * stay null when no document was created. Closing takes two steps: hide drops the attribute and
 * records the close request, and the listener registered in the constructor finishes once the
 * transition ends.
 */
#include "framework/ui/window.h"

namespace nimbrel::ui {

namespace {

std::string small_markup(const std::vector<std::string>& styles) {
    // The caller's styles are linked last, so at equal specificity their rules win.
    return "\n<rml>\n<head>\n" + link_styles(base_styles().window_small) +
           "\n    <link type=\"text/rcss\" href=\"res/rml/window.rcss\" />\n" + link_styles(styles) +
           "</head>\n<body>\n    <window id=\"window\" class=\"small\">\n        <modal-dialog id=\"dialog\"/>\n"
           "    </window>\n</body>\n</rml>\n";
}

} // namespace

WindowSmall::WindowSmall(Props props) : Document(small_markup(props.styles), false, style_group::kWindow) {
    if (!element()) return;
    // The style sheets put dialogs above every other document.
    element()->SetClass("small-window", true);
    window_element_ = element()->GetElementById("window");
    dialog_ = element()->GetElementById("dialog");
    listen_close_transition(*this, window_element_);
    if (window_element_ && !props.class_name.empty()) window_element_->SetClass(props.class_name, true);
    background_.build(window_element_, props.background);
}

WindowSmall::~WindowSmall() { background_.component.reset(); }

void WindowSmall::show() {
    Document::show();
    if (window_element_) window_element_->SetAttribute("open", "");
}

void WindowSmall::hide(bool close) {
    // Document::hide is not called here, because the document must stay on screen while the
    // closing transition plays.
    if (window_element_) window_element_->RemoveAttribute("open");
    set_closing(close);
}

bool WindowSmall::visible() { return window_element_ && window_element_->HasAttribute("open"); }

void WindowSmall::update() {
    background_.update();
    Document::update();
}

} // namespace nimbrel::ui
