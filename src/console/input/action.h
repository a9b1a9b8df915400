/*
 * Declares the registry that turns action names into compact numbers, so that later lookups by
 * number are plain index accesses.
 */
#pragma once
// Named, typed actions in one process-wide registry; numbers start at 1, 0 means none.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

namespace vantor::input {

using ActionId = std::uint64_t;

enum class ActionKind : std::uint32_t { button = 0, axis = 1 };

struct ActionDesc {
    std::string id;
    ActionKind kind = ActionKind::button;
    std::string label;
};

struct ActionRegistry {
    // Action n sits at index n − 1. Appending to a deque leaves existing elements in place, so
    // pointers from get_action() survive later registrations.
    std::deque<ActionDesc> actions;
    absl::flat_hash_map<std::string, ActionId> by_id;
};

ActionRegistry& action_registry();
ActionId register_action(const ActionDesc& desc);
ActionId find_action(std::string_view id);
const ActionDesc* get_action(ActionId action);
std::uint64_t action_count();
ActionKind action_kind(ActionId action);

} // namespace vantor::input
