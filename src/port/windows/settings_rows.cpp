/*
 * Builds what the settings pages have in common: a selectable control pane beside a plain detail
 * pane, and on/off rows registered with a callback that writes their help into the detail pane.
 */
#include "port/windows/settings_rows.h"

#include "framework/ui/binders.h"
#include "port/ui/controls.h"

#include <utility>

namespace hmts::ui {

PagePanes add_page_panes(nimbrel::ui::Window& window, Rml::Element* page) {
    PagePanes panes{};
    panes.controls = window.add<nimbrel::ui::Pane>(page, nimbrel::ui::Pane::Type::Selectable);
    panes.detail = window.add<nimbrel::ui::Pane>(page, nimbrel::ui::Pane::Type::Plain);
    panes.controls->element()->SetClass("control-pane", true);
    panes.detail->element()->SetClass("detail-pane", true);
    return panes;
}

std::function<void(nimbrel::ui::Pane&)> help_text(std::string text) {
    // The closure owns the text, so the builder can run again and again after the caller's string
    // is gone.
    return [text = std::move(text)](nimbrel::ui::Pane& detail) { detail.add_text(text); };
}

void add_bool(nimbrel::ui::Pane& controls, nimbrel::ui::Pane& detail, nimbrel::config::Var<bool>& var,
              std::string label, std::string help) {
    nimbrel::ui::BoolButton::Props props;
    props.label = std::move(label);
    // The label has to be in the props before they are moved into bind.
    auto* row = controls.add<BoolButton>(nimbrel::ui::bind(var, std::move(props)));
    controls.register_control(*row, detail, help_text(std::move(help)));
}

} // namespace hmts::ui
