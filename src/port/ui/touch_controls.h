// The on-screen touch controls: an overlay document drawing a virtual console pad (a floating
// main stick, a C-stick, a d-pad, the buttons and a menu button) whose touches become the pad
// status of port 0. Several fingers work at once; every touch is tracked by its finger id.
#pragma once

#include "console/pad/pad_types.h"
#include "framework/ui/document.h"
#include "framework/ui/document_stack.h"
#include "port/ui/touch_layout.h"

#include <array>
#include <cstdint>
#include <string>

namespace hmts::ui {

struct TouchControlSlot {
    Rml::Element* element = nullptr;
    TouchRect rect;
    float applied_left = -1, applied_top = -1, applied_width = -1, applied_height = -1, applied_scale = -1;
};
using TouchControlSlots = std::array<TouchControlSlot, kTouchControlCount>;

struct TouchButtonState {
    std::int64_t finger_id = 0;
    std::uint32_t press_tick = 0;
    bool held = false;
    bool released = false;
};

struct TouchStickState {
    std::int64_t finger_id = 0;
    float origin_x = 0, origin_y = 0, x = 0, y = 0;
    std::uint32_t press_tick = 0;
    bool active = false;
    bool released = false;
};

struct TouchVec {
    float x = 0, y = 0;
};
struct TouchSize {
    float width = 0, height = 0;
};

// Where the controls' pad status, frame tick and haptic pulse go (the pad layer, the retrace
// counter and the gamepad rumble by default); tests install recorders. Null members restore.
struct TouchPadOutput {
    void (*set_status)(std::uint32_t port, const PADStatusRecord* status) = nullptr;
    void (*clear_status)(std::uint32_t port) = nullptr;
    std::uint32_t (*tick)() = nullptr;
    void (*rumble)(std::uint16_t low, std::uint16_t high, std::uint16_t duration_ms) = nullptr;
};
const TouchPadOutput& touch_pad_output();
void set_touch_pad_output(const TouchPadOutput& output);

inline constexpr int kTouchButtonCount = 12;

// The dp ratio of the document's context, at least 1 (1 without a document or context).
float touch_dp_ratio(const nimbrel::ui::Document* document);
// The safe area of the document's context in dp, (0, 0) without a context.
TouchSize touch_area_size(const nimbrel::ui::Document* document, const nimbrel::ui::Insets& insets);
void bind_touch_control_slots(Rml::Element* root, TouchControlSlots& slots);
void apply_touch_layout(TouchControlSlots& slots, const TouchLayout& layout, TouchSize area);
// Applies the context's safe area to `area` when it changed.
void update_touch_safe_area(nimbrel::ui::Document& document, Rml::Element* area, nimbrel::ui::Insets& insets);
std::string touch_controls_body_markup();
std::string touch_controls_markup();
TouchVec clamp_to_radius(TouchVec origin, TouchVec point, float radius);
std::int8_t stick_axis_byte(float value);
void touch_haptic_pulse();
// Documents that fade out when their root loses "open": starts the fade (a document without a
// root hides at once), and ends the hide at the root's own "transitionend".
void begin_fade_out(nimbrel::ui::Document& document, bool close, bool& close_on_hide);
void finish_fade_out(nimbrel::ui::Document& document, const Rml::Event& event, bool close_on_hide);

class TouchControls : public nimbrel::ui::Document {
public:
    TouchControls();
    ~TouchControls() override;

    void show() override;
    void hide(bool close) override;
    void update() override;
    bool hit_test(Rml::Element* element) override;

    bool shown() const { return shown_; }
    bool physical_input() const { return physical_input_; }
    const TouchControlSlots& slots() const { return slots_; }
    static std::int32_t on_input(const vantor::input::Event* event, void* user_data);

private:
    void press_button(int index, std::int64_t finger);
    void release_button(std::int64_t finger);
    void begin_c_stick(std::int64_t finger, TouchVec point);
    void begin_stick(std::int64_t finger, TouchVec point);
    void track_touch(std::int64_t finger, TouchVec point);
    void end_touch(std::int64_t finger);
    void release_menu(std::int64_t finger, TouchVec point);
    void finish_hide(Rml::Event& event);
    void update_visibility();
    void expire_releases();
    void update_stick_visual();
    void update_c_knob();
    void update_pad_status();
    void reset_touch_state();

    Rml::Element* area_ = nullptr;
    TouchControlSlots slots_{};
    Rml::Element* stick_ = nullptr;
    Rml::Element* knob_ = nullptr;
    Rml::Element* c_stick_ = nullptr;
    Rml::Element* c_knob_ = nullptr;
    Rml::Element* dpad_ = nullptr;
    Rml::Element* menu_button_ = nullptr;
    std::array<Rml::Element*, kTouchButtonCount> buttons_{};
    std::array<TouchButtonState, kTouchButtonCount> button_states_{};
    TouchStickState main_stick_;
    TouchStickState c_stick_state_;
    nimbrel::ui::Insets insets_;
    std::uint64_t layer_ = 0;
    std::int64_t menu_finger_ = 0;
    bool menu_pressed_ = false;
    bool physical_input_ = false;
    bool touched_ = false;
    bool shown_ = false;
    bool status_injected_ = false;
    bool close_on_hide_ = false;
};

} // namespace hmts::ui
