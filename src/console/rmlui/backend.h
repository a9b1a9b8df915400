// The interface engine's one context "main": start-up, per-frame rendering into the interface
// texture, window events, the interface scale and input translation.
#pragma once

#include "console/config/vantor_types.h"
#include "console/gpu/viewport.h"
#include "console/input/event.h"
#include "console/rmlui/engine/core.h"

#include <cstdint>

namespace vantor::rmlui {

struct ContextSize {
    int32_t width = 1, height = 1;
    bool operator==(const ContextSize&) const = default;
};

// The render size fitted inside the framebuffer, rounded, each at least 1.
ContextSize context_size(const VantorWindowSize& size);
void apply_context_size(int32_t width, int32_t height);
// The dp ratio wanted for a display scale (an unusable display scale counts as 1).
float wanted_dp_ratio(float ui_scale, float display_scale);

Rml::Context* get_context();
void set_input_layer(uint64_t layer);
void set_numeric_keyboard(int32_t kind);
int32_t numeric_keyboard();
float set_ui_scale(float scale);
float get_ui_scale();

// Input translation.
struct InputResult {
    bool consumed = false;
    Rml::Element* pressed = nullptr;
};
struct ContextPoint {
    float x = 0, y = 0;
    bool valid = false, inside = false;
};
ContextPoint to_context_point(float x, float y);
InputResult handle_input_event(const input::Event& event);
void reset_touches();
// The engine's key identifier for an SDL key code (0 unknown).
int convert_key_code(uint32_t sdl_keycode);

struct TouchState {
    uint64_t finger_id = 0;
    Rml::Vector2f position, last_inside, start;
    Rml::ObserverPtr<Rml::Element> target;
    bool active = false;
};
inline constexpr int kTouchSlots = 16;
const TouchState& touch_slot(int index);
uint32_t held_mouse_buttons();

} // namespace vantor::rmlui
