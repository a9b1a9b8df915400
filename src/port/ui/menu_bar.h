// The port's in-game menu: the framework's pop-up menu bar with entries that open the settings
// and controls windows and one that asks before quitting the program.
#pragma once

#include "framework/ui/menu_bar.h"

#include <functional>
#include <memory>

namespace hmts::ui {

// Makers of the two windows the menu opens, filled by the windows' subsystem. An entry whose
// maker is empty, or returns null, does nothing visible and logs that once.
struct PortWindows {
    std::function<std::unique_ptr<nimbrel::ui::Document>()> settings;
    std::function<std::unique_ptr<nimbrel::ui::Document>()> controls;
};
void set_port_windows(PortWindows windows);
// A new settings or controls window from the makers; null (logged once) when there is none.
std::unique_ptr<nimbrel::ui::Document> make_settings_window();
std::unique_ptr<nimbrel::ui::Document> make_controls_window();

class MenuBar : public nimbrel::ui::MenuBar {
public:
    MenuBar();
    ~MenuBar() override;

    // Settings, controls and quit, labelled in the current language.
    void build_tabs() override;
};

// Clears the bar's selection and shows the quit confirmation over it: cancel, back and the menu
// command bring the bar back; quit does the same and then ends the program.
void show_quit_modal(MenuBar& bar);

} // namespace hmts::ui
