/*
 * Keeps player 1's controller window in step with the connected devices. The constructor records
 * port 0's device and the gamepad list before adding the tabs, because the page builders read
 * both. update() compares that record with the present state and, on a difference, ends the rumble
 * test, stores the new values and refreshes the tabs, in that order. Closing or hiding the window
 * also ends the test.
 */
#include "port/windows/controls_window.h"

#include "console/input/router.h"
#include "console/pad/pad.h"
#include "console/pad/profiles.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/input/game_buttons.h"
#include "port/input/input_settings_host.h"
#include "port/ui/catalog.h"
#include "port/windows/window_props.h"
#include "port/windows/bindings_pane.h"

#include <SDL3/SDL.h>

#include <memory>

namespace hmts::ui {

namespace {

void dismiss_controls_modal(nimbrel::ui::Modal& modal) {
    modal.hide(true);
    nimbrel::ui::refocus_top();
}

} // namespace

std::vector<std::uint64_t> connected_gamepads() {
    std::vector<std::uint64_t> list;
    for (const vantor::input::SourceIdentity& source : vantor::input::list_sources())
        if (source.kind == vantor::input::InputSourceKind::Gamepad) list.push_back(source.id);
    return list;
}

SDL_Gamepad* gamepad_for_source(std::uint64_t source) {
    const std::int32_t id = vantor::input::source_device_id(source);
    // SDL uses joystick ID 0 for an invalid device, so a source without a device gives null here
    // and not a lookup.
    return id != 0 ? SDL_GetGamepadFromID(SDL_JoystickID(id)) : nullptr;
}

void save_or_explain() {
    if (input::save_profiles()) return;
    nimbrel::ui::Modal::Props props;
    props.title = nimbrel::ui::escape_rml(translate("controller.save_failed"));
    props.body_rml = nimbrel::ui::escape_rml(translate("controller.save_failed_help"));
    props.actions.push_back({translate("common.ok"), &dismiss_controls_modal, nullptr, ""});
    nimbrel::ui::push_document(std::make_unique<nimbrel::ui::Modal>(std::move(props)), true, false);
}

ControllerConfigWindow::ControllerConfigWindow() : nimbrel::ui::Window(port_window_props()) {
    port_device_ = vantor::pad::pad_get_port_device(0);
    gamepads_ = connected_gamepads();
    add_tab(translate("controller.page.device"), [this](Rml::Element* page) { build_device(page); });
    add_tab(translate("controller.section.controller"), [this](Rml::Element* page) { build_bindings(page, false); });
    if (input::input_settings_host().keyboard_present())
        add_tab(translate("controller.section.keyboard"), [this](Rml::Element* page) { build_bindings(page, true); });
}

ControllerConfigWindow::~ControllerConfigWindow() {
    stop_rumble_test();
    bindings_pane_ = nullptr;
    gamepads_.clear();
}

void ControllerConfigWindow::hide(bool close) {
    stop_rumble_test();
    if (bindings_pane_) bindings_pane_->cancel_capture();
    nimbrel::ui::Window::hide(close);
}

void ControllerConfigWindow::update() {
    const std::uint64_t device = vantor::pad::pad_get_port_device(0);
    std::vector<std::uint64_t> now = connected_gamepads();
    if (device != port_device_ || now != gamepads_) {
        // This must come before port_device_ changes, since the stop is sent to the gamepad that
        // port_device_ names.
        stop_rumble_test();
        port_device_ = device;
        gamepads_ = std::move(now);
        update_tabs();
    }
    nimbrel::ui::Window::update();
}

// Does nothing unless a test is running. The recorded gamepad is silenced directly through SDL as
// well as through port 0, because the port may already hold another device by the time update()
// notices the change.
void ControllerConfigWindow::stop_rumble_test() {
    if (!rumble_test_active_) return;
    if (SDL_Gamepad* gamepad = gamepad_for_source(port_device_)) SDL_RumbleGamepad(gamepad, 0, 0, 0);
    vantor::pad::pad_control_motor(0, 2);
    rumble_test_active_ = false;
}

} // namespace hmts::ui
