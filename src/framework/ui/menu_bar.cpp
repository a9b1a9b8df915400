/*
 * A document that holds a tab bar inside a popup, where the popup's "open" attribute decides
 * whether the bar counts as visible. Hiding stores the label of the current tab and showing
 * selects it again, so the user returns to the same place. Each update first fits the bar to the
 * window's work area and safe insets, then runs the base update. Rebuilding replaces the tabs in
 * place and carries the selection over by label.
 */
#include "framework/ui/menu_bar.h"

#include "framework/ui/window.h"

#include <imgui.h>

#include <cmath>

namespace nimbrel::ui {

namespace {

// The caller's styles are linked last, so their rules win over earlier ones of equal specificity.
std::string menu_bar_markup(const std::vector<std::string>& styles) {
    return "\n<rml>\n<head>\n" + link_styles(base_styles().menu_bar) +
           "\n    <link type=\"text/rcss\" href=\"res/rml/tabbing.rcss\" />\n"
           "    <link type=\"text/rcss\" href=\"res/rml/popup.rcss\" />\n" +
           link_styles(styles) + "</head>\n<body>\n    <popup id=\"popup\" />\n</body>\n</rml>\n";
}

std::string px(float value) { return std::to_string(value) + "px"; }

} // namespace

MenuBar::MenuBar(Props props) : Document(menu_bar_markup(props.styles), false, style_group::kMenuBar) {
    // Without an element the popup and tab bar stay null, which is why the other methods test for
    // them.
    if (!element()) return;
    popup_ = element()->GetElementById("popup");
    tab_bar_ = std::make_unique<TabBar>(popup_, TabBar::Props{[this] {
                                                                  play_sound(sound::kMenuHide);
                                                                  hide(false);
                                                              },
                                                              -1, false});
    listen_close_transition(*this, popup_);
}

MenuBar::~MenuBar() {
    remembered_.clear();
    tab_bar_.reset();
}

void MenuBar::show() {
    Document::show();
    if (popup_) popup_->SetAttribute("open", "");
    if (!tab_bar_) return;
    // The selection is cleared before the remembered tab is chosen. If no tab has that label, the
    // bar itself takes the focus.
    tab_bar_->select(-1);
    if (!tab_bar_->select_label(remembered_)) tab_bar_->focus();
}

// The label is stored while the tabs still have their selection. The base hide is not called:
// closing only marks the document, and the listener set up in the constructor watches the popup.
void MenuBar::hide(bool close) {
    if (tab_bar_) remembered_ = tab_bar_->current_label();
    if (popup_) popup_->RemoveAttribute("open");
    if (close) set_closing(true);
}

bool MenuBar::focus_default() { return tab_bar_ && tab_bar_->focus(); }

bool MenuBar::visible() { return popup_ && popup_->HasAttribute("open"); }

bool MenuBar::handle_nav(Rml::Event& event, NavCommand command) {
    // Back hides the bar without closing it, so it can be shown again; when already hidden, the
    // command goes to the base.
    if (command == NavBack && visible()) {
        play_sound(sound::kMenuHide);
        hide(false);
        return true;
    }
    return Document::handle_nav(event, command);
}

void MenuBar::update() {
    layout();
    Document::update();
}

void MenuBar::layout() {
    if (!element() || !tab_bar_ || !popup_) return;
    if (ImGui::GetCurrentContext()) {
        // The margin is written only when the work area's top has moved, not on every update.
        if (ImGuiViewport* viewport = ImGui::GetMainViewport(); viewport && viewport->WorkPos.y != work_top_) {
            work_top_ = viewport->WorkPos.y;
            popup_->SetProperty("margin-top", std::to_string(work_top_) + "dp");
        }
    }
    apply_insets(safe_area(element()->GetContext()));
}

void MenuBar::apply_insets(const Insets& safe) {
    Rml::Context* context = element() ? element()->GetContext() : nullptr;
    if (!context || !tab_bar_) return;
    // Only the sides are used; top and bottom stay zero. Rounding keeps tiny changes from
    // rewriting the styles: a left inset of 43.6 becomes 44, and 43.8 then changes nothing.
    const std::array<float, 4> insets{0.0f, std::round(safe.right), 0.0f, std::round(safe.left)};
    if (insets == insets_) return;
    insets_ = insets;
    Rml::Element* bar = tab_bar_->element();
    if (!bar) return;
    bar->SetProperty("padding-right", px(insets[1]));
    bar->SetProperty("padding-left", px(insets[3]));
    // The close button is offset by 8 density-independent pixels plus the inset: at a ratio of 2
    // and an inset of 30 that is 46 pixels.
    if (Rml::Element* close = bar->QuerySelector("close"))
        close->SetProperty("right", px(8.0f * context->GetDensityIndependentPixelRatio() + insets[1]));
}

void rebuild_menu_bar() {
    auto* bar = dynamic_cast<MenuBar*>(find_document(style_group::kMenuBar));
    if (!bar || !bar->tab_bar()) return;
    // The label is saved before clear_tabs() discards the tabs, and an empty one does not
    // overwrite an earlier memory.
    if (std::string label = bar->tab_bar()->current_label(); !label.empty()) bar->set_remembered(label);
    bar->tab_bar()->clear_tabs();
    bar->build_tabs();
    // A hidden bar is left alone, since show() restores the selection later.
    if (bar->visible() && !bar->tab_bar()->select_label(bar->remembered())) bar->tab_bar()->focus();
}

} // namespace nimbrel::ui
