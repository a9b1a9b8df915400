/*
 * Turns finger touches on an overlay document into the virtual pad status of port 0. Touch
 * listeners only record state per finger; update then settles visibility, safe area and layout,
 * drops expired releases, moves the stick graphics and sends the combined status. An input layer
 * runs beside this and notes whether the player last used physical input or a finger, which
 * decides if the controls show. Hiding resets all touch state at once, while the document itself
 * fades out and is hidden when its transition ends.
 */
#include "port/ui/touch_controls.h"

#include "console/input/gamepad.h"
#include "console/input/router.h"
#include "console/os/retrace.h"
#include "console/pad/pad.h"
#include "port/config/settings.h"
#include "port/ui/catalog.h"
#include "port/ui/editor_bridge.h"

#include <algorithm>
#include <cmath>

namespace hmts::ui {

namespace {

constexpr float kStickRadius = 62.0f;
constexpr float kKnobRadius = 24.0f;
constexpr float kCStickRadius = 40.0f;
// The drawn C knob moves only this share of the finger's clamped travel: 40 px at ratio 1 shows as
// 14 px. The reported stick value is not reduced.
constexpr float kCKnobTravel = 0.35f;
constexpr float kStickZoneTop = 92.0f;
constexpr float kStickZoneBottom = 30.0f;
// Share of the safe width, from its left edge, in which the main stick may start.
constexpr float kStickZoneWidth = 0.46f;
constexpr std::uint8_t kTriggerHeld = 180;
constexpr float kPressedScale = 0.94f;

struct PadButton {
    const char* id;
    std::uint16_t bit;
};
// The ids must match those in touch_controls_body_markup. The position in this table is also the
// index into buttons_ and button_states_.
constexpr PadButton kButtons[kTouchButtonCount] = {
    {"button-a", 0x0100}, {"button-b", 0x0200},  {"button-x", 0x0400},  {"button-y", 0x0800},
    {"button-z", 0x0010}, {"trigger-l", 0x0040}, {"trigger-r", 0x0020}, {"button-start", 0x1000},
    {"dpad-up", 0x0008},  {"dpad-down", 0x0004}, {"dpad-left", 0x0001}, {"dpad-right", 0x0002},
};
// Positions of trigger-l and trigger-r in kButtons; reordering the table means changing these too.
constexpr int kButtonL = 5;
constexpr int kButtonR = 6;

std::uint32_t retrace_tick() { return vi_frame_counter; }

TouchPadOutput default_output() {
    TouchPadOutput o;
    o.set_status = &vantor::pad::pad_set_virtual_status;
    o.clear_status = &vantor::pad::pad_clear_virtual_status;
    o.tick = &retrace_tick;
    o.rumble = &vantor::input::gamepad::device_rumble;
    return o;
}

// Built on first use, so it does not depend on the initialisation order of other globals.
TouchPadOutput& output() {
    static TouchPadOutput o = default_output();
    return o;
}

std::int64_t finger_of(const Rml::Event& event) { return event.GetParameter<std::int64_t>("finger_id", 0); }
TouchVec point_of(const Rml::Event& event) {
    return {event.GetParameter<float>("x", 0.0f), event.GetParameter<float>("y", 0.0f)};
}

void set_length(Rml::Element* element, Rml::PropertyId id, float value, Rml::Unit unit) {
    element->SetProperty(id, Rml::Property(value, unit));
}

// Contains also accepts the element itself, so a touch on a button or on its label both count.
bool inside(Rml::Element* element, Rml::Element* target) { return element && target && element->Contains(target); }

} // namespace

const TouchPadOutput& touch_pad_output() { return output(); }

// Filling null members from the defaults lets the callers here invoke the pointers without testing
// them.
void set_touch_pad_output(const TouchPadOutput& o) {
    const TouchPadOutput d = default_output();
    output() = {o.set_status ? o.set_status : d.set_status, o.clear_status ? o.clear_status : d.clear_status,
                o.tick ? o.tick : d.tick, o.rumble ? o.rumble : d.rumble};
}

float touch_dp_ratio(const nimbrel::ui::Document* document) {
    Rml::Context* context = document && document->element() ? document->element()->GetContext() : nullptr;
    return context ? std::max(context->GetDensityIndependentPixelRatio(), 1.0f) : 1.0f;
}

// Insets are in px and are taken off before dividing: 2400 px with a left inset of 100 at ratio 2
// gives 1150 dp. Insets larger than the screen give 0, which apply_touch_layout then ignores.
TouchSize touch_area_size(const nimbrel::ui::Document* document, const nimbrel::ui::Insets& insets) {
    Rml::Context* context = document && document->element() ? document->element()->GetContext() : nullptr;
    if (!context) return {};
    const float r = touch_dp_ratio(document);
    const Rml::Vector2i size = context->GetDimensions();
    return {std::max((float(size.x) - insets.left - insets.right) / r, 0.0f),
            std::max((float(size.y) - insets.top - insets.bottom) / r, 0.0f)};
}

// Slots and specs share one index, which apply_touch_layout relies on. A null root clears the slot
// elements.
void bind_touch_control_slots(Rml::Element* root, TouchControlSlots& slots) {
    const auto specs = touch_control_specs();
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i].element = root ? root->GetElementById(specs[i].element_id) : nullptr;
}

void apply_touch_layout(TouchControlSlots& slots, const TouchLayout& layout, TouchSize area) {
    // Written as a negated comparison so that a NaN size is rejected too.
    if (!(area.width > 0) || !(area.height > 0)) return;
    const auto specs = touch_control_specs();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const TouchControlSpec& spec = specs[i];
        const TouchPlacement placement = touch_placement_of(layout, spec);
        TouchControlSlot& slot = slots[i];
        // The rect is stored even for a slot without an element, so slots() still reports its
        // place.
        slot.rect = touch_anchor_to_rect(spec, placement, area.width, area.height);
        Rml::Element* e = slot.element;
        if (!e) continue;
        // The element keeps its unscaled spec size and is centred on the rect, leaving the
        // resizing to the transform below. A 60 dp wide control in a rect at x 100 with width 90
        // gets left 100 + 15 = 115.
        const float left = slot.rect.x + (slot.rect.width - spec.width) / 2;
        const float top = slot.rect.y + (slot.rect.height - spec.height) / 2;
        if (left != slot.applied_left || top != slot.applied_top || spec.width != slot.applied_width ||
            spec.height != slot.applied_height) {
            set_length(e, Rml::PropertyId::Left, left, Rml::Unit::DP);
            set_length(e, Rml::PropertyId::Top, top, Rml::Unit::DP);
            set_length(e, Rml::PropertyId::Width, spec.width, Rml::Unit::DP);
            set_length(e, Rml::PropertyId::Height, spec.height, Rml::Unit::DP);
            slot.applied_left = left;
            slot.applied_top = top;
            slot.applied_width = spec.width;
            slot.applied_height = spec.height;
        }
        // A pressed control shrinks on top of its layout scale, so 1.5 becomes 1.41. The "pressed"
        // class is set by the touch handlers and takes effect here at the next update.
        const float scale = placement.scale * (e->IsClassSet("pressed") ? kPressedScale : 1.0f);
        if (scale != slot.applied_scale) {
            e->SetProperty("transform", "scale(" + std::to_string(scale) + ")");
            slot.applied_scale = scale;
        }
    }
}

void update_touch_safe_area(nimbrel::ui::Document& document, Rml::Element* area, nimbrel::ui::Insets& insets) {
    Rml::ElementDocument* root = document.element();
    if (!root || !area) return;
    const nimbrel::ui::Insets now = nimbrel::ui::safe_area(root->GetContext());
    if (now == insets) return;
    insets = now;
    // The insets come in px, so they are set in px, while the controls placed inside the area use
    // dp.
    set_length(area, Rml::PropertyId::Top, now.top, Rml::Unit::PX);
    set_length(area, Rml::PropertyId::Right, now.right, Rml::Unit::PX);
    set_length(area, Rml::PropertyId::Bottom, now.bottom, Rml::Unit::PX);
    set_length(area, Rml::PropertyId::Left, now.left, Rml::Unit::PX);
}

std::string touch_controls_body_markup() {
    return "<button id=\"trigger-l\" class=\"control trigger l\"><span>L</span></button>"
           "<button id=\"trigger-r\" class=\"control trigger r\"><span>R</span></button>"
           "<button id=\"button-z\" class=\"control trigger z\"><span>Z</span></button>"
           "<button id=\"button-start\" class=\"control trigger start\"><span>" +
           nimbrel::ui::escape_rml(translate("controller.input.start")) +
           "</span></button>"
           "<button id=\"button-menu\" class=\"control menu\"><glyph>&#xe5d2;</glyph></button>"
           "<button id=\"button-y\" class=\"control face y\"><span>Y</span></button>"
           "<button id=\"button-x\" class=\"control face x\"><span>X</span></button>"
           "<button id=\"button-b\" class=\"control face b\"><span>B</span></button>"
           "<button id=\"button-a\" class=\"control face a\"><span>A</span></button>"
           "<c-stick id=\"c-stick\" class=\"control\"><c-knob id=\"c-knob\"><span>C</span></c-knob></c-stick>"
           "<d-pad id=\"dpad\" class=\"control\">"
           "<button id=\"dpad-up\" class=\"dpad up\"><glyph>&#xe5c7;</glyph></button>"
           "<button id=\"dpad-left\" class=\"dpad left\"><glyph>&#xe5de;</glyph></button>"
           "<button id=\"dpad-right\" class=\"dpad right\"><glyph>&#xe5df;</glyph></button>"
           "<button id=\"dpad-down\" class=\"dpad down\"><glyph>&#xe5c5;</glyph></button>"
           "</d-pad>";
}

std::string touch_controls_markup() {
    return "<rml><head>"
           "<link type=\"text/rcss\" href=\"res/rml/theme.rcss\" />"
           "<link type=\"text/rcss\" href=\"res/rml/touch_controls.rcss\" />"
           "</head><body>"
           "<touch-stick id=\"stick\"><stick-ring></stick-ring><stick-knob id=\"knob\"></stick-knob></touch-stick>"
           "<touch-area id=\"area\">" +
           touch_controls_body_markup() + "</touch-area></body></rml>";
}

// Returns the offset from the origin, not a point, and keeps its direction when shortening it.
// With radius 62, an offset of (93, 124) has length 155 and becomes (37.2, 49.6).
TouchVec clamp_to_radius(TouchVec origin, TouchVec point, float radius) {
    TouchVec d{point.x - origin.x, point.y - origin.y};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > radius && length > 0) {
        d.x *= radius / length;
        d.y *= radius / length;
    }
    return d;
}

// Full deflection gives 127 or -127, and 0.5 rounds to 64. The clamp keeps values outside -1 to 1
// from wrapping in the cast, and -128 is not produced, so both directions have equal range.
std::int8_t stick_axis_byte(float value) {
    return static_cast<std::int8_t>(std::clamp(std::lround(value * 127.0f), -127L, 127L));
}

void touch_haptic_pulse() {
    if (hmts::config::settings().input.touchHaptics.get()) output().rumble(0x8000, 0x8000, 20);
}

void begin_fade_out(nimbrel::ui::Document& document, bool close, bool& close_on_hide) {
    Rml::ElementDocument* root = document.element();
    if (!root) {
        // The qualified call skips virtual dispatch. TouchControls::hide calls this function, so a
        // virtual call would recurse.
        document.nimbrel::ui::Document::hide(close);
        return;
    }
    // The document stays visible during the fade; finish_fade_out does the real hide, using the
    // close choice saved here.
    root->RemoveAttribute("open");
    close_on_hide = close;
}

void finish_fade_out(nimbrel::ui::Document& document, const Rml::Event& event, bool close_on_hide) {
    Rml::ElementDocument* root = document.element();
    // Transitions ending on child elements bubble up to the root and must not hide the document. A
    // root that has regained "open" was shown again during the fade, so it stays.
    if (event.GetTargetElement() == root && !root->HasAttribute("open") && document.visible())
        document.nimbrel::ui::Document::hide(close_on_hide);
}

TouchControls::TouchControls() : Document(touch_controls_markup(), true, 18) {
    Rml::ElementDocument* root = element();
    auto find = [root](const char* id) { return root ? root->GetElementById(id) : nullptr; };
    area_ = find("area");
    stick_ = find("stick");
    knob_ = find("knob");
    c_stick_ = find("c-stick");
    c_knob_ = find("c-knob");
    dpad_ = find("dpad");
    menu_button_ = find("button-menu");

    // The layer is added even when the document has no root. It holds a raw pointer to this
    // object, so the destructor has to remove it.
    vantor::input::LayerDesc desc;
    desc.name = "hmts.touch-controls";
    desc.priority = 102;
    desc.on_event = &TouchControls::on_input;
    desc.user_data = this;
    desc.enabled = true;
    layer_ = vantor::input::add_layer(&desc);

    if (!root) return;
    bind_touch_control_slots(root, slots_);
    for (int i = 0; i < kTouchButtonCount; ++i) {
        buttons_[i] = find(kButtons[i].id);
        if (!buttons_[i]) continue;
        listen(buttons_[i], "touchstart", [this, i](Rml::Event& e) {
            if (shown_) press_button(i, finger_of(e));
            // Stopping propagation keeps the root's touchstart listener from starting the main
            // stick under the same finger. The c-stick, d-pad and menu button do likewise.
            e.StopPropagation();
        });
        for (const char* name : {"touchend", "touchcancel"}) {
            // Releases are matched by finger id rather than by i, so the button that took the
            // finger is the one let go.
            listen(buttons_[i], name, [this](Rml::Event& e) {
                release_button(finger_of(e));
                e.StopPropagation();
            });
        }
    }
    if (c_stick_) {
        // Only the start is handled here. Moves and the end of the touch bubble to the root's
        // listeners, which find the c-stick by its finger id.
        listen(c_stick_, "touchstart", [this](Rml::Event& e) {
            if (shown_) begin_c_stick(finger_of(e), point_of(e));
            e.StopPropagation();
        });
    }
    // Swallows touches that land between the arrows, which would otherwise reach the root and
    // could start the main stick.
    if (dpad_) listen(dpad_, "touchstart", [](Rml::Event& e) { e.StopPropagation(); });
    if (menu_button_) {
        listen(menu_button_, "touchstart", [this](Rml::Event& e) {
            if (shown_ && !menu_pressed_) {
                menu_finger_ = finger_of(e);
                menu_pressed_ = true;
                menu_button_->SetClass("pressed", true);
                touch_haptic_pulse();
            }
            e.StopPropagation();
        });
        listen(menu_button_, "touchend", [this](Rml::Event& e) {
            release_menu(finger_of(e), point_of(e));
            e.StopPropagation();
        });
        // A cancelled touch drops the press without opening the menu.
        listen(menu_button_, "touchcancel", [this](Rml::Event& e) {
            if (menu_pressed_ && menu_finger_ == finger_of(e)) {
                menu_pressed_ = false;
                menu_button_->SetClass("pressed", false);
            }
            e.StopPropagation();
        });
    }
    listen(root, "touchstart", [this](Rml::Event& e) { begin_stick(finger_of(e), point_of(e)); });
    listen(root, "touchmove", [this](Rml::Event& e) { track_touch(finger_of(e), point_of(e)); });
    listen(root, "touchend", [this](Rml::Event& e) { end_touch(finger_of(e)); });
    listen(root, "touchcancel", [this](Rml::Event& e) { end_touch(finger_of(e)); });
    listen(root, "transitionend", [this](Rml::Event& e) { finish_hide(e); });
}

TouchControls::~TouchControls() {
    // Runs first so that an injected pad status does not outlive the controls.
    reset_touch_state();
    if (layer_) vantor::input::remove_layer(layer_);
}

void TouchControls::show() {
    shown_ = true;
    if (Rml::ElementDocument* root = element()) {
        root->Show(Rml::ModalFlag::None, Rml::FocusFlag::None, Rml::ScrollFlag::None);
        root->SetAttribute("open", std::string());
    }
    // Forgets the close choice of a hide that was interrupted by this show.
    close_on_hide_ = false;
}

void TouchControls::hide(bool close) {
    shown_ = false;
    // Fingers may still be down when the controls go away, so everything is let go now instead of
    // waiting for their touchend or for the fade.
    reset_touch_state();
    begin_fade_out(*this, close, close_on_hide_);
}

void TouchControls::finish_hide(Rml::Event& event) {
    if (!shown_) finish_fade_out(*this, event, close_on_hide_);
}

// The floating main stick is left out: a touch on open screen is not a hit, even where it could
// start the stick.
bool TouchControls::hit_test(Rml::Element* e) {
    if (!shown_ || !e) return false;
    if (inside(c_stick_, e) || inside(dpad_, e) || inside(menu_button_, e)) return true;
    return std::any_of(buttons_.begin(), buttons_.end(), [e](Rml::Element* b) { return inside(b, e); });
}

void TouchControls::press_button(int i, std::int64_t finger) {
    TouchButtonState& b = button_states_[i];
    // A second finger cannot take over a button that is down. A button already released but not
    // yet expired can be pressed again, which restarts its tick count.
    if (b.held && !b.released) return;
    editor_bridge().end_typing();
    b.finger_id = finger;
    b.press_tick = output().tick();
    b.held = true;
    b.released = false;
    if (buttons_[i]) buttons_[i]->SetClass("pressed", true);
    touch_haptic_pulse();
}

// Restores the button's look at once but leaves held set, so the pad status keeps the button until
// expire_releases clears it.
void TouchControls::release_button(std::int64_t finger) {
    for (int i = 0; i < kTouchButtonCount; ++i) {
        TouchButtonState& b = button_states_[i];
        if (!b.held || b.released || b.finger_id != finger) continue;
        b.released = true;
        if (buttons_[i]) buttons_[i]->SetClass("pressed", false);
        return;
    }
}

void TouchControls::begin_c_stick(std::int64_t finger, TouchVec p) {
    TouchStickState& c = c_stick_state_;
    if (c.active && !c.released) return;
    editor_bridge().end_typing();
    // The origin is the point of contact, not the centre of the drawn stick, so a fresh touch
    // reads as zero until the finger moves.
    c = TouchStickState{finger, p.x, p.y, p.x, p.y, output().tick(), true, false};
    touch_haptic_pulse();
}

// Floats the main stick to wherever the finger lands, within the lower left part of the safe area.
// At ratio 1 on a 2400 px wide screen without insets, x may go up to 1104, and y must stay 92 px
// from the top and 30 px from the bottom.
void TouchControls::begin_stick(std::int64_t finger, TouchVec p) {
    Rml::ElementDocument* root = element();
    Rml::Context* context = root ? root->GetContext() : nullptr;
    if (!shown_ || main_stick_.active || !context) return;
    const Rml::Vector2i size = context->GetDimensions();
    const float r = touch_dp_ratio(this);
    if (p.y < insets_.top + kStickZoneTop * r) return;
    if (p.y > float(size.y) - insets_.bottom - kStickZoneBottom * r) return;
    if (p.x > insets_.left + kStickZoneWidth * (float(size.x) - insets_.left - insets_.right)) return;
    // The tick is left at 0 because end_touch drops the main stick immediately, with no minimum
    // hold.
    main_stick_ = TouchStickState{finger, p.x, p.y, p.x, p.y, 0, true, false};
}

void TouchControls::track_touch(std::int64_t finger, TouchVec p) {
    if (main_stick_.active && main_stick_.finger_id == finger) {
        main_stick_.x = p.x;
        main_stick_.y = p.y;
    }
    // A released c-stick keeps its last position until it expires, so later moves must not change
    // it.
    if (c_stick_state_.active && !c_stick_state_.released && c_stick_state_.finger_id == finger) {
        c_stick_state_.x = p.x;
        c_stick_state_.y = p.y;
    }
}

void TouchControls::end_touch(std::int64_t finger) {
    if (main_stick_.active && main_stick_.finger_id == finger) main_stick_ = {};
    if (c_stick_state_.active && !c_stick_state_.released && c_stick_state_.finger_id == finger)
        c_stick_state_.released = true;
}

// Opens the menu only when the finger lifts within the button's border box, edges included;
// sliding off before lifting cancels it. The press flag is set only by the button's own listener,
// so menu_button_ is not null past the first check.
void TouchControls::release_menu(std::int64_t finger, TouchVec p) {
    if (!menu_pressed_ || menu_finger_ != finger) return;
    menu_pressed_ = false;
    menu_button_->SetClass("pressed", false);
    const Rml::Vector2f at = menu_button_->GetAbsoluteOffset(Rml::BoxArea::Border);
    const float w = menu_button_->GetOffsetWidth(), h = menu_button_->GetOffsetHeight();
    if (p.x < at.x || p.y < at.y || p.x > at.x + w || p.y > at.y + h) return;
    nimbrel::ui::Document* top = nimbrel::ui::top_document();
    if (!top || !top->element()) return;
    Rml::Dictionary parameters;
    parameters["command"] = Rml::Variant(int(nimbrel::ui::NavMenu));
    // The command goes to the top document, which decides what the menu request does.
    top->element()->DispatchEvent("navcommand", parameters);
}

// Shown while the setting is on, or once a finger has touched the screen while the player never
// chose either way (no stored value, no override); hidden again by physical input.
void TouchControls::update_visibility() {
    const auto& setting = hmts::config::settings().input.touchControls;
    const bool never_chosen = !setting.is_set() && setting.override_source() == nullptr;
    // Physical input outranks even an enabled setting: a key press hides the controls until the
    // next finger touch clears the flag.
    const bool wanted = (setting.get() || (touched_ && never_chosen)) && !physical_input_;
    if (wanted && !shown_)
        show();
    else if (!wanted && shown_)
        hide(false);
}

// Keeps a short tap in the pad status until the tick is at least two past the press. Pressed at
// tick 10 and released at once, a button is still held at 11 and cleared at 12.
void TouchControls::expire_releases() {
    const std::uint32_t t = output().tick();
    // Unsigned subtraction stays right when the counter wraps: a press at 0xFFFFFFFF seen at tick
    // 1 is 2 ticks old.
    for (TouchButtonState& b : button_states_)
        if (b.held && b.released && std::uint32_t(t - b.press_tick) >= 2) b = {};
    TouchStickState& c = c_stick_state_;
    if (c.active && c.released && std::uint32_t(t - c.press_tick) >= 2) c = {};
    update_c_knob();
}

void TouchControls::update_stick_visual() {
    if (!stick_ || !knob_) return;
    stick_->SetClass("active", main_stick_.active);
    if (!main_stick_.active) return;
    const float r = touch_dp_ratio(this);
    const float R = kStickRadius * r;
    const TouchVec d = clamp_to_radius({main_stick_.origin_x, main_stick_.origin_y}, {main_stick_.x, main_stick_.y}, R);
    // The ring is centred on the origin, and the knob is placed relative to the ring. At ratio 2
    // the ring radius is 124 and the knob radius 48, so an unmoved finger puts the knob at 76.
    set_length(stick_, Rml::PropertyId::Left, main_stick_.origin_x - R, Rml::Unit::PX);
    set_length(stick_, Rml::PropertyId::Top, main_stick_.origin_y - R, Rml::Unit::PX);
    set_length(knob_, Rml::PropertyId::Left, d.x + R - kKnobRadius * r, Rml::Unit::PX);
    set_length(knob_, Rml::PropertyId::Top, d.y + R - kKnobRadius * r, Rml::Unit::PX);
}

void TouchControls::update_c_knob() {
    if (!c_stick_ || !c_knob_) return;
    const TouchStickState& c = c_stick_state_;
    // The knob springs back as soon as the finger lifts, although update_pad_status reports the
    // deflection until the release expires.
    const bool pressed = c.active && !c.released;
    c_stick_->SetClass("pressed", pressed);
    TouchVec d;
    if (pressed) d = clamp_to_radius({c.origin_x, c.origin_y}, {c.x, c.y}, kCStickRadius * touch_dp_ratio(this));
    set_length(c_knob_, Rml::PropertyId::Left, kCKnobTravel * d.x, Rml::Unit::PX);
    set_length(c_knob_, Rml::PropertyId::Top, kCKnobTravel * d.y, Rml::Unit::PX);
}

void TouchControls::update_pad_status() {
    // Nothing is left to clear while hidden, since hide has already reset the state and the
    // injected status.
    if (!shown_) return;
    PADStatusRecord status{};
    for (int i = 0; i < kTouchButtonCount; ++i)
        if (button_states_[i].held) status.buttons |= kButtons[i].bit;
    if (button_states_[kButtonL].held) status.trigger_l = kTriggerHeld;
    if (button_states_[kButtonR].held) status.trigger_r = kTriggerHeld;
    const float r = touch_dp_ratio(this);
    if (main_stick_.active) {
        const float R = kStickRadius * r;
        const TouchVec d =
            clamp_to_radius({main_stick_.origin_x, main_stick_.origin_y}, {main_stick_.x, main_stick_.y}, R);
        status.stick_x = stick_axis_byte(d.x / R);
        // Screen y grows downwards, so it is negated to make pushing up positive.
        status.stick_y = stick_axis_byte(-d.y / R);
    }
    if (c_stick_state_.active) {
        const float R = kCStickRadius * r;
        const TouchStickState& c = c_stick_state_;
        const TouchVec d = clamp_to_radius({c.origin_x, c.origin_y}, {c.x, c.y}, R);
        status.cstick_x = stick_axis_byte(d.x / R);
        status.cstick_y = stick_axis_byte(-d.y / R);
    }
    // The analog triggers need no test of their own, because a held L or R also sets its button
    // bit.
    if (status.buttons || status.stick_x || status.stick_y || status.cstick_x || status.cstick_y) {
        output().set_status(0, &status);
        status_injected_ = true;
    } else if (status_injected_) {
        output().clear_status(0);
        status_injected_ = false;
    }
}

// Returns every control to rest and withdraws the injected status. Null checks let it run for a
// document that failed to load.
void TouchControls::reset_touch_state() {
    main_stick_ = {};
    c_stick_state_ = {};
    menu_pressed_ = false;
    menu_finger_ = 0;
    if (menu_button_) menu_button_->SetClass("pressed", false);
    for (int i = 0; i < kTouchButtonCount; ++i) {
        button_states_[i] = {};
        if (buttons_[i]) buttons_[i]->SetClass("pressed", false);
    }
    if (stick_) stick_->SetClass("active", false);
    update_c_knob();
    if (status_injected_) {
        output().clear_status(0);
        status_injected_ = false;
    }
}

void TouchControls::update() {
    // Order matters below: visibility may reset the touches, the insets feed the area size, and
    // expired releases must go before the status is built.
    update_visibility();
    update_touch_safe_area(*this, area_, insets_);
    apply_touch_layout(slots_, hmts::config::settings().input.touchLayout.get(), touch_area_size(this, insets_));
    expire_releases();
    update_stick_visual();
    update_pad_status();
    Document::update();
}

// Only sets flags, which update_visibility acts on at the next update, and returns 0 for every
// event.
std::int32_t TouchControls::on_input(const vantor::input::Event* event, void* user_data) {
    auto* self = static_cast<TouchControls*>(user_data);
    if (!event || !self) return 0;
    if (const auto* key = std::get_if<vantor::input::KeyEvent>(&event->payload)) {
        // Repeats are ignored, so a key held down since before a touch does not hide the controls
        // again.
        if (key->down && !key->repeat) self->physical_input_ = true;
    } else if (const auto* button = std::get_if<vantor::input::GamepadButtonEvent>(&event->payload)) {
        if (button->down) self->physical_input_ = true;
    } else if (const auto* axis = std::get_if<vantor::input::GamepadAxisEvent>(&event->payload)) {
        // The half-way threshold keeps slight stick drift from counting as use of a gamepad.
        if (std::fabs(axis->value) >= 0.5f) self->physical_input_ = true;
    } else if (const auto* pointer = std::get_if<vantor::input::PointerEvent>(&event->payload)) {
        // Only a finger going down brings the controls back; mouse events and touch moves leave
        // the flags alone.
        if (event->source.kind == vantor::input::InputSourceKind::Touch && pointer->action == vantor::input::Down) {
            self->physical_input_ = false;
            self->touched_ = true;
        }
    }
    return 0;
}

} // namespace hmts::ui
