/*
 * Turns input events into action values and reports each change. An event updates the stored state
 * of its device, the matching bindings are evaluated again, and the actions they touch are
 * recombined with values set by code through contexts. Results are kept sparsely: an action
 * without an entry has value 0. Since changes are found by comparing with the stored values, each
 * path that alters an input must refresh the affected actions afterwards.
 */
#include "console/input/action_map.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace vantor::input {

// binding_values runs parallel to the binding list, index by index, so the two are replaced
// together in set_bindings().
struct ActionMap::State {
    std::shared_ptr<const binding::BindingSet> bindings;
    absl::flat_hash_map<std::uint64_t, InputState> states;
    std::vector<float> binding_values;
    absl::flat_hash_map<ActionId, float> values;
    // An ordered map, so context values are summed in the order of their ids and rounding does not
    // vary with hashing.
    std::map<std::uint64_t, absl::flat_hash_map<ActionId, float>> contexts;
    std::uint64_t next_context = 1;
    std::vector<ActionId> touched; // scratch list, reused between events

    const std::vector<binding::Binding>& list() const {
        static const std::vector<binding::Binding> empty;
        return bindings ? bindings->bindings : empty;
    }

    void set_bindings(std::shared_ptr<const binding::BindingSet> set) {
        bindings = std::move(set);
        binding_values.assign(list().size(), 0.0f);
    }

    float input_value(const binding::PhysicalInput& input) const {
        auto it = states.find(input.device);
        return it == states.end() ? 0.0f : binding::read_input(it->second, input);
    }

    // An axis adds its bindings and contexts and clamps the sum: 0.8 from a stick and 0.7 from a
    // context give 1. A button is 0 or 1: any nonzero binding presses it, while a context needs at
    // least 0.5.
    float combined_value(ActionId action) const {
        const auto& bs = list();
        if (action_kind(action) == ActionKind::axis) {
            float sum = 0.0f;
            for (std::size_t i = 0; i < bs.size(); ++i) {
                if (bs[i].action == action) sum += binding_values[i];
            }
            for (const auto& [id, ctx] : contexts) {
                auto it = ctx.find(action);
                if (it != ctx.end()) sum += it->second;
            }
            return std::clamp(sum, -1.0f, 1.0f);
        }
        for (std::size_t i = 0; i < bs.size(); ++i) {
            if (bs[i].action == action && binding_values[i] != 0.0f) return 1.0f;
        }
        for (const auto& [id, ctx] : contexts) {
            auto it = ctx.find(action);
            if (it != ctx.end() && it->second >= 0.5f) return 1.0f;
        }
        return 0.0f;
    }

    // Stores the recombined value and reports a change if it differs. NaN is tested separately
    // because it equals nothing, not even itself. Zero removes the entry, which keeps the map
    // sparse.
    void refresh_action(ActionId action, std::uint32_t reset, std::vector<ActionChange>& out) {
        auto it = values.find(action);
        const float previous = it == values.end() ? 0.0f : it->second;
        const float now = combined_value(action);
        if (now != previous || std::isnan(now) || std::isnan(previous)) {
            if (now != 0.0f) {
                values[action] = now;
            } else if (it != values.end()) {
                values.erase(it);
            }
            out.push_back({action, previous, now, reset});
        }
    }

    void refresh_actions(const std::vector<ActionId>& actions, std::uint32_t reset, std::vector<ActionChange>& out) {
        for (ActionId action : actions) refresh_action(action, reset, out);
    }

    // Evaluates the matching bindings and refreshes their actions only after the loop, so two
    // bindings of one action changed by the same event are seen together. An action listed twice
    // normally reports once, as the second comparison finds no difference.
    void update_bindings(std::uint64_t device, binding::InputCode code, std::uint32_t reset,
                         std::vector<ActionChange>& out) {
        touched.clear();
        const auto& bs = list();
        auto read = [this](const binding::PhysicalInput& in) { return input_value(in); };
        for (std::size_t i = 0; i < bs.size(); ++i) {
            if (!bs[i].matches(device, code)) continue;
            const float v = binding::binding_value(bs[i], read);
            if (v != binding_values[i] || std::isnan(v) || std::isnan(binding_values[i])) {
                binding_values[i] = v;
                touched.push_back(bs[i].action);
            }
        }
        refresh_actions(touched, reset, out);
    }

    // Lists the context's actions before emptying or erasing it, because refreshing needs their
    // names and must already see the context without its values. An action still held by a binding
    // keeps that share.
    std::vector<ActionChange> clear_one(std::uint64_t context, std::uint32_t reset, bool remove) {
        std::vector<ActionChange> out;
        auto it = contexts.find(context);
        if (it == contexts.end()) return out;
        std::vector<ActionId> listed;
        listed.reserve(it->second.size());
        for (const auto& [action, v] : it->second) listed.push_back(action);
        if (remove) {
            contexts.erase(it);
        } else {
            it->second.clear();
        }
        refresh_actions(listed, reset, out);
        return out;
    }
};

ActionMap::ActionMap(std::shared_ptr<const binding::BindingSet> bindings) : state_(std::make_unique<State>()) {
    state_->set_bindings(std::move(bindings));
}
ActionMap::~ActionMap() = default;
ActionMap::ActionMap(ActionMap&&) noexcept = default;
ActionMap& ActionMap::operator=(ActionMap&&) noexcept = default;

const std::shared_ptr<const binding::BindingSet>& ActionMap::bindings() const { return state_->bindings; }

ActionMatch ActionMap::match_event(const Event& event) {
    ActionMatch out;
    match_event(event, out);
    return out;
}

// Reuses the caller's buffers. The actions list names what the event matches, even if no value
// changes; the changes list holds actual differences. Each action appears once in the former,
// however many bindings match.
void ActionMap::match_event(const Event& event, ActionMatch& out) {
    out.actions.clear();
    out.changes.clear();
    State& s = *state_;
    const std::uint8_t kind = event.kind();
    const bool removal = kind == KindSourceStatus && std::get<SourceStatusEvent>(event.payload).status == Removed;
    const bool reset_like = removal || kind == KindReset;
    const binding::InputCode code = binding::event_code(event);
    // An event without an input code can match nothing, but resets and removals must go on to
    // clear the device's state.
    if (!reset_like && code.kind == 0) return;
    const std::uint64_t device = event.source.id;
    if (!reset_like) {
        for (const binding::Binding& b : s.list()) {
            if (b.action == 0 || !b.matches(device, code)) continue;
            if (std::find(out.actions.begin(), out.actions.end(), b.action) == out.actions.end()) {
                out.actions.push_back(b.action);
            }
        }
    }
    // The state is altered before the bindings are read. A removed device then has no state and
    // its inputs read as 0.
    if (removal) {
        s.states.erase(device);
    } else {
        apply_event(s.states[device], event);
    }
    s.update_bindings(device, code, reset_like ? 1 : 0, out.changes);
}

// Resets under the old bindings first, so each active action is reported as falling to 0. Inputs
// still held count again only after a new event.
std::vector<ActionChange> ActionMap::rebind(std::shared_ptr<const binding::BindingSet> bindings) {
    std::vector<ActionChange> changes = reset();
    state_->set_bindings(std::move(bindings));
    return changes;
}

// Forgets device state and empties the contexts, whose ids stay usable. The changes are built from
// the stored values before those are cleared, each going to 0 with the reset mark.
std::vector<ActionChange> ActionMap::reset() {
    State& s = *state_;
    s.states.clear();
    std::fill(s.binding_values.begin(), s.binding_values.end(), 0.0f);
    for (auto& [id, ctx] : s.contexts) ctx.clear();
    std::vector<ActionChange> out;
    out.reserve(s.values.size());
    for (const auto& [action, v] : s.values) out.push_back({action, v, 0.0f, 1});
    s.values.clear();
    return out;
}

float ActionMap::value(ActionId action) const {
    auto it = state_->values.find(action);
    return it == state_->values.end() ? 0.0f : it->second;
}

std::uint64_t ActionMap::new_context() {
    const std::uint64_t id = state_->next_context++;
    // Indexing creates the empty entry, without which set_value() would ignore this id.
    state_->contexts[id];
    return id;
}

std::vector<ActionChange> ActionMap::set_value(std::uint64_t context, ActionId action, float value) {
    std::vector<ActionChange> out;
    set_value(context, action, value, out);
    return out;
}

// Unknown contexts, action 0 and values that are not finite leave everything unchanged. Zero
// erases the entry so that any_active() does not count it.
void ActionMap::set_value(std::uint64_t context, ActionId action, float value, std::vector<ActionChange>& out) {
    out.clear();
    State& s = *state_;
    auto it = s.contexts.find(context);
    if (it == s.contexts.end() || action == 0 || !std::isfinite(value)) return;
    if (value != 0.0f) {
        it->second[action] = value;
    } else {
        it->second.erase(action);
    }
    s.refresh_action(action, 0, out);
}

std::vector<ActionChange> ActionMap::clear_context(std::uint64_t context) {
    return state_->clear_one(context, 0, false);
}

// Unlike clear_context(), this drops the id for good and marks its changes as a reset.
std::vector<ActionChange> ActionMap::remove_context(std::uint64_t context) {
    return state_->clear_one(context, 1, true);
}

std::vector<ActionChange> ActionMap::clear_contexts() {
    std::vector<ActionChange> out;
    std::vector<std::uint64_t> ids;
    // The ids are copied first so that each context is cleared in turn. An action held by two
    // contexts may report two steps, such as 0.9 to 0.4 and then 0.4 to 0.
    for (const auto& [id, ctx] : state_->contexts) ids.push_back(id);
    for (std::uint64_t id : ids) {
        auto part = state_->clear_one(id, 0, false);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Looks at context entries alone, not at bindings. A button value of 0.3 counts here although the
// button itself reads 0.
bool ActionMap::any_active() const {
    for (const auto& [id, ctx] : state_->contexts) {
        if (!ctx.empty()) return true;
    }
    return false;
}

} // namespace vantor::input
