/*
 * Routes input events to prioritised layers and remembers who received each press, so that later
 * updates and the release go to the same layers. post_event settles pending work, updates the
 * source's state, routes the event and flushes what was queued. Layer changes requested during
 * delivery wait in changes_, and queued events wait in events_; refresh works both off in repeated
 * passes until nothing is left or the pass limit is hit. Text bypasses the layer chain and goes
 * only to the active text session.
 */
#include "console/input/router_impl.h"

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vantor::input {
namespace {

// Bounds refresh when callbacks keep asking for new changes; whatever remains stays queued for the
// next refresh.
constexpr int kMaxRefreshPasses = 32;

std::uint64_t sdl_clock() { return SDL_GetTicksNS(); }
std::uint64_t (*g_clock)() = &sdl_clock;

} // namespace

std::uint64_t now_ns() { return g_clock(); }
// Passing null restores the SDL clock.
void set_clock_for_testing(std::uint64_t (*clock)()) { g_clock = clock ? clock : &sdl_clock; }

// The id counters start from the caller's values, so a new router can continue a numbering instead
// of reusing ids.
Router::Router(RouterCounters counters)
    : next_session_id_(counters.next_session), next_layer_id_(counters.next_layer),
      next_source_id_(counters.next_source) {
    builtin_ids_[0] = create_source(InputSourceKind::DeviceSensors, 0, "Device Sensors").identity.id;
    builtin_ids_[1] = create_source(InputSourceKind::Keyboard, 0, "Keyboard").identity.id;
    builtin_ids_[2] = create_source(InputSourceKind::Mouse, 0, "Mouse").identity.id;
    builtin_ids_[3] = create_source(InputSourceKind::Touch, 0, "Touch").identity.id;
}

SourceIdentity Router::builtin(int index) const {
    const InputSource* source = find_source(builtin_ids_[index]);
    return source ? source->identity : SourceIdentity{};
}

// The result points into layers_, so it must not be kept across an insert or erase there.
Layer* Router::find_layer(std::uint64_t id) {
    for (Layer& layer : layers_) {
        if (layer.id == id) return &layer;
    }
    return nullptr;
}

std::int32_t Router::call_layer(const Layer& layer, const Event& event) {
    DepthGuard guard(*this);
    return layer.on_event(&event, layer.user_data);
}

// Runs the change at once and refreshes when the router is idle, otherwise queues it. The delay
// keeps layers_ from shifting under deliver_chain, which holds a reference into it while a
// callback runs.
void Router::run_or_defer(std::function<void()> change) {
    if (busy()) {
        changes_.push_back(std::move(change));
        return;
    }
    change();
    refresh();
}

std::uint64_t Router::add_layer(Layer layer) {
    const std::uint64_t id = next_layer_id_++;
    layer.id = id;
    layer.removed = false;
    // The id is registered and returned at once, even if the insertion itself has to wait.
    live_layers_.insert(id);
    run_or_defer([this, layer = std::move(layer)]() mutable {
        // Keeps layers_ sorted from highest to lowest priority, with newcomers behind their
        // equals: into 10, 5, 5 a layer of 7 goes second and another 5 goes last.
        auto pos =
            std::find_if(layers_.begin(), layers_.end(), [&](const Layer& l) { return l.priority < layer.priority; });
        layers_.insert(pos, std::move(layer));
    });
    return id;
}

void Router::remove_layer(std::uint64_t id) {
    live_layers_.erase(id);
    // Marking it now stops deliveries even in the middle of a chain, while the entry itself is
    // erased later. If the layer's own insertion is still queued, nothing is found here, and the
    // queued removal runs after that insertion.
    if (Layer* layer = find_layer(id)) layer->removed = true;
    run_or_defer([this, id] {
        for (auto& source : sources_) {
            drop_holder(*source, id);
            source->blocking.erase(id);
        }
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (it->second.layer == id) {
                // The iterator steps on before the erase invalidates the old position.
                sessions_.erase(it++);
            } else {
                ++it;
            }
        }
        std::erase_if(layers_, [id](const Layer& l) { return l.id == id; });
    });
}

void Router::set_layer_enabled(std::uint64_t id, bool enabled) {
    run_or_defer([this, id, enabled] {
        Layer* layer = find_layer(id);
        // Checked when the change runs, because the layer may have been removed or switched since
        // the request.
        if (!layer || layer->removed || layer->enabled == enabled) return;
        if (!enabled) {
            for (auto& source : sources_) {
                // Blocking comes before the flag flips, so the layer still counts as enabled
                // during this call.
                if (source->active && !source->blocked_for(id)) block_layer(*source, id);
            }
        }
        layer->enabled = enabled;
    });
}

void Router::refresh() {
    if (busy()) return;
    refreshing_ = true;
    for (int pass = 0; pass < kMaxRefreshPasses; ++pass) {
        // Swapping the list out lets a running change append to changes_ without disturbing this
        // loop; the spare vector keeps its capacity between passes.
        std::vector<std::function<void()>> batch = std::move(spare_changes_);
        batch.clear();
        batch.swap(changes_);
        for (auto& change : batch) change();
        batch.clear();
        spare_changes_ = std::move(batch);

        for (std::size_t i = 0; i < sources_.size(); ++i) {
            if (sources_[i]->active) update_blocking(*sources_[i]);
        }
        // Session text is put back by this flush, since pending changes could still alter which
        // session is active. It is delivered only after blocking and text input have been brought
        // up to date.
        flush_events(false);
        if (!changes_.empty()) continue;
        update_text_input();
        // Delivered events may have asked for further changes, so another pass follows.
        if (!events_.empty() || !changes_.empty()) {
            flush_events(true);
            continue;
        }
        break;
    }
    refreshing_ = false;
}

void Router::post_event(Event event, const void* platform_event) {
    InputSource* source = find_source(event.source.id);
    if (!source || !source->active) return;
    const std::uint8_t kind = event.kind();
    // Posters may not send these kinds; they are dropped here.
    if (kind == KindReset || kind == KindSourceStatus || kind == KindTextSession) return;
    event.source = source->identity;
    if (event.timestamp == 0) event.timestamp = now_ns();
    if (busy()) {
        // While the router is busy, only text that comes with a platform event is kept; other
        // events posted from inside a callback are dropped.
        if ((kind == KindText || kind == KindTextEditing) && platform_event) queue_text(event);
        return;
    }
    // Earlier changes take effect first, so the event meets the current layers and blocking.
    refresh();
    // The state is updated before routing, so a callback that reads the source already sees this
    // event.
    apply_event(source->state, event);
    platform_event_ = platform_event;
    route(*source, event);
    flush_events(true);
    // Cleared before the last refresh, so the platform event is set only while this event is
    // routed and flushed.
    platform_event_ = nullptr;
    refresh();
}

// A held input is identified by source, kind and code together. route uses kind 0 for keys, 1 for
// gamepad buttons, 2 for axes and 3 for pointers. The optional index is what deliver_release
// needs, and it is written only on a match.
HeldInput* Router::find_held(std::uint64_t source, std::uint8_t kind, std::uint64_t code, std::size_t* index) {
    for (std::size_t i = 0; i < held_.size(); ++i) {
        HeldInput& h = held_[i];
        if (h.source_id == source && h.input_kind == kind && h.code == code) {
            if (index) *index = i;
            return &h;
        }
    }
    return nullptr;
}

void Router::route(InputSource& source, const Event& event) {
    const std::uint64_t sid = source.identity.id;
    std::size_t index = 0;
    std::visit(
        [&](const auto& p) {
            using T = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<T, KeyEvent>) {
                if (p.scancode < 1 || p.scancode > 511) return;
                const auto code = static_cast<std::uint64_t>(p.scancode);
                if (HeldInput* held = find_held(sid, 0, code, &index)) {
                    if (p.down) {
                        // The holder list is copied so that the loop does not depend on held_
                        // while callbacks run.
                        deliver_to_holders(LayerIds(held->holders), event);
                    } else {
                        deliver_release(index, event);
                    }
                } else if (p.down && !p.repeat) {
                    deliver_press(source, event, 0, code, 0);
                }
            } else if constexpr (std::is_same_v<T, GamepadButtonEvent>) {
                if (p.button > 25) return;
                if (HeldInput* held = find_held(sid, 1, p.button, &index)) {
                    if (p.down) {
                        deliver_to_holders(LayerIds(held->holders), event);
                    } else {
                        deliver_release(index, event);
                    }
                } else if (p.down) {
                    deliver_press(source, event, 1, p.button, 0);
                }
            } else if constexpr (std::is_same_v<T, GamepadAxisEvent>) {
                if (p.axis > 5) return;
                // An axis counts as pressed beyond a quarter of its range: -0.4 is engaged,
                // exactly 0.25 is not.
                const bool engaged = std::fabs(p.value) > 0.25f;
                const std::uint32_t bit = 1u << p.axis;
                const bool was_engaged = (source.engaged_axes & bit) != 0;
                source.engaged_axes = engaged ? (source.engaged_axes | bit) : (source.engaged_axes & ~bit);
                if (HeldInput* held = find_held(sid, 2, p.axis, &index)) {
                    if (engaged) {
                        deliver_to_holders(LayerIds(held->holders), event);
                    } else {
                        deliver_release(index, event);
                    }
                } else if (engaged) {
                    // An axis that was already engaged but has no holders is not offered again
                    // until it falls back. If nobody received 0.6, a following 0.7 is dropped.
                    if (!was_engaged) deliver_press(source, event, 2, p.axis, 0);
                } else {
                    deliver_chain(source, event);
                }
            } else if constexpr (std::is_same_v<T, PointerEvent>) {
                const bool mouse = source.identity.kind == InputSourceKind::Mouse;
                // All mouse buttons share one held entry, so a drag stays with its layers; touch
                // gets one entry per pointer.
                const std::uint64_t code = mouse ? 0 : p.pointer_id;
                std::uint32_t mask = 0;
                // For touch the mask stays 0, so its first Up finds no buttons left and releases
                // the entry.
                if (mouse && p.button >= 1 && p.button <= 32) mask = 1u << (p.button - 1);
                HeldInput* held = find_held(sid, 3, code, &index);
                switch (p.action) {
                case Motion:
                    if (held) {
                        deliver_to_holders(LayerIds(held->holders), event);
                    } else if (mouse) {
                        deliver_chain(source, event);
                    }
                    break;
                case Down:
                    if (!held) {
                        deliver_press(source, event, 3, code, mask);
                    } else {
                        held->buttons |= mask;
                        deliver_to_holders(LayerIds(held->holders), event);
                    }
                    break;
                case Up:
                    if (held) {
                        // Left then right pressed gives 1 | 4 = 5. Releasing left leaves 4, so the
                        // holders stay; releasing right gives 0 and ends the hold.
                        held->buttons &= ~mask;
                        if (held->buttons == 0) {
                            deliver_release(index, event);
                        } else {
                            deliver_to_holders(LayerIds(held->holders), event);
                        }
                    }
                    break;
                case Cancel:
                    if (held) deliver_release(index, event);
                    break;
                default: break;
                }
            } else if constexpr (std::is_same_v<T, WheelEvent> || std::is_same_v<T, SensorEvent>) {
                deliver_chain(source, event);
            } else if constexpr (std::is_same_v<T, TextEvent> || std::is_same_v<T, TextEditingEvent>) {
                queue_text(event);
            }
        },
        event.payload);
}

// Offers the event from the highest priority down and returns the layers that received it. A
// blocked layer ends the walk, so those below it get nothing either.
LayerIds Router::deliver_chain(InputSource& source, const Event& event) {
    LayerIds receivers;
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const Layer& layer = layers_[i];
        if (!layer.enabled || layer.removed) continue;
        if (source.blocked_for(layer.id)) break;
        // Recorded before the call, so the layer that consumes the event by returning 1 is also a
        // receiver.
        receivers.push_back(layer.id);
        if (call_layer(layer, event) == 1) break;
    }
    return receivers;
}

void Router::deliver_press(InputSource& source, const Event& event, std::uint8_t kind, std::uint64_t code,
                           std::uint32_t buttons) {
    LayerIds receivers = deliver_chain(source, event);
    // With no receiver no entry is made, and the later release finds nobody to go to.
    if (receivers.empty()) return;
    HeldInput held;
    held.source_id = source.identity.id;
    held.input_kind = kind;
    held.code = code;
    held.holders = std::move(receivers);
    held.buttons = buttons;
    held_.push_back(std::move(held));
}

// Each holder gets the event whatever the others return; holders that were removed or disabled
// since the press are skipped.
void Router::deliver_to_holders(const LayerIds& holders, const Event& event) {
    for (std::uint64_t id : holders) {
        Layer* layer = find_layer(id);
        if (!layer || !layer->enabled || layer->removed) continue;
        call_layer(*layer, event);
    }
}

void Router::deliver_release(std::size_t held_index, const Event& event) {
    // The entry leaves held_ before any callback runs, so the input no longer counts as held
    // during the release. Pointers from find_held are invalid afterwards.
    LayerIds holders = std::move(held_[held_index].holders);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(held_index));
    deliver_to_holders(holders, event);
}

void Router::queue_event(const InputSource& source, std::uint64_t target, EventPayload payload, bool conditional) {
    QueuedEvent queued;
    queued.target = target;
    queued.event.source = source.identity;
    queued.event.timestamp = now_ns();
    queued.event.payload = std::move(payload);
    // A conditional event is checked again at delivery, and dropped if by then the layer is
    // disabled or blocked or the source inactive.
    queued.conditional = conditional;
    events_.push_back(std::move(queued));
}

void Router::flush_events(bool text_delivery) {
    std::vector<QueuedEvent> batch = std::move(spare_events_);
    batch.clear();
    // Events queued by callbacks land in the emptied events_ and wait for the next flush.
    batch.swap(events_);
    for (QueuedEvent& queued : batch) {
        Layer* layer = find_layer(queued.target);
        const InputSource* source = find_source(queued.event.source.id);
        if (!layer || layer->removed || !source) continue;
        if (queued.text_session != 0) {
            // Text also waits while changes are pending, because they could end its session.
            if (!text_delivery || !changes_.empty()) {
                events_.push_back(std::move(queued));
                continue;
            }
            auto it = sessions_.find(queued.text_session);
            // Text whose session is no longer the active one is discarded, not handed to its
            // successor.
            const bool deliverable = queued.text_session == active_session_ && it != sessions_.end() &&
                                     it->second.state == TextActive && layer->enabled &&
                                     queued.event.timestamp >= activation_time_;
            if (deliverable) call_layer(*layer, queued.event);
            continue;
        }
        if (queued.conditional && (!layer->enabled || !source->active || source->blocked_for(layer->id))) {
            continue;
        }
        call_layer(*layer, queued.event);
    }
    batch.clear();
    spare_events_ = std::move(batch);
}

void Router::queue_text(const Event& event) {
    if (active_session_ == 0) return;
    auto it = sessions_.find(active_session_);
    if (it == sessions_.end() || it->second.state != TextActive) return;
    // Text stamped before the session became active was not meant for it.
    if (event.timestamp < activation_time_) return;
    QueuedEvent queued;
    queued.target = it->second.layer;
    queued.event = copy_event(event);
    queued.text_session = active_session_;
    events_.push_back(std::move(queued));
}

} // namespace vantor::input
