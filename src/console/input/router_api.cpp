/*
 * Turns the free functions of the input interface into calls on the single router of the process.
 * A call that can change the router runs on it first and then passes through finish(), which
 * carries out a postponed rebuild. Plain queries skip that step. Because a rebuild replaces the
 * object, the code here fetches router() afresh for each call and copies results out before
 * finish().
 */
#include <utility>

#include "console/input/router_impl.h"

namespace vantor::input {
namespace {

// Returns the pointer itself by reference, so rebuild_router() can put a new router in the same
// slot. The static is set on first use, so static objects in other files can call in early.
Router*& router_slot() {
    static Router* instance = new Router();
    return instance;
}

// A flag and not a count: several requests during one delivery lead to one rebuild.
bool g_rebuild_pending = false;

// A rebuild asked for while the router delivers or refreshes waits until it is idle.
void finish() {
    if (g_rebuild_pending && !router().busy()) rebuild_router();
}

} // namespace

Router& router() { return *router_slot(); }

void rebuild_router() {
    Router*& slot = router_slot();
    if (slot->busy()) {
        g_rebuild_pending = true;
        return;
    }
    g_rebuild_pending = false;
    // The order matters: the backend is stopped while the old router still knows it, and the
    // counters are read before the delete. If the next layer id was 8, the new router carries on
    // from 8, so an old id such as 5 can't match a new layer.
    slot->stop_text_backend();
    const RouterCounters counters = slot->counters();
    delete slot;
    slot = new Router(counters);
}

std::uint64_t add_layer(const LayerDesc* desc) {
    // Ids start at 1, so 0 tells the caller that nothing was added.
    if (!desc || !desc->on_event) return 0;
    Layer layer;
    layer.name = desc->name ? desc->name : "";
    layer.priority = desc->priority;
    layer.on_event = desc->on_event;
    layer.blocks_source = desc->blocks_source;
    layer.cursor_mode = desc->cursor_mode;
    layer.user_data = desc->user_data;
    layer.enabled = desc->enabled;
    const std::uint64_t id = router().add_layer(std::move(layer));
    finish();
    return id;
}

void remove_layer(std::uint64_t layer) {
    router().remove_layer(layer);
    finish();
}

void set_layer_enabled(std::uint64_t layer, bool enabled) {
    router().set_layer_enabled(layer, enabled);
    finish();
}

void post_event(Event event, const void* platform_event) {
    router().post_event(std::move(event), platform_event);
    finish();
}

void refresh() {
    router().refresh();
    finish();
}

const void* current_platform_event() { return router().platform_event(); }

std::uint64_t begin_text(std::uint64_t layer, const TextInputOptions& options) {
    const std::uint64_t id = router().begin_text(layer, options);
    finish();
    return id;
}

bool update_text(std::uint64_t session, const TextInputOptions& options) {
    const bool ok = router().update_text(session, options);
    finish();
    return ok;
}

void end_text(std::uint64_t session) {
    router().end_text(session);
    finish();
}

std::int32_t text_state(std::uint64_t session) { return router().text_state(session); }
std::int32_t cursor_wish() { return router().cursor_wish(); }

namespace detail {
void focus_gained() {
    router().focus_gained();
    finish();
}
void focus_lost() {
    router().focus_lost();
    finish();
}
void set_text_input_backend(TextInputBackend* backend) {
    router().set_text_input_backend(backend);
    finish();
}
void text_window_destroyed() {
    router().text_window_destroyed();
    finish();
}
} // namespace detail

SourceIdentity add_gamepad_source(std::int32_t instance_id, const std::string& name, const InputState& polled) {
    const SourceIdentity identity = router().add_gamepad_source(instance_id, name, polled);
    finish();
    return identity;
}

void gamepad_source_changed(std::int32_t instance_id) {
    router().gamepad_source_changed(instance_id);
    finish();
}

void remove_gamepad_source(std::int32_t instance_id) {
    if (const InputSource* source = router().find_active_gamepad(instance_id)) {
        router().remove_source(source->identity.id);
        finish();
    }
}

SourceIdentity add_custom_source(std::int32_t kind, const std::string& name) {
    const SourceIdentity identity = router().add_custom_source(kind, name);
    finish();
    return identity;
}

void post_custom_event(Event event) {
    const InputSource* source = router().find_source(event.source.id);
    // Unknown ids and sources not made by add_custom_source() are dropped, so this route can't
    // feed input to a gamepad source.
    if (!source || source->identity.custom != 1) return;
    post_event(std::move(event), nullptr);
}

void remove_custom_source(std::uint64_t id) {
    const InputSource* source = router().find_source(id);
    if (!source || source->identity.custom != 1) return;
    router().remove_source(id);
    finish();
}

void reset_router() { rebuild_router(); }

bool is_source_blocked(std::uint64_t source, std::int32_t priority) {
    return router().is_source_blocked(source, priority);
}

void resync_axes() {
    router().resync_axes();
    finish();
}

SourceIdentity device_sensor_source() { return router().builtin(0); }
SourceIdentity keyboard_source() { return router().builtin(1); }
SourceIdentity mouse_source() { return router().builtin(2); }
SourceIdentity touch_source() { return router().builtin(3); }

std::uint64_t find_gamepad_source(std::int32_t instance_id) {
    const InputSource* source = router().find_active_gamepad(instance_id);
    return source ? source->identity.id : 0;
}

std::optional<SourceIdentity> find_source(std::uint64_t id) {
    const InputSource* source = router().find_source(id);
    // A removed source stays in the router's list with active off, so it has to be filtered out
    // here.
    if (!source || !source->active) return std::nullopt;
    return source->identity;
}

std::int32_t source_device_id(std::uint64_t id) {
    const InputSource* source = router().find_source(id);
    return source && source->active ? source->device_id : 0;
}

std::vector<SourceIdentity> list_sources() {
    std::vector<SourceIdentity> out;
    list_sources(out);
    return out;
}

void list_sources(std::vector<SourceIdentity>& out) {
    // clear() keeps the vector's capacity, so a caller that passes the same vector again can avoid
    // a new allocation.
    out.clear();
    for (const auto& source : router().sources()) {
        if (source->active) out.push_back(source->identity);
    }
}

float source_axis(std::uint64_t id, std::int32_t axis) {
    const InputSource* source = router().find_source(id);
    // The cast lets one comparison reject both ends: -1 becomes 4294967295, which is above 5.
    if (!source || static_cast<std::uint32_t>(axis) > 5) return 0.0f;
    return source->state.axes[static_cast<std::uint32_t>(axis)];
}

bool source_button_down(std::uint64_t id, std::int32_t button) {
    const InputSource* source = router().find_source(id);
    if (!source || static_cast<std::uint32_t>(button) > 25) return false;
    // One bit per button: for button 3 the mask moves down three places and the lowest bit is the
    // answer.
    return (source->state.gamepad_buttons >> button) & 1u;
}

std::optional<SensorReading> source_sensor(std::uint64_t id, std::uint8_t slot) {
    const InputSource* source = router().find_source(id);
    if (!source || !source->active || slot >= 6) return std::nullopt;
    return source->state.sensors[slot];
}

std::string source_name(std::uint64_t id) {
    const InputSource* source = router().find_source(id);
    // Unlike find_source() above, this still answers for a removed source, whose record keeps its
    // name.
    return source ? source->name : std::string();
}

} // namespace vantor::input
