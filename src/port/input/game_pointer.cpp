/*
 * Turns mouse, keyboard and pad input into one pointer snapshot per game frame. Events reach
 * handle through the input layer and collect in pending fields; update then picks the mode, copies
 * the pending values into state_ and clears them. Buttons pass through three masks: held, clicked
 * and suppressed, where a suppressed button is ignored until it is released or pressed afresh. A
 * change of viewport, a reset event or a change of the active flag drops pending input through
 * reset.
 */
#include "port/input/game_pointer.h"

#include <SDL3/SDL.h>

#include <cmath>

#include "console/gpu/viewport.h"
#include "console/input/router.h"
#include "port/input/game_input_services.h"

namespace hmts {
namespace {

// Buttons 1 to 5 map to bits 0 to 4, so button 3 gives 4. Any other number, such as 0, gives an
// empty mask that changes nothing when it is or-ed in.
std::uint32_t button_bit(std::uint8_t button) { return button >= 1 && button <= 5 ? 1u << (button - 1) : 0u; }

std::uint32_t mouse_mask_of(const vantor::binding::PhysicalInput& input) {
    if (const auto* m = std::get_if<vantor::binding::MouseButtonInput>(&input.control)) {
        return button_bit(m->button);
    }
    return 0;
}

bool same_viewport(const GamePointerViewport& a, const GamePointerViewport& b) {
    return a.window_width == b.window_width && a.window_height == b.window_height && a.pixel_width == b.pixel_width &&
           a.pixel_height == b.pixel_height && a.render_width == b.render_width && a.render_height == b.render_height &&
           a.widescreen_factor == b.widescreen_factor;
}

} // namespace

GamePointer& GamePointer::instance() {
    static GamePointer pointer;
    return pointer;
}

GamePointer::~GamePointer() { shutdown(); }

void GamePointer::init() {
    // Ends an earlier init first, so that calling init twice does not leave two layers registered.
    shutdown();
    vantor::input::LayerDesc desc;
    desc.name = "hmts.game-pointer";
    desc.priority = 2;
    desc.on_event = &GamePointer::on_event;
    desc.cursor_mode = &GamePointer::cursor_wish;
    desc.user_data = this;
    desc.enabled = true;
    layer_ = vantor::input::add_layer(&desc);
    active_ = true;
    initialised_ = true;
    read_bindings();
}

void GamePointer::shutdown() {
    if (!initialised_) return;
    initialised_ = false;
    if (layer_ != 0) vantor::input::remove_layer(layer_);
    layer_ = 0;
    active_ = false;
    // reset must come before clear: it marks held buttons as suppressed and sets was_reset_, and
    // clear then wipes both.
    reset();
    bindings_.reset();
    actions_.reset();
    clear();
}

void GamePointer::clear() {
    state_ = GamePointerState{};
    updated_once_ = false;
    bound_buttons_ = 0;
    suppressed_buttons_ = 0;
    was_reset_ = false;
    last_activity_ns_ = 0;
    stick_ref_x_ = stick_ref_y_ = 0.0f;
}

void GamePointer::set_active(bool active) {
    if (active == active_) return;
    active_ = active;
    // Runs on activation as well as deactivation, so a button held across the switch does not show
    // up as held afterwards.
    reset();
    if (layer_ != 0) vantor::input::set_layer_enabled(layer_, active);
}

void GamePointer::set_viewport(const GamePointerViewport& viewport) {
    // An unchanged viewport returns early, so this can be called often without losing clicks or
    // wheel movement to the reset below.
    if (same_viewport(viewport, viewport_)) return;
    viewport_ = viewport;
    reset();
}

void GamePointer::reset() {
    // Must run before held_buttons_ is zeroed. A button still down here is ignored until its
    // release or a new press. state_ is not touched, so the game sees the reset at the next
    // update.
    suppressed_buttons_ |= held_buttons_;
    c_stick_bits_ = 0;
    held_buttons_ = 0;
    clicked_buttons_ = 0;
    wheel_x_ = wheel_y_ = wheel_remainder_ = 0.0f;
    motion_pending_ = activity_pending_ = keyboard_used_ = pad_pressed_ = inside_ = false;
    mode_ = PointerModeNone;
    x_ = y_ = -1.0f;
    was_reset_ = true;
}

void GamePointer::read_bindings() {
    auto set = game_input_services().port_bindings(0);
    // Compares the pointers, not the contents: a new set object is taken as a change and the same
    // object as none.
    if (set == bindings_) return;
    bindings_ = set;
    actions_.rebind(set);
    std::uint32_t mask = 0;
    if (set) {
        for (const auto& binding : set->bindings) {
            mask |= mouse_mask_of(binding.input);
            for (const auto& held : binding.held) mask |= mouse_mask_of(held.input);
        }
    }
    // The xor finds buttons that became bound or unbound. With an old mask of 1, a new mask of 4
    // and held buttons 5, the result is 5, so both wait for their release and neither changes
    // meaning in the middle of a press.
    suppressed_buttons_ |= (bound_buttons_ ^ mask) & held_buttons_;
    bound_buttons_ = mask;
    // A click collected while the button was free must not reach the game once the button belongs
    // to a pad binding.
    clicked_buttons_ &= ~mask;
}

void GamePointer::map_position(float window_x, float window_y) {
    const bool was_inside = inside_;
    inside_ = false;
    x_ = y_ = -1.0f;
    const GamePointerViewport& v = viewport_;
    // Keeps the divisions below away from zero. The negated comparison also rejects a NaN factor.
    // The position then stays at -1, -1 and outside.
    if (v.window_width <= 0 || v.window_height <= 0 || v.pixel_width <= 0 || v.pixel_height <= 0 ||
        v.render_width <= 0 || v.render_height <= 0 || !(v.widescreen_factor > 0.0f)) {
        return;
    }
    const vantor::gpu::Viewport fit = vantor::gpu::fit_viewport(
        static_cast<std::uint32_t>(v.pixel_width), static_cast<std::uint32_t>(v.pixel_height),
        static_cast<std::uint32_t>(v.render_width), static_cast<std::uint32_t>(v.render_height));
    // Event positions are in window units while the fitted picture is in pixels, so they are
    // scaled first.
    const float px = static_cast<float>(v.pixel_width) * window_x / static_cast<float>(v.window_width);
    const float py = static_cast<float>(v.pixel_height) * window_y / static_cast<float>(v.window_height);
    const float f = v.widescreen_factor;
    // Goes through a 640-wide picture to 320 units. With the fit covering 1280x960 pixels, px 640
    // gives 320, and factor 1 gives x 160. With factor 0.75 the centre is still (320 - 80) / 1.5 =
    // 160, but the left edge becomes -80 / 1.5, about -53, so x can lie outside 0..320 while
    // inside_ is true.
    x_ = ((px - fit.x) * 640.0f / fit.width - (1.0f - f) * 320.0f) / (2.0f * f);
    y_ = (py - fit.y) * 480.0f / fit.height * 0.5f;
    if (px >= fit.x && px < fit.x + fit.width && py >= fit.y && py < fit.y + fit.height) {
        inside_ = true;
        return;
    }
    // Leaving the picture is reported as a reset once, on the step from inside to outside; further
    // events outside do not raise the flag again.
    was_reset_ = was_inside || was_reset_;
    suppressed_buttons_ |= held_buttons_;
    clicked_buttons_ = 0;
    wheel_x_ = wheel_y_ = wheel_remainder_ = 0.0f;
    mode_ = PointerModeNone;
}

std::int32_t GamePointer::on_event(const vantor::input::Event* event, void* user_data) {
    static_cast<GamePointer*>(user_data)->handle(*event);
    return 0;
}

std::int32_t GamePointer::cursor_wish(void* user_data) {
    return static_cast<GamePointer*>(user_data)->active_ ? vantor::input::CursorHidden : vantor::input::CursorNoWish;
}

void GamePointer::handle(const vantor::input::Event& event) {
    using namespace vantor::input;
    read_bindings();
    // Handled before the active_ test, so the action map follows resets even while the pointer is
    // inactive.
    if (event.kind() == KindReset) {
        actions_.match_event(event, match_);
        reset();
        return;
    }
    if (!active_) return;
    const InputSourceKind kind = event.source.kind;
    if (kind == InputSourceKind::Keyboard) {
        if (const auto* key = std::get_if<KeyEvent>(&event.payload); key && key->down) {
            note_keyboard_use();
        }
    }
    if (kind == InputSourceKind::Keyboard || kind == InputSourceKind::Gamepad) {
        actions_.match_event(event, match_);
        for (const ActionChange& change : match_.changes) {
            // Counts a press when a button action crosses 0.5 upwards: 0.3 to 0.6 counts, 0.6 to
            // 0.9 does not. Changes caused by a reset are left out.
            if (change.reset == 0 && action_kind(change.action) == ActionKind::button && change.previous < 0.5f &&
                change.value >= 0.5f) {
                pad_pressed_ = true;
            }
        }
        return;
    }
    if (kind != InputSourceKind::Mouse) return;
    if (const auto* p = std::get_if<PointerEvent>(&event.payload)) {
        if (p->action == Cancel) {
            reset();
            return;
        }
        // Saved because map_position overwrites x_ and y_, and Motion needs the old place to tell
        // whether the pointer moved.
        const float old_x = x_;
        const float old_y = y_;
        map_position(p->x, p->y);
        const std::uint32_t bit = button_bit(p->button);
        switch (p->action) {
        case Motion:
            if (inside_ && (x_ != old_x || y_ != old_y || p->dx != 0.0f || p->dy != 0.0f)) {
                motion_pending_ = activity_pending_ = true;
            }
            break;
        case Down:
            held_buttons_ |= bit;
            // A press outside the picture or on a button bound to the pad is suppressed until
            // release, so dragging it into the picture does not make it held. A button without a
            // bit still counts as activity when inside.
            if (inside_ && !(bit & bound_buttons_)) {
                suppressed_buttons_ &= ~bit;
                clicked_buttons_ |= bit;
                activity_pending_ = true;
            } else {
                suppressed_buttons_ |= bit;
            }
            break;
        case Up:
            held_buttons_ &= ~bit;
            suppressed_buttons_ &= ~bit;
            break;
        default: break;
        }
    } else if (const auto* w = std::get_if<WheelEvent>(&event.payload)) {
        map_position(w->x, w->y);
        if (inside_) {
            wheel_x_ += w->dx;
            wheel_y_ += w->dy;
            activity_pending_ = true;
        }
    }
}

void GamePointer::update(std::uint32_t frame, std::uint64_t now) {
    // A second call within a frame must not replace the snapshot with emptied pending values.
    // updated_once_ is needed because state_.frame starts at 0, which would make a first frame
    // numbered 0 look already done.
    if (updated_once_ && frame == state_.frame) return;
    updated_once_ = true;
    read_bindings();

    GameInputServices& services = game_input_services();
    const PadAxisActions ids = services.pad_axis_actions();
    PadStickStatus pads[4]{};
    // Scales -1..1 to -127..127; 0.5 becomes 63.5 and rounds to 64.
    auto to_s8 = [](float v) { return static_cast<std::int8_t>(std::lroundf(v * 127.0f)); };
    pads[0].stick_x = to_s8(actions_.value(ids.left_x));
    pads[0].stick_y = to_s8(actions_.value(ids.left_y));
    pads[0].substick_x = to_s8(actions_.value(ids.right_x));
    pads[0].substick_y = to_s8(actions_.value(ids.right_y));
    services.pad_clamp(pads);

    std::uint32_t bits = 0;
    if (pads[0].substick_x >= 29) bits |= 1;
    if (pads[0].substick_x <= -29) bits |= 2;
    if (pads[0].substick_y >= 29) bits |= 4;
    if (pads[0].substick_y <= -29) bits |= 8;
    // Counts directions that are new since the last update: going from bits 1 to 5 leaves 4 and is
    // a press, while holding 5 is not.
    const bool pad_pressed = pad_pressed_ || (bits & ~c_stick_bits_) != 0;
    c_stick_bits_ = bits;

    const float sx = pads[0].stick_x;
    const float sy = pads[0].stick_y;
    // Compares squared lengths, so the limit is just under 9.9 units: (9, 4) gives 97 and is at
    // rest, (10, 0) gives 100 and is out.
    const bool out = sx * sx + sy * sy > 98.0f;
    if (!out) {
        stick_ref_x_ = stick_ref_y_ = 0.0f;
    } else if (activity_pending_) {
        // Mouse activity makes the stick's present position the new reference, so a stick that is
        // merely held does not take the mode back. Held at (50, 0) it is ignored until it moves
        // more than about 9.9 away, as at (60, 0), or returns to rest.
        stick_ref_x_ = sx;
        stick_ref_y_ = sy;
    }
    const float ddx = sx - stick_ref_x_;
    const float ddy = sy - stick_ref_y_;
    bool activity = false;
    // Pad and keyboard win over the mouse in the same frame, and keyboard wins over pad. What the
    // mouse collected is dropped, apart from motion_pending_.
    if (pad_pressed || (out && ddx * ddx + ddy * ddy > 98.0f) || keyboard_used_) {
        mode_ = keyboard_used_ ? PointerModeKeyboard : PointerModePad;
        clicked_buttons_ = 0;
        wheel_x_ = wheel_y_ = wheel_remainder_ = 0.0f;
        suppressed_buttons_ |= held_buttons_;
        activity_pending_ = false;
    } else if (activity_pending_) {
        mode_ = PointerModeMouse;
        activity = true;
    }
    const std::uint32_t held = inside_ ? held_buttons_ & ~suppressed_buttons_ & ~bound_buttons_ : 0u;
    if (activity || (mode_ == PointerModeMouse && held != 0)) last_activity_ns_ = now;
    // Activity within the last five seconds, in nanoseconds. now must not run backwards, because
    // the subtraction is unsigned.
    const bool recent = active_ && inside_ && mode_ == PointerModeMouse && now - last_activity_ns_ < 5'000'000'000ull;
    const float t = wheel_y_ + wheel_remainder_;
    const float steps = std::trunc(t);
    // Keeps the fraction for the next frame: 0.7 left over plus 0.5 gives one step and 0.2 left.
    // trunc rounds towards zero, so both directions behave alike.
    wheel_remainder_ = t - steps;
    // A press and release between two updates still appears here, although held is already 0.
    const std::uint32_t pressed = inside_ ? clicked_buttons_ & ~bound_buttons_ : 0u;

    state_.frame = frame;
    state_.x = x_;
    state_.y = y_;
    state_.held = held;
    state_.pressed = pressed;
    state_.wheel_x = wheel_x_;
    state_.wheel_y = wheel_y_;
    state_.wheel_steps = static_cast<std::int32_t>(steps);
    state_.inside = inside_;
    state_.motion = motion_pending_;
    state_.activity = activity;
    state_.recent = recent;
    state_.was_reset = was_reset_;
    state_.mode = static_cast<std::uint32_t>(mode_);

    // Cleared after the copy, so each of these is reported in one frame. wheel_remainder_ is kept
    // on purpose of the fraction above.
    clicked_buttons_ = 0;
    wheel_x_ = wheel_y_ = 0.0f;
    motion_pending_ = activity_pending_ = keyboard_used_ = pad_pressed_ = was_reset_ = false;
}

} // namespace hmts

void pc_game_pointer_update(std::uint32_t frame) { hmts::GamePointer::instance().update(frame, SDL_GetTicksNS()); }

void pc_game_pointer_update_viewport() {
    hmts::GameInputServices& services = hmts::game_input_services();
    const hmts::GameWindowSize size = services.window_size();
    hmts::GamePointerViewport v;
    v.window_width = static_cast<std::int32_t>(size.window_width);
    v.window_height = static_cast<std::int32_t>(size.window_height);
    v.pixel_width = static_cast<std::int32_t>(size.fb_width);
    v.pixel_height = static_cast<std::int32_t>(size.fb_height);
    services.render_size(&v.render_width, &v.render_height);
    v.widescreen_factor = services.widescreen_factor();
    hmts::GamePointer::instance().set_viewport(v);
}

void pc_game_pointer_window_event(const SDL_Event* event) {
    if (!event) return;
    SDL_Window* named = SDL_GetWindowFromEvent(event);
    // Events that name a different window are ignored; those that resolve to no window go through.
    if (named && named != hmts::game_input_services().window()) return;
    switch (event->type) {
    case SDL_EVENT_WILL_ENTER_BACKGROUND:
    case SDL_EVENT_WINDOW_HIDDEN:
    case SDL_EVENT_WINDOW_MINIMIZED:
    case SDL_EVENT_WINDOW_MOUSE_LEAVE: hmts::GamePointer::instance().reset(); break;
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
        hmts::game_input_services().copy_textures_invalidate();
        pc_game_pointer_update_viewport();
        break;
    default: break;
    }
}
