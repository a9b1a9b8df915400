/*
 * Translates SDL events into router events. pump_event() takes one SDL event: gamepad arrival,
 * removal and remapping change the sources, events of other windows are dropped, focus changes and
 * wheel amounts are noted, and input goes on through translate_event() to post_event().
 * pump_finish() then refreshes the layers and applies the cursor. Sensor slots here are
 * zero-based, one below SDL's sensor type numbers.
 */
#include "console/input/sdl_backend.h"

#include <SDL3/SDL.h>

#include "console/input/gamepad.h"
#include "console/input/host.h"

namespace vantor::input {
namespace {

// Slot 0 is the accelerometer, slot 1 the gyroscope of the device itself.
bool g_device_sensor_enabled[2] = {true, true};
// The amounts of the latest wheel event as SDL gave them, without the flip and sign change that
// translate_event() applies.
float g_frame_wheel[2] = {0.0f, 0.0f};

} // namespace

static bool device_sensor_enabled(std::uint8_t slot) { return slot < 2 && g_device_sensor_enabled[slot]; }

void set_frame_wheel(float x, float y) {
    g_frame_wheel[0] = x;
    g_frame_wheel[1] = y;
}

void frame_wheel(float* x, float* y) {
    if (x) *x = g_frame_wheel[0];
    if (y) *y = g_frame_wheel[1];
}

bool source_has_sensor(std::uint64_t id, std::uint8_t s) {
    if (s >= 6) return false;
    const auto source = find_source(id);
    if (!source) return false;
    if (source->id == device_sensor_source().id) {
        // Slot 0 asks for type 1, the accelerometer, and slot 1 for type 2, the gyroscope. The
        // device source offers no other slots.
        return s <= 1 && sensors::available(s + 1) != nullptr;
    }
    SDL_Gamepad* pad = SDL_GetGamepadFromID(static_cast<SDL_JoystickID>(source_device_id(id)));
    return pad && SDL_GamepadHasSensor(pad, static_cast<SDL_SensorType>(s + 1));
}

bool set_sensor_enabled(std::uint64_t id, std::uint8_t s, bool enabled) {
    // The code below relies on this test: it keeps s within the two-entry array for the device
    // source and means that the gamepad was found.
    if (!source_has_sensor(id, s)) return false;
    if (id == device_sensor_source().id) {
        // Just a flag changes; translate_event() then drops device readings for a slot that is
        // off. For a gamepad, SDL itself is told.
        g_device_sensor_enabled[s] = enabled;
        return true;
    }
    SDL_Gamepad* pad = SDL_GetGamepadFromID(static_cast<SDL_JoystickID>(source_device_id(id)));
    return SDL_SetGamepadSensorEnabled(pad, static_cast<SDL_SensorType>(s + 1), enabled);
}

} // namespace vantor::input

namespace vantor::input::sdl {

// Must list the same types as translate_event(). A type handled there but missing here would not
// get through pump_event().
bool is_input_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
    case SDL_EVENT_TEXT_EDITING:
    case SDL_EVENT_TEXT_INPUT:
    case SDL_EVENT_MOUSE_MOTION:
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
    case SDL_EVENT_MOUSE_WHEEL:
    case SDL_EVENT_GAMEPAD_AXIS_MOTION:
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
    case SDL_EVENT_GAMEPAD_SENSOR_UPDATE:
    case SDL_EVENT_FINGER_DOWN:
    case SDL_EVENT_FINGER_UP:
    case SDL_EVENT_FINGER_MOTION:
    case SDL_EVENT_FINGER_CANCELED:
    case SDL_EVENT_SENSOR_UPDATE: return true;
    default: return false;
    }
}

float normalize_axis(std::uint32_t axis, std::int16_t raw) {
    // The raw range is uneven: -32768 gives about -1.00003 and is cut to -1 below. Triggers, axes
    // 4 and 5, stop at 0, and 16384 gives about 0.5 on any axis.
    const float v = static_cast<float>(raw) / 32767.0f;
    const float low = (axis == 4 || axis == 5) ? 0.0f : -1.0f;
    if (v > 1.0f) return 1.0f;
    if (v < low) return low;
    return v;
}

// SDL reports touches as fractions of the window. With a window 800 wide, an x of 0.25 becomes 200
// and a dx of 0.01 becomes 8.
void touch_to_window(float* x, float* y, float* dx, float* dy) {
    const host::WindowSize size = host::window_size();
    const auto w = static_cast<float>(size.window_width);
    const auto h = static_cast<float>(size.window_height);
    *x *= w;
    *y *= h;
    *dx *= w;
    *dy *= h;
}

void translate_event(const SDL_Event& e) {
    Event event;
    event.timestamp = e.common.timestamp;
    switch (e.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP: {
        event.source.id = keyboard_source().id;
        KeyEvent key;
        key.scancode = static_cast<std::int32_t>(e.key.scancode);
        key.keycode = e.key.key;
        key.modifiers = e.key.mod;
        key.down = e.key.down;
        key.repeat = e.key.repeat;
        event.payload = key;
        break;
    }
    case SDL_EVENT_TEXT_EDITING: {
        event.source.id = keyboard_source().id;
        event.payload = TextEditingEvent{e.edit.text ? e.edit.text : "", e.edit.start, e.edit.length};
        break;
    }
    case SDL_EVENT_TEXT_INPUT:
        event.source.id = keyboard_source().id;
        event.payload = TextEvent{e.text.text ? e.text.text : ""};
        break;
    case SDL_EVENT_MOUSE_MOTION: {
        // SDL can also make mouse events out of touches. The finger events already cover them, so
        // they are dropped to avoid handling one touch twice.
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        event.source.id = mouse_source().id;
        PointerEvent p;
        p.action = Motion;
        p.x = e.motion.x;
        p.y = e.motion.y;
        p.dx = e.motion.xrel;
        p.dy = e.motion.yrel;
        p.modifiers = SDL_GetModState();
        event.payload = p;
        note_mouse_activity(event.timestamp);
        break;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) return;
        event.source.id = mouse_source().id;
        PointerEvent p;
        p.action = e.button.down ? Down : Up;
        p.x = e.button.x;
        p.y = e.button.y;
        p.button = e.button.button;
        p.modifiers = SDL_GetModState();
        event.payload = p;
        note_mouse_activity(event.timestamp);
        break;
    }
    case SDL_EVENT_MOUSE_WHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
        event.source.id = mouse_source().id;
        const float s = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        WheelEvent w;
        w.x = e.wheel.mouse_x;
        w.y = e.wheel.mouse_y;
        w.dx = s * e.wheel.x;
        // SDL counts y as positive away from the user, and dy has the opposite sign. A normal y of
        // 1 gives -1, a flipped one gives 1.
        w.dy = -s * e.wheel.y;
        w.modifiers = SDL_GetModState();
        event.payload = w;
        note_mouse_activity(event.timestamp);
        break;
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
        // A gamepad without a source gives id 0, which find_source() treats as no source.
        event.source.id = find_gamepad_source(static_cast<std::int32_t>(e.gaxis.which));
        const auto axis = static_cast<std::uint32_t>(e.gaxis.axis);
        event.payload = GamepadAxisEvent{axis, normalize_axis(axis, e.gaxis.value)};
        break;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
        event.source.id = find_gamepad_source(static_cast<std::int32_t>(e.gbutton.which));
        event.payload = GamepadButtonEvent{e.gbutton.button, e.gbutton.down};
        break;
    case SDL_EVENT_GAMEPAD_SENSOR_UPDATE: {
        // Tested before the subtraction, because 0 - 1 would turn into 255 in the 8-bit slot.
        // Types 1 to 6 become slots 0 to 5.
        if (e.gsensor.sensor < 1 || e.gsensor.sensor > 6) return;
        event.source.id = find_gamepad_source(static_cast<std::int32_t>(e.gsensor.which));
        SensorEvent s;
        s.sensor = static_cast<std::uint8_t>(e.gsensor.sensor - 1);
        for (int i = 0; i < 3; ++i) s.values[i] = e.gsensor.data[i];
        s.sensor_timestamp = e.gsensor.sensor_timestamp;
        event.payload = s;
        break;
    }
    case SDL_EVENT_FINGER_DOWN:
    case SDL_EVENT_FINGER_UP:
    case SDL_EVENT_FINGER_MOTION:
    case SDL_EVENT_FINGER_CANCELED: {
        // Without a window there is no size to scale the touch by.
        if (!host::window()) return;
        event.source.id = touch_source().id;
        PointerEvent p;
        p.pointer_id = e.tfinger.fingerID;
        p.action = e.type == SDL_EVENT_FINGER_DOWN       ? Down
                   : e.type == SDL_EVENT_FINGER_UP       ? Up
                   : e.type == SDL_EVENT_FINGER_CANCELED ? Cancel
                                                         : Motion;
        p.x = e.tfinger.x;
        p.y = e.tfinger.y;
        p.dx = e.tfinger.dx;
        p.dy = e.tfinger.dy;
        touch_to_window(&p.x, &p.y, &p.dx, &p.dy);
        p.pressure = e.tfinger.pressure;
        event.payload = p;
        break;
    }
    case SDL_EVENT_SENSOR_UPDATE: {
        SDL_Sensor* sensor = SDL_GetSensorFromID(e.sensor.which);
        if (!sensor) return;
        const SDL_SensorType type = SDL_GetSensorType(sensor);
        if (type != SDL_SENSOR_ACCEL && type != SDL_SENSOR_GYRO) return;
        const std::uint8_t slot = type == SDL_SENSOR_ACCEL ? 0 : 1;
        if (!device_sensor_enabled(slot)) return;
        SensorEvent s;
        s.sensor = slot;
        for (int i = 0; i < 3; ++i) s.values[i] = e.sensor.data[i];
        s.sensor_timestamp = e.sensor.sensor_timestamp;
        // Device readings go through this rotation before they are posted; gamepad readings are
        // passed on without it.
        sensors::rotate_to_display(s.values, 3);
        event.source.id = device_sensor_source().id;
        event.payload = s;
        break;
    }
    default: return;
    }
    // The pointer to e is good only while the caller's event lives, so it must not be used after
    // that.
    post_event(std::move(event), &e);
}

SourceIdentity gamepad_added(std::int32_t instance_id) {
    const char* name = SDL_GetGamepadNameForID(static_cast<SDL_JoystickID>(instance_id));
    // The polled state goes in with the new source, so a stick already off centre or a button
    // already down is known from the start.
    return add_gamepad_source(instance_id, name ? name : "Controller", poll_gamepad_state(instance_id));
}

void gamepad_remapped(std::int32_t instance_id) { gamepad_source_changed(instance_id); }
void gamepad_removed(std::int32_t instance_id) { remove_gamepad_source(instance_id); }

InputState poll_gamepad_state(std::int32_t instance_id) {
    InputState state;
    SDL_Gamepad* pad = SDL_GetGamepadFromID(static_cast<SDL_JoystickID>(instance_id));
    if (!pad) return state;
    // The 26 buttons and 6 axes match the limits that source_button_down() and source_axis() test.
    for (std::uint32_t b = 0; b < 26; ++b) {
        state.set_gamepad_button(b, SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(b)));
    }
    for (std::uint32_t a = 0; a < 6; ++a) {
        state.set_axis(a, normalize_axis(a, SDL_GetGamepadAxis(pad, static_cast<SDL_GamepadAxis>(a))));
    }
    return state;
}

void pump_event(const SDL_Event& e) {
    switch (e.type) {
    case SDL_EVENT_GAMEPAD_ADDED: {
        const std::int32_t id = gamepad::added(static_cast<std::int32_t>(e.gdevice.which));
        if (id != 0 && id != -1) gamepad_added(id);
        return;
    }
    case SDL_EVENT_GAMEPAD_REMOVED:
        // The source is removed before gamepad::removed() runs, the reverse of the order used when
        // a gamepad is added.
        gamepad_removed(static_cast<std::int32_t>(e.gdevice.which));
        gamepad::removed(static_cast<std::int32_t>(e.gdevice.which));
        return;
    case SDL_EVENT_GAMEPAD_REMAPPED: gamepad_remapped(static_cast<std::int32_t>(e.gdevice.which)); return;
    default: break;
    }
    SDL_Window* own = host::window();
    SDL_Window* named = SDL_GetWindowFromEvent(&e);
    // Events tied to no window, such as device sensor readings, pass; those of another window stop
    // here.
    if (named && named != own) return;
    if (e.type == SDL_EVENT_WINDOW_FOCUS_GAINED) {
        detail::focus_gained();
    } else if (e.type == SDL_EVENT_WINDOW_FOCUS_LOST) {
        detail::focus_lost();
    } else if (e.type == SDL_EVENT_MOUSE_WHEEL) {
        set_frame_wheel(e.wheel.x, e.wheel.y);
    }
    if (is_input_event(e)) translate_event(e);
}

void pump_finish() {
    // Layers are refreshed before the cursor is applied, so that the cursor follows their current
    // state.
    refresh();
    apply_cursor();
}

} // namespace vantor::input::sdl
