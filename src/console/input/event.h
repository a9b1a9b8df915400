/*
 * Defines the record in which input of every sort travels: who sent it, when, and one payload out
 * of a fixed variant. Code that handles an event either visits the payload by type or asks kind()
 * for its number, which comes straight from the position of the type in the variant. The order of
 * the alternatives and the PayloadKind values therefore have to change together.
 */
#pragma once
// Input event records shared by the router, its layers and the backends.

#include <cstdint>
#include <string>
#include <variant>

namespace vantor::input {

enum class InputSourceKind : std::int32_t {
    Keyboard = 0,
    Mouse = 1,
    Gamepad = 2,
    Touch = 3,
    DeviceSensors = 4,
};

struct SourceIdentity {
    std::uint64_t id = 0;
    InputSourceKind kind = InputSourceKind::Keyboard;
    std::int32_t custom = 0;

    // Equality covers all three fields, so two sources with the same id but a different custom
    // value are distinct.
    friend bool operator==(const SourceIdentity&, const SourceIdentity&) = default;
};

// Unscoped, so its names compare directly with the plain integer stored in PointerEvent::action.
// SourceStatus pairs with SourceStatusEvent::status in the same way.
enum PointerAction : std::int32_t { Motion = 0, Down = 1, Up = 2, Cancel = 3 };

enum SourceStatus : std::uint32_t { Added = 0, Removed = 1, Remapped = 2 };

enum SensorType : std::uint8_t {
    Accelerometer = 0,
    Gyroscope = 1,
    LeftAccelerometer = 2,
    LeftGyroscope = 3,
    RightAccelerometer = 4,
    RightGyroscope = 5,
};

struct KeyEvent {
    std::int32_t scancode = 0;
    std::uint32_t keycode = 0;
    std::uint16_t modifiers = 0;
    bool down = false;
    bool repeat = false;
};

struct GamepadButtonEvent {
    std::uint32_t button = 0;
    bool down = false;
};

struct GamepadAxisEvent {
    std::uint32_t axis = 0;
    float value = 0.0f;
};

struct PointerEvent {
    std::uint64_t pointer_id = 0;
    std::int32_t action = Motion;
    float x = 0.0f;
    float y = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    // Binding and capture code take 0 as no button; real mouse buttons start at 1.
    std::uint8_t button = 0;
    float pressure = 0.0f;
    std::uint16_t modifiers = 0;
};

struct WheelEvent {
    float x = 0.0f;
    float y = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    std::uint16_t modifiers = 0;
};

struct TextEvent {
    std::string text;
};

struct TextEditingEvent {
    std::string text;
    std::int32_t start = -1;
    std::int32_t length = -1;
};

// Carries no data: the kind alone is the message.
struct ResetEvent {};

struct SourceStatusEvent {
    std::uint32_t status = Added;
};

struct SensorEvent {
    std::uint8_t sensor = 0;
    float values[3] = {0.0f, 0.0f, 0.0f};
    std::uint64_t sensor_timestamp = 0;
};

struct TextSessionEvent {
    std::uint64_t session = 0;
    std::int32_t state = 0;
};

// Alternative indices are fixed: 0 key ... 10 text session; valueless_by_exception() is the
// no-value state (index 255 in the stored form).
using EventPayload = std::variant<KeyEvent, GamepadButtonEvent, GamepadAxisEvent, PointerEvent, WheelEvent, TextEvent,
                                  TextEditingEvent, ResetEvent, SourceStatusEvent, SensorEvent, TextSessionEvent>;

// Each value but KindNone equals an index in EventPayload. GamepadAxisEvent is the third
// alternative, so its index 2 is KindGamepadAxis; a type inserted before it would shift that and
// all later numbers.
enum PayloadKind : std::uint8_t {
    KindKey = 0,
    KindGamepadButton = 1,
    KindGamepadAxis = 2,
    KindPointer = 3,
    KindWheel = 4,
    KindText = 5,
    KindTextEditing = 6,
    KindReset = 7,
    KindSourceStatus = 8,
    KindSensor = 9,
    KindTextSession = 10,
    KindNone = 255,
};

struct Event {
    SourceIdentity source;
    std::uint64_t timestamp = 0;
    EventPayload payload;

    // Kind index of the payload; KindNone for a payload without a value.
    std::uint8_t kind() const {
        // The valueless case is tested first because index() then returns variant_npos, which is
        // no alternative.
        return payload.valueless_by_exception() ? std::uint8_t{KindNone} : static_cast<std::uint8_t>(payload.index());
    }
};

// Copy of an event; the copy owns its own text.
Event copy_event(const Event& event);

} // namespace vantor::input
