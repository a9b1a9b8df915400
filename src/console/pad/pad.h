// The console's PAD interface on the PC: four ports read from the input router through each
// port's action map, console stick and trigger clamping, motors, a virtual status for the
// on-screen controls, and the layer's extension calls. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "console/input/action_map.h"
#include "console/pad/pad_types.h"

// A forward declaration is enough because the calls below pass this type only by pointer, so files
// that include this header need no SDL headers for it.
struct SDL_Gamepad;

// Console calls.
std::uint32_t PADInit();
// An array parameter is only a pointer, so the bound of 4 is not enforced. Callers supply four
// whole records, 4 * 16 = 64 bytes, one for each port.
std::uint32_t PADRead(PADStatusRecord status[4]);

namespace vantor::pad {

void pad_clamp(PADStatusRecord status[4]);
void pad_clamp_circle(PADStatusRecord status[4]);
// Both axes go in and out through the pointers, so one call can change them as a pair. The limits
// are 32-bit, while a stick byte holds only -128 to 127.
void clamp_stick(std::int8_t* x, std::int8_t* y, std::int32_t max, std::int32_t xy, std::int32_t min);
void clamp_circle_stick(std::int8_t* x, std::int8_t* y, std::int32_t radius, std::int32_t min);
void clamp_trigger(std::uint8_t* t, std::int32_t min, std::int32_t max);
std::int8_t pad_stick_from_value(float value);
// The result has the type of trigger_l and trigger_r in PADStatusRecord, 0 to 255 without a sign,
// whereas stick values are signed bytes.
std::uint8_t pad_trigger_from_value(float value);

void pad_control_motor(std::uint32_t port, std::uint32_t command);
void pad_control_all_motors(const std::uint32_t commands[4]);
std::uint32_t pad_recalibrate(std::uint32_t mask);
std::uint32_t pad_reset(std::uint32_t mask);
void pad_set_analog_mode(std::uint32_t mode);
void pad_set_spec(std::uint32_t spec);

void pad_set_virtual_status(std::uint32_t port, const PADStatusRecord* status);
void pad_clear_virtual_status(std::uint32_t port);
void pad_clear_all_virtual_status();

void pad_set_input_block(bool blocked);
bool pad_input_blocked();

// Extension calls.
bool pad_port_connected(std::uint32_t port);
std::uint32_t pad_port_blocked(std::uint32_t port);
std::uint32_t pad_take_port_activity(std::uint32_t port);
std::uint64_t pad_port_gamepad(std::uint32_t port);
input::ActionMap* pad_port_action_map(std::uint32_t port);
// A caller that keeps the returned pointer keeps that set alive, and the const element type stops
// it from changing bindings through it.
std::shared_ptr<const binding::BindingSet> pad_port_bindings(std::uint32_t port);
// Returned by value, so the caller owns the vector and changing it does not rebind the port.
std::vector<Binding> pad_port_bindings_for_action(std::uint32_t port, ActionId action);
bool pad_is_adapter(std::uint32_t port);
const char* pad_get_name(std::uint32_t port);
std::int32_t pad_get_gamepad_type(std::uint32_t port);
// Both outputs are 32-bit, whereas ControllerIdentity stores its ids in 16 bits, so the address of
// one of those fields cannot be passed here.
std::uint32_t pad_get_vendor_product(std::uint32_t port, std::uint32_t* vendor, std::uint32_t* product);
std::int32_t pad_get_battery(std::uint32_t port, float* level);
bool pad_has_led(std::uint32_t port);
std::uint32_t pad_set_led_color(std::uint32_t port, std::uint8_t r, std::uint8_t g, std::uint8_t b);
std::uint32_t pad_get_led_color(std::uint32_t port, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b);
std::uint32_t pad_has_rumble(std::uint32_t port);
// Intensities are 16-bit integers here, but ProfileSettings keeps them as floats with a default of
// 0.5. Do not carry a value from one to the other unconverted.
std::uint32_t pad_get_rumble_intensity(std::uint32_t port, std::uint16_t* low, std::uint16_t* high);
// Stores the intensities; input.json is written once the changes pause (sliders send many).
std::uint32_t pad_set_rumble_intensity(std::uint32_t port, std::uint16_t low, std::uint16_t high);
std::uint32_t pad_get_force_device_rumble(std::uint32_t port);
std::uint32_t pad_set_force_device_rumble(std::uint32_t port, bool on);
std::uint32_t pad_connected_gamepad_count();
std::uint32_t pad_extension_button_count();
const char* pad_connected_gamepad_name(std::uint32_t n);
// The raw handle does not keep the gamepad open. Once SDL closes the device the pointer dangles,
// so do not store it for later.
SDL_Gamepad* pad_connected_gamepad_handle(std::uint32_t n);
std::int32_t pad_connected_gamepad_type(std::uint32_t n);
std::int32_t pad_port_gamepad_index(std::uint32_t port);
bool pad_assign_connected_gamepad(std::uint32_t n, std::uint32_t port);
const char* pad_axis_name(std::int32_t axis);
const char* pad_button_name(std::int32_t button);
std::pair<std::int32_t, std::int32_t> pad_first_pushed_axis(std::uint32_t port);
std::int32_t pad_first_held_button(std::uint32_t port);
std::uint32_t pad_has_sensor(std::uint32_t port, std::int32_t kind);
std::uint32_t pad_enable_sensor(std::uint32_t port, std::int32_t kind, bool on);
std::uint32_t pad_read_sensor(std::uint32_t port, std::int32_t kind, float* out, std::int32_t count);
bool pad_clear_port_and_save(std::uint32_t port);

namespace detail {
// Ports, layers and the initialised flag back to program start (tests).
void reset_pad_for_testing();
} // namespace detail

} // namespace vantor::pad
