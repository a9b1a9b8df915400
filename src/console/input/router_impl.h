/*
 * Holds the state behind input routing: an ordered list of layers, the sources that feed them, the
 * inputs that layers currently hold, and the text sessions that compete for the keyboard. Changes
 * to sources and sessions reach a layer as queued events, and work that must not disturb a running
 * delivery goes through run_or_defer(). Layers, sources and sessions refer to each other by id and
 * not by pointer, so a record can go while another still names it.
 */
#pragma once
// The router's record. Only the router's own files and tests of its internals include this.

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/container/inlined_vector.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/input/router.h"

namespace vantor::input {

// What one source last knew about one layer. blocked means that a layer above blocks the source;
// blocks is this layer's own answer from the latest update_blocking(), kept so the next pass can
// spot a change.
struct LayerSourceState {
    bool blocked = false;
    bool blocks = false;
};

struct InputSource {
    SourceIdentity identity;
    std::string name;
    std::int32_t device_id = 0;
    bool active = true;
    InputState state;
    // Bit n stands for axis n, so 5 (binary 101) means axes 0 and 2. A set bit makes resync_axes()
    // record a layer as a holder of that axis.
    std::uint32_t engaged_axes = 0;
    absl::flat_hash_map<std::uint64_t, LayerSourceState> blocking;

    bool blocked_for(std::uint64_t layer) const {
        // A layer that update_blocking() has not met yet has no entry and counts as not blocked.
        auto it = blocking.find(layer);
        return it != blocking.end() && it->second.blocked;
    }
};

using LayerIds = absl::InlinedVector<std::uint64_t, 12>;

// One input that is down or engaged, identified by source, kind and code together. drop_holder()
// erases a record when its last holder goes.
struct HeldInput {
    std::uint64_t source_id = 0;
    std::uint8_t input_kind = 0; // 0 key, 1 gamepad button, 2 axis, 3 pointer
    std::uint64_t code = 0;
    LayerIds holders;
    std::uint32_t buttons = 0;
};

struct QueuedEvent {
    std::uint64_t target = 0;
    Event event;
    // Set for axis values replayed by unblock_layer() or resync_axes(), clear for reset, status
    // and session events.
    bool conditional = false;
    std::uint64_t text_session = 0;
};

struct TextSession {
    std::uint64_t layer = 0;
    TextInputOptions options;
    std::int32_t state = TextPending;
    // True while the options still have to be given to the backend. update_text_input() clears it
    // before trying, so a failed start is not repeated on each refresh.
    bool dirty = true;
};

struct RouterCounters {
    std::uint64_t next_layer = 1;
    std::uint64_t next_source = 1;
    std::uint64_t next_session = 1;
};

class Router {
public:
    explicit Router(RouterCounters counters = {});

    std::uint64_t add_layer(Layer layer);
    void remove_layer(std::uint64_t id);
    void set_layer_enabled(std::uint64_t id, bool enabled);
    // The change may run later, after its source or session has gone. Callers therefore capture
    // ids and look the record up again inside the function.
    void run_or_defer(std::function<void()> change);
    void refresh();
    void post_event(Event event, const void* platform_event);
    const void* platform_event() const { return platform_event_; }

    std::uint64_t begin_text(std::uint64_t layer, const TextInputOptions& options);
    bool update_text(std::uint64_t session, const TextInputOptions& options);
    void end_text(std::uint64_t session);
    std::int32_t text_state(std::uint64_t session) const;
    void focus_gained();
    void focus_lost();
    void set_text_input_backend(detail::TextInputBackend* backend);
    void text_window_destroyed();
    std::int32_t cursor_wish();
    void stop_text_backend();

    SourceIdentity add_gamepad_source(std::int32_t instance_id, const std::string& name, const InputState& polled);
    void gamepad_source_changed(std::int32_t instance_id);
    void remove_source(std::uint64_t id);
    SourceIdentity add_custom_source(std::int32_t kind, const std::string& name);
    bool is_source_blocked(std::uint64_t source, std::int32_t priority);
    void resync_axes();

    InputSource* find_source(std::uint64_t id) const;
    InputSource* find_active_gamepad(std::int32_t instance_id) const;
    const std::vector<std::unique_ptr<InputSource>>& sources() const { return sources_; }
    SourceIdentity builtin(int index) const;
    RouterCounters counters() const { return {next_layer_id_, next_source_id_, next_session_id_}; }
    bool busy() const { return depth_ > 0 || refreshing_; }

private:
    // Counts nesting, so when an inner guard ends inside an outer one depth_ drops from 2 to 1 and
    // busy() stays true.
    struct DepthGuard {
        explicit DepthGuard(Router& r) : router(r) { ++router.depth_; }
        ~DepthGuard() { --router.depth_; }
        Router& router;
    };

    Layer* find_layer(std::uint64_t id);
    std::int32_t call_layer(const Layer& layer, const Event& event);
    void route(InputSource& source, const Event& event);
    LayerIds deliver_chain(InputSource& source, const Event& event);
    void deliver_press(InputSource& source, const Event& event, std::uint8_t kind, std::uint64_t code,
                       std::uint32_t buttons);
    void deliver_to_holders(const LayerIds& holders, const Event& event);
    void deliver_release(std::size_t held_index, const Event& event);
    void flush_events(bool text_delivery);
    HeldInput* find_held(std::uint64_t source, std::uint8_t kind, std::uint64_t code, std::size_t* index = nullptr);
    void queue_event(const InputSource& source, std::uint64_t target, EventPayload payload, bool conditional);
    void queue_text(const Event& event);

    InputSource& create_source(InputSourceKind kind, std::int32_t custom, std::string name);
    void announce_source(const InputSource& source, SourceStatus status);
    void reset_source(InputSource& source);
    void drop_holder(InputSource& source, std::uint64_t layer);
    void block_layer(InputSource& source, std::uint64_t layer);
    void unblock_layer(InputSource& source, std::uint64_t layer);
    void hold_axis(InputSource& source, std::uint64_t layer, std::uint32_t axis);
    void update_blocking(InputSource& source);

    void update_text_input();
    void set_session_state(std::uint64_t id, TextSession& session, std::int32_t state);
    void end_session(std::uint64_t id, TextSession& session);

    std::vector<Layer> layers_;
    // Held by pointer so that an InputSource keeps its address when the vector grows. Removed
    // sources stay listed with active off.
    std::vector<std::unique_ptr<InputSource>> sources_;
    std::vector<HeldInput> held_;
    std::vector<QueuedEvent> events_;
    std::vector<QueuedEvent> spare_events_;
    std::vector<std::function<void()>> changes_;
    std::vector<std::function<void()>> spare_changes_;
    absl::flat_hash_set<std::uint64_t> live_layers_;
    absl::flat_hash_map<std::uint64_t, TextSession> sessions_;
    std::uint64_t next_session_id_ = 1;
    std::uint64_t active_session_ = 0;
    std::uint64_t activation_time_ = 0;
    detail::TextInputBackend* backend_ = nullptr;
    // The options the backend last took; they count only while text_started_ is true.
    TextInputOptions applied_;
    bool text_started_ = false;
    bool window_focused_ = true;
    std::uint64_t next_layer_id_ = 1;
    std::uint64_t next_source_id_ = 1;
    std::int32_t depth_ = 0;
    bool refreshing_ = false;
    const void* platform_event_ = nullptr;
    std::uint64_t builtin_ids_[4] = {0, 0, 0, 0}; // device sensors, keyboard, mouse, touch
};

// The one router of the process. It is never destroyed, so layers owned by static objects may
// still talk to it during static teardown.
Router& router();
// Rebuilds the router from nothing, keeping its id counters.
void rebuild_router();

// Nanoseconds on the SDL tick clock; tests may replace the clock.
std::uint64_t now_ns();
void set_clock_for_testing(std::uint64_t (*clock)());

} // namespace vantor::input
