/*
 * Gives the player's port a gamepad at the press of a button and keeps the other three ports
 * empty. setup_controller_claim registers an input layer whose callback, claim_on_button_press,
 * hands a free port 1 to the pressed pad through assign_port1. refresh_controllers then watches
 * for changes of device against port1_device, which both paths update. In calls to the pad layer,
 * player 1's port has index 0.
 */
#include "port/input/controller_claim.h"

#include "console/input/router.h"
#include "console/pad/profiles.h"
#include "framework/log/log.h"
#include "port/input/game_buttons.h"
#include "port/input/input_settings_host.h"
#include "port/input/legacy_keybindings.h"

namespace hmts::input {

std::uint64_t claim_layer = 0;
std::uint64_t port1_device = 0;
namespace {
// The sources listed by the last refresh; kept so that the per-frame refresh reuses its buffer.
std::vector<vantor::input::SourceIdentity> listed_sources;
} // namespace

bool setup_controller_claim() {
    InputSettingsHost& host = input_settings_host();
    for (std::uint32_t port = 1; port < 4; ++port) {
        vantor::pad::pad_reset_port(port);
        vantor::pad::pad_reset_profile_bindings(vantor::pad::ProfileTarget::keyboard(port));
    }
    // A one-time step: without the saved flag, port 1 would be reset at each start and lose its
    // controller.
    if (!host.single_port_migrated()) {
        vantor::pad::pad_reset_port(0);
        host.set_single_port_migrated(true);
        host.save_settings();
    }
    if (vantor::pad::pad_get_port(0).state == vantor::pad::PortAuto) vantor::pad::pad_reset_port(0);
    // A non-zero handle means the layer is registered, so a repeated setup doesn't add it twice.
    if (claim_layer == 0) {
        vantor::input::LayerDesc desc;
        desc.name = "hmts.controller-claim";
        desc.priority = 102;
        desc.on_event = &claim_on_button_press;
        claim_layer = vantor::input::add_layer(&desc);
    }
    refresh_controllers();
    return save_profiles();
}

void remove_controller_claim() {
    if (claim_layer != 0) vantor::input::remove_layer(claim_layer);
    claim_layer = 0;
    port1_device = 0;
}

void release_ports() {
    for (std::uint32_t port = 1; port < 4; ++port) {
        // The test spares ports that are already empty a reset on each refresh.
        if (vantor::pad::pad_get_port(port).state != vantor::pad::PortNone) vantor::pad::pad_reset_port(port);
    }
}

void refresh_controllers() {
    release_ports();
    vantor::input::list_sources(listed_sources);
    for (const vantor::input::SourceIdentity& source : listed_sources) {
        if (source.kind == vantor::input::InputSourceKind::Gamepad) apply_legacy_controller_bindings(source.id);
    }
    const std::uint64_t device = vantor::pad::pad_get_port_device(0);
    // Settings are reapplied on a change of device alone: port 1 going from device 7 to none (0)
    // and back applies them twice, an unchanged frame not at all.
    if (device != port1_device) {
        port1_device = device;
        input_settings_host().apply_all_settings();
    }
}

// Returns 0 even after a claim, so the claiming press is not consumed. Releases, custom sources
// and presses made while port 1 has a device are ignored.
std::int32_t claim_on_button_press(const vantor::input::Event* event, void*) {
    if (!event || event->kind() != vantor::input::KindGamepadButton) return 0;
    if (!std::get<vantor::input::GamepadButtonEvent>(event->payload).down) return 0;
    if (event->source.kind != vantor::input::InputSourceKind::Gamepad || event->source.custom != 0) return 0;
    if (!auto_assign_effective() || vantor::pad::pad_get_port_device(0) != 0) return 0;
    if (assign_port1(event->source.id))
        nimbrel::log::log("hmts::input", nimbrel::log::Level::info,
                          "Assigned controller to player 1 after a button press");
    return 0;
}

// A refusal returns before anything else is touched. port1_device is set here so that the next
// refresh_controllers finds no change and doesn't apply the settings a second time.
bool assign_port1(std::uint64_t device) {
    if (!vantor::pad::pad_assign_controller(0, device)) return false;
    apply_legacy_controller_bindings(device);
    input_settings_host().apply_all_settings();
    save_profiles();
    port1_device = device;
    return true;
}

bool auto_assign_effective() {
    InputSettingsHost& host = input_settings_host();
    // With no keyboard present the stored setting is overridden, and a press can claim port 1 even
    // with auto-assign turned off.
    return host.auto_assign_controller() || !host.keyboard_present();
}

bool enable_auto_assign() {
    // Port 1 is emptied first because claim_on_button_press ignores presses while it has a device.
    vantor::pad::pad_reset_port(0);
    InputSettingsHost& host = input_settings_host();
    host.set_auto_assign_controller(true);
    host.save_settings();
    return save_profiles();
}

bool assign_and_enable_auto(std::uint64_t device) {
    assign_port1(device);
    InputSettingsHost& host = input_settings_host();
    host.set_auto_assign_controller(true);
    return host.save_settings();
}

bool disable_auto_assign() {
    vantor::pad::pad_reset_port(0);
    InputSettingsHost& host = input_settings_host();
    host.set_auto_assign_controller(false);
    host.save_settings();
    return save_profiles();
}

} // namespace hmts::input
