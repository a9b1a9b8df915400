// Navigation input: the router layer "nimbrel.ui" turning keyboard, pad, pointer and touch input
// into "navcommand", "navaxis" and "controllerchange" events, with key repeat and menu gestures.
#pragma once

#include "framework/ui/nav_command.h"

#include "console/input/binding.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nimbrel::ui {

struct NavOptions {
    uint64_t menu_action = 0;
    bool r_start_menu = false;
    bool three_finger_menu = false;
    // Whether typing below takes the keyboard's keys (null: never). While it does, the keys bound
    // in the ports make no commands (a letter that is also a pad button cannot make a pad gesture);
    // the interface's own keys still do.
    bool (*keyboard_taken)() = nullptr;
};

struct NavActions {
    vantor::input::ActionId next = 0, previous = 0, menu = 0;
};
struct NavBinding {
    vantor::input::ActionId action = 0;
    int32_t positive = 0;
    int32_t negative = 0;
};

NavActions nav_actions();
// The keyboard bindings of the interface (arrows, Return, Escape, Page Up and Down, F1).
std::shared_ptr<const vantor::binding::BindingSet> default_ui_keys();
// The navigation action table for a binding set (null: none) under the current options.
std::vector<NavBinding> nav_action_table(const vantor::binding::BindingSet* bindings);

void start_nav_input();
void stop_nav_input();
void reset_nav_input();
void set_nav_options(const NavOptions& options);
void nav_frame();
// The host has just delivered every pending input event (call it after each read of the
// platform's events). Repeats are then decided on input read at or after their time, so a frame
// that runs late never repeats a key whose release is still waiting to be read. A host that never
// calls it has its repeats timed by the frame alone.
void note_input_read();
// The clock's time of the last reported read; negative before the first.
double input_read_at();
void dispatch_nav_command(NavCommand command);
bool is_text_input();

// Where the binding sets of ports and of unassigned gamepads come from (the pad layer by
// default); tests install their own. A null member restores the pad layer's.
struct NavBindingSource {
    std::shared_ptr<const vantor::binding::BindingSet> (*port)(uint32_t port) = nullptr;
    std::shared_ptr<const vantor::binding::BindingSet> (*gamepad)(uint64_t source) = nullptr;
};
void set_nav_binding_source(const NavBindingSource& source);

// The clock in seconds (SDL's ticks by default); tests install their own.
void set_nav_clock(double (*clock)());
double nav_now();

} // namespace nimbrel::ui
