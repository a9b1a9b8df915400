// Navigation input: the router layer "nimbrel.ui" turning keyboard, pad, pointer and touch input
// into "navcommand", "navaxis" and "controllerchange" events, with key repeat and menu gestures.
#pragma once

#include "framework/ui/nav_command.h"

#include <cstdint>

namespace nimbrel::ui {

struct NavOptions {
    uint64_t menu_action = 0;
    bool r_start_menu = false;
    bool three_finger_menu = false;
};

void start_nav_input();
void stop_nav_input();
void reset_nav_input();
void set_nav_options(const NavOptions& options);
void nav_frame();
void dispatch_nav_command(NavCommand command);
bool is_text_input();

// The clock in seconds (SDL's ticks by default); tests install their own.
void set_nav_clock(double (*clock)());
double nav_now();

} // namespace nimbrel::ui
