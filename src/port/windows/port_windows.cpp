/*
 * Registers a factory for each of the two windows, so a window is built only when its factory is
 * called.
 */
#include "port/windows/port_windows.h"

#include "port/ui/menu_bar.h"
#include "port/windows/controls_window.h"
#include "port/windows/settings_window.h"

namespace hmts::ui {

void install_port_windows() {
    set_port_windows(
        {[] { return std::make_unique<SettingsWindow>(); }, [] { return std::make_unique<ControllerConfigWindow>(); }});
}

} // namespace hmts::ui
