// Makes the menu bar's settings and controls entries open the real windows.
#pragma once

namespace hmts::ui {

void install_port_windows();

} // namespace hmts::ui
