// Router events to the interface context: keys, text, mouse, wheel, touch and resets. Pointer
// positions map through the letter-boxed interface rectangle.
#include "console/rmlui/backend.h"
#include "console/rmlui/platform.h"
#include "console/rmlui/sdl_platform.h"

#include <SDL3/SDL_mouse.h>

#include <array>
#include <cmath>

namespace vantor::rmlui {

namespace {
// Process-wide input state. Bit n of held is set while mouse button n is down, and each tracked
// finger takes one entry in touches from its Down until its Up or a cancel.
struct InputState {
    uint32_t held = 0;
    std::array<TouchState, kTouchSlots> touches;
};
InputState& input_state() {
    static InputState s;
    return s;
}

Rml::Input::KeyIdentifier key_of(uint32_t code) { return Rml::Input::KeyIdentifier(convert_key(code)); }

// The active flag must be tested along with the id, because a free slot still holds some finger
// id.
TouchState* slot_of(uint64_t finger) {
    for (TouchState& t : input_state().touches)
        if (t.active && t.finger_id == finger) return &t;
    return nullptr;
}

// Sends a touch event to the element on which the finger started, wherever the finger is now. The
// target is observed, not owned, so once that element is destroyed the event is dropped.
void dispatch_touch(TouchState& slot, const char* name, Rml::Vector2f at, Rml::Vector2f delta, bool inside) {
    Rml::Element* target = slot.target.get();
    if (!target) return;
    Rml::Dictionary parameters;
    parameters["finger_id"] = Rml::Variant(uint64_t(slot.finger_id));
    parameters["x"] = Rml::Variant(at.x);
    parameters["y"] = Rml::Variant(at.y);
    parameters["dx"] = Rml::Variant(delta.x);
    parameters["dy"] = Rml::Variant(delta.y);
    parameters["start_x"] = Rml::Variant(slot.start.x);
    parameters["start_y"] = Rml::Variant(slot.start.y);
    parameters["inside"] = Rml::Variant(inside);
    target->DispatchEvent(name, parameters, true, true);
}

void clear_slot(TouchState& slot) { slot = TouchState{}; }

// The event goes out first because clearing the slot drops its target, and the Touch is copied for
// the same reason. The context is given the last point inside the interface, since it was not told
// of positions outside.
void cancel_slot(Rml::Context* context, TouchState& slot) {
    dispatch_touch(slot, "touchcancel", slot.position, {0, 0}, false);
    const Rml::Touch touch{Rml::TouchId(slot.finger_id), slot.last_inside};
    clear_slot(slot);
    context->ProcessMouseLeave();
    context->ProcessTouchCancel({touch});
}

void end_capture() { SDL_CaptureMouse(false); }

// The context's calls return true when the interface did not take the event, so the results are
// negated: true in the returned value means it was taken.
InputResult handle_mouse(Rml::Context* context, const input::PointerEvent& p) {
    InputState& s = input_state();
    const ContextPoint at = to_context_point(p.x, p.y);
    const int mods = convert_modifiers(p.modifiers);
    const int x = int(std::floor(at.x)), y = int(std::floor(at.y));
    switch (p.action) {
    case input::Motion:
        if (!at.inside) {
            context->ProcessMouseLeave();
            return {};
        }
        return {!context->ProcessMouseMove(x, y, mods), nullptr};
    case input::Down: {
        if (!at.inside) {
            context->ProcessMouseLeave();
            return {};
        }
        // The move comes first so that the context's hovered element matches the point of the
        // press.
        context->ProcessMouseMove(x, y, mods);
        // Looked up before the press is processed, because handlers run by the press may change
        // what lies at this point.
        Rml::Element* element = context->GetElementAtPoint({at.x, at.y});
        const bool result = context->ProcessMouseButtonDown(convert_mouse_button(p.button), mods);
        // A shift by 32 or more is undefined, so higher buttons are not recorded, and their Up is
        // ignored below.
        if (p.button < 32) s.held |= 1u << p.button;
        // Capture keeps motion and the release arriving while the pointer is outside the window.
        SDL_CaptureMouse(true);
        return {!result, element};
    }
    case input::Up: {
        // Passes on a release only if its press was recorded, so a press that began outside the
        // interface stays unknown to the context at both ends.
        if (p.button >= 32 || !(s.held & (1u << p.button))) return {};
        if (at.inside)
            context->ProcessMouseMove(x, y, mods);
        else
            context->ProcessMouseLeave();
        // Sent even when the pointer is outside, otherwise the context would go on treating the
        // button as pressed.
        const bool result = context->ProcessMouseButtonUp(convert_mouse_button(p.button), mods);
        s.held &= ~(1u << p.button);
        // Capture lasts until the last button is up: with buttons 1 and 3 down held is 10,
        // releasing 1 leaves 8, and releasing 3 gives 0.
        if (s.held == 0) end_capture();
        return {!result, nullptr};
    }
    default: return {};
    }
}

InputResult handle_touch(Rml::Context* context, const input::PointerEvent& p) {
    InputState& s = input_state();
    const ContextPoint at = to_context_point(p.x, p.y);
    const Rml::Vector2f point{at.x, at.y};
    TouchState* slot = slot_of(p.pointer_id);
    switch (p.action) {
    case input::Down: {
        // A repeated Down for a tracked finger is ignored. A finger that lands outside gets no
        // slot, so its later motion and release are ignored too.
        if (slot || !at.inside) return {};
        TouchState* free = nullptr;
        for (TouchState& t : s.touches)
            if (!t.active) {
                free = &t;
                break;
            }
        if (!free) return {};
        Rml::Element* element = context->GetElementAtPoint(point);
        // Touches on empty space go to the root element so that their events still have a target,
        // while the result reports the null element.
        Rml::Element* target = element ? element : context->GetRootElement();
        free->finger_id = p.pointer_id;
        free->position = free->last_inside = free->start = point;
        free->target = target ? target->GetObserverPtr() : Rml::ObserverPtr<Rml::Element>();
        free->active = true;
        dispatch_touch(*free, "touchstart", point, {0, 0}, true);
        const bool result = context->ProcessTouchStart({{Rml::TouchId(p.pointer_id), point}}, 0);
        return {!result, element};
    }
    case input::Motion: {
        // Without a valid mapping the point is meaningless and would spoil the next delta.
        if (!slot || !at.valid) return {};
        const Rml::Vector2f delta{point.x - slot->position.x, point.y - slot->position.y};
        slot->position = point;
        dispatch_touch(*slot, "touchmove", point, delta, at.inside);
        // The target still hears of movement outside the interface, but the context does not, and
        // last_inside keeps the last point it was given.
        if (!at.inside) return {};
        slot->last_inside = point;
        return {!context->ProcessTouchMove({{Rml::TouchId(p.pointer_id), point}}, 0), nullptr};
    }
    case input::Up: {
        if (!slot) return {};
        // If the position cannot be mapped the touch ends where it last was, with a delta of zero.
        const Rml::Vector2f end = at.valid ? point : slot->position;
        const Rml::Vector2f delta{end.x - slot->position.x, end.y - slot->position.y};
        dispatch_touch(*slot, "touchend", end, delta, at.valid && at.inside);
        // Copied before the slot is cleared, because last_inside is reset with it.
        const Rml::Touch touch{Rml::TouchId(p.pointer_id), slot->last_inside};
        clear_slot(*slot);
        return {!context->ProcessTouchEnd({touch}, 0), nullptr};
    }
    case input::Cancel:
        if (slot) cancel_slot(context, *slot);
        return {};
    default: return {};
    }
}

// Lets go of everything the context believes is pressed, with the pointer gone first and no
// modifiers. Capture ends only if some button was held.
void release_mouse(Rml::Context* context) {
    InputState& s = input_state();
    context->ProcessMouseLeave();
    for (uint32_t b = 0; b < 32; ++b)
        if (s.held & (1u << b)) context->ProcessMouseButtonUp(convert_mouse_button(b), 0);
    if (s.held) {
        s.held = 0;
        end_capture();
    }
}
} // namespace

int convert_key_code(uint32_t sdl_keycode) { return convert_key(sdl_keycode); }
// The index must be below kTouchSlots, as the access is not range-checked.
const TouchState& touch_slot(int index) { return input_state().touches[size_t(index)]; }
uint32_t held_mouse_buttons() { return input_state().held; }

// Forgets the fingers silently; a reset event instead goes through cancel_slot, which notifies the
// target and the context.
void reset_touches() {
    for (TouchState& t : input_state().touches) clear_slot(t);
}

// Maps window coordinates to framebuffer pixels, then through the fitted rectangle to context
// units. In a 1000x500 window with a 2000x1000 framebuffer, the point 600, 250 becomes 1200, 500;
// with a 1000x1000 rectangle at 500, 0 and a 500x500 context it ends at 350, 250. A missing
// context or an empty size returns a default point, whose valid and inside flags callers test.
ContextPoint to_context_point(float x, float y) {
    const VantorWindowSize size = layer_window_size();
    if (size.width == 0 || size.height == 0) return {};
    const float px = x * float(size.nativeFbWidth) / float(size.width);
    const float py = y * float(size.nativeFbHeight) / float(size.height);
    Rml::Context* context = get_context();
    if (!context || size.nativeFbWidth == 0 || size.nativeFbHeight == 0) return {};
    const Rml::Vector2i dims = context->GetDimensions();
    if (dims.x <= 0 || dims.y <= 0) return {};
    const gpu::Viewport r =
        gpu::fit_viewport(size.nativeFbWidth, size.nativeFbHeight, uint32_t(dims.x), uint32_t(dims.y));
    // Written as a negation so that a NaN size is rejected as well.
    if (!(r.width > 0) || !(r.height > 0)) return {};
    ContextPoint out;
    out.x = (px - r.x) * float(dims.x) / r.width;
    out.y = (py - r.y) * float(dims.y) / r.height;
    out.valid = true;
    // The right and bottom edges are excluded, so neighbouring pixels are not counted twice. A
    // point outside remains valid, which lets touches be followed beyond the rectangle.
    out.inside = px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height;
    return out;
}

InputResult handle_input_event(const input::Event& event) {
    Rml::Context* context = get_context();
    if (!context) return {};
    const input::InputSourceKind source = event.source.kind;
    switch (event.kind()) {
    case input::KindKey: {
        const auto& k = std::get<input::KeyEvent>(event.payload);
        const Rml::Input::KeyIdentifier key = key_of(k.keycode);
        const int mods = convert_modifiers(k.modifiers);
        if (!k.down) return {!context->ProcessKeyUp(key, mods), nullptr};
        bool result = context->ProcessKeyDown(key, mods);
        // These two keys also enter a newline as text. ProcessTextInput stands first in the
        // condition so that it runs even when the key press was already taken; the event counts as
        // taken if either call took it.
        if (k.keycode == 13 || k.keycode == 0x40000058) result = context->ProcessTextInput("\n") && result;
        return {!result, nullptr};
    }
    case input::KindPointer: {
        const auto& p = std::get<input::PointerEvent>(event.payload);
        if (source == input::InputSourceKind::Mouse) return handle_mouse(context, p);
        if (source == input::InputSourceKind::Touch) return handle_touch(context, p);
        return {};
    }
    case input::KindWheel: {
        const auto& w = std::get<input::WheelEvent>(event.payload);
        const ContextPoint at = to_context_point(w.x, w.y);
        // Scrolling outside the rectangle is not passed on, and the context is told that the
        // pointer has left.
        if (!at.inside) {
            context->ProcessMouseLeave();
            return {};
        }
        return {!context->ProcessMouseWheel(Rml::Vector2f{w.dx, w.dy}, convert_modifiers(w.modifiers)), nullptr};
    }
    case input::KindText: return {!context->ProcessTextInput(std::get<input::TextEvent>(event.payload).text), nullptr};
    case input::KindReset:
        if (source == input::InputSourceKind::Mouse) {
            release_mouse(context);
        } else if (source == input::InputSourceKind::Touch) {
            // Only active slots are cancelled, since a free one has no finger to report.
            for (TouchState& t : input_state().touches)
                if (t.active) cancel_slot(context, t);
        }
        return {};
    default: return {};
    }
}

} // namespace vantor::rmlui
