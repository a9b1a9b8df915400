/*
 * Keeps the list of input sources and works out which layers may hear each one. Adding, changing
 * or removing a source queues events for the layers. update_blocking() walks the layers from the
 * top and compares the new answer with the one stored in the source; block_layer() and
 * unblock_layer() turn a difference into a reset or a replay of stick values. The priority test in
 * is_source_blocked() relies on layers_ being sorted with the highest priority first.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "console/input/router_impl.h"

namespace vantor::input {

InputSource* Router::find_source(std::uint64_t id) const {
    if (id == 0) return nullptr;
    for (const auto& source : sources_) {
        if (source->identity.id == id) return source.get();
    }
    return nullptr;
}

InputSource* Router::find_active_gamepad(std::int32_t instance_id) const {
    for (const auto& source : sources_) {
        // The active test lets an instance id be used again after its old source was removed.
        // Custom sources are skipped because they can share the Gamepad kind without a real device
        // behind them.
        if (source->active && source->identity.kind == InputSourceKind::Gamepad && source->identity.custom == 0 &&
            source->device_id == instance_id) {
            return source.get();
        }
    }
    return nullptr;
}

InputSource& Router::create_source(InputSourceKind kind, std::int32_t custom, std::string name) {
    auto source = std::make_unique<InputSource>();
    source->identity.id = next_source_id_++;
    source->identity.kind = kind;
    source->identity.custom = custom;
    source->name = std::move(name);
    sources_.push_back(std::move(source));
    return *sources_.back();
}

void Router::announce_source(const InputSource& source, SourceStatus status) {
    for (const Layer& layer : layers_) {
        if (!layer.enabled || layer.removed) continue;
        // Blocked layers get this too, unlike the reset in reset_source().
        queue_event(source, layer.id, SourceStatusEvent{status}, false);
    }
}

SourceIdentity Router::add_gamepad_source(std::int32_t instance_id, const std::string& name, const InputState& polled) {
    if (InputSource* existing = find_active_gamepad(instance_id)) return existing->identity;
    InputSource& source = create_source(InputSourceKind::Gamepad, 0, name);
    source.device_id = instance_id;
    source.state = polled;
    const SourceIdentity identity = source.identity;
    announce_source(source, Added);
    refresh();
    return identity;
}

void Router::gamepad_source_changed(std::int32_t instance_id) {
    InputSource* source = find_active_gamepad(instance_id);
    if (!source) return;
    announce_source(*source, Remapped);
    refresh();
}

SourceIdentity Router::add_custom_source(std::int32_t kind, const std::string& name) {
    InputSource& source = create_source(static_cast<InputSourceKind>(kind), 1, name);
    const SourceIdentity identity = source.identity;
    announce_source(source, Added);
    refresh();
    return identity;
}

void Router::remove_source(std::uint64_t id) {
    run_or_defer([this, id] {
        InputSource* source = find_source(id);
        if (!source || !source->active) return;
        // The reset comes first because it reads the blocking map, which is cleared below, and so
        // that it is queued ahead of Removed. The record stays in sources_, so its name can still
        // be looked up by id.
        reset_source(*source);
        announce_source(*source, Removed);
        source->active = false;
        source->blocking.clear();
    });
}

void Router::reset_source(InputSource& source) {
    for (const Layer& layer : layers_) {
        // A blocked layer is skipped, since block_layer() queued its reset when the block began.
        if (!layer.enabled || layer.removed || source.blocked_for(layer.id)) continue;
        queue_event(source, layer.id, ResetEvent{}, false);
    }
    const std::uint64_t sid = source.identity.id;
    std::erase_if(held_, [sid](const HeldInput& h) { return h.source_id == sid; });
    source.engaged_axes = 0;
    source.state = InputState{};
}

void Router::drop_holder(InputSource& source, std::uint64_t layer) {
    const std::uint64_t sid = source.identity.id;
    for (HeldInput& held : held_) {
        if (held.source_id != sid) continue;
        held.holders.erase(std::remove(held.holders.begin(), held.holders.end(), layer), held.holders.end());
    }
    // Records left without holders must go, or held_ would list inputs that no layer holds.
    std::erase_if(held_, [sid](const HeldInput& h) { return h.source_id == sid && h.holders.empty(); });
}

void Router::block_layer(InputSource& source, std::uint64_t layer) {
    queue_event(source, layer, ResetEvent{}, false);
    drop_holder(source, layer);
    source.blocking[layer] = LayerSourceState{true, false};
}

void Router::hold_axis(InputSource& source, std::uint64_t layer, std::uint32_t axis) {
    HeldInput* held = find_held(source.identity.id, 2, axis);
    if (!held) {
        HeldInput record;
        record.source_id = source.identity.id;
        record.input_kind = 2;
        record.code = axis;
        record.holders.push_back(layer);
        held_.push_back(std::move(record));
        return;
    }
    if (std::find(held->holders.begin(), held->holders.end(), layer) != held->holders.end()) return;
    held->holders.push_back(layer);
    auto rank = [this](std::uint64_t id) {
        for (std::size_t i = 0; i < layers_.size(); ++i) {
            if (layers_[i].id == id) return i;
        }
        return layers_.size();
    };
    // Restores layer order after the append. With layers 7, 3, 9 and holders 7, 9, adding 3 gives
    // 7, 9, 3, and the sort makes it 7, 3, 9. A holder no longer in layers_ ranks last.
    std::stable_sort(held->holders.begin(), held->holders.end(),
                     [&](std::uint64_t a, std::uint64_t b) { return rank(a) < rank(b); });
}

void Router::unblock_layer(InputSource& source, std::uint64_t layer) {
    source.blocking[layer] = LayerSourceState{false, false};
    // Just the four stick axes are replayed. The triggers, axes 4 and 5, are left out, so a
    // trigger already pulled is not reported at this point; resync_axes() does cover them.
    for (std::uint32_t axis = 0; axis < 4; ++axis) {
        const float value = source.state.axes[axis];
        if (value == 0.0f) continue;
        if (source.engaged_axes & (1u << axis)) hold_axis(source, layer, axis);
        queue_event(source, layer, GamepadAxisEvent{axis, value}, true);
    }
}

void Router::update_blocking(InputSource& source) {
    bool blocked_above = false;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const Layer& layer = layers_[i];
        if (!layer.enabled || layer.removed) continue;
        const bool blocks = layer.blocks_source && layer.blocks_source(&source.identity, layer.user_data);
        auto it = source.blocking.find(layer.id);
        if (it == source.blocking.end()) {
            // A layer seen for the first time takes its state quietly: being added under a
            // blocking layer queues no reset.
            source.blocking.emplace(layer.id, LayerSourceState{blocked_above, false});
        } else {
            const LayerSourceState entry = it->second;
            if (blocked_above && !entry.blocked) {
                block_layer(source, layer.id);
            } else if (!blocked_above && entry.blocked) {
                unblock_layer(source, layer.id);
            } else if (!blocked_above && !entry.blocked && blocks && !entry.blocks) {
                const std::uint64_t sid = source.identity.id;
                const bool holds = std::any_of(held_.begin(), held_.end(), [&](const HeldInput& h) {
                    return h.source_id == sid &&
                           std::find(h.holders.begin(), h.holders.end(), layer.id) != h.holders.end();
                });
                if (holds) {
                    queue_event(source, layer.id, ResetEvent{}, false);
                    drop_holder(source, layer.id);
                }
            }
        }
        source.blocking[layer.id].blocks = blocks;
        // Set after the layer's own turn, so its own answer affects just the layers below. If only
        // the second of three layers blocks, the first two stay open and the third is blocked.
        if (blocks) blocked_above = true;
    }
}

bool Router::is_source_blocked(std::uint64_t id, std::int32_t priority) {
    const InputSource* source = find_source(id);
    if (!source || !source->active) return false;
    for (const Layer& layer : layers_) {
        // For priority 10 and layers at 30, 20 and 10, the first two are asked and the loop stops
        // at the third: equal priority does not block.
        if (layer.priority <= priority) break;
        if (!layer.enabled || layer.removed || !layer.blocks_source) continue;
        if (layer.blocks_source(&source->identity, layer.user_data)) return true;
    }
    return false;
}

void Router::resync_axes() {
    run_or_defer([this] {
        for (auto& source : sources_) {
            if (!source->active || source->identity.kind != InputSourceKind::Gamepad) continue;
            for (const Layer& layer : layers_) {
                if (!layer.enabled || layer.removed || source->blocked_for(layer.id)) continue;
                // Zeros are sent as well, so a layer that missed a return to centre gets
                // corrected.
                for (std::uint32_t axis = 0; axis < 6; ++axis) {
                    if (source->engaged_axes & (1u << axis)) hold_axis(*source, layer.id, axis);
                    queue_event(*source, layer.id, GamepadAxisEvent{axis, source->state.axes[axis]}, true);
                }
            }
        }
    });
}

} // namespace vantor::input
