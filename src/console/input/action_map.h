#pragma once
// Turns the events one consumer receives into action values over a shared binding set.

#include <cstdint>
#include <memory>
#include <vector>

#include "console/input/action.h"
#include "console/input/binding.h"
#include "console/input/event.h"

namespace vantor::input {

struct ActionChange {
    ActionId action = 0;
    float previous = 0.0f;
    float value = 0.0f;
    std::uint32_t reset = 0;
};

struct ActionMatch {
    std::vector<ActionId> actions;
    std::vector<ActionChange> changes;
};

class ActionMap {
public:
    explicit ActionMap(std::shared_ptr<const binding::BindingSet> bindings = nullptr);
    ~ActionMap();
    ActionMap(ActionMap&&) noexcept;
    ActionMap& operator=(ActionMap&&) noexcept;
    ActionMap(const ActionMap&) = delete;
    ActionMap& operator=(const ActionMap&) = delete;

    ActionMatch match_event(const Event& event);
    // Same as above, filling the caller's record (cleared first) so that its buffers are reused.
    void match_event(const Event& event, ActionMatch& out);
    std::vector<ActionChange> rebind(std::shared_ptr<const binding::BindingSet> bindings);
    std::vector<ActionChange> reset();
    float value(ActionId action) const;
    std::uint64_t new_context();
    // Non-finite values are refused: nothing changes and no change is reported.
    std::vector<ActionChange> set_value(std::uint64_t context, ActionId action, float value);
    // Same as above, filling the caller's list (cleared first) so that its buffer is reused.
    void set_value(std::uint64_t context, ActionId action, float value, std::vector<ActionChange>& out);
    std::vector<ActionChange> clear_context(std::uint64_t context);
    std::vector<ActionChange> remove_context(std::uint64_t context);
    std::vector<ActionChange> clear_contexts();
    bool any_active() const;
    const std::shared_ptr<const binding::BindingSet>& bindings() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vantor::input
