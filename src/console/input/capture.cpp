/*
 * Waits for one deliberate press or axis push and hands it to a callback as a PhysicalInput. start
 * stores the callback and adds a top priority layer to the router; handle_event then sees events
 * until one converts, at which point it removes the layer and runs the callback once. The callback
 * and the layer id live in one static state shared by all the functions, so there is a single
 * capture at a time.
 */
#include "console/input/capture.h"

#include <climits>
#include <cmath>

#include "console/input/router.h"

namespace vantor::input::capture {
namespace {

CaptureState& state() {
    static CaptureState s;
    return s;
}

// Ends the capture layer. While it waited, lower layers saw no axis movement at all, so they are
// told where the axes stand now.
void end_layer() {
    const std::uint64_t layer = state().layer;
    state().layer = 0;
    remove_layer(layer);
    // stop may run when no capture was waiting; the axes were not withheld then and need no
    // resync.
    if (layer != 0) resync_axes();
}

} // namespace

void start(Callback callback) {
    if (!callback) {
        stop();
        return;
    }
    state().callback = std::move(callback);
    // Starting again during a capture replaces the callback and keeps the layer already in place.
    if (state().layer == 0) {
        LayerDesc desc;
        desc.name = "vantor.capture";
        desc.priority = INT_MAX;
        desc.on_event = &handle_event;
        desc.user_data = &state();
        desc.enabled = true;
        state().layer = add_layer(&desc);
    }
}

void stop() {
    state().callback = nullptr;
    end_layer();
}

bool is_active() { return static_cast<bool>(state().callback); }

std::int32_t handle_event(const Event* event, void*) {
    const std::uint8_t kind = event->kind();
    if (event->source.custom != 0 || kind == KindReset || kind == KindSourceStatus) return 0;
    const std::optional<binding::PhysicalInput> input = to_physical_input(*event);
    // An axis movement too small to capture is still consumed, while other unusable events, such
    // as a key release, pass on to lower layers.
    if (!input) return kind == KindGamepadAxis ? 1 : 0;
    end_layer();
    // The layer is gone and the callback is moved to a local before it runs, so it may call start
    // again without its new callback being wiped. A moved-from std::function has no guaranteed
    // state, hence the explicit null.
    Callback callback = std::move(state().callback);
    state().callback = nullptr;
    if (callback) callback(*input);
    return 1;
}

std::optional<binding::PhysicalInput> to_physical_input(const Event& event) {
    binding::PhysicalInput input;
    input.device = event.source.id;
    bool captured = std::visit(
        [&](const auto& p) -> bool {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, KeyEvent>) {
                // Repeats are refused so that a key already held when the capture began is not
                // taken.
                if (!p.down || p.repeat) return false;
                input.control = binding::KeyInput{p.scancode};
                return true;
            } else if constexpr (std::is_same_v<T, GamepadButtonEvent>) {
                if (!p.down) return false;
                input.control = binding::GamepadButtonInput{static_cast<std::int32_t>(p.button)};
                return true;
            } else if constexpr (std::is_same_v<T, GamepadAxisEvent>) {
                // The negated comparison also rejects NaN. A value of -0.7 passes and is recorded
                // as the negative half of the axis.
                if (!(std::fabs(p.value) >= 0.5f)) return false;
                input.control = binding::GamepadAxisInput{static_cast<std::int32_t>(p.axis),
                                                          p.value > 0 ? binding::AxisDirection::positive
                                                                      : binding::AxisDirection::negative};
                return true;
            } else if constexpr (std::is_same_v<T, PointerEvent>) {
                if (event.source.kind != InputSourceKind::Mouse || p.action != Down || p.button == 0) {
                    return false;
                }
                input.control = binding::MouseButtonInput{p.button};
                return true;
            } else {
                return false;
            }
        },
        event.payload);
    if (!captured) return std::nullopt;
    return input;
}

} // namespace vantor::input::capture
