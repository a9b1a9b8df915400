/*
 * Maps action names to numbers that stay valid for the life of the process, since entries are
 * added but not removed.
 */
#include "console/input/action.h"

namespace vantor::input {

ActionRegistry& action_registry() {
    static ActionRegistry registry;
    return registry;
}

// Registering a name again returns its first number and keeps the first label; a different kind,
// or an empty name, gives 0.
ActionId register_action(const ActionDesc& desc) {
    if (desc.id.empty()) return 0;
    ActionRegistry& registry = action_registry();
    if (auto it = registry.by_id.find(desc.id); it != registry.by_id.end()) {
        return registry.actions[it->second - 1].kind == desc.kind ? it->second : 0;
    }
    registry.actions.push_back(desc);
    const ActionId id = registry.actions.size();
    registry.by_id.emplace(desc.id, id);
    return id;
}

ActionId find_action(std::string_view id) {
    const ActionRegistry& registry = action_registry();
    auto it = registry.by_id.find(std::string(id));
    return it == registry.by_id.end() ? 0 : it->second;
}

const ActionDesc* get_action(ActionId action) {
    const ActionRegistry& registry = action_registry();
    if (action == 0 || action > registry.actions.size()) return nullptr;
    return &registry.actions[action - 1];
}

std::uint64_t action_count() { return action_registry().actions.size(); }

// An unknown action counts as an axis, so ActionMap adds up its values and does not treat it as a
// button.
ActionKind action_kind(ActionId action) {
    const ActionDesc* desc = get_action(action);
    return desc ? desc->kind : ActionKind::axis;
}

} // namespace vantor::input
