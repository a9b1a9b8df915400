/*
 * Builds the device page as two panes: the choice of player 1's controller on the left, its
 * options on the right. Dead zones, background input and touch controls are bound to the port's
 * settings, while trigger and rumble values belong to the profile of the controller in port 1.
 * Profile rows look their profile up again on each read and write, so they hold a target and not a
 * pointer to a profile. The page is built from the window's recorded port_device_ and gamepads_,
 * which update() renews before it refreshes the tabs.
 */
#include "console/pad/identity.h"
#include "console/pad/pad.h"
#include "console/pad/profiles.h"
#include "framework/ui/binders.h"
#include "framework/ui/button.h"
#include "framework/ui/pane.h"
#include "port/config/settings.h"
#include "port/input/controller_claim.h"
#include "port/input/input_settings_host.h"
#include "port/ui/catalog.h"
#include "port/ui/controls.h"
#include "port/ui/host.h"
#include "port/ui/touch_controls_editor.h"
#include "port/ui/number_button.h"
#include "port/windows/controls_window.h"

#include <cmath>
#include <limits>

namespace hmts::ui {

namespace {

using nimbrel::ui::ControlledButton;
using nimbrel::ui::Pane;
using vantor::pad::ProfileSettings;
using vantor::pad::ProfileTarget;

// Device 0 stands for no controller, and port index 0 is player 1.
bool port1_empty() { return vantor::pad::pad_get_port_device(0) == 0; }

void add_stick_deadzone(Pane& pane, const char* key, nimbrel::config::Var<int>& var) {
    nimbrel::ui::NumberButton::Props props;
    props.label = translate(key);
    props.min = 0;
    // Only the lower bound limits the value in practice: the upper one is the largest int, so
    // percentages above 100 are within range.
    props.max = std::numeric_limits<int>::max();
    props.step = 1;
    props.suffix = "%";
    pane.add<NumberButton>(nimbrel::ui::bind(var, std::move(props)));
}

// Changes one field of the target's profile settings and saves; nothing without a profile.
template <typename T>
void update_profile(ProfileTarget target, T ProfileSettings::*field, T value) {
    const vantor::pad::ControllerProfile* profile = vantor::pad::pad_find_profile(target);
    if (!profile) return;
    // The settings are written back as a whole, so the change starts from a copy of the current
    // ones and the other fields keep their values.
    ProfileSettings settings = profile->settings;
    settings.*field = value;
    // Saving depends on the profile layer accepting the settings; when it returns false, nothing
    // is written and no modal appears.
    if (vantor::pad::pad_set_profile_settings(target, settings)) save_or_explain();
}

void add_profile_bool(Pane& pane, ProfileTarget target, const char* key, bool ProfileSettings::*field) {
    nimbrel::ui::BoolButton::Props props;
    props.label = translate(key);
    // The lambda captures the target and the member pointer by value because it runs long after
    // this function has returned. A missing profile reads as off.
    props.getter = [target, field] {
        const vantor::pad::ControllerProfile* profile = vantor::pad::pad_find_profile(target);
        return profile && profile->settings.*field;
    };
    props.setter = [target, field](bool on) { update_profile(target, field, on); };
    pane.add<BoolButton>(std::move(props));
}

// The profile stores a fraction and the row shows whole percent: entering 35 stores 0.35, which
// reads back as 35. Without a profile the row shows 0 and the setter changes nothing.
void add_profile_percent(Pane& pane, ProfileTarget target, const char* key, float ProfileSettings::*field) {
    nimbrel::ui::NumberButton::Props props;
    props.label = translate(key);
    props.min = 0;
    props.max = 100;
    props.step = 1;
    props.suffix = "%";
    props.getter = [target, field] {
        const vantor::pad::ControllerProfile* profile = vantor::pad::pad_find_profile(target);
        if (!profile) return 0;
        // Adding 0.5 before the cast rounds to the nearest percent, as the cast alone drops the
        // fraction: a stored 0.126 gives 12.6, then 13.1, and shows 13 instead of 12.
        return static_cast<int>(profile->settings.*field * 100.0f + 0.5f);
    };
    props.setter = [target, field](int percent) {
        update_profile(target, field, static_cast<float>(percent) / 100.0f);
    };
    pane.add<NumberButton>(std::move(props));
}

} // namespace

void ControllerConfigWindow::build_device(Rml::Element* page) {
    // This page has no bindings pane, so the pointer is cleared; hide() would otherwise call
    // cancel_capture() on the pane of a page that was shown earlier.
    bindings_pane_ = nullptr;
    Pane& devices = *add<Pane>(page, Pane::Type::Plain);
    Pane& options = *add<Pane>(page, Pane::Type::Plain);
    devices.element()->SetClass("device-pane", true);
    options.element()->SetClass("options-pane", true);
    const bool keyboard = input::input_settings_host().keyboard_present();

    devices.add_section_heading(translate("controller.section.controller"));
    devices
        .add<ControlledButton>(ControlledButton::Props{translate("controller.device.automatic"),
                                                       [] { return port1_empty() && input::auto_assign_effective(); },
                                                       nullptr})
        ->on_pressed([] { input::enable_auto_assign(); });
    // Playing without a controller is offered only when a keyboard is present to take its place.
    if (keyboard)
        devices
            .add<ControlledButton>(
                ControlledButton::Props{translate("controller.device.none"),
                                        [] { return port1_empty() && !input::auto_assign_effective(); }, nullptr})
            ->on_pressed([] { input::disable_auto_assign(); });
    // Each lambda copies the source id, because gamepads_ is replaced when the set of devices
    // changes.
    for (std::uint64_t source : gamepads_) {
        const auto identity = vantor::pad::pad_controller_identity(source);
        // A known controller with an empty name is shown as "Controller"; a source with no
        // identity gets the translated word for unknown.
        std::string label = identity ? (identity->name.empty() ? std::string("Controller") : identity->name)
                                     : translate("common.unknown");
        devices
            .add<ControlledButton>(ControlledButton::Props{
                std::move(label), [source] { return vantor::pad::pad_get_port_device(0) == source; }, nullptr})
            ->on_pressed([source] { input::assign_and_enable_auto(source); });
    }
    devices.add_text(translate("controller.device.automatic_help"));
    if (keyboard) devices.add_text(translate("controller.device.keyboard_help"));

    config::InputSettings& settings = config::settings().input;
    options.add_section_heading(translate("controller.page.sticks"));
    add_stick_deadzone(options, "controller.section.control_stick", settings.stickDeadzone);
    add_stick_deadzone(options, "controller.section.c_stick", settings.cstickDeadzone);

    options.add_section_heading(translate("controller.options.section"));
    nimbrel::ui::BoolButton::Props background;
    background.label = translate("controller.options.background_input");
    options.add<BoolButton>(nimbrel::ui::bind(settings.allowBackgroundInput, std::move(background)));
    options.add_text(translate("controller.options.background_input_help"));

    // Triggers and rumble are stored per controller, so these rows exist only while port 1 has
    // one. The target is fixed here; when the port's device changes, update() refreshes the tabs
    // so that the rows do not stay with the former controller.
    if (port_device_ != 0) {
        const ProfileTarget target = ProfileTarget::controller(port_device_);
        options.add_section_heading(translate("controller.section.trigger_thresholds"));
        add_profile_bool(options, target, "controller.options.emulate_triggers", &ProfileSettings::emulateTriggers);
        add_profile_percent(options, target, "controller.trigger.left_threshold",
                            &ProfileSettings::leftTriggerThreshold);
        add_profile_percent(options, target, "controller.trigger.right_threshold",
                            &ProfileSettings::rightTriggerThreshold);
        options.add_section_heading(translate("controller.page.rumble"));
        add_profile_percent(options, target, "controller.rumble.low_frequency", &ProfileSettings::rumbleIntensityLow);
        add_profile_percent(options, target, "controller.rumble.high_frequency", &ProfileSettings::rumbleIntensityHigh);
        add_profile_bool(options, target, "controller.rumble.use_device_haptics", &ProfileSettings::forceDeviceRumble);
        options.add<nimbrel::ui::Button>(translate("controller.rumble.test"))->on_pressed([this] {
            // Ends a running test first, so a second press starts the motor from rest.
            stop_rumble_test();
            vantor::pad::pad_control_motor(0, 1);
            // This flag is what lets stop_rumble_test() act, so it has to be set whenever the
            // motor is started here.
            rumble_test_active_ = true;
        });
        options.add<nimbrel::ui::Button>(translate("common.stop"))->on_pressed([this] { stop_rumble_test(); });
    }

    // The on-screen touch controls and their layout editor.
    options.add_section_heading(translate("controller.touch.section"));
    // Touch controls do not depend on a controller, so this section stands outside the
    // port_device_ check.
    nimbrel::ui::BoolButton::Props touch;
    touch.label = translate("controller.touch.enabled");
    options.add<BoolButton>(nimbrel::ui::bind(settings.touchControls, std::move(touch)));
    options.add<nimbrel::ui::Button>(translate("controller.touch.edit_layout"))->on_pressed([this] {
        push_over(std::make_unique<TouchControlsEditor>());
    });
}

} // namespace hmts::ui
