// Keyboard keys bound to the pad's actions, as a port's binding list.
#pragma once

#include "console/input/binding.h"
#include "console/input/router.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace orv::test {

// Each scancode of the keyboard bound to the action of the given name (registered already).
inline std::vector<vantor::binding::Binding>
keyboard_bindings(std::initializer_list<std::pair<std::int32_t, const char*>> keys) {
    std::vector<vantor::binding::Binding> list;
    for (const auto& [scancode, action] : keys) {
        vantor::binding::Binding b;
        b.input = {vantor::input::keyboard_source().id, vantor::binding::KeyInput{scancode}};
        b.action = vantor::input::find_action(action);
        list.push_back(b);
    }
    return list;
}

} // namespace orv::test
