// The frame both port windows are made with: a tab bar, the port's window sheet and the
// scrolling background.
#pragma once

#include "framework/ui/window.h"
#include "port/ui/scrolling_background.h"

namespace hmts::ui {

inline nimbrel::ui::Window::Props port_window_props() {
    nimbrel::ui::Window::Props props;
    props.tabs = true;
    props.styles = {"res/rml/scrolling_background.rcss"};
    props.background = &make_scrolling_background;
    return props;
}

} // namespace hmts::ui
