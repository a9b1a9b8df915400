/*
 * Supplies a scriptable layer and short helpers that build and post events. A helper posts to the
 * router, the router calls the layer's static callbacks, and these get back to their object
 * through the user pointer and append a line to its Recorder. Layers that share one Recorder
 * produce a single log, which therefore also shows the order of delivery between them. Set name,
 * priority and recorder before calling add().
 */
#pragma once
// Recording fake layers for router tests: each layer logs what it receives as short text.

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/input/router.h"

namespace vantor::input::testing {

// Chooses the format by payload type at compile time. The last branch takes whatever was not
// matched before, so a new payload type without `session` and `state` members fails to compile
// until it gets its own branch.
inline std::string describe(const Event& e) {
    return std::visit(
        [&](const auto& p) -> std::string {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, KeyEvent>) {
                // Repeat wins over down, so a held key logs "key4r" and not "key4+".
                return fmt::format("key{}{}", p.scancode, p.repeat ? "r" : (p.down ? "+" : "-"));
            } else if constexpr (std::is_same_v<T, GamepadButtonEvent>) {
                return fmt::format("btn{}{}", p.button, p.down ? "+" : "-");
            } else if constexpr (std::is_same_v<T, GamepadAxisEvent>) {
                // Two decimals hide float rounding: 0.1f is logged as "axis0=0.10".
                return fmt::format("axis{}={:.2f}", p.axis, p.value);
            } else if constexpr (std::is_same_v<T, PointerEvent>) {
                constexpr const char* names[] = {"move", "down", "up", "cancel"};
                // Button 0 is left out, giving "ptr-move" but "ptr-down3". An action outside 0 to
                // 3 prints as "?" instead of indexing past the table.
                return fmt::format("ptr-{}{}", p.action >= 0 && p.action < 4 ? names[p.action] : "?",
                                   p.button ? fmt::format("{}", p.button) : "");
            } else if constexpr (std::is_same_v<T, WheelEvent>) {
                return "wheel";
            } else if constexpr (std::is_same_v<T, TextEvent>) {
                return "text:" + p.text;
            } else if constexpr (std::is_same_v<T, TextEditingEvent>) {
                return "edit:" + p.text;
            } else if constexpr (std::is_same_v<T, ResetEvent>) {
                return "reset";
            } else if constexpr (std::is_same_v<T, SourceStatusEvent>) {
                constexpr const char* names[] = {"added", "removed", "remapped"};
                return names[p.status];
            } else if constexpr (std::is_same_v<T, SensorEvent>) {
                return fmt::format("sensor{}", p.sensor);
            } else {
                return fmt::format("session{}={}", p.session, p.state);
            }
        },
        e.payload);
}

struct Recorder {
    std::vector<std::string> log;
    // Hands over the lines and leaves the log empty, so the next call returns just what came
    // later.
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

// The callbacks read result, blocks, cursor and action at the time of the call, so a test may
// change them after add(). The priority is passed on once, in add().
struct FakeLayer {
    std::string name;
    std::int32_t priority = 0;
    Recorder* recorder = nullptr;
    // In the router tests 1 consumes the event, while 0 and 2 let it travel on to lower layers.
    std::int32_t result = 0;                           // what on_event answers
    std::function<bool(const SourceIdentity&)> blocks; // blocking wish, may be empty
    std::int32_t cursor = 0;                           // cursor wish
    std::function<void(const Event&)> action;          // run inside on_event
    bool record_sources = false;                       // prefix source id
    std::uint64_t id = 0;

    static std::int32_t on_event(const Event* e, void* user) {
        auto* self = static_cast<FakeLayer*>(user);
        std::string line = self->name + ":" + describe(*e);
        if (self->record_sources) line += fmt::format("@{}", e->source.id);
        // Logged before the action runs, so lines caused by the action come after the event that
        // triggered it.
        self->recorder->log.push_back(line);
        if (self->action) self->action(*e);
        return self->result;
    }
    static bool blocks_source(const SourceIdentity* s, void* user) {
        auto* self = static_cast<FakeLayer*>(user);
        // Calling an empty std::function throws, so an unset wish is tested first and counts as
        // not blocking.
        return self->blocks && self->blocks(*s);
    }
    static std::int32_t cursor_mode(void* user) { return static_cast<FakeLayer*>(user)->cursor; }

    std::uint64_t add(bool enabled = true) {
        LayerDesc desc;
        desc.name = name.c_str();
        desc.priority = priority;
        desc.on_event = &on_event;
        desc.blocks_source = &blocks_source;
        desc.cursor_mode = &cursor_mode;
        // The callbacks cast this pointer back, so the object must neither move nor be destroyed
        // while it is registered.
        desc.user_data = this;
        desc.enabled = enabled;
        id = add_layer(&desc);
        return id;
    }
};

// Fills in just the source id; the router completes the rest of the identity. A timestamp of 0
// makes the router stamp the event from its clock.
inline Event make(std::uint64_t source, EventPayload payload, std::uint64_t timestamp = 1) {
    Event e;
    e.source.id = source;
    e.timestamp = timestamp;
    e.payload = std::move(payload);
    return e;
}

inline void key(std::int32_t scancode, bool down, bool repeat = false) {
    // Asks for the keyboard id on each call, because reset_router() hands out new ids.
    post_event(make(keyboard_source().id, KeyEvent{scancode, 0, 0, down, repeat}));
}

inline void axis(std::uint64_t pad, std::uint32_t a, float v) { post_event(make(pad, GamepadAxisEvent{a, v})); }

inline void mouse(std::int32_t action, std::uint8_t button = 0, float x = 0, float y = 0) {
    PointerEvent p;
    p.action = action;
    p.button = button;
    p.x = x;
    p.y = y;
    post_event(make(mouse_source().id, p));
}

} // namespace vantor::input::testing
