/*
 * Keeps one action map per port and samples it in PADRead to fill the four status records. Input
 * events reach the maps through on_pad_event, and a virtual status set by the program is written
 * into the same map under a context of its own. port_state ties this to the profile store: it
 * looks up the port's gamepad and rebuilds the bindings when the store's generation has moved.
 * PADInit must run before PADRead, since it loads the store and registers the layers that deliver
 * or block input. The functions for rumble, LED, sensors and assignment work on gamepad records
 * and profiles, and edits to the profiles are saved at once or by the tick in PADRead.
 */
#include "console/pad/pad.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "console/input/gamepad.h"
#include "console/input/router.h"
#include "console/input/sdl_backend.h"
#include "console/log/log.h"
#include "console/pad/input_file.h"
#include "console/pad/pad_actions.h"
#include "console/pad/profiles.h"
#include "console/pad/store.h"

namespace vantor::pad {
namespace {

// One port's cached view of the store plus its live input. bindings and actions belong together
// and are replaced together by rebuild(); gamepad is a source id, with 0 for none.
struct PadPortState {
    // The store generation that bindings was built from; a different current value makes
    // port_state rebuild.
    std::uint64_t generation = 0;
    std::uint64_t gamepad = 0;
    std::shared_ptr<const binding::BindingSet> bindings;
    input::ActionMap actions{std::shared_ptr<const binding::BindingSet>()};
    std::vector<Binding> extra;
    std::uint64_t virtual_context = 0;
    PADStatusRecord virtual_status{};
    bool virtual_active = false;
    // What the virtual context holds now, so that an unchanged status is not written again.
    bool virtual_written = false;
    // The last status written to the map, meaningful only while virtual_written is true.
    PADStatusRecord written_status{};
    // Stays set until pad_take_port_activity reads it, so activity between two polls is not lost.
    bool activity = false;
    // Buttons pressed by input events since the last read: a tap that ends between two reads
    // still reads as held once.
    std::uint16_t pressed_buttons = 0;
    std::uint32_t pressed_extensions = 0;
};

// match, sources and written are scratch buffers kept between calls to reuse their memory. Their
// content is valid only until the next function that fills them, so do not hold references into
// them across calls.
struct PadState {
    std::array<PadPortState, 4> ports;
    bool initialised = false;
    bool blocked = false;
    std::uint64_t block_layer = 0;
    std::uint64_t pad_layer = 0;
    input::ActionMatch match;
    std::vector<input::SourceIdentity> sources;
    std::vector<input::ActionChange> written; // the virtual status's changes, reused each frame
};

// Never destroyed: the router may still call the layer while static objects go away.
PadState& layer_state() {
    static PadState* state = new PadState();
    return *state;
}

void note(PadPortState& st, const std::vector<input::ActionChange>& changes) {
    if (!changes.empty()) st.activity = true;
}

// Asks at priority 0, the one the pad layer is registered with. Id 0 stands for no source and
// counts as not blocked.
bool blocked_at_zero(std::uint64_t source) { return source != 0 && input::is_source_blocked(source, 0); }

// One blocked source blocks the whole port. The port's gamepad, the touch source and the device
// sensors count even without a binding; other sources, such as the keyboard, count only when the
// port's bindings use them. Fills the shared sources buffer.
bool port_is_blocked(PadPortState& st) {
    PadState& p = layer_state();
    if (p.blocked) return true;
    if (blocked_at_zero(st.gamepad) || blocked_at_zero(input::touch_source().id) ||
        blocked_at_zero(input::device_sensor_source().id)) {
        return true;
    }
    if (!st.bindings) return false;
    input::list_sources(p.sources);
    for (const input::SourceIdentity& s : p.sources) {
        if (st.bindings->matches(s.id) && input::is_source_blocked(s.id, 0)) return true;
    }
    return false;
}

// Looks at the bound actions one by one when the map itself reports nothing. The test is against
// zero, not a threshold, so a slight or negative axis value counts as active.
bool any_active(const PadPortState& st) {
    if (st.actions.any_active()) return true;
    if (!st.bindings) return false;
    for (const Binding& b : st.bindings->bindings) {
        if (st.actions.value(b.action) != 0.0f) return true;
    }
    return false;
}

// Keys go to the keyboard, mouse buttons to the mouse and the remaining kinds to the port's
// gamepad. False means that this device has no id at present, for example when the port has no
// gamepad.
bool device_resolves(const binding::PhysicalInput& in, std::uint64_t gamepad, std::uint64_t& device) {
    if (std::holds_alternative<binding::KeyInput>(in.control)) {
        device = input::keyboard_source().id;
    } else if (std::holds_alternative<binding::MouseButtonInput>(in.control)) {
        device = input::mouse_source().id;
    } else {
        device = gamepad;
    }
    return device != 0;
}

void rebuild(std::uint32_t port, PadPortState& st) {
    auto set = pad_port_binding_set(port);
    for (Binding b : st.extra) {
        bool ok = device_resolves(b.input, st.gamepad, b.input.device);
        // Each held condition needs its device too. A binding with an unresolved condition is left
        // out as a whole, since without the condition it would fire too easily.
        for (binding::HeldCondition& h : b.held) ok = ok && device_resolves(h.input, st.gamepad, h.input.device);
        if (ok) set->bindings.push_back(std::move(b));
    }
    st.bindings = set;
    // Building may create the gamepad's profile; the set already reflects it.
    st.generation = pad_generation();
    note(st, st.actions.rebind(std::move(set)));
    // Makes the next refresh write the virtual status again, although its bytes have not changed
    // since the last write.
    st.virtual_written = false;
}

// The way to reach a port whenever its bindings or gamepad matter. The gamepad is looked up on
// each call, the bindings are rebuilt only on first use or after a store change. The index is not
// checked, so callers must keep it below 4.
PadPortState& port_state(std::uint32_t port) {
    PadPortState& st = layer_state().ports[port];
    const std::uint64_t g = pad_generation();
    st.gamepad = pad_get_port_profile(port);
    if (g != st.generation || !st.bindings) rebuild(port, st);
    return st;
}

// Writes every button and axis, with 0 for those not held, so that releases get through as well.
// Sticks are divided by 127 and triggers by 255: a stick at 127 gives 1.0, one at -64 about
// -0.504, and a trigger at 255 gives 1.0.
void write_virtual(PadPortState& st) {
    const PADStatusRecord& v = st.virtual_status;
    const PadActionIds& ids = pad_action_ids();
    input::ActionMap& map = st.actions;
    std::vector<input::ActionChange>& changes = layer_state().written;
    auto write = [&](input::ActionId action, float value) {
        map.set_value(st.virtual_context, action, value, changes);
    };
    for (std::size_t i = 0; i < kButtonCount; ++i) write(ids.button(i), (v.buttons & kPadButtons[i].bit) ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < kExtensionCount; ++i)
        write(ids.extension(i), (v.extension_buttons & kPadExtensions[i].bit) ? 1.0f : 0.0f);
    write(ids[AxisLeftX], v.stick_x / 127.0f);
    write(ids[AxisLeftY], v.stick_y / 127.0f);
    write(ids[AxisRightX], v.cstick_x / 127.0f);
    write(ids[AxisRightY], v.cstick_y / 127.0f);
    write(ids[AxisTriggerL], v.trigger_l / 255.0f);
    write(ids[AxisTriggerR], v.trigger_r / 255.0f);
}

void forget_presses(PadPortState& st) {
    st.pressed_buttons = 0;
    st.pressed_extensions = 0;
}

// Latches the buttons that an event's changes pressed.
void latch_presses(PadPortState& st, const std::vector<input::ActionChange>& changes) {
    const PadActionIds& ids = pad_action_ids();
    for (const input::ActionChange& c : changes) {
        // Only a rise through 0.5 counts, the same threshold read_port uses: 0.4 to 0.6 is
        // latched, 0.6 to 0.9 is not. Changes caused by a reset are no presses.
        if (c.reset != 0 || c.previous >= 0.5f || c.value < 0.5f) continue;
        for (std::size_t i = 0; i < kButtonCount; ++i) {
            if (ids.button(i) == c.action) st.pressed_buttons |= kPadButtons[i].bit;
        }
        for (std::size_t i = 0; i < kExtensionCount; ++i) {
            if (ids.extension(i) == c.action) st.pressed_extensions |= kPadExtensions[i].bit;
        }
    }
}

// Brings the map in line with blocking and with the virtual status, and must run before values are
// read. While blocked it drops latched presses and the virtual status, so the virtual status has
// to be set again once the block ends. The activity flag is raised on each blocked refresh.
void refresh_actions(PadPortState& st) {
    if (port_is_blocked(st)) {
        forget_presses(st);
        st.virtual_active = false;
        if (any_active(st)) {
            note(st, st.actions.reset());
            st.virtual_written = false;
        }
        st.activity = true;
        return;
    }
    if (st.virtual_context == 0) st.virtual_context = st.actions.new_context();
    if (!st.virtual_active) {
        // The context is cleared only if something was written to it, so a port without a virtual
        // status costs nothing here.
        if (st.virtual_written) st.actions.clear_context(st.virtual_context);
        st.virtual_written = false;
        return;
    }
    // Compares whole records as bytes. A difference in a byte that carries no input merely causes
    // one more write.
    if (st.virtual_written && std::memcmp(&st.written_status, &st.virtual_status, sizeof st.virtual_status) == 0) {
        return;
    }
    write_virtual(st);
    st.written_status = st.virtual_status;
    st.virtual_written = true;
}

// Adds bits to out with |=, so the caller must pass a cleared record. A false result means that
// nothing stands behind the port: no gamepad, no bindings, no virtual status and no active action.
// out is untouched then.
bool read_port(std::uint32_t port, PADStatusRecord& out) {
    PadPortState& st = port_state(port);
    refresh_actions(st);
    if (st.gamepad == 0 && st.bindings->bindings.empty() && !st.virtual_active && !any_active(st)) return false;
    const PadActionIds& ids = pad_action_ids();
    const input::ActionMap& map = st.actions;
    for (std::size_t i = 0; i < kButtonCount; ++i) {
        if (map.value(ids.button(i)) >= 0.5f) out.buttons |= kPadButtons[i].bit;
    }
    for (std::size_t i = 0; i < kExtensionCount; ++i) {
        if (map.value(ids.extension(i)) >= 0.5f) out.extension_buttons |= kPadExtensions[i].bit;
    }
    // Adds taps that were already released before this read, then forgets them, so that each tap
    // shows up in one read only.
    out.buttons |= st.pressed_buttons;
    out.extension_buttons |= st.pressed_extensions;
    forget_presses(st);
    out.stick_x = pad_stick_from_value(map.value(ids[AxisLeftX]));
    out.stick_y = pad_stick_from_value(map.value(ids[AxisLeftY]));
    out.cstick_x = pad_stick_from_value(map.value(ids[AxisRightX]));
    out.cstick_y = pad_stick_from_value(map.value(ids[AxisRightY]));
    out.trigger_l = pad_trigger_from_value(map.value(ids[AxisTriggerL]));
    out.trigger_r = pad_trigger_from_value(map.value(ids[AxisTriggerR]));
    // A digital L or R press sets the analog trigger to 180, whatever value the axis gave.
    if (out.buttons & 0x0040) out.trigger_l = 180;
    if (out.buttons & 0x0020) out.trigger_r = 180;
    return true;
}

std::int32_t pass_through(const input::Event*, void*) { return 0; }
// The block layer does its work here, not in its event callback: while the flag is set it claims
// every source it is asked about.
bool block_every_source(const input::SourceIdentity*, void*) { return layer_state().blocked; }

// Offers an event to all four ports, so one keyboard can drive several of them. Going through
// port_state first means that the event is matched against current bindings.
std::int32_t on_pad_event(const input::Event* event, void*) {
    PadState& p = layer_state();
    for (std::uint32_t port = 0; port < 4; ++port) {
        PadPortState& st = port_state(port);
        // A reset event on a blocked port clears its map, its latched presses and its virtual
        // status, so that no button stays held through the block.
        if (event->kind() == input::KindReset && port_is_blocked(st)) {
            forget_presses(st);
            st.virtual_active = false;
            st.actions.reset();
            st.virtual_written = false;
            st.activity = true;
        }
        if (st.bindings && st.bindings->matches(event->source.id)) {
            st.actions.match_event(*event, p.match);
            if (!p.match.changes.empty()) st.activity = true;
            latch_presses(st, p.match.changes);
        }
    }
    return 0;
}

// Does nothing once the pad layer has an id, so repeated calls do not register twice. The block
// layer has the higher priority number, 1 against the pad's 0.
void register_layers() {
    PadState& p = layer_state();
    if (p.pad_layer != 0) return;
    input::LayerDesc block;
    block.name = "vantor.input.block";
    block.priority = 1;
    block.on_event = &pass_through;
    block.blocks_source = &block_every_source;
    p.block_layer = input::add_layer(&block);
    input::LayerDesc layer;
    layer.name = "vantor.pad";
    layer.priority = 0;
    layer.on_event = &on_pad_event;
    p.pad_layer = input::add_layer(&layer);
}

// The device's own motor can stand in for port 0 only.
bool device_rumble_port(std::uint32_t port) { return port == 0 && input::gamepad::has_device_rumble(); }

// On port 0 the device rumbles when there is no gamepad, when the gamepad has no motor or when its
// profile forces it. A console adapter keeps the device motor out.
bool uses_device_rumble(std::uint32_t port, const input::gamepad::GamepadRecord* rec) {
    if (!device_rumble_port(port)) return false;
    return !rec || (!rec->is_console_adapter && (!rec->has_rumble || rec->force_device_rumble));
}

// Forcing is a choice only if the gamepad has a motor of its own; without one the device is used
// anyway.
bool can_force_device_rumble(std::uint32_t port, const input::gamepad::GamepadRecord* rec) {
    return rec && !rec->is_console_adapter && rec->has_rumble && device_rumble_port(port);
}

ControllerProfile* record_profile(const input::gamepad::GamepadRecord* rec) {
    return pad_find_profile(ProfileTarget::controller(input::find_gamepad_source(rec->instance_id)));
}

void refresh_rumble_settings(input::gamepad::GamepadRecord* rec) {
    if (const ControllerProfile* profile = record_profile(rec)) {
        rec->rumble_low = static_cast<std::uint16_t>(profile->settings.rumbleIntensityLow * 65535.0f);
        rec->rumble_high = static_cast<std::uint16_t>(profile->settings.rumbleIntensityHigh * 65535.0f);
        rec->force_device_rumble = profile->settings.forceDeviceRumble;
    }
}

input::gamepad::GamepadRecord* port_record(std::uint32_t port) {
    return port < 4 ? input::gamepad::find(static_cast<std::int32_t>(port)) : nullptr;
}

// The n-th open gamepad in connection order.
input::gamepad::GamepadRecord* nth_gamepad(std::uint32_t n, std::uint64_t* source = nullptr) {
    PadState& p = layer_state();
    input::list_sources(p.sources);
    std::uint32_t i = 0;
    for (const input::SourceIdentity& s : p.sources) {
        // Custom sources and sources without an open record do not use up an index, so the numbers
        // run from 0 without gaps.
        if (s.kind != input::InputSourceKind::Gamepad || s.custom != 0) continue;
        auto* rec = input::gamepad::record(input::source_device_id(s.id));
        if (!rec) continue;
        if (i++ == n) {
            if (source) *source = s.id;
            return rec;
        }
    }
    return nullptr;
}

// Kinds 1 to 6 map to sensors 0 to 5. The port's gamepad is preferred; port 0 falls back to the
// sensors of the device itself. 0 means that neither has the sensor.
std::uint64_t sensor_source(std::uint32_t port, std::int32_t kind) {
    if (port > 3 || kind < 1 || kind > 6) return 0;
    const auto sensor = static_cast<std::uint8_t>(kind - 1);
    const std::uint64_t gamepad = pad_get_port_profile(port);
    if (gamepad && input::source_has_sensor(gamepad, sensor)) return gamepad;
    const std::uint64_t device = input::device_sensor_source().id;
    if (port == 0 && device && input::source_has_sensor(device, sensor)) return device;
    return 0;
}

} // namespace

namespace detail {
void reset_pad_for_testing() { layer_state() = PadState{}; }
} // namespace detail

// Command 1 starts the motor, 0 and 2 stop it, and larger values are ignored. The settings are
// refreshed before uses_device_rumble, because that test reads force_device_rumble from the
// record.
void pad_control_motor(std::uint32_t port, std::uint32_t command) {
    input::gamepad::GamepadRecord* rec = port_record(port);
    if (rec) refresh_rumble_settings(rec);
    if (uses_device_rumble(port, rec)) {
        std::uint16_t low = 0, high = 0;
        if (rec) {
            refresh_rumble_settings(rec);
            low = rec->rumble_low;
            high = rec->rumble_high;
        } else {
            input::gamepad::device_rumble_intensity(&low, &high);
        }
        if (command == 0 || command == 2) input::gamepad::device_rumble(0, 0, 0);
        if (command == 1) input::gamepad::device_rumble(low, high, 0);
        return;
    }
    if (!rec || command > 2) return;
    // One row per command, with the columns low, high and duration. The two stop commands differ
    // for an adapter: 0 sends 0 and 1, while 2 sends zeros only.
    static constexpr std::uint16_t adapter[3][3] = {{0, 1, 0}, {1, 1, 0}, {0, 0, 0}};
    std::uint16_t low = 0, high = 0, duration = 0;
    if (rec->is_console_adapter) {
        low = adapter[command][0];
        high = adapter[command][1];
        duration = adapter[command][2];
    } else if (command == 0) {
        duration = 1;
    } else if (command == 1) {
        low = rec->rumble_low;
        high = rec->rumble_high;
    }
    input::gamepad::rumble(rec->instance_id, low, high, duration);
}

void pad_control_all_motors(const std::uint32_t commands[4]) {
    for (std::uint32_t port = 0; port < 4; ++port) pad_control_motor(port, commands[port]);
}

std::uint32_t pad_recalibrate(std::uint32_t) { return 1; }
std::uint32_t pad_reset(std::uint32_t) { return 1; }
void pad_set_analog_mode(std::uint32_t) {}
void pad_set_spec(std::uint32_t) {}

// Copies the status and leaves the map alone; the next refresh_actions writes it. It stays in
// force for later reads until it is cleared or the port is blocked.
void pad_set_virtual_status(std::uint32_t port, const PADStatusRecord* status) {
    if (port > 3 || !status) return;
    PadPortState& st = layer_state().ports[port];
    st.virtual_status = *status;
    st.virtual_active = true;
}

// Only drops the flag. The values leave the map at the next refresh_actions, which clears the
// virtual context.
void pad_clear_virtual_status(std::uint32_t port) {
    if (port > 3) return;
    layer_state().ports[port].virtual_active = false;
}

void pad_clear_all_virtual_status() {
    for (std::uint32_t port = 0; port < 4; ++port) pad_clear_virtual_status(port);
}

// The flag is set before input::refresh(), because block_every_source reads it. Blocking also ends
// the virtual statuses, and unblocking does not bring them back.
void pad_set_input_block(bool blocked) {
    PadState& p = layer_state();
    p.blocked = blocked;
    if (blocked) {
        for (std::uint32_t port = 0; port < 4; ++port) {
            PadPortState& st = port_state(port);
            st.virtual_active = false;
            st.activity = true;
        }
    }
    input::refresh();
}

bool pad_input_blocked() { return layer_state().blocked; }

// A gamepad or a binding is enough, even while the port is blocked. Without either, a blocked port
// counts as unconnected, because the next refresh would drop its virtual status anyway.
bool pad_port_connected(std::uint32_t port) {
    if (port > 3) return false;
    PadPortState& st = port_state(port);
    if (st.gamepad != 0 || !st.bindings->bindings.empty()) return true;
    if (port_is_blocked(st)) return false;
    return st.virtual_active || any_active(st);
}

std::uint32_t pad_port_blocked(std::uint32_t port) { return port < 4 && port_is_blocked(port_state(port)) ? 1 : 0; }

// Reads and clears in one step: a second call without new activity returns 0.
std::uint32_t pad_take_port_activity(std::uint32_t port) {
    if (port > 3) return 0;
    PadPortState& st = port_state(port);
    const bool was = st.activity;
    st.activity = false;
    return was ? 1 : 0;
}

std::uint64_t pad_port_gamepad(std::uint32_t port) { return port < 4 ? port_state(port).gamepad : 0; }

// Refreshes first, so the map already holds the current virtual status. The pointer stays usable,
// as the state behind it is not destroyed.
input::ActionMap* pad_port_action_map(std::uint32_t port) {
    if (port > 3) return nullptr;
    PadPortState& st = port_state(port);
    refresh_actions(st);
    return &st.actions;
}

// The shared pointer keeps the set alive for the caller even after the port has moved on to a
// newer one.
std::shared_ptr<const binding::BindingSet> pad_port_bindings(std::uint32_t port) {
    return port < 4 ? port_state(port).bindings : nullptr;
}

std::vector<Binding> pad_port_bindings_for_action(std::uint32_t port, ActionId action) {
    std::vector<Binding> out;
    if (auto set = pad_port_bindings(port)) {
        for (const Binding& b : set->bindings) {
            if (b.action == action) out.push_back(b);
        }
    }
    return out;
}

bool pad_is_adapter(std::uint32_t port) {
    const auto* rec = port_record(port);
    return rec && rec->is_console_adapter;
}

const char* pad_get_name(std::uint32_t port) {
    const auto* rec = port_record(port);
    return rec ? SDL_GetGamepadName(rec->handle) : nullptr;
}

std::int32_t pad_get_gamepad_type(std::uint32_t port) {
    const auto* rec = port_record(port);
    return rec ? SDL_GetGamepadType(rec->handle) : 0;
}

std::uint32_t pad_get_vendor_product(std::uint32_t port, std::uint32_t* vendor, std::uint32_t* product) {
    const auto* rec = port_record(port);
    if (vendor) *vendor = rec ? rec->vendor_id : 0;
    if (product) *product = rec ? rec->product_id : 0;
    return rec ? rec->product_id : 0;
}

// The level is a fraction, so 55 percent gives 0.55, and -1 means that SDL does not know the
// charge. Without a gamepad the level is not written at all.
std::int32_t pad_get_battery(std::uint32_t port, float* level) {
    const auto* rec = port_record(port);
    if (!rec) return -1;
    int percent = -1;
    const SDL_PowerState state = SDL_GetGamepadPowerInfo(rec->handle, &percent);
    if (level) *level = percent >= 0 ? static_cast<float>(percent) / 100.0f : -1.0f;
    return state;
}

bool pad_has_led(std::uint32_t port) {
    const auto* rec = port_record(port);
    return rec && rec->has_rgb_led;
}

// Only stores the colour and marks it as changed; PADRead sends it to a gamepad that has an RGB
// LED and then clears the mark.
std::uint32_t pad_set_led_color(std::uint32_t port, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto* rec = port_record(port);
    if (!rec) return 0;
    rec->led_red = r;
    rec->led_green = g;
    rec->led_blue = b;
    rec->led_dirty = true;
    return 1;
}

std::uint32_t pad_get_led_color(std::uint32_t port, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b) {
    const auto* rec = port_record(port);
    if (!rec) return 0;
    if (r) *r = rec->led_red;
    if (g) *g = rec->led_green;
    if (b) *b = rec->led_blue;
    return 1;
}

std::uint32_t pad_has_rumble(std::uint32_t port) {
    const auto* rec = port_record(port);
    if (rec && rec->is_console_adapter) return 0;
    if (rec && rec->has_rumble) return 1;
    return uses_device_rumble(port, rec) ? 1 : 0;
}

// With a gamepad the values come from its profile, also when the device motor does the rumbling,
// as in pad_control_motor. The device's own setting applies only with no gamepad on the port. Both
// outputs are zero when the result is 0.
std::uint32_t pad_get_rumble_intensity(std::uint32_t port, std::uint16_t* low, std::uint16_t* high) {
    const auto* rec = port_record(port);
    std::uint16_t lo = 0, hi = 0;
    std::uint32_t result = 0;
    if (rec && !rec->is_console_adapter && (rec->has_rumble || uses_device_rumble(port, rec))) {
        if (const ControllerProfile* profile = record_profile(rec)) {
            lo = static_cast<std::uint16_t>(profile->settings.rumbleIntensityLow * 65535.0f);
            hi = static_cast<std::uint16_t>(profile->settings.rumbleIntensityHigh * 65535.0f);
            result = 1;
        }
    } else if (!rec && uses_device_rumble(port, rec)) {
        input::gamepad::device_rumble_intensity(&lo, &hi);
        result = 1;
    }
    if (low) *low = lo;
    if (high) *high = hi;
    return result;
}

// Edits a copy of the settings and hands it to the store, so that the other settings survive. The
// save is debounced, because a slider can send many small changes in a row.
std::uint32_t pad_set_rumble_intensity(std::uint32_t port, std::uint16_t low, std::uint16_t high) {
    const auto* rec = port_record(port);
    if (rec && !rec->is_console_adapter && (rec->has_rumble || uses_device_rumble(port, rec))) {
        const std::uint64_t source = input::find_gamepad_source(rec->instance_id);
        const ControllerProfile* profile = pad_find_profile(ProfileTarget::controller(source));
        if (!profile) return 0;
        ProfileSettings settings = profile->settings;
        settings.rumbleIntensityLow = static_cast<float>(low) / 65535.0f;
        settings.rumbleIntensityHigh = static_cast<float>(high) / 65535.0f;
        if (!pad_set_profile_settings(ProfileTarget::controller(source), settings)) return 0;
    } else if (!rec && uses_device_rumble(port, rec)) {
        input::gamepad::set_device_rumble_intensity(low, high);
    } else {
        return 0;
    }
    pad_request_save();
    return 1;
}

std::uint32_t pad_get_force_device_rumble(std::uint32_t port) {
    const auto* rec = port_record(port);
    if (!can_force_device_rumble(port, rec)) return 0;
    const ControllerProfile* profile = record_profile(rec);
    return profile && profile->settings.forceDeviceRumble ? 1 : 0;
}

std::uint32_t pad_set_force_device_rumble(std::uint32_t port, bool on) {
    const auto* rec = port_record(port);
    if (!can_force_device_rumble(port, rec)) return 0;
    const std::uint64_t source = input::find_gamepad_source(rec->instance_id);
    const ControllerProfile* profile = pad_find_profile(ProfileTarget::controller(source));
    if (!profile) return 0;
    ProfileSettings settings = profile->settings;
    settings.forceDeviceRumble = on;
    pad_set_profile_settings(ProfileTarget::controller(source), settings);
    pad_save_profiles();
    return 1;
}

std::uint32_t pad_connected_gamepad_count() { return static_cast<std::uint32_t>(input::gamepad::count()); }
std::uint32_t pad_extension_button_count() { return static_cast<std::uint32_t>(kExtensionCount); }

const char* pad_connected_gamepad_name(std::uint32_t n) {
    const auto* rec = nth_gamepad(n);
    return rec ? SDL_GetGamepadName(rec->handle) : nullptr;
}

SDL_Gamepad* pad_connected_gamepad_handle(std::uint32_t n) {
    const auto* rec = nth_gamepad(n);
    return rec ? rec->handle : nullptr;
}

std::int32_t pad_connected_gamepad_type(std::uint32_t n) {
    const auto* rec = nth_gamepad(n);
    if (!rec) return 0;
    const std::int32_t type = SDL_GetGamepadType(rec->handle);
    // One product that SDL reports as a Switch Pro controller is told apart by its product id and
    // returned as 12.
    return type == SDL_GAMEPAD_TYPE_NINTENDO_SWITCH_PRO && rec->product_id == kConsoleStyleProduct ? 12 : type;
}

// The reverse of nth_gamepad: counts up until the record matches. The null result after the last
// gamepad ends the loop.
std::int32_t pad_port_gamepad_index(std::uint32_t port) {
    const auto* rec = port_record(port);
    if (!rec) return -1;
    for (std::uint32_t n = 0;; ++n) {
        const auto* other = nth_gamepad(n);
        if (!other) return -1;
        if (other == rec) return static_cast<std::int32_t>(n);
    }
}

// The index is resolved at the time of the call, so after a gamepad comes or goes an older index
// may mean another one. The result reports the assignment, not the save.
bool pad_assign_connected_gamepad(std::uint32_t n, std::uint32_t port) {
    std::uint64_t source = 0;
    if (!nth_gamepad(n, &source)) return false;
    const bool assigned = pad_assign_controller(port, source);
    pad_save_profiles();
    return assigned;
}

const char* pad_axis_name(std::int32_t axis) { return SDL_GetGamepadStringForAxis(static_cast<SDL_GamepadAxis>(axis)); }

const char* pad_button_name(std::int32_t button) {
    return SDL_GetGamepadStringForButton(static_cast<SDL_GamepadButton>(button));
}

// Returns the lowest axis pushed at least halfway, with its direction, or {-1, 1} for none. Axes 0
// to 3 are sticks and are tested both ways; 4 and 5 are triggers and only go positive. With axis 1
// at -0.7 and axis 4 at 1.0 the result is {1, -1}.
std::pair<std::int32_t, std::int32_t> pad_first_pushed_axis(std::uint32_t port) {
    if (port > 3) return {-1, 1};
    const std::uint64_t source = pad_get_port_profile(port);
    if (source == 0) return {-1, 1};
    for (std::int32_t axis = 0; axis < 6; ++axis) {
        const float v = input::source_axis(source, axis);
        if (v >= 0.5f) return {axis, 1};
        if (axis <= 3 && v <= -0.5f) return {axis, -1};
    }
    return {-1, 1};
}

// Reads the gamepad directly, past the bindings. If several buttons are held, the lowest number
// from 0 to 25 wins.
std::int32_t pad_first_held_button(std::uint32_t port) {
    if (port > 3) return -1;
    const std::uint64_t source = pad_get_port_profile(port);
    if (source == 0) return -1;
    for (std::int32_t button = 0; button < 26; ++button) {
        if (input::source_button_down(source, button)) return button;
    }
    return -1;
}

std::uint32_t pad_has_sensor(std::uint32_t port, std::int32_t kind) { return sensor_source(port, kind) ? 1 : 0; }

std::uint32_t pad_enable_sensor(std::uint32_t port, std::int32_t kind, bool on) {
    const std::uint64_t source = sensor_source(port, kind);
    if (!source) return 0;
    // The cast of kind - 1 cannot wrap, since sensor_source gives a source only for kinds 1 to 6.
    return input::set_sensor_enabled(source, static_cast<std::uint8_t>(kind - 1), on) ? 1 : 0;
}

// Writes at most three values: a count of 2 fills two, a count of 5 fills three and leaves the
// rest of out as it was. A blocked port gives no reading.
std::uint32_t pad_read_sensor(std::uint32_t port, std::int32_t kind, float* out, std::int32_t count) {
    if (port > 3 || !out || count <= 0 || pad_port_blocked(port)) return 0;
    const std::uint64_t source = sensor_source(port, kind);
    if (!source) return 0;
    const auto reading = input::source_sensor(source, static_cast<std::uint8_t>(kind - 1));
    if (!reading) return 0;
    std::copy_n(reading->values, std::min(count, 3), out);
    return 1;
}

bool pad_clear_port_and_save(std::uint32_t port) {
    pad_clear_port(port);
    // The result is that of the save; the port has been cleared in either case.
    return pad_save_profiles();
}

} // namespace vantor::pad

// Later calls return at once. The store is loaded before the layers are registered, because
// on_pad_event builds the ports' bindings from it.
std::uint32_t PADInit() {
    using namespace vantor::pad;
    if (layer_state().initialised) return 1;
    pad_ensure_loaded();
    register_layers();
    layer_state().initialised = true;
    return 1;
}

std::uint32_t PADRead(PADStatusRecord status[4]) {
    using namespace vantor;
    using namespace vantor::pad;
    if (!layer_state().initialised) log_fatal(modules::pad, "PADRead called before PADInit()!");
    // Runs before the ports are read, so that input waiting in the router can still count for this
    // read.
    input::refresh();
    std::uint32_t mask = 0;
    for (std::uint32_t port = 0; port < 4; ++port) {
        PADStatusRecord& rec = status[port];
        rec = PADStatusRecord{};
        // Set before read_port, so port 0 reports rumble through the device even when nothing is
        // connected to it.
        if (port == 0 && device_rumble_port(0)) mask |= 0x80000000u;
        if (!read_port(port, rec)) {
            rec.error = -1;
            continue;
        }
        input::gamepad::GamepadRecord* pad_rec = input::gamepad::find(static_cast<std::int32_t>(port));
        if (!pad_rec) continue;
        // The highest bit belongs to port 0 and the next ones follow: port 2 gives 0x20000000.
        if (pad_rec->has_rumble) mask |= 0x80000000u >> port;
        if (pad_rec->has_rgb_led && pad_rec->led_dirty) {
            SDL_SetGamepadLED(pad_rec->handle, pad_rec->led_red, pad_rec->led_green, pad_rec->led_blue);
            pad_rec->led_dirty = false;
        }
    }
    pad_save_tick();
    return mask;
}
