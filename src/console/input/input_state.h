#pragma once
// What one input source holds right now: keys, buttons, axes and the last sensor readings.

#include <array>
#include <cstdint>
#include <optional>

#include "console/input/event.h"

namespace vantor::input {

struct SensorReading {
    float values[3] = {0.0f, 0.0f, 0.0f};
    std::uint64_t timestamp = 0;
};

struct InputState {
    std::array<std::optional<SensorReading>, 6> sensors{};
    std::array<std::uint64_t, 8> keys{};
    std::uint32_t mouse_buttons = 0;
    std::uint32_t gamepad_buttons = 0;
    std::array<float, 6> axes{};

    void clear_sensors() {
        for (auto& slot : sensors) slot.reset();
    }
    void set_key(std::int32_t scancode, bool down);
    void set_gamepad_button(std::uint32_t button, bool down);
    void set_axis(std::uint32_t axis, float value);
    void set_mouse_button(std::uint8_t button, bool down);

    bool key_down(std::int32_t scancode) const {
        if (scancode < 1 || scancode > 511) return false;
        return (keys[static_cast<unsigned>(scancode) / 64] >> (scancode % 64)) & 1u;
    }
};

// Applies one event to a state (reset events clear it).
void apply_event(InputState& state, const Event& event);

} // namespace vantor::input
