// What the settings pages share: their two panes and the rows every page adds the same way.
#pragma once

#include "framework/config/var.h"
#include "framework/ui/pane.h"
#include "framework/ui/window.h"

#include <functional>
#include <string>

namespace hmts::ui {

struct PagePanes {
    nimbrel::ui::Pane* controls;
    nimbrel::ui::Pane* detail;
};
// The control pane and then the detail pane on the page, owned by the window as page components.
PagePanes add_page_panes(nimbrel::ui::Window& window, Rml::Element* page);

// A detail builder that shows one text.
std::function<void(nimbrel::ui::Pane&)> help_text(std::string text);

// An on/off row bound to `var` whose detail is its help text; label and help already translated.
void add_bool(nimbrel::ui::Pane& controls, nimbrel::ui::Pane& detail, nimbrel::config::Var<bool>& var,
              std::string label, std::string help);

} // namespace hmts::ui
