#pragma once
// SDL input backend: SDL events into router events, gamepad sources, sensors, the cursor and
// the platform text input. Main thread only.

#include <cstdint>

#include <SDL3/SDL_events.h>

#include "console/input/input_state.h"
#include "console/input/router.h"

namespace vantor::input::sdl {

bool is_input_event(const SDL_Event& event);
void translate_event(const SDL_Event& event);
SourceIdentity gamepad_added(std::int32_t instance_id);
void gamepad_remapped(std::int32_t instance_id);
void gamepad_removed(std::int32_t instance_id);
InputState poll_gamepad_state(std::int32_t instance_id);
float normalize_axis(std::uint32_t axis, std::int16_t raw);
void touch_to_window(float* x, float* y, float* dx, float* dy);

// Hooks of the window's event pump. pump_event does the input part of the pump's handling of
// one SDL event: gamepad connection, focus of the program's window and routing of input events
// of that window. pump_finish runs after each batch: router refresh, then the cursor wish.
void pump_event(const SDL_Event& event);
void pump_finish();

// Cursor and text input of the window.
struct CursorState {
    std::int32_t mode = 1;
    std::uint64_t last_mouse_time = 0;
    bool relative = false;
    bool visible = true;
};
CursorState& cursor_state();
void note_mouse_activity(std::uint64_t timestamp);
void install_text_input();
// The layer's window was created: install the text input and report the window's focus.
void window_created();

class SdlTextInputBackend final : public detail::TextInputBackend {
public:
    bool start(const TextInputOptions* options) override;
    void stop() override;
    void clear_composition() override;
    void set_area(const std::optional<TextInputArea>* area) override;
};

} // namespace vantor::input::sdl

namespace vantor::input {

bool source_has_sensor(std::uint64_t source, std::uint8_t sensor);
bool set_sensor_enabled(std::uint64_t source, std::uint8_t sensor, bool enabled);
void set_frame_wheel(float x, float y);
void frame_wheel(float* x, float* y);
void apply_cursor();
void set_cursor_mode(std::int32_t mode, std::uint64_t timestamp);

} // namespace vantor::input
